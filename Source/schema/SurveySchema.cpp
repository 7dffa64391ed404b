#include "SurveySchema.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <stdexcept>

// Resources of a static library are only linked in when something names their initialiser, and
// Q_INIT_RESOURCE must be used outside any namespace.
static void initSchemaResources() {
    Q_INIT_RESOURCE(schema);
}

namespace {

QString readResource(const QString& name) {
    static const bool initialised = (initSchemaResources(), true);
    Q_UNUSED(initialised);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("The built-in script %1 cannot be read: %2")
                                     .arg(name, file.errorString())
                                     .toStdString());
    return QString::fromUtf8(file.readAll());
}

[[noreturn]] void fail(const QString& path, const QString& cause) {
    throw std::runtime_error(
        QStringLiteral("The survey database \"%1\" could not be created: %2").arg(path, cause).toStdString());
}

// Skips the blanks and comments before a statement.
const char* statementStart(const char* p, const char* end) {
    while (p < end) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
        } else if (end - p >= 2 && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
            const char* close = p + 2;
            while (close + 1 < end && !(close[0] == '*' && close[1] == '/'))
                ++close;
            p = close + 1 < end ? close + 2 : end;
        } else {
            break;
        }
    }
    return p;
}

// The first words of a statement, to say where a script failed: the statement itself, not the
// comments that stand before it.
QString excerpt(const char* begin, const char* end) {
    begin = statementStart(begin, end);
    const QString text = QString::fromUtf8(begin, static_cast<qsizetype>(end - begin)).simplified();
    return text.size() > 80 ? text.left(77) + QStringLiteral("...") : text;
}

class Connection {
public:
    explicit Connection(const QString& path) {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) {
            const QString message =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            close();
            fail(path, message);
        }
        sqlite3_extended_result_codes(m_db, 1);
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }

    // Closes the file; answers the error text when the close did not succeed.
    QString close() {
        QString error;
        if (m_db) {
            if (sqlite3_close(m_db) != SQLITE_OK) error = QString::fromUtf8(sqlite3_errmsg(m_db));
            m_db = nullptr;
        }
        return error;
    }

private:
    sqlite3* m_db = nullptr;
};

// A statement of a script failed: SQLite's extended result code and a text naming the script and
// the statement.
struct ScriptFailure {
    int code;
    QString text;
};

// Runs every statement of `script` in turn; throws ScriptFailure at the first that fails.
void runStatements(sqlite3* db, const QString& scriptName, const QString& script) {
    const QByteArray utf8 = script.toUtf8();
    const char* next = utf8.constData();
    const char* const end = next + utf8.size();
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const char* const begin = next;
        int rc = sqlite3_prepare_v2(db, next, static_cast<int>(end - next), &statement, &tail);
        next = tail ? tail : end;
        if (rc == SQLITE_OK && statement) {
            do
                rc = sqlite3_step(statement);
            while (rc == SQLITE_ROW);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        const int code = sqlite3_extended_errcode(db);
        sqlite3_finalize(statement);
        if (rc != SQLITE_OK)
            throw ScriptFailure{
                code,
                QStringLiteral("%1 failed at \"%2\": %3").arg(scriptName, excerpt(begin, next), message)};
    }
}

// As runStatements, for the scripts that make a new file: a failure names the file.
void runScript(sqlite3* db, const QString& path, const QString& scriptName, const QString& script) {
    try {
        runStatements(db, scriptName, script);
    } catch (const ScriptFailure& failure) {
        fail(path, failure.text);
    }
}

void checkForeignKeys(sqlite3* db, const QString& path) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA foreign_key_check", -1, &statement, nullptr) != SQLITE_OK)
        fail(path, QString::fromUtf8(sqlite3_errmsg(db)));
    const int rc = sqlite3_step(statement);
    QString table;
    if (rc == SQLITE_ROW)
        table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    if (rc == SQLITE_ROW) fail(path, QStringLiteral("a row of %1 refers to a missing row").arg(table));
    if (rc != SQLITE_DONE) fail(path, QString::fromUtf8(sqlite3_errmsg(db)));
}

