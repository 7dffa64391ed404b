#include "dao/DBEngine.h"

#include "SurveySchema.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "dao/marks/OpenMark.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dao {

using detail::Activity;
using detail::SqliteConnection;

namespace {
int g_lockTimeout = 2000;
std::function<void(const DBEngine::UpdateProgress&)> g_updateNotice;
std::function<bool(const QString&)> g_runMarkTest;

// Tells the program that a compaction is at work, every 20 ms at most; the end is told when the
// object goes, whichever way the compaction ends.
class CompactionNotice {
public:
    using Clock = std::chrono::steady_clock;
    explicit CompactionNotice(const QString& path) : m_path(path) {}
    ~CompactionNotice() {
        if (!m_told) return;
        try {
            DBEngine::tellUpdate({m_path, 0, true, DBEngine::UpdateProgress::Work::Compact});
        } catch (...) {
        }
    }
    CompactionNotice(const CompactionNotice&) = delete;
    CompactionNotice& operator=(const CompactionNotice&) = delete;

    void tell() {
        const Clock::time_point now = Clock::now();
        if (m_told && now - m_lastTold < std::chrono::milliseconds(20)) return;
        m_told = true;
        m_lastTold = now;
        DBEngine::tellUpdate({m_path, 0, false, DBEngine::UpdateProgress::Work::Compact});
    }

private:
    QString m_path;
    bool m_told = false;
    Clock::time_point m_lastTold;
};

// The compaction's wait for another program's lock: as long as the lock timeout, in short steps, so
// that a program that saves in a loop, leaving only short gaps, is not waited for in vain.
struct CompactionWait {
    std::chrono::milliseconds timeout;
    std::chrono::steady_clock::time_point since;
    static int onBusy(void* self, int attempt) {
        auto* wait = static_cast<CompactionWait*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (attempt == 0) wait->since = now;
        if (now - wait->since >= wait->timeout) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 1;
    }
};

// The new file of a Save As: made at its name by the copy alone, as a new survey file is, so that a
// file another user or program put there, before or meanwhile, is never opened, written into or
// removed, and is told as such. The copy goes into that file of its own: SQLite writes it through a
// second name of the file in a folder that this copy makes beside it and nobody else can put anything
// in (or, where the file system gives files no second names, into a file there, copied into the new
// file through its descriptor). Only what the copy made is ever removed, and the file at the name is
// the copy's only while the name still leads to it.
class SaveAsTarget {
public:
    SaveAsTarget(const QString& target, const QString& where) : m_target(target), m_where(where) {
        const QByteArray name = QFile::encodeName(target);
        // The permissions SQLite gives a database file it makes, less the user's umask.
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (m_fd < 0 && errno == EEXIST)
            throw AppError(err::CompactTargetExists, where,
                           QStringLiteral("The file '%1' already exists: another user or program made it "
                                          "after it was chosen.  It was left as it is.")
                               .arg(target));
        if (m_fd < 0)
            throw AppError(err::CannotOpen, where,
                           QStringLiteral("The file '%1' could not be made (%2).")
                               .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        ::fstat(m_fd, &m_made);
    }
    ~SaveAsTarget() {
        if (m_fd >= 0) ::close(m_fd);
    }
    SaveAsTarget(const SaveAsTarget&) = delete;
    SaveAsTarget& operator=(const SaveAsTarget&) = delete;

    // Where SQLite is to write the copy: a second name of the file made, or a file beside it, in a
    // folder of the copy's own.
    QString copyPath() {
        const QFileInfo info(m_target);
        QByteArray folder = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                              QStringLiteral(".XXXXXX"));
        if (!::mkdtemp(folder.data()))
            throw AppError(err::CannotOpen, m_where,
                           QStringLiteral("A folder for the copy could not be made beside '%1' (%2).")
                               .arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
        m_folder = QFile::decodeName(folder);
        m_copy = m_folder + QLatin1Char('/') + info.fileName();
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        m_linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(m_copy).constData(),
                            AT_SYMLINK_FOLLOW) == 0;
        return m_copy;
    }

