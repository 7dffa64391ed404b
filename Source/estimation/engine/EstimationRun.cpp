#include "EstimationRun.h"

#include "CheckedMath.h"
#include "ColumnValues.h"
#include "CpueCalc.h"
#include "EngineErrorReport.h"
#include "EngineFault.h"
#include "EstimateRunStatus.h"
#include "FitPool.h"
#include "GatheringFrame.h"
#include "IbarCalc.h"
#include "MInterface.h"
#include "OutputQueue.h"
#include "PbarCalc.h"
#include "RunSummaries.h"
#include "SnapshotInterviewSource.h"
#include "SurveySnapshot.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"

#include <QDate>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <thread>

namespace vostra::engine {

namespace {

// --- texts of the steps ---------------------------------------------------------------------------

constexpr StepErrorTexts kInitializeTexts{
    "Initialize", "An error occurred in the initialization procedure('Initialize'). Error number = ",
    kCheckScenarioClosing};
constexpr StepErrorTexts kEstimateTexts{
    "ESTIMATE", "An error occurred in the main estimation algorithm ('ESTIMATE'). Error number = ",
    "  Estimation incomplete.  Check the scenario definition and try again."};
constexpr StepErrorTexts kOutputCpueTexts{
    "subOUTPUTCpue", "An error occurred in the Cpue output procedure: 'subOUTPUTCpue'. Error number = ",
    kCheckScenarioClosing};
constexpr StepErrorTexts kOutputIbarTexts{
    "subOUTPUTIbar", "An error occurred in the Ibar output procedure: 'subOUTPUTIbar'. Error number = ",
    kCheckScenarioClosing};
constexpr StepErrorTexts kOutputPbarTexts{
    "subOUTPUTPbar", "An error occurred in the Pbar output procedure: 'subOUTPUTPbar'. Error number = ",
    kCheckScenarioClosing};
constexpr StepErrorTexts kDimensionWeeklyPbarTexts{
    "subDimenstionWeeklyPbarArray",
    "An error occurred in the Pbar procedure: 'subDimensionWeeklyPbarArray'. Error number = ",
    kCheckScenarioClosing};
constexpr StepErrorTexts kDimensionAggregatePbarTexts{
    "subDimensionAggregatePbarArray",
    "An error occurred in the Pbar procedure: 'subDimensionAggregatePbarArray'. Error number = ",
    kCheckScenarioClosing};
constexpr StepErrorTexts kGetWeeklyPbarTexts{
    "subGetWeeklyPbarData",
    "An error occurred in the Pbar procedure: 'subGetWeeklyPbarData'. Error number = ",
    kCheckScenarioClosing};
constexpr StepErrorTexts kGetAggregatePbarTexts{
    "subGetAggregatePbarData",
    "An error occurred in the Pbar procedure: 'subGetAggregatePbarData'. Error number = ",
    kCheckScenarioClosing};

constexpr StepErrorTexts kOutputSummaryTexts{
    "subOUTPUTSummaries",
    "An error occurred in the summary output procedure: 'subOUTPUTSummaries'. Error number = ",
    kCheckScenarioClosing};

constexpr int kPlainBox = 0;          // OK, no icon
constexpr int kExclamationBox = 48;   // OK, exclamation
constexpr int kInformationBox = 64;   // OK, information
constexpr int kYesNoQuestionNo = 292; // Yes/No, question, No the default
constexpr int kAnswerYes = 6;
constexpr int kRetryCancel = 5;
constexpr int kRetryCancelExclamation = 53;
constexpr int kAnswerRetry = 4;
// The survey rows left out that the completion message names; the event log lists them all.
constexpr int kLeftOutNamed = 3;

EngineFault faultOf(const AppError& e) {
    return cpue::engineFaultOf(e);
}

QString q(const std::string& s) {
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

// Weeks of the estimate: the number of Monday-to-Sunday boundaries from DateStart to DateEnd, plus one.
std::int64_t weeksBetween(const QDate& start, const QDate& end) {
    // Days since a Monday, floored to whole weeks, for each date.
    const QDate monday(2001, 1, 1);
    const auto weekIndex = [&](const QDate& d) {
        const qint64 days = monday.daysTo(d);
        return days >= 0 ? days / 7 : -((-days + 6) / 7);
    };
    return weekIndex(end) - weekIndex(start) + 1;
}

QDateTime dateOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) throw EngineFault::invalidUseOfNull();
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        const QDateTime dt = v.toDateTime();
        if (dt.isValid()) return dt;
    }
    throw EngineFault::typeMismatch();
}

std::int32_t switchValue(const TaggedValue& v) {
    return v.toInt32();
}

} // namespace

// ---------------------------------------------------------------------------------------------------

struct EstimationRun::Impl {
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

    // --- reports ---------------------------------------------------------------------------------

    // Thrown out of a pass when a failed writer call of an earlier pass is found in it.
    struct PassAbandoned {};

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
    void report(const StepErrorTexts& t, const EngineFault& fault) {
        beforeBox();
        if (passAbandoned()) throw PassAbandoned{};
        tell(t, fault);
    }
    bool passAbandoned() const { return abandonPass && issuing != kNoPass; }
    void tell(const StepErrorTexts& t, const EngineFault& fault) {
        host.logError(q(errorLogText(t, fault)));
        host.showMessage(q(errorMessageText(t, fault)), q(std::string(kUnexpectedErrorTitle)),
                         kMessageButtonSetOk, kMessageStyleCritical);
    }
    void replay(const std::vector<Effect>& effects) {
        if (effects.empty()) return;
        settleOutput();
        if (passAbandoned()) throw PassAbandoned{};
        for (const Effect& e : effects) {
            if (e.isLog) {
                host.logError(e.text);
            } else {
                beforeBox();
                host.showMessage(e.text, e.title, e.buttonSet, e.style);
            }
        }
    }

    // Waits for the writing to catch up. A writer call that failed meanwhile is reported now, before
    // anything of the steps after it is shown: its rows are gone, what came before it is committed,
    // the rest of its pass is written and the run halts. A failure that ends the run is raised here.
    void settleOutput() {
        if (!output) return;
        for (;;) {
            const std::optional<OutputQueue::Failure> failure = output->settle();
            catchUpProgress();
            if (!failure) {
                // What the writer made last is shown before anything else the run says.
                host.yieldWhileWaiting();
                return;
            }
            if (!failure->ofCall) throw failure->error;
            commitOutput();
            tell(*failure->texts, faultOf(failure->error));
            st.m_bContinue = false;
            if (failure->pass < issuing) abandonPass = true;
            output->resume();
        }
    }

    // The progress of the passes whose output is written.
    void catchUpProgress() {
        if (!output) return;
        const std::int64_t written = output->passesWritten();
        while (done < written)
            progress(static_cast<std::int32_t>(done / st.m_lNumEstimates));
    }

    void pushOutput(OutputCall&& call) {
        output->push(std::move(call));
        if (output->failed()) {
            settleOutput();
            if (passAbandoned()) throw PassAbandoned{};
        }
    }

    // --- Initialize ------------------------------------------------------------------------------

    void initialize(std::int32_t id) {
        try {
            initializeSteps(id);
        } catch (const AppError& e) {
            report(kInitializeTexts, faultOf(e));
            st.m_bContinue = false;
        } catch (const EngineFault& e) {
            report(kInitializeTexts, e);
            st.m_bContinue = false;
        }
    }

