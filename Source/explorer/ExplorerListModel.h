#pragma once

#include "AppError.h"
#include "ListingQuery.h"
#include "dao/Database.h"
#include "dao/PreparedStatement.h"
#include "dao/RowPages.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QSet>
#include <functional>
#include <vector>

// The right pane of the explorer: the rows of a table or of a survey topic, listed without being
// copied into the view. A listing first reads the key of every row in the listing's order (one
// integer a row), so its length, numbering and order are known at once; a row's cells are read
// from the database, a page at a time, only when the view shows that row, and only a few pages
// are kept. The view learns of the rows in growing blocks through canFetchMore/fetchMore.
// Sorting runs in SQL and only reorders the keys. No statement stays open between calls, so
// the list never holds a lock on the survey file while the user looks at it.
//
// A long listing in an order of its own (a survey topic) need not wait for all its keys: it
// shows its first block as soon as those keys are read, and reads the others while the program
// is idle, or at once when something needs them all (a sort, the number of rows, a row in the
// middle). That read too holds no statement open between its pieces: each piece ends its
// statement, and the next goes on from the last key read, so that other programs' saves get in
// between two pieces. The end of the list needs no more than the number of rows and the last keys
// (read in the order turned round, through the same index): the middle is left to the same
// reader. Rows that others change meanwhile are listed as the reader finds them; the end read
// ahead is checked when the reader gets there.
//
// Column 0 is "Record Num", the row's place in the listing's own order; it stays with its row
// when the list is sorted by another column.
class ExplorerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ItemKeyRole = Qt::UserRole + 1, // the row's item key ("" in table listings)
        ValueRole,                      // the cell's stored value (invalid for Null)
    };
    // Makes a row's item key from its cells' stored values (index 0 is column 1).
    using KeyMaker = std::function<QString(const QVector<QVariant>& values)>;
    // Called while the keys are read, with the number of rows read so far.
    using Progress = std::function<void(long rowsRead)>;

    explicit ExplorerListModel(QObject* parent = nullptr);

    // The steps of a listing, with the explorer's question and progress texts between them.
    static long countRows(const dao::Database& db, const ListingQuery& query);
    // The number of rows, counted no further than `limit`.
    static long countRows(const dao::Database& db, const ListingQuery& query, long limit);
    static std::vector<qint64> readRowKeys(const dao::Database& db, const ListingQuery& query,
                                           const Progress& progress = {});
    void setListing(const dao::Database& db, const ListingQuery& query, std::vector<qint64> keys,
                    const QIcon& rowIcon, KeyMaker keyMaker = {});
    // Lists the rows of a query with an order of its own, the first block at once and the others
    // as told above; listingComplete() follows when the last key is read.
    void beginListing(const dao::Database& db, const ListingQuery& query, const QIcon& rowIcon,
                      KeyMaker keyMaker = {});
    bool isComplete() const { return !m_reading; }
    void clear(); // no columns and no rows

    bool hasColumns() const { return !m_query.columns.isEmpty(); }
    // All rows of the listing (reads the keys not yet read).
    long totalRows() const;
    // Whether the listing has a row at this place (reads the keys up to it, no further).
    bool hasRow(long position) const;
    QString caption(int column) const;

    // Sorts by a column (0 is "Record Num"), ties keeping the listing's order.
    void sortByColumn(int column, SortKind kind, bool descending);

    // One row, by its place in the list (from 0); cells from column 1.
    QVariant value(long position, int column) const;
    QString text(long position, int column) const;
    QString itemKey(long position) const;
    QVector<QVariant> values(long position) const;
    qint64 rowKeyAt(long position) const;
    long positionOfRowKey(qint64 key) const; // -1 when the row is not listed
    long recordNumber(long position) const;

    // The small icon of a row that was just edited.
    void setMarkIcon(const QIcon& icon) { m_markIcon = icon; }
    void markRow(long position);
    bool isMarked(long position) const;

    // Lets the view know of the rows up to this place (to show one far down the list).
    void exposeUpTo(long position);
    // Lets the view know of every row (to show the end of the list), without the middle of a
    // listing still being read. A failure is told by readFailed.
    void exposeAll();

    static QString displayText(const QVariant& value, ColumnKind kind);

    // Qt's model interface.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr long kFirstBlock = 1000; // rows the view knows of when a listing is shown

signals:
    // Reading the cells of shown rows failed; they stay empty. Sent once per listing, queued.
    // Also sent when reading the keys of a listing begun with beginListing failed: the rows read
    // until then stay listed.
    void readFailed(const AppError& error);
    // The last key of a listing begun with beginListing has been read (or reading them failed).
    void listingComplete();

private:
    const QVector<QVariant>& row(long position) const;
    // Reads keys of a listing being read until `count` are known or the last one is; keys read
    // within `budgetMs` when it is not negative. Const: the keys are there all along, only not
    // yet read.
    void readKeysUpTo(long count, qint64 budgetMs = -1) const;
    void stopReading() const;
    // Ends the reading of the keys: what was read stands, and the end read ahead when it agrees.
    void endReading() const;
    void readLastKeys();
    bool keyKnown(long position) const;
    void readInIdleTime(quint64 listing);

    dao::Database m_db;
    ListingQuery m_query;
    mutable std::vector<qint64> m_keys;     // row keys in the order shown (growing while being read)
    mutable long m_read = 0;                // keys read from the start of m_keys
    mutable long m_lastFrom = -1;           // the end read ahead starts here (m_keys then holds all rows)
    mutable std::vector<qint64> m_lastRead; // keys read since the reader reached the end read ahead
    mutable bool m_reading = false;         // a listing's keys are being read
    // Where the next piece of the reading goes on: the value of the order's first term in the
    // last key read, and the keys read with that value (the next piece passes over them).
    mutable bool m_resumable = false;
    mutable QVariant m_tieValue;
    mutable std::vector<qint64> m_tieKeys;
    static constexpr long kWalkAtMost = 50000; // keys wanted at once beyond this are sorted for
    mutable std::vector<qint64> m_baseKeys;    // row keys in the listing's own order (once all are read)
    std::vector<int> m_numbers; // record numbers in the order shown; empty while in the own order
    std::vector<std::pair<qint64, int>> m_numberOfKey; // base keys sorted, with their record numbers
    long m_exposed = 0;
    QIcon m_rowIcon;
    QIcon m_markIcon;
    KeyMaker m_keyMaker;
    QSet<qint64> m_marked;
    dao::RowPages m_pages;
    quint64 m_listing = 0; // counts the listings, so that news of an earlier one is dropped
};
