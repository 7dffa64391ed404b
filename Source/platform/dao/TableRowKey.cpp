#include "TableRowKey.h"

namespace dao {

QString quotedIdentifier(const QString& identifier) {
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

namespace {

// Whether the table keeps rowids (a table made WITHOUT ROWID does not).
bool hasRowids(const Database& db, const QString& table) {
    bool withoutRowid = false;
    db.ForEachRow(QStringLiteral("SELECT wr FROM pragma_table_list(?)"), {table},
                  [&withoutRowid](const RowReader& r) {
                      withoutRowid = r.integer(0) != 0;
                      return false;
                  });
    return !withoutRowid;
}

// The first of the names that no column of the table takes for itself, or "".
QString freeName(const TableDef& def, const QStringList& names) {
    for (const QString& name : names) {
        bool taken = false;
        for (const FieldDef& f : def.fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0) taken = true;
        if (!taken) return name;
    }
    return QString();
}

} // namespace

TableRowKey tableRowKey(const Database& db, const TableDef& def) {
    const QString t = quotedIdentifier(def.name);
    // SQLite's names for a row's id, unless a column takes them for itself.
    const QString rowName =
        freeName(def, {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")});
    if (hasRowids(db, def.name) && !rowName.isEmpty()) return {t, t + QLatin1Char('.') + rowName};
    QStringList key;
    for (const QString& k : def.primaryKey)
        key << quotedIdentifier(k);
    QString place = rowName;
    for (int i = 1; place.isEmpty(); ++i)
        place = freeName(def, {QStringLiteral("row%1").arg(i)});
    place = quotedIdentifier(place);
    return {QStringLiteral("(SELECT row_number() OVER (%1) AS %2, * FROM %3) AS %3")
                .arg(key.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + key.join(QStringLiteral(", ")),
                     place, t),
            t + QLatin1Char('.') + place};
}

} // namespace dao
