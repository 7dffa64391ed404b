#pragma once

#include "ReferenceListCatalogue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace dao {
class Database;
}

// Merges one item of a lookup table (the old item) into another (the new item): in every
// dependent table, in order, the rows that refer to the old item are moved to the new one, and a
// row that would thereby duplicate a row already on the new item (its twin) is deleted instead;
// then the old item itself is deleted. Rows of other tables that still refer to the old item
// are left to the schema's relationships, and the child rows of a moved header follow it through
// the cascading updates. The caller runs the whole merge in one transaction.
//
// Two rows are twins when they agree in every field of the table's primary index other than the
// dependent column. The index is read from the table definitions at run time.
//
// The twins of the old item are deleted, so the editors count them first (countTwins, outside any
// transaction, before they ask) and tell the user; the merge then deletes no more of a table than
// was counted and answers what it deleted, for the log.
class ListItemMerger {
public:
    using DependentTable = DependentColumn;

    // The rows of one dependent table that a merge deletes as twins.
    struct TwinCount {
        DependentTable dependent;
        qint64 rows = 0;

        bool operator==(const TwinCount&) const = default;
    };
    // In the order of the dependent tables; tables without twins are left out.
    using TwinCounts = QList<TwinCount>;

    // What the merge of oldId into newId would delete as twins, read without writing. Each table is
    // counted as it stands now: a row whose header is itself deleted as a twin (and takes the row
    // with it) is counted in its own table too.
    static TwinCounts countTwins(dao::Database& db, const QList<DependentTable>& dependents, qint32 oldId,
                                 qint32 newId);
    static TwinCounts countTwins(dao::Database& db, const ReferenceListDef& list, qint32 oldId, qint32 newId);

    // The merge of a list of the catalogue, over its dependent tables; answers the twins deleted.
    // With confirmed, a table that would lose more rows than were counted there (another user
    // added twins since) stops the merge with error 30000; the caller's transaction undoes it.
    static TwinCounts merge(dao::Database& db, const ReferenceListDef& list, qint32 oldId, qint32 newId,
                            const TwinCounts* confirmed = nullptr);
    static TwinCounts merge(dao::Database& db, const QString& table, const QString& idColumn,
                            const QList<DependentTable>& dependents, qint32 oldId, qint32 newId,
                            const TwinCounts* confirmed = nullptr);

    // The rows of estimation scenarios' definitions that name the old item: a merge re-points them
    // (or deletes them as twins) and so changes those scenarios. One entry per dependent table of
    // scenario rows that has such rows, in order, with the names of their scenarios.
    struct ScenarioRows {
        DependentTable dependent;
        qint64 rows = 0;
        QStringList scenarios; // their names, in name order

        bool operator==(const ScenarioRows&) const = default;
    };
    using ScenarioRowCounts = QList<ScenarioRows>;
    static ScenarioRowCounts countScenarioRows(dao::Database& db, const QList<DependentTable>& dependents,
                                               qint32 oldId);

    // What such a merge would change of the estimates with output: the scope rows of those that
    // name the old item ("estimate 'Season 2008', among its species") and the scenarios they name
    // that would change ("Ibar scenario 'Aerial counts', named by estimate 'Season 2008'"). Their
    // results were estimated with the definition as it stands, so the merge is refused while any
    // exists.
    static QStringList usesByPerformedEstimates(dao::Database& db, const QList<DependentTable>& dependents,
                                                qint32 oldId);
    // The same for a delete of the item, whose rows go by the schema's cascades: the uses of its own
    // rows, and of the items of other lists that go with it (the access sites of a management unit),
    // each of those told by the item it comes through.
    static QStringList usesByPerformedEstimatesOfDelete(dao::Database& db, const ReferenceListDef& list,
                                                        qint32 id);
    // The refusal of merge() and of a delete when there are such uses (checked again inside the write).
    static constexpr long kScenarioOfPerformedEstimate = 30002;
    // `done`: what the item cannot be, "replaced" or "deleted".
    static QString performedRefusalText(const QString& itemKind, const QString& oldName,
                                        const QStringList& uses,
                                        const QString& done = QStringLiteral("replaced"));
    // Raises that refusal inside a write when `uses` is not empty; `change` names the write ("this
    // replacement").
    static void refusePerformedUses(const QStringList& uses, const QString& change);

    // The fields of the table's primary index other than the dependent column, in index order.
    static QStringList keyFields(dao::Database& db, const DependentTable& dependent);

    // The two statements for one dependent table. Parameters: re-pointing new ID, old ID, new ID;
    // clean-up old ID, new ID.
    static QString repointSql(const DependentTable& dependent, const QStringList& keyFields);
    static QString cleanupSql(const DependentTable& dependent, const QStringList& keyFields);
    // Counts what the clean-up would delete. Parameters: old ID, new ID.
    static QString countSql(const DependentTable& dependent, const QStringList& keyFields);
};
