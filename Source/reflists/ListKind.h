#pragma once

// The reference lists, one number each. The generic list editor's kinds keep the numbers 0 to 8
// that its callers pass (the main window's Edit > General items, the data-entry windows' edit
// buttons); the management units and access sites have editors of their own.
namespace ListKind {
enum Kind : int {
    ObservationModes = 0,
    Harvesters = 1,
    NativeBands = 2,
    Observers = 3,
    ObservationMethods = 4,
    PermitNumbers = 5,
    ObservationConditions = 6,
    GearTypes = 7,
    Species = 8,
    ManagementUnits = 9,
    AccessSites = 10,
};
} // namespace ListKind
