#include "ColumnValues.h"

#include "EngineFault.h"
#include "system/ProgramDateFormat.h"

#include <QDateTime>
#include <QStringList>
#include <limits>
#include <sqlite3.h>

namespace vostra::cpue {

using engine::TaggedValue;

namespace {

TaggedValue fromInteger(qint64 value) {
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max())
        return TaggedValue(static_cast<std::int32_t>(value));
    return TaggedValue(static_cast<double>(value));
}

TaggedValue fromText(const QString& text) {
    bool ok = false;
    const qint64 i = text.trimmed().toLongLong(&ok);
    if (ok) return fromInteger(i);
    const double d = text.trimmed().toDouble(&ok);
    return ok ? TaggedValue(d) : TaggedValue::null();
}

// A key value as the windows show it: a date (or date and time) stored as SQL writes it in the
// program's own short date format, with its time when it has one; anything else as stored.
QString keyValueText(const dao::PreparedStatement& st, int column) {
    const QString text = QString::fromUtf8(st.columnText(column));
    if (st.columnType(column) != SQLITE_TEXT) return text;
    // Read as the wall-clock time it is, whatever the machine's time zone.
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return text;
    if (text.size() == 10) return ProgramDateFormat::formatDate(day);
    const QTime time = QTime::fromString(text.mid(10), QStringLiteral(" HH:mm:ss"));
    if (!time.isValid()) return text;
    return time == QTime(0, 0) ? ProgramDateFormat::formatDate(day)
                               : ProgramDateFormat::formatGeneral(QDateTime(day, time, Qt::UTC));
}

} // namespace

TaggedValue taggedValueOf(const dao::PreparedStatement& st, int column) {
    switch (st.columnType(column)) {
    case SQLITE_INTEGER:
        return fromInteger(st.columnInt(column));
    case SQLITE_FLOAT:
        return TaggedValue(st.columnDouble(column));
    case SQLITE_TEXT:
        return fromText(QString::fromUtf8(st.columnText(column)));
    default:
        return TaggedValue::null();
    }
}

bool readNumber(const dao::PreparedStatement& st, int column, TaggedValue& into) {
    into = taggedValueOf(st, column);
    return !into.isNull() || st.columnType(column) == SQLITE_NULL;
}

bool readId(const dao::PreparedStatement& st, int column, std::int32_t& into) {
    if (st.columnType(column) != SQLITE_INTEGER) return false;
    const std::int64_t id = st.columnInt(column);
    if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max())
        return false;
    into = static_cast<std::int32_t>(id);
    return true;
}

QString UnreadableValueNames::text(const UnreadableValue& value, const QStringList& keyColumns) {
    QStringList key;
    QString held = QStringLiteral("?");
    try {
        // Identifiers from code only: the table and columns are the start's own.
        const QString sql = QStringLiteral("SELECT %1, quote(\"%2\") FROM \"%3\" WHERE rowid = ?")
                                .arg(keyColumns.join(QStringLiteral(", ")), value.column, value.table);
        dao::PreparedStatement& st = m_statements.try_emplace(sql, m_db, sql).first->second;
        st.bindInt(1, value.rowid);
        if (st.step()) {
            for (int i = 0; i < keyColumns.size(); ++i)
                key << keyColumns[i] + QLatin1Char(' ') + keyValueText(st, i);
            held = QString::fromUtf8(st.columnText(int(keyColumns.size())));
        }
        // The file is free again until the next row.
        st.reset();
    } catch (const AppError&) {
        // The row is named by what could be read of it.
    }
    const QString row = key.isEmpty() ? QStringLiteral("a row since changed by another user")
                                      : QStringLiteral("the row of ") + key.join(QStringLiteral(", "));
    return QStringLiteral("%1, %2: %3 holds %4").arg(value.table, row, value.column, held);
}

TaggedValue taggedValueOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return TaggedValue::null();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return TaggedValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UInt:
        return fromInteger(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return TaggedValue(value.toDouble());
    default:
        return fromText(value.toString());
    }
}

QString sqlPlaceholders(std::size_t count) {
    QStringList marks;
    for (std::size_t i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

engine::EngineFault engineFaultOf(const AppError& error) {
    return engine::EngineFault(static_cast<std::int32_t>(error.number()), error.description().toStdString(),
                               error.source().toStdString());
}

} // namespace vostra::cpue