    // The definition's row and its lists, in the order they were stored.
    void readDefinition(std::int32_t id, Prepared& into) {
        into.definition = database.OpenRecordset(
            QStringLiteral(
                "SELECT EstimateID, DateStart, DateEnd, WeeklyEstimates, MultiCpueEstimatorApproachID, "
                "Cpue_AggregationScenarioID, Cpue_ContactMethodEstimatorScenarioID, Cpue_PoolingOverrideNum, "
                "PreferRatioofMeans, InstEff_ObservationModeScenarioID, \"24hr_AggregationScenarioID\" "
                "FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"),
            {id});
        const auto list = [&](const char* column, const char* table) {
            return database.OpenRecordset(
                QStringLiteral("SELECT %1 FROM %2 WHERE EstimateID = ? ORDER BY rowid")
                    .arg(QLatin1String(column), QLatin1String(table)),
                {id});
        };
        into.areas = list("ManagementUnitID", "tblAreasInterestDefinitions");
        into.species = list("SpeciesID", "tblSpeciesInterestDefinitions");
        into.gear = list("GearTypeID", "tblGearInterestDefinitions");
    }

    dao::Recordset readNumBoot(std::int32_t id) {
        return database.OpenRecordset(
            QStringLiteral("SELECT NumBoot FROM tblConfidenceIntervalOptions WHERE EstimateID = ?"), {id});
    }

    void initializeSteps(std::int32_t id) {
        readDefinition(id, prepared);
        // 1. All three lists must hold a row.
        if (prepared.areas.RecordCount() == 0 || prepared.species.RecordCount() == 0 ||
            prepared.gear.RecordCount() == 0) {
            box(QString::fromLatin1(texts::kDimensioningPrompt),
                QString::fromLatin1(texts::kDimensioningTitle), 0, kExclamationBox);
            st.m_bContinue = false;
            return;
        }
        // 2-7. The periods.
        const dao::Recordset& def = prepared.definition;
        st.m_aWeeks.assign(1, WeekYear{});
        st.m_iNumWeeks = 1;
        const QDateTime start = dateOf(def.Fields(1));
        const QDateTime end = dateOf(def.Fields(2));
        const std::int64_t weeks = weeksBetween(start.date(), end.date());
        if (weeks > 32767 || weeks < -32768) throw EngineFault::overflow();
        if (weeks < 1) {
            box(QString::fromLatin1(texts::kDateDiffPrompt), host.programTitle(), 0, kPlainBox);
            st.m_bContinue = false;
            return;
        }
        st.m_aWeeks.clear();
        for (std::int64_t i = 0; i < weeks; ++i) {
            const QDate d = start.date().addDays(7 * i);
            st.m_aWeeks.push_back(
                {checked::toInt16(MInterface::StatisticalWeek(d)), checked::toInt16(d.year())});
        }
        const TaggedValue weekly = cpue::taggedValueOf(def.Fields(3));
        st.m_iNumWeeks = (!weekly.isNull() && weekly.toBool()) ? static_cast<std::int32_t>(weeks) : 1;

        // 8. The definition.
        EstimateDefinition& dd = st.definition;
        dd.EstimateID = id;
        dd.DateStart = dateOf(def.Fields(1));
        dd.DateEnd = dateOf(def.Fields(2));
        dd.DateEndText = dd.DateEnd.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        dd.WeeklyEstimates = cpue::taggedValueOf(def.Fields(3));
        dd.MultiCpueEstimatorApproachID = cpue::taggedValueOf(def.Fields(4));
        dd.Cpue_AggregationScenarioID = cpue::taggedValueOf(def.Fields(5));
        dd.Cpue_ContactMethodEstimatorScenarioID = cpue::taggedValueOf(def.Fields(6));
        dd.Cpue_PoolingOverrideNum = cpue::taggedValueOf(def.Fields(7));
        dd.PreferRatioofMeans = cpue::taggedValueOf(def.Fields(8));
        dd.InstEff_ObservationModeScenarioID = cpue::taggedValueOf(def.Fields(9));
        dd.Pbar_AggregationScenarioID = cpue::taggedValueOf(def.Fields(10));

        // 9. The lists of interest, in the order they were stored.
        const auto list = [](const dao::Recordset& rs) {
            std::vector<std::int32_t> ids;
            for (const auto& row : rs.rows())
                ids.push_back(cpue::taggedValueOf(row[0]).toInt32());
            return ids;
        };
        st.areas = list(prepared.areas);
        st.species = list(prepared.species);
        st.gear = list(prepared.gear);
        if (st.areas.empty() || st.species.empty() || st.gear.empty())
            throw EngineFault::subscriptOutOfRange();

        // 10-11. The arrays, each element in its starting state.
        const auto nA = static_cast<std::int32_t>(st.areas.size());
        const auto nS = static_cast<std::int32_t>(st.species.size());
        const auto nG = static_cast<std::int32_t>(st.gear.size());
        const std::int32_t nW = st.m_iNumWeeks;
        st.m_aCpueData.reshape({nA, nS, nG, nW, 2}, CpueSample{});
        st.m_aCpueFlags.reshape({nA, nS, nG, nW, 2}, CpueSampleFlags{});
        st.m_aIbarData.reshape({nA, nG, nW}, IbarCell{});
        st.m_aPbarData.reshape({nA, nG, nW}, PbarCell{});
        st.m_aPbarStore.reshape({nA, nG, nW}, TaggedValue{});
        const std::int64_t estimates = std::int64_t(nA) * nS * nG * nW;
        if (estimates > 2147483647) throw EngineFault::overflow();
        st.m_lNumEstimates = static_cast<std::int32_t>(estimates);
    }

    TaggedValue getNumBoot(std::int32_t id) { return numBootOf(readNumBoot(id)); }
    static TaggedValue numBootOf(const dao::Recordset& rs) {
        if (rs.RecordCount() == 0) return TaggedValue(1);
        return cpue::taggedValueOf(rs.rows()[0][0]);
    }

    // --- periods of the queries ------------------------------------------------------------------

    cpue::GatheringPeriod gatheringPeriod(std::int32_t w) const {
        cpue::GatheringPeriod p;
        p.wholePeriod = !sw.WeeklyEstimates;
        p.week = p.wholePeriod ? st.m_aWeeks.at(0) : st.m_aWeeks.at(w);
        p.dateEnd = st.definition.DateEndText;
        return p;
    }

    // What the steps will ask of the survey tables: the period of every week of a weekly run, or the
    // one period of a run over the whole date range.
    cpue::AskedPeriods askedPeriods() const {
        cpue::AskedPeriods asked;
        asked.wholePeriod = !sw.WeeklyEstimates;
        for (std::int32_t w = 0; w < st.m_iNumWeeks; ++w) {
            const WeekYear week = gatheringPeriod(w).week;
            if (std::find(asked.weeks.begin(), asked.weeks.end(), week) == asked.weeks.end())
                asked.weeks.push_back(week);
        }
        const QDateTime& end = st.definition.DateEnd;
        asked.dateEnd = st.definition.DateEndText;
        asked.dateEndYear = end.date().year();
        asked.dateEndWeek = MInterface::StatisticalWeek(end.date());
        // Without a DateEnd there is nothing to bound the whole period by.
        if (asked.wholePeriod && !end.isValid()) asked.weeks.clear();
        return asked;
    }

    // The period of every week of the run, made once: the steps ask for one in every pass.
    const SurveyPeriod& surveyPeriod(std::int32_t w) {
        if (periods.empty()) {
            const QDateTime& end = st.definition.DateEnd;
            for (std::size_t i = 0; i < st.m_aWeeks.size(); ++i) {
                SurveyPeriod p;
                p.wholePeriod = !sw.WeeklyEstimates;
                p.week = p.wholePeriod ? st.m_aWeeks.at(0) : st.m_aWeeks.at(i);
                p.dateEnd = st.definition.DateEndText;
                p.dateEndMidnight =
                    end.date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + " 00:00:00";
                p.dateEndYear = end.date().year();
                p.dateEndWeek = MInterface::StatisticalWeek(end.date());
                periods.push_back(std::move(p));
            }
        }
        return periods.at(std::size_t(w));
    }

