#include "EstimationRunImpl.h"

#include "IbarCalc.h"
#include "PbarCalc.h"
#include "RunLockWait.h"
#include "dao/DaoErrors.h"

#include <QScopeGuard>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <thread>

namespace vostra::engine {

using namespace runparts;

void EstimationRun::Impl::produce() {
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

void EstimationRun::Impl::produceCpue(PassRecord& rec) {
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
        if (!cpue::gatherCpueSample(*variant, input, *interviews, stratumSlots, sink)) rec.cpueClears = true;
    }
    rec.drawn = CpueDraws(rec.rep, static_cast<std::int16_t>(sw.MultiCpueEstimatorApproachID == 1 ? 1 : 2),
                          sw.PreferRatioofMeans, st.m_aCpueData(rec.a, rec.s, rec.g, rec.w, 0),
                          st.m_aCpueData(rec.a, rec.s, rec.g, rec.w, 1),
                          st.m_aCpueFlags(rec.a, rec.s, rec.g, rec.w, 0),
                          st.m_aCpueFlags(rec.a, rec.s, rec.g, rec.w, 1), streams);
    rec.cpueWrites = true;
    // The points go with the fit and come back for the rest of the step (resolveCpue).
    if (rec.drawn.needsFit() && pool) rec.fit = pool->submit(std::move(rec.drawn.points));
}

void EstimationRun::Impl::produceIbar(PassRecord& rec) {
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
                sink.showMessage(texts::kNoObservationModes, host.programTitle().toStdString(), 0, kPlainBox);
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
bool EstimationRun::Impl::pbarOpening(PassRecord& rec, EngineReportSink& sink,
                                      std::vector<std::int32_t>& hours,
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

void EstimationRun::Impl::dimensionPbar(PassRecord& rec, EngineReportSink& sink, const SurveyPeriod& period) {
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

void EstimationRun::Impl::gatherPbar(PassRecord& rec, EngineReportSink& sink, const SurveyPeriod& period) {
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

void EstimationRun::Impl::producePbar(PassRecord& rec) {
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

// After a periodic commit the run takes no lock for a while, so that another user's save that
// waits for the file gets in. Everything that needs no file goes on meanwhile: the draws of the
// passes ahead and, when no fit workers run beside it, their curve fits, made here as a worker
// would make them (a fit depends on nothing but its points). On one core the run would otherwise
// idle for a third of its time.
void EstimationRun::Impl::giveWay() {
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
        if (!fitted) std::this_thread::sleep_for(std::chrono::milliseconds(ms - std::min(ms, gap.elapsed())));
    }
}

// The run from its start; nothing when the definition changed while the start read.
std::optional<RunOutcome> EstimationRun::Impl::runReplicates() {
    // The run's statements wait long for other users' locks, and never for ever.
    const RunLockWait lockWait(database, workspace.lockTimeout(), options.lockWait);
    runLockWait = &lockWait;
    const auto forget = qScopeGuard([this] { runLockWait = nullptr; });
    try {
        return replicates();
    } catch (const AppError& e) {
        // How long the lock that stops the run was held, for the message.
        if (dao::err::isLock(e.number())) lockHeldMs = lockWait.heldFor().count();
        throw;
    }
}

// The run from its start read on, under the run's long lock wait.
std::optional<RunOutcome> EstimationRun::Impl::replicates() {
    int threads = options.fitThreads;
    if (threads < 0) threads = std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1);
    switch (readSurvey()) {
    case StartRead::Read:
        break;
    case StartRead::DefinitionChanged:
        return std::nullopt;
    case StartRead::Cancelled:
        return RunOutcome::Cancelled;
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
    return finishRun(reps, halted);
}

} // namespace vostra::engine
