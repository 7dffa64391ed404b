#pragma once

#include "AppError.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <mutex>

#include "FileCheck.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dao::detail {

// What the caller was doing when SQLite answered busy; the lock numbers differ by it.
enum class Activity { Open, Read, Write, Begin, Commit, Compact };

// One SQLite handle on one survey file. A workspace shares one per file among the Database
// objects opened through it, so that a transaction begun on the workspace covers them all.
// Opening refuses, before anything is written, a file that is not a survey database, one made
// by a newer version of the program, a damaged one, and (unless opened read-only) one that
// cannot be written. A read-write open of a file of an older layout upgrades it first. A big
// file is checked for damage in the background (FileCheck): the open returns at once, and every
// statement that would write (the upgrade too) waits until the check has passed, or is refused
// with the damage the check found.
class SqliteConnection {
public:
    SqliteConnection(const QString& path, bool readOnly, int lockTimeoutMs);
    ~SqliteConnection();

    // A second connection to the file of one that is open, for long reads of the program's own: it
    // only reads, and the sorts of its statements keep what does not fit its cache in temporary
    // files rather than in memory. The first connection has checked and upgraded the file.
    static std::shared_ptr<SqliteConnection> reader(const SqliteConnection& of);
    // How long a statement waits for another user's lock before it reports one.
    void setLockTimeout(int milliseconds);
    int lockTimeout() const { return m_lockTimeoutMs; }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }
    bool inTransaction() const;

    // Runs a fixed statement of our own (BEGIN, COMMIT, SAVEPOINT ...).
    void run(const char* sql, Activity activity, const QString& source);

    AppError error(int rc, Activity activity, const QString& source) const;

    // Waits for the file's check; throws what it found when it failed.
    void awaitCheck(const QString& source) const;

    // While on, SQLite refuses pragmas, transactions and attachments as a statement is prepared
    // (prepareReading below).
    void refuseAllButReading(bool on) const { m_readingOnly = on; }

private:
    struct ReaderOf {};
    SqliteConnection(ReaderOf, const QString& path, int lockTimeoutMs);
    static QString openSource();
    // Closes the handle and throws: the constructor's way out.
    [[noreturn]] void refuse(const AppError& e);
    qint64 pragmaNumber(const char* sql);
    void checkPages();
    // SQLite's authorizer: holds back every statement that writes to the file until the check has
    // passed.
    static int writeGate(void* self, int action, const char* arg1, const char* arg2, const char* dbName,
                         const char* trigger);
    // Brings a file of an older layout up to date, or refuses it unchanged.
    void upgrade(int fromVersion);
    std::shared_ptr<FileCheck> currentCheck() const;
    // The file's check, waited for. One that failed for another reason than damage (the file could
    // not be read, or kept changing under it) is made again: it is no verdict on the file, and must
    // not keep a whole file from taking saves for the life of the connection.
    std::shared_ptr<FileCheck> finishedCheck() const;

    sqlite3* m_db = nullptr;
    QString m_path;
    int m_lockTimeoutMs = 0;
    mutable std::mutex m_checkMutex; // the connection serves more than one thread
    mutable std::shared_ptr<FileCheck> m_check;
    mutable std::atomic<bool> m_checkPassed{false};
    mutable bool m_readingOnly = false;
};

struct StatementDeleter {
    void operator()(sqlite3_stmt* st) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Prepares exactly one statement; trailing text other than blanks and one ';' is refused, so
// a value that slipped into SQL text can never smuggle in a second statement.
Statement prepare(const SqliteConnection& conn, const QString& sql, const QString& source);

// Prepares SQL from outside the program that may only read: one SELECT (WITH ... SELECT, VALUES)
// statement. SQLite applies many pragmas while it prepares them, so pragmas (with transactions
// and attachments) are refused as the statement is prepared, and nothing of a refused statement
// reaches the connection. Returns no statement when it was refused (also for a second statement
// after the first); a statement that does not compile raises its error. Whether the statement
// writes is for the caller to judge (sqlite3_stmt_readonly).
Statement prepareReading(const SqliteConnection& conn, const QString& sql, const QString& source);

// Binds one value by its 1-based index: an invalid QVariant is NULL; dates become ISO text.
void bindValue(sqlite3_stmt* st, int index, const QVariant& value);

// Reads one column of the current row. Columns declared DATE/TIME that hold ISO text come
// back as QDateTime; NULL comes back as an invalid QVariant.
QVariant columnValue(sqlite3_stmt* st, int column, const QString& declType);

// The text a date or date-time is stored as.
QString isoText(const QDateTime& dt);

} // namespace dao::detail
