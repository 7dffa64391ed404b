#include "EstimationRunImpl.h"

#include "dao/SqliteConnection.h"

#include <QScopeGuard>
#include <sqlite3.h>

namespace vostra::engine {

using namespace runparts;

namespace {

std::int32_t switchValue(const TaggedValue& v) {
    return v.toInt32();
}

} // namespace

RunOutcome EstimationRun::Impl::estimate(std::int32_t id) {
    st.m_bContinue = true;
    done = 0;
    total = 0;
    lockHeldMs = 0;
    if (const auto connection = database.connection()) {
        pauses = dao::detail::SharedPauses(connection->handle());
        if (sqlite3_file_control(connection->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
            file = nullptr;
    }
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
    bool started = false;
    try {
        bool has = false;
        besideSaves([&] { has = hasOutput(id); });
        if (has) {
            box(QString::fromLatin1(texts::kHasOutputPrompt), host.programTitle(), 0, kExclamationBox);
            return RunOutcome::NotStarted;
        }
        initialize(id);
    } catch (const ReadCancelled&) {
        return cancelled(started);
    } catch (const AppError& e) {
        return endWith(e, started);
    }
    if (!st.m_bContinue) return RunOutcome::NotStarted;
    // The run goes on where the marks in the survey file allow it; that earlier versions will not
    // see it is said, once, before it starts.
    if (mark.markedInFileOnly())
        box(QString::fromLatin1(texts::kMarkedInFileOnlyPrompt).arg(mark.whyNotBeside()) +
                adviceAfter(mark.advice()),
            host.programTitle(), 0, kExclamationBox);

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
    } catch (const ReadCancelled&) {
        return cancelled(started);
    } catch (const AppError& e) {
        return endWith(e, started);
    } catch (const EngineFault& e) {
        return fail(e, started);
    } catch (const std::exception& e) {
        return fail(EngineFault(EngineFault::kInvalidProcedureCall, e.what(), "MAINCODE.ESTIMATE"), started);
    }
}

// The run of the definition prepared; nothing when the definition changed while its start read.
std::optional<RunOutcome> EstimationRun::Impl::prepareAndRun(bool& started) {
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
    variant = &cpue::gatheringVariantFor(sw.MultiCpueEstimatorApproachID, sw.Cpue_PoolingOverrideNum.isNull(),
                                         sw.WeeklyEstimates, sw.PreferRatioofMeans);

    // 4. The estimate window goes; the user can start nothing else until the run ends.
    if (!started) {
        host.hideEstimateWindow();
        host.runStarted();
        started = true;
    }

    // 5-7. Progress, status, hourglass, replicates and seed. A stored count below 1 runs once.
    besideSaves([&] { prepared.numBoot = readNumBoot(id); });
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

bool EstimationRun::Impl::hasOutput(std::int32_t id) {
    const dao::Recordset rs = database.OpenRecordset(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM tblOUTPUT_Cpue WHERE EstimateID = ?)"), {id});
    return rs.Fields(0).toInt() != 0;
}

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
    try {
        d->initialize(EstimateID);
    } catch (const Impl::ReadCancelled&) {
        d->st.m_bContinue = false;
    } catch (const AppError&) {
        // Another user's lock, which the run tells as such: no fault of the scenario.
        d->st.m_bContinue = false;
    }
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

} // namespace vostra::engine
