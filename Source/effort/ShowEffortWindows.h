#pragma once

#include <QString>

class QWidget;

// Opening the data-entry windows of gear counts and 24-hour effort surveys: each opening makes a
// new window and shows it modally; the caller goes on when it closes.
namespace ShowEffortWindows {

// A new flight (Edit > Data Entry > Total Gear Surveys).
void frmGearCounts2002_Show(QWidget* parent);
// A stored flight, as the explorer opens it: IsFindAndEdit and RecordKey are set by name before the
// window is shown ("12|05-Jul-2004 14:30|7", further parts ignored).
void frmGearCounts2002_ShowRecord(QWidget* parent, const QString& recordKey);

// A new 24-hour effort survey (Edit > Data Entry > 24hr Effort Surveys).
void frmEffortProfile2002_Show(QWidget* parent);
// A stored survey, as the explorer opens it ("5|05-Jul-2004 06:00|7", further parts ignored).
void frmEffortProfile2002_ShowRecord(QWidget* parent, const QString& recordKey);

} // namespace ShowEffortWindows
