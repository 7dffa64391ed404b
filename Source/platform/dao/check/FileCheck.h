#pragma once

#include "AppError.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace dao::detail {

class CheckPieces;

// The check of a survey file for damage (every page, and every index against its table), made
// once per contents of the file and shared by every connection of this program to it. A file
// that fails it can still open, be read and take saves until one touches the damage; an index
// that disagrees with its table even lets a save store a second record under an existing key.
//
// The check reads the whole file, which takes seconds on a big survey; it runs on a thread of
// its own with a connection of its own, so that the program can show its windows in the
// meantime. A connection lets nothing write before the check has passed (see SqliteConnection).
// It reads in pieces of a few milliseconds, each its own read transaction, and steps aside
// whenever another program begins to write (CheckPieces), so that it never keeps another
// program's save waiting for more than a moment, however big the file and whatever tables and
// indexes a user has added to it: first the pages of every tree and the free list (PageWalk), then
// each table with its indexes, a small one whole by SQLite's own check, a big one by its rows
// (RowCheck), the entries of its indexes counted, or checked one by one where counting cannot be
// done between another program's saves or tells nothing (EntryCheck). A table the check cannot
// read in pieces at all (TableShape says which) is checked whole by SQLite while nobody waits for
// the file, and given up for a writer and tried again later.
class FileCheck {
public:
    enum class State { Running, Passed, Failed };

    // The check of the file at path as it is now: a finished or running one of the same contents
    // (size and time of change), or a new one. A new one runs in the calling thread when
    // `inBackground` is false, waiting for another user's lock no longer than `lockTimeoutMs`;
    // else on its own thread, waiting as long as it takes (writes wait for it anyway).
    static std::shared_ptr<FileCheck> of(const QString& path, bool inBackground, int lockTimeoutMs = 2000);
    // How many checks the process has begun (each one reads the whole file).
    static int begun();

    // Files up to this size are checked before an open returns (the check takes a fraction of a
    // second); bigger ones in the background. Tests lower it to check small files in the
    // background.
    static qint64 foregroundLimit();
    static void setForegroundLimit(qint64 bytes);
    // Tables (with their indexes) up to this size are checked whole by SQLite's own check, in one
    // piece of a few milliseconds; bigger ones by ranges of rows. Tests lower it to check small
    // tables by rows.
    static qint64 wholeTableLimit();
    static void setWholeTableLimit(qint64 bytes);
    // Whether the indexes of a table checked by rows are checked entry by entry, as when other
    // programs' saves keep cutting their counts. Tests set it to take that way on a quiet file.
    static bool indexesByEntries();
    static void setIndexesByEntries(bool on);

    ~FileCheck();
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    State state() const;
    bool passed() const { return m_passed.load(std::memory_order_acquire); }
    // Waits until the check has finished; true when it passed.
    bool wait() const;
    // Why the check failed: the damage it found, or why it could not read the file.
    AppError failure(const QString& source) const;
    // The number of failure(): err::Corrupt for damage found.
    long failureNumber() const;
    // How far a running check has got, in percent (a rough share of the work).
    int percent() const { return m_percent.load(std::memory_order_relaxed); }
    // The pages of the file the check has read itself so far (its rows are read through SQLite),
    // each time it read them: what another program's saves cost it.
    qint64 pagesRead() const { return m_pagesRead.load(std::memory_order_relaxed); }
    // The longest read transaction of the check so far, and the longest that another program's
    // save can have waited for one to end, in milliseconds.
    qint64 longestPieceMs() const { return m_longestPieceMs.load(std::memory_order_relaxed); }
    qint64 longestWaitMs() const { return m_longestWaitMs.load(std::memory_order_relaxed); }
    // What the check read in the piece that kept such a save waiting longest, and when that piece
    // ended (the system's monotonic clock, in nanoseconds), once the check has finished.
    QString longestWaitWhat() const;
    qint64 longestWaitEndedNs() const;
    // The tables a check that passed has not checked yet: SQLite's own check of each has to read it
    // whole, and other programs' saves have not left the file to it for so long. The check goes on
    // trying them, a while later each time, while the file stays open; damage it finds there is
    // found then (the check has failed from then on, and saves are refused).
    QStringList leftOut() const;
    // The tables the check had SQLite's own check read whole although they were too big for a piece,
    // each with why it could not read them in pieces.
    QStringList checkedWhole() const;
    // The tables of a user's that SQLite's own check cannot read at all, each with why ("my_list (no
    // such collation sequence: usercoll)"): their indexes are defined by something this program does
    // not have (a collation, a function of another program's). Their pages are checked as every
    // table's are; nothing else of them is, and the check does not fail for them.
    QStringList cannotCheck() const;

