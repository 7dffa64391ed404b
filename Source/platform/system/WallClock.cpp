/*
 * Builds survey times as date-plus-clock values in Qt::UTC from dates, date-times, ISO text or
 * variants, all funnelling through at().
 */
#include "WallClock.h"

#include <QRegularExpression>

namespace WallClock {

QDateTime at(const QDate& date, const QTime& time) {
    // Any invalid part gives an invalid QDateTime.
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

QDateTime of(const QDateTime& value) {
    // An invalid local value (a clock reading in the skipped hour) still holds its date and time.
    return at(value.date(), value.time());
}

QDateTime fromIso(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2}):(\d{2}))?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    return at(date, time);
}

QDateTime fromVariant(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return of(value.toDateTime());
    case QMetaType::QDate:
        // A plain date becomes midnight through at()'s default time.
        return at(value.toDate());
    case QMetaType::QString:
        return fromIso(value.toString());
    default:
        return {};
    }
}

} // namespace WallClock
