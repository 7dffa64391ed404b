#include "EstimationRunImpl.h"

#include "CheckedMath.h"
#include "MInterface.h"
#include "RunLockWait.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/SharedPauses.h"

#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace vostra::engine {

using namespace runparts;

namespace {

// A lock that a read of the run's own meets is waited for in steps of a millisecond, for a short
// while: SQLite's own wait looks again only every 100 ms at last, and beside a colleague who saves
// every few milliseconds it finds no free moment within its time. The read is then tried again
// between the other users' saves (besideSaves), and the run's usual wait comes back afterwards.
class ShortLockWait {
public:
    ShortLockWait(const dao::Database& database, int timeoutMs, const RunLockWait* runWait)
        : m_database(database), m_timeoutMs(timeoutMs), m_runWait(runWait) {
        if (const auto connection = m_database.connection())
            sqlite3_busy_handler(connection->handle(), &ShortLockWait::onBusy, nullptr);
    }
    ~ShortLockWait() {
        if (m_runWait)
            m_runWait->install();
        else if (const auto connection = m_database.connection())
            sqlite3_busy_timeout(connection->handle(), m_timeoutMs);
    }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

private:
    static constexpr int kTries = 10;
    static int onBusy(void*, int count) {
        if (count >= kTries) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }
    dao::Database m_database;
    int m_timeoutMs;
    const RunLockWait* m_runWait;
};

// How long a read waits for other users' saves before it says so, and how long it waits at most for a
// writer seen to commit before it tries again.
constexpr qint64 kTellAfterMs = 250;
constexpr qint64 kWriterMs = 100;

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

} // namespace

void EstimationRun::Impl::initialize(std::int32_t id) {
    try {
        initializeSteps(id);
    } catch (const AppError& e) {
        // Another user's lock is no fault of the scenario: the run says what it is.
        if (dao::err::isLock(e.number())) throw;
        report(kInitializeTexts, faultOf(e));
        st.m_bContinue = false;
    } catch (const EngineFault& e) {
        report(kInitializeTexts, e);
        st.m_bContinue = false;
    }
}

// The definition's row and its lists, in the order they were stored.
void EstimationRun::Impl::readDefinition(std::int32_t id, Prepared& into) {
    into.definition = database.OpenRecordset(
        QStringLiteral(
            "SELECT EstimateID, DateStart, DateEnd, WeeklyEstimates, MultiCpueEstimatorApproachID, "
            "Cpue_AggregationScenarioID, Cpue_ContactMethodEstimatorScenarioID, Cpue_PoolingOverrideNum, "
            "PreferRatioofMeans, InstEff_ObservationModeScenarioID, \"24hr_AggregationScenarioID\" "
            "FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"),
        {id});
    const auto list = [&](const char* column, const char* table) {
        return database.OpenRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE EstimateID = ? ORDER BY rowid")
                                          .arg(QLatin1String(column), QLatin1String(table)),
                                      {id});
    };
    into.areas = list("ManagementUnitID", "tblAreasInterestDefinitions");
    into.species = list("SpeciesID", "tblSpeciesInterestDefinitions");
    into.gear = list("GearTypeID", "tblGearInterestDefinitions");
}

dao::Recordset EstimationRun::Impl::readNumBoot(std::int32_t id) {
    return database.OpenRecordset(
        QStringLiteral("SELECT NumBoot FROM tblConfidenceIntervalOptions WHERE EstimateID = ?"), {id});
}

