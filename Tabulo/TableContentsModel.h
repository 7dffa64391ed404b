#pragma once

#include "AppError.h"
#include "dao/Database.h"
#include "dao/reads/RowPages.h"
#include "dao/reads/TableRowKey.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

// The Export Assistant's table contents: every row of one table of the survey database, read
// only, one column per field, listed without being copied into the view. Listing a table reads
// the key of each of its rows in order (its rowid, or for a table without rowids its place in
// the order of its primary key, with that key), so the length and the order are known at once;
// a row's cells are read, a page at a time, only when the view shows that row, and only a few
// pages are kept. The view learns of the rows in growing blocks (canFetchMore/fetchMore).
// Sorting reads each row's value in pieces and only reorders the keys. No statement stays open
// between calls, so the list never holds a lock on the survey file while the user looks at it.
class TableContentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // How a column is compared when the list is sorted by it.
    enum class SortKind { Number, Date, Text };

    explicit TableContentsModel(QObject* parent = nullptr);

    // Lists the table (fields in column order, rows in the table's order). Raises the database's
    // error when the table cannot be read; the list is then empty.
    void setTable(const dao::Database& db, const QString& table);
    void clear(); // no columns and no rows

    QString table() const { return m_table; }
    QStringList captions() const { return m_fields; }
    long totalRows() const { return long(m_keys.size()); }
    // Told while a sort runs, at least every few tens of milliseconds and with no statement open,
    // so that the window can say it is sorting and paint; false stops the sort.
    using SortProgress = std::function<bool()>;
    // Reorders the rows by a column; rows of equal value keep the table's order. Number: whole
    // numbers by value, cells that are no number after them; Date: by date and time; Text: by
    // the text, letter case aside. The values are read in pieces, so that the file stays free
    // for others (see dao::PieceSort). False when it was stopped: the list is then as it was.
    bool sortBy(int column, SortKind kind, bool descending, const SortProgress& progress = {});

    // One cell, by the row's place in the list (from 0): its stored value (invalid for Null)
    // and its text.
    QVariant value(long row, int column) const;
    QString text(long row, int column) const;

    // How a stored value is shown: Null empty, dates in the program's date form (the time only
    // when there is one), numbers in full.
    static QString displayText(const QVariant& value);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr long kBlock = 1000; // rows the view learns of at a time

signals:
    // Reading the cells of shown rows failed; they stay empty. Sent once per listing, queued.
    void readFailed(const AppError& error);

private:
    QString quotedTable() const;
    QString quotedField(int column) const;
    std::vector<qint64> readKeys(const QString& orderBy) const;
    void resetTo(std::vector<qint64> keys);

    dao::Database m_db;
    QString m_table;
    dao::TableRowKey m_rows; // how the table's rows are named
    QStringList m_fields;
    std::vector<qint64> m_keys;
    std::vector<qint64> m_tableOrder; // the keys in the table's order, once sorted otherwise
    long m_exposed = 0;
    dao::RowPages m_pages;
};
