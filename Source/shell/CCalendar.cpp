/*
 * Writes the calendar dialog's last chosen year, month, day and date text into the "frmCalendar"
 * section under the program's main key. It reads the date back, reparsed and reformatted through
 * ProgramDateFormat, as "dd-MMM-yyyy".
 */
#include "CCalendar.h"

#include "CRegistry.h"
#include "system/ProgramDateFormat.h"
#include "system/WallClock.h"

QString CCalendar::dateText(const QDate& date) {
    return ProgramDateFormat::formatFixed(WallClock::at(date), QStringLiteral("dd-MMM-yyyy"));
}

// The four values are written independently: Date is not derived from the three numbers, so the
// caller must keep them in step.
void CCalendar::frmCalendar_StoreDates(int iYear, int iMonth, int iDay, const QDate& date) const {
    CRegistry registry;
    registry.setRegMainKey(CRegistry::mainKey());
    const QString section = QStringLiteral("frmCalendar");
    registry.WriteRegistry(section, QStringLiteral("Year"), QString::number(iYear));
    registry.WriteRegistry(section, QStringLiteral("Month"), QString::number(iMonth));
    registry.WriteRegistry(section, QStringLiteral("Day"), QString::number(iDay));
    registry.WriteRegistry(section, QStringLiteral("Date"), dateText(date));
}

QString CCalendar::frmCalendar_GetRecentDate() const {
    CRegistry registry;
    registry.setRegMainKey(CRegistry::mainKey());
    const QString stored =
        registry.ReadRegistry(QStringLiteral("frmCalendar"), QStringLiteral("Date"), QString());
    // A missing value reads as the empty default and is returned at once, without parsing.
    if (stored.isEmpty()) return stored;
    const QDateTime dt = ProgramDateFormat::parse(stored);
    // A text that is no date is handed on as it is; the dialog then keeps its own date.
    return dt.isValid() ? dateText(dt.date()) : stored;
}
