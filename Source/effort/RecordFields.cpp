#include "RecordFields.h"

#include "AppError.h"
#include "MInterface.h"

#include <limits>

namespace RecordFields {

namespace {

[[noreturn]] void typeMismatch(const QString& source) {
    throw AppError(13, source, QStringLiteral("Type mismatch"));
}

} // namespace

const QString& text(const QStringList& values, int position, const QString& source) {
    if (position < 1 || position > values.size())
        throw AppError(9, source, QStringLiteral("Subscript out of range"));
    return values.at(position - 1);
}

qint32 toLong(const QString& text, const QString& source) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) typeMismatch(source);
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw AppError(6, source, QStringLiteral("Overflow"));
    return qint32(v);
}

qint32 longAt(const QStringList& values, int position, const QString& source) {
    return toLong(text(values, position, source), source);
}

std::optional<qint32> optionalLongAt(const QStringList& values, int position, const QString& source) {
    const QString& t = text(values, position, source);
    if (t.trimmed().isEmpty()) return std::nullopt;
    return toLong(t, source);
}

bool yesNoAt(const QStringList& values, int position, const QString& source) {
    const QString t = text(values, position, source).trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    return toLong(t, source) != 0;
}

QDateTime keyDateAt(const QStringList& values, int position, const QString& source) {
    const QDateTime v = MInterface::ParseKeyDate(text(values, position, source));
    if (!v.isValid()) typeMismatch(source);
    return v;
}

QDateTime optionalKeyDateAt(const QStringList& values, int position, const QString& source) {
    if (text(values, position, source).trimmed().isEmpty()) return {};
    return keyDateAt(values, position, source);
}

QString fromYesNo(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString fromKeyDate(const QDateTime& value) {
    return value.isValid() ? MInterface::FormatKeyDate(value) : QString();
}

} // namespace RecordFields
