/*
 * Converts catch interview keys and rows between their typed form and the text fields of record
 * strings, and checks an entered interview before it is saved. A key's text form is its six parts
 * joined by RecordString with dates formatted by MInterface, and params gives the same six values
 * in the column order the editor binds. Row readers go through RecordValues, whose field numbers
 * start at 1 and whose errors carry the given source. CatchInterviewCheck::run gathers every
 * problem it finds into one result instead of stopping at the first, naming the box and, for grid
 * problems, the row and column.
 */
#include "CatchInterview.h"

#include "MInterface.h"
#include "RecordString.h"

QString CatchInterviewKey::toRecordKey() const {
    return RecordString::join({QString::number(managementUnitID), QString::number(gearTypeID),
                               MInterface::FormatKeyDate(interview), MInterface::FormatKeyDate(fishingStart),
                               MInterface::FormatKeyDate(fishingEnd), QString::number(primaryObserverID)});
}

CatchInterviewKey CatchInterviewKey::fromRecordKey(const QString& recordKey, const QString& source) {
    const RecordValues v = RecordValues::fromRecord(recordKey, source);
    // Asking for the field one past the last makes RecordValues raise its out-of-range error (9);
    // e.g. a five-part key asks for field 6.
    if (v.size() < 6) v.text(v.size() + 1); // too few parts: 9
    CatchInterviewKey key;
    // IDs are read as whole numbers and narrowed to qint32, dates as key dates; the first part
    // that does not read ends the read with its error.
    key.managementUnitID = qint32(v.whole(1));
    key.gearTypeID = qint32(v.whole(2));
    key.interview = v.keyDate(3);
    key.fishingStart = v.keyDate(4);
    key.fishingEnd = v.keyDate(5);
    key.primaryObserverID = qint32(v.whole(6));
    return key;
}

// IDs are widened to qint64, in the order of the editor's key columns and WHERE clause.
QVariantList CatchInterviewKey::params() const {
    return {qint64(managementUnitID), qint64(gearTypeID), interview, fishingStart, fishingEnd,
            qint64(primaryObserverID)};
}

// Fields 1 to 8 are read in record order; IDs are not range-checked here.
CatchEpisode CatchEpisode::fromRecord(const QStringList& values, const QString& source) {
    const RecordValues v(values, source);
    CatchEpisode e;
    e.paperSheetID = v.text(1);
    e.completedTrip = v.yesNo(2);
    e.observationMethodID = v.whole(3);
    e.primaryHarvesterID = v.whole(4);
    e.permitID = v.whole(5);
    e.bandID = v.whole(6);
    e.possibleErrors = v.yesNo(7);
    e.notes = v.text(8);
    return e;
}

// The inverse of fromRecord, field for field, flags written through fromYesNo.
QStringList CatchEpisode::toRecord() const {
    return {paperSheetID,
            RecordValues::fromYesNo(completedTrip),
            QString::number(observationMethodID),
            QString::number(primaryHarvesterID),
            QString::number(permitID),
            QString::number(bandID),
            RecordValues::fromYesNo(possibleErrors),
            notes};
}

CatchSpeciesCount CatchSpeciesCount::fromRecord(const QStringList& values, const QString& source) {
    const RecordValues v(values, source);
    // Read in the order the row is written: species, week, observation mode, catch, released,
    // units of gear, marked; the first value that does not read decides the error.
    CatchSpeciesCount s;
    s.speciesID = v.whole(1);
    s.week = v.whole(6);
    s.observationModeID = v.whole(7);
    s.caught = v.whole(2);
    s.released = v.whole(3);
    s.unitsOfGear = v.whole(5);
    s.marked = v.whole(4);
    return s;
}

// Written in record field order, which differs from the order fromRecord reads them.
QStringList CatchSpeciesCount::toRecord() const {
    return {QString::number(speciesID),        QString::number(caught),      QString::number(released),
            QString::number(marked),           QString::number(unitsOfGear), QString::number(week),
            QString::number(observationModeID)};
}

namespace {

// Names of the window's boxes, used as each problem's field so the window can mark that box.
const QString kInterview = QStringLiteral("txtInterviewDate");
const QString kStart = QStringLiteral("txtEpisodeStartDate");
const QString kEnd = QStringLiteral("txtEpisodeEndDate");
const QString kEnterValidDate = QStringLiteral("Enter a valid date here");
const QString kSelectFromList = QStringLiteral("Select an item from the list");

} // namespace

