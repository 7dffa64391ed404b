// Whether an estimate's last run finished: the status row the run keeps, the mark of a run in
// progress, and the removal of an abandoned run's output, with runs in a real second process: killed
// part-way, reached through another path, with their lock file removed or taken, their output removed,
// and marked by another user account.

#include "EstimateRunStatus.h"
#include "EstimationRun.h"
#include "RunTestKit.h"
#include "SeasonBuilder.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "dao/marks/FileLocks.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <grp.h>
#include <iostream>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace vostra::engine;
using runtest::RecordingHost;
using runtest::tableRows;
using Kind = EstimateRunStatus::LastRun::Kind;
using Mark = EstimateRunStatus::MarkTest::Mark;

namespace {

using Child = testsupport::ChildOfThisProgram;

constexpr const char* kRunArgument = "--run-estimate";
constexpr const char* kRunAsArgument = "--run-estimate-as";
constexpr const char* kDeleteAsArgument = "--delete-estimate-as";
constexpr const char* kMakeLockFileArgument = "--make-lock-file-as";
constexpr const char* kMarkArgument = "--mark-as";
constexpr const char* kDeleteArgument = "--delete-estimate";
constexpr const char* kPlantArgument = "--plant-as";
constexpr const char* kSandboxedMarkArgument = "--mark-in-a-sandbox";
constexpr const char* kCompactAsArgument = "--compact-as";
constexpr const char* kChurnArgument = "--churn-lock-file-as";
using testsupport::kColleague;
using testsupport::kCrew;
using testsupport::kCrewMember;
using testsupport::kStranger;

// Takes on another user account (uid, and gid as its only group); true when this process is that
// account now (or was already).
bool becomeAccount(uid_t uid, gid_t gid) {
    if (uid == ::geteuid()) return true;
    return ::setgroups(1, &gid) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

// The child: runs the estimate of the file to its end (unless it is killed first), as this account or
// as another one, at most `replicates` replicates of it when that is given; prints what its boxes said,
// a line each.
int runChild(const QString& path, int estimateId, uid_t uid = ::geteuid(), gid_t gid = ::getegid(),
             int replicates = 0) {
    if (!becomeAccount(uid, gid)) return 2;
    RecordingHost host;
    RunOptions options;
    options.replicateLimit = replicates;
    const RunOutcome outcome = runtest::runEstimate(path, estimateId, host, options);
    for (const QString& prompt : host.prompts())
        std::cout << "box: " << prompt.toStdString() << std::endl;
    return outcome == RunOutcome::Completed ? 0 : 1;
}

// The delete of an estimate with its results, as the estimate window makes it: with the estimate's
// mark, the definition last. The file's damage check, which a first open starts, is no part of it.
void deleteEstimate(dao::Workspace& ws, dao::Database& db, int estimateId,
                    const std::function<void(int)>& step = {}) {
    db.connection()->awaitCheck(QStringLiteral("deleteEstimate"));
    const EstimateRunStatus::RunMark mark(db.Name(), estimateId);
    EstimateRunStatus::OutputRemoval removal(ws, db, estimateId);
    removal.setStep(step);
    removal.removeWithEstimate(mark.held() ? &mark : nullptr, [&] {
        db.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"), {estimateId});
    });
}

// The child as another user account: deletes the estimate as the estimate window does, with the
// estimate's mark taken and the refusal the window would give; prints "refused <the window's text>" or
// "deleted".
int deleteAsChild(const QString& path, int estimateId, uid_t uid, gid_t gid) {
    if (!becomeAccount(uid, gid)) return 2;
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    const EstimateRunStatus::RunMark mark(path, estimateId);
    const QString refusal = EstimateRunStatus::deleteRefusal(mark, db, estimateId);
    if (!refusal.isEmpty()) {
        std::cout << "refused " << refusal.toStdString() << std::endl;
        return 0;
    }
    EstimateRunStatus::OutputRemoval(ws, db, estimateId)
        .removeWithEstimate(mark.held() ? &mark : nullptr, [&] {
            db.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"),
                       {estimateId});
        });
    std::cout << "deleted" << std::endl;
    return 0;
}

// The child as another user account: makes at `name`, before anybody else, a file of `mode` (octal)
// or a symbolic link ("link"), and says "made"; told "hold N", locks byte N of the file it made for
// writing, as an earlier version of the program marks the run of estimate N there (or, told "hold
// open", the byte of the programs' opens, as a compaction does; "hold all": the whole file), and says
// "holding"; told "free N", lets go of it and says "free". Ends when told "done".
int makeLockFileChild(const QString& name, const QString& mode, uid_t uid, gid_t gid) {
    if (!becomeAccount(uid, gid)) return 2;
    ::umask(0);
    const QByteArray at = QFile::encodeName(name);
    int fd = -1;
    bool made = false;
    if (mode == QLatin1String("link")) {
        made = ::symlink((at + ".target").constData(), at.constData()) == 0;
    } else {
        fd = ::open(at.constData(), O_RDWR | O_CREAT | O_EXCL, mode_t(mode.toUInt(nullptr, 8)));
        made = fd >= 0;
    }
    std::cout << (made ? "made" : "not made") << std::endl;
    for (std::string line; std::getline(std::cin, line) && line != "done";) {
        const bool hold = line.rfind("hold ", 0) == 0;
        const std::string what = line.substr(5);
        struct flock fl {};
        fl.l_type = hold ? F_WRLCK : F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = what == "open" ? dao::mark::kOpenByte : what == "all" ? 0 : std::atoll(what.c_str());
        fl.l_len = what == "all" ? 0 : 1;
        const bool done = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
        std::cout << (!done ? "refused" : hold ? "holding" : "free") << std::endl;
    }
    if (fd >= 0) ::close(fd);
    return 0;
}

// The child: deletes the estimate, printing how far it is at each step, and stays where it is once it
// is a tenth of the way (within a transaction of the delete), until it is killed.
int deleteChild(const QString& path, int estimateId) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    deleteEstimate(ws, db, estimateId, [](int percent) {
        std::cout << percent << std::endl;
        if (percent < 10) return;
        for (std::string line; std::getline(std::cin, line);) {
        }
    });
    return 0;
}

// The child as another user account (uid, and gid as its only group; or as this one): opens the survey
// file, as a run
// does, takes the estimate's mark and says whether it holds it ("held", "elsewhere" or "refused ..."),
// holding it until told to let go.
int markChild(const QString& path, int estimateId, uid_t uid, gid_t gid) {
    if (!becomeAccount(uid, gid)) return 2;
    dao::Database db;
    try {
        db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
    } catch (const AppError& e) {
        std::cout << "refused open " << e.description().toStdString() << std::endl;
    }
    const EstimateRunStatus::RunMark mark(path, estimateId);
    std::cout << (mark.markedInFileOnly() ? "held in the survey file only"
                  : mark.held()           ? "held"
                  : mark.heldElsewhere()
                      ? "elsewhere"
                      : "refused " + mark.why().toStdString() + " | " + mark.advice().toStdString())
              << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

// The child as another user account: compacts the survey file in place, as Tools > Compact does, and
// says "compacted", or "refused <error number>".
int compactAsChild(const QString& path, uid_t uid, gid_t gid) {
    if (!becomeAccount(uid, gid)) return 2;
    try {
        dao::DBEngine::CompactDatabase(path);
        std::cout << "compacted" << std::endl;
    } catch (const AppError& e) {
        std::cout << "refused " << e.number() << std::endl;
    }
    return 0;
}

// The child as a stranger's account in a folder where anyone makes files: makes `name` (0666) before
// anybody else and says "ready"; told "go", puts new files of its own at the name one after the other
// (renamed over it), each given a second name and having it taken away again and again while it is
// there, until others have locked bytes of `enough` of them; then leaves the last one with one name,
// says "enough <files put there>", and waits.
int churnChild(const QString& name, int enough, uid_t uid, gid_t gid) {
    if (!becomeAccount(uid, gid)) return 2;
    ::umask(0);
    const QByteArray at = QFile::encodeName(name);
    const QByteArray fresh = at + ".fresh";
    const QByteArray second = at + ".second";
    const int first = ::open(at.constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (first < 0) return 3;
    ::close(first);
    std::cout << "ready" << std::endl;
    std::string line;
    if (!std::getline(std::cin, line) || line != "go") return 0;
    int marked = 0;
    int made = 0;
    while (marked < enough) {
        const int fd = ::open(fresh.constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd < 0 || ::rename(fresh.constData(), at.constData()) != 0) return 4;
        ++made;
        for (int i = 0; i < 500; ++i) {
            if (::link(at.constData(), second.constData()) != 0 || ::unlink(second.constData()) != 0)
                return 5;
        }
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 0;
        if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) ++marked;
        ::close(fd);
    }
    std::cout << "enough " << made << std::endl;
    std::getline(std::cin, line);
    return 0;
}

// The descriptors this process has open.
int descriptorsOpen() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// The child in such a sandbox: says whether it still has a place apart from SQLite's descriptors for
// the marks in the survey file, then marks a run of the estimate as markChild does, or (`deletes`)
// deletes it as deleteAsChild does.
int sandboxedMarkChild(int argc, char** argv, const QString& path, int estimateId, bool deletes) {
    if (!testsupport::refuseSystemCalls({SYS_unshare})) {
        std::cout << "no sandbox" << std::endl;
        return 0;
    }
    const dao::mark::FileLocks inFile =
        dao::mark::FileLocks::open(dao::mark::surveyFileOf(path), dao::mark::Access::Test);
    std::cout << (inFile.unavailable() ? "no table of its own" : "a table of its own") << std::endl;
    if (!deletes) return markChild(path, estimateId, ::geteuid(), ::getegid());
    QCoreApplication app(argc, argv);
    return deleteAsChild(path, estimateId, ::geteuid(), ::getegid());
}

// The child as an account that may not even read the survey file (uid, and gid as its only group):
// makes `what` at `name` before anybody else, and holds the whole of a file it made locked, until told
// to let go. Says "planted", or why not.
int plantChild(const QString& name, const QString& what, uid_t uid, gid_t gid) {
    if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return 2;
    ::umask(0);
    const QByteArray at = QFile::encodeName(name);
    int fd = -1;
    bool made = false;
    if (what == QLatin1String("0600 file") || what == QLatin1String("0666 file")) {
        fd = ::open(at.constData(), O_RDWR | O_CREAT | O_EXCL, what.startsWith("0600") ? 0600 : 0666);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        made = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
    } else if (what == QLatin1String("symbolic link")) {
        made = ::symlink((at + ".target").constData(), at.constData()) == 0;
    } else if (what == QLatin1String("FIFO")) {
        made = ::mkfifo(at.constData(), 0666) == 0;
    } else if (what == QLatin1String("folder")) {
        made = ::mkdir(at.constData(), 0777) == 0;
    }
    std::cout << (made ? "planted" : "not planted") << std::endl;
    std::string line;
    std::getline(std::cin, line);
    if (fd >= 0) ::close(fd);
    return 0;
}

std::optional<EstimateRunStatus::Status> statusOf(const QString& path, int estimateId) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    return EstimateRunStatus::read(db, estimateId);
}

