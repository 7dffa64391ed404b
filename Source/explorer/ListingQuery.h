#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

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
    QString where; // "WHERE ..." or empty; values bound from params
    QVariantList params;
    QString order; // the listing's own order, without "ORDER BY"; empty for the order of rowKey

    // "SELECT <rowKey> FROM ... WHERE ... ORDER BY ..." in the listing's order, or sorted by the
    // expression given (ties keep the listing's order). A listing in the order of its row keys is
    // read unordered (the database may then read a small index instead of the table) and sorted
    // by the reader: keysNeedSorting().
    QString keySql(const QString& sortTerm = QString()) const;
    // The keys of the listing's own order, each with the value of the order's first term (column
    // 1), read in pieces with no statement open in between. The first piece starts at the top;
    // the next (`resumed`) starts at the first-term value of the last key read, bound after the
    // params, so that the rows with that value come again and the reader passes over those it has
    // read. `everyRow` is for a piece of many rows wanted at once: every row is sorted, which costs
    // less than walking the index of the first term for them. The first term of a listing read this
    // way has a value in every row (the topics begin with a survey time).
    QString orderedKeysSql(bool everyRow, bool resumed) const;
    // The last `count` keys of the listing's own order, last first: every term of the order turned
    // round, so that the index of its first term hands over the end of the list at once.
    QString lastKeysSql(long count) const;
    bool keysNeedSorting(const QString& sortTerm = QString()) const {
        return sortTerm.isEmpty() && order.isEmpty();
    }
    QString countSql() const;
    // Counts no further than `limit` rows (for "are there that many?").
    QString countSql(long limit) const;
    // The SELECT of the cells of some rows: their row keys are bound to the placeholders.
    QString cellsSql(int keyCount) const;
};