    // --- scenario lists, read with the survey rows ---------------------------------------------

    // What the run's numbers depend on besides the survey rows, read in the state of the file the
    // start read those rows in: the definition and its lists (when they are not those the run was
    // prepared from, the start is made again), the Ibar and Pbar scenario lists and the answers of the
    // gathering's saved queries. A list that could not be read fails where a step asks for it.
    void readWithTheRows() {
        const std::int32_t id = st.definition.EstimateID;
        Prepared now;
        readDefinition(id, now);
        now.numBoot = readNumBoot(id);
        if (now.definition.RecordCount() == 0) throw definitionRemoved("MAINCODE.ESTIMATE");
        if (!(now == prepared)) throw DefinitionChanged{};
        ibarModes = cpue::ReadAnswer<std::vector<TaggedValue>>::of([&] {
            const dao::Recordset rs = database.OpenRecordset(
                QStringLiteral("SELECT ObservationModeID FROM tblIbarScenarioDefinitions "
                               "WHERE ObservationModeScenarioID = ? ORDER BY rowid"),
                {sw.InstEff_ObservationModeScenarioID});
            std::vector<TaggedValue> modes;
            for (const auto& row : rs.rows())
                modes.push_back(cpue::taggedValueOf(row[0]));
            return modes;
        });
        accessSites.clear();
        for (std::int32_t unit : st.areas)
            accessSites.emplace(unit, cpue::ReadAnswer<std::vector<std::int32_t>>::of([&] {
                                    const dao::Recordset rs = database.OpenRecordset(
                                        QStringLiteral("SELECT AccessSiteID FROM tblPbarScenarioDefinitions "
                                                       "WHERE \"24hr_AggregationScenarioID\" = ? AND "
                                                       "ManagementUnitID = ? ORDER BY rowid"),
                                        {sw.Pbar_AggregationScenarioID, unit});
                                    std::vector<std::int32_t> sites;
                                    for (const auto& row : rs.rows())
                                        sites.push_back(cpue::taggedValueOf(row[0]).toInt32());
                                    return sites;
                                }));
        interviews->readScenarios(sw.Cpue_ContactMethodEstimatorScenarioID, sw.Cpue_AggregationScenarioID,
                                  st.areas);
    }

    const std::vector<TaggedValue>& observationModes() { return ibarModes.get(); }
    const std::vector<std::int32_t>& sitesOf(std::int32_t unit) { return accessSites.at(unit).get(); }

    // --- the draws: one stratum pass -------------------------------------------------------------

    void produce() {
        if (!producerContinue) {
            // The flag is tested at the top of each period: the run halts here.
            producerStopped = true;
            return;
        }
        PassRecord rec;
        rec.pass = nextPass;
        std::int64_t r = nextPass;
        const std::int64_t perRep = st.m_lNumEstimates;
        rec.rep = static_cast<std::int32_t>(r / perRep);
        r %= perRep;
        const std::int64_t nW = st.m_iNumWeeks, nG = std::int64_t(st.gear.size()),
                           nS = std::int64_t(st.species.size());
        rec.w = static_cast<std::int32_t>(r % nW);
        r /= nW;
        rec.g = static_cast<std::int32_t>(r % nG);
        r /= nG;
        rec.s = static_cast<std::int32_t>(r % nS);
        rec.a = static_cast<std::int32_t>(r / nS);
        rec.unit = st.areas[std::size_t(rec.a)];
        rec.species = st.species[std::size_t(rec.s)];
        rec.gear = st.gear[std::size_t(rec.g)];

        produceCpue(rec);
        produceIbar(rec);
        producePbar(rec);
        if (rec.cpueClears || rec.ibarClears || rec.pbarClears) producerContinue = false;

        queue.push_back(std::move(rec));
        ++nextPass;
        if (nextPass >= totalPasses) producerStopped = true;
    }

    void produceCpue(PassRecord& rec) {
        EffectRecorder sink(rec.cpueEffects);
        if (rec.rep == 0 || st.m_lNumBoot < 2) {
            cpue::GatheringInput input;
            input.managementUnitId = rec.unit;
            input.speciesId = rec.species;
            input.gearTypeId = rec.gear;
            input.period = gatheringPeriod(rec.w);
            input.aggregationScenarioId = sw.Cpue_AggregationScenarioID;
            input.contactMethodScenarioId = sw.Cpue_ContactMethodEstimatorScenarioID;
            input.poolingOverride = sw.Cpue_PoolingOverrideNum;
            input.programTitle = host.programTitle().toStdString();
            cpue::StratumSlots stratumSlots;
            for (int k = 0; k < 2; ++k) {
                stratumSlots.sample[k] = &st.m_aCpueData(rec.a, rec.s, rec.g, rec.w, k);
                stratumSlots.flags[k] = &st.m_aCpueFlags(rec.a, rec.s, rec.g, rec.w, k);
            }
            if (!cpue::gatherCpueSample(*variant, input, *interviews, stratumSlots, sink))
                rec.cpueClears = true;
        }
        rec.drawn = CpueDraws(
            rec.rep, static_cast<std::int16_t>(sw.MultiCpueEstimatorApproachID == 1 ? 1 : 2),
            sw.PreferRatioofMeans, st.m_aCpueData(rec.a, rec.s, rec.g, rec.w, 0),
            st.m_aCpueData(rec.a, rec.s, rec.g, rec.w, 1), st.m_aCpueFlags(rec.a, rec.s, rec.g, rec.w, 0),
            st.m_aCpueFlags(rec.a, rec.s, rec.g, rec.w, 1), streams);
        rec.cpueWrites = true;
        // The points go with the fit and come back for the rest of the step (resolveCpue).
        if (rec.drawn.needsFit() && pool) rec.fit = pool->submit(std::move(rec.drawn.points));
    }

    void produceIbar(PassRecord& rec) {
        EffectRecorder sink(rec.ibarEffects);
        IbarCell& cell = st.m_aIbarData(rec.a, rec.g, rec.w);
        try {
            if (rec.rep != 0 && st.m_lNumBoot >= 2) {
                rec.ibar = IbarCalc(rec.rep, cell, {}, streams);
            } else {
                std::vector<TaggedValue> modes;
                try {
                    modes = observationModes();
                } catch (const AppError& e) {
                    throw faultOf(e);
                }
                if (modes.empty()) {
                    sink.showMessage(texts::kNoObservationModes, host.programTitle().toStdString(), 0,
                                     kPlainBox);
                    rec.ibarClears = true;
                    return;
                }
                const std::vector<TaggedValue> counts =
                    survey.ibarGearCounts(modes, rec.unit, rec.gear, surveyPeriod(rec.w));
                rec.ibar = IbarCalc(rec.rep, cell, counts, streams);
            }
            rec.ibarWrites = true;
        } catch (const EngineFault& fault) {
            reportFault(sink, kSubIBarTexts, fault);
            rec.ibarClears = true;
        }
    }

    // The opening of the four Pbar procedures: false when the procedure ends there.
    bool pbarOpening(PassRecord& rec, EngineReportSink& sink, std::vector<std::int32_t>& hours,
                     const std::vector<std::int32_t>*& sites, const SurveyPeriod& period) {
        const std::vector<TaggedValue>* modes = nullptr;
        try {
            modes = &observationModes();
            sites = &sitesOf(rec.unit);
        } catch (const AppError& e) {
            throw faultOf(e);
        }
        if (modes->empty()) {
            sink.showMessage(texts::kNoObservationModes, host.programTitle().toStdString(), 0, kPlainBox);
            rec.pbarClears = true;
            return false;
        }
        if (sites->empty()) {
            sink.showMessage(texts::kNoAccessSites, host.programTitle().toStdString(), 0, kPlainBox);
            rec.pbarClears = true;
            return false;
        }
        hours = survey.hoursFlown(*modes, rec.unit, rec.gear, period);
        return !hours.empty();
    }