    // The failure of the copy, naming the new file where it concerns the new file rather than the
    // survey database (whose path SQLite's connection names).
    AppError copyFailure(const AppError& e, const detail::SqliteConnection& src, int rc) const {
        if (rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ) return e;
        switch (rc & 0xff) {
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_IOERR:
        case SQLITE_ERROR:
            return AppError(
                err::CannotOpen, m_where,
                QStringLiteral("The copy '%1' could not be written (%2).")
                    .arg(m_target,
                         QString::fromUtf8(sqlite3_errmsg(src.handle())).replace(m_copy, m_target)));
        default:
            return e;
        }
    }
    // An error met on the copy, naming the new file by its name.
    AppError told(const AppError& e) const {
        return e.withDescription(QString(e.description()).replace(m_copy, m_target));
    }

    // The copy, checked, is in the new file, and the new file still at its name.
    void finish() {
        if (!m_linked) copyIntoTheFile();
        if (::fdatasync(m_fd) != 0) throw ioFailure(errno);
        struct stat at {};
        if (::lstat(QFile::encodeName(m_target).constData(), &at) != 0)
            throw AppError(err::FileMoved, m_where,
                           QStringLiteral("The file '%1' was renamed or removed by another user or program "
                                          "while the database was saved to it.")
                               .arg(m_target));
        if (!isTheFileMade(at))
            throw AppError(err::CompactTargetExists, m_where,
                           QStringLiteral("Another user or program put a file of its own at '%1' while the "
                                          "database was saved there.  That file was left as it is.")
                               .arg(m_target));
        removeFolder();
    }

    // After a failure: what the copy made goes, and nothing else.
    void abandon() {
        removeFolder();
        struct stat at {};
        if (::lstat(QFile::encodeName(m_target).constData(), &at) == 0 && isTheFileMade(at))
            ::unlink(QFile::encodeName(m_target).constData());
    }

private:
    bool isTheFileMade(const struct stat& st) const {
        return st.st_dev == m_made.st_dev && st.st_ino == m_made.st_ino;
    }

    AppError ioFailure(int error) const {
        return AppError(err::IoError, m_where,
                        QStringLiteral("The copy '%1' could not be written (%2).")
                            .arg(m_target, QString::fromLocal8Bit(std::strerror(error))));
    }

    // Where the file system gives a file no second name, SQLite made the copy beside it.
    void copyIntoTheFile() {
        const int from = ::open(QFile::encodeName(m_copy).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (from < 0) throw ioFailure(errno);
        const auto closeIt = qScopeGuard([from] { ::close(from); });
        for (;;) {
            const ssize_t n = ::copy_file_range(from, nullptr, m_fd, nullptr, ssize_t(1) << 30, 0);
            if (n == 0) return;
            if (n > 0) continue;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                throw ioFailure(errno);
            break;
        }
        // No copy within the kernel here: through a buffer, from where it stopped.
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t n = ::read(from, buffer.data(), buffer.size());
            if (n == 0) return;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw ioFailure(errno);
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(m_fd, buffer.data() + done, size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) throw ioFailure(errno);
                done += w;
            }
        }
    }

    // The copy's own folder, with what SQLite and the check of the copy left in it.
    void removeFolder() {
        if (m_folder.isEmpty()) return;
        for (const char* suffix : {"", "-journal", "-wal", "-shm", "-runlock"})
            ::unlink(QFile::encodeName(m_copy + QLatin1String(suffix)).constData());
        ::rmdir(QFile::encodeName(m_folder).constData());
        m_folder.clear();
    }

    QString m_target;
    QString m_where;
    int m_fd = -1;
    struct stat m_made {};
    QString m_folder;
    QString m_copy;
    bool m_linked = false;
};

} // namespace

Workspace DBEngine::Workspaces0() {
    static Workspace ws;
    return ws;
}

Workspace DBEngine::CreateWorkspace() {
    return Workspace();
}

void DBEngine::CheckInAdvance(const QString& path) {
    if (!QFileInfo(path).isFile()) return;
    detail::FileCheck::of(path, true);
}

int DBEngine::surveySchemaVersion() {
    return SurveySchema::schemaVersion();
}

int DBEngine::defaultLockTimeout() {
    return g_lockTimeout;
}
void DBEngine::setDefaultLockTimeout(int milliseconds) {
    g_lockTimeout = milliseconds;
}

void DBEngine::setUpdateNotice(std::function<void(const UpdateProgress&)> notice) {
    g_updateNotice = std::move(notice);
}

void DBEngine::tellUpdate(const UpdateProgress& progress) {
    if (g_updateNotice) g_updateNotice(progress);
}

