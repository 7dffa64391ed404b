#pragma once

#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/TableDef.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

struct sqlite3_stmt;

namespace dao {

namespace detail {
class SqliteConnection;
}

// One row of a query read by Database::ForEachRow; valid only inside the callback that is given it.
class RowReader {
public:
    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    qint64 integer(int column) const;
    // The value as a recordset field gives it (dates of DATETIME columns as dates, Null invalid).
    QVariant value(int column) const;
    // The value exactly as it is stored, to be bound again and find that value alone: of the same
    // storage class, a date as its text, text as its bytes whether they are valid UTF-8 or not
    // (such text is a value to bind, not to show).
    QVariant storedValue(int column) const;

private:
    friend class Database;
    RowReader(sqlite3_stmt* st, const QStringList& declTypes) : m_st(st), m_declTypes(declTypes) {}
    sqlite3_stmt* m_st;
    const QStringList& m_declTypes;
};

// An open survey database. Copies share the connection; the connection closes when the last
// copy is closed or destroyed. Every statement runs on the connection of the workspace that
// opened it, so it takes part in that workspace's transaction.
class Database {
public:
    Database() = default;
    explicit Database(std::shared_ptr<detail::SqliteConnection> conn) : m_conn(std::move(conn)) {}

    bool isOpen() const { return m_conn != nullptr; }
    QString Name() const; // the path the database was opened with

    // Runs one action statement; values are bound to its '?' placeholders in order. A statement
    // that fails changes nothing (SQLite undoes the statement's own work).
    void Execute(const QString& sql, const QVariantList& params = {});
    long RecordsAffected() const { return m_affected ? *m_affected : 0; }
    qint64 lastInsertId() const;

    Recordset OpenRecordset(const QString& sql, const QVariantList& params = {}) const;

    // Reads the rows of a query one at a time without keeping them, for results too long to hold
    // whole. The statement is finished before the call returns, so no read lock outlives it. The
    // callback answers false to stop reading.
    void ForEachRow(const QString& sql, const QVariantList& params,
                    const std::function<bool(const RowReader&)>& onRow) const;

    // Saved queries, found by name without regard to case (3265 when missing); names come in
    // alphabetical order.
    QStringList QueryDefNames() const;
    QueryDef QueryDefs(const QString& name) const;
    void CreateQueryDef(const QString& name, const QString& sql, const std::vector<Parameter>& params);

    // User tables (not the saved-query catalogue, not SQLite's own), alphabetical.
    QStringList TableDefNames() const;
    TableDef TableDefs(const QString& name) const;

    // Works out and stores the summaries of the finished estimates of the file whose run stored none
    // (a run of an earlier version of the program), as a read-write open does; for a report that asks
    // for them on a file that was open before such a run finished. Errors are raised.
    void CompleteEstimateSummaries();
    // The finished estimates of the file whose summaries are not stored.
    QList<qint32> EstimatesWithoutSummaries() const;

    void Close();

    // What the check of the file for damage has not checked: the tables it left to be checked later,
    // while the file stays open (others' saves have left SQLite's own check of each no pause long
    // enough so far), and the tables it cannot check at all, each with why.
    QStringList tablesNotYetChecked() const;
    QStringList tablesNotCheckable() const;

    // A connection of its own to this database's file, for long reads (SqliteConnection::reader).
    Database OpenReader() const;

    // The connection, for statements prepared once and run many times (PreparedStatement.h).
    std::shared_ptr<detail::SqliteConnection> connection() const { return m_conn; }

private:
    const detail::SqliteConnection& conn(const char* what) const;

    std::shared_ptr<detail::SqliteConnection> m_conn;
    std::shared_ptr<long> m_affected = std::make_shared<long>(0);
};

} // namespace dao
