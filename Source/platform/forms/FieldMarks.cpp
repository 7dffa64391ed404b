#include "FieldMarks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace FieldMarks {

namespace {
// The mark is kept as a property too: a palette alone cannot tell red from a red theme.
const char* const kMark = "backColor";
} // namespace

void paintNormal(QWidget* control) {
    control->setPalette(QPalette());
    control->setProperty(kMark, QVariant());
    if (auto* list = qobject_cast<QComboBox*>(control); list && list->lineEdit())
        list->lineEdit()->setPalette(QPalette());
}

void paintInvalid(QWidget* control, const QString& reason) {
    QPalette p = control->palette();
    p.setColor(QPalette::Base, invalidColor());
    p.setColor(QPalette::Button, invalidColor());
    control->setPalette(p);
    control->setProperty(kMark, invalidColor());
    if (auto* list = qobject_cast<QComboBox*>(control); list && list->lineEdit())
        list->lineEdit()->setPalette(p);
    control->setToolTip(reason);
}

bool isPaintedInvalid(const QWidget* control) {
    return control->property(kMark).value<QColor>() == invalidColor();
}

} // namespace FieldMarks
