#include "TableListings.h"

namespace TableListings {

QString quoted(const QString& identifier) {
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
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
        if (!hasPrimaryKey && otherIndexes == 0) continue;
        bool hasRows = false;
        if (hasPrimaryKey)
            db.ForEachRow(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quoted(name)), {},
                          [&hasRows](const dao::RowReader& r) {
                              hasRows = r.integer(0) != 0;
                              return false;
                          });
        // A primary index counts once it holds a key; any other index counts for the output tables.
        const bool primaryCounts = hasPrimaryKey && hasRows;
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

namespace {

// Whether the table keeps rowids (a table made WITHOUT ROWID does not).
bool hasRowids(const dao::Database& db, const QString& table) {
    bool withoutRowid = false;
    db.ForEachRow(QStringLiteral("SELECT wr FROM pragma_table_list(?)"), {table},
                  [&withoutRowid](const dao::RowReader& r) {
                      withoutRowid = r.integer(0) != 0;
                      return false;
                  });
    return !withoutRowid;
}

// The first of the names that no column of the table takes for itself, or "".
QString freeName(const dao::TableDef& def, const QStringList& names) {
    for (const QString& name : names) {
        bool taken = false;
        for (const dao::FieldDef& f : def.fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0) taken = true;
        if (!taken) return name;
    }
    return QString();
}

} // namespace

ListingQuery listing(const dao::Database& db, const QString& table) {
    ListingQuery q;
    const QString t = quoted(table);
    const dao::TableDef def = db.TableDefs(table);
    for (const dao::FieldDef& f : def.fields) {
        const bool date = f.type.contains(QLatin1String("DATE"), Qt::CaseInsensitive) ||
                          f.type.contains(QLatin1String("TIME"), Qt::CaseInsensitive);
        q.columns << ListingColumn{f.name, t + QLatin1Char('.') + quoted(f.name),
                                   date ? ColumnKind::Date : ColumnKind::Text, QString()};
    }
    // SQLite's names for a row's id, unless a column takes them for itself.
    const QString rowName =
        freeName(def, {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")});
    if (hasRowids(db, table) && !rowName.isEmpty()) {
        q.rowKey = t + QLatin1Char('.') + rowName;
        q.from = QStringLiteral("FROM ") + t;
        return q;
    }
    // A table without rowids (or whose columns take every name of its rowid) is listed in the
    // order of its primary key, each row named by its place in that order.
    QStringList key;
    for (const QString& k : def.primaryKey)
        key << quoted(k);
    QString place = rowName;
    for (int i = 1; place.isEmpty(); ++i)
        place = freeName(def, {QStringLiteral("row%1").arg(i)});
    place = quoted(place);
    q.rowKey = t + QLatin1Char('.') + place;
    q.from =
        QStringLiteral("FROM (SELECT row_number() OVER (%1) AS %2, * FROM %3) AS %3")
            .arg(key.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + key.join(QStringLiteral(", ")),
                 place, t);
    return q;
}

} // namespace TableListings
