#pragma once

#include "FieldProblem.h"
#include "WholeNumber.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// A catch interview as typed values: what the window builds once from its controls and hands to
// the record editor (CEditor_CatchInterviews::setKey, addEpisode, addSpecies, ...). The "|" record
// strings of the editor's text entries are read into these types by one codec (RecordString).

// The six key columns shared by the four tables of an interview.
struct CatchInterviewKey {
    qint32 managementUnitID = 0;
    qint32 gearTypeID = 0;
    QDateTime interview;
    QDateTime fishingStart;
    QDateTime fishingEnd;
    qint32 primaryObserverID = 0;

    // "1|2|25-Jun-2008 14:30|25-Jun-2008 08:00|25-Jun-2008 13:15|3", English month names.
    QString toRecordKey() const;
    // Reads a record key: fewer than six parts fail with 9, a part that does not read as its type
    // with 13. Parts after the sixth are ignored.
    static CatchInterviewKey fromRecordKey(const QString& recordKey, const QString& source = QString());
    // The six values as bound to "ManagementUnitID=? AND GearTypeID=? AND ...".
    QVariantList params() const;

    bool operator==(const CatchInterviewKey&) const = default;
};

// The episode row (table part 1).
struct CatchEpisode {
    QString paperSheetID;
    bool completedTrip = false;
    qint64 observationMethodID = 0;
    qint64 primaryHarvesterID = 0;
    qint64 permitID = 0;
    qint64 bandID = -9999; // -9999: no band
    bool possibleErrors = false;
    QString notes;

    // Record string values: sheet, completed, method, harvester, permit, band, possible errors, notes.
    static CatchEpisode fromRecord(const QStringList& values, const QString& source = QString());
    QStringList toRecord() const;

    bool operator==(const CatchEpisode&) const = default;
};

// One species row (table part 3).
struct CatchSpeciesCount {
    qint64 speciesID = 0;
    qint64 caught = 0;
    qint64 released = 0;
    qint64 marked = 0;
    qint64 unitsOfGear = 1;
    qint64 week = 0;
    qint64 observationModeID = 0;

    // Record string values: species, catch, released, marked, units of gear, week, observation mode.
    static CatchSpeciesCount fromRecord(const QStringList& values, const QString& source = QString());
    QStringList toRecord() const;

    bool operator==(const CatchSpeciesCount&) const = default;
};

// A whole interview, in the order its rows are written: the episode first (so a duplicate key
// fails before any child row), the species rows in grid order, the other observers, the other
// harvesters.
struct CatchInterview {
    CatchInterviewKey key;
    CatchEpisode episode;
    QList<CatchSpeciesCount> species;
    QList<qint32> otherObservers;
    QList<qint32> otherHarvesters;
};

// What the window's controls hold before a save, for the checks of an interview. Dates the boxes
// do not hold as valid date-times are invalid QDateTimes; a list with nothing selected is empty.
struct CatchInterviewEntry {
    struct SpeciesLine {
        bool ticked = true;
        double caught = 0;
        double released = 0;
        double marked = 0;
    };
    QDateTime interview;
    QDateTime fishingStart;
    QDateTime fishingEnd;
    std::optional<qint32> managementUnit;
    std::optional<qint32> primaryObserver;
    std::optional<qint32> gearType;
    std::optional<qint32> observationMode;
    double unitsOfGear = 1;     // the number in the units-of-gear box (its digits; 0 when none)
    QList<SpeciesLine> species; // the grid's rows below its fixed row, in order
};

// The checks of an interview before it is saved, on the entry alone. Fields are named by the
// window's controls: txtInterviewDate, txtEpisodeStartDate, txtEpisodeEndDate, vsDef (a species
// row's count: row counted from 0 below the fixed row, column 2, 3 or 4), cboSpecies,
// cboManagementLocation, cboPrimaryObserver, cboGearType, cboObservationMode, txtGearUnits.
//
// Every number must fit its column (WholeNumber): catch, release and number marked are counts of
// whole-number columns, the units of gear an Integer the estimation divides by.
struct CatchInterviewCheck {
    static constexpr WholeNumberRange countRange = WholeNumberRange::count();
    static constexpr WholeNumberRange unitsOfGearRange = WholeNumberRange::count16();

    bool noSpecies = false; // the grid holds no species row at all: nothing is checked
    bool invalid = false;
    int numbersOutOfRange = 0;   // how many of the problems are numbers that do not fit
    FieldProblems problems;      // in the order the rules run
    QList<int> passedMarkedRows; // ticked rows whose number marked passed
    QList<int> untickedRows;     // rows the save drops, last first

    // Every reason the interview is refused is a number that does not fit its column.
    bool onlyNumbersOutOfRange() const {
        return numbersOutOfRange > 0 && numbersOutOfRange == problems.size() && !refusedByStaleMarks;
    }
    bool refusedByStaleMarks = false; // a date box still red from an earlier check

    // stillMarked: the date boxes already red from an earlier check and not corrected since; a
    // comparison that involves one of them is skipped and the interview is invalid.
    static CatchInterviewCheck run(const CatchInterviewEntry& entry, const QStringList& stillMarked = {});
};
