#include "HoursFished.h"

#include "system/ProgramDateFormat.h"

#include <QDateTime>

namespace HoursFished {

QString fromSeconds(qint64 seconds) {
    // Thousandths of an hour are seconds * 5 / 18; round that fraction half to even in whole numbers,
    // so no binary fraction blurs the halves.
    const qint64 n = seconds * 5;
    qint64 q = n / 18;
    qint64 r = n % 18;
    if (r < 0) {
        r += 18;
        --q;
    }
    if (2 * r > 18 || (2 * r == 18 && (q % 2 != 0))) ++q;
    const bool negative = q < 0;
    const qint64 a = negative ? -q : q;
    QString out = QString::number(a / 1000);
    QString frac = QStringLiteral("%1").arg(a % 1000, 3, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty()) out += QLatin1Char('.') + frac;
    return negative ? QLatin1Char('-') + out : out;
}

QString text(const QString& startText, const QString& endText) {
    const QDateTime start = ProgramDateFormat::parse(startText);
    const QDateTime end = ProgramDateFormat::parse(endText);
    if (!start.isValid() || !end.isValid()) return QString();
    // Wall-clock difference, as written on the paper form: a change to or from summer time between
    // the two does not count.
    return fromSeconds(start.date().daysTo(end.date()) * 86400 + start.time().secsTo(end.time()));
}

} // namespace HoursFished
