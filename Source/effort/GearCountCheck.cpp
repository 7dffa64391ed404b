/*
 * Checks a gear-count entry before it is saved and collects each failure as a field problem named
 * after the window's control. run applies the rules in a fixed order: the entry date, the paired
 * survey start and end, the three lists, then every count cell. Later date rules read what earlier
 * ones found through hasProblem, and the caller reads the outcome through valid and onlyNumbers.
 */
#include "GearCountCheck.h"

namespace {

const QString kStartLate =
    QStringLiteral("The 'Entire Survey Start Date' cannot be later than 'Date/Time Survey Enters MU'");
const QString kEndBeforeEntry =
    QStringLiteral("The 'Entire Survey End Date' cannot be earlier than 'Date/Time Survey Enters MU'");
const QString kEndBeforeStart =
    QStringLiteral("The 'Entire Survey End Date' must be later than 'Entire Survey Start Date'");

} // namespace

bool GearCountCheck::hasProblem(const QString& field) const {
    for (const FieldProblem& p : problems)
        if (p.field == field) return true;
    return false;
}

bool GearCountCheck::onlyNumbers() const {
    // Only count cells carry a row; control problems keep the -1 of add's default. An empty list
    // gives false, so no problems at all does not count as only numbers.
    for (const FieldProblem& p : problems)
        if (p.row < 0) return false;
    return !problems.isEmpty();
}

std::optional<qint32> GearCountCheck::countOf(const QString& cell) {
    // An empty cell gives 0, "120" gives 120, and "40000" gives nothing since it exceeds 32,767.
    const WholeNumber::Reading r = WholeNumber::read(cell, WholeNumberRange::count16());
    if (r.kind == WholeNumber::Reading::Empty) return 0;
    if (!r.fits()) return std::nullopt;
    return qint32(r.value);
}

GearCountCheck GearCountCheck::run(const GearCountEntry& entry) {
    GearCountCheck check;
    // With no gear rows no other rule runs: problems stays empty, and valid is false through
    // noGearRows alone.
    if (entry.gears.isEmpty()) {
        check.noGearRows = true;
        return check;
    }
    const auto add = [&check](const QString& field, const QString& reason, int row = -1, int column = -1) {
        check.problems.append({field, reason, row, column});
    };
    const QString entryBox = QStringLiteral("txtInterviewDate");
    const QString startBox = QStringLiteral("txtEpisodeStartDate");
    const QString endBox = QStringLiteral("txtEpisodeEndDate");

    // An invalid entry date also turns off both comparisons with it below.
    if (!entry.entered.isValid()) add(entryBox, enterValidDate());

    // The entire survey's start and end are stored together or not at all: the one missing is
    // marked as a date still to be entered.
    if (!entry.startBlank) {
        // The test is >=, so a start equal to the entry time fails too.
        if (!entry.start.isValid())
            add(startBox, enterValidDate());
        else if (entry.entered.isValid() && entry.start >= entry.entered)
            add(startBox, kStartLate);
        // Start given but end blank: the end is marked as the date still to be entered.
        if (entry.endBlank) add(endBox, enterValidDate());
    }
    if (!entry.endBlank) {
        if (!entry.end.isValid()) {
            add(endBox, enterValidDate());
        } else {
            // An end equal to the entry time passes here.
            if (entry.entered.isValid() && entry.end < entry.entered) add(endBox, kEndBeforeEntry);
            // End given but start blank marks the start. Otherwise the order check runs only when
            // neither date is already flagged, and an equal end fails: start and end both at 06:00
            // give kEndBeforeStart.
            if (entry.startBlank)
                add(startBox, enterValidDate());
            else if (!check.hasProblem(startBox) && !check.hasProblem(endBox) && entry.end <= entry.start)
                add(endBox, kEndBeforeStart);
        }
    }

    if (!entry.managementUnit) add(QStringLiteral("cboManagementLocation"), selectFromList());
    if (!entry.primaryObserver) add(QStringLiteral("cboPrimaryObserver"), selectFromList());
    if (!entry.observationMode) add(QStringLiteral("cboObservationMode"), selectFromList());

    // Counts the estimation could not read back (it holds them as 16-bit numbers).
    for (int row = 0; row < entry.gears.size(); ++row) {
        const GearCountEntry::GearLine& line = entry.gears.at(row);
        // Column 2 holds the active count; an empty cell counts 0 and passes.
        if (!countOf(line.active)) add(QStringLiteral("vsDef"), countTooLarge(), row, 2);
        // Inactive cells, column 3, are checked only when inactive counts are kept.
        if (!entry.activeOnly && !countOf(line.inactive))
            add(QStringLiteral("vsDef"), countTooLarge(), row, 3);
    }
    return check;
}
