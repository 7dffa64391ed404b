#pragma once

// The parts of the estimation run, shared by the files that hold them: EstimationRun.cpp (the run from
// its mark to its start), EstimationRunStart.cpp (the definition, the start's shared read of the survey
// and the rows it leaves out), EstimationRunPasses.cpp (the draws of the stratum passes and their walk),
// EstimationRunOutput.cpp (what each pass hands the output writers, and the progress) and
// EstimationRunEnd.cpp (the end of a run, finished or stopped, and its texts). Not for other users.

#include "ColumnValues.h"
#include "CpueCalc.h"
#include "EngineErrorReport.h"
#include "EngineFault.h"
#include "EstimateRunStatus.h"
#include "EstimationRun.h"
#include "FitPool.h"
#include "GatheringFrame.h"
#include "IbarResult.h"
#include "OutputQueue.h"
#include "RunLockWait.h"
#include "RunSummaries.h"
#include "SnapshotInterviewSource.h"
#include "SurveySnapshot.h"
#include "dao/reads/SharedPauses.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3_file;

namespace vostra::engine {

namespace runparts {

// --- texts of the steps ---------------------------------------------------------------------------

inline constexpr StepErrorTexts kInitializeTexts{
    "Initialize", "An error occurred in the initialization procedure('Initialize'). Error number = ",
    kCheckScenarioClosing};
inline constexpr StepErrorTexts kEstimateTexts{
    "ESTIMATE", "An error occurred in the main estimation algorithm ('ESTIMATE'). Error number = ",
    "  Estimation incomplete.  Check the scenario definition and try again."};
inline constexpr StepErrorTexts kOutputCpueTexts{
    "subOUTPUTCpue", "An error occurred in the Cpue output procedure: 'subOUTPUTCpue'. Error number = ",
    kCheckScenarioClosing};
inline constexpr StepErrorTexts kOutputIbarTexts{
    "subOUTPUTIbar", "An error occurred in the Ibar output procedure: 'subOUTPUTIbar'. Error number = ",
    kCheckScenarioClosing};
inline constexpr StepErrorTexts kOutputPbarTexts{
    "subOUTPUTPbar", "An error occurred in the Pbar output procedure: 'subOUTPUTPbar'. Error number = ",
    kCheckScenarioClosing};
inline constexpr StepErrorTexts kDimensionWeeklyPbarTexts{
    "subDimenstionWeeklyPbarArray",
    "An error occurred in the Pbar procedure: 'subDimensionWeeklyPbarArray'. Error number = ",
    kCheckScenarioClosing};
inline constexpr StepErrorTexts kDimensionAggregatePbarTexts{
    "subDimensionAggregatePbarArray",
    "An error occurred in the Pbar procedure: 'subDimensionAggregatePbarArray'. Error number = ",
    kCheckScenarioClosing};
inline constexpr StepErrorTexts kGetWeeklyPbarTexts{
    "subGetWeeklyPbarData",
    "An error occurred in the Pbar procedure: 'subGetWeeklyPbarData'. Error number = ",
    kCheckScenarioClosing};
inline constexpr StepErrorTexts kGetAggregatePbarTexts{
    "subGetAggregatePbarData",
    "An error occurred in the Pbar procedure: 'subGetAggregatePbarData'. Error number = ",
    kCheckScenarioClosing};

inline constexpr StepErrorTexts kOutputSummaryTexts{
    "subOUTPUTSummaries",
    "An error occurred in the summary output procedure: 'subOUTPUTSummaries'. Error number = ",
    kCheckScenarioClosing};

inline constexpr int kPlainBox = 0;          // OK, no icon
inline constexpr int kExclamationBox = 48;   // OK, exclamation
inline constexpr int kInformationBox = 64;   // OK, information
inline constexpr int kYesNoQuestionNo = 292; // Yes/No, question, No the default
inline constexpr int kAnswerYes = 6;
inline constexpr int kRetryCancel = 5;
inline constexpr int kRetryCancelExclamation = 53;
inline constexpr int kAnswerRetry = 4;
// The survey rows left out that the completion message names; the event log lists them all.
inline constexpr int kLeftOutNamed = 3;
// Those it names when the event log could not be written; the rows an entry of the log names at most;
// how long a piece of their naming reads the survey file at most.
inline constexpr int kLeftOutWithoutLog = 20;
inline constexpr int kLeftOutPerEntry = 1000;
inline constexpr qint64 kLeftOutPieceMs = 4;

inline EngineFault faultOf(const AppError& e) {
    return cpue::engineFaultOf(e);
}

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// --- what a step shows, kept until the pass is written -------------------------------------------

struct Effect {
    bool isLog = false;
    QString text;
    QString title;
    int buttonSet = 0;
    int style = 0;
};

class EffectRecorder : public EngineReportSink {
public:
    explicit EffectRecorder(std::vector<Effect>& out) : m_out(out) {}
    void logError(const std::string& message) override { m_out.push_back({true, q(message), {}, 0, 0}); }
    void showMessage(const std::string& prompt, const std::string& title, int buttonSet, int style) override {
        m_out.push_back({false, q(prompt), q(title), buttonSet, style});
    }

private:
    std::vector<Effect>& m_out;
};

// One stratum pass as the draws leave it: what each step showed, whether it cleared the continue
// flag, and what it hands to its writer.
struct PassRecord {
    std::int64_t pass = 0; // in the order of the walk, from 0
    std::int32_t rep = 0;
    std::int32_t a = 0, s = 0, g = 0, w = 0;
    std::int32_t unit = 0, species = 0, gear = 0;

