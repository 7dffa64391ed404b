#pragma once

#include "EngineState.h"
#include "EstimationHost.h"
#include "OutputWriters.h"
#include "RunLockWait.h"
#include "dao/Database.h"
#include "dao/Workspace.h"
#include "dao/reads/SharedRead.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace vostra::engine {

struct RunOptions {
    // Threads that make the curve fits beside the run's own thread: -1 one less than the machine's
    // cores, 0 none (every fit on the run's thread, and the output written there too). With fit
    // threads, one more thread writes the output. The figures are the same either way.
    int fitThreads = -1;
    CommitMode commitMode = CommitMode::PerReplicate;
    // Stops after this many replicates as if the estimate had no more (0: all); for timing samples.
    std::int32_t replicateLimit = 0;
    // How many stratum passes the draws may run ahead of the writing.
    int lookahead = 4096;
    // How long each statement of the run waits for another user's lock before the run stops.
    std::chrono::milliseconds lockWait = kRunLockWait;
    // How long the start waits for a pause in other users' saves before it asks whether to wait on.
    std::chrono::milliseconds startWait = std::chrono::seconds(30);
};

enum class RunOutcome {
    NotStarted, // refused while preparing (empty lists, a period ending before it starts, a fault)
    Completed,  // "Estimates complete!"
    Halted,     // "Estimation halted.  ..." after a step cleared the continue flag
    Failed,     // a fault of the run itself, reported with the run's own texts
    Cancelled,  // the user stopped it while it waited for a pause in other users' saves; nothing stored
};

// The estimation run: ESTIMATE prepares the engine state of an estimate definition, then walks every
// bootstrap replicate, management unit, species, gear type and period, running the CPUE, Ibar and
// Pbar steps and the catch expansion of each stratum and writing their output rows, and ends with
// the completion message and the offer to compact the database, or with the halt message when a step
// has cleared the continue flag.
//
// The survey data the steps read is loaded once, at the start, in one state of the file, and with it
// everything else the figures depend on (the definition and its lists, the scenario lists, the answers
// of the gathering's saved queries). The random draws of the bootstrap are made in stratum order on
// the calling thread; the curve fits of the Mean of Ratios samples run on worker threads meanwhile, the
// output rows are inserted by a writer thread (OutputQueue), and
// everything reaches the output tables, the message boxes and the status panel in the order a run on
// one thread produces it, with the same figures and the same commits.
class EstimationRun {
public:
    EstimationRun(dao::Workspace workspace, dao::Database database, EstimationHost& host,
                  RunOptions options = {});
    ~EstimationRun();
    EstimationRun(const EstimationRun&) = delete;
    EstimationRun& operator=(const EstimationRun&) = delete;

    RunOutcome ESTIMATE(std::int32_t EstimateID);

    // NumBoot of the estimate's tblConfidenceIntervalOptions row, or 1 without one. Database errors
    // are raised.
    TaggedValue GetNumBoot(std::int32_t EstimateID);

    // Builds the engine state of the estimate; on return m_bContinue says whether the run may go on.
    void Initialize(std::int32_t EstimateID);
    EngineState& state();

