#pragma once

#include "EditItemResult.h"
#include "EditModeFlags.h"

#include <QString>

class QComboBox;
class QListWidget;
class frmEditManagementUnit;

// The management-unit editor: add, delete, update and replace (merge) the management units.
// A unit's name starts with its code (a capital letter, one or two digits, a small letter), a
// colon and three blanks, e.g. "D2a:   Mission Bridge to Hope"; Add and Update refuse other
// names. Set-up takes the current unit's name from the table by its ID.
namespace basEditManagementUnit {

void frmEditManagementUnit_Setup(int mode, qint32 currentId, bool passwordRequired);
EditItemResult frmEditManagementUnit_Show();

// The edit button beside a list of units; see basEditItem::frmEditItem_EditFromList. A unit
// with an ID of 0 or less is not reselected afterwards.
EditItemResult frmEditManagementUnit_EditFromList(QListWidget* list);
EditItemResult frmEditManagementUnit_EditFromList(QComboBox* list);

// The name rule; shows the "Format Error" message and answers false for a name that breaks it.
bool IsValidManagementUnitName(const QString& name);
// The rule alone, without a message.
bool MatchesManagementUnitNameRule(const QString& name);

void frmEditManagementUnit_OnAdd();
void frmEditManagementUnit_OnDelete();
void frmEditManagementUnit_OnUpdate();
void frmEditManagementUnit_OnReplace();
void frmEditManagementUnit_OnCancel();

// The loaded window (null when none) and the result record as it stands.
frmEditManagementUnit* frmEditManagementUnit_Window();
EditItemResult frmEditManagementUnit_Result();
// Unloads the window when one is loaded (set up but never shown).
void frmEditManagementUnit_Unload();

} // namespace basEditManagementUnit
