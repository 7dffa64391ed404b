#pragma once

#include <QList>
#include <QString>

// One finding of a window's validation, made on the typed value without widgets: which field is
// wrong and why. field is the object name of the control that shows the value ("txtInterviewDate",
// "vsDef"); a grid cell also gives its row and column. The window paints each one red with the
// reason in its tooltip (an empty reason keeps the control's own tooltip).
struct FieldProblem {
    QString field;
    QString reason;
    int row = -1;
    int column = -1;

    bool operator==(const FieldProblem&) const = default;
};

using FieldProblems = QList<FieldProblem>;
