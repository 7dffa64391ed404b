#pragma once

#include "SetupEditorSupport.h"

#include <optional>

#include <QString>
#include <QtGlobal>

class frmUserID;

// The procedures of the users dialog. Callers open it behind the system password (the dialog asks
// for none itself) with
//   int position = basUserID::frmUserID_Show(position);
// The main window passes 0 and ignores the result; the estimate window passes the position
// selected in its own user list (sorted by name like the dialog's) and selects the position
// returned: the one chosen with OK, or the one it passed in after Cancel.
namespace basUserID {

int frmUserID_Show(int& iListIndex);
// The same for another window's list, by identity: opens on shownId and answers the user that
// list is to show afterwards (SetupEditorSupport::editorChoice), or that it never opened.
SetupEditorSupport::EditorAnswer frmUserID_ShowItem(std::optional<qint32> shownId);

// Shows the selected user's e-mail address and numbers. A box whose stored value it cannot show is
// emptied; a Null address or an unreadable primary number is reported.
void frmUserID_cboUserID_OnMove();
void frmUserID_OnNew();
void frmUserID_OnEdit();
// Deletes the user (the window has checked it and asked).
void frmUserID_OnDelete(qint32 userId);
// True when the new or changed user was stored; on a refusal the dialog keeps its New or Edit
// state and what was typed.
bool frmUserID_OnApply(bool& bEdit);
void frmUserID_OnCancelEdit();
void frmUserID_Unload();
// Puts the phone mask on the three number boxes (which then show it empty if they were).
void SetPhoneMasks();

// "There is output associated with this user ..." (Integrity Violation).
QString integrityText();
void refuseDelete();

// The window while it is loaded (null otherwise): for its own handlers and for tests.
frmUserID* frmUserID_Window();

} // namespace basUserID
