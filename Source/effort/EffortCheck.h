#pragma once

#include "FieldProblem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What the effort survey window's controls hold before a save, for the checks of a survey.
struct EffortEntry {
    struct CountCell {
        int row = 0;    // grid row, from 0 below the header rows (the tick-box row is row 0)
        int column = 0; // grid column
        QString text;
    };
    bool hasGearColumns = false;
    QDateTime start; // txtSurveyStartDate; invalid when it holds no date
    std::optional<qint32> accessSite;
    std::optional<qint32> primaryObserver;
    QList<CountCell> counts; // the cells that are stored (inactive ones only when they are)
};

// The checks of a survey before it is saved, on the entry alone. Fields are named by the window's
// controls: txtSurveyStartDate, cboAccessPointLocation, cboPrimaryObserver, and vsDef for a count
// cell (row and column as in EffortEntry::CountCell).
struct EffortCheck {
    bool noGearColumns = false; // nothing else is checked
    FieldProblems problems;

    bool valid() const { return !noGearColumns && problems.isEmpty(); }
    // Every problem is a count that does not fit (the refusal then says so in its own summary).
    bool onlyNumbers() const;

    static EffortCheck run(const EffortEntry& entry);
};