// With no species lines only noSpecies is set and nothing else is checked. Each date's validity is
// tested before any comparison using it, so an invalid date is already marked and its comparisons
// are skipped.
CatchInterviewCheck CatchInterviewCheck::run(const CatchInterviewEntry& entry,
                                             const QStringList& stillMarked) {
    CatchInterviewCheck check;
    if (entry.species.isEmpty()) {
        check.noSpecies = true;
        return check;
    }
    const auto fail = [&check](const QString& field, const QString& reason, int row = -1, int column = -1) {
        check.invalid = true;
        check.problems.append({field, reason, row, column});
    };
    // A box is red when an earlier check left it so, or when this one found it wrong.
    const auto isMarked = [&](const QString& field) {
        if (stillMarked.contains(field)) return true;
        for (const FieldProblem& p : check.problems)
            if (p.field == field) return true;
        return false;
    };
    // Only boxes that are not red are compared; a red box makes the interview invalid whatever
    // made it red.
    const auto compare = [&](const QString& earlierField, const QDateTime& earlier, const QString& laterField,
                             const QDateTime& later, const QString& markedField, const QString& reason) {
        // A skipped comparison still makes the check invalid; refusedByStaleMarks says a mark from
        // an earlier check, not one found now, was among the causes.
        if (isMarked(earlierField) || isMarked(laterField)) {
            check.invalid = true;
            if (stillMarked.contains(earlierField) || stillMarked.contains(laterField))
                check.refusedByStaleMarks = true;
            return;
        }
        // The later time must be strictly after the earlier: equal times give secsTo 0 and fail.
        if (earlier.secsTo(later) <= 0) fail(markedField, reason);
    };

    if (!entry.interview.isValid()) fail(kInterview, kEnterValidDate);
    if (!entry.fishingStart.isValid()) fail(kStart, kEnterValidDate);
    compare(
        kStart, entry.fishingStart, kInterview, entry.interview, kStart,
        QStringLiteral("The 'Fishing Episode Start Date' cannot be later than 'Date/Time Interview' date "));
    if (!entry.fishingEnd.isValid()) fail(kEnd, kEnterValidDate);
    compare(
        kEnd, entry.fishingEnd, kInterview, entry.interview, kEnd,
        QStringLiteral("The 'Fishing Episode End Date' must be earlier than 'Date/Time Interview' date "));
    // This marks the end box; if the previous comparison already marked it, this one is skipped
    // and only sets invalid.
    compare(kStart, entry.fishingStart, kEnd, entry.fishingEnd, kEnd,
            QStringLiteral("The 'Fishing EpisodeEnd Date' must be later than 'Fishing Episode Start Date'"));

    const QString grid = QStringLiteral("vsDef");
    bool anyTicked = false;
    // Rows are walked from last to first, so untickedRows and passedMarkedRows hold row numbers in
    // descending order.
    for (int r = int(entry.species.size()) - 1; r >= 0; --r) {
        const CatchInterviewEntry::SpeciesLine& line = entry.species.at(r);
        if (!line.ticked) {
            check.untickedRows.append(r);
            continue;
        }
        anyTicked = true;
        bool countsFit = true;
        for (const auto& [value, column] :
             {std::pair{line.caught, 2}, std::pair{line.released, 3}, std::pair{line.marked, 4}}) {
            // Catch, released and marked, grid columns 2, 3 and 4, are each checked against
            // countRange; each one out of range adds its own problem and one to numbersOutOfRange.
            if (!WholeNumber::check(value, countRange, {grid, {}, r, column}, check.problems)) {
                check.invalid = true;
                ++check.numbersOutOfRange;
                countsFit = false;
            }
        }
        if (!countsFit) continue; // the red count says what to mend first
        // Example: caught 3 and released 2 allow up to 5 marked; 6 fails at column 4, while 5
        // passes.
        if (line.marked > line.caught + line.released)
            fail(QStringLiteral("vsDef"),
                 QStringLiteral(
                     "The 'Number Marked' Field cannot be greater than the sum of 'Catch' and 'Release'"),
                 r, 4);
        else
            check.passedMarkedRows.append(r);
    }
    // The species box gets a problem with empty reason text when no line is ticked.
    if (!anyTicked) fail(QStringLiteral("cboSpecies"), QString());

    const std::pair<const char*, const std::optional<qint32>*> required[] = {
        {"cboManagementLocation", &entry.managementUnit},
        {"cboPrimaryObserver", &entry.primaryObserver},
        {"cboGearType", &entry.gearType},
        {"cboObservationMode", &entry.observationMode},
    };
    // Each of the four lists with nothing chosen gets its own problem.
    for (const auto& [field, value] : required)
        if (!value->has_value()) fail(QLatin1String(field), kSelectFromList);
    // Below 1 the save makes it 1; above its column it is refused.
    if (entry.unitsOfGear >= 1 &&
        !WholeNumber::check(entry.unitsOfGear, unitsOfGearRange,
                            {QStringLiteral("txtGearUnits"), QString(), -1, -1}, check.problems)) {
        check.invalid = true;
        ++check.numbersOutOfRange;
    }
    return check;
}
