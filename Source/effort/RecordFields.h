#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Reading the values of a record string or record key as their types, with the errors the record
// editors raise: a position with no value fails with 9 "Subscript out of range", a value that does
// not read as its type with 13 "Type mismatch", a whole number too large for a Long with 6
// "Overflow". Positions count from 1. Errors carry the source given.
namespace RecordFields {

const QString& text(const QStringList& values, int position, const QString& source);
qint32 longAt(const QStringList& values, int position, const QString& source);
std::optional<qint32> optionalLongAt(const QStringList& values, int position, const QString& source);
bool yesNoAt(const QStringList& values, int position, const QString& source);
QDateTime keyDateAt(const QStringList& values, int position, const QString& source);
// An empty value is no date (an invalid QDateTime).
QDateTime optionalKeyDateAt(const QStringList& values, int position, const QString& source);

qint32 toLong(const QString& text, const QString& source);
QString fromYesNo(bool value);
QString fromKeyDate(const QDateTime& value); // "" for an invalid date

} // namespace RecordFields
