#include "dao/DBEngine.h"

#include "SurveySchema.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <optional>
#include <sqlite3.h>
#include <system_error>
#include <thread>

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
    if (QFileInfo::exists(target))
        throw AppError(err::CompactTargetExists, where,
                       QStringLiteral("The file '%1' already exists.").arg(target));
    try {
        SqliteConnection src(source, true, g_lockTimeout);
        src.awaitCheck(where);
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(src.handle(), "VACUUM INTO ?1", -1, &raw, nullptr);
        detail::Statement st(raw);
        if (rc != SQLITE_OK) throw src.error(rc, Activity::Compact, where);
        const QByteArray name = target.toUtf8();
        sqlite3_bind_text(raw, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(raw);
        if (rc != SQLITE_DONE) throw src.error(rc, Activity::Compact, where);
        st.reset();
        // A copy that does not pass the checks of an open is never handed on.
        SqliteConnection check(target, true, g_lockTimeout);
        check.awaitCheck(where);
    } catch (...) {
        QFile::remove(target);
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
