#include "DBEngine.h"

#include "DaoErrors.h"
#include "SqliteConnection.h"
#include "SurveySchema.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace dao {

using detail::Activity;
using detail::SqliteConnection;

namespace {
int g_lockTimeout = 2000;
std::function<void(const DBEngine::UpdateProgress&)> g_updateNotice;
std::function<bool(const QString&)> g_runMarkTest;

// Tells the program that a compaction is at work, every few instructions of SQLite's and while it
// waits for another program's lock, so that its windows go on painting; the end is told when the
// object goes, whichever way the compaction ends.
class CompactionNotice {
public:
    using Clock = std::chrono::steady_clock;
    CompactionNotice(const QString& path, int lockTimeoutMs) : m_path(path), m_lockTimeoutMs(lockTimeoutMs) {}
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

    // Installed on the compaction's connection for the object's life.
    void install(sqlite3* db) {
        m_db = db;
        sqlite3_progress_handler(db, 1000, &CompactionNotice::onProgress, this);
        sqlite3_busy_handler(db, &CompactionNotice::onBusy, this);
    }
    void uninstall() {
        if (!m_db) return;
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        sqlite3_busy_timeout(m_db, m_lockTimeoutMs);
        m_db = nullptr;
    }

private:
    static int onProgress(void* self) {
        static_cast<CompactionNotice*>(self)->tell();
        return 0;
    }
    // Waits as long as the lock timeout, in short steps between which the program paints.
    static int onBusy(void* self, int attempt) {
        auto* notice = static_cast<CompactionNotice*>(self);
        const Clock::time_point now = Clock::now();
        if (attempt == 0) notice->m_busySince = now;
        if (now - notice->m_busySince >= std::chrono::milliseconds(notice->m_lockTimeoutMs)) return 0;
        notice->tell();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 1;
    }

    QString m_path;
    int m_lockTimeoutMs;
    sqlite3* m_db = nullptr;
    bool m_told = false;
    Clock::time_point m_lastTold;
    Clock::time_point m_busySince;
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
    CompactionNotice notice(path, g_lockTimeout);
    SqliteConnection conn(path, false, g_lockTimeout);
    conn.awaitCheckTold();
    conn.awaitCheck(where);
    // Nobody can use the file while it is compacted: a colleague's program that has it open, idle
    // or not, would find it held for the whole of it.
    const detail::OpenMark::Alone alone(conn.openMark());
    if (!alone.taken()) {
        if (alone.othersHaveItOpen())
            throw AppError(
                err::FileInUse, where,
                QStringLiteral("Another user or program has the survey database '%1' open.").arg(path));
        throw AppError(
            err::Engine, where,
            QStringLiteral("The survey database '%1' cannot be compacted now: %2.").arg(path, alone.why()));
    }
    notice.tell();
    notice.install(conn.handle());
    const int rc = sqlite3_exec(conn.handle(), "VACUUM", nullptr, nullptr, nullptr);
    notice.uninstall();
    if (rc != SQLITE_OK) throw conn.error(rc, Activity::Compact, where);
}

} // namespace dao
