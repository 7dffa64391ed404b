#pragma once

#include "dao/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <unordered_map>
#include <vector>

namespace dao {

// The primary key of each row of a table whose rows are named by their place in the order of that
// key (TableRowKey), as the listing read it together with the places: a page of such rows is found
// through the primary key, a row at a time, so that it costs its own rows whatever the table's size.
// (Numbering the table again for each page would read all of it every time.) A listing's reads of
// its keys select keyColumns() after the key and note() each row; a place read again takes the key
// read with it, so the places always name the rows of the last read.
//
// The key is kept exactly as stored and bound again so (text as its bytes, of the same storage
// class), so that it finds its own row and no other. The primary key of a table with rowids may
// hold Nulls, and several rows may then share it: such a row is found by all its cells (`cells`,
// the table's columns), compared exactly; rows alike in every cell are alike to whoever sees them.
// Where the key holds no Null, only the key is kept.
class RowPlaces {
public:
    struct KeyColumn {
        QString name;      // quoted
        QString collation; // quoted; the primary key's own, which its index is ordered by
        bool descending = false;
    };
    RowPlaces(QString table, std::vector<KeyColumn> columns, QStringList cells = {});

    // The key's columns (and the cells that find a row whose key holds a Null), qualified by the
    // table's name, for a read of the places to select after the place.
    QString keyColumns() const;
    int keyColumnCount() const { return int(m_columns.size()); }
    // The table's order: its primary key's, as its index keeps it (directions and collations).
    QString order() const;

    // Notes the key of the row at this place, from the row read with it (its columns from `first`).
    void note(qint64 place, const RowReader& row, int first);

    // The SELECT of some cells (expressions over the table's columns, qualified by its name) of
    // `count` rows named by their places, the place in column 0; bind() gives its values, row by row.
    QString cellsSql(const QStringList& cells, int count) const;
    void bind(qint64 place, QVariantList& params) const;

private:
    QString m_table; // quoted
    std::vector<KeyColumn> m_columns;
    QStringList m_cells;          // quoted; none where the key cannot hold a Null
    QString m_alias;              // of the places looked up, a name the table does not take
    QString m_groupAlias;         // of the keys holding a Null that they share, likewise
    std::vector<QVariant> m_keys; // the key of place p at (p - 1) * key columns, as stored
    // The cells of the places whose key holds a Null, as stored.
    std::unordered_map<qint64, std::vector<QVariant>> m_unkeyed;
};

// How a listing of one table of the file names each row by a whole number, so that it can keep
// the rows' keys and read their cells later: by SQLite's rowid, under a name of it that no column
// takes for itself; or, for a table without rowids (made WITHOUT ROWID, as full-text indexes make
// some of their own tables) or whose columns take every such name (its rowid can then not be
// named in SQL at all), by the row's place in the order of its primary key. Such places are
// numbered by reading the whole table, which is done when a listing reads its keys; a page of
// cells then finds its rows by the keys noted then (`places`).
struct TableRowKey {
    QString from; // what the rows are read from: the table, or its numbered rows under its name
    QString key;  // the key of a row in `from`, qualified by the table's name
    // The rows' primary keys by place; none for a table read by rowid, or without a primary key
    // (its pages are then numbered whole, as its places are).
    std::shared_ptr<RowPlaces> places;

    // The SELECT of some cells (expressions over the table's columns, qualified by its name) of
    // `count` rows named by their keys, the key in column 0, and the values it binds for each key
    // (in the order of the keys).
    QString cellsSql(const QStringList& cells, int count) const;
    void bindKey(qint64 key, QVariantList& params) const;
};
TableRowKey tableRowKey(const Database& db, const TableDef& def);

// An identifier quoted for SQL (the names come from the file, never from a user's typing).
QString quotedIdentifier(const QString& identifier);

} // namespace dao
