// The survey rows a run leaves out (a value that does not read as it must), as a real run names them for
// the event log at the end of its start: how long that takes, what it costs the program's memory, and
// what it leaves another program that saves every 200 ms (LockProbe.h) while the file's check, begun at
// the open, still reads beside it.
//
//   bench_left_out FILE [ROWS [CHARACTERS]]
//       FILE: the survey file, made first when it does not exist: the demo survey with ROWS catch
//       interviews (1,000,000 unless told) of the demo estimate's week whose Week holds a text of
//       CHARACTERS characters (1,000 unless told), which the run leaves out. The file is copied first
//       (beside it) and the copy removed at the end.
//
// Prints, for a run of the demo estimate (one replicate) on the file held open with its check done, and
// for one that opens the file afresh beside the other program:
//   - how long the run took, the rows it left out and the entries of the event log that name them;
//   - the peak resident memory of the program during the run, against what it held before, and of it the
//     program's own memory and the pages of the survey file it maps;
//   - beside the other program: its saves that got in and were refused, the longest wait, and how long
//     the program's reads together kept a writer that they saw waiting.

#include "EstimationRun.h"
#include "LockProbe.h"
#include "QuietHost.h"
#include "SurveySchema.h"
#include "dao/DBEngine.h"
#include "dao/SqliteConnection.h"
#include "dao/check/FileCheck.h"
#include "dao/reads/SharedPauses.h"
#include "system/EventLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <sqlite3.h>
#include <thread>

using namespace vostra::engine;

namespace {

QTextStream out(stdout);

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// A figure of /proc/self/status in megabytes (VmRSS, VmHWM).
double statusMegabytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1.0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1.0;
}

