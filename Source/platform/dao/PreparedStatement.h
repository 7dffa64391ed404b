#pragma once

#include "dao/SqliteConnection.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace dao {

class Database;

// One SQL statement prepared once and run many times with new values: the bulk reads and the output
// writers of the estimation run, where preparing the text anew for every row would cost more than
// the work itself. Values are bound by their 1-based position; a run reads its rows one at a time.
// Errors are the database layer's AppErrors (the lock, duplicate-key and other numbers of
// DaoErrors.h), raised by step().
class PreparedStatement {
public:
    PreparedStatement() = default;
    PreparedStatement(const Database& database, const QString& sql);

    bool isPrepared() const { return m_statement != nullptr; }

    // Values for the next run; a new run begins after reset() or after the last row was read.
    void bindNull(int index);
    void bindInt(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString& value);
    // A value as Database::Execute binds it (invalid is NULL, dates as ISO text).
    void bind(int index, const QVariant& value);

    // Runs one step: true when a row is ready, false when the statement is done (and reset, with
    // its values kept). A failure resets the statement and raises an AppError; the statement's own
    // changes are undone by the database, as for any failed statement.
    bool step();
    // Runs a statement that returns no rows.
    void execute();
    void reset();

    // Columns of the current row.
    bool isNull(int column) const;
    std::int64_t columnInt(int column) const;
    double columnDouble(int column) const;
    QByteArray columnText(int column) const;
    // 1 integer, 2 float, 3 text, 4 blob, 5 null (SQLite's storage classes).
    int columnType(int column) const;

private:
    std::shared_ptr<detail::SqliteConnection> m_conn;
    std::shared_ptr<sqlite3_stmt> m_statement;
    detail::Activity m_activity = detail::Activity::Read;
    QString m_source;
};

} // namespace dao