    std::vector<Effect> cpueEffects;
    bool cpueClears = false;
    bool cpueWrites = false;
    CpueDrawn drawn;
    std::shared_ptr<FitJob> fit;

    std::vector<Effect> ibarEffects;
    bool ibarClears = false;
    bool ibarWrites = false;
    IbarResult ibar;

    std::vector<Effect> pbarEffects;
    bool pbarClears = false;
    bool pbarWrites = false;
    EstimateResult pbar;
};

} // namespace runparts

struct EstimationRun::Impl {
    using Effect = runparts::Effect;
    using PassRecord = runparts::PassRecord;

    Impl(dao::Workspace ws, dao::Database db, EstimationHost& h, RunOptions o)
        : workspace(std::move(ws)), database(std::move(db)), host(h), options(o) {}

    dao::Workspace workspace;
    dao::Database database;
    EstimationHost& host;
    RunOptions options;
    EngineState st;
    RandomStreams streams;

    // Run-time pieces, made by ESTIMATE.
    RunSwitches sw;
    const cpue::GatheringVariant* variant = nullptr;
    std::unique_ptr<cpue::SnapshotInterviewSource> interviews;
    SurveySnapshot survey;
    dao::SharedRead::Figures startRead;
    // The survey rows the start left out, as the completion message tells them.
    std::int64_t leftOutCount = 0;
    QStringList leftOut;
    QString leftOutListed; // the event log that lists them, or nothing
    std::unique_ptr<OutputWriters> writers;
    // The writing of the output; goes before the writers.
    std::unique_ptr<OutputQueue> output;
    std::unique_ptr<FitPool> pool;
    // What the run is prepared from, as read: the definition's row, its three lists and its bootstrap
    // option. The start reads them again with the survey rows: another program may have changed them.
    struct Prepared {
        dao::Recordset definition, areas, species, gear, numBoot;
        bool operator==(const Prepared& o) const {
            return definition.rows() == o.definition.rows() && areas.rows() == o.areas.rows() &&
                   species.rows() == o.species.rows() && gear.rows() == o.gear.rows() &&
                   numBoot.rows() == o.numBoot.rows();
        }
    };
    Prepared prepared;
    // Raised by the start when the definition it reads with the survey rows is not the one the run was
    // prepared from.
    struct DefinitionChanged {};
    // The scenario lists, read with the survey rows.
    cpue::ReadAnswer<std::vector<TaggedValue>> ibarModes;
    std::map<std::int32_t, cpue::ReadAnswer<std::vector<std::int32_t>>> accessSites;
    std::vector<SurveyPeriod> periods;