    void dimensionPbar(PassRecord& rec, EngineReportSink& sink, const SurveyPeriod& period) {
        std::vector<std::int32_t> hours;
        const std::vector<std::int32_t>* sites = nullptr;
        if (!pbarOpening(rec, sink, hours, sites, period)) return;
        std::int32_t siteMax = 0, hourMax = 0, dayMax = 0;
        for (std::size_t i = 0; i < sites->size(); ++i) {
            for (std::size_t j = 0; j < hours.size(); ++j) {
                const auto rows = survey.hourCounts((*sites)[i], hours[j], rec.gear, period);
                for (std::size_t k = 0; k < rows.size(); ++k) {
                    siteMax = std::max(siteMax, static_cast<std::int32_t>(i));
                    hourMax = std::max(hourMax, static_cast<std::int32_t>(j));
                    dayMax = std::max(dayMax, static_cast<std::int32_t>(k));
                }
            }
        }
        PbarCell& cell = st.m_aPbarData(rec.a, rec.g, rec.w);
        cell.HourCounts.reshape({siteMax + 1, hourMax + 1, dayMax + 1}, TaggedValue::null());
        cell.DailyTotals.reshape({siteMax + 1, dayMax + 1}, TaggedValue::null());
    }

    void gatherPbar(PassRecord& rec, EngineReportSink& sink, const SurveyPeriod& period) {
        std::vector<std::int32_t> hours;
        const std::vector<std::int32_t>* sites = nullptr;
        if (!pbarOpening(rec, sink, hours, sites, period)) return;
        PbarCell& cell = st.m_aPbarData(rec.a, rec.g, rec.w);
        for (std::size_t i = 0; i < sites->size(); ++i) {
            for (std::size_t j = 0; j < hours.size(); ++j) {
                const auto rows = survey.hourCounts((*sites)[i], hours[j], rec.gear, period);
                for (std::size_t k = 0; k < rows.size(); ++k) {
                    cell.HourCounts(i, j, k) = rows[k].count;
                    cell.DailyTotals(i, k) =
                        survey.dailyTotal((*sites)[i], rec.gear, rows[k].surveyStartDate, period);
                }
            }
        }
    }

    void producePbar(PassRecord& rec) {
        EffectRecorder sink(rec.pbarEffects);
        if (!(rec.rep != 0 && st.m_lNumBoot >= 2)) {
            const SurveyPeriod& period = surveyPeriod(rec.w);
            const bool weekly = sw.WeeklyEstimates;
            // An error in one of the four procedures is reported with its own texts and does not stop
            // the step: the calculation and the writer follow with the cell as far as it was filled.
            try {
                dimensionPbar(rec, sink, period);
            } catch (const EngineFault& fault) {
                reportFault(sink, weekly ? kDimensionWeeklyPbarTexts : kDimensionAggregatePbarTexts, fault);
                rec.pbarClears = true;
            }
            try {
                gatherPbar(rec, sink, period);
            } catch (const EngineFault& fault) {
                reportFault(sink, weekly ? kGetWeeklyPbarTexts : kGetAggregatePbarTexts, fault);
                rec.pbarClears = true;
            }
        }
        try {
            rec.pbar = PbarCalc(rec.rep, st.m_aPbarData(rec.a, rec.g, rec.w),
                                st.m_aPbarStore(rec.a, rec.g, rec.w), streams);
            rec.pbarWrites = true;
        } catch (const EngineFault& fault) {
            reportFault(sink, kSubPbarTexts, fault);
            rec.pbarClears = true;
        }
    }

    // --- the writing: one stratum pass, in the order a single thread produces it ---------------

    // Hands one writer call of the pass over: its rows are kept or discarded together. A failure
    // (but a passed-over duplicate) is reported with the step's texts and halts the run after the pass;
    // a lock held too long ends the run.
    void writerCall(const StepErrorTexts& t, bool duplicatesPassOver, std::initializer_list<OutputRow> rows) {
        OutputCall call;
        call.kind = OutputCall::Kind::Rows;
        call.pass = issuing;
        call.texts = &t;
        call.duplicatesPassOver = duplicatesPassOver;
        for (const OutputRow& row : rows) {
            if (call.rowCount++ == 0)
                call.row = row;
            else
                call.second = std::make_shared<const OutputRow>(row);
        }
        pushOutput(std::move(call));
    }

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

    // A writer call whose row this run has already written is passed over as the database would
    // refuse it; a call handed over marks the row (if it fails, the run halts after this pass, and
    // the pass offers each row once).
    void keptRowCall(std::vector<char>& kept, std::size_t key, const StepErrorTexts& t,
                     std::initializer_list<OutputRow> rows) {
        if (kept[key]) return;
        writerCall(t, true, rows);
        kept[key] = 1;
    }

    static RunSummaries::Stratum summaryKey(const PassRecord& rec, const WeekYear& wy, std::int32_t week) {
        return {wy.Year, week, rec.unit, rec.gear, rec.species};
    }

    EstimateResult resolveCpue(PassRecord& rec) {
        if (!rec.drawn.needsFit()) return CpueFinish(rec.drawn, streams);
        if (rec.fit) {
            const FitAhead& ahead = pool->wait(*rec.fit);
            rec.drawn.points = rec.fit->takePoints();
            return CpueFinish(rec.drawn, streams, ahead);
        }
        return CpueFinish(rec.drawn, streams);
    }

    void commit(PassRecord& rec) {
        const std::int32_t estimateId = st.definition.EstimateID;
        const WeekYear wy = st.m_aWeeks.at(rec.w);
        const std::int32_t week = st.outputWeek(rec.w);
        // The point values of this pass only: a step that writes nothing leaves Null.
        st.kept = {TaggedValue::null(), TaggedValue::null(), TaggedValue::null(), TaggedValue::null()};

        // CPUE step.
        replay(rec.cpueEffects);
        if (rec.cpueClears) st.m_bContinue = false;
        if (rec.cpueWrites) {
            std::optional<EstimateResult> result;
            try {
                result = resolveCpue(rec);
            } catch (const CpueStepFault& fault) {
                if (fault.number() == EngineFault::kSubscriptOutOfRange) {
                    // The repair of a subscript fault: fresh samples, and a calculation that failed
                    // has no CPUE (never one of 0).
                    for (int k = 0; k < 2; ++k)
                        st.m_aCpueData(rec.a, rec.s, rec.g, rec.w, k).clear();
                    result = EstimateResult::allNull();
                } else {
                    report(kSubCpueTexts, fault);
                    st.m_bContinue = false;
                }
            }
            if (result) {
                const EstimateResult& r = *result;
                st.kept.Cpue = r.first;
                if (rec.rep == 0) {
                    writerCall(kOutputCpueTexts, false,
                               {OutputRow::cpue(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear,
                                                rec.species, r.first),
                                OutputRow::cpueSE(estimateId, wy.Year, week, rec.unit, rec.gear, rec.species,
                                                  r.second, r.third)});
                    summaries.cpueValue(rec.rep, stratumKey(rec), summaryKey(rec, wy, week), r.first);
                } else if (!r.first.isNull()) {
                    writerCall(kOutputCpueTexts, false,
                               {OutputRow::cpue(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear,
                                                rec.species, r.first)});
                    summaries.cpueValue(rec.rep, stratumKey(rec), summaryKey(rec, wy, week), r.first);
                }
            }
        }
        host.yieldToEvents();

        // Ibar step.
        replay(rec.ibarEffects);
        if (rec.ibarClears) st.m_bContinue = false;
        if (rec.ibarWrites) {
            const IbarResult& r = rec.ibar;
            st.kept.Ibar = r.Ibar;
            if (rec.rep == 0) {
                keptRowCall(ibarKept, cellKey(rec), kOutputIbarTexts,
                            {OutputRow::ibar(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear, r.Ibar),
                             OutputRow::ibarSE(estimateId, wy.Year, week, rec.unit, rec.gear, r.Count)});
            } else if (!r.Ibar.isNull()) {
                keptRowCall(
                    ibarKept, cellKey(rec), kOutputIbarTexts,
                    {OutputRow::ibar(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear, r.Ibar)});
            }
        }
        host.yieldToEvents();

        // Pbar step.
        replay(rec.pbarEffects);
        if (rec.pbarClears) st.m_bContinue = false;
        if (rec.pbarWrites) {
            const EstimateResult& r = rec.pbar;
            st.kept.Pbar = r.first;
            st.kept.Pbar2 = r.second;
            if (rec.rep == 0) {
                if (isTrue(greaterThan(r.third, TaggedValue(0.0)))) {
                    keptRowCall(pbarKept, cellKey(rec), kOutputPbarTexts,
                                {OutputRow::pbar(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear,
                                                 r.first, r.second),
                                 OutputRow::pbarSE(estimateId, wy.Year, week, rec.unit, rec.gear, r.third)});
                }
            } else if (!r.second.isNull()) {
                keptRowCall(pbarKept, cellKey(rec), kOutputPbarTexts,
                            {OutputRow::pbar(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear, r.first,
                                             r.second)});
            }
        }
        host.yieldToEvents();

        // Catch expansion.
        expandCatch(rec, wy, week);
    }

