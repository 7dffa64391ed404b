#pragma once

#include "dao/Database.h"

#include <QString>

namespace dao {

// How a listing of one table of the file names each row by a whole number, so that it can keep
// the rows' keys and read their cells later: by SQLite's rowid, under a name of it that no column
// takes for itself; or, for a table without rowids (made WITHOUT ROWID, as full-text indexes make
// some of their own tables) or whose columns take every such name, by the row's place in the
// order of its primary key. Such a table's rows are numbered as they are read, so each read of
// them reads the whole table; they are small tables here (bookkeeping of indexes, short lists).
struct TableRowKey {
    QString from; // what the rows are read from: the table, or its numbered rows under its name
    QString key;  // the key of a row in `from`, qualified by the table's name
};
TableRowKey tableRowKey(const Database& db, const TableDef& def);

// An identifier quoted for SQL (the names come from the file, never from a user's typing).
QString quotedIdentifier(const QString& identifier);

} // namespace dao
