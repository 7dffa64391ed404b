#pragma once

#include "dao/Database.h"
#include "dao/Workspace.h"
#include "dao/marks/FileLocks.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Whether the last run of an estimate finished. The run keeps one row per estimate in
// tblEstimateRunStatus: the replicates it planned, the whole replicates it has stored so far (written
// in the same transaction as their output rows) and whether it finished. A run that stops early
// (killed, power cut, full disk, a lock, a halt) leaves Finished 0, so its output is never taken for
// a finished estimate.
//
// A run in progress holds an advisory lock for its estimate in both places of the survey file's marks
// (dao/MarkFile.h): the lock file beside the survey file, at the byte of the estimate's identifier,
// which every program that reaches the file by the same name finds (from another machine too, on a
// shared folder), and the survey file itself, which every name of the file on this machine finds (a
// hard link in another folder, a bind mount) and nobody who may not read it can touch. The kernel
// releases the locks when the process ends however it ends, so an unfinished row whose locks nobody
// holds belongs to an abandoned run, and one with a lock held belongs to a run in progress in another
// process. Where a lock cannot be tested, nothing is taken for abandoned.
//
// The marks in the survey file, which every user of the file shares, decide: a lock file that this
// user cannot use (another account's that this one may not write, or something that is no lock file
// at its name) neither hides a run that they show nor keeps one from starting that they allow,
// whoever holds locks on it. Only an earlier version, which looks at the lock file alone, then does
// not see the run, nor this program a run of an earlier version marked only there. Where the system
// allows the program no marks in the survey file (FileLocks::unavailable), the lock file decides
// alone.
namespace EstimateRunStatus {

struct Status {
    qint32 planned = 0;
    qint32 stored = 0;
    bool finished = false;
    // A removal of the output in several transactions (OutputRemoval) that is going on, or that stopped
    // part-way: the estimate is then unfinished, whatever its run did.
    enum class Removal { None = 0, Delete = 1, Clear = 2 };
    Removal removal = Removal::None;
};

// Errors that end a run without being a fault of its scenario.
inline constexpr long kOutputRemovedError = 30011;     // the run's status row went while it ran
inline constexpr long kMarkLostError = 30012;          // the run could not keep its mark
inline constexpr long kRunElsewhereError = 30013;      // the run met another run's rows of the estimate
inline constexpr long kDefinitionRemovedError = 30014; // the estimate's definition went while it ran

// The estimate's row; none when it was never run. Database errors are raised.
std::optional<Status> read(const dao::Database& db, qint32 estimateId);

// What the mark of an estimate's run says.
struct MarkTest {
    enum class Mark { Free, Held, Untestable };
    Mark mark = Mark::Free;
    // Free with nothing to be sure by: no lock file beside the survey file (yet, or any more), and no
    // mark in the survey file that could be tested (the system allows none).
    bool noLockFile = false;
    QString why;    // Untestable: what keeps the mark from being tested
    QString advice; // Untestable: what the user can do about it, or nothing
};
MarkTest testMark(const QString& databasePath, qint32 estimateId);

// Whether any run (or removal of output) of any estimate of the survey file holds its mark now, by
// this version of the program or an earlier one. False when there is no lock file, or it cannot be
// opened for reading.
bool anyRunInProgress(const QString& databasePath);

// The estimate's last run, as the estimate window must treat it.
struct LastRun {
    enum class Kind {
        None,       // never run (or its output removed)
        Finished,   // finished
        InProgress, // unfinished, and its run is going on
        Abandoned,  // unfinished, and nobody is working on it: the case the window offers to clear
        Untold,     // unfinished, and whether a run is going on cannot be told
    };
    Kind kind = Kind::None;
    Status status;
    QString why;    // Untold: why
    QString advice; // Untold: what the user can do about it, or nothing
};
LastRun lastRun(const dao::Database& db, qint32 estimateId);

// What an unfinished estimate is: "The last run of this estimate did not finish: N of M replicates were
// stored.", or that its delete, or the removal of its unfinished run's output, stopped part-way.
QString unfinishedText(const Status& status);
// The same, said when the estimate is chosen: with what must be done before the estimate can be
// changed or run again.
QString unfinishedChosenText(const Status& status);
// What an unfinished estimate is when whether its run (or removal) is still going on cannot be told,
// and that this is why nothing can be offered.
QString untoldText(const LastRun& run);
// Said when another user's run of the estimate is going on, or (with `status` of a removal) another
// user's delete of it or removal of its output.
QString runningElsewhereText(const Status* status = nullptr);
// A delete that stopped part-way has removed some of the results: the rest stay, and the estimate is
// never run again, until it is deleted again.
QString partlyDeletedText();

class RunMark;

// Why the estimate may not be deleted now, with `mark` taken for the delete: another user's run or
// delete of it goes on, or whether one does cannot be told (the mark could not be taken and the marks
// cannot be tested). Nothing when the delete may go on. Database errors are raised.
QString deleteRefusal(const RunMark& mark, const dao::Database& db, qint32 estimateId);

// Removes an estimate's output (the rows of every output table, the summaries too) and its status row:
// the clear of an unfinished run, or the delete of the estimate with its definition. A big estimate's
// results take seconds to go, so they go in transactions of a fixed number of rows (some 0.2 s of work
// on an idle machine, and never holding the file more than a second, however busy the machine), each
// through the write runner, with the file left free between them as a run leaves it, so that another
// user's save that waits for the file gets in: nobody waits for the removal longer than for a run. A
// busy machine makes the transactions longer, not more. The whole takes no longer than one transaction
// did: the rows of the output tables go without SQLite's bookkeeping of foreign keys, which no removal
// of them can break.
//
// Nothing takes what is left part-way for a finished estimate: the first transaction makes the status
// row say that the run did not finish, stored nothing, and that its output is being removed (deleted
// with the estimate, or cleared), and the last one (in which the estimate stops having output) removes
// the status row, with the definition for a delete. A removal stopped part-way (a failure, the program
// killed) leaves the estimate unfinished with part of its output, and its status row says which removal
// stopped, so that the estimate window says so in any later session and offers to go on with it (a
// delete again, or the clear). The caller holds the estimate's mark for the whole removal, so that
// other users see the estimate as in progress and neither run nor remove it meanwhile.
class OutputRemoval {
public:
    OutputRemoval(dao::Workspace workspace, dao::Database database, qint32 estimateId);

