#pragma once

#include "AccessSiteEditResult.h"
#include "EditModeFlags.h"

#include <QString>

class QComboBox;
class QListWidget;
class frmEditAccessSite;

// The access-site editor: add, delete, update and replace (merge) the river access sites that
// the 24-hour effort surveys refer to. Every site lies in a management unit.
namespace basEditAccessSite {

void frmEditAccessSite_Setup(int mode, const QString& currentName, qint32 currentId, bool passwordRequired);
AccessSiteEditResult frmEditAccessSite_Show();

// The edit button beside a list of sites; see basEditItem::frmEditItem_EditFromList. Afterwards
// the item returned is selected whatever its ID (nothing after a Delete).
AccessSiteEditResult frmEditAccessSite_EditFromList(QListWidget* list);
AccessSiteEditResult frmEditAccessSite_EditFromList(QComboBox* list);

// Sets the window's CurrentMUID from the table (-1 when the site's row is not there).
void frmEditAccessSite_LoadCurrentMUID();

void frmEditAccessSite_OnAdd();
void frmEditAccessSite_OnDelete();
void frmEditAccessSite_OnUpdate();
void frmEditAccessSite_OnReplace();
void frmEditAccessSite_OnCancel();

// The loaded window (null when none) and the result record as it stands.
frmEditAccessSite* frmEditAccessSite_Window();
AccessSiteEditResult frmEditAccessSite_Result();
// Unloads the window when one is loaded (set up but never shown).
void frmEditAccessSite_Unload();

} // namespace basEditAccessSite
