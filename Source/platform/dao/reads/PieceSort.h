#pragma once

#include "dao/Database.h"
#include "dao/reads/RowPages.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace dao {

// Orders the rows of a long listing by one value of each row, as an ORDER BY of that value would
// order them, ties kept in the listing's own order, without holding the survey file for the length
// of the sort. (One statement that sorts a million rows holds the file for seconds: other users'
// saves are refused meanwhile, and the window cannot paint.)
//
// The values are read by the rows' keys, through the statement a listing reads its cells with, a
// few hundred keys at a time: each statement is a few milliseconds of work, and in between the
// file is free, so that another program's save gets in, and the windows paint. Beside the
// program's other reads of the file, a piece waits for a writer one of them saw (SharedPauses). A
// piece that meets another program's lock waits for it only briefly, and is tried again (the
// windows paint in between) for as long as the connection would wait for a lock when the sort was
// made (what the windows' own reads on the connection set meanwhile is theirs); only a lock held
// longer fails the sort. The rows are then put in order in memory, by SQLite's rules for an ORDER BY term:
// Null first, then numbers (whole and real compared by their values), then text by the term's collating
// sequence, then blobs by their bytes; descending turns all of it round.
//
// What others change meanwhile is ordered as the reading finds it; a row that is gone by then is
// left out (a sort only reorders what is listed).
class PieceSort {
public:
    // The collating sequences SQLite has built in: text compared by its bytes, letter case aside
    // (A to Z only, as SQLite does), or without the spaces it ends with.
    enum class Collation { Binary, NoCase, RTrim };
    struct Order {
        Collation collation = Collation::Binary;
        bool descending = false;
        // Numbers come before every other value whichever the direction; the direction orders the
        // numbers and the others among themselves.
        bool numbersFirst = false;
    };
    // The statement that reads the value of the rows of this many keys, bound in order: the key in
    // column 0, the value in column 1 (RowPages' cells statement, with the value as its one cell).
    using ValuesSql = RowPages::CellsSql;
    // Called at least every kYieldMs while the sort runs, with no statement open: it lets the
    // windows paint. It may read from the database, but must not write. Answering false stops the
    // sort.
    using Progress = std::function<bool()>;

    PieceSort(Database db, ValuesSql valuesSql, RowPages::KeyValues keyValues = {});

    // Sorts the rows of these keys, given in the listing's own order (no key twice), into `order`:
    // the rows' places among the keys given, in the sorted order. False when `progress` stopped it
    // (`order` is then empty). Raises the database layer's AppError when the values cannot be read.
    bool sort(const std::vector<qint64>& keys, const Order& how, std::vector<quint32>& order,
              const Progress& progress = {});

    // The statement that reads the values of the rows whose keys lie between its two values (the
    // key in column 0, the value in column 1), for rows named by their row ids: neighbouring rows
    // are then read straight through, which costs less than finding them key by key.
    void setSpanSql(QString sql) { m_spanSql = std::move(sql); }
    // Reads every value in one statement: for rows that every statement must number whole (a table
    // with neither rowids to be named by nor a primary key), whose pieces would each cost all of it.
    void setOnePiece(bool on) { m_onePiece = on; }

    // The collating sequence of a column as it was declared (Binary for a column that is none, or
    // when the name is unknown to the file).
    static Collation columnCollation(const Database& db, const QString& table, const QString& column);
    static Collation collationNamed(const QString& name);

    struct Figures {
        int pieces = 0;    // statements that read values
        int lockWaits = 0; // pieces tried again after another program's lock
        qint64 longestPieceMs = 0;
        qint64 readMs = 0; // reading the values, waits for locks included
        qint64 sortMs = 0; // putting them in order
    };
    const Figures& figures() const { return m_figures; }

    // The time a piece is sized to, how often the windows are let paint, the most keys a piece
    // reads, and how long a piece waits for another program's lock before it is tried again.
    static constexpr qint64 kPieceMs = 8;
    static constexpr qint64 kYieldMs = 20;
    static constexpr int kMostKeys = 4096;
    static constexpr int kBriefLockWaitMs = 20;

    // Test seam: pieces of at most this many keys (0: as their time allows).
    static void setMostKeysPerPiece(int keys);

private:
    struct Entry;
    class Values;
    struct Before;
    // Reads the value of every row into `values`; `tick` false stops it.
    void readValues(const std::vector<qint64>& keys, Collation collation, Values& values,
                    const std::function<bool()>& tick);

    Database m_db;
    int m_patienceMs = 0;
    ValuesSql m_valuesSql;
    QString m_spanSql;
    RowPages::KeyValues m_keyValues;
    Figures m_figures;
    bool m_onePiece = false;
};

} // namespace dao