    void expandCatch(const PassRecord& rec, const WeekYear& wy, std::int32_t week) {
        const std::int32_t estimateId = st.definition.EstimateID;
        // The same for every replicate of the stratum: looked up once.
        std::optional<TaggedValue>& openDays = daysOpen[stratumKey(rec)];
        if (!openDays) openDays = survey.daysOpen(rec.unit, rec.gear, rec.species, surveyPeriod(rec.w));
        const TaggedValue days = *openDays;
        try {
            // A degenerate expansion (an absurd CPUE of a bootstrap fit) sends the stratum to review
            // instead of ending the run.
            std::optional<std::int32_t> value;
            if (decideCatch(days, st.kept) == CatchDecision::Catch) value = expandedCatch(days, st.kept);
            if (value) {
                writerCall(kSubOutputCatchTexts, true,
                           {OutputRow::catchRow(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear,
                                                rec.species, *value)});
                summaries.catchValue(rec.rep, stratumKey(rec), std::size_t(rec.s), summaryKey(rec, wy, week),
                                     *value);
            } else {
                const CatchReviewValues v = catchReviewValues(days, st.kept);
                keptRowCall(reviewKept, stratumKey(rec), kSubOutputCatchTexts,
                            {OutputRow::review(estimateId, wy.Year, week, rec.unit, rec.gear, rec.species,
                                               v.NumberDaysOpen, v.Ibar, v.Pbar, v.Pbar2, v.Cpue)});
            }
        } catch (const EngineFault& fault) {
            report(kSubOutputCatchTexts, fault);
            st.m_bContinue = false;
        }
    }

    static QString statusText(QLatin1StringView head, QLatin1StringView number, QLatin1StringView tail) {
        QString text;
        text.reserve(head.size() + number.size() + tail.size());
        text.append(head).append(number).append(tail);
        return text;
    }

    void progress(std::int32_t rep) {
        ++done;
        host.setProgressValue(static_cast<int>(done));
        const std::int64_t remaining = std::int64_t(total) - done;
        // Put together in one buffer rather than with arg(), which parses its pattern at every pass,
        // or with +, which allocates for every piece.
        char digits[24];
        const QLatin1StringView number(digits, std::to_chars(digits, digits + sizeof digits, remaining).ptr);
        if (rep > 0) {
            host.setStatusText(statusText(QLatin1StringView("Bootstrapping: "), number,
                                          QLatin1StringView(" bootstrap computations remaining...")));
        } else {
            host.setStatusText(
                statusText({}, number, QLatin1StringView(" independent catch estimates remaining...")));
            host.repaintMainWindow();
        }
    }

    // --- ESTIMATE ----------------------------------------------------------------------------------

    // What the end message tells of the strata that went to review and the replicates the catch
    // totals leave out.
    texts::RunReview reviewOf(const std::vector<OutputRow>& summaryRows, std::int32_t reps) const {
        texts::RunReview review;
        review.strataWithoutEstimate = summaries.strataWithoutEstimate();
        review.strataReviewed = std::max<std::int64_t>(
            review.strataWithoutEstimate, std::count(reviewKept.begin(), reviewKept.end(), char(1)));
        review.replicates = std::max(0, reps - 1);
        for (const OutputRow& row : summaryRows) {
            // tblOUTPUT_CatchTotals: ..., Replicates (keys[4]), ReplicatesLeftOut (keys[5]).
            if (row.table != OutputRow::Table::CatchTotals || row.keys[5] <= 0) continue;
            ++review.speciesLeavingOut;
            review.replicatesLeftOut = std::max<std::int64_t>(review.replicatesLeftOut, row.keys[5]);
        }
        return review;
    }

    void endOfRun() {
        host.setHourglass(false);
        host.hideProgress();
    }

    RunOutcome estimate(std::int32_t id) {
        st.m_bContinue = true;
        done = 0;
        issuing = kNoPass;
        abandonPass = false;
        periods.clear();
        // The mark of this run in progress, until the run returns (or the process ends): another
        // program never takes the run's unfinished output for an abandoned run's, nor starts or clears
        // the same estimate meanwhile. A run that others could not see does not start.
        const EstimateRunStatus::RunMark mark(database.Name(), id);
        if (!mark.held()) {
            box(mark.heldElsewhere()
                    ? QString::fromLatin1(texts::kRunElsewherePrompt)
                    : QString::fromLatin1(texts::kNoMarkPrompt).arg(mark.why()) + adviceAfter(mark.advice()),
                host.programTitle(), 0, kExclamationBox);
            return RunOutcome::NotStarted;
        }
        runMark = &mark;
        const auto forget = qScopeGuard([this] { runMark = nullptr; });
        // The estimate window looked before the mark was taken: another user may have run the estimate
        // since. Its output and status stay as they are.
        try {
            if (hasOutput(id)) {
                box(QString::fromLatin1(texts::kHasOutputPrompt), host.programTitle(), 0, kExclamationBox);
                return RunOutcome::NotStarted;
            }
        } catch (const AppError& e) {
            return endWith(e, false);
        }
        initialize(id);
        if (!st.m_bContinue) return RunOutcome::NotStarted;
        // The run goes on where the marks in the survey file allow it; that earlier versions will not
        // see it is said, once, before it starts.
        if (mark.markedInFileOnly())
            box(QString::fromLatin1(texts::kMarkedInFileOnlyPrompt).arg(mark.whyNotBeside()) +
                    adviceAfter(mark.advice()),
                host.programTitle(), 0, kExclamationBox);

        bool started = false;
        try {
            for (;;) {
                if (const std::optional<RunOutcome> outcome = prepareAndRun(started)) {
                    host.runFinished();
                    return *outcome;
                }
                // Another program changed the estimate's definition while the start read the survey
                // data: the run is prepared again from the definition as it now stands.
                periods.clear();
                initialize(id);
                if (!st.m_bContinue) {
                    endOfRun();
                    host.runFinished();
                    return RunOutcome::NotStarted;
                }
            }
        } catch (const AppError& e) {
            return endWith(e, started);
        } catch (const EngineFault& e) {
            return fail(e, started);
        } catch (const std::exception& e) {
            return fail(EngineFault(EngineFault::kInvalidProcedureCall, e.what(), "MAINCODE.ESTIMATE"),
                        started);
        }
    }