    // Called between the statements and while the removal waits (for another user's lock, or to let one
    // in), with the share done so far in percent, so that the caller's windows paint meanwhile.
    void setStep(std::function<void(int percent)> step) { m_step = std::move(step); }
    // How long a transaction is tried again while other users hold the file before the removal fails;
    // as long as a run waits, by default: longer than a window does.
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

    // The clear of an unfinished run. Refused (error 30000) without the mark held and kept, and when the
    // last run is no longer an unfinished one (another user cleared or ran it meanwhile) or its delete
    // has begun; database errors are raised.
    void clearUnfinishedRun(const RunMark& mark);
    // The delete of the estimate: its output and status row, and `removeDefinition` in the last
    // transaction. `mark`, when the caller could take it, must be kept to the end. Database errors are
    // raised.
    void removeWithEstimate(const RunMark* mark, const std::function<void()>& removeDefinition);

    // A transaction of the removal is committed once its statements have removed this many rows (some
    // 0.2 s of work on an idle machine), and the file is then left free for kGiveWay: long enough for
    // another user's save that waits in SQLite's own busy wait (sleeps of up to 100 ms) to wake inside
    // the gap. Counted in rows done, not in time passed: on a busy machine the same rows take several
    // times as long, and a transaction ended by the clock would multiply the transactions, their
    // commits and the gaps between them, until the removal took several times as long as one
    // transaction did.
    static constexpr double kRowsPerTransaction = 300000;
    // But no transaction holds the file longer than this, so that another user's save, which waits 2 s
    // for a lock, gets in even on a machine so busy that the rows of one transaction take seconds:
    // only there do the transactions grow in number, each of them long beside its commit and the gap
    // after it.
    static constexpr double kHoldAtMostMs = 1000;

    // After a failure: whether the removal had begun, so that part of the estimate's output may be gone
    // and its status row says that its run did not finish.
    bool begun() const { return m_begun; }

private:
    void run(const RunMark* mark, bool unfinishedRunOnly, const std::function<void()>& lastWrite);
    void write(const RunMark* mark, const std::function<void()>& statements);
    void giveWay();
    void step();

    dao::Workspace m_workspace;
    dao::Database m_db;
    qint32 m_estimateId;
    std::function<void(int)> m_step;
    std::chrono::milliseconds m_lockWait;
    bool m_begun = false;
    int m_shown = 0;
};

// The mark of a run in progress (or of a removal of an estimate's output), held for the object's life:
// the estimate's lock in the survey file itself and in the lock file beside it. The lock file is made
// when missing, with the survey file's group and permissions, so that every user who may write the
// survey file may mark runs of it; one that was there already is used as it is. A link found at the
// lock file's name is never followed. A lock file that cannot be used leaves the mark in the survey
// file alone (markedInFileOnly), whatever is held in it. While the mark is held, a lock file removed
// or replaced by another is marked anew at once.
class RunMark {
public:
    RunMark(const QString& databasePath, qint32 estimateId);
    ~RunMark();
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;

    bool held() const { return m_held; }
    // Not held because another run (or removal) of the estimate holds the mark.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // Not held, or lost: why, naming the lock file.
    QString why() const;
    // Held in the survey file only: the lock file beside it cannot be used (whyNotBeside), so that
    // an earlier version, which looks only there, does not see the mark.
    bool markedInFileOnly() const { return m_inFileOnly; }
    const QString& whyNotBeside() const { return m_besideWhy; }
    // What the user can do about a lock file that cannot be used (not held, or markedInFileOnly).
    const QString& advice() const { return m_advice; }
    // False once the mark is lost: the lock file was removed or replaced and the file at its name
    // could not be marked.
    bool kept() const { return !m_lost.load(std::memory_order_acquire); }
    qint32 estimateId() const { return m_estimateId; }
    const QString& databasePath() const { return m_databasePath; }

    // How often a held mark looks at its lock file.
    static constexpr int kLookEveryMs = 100;

private:
    // A file at a name, by device and inode; none when nothing is there.
    struct Seen {
        bool any = false;
        quint64 dev = 0, inode = 0;
        bool operator==(const Seen&) const = default;
    };
    static Seen seenAt(const QString& lockFile);
    void watch();

    // The lock file and the descriptor on which the estimate's lock is held.
    struct File {
        QString path;
        int fd = -1;
    };

    const QString m_databasePath;
    const qint32 m_estimateId;
    File m_beside;
    dao::mark::FileLocks m_inFile;
    bool m_held = false;
    bool m_heldElsewhere = false;
    bool m_inFileOnly = false;
    QString m_besideWhy; // the lock file cannot be used: why
    QString m_advice;
    Seen m_besideSeen; // the file at the lock file's name when the mark was taken
    mutable std::mutex m_mutex;
    QString m_why;
    std::atomic<bool> m_lost{false};
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_watcher;
};

// The lock file beside a survey file: beside the file the path leads to (links resolved), so that every
// path to one survey file through its folder finds the same lock file. Earlier versions of the program
// mark their runs there only.
QString lockFilePath(const QString& databasePath);

} // namespace EstimateRunStatus
