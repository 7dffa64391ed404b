#pragma once

#include "ListingQuery.h"
#include "dao/Database.h"

#include <QStringList>

// The survey database's own tables as the explorer shows them under its database node.
namespace TableListings {

// The tables shown, in the database's order of its tables: every table whose primary index holds
// at least one key (so an empty table is left out), and every table whose name contains "OUTPUT"
// that has an index at all, empty or not. The saved-query catalogue and SQLite's own tables are
// never shown.
QStringList explorerTables(const dao::Database& db);

// The fields of a table in column order.
QStringList fieldNames(const dao::Database& db, const QString& table);

// Every row of a table, read only, in the order the table keeps them.
ListingQuery listing(const dao::Database& db, const QString& table);

QString quoted(const QString& identifier);

} // namespace TableListings