    // Producer (the draws) and committer (the writing) of the stratum passes.
    std::deque<PassRecord> queue;
    std::int64_t nextPass = 0;
    std::int64_t totalPasses = 0;
    bool producerContinue = true;
    bool producerStopped = false;
    std::int64_t done = 0;
    std::int32_t total = 0;
    std::int32_t lastCommittedRep = -1;
    // The pass whose output calls the run is handing over (kNoPass between passes), and whether a
    // failed writer call of an earlier pass was found meanwhile: the run halts without finishing it,
    // as it would have halted before it on one thread.
    static constexpr std::int64_t kNoPass = INT64_MAX;
    std::int64_t issuing = kNoPass;
    bool abandonPass = false;
    // The Ibar and Pbar rows of each cell and replicate, and the review row of each stratum, that this
    // run has in the table: the next offer of the same row is a duplicate, passed over without asking
    // the database (the Ibar and Pbar rows are offered once per species).
    std::vector<char> ibarKept, pbarKept, reviewKept;
    // The days open of each stratum, once looked up.
    std::vector<std::optional<TaggedValue>> daysOpen;
    // What the catch and CPUE rows add up to, stored with the run's last commit.
    RunSummaries summaries;
    // The mark of the run in progress (while ESTIMATE runs).
    const EstimateRunStatus::RunMark* runMark = nullptr;
    // The pauses that the program's reads of the survey file leave other programs, and SQLite's own
    // handle of the file, which tells whether another connection holds it to write.
    dao::detail::SharedPauses pauses;
    sqlite3_file* file = nullptr;
    // The run's long wait for other users' locks while it is installed (from the start's read on),
    // and how long the lock that outlasted it had been held.
    const RunLockWait* runLockWait = nullptr;
    qint64 lockHeldMs = 0;

    // Thrown out of a pass when a failed writer call of an earlier pass is found in it.
    struct PassAbandoned {};

    // --- reports (EstimationRunOutput.cpp) ------------------------------------------------------

    void beforeBox() {
        // No lock on the file while a box waits for the user.
        if (!writers) return;
        settleOutput();
        commitOutput();
    }
    void commitOutput() {
        writers->commitPending();
        if (output) output->committedNow();
    }
    int box(const QString& prompt, const QString& title, int buttonSet, int style) {
        beforeBox();
        return host.showMessage(prompt, title, buttonSet, style);
    }
    bool passAbandoned() const { return abandonPass && issuing != kNoPass; }
    void report(const StepErrorTexts& t, const EngineFault& fault);
    void tell(const StepErrorTexts& t, const EngineFault& fault);
    void replay(const std::vector<Effect>& effects);
    void settleOutput();
    void catchUpProgress();
    void pushOutput(OutputCall&& call);
    void writerCall(const StepErrorTexts& t, bool duplicatesPassOver, std::initializer_list<OutputRow> rows);
    void keptRowCall(std::vector<char>& kept, std::size_t key, const StepErrorTexts& t,
                     std::initializer_list<OutputRow> rows);
    EstimateResult resolveCpue(PassRecord& rec);
    void commit(PassRecord& rec);
    void expandCatch(const PassRecord& rec, const WeekYear& wy, std::int32_t week);
    static QString statusText(QLatin1StringView head, QLatin1StringView number, QLatin1StringView tail);
    void progress(std::int32_t rep);

    // --- the run from its mark to its start (EstimationRun.cpp) ---------------------------------

    RunOutcome estimate(std::int32_t id);
    std::optional<RunOutcome> prepareAndRun(bool& started);
    bool hasOutput(std::int32_t id);

    // --- the definition and the start's read of the survey (EstimationRunStart.cpp) -------------

