#include "AskedPeriods.h"

#include <algorithm>

namespace vostra::cpue {

bool AskedPeriods::asks(const GatheringPeriod& period) const {
    if (everyRow()) return true;
    if (period.wholePeriod != wholePeriod) return false;
    if (wholePeriod) return period.week == weeks.front() && period.dateEnd == dateEnd;
    return std::find(weeks.begin(), weeks.end(), period.week) != weeks.end();
}

std::int32_t AskedPeriods::firstYear() const {
    std::int32_t year = weeks.front().Year;
    for (const WeekYear& w : weeks)
        year = std::min<std::int32_t>(year, w.Year);
    return year;
}

std::int32_t AskedPeriods::lastYear() const {
    std::int32_t year = weeks.front().Year;
    for (const WeekYear& w : weeks)
        year = std::max<std::int32_t>(year, w.Year);
    return year;
}

namespace {

QString yearText(std::int32_t year, const char* rest) {
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QLatin1String(rest);
}

} // namespace

SqlCondition yearCondition(const QString& column, std::int32_t firstYear, std::int32_t lastYear,
                           bool openEnded) {
    if (firstYear < 2 || lastYear > 9998 || firstYear > lastYear) return {};
    // Apart from the date texts of the years, only a value below '/' (a number, which compares below
    // every text, or a text that begins with a sign or a blank) or from ':' on ("now", a blob) can read
    // as a date; a text that begins with '/' cannot. Written as the two stretches of texts left out, a
    // row of another year costs two comparisons. "+" takes the column's numeric affinity off the
    // comparisons: with it SQLite would try to read each bound text as a number again at every row.
    SqlCondition c;
    c.text = QStringLiteral("NOT (+%1 >= ? AND +%1 < ?) AND NOT (+%1 >= ? AND +%1 < ?)").arg(column);
    c.values = {yearText(lastYear + 1, "-01-02"), QStringLiteral(":"), QStringLiteral("/"),
                yearText(firstYear - 1, "-12-31")};
    // A time of day alone reads as 1 January 2000 (31 December 1999 with a time zone east of UTC).
    if (firstYear <= 2000 && (openEnded || lastYear >= 1999)) {
        c.text =
            QStringLiteral("(%1) OR (+%2 >= ? AND +%2 < ? AND substr(%2, 3, 1) = ?)").arg(c.text, column);
        c.values << QStringLiteral("00:") << QStringLiteral("24;") << QStringLiteral(":");
    }
    return c;
}

SqlCondition weekCondition(const QString& column, const std::vector<WeekYear>& weeks) {
    std::vector<std::int32_t> distinct;
    for (const WeekYear& w : weeks)
        if (std::find(distinct.begin(), distinct.end(), w.Week) == distinct.end()) distinct.push_back(w.Week);
    SqlCondition c;
    QStringList marks;
    for (std::int32_t week : distinct) {
        marks << QStringLiteral("?");
        c.values << week;
    }
    c.text = QStringLiteral("%1 IN (%2) OR typeof(%1) IN (?, ?)").arg(column, marks.join(QLatin1Char(',')));
    c.values << QStringLiteral("text") << QStringLiteral("blob");
    return c;
}

SqlCondition rangeCondition(const QString& column, std::int32_t least, std::int32_t most) {
    return {QStringLiteral("%1 BETWEEN ? AND ? OR typeof(%1) IN (?, ?)").arg(column),
            {least, most, QStringLiteral("text"), QStringLiteral("blob")}};
}

QString andAll(const std::vector<SqlCondition>& conditions, QVariantList& values) {
    QString text;
    for (const SqlCondition& c : conditions) {
        if (c.text.isEmpty()) continue;
        text += QStringLiteral(" AND (") + c.text + QLatin1Char(')');
        values += c.values;
    }
    return text;
}

} // namespace vostra::cpue
