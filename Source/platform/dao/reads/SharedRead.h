#pragma once

#include "dao/Database.h"
#include "dao/PreparedStatement.h"
#include "dao/Workspace.h"
#include "dao/reads/SharedPauses.h"
#include "dao/reads/TablePages.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariantList>
#include <QtGlobal>
#include <functional>
#include <vector>

struct sqlite3_file;

namespace dao {

// A long read of the program's own that must see one state of the survey file (every row as it stood
// at one moment), made so that the file stays shared: other users' saves get in while it reads, and
// the program's windows go on painting.
//
// The rows come from queries that each walk one table in rowid order, a window of rowids at a time
// (a few milliseconds of work). The read keeps its read lock while nobody else wants to write, and
// lets the windows paint between two windows of rows. Once another connection (of any program, this
// one's included) takes the write lock, the read finishes first if what is left of it, at its pace so
// far, takes no longer than a short grace (the writer's commit waits that long); otherwise it ends
// its read transaction at once, so that the writer's commit gets in, and goes on when the writer is
// done. No writer ever waits for it longer than twice the grace.
//
// What was read before another program committed may no longer be so. Each window keeps a digest of
// the pages of its table that hold its rowids (TablePages): once every window has been read, those
// read in an earlier state of the file are checked against the pages as they are now, which costs a
// small part of reading their rows, and only the windows whose pages changed are read again (the
// query is told to `forget` what it was given of them). The read is done when every window has been
// read or checked in one and the same state of the file, so that a colleague who keeps saving costs
// the read what they changed, not the whole read again. When their saves leave no pause long enough
// for that check, the read waits for one between their saves, and says so (setHeldUp): never by
// holding the file while their saves wait.
//
// Whether a writer has come is told by SQLite's own handle of the file (its reserved-lock test), and
// a commit in between by `PRAGMA data_version`, so that no other descriptor of the file is ever
// opened (closing one would drop every lock this process holds on it).
class SharedRead {
public:
    struct Query {
        // The table the query walks, and the query itself, which reads one window of its rowids in
        // rowid order: "SELECT rowid, ... FROM <table> NOT INDEXED WHERE rowid >= ? AND rowid <= ? AND
        // ... ORDER BY rowid". Its first two values are the window; `values` are bound from the third.
        QString table;
        QString sql;
        QVariantList values;
        // Given each row read (column 0 is the rowid).
        std::function<void(const PreparedStatement&)> row;
        // Drops the rows given so far whose rowids lie from `first` to `last`: another program changed
        // the pages that hold them, and they are given again as they now are. A query without it has
        // the whole read begun again instead (`restart`).
        std::function<void(qint64 first, qint64 last)> forget;
    };

    struct Figures {
        int passes = 0;           // sweeps over the tables (1 when nobody committed while it read)
        int pieces = 0;           // read transactions
        int steppedAside = 0;     // pieces ended early for another connection's write
        qint64 rows = 0;          // rows given to the queries, those given again included
        qint64 readAgain = 0;     // windows read again because another program had changed them
        qint64 pagesChecked = 0;  // pages read to tell what other programs changed
        qint64 longestHoldMs = 0; // the longest the read went on while another connection wanted to write
        qint64 heldUpMs = 0;      // how long other programs' saves kept it from ending (0: not at all)
        qint64 milliseconds = 0;  // the whole read
    };

    // How long other programs' saves have kept the read from ending, and the pause in them that it
    // needs to end (as far as it can tell).
    struct HeldUp {
        qint64 waitedMs = 0;
        qint64 pauseMs = 0;
    };
    // Raised by read() when the held-up callback answered that the read should stop.
    struct Stopped {};

    // Reads on `database`'s connection, in transactions begun on `workspace` (which must have none
    // open).
    SharedRead(Workspace workspace, Database database);
    ~SharedRead();
    SharedRead(const SharedRead&) = delete;
    SharedRead& operator=(const SharedRead&) = delete;

    // Called at least every kYieldMs between two windows of rows, between two pieces and while the read
    // waits for a writer; within a piece only while no other connection waits for the file or holds
    // its write lock: the program lets its windows paint. It must not write on this connection, and
    // what it runs must not wait for the user (a question would hold the file as long).
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }
    // Called, with no read transaction open and at most every kYieldMs, while other programs' saves
    // keep the read from ending; false stops it (read() raises Stopped). It may ask the user.
    void setHeldUp(std::function<bool(const HeldUp&)> heldUp) { m_heldUp = std::move(heldUp); }
    // Called once every row has been read, in the state of the file every window was read or checked
    // in, before the read transaction ends: the few small reads that must see the file as the rows do
    // (what the rows are used with). A writer that came meanwhile waits for it, so it must be short;
    // what it raises ends the read as a failing query does.
    void setBeforeEnd(std::function<void()> beforeEnd) { m_beforeEnd = std::move(beforeEnd); }

    // Reads every query whole, every row from one state of the file. `restart` drops what every query
    // was given, before the read begins again from the start (the layout of the file changed, or
    // another program changed rows of a query that cannot forget). Errors raise the database layer's
    // AppError (another program's lock held longer than the connection waits, a failing statement),
    // the read transaction ended first.
    void read(const std::vector<Query>& queries, const std::function<void()>& restart);

