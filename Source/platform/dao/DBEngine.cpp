#include "DBEngine.h"

#include "DaoErrors.h"
#include "SqliteConnection.h"
#include "SurveySchema.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace dao {

using detail::Activity;
using detail::SqliteConnection;

namespace {
int g_lockTimeout = 2000;
std::function<void(const DBEngine::UpdateProgress&)> g_updateNotice;
std::function<bool(const QString&)> g_runMarkTest;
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
    SqliteConnection conn(path, false, g_lockTimeout);
    conn.awaitCheck(where);
    const int rc = sqlite3_exec(conn.handle(), "VACUUM", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw conn.error(rc, Activity::Compact, where);
}

} // namespace dao