void removeLeftovers(const QString& path) {
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

struct Script {
    QString name;
    QString sql;
};

void createFromScripts(const QString& path, const QList<Script>& scripts) {
    if (path.trimmed().isEmpty()) fail(path, QStringLiteral("no file name was given"));

    // Claiming the name with an exclusive create means an existing file is never opened, let alone changed.
    QFile claim(path);
    if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            fail(path, QStringLiteral("a file of that name already exists"));
        fail(path, claim.errorString());
    }
    claim.close();

    try {
        Connection connection(path);
        sqlite3* db = connection.handle();
        // Foreign keys are switched on outside the transaction; inside it the pragma is ignored.
        runScript(db, path, QStringLiteral("Opening"),
                  QStringLiteral("PRAGMA foreign_keys = ON; BEGIN IMMEDIATE;"));
        for (const Script& script : scripts)
            runScript(db, path, script.name, script.sql);
        checkForeignKeys(db, path);
        runScript(db, path, QStringLiteral("Commit"), QStringLiteral("COMMIT;"));
        const QString closeError = connection.close();
        if (!closeError.isEmpty()) fail(path, closeError);
    } catch (...) {
        // The connection is closed by now (an uncommitted transaction rolls back on close).
        removeLeftovers(path);
        throw;
    }
}

} // namespace

namespace SurveySchema {

std::int32_t applicationId() {
    return kApplicationId;
}

int schemaVersion() {
    return kSchemaVersion;
}

QString schemaSql() {
    static const QString sql = readResource(QStringLiteral(":/schema/schema.sql"));
    return sql;
}

QString demoSql() {
    static const QString sql = readResource(QStringLiteral(":/schema/demo.sql"));
    return sql;
}

void createSurveyDatabase(const QString& path) {
    createFromScripts(path, {{QStringLiteral("The schema script"), schemaSql()}});
}

void createSurveyDatabase(const QString& path, const QString& fixtureSql) {
    createFromScripts(path, {{QStringLiteral("The schema script"), schemaSql()},
                             {QStringLiteral("The fixture script"), fixtureSql}});
}

void createDemoDatabase(const QString& path) {
    createFromScripts(path, {{QStringLiteral("The schema script"), schemaSql()},
                             {QStringLiteral("The demo script"), demoSql()}});
}

UpgradeError::UpgradeError(int sqliteCode, const QString& message)
    : std::runtime_error(message.toStdString()), m_sqliteCode(sqliteCode) {}

QString upgradeSql(int toVersion) {
    return readResource(QStringLiteral(":/schema/upgrade-%1.sql").arg(toVersion));
}

void upgradeDatabase(sqlite3* db, int fromVersion) {
    if (fromVersion >= kSchemaVersion) return;
    if (fromVersion < 1)
        throw UpgradeError(
            SQLITE_ERROR,
            QStringLiteral("its layout (version %1) is older than any this program can bring up "
                           "to date")
                .arg(fromVersion));
    // Table rebuilds (only the upgrade to version 2 makes them) drop and re-create tables that others
    // refer to; with foreign keys on that would cascade, so they run with foreign keys off and every
    // reference is checked before the commit. That check reads every row of the file, far too long to
    // keep others from saving on a big file, so the later upgrades, which rebuild nothing, keep foreign
    // keys on instead. The pragma is ignored inside a transaction, so it comes first.
    const bool rebuildsTables = fromVersion < 2;
    try {
        runStatements(db, QStringLiteral("Preparing the upgrade"),
                      rebuildsTables ? QStringLiteral("PRAGMA foreign_keys = OFF; BEGIN IMMEDIATE;")
                                     : QStringLiteral("PRAGMA foreign_keys = ON; BEGIN IMMEDIATE;"));
    } catch (const ScriptFailure& failure) {
        throw UpgradeError(failure.code, failure.text);
    }
    try {
        // Another program may have upgraded the file between our first look and our lock.
        sqlite3_stmt* statement = nullptr;
        int current = fromVersion;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            current = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        for (int version = current + 1; version <= kSchemaVersion; ++version)
            runStatements(db, QStringLiteral("The upgrade to version %1").arg(version), upgradeSql(version));
        if (current < kSchemaVersion && rebuildsTables) {
            statement = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA foreign_key_check", -1, &statement, nullptr) != SQLITE_OK)
                throw ScriptFailure{sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))};
            const bool orphan = sqlite3_step(statement) == SQLITE_ROW;
            const QString table =
                orphan ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)))
                       : QString();
            sqlite3_finalize(statement);
            if (orphan)
                throw ScriptFailure{SQLITE_CONSTRAINT_FOREIGNKEY,
                                    QStringLiteral("a row of %1 refers to a missing row").arg(table)};
        }
        if (current < kSchemaVersion)
            runStatements(db, QStringLiteral("The upgrade"),
                          QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
        runStatements(db, QStringLiteral("The upgrade's commit"), QStringLiteral("COMMIT;"));
    } catch (const ScriptFailure& failure) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw UpgradeError(failure.code, failure.text);
    } catch (const std::runtime_error& error) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw UpgradeError(SQLITE_ERROR, QString::fromUtf8(error.what()));
    }
}

} // namespace SurveySchema
