#pragma once

#include "Database.h"
#include "PreparedStatement.h"
#include "Workspace.h"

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
// one's included) takes the write lock, the read finishes first if the rest of it, at its pace so
// far, takes no longer than a short grace (the writer's commit waits that long); otherwise it ends
// its read transaction at once, so that the writer's commit gets in, and goes on when the writer is
// done. If the writer committed, what was read no longer belongs to one state of the file: the caller
// drops it and the read begins again (the pages it has read are then in the system's cache, so the
// next pass is quicker). Each pass begun again doubles the grace, and after a few the last pass reads
// to its end, letting writers wait for it: a read always ends, and the writers wait little.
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
    };

    struct Figures {
        int passes = 0;           // reads of every query from its start (1, or more when begun again)
        int pieces = 0;           // read transactions
        int steppedAside = 0;     // pieces ended early for another connection's write
        qint64 rows = 0;          // rows given to the queries, over every pass
        qint64 longestHoldMs = 0; // the longest the read went on while another connection wanted to write
        qint64 milliseconds = 0;  // the whole read
    };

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

    // Reads every query whole, every row from one state of the file. Before a pass after the first,
    // `restart` drops what the queries were given. Errors raise the database layer's AppError (another
    // program's lock held longer than the connection waits, a failing statement), the read
    // transaction ended first.
    void read(const std::vector<Query>& queries, const std::function<void()>& restart);

    const Figures& figures() const { return m_figures; }

    // Reads one query whole in one statement, on whatever transaction the connection has: for a read
    // that need not share the file (a small file, a test).
    static void readAtOnce(const Database& database, const Query& query);

    // Work per window of rows, the most a window may take before it is cut, and the fewest rowids of
    // one (never cut); the longest between two yields; the rest of the first pass a writer
    // may wait for; how long a writer is waited for before a piece; how long the pieces read beside
    // a writer that holds the write lock longer than that; the passes that step aside before one that
    // reads to its end.
    static constexpr qint64 kWindowMs = 4;
    static constexpr qint64 kLongestWindowMs = 20;
    static constexpr qint64 kLeastWindow = 64;
    static constexpr qint64 kYieldMs = 10;
    static constexpr qint64 kGraceMs = 150;
    static constexpr qint64 kWaitForWriterMs = 250;
    static constexpr qint64 kBesideWriterPieceMs = 25;
    static constexpr int kPassesThatStepAside = 4;

private:
    struct Cursor;
    enum class PassEnd { Done, Changed };
    // A pass; `grace` is the longest rest of it that a writer may wait for (-1: all of it).
    PassEnd pass(std::vector<Cursor>& cursors, qint64 grace);
    // Begins a piece (a read transaction); false when another program committed (or changed the
    // layout) since the pass began.
    bool beginPiece(bool first);
    void endPiece();
    void waitForWriter();
    bool reserved() const;
    bool writerCame();
    qint64 pragma(const char* sql);
    // Lets the windows paint when kYieldMs have gone by since they last did.
    void yieldIfDue();

    Workspace m_workspace;
    Database m_database;
    sqlite3_file* m_file = nullptr;
    std::function<void()> m_yield;
    Figures m_figures;
    bool m_inPiece = false;
    bool m_besideWriter = false; // a writer held the write lock longer than the read waits for one
    bool m_lastReserved = false;
    qint64 m_dataVersion = -1;
    qint64 m_schemaVersion = -1;
    qint64 m_window = 4096; // rowids per window, sized to kWindowMs
    QElapsedTimer m_windowClock;
    QElapsedTimer m_sinceYield;
    bool m_cuttable = false; // a window may be cut now
    bool m_cut = false;      // the window was cut
};

} // namespace dao