// The most of the program's own memory (RssAnon) and of the files it maps (RssFile) that were resident
// while it ran, looked at every 20 ms.
class MemoryWatch {
public:
    MemoryWatch()
        : m_thread([this] {
              while (!m_stop.load()) {
                  m_anon = std::max(m_anon.load(), statusMegabytes("RssAnon:"));
                  m_file = std::max(m_file.load(), statusMegabytes("RssFile:"));
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~MemoryWatch() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    double anon() const { return m_anon.load(); }
    double file() const { return m_file.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_anon{0.0}, m_file{0.0};
    std::thread m_thread;
};

// The peak resident memory starts again from what the program holds now.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The run's host: the event log is a file of its own, each entry counted.
class LoggingHost : public QuietHost {
public:
    int entries = 0;
    void logError(const QString& message) override { QuietHost::logError(message.left(300)); }
    QString logInformation(const QString& message) override {
        ++entries;
        return EventLog::report(EventLog::Information, QStringLiteral("Vostra"), 1, message)
                   ? EventLog::filePath()
                   : QString();
    }
    int showMessage(const QString& prompt, const QString& title, int buttonSet, int style) override {
        return QuietHost::showMessage(prompt.left(400), title, buttonSet, style);
    }
};

// The demo survey with `rows` interviews of the demo estimate's unit, gear type, species and week whose
// Week holds a text of `characters` characters.
void makeFile(const QString& path, int rows, int characters) {
    SurveySchema::createDemoDatabase(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Keys that differ in their start (within a week of six days) and end times; the episodes they would
    // belong to are not needed by the run.
    const QByteArray sql =
        QStringLiteral(
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
            "INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, "
            "FishingEndTime, PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, "
            "UnitsOfGear, NumberWithClips) "
            "SELECT (SELECT ManagementUnitID FROM tblAreasInterestDefinitions WHERE EstimateID = 1 LIMIT 1), "
            "1, "
            "datetime('2008-07-08 00:00:00', '+' || (i % 500000) || ' seconds', '+' || (i / 500000) || ' "
            "seconds', '+2 hours'), datetime('2008-07-08 00:00:00', '+' || (i % 500000) || ' seconds'), "
            "datetime('2008-07-08 00:00:00', '+' || (i % 500000) || ' seconds', '+' || (i / 500000) || ' "
            "seconds', '+2 hours'), 1, 1, substr(printf('%d', i) || replace(hex(zeroblob(%2)), '00', 'ww'), "
            "1, "
            "%2), 1, 2, 0, 1, 0 FROM n; COMMIT;")
            .arg(rows)
            .arg(characters)
            .toUtf8();
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        out << "cannot make the file: " << error << Qt::endl;
        sqlite3_free(error);
    }
    sqlite3_close(db);
}

struct Run {
    RunOutcome outcome = RunOutcome::NotStarted;
    double seconds = 0.0;
    double before = 0.0, peak = 0.0; // resident memory, MB
    double anonBefore = 0.0, anonPeak = 0.0, filePeak = 0.0;
    int entries = 0;
    dao::detail::SharedPauses::Figures pauses;
    bool checkReadBeside = false;
};

Run runEstimate(const QString& path, const QString& log) {
    Run r;
    EventLog::setFilePath(log);
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    const dao::detail::SharedPauses pauses(db.connection()->handle());
    LoggingHost host;
    RunOptions options;
    options.replicateLimit = 1;
    EstimationRun run(ws, db, host, options);
    r.checkReadBeside = db.connection()->checkRunning();
    r.before = statusMegabytes("VmRSS:");
    r.anonBefore = statusMegabytes("RssAnon:");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    {
        MemoryWatch watch;
        r.outcome = run.ESTIMATE(1);
        watch.stop();
        r.anonPeak = watch.anon();
        r.filePeak = watch.file();
    }
    r.seconds = double(clock.nsecsElapsed()) / 1e9;
    r.peak = statusMegabytes("VmHWM:");
    r.entries = host.entries;
    r.pauses = pauses.figures();
    db.Close();
    return r;
}

void clearOutput(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 60000);
    for (const char* table :
         {"tblOUTPUT_Cpue", "tblOUTPUTCpueSE", "tblOUTPUT_Ibar", "tblOUTPUTIbarSE", "tblOUTPUT_Pbar",
          "tblOUTPUTPbarSE", "tblOUTPUT_CATCH", "tblOUTPUT_SpecialCasesToReview", "tblEstimateRunStatus",
          "tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary", "tblOUTPUT_CatchTotals"})
        sqlite3_exec(db, (QByteArray("DELETE FROM ") + table + " WHERE EstimateID = 1").constData(), nullptr,
                     nullptr, nullptr);
    sqlite3_close(db);
}

QString runText(const Run& r) {
    return QStringLiteral("%1 in %2 s, %3 entries of the event log; resident memory %4 MB before the run, at "
                          "most %5 MB during it: the program's own %6 MB before, at most %7 MB, and of the "
                          "survey file it maps at most %8 MB")
        .arg(QString::fromLatin1(r.outcome == RunOutcome::Completed ? "completed" : "NOT COMPLETED"))
        .arg(r.seconds, 0, 'f', 1)
        .arg(r.entries)
        .arg(r.before, 0, 'f', 0)
        .arg(r.peak, 0, 'f', 0)
        .arg(r.anonBefore, 0, 'f', 0)
        .arg(r.anonPeak, 0, 'f', 0)
        .arg(r.filePeak, 0, 'f', 0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String(lockprobe::kArgument))
        return lockprobe::runChild(args[2], args.value(3));
    if (args.size() < 2) {
        out << "usage: bench_left_out FILE [ROWS [CHARACTERS]]" << Qt::endl;
        return 2;
    }
    const QString given = args[1];
    const int rows = args.size() > 2 ? args[2].toInt() : 1000000;
    const int characters = args.size() > 3 ? args[3].toInt() : 1000;
    if (!QFileInfo::exists(given)) {
        out << "making a survey file with " << rows << " interviews left out (" << characters
            << " characters each) in " << given << " ..." << Qt::endl;
        makeFile(given, rows, characters);
    }
    QTemporaryDir dir(QFileInfo(given).absolutePath() + QStringLiteral("/bench_left_out-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("survey.db3"));
    if (!QFile::copy(given, path)) {
        out << "cannot copy " << given << Qt::endl;
        return 1;
    }
    out << QStringLiteral("survey file of %1 MB; load %2")
               .arg(double(QFileInfo(path).size()) / (1024 * 1024), 0, 'f', 0)
               .arg(loadAverage())
        << Qt::endl;
    try {
        {
            // Alone: the file held open, its check done first.
            dao::Workspace holder = dao::DBEngine::CreateWorkspace();
            dao::Database held = holder.OpenDatabase(path);
            dao::detail::FileCheck::of(path, true)->wait();
            const Run alone = runEstimate(path, dir.filePath(QStringLiteral("alone.log")));
            out << "alone: " << runText(alone) << Qt::endl;
            held.Close();
        }
        clearOutput(path);
        // Opened afresh beside the other program: the open's check reads beside the run.
        std::optional<lockprobe::Prober> prober(std::in_place, path);
        const Run beside = runEstimate(path, dir.filePath(QStringLiteral("beside.log")));
        const lockprobe::Figures saves = prober->stop();
        out << "beside saves every 200 ms, the file opened afresh (its check "
            << (beside.checkReadBeside ? "reading beside the run" : "done before the run")
            << "): " << runText(beside) << Qt::endl;
        out << QStringLiteral(
                   "  saves in %1 of %2, %3 refused, longest wait %4 ms; the program's reads together "
                   "held a writer they saw at most %5 ms; load %6")
                   .arg(saves.succeeded)
                   .arg(saves.attempts)
                   .arg(saves.attempts - saves.succeeded)
                   .arg(saves.longestWaitMs, 0, 'f', 0)
                   .arg(beside.pauses.longestHoldMs)
                   .arg(loadAverage())
            << Qt::endl;
    } catch (const AppError& e) {
        out << "error " << e.number() << ": " << e.description() << Qt::endl;
        return 1;
    }
    return 0;
}
