/*
 * Turns the estimator editor's boxes into a CpueEstimatorValue, or into the refusal text of the
 * first failing check: exactly one selected type, then a minutes text of digits only that fits a
 * qint32.
 */
#include "CpueEstimatorValue.h"

#include <limits>

QString CpueEstimatorEntry::oneTypeText() {
    return QStringLiteral("Please select one CPUE estimator from the list");
}

QString CpueEstimatorEntry::wholeMinutesText() {
    return QStringLiteral("Please enter the soak time excluded as a whole number of minutes (0 or more).");
}

CpueEstimatorEntry::Checked CpueEstimatorEntry::check() const {
    if (selectedTypes.size() != 1) return {std::nullopt, oneTypeText()};
    const QString text = minutesText.trimmed();
    // Only ASCII digits pass after trimming, so "-5", "+5", "1.0" and "1 0" are refused, while
    // "007" gives 7.
    bool digitsOnly = !text.isEmpty();
    for (QChar c : text)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool ok = false;
    const qlonglong minutes = digitsOnly ? text.toLongLong(&ok) : -1;
    // "99999999999" parses but exceeds 2147483647 and is refused; non-digit text never parses,
    // leaving ok false.
    if (!ok || minutes > std::numeric_limits<qint32>::max()) return {std::nullopt, wholeMinutesText()};
    return {
        CpueEstimatorValue{name.isNull() ? QStringLiteral("") : name, selectedTypes.first(), qint32(minutes)},
        QString()};
}
