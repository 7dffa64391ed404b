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
class ListItemMerger {
public:
    using DependentTable = DependentColumn;

    // The merge of a list of the catalogue, over its dependent tables.
    static void merge(dao::Database& db, const ReferenceListDef& list, qint32 oldId, qint32 newId);
    static void merge(dao::Database& db, const QString& table, const QString& idColumn,
                      const QList<DependentTable>& dependents, qint32 oldId, qint32 newId);

    // The fields of the table's primary index other than the dependent column, in index order.
    static QStringList keyFields(dao::Database& db, const DependentTable& dependent);

    // The two statements for one dependent table. Parameters: re-pointing new ID, old ID, new ID;
    // clean-up old ID, new ID.
    static QString repointSql(const DependentTable& dependent, const QStringList& keyFields);
    static QString cleanupSql(const DependentTable& dependent, const QStringList& keyFields);
};