    // The run of the definition prepared; nothing when the definition changed while its start read.
    std::optional<RunOutcome> prepareAndRun(bool& started) {
        const std::int32_t id = st.definition.EstimateID;
        // 3. The switches, once.
        const EstimateDefinition& dd = st.definition;
        sw.MultiCpueEstimatorApproachID = switchValue(dd.MultiCpueEstimatorApproachID);
        sw.Cpue_AggregationScenarioID = switchValue(dd.Cpue_AggregationScenarioID);
        sw.Cpue_ContactMethodEstimatorScenarioID = switchValue(dd.Cpue_ContactMethodEstimatorScenarioID);
        sw.WeeklyEstimates = dd.WeeklyEstimates.toBool();
        sw.Cpue_PoolingOverrideNum = dd.Cpue_PoolingOverrideNum;
        sw.PreferRatioofMeans = dd.PreferRatioofMeans.toBool();
        sw.InstEff_ObservationModeScenarioID = switchValue(dd.InstEff_ObservationModeScenarioID);
        sw.Pbar_AggregationScenarioID = switchValue(dd.Pbar_AggregationScenarioID);
        variant =
            &cpue::gatheringVariantFor(sw.MultiCpueEstimatorApproachID, sw.Cpue_PoolingOverrideNum.isNull(),
                                       sw.WeeklyEstimates, sw.PreferRatioofMeans);

        // 4. The estimate window goes; the user can start nothing else until the run ends.
        if (!started) {
            host.hideEstimateWindow();
            host.runStarted();
            started = true;
        }

        // 5-7. Progress, status, hourglass, replicates and seed. A stored count below 1 runs once.
        prepared.numBoot = readNumBoot(id);
        std::int32_t numBoot = numBootOf(prepared.numBoot).toInt32();
        if (numBoot < 1) numBoot = 1;
        const std::int64_t all = std::int64_t(numBoot) * st.m_lNumEstimates;
        if (all > 2147483647) throw EngineFault::overflow();
        total = static_cast<std::int32_t>(all);
        host.showProgress(total);
        host.setProgressValue(0);
        host.setStatusText(QStringLiteral("Performing %1 independent catch estimates...").arg(total));
        host.setHourglass(true);
        st.m_lNumBoot = numBoot;
        streams.startRun();
        return runReplicates();
    }

    bool hasOutput(std::int32_t id) {
        const dao::Recordset rs = database.OpenRecordset(
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM tblOUTPUT_Cpue WHERE EstimateID = ?)"), {id});
        return rs.Fields(0).toInt() != 0;
    }

    // What the user can do, as a sentence after a box's text; nothing when there is nothing to say.
    static QString adviceAfter(const QString& advice) {
        return advice.isEmpty() ? QString() : QStringLiteral("  ") + advice;
    }

    // An error that ends the run: what happened to the survey file is said as such (another user's
    // lock, a full disk, the file moved, the run's output or mark gone); anything else is a fault of
    // the run.
    RunOutcome endWith(const AppError& e, bool started) {
        if (dao::err::isLock(e.number()))
            return stopSaying(e, started, QString::fromLatin1(texts::kLockStopPrompt), texts::kLockStopTitle);
        if (e.number() == dao::err::FileMoved)
            return stopSaying(e, started, QString::fromLatin1(texts::kFileMovedPrompt),
                              texts::kFileMovedTitle);
        if (e.number() == dao::err::DiskFull)
            return stopSaying(e, started, QString::fromLatin1(texts::kDiskFullStopPrompt),
                              texts::kDiskFullStopTitle);
        if (e.number() == EstimateRunStatus::kOutputRemovedError)
            return stopSaying(e, started, QString::fromLatin1(texts::kOutputRemovedPrompt),
                              texts::kRunStoppedTitle);
        if (e.number() == EstimateRunStatus::kDefinitionRemovedError)
            return stopSaying(e, started, QString::fromLatin1(texts::kDefinitionRemovedPrompt),
                              texts::kRunStoppedTitle);
        if (e.number() == EstimateRunStatus::kRunElsewhereError)
            // Said as when the mark shows the other run at the start; what this run has pending goes,
            // the other run's rows stay.
            return stop(started, RunOutcome::Halted, logTextOf(e), [&] {
                host.showMessage(QString::fromLatin1(texts::kRunElsewherePrompt), host.programTitle(), 0,
                                 kExclamationBox);
            });
        if (e.number() == EstimateRunStatus::kMarkLostError)
            return stopSaying(e, started, QString::fromLatin1(texts::kMarkLostPrompt).arg(e.description()),
                              texts::kRunStoppedTitle);
        return fail(faultOf(e), started);
    }

    // The survey file let the run go no further, through no fault of its scenario: what was committed
    // stays (whole replicates, an unfinished run), the rest is rolled back.
    RunOutcome stopSaying(const AppError& e, bool started, const QString& prompt, const char* title) {
        return stop(started, RunOutcome::Halted, logTextOf(e),
                    [&] { host.showMessage(prompt, QString::fromLatin1(title), 0, kMessageStyleCritical); });
    }

    static QString logTextOf(const AppError& e) {
        return QStringLiteral("Vostra Application Error::MAINCODE::ESTIMATE.  Error: %1.  Error Source: %2.")
            .arg(e.description(), e.source());
    }

    // Raised when the run's mark was lost while it ran.
    void keepMark() const {
        if (runMark && !runMark->kept())
            throw AppError(EstimateRunStatus::kMarkLostError, QStringLiteral("MAINCODE.ESTIMATE"),
                           runMark->why());
    }

    RunOutcome fail(const EngineFault& fault, bool started) {
        return stop(started, RunOutcome::Failed, q(errorLogText(kEstimateTexts, fault)), [&] {
            host.showMessage(q(errorMessageText(kEstimateTexts, fault)),
                             q(std::string(kUnexpectedErrorTitle)), kMessageButtonSetOk,
                             kMessageStyleCritical);
        });
    }

    // Ends a run that cannot go on: the passes ahead and the output not yet committed are dropped,
    // then the error is logged and told, once.
    template <typename Tell>
    RunOutcome stop(bool started, RunOutcome outcome, const QString& logText, Tell tell) {
        queue.clear();
        output.reset();
        pool.reset();
        if (writers) {
            try {
                writers->rollbackPending();
            } catch (...) {
            }
        }
        host.logError(logText);
        tell();
        endOfRun();
        writers.reset();
        if (started) host.runFinished();
        return outcome;
    }

    // After a periodic commit the run takes no lock for a while, so that another user's save that
    // waits for the file gets in. Everything that needs no file goes on meanwhile: the draws of the
    // passes ahead and, when no fit workers run beside it, their curve fits, made here as a worker
    // would make them (a fit depends on nothing but its points). On one core the run would otherwise
    // idle for a third of its time.
    // The rows the start left out because a value did not read as it must, named by their keys: every
    // one in an entry of the event log, at once (whatever becomes of the run), and the first few for
    // the completion message, which says where the others are (all of them when the log could not
    // be written).
    void listLeftOutRows(std::int32_t estimateId) {
        std::vector<std::pair<cpue::UnreadableValue, QStringList>> all;
        for (const cpue::UnreadableValue& v : interviews->unreadable())
            all.emplace_back(v, cpue::SnapshotInterviewSource::keyColumns());
        for (const cpue::UnreadableValue& v : survey.unreadable())
            all.emplace_back(v, SurveySnapshot::keyColumns(v.table));
        leftOutCount = std::int64_t(all.size());
        leftOut.clear();
        leftOutListed.clear();
        if (all.empty()) return;
        QStringList named;
        cpue::UnreadableValueNames names(database);
        for (const auto& [value, keys] : all)
            named << names.text(value, keys);
        QString name;
        try {
            name = database
                       .OpenRecordset(
                           QStringLiteral("SELECT Name FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"),
                           {estimateId})
                       .Fields(0)
                       .toString();
        } catch (const AppError&) {
            // Named by its identifier alone.
        }
        leftOutListed = host.logInformation(texts::leftOutLogText(estimateId, name, named));
        leftOut = leftOutListed.isEmpty() ? named : named.mid(0, kLeftOutNamed);
    }

