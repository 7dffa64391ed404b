/*
 * Reads typed whole numbers against a WholeNumberRange and turns values that do not fit into
 * FieldProblems with a tooltip reason. read sorts the text into a kind, and both check overloads
 * add a problem only for values outside the range.
 */
#include "WholeNumber.h"

#include "AppError.h"

#include <QLocale>

namespace WholeNumber {

namespace {

QString grouped(qint64 value) {
    // Uses the English locale so that grouping uses commas whatever the system locale: 32767 gives
    // "32,767".
    return QLocale(QLocale::English).toString(value);
}

} // namespace

Reading read(const QString& text, WholeNumberRange range) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {Reading::Empty};
    qsizetype first = (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) ? 1 : 0;
    // A lone sign, "-" or "+", is not a number.
    if (first == t.size()) return {Reading::NotANumber};
    for (qsizetype i = first; i < t.size(); ++i)
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9')) return {Reading::NotANumber};
    bool ok = false;
    // Only digits get this far, so a failed conversion here can only mean overflow.
    const qint64 value = t.toLongLong(&ok);
    if (!ok || !range.holds(value)) return {Reading::OutOfRange}; // more digits than 64 bits hold
    return {Reading::Value, value};
}

QString reason(WholeNumberRange range, bool tooLarge) {
    return tooLarge ? QStringLiteral("This number is too large: the largest number this field holds is ") +
                          grouped(range.maximum) + QLatin1Char('.')
                    : QStringLiteral("This number is too small: the smallest number this field holds is ") +
                          grouped(range.minimum) + QLatin1Char('.');
}

bool check(const QString& text, WholeNumberRange range, const FieldProblem& where, FieldProblems& problems) {
    if (read(text, range).kind != Reading::OutOfRange) return true;
    // The sign picks the reason: "40000" against integer() is too large, with 32,767, and "-40000"
    // is too small, with -32,768.
    const bool negative = text.trimmed().startsWith(QLatin1Char('-'));
    problems.append({where.field, reason(range, !negative), where.row, where.column});
    return false;
}

bool check(double value, WholeNumberRange range, const FieldProblem& where, FieldProblems& problems) {
    if (range.holds(value)) return true;
    // A value above the maximum is too large; any other value that does not fit is reported as too
    // small.
    problems.append({where.field, reason(range, value > double(range.maximum)), where.row, where.column});
    return false;
}

void require(qint64 value, WholeNumberRange range, const QString& source) {
    // Raises an AppError numbered 6 that carries the caller's source; a value in range returns
    // with no effect.
    if (!range.holds(value)) throw AppError(6, source, QStringLiteral("Overflow"));
}

QString summaryText() {
    const QString crLf = QStringLiteral("\r\n");
    return QStringLiteral(
               "Some numbers are too large to be stored, and therefore the survey information was not "
               "saved.") +
           crLf + QStringLiteral("These items are shown in red.") + crLf + crLf +
           QStringLiteral("Place your cursor over red items for the largest number each one holds.") + crLf +
           crLf + QStringLiteral("Please correct the error(s), then retry the save.");
}

} // namespace WholeNumber
