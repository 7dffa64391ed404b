#pragma once

#include <QString>

// Hours fished between the fishing start and end as the catch-interview window shows them: the
// whole seconds from start to end divided by 3600, rounded to 3 decimals half to even, written
// without trailing zeros ("2.5", "-1", "0.333"). Empty when either text is not a date under the
// program's date format.
namespace HoursFished {
QString text(const QString& startText, const QString& endText);
QString fromSeconds(qint64 seconds);
} // namespace HoursFished