    void giveWay() {
        QElapsedTimer gap;
        gap.start();
        const qint64 ms = kGiveWay.count();
        const std::size_t most = std::size_t(std::max(1, options.lookahead)) * 4;
        std::size_t nextFit = 0;
        while (gap.elapsed() < ms) {
            if (!producerStopped && queue.size() < most) {
                produce();
                continue;
            }
            bool fitted = false;
            while (!fitted && pool->workers() == 0 && nextFit < queue.size()) {
                const std::shared_ptr<FitJob>& job = queue[nextFit++].fit;
                fitted = job && job->tryRun();
            }
            if (!fitted)
                std::this_thread::sleep_for(std::chrono::milliseconds(ms - std::min(ms, gap.elapsed())));
        }
    }

    // The run writes only into a file whose check for damage has passed: it waits for the check, told,
    // and one that others kept from finishing (another program that compacts the file now and then)
    // is made again. When it cannot finish again, the user says whether to check once more, rather
    // than lose the survey data read; false when the user stopped the run. Damage found ends the run.
    bool checkedForWriting() {
        for (;;) {
            try {
                // The wait is told as the run's own.
                if (const auto connection = database.connection())
                    connection->awaitCheckTold(dao::DBEngine::UpdateProgress::Work::CheckBeforeRun);
                workspace.AwaitChecksPassed();
                return true;
            } catch (const AppError& e) {
                if (e.number() == dao::err::Corrupt) throw;
                if (box(QString::fromLatin1(texts::kCheckAgainPrompt).arg(e.description()),
                        QString::fromLatin1(texts::kLockStopTitle), kRetryCancel,
                        kRetryCancelExclamation) != kAnswerRetry)
                    return false;
            }
        }
    }

    // The run from its start; nothing when the definition changed while the start read.
    std::optional<RunOutcome> runReplicates() {
        // The run's statements wait long for other users' locks, and never for ever.
        const RunLockWait lockWait(database, workspace.lockTimeout(), options.lockWait);
        int threads = options.fitThreads;
        if (threads < 0) threads = std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1);
        // The survey data of the run, read once, so that every table is seen as it stood at one
        // moment: only the rows the run's periods can reach, and in pieces that let other users'
        // saves in and the windows paint; what another program changed meanwhile is read again.
        {
            const cpue::AskedPeriods asked = askedPeriods();
            interviews = std::make_unique<cpue::SnapshotInterviewSource>(database, asked);
            std::vector<dao::SharedRead::Query> queries{interviews->rowQuery(st.gear, st.species)};
            for (dao::SharedRead::Query& q : survey.rowQueries(st.gear, st.species, asked))
                queries.push_back(std::move(q));
            dao::SharedRead read(workspace, database);
            read.setYield([this] { host.yieldWhileWaiting(); });
            // Other users' saves that leave the read no pause: the wait is told, and now and then the
            // user is asked whether to wait on.
            bool told = false;
            QElapsedTimer sinceAsked;
            read.setHeldUp([&](const dao::SharedRead::HeldUp& h) {
                if (!told) {
                    host.setStatusText(QString::fromLatin1(texts::kStartWaitStatus));
                    told = true;
                    sinceAsked.start();
                }
                if (sinceAsked.elapsed() < options.startWait.count()) return true;
                const bool waitOn = box(texts::startWaitText(h.waitedMs, h.pauseMs),
                                        QString::fromLatin1(texts::kLockStopTitle), kRetryCancel,
                                        kRetryCancelExclamation) == kAnswerRetry;
                sinceAsked.restart();
                return waitOn;
            });
            read.setBeforeEnd([this] { readWithTheRows(); });
            try {
                read.read(queries, [this] {
                    interviews->clearRows();
                    survey.clear();
                });
            } catch (const DefinitionChanged&) {
                survey.clear();
                return std::nullopt;
            } catch (const dao::SharedRead::Stopped&) {
                startRead = read.figures();
                host.setStatusText(QString::fromLatin1(texts::kStartCancelledStatus));
                endOfRun();
                return RunOutcome::Cancelled;
            }
            startRead = read.figures();
            if (told)
                host.setStatusText(QStringLiteral("Performing %1 independent catch estimates...").arg(total));
            interviews->finishRows();
            survey.finishRows();
            listLeftOutRows(st.definition.EstimateID);
        }
        if (!checkedForWriting()) {
            host.setStatusText(QString::fromLatin1(texts::kStartCancelledStatus));
            endOfRun();
            return RunOutcome::Cancelled;
        }
        writers = std::make_unique<OutputWriters>(workspace, database, options.commitMode);
        pool = std::make_unique<FitPool>(threads);
        // A run without fit workers keeps to its own thread; so does the comparison of a transaction
        // per call.
        const bool writerThread = threads > 0 && options.commitMode == CommitMode::PerReplicate;

        std::int32_t reps = st.m_lNumBoot;
        if (options.replicateLimit > 0 && options.replicateLimit < reps) reps = options.replicateLimit;
        // The run's status row goes in with its first output rows: unfinished until the last commit.
        const std::int32_t estimateId = st.definition.EstimateID;
        writers->runStatus(estimateId, reps, 0, false);
        output = std::make_unique<OutputQueue>(*writers, writerThread, kGiveWay, [this] { giveWay(); });
        // The draws may end well ahead of the writing: the window shows the passes written while it
        // catches up, and paints.
        output->setWhileWaiting([this] {
            catchUpProgress();
            host.yieldWhileWaiting();
        });
        issuing = kNoPass;
        abandonPass = false;
        totalPasses = std::int64_t(reps) * st.m_lNumEstimates;
        nextPass = 0;
        producerContinue = true;
        producerStopped = totalPasses == 0;
        lastCommittedRep = -1;
        queue.clear();
        const std::size_t cells =
            std::size_t(reps) * st.areas.size() * st.gear.size() * std::size_t(st.m_iNumWeeks);
        ibarKept.assign(cells, 0);
        pbarKept.assign(cells, 0);
        reviewKept.assign(std::size_t(st.m_lNumEstimates), 0);
        daysOpen.assign(std::size_t(st.m_lNumEstimates), std::nullopt);
        summaries = RunSummaries(estimateId, std::size_t(st.m_lNumEstimates), st.species, reps);

