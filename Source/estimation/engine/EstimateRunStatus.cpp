#include "EstimateRunStatus.h"

#include "AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace EstimateRunStatus {

namespace {

// Open file description locks: owned by the open file, not by the process, so closing another
// descriptor of the same file (as SQLite does with its own) never drops them; released on the last
// close and when the process dies.
struct flock byteOf(qint32 estimateId, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(static_cast<quint32>(estimateId));
    fl.l_len = 1;
    fl.l_pid = 0;
    return fl;
}

QString reasonOf(int error) {
    if (error == ELOOP) return QStringLiteral("it is a symbolic link, which is never followed");
    if (error == EISDIR) return QStringLiteral("it is not a plain file");
    return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor of the lock file, or why there is none.
struct LockFile {
    int fd = -1;
    int error = 0; // errno of the failure; ENOENT: there is no lock file
    QString why;
};

// Opens the lock file without following a link at its name, and only when it is a plain file (a
// pipe planted there would block the open; O_NONBLOCK keeps it from doing so).
LockFile openLockFile(const QString& lockFile, int access) {
    const QByteArray name = QFile::encodeName(lockFile);
    LockFile f;
    f.fd = ::open(name.constData(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) {
        f.error = errno;
        f.why = QStringLiteral("the lock file '%1' cannot be opened: %2").arg(lockFile, reasonOf(f.error));
        return f;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(f.fd);
        f.fd = -1;
        f.error = EINVAL;
        f.why = QStringLiteral("the lock file '%1' cannot be opened: %2").arg(lockFile, reasonOf(EISDIR));
    }
    return f;
}

// Opens the lock file for marking, making it when there is none. A new file takes the survey file's
// group and read and write permissions; so does one of ours made with other ones (as earlier versions
// made them, after the user's umask), so that the other users of the survey file can mark runs too.
LockFile openForMarking(const QString& lockFile, const QString& databasePath) {
    struct stat survey {};
    const bool knowSurvey = ::stat(QFile::encodeName(databasePath).constData(), &survey) == 0;
    const mode_t mode = knowSurvey ? (survey.st_mode & 0666) : 0666;
    LockFile f = openLockFile(lockFile, O_RDWR);
    for (int attempt = 0; f.fd < 0 && f.error == ENOENT && attempt < 3; ++attempt) {
        const int fd = ::open(QFile::encodeName(lockFile).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd >= 0) {
            f = LockFile{fd, 0, QString()};
            break;
        }
        if (errno != EEXIST) {
            f.error = errno;
            f.why = QStringLiteral("the lock file '%1' cannot be made: %2").arg(lockFile, reasonOf(f.error));
            break;
        }
        f = openLockFile(lockFile, O_RDWR); // made by another meanwhile
    }
    if (f.fd < 0 || !knowSurvey) return f;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || st.st_uid != ::geteuid()) return f;
    if ((st.st_mode & 07777) != mode && ::fchmod(f.fd, mode) != 0) return f;
    // Only the survey file's group can be given; without membership of it the file keeps ours.
    if (st.st_gid != survey.st_gid && ::fchown(f.fd, uid_t(-1), survey.st_gid) != 0) return f;
    return f;
}

bool sameFile(int fd, const QString& path) {
    struct stat mine {
    }, there{};
    return ::fstat(fd, &mine) == 0 && ::lstat(QFile::encodeName(path).constData(), &there) == 0 &&
           mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

} // namespace

std::optional<Status> read(const dao::Database& db, qint32 estimateId) {
    const dao::Recordset rs = db.OpenRecordset(
        QStringLiteral("SELECT ReplicatesPlanned, ReplicatesStored, RunFinished FROM tblEstimateRunStatus "
                       "WHERE EstimateID = ?"),
        {estimateId});
    if (rs.RecordCount() == 0) return std::nullopt;
    const auto& row = rs.rows().front();
    return Status{row[0].toInt(), row[1].toInt(), row[2].toInt() != 0};
}

QString lockFilePath(const QString& databasePath) {
    const QFileInfo info(databasePath);
    const QString file = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return file + QStringLiteral("-runlock");
}

MarkTest testMark(const QString& databasePath, qint32 estimateId) {
    const QString lockFile = lockFilePath(databasePath);
    // Testing needs only to read the lock file, which every user of the survey file should be able to.
    const LockFile f = openLockFile(lockFile, O_RDONLY);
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
        test.why = QStringLiteral("the lock file '%1' cannot be tested: %2").arg(lockFile, reasonOf(errno));
    } else if (fl.l_type != F_UNLCK) {
        test.mark = MarkTest::Mark::Held;
    }
    ::close(f.fd);
    return test;
}

bool anyRunInProgress(const QString& databasePath) {
    const LockFile f = openLockFile(lockFilePath(databasePath), O_RDONLY);
    if (f.fd < 0) return false;
    struct flock fl = byteOf(0, F_WRLCK);
    fl.l_len = 0; // every byte, to the end and beyond
    const bool held = ::fcntl(f.fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(f.fd);
    return held;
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

QString unfinishedText(const Status& status) {
    return QStringLiteral("The last run of this estimate did not finish: %1 of %2 replicates were stored.")
        .arg(status.stored)
        .arg(status.planned);
}

QString untoldText(const LastRun& run) {
    return unfinishedText(run.status) +
           QStringLiteral("  Whether it is still being run by another user cannot be told: %1.").arg(run.why);
}

QString runningElsewhereText() {
    return QStringLiteral("This estimate is being run by another user or program.  Wait until that run has "
                          "finished.");
}

void deleteOutputRows(const dao::Database& db, qint32 estimateId,
                      const std::function<void(int percent)>& step) {
    dao::Database d = db;
    // The tables of the replicates go a range of replicates at a time (their key begins with the
    // estimate and the replicate); the others hold a row per stratum or cell at most.
    struct Part {
        const char* table;
        qint64 from, to;
    };
    std::vector<Part> parts;
    for (const char* table : {"tblOUTPUT_Cpue", "tblOUTPUT_Ibar", "tblOUTPUT_Pbar", "tblOUTPUT_CATCH"}) {
        const dao::Recordset rs = d.OpenRecordset(
            QStringLiteral(
                "SELECT min(Replicate), max(Replicate), (SELECT count(*) FROM %1 WHERE EstimateID = ? "
                "AND Replicate = 0) FROM %1 WHERE EstimateID = ?")
                .arg(QLatin1String(table)),
            {estimateId, estimateId});
        if (!rs.Fields(0).isValid()) continue;
        const qint64 first = rs.Fields(0).toLongLong();
        const qint64 last = rs.Fields(1).toLongLong();
        const qint64 perReplicate = std::max<qint64>(1, rs.Fields(2).toLongLong());
        const qint64 replicates = std::max<qint64>(1, 20000 / perReplicate);
        for (qint64 from = first; from <= last; from += replicates)
            parts.push_back({table, from, from + replicates});
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        d.Execute(QStringLiteral("DELETE FROM %1 WHERE EstimateID = ? AND Replicate >= ? AND Replicate < ?")
                      .arg(QLatin1String(parts[i].table)),
                  {estimateId, parts[i].from, parts[i].to});
        if (step) step(int(100 * qint64(i + 1) / qint64(parts.size() + 1)));
    }
    for (const char* table :
         {"tblOUTPUTCpueSE", "tblOUTPUTIbarSE", "tblOUTPUTPbarSE", "tblOUTPUT_SpecialCasesToReview",
          "tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary", "tblOUTPUT_CatchTotals"})
        d.Execute(QStringLiteral("DELETE FROM %1 WHERE EstimateID = ?").arg(QLatin1String(table)),
                  {estimateId});
    if (step) step(100);
}

void removeOutput(const dao::Database& db, qint32 estimateId, const RunMark& mark,
                  const std::function<void(int percent)>& step) {
    const QString source = QStringLiteral("EstimateRunStatus.removeOutput");
    if (!mark.held() || !mark.kept() || mark.estimateId() != estimateId)
        throw AppError(
            30000, source,
            QStringLiteral("The estimate's output can only be removed while no run of it can start."));
    const std::optional<Status> s = read(db, estimateId);
    if (!s || s->finished)
        throw AppError(
            30000, source,
            QStringLiteral("The last run of the estimate has been cleared or finished by another user "
                           "meanwhile."));
    deleteOutputRows(db, estimateId, step);
    dao::Database d = db;
    d.Execute(QStringLiteral("DELETE FROM tblEstimateRunStatus WHERE EstimateID = ?"), {estimateId});
}

RunMark::RunMark(const QString& databasePath, qint32 estimateId)
    : m_databasePath(databasePath), m_lockFile(lockFilePath(databasePath)), m_estimateId(estimateId) {
    const LockFile f = openForMarking(m_lockFile, m_databasePath);
    if (f.fd < 0) {
        m_why = f.why;
        return;
    }
    m_fd = f.fd;
    struct flock fl = byteOf(estimateId, F_WRLCK);
    if (::fcntl(m_fd, F_OFD_SETLK, &fl) != 0) {
        const int error = errno;
        m_heldElsewhere = error == EAGAIN || error == EACCES;
        m_why =
            m_heldElsewhere
                ? QStringLiteral("another user or program holds the mark in the lock file '%1'")
                      .arg(m_lockFile)
                : QStringLiteral("the lock file '%1' cannot be locked: %2").arg(m_lockFile, reasonOf(error));
        return;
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
    if (m_fd >= 0) ::close(m_fd);
}

QString RunMark::why() const {
    std::lock_guard lock(m_mutex);
    return m_why;
}

void RunMark::watch() {
    std::unique_lock lock(m_mutex);
    while (!m_stop && !m_lost.load()) {
        m_wake.wait_for(lock, std::chrono::milliseconds(kLookEveryMs), [this] { return m_stop; });
        if (m_stop || sameFile(m_fd, m_lockFile)) continue;
        // Removed or replaced by another: whoever tests the file at the name must find this run's mark
        // there. What another holds there already is no longer this run's to take.
        const LockFile f = openForMarking(m_lockFile, m_databasePath);
        QString why = f.why;
        if (f.fd >= 0) {
            struct flock fl = byteOf(m_estimateId, F_WRLCK);
            if (::fcntl(f.fd, F_OFD_SETLK, &fl) == 0) {
                ::close(m_fd);
                m_fd = f.fd;
                continue;
            }
            why = QStringLiteral("another user or program holds the mark in the lock file '%1'")
                      .arg(m_lockFile);
            ::close(f.fd);
        }
        m_why =
            QStringLiteral("the lock file was removed or replaced while the run went on, and %1").arg(why);
        m_lost.store(true, std::memory_order_release);
    }
}

} // namespace EstimateRunStatus