void EstimationRun::Impl::initializeSteps(std::int32_t id) {
    besideSaves([&] { readDefinition(id, prepared); });
    // 1. All three lists must hold a row.
    if (prepared.areas.RecordCount() == 0 || prepared.species.RecordCount() == 0 ||
        prepared.gear.RecordCount() == 0) {
        box(QString::fromLatin1(texts::kDimensioningPrompt), QString::fromLatin1(texts::kDimensioningTitle),
            0, kExclamationBox);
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
        st.m_aWeeks.push_back({checked::toInt16(MInterface::StatisticalWeek(d)), checked::toInt16(d.year())});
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
    if (st.areas.empty() || st.species.empty() || st.gear.empty()) throw EngineFault::subscriptOutOfRange();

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

cpue::GatheringPeriod EstimationRun::Impl::gatheringPeriod(std::int32_t w) const {
    cpue::GatheringPeriod p;
    p.wholePeriod = !sw.WeeklyEstimates;
    p.week = p.wholePeriod ? st.m_aWeeks.at(0) : st.m_aWeeks.at(w);
    p.dateEnd = st.definition.DateEndText;
    return p;
}

// What the steps will ask of the survey tables: the period of every week of a weekly run, or the
// one period of a run over the whole date range.
cpue::AskedPeriods EstimationRun::Impl::askedPeriods() const {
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
const SurveyPeriod& EstimationRun::Impl::surveyPeriod(std::int32_t w) {
    if (periods.empty()) {
        const QDateTime& end = st.definition.DateEnd;
        for (std::size_t i = 0; i < st.m_aWeeks.size(); ++i) {
            SurveyPeriod p;
            p.wholePeriod = !sw.WeeklyEstimates;
            p.week = p.wholePeriod ? st.m_aWeeks.at(0) : st.m_aWeeks.at(i);
            p.dateEnd = st.definition.DateEndText;
            p.dateEndMidnight = end.date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + " 00:00:00";
            p.dateEndYear = end.date().year();
            p.dateEndWeek = MInterface::StatisticalWeek(end.date());
            periods.push_back(std::move(p));
        }
    }
    return periods.at(std::size_t(w));
}

// What the run's numbers depend on besides the survey rows, read in the state of the file the
// start read those rows in: the definition and its lists (when they are not those the run was
// prepared from, the start is made again), the Ibar and Pbar scenario lists and the answers of the
// gathering's saved queries. A list that could not be read fails where a step asks for it.
void EstimationRun::Impl::readWithTheRows() {
    const std::int32_t id = st.definition.EstimateID;
    Prepared now;
    readDefinition(id, now);
    now.numBoot = readNumBoot(id);
    if (now.definition.RecordCount() == 0) throw definitionRemoved("MAINCODE.ESTIMATE");
    if (!(now == prepared)) throw DefinitionChanged{};
    ibarModes = cpue::ReadAnswer<std::vector<TaggedValue>>::of([&] {
        const dao::Recordset rs =
            database.OpenRecordset(QStringLiteral("SELECT ObservationModeID FROM tblIbarScenarioDefinitions "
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

// The rows the start left out because a value did not read as it must, named by their keys: every
// one in the event log, at once (whatever becomes of the run), and the first few for the completion
// message, which says where the others are (more of them when the log could not be written). The
// rows are named in pieces among the pauses the program's reads leave other users, each row written
// to the log as it is named: a long list goes in entries of kLeftOutPerEntry rows, each saying which
// of them it names, so that what the run keeps of them does not grow with their number.
void EstimationRun::Impl::listLeftOutRows(std::int32_t estimateId) {
    const std::vector<cpue::UnreadableValue>& interviewRows = interviews->unreadable();
    const std::vector<cpue::UnreadableValue>& surveyRows = survey.unreadable();
    const std::size_t count = interviewRows.size() + surveyRows.size();
    leftOutCount = std::int64_t(count);
    leftOut.clear();
    leftOutListed.clear();
    if (count == 0) return;
    QString name;
    try {
        besideSaves([&] {
            name = database
                       .OpenRecordset(
                           QStringLiteral("SELECT Name FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"),
                           {estimateId})
                       .Fields(0)
                       .toString();
        });
    } catch (const AppError&) {
        // Named by its identifier alone.
    }
    const QStringList interviewKeys = cpue::SnapshotInterviewSource::keyColumns();
    cpue::UnreadableValueNames names(database);
    QStringList entry; // the rows of the log's entry under way
    std::size_t entryFirst = 0;
    bool logged = true;
    const auto writeEntry = [&] {
        if (entry.isEmpty()) return;
        if (logged) {
            const QString where = host.logInformation(texts::leftOutLogText(
                estimateId, name, std::int64_t(count), std::int64_t(entryFirst), entry));
            if (entryFirst == 0) leftOutListed = where;
            // A list the log holds only in part is not one to look for there.
            if (where.isEmpty()) {
                logged = false;
                leftOutListed.clear();
            }
        }
        entryFirst += std::size_t(entry.size());
        entry.clear();
    };
    std::size_t next = 0;
    while (next < count) {
        besideSaves([&] {
            // A piece of a few milliseconds, ended at once for a writer another connection holds or for
            // the program's other reads that wait (the file is then free between two rows).
            QElapsedTimer piece;
            piece.start();
            do {
                const bool ofInterviews = next < interviewRows.size();
                const cpue::UnreadableValue& value =
                    ofInterviews ? interviewRows[next] : surveyRows[next - interviewRows.size()];
                const QString text =
                    names.text(value, ofInterviews ? interviewKeys : SurveySnapshot::keyColumns(value.table));
                if (leftOut.size() < kLeftOutWithoutLog) leftOut << text;
                entry << text;
                ++next;
            } while (next < count && entry.size() < kLeftOutPerEntry && piece.elapsed() < kLeftOutPieceMs &&
                     !dao::detail::writerHolds(file) && !pauses.othersWait());
        });
        // The log is written outside the pieces.
        if (entry.size() >= kLeftOutPerEntry) writeEntry();
        host.yieldWhileWaiting();
    }
    writeEntry();
    if (!leftOutListed.isEmpty()) leftOut = leftOut.mid(0, kLeftOutNamed);
}

// The run writes only into a file whose check for damage has passed: it waits for the check, told,
// and one that others kept from finishing (another program that compacts the file now and then)
// is made again. When it cannot finish again, the user says whether to check once more, rather
// than lose the survey data read; false when the user stopped the run. Damage found ends the run.
bool EstimationRun::Impl::checkedForWriting() {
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

// The survey data of the run, read once, so that every table is seen as it stood at one
// moment: only the rows the run's periods can reach, and in pieces that let other users'
// saves in and the windows paint; what another program changed meanwhile is read again.
EstimationRun::Impl::StartRead EstimationRun::Impl::readSurvey() {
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
        const bool waitOn =
            box(texts::startWaitText(h.waitedMs, h.pauseMs), QString::fromLatin1(texts::kLockStopTitle),
                kRetryCancel, kRetryCancelExclamation) == kAnswerRetry;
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
        return StartRead::DefinitionChanged;
    } catch (const dao::SharedRead::Stopped&) {
        startRead = read.figures();
        host.setStatusText(QString::fromLatin1(texts::kStartCancelledStatus));
        endOfRun();
        return StartRead::Cancelled;
    }
    startRead = read.figures();
    if (told) host.setStatusText(QStringLiteral("Performing %1 independent catch estimates...").arg(total));
    interviews->finishRows();
    survey.finishRows();
    listLeftOutRows(st.definition.EstimateID);
    return StartRead::Read;
}

// The run's reads outside its start's shared read (whether the estimate has output, its definition and
// lists, its bootstrap option, the rows it left out) wait for other users' saves as the start does:
// each is a piece among the pauses the program's reads leave a waiting writer, waits for a lock only a
// moment, and is tried again between the saves of a colleague who keeps the file busy, the wait told
// and the user now and then asked whether to wait on (Cancel raises ReadCancelled). `read` is tried
// whole again, so it must only read.
void EstimationRun::Impl::besideSaves(const std::function<void()>& read) {
    QElapsedTimer waited;
    QElapsedTimer sinceAsked;
    bool told = false;
    for (;;) {
        {
            const ShortLockWait wait(database, workspace.lockTimeout(), runLockWait);
            const dao::detail::SharedPauses::Piece piece(pauses);
            try {
                read();
                break;
            } catch (const AppError& e) {
                if (!dao::err::isLock(e.number())) throw;
            }
        }
        if (!waited.isValid()) waited.start();
        // The writer in the way usually commits within milliseconds: the read is tried again once it
        // has, the windows painting meanwhile.
        QElapsedTimer writer;
        writer.start();
        while (dao::detail::writerHolds(file) && writer.elapsed() < kWriterMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        host.yieldWhileWaiting();
        if (!told && waited.elapsed() >= kTellAfterMs) {
            host.setStatusText(QString::fromLatin1(texts::kStartWaitStatus));
            told = true;
            sinceAsked.start();
        }
        if (told && sinceAsked.elapsed() >= options.startWait.count()) {
            if (box(texts::readWaitText(waited.elapsed()), QString::fromLatin1(texts::kLockStopTitle),
                    kRetryCancel, kRetryCancelExclamation) != kAnswerRetry)
                throw ReadCancelled{};
            sinceAsked.restart();
        }
    }
    // What the status said before the wait.
    if (told)
        host.setStatusText(total > 0
                               ? QStringLiteral("Performing %1 independent catch estimates...").arg(total)
                               : QString());
}

} // namespace vostra::engine
