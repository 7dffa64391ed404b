#pragma once

// What the main window's Edit > General menu opens: each reference list's editor for adding
// only, its result ignored. Species, gear types, observation modes and methods, harvesters,
// native bands, permit numbers, observers and observation conditions open the generic editor
// without a password; management units and access sites open their own editors.
namespace ReferenceListEntries {

void EditSpecies();               // "&Species..."
void EditManagementUnits();       // "&Management Units..."
void EditAccessSites();           // "24hr &Access Sites..."
void EditGearTypes();             // "&Gear Types..."
void EditObservationModes();      // "Observation &Modes..."
void EditObservationMethods();    // "&Observation Methods..."
void EditHarvesters();            // "&Harvesters..."
void EditNativeBands();           // "Native &Bands..."
void EditPermitNumbers();         // "&Permit Numbers..."
void EditObservers();             // "O&bservers..."
void EditObservationConditions(); // "Observation &Conditions..."

// The generic editor for one kind (ListKind 0 to 8), adding only.
void EditGenericList(int kind);

} // namespace ReferenceListEntries
