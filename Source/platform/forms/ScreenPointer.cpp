/*
 * Treats Qt's override-cursor stack as one setting: hourglass pushes only onto an empty stack, and
 * normal pops every entry.
 */
#include "forms/ScreenPointer.h"

#include <QApplication>
#include <QCursor>

void ScreenPointer::hourglass() {
    if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void ScreenPointer::normal() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool ScreenPointer::isHourglass() {
    return QApplication::overrideCursor() != nullptr;
}
