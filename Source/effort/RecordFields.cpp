/*
 * Reads typed values from record-string parts and writes key dates back, for the record codecs of
 * the rows.
 */
#include "RecordFields.h"

#include "AppError.h"
#include "MInterface.h"

#include <limits>

namespace RecordFields {

qint32 toLong(const QString& text, const QString& source) {
    const qint64 v = RecordValues::toWhole(text, source);
    // Parsed as 64-bit so that an out-of-range number is caught: 3000000000 fails with 6
    // "Overflow".
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw AppError(6, source, QStringLiteral("Overflow"));
    return qint32(v);
}

qint32 longAt(const RecordValues& values, int position, const QString& source) {
    return toLong(values.text(position), source);
}

std::optional<qint32> optionalLongAt(const RecordValues& values, int position, const QString& source) {
    // A blank or all-space part is no value; anything else must read as a number.
    if (values.text(position).trimmed().isEmpty()) return std::nullopt;
    return toLong(values.text(position), source);
}

QDateTime optionalKeyDateAt(const RecordValues& values, int position) {
    // A blank part gives an invalid date, which fromKeyDate writes back as an empty part.
    if (values.text(position).trimmed().isEmpty()) return {};
    return values.keyDate(position);
}

QString fromKeyDate(const QDateTime& value) {
    return value.isValid() ? MInterface::FormatKeyDate(value) : QString();
}

} // namespace RecordFields
