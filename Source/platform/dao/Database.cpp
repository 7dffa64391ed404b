#include "dao/Database.h"

#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"

#include <sqlite3.h>

namespace dao {

using detail::Activity;

namespace {

// Runs a prepared statement to the end and keeps every row; with `keep` (0 or more), keeps that many
// rows at most and ends the statement at the first row past them, so that a result longer than its
// reader can take is neither held in memory nor holds the file while the rest of it is worked out.
Recordset readAll(sqlite3_stmt* st, const detail::SqliteConnection& conn, const QString& source,
                  long keep = -1) {
    // Names and declared types are read once, before the first step; a column that is an
    // expression has no declared type, and columnValue is then given an empty string.
    const int n = sqlite3_column_count(st);
    QStringList names, types;
    for (int i = 0; i < n; ++i) {
        names << QString::fromUtf8(sqlite3_column_name(st, i));
        const char* decl = sqlite3_column_decltype(st, i);
        types << (decl ? QString::fromUtf8(decl) : QString());
    }
    std::vector<std::vector<QVariant>> rows;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        // Any code other than a row or the end is mapped by the connection as a read error under
        // the caller's source name.
        if (rc != SQLITE_ROW) throw conn.error(rc, Activity::Read, source);
        // With keep = 2, the third row finds two rows kept, so the statement stops there and the
        // result is marked; a result of exactly two rows reaches SQLITE_DONE and comes back
        // unmarked. keep = 0 stops at the first row with none kept.
        if (keep >= 0 && long(rows.size()) >= keep) {
            // The read of the file ends here, not when the caller lets go of the statement.
            sqlite3_reset(st);
            return Recordset(names, types, std::move(rows), true);
        }
        std::vector<QVariant> row;
        row.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            row.push_back(detail::columnValue(st, i, types[i]));
        rows.push_back(std::move(row));
    }
    return Recordset(names, types, std::move(rows));
}

// Too many values are refused just as too few are. For "SELECT ?, ?" with one value the text reads
// "expects 2 value(s), 1 given". SQLite numbers parameters from 1, hence i + 1.
void bindPositional(sqlite3_stmt* st, const QVariantList& params, const QString& source) {
    const int expected = sqlite3_bind_parameter_count(st);
    if (params.size() != expected)
        throw AppError(
            err::TooFewParameters, source,
            QStringLiteral("The statement expects %1 value(s), %2 given.").arg(expected).arg(params.size()));
    for (int i = 0; i < expected; ++i)
        detail::bindValue(st, i + 1, params[i]);
}

} // namespace

namespace detail {
// Shared with QueryDef.
Recordset readAllRows(sqlite3_stmt* st, const SqliteConnection& conn, const QString& source, long keep) {
    return readAll(st, conn, source, keep);
}
} // namespace detail

// what becomes part of the error's source, e.g. "Database.Execute", so the refusal names the call
// that was made.
const detail::SqliteConnection& Database::conn(const char* what) const {
    if (!m_conn)
        throw AppError(err::Engine, QStringLiteral("Database.") + what,
                       QStringLiteral("No survey database is open."));
    return *m_conn;
}

Database Database::OpenReader() const {
    return Database(detail::SqliteConnection::reader(conn("OpenReader")));
}

QString Database::Name() const {
    return m_conn ? m_conn->path() : QString();
}

QStringList Database::tablesNotYetChecked() const {
    return m_conn ? m_conn->tablesNotYetChecked() : QStringList();
}

QStringList Database::tablesNotCheckable() const {
    return m_conn ? m_conn->tablesNotCheckable() : QStringList();
}

// Rows that the statement returns are stepped past and dropped, so that it runs to the end.
// sqlite3_changes counts only the most recent INSERT, UPDATE or DELETE on the connection, so after
// a statement of another kind it still carries an earlier count.
void Database::Execute(const QString& sql, const QVariantList& params) {
    const QString source = QStringLiteral("Database.Execute");
    const auto& c = conn("Execute");
    auto st = detail::prepare(c, sql, source);
    bindPositional(st.get(), params, source);
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) throw c.error(rc, Activity::Write, source);
    *m_affected = sqlite3_changes(c.handle());
}

// The last rowid inserted by any statement on this connection, not only by this object's last
// Execute.
qint64 Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(conn("lastInsertId").handle());
}

Recordset Database::OpenRecordset(const QString& sql, const QVariantList& params) const {
    const QString source = QStringLiteral("Database.OpenRecordset");
    const auto& c = conn("OpenRecordset");
    auto st = detail::prepare(c, sql, source);
    bindPositional(st.get(), params, source);
    return readAll(st.get(), c, source);
}

// Declared types are read once before stepping. The RowReader reads the current row of the live
// statement, so what it gives is valid only inside the callback. A false return ends the read with
// the rest of the rows unread.
void Database::ForEachRow(const QString& sql, const QVariantList& params,
                          const std::function<bool(const RowReader&)>& onRow) const {
    const QString source = QStringLiteral("Database.ForEachRow");
    const auto& c = conn("ForEachRow");
    auto st = detail::prepare(c, sql, source);
    bindPositional(st.get(), params, source);
    QStringList types;
    for (int i = 0, n = sqlite3_column_count(st.get()); i < n; ++i) {
        const char* decl = sqlite3_column_decltype(st.get(), i);
        types << (decl ? QString::fromUtf8(decl) : QString());
    }
    const RowReader row(st.get(), types);
    for (;;) {
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throw c.error(rc, Activity::Read, source);
        if (!onRow(row)) break;
    }
}

