#pragma once

#include "dao/Recordset.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace dao {

namespace detail {
class SqliteConnection;
}

// Declared type of a saved query's parameter; a value set as text is converted to it.
enum class ParamType { Integer, Long, Single, Double, Currency, Text, Date, Boolean };

QString paramTypeName(ParamType type);
ParamType paramTypeFromName(const QString& name); // unknown names count as Text

struct Parameter {
    QString name; // as written after ':' in the query's SQL
    ParamType type = ParamType::Text;
    QVariant value; // invalid until set
    bool isSet = false;
};

// A saved query of the survey database: a named SQL text with named parameters that callers
// set by position (the order the catalogue lists them in) or by name.
class QueryDef {
public:
    QueryDef() = default;
    QueryDef(std::shared_ptr<detail::SqliteConnection> conn, QString name, QString sql,
             std::vector<Parameter> params);

    const QString& Name() const { return m_name; }
    const QString& SQL() const { return m_sql; }
    int parameterCount() const { return int(m_params.size()); }
    const Parameter& Parameters(int index) const;

    // Converts the value to the parameter's type; a value that does not convert raises 3464.
    void setParameter(int index, const QVariant& value);
    void setParameter(const QString& name, const QVariant& value);

    // True when the query only reads: one SELECT (WITH ... SELECT, VALUES) statement, which
    // changes nothing in the database or the connection and returns rows. It is judged without
    // anything of it reaching the connection (no pragma is applied). A query that does not
    // compile raises its error.
    bool readsOnly() const;
    // Opens a query from outside the program (a report's): judged as readsOnly() judges it, and
    // read with the judge still on, since some statements act only when read (a pragma function
    // runs its pragma then). Nothing when the judge refuses it, before or while it is read.
    // `keep` (0 or more) is the most rows the caller takes: the read stops at the first row past
    // them, and the recordset isCutShort(). However long the query works, the file is held only in
    // short pieces that let other users' saves in, and the rows are of one state of the file
    // (PieceQuery); inside a transaction they are read as one statement reads them.
    std::optional<Recordset> OpenReadingRecordset(long keep = -1) const;

    Recordset OpenRecordset() const;
    void Execute() const;

private:
    void bindAll(sqlite3_stmt* st) const;

    std::shared_ptr<detail::SqliteConnection> m_conn;
    QString m_name;
    QString m_sql;
    std::vector<Parameter> m_params;
};

} // namespace dao
