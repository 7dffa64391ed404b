#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The red mark of the data-entry windows' validation: a control painted red (colour 255) with the
// reason in its tooltip, and back to its normal background (the system's window colour). The
// tooltip stays until the control is painted again.
namespace FieldMarks {

inline QColor invalidColor() {
    return QColor(255, 0, 0);
}
void paintNormal(QWidget* control);
void paintInvalid(QWidget* control, const QString& reason);
bool isPaintedInvalid(const QWidget* control);

} // namespace FieldMarks
