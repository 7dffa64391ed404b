#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

struct sqlite3;
struct sqlite3_file;

namespace dao::detail {

// How a step of a check that reads the file in pieces (rows, entries) ended.
enum class CheckStep { Done, Paused, Damaged, Failed };

// The damage check's own connection as it reads the file in pieces: each piece is one short read
// transaction, and a piece ends early when another connection (of any program, this one's
// included) begins to write, so that the writer's commit, which must wait for every reader, waits
// for a moment at most. Before the next piece the check lets that writer finish.
//
// Whether a writer has begun is told by SQLite's own handle of the file (its reserved-lock test),
// so no other descriptor of the file is ever opened. A writer that already held the file when a
// piece began cannot be told from one that goes on holding it; such a writer's commit waits for
// at most one piece, which is why pieces are short. A statement under way when a writer begins is
// let finish (statements are sized to some milliseconds, and are ended at kLongestMs whatever
// happens): ended halfway, its work would be done again after every commit of the writer.
//
// A lock met is a wait, never a verdict: a piece that meets one waits (in steps of a millisecond,
// so that it gets in between the saves of several programs) and tries again, for as long as the
// check's patience allows; only a lock held longer is reported, by the code the failing call
// returned.
class CheckPieces {
public:
    enum class End { Running, TimeUp, Writer, Stopped };

    // Reads wait for another program's commit as long as `patienceMs` (-1: as long as it takes).
    CheckPieces(sqlite3* db, const std::atomic<bool>& stop, qint64 patienceMs);
    ~CheckPieces();
    CheckPieces(const CheckPieces&) = delete;
    CheckPieces& operator=(const CheckPieces&) = delete;

    // Begins a piece that yields after `limitMs` (-1: a piece that cannot be cut, which yields only
    // to a writer), and to a writer not before it has run `holdMs` (work that is lost when it is
    // cut: the writer's commit then waits that long at most); SQLITE_OK, or the (extended) code of
    // the call that kept it from reading the file, with its message in error().
    int begin(qint64 limitMs = kPieceMs, qint64 holdMs = 0);
    // Ends the piece's read transaction (statements of the piece must be reset first).
    void end();
    const QString& error() const { return m_error; }

    // The longest read transaction of any piece so far, and the longest that a writer (of any
    // program) can have waited for one to end: from when the piece saw it begin, or the whole piece
    // when it held the file already as the piece began.
    qint64 longestPieceMs() const { return m_longestPieceMs; }
    qint64 longestWaitMs() const { return m_longestWaitMs; }
    // What the pieces read from now on (setWhat), and what the piece that kept a writer waiting
    // longest read and when it ended (the system's monotonic clock, which every process shares, in
    // nanoseconds): for telling a refused save of another program from a machine too busy.
    void setWhat(const QString& what) { m_what = what; }
    const QString& longestWaitWhat() const { return m_longestWaitWhat; }
    qint64 longestWaitEndedNs() const { return m_longestWaitEndedNs; }

    // Whether a piece that failed with `rc` (and has ended) is to be made again: for another
    // program's lock, after a moment, as long as the patience allows from the first lock of the
    // pieces that met one in a row.
    bool waitAfterLock(int rc);
    static bool isLock(int rc);

    // Whether SQLite reads the file of the last piece through a write-ahead log (another program
    // switched the file to it): the pages in the file itself are then not the file as SQLite
    // reads it.
    bool throughLog() const { return m_throughLog; }
    // Brings a file read through a write-ahead log back to the rollback journal, without waiting
    // for anybody: false when another connection has the log open, or the file cannot be written.
    bool leaveLog();

    // Whether the piece may go on: false once its time is up, another connection began to write,
    // or the check was stopped. Cheap enough to ask between rows.
    bool goOn();
    // Why the last piece ended early.
    End ended() const { return m_end; }
    // What a check's step that the piece ended early comes to: Failed once the check is stopped.
    CheckStep endedStep() const { return m_end == End::Stopped ? CheckStep::Failed : CheckStep::Paused; }
    // What a check's read that failed with `rc` comes to, once the check has taken the code and its
    // message and reset its statements: the piece ended (a piece whose time ran out makes `rows`,
    // what the check reads at one go, smaller), the file damaged, or a failure.
    CheckStep afterFailure(int rc, qint64& rows) const;
    // A piece that cannot be cut (reading the file's layout, small and bounded by it).
    void setUncut(bool on) { m_uncut = on; }
    // Runs a statement that cannot be cut and may take long (SQLite's own check of a table whose
    // rows the check cannot read in pieces) in the piece begun, as one stretch: while nobody waits
    // for the file it runs on, and once a writer has waited the piece's hold (begin's holdMs) it is
    // given up (ended() says Writer), to be made again later. Answers the statement's code.
    int stretch(const std::function<int()>& statement);

    // What the last begin() found: others committed, or changed the file's layout, since the
    // piece before.
    bool fileChanged() const { return m_fileChanged; }
    bool schemaChanged() const { return m_schemaChanged; }
    bool stopped() const { return m_stop.load(); }
    sqlite3_file* file() const { return m_file; }

    // Work per piece: what a piece does before it yields, and what a statement may take at most
    // before it is ended (a table's own check then goes by rows instead).
    static constexpr qint64 kPieceMs = 25;
    static constexpr qint64 kLongestMs = 200;
    // How long work that is lost when it is cut keeps a writer waiting, at most: a small part of
    // the 2 s another program's save waits for a lock.
    static constexpr qint64 kHoldMs = 100;

private:
    bool writerCame();
    // Whether a writer that began during the piece is to be let in now.
    bool writerWaits();
    qint64 pragma(const char* sql, int& rc, QByteArray* text = nullptr);
    static int waitForLock(void* self, int count);

    sqlite3* m_db;
    sqlite3_file* m_file = nullptr;
    const std::atomic<bool>& m_stop;
    const qint64 m_patienceMs;
    QElapsedTimer m_piece;
    qint64 m_lastLockLook = -1;
    bool m_lastReserved = false;
    bool m_writerOutwaited = false; // a writer held the file longer than the check waits
    bool m_uncut = false;
    bool m_stretch = false;
    qint64 m_writerSeenMs = -1;   // when, into the piece, a writer was seen to begin
    bool m_writerAtBegin = false; // a writer held the file as the piece began
    qint64 m_longestPieceMs = 0;
    qint64 m_longestWaitMs = 0;
    QString m_what;
    QString m_longestWaitWhat;
    qint64 m_longestWaitEndedNs = 0;
    qint64 m_limitMs = kPieceMs;
    qint64 m_holdMs = 0;
    bool m_writerCame = false; // a writer began during the piece
    bool m_open = false;
    End m_end = End::Running;
    qint64 m_dataVersion = -1;
    qint64 m_schemaVersion = -1;
    bool m_fileChanged = false;
    bool m_schemaChanged = false;
    bool m_throughLog = false;
    QString m_error;
    QElapsedTimer m_lockMet;      // since the lock SQLite waits for now was met
    QElapsedTimer m_lockedPieces; // since the first of the pieces in a row that met a lock
    bool m_lockedPiece = false;   // the last piece met a lock
    bool m_noWait = false;        // a lock is not waited for (leaving the log)
};

} // namespace dao::detail
