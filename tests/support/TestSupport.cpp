#include "TestSupport.h"

#include "AppError.h"

#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <sqlite3.h>
#include <stdexcept>

namespace testsupport {

void createBareDatabase(const QString& path, const QString& sqlScript) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create test db");
    const QByteArray sql =
        QStringLiteral("PRAGMA application_id = %1;\n").arg(dao::DBEngine::surveyApplicationId()).toUtf8() +
        sqlScript.toUtf8();
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg);
    const std::string text = msg ? msg : "";
    sqlite3_free(msg);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("test db script failed: " + text);
}

long errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}

Sandbox::Sandbox() {
    SettingsStore::setConfigDir(m_dir.filePath(QStringLiteral("config")));
    EventLog::setFilePath(m_dir.filePath(QStringLiteral("events.log")));
    MessageService::setScripted(true);
    MessageService::clear();
}

Sandbox::~Sandbox() {
    MessageService::clear();
    SettingsStore::setConfigDir(QString());
    EventLog::setFilePath(QString());
}

} // namespace testsupport