// A number the file holds, read on a plain read-only connection of SQLite's (-1 when it cannot be).
qint64 plainScalar(const QString& path, const char* sql, int estimateId) {
    sqlite3* look = nullptr;
    qint64 value = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &look, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(look, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(look, sql, -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(st, 1, estimateId);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(look);
    return value;
}

// The whole replicates a run of the estimate has stored (0 without its status row).
qint64 storedOf(const QString& path, int estimateId) {
    return plainScalar(
        path, "SELECT coalesce(max(ReplicatesStored), 0) FROM tblEstimateRunStatus WHERE EstimateID = ?",
        estimateId);
}

int scalar(const QString& path, const QString& sql) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    return db.OpenRecordset(sql).Fields(0).toInt();
}

QString integrityOf(const QString& path) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    return db.OpenRecordset(QStringLiteral("PRAGMA integrity_check")).Fields(0).toString();
}

// How many rows each output table holds for the estimate.
QHash<QString, int> outputCounts(const QString& path, int estimateId) {
    QHash<QString, int> counts;
    for (const QString& table : runtest::outputTables())
        counts[table] = scalar(
            path, QStringLiteral("SELECT count(*) FROM %1 WHERE EstimateID = %2").arg(table).arg(estimateId));
    return counts;
}

// A small season (two units, two species, one gear, three weeks) with the given replicates, at `name`.
QString smallSeason(const testsupport::Sandbox& box, const QString& name, int replicates) {
    seasonbuild::SeasonShape shape;
    shape.units = 2;
    shape.species = 2;
    shape.gears = 1;
    shape.weeks = 3;
    shape.interviews = 12;
    shape.replicates = replicates;
    const QString path = box.path(name);
    seasonbuild::buildSeason(path, shape);
    return path;
}

// A season whose estimate runs long enough to be caught part-way, also by a test that a busy machine
// holds up for seconds meanwhile (20,000 replicates ran in 3.5 s): the tests stop or kill it.
constexpr int kLongRunReplicates = 200000;
QString longSeason(const testsupport::Sandbox& box, const QString& name) {
    return smallSeason(box, name, kLongRunReplicates);
}

// A season whose estimate (estimate 1) has run, with another estimate's output beside it, both
// finished; estimate 1's output then grown to about a million rows in each of its two biggest
// tables, so that deleting it takes seconds.
QString bigFinishedSeason(const testsupport::Sandbox& box, const QString& name) {
    const QString path = smallSeason(box, name, 3);
    for (const int id : {seasonbuild::kEstimateId, seasonbuild::kWholePeriodRatioOfMeansId}) {
        RecordingHost host;
        if (runtest::runEstimate(path, id, host) != RunOutcome::Completed) qFatal("the estimate did not run");
    }
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    const int perReplicate =
        db.OpenRecordset(
              QStringLiteral("SELECT count(*) FROM tblOUTPUT_CATCH WHERE EstimateID = ? AND Replicate = 1"),
              {seasonbuild::kEstimateId})
            .Fields(0)
            .toInt();
    const int replicates = 1000000 / std::max(1, perReplicate);
    ws.BeginTrans();
    for (const char* table : {"tblOUTPUT_CATCH", "tblOUTPUT_Cpue"})
        db.Execute(
            QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 3 UNION ALL SELECT n + 1 FROM r WHERE n < ?) "
                           "INSERT INTO %1 SELECT O.EstimateID, r.n, O.Year, O.Week, O.ManagementUnitID, "
                           "O.GearTypeID, O.SpeciesID, 1 FROM r, %1 AS O WHERE O.EstimateID = ? AND "
                           "O.Replicate = 1")
                .arg(QLatin1String(table)),
            {replicates - 1, seasonbuild::kEstimateId});
    db.Execute(
        QStringLiteral("UPDATE tblEstimateRunStatus SET ReplicatesPlanned = ?, ReplicatesStored = ? WHERE "
                       "EstimateID = ?"),
        {replicates, replicates, seasonbuild::kEstimateId});
    ws.CommitTrans();
    return path;
}

// A season whose estimate (three replicates) runs to its end at once, at `path`.
QString shortSeasonAt(const QString& path) {
    seasonbuild::SeasonShape shape;
    shape.units = 1;
    shape.species = 1;
    shape.gears = 1;
    shape.weeks = 2;
    shape.replicates = 3;
    seasonbuild::buildSeason(path, shape);
    return path;
}

QString shortSeason(const testsupport::Sandbox& box, const QString& name) {
    return shortSeasonAt(box.path(name));
}

// Whether anything is at a name, a link too (not followed).
bool anythingAt(const QString& name) {
    struct stat st {};
    return ::lstat(QFile::encodeName(name).constData(), &st) == 0;
}

// The estimate of the file is run through to its end, and its run, left unfinished and abandoned, is
// told for abandoned and cleared; answers what went otherwise.
QString runsAndClears(const QString& path, int id) {
    RecordingHost host;
    if (runtest::runEstimate(path, id, host) != RunOutcome::Completed)
        return QStringLiteral("the run did not complete: ") + host.prompts().join(QStringLiteral(" | "));
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    db.Execute(QStringLiteral("UPDATE tblEstimateRunStatus SET ReplicatesStored = 1, RunFinished = 0 WHERE "
                              "EstimateID = ?"),
               {id});
    const EstimateRunStatus::LastRun last = EstimateRunStatus::lastRun(db, id);
    if (last.kind != Kind::Abandoned) return QStringLiteral("the run is not told for abandoned: ") + last.why;
    const EstimateRunStatus::RunMark mark(path, id);
    if (!mark.held()) return QStringLiteral("the clear cannot mark the estimate: ") + mark.why();
    EstimateRunStatus::OutputRemoval(ws, db, id).clearUnfinishedRun(mark);
    if (EstimateRunStatus::read(db, id)) return QStringLiteral("the clear left the status row");
    return QString();
}

// The estimate run in a second process, until it ends or is killed.
class OtherRun {
public:
    OtherRun(const QString& path, int estimateId) : m_path(path), m_id(estimateId) {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kRunArgument), path, QString::number(estimateId)});
        if (!m_process.waitForStarted(60000)) qFatal("the run in the second process did not start");
    }
    // As another user account (uid, and gid as its only group), of at most `replicates` replicates
    // when that is given.
    OtherRun(const QString& path, int estimateId, uid_t uid, gid_t gid, int replicates = 0)
        : m_path(path), m_id(estimateId) {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kRunAsArgument), path, QString::number(estimateId),
                         QString::number(uid), QString::number(gid), QString::number(replicates)});
        if (!m_process.waitForStarted(60000)) qFatal("the run in the second process did not start");
    }
    ~OtherRun() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // Waits until the run has stored this many whole replicates; false when it did not. Looked at as
    // another program reads, without the program's own work at an open (its check of the file goes
    // on in the background, and would keep a journal the run leaves when it is killed from being
    // rolled back at once).
    bool waitForStored(int replicates) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && m_process.state() == QProcess::Running) {
            if (storedOf(m_path, m_id) >= replicates) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Waits for the end (at most a minute): what its boxes said, or "still running".
    QStringList boxes() {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(60000))
            return {QStringLiteral("still running")};
        QStringList out;
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n'))
            if (line.startsWith("box: ")) out << QString::fromUtf8(line.mid(5));
        return out;
    }
    // kill -9; answers how the process ended.
    QProcess::ExitStatus kill() {
        m_process.kill(); // SIGKILL, and nothing once the process has ended
        m_process.waitForFinished(10000);
        return m_process.exitStatus();
    }

private:
    QProcess m_process;
    QString m_path;
    int m_id;
};

} // namespace

