#include "ListItemMerger.h"

#include "AppError.h"
#include "LookupTable.h"
#include "dao/Database.h"

namespace {

const QString kSource = QStringLiteral("ListItemMerger.merge");

// "... AND CHK.k = <table>.k ..." for each key field, then the twin's reference to the new item.
QString twinTest(const ListItemMerger::DependentTable& d, const QStringList& keyFields) {
    const QString table = LookupTable::quoted(d.table);
    QString test = QStringLiteral("SELECT 1 FROM %1 AS CHK WHERE 1 = 1").arg(table);
    for (const QString& k : keyFields) {
        const QString field = LookupTable::quoted(k);
        // IS: a key field holding Null on both rows still makes them twins.
        test += QStringLiteral(" AND CHK.%1 IS %2.%1").arg(field, table);
    }
    return test + QStringLiteral(" AND CHK.%1 = ?").arg(LookupTable::quoted(d.column));
}

} // namespace

QStringList ListItemMerger::keyFields(dao::Database& db, const DependentTable& dependent) {
    const QStringList primary = db.TableDefs(dependent.table).primaryKey;
    if (primary.isEmpty()) {
        // Without a key every row of the old item would count as a twin of any row of the new
        // one and be deleted: refuse rather than lose them.
        throw AppError(30000, kSource,
                       QStringLiteral("The table %1 has no primary index, so its rows cannot be merged.")
                           .arg(dependent.table));
    }
    QStringList fields;
    for (const QString& f : primary)
        if (f.compare(dependent.column, Qt::CaseInsensitive) != 0) fields << f;
    return fields;
}

QString ListItemMerger::repointSql(const DependentTable& d, const QStringList& keyFields) {
    const QString column = LookupTable::quoted(d.column);
    return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ? AND NOT EXISTS (%3)")
        .arg(LookupTable::quoted(d.table), column, twinTest(d, keyFields));
}

QString ListItemMerger::cleanupSql(const DependentTable& d, const QStringList& keyFields) {
    return QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND EXISTS (%3)")
        .arg(LookupTable::quoted(d.table), LookupTable::quoted(d.column), twinTest(d, keyFields));
}

void ListItemMerger::merge(dao::Database& db, const QString& table, const QString& idColumn,
                           const QList<DependentTable>& dependents, qint32 oldId, qint32 newId) {
    if (oldId == newId) {
        // Every row would be its own twin: the clean-up would delete them all.
        throw AppError(30000, kSource, QStringLiteral("An item cannot be replaced with itself."));
    }
    for (const DependentTable& d : dependents) {
        const QStringList keys = keyFields(db, d);
        db.Execute(repointSql(d, keys), {newId, oldId, newId});
        db.Execute(cleanupSql(d, keys), {oldId, newId});
    }
    db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                   .arg(LookupTable::quoted(table), LookupTable::quoted(idColumn)),
               {oldId});
}

void ListItemMerger::merge(dao::Database& db, const ReferenceListDef& list, qint32 oldId, qint32 newId) {
    merge(db, list.table, list.idColumn, list.dependents, oldId, newId);
}
