#include "DBEngine.h"

#include "DaoErrors.h"
#include "SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace dao {

using detail::Activity;
using detail::SqliteConnection;

namespace {
int g_lockTimeout = 2000;

// A copy that does not pass SQLite's own check is never handed on.
void checkCopy(const QString& path, const QString& source) {
    SqliteConnection copy(path, true, g_lockTimeout);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(copy.handle(), "PRAGMA quick_check", -1, &st, nullptr);
    detail::Statement guard(st);
    if (rc != SQLITE_OK) throw copy.error(rc, Activity::Read, source);
    rc = sqlite3_step(st);
    const QString result = rc == SQLITE_ROW
                               ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                               : QString();
    if (result != QLatin1String("ok"))
        throw AppError(err::Corrupt, source,
                       QStringLiteral("The copy '%1' failed its check (%2).").arg(path, result));
}
} // namespace

Workspace DBEngine::Workspaces0() {
    static Workspace ws;
    return ws;
}

Workspace DBEngine::CreateWorkspace() {
    return Workspace();
}

int DBEngine::defaultLockTimeout() {
    return g_lockTimeout;
}
void DBEngine::setDefaultLockTimeout(int milliseconds) {
    g_lockTimeout = milliseconds;
}

void DBEngine::CompactDatabase(const QString& source, const QString& target) {
    const QString where = QStringLiteral("DBEngine.CompactDatabase");
    if (QFileInfo::exists(target))
        throw AppError(err::CompactTargetExists, where,
                       QStringLiteral("The file '%1' already exists.").arg(target));
    try {
        SqliteConnection src(source, true, g_lockTimeout);
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(src.handle(), "VACUUM INTO ?1", -1, &raw, nullptr);
        detail::Statement st(raw);
        if (rc != SQLITE_OK) throw src.error(rc, Activity::Compact, where);
        const QByteArray name = target.toUtf8();
        sqlite3_bind_text(raw, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(raw);
        if (rc != SQLITE_DONE) throw src.error(rc, Activity::Compact, where);
        st.reset();
        checkCopy(target, where);
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

void DBEngine::CopyDatabaseInto(const QString& source, const QString& target) {
    const QString where = QStringLiteral("DBEngine.CopyDatabaseInto");
    SqliteConnection src(source, true, g_lockTimeout);
    SqliteConnection dst(target, false, g_lockTimeout);
    sqlite3_backup* backup = sqlite3_backup_init(dst.handle(), "main", src.handle(), "main");
    if (!backup) throw dst.error(sqlite3_errcode(dst.handle()), Activity::Write, where);
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) throw dst.error(rc, Activity::Write, where);
}

} // namespace dao
