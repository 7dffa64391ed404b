#include "ColumnValues.h"

#include "EngineFault.h"
#include "dao/DaoErrors.h"
#include "system/ProgramDateFormat.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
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

// Whether the text holds a character that no number, as QString's conversions read one, can hold: most
// texts that are not numbers are told at their first characters, however long, where the conversions
// would take much longer to refuse them.
bool cannotBeNumber(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) return false;
        if ((u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.' || u == ',' || u == ' ' || u == '\t' ||
            u == '\n' || u == '\r' || u == '\v' || u == '\f')
            continue;
        switch (u | 0x20) {
        case 'e':
        case 'i':
        case 'n':
        case 'f':
        case 'a':
        case 't':
        case 'y':
        case 'x':
            continue;
        default:
            return true;
        }
    }
    return false;
}

TaggedValue fromText(const QString& text) {
    if (cannotBeNumber(text)) return TaggedValue::null();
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

QString namedSurveyText(const QString& text, int most) {
    QString out;
    const qsizetype size = text.size();
    qsizetype end = std::min<qsizetype>(size, std::max(0, most));
    // Never half of a character that takes two.
    if (end > 0 && end < size && text.at(end - 1).isHighSurrogate()) --end;
    out.reserve(end + 16);
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c < 0x20 || c == 0x7f)
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        // The other line breaks and controls, and the marks that reorder what a terminal or a window
        // shows.
        else if ((c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
                 (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f || c == 0x061c)
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            out += QChar(c);
    }
    if (end < size) out += QStringLiteral("... (%1 characters)").arg(size);
    return out;
}

QString UnreadableValueNames::text(const UnreadableValue& value, const QStringList& keyColumns) {
    QStringList key;
    QString held = QStringLiteral("?");
    try {
        // Identifiers from code only: the table and columns are the start's own. A long value is read
        // only as far as it is named.
        const QString sql =
            QStringLiteral(
                "SELECT %1, CASE WHEN length(\"%2\") > %4 THEN quote(substr(\"%2\", 1, %4)) "
                "ELSE quote(\"%2\") END, length(\"%2\"), typeof(\"%2\") FROM \"%3\" WHERE rowid = ?")
                .arg(keyColumns.join(QStringLiteral(", ")), value.column, value.table)
                .arg(kNamedTextMost);
        dao::PreparedStatement& st = m_statements.try_emplace(sql, m_db, sql).first->second;
        st.bindInt(1, value.rowid);
        // The file is free again once the row is read, also when reading it failed.
        const auto reset = qScopeGuard([&st] { st.reset(); });
        if (st.step()) {
            const int at = int(keyColumns.size());
            for (int i = 0; i < at; ++i)
                key << keyColumns[i] + QLatin1Char(' ') + namedSurveyText(keyValueText(st, i));
            held = namedSurveyText(QString::fromUtf8(st.columnText(at)), std::numeric_limits<int>::max());
            const qint64 length = st.columnInt(at + 1);
            if (length > kNamedTextMost)
                held += QStringLiteral("... (%1 %2)")
                            .arg(length)
                            .arg(QLatin1String(st.columnText(at + 2) == QByteArray("blob") ? "bytes"
                                                                                           : "characters"));
        }
    } catch (const AppError& e) {
        if (dao::err::isLock(e.number())) throw;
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
