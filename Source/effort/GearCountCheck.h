#pragma once

#include "FieldProblem.h"
#include "WholeNumber.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What the gear-count window's controls hold before a save, for the checks of a flight. Dates a
// box does not hold as a valid date-time are invalid QDateTimes; a list with nothing selected is
// empty.
struct GearCountEntry {
    struct GearLine {
        QString active; // the count cells as typed
        QString inactive;
    };
    QDateTime entered;      // txtInterviewDate
    bool startBlank = true; // txtEpisodeStartDate shows its empty mask
    QDateTime start;
    bool endBlank = true; // txtEpisodeEndDate
    QDateTime end;
    std::optional<qint32> managementUnit;
    std::optional<qint32> primaryObserver;
    std::optional<qint32> observationMode;
    QList<GearLine> gears;  // the grid's gear rows, in order
    bool activeOnly = true; // inactive counts are neither stored nor checked
};

// The checks of a flight before it is saved, on the entry alone. Fields are named by the
// window's controls: txtInterviewDate, txtEpisodeStartDate, txtEpisodeEndDate,
// cboManagementLocation, cboPrimaryObserver, cboObservationMode, and vsDef for a count cell (row
// counted from 0 below the header row, column 2 active or 3 inactive).
struct GearCountCheck {
    bool noGearRows = false; // the grid holds no gear row: nothing else is checked
    FieldProblems problems;  // in the order the rules run; a field appears once

    bool valid() const { return !noGearRows && problems.isEmpty(); }
    bool hasProblem(const QString& field) const;
    // Every problem is a count that does not fit (the refusal then says so in its own summary).
    bool onlyNumbers() const;

    static GearCountCheck run(const GearCountEntry& entry);

    // The count of a cell, or nothing when the cell holds no count the estimation can read
    // (not a whole number from 0 to 32,767). An empty cell counts 0.
    static std::optional<qint32> countOf(const QString& cell);

    static QString enterValidDate() { return QStringLiteral("Enter a valid date here"); }
    static QString selectFromList() { return QStringLiteral("Select an item from the list"); }
    // The tooltip of a count that does not fit.
    static QString countTooLarge() { return WholeNumber::reason(WholeNumberRange::count16()); }
};
