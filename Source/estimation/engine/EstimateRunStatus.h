#pragma once

#include "dao/Database.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// Whether the last run of an estimate finished. The run keeps one row per estimate in
// tblEstimateRunStatus: the replicates it planned, the whole replicates it has stored so far (written
// in the same transaction as their output rows) and whether it finished. A run that stops early
// (killed, power cut, full disk, a lock, a halt) leaves Finished 0, so its output is never taken for
// a finished estimate.
//
// A run in progress holds an advisory lock for its estimate (a byte of a lock file beside the survey
// file, the byte at the estimate's identifier). The kernel releases it when the process ends however
// it ends, so an unfinished row whose lock nobody holds belongs to an abandoned run, and one whose lock
// is held belongs to a run in progress in another process.
namespace EstimateRunStatus {

struct Status {
    qint32 planned = 0;
    qint32 stored = 0;
    bool finished = false;
};

// The estimate's row; none when it was never run. Database errors are raised.
std::optional<Status> read(const dao::Database& db, qint32 estimateId);

// An unfinished run that no process is working on: the case the estimate window offers to clear.
std::optional<Status> abandonedRun(const dao::Database& db, qint32 estimateId);

// "The last run of this estimate did not finish: N of M replicates were stored."
QString unfinishedText(const Status& status);

// Deletes the estimate's rows of every output table (the summaries too), not its status row, some
// 20,000 rows at a time: a big estimate's results take seconds to go, and `step` (when given) is
// called between the parts with the share done so far, in percent, so that the caller can keep its
// windows painting. The caller runs it in one transaction. Database errors are raised.
void deleteOutputRows(const dao::Database& db, qint32 estimateId,
                      const std::function<void(int percent)>& step = {});

// Removes the estimate's output rows of every output table (the summaries too) and its status row;
// nothing else; `step` as for deleteOutputRows.
// The caller runs it in one transaction (the write runner). Refused (error 30000) when a run of the
// estimate is in progress meanwhile; database errors are raised.
void removeOutput(const dao::Database& db, qint32 estimateId,
                  const std::function<void(int percent)>& step = {});

// Whether a process (this one through another mark, or another) holds the run mark of the estimate.
bool runInProgress(const QString& databasePath, qint32 estimateId);

// The mark of a run in progress, held for the object's life.
class RunMark {
public:
    RunMark(const QString& databasePath, qint32 estimateId);
    ~RunMark();
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;
    // False when another run of the estimate holds the mark.
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// The lock file of a survey file.
QString lockFilePath(const QString& databasePath);

} // namespace EstimateRunStatus