        bool halted = false;
        for (;;) {
            while (!producerStopped && static_cast<int>(queue.size()) < std::max(1, options.lookahead))
                produce();
            // A writer call that failed meanwhile halts the run here.
            if (output->failed()) settleOutput();
            catchUpProgress();
            if (queue.empty()) break;
            PassRecord rec = std::move(queue.front());
            queue.pop_front();
            keepMark();
            if (!st.m_bContinue) {
                halted = true;
                break;
            }
            OutputCall call;
            call.pass = rec.pass;
            if (rec.rep != lastCommittedRep) {
                // The replicates before this one are written whole: the next commit stores them.
                if (lastCommittedRep >= 0) {
                    summaries.replicateDone(lastCommittedRep);
                    call.kind = OutputCall::Kind::Status;
                    call.estimateId = estimateId;
                    call.planned = reps;
                    call.stored = rec.rep;
                    pushOutput(OutputCall(call));
                }
                call.kind = OutputCall::Kind::Boundary;
                pushOutput(OutputCall(call));
                lastCommittedRep = rec.rep;
                if (!st.m_bContinue) {
                    halted = true;
                    break;
                }
            }
            issuing = rec.pass;
            abandonPass = false;
            try {
                commit(rec);
            } catch (const PassAbandoned&) {
                halted = true;
                break;
            }
            issuing = kNoPass;
            call.kind = OutputCall::Kind::PassEnd;
            pushOutput(std::move(call));
            catchUpProgress();
        }
        issuing = kNoPass;
        queue.clear();
        pool.reset();
        settleOutput();
        texts::RunReview review;
        if (!halted && st.m_bContinue) {
            // The summaries go in with the run's last rows, before the run is marked finished.
            if (lastCommittedRep >= 0) summaries.replicateDone(lastCommittedRep);
            issuing = totalPasses;
            const std::vector<OutputRow> summaryRows = summaries.rows();
            review = reviewOf(summaryRows, reps);
            review.rowsLeftOut = leftOutCount;
            review.leftOut = leftOut;
            review.leftOutListed = leftOutListed;
            for (const OutputRow& row : summaryRows)
                writerCall(kOutputSummaryTexts, false, {row});
            issuing = kNoPass;
            settleOutput();
        }
        if (halted || !st.m_bContinue) {
            // Everything written before the halt stays.
            commitOutput();
            output.reset();
            writers.reset();
            host.showMessage(QString::fromLatin1(texts::kHaltPrompt), QString::fromLatin1(texts::kHaltTitle),
                             0, kMessageStyleCritical);
            endOfRun();
            return RunOutcome::Halted;
        }
        keepMark();
        OutputCall finished;
        finished.kind = OutputCall::Kind::Status;
        finished.pass = totalPasses;
        finished.estimateId = estimateId;
        finished.planned = reps;
        finished.stored = reps;
        finished.finished = true;
        pushOutput(std::move(finished));
        settleOutput();
        commitOutput();
        output.reset();
        writers.reset();

        host.setStatusText(QStringLiteral("Catch statistics successfully generated!"));
        host.showMessage(texts::completionText(review), QStringLiteral("Vostra"), 0, kInformationBox);
        host.hideProgress();
        if (host.showMessage(QString::fromLatin1(texts::kCompactQuestion), host.programTitle(), 4,
                             kYesNoQuestionNo) == kAnswerYes) {
            host.setStatusText(QStringLiteral("Compacting database.  Please wait..."));
            host.repaintMainWindow();
            host.compactDatabase();
        }
        endOfRun();
        return RunOutcome::Completed;
    }
};

// ---------------------------------------------------------------------------------------------------

EstimationRun::EstimationRun(dao::Workspace workspace, dao::Database database, EstimationHost& host,
                             RunOptions options)
    : d(std::make_unique<Impl>(std::move(workspace), std::move(database), host, options)) {}

EstimationRun::~EstimationRun() = default;

RunOutcome EstimationRun::ESTIMATE(std::int32_t EstimateID) {
    return d->estimate(EstimateID);
}

TaggedValue EstimationRun::GetNumBoot(std::int32_t EstimateID) {
    return d->getNumBoot(EstimateID);
}

void EstimationRun::Initialize(std::int32_t EstimateID) {
    d->initialize(EstimateID);
}

EngineState& EstimationRun::state() {
    return d->st;
}

std::int64_t EstimationRun::passesDone() const {
    return d->done;
}

const dao::SharedRead::Figures& EstimationRun::startRead() const {
    return d->startRead;
}

QString texts::completionText(const RunReview& review) {
    QString text = QString::fromLatin1(kEstimatesComplete);
    const std::int64_t without = std::max<std::int64_t>(0, review.strataWithoutEstimate);
    const std::int64_t inReplicates = std::max<std::int64_t>(0, review.strataReviewed - without);
    const auto number = [](std::int64_t n, const char* one, const char* many) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
    };
    if (without > 0 || inReplicates > 0) {
        text += QStringLiteral("  ");
        if (without > 0)
            text += number(without, "stratum has", "strata have") + QStringLiteral(" no estimate");
        if (without > 0 && inReplicates > 0)
            text += QStringLiteral(" and ") + QString::number(inReplicates) + QStringLiteral(" more");
        if (without == 0) text += number(inReplicates, "stratum", "strata");
        if (inReplicates > 0) text += QStringLiteral(" went to review in bootstrap replicates only");
        const bool one = without + inReplicates == 1;
        text += QStringLiteral(": see the table tblOUTPUT_SpecialCasesToReview for what ") +
                QLatin1String(one ? "it" : "they") + QStringLiteral(" lacked.");
        if (without > 0 && inReplicates == 0)
            text += QStringLiteral(" The catch totals of the species leave ") +
                    QLatin1String(one ? "it" : "them") + QStringLiteral(" out.");
        else if (without > 0)
            text +=
                QStringLiteral(" The catch totals of the species leave out the strata without an estimate.");
    }
    if (review.speciesLeavingOut > 0) {
        const bool one = review.speciesLeavingOut == 1;
        text += QStringLiteral("  ") +
                (one ? QStringLiteral("The catch total of 1 species leaves out ")
                     : QStringLiteral("The catch totals of ") + QString::number(review.speciesLeavingOut) +
                           QStringLiteral(" species leave out up to ")) +
                QString::number(review.replicatesLeftOut) + QStringLiteral(" of ") +
                QLatin1String(one ? "its " : "their ") + QString::number(review.replicates) +
                QStringLiteral(" bootstrap replicates (those lacking one of ") +
                QLatin1String(one ? "its" : "their") +
                QStringLiteral(" strata): see ReplicatesLeftOut in the saved query sqryEstimateCatchTotals.");
    }
    if (review.rowsLeftOut > 0) {
        const bool one = review.rowsLeftOut == 1;
        text +=
            QStringLiteral("  ") +
            (one ? QStringLiteral("1 survey row was")
                 : QString::number(review.rowsLeftOut) + QStringLiteral(" survey rows were")) +
            QStringLiteral(" left out of the estimate, because a value that must be a number, a date or an "
                           "identifier is something else: ") +
            review.leftOut.join(QStringLiteral("; "));
        const std::int64_t more = review.rowsLeftOut - review.leftOut.size();
        if (more > 0) text += QStringLiteral("; and %1 more").arg(more);
        text += QLatin1Char('.');
        // Those it does not name are found in the event log.
        if (more > 0 && !review.leftOutListed.isEmpty())
            text += QStringLiteral("  The event log '%1' lists them all.").arg(review.leftOutListed);
    }
    return text;
}

QString texts::leftOutLogText(std::int32_t estimateId, const QString& estimateName, const QStringList& rows) {
    const QString estimate =
        estimateName.isEmpty()
            ? QStringLiteral("the estimate with EstimateID %1").arg(estimateId)
            : QStringLiteral("the estimate '%1' (EstimateID %2)").arg(estimateName).arg(estimateId);
    QString text =
        (rows.size() == 1 ? QStringLiteral("1 survey row was")
                          : QString::number(rows.size()) + QStringLiteral(" survey rows were")) +
        QStringLiteral(" left out of a run of %1, because a value that must be a number, a date or "
                       "an identifier is something else:")
            .arg(estimate);
    for (const QString& row : rows)
        text += QStringLiteral("\r\n\t") + row;
    return text;
}

QString texts::startWaitText(qint64 waitedMs, qint64 pauseMs) {
    const auto seconds = [](qint64 ms) {
        const qint64 n = std::max<qint64>(1, (ms + 999) / 1000);
        return n == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(n);
    };
    return QStringLiteral(
               "Other users or programs have been saving to the survey file for %1 without a pause "
               "of the %2 the estimate needs to read the survey data as it stands at one moment.  "
               "Retry waits on for a pause; Cancel stops the estimate, which then stores nothing.")
        .arg(seconds(waitedMs), seconds(pauseMs));
}

} // namespace vostra::engine
