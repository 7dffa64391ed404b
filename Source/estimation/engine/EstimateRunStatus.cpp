#include "EstimateRunStatus.h"

#include "AppError.h"
#include "RunLockWait.h"
#include "WriteRunner.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace EstimateRunStatus {

namespace {

// The folder every user of the machine may make files in, where the mark of a survey file is found
// through every name of the file. A memory file system: its files go at the next start of the machine,
// as every lock in them does.
constexpr const char* kSharedFolder = "/dev/shm";

// Past every estimate's byte (identifiers are 32 bits). Every process that has the shared lock file
// open, to mark or to test, holds it for reading; the process that removes the file holds it for
// writing, so that nobody marks or tests a file that is on its way out.
constexpr off_t kGuardByte = off_t(1) << 33;

// Open file description locks: owned by the open file, not by the process, so closing another
// descriptor of the same file (as SQLite does with its own) never drops them; released on the last
// close and when the process dies.
struct flock byteAt(off_t start, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    fl.l_pid = 0;
    return fl;
}

struct flock byteOf(qint32 estimateId, short type) {
    return byteAt(static_cast<off_t>(static_cast<quint32>(estimateId)), type);
}

bool lockByte(int fd, off_t start, short type) {
    struct flock fl = byteAt(start, type);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Not an errno: a lock file in the shared folder made by a user who may not write the survey file.
constexpr int kNotMadeByAUser = -1;
constexpr int kHasAnotherName = -2;

QString reasonOf(int error) {
    if (error == ELOOP) return QStringLiteral("it is a symbolic link, which is never followed");
    if (error == kHasAnotherName)
        return QStringLiteral("it has another name (a hard link), and may be the survey file itself");
    if (error == EISDIR) return QStringLiteral("it is not a plain file");
    if (error == kNotMadeByAUser)
        return QStringLiteral("it was made by a user who may not write the survey file");
    return QString::fromLocal8Bit(std::strerror(error));
}

// The survey file as its name leads to it (links followed), read without opening it: what its lock
// files take (group, permissions), who may have made them, and the name of its shared lock file.
struct SurveyFile {
    bool known = false;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    QString sharedLock;
    QString why; // not known: why
};

SurveyFile surveyFileOf(const QString& databasePath) {
    SurveyFile s;
    struct statx sx {};
    if (::statx(AT_FDCWD, QFile::encodeName(databasePath).constData(), 0, STATX_BASIC_STATS | STATX_BTIME,
                &sx) != 0) {
        s.why = QStringLiteral("the survey file '%1' cannot be found: %2").arg(databasePath, reasonOf(errno));
        return s;
    }
    s.known = true;
    s.mode = sx.stx_mode;
    s.uid = sx.stx_uid;
    s.gid = sx.stx_gid;
    // A hard link in another folder and a bind mount give the same device and inode. The time of birth
    // tells apart a later file that was given the inode of a removed one.
    const bool born = (sx.stx_mask & STATX_BTIME) != 0;
    s.sharedLock = QStringLiteral("%1/vostra-runmark-%2.%3-%4-%5.%6")
                       .arg(QLatin1String(kSharedFolder))
                       .arg(sx.stx_dev_major)
                       .arg(sx.stx_dev_minor)
                       .arg(qulonglong(sx.stx_ino))
                       .arg(born ? qlonglong(sx.stx_btime.tv_sec) : 0)
                       .arg(born ? sx.stx_btime.tv_nsec : 0);
    return s;
}

// The shared folder is open to every user of the machine: a lock file there counts only when someone
// who may write the survey file made it (or keeps it), so that nobody else can hold its runs up.
bool madeByAUserOfTheFile(const struct stat& lock, const SurveyFile& survey) {
    return lock.st_uid == 0 || lock.st_uid == ::geteuid() || lock.st_uid == survey.uid ||
           (survey.mode & S_IWOTH) != 0 || ((survey.mode & S_IWGRP) != 0 && lock.st_gid == survey.gid);
}

// A descriptor of the lock file, or why there is none.
struct LockFile {
    int fd = -1;
    int error = 0; // errno of the failure; ENOENT: there is no lock file
    QString why;
};

LockFile failure(const QString& lockFile, int error, const char* what = "opened") {
    return LockFile{-1, error,
                    QStringLiteral("the lock file '%1' cannot be %2: %3")
                        .arg(lockFile, QLatin1String(what), reasonOf(error))};
}

// A descriptor that may be of the survey file: closing it would drop SQLite's locks on the file, so it
// stays open until the process ends.
void keepOpen(int fd) {
    static std::mutex kept;
    static std::vector<int> descriptors;
    std::lock_guard lock(kept);
    descriptors.push_back(fd);
}

// Opens the lock file without following a link at its name, and only when it is a plain file (a
// pipe planted there would block the open; O_NONBLOCK keeps it from doing so).
//
// A lock file is never a hard link: one with a second name may be the survey file (or its journal)
// under that name, and closing a descriptor of it would drop every lock SQLite holds on the file in
// this process. Such a file is not opened; one that is found to have a second name only once it is
// open is kept open for the life of the process, never closed.
LockFile openLockFile(const QString& lockFile, int access) {
    const QByteArray name = QFile::encodeName(lockFile);
    struct stat seen {};
    if (::lstat(name.constData(), &seen) == 0 && S_ISREG(seen.st_mode) && seen.st_nlink > 1)
        return failure(lockFile, kHasAnotherName);
    const int fd = ::open(name.constData(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure(lockFile, errno);
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    const int error = errno;
    if (!known || (S_ISREG(st.st_mode) && st.st_nlink > 1)) {
        keepOpen(fd);
        return failure(lockFile, known ? kHasAnotherName : error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failure(lockFile, EISDIR);
    }
    return LockFile{fd, 0, QString()};
}

// Opens the lock file for marking, making it when there is none. A new file takes the survey file's
// group and read and write permissions; so does one of ours made with other ones (as earlier versions
// made them, after the user's umask), so that the other users of the survey file can mark runs too.
LockFile openForMarking(const QString& lockFile, const SurveyFile& survey) {
    const mode_t mode = survey.mode & 0666;
    LockFile f = openLockFile(lockFile, O_RDWR);
    for (int attempt = 0; f.fd < 0 && f.error == ENOENT && attempt < 3; ++attempt) {
        const int fd = ::open(QFile::encodeName(lockFile).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd >= 0) {
            f = LockFile{fd, 0, QString()};
            break;
        }
        if (errno != EEXIST) return failure(lockFile, errno, "made");
        f = openLockFile(lockFile, O_RDWR); // made by another meanwhile
    }
    if (f.fd < 0) return f;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || st.st_uid != ::geteuid()) return f;
    if ((st.st_mode & 07777) != mode && ::fchmod(f.fd, mode) != 0) return f;
    // Only the survey file's group can be given; without membership of it the file keeps ours.
    if (st.st_gid != survey.gid && ::fchown(f.fd, uid_t(-1), survey.gid) != 0) return f;
    return f;
}

bool sameFile(int fd, const QString& path) {
    struct stat mine {
    }, there{};
    return ::fstat(fd, &mine) == 0 && ::lstat(QFile::encodeName(path).constData(), &there) == 0 &&
           mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

// Opens one of a mark's lock files, to mark (made when missing) or to test. The shared one must have
// been made by a user of the survey file, and is opened only with its guard held, as the file that is
// at its name then: one that was being removed is left for the one made after it.
LockFile openMarkFile(const QString& lockFile, bool shared, const SurveyFile& survey, bool marking) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        LockFile f = marking ? openForMarking(lockFile, survey) : openLockFile(lockFile, O_RDONLY);
        if (f.fd < 0 || !shared) return f;
        struct stat st {};
        if (::fstat(f.fd, &st) != 0 || !madeByAUserOfTheFile(st, survey)) {
            ::close(f.fd);
            return failure(lockFile, kNotMadeByAUser, marking ? "used" : "tested");
        }
        if (!lockByte(f.fd, kGuardByte, F_RDLCK)) {
            const int error = errno;
            ::close(f.fd);
            if (error != EAGAIN && error != EACCES) return failure(lockFile, error, "locked");
        } else if (sameFile(f.fd, lockFile)) {
            return f;
        } else {
            ::close(f.fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return LockFile{-1, EAGAIN,
                    QStringLiteral("the lock file '%1' kept being removed and made again").arg(lockFile)};
}

// The estimate's lock taken in one lock file, or why not.
struct Taken {
    int fd = -1;
    bool elsewhere = false; // another run (or removal) of the estimate holds it
    QString why;
};

Taken take(const QString& lockFile, bool shared, const SurveyFile& survey, qint32 estimateId) {
    if (!survey.known) return Taken{-1, false, survey.why};
    const LockFile f = openMarkFile(lockFile, shared, survey, true);
    if (f.fd < 0) return Taken{-1, false, f.why};
    struct flock fl = byteOf(estimateId, F_WRLCK);
    if (::fcntl(f.fd, F_OFD_SETLK, &fl) == 0) return Taken{f.fd, false, QString()};
    const int error = errno;
    ::close(f.fd);
    if (error == EAGAIN || error == EACCES)
        return Taken{
            -1, true,
            QStringLiteral("another user or program holds the mark in the lock file '%1'").arg(lockFile)};
    return Taken{-1, false, failure(lockFile, error, "locked").why};
}

// Lets go of the estimate's lock. The shared lock file goes with the last process that has it open,
// so that files of survey files long gone do not gather in the shared folder; the beside one stays,
// as earlier versions expect.
void letGo(int fd, const QString& lockFile, bool shared, qint32 estimateId) {
    if (fd < 0) return;
    if (shared) {
        struct flock fl = byteOf(estimateId, F_UNLCK);
        ::fcntl(fd, F_OFD_SETLK, &fl);
        // A test holds the guard for a moment; a run of another estimate for as long as it runs.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (lockByte(fd, kGuardByte, F_WRLCK)) {
                if (sameFile(fd, lockFile)) ::unlink(QFile::encodeName(lockFile).constData());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ::close(fd);
}

MarkTest testFile(const QString& lockFile, bool shared, const SurveyFile& survey, qint32 estimateId) {
    // Testing needs only to read the lock file, which every user of the survey file should be able to.
    const LockFile f = openMarkFile(lockFile, shared, survey, false);
    MarkTest test;
    if (f.fd < 0) {
        if (f.error == ENOENT) {
            test.noLockFile = true;
            return test;
        }
        test.mark = MarkTest::Mark::Untestable;
        test.why = f.why;
        return test;
    }
    struct flock fl = byteOf(estimateId, F_WRLCK);
    if (::fcntl(f.fd, F_OFD_GETLK, &fl) != 0) {
        test.mark = MarkTest::Mark::Untestable;
        test.why = failure(lockFile, errno, "tested").why;
    } else if (fl.l_type != F_UNLCK) {
        test.mark = MarkTest::Mark::Held;
    }
    ::close(f.fd);
    return test;
}

} // namespace

std::optional<Status> read(const dao::Database& db, qint32 estimateId) {
    const dao::Recordset rs = db.OpenRecordset(
        QStringLiteral("SELECT ReplicatesPlanned, ReplicatesStored, RunFinished, Removal FROM "
                       "tblEstimateRunStatus WHERE EstimateID = ?"),
        {estimateId});
    if (rs.RecordCount() == 0) return std::nullopt;
    const auto& row = rs.rows().front();
    Status status{row[0].toInt(), row[1].toInt(), row[2].toInt() != 0};
    const int removal = row[3].toInt();
    if (removal == int(Status::Removal::Delete) || removal == int(Status::Removal::Clear))
        status.removal = Status::Removal(removal);
    return status;
}

QString lockFilePath(const QString& databasePath) {
    const QFileInfo info(databasePath);
    const QString file = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return file + QStringLiteral("-runlock");
}

QString sharedLockFilePath(const QString& databasePath) {
    return surveyFileOf(databasePath).sharedLock;
}

MarkTest testMark(const QString& databasePath, qint32 estimateId) {
    const SurveyFile survey = surveyFileOf(databasePath);
    if (!survey.known) return MarkTest{MarkTest::Mark::Untestable, false, survey.why};
    const MarkTest beside = testFile(lockFilePath(databasePath), false, survey, estimateId);
    if (beside.mark == MarkTest::Mark::Held) return beside;
    const MarkTest shared = testFile(survey.sharedLock, true, survey, estimateId);
    if (shared.mark == MarkTest::Mark::Held) return shared;
    if (beside.mark == MarkTest::Mark::Untestable) return beside;
    if (shared.mark == MarkTest::Mark::Untestable) return shared;
    MarkTest free;
    free.noLockFile = beside.noLockFile && shared.noLockFile;
    return free;
}

bool anyRunInProgress(const QString& databasePath) {
    // Every estimate's byte, and nothing past them (the shared lock file's guard).
    const auto anyHeld = [](const LockFile& f) {
        if (f.fd < 0) return false;
        struct flock fl = byteAt(0, F_WRLCK);
        fl.l_len = off_t(1) << 32;
        const bool held = ::fcntl(f.fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        ::close(f.fd);
        return held;
    };
    // Earlier versions mark their runs in the lock file beside the survey file only.
    if (anyHeld(openLockFile(lockFilePath(databasePath), O_RDONLY))) return true;
    const SurveyFile survey = surveyFileOf(databasePath);
    return survey.known && anyHeld(openMarkFile(survey.sharedLock, true, survey, false));
}

LastRun lastRun(const dao::Database& db, qint32 estimateId) {
    LastRun run;
    const std::optional<Status> s = read(db, estimateId);
    if (!s) return run;
    run.status = *s;
    if (s->finished) {
        run.kind = LastRun::Kind::Finished;
        return run;
    }
    MarkTest test = testMark(db.Name(), estimateId);
    if (test.noLockFile) {
        // A run marks its lock file anew within moments when another removed it.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * RunMark::kLookEveryMs));
        test = testMark(db.Name(), estimateId);
    }
    switch (test.mark) {
    case MarkTest::Mark::Free:
        run.kind = LastRun::Kind::Abandoned;
        break;
    case MarkTest::Mark::Held:
        run.kind = LastRun::Kind::InProgress;
        break;
    case MarkTest::Mark::Untestable:
        run.kind = LastRun::Kind::Untold;
        run.why = test.why;
        break;
    }
    return run;
}

QString partlyDeletedText() {
    return QStringLiteral(
        "The delete stopped before it was done: part of the estimate's results has been "
        "removed, the rest is still in the database, and the estimate now counts as one whose "
        "last run did not finish.  Delete the estimate configuration again to remove the rest.");
}

QString unfinishedText(const Status& status) {
    switch (status.removal) {
    case Status::Removal::Delete:
        return partlyDeletedText();
    case Status::Removal::Clear:
        return QStringLiteral(
            "The output of this estimate's unfinished run was only partly removed: the rest "
            "is still in the database, and the estimate still counts as one whose last run "
            "did not finish.");
    case Status::Removal::None:
        break;
    }
    return QStringLiteral("The last run of this estimate did not finish: %1 of %2 replicates were stored.")
        .arg(status.stored)
        .arg(status.planned);
}

QString untoldText(const LastRun& run) {
    QString what = QStringLiteral("it is still being run");
    if (run.status.removal == Status::Removal::Delete) what = QStringLiteral("it is still being deleted");
    if (run.status.removal == Status::Removal::Clear)
        what = QStringLiteral("its output is still being removed");
    return unfinishedText(run.status) +
           QStringLiteral("  Whether %1 by another user cannot be told: %2.").arg(what, run.why);
}

QString runningElsewhereText(const Status* status) {
    if (status && status->removal == Status::Removal::Delete)
        return QStringLiteral("This estimate is being deleted by another user or program.  Wait until that "
                              "delete has finished.");
    if (status && status->removal == Status::Removal::Clear)
        return QStringLiteral("The output of this estimate's unfinished run is being removed by another user "
                              "or program.  Wait until that has finished.");
    return QStringLiteral("This estimate is being run by another user or program.  Wait until that run has "
                          "finished.");
}

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A statement of the removal takes about this long, whatever a row costs here (tables differ, and so
// does one table as the cache fills), so that the caller's windows paint several times a second.
constexpr double kPartMs = 50;
// A transaction of the removal is committed once it has held the file this long, as a run's is, and
// the file is then left free for kGiveWay: long enough for another user's save that waits in SQLite's
// own busy wait (sleeps of up to 100 ms) to wake inside the gap.
constexpr auto kHoldAtMost = std::chrono::milliseconds(250);
// A wait for another user's lock is cut into slices of this length, between which the windows paint.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

const QString kSource = QStringLiteral("EstimateRunStatus.OutputRemoval");

// The tables of the replicates: their key begins with the estimate and the replicate. tblOUTPUT_Cpue
// comes last: its rows are what makes an estimate "performed" (no change of its definition, its scope
// or its scenarios), so its first replicate goes only with the last transaction.
constexpr const char* kReplicateTables[] = {"tblOUTPUT_CATCH", "tblOUTPUT_Pbar", "tblOUTPUT_Ibar",
                                            "tblOUTPUT_Cpue"};
// The others hold a row per stratum or cell at most.
constexpr const char* kStratumTables[] = {"tblOUTPUTCpueSE",        "tblOUTPUTIbarSE",
                                          "tblOUTPUTPbarSE",        "tblOUTPUT_SpecialCasesToReview",
                                          "tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary",
                                          "tblOUTPUT_CatchTotals"};

void deleteAllOf(dao::Database& db, const char* table, qint32 estimateId) {
    db.Execute(QStringLiteral("DELETE FROM %1 WHERE EstimateID = ?").arg(QLatin1String(table)), {estimateId});
}

// The removal's connection while the removal runs, as it was afterwards:
// - its busy handler takes short steps (another program that saves in a loop leaves only short gaps),
//   and refuses after kWaitSlice, so that the windows paint before the transaction is tried again;
// - freed pages are not overwritten with zeros (this SQLite does so by default): that writes and journals
//   the removed results once more, and the removal's writes take half as long again.
class RemovalConnection {
public:
    RemovalConnection(const dao::Workspace& workspace, const dao::Database& db)
        : m_conn(db.connection()), m_restoreMs(workspace.lockTimeout()) {
        if (!m_conn) return;
        sqlite3* handle = m_conn->handle();
        sqlite3_busy_handler(handle, &RemovalConnection::onBusy, this);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, "PRAGMA secure_delete", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            m_secureDelete = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        if (m_secureDelete > 0) sqlite3_exec(handle, "PRAGMA secure_delete = 0", nullptr, nullptr, nullptr);
    }
    ~RemovalConnection() {
        if (!m_conn) return;
        sqlite3* handle = m_conn->handle();
        sqlite3_busy_timeout(handle, m_restoreMs);
        if (m_secureDelete > 0)
            sqlite3_exec(handle,
                         m_secureDelete == 1 ? "PRAGMA secure_delete = 1" : "PRAGMA secure_delete = FAST",
                         nullptr, nullptr, nullptr);
    }
    RemovalConnection(const RemovalConnection&) = delete;
    RemovalConnection& operator=(const RemovalConnection&) = delete;

private:
    static int onBusy(void* self, int attempt) {
        auto* connection = static_cast<RemovalConnection*>(self);
        const Clock::time_point now = Clock::now();
        if (attempt == 0) connection->m_since = now;
        if (now - connection->m_since >= kWaitSlice) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }

    std::shared_ptr<dao::detail::SqliteConnection> m_conn;
    int m_restoreMs;
    int m_secureDelete = 0;
    Clock::time_point m_since;
};

} // namespace

OutputRemoval::OutputRemoval(dao::Workspace workspace, dao::Database database, qint32 estimateId)
    : m_workspace(std::move(workspace)), m_db(std::move(database)), m_estimateId(estimateId),
      m_lockWait(vostra::engine::kRunLockWait) {}

void OutputRemoval::clearUnfinishedRun(const RunMark& mark) {
    if (!mark.held() || !mark.kept() || mark.estimateId() != m_estimateId)
        throw AppError(
            30000, kSource,
            QStringLiteral("The estimate's output can only be removed while no run of it can start."));
    run(&mark, true, {});
}

void OutputRemoval::removeWithEstimate(const RunMark* mark, const std::function<void()>& removeDefinition) {
    run(mark, false, removeDefinition);
}

void OutputRemoval::step() {
    if (m_step) m_step(m_shown);
}

void OutputRemoval::giveWay() {
    const Clock::time_point until = Clock::now() + vostra::engine::kGiveWay;
    for (Clock::time_point now = Clock::now(); now < until; now = Clock::now()) {
        step();
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(10)));
    }
}

void OutputRemoval::write(const RunMark* mark, const std::function<void()>& statements) {
    std::optional<Clock::time_point> refusedSince;
    WriteRequest request;
    request.source = kSource;
    request.write = [&] {
        if (mark && !mark->kept())
            throw AppError(kMarkLostError, kSource,
                           QStringLiteral("The removal could no longer mark the estimate as in progress (%1)")
                               .arg(mark->why()));
        statements();
    };
    // Rolled back already: another user's lock is waited for, painting, as long as a run would wait.
    request.retryOnLock = [&](const AppError&) {
        if (!refusedSince) refusedSince = Clock::now();
        if (Clock::now() - *refusedSince >= m_lockWait) return false;
        step();
        return true;
    };
    const WriteResult result = WriteRunner(m_workspace).run(request);
    if (!result.committed()) throw result.error;
}

void OutputRemoval::run(const RunMark* mark, bool unfinishedRunOnly, const std::function<void()>& lastWrite) {
    const RemovalConnection connection(m_workspace, m_db);
    m_begun = false;
    m_shown = 0;
    dao::Database& db = m_db;
    const qint32 id = m_estimateId;

    // The replicates of one table that are left to remove, and what a replicate holds there (reckoned
    // from one bootstrap replicate: replicate 0 may hold more or fewer). Nothing here reads a table
    // through.
    struct Span {
        const char* table;
        qint64 first, last, rowsPerReplicate;
    };
    std::vector<Span> spans;
    bool anything = false;

    // First, in a transaction of its own: from here on nobody takes the output for a finished estimate's.
    write(mark, [&] {
        spans.clear();
        const std::optional<Status> s = read(db, id);
        if (unfinishedRunOnly && (!s || s->finished || s->removal == Status::Removal::Delete))
            throw AppError(
                30000, kSource,
                QStringLiteral(
                    "The last run of the estimate has been cleared, finished or deleted by another "
                    "user meanwhile."));
        for (const char* table : kReplicateTables) {
            const QString t = QLatin1String(table);
            const dao::Recordset ends = db.OpenRecordset(
                QStringLiteral("SELECT (SELECT min(Replicate) FROM %1 WHERE EstimateID = ?), (SELECT "
                               "max(Replicate) FROM %1 WHERE EstimateID = ?)")
                    .arg(t),
                {id, id});
            if (!ends.Fields(0).isValid()) continue;
            Span span{table, ends.Fields(0).toLongLong(), ends.Fields(1).toLongLong(), 1};
            const dao::Recordset one = db.OpenRecordset(
                QStringLiteral("SELECT count(*) FROM %1 WHERE EstimateID = ? AND Replicate = ?").arg(t),
                {id, std::min(span.first + 1, span.last)});
            span.rowsPerReplicate = std::max<qint64>(1, one.Fields(0).toLongLong());
            spans.push_back(span);
        }
        const int removal = int(unfinishedRunOnly ? Status::Removal::Clear : Status::Removal::Delete);
        if (s) {
            db.Execute(
                QStringLiteral("UPDATE tblEstimateRunStatus SET ReplicatesStored = 0, RunFinished = 0, "
                               "Removal = ? WHERE EstimateID = ?"),
                {removal, id});
        } else if (!spans.empty()) {
            // Output without a status row (as no version of the program leaves it) is an unfinished run's.
            qint64 last = 0;
            for (const Span& span : spans)
                last = std::max(last, span.last);
            db.Execute(QStringLiteral("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                                      "ReplicatesStored, RunFinished, Removal) VALUES (?, ?, 0, 0, ?)"),
                       {id, last + 1, removal});
        }
        for (const char* table : kStratumTables)
            deleteAllOf(db, table, id);
        anything = s || !spans.empty();
    });
    m_begun = anything;
    step();

    // The estimate's first CPUE replicate stays until the last transaction.
    double rowsToGo = 0;
    for (Span& span : spans) {
        if (std::strcmp(span.table, "tblOUTPUT_Cpue") == 0) ++span.first;
        rowsToGo += double(span.rowsPerReplicate) * double(std::max<qint64>(0, span.last - span.first + 1));
    }
    // Where the removal stands: the span and its first replicate left. A transaction that is rolled back
    // and tried again starts from what was committed.
    struct Place {
        std::size_t span = 0;
        qint64 from = 0;
        double rowsGone = 0;
    };
    const auto settle = [&](Place& p) {
        while (p.span < spans.size() && p.from > spans[p.span].last)
            if (++p.span < spans.size()) p.from = spans[p.span].first;
    };
    Place done;
    if (!spans.empty()) done.from = spans.front().first;
    settle(done);
    double rowsPerMs = 0; // measured on the statements so far
    while (done.span < spans.size()) {
        Place at;
        write(mark, [&] {
            at = done;
            const Clock::time_point began = Clock::now();
            do {
                Span& span = spans[at.span];
                const double rows = rowsPerMs > 0 ? rowsPerMs * kPartMs : 5000.0;
                const qint64 replicates = std::clamp<qint64>(qint64(rows / double(span.rowsPerReplicate)), 1,
                                                             span.last - at.from + 1);
                const Clock::time_point start = Clock::now();
                db.Execute(
                    QStringLiteral("DELETE FROM %1 WHERE EstimateID = ? AND Replicate >= ? AND Replicate < ?")
                        .arg(QLatin1String(span.table)),
                    {id, at.from, at.from + replicates});
                const double gone = double(db.RecordsAffected());
                const double ms = std::max(msSince(start), 0.1);
                at.from += replicates;
                at.rowsGone += double(span.rowsPerReplicate) * double(replicates);
                settle(at);
                if (gone > 0) {
                    // A statement that took long (a busy disk, a cache spill) makes the next ones smaller at
                    // once; a quick one lets them grow by half at most.
                    const double rate = gone / ms;
                    rowsPerMs = rowsPerMs > 0 ? std::min(rate, rowsPerMs * 1.5) : rate;
                }
                const int percent = rowsToGo > 0 ? int(std::min(99.0, 100.0 * at.rowsGone / rowsToGo)) : 99;
                m_shown = std::max(m_shown, percent);
                step();
            } while (at.span < spans.size() && Clock::now() - began < kHoldAtMost);
        });
        done = at;
        giveWay();
    }

    // Last: what is left of the output, the status row, and (for a delete) the definition, together.
    write(mark, [&] {
        for (const char* table : kReplicateTables)
            deleteAllOf(db, table, id);
        for (const char* table : kStratumTables)
            deleteAllOf(db, table, id);
        db.Execute(QStringLiteral("DELETE FROM tblEstimateRunStatus WHERE EstimateID = ?"), {id});
        if (lastWrite) lastWrite();
    });
    m_begun = false;
    m_shown = 100;
    step();
}

RunMark::RunMark(const QString& databasePath, qint32 estimateId)
    : m_databasePath(databasePath), m_estimateId(estimateId) {
    const SurveyFile survey = surveyFileOf(databasePath);
    m_files[0] = File{lockFilePath(databasePath), false, -1};
    m_files[1] = File{survey.sharedLock, true, -1};
    for (File& file : m_files) {
        const Taken t = take(file.path, file.shared, survey, estimateId);
        if (t.fd < 0) {
            m_heldElsewhere = t.elsewhere;
            m_why = t.why;
            for (File& taken : m_files) {
                letGo(taken.fd, taken.path, taken.shared, estimateId);
                taken.fd = -1;
            }
            return;
        }
        file.fd = t.fd;
    }
    m_held = true;
    m_watcher = std::thread([this] { watch(); });
}

RunMark::~RunMark() {
    if (m_watcher.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_watcher.join();
    }
    for (const File& file : m_files)
        letGo(file.fd, file.path, file.shared, m_estimateId);
}

QString RunMark::why() const {
    std::lock_guard lock(m_mutex);
    return m_why;
}

void RunMark::watch() {
    std::unique_lock lock(m_mutex);
    while (!m_stop && !m_lost.load()) {
        m_wake.wait_for(lock, std::chrono::milliseconds(kLookEveryMs), [this] { return m_stop; });
        if (m_stop) continue;
        for (File& file : m_files) {
            if (sameFile(file.fd, file.path)) continue;
            // Removed or replaced by another: whoever tests the file at the name must find this run's
            // mark there. What another holds there already is no longer this run's to take.
            const Taken t = take(file.path, file.shared, surveyFileOf(m_databasePath), m_estimateId);
            if (t.fd >= 0) {
                ::close(file.fd);
                file.fd = t.fd;
                continue;
            }
            m_why = QStringLiteral("the lock file was removed or replaced while the run went on, and %1")
                        .arg(t.why);
            m_lost.store(true, std::memory_order_release);
            break;
        }
    }
}

} // namespace EstimateRunStatus
