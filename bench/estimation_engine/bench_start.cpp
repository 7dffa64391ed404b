// bench_start [FILE [ESTIMATE_ID]]
// bench_start --season FILE [INTERVIEWS]
// bench_start --big FILE [MB]
//
// The start of an estimation run on a big survey file: the read of the survey data the run needs
// (catch interviews, flights, 24-hour surveys, openings). FILE is copied first (its copy sits beside it
// and is removed at the end); without one, a survey file of 400 MB of catch interviews is made (the
// demo data and some 1.2 million catch rows of later years). ESTIMATE_ID is 1 unless told (the demo's
// weekly estimate). With --season, FILE is a synthetic season (made first when it does not exist, with
// INTERVIEWS interviews per management unit, gear type and week, 1255 unless told: some 2.35 million
// catch rows and 800 MB), and the estimate is its hierarchical one over the whole season, which reaches
// every row. With --big, FILE is a file of the first kind made first when it does not exist, of MB
// megabytes (1400 unless told: some 4.1 million catch rows), and the estimate is the demo's weekly one.
//
// The file is held open by the benchmark, its check for damage done first, so that each start is
// measured alone; with --fresh (anywhere among the arguments) each run opens the file afresh, as a
// user who runs an estimate right after opening it, and the open's check reads beside the start.
//
// Prints, each beside the same read done the former way (every row of the estimate's gear types and
// species in one read transaction):
//   - the rows the start keeps;
//   - the start with the file not in the system's cache, and with it cached (median of 5), against a
//     plain read of the rows the run uses (one SELECT per table with the steps' own conditions, in one
//     read transaction): the ratio is the start's cost beside the least any read of those rows costs;
//   - the longest stretch of the start without a yield to the window system (the window paints);
//   - the peak resident memory of a whole run (its start and one replicate), pages of files included,
//     beside the figure of the build that read the survey file through a memory map;
//   - five runs beside another program that saves a catch interview every 200 ms, and five beside one
//     that saves every 10 ms, each with a 2 s lock wait: how many of its saves begun while a start read
//     got in and their longest wait, how the start read (passes, pieces ended for the other program,
//     windows read again, pages checked, how long it waited for a pause in the saves), the longest the
//     start held the other program, with the load average beside it, and the saves begun while the runs
//     went on (the output the benchmark deletes between two runs holds the file as long as that takes);
//     how much of each start read beside the file's check (each run opens the file anew, and its check
//     reads in the background), and the longest the program's reads together kept a writer waiting once
//     one was seen; then the former start five times beside the first;
//   - the load average before and after.

#include "EstimationRun.h"
#include "QuietHost.h"
#include "SeasonBuilder.h"
#include "SnapshotInterviewSource.h"
#include "SurveyFile.h"
#include "SurveySnapshot.h"
#include "dao/DBEngine.h"
#include "dao/SqliteConnection.h"
#include "dao/check/FileCheck.h"
#include "dao/reads/SharedPauses.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vostra::engine;

