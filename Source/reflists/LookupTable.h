#pragma once

#include "ReferenceListCatalogue.h"
#include "dao/Database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The writes the list editors make to one lookup table: an ID column, a name column that the
// editors keep unique (the database compares names without regard to case) and a description
// column that holds Null when no description was given. Every value is bound; the table and
// column names come from the reference-list catalogue. Errors travel up unchanged.
class LookupTable {
public:
    using Columns = QList<QPair<QString, QVariant>>; // further columns written with the row

    LookupTable(dao::Database database, const ReferenceListDef& list);

    bool nameExists(const QString& name) const;
    // The highest ID plus 1; 1 for an empty table. A table holding only the system row -9999
    // thus gives -9998.
    qint32 nextId() const;
    // True when the database hands out the IDs itself.
    bool idIsAutoIncrement() const;

    // Adds a row and answers its ID. When another user took the ID between reading and writing
    // (a duplicate key), the next ID is tried once.
    qint32 insert(const QString& name, const QString& description, const Columns& more = {}) const;
    // Rewrites name and description (an empty description stores Null) and the further columns.
    void update(qint32 id, const QString& name, const QString& description, const Columns& more = {}) const;
    // Deletes the item's row; the rows that refer to it go by the schema's cascading deletes. Refused
    // (ListItemMerger::kScenarioOfPerformedEstimate) when that would change an estimate with output.
    void remove(qint32 id) const;

    // An empty text is stored as Null.
    static QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }
    // An identifier written into SQL text, quoted.
    static QString quoted(const QString& identifier);

private:
    mutable dao::Database m_db;
    const ReferenceListDef& m_list;
    QString m_table, m_id, m_name, m_descr;
};
