#include "ReferenceListEntries.h"

#include "basEditAccessSite.h"
#include "basEditItem.h"
#include "basEditManagementUnit.h"

namespace ReferenceListEntries {

void EditGenericList(int kind) {
    basEditItem::frmEditItem_Setup(kind, emAdd, QString(), 0, false);
    basEditItem::frmEditItem_Show();
}

void EditSpecies() {
    EditGenericList(basEditItem::Species);
}
void EditGearTypes() {
    EditGenericList(basEditItem::GearTypes);
}
void EditObservationModes() {
    EditGenericList(basEditItem::ObservationMode);
}
void EditObservationMethods() {
    EditGenericList(basEditItem::ObservationMethod);
}
void EditHarvesters() {
    EditGenericList(basEditItem::Harvester);
}
void EditNativeBands() {
    EditGenericList(basEditItem::NativeBand);
}
void EditPermitNumbers() {
    EditGenericList(basEditItem::PermitNumber);
}
void EditObservers() {
    EditGenericList(basEditItem::Observer);
}
void EditObservationConditions() {
    EditGenericList(basEditItem::ObservationConditions);
}

void EditManagementUnits() {
    basEditManagementUnit::frmEditManagementUnit_Setup(emAdd, 0, true);
    basEditManagementUnit::frmEditManagementUnit_Show();
}

void EditAccessSites() {
    basEditAccessSite::frmEditAccessSite_Setup(emAdd, QString(), 0, true);
    basEditAccessSite::frmEditAccessSite_Show();
}

} // namespace ReferenceListEntries
