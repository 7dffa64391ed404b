#pragma once

#include "EditItemResult.h"
#include "EditModeFlags.h"
#include "ListKind.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class frmEditItem;

// The generic list editor: add, delete, update and replace (merge) the items of nine lookup
// tables (ListKind 0 to 8; the reference-list catalogue describes each) through the one window
// frmEditItem, whose buttons run the four actions of ListItemActions. A caller sets the window up
// and shows it:
//   frmEditItem_Setup(kind, mode, current name, current ID, password required);
//   EditItemResult r = frmEditItem_Show();
// The main window opens it for adding only (mode 1, "", 0, no password); data-entry windows and
// pickers go through frmEditItem_EditFromList with their own list.
namespace basEditItem {

void frmEditItem_Setup(int kind, int mode, const QString& currentName, qint32 currentId,
                       bool passwordRequired);
EditItemResult frmEditItem_Show();

// The edit button beside a list: with an entry selected, all four actions behind the system
// password on that entry; without, Add alone. When the editor changed the database, the list is
// refilled from the table and the item returned is selected (nothing after a Delete, nor for
// an ID of 0 or less). Answers the editor's result.
EditItemResult frmEditItem_EditFromList(int kind, QListWidget* list);
EditItemResult frmEditItem_EditFromList(int kind, QComboBox* list);

// The actions of the window's buttons.
void frmEditItem_OnAdd();
void frmEditItem_OnDelete();
void frmEditItem_OnUpdate();
void frmEditItem_OnReplace();
void frmEditItem_OnCancel();

// The tables whose rows a Replace moves, by kind, in the order they are processed.
void frmEditItem_SetDependentTables(int kind);
void AddDependentTable(const QString& table);
QString GetDependentColumn(const QString& table, const QString& idColumn);
QStringList DependentTables();

// The loaded window (null when none) and the result record as it stands, for tests and for
// callers that drive the actions without showing the window.
frmEditItem* frmEditItem_Window();
EditItemResult frmEditItem_Result();
// Unloads the window when one is loaded (set up but never shown).
void frmEditItem_Unload();

} // namespace basEditItem
