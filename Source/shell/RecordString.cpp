/*
 * Encodes and decodes "|"-joined record strings with backslash escapes, and reads the split values
 * by position as whole numbers, numbers, yes/no values or key dates. Every reader funnels through
 * text(), so a bad position fails with 9 before any type is tried, and a value that does not read
 * fails with 13; both carry the record's source.
 */
#include "RecordString.h"

#include "AppError.h"
#include "MInterface.h"

#include <QLocale>
#include <cmath>

QString RecordString::escape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        // Only the two special characters gain a backslash; e.g. "a|b\c" becomes "a\|b\\c".
        if (c == QLatin1Char('\\') || c == QLatin1Char('|')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString RecordString::join(const QStringList& values) {
    QStringList escaped;
    escaped.reserve(values.size());
    for (const QString& v : values)
        escaped << escape(v);
    return escaped.join(QLatin1Char('|'));
}

QStringList RecordString::split(const QString& record) {
    QStringList values;
    QString current;
    for (qsizetype i = 0; i < record.size(); ++i) {
        const QChar c = record.at(i);
        // A backslash takes the next character literally, whatever it is; a backslash as the very
        // last character has nothing to escape and is kept as text.
        if (c == QLatin1Char('\\') && i + 1 < record.size()) {
            current += record.at(++i);
        } else if (c == QLatin1Char('|')) {
            values << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last value is always added, even when empty, so "" gives one empty value and "a|" gives
    // "a" and "".
    values << current;
    return values;
}

namespace {

AppError subscriptError(const QString& source) {
    return AppError(9, source, QStringLiteral("Subscript out of range"));
}
AppError typeMismatch(const QString& source) {
    return AppError(13, source, QStringLiteral("Type mismatch"));
}

} // namespace

const QString& RecordValues::text(int position) const {
    // Positions count from 1; with three values, both 0 and 4 throw 9.
    if (position < 1 || position > m_values.size()) throw subscriptError(m_source);
    return m_values.at(position - 1);
}

qint64 RecordValues::whole(int position) const {
    return toWhole(text(position), m_source);
}
double RecordValues::number(int position) const {
    return toNumber(text(position), m_source);
}
bool RecordValues::yesNo(int position) const {
    return toYesNo(text(position), m_source);
}
QDateTime RecordValues::keyDate(int position) const {
    return toKeyDate(text(position), m_source);
}

qint64 RecordValues::toWhole(const QString& text, const QString& source) {
    bool ok = false;
    // Surrounding spaces are allowed, but "1.5" or an empty text fails, since toLongLong accepts
    // only a whole number.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) throw typeMismatch(source);
    return v;
}

double RecordValues::toNumber(const QString& text, const QString& source) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // "nan" and "inf" read as numbers, but no field can store them as one.
    if (!ok || !std::isfinite(v)) throw typeMismatch(source);
    return v;
}

bool RecordValues::toYesNo(const QString& text, const QString& source) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    // Any other text must read as a whole number, so "-1" is true, "0" false and "yes" throws 13.
    return toWhole(t, source) != 0;
}

QDateTime RecordValues::toKeyDate(const QString& text, const QString& source) {
    // Any invalid parse, whatever its cause, becomes 13 with this record's source.
    const QDateTime v = MInterface::ParseKeyDate(text);
    if (!v.isValid()) throw typeMismatch(source);
    return v;
}
