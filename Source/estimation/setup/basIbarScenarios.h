#pragma once

#include "SetupEditorSupport.h"

#include <optional>

#include <QtGlobal>

class frmIbarScenarios;

// The procedures of the Ibar scenario editor. Callers open it with
//   int position = basIbarScenarios::frmIbarScenarios_Show(position);
// The main window passes 0 and ignores the result; the estimate window passes the position
// selected in its own Ibar scenario list (sorted by name like the editor's) and selects the
// position returned: the one chosen with OK, or the one it passed in after Cancel.
namespace basIbarScenarios {

int frmIbarScenarios_Show(int& iListIndex);
// The same for another window's list, by identity: opens on shownId and answers the scenario that
// list is to show afterwards (SetupEditorSupport::editorChoice), or that it never opened.
SetupEditorSupport::EditorAnswer frmIbarScenarios_ShowItem(std::optional<qint32> shownId);

// Browse mode: shows the modes of the selected scenario.
void frmIbarScenarios_ObservationModeScenID_OnMove();
void frmIbarScenarios_OnNew();
// Enters Edit mode for the selected scenario (the window's integrity check has passed).
void frmIbarScenarios_OnEdit();
// Deletes the scenario (the window has checked it and asked).
void frmIbarScenarios_OnDelete(qint32 scenarioId);
// True when the scenario was stored; on a refusal the window keeps its New or Edit state.
bool frmIbarScenarios_OnApply(bool& bEdit);
void frmIbarScenarios_OnCancel();
void frmIbarScenarios_Unload();

// The window while it is loaded (null otherwise): for its own handlers and for tests.
frmIbarScenarios* frmIbarScenarios_Window();

} // namespace basIbarScenarios
