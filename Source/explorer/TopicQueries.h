#pragma once

#include "ExplorerFilter.h"
#include "ListingQuery.h"
#include "dao/Database.h"

#include <QVariant>
#include <QVector>
#include <functional>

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
// What the filter asks of the rows' records (a paper sheet's text, the mark) is judged by reading
// the records' table straight through, from the latest records down, in short pieces
// (RecordVerdicts), and the rows of the records kept are found by their key as it goes: until more
// than `namedRowsAtMost` rows are found, or every record is judged. In the second case the listing
// names those rows (they lead the search, and are read in one go); in the first, `rowsFound` says
// how many were found, and the listing judges the other records as it goes on (a row whose record
// is not judged yet is tested on the record's own row), so that its first screen costs what its own
// rows cost, however many records the file holds. Few is below the 10,000 rows from which the
// explorer asks before listing: a listing that names its rows is short, one that does not needs no
// count. Judging many records takes a while: `progress` is told the share judged (in percent) every
// few tens of milliseconds meanwhile, on this thread, with no statement open. A filter that asks
// only that the records have a paper sheet (the box left empty, the mark not asked for), which most
// records pass, judges none first: its rows test their records as the listing reads them.
constexpr long kNamedRowsAtMost = 9999;
ListingQuery listing(long topic);
ListingQuery listing(long topic, const ExplorerFilter& filter, const dao::Database& db,
                     long namedRowsAtMost = kNamedRowsAtMost,
                     const std::function<void(int percent)>& progress = {});

// The record key of a listed row from its cells' stored values (index 0 is column 1): parts joined
// with "|", dates "dd-MMM-yyyy hh:mm"; with the extra parts when asked. "" for no topic.
QString recordKey(long topic, const QVector<QVariant>& values, bool withExtraIdentifier);

} // namespace TopicQueries
