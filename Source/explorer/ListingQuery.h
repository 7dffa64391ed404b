#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <memory>
#include <vector>

namespace dao {
class RowPlaces;
} // namespace dao
class RecordVerdicts;

// How a column's values are shown and compared.
enum class ColumnKind {
    Text,
    Number,
    Date,  // stored as ISO text; shown in the program's general date form
    YesNo, // stored 0/1; shown "True"/"False"
};

// How a click on a column header sorts the list, by the column's caption.
enum class SortKind { Number, Date, TimeBlock, Text };
SortKind sortKindOfCaption(const QString& caption);

struct ListingColumn {
    QString caption;
    QString expr; // SQL expression of the value; identifiers from code only
    ColumnKind kind = ColumnKind::Text;
    QString sortExpr; // what a sort by this column orders by, when not the value itself
};

// The query behind one listing of the explorer. Every listed row is named by one integer, the rowid
// of the table that has exactly one row per listed row (rowKey); the listing reads those first, in
// order, and the cells of a row only when the list shows it.
struct ListingQuery {
    QVector<ListingColumn> columns; // after the "Record Num" column, which the listing numbers itself
    QString rowKey;                 // e.g. "tblCatchSurveys.rowid"
    QString from;                   // "FROM ..." with the joins that decide which rows are listed
    // LEFT JOINs on unique keys that only add cells: they never add or drop a row, so reading the
    // row keys leaves them out unless a sort needs one of their tables.
    QString lookups;
    QStringList lookupTables;
    // The conditions on the rows listed (a filter's), each with its values, bound in order. Those
    // that may lead the search (an index serves them) are marked so; the others only sort out the
    // rows the search hands over.
    struct Term {
        QString sql;
        QVariantList params;
        bool leads = false;
        // A search of its own for each row (a list's entries): tested after the terms that only
        // compare a row's values, which the rows' table gives as it is read.
        bool searches = false;
    };
    QVector<Term> terms;
    // The term that bounds the order's first term where the listing begins (a filter's end date, the
    // order being latest first), or -1: a read that resumes in the middle binds its own bound there.
    int startTerm = -1;
    // The same where the listing ends (a filter's start date), for a read from the end back.
    int endTerm = -1;
    // The listing names its rows (the few a filter keeps): they are read in one go. How many it
    // names (some may not be listed after all: the joins decide), else -1.
    long namedRows = -1;
    bool namesItsRows() const { return namedRows >= 0; }
    // The listing of these rows of this one (found by its conditions: few, they lead the search).
    ListingQuery naming(const std::vector<qint64>& keys) const;
    // What a filter asks of the rows' records, judged as the listing goes on: the last of the
    // terms that do not lead, as it stands when a statement is made (RecordVerdicts::term).
    std::shared_ptr<RecordVerdicts> verdicts;
    // The rows found listed while the records were judged (the listing holds at least as many),
    // or -1.
    long rowsFound = -1;
    QString order; // the listing's own order, without "ORDER BY"; empty for the order of rowKey
    // A table whose rows are named by their places (dao::TableRowKey): the reads of its keys select
    // its primary key after the place and note it here, and its cells are found by it.
    std::shared_ptr<dao::RowPlaces> rowPlaces;

    bool isFiltered() const { return !terms.isEmpty() || verdicts; }

    // A statement and the values it binds.
    struct Statement {
        QString sql;
        QVariantList params;
    };
    // "SELECT <rowKey> FROM ... WHERE ... ORDER BY ..." in the listing's order, or sorted by the
    // expression given (ties keep the listing's order). A listing in the order of its row keys is
    // read unordered (the database may then read a small index instead of the table) and sorted
    // by the reader: keysNeedSorting().
    Statement keys(const QString& sortTerm = QString()) const;
    // The keys of the listing's own order, read in pieces with no statement open in between: each
    // row the search hands over comes with the value of the order's first term (column 1) and
    // whether it passes the terms that do not lead (column 2), so that a piece can end after any
    // row, listed or not. The first piece starts at the top; the next starts at the first-term
    // value of the last row read (`resumeAt`), so that the rows with that value come again and the
    // reader passes over those it has read. The first term of a listing read this way has a value
    // in every row (the topics begin with a survey time).
    //
    // From the end back (`fromTheEnd`), the same in the order turned round: the last row first, a
    // piece resuming at the first-term value of the last row read.
    Statement orderedKeys(const QVariant& resumeAt = QVariant(), bool fromTheEnd = false) const;
    // The listing's own order kept apart from the file, for many rows wanted at once (reading
    // every row straight through and sorting those listed costs less than walking the index of the
    // first term for them): the rows listed whose row keys lie between the two, each with its key
    // (column 0) and the values of the order's terms (columns 1 on, as orderExpressions() names
    // them), so that the listing's whole order is read in pieces that each end their statement.
    Statement orderValues(qint64 lowestKey, qint64 highestKey) const;
    QStringList orderExpressions() const;
    // Those rows, kept in `table` (column c0 the key, c1 on the values), in the listing's own order
    // from `resumeAt` on, with the columns of orderedKeys: SQLite orders them as it orders the
    // listing, each column compared by the collating sequence given for it (that of its term).
    Statement orderedKeysOf(const QString& table, const QVariant& resumeAt = QVariant()) const;
    bool keysNeedSorting(const QString& sortTerm = QString()) const {
        return sortTerm.isEmpty() && order.isEmpty();
    }
    Statement count() const;
    // Counts the rows whose row key lies between the two, read straight through the rows' table by
    // their row ids: a count in pieces, each as long as its own rows.
    Statement count(qint64 lowestKey, qint64 highestKey) const;
    // The same rows' keys, in the order of their row ids.
    Statement keysBetween(qint64 lowestKey, qint64 highestKey) const;
    // The SELECT of the cells of some rows: their row keys are bound to the placeholders.
    QString cellsSql(int keyCount) const;
};
