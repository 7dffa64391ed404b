/*
 * Merges one list item into another across its dependent tables and tells in advance what that
 * will cost. In each dependent table the key fields are the primary key without the column naming
 * the item; a row of the old item whose other key fields equal those of a row of the new item is
 * its twin. merge re-points every row without a twin, deletes the twins left behind, then deletes
 * the old item's own row; countTwins counts the same twins beforehand. The performed-estimate
 * checks find estimates with output that the change would reach. Names enter the SQL through
 * LookupTable::quoted and IDs only as bound parameters.
 */
#include "ListItemMerger.h"

#include "AppError.h"
#include "LookupTable.h"
#include "dao/Database.h"
#include "dao/Recordset.h"

namespace {

// Source of every AppError thrown here.
const QString kSource = QStringLiteral("ListItemMerger.merge");

// "... AND CHK.k = <table>.k ..." for each key field, then the twin's reference to the new item.
QString twinTest(const ListItemMerger::DependentTable& d, const QStringList& keyFields) {
    // "1 = 1" lets every key clause start with AND and keeps the test valid with no key fields;
    // CHK is the candidate twin, compared against the outer statement's row.
    const QString table = LookupTable::quoted(d.table);
    QString test = QStringLiteral("SELECT 1 FROM %1 AS CHK WHERE 1 = 1").arg(table);
    for (const QString& k : keyFields) {
        const QString field = LookupTable::quoted(k);
        // IS: a key field holding Null on both rows still makes them twins.
        test += QStringLiteral(" AND CHK.%1 IS %2.%1").arg(field, table);
    }
    // The placeholder takes the new item's ID: the twin must belong to the new item.
    return test + QStringLiteral(" AND CHK.%1 = ?").arg(LookupTable::quoted(d.column));
}

void refuseSelfMerge(qint32 oldId, qint32 newId) {
    // Every row would be its own twin: the clean-up would delete them all.
    if (oldId == newId)
        throw AppError(30000, kSource, QStringLiteral("An item cannot be replaced with itself."));
}

// A table missing from the confirmed counts stands for 0 rows, so any twin deleted there stops the
// merge.
qint64 confirmedRows(const ListItemMerger::TwinCounts& confirmed, const ListItemMerger::DependentTable& d) {
    for (const ListItemMerger::TwinCount& c : confirmed)
        if (c.dependent == d) return c.rows;
    return 0;
}

} // namespace

// e.g. a primary key (SurveyID, SiteID) with column SiteID gives {SurveyID}; the match is
// case-insensitive.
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

// Parameters in order: new ID (SET), old ID (WHERE), new ID (twin test); rows that have a twin
// stay with the old item for the clean-up.
QString ListItemMerger::repointSql(const DependentTable& d, const QStringList& keyFields) {
    const QString column = LookupTable::quoted(d.column);
    return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ? AND NOT EXISTS (%3)")
        .arg(LookupTable::quoted(d.table), column, twinTest(d, keyFields));
}

// Run after repointSql, when every row still naming the old item has a twin; parameters old ID,
// new ID.
QString ListItemMerger::cleanupSql(const DependentTable& d, const QStringList& keyFields) {
    return QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND EXISTS (%3)")
        .arg(LookupTable::quoted(d.table), LookupTable::quoted(d.column), twinTest(d, keyFields));
}

// Same condition as cleanupSql, so before any write it counts exactly the rows the clean-up would
// delete.
QString ListItemMerger::countSql(const DependentTable& d, const QStringList& keyFields) {
    return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND EXISTS (%3)")
        .arg(LookupTable::quoted(d.table), LookupTable::quoted(d.column), twinTest(d, keyFields));
}

