#pragma once

#include "ExplorerFilter.h"
#include "ListingQuery.h"
#include "dao/Database.h"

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
    QString rowKey;     // the table with one row per listed row
    QString record;     // the table of the records the rows belong to (none for openings)
    QString recordJoin; // how a row finds its record
    QString recordDate; // the record's date, which its rows' date (the filter's) equals by the join
    QString from;       // the joins that decide which rows are listed
    QString lookups;    // LEFT JOINs that only add cells
    QStringList lookupTables;
    QString order;
    QVector<KeyPart> keyParts;   // the record key the data-entry window takes
    QVector<KeyPart> extraParts; // what tells the rows of one record apart
};

// Nullptr for a number that is no topic.
const Topic* topic(long topic);

// The topic's listing, unfiltered or with the filter's conditions (the filter must be complete).
//
// What the filter asks of the rows' records (paper sheet, mark) is judged once, by reading the
// records' table straight through, in pieces. When the records kept have few rows, the listing
// names those rows (they lead the search, and are read in one go); otherwise each row's record,
// which the listing finds by its key anyway, is looked up in a set of the records judged, so that
// no read of the listing looks at a record's own row (all over the file for a long topic). The
// listing so judges the records as they were when it was made, as a relisting judges them anew.
// Few is `namedRowsAtMost` rows at most: their list is read again with every statement.
constexpr long kNamedRowsAtMost = 50000;
ListingQuery listing(long topic);
ListingQuery listing(long topic, const ExplorerFilter& filter, const dao::Database& db,
                     long namedRowsAtMost = kNamedRowsAtMost);

// The record key of a listed row from its cells' stored values (index 0 is column 1): parts joined
// with "|", dates "dd-MMM-yyyy hh:mm"; with the extra parts when asked. "" for no topic.
QString recordKey(long topic, const QVector<QVariant>& values, bool withExtraIdentifier);

} // namespace TopicQueries
