#pragma once

#include "ExplorerFilter.h"
#include "ListingQuery.h"

#include <QVariant>
#include <QVector>

// What the explorer lists for each survey topic: its columns, joins and order, its filtered form,
// and the record key of a listed row.
namespace TopicQueries {

// A part of a record key: the list column (from 1) it is read from, and whether it is a date.
struct KeyPart {
    int column;
    bool isDate;
};

struct Topic {
    QVector<ListingColumn> columns;
    QString rowKey;  // the table with one row per listed row
    QString from;    // the joins that decide which rows are listed
    QString lookups; // LEFT JOINs that only add cells
    QStringList lookupTables;
    QString order;
    QVector<KeyPart> keyParts;   // the record key the data-entry window takes
    QVector<KeyPart> extraParts; // what tells the rows of one record apart
};

// Nullptr for a number that is no topic.
const Topic* topic(long topic);

// The topic's listing, unfiltered or with the filter's where clause (the filter must be complete).
ListingQuery listing(long topic);
ListingQuery listing(long topic, const ExplorerFilter& filter);

// The record key of a listed row from its cells' stored values (index 0 is column 1): parts joined
// with "|", dates "dd-MMM-yyyy hh:mm"; with the extra parts when asked. "" for no topic.
QString recordKey(long topic, const QVector<QVariant>& values, bool withExtraIdentifier);

} // namespace TopicQueries