ListItemMerger::TwinCounts ListItemMerger::countTwins(dao::Database& db,
                                                      const QList<DependentTable>& dependents, qint32 oldId,
                                                      qint32 newId) {
    refuseSelfMerge(oldId, newId);
    // A table named with two columns (the units a CPUE scenario pools for a unit) meets the merge
    // twice: its second column's twins are those left once the first is re-pointed. Such a list is
    // counted by running the merge's statements in a savepoint that is rolled back.
    bool repeated = false;
    // Looks for any table listed twice, case-insensitively; the outer loop stops at the first
    // repeat.
    for (qsizetype i = 0; i < dependents.size() && !repeated; ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (dependents[j].table.compare(dependents[i].table, Qt::CaseInsensitive) == 0) repeated = true;
    if (repeated) db.Execute(QStringLiteral("SAVEPOINT twin_count"));
    TwinCounts counts;
    try {
        for (const DependentTable& d : dependents) {
            const QStringList keys = keyFields(db, d);
            const dao::Recordset rs = db.OpenRecordset(countSql(d, keys), {oldId, newId});
            // Tables without twins stay out of counts, so an empty result means nothing would be
            // deleted.
            const qint64 rows = rs.isEOF() ? 0 : rs.Fields(0).toLongLong();
            if (rows > 0) counts.append({d, rows});
            if (repeated) {
                // Only inside the savepoint: the next entry for the same table then sees the first
                // column already re-pointed.
                db.Execute(repointSql(d, keys), {newId, oldId, newId});
                db.Execute(cleanupSql(d, keys), {oldId, newId});
            }
        }
    } catch (...) {
        // The savepoint is undone on failure too, before the original exception is rethrown.
        if (repeated) {
            db.Execute(QStringLiteral("ROLLBACK TO twin_count"));
            db.Execute(QStringLiteral("RELEASE twin_count"));
        }
        throw;
    }
    if (repeated) {
        db.Execute(QStringLiteral("ROLLBACK TO twin_count"));
        db.Execute(QStringLiteral("RELEASE twin_count"));
    }
    return counts;
}

ListItemMerger::TwinCounts ListItemMerger::countTwins(dao::Database& db, const ReferenceListDef& list,
                                                      qint32 oldId, qint32 newId) {
    return countTwins(db, list.dependents, oldId, newId);
}

ListItemMerger::ScenarioRowCounts
ListItemMerger::countScenarioRows(dao::Database& db, const QList<DependentTable>& dependents, qint32 oldId) {
    ScenarioRowCounts counts;
    for (const DependentTable& d : dependents) {
        // Only dependents owned by scenarios are counted.
        if (!d.scenario) continue;
        const ScenarioOwner& o = *d.scenario;
        const dao::Recordset n =
            db.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                 .arg(LookupTable::quoted(d.table), LookupTable::quoted(d.column)),
                             {oldId});
        const qint64 rows = n.isEOF() ? 0 : n.Fields(0).toLongLong();
        // No rows, no entry: an empty result means no scenario records name the item.
        if (rows == 0) continue;
        // IN gives each owning scenario once however many of its rows name the item; sorted by
        // name, then ID.
        const dao::Recordset names = db.OpenRecordset(
            QStringLiteral(
                "SELECT S.Name FROM %1 AS S WHERE S.%2 IN (SELECT D.%3 FROM %4 AS D WHERE D.%5 = ?) "
                "ORDER BY S.Name, S.%2")
                .arg(LookupTable::quoted(o.table), LookupTable::quoted(o.idColumn),
                     LookupTable::quoted(o.column), LookupTable::quoted(d.table),
                     LookupTable::quoted(d.column)),
            {oldId});
        ScenarioRows entry{d, rows, {}};
        for (const auto& row : names.rows())
            entry.scenarios << row.at(0).toString().trimmed();
        counts.append(entry);
    }
    return counts;
}

QStringList ListItemMerger::usesByPerformedEstimates(dao::Database& db,
                                                     const QList<DependentTable>& dependents, qint32 oldId) {
    // An estimate has output once the engine has written its CPUE rows.
    const QString hasOutput =
        QStringLiteral("EXISTS (SELECT 1 FROM tblOUTPUT_Cpue AS O WHERE O.EstimateID = E.EstimateID)");
    QStringList found;
    for (const DependentTable& d : dependents) {
        // Rows of such a table belong directly to an estimate definition through EstimateID.
        if (!d.estimateScope.isEmpty()) {
            const dao::Recordset rs = db.OpenRecordset(
                QStringLiteral(
                    "SELECT E.Name FROM tblESTIMATE_DEFINITION AS E WHERE E.EstimateID IN (SELECT "
                    "D.EstimateID FROM %1 AS D WHERE D.%2 = ?) AND %3 ORDER BY E.Name, E.EstimateID")
                    .arg(LookupTable::quoted(d.table), LookupTable::quoted(d.column), hasOutput),
                {oldId});
            for (const auto& row : rs.rows()) {
                const QString line = QStringLiteral("estimate '") + row.at(0).toString().trimmed() +
                                     QStringLiteral("', among its ") + d.estimateScope;
                // An estimate met through several rows is listed once.
                if (!found.contains(line)) found << line;
            }
        }
        if (!d.scenario) continue;
        const ScenarioOwner& o = *d.scenario;
        // A scenario reaches an estimate definition that holds the same ID column as the scenario
        // owner.
        const dao::Recordset rs = db.OpenRecordset(
            QStringLiteral("SELECT S.Name, E.Name FROM %1 AS S, tblESTIMATE_DEFINITION AS E "
                           "WHERE S.%2 IN (SELECT D.%3 FROM %4 AS D WHERE D.%5 = ?) AND E.%2 = S.%2 "
                           "AND %6 ORDER BY S.Name, S.%2, E.Name, E.EstimateID")
                .arg(LookupTable::quoted(o.table), LookupTable::quoted(o.idColumn),
                     LookupTable::quoted(o.column), LookupTable::quoted(d.table),
                     LookupTable::quoted(d.column), hasOutput),
            {oldId});
        for (const auto& row : rs.rows()) {
            const QString line = o.kind + QStringLiteral(" '") + row.at(0).toString().trimmed() +
                                 QStringLiteral("', named by estimate '") + row.at(1).toString().trimmed() +
                                 QLatin1Char('\'');
            if (!found.contains(line)) found << line;
        }
    }
    return found;
}

