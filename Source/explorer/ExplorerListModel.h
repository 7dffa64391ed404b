#pragma once

#include "AppError.h"
#include "ListingQuery.h"
#include "dao/Database.h"
#include "dao/PreparedStatement.h"
#include "dao/reads/PieceSort.h"
#include "dao/reads/RowPages.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QSet>
#include <functional>
#include <vector>

// The right pane of the explorer: the rows of a table or of a survey topic, listed without being
// copied into the view. A listing first reads the key of every row in the listing's order (one
// integer a row), so its length, numbering and order are known at once; a row's cells are read
// from the database, a page at a time, only when the view shows that row, and only a few pages
// are kept. A listing whose keys are all read is known to the view whole (the view keeps a few
// bytes a row), so that the view never holds fewer rows than the listing says it displays; while
// the keys are still being read, the view learns of the rows in growing blocks through
// canFetchMore/fetchMore.
// A sort reads each row's value in pieces and only reorders the keys. No statement stays open
// between calls, so the list never holds a lock on the survey file while the user looks at it.
// Per row the listing keeps its key, and its record number once sorted: what it needs to find
// the row again.
//
// A long listing in an order of its own (a survey topic) need not wait for all its keys: it
// shows its first block as soon as those keys are read, and reads the others while the program
// is idle, or at once when something needs them all (a sort, the number of rows, a row in the
// middle). That read too holds no statement open between its pieces: each piece ends its
// statement within a small part of another user's wait for the file, whatever the filter lets
// through, and the next goes on from the last row read, so that other programs' saves get in
// between two pieces and each piece costs what its own rows cost. A piece that finds the file
// held by another program does not wait for it long: the reading goes on a little later, and the
// listing stays incomplete until its last key is read. What the view asked for meanwhile (more
// rows, the end) and a lock held back is done as soon as a piece gets through, and at the latest
// when the last key is read: Qt asks a model for more rows only when its view scrolls or changes
// size, never because the model could now give them. The end of the list needs no more than the
// number of rows and the last keys (read in the order turned round, through the same index), each
// read in pieces as the rest is, the window painting between them when it asked for the end: the
// middle is left to the same reader. Rows that others change meanwhile are listed as the reader
// finds them; the end read ahead is checked when the reader gets there.
//
// The listing's own reads run on a connection of its own (dao::Database::OpenReader): its pieces
// wait only briefly for another program's lock, and its sorts of every row keep what does not fit
// their cache in temporary files rather than in memory.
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

    // Where a read of keys in pieces goes on: the value of the order's first term in the last row
    // read, and the rows read with that value (the next piece passes over them).
    struct KeyCursor {
        bool resumable = false;
        QVariant tieValue;
        std::vector<qint64> tieKeys;
    };

    explicit ExplorerListModel(QObject* parent = nullptr);

    // The steps of a listing, with the explorer's question and progress texts between them.
    static long countRows(const dao::Database& db, const ListingQuery& query);
    // The number of rows, counted no further than `limit`, in pieces along the rows' table that
    // each end their statement (a listing whose keys are its rows' row ids).
    static long countRows(const dao::Database& db, const ListingQuery& query, long limit);
    // The keys of the rows listed, found as countRows counts them, until `limit` are found (or a
    // few more, those of the last piece) or every row is read: in the order of their row ids.
    static std::vector<qint64> rowKeysUpTo(const dao::Database& db, const ListingQuery& query, long limit);
    static std::vector<qint64> readRowKeys(const dao::Database& db, const ListingQuery& query,
                                           const Progress& progress = {});
    void setListing(const dao::Database& db, const ListingQuery& query, std::vector<qint64> keys,
                    const QIcon& rowIcon, KeyMaker keyMaker = {});
    // Lists the rows of a query with an order of its own, the first block at once and the others
    // as told above; listingComplete() follows when the last key is read.
    void beginListing(const dao::Database& db, const ListingQuery& query, const QIcon& rowIcon,
                      KeyMaker keyMaker = {});
    // Every key has been read (not while reading, nor after reading stopped at a failure).
    bool isComplete() const { return !m_reading && !m_stopped; }
    // Reading the keys stopped at a failure: the rows read before it stay listed.
    bool hasStopped() const { return m_stopped; }
    void clear(); // no columns and no rows

    bool hasColumns() const { return !m_query.columns.isEmpty(); }
    // All rows of the listing (reads the keys not yet read).
    long totalRows() const;
    // The rows whose keys have been read so far.
    long rowCountRead() const { return m_lastFrom >= 0 ? m_read + long(m_keys.size()) - m_lastFrom : m_read; }
    // Whether the listing has a row at this place (reads the keys up to it, no further).
    bool hasRow(long position) const;
    QString caption(int column) const;

    // Told while long work that the window asked for runs (a sort, the end of a long listing read
    // ahead), every few tens of milliseconds at least and with no statement open, so that the
    // window can say what it does and paint. It must not change the listing; false stops the work.
    using LetPaint = std::function<bool()>;
    using SortProgress = LetPaint;
    // Sorts by a column (0 is "Record Num"), ties keeping the listing's order, as an ORDER BY of
    // the column's value would, without holding the file for the length of the sort (see
    // dao::PieceSort). False when it was stopped, or something else was listed meanwhile: the
    // list is then as it was.
    bool sortByColumn(int column, SortKind kind, bool descending, const SortProgress& progress = {});
    // How the last sort by a column's values went: its pieces and waits.
    const dao::PieceSort::Figures& lastSort() const { return m_lastSort; }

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
    // listing still being read. False when the end could not be read now (another program holds
    // the file, or the reading stopped at a failure, told by readFailed): the end is then shown as
    // soon as it can be, and endShown follows. Reading the end of a long listing takes a while:
    // with `letPaint`, the window paints meanwhile (a piece that meets another program's lock
    // then waits only briefly, and is tried again after a paint, for as long as a read would
    // wait), and it may stop the reading (false: the end is not shown, nor wanted later).
    bool exposeAll(const LetPaint& letPaint = {});
    // Whether such a read of the end is under way (the listing reads nothing else meanwhile).
    bool readingTheEnd() const { return m_readingTheEnd; }

    static QString displayText(const QVariant& value, ColumnKind kind);
    // The connection the listing's own reads run on.
    const dao::Database& readingConnection() const { return reader(false); }

    // Qt's model interface.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr long kFirstBlock = 1000; // rows the view knows of when a listing is shown
    static constexpr long kFirstScreen = 100; // at least, when walking for the first block is long
    static constexpr long kFirstWalk = 10 * kFirstBlock;