void DBEngine::setRunMarkTest(std::function<bool(const QString& path)> test) {
    g_runMarkTest = std::move(test);
}

bool DBEngine::runMarkHeld(const QString& path) {
    return g_runMarkTest && g_runMarkTest(path);
}

void DBEngine::CompactDatabase(const QString& source, const QString& target) {
    const QString where = QStringLiteral("DBEngine.CompactDatabase");
    SaveAsTarget made(target, where);
    try {
        std::optional<SqliteConnection> src;
        try {
            src.emplace(source, true, g_lockTimeout);
        } catch (const AppError& e) {
            throw detail::OpenMark::openFailure(source, e);
        }
        src->awaitCheck(where);
        const QString into = made.copyPath();
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(src->handle(), "VACUUM INTO ?1", -1, &raw, nullptr);
        detail::Statement st(raw);
        if (rc != SQLITE_OK) throw src->error(rc, Activity::Compact, where);
        const QByteArray name = into.toUtf8();
        sqlite3_bind_text(raw, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(raw);
        if (rc != SQLITE_DONE) throw made.copyFailure(src->error(rc, Activity::Compact, where), *src, rc);
        st.reset();
        src.reset();
        // A copy that does not pass the checks of an open is never handed on.
        try {
            SqliteConnection check(into, true, g_lockTimeout);
            check.awaitCheck(where);
        } catch (const AppError& e) {
            throw made.told(e);
        }
        made.finish();
    } catch (...) {
        made.abandon();
        throw;
    }
}

void DBEngine::CompactDatabase(const QString& path) {
    const QString where = QStringLiteral("DBEngine.CompactDatabase");
    CompactionNotice notice(path);
    // A file the program has open and has found sound takes no new check here, however often others
    // have saved into it since; the check of one it has only just opened goes on.
    SqliteConnection conn(path, false, g_lockTimeout);
    // Nobody can use the file while it is compacted: a colleague's program that has it open, idle
    // or not, would find it held for the whole of it. That is asked first: it takes a moment, where
    // the wait for the check of a big file takes minutes.
    std::optional<detail::OpenMark::Alone> alone;
    const auto takeAlone = [&] {
        alone.emplace(conn.openMark());
        if (alone->taken()) return;
        if (alone->othersHaveItOpen())
            throw AppError(
                err::FileInUse, where,
                QStringLiteral("Another user or program has the survey database '%1' open.").arg(path));
        throw AppError(
            err::Engine, where,
            QStringLiteral("The survey database '%1' cannot be compacted now: %2.").arg(path, alone->why()));
    };
    takeAlone();
    if (conn.checkRunning() || conn.checkGaveUp()) {
        // Colleagues may open the file while the check goes on: it is theirs until the compaction
        // begins, and asked again then.
        alone.reset();
        conn.awaitCheck(where, UpdateProgress::Work::CheckBeforeCompact);
        takeAlone();
    } else {
        conn.awaitCheck(where);
    }
    // SQLite says nothing while it copies the compacted pages back into the file, seconds on a big
    // file: the compaction runs on a thread of its own, which has the connection to itself until it
    // is joined, and this one tells the program that it is at work until it is done, so that its
    // windows go on painting throughout. Whatever the notice throws, the compaction is waited for
    // before anything of it goes.
    notice.tell();
    CompactionWait wait{std::chrono::milliseconds(g_lockTimeout), {}};
    sqlite3_busy_handler(conn.handle(), &CompactionWait::onBusy, &wait);
    const auto usualWait = qScopeGuard([&] { sqlite3_busy_timeout(conn.handle(), g_lockTimeout); });
    int rc = SQLITE_OK;
    std::atomic<bool> done{false};
    const auto vacuum = [&] {
        rc = sqlite3_exec(conn.handle(), "VACUUM", nullptr, nullptr, nullptr);
        done.store(true, std::memory_order_release);
    };
    std::thread worker;
    try {
        worker = std::thread(vacuum);
    } catch (const std::system_error&) {
        vacuum(); // no thread to be had: compacted all the same, untold
    }
    {
        const auto join = qScopeGuard([&] {
            if (worker.joinable()) worker.join();
        });
        while (!done.load(std::memory_order_acquire)) {
            notice.tell();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (rc != SQLITE_OK) throw conn.error(rc, Activity::Compact, where);
}

} // namespace dao