QStringList ListItemMerger::usesByPerformedEstimatesOfDelete(dao::Database& db, const ReferenceListDef& list,
                                                             qint32 id) {
    QStringList found = usesByPerformedEstimates(db, list.dependents, id);
    // A dependent table that is itself a list loses the items that lie in this one, and with them
    // whatever names those.
    for (const DependentTable& d : list.dependents) {
        for (const ReferenceListDef& inner : ReferenceListCatalogue::all()) {
            // The list itself is skipped, so a list naming its own table does not recurse on
            // itself.
            if (inner.table.compare(d.table, Qt::CaseInsensitive) != 0 ||
                inner.table.compare(list.table, Qt::CaseInsensitive) == 0)
                continue;
            const dao::Recordset items = db.OpenRecordset(
                QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %2, %1")
                    .arg(LookupTable::quoted(inner.idColumn), LookupTable::quoted(inner.nameColumn),
                         LookupTable::quoted(inner.table), LookupTable::quoted(d.column)),
                {id});
            for (const auto& item : items.rows()) {
                const QString through = QStringLiteral(" (through its ") + inner.itemName +
                                        QStringLiteral(" '") + item.at(1).toString().trimmed() +
                                        QStringLiteral("')");
                for (const QString& use : usesByPerformedEstimatesOfDelete(db, inner, item.at(0).toInt()))
                    if (!found.contains(use) && !found.contains(use + through)) found << use + through;
            }
        }
    }
    return found;
}

QString ListItemMerger::performedRefusalText(const QString& itemKind, const QString& oldName,
                                             const QStringList& uses, const QString& done) {
    const QString crLf = QStringLiteral("\r\n");
    // done fills both blanks, e.g. "deleted" gives "...cannot be deleted:" and "...can be
    // deleted."
    QString text = QStringLiteral("The ") + itemKind + QStringLiteral(" '") + oldName +
                   QStringLiteral("' cannot be ") + done +
                   QStringLiteral(": estimates with output in the database use it, and "
                                  "their results would no longer match what they name:") +
                   crLf;
    for (const QString& s : uses)
        text += QLatin1Char('\t') + s + crLf;
    return text + crLf + QStringLiteral("This output must be deleted (if appropriate) before the ") +
           itemKind + QStringLiteral(" can be ") + done + QLatin1Char('.');
}

void ListItemMerger::refusePerformedUses(const QStringList& uses, const QString& change) {
    // Nothing found, nothing thrown.
    if (uses.isEmpty()) return;
    // A one-line form joined by "; ", unlike the tab-indented list of performedRefusalText.
    throw AppError(kScenarioOfPerformedEstimate, kSource,
                   QStringLiteral("Estimates with output in the database use what ") + change +
                       QStringLiteral(" would change: ") + uses.join(QStringLiteral("; ")));
}

ListItemMerger::TwinCounts ListItemMerger::merge(dao::Database& db, const QString& table,
                                                 const QString& idColumn,
                                                 const QList<DependentTable>& dependents, qint32 oldId,
                                                 qint32 newId, const TwinCounts* confirmed) {
    refuseSelfMerge(oldId, newId);
    // Asked again inside the write: an estimate may have been run since the user was asked.
    refusePerformedUses(usesByPerformedEstimates(db, dependents, oldId), QStringLiteral("this replacement"));
    TwinCounts deleted;
    for (const DependentTable& d : dependents) {
        const QStringList keys = keyFields(db, d);
        // The old ID is bound once for the re-point and once for the clean-up; RecordsAffected is
        // read right after the clean-up, so rows counts only deleted twins.
        db.Execute(repointSql(d, keys), {newId, oldId, newId});
        db.Execute(cleanupSql(d, keys), {oldId, newId});
        const qint64 rows = db.RecordsAffected();
        // Fewer deletions than confirmed pass; more throw, and the caller's write rolls everything
        // back.
        if (confirmed && rows > confirmedRows(*confirmed, d)) {
            throw AppError(30000, kSource,
                           QStringLiteral("Another user has changed records of this item since the "
                                          "replacement was confirmed: more of them would be deleted than you "
                                          "were told. Nothing was replaced; please try the Replace again."));
        }
        if (rows > 0) deleted.append({d, rows});
    }
    // The old item's own row goes last, after every dependent table has been re-pointed and
    // cleaned.
    db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                   .arg(LookupTable::quoted(table), LookupTable::quoted(idColumn)),
               {oldId});
    return deleted;
}

ListItemMerger::TwinCounts ListItemMerger::merge(dao::Database& db, const ReferenceListDef& list,
                                                 qint32 oldId, qint32 newId, const TwinCounts* confirmed) {
    return merge(db, list.table, list.idColumn, list.dependents, oldId, newId, confirmed);
}