signals:
    // Reading the cells of shown rows failed, and they stay empty; or reading the keys of a listing
    // begun with beginListing failed in idle time or for the view, and the rows read until then
    // stay listed. Sent once per listing, queued. (A lock is no failure: the rows are read a
    // little later.)
    void readFailed(const AppError& error);
    // The last key of a listing begun with beginListing has been read.
    void listingComplete();
    // Reading the keys of a listing begun with beginListing stopped at a failure (told by readFailed).
    void listingStopped();
    // The end of the list that exposeAll could not show when asked is now known to the view (or,
    // when the reading stopped at a failure, the last row read is).
    void endShown();

private:
    // How a read of keys is made: wanted now (waiting for another's lock as any read does), the
    // first block (as wanted now, but it ends early once a screenful is listed and `kFirstWalk`
    // rows were walked for it: a listing that leaves out most rows shows its first screen without
    // walking for a whole block), for the rows the view paints (waiting only briefly: they are
    // painted again a little later), or a piece in idle time (also ending after about
    // `kPieceMs`).
    enum class Reading { Now, First, Painting, Idle };
    const QVector<QVariant>& row(long position, Reading reading = Reading::Now) const;
    // Reads keys of a listing being read until `count` are known or the last one is. Const: the
    // keys are there all along, only not yet read. A lock met stays the caller's: the reading goes
    // on from where it was.
    void readKeysUpTo(long count, Reading reading = Reading::Now) const;
    // Judges the records of a listing whose filter asks something of them, before reads of many
    // rows: all of them now, or a piece in idle time (then true: the piece is done).
    bool judgeRecords(Reading reading, const std::function<void()>& waiting = {}) const;
    // Paints the shown rows again a little later (what a lock held back).
    void repaintLater() const;
    void stopReading() const;
    // Ends the reading of the keys: what was read stands, and the end read ahead when it agrees.
    // After a failure (`stopped`) the listing is not complete.
    void endReading(bool stopped = false) const;
    // A failure while reading keys: a lock leaves the reading to go on later; anything else ends it.
    void readingFailed(const AppError& e) const;
    // Tells a failure through readFailed, once the work at hand is done: the first of a listing.
    void tellOnce(const AppError& e) const;
    // Once the work at hand is done: the view is told of every row read, and then `signal` is sent
    // (the reading has ended, complete or stopped).
    void finishLater(void (ExplorerListModel::*signal)()) const;
    // Lets the view know of every row whose key has been read in order, or of all rows when the
    // end has been read ahead.
    void exposeKnown();
    // What the view asked for and a lock held back, done once a piece of the reading got through.
    void catchUp();
    // exposeAll without its memory of the end wanted: false when the end could not be read now.
    // `stopped` tells an end that `letPaint` stopped (or that another listing made unwanted).
    bool showEnd(const LetPaint& letPaint = {}, bool* stopped = nullptr);
    // Counts the rows of a listing still being read and reads the keys of its end ahead; false
    // when `letPaint` stopped it.
    bool readLastKeys(const LetPaint& letPaint);
    bool keyKnown(long position) const;
    void readInIdleTime(quint64 listing);
    // Reads the keys not read yet for a sort, in the pieces of idle time; false when `goOn` said
    // stop.
    bool readRestForSort(const std::function<bool()>& goOn);
    // The listing's connection for its own reads, waiting for another program's lock only briefly
    // (`briefly`) or as any read.
    const dao::Database& reader(bool briefly) const;
    // The keys in the listing's own order with their record numbers (those listed: a sort may
    // have left out rows gone meanwhile).
    std::vector<std::pair<int, qint64>> numberedKeys() const;

    static constexpr qint64 kPieceMs = 40;      // a piece of a read of keys: its statement's time
    static constexpr qint64 kPaintEveryMs = 25; // how often long work lets the window paint
    static constexpr int kBriefLockWaitMs = 20; // how long a piece or a paint waits for another's lock
    static constexpr int kLockRetryMs = 250;    // when the reading tries again after a lock

    dao::Database m_db;
    mutable dao::Database m_reader; // the listing's own connection, opened when first needed
    mutable int m_readerWait = -1;  // the lock wait of a read that is not in idle time
    ListingQuery m_query;
    mutable std::vector<qint64> m_keys;        // row keys in the order shown (growing while being read)
    mutable long m_read = 0;                   // keys read from the start of m_keys
    mutable long m_lastFrom = -1;              // the end read ahead starts here (m_keys then holds all rows)
    mutable std::vector<qint64> m_lastRead;    // keys read since the reader reached the end read ahead
    mutable bool m_reading = false;            // a listing's keys are being read
    bool m_readingTheEnd = false;              // exposeAll reads the end of a listing being read
    mutable bool m_stopped = false;            // reading them stopped at a failure
    mutable KeyCursor m_cursor;                // where the next piece of the reading goes on
    static constexpr long kWalkAtMost = 50000; // keys wanted at once beyond this are sorted for
    std::vector<int> m_numbers; // record numbers in the order shown; empty while in the own order
    long m_exposed = 0;
    // What the view asked for that another program's lock held back: the end of the list, and
    // the rows it asked to know (0 for none).
    bool m_endWanted = false;
    long m_fetchWanted = 0;
    QIcon m_rowIcon;
    QIcon m_markIcon;
    KeyMaker m_keyMaker;
    QSet<qint64> m_marked;
    dao::RowPages m_pages;
    mutable bool m_repaintDue = false;  // rows held back by a lock are painted again soon
    mutable bool m_failureTold = false; // a failure of this listing has been told
    quint64 m_listing = 0;              // counts the listings, so that news of an earlier one is dropped
    dao::PieceSort::Figures m_lastSort;
};