class TestEstimateRunStatus : public QObject {
    Q_OBJECT

private slots:
    // A finished run says so; its output is not taken for an unfinished one.
    void finishedRunIsRecorded() {
        testsupport::Sandbox box;
        const QString path = shortSeason(box, QStringLiteral("finished.db3"));
        QVERIFY(!statusOf(path, seasonbuild::kEstimateId));
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, seasonbuild::kEstimateId, host), RunOutcome::Completed);
        const auto s = statusOf(path, seasonbuild::kEstimateId);
        QVERIFY(s);
        QCOMPARE(s->planned, 3);
        QCOMPARE(s->stored, 3);
        QVERIFY(s->finished);
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        QCOMPARE(EstimateRunStatus::lastRun(db, seasonbuild::kEstimateId).kind, Kind::Finished);
        QCOMPARE(EstimateRunStatus::testMark(path, seasonbuild::kEstimateId).mark, Mark::Free);
    }

    // A run in a second process: while it works, its unfinished status is never taken for an abandoned
    // run's; killed (kill -9) part-way, it leaves whole replicates and says how many; its output, and
    // nothing else, can then be removed and the estimate run again.
    void killedRunIsRecognisedAndCleared() {
        testsupport::Sandbox box;
        const QString path = longSeason(box, QStringLiteral("killed.db3"));
        const int id = seasonbuild::kEstimateId;

        // Another estimate of the file, finished: its output must stay.
        {
            RecordingHost host;
            RunOptions few;
            few.replicateLimit = 2;
            QCOMPARE(runtest::runEstimate(path, seasonbuild::kWholePeriodRatioOfMeansId, host, few),
                     RunOutcome::Completed);
        }
        QHash<QString, QStringList> otherOutput;
        for (const QString& table : runtest::outputTables())
            otherOutput[table] = tableRows(path, table);

        OtherRun child(path, id);
        QVERIFY2(child.waitForStored(2), "the run in the second process stored no replicates");
        const auto during = statusOf(path, id);
        QVERIFY(during && !during->finished);
        // In progress elsewhere: not an abandoned run.
        QCOMPARE(EstimateRunStatus::testMark(path, id).mark, Mark::Held);
        {
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(path);
            QCOMPARE(EstimateRunStatus::lastRun(db, id).kind, Kind::InProgress);
        }
        QCOMPARE(child.kill(), QProcess::CrashExit);

        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        QCOMPARE(EstimateRunStatus::testMark(path, id).mark, Mark::Free);
        const EstimateRunStatus::LastRun last = EstimateRunStatus::lastRun(db, id);
        QCOMPARE(last.kind, Kind::Abandoned);
        const EstimateRunStatus::Status* left = &last.status;
        QCOMPARE(left->planned, kLongRunReplicates);
        QVERIFY(left->stored >= 2 && left->stored < kLongRunReplicates);
        QCOMPARE(EstimateRunStatus::unfinishedText(*left),
                 QStringLiteral("The last run of this estimate did not finish: %1 of 200000 replicates were "
                                "stored.")
                     .arg(left->stored));
        // Whole replicates: exactly the stored ones.
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(DISTINCT Replicate) FROM tblOUTPUT_Cpue WHERE "
                                             "EstimateID = %1")
                                  .arg(id)),
                 left->stored);

        {
            const EstimateRunStatus::RunMark mark(path, id);
            QVERIFY(mark.held());
            EstimateRunStatus::OutputRemoval(ws, db, id).clearUnfinishedRun(mark);
        }
        QVERIFY(!EstimateRunStatus::read(db, id));
        for (const QString& table : runtest::outputTables()) {
            QCOMPARE(
                scalar(path,
                       QStringLiteral("SELECT count(*) FROM %1 WHERE EstimateID = %2").arg(table).arg(id)),
                0);
            QCOMPARE(tableRows(path, table), otherOutput[table]);
        }

        // Run again, with fewer replicates: finished.
        db.Execute(QStringLiteral("UPDATE tblConfidenceIntervalOptions SET NumBoot = 3 WHERE EstimateID = ?"),
                   {id});
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, id, host), RunOutcome::Completed);
        const auto after = EstimateRunStatus::read(db, id);
        QVERIFY(after && after->finished && after->stored == 3 && after->planned == 3);
    }

    // A run stopped by another program's lock, or halted, has not finished either.
    void haltedRunIsUnfinished() {
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(
            box, R"(
INSERT INTO ci VALUES (1, 1, 1, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 5, 6, 2, 28);
INSERT INTO gc VALUES (1, '2008-07-08 10:30:00', 1, 3, 3, 28);
)" + [] {
                runtest::Estimate e;
                e.numBoot = 4;
                e.override = QStringLiteral("1");
                return e.sql();
            }());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Halted);
        const auto s = statusOf(path, 1);
        QVERIFY(s);
        QVERIFY(!s->finished);
        QCOMPARE(s->planned, 4);
    }

    // A run going on in another process is found through every name of the survey file (a link, a hard
    // link in the same or another folder, a bind mount), and when its lock files were removed meanwhile:
    // it is not offered as abandoned, neither cleared nor deleted (both need the mark), and the estimate
    // is not started a second time. Killed, it is abandoned.
    void aRunInProgressIsFoundByEveryNameOfTheFile_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("a link to the file") << "link";
        QTest::newRow("a hard link in the same folder") << "hard link";
        QTest::newRow("a hard link in another folder") << "hard link elsewhere";
        QTest::newRow("a bind mount of the file") << "bind mount";
        QTest::newRow("its lock files removed") << "";
    }
    void aRunInProgressIsFoundByEveryNameOfTheFile() {
        QFETCH(QString, name);
        testsupport::Sandbox box;
        const QString path = longSeason(box, QStringLiteral("found.db3"));
        const int id = seasonbuild::kEstimateId;
        QTemporaryDir elsewhere;
        QString seen = path;
        std::function<void()> undo = [] {};
        if (name == QLatin1String("link")) {
            seen = box.path(QStringLiteral("link.db3"));
            QVERIFY(QFile::link(path, seen));
        } else if (name.startsWith(QLatin1String("hard link"))) {
            seen = (name.endsWith(QLatin1String("elsewhere")) ? elsewhere.path() : box.dir().path()) +
                   QStringLiteral("/other name.db3");
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(seen).constData()) == 0);
        } else if (name == QLatin1String("bind mount")) {
            seen = elsewhere.path() + QStringLiteral("/mounted.db3");
            const QByteArray target = QFile::encodeName(seen);
            QFile place(seen);
            QVERIFY(place.open(QIODevice::WriteOnly));
            place.close();
            if (::mount(QFile::encodeName(path).constData(), target.constData(), nullptr, MS_BIND, nullptr) !=
                0)
                QSKIP("bind mounts cannot be made here");
            undo = [target] { ::umount2(target.constData(), MNT_DETACH); };
        }
        const auto unmount = qScopeGuard([&] { undo(); });
        OtherRun other(path, id);
        QVERIFY(other.waitForStored(2));
        if (name.isEmpty()) {
            const QString lockFile = EstimateRunStatus::lockFilePath(path);
            QVERIFY(QFile::remove(lockFile));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lockFile), 10000);
        }
        {
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(seen);
            QCOMPARE(EstimateRunStatus::lastRun(db, id).kind, Kind::InProgress);
            const EstimateRunStatus::RunMark mark(seen, id);
            QVERIFY(!mark.held());
            QVERIFY2(mark.heldElsewhere(), qPrintable(mark.why()));
        }
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(seen, id, host), RunOutcome::NotStarted);
        QCOMPARE(host.prompts(), QStringList{QString::fromLatin1(texts::kRunElsewherePrompt)});
        QVERIFY(other.running());

        other.kill();
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(seen);
        QCOMPARE(EstimateRunStatus::lastRun(db, id).kind, Kind::Abandoned);
        QCOMPARE(integrityOf(path), QStringLiteral("ok"));
        // The lock file beside the survey file stays, as earlier versions expect.
        { const EstimateRunStatus::RunMark mark(seen, id); }
        db.Close();
        QVERIFY(anythingAt(EstimateRunStatus::lockFilePath(path)));
    }

    // Where the lock file beside the survey file cannot be used (a link planted at its name, which is
    // never followed; something that is not a plain file), the marks in the survey file decide: a run
    // starts, told once which file cannot be used, why, whose it is when it is not the user's own, and
    // what to do about it; the link is not followed. An unfinished run whose mark nobody holds is then
    // told for abandoned, as the marks in the survey file show it.
    void aRunWhoseLockFileCannotBeUsedIsMarkedInTheSurveyFile_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("advice");
        QTest::newRow("a link") << "link"
                                << "it is a symbolic link, which is never followed"
                                << "Remove the lock file.";
        QTest::newRow("a folder") << "folder"
                                  << "it is not a plain file"
                                  << "Remove the lock file.";
        QTest::newRow("another account's link")
            << "another account's link"
            << "it is a symbolic link, which is never followed (it belongs to the user 'nobody')"
            << "Ask that user or the administrator to remove the lock file.";
    }
    void aRunWhoseLockFileCannotBeUsedIsMarkedInTheSurveyFile() {
        QFETCH(QString, planted);
        QFETCH(QString, reason);
        QFETCH(QString, advice);
        if (planted.startsWith(QLatin1String("another")) && ::geteuid() != 0)
            QSKIP("needs root to make a file as another user account");
        testsupport::Sandbox box;
        const QString path = shortSeason(box, QStringLiteral("planted.db3"));
        const int id = seasonbuild::kEstimateId;
        const QString lockFile = EstimateRunStatus::lockFilePath(path);
        const QString target = box.path(QStringLiteral("elsewhere"));
        const auto unplant = qScopeGuard([&] {
            if (!QFile::remove(lockFile)) QDir().rmdir(lockFile);
        });
        QFile::remove(lockFile);
        if (planted == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(lockFile));
        } else {
            QVERIFY(QFile::link(target, lockFile));
            if (planted.startsWith(QLatin1String("another")))
                QVERIFY(::lchown(QFile::encodeName(lockFile).constData(), 65534, 65534) == 0);
        }

        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, id, host), RunOutcome::Completed);
        const QStringList said = host.prompts();
        QVERIFY2(said.size() == 3, qPrintable(said.join(QStringLiteral(" | "))));
        QCOMPARE(
            said[0],
            QString::fromLatin1(texts::kMarkedInFileOnlyPrompt)
                    .arg(QStringLiteral("the lock file '%1' cannot be opened: %2").arg(lockFile, reason)) +
                QStringLiteral("  ") + advice);
        QCOMPARE(host.boxes[0].style, 48);
        QVERIFY(said[1].startsWith(texts::kEstimatesComplete));
        QVERIFY(!QFileInfo::exists(target));

        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        db.Execute(
            QStringLiteral("UPDATE tblEstimateRunStatus SET ReplicatesStored = 1, RunFinished = 0 WHERE "
                           "EstimateID = ?"),
            {id});
        QCOMPARE(EstimateRunStatus::lastRun(db, id).kind, Kind::Abandoned);
        {
            Child other({QString::fromLatin1(kMarkArgument), path, QString::number(id),
                         QString::number(::geteuid()), QString::number(::getegid())});
            QCOMPARE(other.line(), QByteArray("held in the survey file only"));
            QCOMPARE(EstimateRunStatus::lastRun(db, id).kind, Kind::InProgress);
        }
        QVERIFY(!QFileInfo::exists(target));
    }

    // Where whether a run goes on cannot be told, nothing is said to have stopped, and the reason is
    // given, with what the user can do about it.
    void anUntoldRunSaysWhyAndWhatToDo() {
        EstimateRunStatus::LastRun last;
        last.kind = Kind::Untold;
        last.status = EstimateRunStatus::Status{3, 1, false};
        last.why = QStringLiteral("the lock file '/crew/s.db3-runlock' cannot be opened: Permission denied");
        last.advice = QStringLiteral("Let the survey file's users write the lock file, or remove it.");
        QCOMPARE(
            EstimateRunStatus::untoldText(last),
            QStringLiteral("The last run of this estimate has not finished: 1 of 3 replicates are stored.  "
                           "Whether it is still being run by another user cannot be told: the lock file "
                           "'/crew/s.db3-runlock' cannot be opened: Permission denied.  Let the survey "
                           "file's users write the lock file, or remove it."));
        last.advice.clear();
        last.status.removal = EstimateRunStatus::Status::Removal::Delete;
        QCOMPARE(EstimateRunStatus::untoldText(last),
                 QStringLiteral("The delete of this estimate has not finished: part of its results has been "
                                "removed, and the rest is still in the database.  Whether it is still being "
                                "deleted by another user cannot be told: %1.")
                     .arg(last.why));
        last.status.removal = EstimateRunStatus::Status::Removal::Clear;
        QCOMPARE(
            EstimateRunStatus::untoldText(last),
            QStringLiteral("The removal of the output of this estimate's unfinished run has not finished: "
                           "the rest of that output is still in the database.  Whether it is still being "
                           "removed by another user cannot be told: %1.")
                .arg(last.why));
    }

    // The survey file itself at the lock file's name (a hard link planted there, or the file bind-mounted
    // over it): marking a run, testing for one and looking for any run before an upgrade never open it,
    // for closing that descriptor would drop the locks that SQLite holds on the file, and another
    // program's save would then go into the file beside this program's unfinished one. The marks in
    // the survey file itself, which are kept apart from SQLite's, decide meanwhile.
    void aLockFileThatIsTheSurveyFileKeepsTheFilesLocks_data() {
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a hard link") << false << "another name (a hard link)";
        QTest::newRow("a bind mount") << true << "it is the survey file itself, or its journal";
    }
    void aLockFileThatIsTheSurveyFileKeepsTheFilesLocks() {
        QFETCH(bool, mounted);
        QFETCH(QString, reason);
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, QString());
        const QString lockFile = EstimateRunStatus::lockFilePath(path);
        const QByteArray at = QFile::encodeName(lockFile);
        QFile::remove(lockFile);
        std::function<void()> undo = [] {};
        if (mounted) {
            QFile place(lockFile);
            QVERIFY(place.open(QIODevice::WriteOnly));
            place.close();
            if (::mount(QFile::encodeName(path).constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
                QSKIP("bind mounts cannot be made here");
            undo = [at] { ::umount2(at.constData(), MNT_DETACH); };
        } else {
            QVERIFY(::link(QFile::encodeName(path).constData(), at.constData()) == 0);
        }
        const auto unmount = qScopeGuard([&] { undo(); });

        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        db.Execute(QStringLiteral("CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY)"));
        ws.BeginTrans();
        db.Execute(QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"));

        {
            const EstimateRunStatus::RunMark mark(path, 1);
            QVERIFY(mark.held() && mark.markedInFileOnly());
            QVERIFY2(mark.whyNotBeside().contains(lockFile) && mark.whyNotBeside().contains(reason),
                     qPrintable(mark.whyNotBeside()));
            QCOMPARE(EstimateRunStatus::testMark(path, 1).mark, EstimateRunStatus::MarkTest::Mark::Held);
            QVERIFY(EstimateRunStatus::anyRunInProgress(path));
        }
        QCOMPARE(EstimateRunStatus::testMark(path, 1).mark, EstimateRunStatus::MarkTest::Mark::Free);
        QVERIFY(!EstimateRunStatus::anyRunInProgress(path));

        // The other program, which does not wait, finds the file still held by this one.
        testsupport::OtherProcessSaver other(path, QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"), 50,
                                             0);
        QTest::qWait(400);
        const testsupport::OtherProcessSaver::Saves saves = other.stop();
        QCOMPARE(saves.saved, 0);
        QVERIFY(saves.refused > 0);
        ws.CommitTrans();
        db.Close();
        QCOMPARE(integrityOf(path), QStringLiteral("ok"));
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM tblSaves")), 1);
    }

    // Another user account that may write the survey file may mark runs of it too: the lock file the
    // program makes takes the survey file's group and permissions, so such a user's run sees the first
    // user's run and the other way round.
    void anotherUserOfTheFileSeesTheMark() {
        if (::geteuid() != 0) QSKIP("needs root to act as a second user account");
        testsupport::Sandbox box;
        const QString path = longSeason(box, QStringLiteral("shared.db3"));
        const int id = seasonbuild::kEstimateId;
        const gid_t crew = 100;    // the survey crew's group
        const uid_t other = 65534; // another account, in that group only
        const QByteArray folder = QFile::encodeName(box.dir().path());
        struct stat was {};
        QVERIFY(::stat(folder.constData(), &was) == 0);
        auto restore = qScopeGuard([&] { ::chmod(folder.constData(), was.st_mode & 07777); });
        QVERIFY(::chmod(folder.constData(), 0777) == 0);
        const QByteArray survey = QFile::encodeName(path);
        QVERIFY(::chown(survey.constData(), 0, crew) == 0);
        QVERIFY(::chmod(survey.constData(), 0660) == 0);
        // Made again by the program, now that the file has its crew's group and mode.
        const QByteArray lockFile = QFile::encodeName(EstimateRunStatus::lockFilePath(path));
        QVERIFY(QFile::remove(EstimateRunStatus::lockFilePath(path)));

        auto otherMarks = [&] {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kMarkArgument), path, QString::number(id),
                         QString::number(other), QString::number(crew)});
            if (!child.waitForStarted(60000) || !child.waitForReadyRead(60000))
                return QByteArray("no answer");
            const QByteArray said = child.readLine().trimmed();
            child.write("done\n");
            child.closeWriteChannel();
            child.waitForFinished(10000);
            return said;
        };
        {
            const dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
            const EstimateRunStatus::RunMark mine(path, id);
            QVERIFY(mine.held());
            struct stat st {};
            QVERIFY(::stat(lockFile.constData(), &st) == 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0660));
            QCOMPARE(st.st_gid, crew);
            QCOMPARE(otherMarks(), QByteArray("elsewhere"));
        }
        QCOMPARE(otherMarks(), QByteArray("held"));

        // A run of the first user while the other user's run is going on is refused.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kMarkArgument), path, QString::number(id), QString::number(other),
                     QString::number(crew)});
        QVERIFY(child.waitForStarted(60000) && child.waitForReadyRead(60000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("held"));
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, id, host), RunOutcome::NotStarted);
        QCOMPARE(host.prompts(), QStringList{QString::fromLatin1(texts::kRunElsewherePrompt)});
        child.write("done\n");
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(10000));
        QVERIFY(!statusOf(path, id));
    }

    // A file at the lock file's name that the program did not make is used as it is, never widened nor
    // given to another group or owner: the user's own private file marks the user's runs, which the
    // user's other programs see; an earlier version's file that another account of the survey file's
    // group may not write leaves that account's runs to the marks in the survey file.
    void aFileAtTheLockFilesNameThatWasThereKeepsItsMode_data() {
        QTest::addColumn<bool>("anotherAccount");
        QTest::newRow("the user's own private file") << false;
        QTest::newRow("an earlier version's file, and another account of the group") << true;
    }
    void aFileAtTheLockFilesNameThatWasThereKeepsItsMode() {
        QFETCH(bool, anotherAccount);
        if (anotherAccount && ::geteuid() != 0) QSKIP("needs root to act as a second user account");
        testsupport::Sandbox box;
        const QString path = shortSeason(box, QStringLiteral("kept.db3"));
        const int id = seasonbuild::kEstimateId;
        const gid_t crew = 100; // the survey crew's group
        const QByteArray survey = QFile::encodeName(path);
        QVERIFY(::chmod(survey.constData(), 0660) == 0);
        const QByteArray folder = QFile::encodeName(box.dir().path());
        if (anotherAccount) {
            QVERIFY(::chown(survey.constData(), 0, crew) == 0);
            QVERIFY(::chmod(folder.constData(), 0777) == 0);
        }
        const QByteArray lockFile = QFile::encodeName(EstimateRunStatus::lockFilePath(path));
        const mode_t mode = anotherAccount ? 0644 : 0600;
        QFile::remove(EstimateRunStatus::lockFilePath(path));
        const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_EXCL, mode);
        QVERIFY(fd >= 0 && ::fchmod(fd, mode) == 0);
        ::close(fd);
        struct stat before {};
        QVERIFY(::stat(lockFile.constData(), &before) == 0);

        {
            const dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
            const EstimateRunStatus::RunMark mine(path, id);
            QVERIFY2(mine.held(), qPrintable(mine.why()));
            Child other({QString::fromLatin1(kMarkArgument), path, QString::number(id),
                         QString::number(anotherAccount ? 65534 : ::geteuid()),
                         QString::number(anotherAccount ? crew : ::getegid())});
            // The other account, which may not write the file, sees the mark in the survey file.
            QCOMPARE(other.line(), QByteArray("elsewhere"));
        }
        if (anotherAccount) {
            // Nor does the file keep that account from running, once nobody else does: it marks in the
            // survey file only, and says why and what to do.
            Child other({QString::fromLatin1(kMarkArgument), path, QString::number(id),
                         QStringLiteral("65534"), QString::number(crew)});
            QCOMPARE(other.line(), QByteArray("held in the survey file only"));
        }
        struct stat after {};
        QVERIFY(::stat(lockFile.constData(), &after) == 0);
        QCOMPARE(after.st_mode & 07777, mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }

    // An account of the machine that may not even read the survey file watches the shared folder while
    // the crew opens the file, three times, and makes every name that came each time before the crew
    // opens it again, in the two forms that counted most (a file of its own, held locked; a folder):
    // nothing of the file's marks shows there, and through a hard link in another folder a run going
    // on is still seen (neither run again nor taken for abandoned), as is a colleague's program that
    // has the file open (no compaction).
    void aStrangerWatchingTheSharedFolderCanNeitherSeeNorBlockTheMarks_data() {
        QTest::addColumn<QString>("what");
        for (const char* what : {"0666 file", "folder"})
            QTest::newRow(what) << QString::fromLatin1(what);
    }
    void aStrangerWatchingTheSharedFolderCanNeitherSeeNorBlockTheMarks() {
        QFETCH(QString, what);
        if (::geteuid() != 0) QSKIP("needs root to act as a second user account");
        testsupport::Sandbox box;
        const QString path = longSeason(box, QStringLiteral("crew.db3"));
        const int id = seasonbuild::kEstimateId;
        const gid_t crew = 100; // the survey crew's group; the other account is not in it
        QVERIFY(::chown(QFile::encodeName(path).constData(), 0, crew) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0660) == 0);
        QTemporaryDir elsewhere;
        const QString seen = elsewhere.filePath(QStringLiteral("other name.db3"));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(seen).constData()) == 0);

        // The shared folder can be listed by every account.
        const auto names = [] {
            const QStringList all =
                QDir(QStringLiteral("/dev/shm"))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            return QSet<QString>(all.begin(), all.end());
        };
        QSet<QString> learned;
        for (int round = 0; round < 3; ++round) {
            const QSet<QString> before = names();
            QSet<QString> came;
            {
                const dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
                const EstimateRunStatus::RunMark mark(path, id);
                came = names() - before;
            }
            learned = round == 0 ? came : learned & came;
        }
        std::vector<std::unique_ptr<Child>> planted;
        const auto unplant = qScopeGuard([&] {
            planted.clear();
            for (const QString& name : learned) {
                const QString at = QStringLiteral("/dev/shm/") + name;
                if (!QFile::remove(at)) QDir().rmdir(at);
            }
        });
        for (const QString& name : learned) {
            planted.push_back(std::make_unique<Child>(
                QStringList{QString::fromLatin1(kPlantArgument), QStringLiteral("/dev/shm/") + name, what,
                            QString::number(kStranger), QString::number(kStranger)}));
            QCOMPARE(planted.back()->line(), QByteArray("planted"));
        }

        {
            OtherRun other(path, id);
            QVERIFY(other.waitForStored(2));
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(seen);
            QCOMPARE(EstimateRunStatus::lastRun(db, id).kind, Kind::InProgress);
            const EstimateRunStatus::RunMark mark(seen, id);
            QVERIFY(!mark.held());
            QVERIFY2(mark.heldElsewhere(), qPrintable(mark.why()));
            RecordingHost host;
            QCOMPARE(runtest::runEstimate(seen, id, host), RunOutcome::NotStarted);
            QVERIFY(other.running());
            other.kill();
        }
        {
            testsupport::OtherProgramOpen colleague(path);
            QCOMPARE(testsupport::errorOf([&] { dao::DBEngine::CompactDatabase(seen); }),
                     dao::err::FileInUse);
        }
        QVERIFY2(learned.isEmpty(), qPrintable(QStringList(learned.begin(), learned.end()).join(u' ')));
        QCOMPARE(integrityOf(path), QStringLiteral("ok"));
    }

    // A survey crew shares its survey file in a drop folder (mode 1777: anyone may make files there,
    // only their owner remove them). At the lock file's name is something a crew member cannot use: a
    // colleague's private lock file (0600), or one the member may only read (0644), or a file or a link
    // that a stranger, who may not even read the survey file, made there first. The member's own run,
    // in a process of the member's account, starts and finishes, told once that earlier versions will
    // not see it and what to do about the lock file, which is left as it was. The colleague's run then
    // goes on in a second process under the colleague's account: the member sees it (its mark, and a
    // delete refused as the window refuses it; nothing of the estimate goes). Where the member may only
    // read the lock file, what its owner holds there (an earlier version's run that marks there, or
    // anything) decides nothing: the member's run of that estimate starts, marked in the survey file.
    void aLockFileThatCannotBeUsedNeitherHidesARunNorBlocksOne_data() {
        QTest::addColumn<uid_t>("owner");
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("advice");
        const QString ask = QStringLiteral(
            "Ask that user or the administrator to let the survey file's users write the lock file, or to "
            "remove it.");
        QTest::newRow("a colleague's private lock file")
            << kColleague << "600"
            << "cannot be opened: Permission denied (it belongs to the user number 54323)" << ask;
        QTest::newRow("a colleague's lock file the member may only read")
            << kColleague << "644"
            << "cannot be opened: Permission denied (it belongs to the user number 54323)" << ask;
        QTest::newRow("a stranger's file made first")
            << kStranger << "600"
            << "cannot be opened: Permission denied (it belongs to the user number 54321)" << ask;
        QTest::newRow("a stranger's link made first")
            << kStranger << "link"
            << "cannot be opened: it is a symbolic link, which is never followed (it belongs to the user "
               "number 54321)"
            << "Ask that user or the administrator to remove the lock file.";
    }
    void aLockFileThatCannotBeUsedNeitherHidesARunNorBlocksOne() {
        QFETCH(uid_t, owner);
        QFETCH(QString, made);
        QFETCH(QString, reason);
        QFETCH(QString, advice);
        if (::geteuid() != 0) QSKIP("needs root to act as other user accounts");
        testsupport::Sandbox box;
        const QString path = longSeason(box, QStringLiteral("crew.db3"));
        const int id = seasonbuild::kEstimateId;
        const QByteArray folder = QFile::encodeName(box.dir().path());
        QVERIFY(::chmod(folder.constData(), 01777) == 0);
        const QByteArray survey = QFile::encodeName(path);
        QVERIFY(::chown(survey.constData(), 0, kCrew) == 0);
        QVERIFY(::chmod(survey.constData(), 0660) == 0);
        const QString lockFile = EstimateRunStatus::lockFilePath(path);
        QVERIFY(QFile::remove(lockFile)); // the set-up's, made before the crew's accounts came
        Child maker({QString::fromLatin1(kMakeLockFileArgument), lockFile, made, QString::number(owner),
                     QString::number(owner == kStranger ? kStranger : kCrew)});
        QCOMPARE(maker.line(), QByteArray("made"));
        struct stat before {};
        QVERIFY(::lstat(QFile::encodeName(lockFile).constData(), &before) == 0);
        const auto member = [&](const char* argument) {
            return QStringList{QString::fromLatin1(argument), path, QString::number(id),
                               QString::number(kCrewMember), QString::number(kCrew)};
        };

        // The member's own run of another estimate of the file starts and finishes.
        const int other = seasonbuild::kWholePeriodRatioOfMeansId;
        {
            OtherRun mine(path, other, kCrewMember, kCrew, 2);
            const QStringList said = mine.boxes();
            const QString told = QString::fromLatin1(texts::kMarkedInFileOnlyPrompt)
                                     .arg(QStringLiteral("the lock file '%1' %2").arg(lockFile, reason)) +
                                 QStringLiteral("  ") + advice;
            QVERIFY2(said.size() == 3 && said[0] == told && said[1].startsWith(texts::kEstimatesComplete),
                     qPrintable(said.join(QStringLiteral(" | "))));
            QCOMPARE(storedOf(path, other), 2);
        }

        // What the lock file's owner holds in it, which the member may only read, decides nothing.
        if (made == QLatin1String("644")) {
            maker.send("hold " + QByteArray::number(id));
            QCOMPARE(maker.line(), QByteArray("holding"));
            QCOMPARE(Child(member(kMarkArgument)).line(), QByteArray("held in the survey file only"));
            maker.send("free " + QByteArray::number(id));
            QCOMPARE(maker.line(), QByteArray("free"));
        }

        OtherRun colleague(path, id, kColleague, kCrew);
        // (What its boxes said is asked only when it ended: asking waits for the end.)
        if (!colleague.waitForStored(2)) QFAIL(qPrintable(colleague.boxes().join(QStringLiteral(" | "))));
        QCOMPARE(Child(member(kMarkArgument)).line(), QByteArray("elsewhere"));
        QCOMPARE(Child(member(kDeleteAsArgument)).line(),
                 QByteArray("refused This estimate is being run by another user or program.  Wait until that "
                            "run has finished."));
        QVERIFY(colleague.running());
        QCOMPARE(plainScalar(path, "SELECT count(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?", id),
                 1);
        QVERIFY(storedOf(path, id) >= 2);
        colleague.kill();

        // The file at the lock file's name is as it was.
        struct stat after {};
        QVERIFY(::lstat(QFile::encodeName(lockFile).constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }

    // In the crew's drop folder (1777), a stranger, who may not even read the survey file, makes its
    // lock file first (0644) and holds locks on it: on the whole file, on the byte that a compaction
    // takes, or on the byte of an estimate's run. None of it keeps the crew out: a member's program
    // opens the file and marks the estimate's run (in the survey file), the member's run of that
    // estimate starts and finishes, told once that the lock file is in the way and what to ask for,
    // and the member compacts the file; the stranger's file stays as it was.
    void aStrangersLockFileDecidesNothingWhateverItHolds_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("the whole file") << QByteArray("all");
        QTest::newRow("the byte of a compaction") << QByteArray("open");
        QTest::newRow("the byte of the estimate's run")
            << QByteArray::number(seasonbuild::kWholePeriodRatioOfMeansId);
    }
    void aStrangersLockFileDecidesNothingWhateverItHolds() {
        QFETCH(QByteArray, held);
        if (::geteuid() != 0) QSKIP("needs root to act as other user accounts");
        testsupport::Sandbox box;
        const QString path = longSeason(box, QStringLiteral("crew.db3"));
        const int id = seasonbuild::kWholePeriodRatioOfMeansId;
        QVERIFY(::chmod(QFile::encodeName(box.dir().path()).constData(), 01777) == 0);
        const QByteArray survey = QFile::encodeName(path);
        QVERIFY(::chown(survey.constData(), 0, kCrew) == 0);
        QVERIFY(::chmod(survey.constData(), 0660) == 0);
        const QString lockFile = EstimateRunStatus::lockFilePath(path);
        QVERIFY(QFile::remove(lockFile)); // the set-up's, made before the crew's accounts came
        Child stranger({QString::fromLatin1(kMakeLockFileArgument), lockFile, QStringLiteral("644"),
                        QString::number(kStranger), QString::number(kStranger)});
        QCOMPARE(stranger.line(), QByteArray("made"));
        stranger.send("hold " + held);
        QCOMPARE(stranger.line(), QByteArray("holding"));
        struct stat before {};
        QVERIFY(::lstat(QFile::encodeName(lockFile).constData(), &before) == 0);
        const auto member = [&](const char* argument) {
            return QStringList{QString::fromLatin1(argument), path, QString::number(id),
                               QString::number(kCrewMember), QString::number(kCrew)};
        };

        QCOMPARE(Child(member(kMarkArgument)).line(), QByteArray("held in the survey file only"));
        {
            OtherRun run(path, id, kCrewMember, kCrew, 2);
            const QStringList said = run.boxes();
            const QString told =
                QString::fromLatin1(texts::kMarkedInFileOnlyPrompt)
                    .arg(QStringLiteral(
                             "the lock file '%1' cannot be opened: Permission denied (it belongs to "
                             "the user number 54321)")
                             .arg(lockFile)) +
                QStringLiteral(
                    "  Ask that user or the administrator to let the survey file's users write the "
                    "lock file, or to remove it.");
            QVERIFY2(said.size() == 3 && said[0] == told && said[1].startsWith(texts::kEstimatesComplete),
                     qPrintable(said.join(QStringLiteral(" | "))));
            QCOMPARE(storedOf(path, id), 2);
        }
        QCOMPARE(Child({QString::fromLatin1(kCompactAsArgument), path, QString::number(kCrewMember),
                        QString::number(kCrew)})
                     .line(),
                 QByteArray("compacted"));

        struct stat after {};
        QVERIFY(::lstat(QFile::encodeName(lockFile).constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
    }

    // A stranger puts new files of its own at the lock file's name one after the other, in a folder
    // where anyone makes files, and gives each a second name and takes it away again and again (so
    // that it may look like the survey file's other name when it is opened): the marks of an open and
    // of runs in progress look at each new one, mark in those they may, and keep the same few
    // descriptors throughout, however many files came and went.
    void theMarksKeepFewDescriptorsWhileAStrangerChurnsTheLockFilesName() {
        if (::geteuid() != 0) QSKIP("needs root to act as a second user account");
        testsupport::Sandbox box;
        const QString path = shortSeason(box, QStringLiteral("churned.db3"));
        QVERIFY(::chmod(QFile::encodeName(box.dir().path()).constData(), 01777) == 0);
        const QString lockFile = EstimateRunStatus::lockFilePath(path);
        QVERIFY(QFile::remove(lockFile));
        Child stranger({QString::fromLatin1(kChurnArgument), lockFile, QStringLiteral("300"),
                        QString::number(kStranger), QString::number(kStranger)});
        QCOMPARE(stranger.line(), QByteArray("ready"));

        dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
        db.connection()->awaitCheck(QStringLiteral("the test"));
        std::vector<std::unique_ptr<EstimateRunStatus::RunMark>> runs;
        for (int id = 1; id <= 8; ++id) {
            runs.push_back(std::make_unique<EstimateRunStatus::RunMark>(path, id));
            QVERIFY2(runs.back()->held() && !runs.back()->markedInFileOnly(), qPrintable(runs.back()->why()));
        }
        const int before = descriptorsOpen();

        stranger.send("go");
        const QByteArray said = stranger.line();
        QVERIFY2(said.startsWith("enough "), said.constData());
        // Once the name stays with one file, each mark holds at most the one of it.
        int now = descriptorsOpen();
        for (QDeadlineTimer deadline(std::chrono::minutes(1)); now > before && !deadline.hasExpired();
             now = descriptorsOpen())
            QTest::qWait(50);
        QVERIFY2(now <= before, qPrintable(QStringLiteral("%1 descriptors open before, %2 after %3 files")
                                               .arg(before)
                                               .arg(now)
                                               .arg(QString::fromLatin1(said.mid(7)))));
        for (const auto& run : runs)
            QVERIFY2(run->kept(), qPrintable(run->why()));
    }

    // Where the system refuses the program a descriptor table of its own (a sandbox that forbids
    // `unshare`), the program marks in the lock file beside the survey file alone: it opens the file
    // and runs its estimates all the same, and others that reach the file by the same name see both the
    // run and the open; once it is killed, neither holds anything up. There a lock file that cannot be
    // used keeps runs from starting, saying what to do about it, and a delete of an estimate whose run
    // may be going on is refused, saying why.
    void withoutADescriptorTableOfItsOwnTheLockFileMarksAlone() {
        testsupport::Sandbox box;
        const QString path = shortSeason(box, QStringLiteral("sandboxed.db3"));
        const int id = seasonbuild::kEstimateId;
        const auto sandboxed = [&](const char* what) {
            return QStringList{QString::fromLatin1(kSandboxedMarkArgument), path, QString::number(id),
                               QString::fromLatin1(what)};
        };
        {
            Child child(sandboxed("mark"));
            const QByteArray said = child.line();
            if (said == "no sandbox") QSKIP("a system call filter cannot be set up here");
            QCOMPARE(said, QByteArray("no table of its own"));
            QCOMPARE(child.line(), QByteArray("held"));

            QCOMPARE(EstimateRunStatus::testMark(path, id).mark, Mark::Held);
            {
                const EstimateRunStatus::RunMark mine(path, id);
                QVERIFY2(mine.heldElsewhere(), qPrintable(mine.why()));
            }
            QCOMPARE(testsupport::errorOf([&] { dao::DBEngine::CompactDatabase(path); }),
                     dao::err::FileInUse);

            child.kill();
        }
        QCOMPARE(EstimateRunStatus::testMark(path, id).mark, Mark::Free);
        QCOMPARE(testsupport::errorOf([&] { dao::DBEngine::CompactDatabase(path); }), 0L);
        QCOMPARE(integrityOf(path), QStringLiteral("ok"));

        // A folder at the lock file's name, and an unfinished run of the estimate.
        const QString lockFile = EstimateRunStatus::lockFilePath(path);
        QVERIFY(QFile::remove(lockFile) && QDir().mkdir(lockFile));
        const auto unplant = qScopeGuard([&] { QDir().rmdir(lockFile); });
        {
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(path);
            db.Execute(QStringLiteral("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                                      "ReplicatesStored, RunFinished) VALUES (?, 3, 1, 0)"),
                       {id});
        }
        const QString why =
            QStringLiteral("the lock file '%1' cannot be opened: it is not a plain file").arg(lockFile);
        {
            Child child(sandboxed("mark"));
            QCOMPARE(child.line(), QByteArray("no table of its own"));
            QCOMPARE(QString::fromLocal8Bit(child.line()),
                     QStringLiteral("refused %1 | Remove the lock file.").arg(why));
        }
        {
            Child child(sandboxed("delete"));
            QCOMPARE(child.line(), QByteArray("no table of its own"));
            QCOMPARE(
                QString::fromLocal8Bit(child.line()),
                QStringLiteral("refused The last run of this estimate has not finished: 1 of 3 replicates "
                               "are stored.  Whether it is still being run by another user cannot be told: "
                               "%1.  Remove the lock file.")
                    .arg(why));
        }
        QVERIFY(statusOf(path, id));
        QCOMPARE(
            scalar(
                path,
                QStringLiteral("SELECT count(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = %1").arg(id)),
            1);
    }

    // On a file system that keeps no time of birth (ext4 with 128-byte inodes), a crew member's run is
    // killed, its survey file removed, and the next survey file made there, another account's, is
    // given the same inode: the killed run's leftover mark, which nobody holds, does not apply to it.
    void aKilledRunsLeftoverMarkNeverAppliesToANewFile() {
        if (::geteuid() != 0) QSKIP("needs root to mount a file system and act as a second user account");
        QTemporaryDir scratch;
        QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
        const QString image = scratch.filePath(QStringLiteral("fs.img"));
        const QString mounted = scratch.filePath(QStringLiteral("fs"));
        QVERIFY(QDir().mkpath(mounted));
        {
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(64 << 20));
        }
        const auto command = [](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.start(program, arguments);
            return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                   process.exitCode() == 0;
        };
        if (!command(QStringLiteral("mkfs.ext4"), {"-q", "-F", "-I", "128", image}) ||
            !command(QStringLiteral("mount"), {"-o", "loop", image, mounted}))
            QSKIP("an ext4 file system with small inodes cannot be made and mounted here");
        const auto unmount = qScopeGuard([&] { command(QStringLiteral("umount"), {"-l", mounted}); });
        QVERIFY(::chmod(QFile::encodeName(mounted).constData(), 0777) == 0);
        const auto inodeOf = [](const QString& path, bool* born = nullptr) {
            struct statx sx {};
            if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &sx) != 0)
                return quint64(0);
            if (born) *born = (sx.stx_mask & STATX_BTIME) != 0;
            return quint64(sx.stx_ino);
        };

        // The crew member's survey file, which only that account may read.
        const QString old = shortSeasonAt(mounted + QStringLiteral("/season.db3"));
        QVERIFY(::chown(QFile::encodeName(old).constData(), kCrewMember, kCrewMember) == 0);
        QVERIFY(::chmod(QFile::encodeName(old).constData(), 0600) == 0);
        // The lock file the set-up left is the administrator's; the crew member's program makes its own.
        QVERIFY(QFile::remove(EstimateRunStatus::lockFilePath(old)));
        bool born = true;
        const quint64 inode = inodeOf(old, &born);
        QVERIFY(!born);
        {
            Child member({QString::fromLatin1(kMarkArgument), old, QString::number(seasonbuild::kEstimateId),
                          QString::number(kCrewMember), QString::number(kCrewMember)});
            QCOMPARE(member.line(), QByteArray("held"));
            member.kill();
        }
        QVERIFY(QFile::remove(old));

        const QString fresh = shortSeasonAt(mounted + QStringLiteral("/next season.db3"));
        QCOMPARE(inodeOf(fresh), inode);
        const QString wrong = runsAndClears(fresh, seasonbuild::kEstimateId);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // An estimate that has output is not run again by the engine, whoever calls it: its output and its
    // status stay as they are.
    void anEstimateWithOutputIsNotRunAgain() {
        testsupport::Sandbox box;
        const QString path = shortSeason(box, QStringLiteral("again.db3"));
        const int id = seasonbuild::kEstimateId;
        RecordingHost first;
        QCOMPARE(runtest::runEstimate(path, id, first), RunOutcome::Completed);
        QHash<QString, QStringList> output;
        for (const QString& table : runtest::outputTables())
            output[table] = tableRows(path, table);
        const auto status = [&] {
            const auto st = statusOf(path, id);
            return st ? QStringLiteral("%1 of %2, finished %3")
                            .arg(st->stored)
                            .arg(st->planned)
                            .arg(st->finished)
                      : QString();
        };
        QCOMPARE(status(), QStringLiteral("3 of 3, finished 1"));

        RecordingHost again;
        QCOMPARE(runtest::runEstimate(path, id, again), RunOutcome::NotStarted);
        QCOMPARE(again.prompts(), QStringList{QString::fromLatin1(texts::kHasOutputPrompt)});
        QVERIFY(again.logs.isEmpty());
        QCOMPARE(again.hidden, 0);
        QCOMPARE(status(), QStringLiteral("3 of 3, finished 1"));
        for (const QString& table : runtest::outputTables())
            QCOMPARE(tableRows(path, table), output[table]);
    }

    // Output removed by another program while the run goes on (its status row with it), or the estimate's
    // definition deleted as the estimate window deletes it, by a program that could not see the run's
    // mark (on another machine), is never recorded as a finished estimate: the run stops and says so,
    // once, and adds nothing after the removal.
    void aRunWhoseOutputIsRemovedStopsSayingSo_data() {
        QTest::addColumn<bool>("definitionToo");
        QTest::addColumn<QString>("said");
        QTest::newRow("its output") << false << QString::fromLatin1(texts::kOutputRemovedPrompt);
        QTest::newRow("its definition") << true << QString::fromLatin1(texts::kDefinitionRemovedPrompt);
    }
    void aRunWhoseOutputIsRemovedStopsSayingSo() {
        QFETCH(bool, definitionToo);
        QFETCH(QString, said);
        testsupport::Sandbox box;
        const QString path = longSeason(box, QStringLiteral("removed.db3"));
        const int id = seasonbuild::kEstimateId;
        OtherRun other(path, id);
        QVERIFY(other.waitForStored(2));
        // Writing first, so that the delete never holds a read the run's commit must wait for; and
        // again, as a user would answer Retry, should the two meet all the same.
        bool removed = false;
        for (int attempt = 0; !removed && attempt < 20; ++attempt) {
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(path);
            ws.BeginTrans();
            try {
                db.Execute(QStringLiteral("DELETE FROM tblEstimateRunStatus WHERE EstimateID = ?"), {id});
                for (const QString& table : runtest::outputTables())
                    db.Execute(QStringLiteral("DELETE FROM %1 WHERE EstimateID = ?").arg(table), {id});
                if (definitionToo)
                    db.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"),
                               {id});
                ws.CommitTrans();
                removed = true;
            } catch (const AppError& e) {
                ws.Rollback();
                if (!dao::err::isLock(e.number())) throw;
            }
        }
        QVERIFY(removed);
        QCOMPARE(other.boxes(), QStringList{said});
        QVERIFY(!statusOf(path, id));
        for (const QString& table : runtest::outputTables())
            QVERIFY2(tableRows(path, table).isEmpty(), qPrintable(table));
        QCOMPARE(
            scalar(
                path,
                QStringLiteral("SELECT count(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = %1").arg(id)),
            definitionToo ? 0 : 1);
        QCOMPARE(integrityOf(path), QStringLiteral("ok"));
    }

    // The survey file is renamed, or moved to another folder, while a run of it goes on (another user
    // tidying the folder): the run halts with one box that says so, and what it stored before stays in
    // the file, unfinished, where the file is now.
    void aRunWhoseFileIsMovedStopsSayingSoOnce_data() {
        QTest::addColumn<bool>("toAnotherFolder");
        QTest::newRow("renamed") << false;
        QTest::newRow("moved to another folder") << true;
    }
    void aRunWhoseFileIsMovedStopsSayingSoOnce() {
        QFETCH(bool, toAnotherFolder);
        testsupport::Sandbox box;
        const QString path = longSeason(box, QStringLiteral("moved.db3"));
        const int id = seasonbuild::kEstimateId;
        QTemporaryDir elsewhere;
        const QString moved = toAnotherFolder ? elsewhere.filePath(QStringLiteral("moved.db3"))
                                              : box.path(QStringLiteral("renamed.db3"));
        // Moved once the run has stored some replicates, as seen through a connection of the test's own.
        sqlite3* look = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &look, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        auto closeLook = qScopeGuard([&] { sqlite3_close(look); });
        const auto stored = [&] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(look, "SELECT coalesce(max(ReplicatesStored), 0) FROM tblEstimateRunStatus",
                               -1, &st, nullptr);
            const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
            sqlite3_finalize(st);
            return n;
        };
        bool isMoved = false;
        RecordingHost host;
        host.onYield = [&] {
            if (isMoved || stored() < 2) return;
            QVERIFY(::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()) == 0);
            isMoved = true;
        };
        QCOMPARE(runtest::runEstimate(path, id, host), RunOutcome::Halted);
        QVERIFY(isMoved);
        QCOMPARE(host.prompts(), QStringList{QString::fromLatin1(texts::kFileMovedPrompt)});
        QCOMPARE(host.boxes[0].title, QString::fromLatin1(texts::kFileMovedTitle));
        QCOMPARE(host.logs.size(), 1);
        const auto s = statusOf(moved, id);
        QVERIFY(s && !s->finished && s->stored >= 2);
        QCOMPARE(scalar(moved, QStringLiteral("SELECT count(DISTINCT Replicate) FROM tblOUTPUT_Cpue WHERE "
                                              "EstimateID = %1")
                                   .arg(id)),
                 s->stored);
        QCOMPARE(integrityOf(moved), QStringLiteral("ok"));
    }

    // Another user saves every 200 ms, waiting 2 s for locks as a window does, while a big estimate is
    // deleted: every save gets in, and the delete is whole.
    void aBigDeleteLetsAnotherUsersSavesIn() {
        testsupport::Sandbox box;
        const QString path = bigFinishedSeason(box, QStringLiteral("shared.db3"));
        const int id = seasonbuild::kEstimateId;
        const QHash<QString, int> otherOutput = outputCounts(path, seasonbuild::kWholePeriodRatioOfMeansId);
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        db.Execute(QStringLiteral("CREATE TABLE tblSaves (n INTEGER PRIMARY KEY)"));
        db.connection()->awaitCheck(QStringLiteral("aBigDeleteLetsAnotherUsersSavesIn"));
        testsupport::OtherProcessSaver other(path, QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"));
        deleteEstimate(ws, db, id);
        const testsupport::OtherProcessSaver::Saves saves = other.stop();
        QCOMPARE(saves.refused, 0);
        QVERIFY2(saves.saved >= 3, qPrintable(QString::number(saves.saved)));
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM tblSaves")), saves.saved);
        QVERIFY(!statusOf(path, id));
        for (const int rows : outputCounts(path, id))
            QCOMPARE(rows, 0);
        QCOMPARE(
            scalar(
                path,
                QStringLiteral("SELECT count(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = %1").arg(id)),
            0);
        QCOMPARE(outputCounts(path, seasonbuild::kWholePeriodRatioOfMeansId), otherOutput);
    }

    // A machine so busy that the delete is held up in every transaction (here for longer than a
    // transaction used to last) makes its transactions longer, not more: each goes on until it has
    // removed its rows, or until it has held the file as long as any may, so that neither the commits
    // nor the gaps left between transactions for other users multiply with the machine's load. Judged
    // transaction by transaction, from when it began to its commit, so that a machine that other
    // programs make busier still does not change the verdict.
    void aBusyMachineDoesNotMultiplyTheDeletesTransactions() {
        testsupport::Sandbox box;
        const QString path = bigFinishedSeason(box, QStringLiteral("busy.db3"));
        const int id = seasonbuild::kEstimateId;
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        db.connection()->awaitCheck(QStringLiteral("aBusyMachineDoesNotMultiplyTheDeletesTransactions"));
        sqlite3* handle = db.connection()->handle();
        // Each committed transaction: how long from its BEGIN to its commit, and the rows it changed.
        struct Transaction {
            double ms = 0;
            qint64 rows = 0;
        };
        struct Watch {
            sqlite3* handle;
            QElapsedTimer since;
            qint64 changesAtBegin = 0;
            QList<Transaction> committed;
        } watch{handle, {}, 0, {}};
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT,
            [](unsigned, void* w, void* statement, void*) {
                auto* watch = static_cast<Watch*>(w);
                const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                if (sql && qstrnicmp(sql, "BEGIN", 5) == 0) {
                    watch->since.start();
                    watch->changesAtBegin = sqlite3_total_changes64(watch->handle);
                }
                return 0;
            },
            &watch);
        sqlite3_commit_hook(
            handle,
            [](void* w) {
                auto* watch = static_cast<Watch*>(w);
                watch->committed.append(
                    {watch->since.isValid() ? double(watch->since.nsecsElapsed()) / 1e6 : 0,
                     sqlite3_total_changes64(watch->handle) - watch->changesAtBegin});
                return 0;
            },
            &watch);
        int heldUpIn = -1;
        deleteEstimate(ws, db, id, [&](int) {
            if (sqlite3_get_autocommit(handle) || heldUpIn == watch.committed.size()) return;
            heldUpIn = int(watch.committed.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        sqlite3_commit_hook(handle, nullptr, nullptr);
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        for (const int rows : outputCounts(path, id))
            QCOMPARE(rows, 0);

        // The first transaction marks the delete, the last removes what is left with the definition,
        // and the one before it ends with the rows: every other one must have ended on a limit.
        QString told;
        int cutShort = 0;
        for (qsizetype i = 0; i < watch.committed.size(); ++i) {
            const Transaction& t = watch.committed[i];
            const bool limited = t.rows >= qint64(EstimateRunStatus::OutputRemoval::kRowsPerTransaction) ||
                                 t.ms >= EstimateRunStatus::OutputRemoval::kHoldAtMostMs;
            const bool judged = i > 0 && i < watch.committed.size() - 2;
            if (judged && !limited) ++cutShort;
            told += QStringLiteral(" %1%2 rows in %3 ms")
                        .arg(judged && !limited ? QStringLiteral("SHORT ") : QString())
                        .arg(t.rows)
                        .arg(qRound(t.ms));
        }
        QVERIFY2(watch.committed.size() > 4, qPrintable(told));
        QVERIFY2(cutShort == 0, qPrintable(QStringLiteral("transactions:") + told + QStringLiteral("; ") +
                                           testsupport::machineLoad()));
    }

    // A delete killed (kill -9) part-way leaves an estimate that is still listed, whole in its
    // definition, and unfinished (never taken for a finished one with part of its output), whose status
    // says that its delete stopped; deleting it again removes the rest, and nothing of the other
    // estimate.
    void aDeleteKilledPartWayLeavesAnUnfinishedEstimate() {
        testsupport::Sandbox box;
        const QString path = bigFinishedSeason(box, QStringLiteral("killed.db3"));
        const int id = seasonbuild::kEstimateId;
        const QHash<QString, int> otherOutput = outputCounts(path, seasonbuild::kWholePeriodRatioOfMeansId);
        const auto definitionRows = [&] {
            return scalar(
                path,
                QStringLiteral("SELECT count(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = %1").arg(id));
        };
        const int cpueRows =
            scalar(path, QStringLiteral("SELECT count(*) FROM tblOUTPUT_Cpue WHERE EstimateID = %1").arg(id));

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kDeleteArgument), path, QString::number(id)});
        QVERIFY(child.waitForStarted(60000));
        // Killed once it says it is a tenth of the way, where it stays.
        int percent = 0;
        while (percent < 10 && child.state() == QProcess::Running)
            if (child.canReadLine() || child.waitForReadyRead(60000))
                percent = child.readLine().trimmed().toInt();
        QVERIFY2(percent >= 10 && percent < 100, qPrintable(QString::number(percent)));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QCOMPARE(integrityOf(path), QStringLiteral("ok"));
        QCOMPARE(definitionRows(), 1);
        {
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(path);
            const EstimateRunStatus::LastRun last = EstimateRunStatus::lastRun(db, id);
            QCOMPARE(last.kind, Kind::Abandoned);
            QCOMPARE(last.status.removal, EstimateRunStatus::Status::Removal::Delete);
        }
        const int cpueLeft =
            scalar(path, QStringLiteral("SELECT count(*) FROM tblOUTPUT_Cpue WHERE EstimateID = %1").arg(id));
        QVERIFY2(cpueLeft > 0 && cpueLeft <= cpueRows, qPrintable(QString::number(cpueLeft)));

        {
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(path);
            deleteEstimate(ws, db, id);
        }
        QCOMPARE(definitionRows(), 0);
        QVERIFY(!statusOf(path, id));
        for (const int rows : outputCounts(path, id))
            QCOMPARE(rows, 0);
        QCOMPARE(outputCounts(path, seasonbuild::kWholePeriodRatioOfMeansId), otherOutput);
        QCOMPARE(integrityOf(path), QStringLiteral("ok"));
    }

    // A delete that stops part-way in the program (here another program holds the file for longer than
    // the delete waits, once it has begun) leaves the estimate's status saying so, and the program's
    // connection as it was: the delete removes the output rows without checking foreign keys, and the
    // connection checks them again afterwards, so that a row that refers to no estimate is refused.
    void aDeleteThatStopsLeavesTheConnectionCheckingReferences() {
        testsupport::Sandbox box;
        const QString path = shortSeason(box, QStringLiteral("stopped.db3"));
        const int id = seasonbuild::kEstimateId;
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, id, host), RunOutcome::Completed);
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        db.connection()->awaitCheck(QStringLiteral("aDeleteThatStopsLeavesTheConnectionCheckingReferences"));
        const EstimateRunStatus::RunMark mark(path, id);
        QVERIFY(mark.held());
        EstimateRunStatus::OutputRemoval removal(ws, db, id);
        removal.setLockWait(std::chrono::milliseconds(300));
        std::optional<testsupport::OtherProcessLock> other;
        removal.setStep([&](int) {
            if (removal.begun() && !other) other.emplace(path, testsupport::OtherProcessLock::Kind::Write);
        });
        const long error = testsupport::errorOf([&] {
            removal.removeWithEstimate(&mark, [&] {
                db.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"), {id});
            });
        });
        QVERIFY2(dao::err::isLock(error), qPrintable(QString::number(error)));
        QVERIFY(removal.begun());
        other.reset();
        QCOMPARE(db.OpenRecordset(QStringLiteral("PRAGMA foreign_keys")).Fields(0).toInt(), 1);
        QCOMPARE(testsupport::errorOf([&] {
                     db.Execute(
                         QStringLiteral("INSERT INTO tblOUTPUT_CATCH (EstimateID, Replicate, Year, Week, "
                                        "ManagementUnitID, GearTypeID, SpeciesID, Catch) VALUES (999, 0, "
                                        "2008, 28, 1, 1, 1, 5)"));
                 }),
                 dao::err::RelatedRecordRequired);
        const std::optional<EstimateRunStatus::Status> status = EstimateRunStatus::read(db, id);
        QVERIFY(status && !status->finished);
        QCOMPARE(status->removal, EstimateRunStatus::Status::Removal::Delete);
    }

    // Another run of the estimate that this run's mark could not show (one begun through a name of the
    // file on another machine) began meanwhile, and a second process commits its rows: its status row
    // and first rows while this run begins (before this run's first write), or rows of later replicates
    // once this run has written its first ones. This run stops saying that the estimate is being run,
    // once, and leaves the other's rows as they are.
    void aSecondStartThatMeetsTheFirstsRowsSaysItIsBeingRun_data() {
        QTest::addColumn<bool>("beforeItsFirstWrite");
        QTest::newRow("its status row") << true;
        QTest::newRow("its output rows") << false;
    }
    void aSecondStartThatMeetsTheFirstsRowsSaysItIsBeingRun() {
        QFETCH(bool, beforeItsFirstWrite);
        testsupport::Sandbox box;
        const QString path = shortSeason(box, QStringLiteral("second.db3"));
        const int id = seasonbuild::kEstimateId;
        // The first run's rows, as it writes them: those of a run of the same season elsewhere.
        QStringList firstRows;
        if (beforeItsFirstWrite)
            firstRows << QStringLiteral("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                                        "ReplicatesStored, RunFinished) VALUES (%1, 3, 0, 0);")
                             .arg(id);
        {
            const QString scratch = shortSeason(box, QStringLiteral("scratch.db3"));
            RecordingHost host;
            QCOMPARE(runtest::runEstimate(scratch, id, host), RunOutcome::Completed);
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(scratch);
            const dao::Recordset rs = db.OpenRecordset(
                QStringLiteral(
                    "SELECT printf('INSERT INTO tblOUTPUT_Cpue VALUES (%d, %d, %d, %d, %d, %d, %d, %s);', "
                    "EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, CASE WHEN "
                    "Cpue IS NULL THEN 'NULL' ELSE printf('%.17g', Cpue) END) FROM tblOUTPUT_Cpue WHERE "
                    "(Replicate = 0) = ?"),
                {beforeItsFirstWrite});
            for (const auto& row : rs.rows())
                firstRows << row[0].toString();
        }
        const int firstCpueRows = int(firstRows.size()) - (beforeItsFirstWrite ? 1 : 0);
        QVERIFY(firstCpueRows > 0);
        const QString firstSql = firstRows.join(QLatin1Char('\n'));
        struct Host : RecordingHost {
            std::atomic<bool> begun{false};
            void runStarted() override {
                RecordingHost::runStarted();
                begun = true;
            }
        } host;
        RunOutcome outcome = RunOutcome::Completed;
        if (beforeItsFirstWrite) {
            testsupport::OtherProcessLock first(path, testsupport::OtherProcessLock::Kind::Write, firstSql);
            std::thread second([&] { outcome = runtest::runEstimate(path, id, host); });
            auto join = qScopeGuard([&] { second.join(); });
            // Past its look for output: the first run's rows reach the file now.
            QTRY_VERIFY_WITH_TIMEOUT(host.begun.load(), 60000);
            QVERIFY(first.commit());
        } else {
            // A transaction per writer call: the file is free between them, once the first rows are in.
            RunOptions options;
            options.commitMode = CommitMode::PerCall;
            bool committed = false, tried = false;
            // The first rows of the run are looked for on a connection of the test's own: the start's
            // read lets the windows paint too, before the run writes anything.
            sqlite3* look = nullptr;
            QCOMPARE(
                sqlite3_open_v2(QFile::encodeName(path).constData(), &look, SQLITE_OPEN_READONLY, nullptr),
                SQLITE_OK);
            auto closeLook = qScopeGuard([&] { sqlite3_close(look); });
            const auto runWrote = [&] {
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(look, "SELECT EXISTS (SELECT 1 FROM tblOUTPUT_Cpue)", -1, &st, nullptr);
                const bool any = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) != 0;
                sqlite3_finalize(st);
                return any;
            };
            host.onYield = [&] {
                if (tried || !runWrote()) return;
                tried = true;
                testsupport::OtherProcessLock first(path, testsupport::OtherProcessLock::Kind::Write,
                                                    firstSql);
                committed = first.commit();
            };
            outcome = runtest::runEstimate(path, id, host, options);
            QVERIFY(committed);
        }

        QCOMPARE(outcome, RunOutcome::Halted);
        QCOMPARE(host.prompts(), QStringList{QString::fromLatin1(texts::kRunElsewherePrompt)});
        QVERIFY(!host.blocked);
        const auto s = statusOf(path, id);
        QVERIFY(s && !s->finished && s->planned == 3);
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM tblOUTPUT_Cpue WHERE (Replicate = 0) = %1")
                                  .arg(beforeItsFirstWrite)),
                 firstCpueRows);
        QCOMPARE(integrityOf(path), QStringLiteral("ok"));
    }

    // A run whose lock file is replaced by one that another holds stops, saying why, and keeps what it
    // had stored, unfinished.
    void aRunThatLosesItsMarkStopsSayingSo() {
        testsupport::Sandbox box;
        const QString path = longSeason(box, QStringLiteral("lost.db3"));
        const int id = seasonbuild::kEstimateId;
        OtherRun other(path, id);
        QVERIFY(other.waitForStored(2));
        const QString lockFile = EstimateRunStatus::lockFilePath(path);
        const QByteArray replacement = QFile::encodeName(box.path(QStringLiteral("replacement")));
        const int fd = ::open(replacement.constData(), O_RDWR | O_CREAT, 0666);
        QVERIFY(fd >= 0);
        auto closeIt = qScopeGuard([fd] { ::close(fd); });
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = id;
        fl.l_len = 1;
        QVERIFY(::fcntl(fd, F_OFD_SETLK, &fl) == 0);
        QVERIFY(::rename(replacement.constData(), QFile::encodeName(lockFile).constData()) == 0);

        const QStringList said = other.boxes();
        QCOMPARE(said.size(), 1);
        QVERIFY2(
            said[0].startsWith("Estimation halted.  The run could no longer mark itself as in progress (the "
                               "lock file was removed or replaced while the run went on, and another user "
                               "or program holds the mark in the lock file '" +
                               lockFile + "')"),
            qPrintable(said[0]));
        const auto s = statusOf(path, id);
        QVERIFY(s && !s->finished && s->stored >= 2);
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(DISTINCT Replicate) FROM tblOUTPUT_Cpue WHERE "
                                             "EstimateID = %1")
                                  .arg(id)),
                 s->stored);
        QCOMPARE(integrityOf(path), QStringLiteral("ok"));
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kRunArgument) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    if (argc == 7 && std::string(argv[1]) == kRunAsArgument) {
        const uid_t uid = uid_t(std::atoi(argv[4]));
        const gid_t gid = gid_t(std::atoi(argv[5]));
        if (!becomeAccount(uid, gid)) return 2;
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), uid, gid, std::atoi(argv[6]));
    }
    if (argc == 6 && std::string(argv[1]) == kDeleteAsArgument) {
        const uid_t uid = uid_t(std::atoi(argv[4]));
        const gid_t gid = gid_t(std::atoi(argv[5]));
        if (!becomeAccount(uid, gid)) return 2;
        QCoreApplication app(argc, argv);
        return deleteAsChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), uid, gid);
    }
    if (argc == 6 && std::string(argv[1]) == kMakeLockFileArgument)
        return makeLockFileChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 uid_t(std::atoi(argv[4])), gid_t(std::atoi(argv[5])));
    if (argc == 6 && std::string(argv[1]) == kMarkArgument)
        return markChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), uid_t(std::atoi(argv[4])),
                         gid_t(std::atoi(argv[5])));
    if (argc == 5 && std::string(argv[1]) == kSandboxedMarkArgument)
        return sandboxedMarkChild(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                                  std::string(argv[4]) == "delete");
    if (argc == 6 && std::string(argv[1]) == kPlantArgument)
        return plantChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          uid_t(std::atoi(argv[4])), gid_t(std::atoi(argv[5])));
    if (argc == 5 && std::string(argv[1]) == kCompactAsArgument) {
        QCoreApplication app(argc, argv);
        return compactAsChild(QString::fromLocal8Bit(argv[2]), uid_t(std::atoi(argv[3])),
                              gid_t(std::atoi(argv[4])));
    }
    if (argc == 6 && std::string(argv[1]) == kChurnArgument)
        return churnChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), uid_t(std::atoi(argv[4])),
                          gid_t(std::atoi(argv[5])));
    if (argc == 4 && std::string(argv[1]) == kDeleteArgument) {
        QCoreApplication app(argc, argv);
        return deleteChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    if (const int code = testsupport::runChildMode(argc, argv); code >= 0) return code;
    QTEST_QAPP_SETUP(QCoreApplication)
    TestEstimateRunStatus t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_EstimateRunStatus.moc"
