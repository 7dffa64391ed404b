/*
 * Checks an effort entry before a save, adding one FieldProblem for each empty control and for
 * each count cell that does not read as a count, and tells apart results whose problems are all
 * grid cells.
 */
#include "EffortCheck.h"

#include "GearCountCheck.h"

// A negative row marks a problem that is not a grid cell; an empty problem list gives false.
bool EffortCheck::onlyNumbers() const {
    for (const FieldProblem& p : problems)
        if (p.row < 0) return false;
    return !problems.isEmpty();
}

EffortCheck EffortCheck::run(const EffortEntry& entry) {
    EffortCheck check;
    // Returns at once: problems stays empty, but valid() is false.
    if (!entry.hasGearColumns) {
        check.noGearColumns = true;
        return check;
    }
    if (!entry.start.isValid())
        check.problems.append({QStringLiteral("txtSurveyStartDate"), GearCountCheck::enterValidDate()});
    if (!entry.accessSite)
        check.problems.append({QStringLiteral("cboAccessPointLocation"), GearCountCheck::selectFromList()});
    if (!entry.primaryObserver)
        check.problems.append({QStringLiteral("cboPrimaryObserver"), GearCountCheck::selectFromList()});
    // Counts the estimation could not read back (it holds them as 16-bit numbers).
    for (const EffortEntry::CountCell& cell : entry.counts)
        if (!GearCountCheck::countOf(cell.text))
            check.problems.append(
                {QStringLiteral("vsDef"), GearCountCheck::countTooLarge(), cell.row, cell.column});
    return check;
}