int RowReader::columnCount() const {
    return sqlite3_column_count(m_st);
}
QString RowReader::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_st, column));
}
bool RowReader::isNull(int column) const {
    return sqlite3_column_type(m_st, column) == SQLITE_NULL;
}
qint64 RowReader::integer(int column) const {
    return sqlite3_column_int64(m_st, column);
}
// A column beyond the list of declared types is read with an empty type.
QVariant RowReader::value(int column) const {
    return detail::columnValue(m_st, column, column < m_declTypes.size() ? m_declTypes[column] : QString());
}
// Text comes back as the exact bytes stored, of sqlite3_column_bytes length, with no conversion by
// declared type. Other storage classes go through columnValue with no declared type.
QVariant RowReader::storedValue(int column) const {
    if (sqlite3_column_type(m_st, column) == SQLITE_TEXT) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, column));
        return QVariant::fromValue(detail::StoredText{QByteArray(p, sqlite3_column_bytes(m_st, column))});
    }
    return detail::columnValue(m_st, column, QString());
}

// Sorted without regard to case, so "costs" and "Costs" sit side by side.
QStringList Database::QueryDefNames() const {
    const Recordset rs =
        OpenRecordset(QStringLiteral("SELECT Name FROM MSysQueries ORDER BY Name COLLATE NOCASE"));
    QStringList names;
    for (const auto& row : rs.rows())
        names << row[0].toString();
    return names;
}

// The name is matched without regard to case, and the QueryDef takes the stored spelling: asking
// for "costs" when "Costs" is saved gives a QueryDef named "Costs". Its parameters come in
// Position order. An unknown name raises ItemNotFound.
QueryDef Database::QueryDefs(const QString& name) const {
    const QString source = QStringLiteral("Database.QueryDefs");
    const Recordset q = OpenRecordset(
        QStringLiteral("SELECT Name, SQL FROM MSysQueries WHERE Name = ? COLLATE NOCASE"), {name});
    if (q.rows().empty())
        throw AppError(err::ItemNotFound, source,
                       QStringLiteral("Item not found in this collection (saved query '%1').").arg(name));
    const Recordset p = OpenRecordset(QStringLiteral("SELECT Name, Type FROM MSysQueryParameters WHERE "
                                                     "QueryName = ? COLLATE NOCASE ORDER BY Position"),
                                      {name});
    std::vector<Parameter> params;
    for (const auto& row : p.rows()) {
        Parameter prm;
        prm.name = row[0].toString();
        prm.type = paramTypeFromName(row[1].toString());
        params.push_back(prm);
    }
    return QueryDef(m_conn, q.rows()[0][0].toString(), q.rows()[0][1].toString(), std::move(params));
}

// Parameters get positions from 0 in vector order; QueryDefs reads them back in that order.
void Database::CreateQueryDef(const QString& name, const QString& sql, const std::vector<Parameter>& params) {
    Execute(QStringLiteral("INSERT INTO MSysQueries (Name, SQL) VALUES (?, ?)"), {name, sql});
    for (size_t i = 0; i < params.size(); ++i)
        Execute(QStringLiteral(
                    "INSERT INTO MSysQueryParameters (QueryName, Position, Name, Type) VALUES (?, ?, ?, ?)"),
                {name, int(i), params[i].name, paramTypeName(params[i].type)});
}

// The underscore is escaped because LIKE treats it as a wildcard. LIKE ignores ASCII case by
// default, so a name such as "msysNotes" is left out too.
QStringList Database::TableDefNames() const {
    const Recordset rs = OpenRecordset(QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "AND name NOT LIKE 'MSys%' ORDER BY name COLLATE NOCASE"));
    QStringList names;
    for (const auto& row : rs.rows())
        names << row[0].toString();
    return names;
}

TableDef Database::TableDefs(const QString& name) const {
    const QString source = QStringLiteral("Database.TableDefs");
    const Recordset rs = OpenRecordset(
        QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid"), {name});
    if (rs.rows().empty())
        throw AppError(err::ItemNotFound, source,
                       QStringLiteral("Item not found in this collection (table '%1').").arg(name));
    TableDef def;
    const Recordset t = OpenRecordset(
        QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        {name});
    def.name = t.rows().empty() ? name : t.rows()[0][0].toString();
    std::vector<std::pair<qlonglong, QString>> keys;
    for (const auto& row : rs.rows()) {
        def.fields.push_back({row[0].toString(), row[1].toString(), row[2].toLongLong() != 0});
        if (row[3].toLongLong() > 0) keys.emplace_back(row[3].toLongLong(), row[0].toString());
    }
    std::sort(keys.begin(), keys.end());
    for (const auto& k : keys)
        def.primaryKey << k.second;
    return def;
}

void Database::CompleteEstimateSummaries() {
    const QString source = QStringLiteral("Database.CompleteEstimateSummaries");
    // Called only to raise the "No survey database is open" error under this call's name.
    if (!m_conn) conn("CompleteEstimateSummaries");
    m_conn->completeSummaries(source);
}

QList<qint32> Database::EstimatesWithoutSummaries() const {
    const std::vector<qint32> ids =
        conn("EstimatesWithoutSummaries")
            .estimatesWithoutSummaries(QStringLiteral("Database.EstimatesWithoutSummaries"));
    return QList<qint32>(ids.begin(), ids.end());
}

void Database::Close() {
    m_conn.reset();
}

} // namespace dao
