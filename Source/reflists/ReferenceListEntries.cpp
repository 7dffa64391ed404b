/*
 * Opens each reference list's editor for adding only, as the main menu does, and throws away what
 * the editor returns.
 */
#include "ReferenceListEntries.h"

#include "basEditAccessSite.h"
#include "basEditItem.h"
#include "basEditManagementUnit.h"

namespace ReferenceListEntries {

// Opens in Add mode with an empty current name, ID 0 and no password, then shows the window
// modally.
void EditGenericList(int kind) {
    basEditItem::frmEditItem_Setup(kind, emAdd, QString(), 0, false);
    basEditItem::frmEditItem_Show();
}

// Each of these passes its own ListKind to the generic editor.
void EditSpecies() {
    EditGenericList(ListKind::Species);
}
void EditGearTypes() {
    EditGenericList(ListKind::GearTypes);
}
void EditObservationModes() {
    EditGenericList(ListKind::ObservationModes);
}
void EditObservationMethods() {
    EditGenericList(ListKind::ObservationMethods);
}
void EditHarvesters() {
    EditGenericList(ListKind::Harvesters);
}
void EditNativeBands() {
    EditGenericList(ListKind::NativeBands);
}
void EditPermitNumbers() {
    EditGenericList(ListKind::PermitNumbers);
}
void EditObservers() {
    EditGenericList(ListKind::Observers);
}
void EditObservationConditions() {
    EditGenericList(ListKind::ObservationConditions);
}

// Management units and access sites open their own editors, with the password flag set; sites also
// start from an empty name.
void EditManagementUnits() {
    basEditManagementUnit::frmEditManagementUnit_Setup(emAdd, 0, true);
    basEditManagementUnit::frmEditManagementUnit_Show();
}

void EditAccessSites() {
    basEditAccessSite::frmEditAccessSite_Setup(emAdd, QString(), 0, true);
    basEditAccessSite::frmEditAccessSite_Show();
}

} // namespace ReferenceListEntries