    void initialize(std::int32_t id);
    void readDefinition(std::int32_t id, Prepared& into);
    dao::Recordset readNumBoot(std::int32_t id);
    void initializeSteps(std::int32_t id);
    cpue::GatheringPeriod gatheringPeriod(std::int32_t w) const;
    cpue::AskedPeriods askedPeriods() const;
    const SurveyPeriod& surveyPeriod(std::int32_t w);
    void readWithTheRows();
    void listLeftOutRows(std::int32_t estimateId);
    bool checkedForWriting();
    // Raised by besideSaves when the user stopped the run while it waited for a pause.
    struct ReadCancelled {};
    void besideSaves(const std::function<void()>& read);
    // The start's read of the survey data, with the lists read with it and the rows it left out named.
    enum class StartRead { Read, DefinitionChanged, Cancelled };
    StartRead readSurvey();
    TaggedValue getNumBoot(std::int32_t id) { return numBootOf(readNumBoot(id)); }
    static TaggedValue numBootOf(const dao::Recordset& rs) {
        if (rs.RecordCount() == 0) return TaggedValue(1);
        return cpue::taggedValueOf(rs.rows()[0][0]);
    }
    const std::vector<TaggedValue>& observationModes() { return ibarModes.get(); }
    const std::vector<std::int32_t>& sitesOf(std::int32_t unit) { return accessSites.at(unit).get(); }

    // --- the draws of the stratum passes and their walk (EstimationRunPasses.cpp) ---------------

    void produce();
    void produceCpue(PassRecord& rec);
    void produceIbar(PassRecord& rec);
    bool pbarOpening(PassRecord& rec, EngineReportSink& sink, std::vector<std::int32_t>& hours,
                     const std::vector<std::int32_t>*& sites, const SurveyPeriod& period);
    void dimensionPbar(PassRecord& rec, EngineReportSink& sink, const SurveyPeriod& period);
    void gatherPbar(PassRecord& rec, EngineReportSink& sink, const SurveyPeriod& period);
    void producePbar(PassRecord& rec);
    void giveWay();
    std::optional<RunOutcome> runReplicates();
    std::optional<RunOutcome> replicates();

    // Where a pass's rows go among the rows this run keeps.
    std::size_t cellKey(const PassRecord& rec) const {
        const std::size_t nA = st.areas.size(), nG = st.gear.size(), nW = std::size_t(st.m_iNumWeeks);
        return ((std::size_t(rec.rep) * nA + std::size_t(rec.a)) * nG + std::size_t(rec.g)) * nW +
               std::size_t(rec.w);
    }
    std::size_t stratumKey(const PassRecord& rec) const {
        const std::size_t nS = st.species.size(), nG = st.gear.size(), nW = std::size_t(st.m_iNumWeeks);
        return ((std::size_t(rec.a) * nS + std::size_t(rec.s)) * nG + std::size_t(rec.g)) * nW +
               std::size_t(rec.w);
    }
    static RunSummaries::Stratum summaryKey(const PassRecord& rec, const WeekYear& wy, std::int32_t week) {
        return {wy.Year, week, rec.unit, rec.gear, rec.species};
    }

    // --- the end of a run (EstimationRunEnd.cpp) -------------------------------------------------

    texts::RunReview reviewOf(const std::vector<OutputRow>& summaryRows, std::int32_t reps) const;
    RunOutcome endWith(const AppError& e, bool started);
    RunOutcome stopSaying(const AppError& e, bool started, const QString& prompt, const char* title);
    static QString logTextOf(const AppError& e);
    void keepMark() const;
    RunOutcome fail(const EngineFault& fault, bool started);
    RunOutcome finishRun(std::int32_t reps, bool halted);
    RunOutcome cancelled(bool started);
    template <typename Tell>
    RunOutcome stop(bool started, RunOutcome outcome, const QString& logText, Tell tell);
    void endOfRun() {
        host.setHourglass(false);
        host.hideProgress();
    }
    // What the user can do, as a sentence after a box's text; nothing when there is nothing to say.
    static QString adviceAfter(const QString& advice) {
        return advice.isEmpty() ? QString() : QStringLiteral("  ") + advice;
    }
};

} // namespace vostra::engine