    // The program's own saves and the later check of the tables left out take turns: SQLite's own
    // check of such a table is one statement, which a save of another connection of the program
    // would have to end (its commit waits for every reader of the process), and saves once a second
    // would keep it from ever ending. So a save waits for it instead, before it writes anything, and
    // it begins only while no connection of the program writes. enterWrite() lets connection
    // `writer` write (false while the later check reads: the save waits, told, and asks again);
    // leaveWrite() says that its write transaction ends (it is over once the connection is out of
    // SQLite's calls), or with `closing` that the connection closes. A turn that is not let go of is
    // ended by the check once the connection has had no write transaction open for a while.
    bool enterWrite(sqlite3* writer);
    void leaveWrite(sqlite3* writer, bool closing);

    // Stops every check still at work on a thread of its own and waits until each has ended; none
    // runs on a thread of its own afterwards (a check asked for then runs in the caller's thread).
    // The program's end (BackgroundWork) calls it.
    static void endAll();

    struct Identity {
        qint64 size = -1;
        qint64 changedNs = 0;
        bool operator==(const Identity&) const = default;
    };

private:
    struct Outcome {
        State state = State::Failed;
        long number = 0;
        QString text;
    };
    // A file whose contents change under the check this many times running is called busy.
    static constexpr int kChecksOfAChangingFile = 3;

    FileCheck(QString path, Identity identity, qint64 patienceMs);
    // Runs `work` on the check's own thread, which the program's end stops and joins; false once the
    // program's end has come (the work is then not run).
    bool startThread(std::function<void()> work);
    // Stops the check's thread and waits until it has ended (with the record of running checks
    // held).
    void stopThread();
    // The turn of the later check against the program's own saves (see enterWrite()): false while a
    // connection of the program writes, or may be about to.
    bool beginStretch();
    void endStretch();
    // A table SQLite's own check cannot read (see cannotCheck()), from the message of its failure.
    void cannotRead(const QString& table, const QString& why) const;
    // The check, on its own thread (`onOwnThread`) or the caller's.
    void run(bool onOwnThread);
    void readAhead(sqlite3* db) const;
    Outcome check(sqlite3* db) const;
    // Why a check in pieces ended without a verdict, and starts over another way.
    enum class Restart { None, Layout, Log };
    // One check from the first piece to the last; `restart` says when another program changed the
    // file's tables meanwhile (the check then starts over), or when SQLite reads the file through
    // a write-ahead log.
    Outcome checkPieces(sqlite3* db, CheckPieces& pieces, Restart& restart) const;
    // SQLite's own check of the whole file in one read, for a file SQLite reads through a
    // write-ahead log (where a reader keeps no save waiting); Restart::Log when the file has left
    // the log meanwhile.
    Outcome checkThroughLog(sqlite3* db, CheckPieces& pieces, Restart& restart) const;
    // What a failing call's code (as it returned it) and message make of the check.
    Outcome failure(int rc, const QString& message) const;
    Outcome stopped() const;
    Outcome damage(const QString& finding) const;
    Outcome unreadable(const QString& reason) const;
    void finish(State state, long number, const QString& text);
    void close(sqlite3* db);
    // Keeps what `pieces` made writers wait, when longer than before.
    void noteHolds(const CheckPieces& pieces) const;
    // SQLite's own check of the tables left out, made again while nobody waits for the file.
    void checkLater(sqlite3* db);

    const QString m_path;
    const Identity m_identity;
    const qint64 m_patienceMs; // how long a lock of another user is waited for; -1: as long as it takes
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_done;
    State m_state = State::Running;
    long m_failureNumber = 0;
    QString m_failureText;
    std::atomic<bool> m_passed{false};
    std::atomic<bool> m_stop{false};
    mutable std::atomic<int> m_percent{0};
    mutable std::atomic<qint64> m_pagesRead{0};
    mutable std::atomic<qint64> m_longestPieceMs{0};
    mutable std::atomic<qint64> m_longestWaitMs{0};
    mutable QStringList m_leftOut;      // guarded by m_mutex
    mutable QStringList m_checkedWhole; // guarded by m_mutex
    mutable QStringList m_cannotCheck;  // guarded by m_mutex
    mutable QString m_longestWaitWhat;  // guarded by m_mutex
    mutable qint64 m_longestWaitEndedNs = 0;
    std::weak_ptr<FileCheck> m_self; // how many hold the check: the record of checks, connections
    sqlite3* m_db = nullptr;         // the check's own connection while it runs (guarded by m_mutex)
    // The connections of the program that write, each since when (the system's monotonic clock, in
    // nanoseconds; 0 once its write transaction ends), and whether the later check reads; guarded by
    // m_turnMutex.
    std::mutex m_turnMutex;
    std::map<sqlite3*, qint64> m_writers;
    bool m_stretching = false;
    std::thread m_thread;
};

} // namespace dao::detail