namespace {

QTextStream out(stdout);

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Drops the file's pages from the system's cache, as after a restart. No connection is open on it.
void evict(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The times the run yielded to the window system, from the moment it said it begins.
class StartHost : public QuietHost {
public:
    void setStatusText(const QString& text) override {
        // The run says it again once a start held up by other programs' saves has read: the run began
        // when it first said so.
        if (!text.startsWith(QLatin1String("Performing")) || m_since.isValid()) return;
        m_since.start();
        began = monotonicNs();
    }
    qint64 began = 0; // when the run began, on the clock every process shares
    // Whether the file's check still reads in the background, and until when it was seen to.
    std::function<bool()> checking;
    qint64 checkedUntilNs = 0;
    void yieldToEvents() override {
        if (!m_since.isValid()) return;
        m_yields.push_back(m_since.nsecsElapsed());
        if (checking && checking()) checkedUntilNs = m_yields.back();
    }
    void yieldWhileWaiting() override { yieldToEvents(); }
    // The last box the run showed, and its title: what it ended with.
    QString lastBox, lastTitle;
    int showMessage(const QString& prompt, const QString& title, int buttonSet, int style) override {
        lastBox = prompt;
        lastTitle = title;
        return QuietHost::showMessage(prompt, title, buttonSet, style);
    }
    // The longest stretch without a yield in the first `ms` after the run began.
    double longestGapMs(double ms) const {
        qint64 last = 0;
        double longest = 0.0;
        for (qint64 at : m_yields) {
            if (at > ms * 1e6) break;
            longest = std::max(longest, double(at - last) / 1e6);
            last = at;
        }
        return std::max(longest, ms - double(last) / 1e6);
    }

private:
    QElapsedTimer m_since;
    std::vector<qint64> m_yields;
};

// What a run of the estimate leaves, so that it can run again.
void clearOutput(const QString& path, std::int32_t estimateId) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    // Beside a program that saves without a pause the delete may be refused (its start, or a statement
    // that must spill the cache): it is tried whole until it is in.
    for (bool in = false; !in;) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) continue;
        in = true;
        for (const char* table :
             {"tblOUTPUT_Cpue", "tblOUTPUTCpueSE", "tblOUTPUT_Ibar", "tblOUTPUTIbarSE", "tblOUTPUT_Pbar",
              "tblOUTPUTPbarSE", "tblOUTPUT_CATCH", "tblOUTPUT_SpecialCasesToReview", "tblEstimateRunStatus",
              "tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary", "tblOUTPUT_CatchTotals"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, (QByteArray("DELETE FROM ") + table + " WHERE EstimateID = ?").constData(),
                               -1, &st, nullptr);
            sqlite3_bind_int(st, 1, estimateId);
            in = in && sqlite3_step(st) == SQLITE_DONE;
            sqlite3_finalize(st);
        }
        while (in && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            ;
        if (!in) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

struct Start {
    RunOutcome outcome = RunOutcome::NotStarted;
    QString load; // the load average when the run ended
    dao::SharedRead::Figures read;
    double longestGapMs = 0.0;
    qint64 began = 0, ended = 0; // the read, on the clock every process shares
    qint64 runEnded = 0;         // the run
    qint64 called = 0;           // when ESTIMATE was called
    double checkedShare = 0.0;   // the share of the start's read while the file's check still read
    // What the program's reads of the file together (the check's and the start's) kept a writer
    // waiting, once one was seen.
    dao::detail::SharedPauses::Figures pauses;
    QString endedWith; // the last box the run showed (its title first)
};

// The whole run; the start's figures.
Start newStart(const QString& path, std::int32_t estimateId) {
    Start s;
    try {
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        const dao::detail::SharedPauses pauses(db.connection()->handle());
        StartHost host;
        host.checking = [&db] { return db.connection()->checkRunning(); };
        RunOptions options;
        // A start that other programs' saves hold up waits a minute before its question (answered Cancel).
        options.startWait = std::chrono::seconds(60);
        // The start is what is measured: one replicate of the rest will do.
        options.replicateLimit = 1;
        EstimationRun run(ws, db, host, options);
        s.called = monotonicNs();
        s.outcome = run.ESTIMATE(estimateId);
        s.runEnded = monotonicNs();
        s.load = loadAverage();
        s.read = run.startRead();
        s.longestGapMs = host.longestGapMs(double(s.read.milliseconds));
        s.began = host.began;
        s.ended = host.began + (s.read.milliseconds + 5) * 1000000;
        s.checkedShare = std::min(1.0, double(host.checkedUntilNs) / 1e6 /
                                           double(std::max<qint64>(1, s.read.milliseconds)));
        s.pauses = pauses.figures();
        s.endedWith =
            host.lastBox.isEmpty() ? QString() : QStringLiteral("[%1] %2").arg(host.lastTitle, host.lastBox);
        db.Close();
    } catch (const AppError& e) {
        // (A file opened beside a program that saves without a pause may stay locked for longer than
        // the open waits.)
        out << "  a run ended with error " << e.number() << ": " << e.description() << Qt::endl;
        s = Start{};
        s.outcome = RunOutcome::Failed;
        s.endedWith = QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
    }
    clearOutput(path, estimateId);
    return s;
}

// The program's resident memory in MB as the system tells it: the whole (`field` VmRSS), its peak
// (VmHWM), or its pages of files (RssFile), a memory map of the survey file among them.
double residentMb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1.0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1.0;
}

// The peak resident memory of one whole run of the estimate (its start and one replicate), file pages
// included, beside the figure of the build that read the survey file through a memory map.
void printRunMemory(const QString& path, std::int32_t estimateId) {
    // The peak begins again from what is resident now.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const double before = residentMb("VmRSS:");
    std::atomic<bool> done{false};
    double mostFile = 0.0;
    // Pages of files come and go with the system's cache; looked at every few milliseconds.
    std::thread look([&] {
        while (!done.load()) {
            mostFile = std::max(mostFile, residentMb("RssFile:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const Start s = newStart(path, estimateId);
    done = true;
    look.join();
    const double peak = residentMb("VmHWM:");
    // The former figure: this benchmark on the build before plain reads, on the file --big makes (4.1 M
    // catch rows, 1.4 GB), estimate 1, the file in the system's cache.
    out << QStringLiteral(
               "peak resident memory of a whole run (its start and one replicate): %1 MB, file pages "
               "included (%2 MB resident before it, file pages at most %3 MB)%4; the build that read "
               "the file through a memory map: 923 MB (18 MB before it, file pages at most 914 MB) for "
               "estimate 1 of the 4.1 M-row file of --big")
               .arg(peak, 0, 'f', 0)
               .arg(before, 0, 'f', 0)
               .arg(mostFile, 0, 'f', 0)
               .arg(QString::fromLatin1(reset ? ""
                                              : " (the peak could not be set back: it is the process's)") +
                    QString::fromLatin1(s.outcome == RunOutcome::Completed ? ""
                                                                           : ", the run did NOT complete"))
        << Qt::endl;
}

// The estimate's lists and periods, as the run prepares them.
struct Estimate {
    std::vector<std::int32_t> gear, species;
    std::vector<WeekYear> weeks; // the weeks asked (the first alone over the whole period)
    bool wholePeriod = false;
    QString dateEnd, dateEndMidnight;
    int dateEndYear = 0;
};

Estimate estimateOf(const QString& path, std::int32_t estimateId) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    QuietHost host;
    EstimationRun run(ws, db, host);
    run.Initialize(estimateId);
    const EngineState& st = run.state();
    Estimate e;
    e.gear = st.gear;
    e.species = st.species;
    e.wholePeriod = !st.definition.WeeklyEstimates.toBool();
    for (std::int32_t w = 0; w < (e.wholePeriod ? 1 : st.m_iNumWeeks); ++w)
        e.weeks.push_back(st.m_aWeeks.at(std::size_t(w)));
    e.dateEnd = QString::fromLatin1(st.definition.DateEndText);
    e.dateEndMidnight = st.definition.DateEnd.date().toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    e.dateEndYear = st.definition.DateEnd.date().year();
    return e;
}

// The former start: every row of the gear types and species, in one read transaction.
double formerStart(const QString& path, const Estimate& e, std::size_t& rows) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    QElapsedTimer clock;
    clock.start();
    ws.BeginTrans();
    vostra::cpue::SnapshotInterviewSource interviews(db, e.gear, e.species);
    SurveySnapshot survey;
    survey.load(db, e.gear, e.species);
    ws.CommitTrans();
    rows = interviews.rowCount();
    return double(clock.nsecsElapsed()) / 1e6;
}

QString list(const std::vector<std::int32_t>& ids) {
    QStringList parts;
    for (std::int32_t id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// A plain read of the rows the run uses: one SELECT per table with the steps' own conditions for the
// run's periods, in one read transaction. Answers the time; `rows` the rows read.
double plainRead(const QString& path, const Estimate& e, qint64& rows) {
    const QString gear = list(e.gear), species = list(e.species);
    QStringList pairs;
    for (const WeekYear& w : e.weeks)
        pairs << QStringLiteral("(%1, %2)").arg(w.Year).arg(w.Week);
    const QString weekly = QStringLiteral(" IN (VALUES %1)").arg(pairs.join(QStringLiteral(", ")));
    const WeekYear first = e.weeks.front();
    const auto period = [&](const QString& date, const QString& end) {
        if (!e.wholePeriod)
            return QStringLiteral("(CAST(strftime('%Y', %1) AS INTEGER), Week)").arg(date) + weekly;
        return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER) >= %2 AND Week >= %3 AND %1 <= '%4'")
            .arg(date)
            .arg(first.Year)
            .arg(first.Week)
            .arg(end);
    };
    const QStringList queries{
        QStringLiteral("SELECT ManagementUnitID, Catch, UnitsOfGear, ObservationModeID, "
                       "CAST(strftime('%s', FishingEndTime) AS INTEGER) / 60 - CAST(strftime('%s', "
                       "FishingStartTime) AS INTEGER) / 60, GearTypeID, SpeciesID, Week, FishingStartTime "
                       "FROM tblCatchSurveys WHERE GearTypeID IN (%1) AND SpeciesID IN (%2) AND %3")
            .arg(gear, species, period(QStringLiteral("FishingStartTime"), e.dateEnd)),
        QStringLiteral(
            "SELECT ManagementUnitID, GearTypeID, ObservationModeID, Week, TimeMUEntered, GearCount, "
            "date(TimeMUEntered) FROM tblGearCount WHERE GearActivityID = 1 AND GearTypeID IN (%1) "
            "AND %2")
            .arg(gear, period(QStringLiteral("TimeMUEntered"), e.dateEnd)),
        QStringLiteral(
            "SELECT AccessSiteID, GearTypeID, TimeBlockID, Week, SurveyStartDate, ObserverGearCount "
            "FROM tblEffortProfiles WHERE GearActivityID = 1 AND ObservationModeID = 6 AND "
            "GearTypeID IN (%1) AND %2")
            .arg(gear, period(QStringLiteral("SurveyStartDate"), e.dateEndMidnight)),
        QStringLiteral("SELECT ManagementUnitID, GearTypeID, SpeciesID, Year, Week, NumberDaysOpen FROM "
                       "tblAreaOpenings WHERE GearTypeID IN (%1) AND SpeciesID IN (%2) AND %3")
            .arg(gear, species,
                 e.wholePeriod ? QStringLiteral("Year BETWEEN %1 AND %2 AND Week >= %3")
                                     .arg(first.Year)
                                     .arg(e.dateEndYear)
                                     .arg(first.Week)
                               : QStringLiteral("(Year, Week)") + weekly)};
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer clock;
    clock.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    rows = 0;
    for (const QString& sql : queries) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            out << "  plain read: " << sqlite3_errmsg(db) << Qt::endl;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(st);
    }
    while (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        ;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

// Another program that saves every `everyMs` with a 2 s lock wait, as a user's window does, until a line
// arrives on its input; then it tells when each save began and ended, on the clock every process
// shares, and whether it got in.
class Colleague {
public:
    struct Save {
        qint64 began = 0, ended = 0;
        bool in = false;
        double waitMs() const { return double(ended - began) / 1e6; }
    };
    static constexpr const char* kArgument = "--colleague";

    Colleague(const QString& path, const QString& save, int everyMs) {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kArgument), path, save, QString::number(everyMs)});
        if (!m_process.waitForStarted(10000)) throw std::runtime_error("the saving program did not start");
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                throw std::runtime_error("the saving program did not answer");
        m_process.readLine();
    }
    ~Colleague() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    std::vector<Save> stop() {
        m_process.write("stop\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
        std::vector<Save> saves;
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() == 3)
                saves.push_back({parts[0].toLongLong(), parts[1].toLongLong(), parts[2] == "1"});
        }
        return saves;
    }

    static int run(const QString& path, const QString& save, int everyMs) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            return 1;
        sqlite3_busy_timeout(db, 2000);
        std::printf("ready\n");
        std::fflush(stdout);
        std::vector<Save> saves;
        const QByteArray sql = "BEGIN IMMEDIATE; " + save.toUtf8() + "; COMMIT";
        qint64 next = monotonicNs();
        for (;;) {
            const qint64 wait = std::max<qint64>(0, (next - monotonicNs()) / 1000000);
            pollfd in{STDIN_FILENO, POLLIN, 0};
            if (::poll(&in, 1, int(wait)) > 0) break;
            next += qint64(everyMs) * 1000000;
            Save s;
            s.began = monotonicNs();
            s.in = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            if (!s.in) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            s.ended = monotonicNs();
            saves.push_back(s);
            if (s.ended > next) next = s.ended;
        }
        sqlite3_close(db);
        for (const Save& s : saves)
            std::printf("%lld %lld %d\n", (long long)s.began, (long long)s.ended, s.in ? 1 : 0);
        std::fflush(stdout);
        return 0;
    }

private:
    QProcess m_process;
};

// How many saves got in and the longest wait, of those begun in one of the stretches.
QString savesText(const std::vector<Colleague::Save>& saves,
                  const std::vector<std::pair<qint64, qint64>>& during) {
    int in = 0, all = 0;
    double longest = 0.0;
    for (const Colleague::Save& s : saves) {
        bool counts = false;
        for (const auto& [from, to] : during)
            counts = counts || (s.began >= from && s.began < to);
        if (!counts) continue;
        ++all;
        if (s.in) ++in;
        longest = std::max(longest, s.waitMs());
    }
    return QStringLiteral("%1 of %2 saves got in, longest wait %3 s")
        .arg(in)
        .arg(all)
        .arg(longest / 1000.0, 0, 'f', 2);
}

// The other program's save: a catch interview of a later year, one the estimate cannot reach.
const QString kSave = QStringLiteral(
    "INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, "
    "FishingEndTime, PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, "
    "UnitsOfGear, "
    "NumberWithClips) SELECT 1, 1, d, d, d, 1, 1, 1, 1, 3, 0, 1, 0 FROM (SELECT datetime('2031-01-01', '+' "
    "|| (abs(random()) % 300000000) || ' seconds') AS d)");

QString outcomeName(RunOutcome outcome) {
    switch (outcome) {
    case RunOutcome::Completed:
        return QStringLiteral("completed");
    case RunOutcome::Halted:
        return QStringLiteral("halted");
    case RunOutcome::Failed:
        return QStringLiteral("failed");
    case RunOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case RunOutcome::NotStarted:
        break;
    }
    return QStringLiteral("not started");
}

// Each run beside the colleague, with what it ended with: its outcome, how long the run took and the
// last box it showed (a halt's or a fault's message, the question it was answered Cancel to).
void printRunEndings(int every, const std::vector<Start>& besides) {
    out << QStringLiteral("  the runs beside the program saving every %1 ms, and what each ended with:")
               .arg(every)
        << Qt::endl;
    for (std::size_t r = 0; r < besides.size(); ++r) {
        const Start& s = besides[r];
        const qint64 ms = s.called > 0 && s.runEnded > s.called ? (s.runEnded - s.called) / 1000000 : -1;
        out << QStringLiteral("    run %1: %2 after %3 s (load %4): %5")
                   .arg(r + 1)
                   .arg(outcomeName(s.outcome))
                   .arg(ms < 0 ? QStringLiteral("?") : QString::number(double(ms) / 1000.0, 'f', 1))
                   .arg(s.load.isEmpty() ? QStringLiteral("?") : s.load)
                   .arg(s.endedWith.isEmpty() ? QStringLiteral("(no box)") : s.endedWith.left(400))
            << Qt::endl;
    }
}

QString figure(double ms) {
    return QString::number(ms / 1000.0, 'f', 3) + QStringLiteral(" s");
}

int benchmark(const QString& given, std::int32_t estimateId, bool fresh) {
    if (estimateId < 0) estimateId = seasonbuild::kWholePeriodRatioOfMeansId;
    const QString before = loadAverage();
    QTemporaryDir dir(given.isEmpty()
                          ? QDir::tempPath() + QStringLiteral("/bench_start-XXXXXX")
                          : QFileInfo(given).absolutePath() + QStringLiteral("/bench_start-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("survey.db3"));
    if (given.isEmpty()) {
        out << "making a survey file of 400 MB ..." << Qt::endl;
        SurveyFile::make(path, 400LL * 1024 * 1024);
    } else if (!QFile::copy(given, path)) {
        out << "cannot copy " << given << Qt::endl;
        return 1;
    }
    // The file stays open here throughout, its check for damage done first: each run's open finds the
    // check made, and the start is measured without the check reading beside it.
    dao::Workspace holder = dao::DBEngine::CreateWorkspace();
    dao::Database held;
    if (!fresh) {
        held = holder.OpenDatabase(path);
        QElapsedTimer checking;
        checking.start();
        dao::detail::FileCheck::of(path, true)->wait();
        out << QStringLiteral("the file's check for damage took %1 s after its open; the file stays open")
                   .arg(double(checking.elapsed()) / 1000.0, 0, 'f', 1)
            << Qt::endl;
    } else {
        out << "each run opens the file afresh: the open's check for damage reads beside the start"
            << Qt::endl;
    }
    const Estimate e = estimateOf(path, estimateId);
    qint64 catchRows = 0;
    {
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        catchRows = ws.OpenDatabase(path)
                        .OpenRecordset(QStringLiteral("SELECT count(*) FROM tblCatchSurveys"))
                        .Fields(0)
                        .toLongLong();
    }
    out << QStringLiteral("survey file of %1 MB, %2 catch rows; estimate %3: %4, %5 week(s) from week %6 of "
                          "%7, gear types %8, species %9")
               .arg(double(QFileInfo(path).size()) / (1024 * 1024), 0, 'f', 1)
               .arg(catchRows)
               .arg(estimateId)
               .arg(QString::fromLatin1(e.wholePeriod ? "whole period" : "weekly"))
               .arg(e.weeks.size())
               .arg(e.weeks.front().Week)
               .arg(e.weeks.front().Year)
               .arg(list(e.gear), list(e.species))
        << Qt::endl;

    // First, while the process holds little else.
    printRunMemory(path, estimateId);

    // Not cached.
    evict(path);
    const Start cold = newStart(path, estimateId);
    evict(path);
    std::size_t formerRows = 0;
    const double formerCold = formerStart(path, e, formerRows);
    out << QStringLiteral("not cached: the start %1 (%2 passes, %3 rows read, longest stretch without a "
                          "yield %4 ms); the former start %5")
               .arg(figure(double(cold.read.milliseconds)))
               .arg(cold.read.passes)
               .arg(cold.read.rows)
               .arg(cold.longestGapMs, 0, 'f', 0)
               .arg(figure(formerCold))
        << Qt::endl;

    // Cached.
    std::vector<double> starts, gaps, formers, plains;
    Start last;
    for (int i = 0; i < 5; ++i) {
        last = newStart(path, estimateId);
        starts.push_back(double(last.read.milliseconds));
        gaps.push_back(last.longestGapMs);
        formers.push_back(formerStart(path, e, formerRows));
        qint64 plainRows = 0;
        plains.push_back(plainRead(path, e, plainRows));
        if (i == 0) out << "rows the run uses (plain read): " << plainRows << Qt::endl;
    }
    out << QStringLiteral("rows read by the start: %1 (the former start kept %2 catch rows)")
               .arg(last.read.rows)
               .arg(formerRows)
        << Qt::endl;
    out << QStringLiteral("cached, median of 5: the start %1, the former start %2, a plain read of the rows "
                          "the run uses %3: the start is %4 times the plain read (the former start %5 times)")
               .arg(figure(median(starts)), figure(median(formers)), figure(median(plains)))
               .arg(median(starts) / median(plains), 0, 'f', 2)
               .arg(median(formers) / median(plains), 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("longest stretch of the start without a yield to the windows: %1 ms (median of 5 "
                          "starts), the former start holds the window for the whole read")
               .arg(median(gaps), 0, 'f', 0)
        << Qt::endl;

    // Beside another program that saves every 200 ms, then every 10 ms.
    const double alone = median(starts);
    for (const int every : {200, 10}) {
        Colleague colleague(path, kSave, every);
        std::vector<double> shared;
        std::vector<std::pair<qint64, qint64>> starts, runs;
        int passes = 0, aside = 0;
        qint64 hold = 0, again = 0, pages = 0, heldUp = 0, together = 0;
        std::vector<double> checked;
        QString holdLoad;
        bool completed = true;
        std::vector<Start> besides;
        for (int i = 0; i < 5; ++i) {
            const Start s = newStart(path, estimateId);
            besides.push_back(s);
            completed = completed && s.outcome == RunOutcome::Completed;
            shared.push_back(double(s.read.milliseconds));
            starts.emplace_back(s.began, s.ended);
            runs.emplace_back(s.began, s.runEnded);
            passes = std::max(passes, s.read.passes);
            aside += s.read.steppedAside;
            again += s.read.readAgain;
            pages = std::max(pages, s.read.pagesChecked);
            heldUp = std::max(heldUp, s.read.heldUpMs);
            checked.push_back(s.checkedShare);
            together = std::max(together, s.pauses.longestHoldMs);
            if (s.read.longestHoldMs >= hold) {
                hold = s.read.longestHoldMs;
                holdLoad = s.load;
            }
        }
        const std::vector<Colleague::Save> saves = colleague.stop();
        // Where each refused save fell: from the run's start, against the time its start read took.
        QStringList refused;
        for (const Colleague::Save& save : saves) {
            if (save.in) continue;
            for (std::size_t r = 0; r < runs.size(); ++r)
                if (save.began >= runs[r].first && save.began < runs[r].second)
                    refused << QStringLiteral("run %1: began %2 ms in, waited %3 ms (its start read %4 ms)")
                                   .arg(r + 1)
                                   .arg((save.began - runs[r].first) / 1000000)
                                   .arg(save.waitMs(), 0, 'f', 0)
                                   .arg(qint64(shared[r]));
        }
        std::sort(shared.begin(), shared.end());
        out << QStringLiteral(
                   "beside a program saving every %1 ms (2 s wait), 5 runs: of the saves begun while a start "
                   "read %2; the start %3 (median; %13 times the start alone; slowest %14), at most %4 "
                   "passes, %5 pieces ended for the saves, %6 windows read again, at most %7 pages checked, "
                   "held up by the saves at most %8 s; the start's longest hold of the other program %9 ms "
                   "(load %10); of the saves begun while a run went on %11; runs %12")
                   .arg(every)
                   .arg(savesText(saves, starts), figure(median(shared)))
                   .arg(passes)
                   .arg(aside)
                   .arg(again)
                   .arg(pages)
                   .arg(double(heldUp) / 1000.0, 0, 'f', 1)
                   .arg(hold)
                   .arg(holdLoad, savesText(saves, runs),
                        QString::fromLatin1(completed ? "completed" : "NOT COMPLETED"))
                   .arg(median(shared) / alone, 0, 'f', 2)
                   .arg(figure(shared.back()))
            << Qt::endl;
        if (!refused.isEmpty()) out << "  refused saves: " << refused.join(QStringLiteral("; ")) << Qt::endl;
        printRunEndings(every, besides);
        out << QStringLiteral(
                   "  the file's check (begun at each open) still read for %1 % of the start's read "
                   "(median of 5); the program's reads together held a writer they saw at most %2 ms")
                   .arg(100.0 * median(checked), 0, 'f', 0)
                   .arg(together)
            << Qt::endl;
    }
    {
        Colleague colleague(path, kSave, 200);
        std::vector<double> former;
        std::vector<std::pair<qint64, qint64>> during;
        for (int i = 0; i < 5; ++i) {
            const qint64 began = monotonicNs();
            former.push_back(formerStart(path, e, formerRows));
            during.emplace_back(began, monotonicNs());
        }
        const std::vector<Colleague::Save> saves = colleague.stop();
        out << QStringLiteral(
                   "the former start beside it, 5 times: of the saves begun while it read %1; the start %2 "
                   "(median)")
                   .arg(savesText(saves, during), figure(median(former)))
            << Qt::endl;
    }
    out << "load average before: " << before << ", after: " << loadAverage() << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool fresh = args.removeAll(QStringLiteral("--fresh")) > 0;
    if (args.size() == 5 && args[1] == QLatin1String(Colleague::kArgument))
        return Colleague::run(args[2], args[3], args[4].toInt());
    const bool season = args.size() > 2 && args[1] == QLatin1String("--season");
    const bool big = args.size() > 2 && args[1] == QLatin1String("--big");
    if (args.size() > (season || big ? 4 : 3) ||
        (args.size() == 2 && (args[1] == QLatin1String("--season") || args[1] == QLatin1String("--big")))) {
        out << "usage: bench_start [--fresh] [FILE [ESTIMATE_ID]] | --season FILE [INTERVIEWS] | --big FILE "
               "[MB]"
            << Qt::endl;
        return 2;
    }
    try {
        if (big) {
            if (!QFileInfo::exists(args[2])) {
                const qint64 mb = args.size() > 3 ? args[3].toLongLong() : 1400;
                out << "making a survey file of " << mb << " MB in " << args[2] << " ..." << Qt::endl;
                SurveyFile::make(args[2], mb * 1024 * 1024);
            }
            return benchmark(args[2], 1, fresh);
        }
        if (season) {
            if (!QFileInfo::exists(args[2])) {
                seasonbuild::SeasonShape shape;
                shape.interviews = args.size() > 3 ? args[3].toInt() : 1255;
                out << "making a season of " << shape.interviews
                    << " interviews per unit, gear type and week in " << args[2] << " ..." << Qt::endl;
                seasonbuild::buildSeason(args[2], shape);
            }
            return benchmark(args[2], -1, fresh);
        }
        return benchmark(args.value(1), args.size() > 2 ? args[2].toInt() : 1, fresh);
    } catch (const AppError& e) {
        out << "error " << e.number() << ": " << e.description() << Qt::endl;
    } catch (const std::exception& e) {
        out << "error: " << e.what() << Qt::endl;
    }
    return 1;
}