    // Stratum passes written by the last run.
    std::int64_t passesDone() const;
    // How the last run read the survey data at its start.
    const dao::SharedRead::Figures& startRead() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The texts of the steps' error reports.
namespace texts {
inline constexpr const char* kEstimatesComplete = "Estimates complete!";
// What a finished run sent to review and left out of its catch totals.
struct RunReview {
    std::int64_t strataWithoutEstimate = 0; // no point estimate: sent to review in replicate 0
    std::int64_t strataReviewed = 0;        // every stratum of the review table, those above included
    std::int64_t speciesLeavingOut = 0;     // species whose catch total leaves out bootstrap replicates
    std::int64_t replicatesLeftOut = 0;     // the most that one such total leaves out
    std::int64_t replicates = 0;            // the bootstrap replicates of the run
    // Survey rows left out because a value did not read as a number, a date or an identifier: how
    // many, the first of them as UnreadableValueNames names them, and where all of them are listed
    // (the event log, named; nothing when they could not be listed, and then `leftOut` names all).
    std::int64_t rowsLeftOut = 0;
    QStringList leftOut{};
    QString leftOutListed{};
};
// "Estimates complete!", and whenever the run sent strata to review or left replicates out of a catch
// total, how many and where to look; and the survey rows it left out.
QString completionText(const RunReview& review);
// An entry of the event log that names survey rows the run of the estimate left out: `rows`, the
// `first` (from 0) of all `rowsLeftOut` onwards. An entry that names them all says no more; one of a
// longer list says which of them it names.
QString leftOutLogText(std::int32_t estimateId, const QString& estimateName, std::int64_t rowsLeftOut,
                       std::int64_t first, const QStringList& rows);
inline constexpr const char* kHaltPrompt =
    "Estimation halted.  Please modify the scenario according to the preceding message.  A diagnostic output "
    "inspection will help to determine the management unit and time period in which the error occured.";
inline constexpr const char* kHaltTitle = "Scenario or Data Error!";
inline constexpr const char* kCompactQuestion = "Would you like Vostra to compact the database?";
inline constexpr const char* kDimensioningPrompt = "There were either no management areas, species, or gear "
                                                   "selected for this scenario.  Estimation cancelled.  "
                                                   "Please modify the scenario accordingly.";
inline constexpr const char* kDimensioningTitle = "Dimensioning error";
inline constexpr const char* kDateDiffPrompt =
    "DateDiff returned < 0 for weeks of interest range check in sub Initialize!";
inline constexpr const char* kNoObservationModes =
    "No observation modes were selected for the current scenario!";
inline constexpr const char* kNoAccessSites = "There are no access sites selected for the current MU!";
// "Estimation halted.  Another user or program has held the survey file for 61 seconds without a pause,
// longer than the run waits for it, so ...": how long the lock that stopped the run was held (0: not
// known), and whether the run was storing its results or still reading the survey data.
QString lockStopText(qint64 heldMs, bool storing);
inline constexpr const char* kLockStopTitle = "Survey File in Use";
inline constexpr const char* kRunElsewherePrompt =
    "This estimate is being run by another user or program.  Estimation cancelled.";
// %1: why the run could not mark itself (naming the lock file). What the user can do about the lock
// file, where anything, follows.
inline constexpr const char* kNoMarkPrompt =
    "This estimate cannot be run now: the run could not mark itself as in progress, so other users could "
    "not tell that it runs (%1).  Estimation cancelled.";
// %1: why the lock file beside the survey file cannot be used (naming it). What the user can do about it
// follows.
inline constexpr const char* kMarkedInFileOnlyPrompt =
    "The estimate is run, and marked as in progress in the survey file only: %1.  Earlier versions of "
    "Vostra, which look only at the lock file, will not see that the estimate is being run, and may run or "
    "delete it meanwhile.";
inline constexpr const char* kHasOutputPrompt =
    "There are results associated with this estimate configuration in the database (another user or program "
    "may have run it meanwhile).  Estimation cancelled.";
inline constexpr const char* kDiskFullStopPrompt =
    "Estimation halted.  The disk that holds the survey file is full, so the results could not be stored.  "
    "The replicates stored so far are kept; the run did not finish.  Free some space on the disk, then run "
    "the estimate again.";
inline constexpr const char* kDiskFullStopTitle = "Disk Full";
inline constexpr const char* kOutputRemovedPrompt =
    "Estimation halted.  The output of this run was removed from the survey file by another user or program "
    "while the run went on, so the run cannot finish.  Run the estimate again.";
inline constexpr const char* kDefinitionRemovedPrompt =
    "Estimation halted.  The definition of this estimate was removed from the survey file by another user or "
    "program while the run went on, so the run cannot finish.";
// %1: how the mark was lost (naming the lock file).
inline constexpr const char* kMarkLostPrompt =
    "Estimation halted.  The run could no longer mark itself as in progress (%1), so other users could take "
    "its results for an abandoned run's.  The replicates stored so far are kept; the run did not finish.  "
    "Run the estimate again.";
inline constexpr const char* kRunStoppedTitle = "Estimation Halted";
inline constexpr const char* kFileMovedPrompt =
    "Estimation halted.  The survey file was renamed, moved or removed while the run went on, so the results "
    "could no longer be stored in it.  The replicates stored before are kept in the file; the run did not "
    "finish.  Open the survey file where it is now, then run the estimate again.";
inline constexpr const char* kFileMovedTitle = "Survey File Moved";
inline constexpr const char* kStartWaitStatus =
    "Waiting for a pause in other users' saves to read the survey data...";
// "Other users or programs have been saving to the survey file for 30 seconds without a pause of the 1
// second the estimate needs ...": the time waited and the pause needed, in whole seconds (at least 1).
QString startWaitText(qint64 waitedMs, qint64 pauseMs);
// "Other users or programs have been saving to the survey file for 30 seconds without a pause in which
// the estimate could read it ...": a read of the run's own, outside its start's read, held up so.
QString readWaitText(qint64 waitedMs);
inline constexpr const char* kStartCancelledStatus = "Estimation cancelled.";
// %1: why the survey file's check for damage could not finish.
inline constexpr const char* kCheckAgainPrompt =
    "%1  The estimate has read the survey data, but stores its results only in a file found sound.  Retry "
    "checks the file again; Cancel stops the estimate, which then stores nothing.";
} // namespace texts

} // namespace vostra::engine
