#pragma once

#include "dao/Database.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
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
// A run in progress holds an advisory lock for its estimate (the byte at the estimate's identifier) in
// two lock files: one beside the survey file, which every program that reaches the file by the same
// name finds (from another machine too, on a shared folder), and one in the machine's shared folder,
// named after the survey file's device and inode, which every name of the file on this machine finds
// (a hard link in another folder, a bind mount). The kernel releases the locks when the process ends
// however it ends, so an unfinished row whose locks nobody holds belongs to an abandoned run, and one
// with a lock held belongs to a run in progress in another process. Where a lock cannot be tested,
// nothing is taken for abandoned.
namespace EstimateRunStatus {

struct Status {
    qint32 planned = 0;
    qint32 stored = 0;
    bool finished = false;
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
    bool noLockFile = false; // Free because there is no lock file at all (yet, or any more)
    QString why;             // Untestable: what keeps the mark from being tested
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
    QString why; // Untold: why
};
LastRun lastRun(const dao::Database& db, qint32 estimateId);

// "The last run of this estimate did not finish: N of M replicates were stored."
QString unfinishedText(const Status& status);
// The same, and that nothing can be offered because the mark could not be tested.
QString untoldText(const LastRun& run);
// Said when another user's run of the estimate is going on.
QString runningElsewhereText();

class RunMark;

// Deletes the estimate's rows of every output table (the summaries too), not its status row, in parts
// of about a tenth of a second each: a big estimate's results take seconds to go, and `step` (when
// given) is called between the parts with the share done so far, in percent, so that the caller can
// keep its windows painting. The caller runs it in one transaction. Database errors are raised.
void deleteOutputRows(const dao::Database& db, qint32 estimateId,
                      const std::function<void(int percent)>& step = {});

// Removes the estimate's output rows of every output table (the summaries too) and its status row;
// nothing else; `step` as for deleteOutputRows. The caller holds the estimate's mark (so that no run
// can start meanwhile) and runs it in one transaction (the write runner). Refused (error 30000) without
// the mark, and when the last run is no longer an unfinished one (another user has cleared or run it
// meanwhile); database errors are raised.
void removeOutput(const dao::Database& db, qint32 estimateId, const RunMark& mark,
                  const std::function<void(int percent)>& step = {});

// The mark of a run in progress (or of a removal of an estimate's output), held for the object's life:
// the estimate's lock in both lock files. A lock file is made when missing, with the survey file's group
// and permissions, so that every user who may write the survey file may mark runs of it. A link found
// at a lock file's name is never followed, and a lock file in the shared folder made by a user who may
// not write the survey file is refused. While the mark is held, a lock file removed or replaced by
// another is marked anew at once.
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
    // False once the mark is lost: the lock file was removed or replaced and the file at its name
    // could not be marked.
    bool kept() const { return !m_lost.load(std::memory_order_acquire); }
    qint32 estimateId() const { return m_estimateId; }
    const QString& databasePath() const { return m_databasePath; }

    // How often a held mark looks at its lock file.
    static constexpr int kLookEveryMs = 100;

private:
    void watch();

    // One of the lock files and the descriptor on which the estimate's lock is held.
    struct File {
        QString path;
        bool shared = false;
        int fd = -1;
    };

    const QString m_databasePath;
    const qint32 m_estimateId;
    File m_files[2];
    bool m_held = false;
    bool m_heldElsewhere = false;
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
// The lock file of a survey file in the machine's shared folder, named after the file's device and inode
// (and its time of birth, where the file system keeps one), so that every name of the file on this
// machine finds it; empty when the survey file cannot be found.
QString sharedLockFilePath(const QString& databasePath);

} // namespace EstimateRunStatus
