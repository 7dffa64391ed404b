/*
 * Each function builds its window on the stack under the given parent and runs it modally with
 * exec. The record forms first set the dynamic properties IsFindAndEdit and RecordKey, so the
 * window can read them when it loads.
 */
#include "ShowEffortWindows.h"

#include "ScreenPointer.h"
#include "frmEffortProfile2002.h"
#include "frmGearCounts2002.h"

namespace ShowEffortWindows {

void frmGearCounts2002_Show(QWidget* parent) {
    frmGearCounts2002 window(parent);
    window.exec();
    // exec returns only once the window has closed, so the pointer is reset whatever way it
    // closed.
    ScreenPointer::normal();
}

void frmGearCounts2002_ShowRecord(QWidget* parent, const QString& recordKey) {
    frmGearCounts2002 window(parent);
    window.setProperty("IsFindAndEdit", true);
    window.setProperty("RecordKey", recordKey);
    window.exec();
    ScreenPointer::normal();
}

void frmEffortProfile2002_Show(QWidget* parent) {
    frmEffortProfile2002 window(parent);
    window.exec();
    ScreenPointer::normal();
}

void frmEffortProfile2002_ShowRecord(QWidget* parent, const QString& recordKey) {
    frmEffortProfile2002 window(parent);
    window.setProperty("IsFindAndEdit", true);
    window.setProperty("RecordKey", recordKey);
    window.exec();
    ScreenPointer::normal();
}

} // namespace ShowEffortWindows
