/*
 * Encodes a list of values as one "|"-separated string and reads it back. A backslash goes before
 * each backslash and "|" so that any value comes back as it was.
 */
#include "RecordString.h"

QString RecordString::escape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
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
        // A backslash takes the next character literally, so "a\|b|c" splits into "a|b" and "c". A
        // lone backslash at the very end is kept as itself.
        if (c == QLatin1Char('\\') && i + 1 < record.size()) {
            current += record.at(++i);
        } else if (c == QLatin1Char('|')) {
            values << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last value is always appended, so an empty record gives one empty value and "a|" gives
    // "a" and "".
    values << current;
    return values;
}
