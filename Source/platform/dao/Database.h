#pragma once

#include "QueryDef.h"
#include "Recordset.h"
#include "TableDef.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace dao {

namespace detail {
class SqliteConnection;
}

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

    // Saved queries, found by name without regard to case (3265 when missing); names come in
    // alphabetical order.
    QStringList QueryDefNames() const;
    QueryDef QueryDefs(const QString& name) const;
    void CreateQueryDef(const QString& name, const QString& sql, const std::vector<Parameter>& params);

    // User tables (not the saved-query catalogue, not SQLite's own), alphabetical.
    QStringList TableDefNames() const;
    TableDef TableDefs(const QString& name) const;

    void Close();

    // The connection, for statements prepared once and run many times (PreparedStatement.h).
    std::shared_ptr<detail::SqliteConnection> connection() const { return m_conn; }

private:
    const detail::SqliteConnection& conn(const char* what) const;

    std::shared_ptr<detail::SqliteConnection> m_conn;
    std::shared_ptr<long> m_affected = std::make_shared<long>(0);
};

} // namespace dao
