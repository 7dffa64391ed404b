#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct sqlite3;

namespace dao::detail {

// A table of a survey file as the damage check reads it piece by piece: how its rows are named,
// which of its columns must hold a value, and each of its indexes as SQL (the keys it is ordered
// by, what its entries end with, the rows it covers), read from the file's own layout. A user may
// add any index SQLite takes: on expressions, on part of the rows, with collations and directions
// of its own, on a table without rowids.
class TableShape {
public:
    // One column of a b-tree's order: SQL over the table's columns, unqualified (it names the
    // innermost table where it stands), and how the b-tree orders it.
    struct Key {
        QString sql;
        int column =
            -1; // the table's column (by its place among every column); -1 the rowid, -2 an expression
        QString collation; // quoted
        bool descending = false;
        bool nullable = true;
    };
    struct Index {
        QString name;
        bool unique = false;
        QString where;         // the rows it covers, SQL as declared; empty for every row
        std::vector<Key> keys; // as declared
        std::vector<Key>
            tail; // what each entry ends with: the rowid, or the primary key's columns the keys leave out
        // Where an entry names its row, among its keys and then its tail: the rowid's place, or each
        // column of a primary key (in the key's order) where the entry holds it, which is among the
        // keys when they hold that column under the key's own collation.
        std::vector<std::size_t> rowName;
        bool expressions = false;
    };

    QString table;
    bool withoutRowid = false;
    QString rowid;               // a table with rowids: a name of the rowid, quoted
    std::vector<Key> primaryKey; // a table without rowids: the order of its rows
    QString primaryIndex;        // ... and the name of that order's b-tree
    QStringList required;        // columns declared NOT NULL, quoted (those stored in the row)
    std::vector<Index> indexes;  // every index but the primary key of a table without rowids

    // The table's shape, read in the caller's read transaction; none when its layout could not be
    // read or its rows cannot be named (a table with rowids whose every name of the rowid is a
    // column's, and no column stands for it), or an index could not be taken apart.
    static std::optional<TableShape> of(sqlite3* db, const QString& table, bool withoutRowid);

    // The columns and key expressions of a CREATE INDEX statement, each as written with what
    // follows it (COLLATE, ASC, DESC), and its WHERE; false when the statement cannot be read so.
    static bool parseIndex(const QString& sql, QStringList& items, QString& where);
    // A name for SQL.
    static QString quoted(const QString& name);
};

} // namespace dao::detail
