/*
 * Decides which of the database's tables the explorer lists, and builds the read-only listing
 * query for one of them. explorerTables checks each table by its definition, a count of its
 * indexes and, for a primary-keyed table, whether it has any row. listing turns the table
 * definition into columns and takes the row key, FROM clause and row places from dao::tableRowKey.
 */
#include "TableListings.h"

#include "dao/reads/TableRowKey.h"

namespace TableListings {

QString quoted(const QString& identifier) {
    return dao::quotedIdentifier(identifier);
}

QStringList explorerTables(const dao::Database& db) {
    QStringList shown;
    for (const QString& name : db.TableDefNames()) {
        const bool hasPrimaryKey = !db.TableDefs(name).primaryKey.isEmpty();
        long otherIndexes = 0;
        db.ForEachRow(QStringLiteral("SELECT COUNT(*) FROM pragma_index_list(?) WHERE origin <> 'pk'"),
                      {name}, [&otherIndexes](const dao::RowReader& r) {
                          otherIndexes = long(r.integer(0));
                          return false;
                      });
        // A table with neither kind of index is skipped before its rows are probed.
        if (!hasPrimaryKey && otherIndexes == 0) continue;
        bool hasRows = false;
        // Only primary-keyed tables are probed for rows; otherwise hasRows stays false.
        if (hasPrimaryKey)
            db.ForEachRow(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quoted(name)), {},
                          [&hasRows](const dao::RowReader& r) {
                              hasRows = r.integer(0) != 0;
                              return false;
                          });
        // A primary index counts once it holds a key; any other index counts for the output tables.
        const bool primaryCounts = hasPrimaryKey && hasRows;
        // The match is case-sensitive, so "Output" does not count. Example: an empty table named
        // with "OUTPUT" that has only a primary key is shown, while the same table under another
        // name is not.
        const bool outputTable = name.contains(QLatin1String("OUTPUT"), Qt::CaseSensitive) &&
                                 (otherIndexes > 0 || (hasPrimaryKey && !hasRows));
        if (primaryCounts || outputTable) shown << name;
    }
    return shown;
}

QStringList fieldNames(const dao::Database& db, const QString& table) {
    QStringList names;
    for (const dao::FieldDef& f : db.TableDefs(table).fields)
        names << f.name;
    return names;
}

ListingQuery listing(const dao::Database& db, const QString& table) {
    ListingQuery q;
    const QString t = quoted(table);
    const dao::TableDef def = db.TableDefs(table);
    for (const dao::FieldDef& f : def.fields) {
        // Example: a declared type such as "datetime" matches in any case and makes a Date column.
        // Every other type, numeric ones included, becomes Text.
        const bool date = f.type.contains(QLatin1String("DATE"), Qt::CaseInsensitive) ||
                          f.type.contains(QLatin1String("TIME"), Qt::CaseInsensitive);
        // Each expression is the quoted table and the quoted field joined by a dot, and no
        // separate sort expression is given.
        q.columns << ListingColumn{f.name, t + QLatin1Char('.') + quoted(f.name),
                                   date ? ColumnKind::Date : ColumnKind::Text, QString()};
    }
    const dao::TableRowKey rows = dao::tableRowKey(db, def);
    q.rowKey = rows.key;
    q.from = QStringLiteral("FROM ") + rows.from;
    q.rowPlaces = rows.places;
    return q;
}

} // namespace TableListings
