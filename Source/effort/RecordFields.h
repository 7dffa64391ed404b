#pragma once

#include "RecordString.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// What the effort records read from record strings beyond the codec's own RecordValues: Long
// values (a whole number past 32 bits fails with 6 "Overflow") and optional values, where an empty
// text means no value. Positions count from 1; errors carry the source given.
namespace RecordFields {

qint32 toLong(const QString& text, const QString& source);
qint32 longAt(const RecordValues& values, int position, const QString& source);
std::optional<qint32> optionalLongAt(const RecordValues& values, int position, const QString& source);
QDateTime optionalKeyDateAt(const RecordValues& values, int position); // invalid when empty
QString fromKeyDate(const QDateTime& value);                           // "" for an invalid date

} // namespace RecordFields
