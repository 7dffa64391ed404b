/*
 * Reads and writes user-facing dates with one process-wide short date format. Reading matches the
 * text against a single pattern, then assigns day, month and year from the format's field order, a
 * four-digit first field or a month name. The parts are validated as a QDate and QTime and
 * combined as a wall-clock value. setShortDateFormat() changes how both later parsing and
 * formatDate() behave.
 */
#include "ProgramDateFormat.h"

#include "WallClock.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Initialised during static start-up; setShortDateFormat() replaces it, and fieldOrder() and
// formatDate() read it.
QString g_format = ProgramDateFormat::defaultFormat();

const char* const kEnglishMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                      "july",    "august",   "september", "october", "november", "december"};

// English names match by a prefix of three letters or more, e.g. "sep" gives 9, checked in
// calendar order. Shorter text goes straight to the locale's long and short names, dots removed. 0
// means no match.
int monthFromName(const QString& name) {
    const QString n = name.toLower();
    for (int m = 0; m < 12; ++m)
        if (n.size() >= 3 && QLatin1String(kEnglishMonths[m]).startsWith(n)) return m + 1;
    const QLocale locale;
    for (int m = 1; m <= 12; ++m) {
        if (n == locale.monthName(m, QLocale::LongFormat).toLower() ||
            n == locale.monthName(m, QLocale::ShortFormat).toLower().remove(QLatin1Char('.')))
            return m;
    }
    return 0;
}

// Order of day, month and year in the current short date format, e.g. "DMY".
QString fieldOrder() {
    QString order;
    // Takes the first D, M and Y in the format, case-insensitively: "dd-MM-yyyy" gives "DMY",
    // "yyyy/MM/dd" gives "YMD". A format lacking one of the three falls back to "DMY".
    for (QChar c : g_format) {
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y')) && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

// "09" gives 2009 and "45" gives 1945. Three or four digits are kept as written, so "123" stays
// year 123.
int fullYear(const QString& text) {
    const int y = text.toInt();
    if (text.size() > 2) return y;
    return y < 30 ? 2000 + y : 1900 + y; // the usual two-digit window
}

} // namespace

QString ProgramDateFormat::shortDateFormat() {
    return g_format;
}
void ProgramDateFormat::setShortDateFormat(const QString& format) {
    g_format = format;
}

QDateTime ProgramDateFormat::parse(const QString& input) {
    // Groups 1 and 2 are digits or a name of three letters or more; group 3 is always digits.
    // Groups 4 to 7 are hour, minute, optional seconds and optional AM/PM.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,4}|[^\W\d_]{3,})[-/. ]+(\d{1,2}|[^\W\d_]{3,}\.?)[-/. ,]+(\d{1,4})(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?\s*$)"));
    const auto m = re.match(input);
    if (!m.hasMatch()) return {};
    QString parts[3] = {m.captured(1), m.captured(2), m.captured(3)};
    parts[1].remove(QLatin1Char('.'));

    int day = 0, month = 0, year = 0;
    auto isNum = [](const QString& s) { return !s.isEmpty() && s[0].isDigit(); };
    // A four-digit first field is read as year, month, day, e.g. "2009-03-05" or "2009 mar 05".
    if (isNum(parts[0]) && parts[0].size() == 4) { // ISO order whatever the format
        year = parts[0].toInt();
        month = isNum(parts[1]) ? parts[1].toInt() : monthFromName(parts[1]);
        day = parts[2].toInt();
    } else {
        QString order = fieldOrder();
        // A month written as a name settles which field is the month.
        for (int i = 0; i < 3; ++i) {
            if (!isNum(parts[i])) {
                month = monthFromName(parts[i]);
                if (!month) return {};
                const int mi = int(order.indexOf(QLatin1Char('M')));
                std::swap(order[mi], order[i]);
            }
        }
        // A month taken from a name is kept; only a numeric month field overwrites it.
        for (int i = 0; i < 3; ++i) {
            if (order[i] == QLatin1Char('D'))
                day = parts[i].toInt();
            else if (order[i] == QLatin1Char('Y'))
                year = fullYear(parts[i]);
            else if (isNum(parts[i]))
                month = parts[i].toInt();
        }
    }
    // Out-of-range values such as day 31 in February make the date invalid, and the result is
    // empty.
    const QDate date(year, month, day);
    if (!date.isValid()) return {};

    int hour = 0, minute = 0, second = 0;
    if (m.capturedLength(4)) {
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.capturedLength(6) ? m.captured(6).toInt() : 0;
        const QString ampm = m.captured(7).toLower();
        if (!ampm.isEmpty()) {
            // With AM/PM the hour must be 1 to 12: "12 am" becomes 0 and "3 pm" becomes 15.
            if (hour < 1 || hour > 12) return {};
            if (ampm == QLatin1String("pm") && hour != 12) hour += 12;
            if (ampm == QLatin1String("am") && hour == 12) hour = 0;
        }
    }
    // Rejects minutes or seconds of 60 or more and hours past 23.
    const QTime time(hour, minute, second);
    if (!time.isValid()) return {};
    return WallClock::at(date, time);
}

QString ProgramDateFormat::formatDate(const QDate& date) {
    // The default locale supplies month names used by the format, so they follow the user's
    // language.
    return QLocale().toString(date, g_format);
}

QString ProgramDateFormat::formatGeneral(const QDateTime& dateTime) {
    return formatDate(dateTime.date()) + QLatin1Char(' ') +
           dateTime.time().toString(QStringLiteral("HH:mm:ss"));
}

QString ProgramDateFormat::formatFixed(const QDateTime& dateTime, const QString& format) {
    // The C locale keeps month names English regardless of the desktop language.
    return QLocale::c().toString(dateTime, format);
}