    const Figures& figures() const { return m_figures; }

    // Reads one query whole in one statement, on whatever transaction the connection has: for a read
    // that need not share the file (a small file, a test).
    static void readAtOnce(const Database& database, const Query& query);

    // Work per window of rows, the most a window may take before it is cut, and the fewest rowids of
    // one (never cut); the longest between two yields; the rest of the read a writer may wait for (it
    // never waits twice as long); how long a writer is waited for before a piece; how long the pieces
    // read beside a writer that holds the write lock longer than that.
    static constexpr qint64 kWindowMs = 4;
    static constexpr qint64 kLongestWindowMs = 20;
    static constexpr qint64 kLeastWindow = 64;
    static constexpr qint64 kYieldMs = 10;
    static constexpr qint64 kGraceMs = 250;
    static constexpr qint64 kWaitForWriterMs = 250;
    static constexpr qint64 kBesideWriterPieceMs = 25;

private:
    struct Window {
        qint64 first = 0, last = 0;
        detail::TablePages::Digest digest;
        quint64 state = 0;  // the state of the file it was read or checked in (0: none)
        bool given = false; // its rows have been given (and not forgotten since)
    };
    struct Cursor;

    // Locked: another program held the file (it commits), and the piece waits to begin.
    enum class Begun { First, SameLayout, OtherLayout, Locked };
    void begin(std::vector<Cursor>& cursors);
    Begun beginPiece(const std::vector<Cursor>& cursors);
    quint32 rootOf(const QString& table);
    void endPiece();
    // One step of work on the window at the sweep's place: false when the read must begin again.
    bool work(std::vector<Cursor>& cursors);
    void readWindow(Cursor& c, std::size_t index);
    void confirm(Window& w);
    bool done(const std::vector<Cursor>& cursors) const;
    bool everyWindowGiven(const std::vector<Cursor>& cursors) const;
    // What is left to do in this state of the file, at the read's pace so far; and a whole check.
    double restMs(const std::vector<Cursor>& cursors) const;
    double checkMs(const std::vector<Cursor>& cursors) const;
    double checkNsPerPage(double unknown) const;
    void waitForWriter(const std::vector<Cursor>& cursors);
    bool writerCame();
    qint64 pragma(const char* sql);
    static int onBusy(void* self, int count);
    // Lets the windows paint when kYieldMs have gone by since they last did; between pieces, also
    // tells a read held up by other programs' saves.
    void yieldIfDue();
    void betweenPieces(const std::vector<Cursor>& cursors);
    void tellHeldUp(const std::vector<Cursor>& cursors);

    Workspace m_workspace;
    Database m_database;
    sqlite3_file* m_file = nullptr;
    detail::TablePages m_pages;
    // The pieces of the program's other reads of the file: a piece begins and ends among them.
    detail::SharedPauses m_pauses;
    bool m_inPauses = false;
    std::function<void()> m_yield;
    std::function<bool(const HeldUp&)> m_heldUp;
    std::function<void()> m_beforeEnd;
    Figures m_figures;
    bool m_inPiece = false;
    bool m_firstPiece = true;
    bool m_besideWriter = false; // a writer held the write lock longer than the read waits for one
    bool m_lastReserved = false;
    qint64 m_dataVersion = -1;
    qint64 m_schemaVersion = -1;
    quint64 m_state = 1;    // the state of the file, counted from 1, that the current piece reads
    std::size_t m_done = 0; // windows read or checked in it
    std::size_t m_cursor = 0, m_window = 0; // the sweep's place
    qint64 m_windowSize = 4096;             // rowids per window, sized to kWindowMs
    // The read's pace: rowids walked (their pages digested the first time included), pages checked
    // again, and the time they took; and the first digests alone.
    double m_readNs = 0.0, m_readRowids = 0.0, m_digestNs = 0.0, m_digestPages = 0.0;
    double m_firstDigestNs = 0.0, m_firstDigestPages = 0.0;
    QElapsedTimer m_windowClock;
    QElapsedTimer m_sinceYield;
    QElapsedTimer m_sinceHeldUp; // since other programs' saves first kept the read from ending
    // How long the connection waits for a lock (-1: as its owner's own handler waits), and since when
    // the pieces have met one without beginning.
    qint64 m_lockWaitMs = -1;
    QElapsedTimer m_locked;
    qint64 m_lastTold = -1;
    bool m_cuttable = false; // a window may be cut now
    bool m_cut = false;      // the window was cut
};

// The rows a SharedRead gave one query, known by their rowids: which of them still hold once windows
// were forgotten and given again, in rowid order (a window given again comes after the windows read
// since). A query keeps its rows in the order given, with their places here.
class SharedReadRows {
public:
    // The place of a row given, counted from 0 in the order given.
    std::size_t add(qint64 rowid);
    void forget(qint64 first, qint64 last);
    // The places of the rows that hold, in rowid order.
    std::vector<std::size_t> kept() const;
    std::size_t size() const { return m_rowids.size(); }
    void clear();

private:
    std::vector<qint64> m_rowids;
    std::vector<bool> m_forgotten;
    std::vector<std::size_t> m_runs; // where each run of ascending rowids begins
    bool m_anyForgotten = false;
};

} // namespace dao
