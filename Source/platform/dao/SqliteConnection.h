#pragma once

#include "AppError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "dao/DBEngine.h"
#include "dao/check/FileCheck.h"
#include "dao/marks/OpenMark.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dao::detail {

// What the caller was doing when SQLite answered busy; the lock numbers differ by it.
enum class Activity { Open, Read, Write, Begin, Commit, Compact };

class UpdateNotice;

// One SQLite handle on one survey file. A workspace shares one per file among the Database
// objects opened through it, so that a transaction begun on the workspace covers them all.
// Opening refuses, before anything is written, a file that is not a survey database, one made
// by a newer version of the program, a damaged one, and (unless opened read-only) one that
// cannot be written. A read-write open of a file of an older layout upgrades it first. A big
// file is checked for damage in the background (FileCheck): the open returns at once, and every
// statement that would write (the upgrade too) waits until the check has passed, or is refused
// with the damage the check found. A read-write open also works out the summaries of finished
// estimates whose run stored none (StoredSummaries), a part at a time; the program is told how far
// both have got (DBEngine::setUpdateNotice).
class SqliteConnection {
public:
    SqliteConnection(const QString& path, bool readOnly, int lockTimeoutMs);
    ~SqliteConnection();

    // A second connection to the file of one that is open, for long reads of the program's own: it
    // only reads, and the sorts of its statements keep what does not fit its cache in temporary
    // files rather than in memory. The first connection has checked and upgraded the file.
    static std::shared_ptr<SqliteConnection> reader(const SqliteConnection& of);
    // A connection that reads what a file layer of the program (`vfs`) gives under `name`, not a
    // file of its own: pages the program read out of the survey file `path` (which what it says
    // names). It only reads, and SQL from outside is judged on it as on any connection.
    static std::shared_ptr<SqliteConnection> overPages(const QString& path, const QByteArray& name,
                                                       const char* vfs);
    // How long a statement waits for another user's lock before it reports one.
    void setLockTimeout(int milliseconds);
    int lockTimeout() const { return m_lockTimeoutMs; }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return m_db; }
    // What the process keeps of the file while it has it open (none when the file cannot be found).
    const std::shared_ptr<OpenMark>& openMark() const { return m_openMark; }
    const QString& path() const { return m_path; }
    bool inTransaction() const;

    // Runs a fixed statement of our own (BEGIN, COMMIT, SAVEPOINT ...).
    void run(const char* sql, Activity activity, const QString& source);

    AppError error(int rc, Activity activity, const QString& source) const;

    // Waits for the file's check, told (awaitCheckTold); throws what it found, or why it could not
    // finish, when it did not pass.
    void awaitCheck(const QString& source,
                    DBEngine::UpdateProgress::Work work = DBEngine::UpdateProgress::Work::Check) const;
    // Waits for a check of the file still running in the background, telling the program how far it
    // has got, so that a save that must wait for it can say so (`work` says what waits); one that
    // could not finish is made again first (waitForCheck). What the check found is for the save to
    // meet.
    void awaitCheckTold(DBEngine::UpdateProgress::Work work = DBEngine::UpdateProgress::Work::Check) const;
    // Whether the file's check still runs; whether it ended without a verdict on the file (others kept
    // the file locked, or kept changing its tables, or it could not be read).
    bool checkRunning() const;
    bool checkGaveUp() const;

    // A statement that writes is about to run: its turn against the later check of the tables the
    // file's check left out (FileCheck::enterWrite), waited for, told, while that check reads (true
    // when it waited). The turn ends with the write transaction.
    bool takeWriteTurn() const;
    // Whether the connection has a transaction open that writes to the file.
    bool inWriteTransaction() const;
    // Whether the file's check has found damage since it passed: no write of the program reaches the
    // file any more, whenever its statement was prepared.
    bool damageFound() const;
    // Has SQLite ask the write gate again for every statement prepared before the check found damage,
    // when each runs next (once per such check).
    void askGateAgain() const;
    // What the file's check has not checked: the tables it left to be checked later (FileCheck::
    // leftOut()), and the tables it cannot check at all, each with why (FileCheck::cannotCheck()).
    QStringList tablesNotYetChecked() const;
    QStringList tablesNotCheckable() const;

    // Works out and stores the summaries of the finished estimates of the file that have none, telling
    // the program how far it has got. Errors are raised (another user's lock as the lock errors); the
    // estimates done before one fails keep their summaries. Not inside a transaction.
    void completeSummaries(const QString& source);
    // The finished estimates of the file that have no stored summaries.
    std::vector<qint32> estimatesWithoutSummaries(const QString& source) const;

    // How SQL from outside the program is judged: while a statement is prepared (prepareReading
    // below) and while it is read (JudgedReading below). Off for the program's own statements.
    enum class Judging { Off, Preparing, Reading };
    void judge(Judging phase) const;
    // Whether the judge refused anything since it was switched on.
    bool judgeRefused() const { return m_judge.refused; }
    // The pragma functions (pragma_optimize ...) the statement last prepared names that do more
    // than report: each runs its pragma when the statement is read.
    const QStringList& pragmaFunctionsNamed() const { return m_judge.pragmaFunctions; }

private:
    struct ReaderOf {};
    SqliteConnection(ReaderOf, const QString& path, int lockTimeoutMs);
    struct OverPages {};
    SqliteConnection(OverPages, const QString& path, const QByteArray& name, const char* vfs);
    static QString openSource();
    // Closes the handle and throws: the constructor's way out.
    [[noreturn]] void refuse(const AppError& e);
    qint64 pragmaNumber(const char* sql);
    // Brings a file another program left in a write-ahead log back to the rollback journal, or
    // refuses it while that program has it open.
    void leaveWriteAheadLog();
    void checkPages();
    // SQLite's authorizer: holds back every statement that writes to the file until the check has
    // passed.
    static int writeGate(void* self, int action, const char* arg1, const char* arg2, const char* dbName,
                         const char* trigger);
    // SQLite's commit hook: turns the commit of a write transaction into a rollback once the file's
    // check has found damage (a statement prepared, or begun, before it did), and ends the
    // connection's turn to write; the rollback hook ends it too.
    static int commitGate(void* self);
    static void afterRollback(void* self);
    // The turn to write ends (the write transaction ends), or is forgotten (the connection closes).
    void endWriteTurn(bool closing) const;
    // The write gate while SQL from outside is judged: what it may do.
    int judged(int action, const char* arg1, const char* arg2) const;
    // Brings a file of an older layout up to date, or refuses it unchanged.
    void upgrade(int fromVersion, UpdateNotice& notice);
    // The summaries of finished estimates without any, an estimate at a time; raises
    // SurveySchema::UpgradeError.
    void storeMissingSummaries(UpdateNotice& notice);
    // Waits while the file's check runs, telling `notice` on every look that its work waits for the
    // check, and how far the check has got; a check that ended without a verdict is made again once
    // and waited for so.
    void waitForCheck(UpdateNotice& notice) const;
    // The error to raise for a failure of the summaries' work.
    AppError summariesError(int sqliteCode, const QString& reason, const QString& source) const;
    std::shared_ptr<FileCheck> currentCheck() const;
    // The check held by another connection of this process that has the file open, when it has
    // passed or still runs: a file the process has found sound while it had it open is not checked
    // again by each connection it opens to it (a compaction, a copy), however often others have
    // saved into it since.
    static std::shared_ptr<FileCheck> checkOfOpenFile(const QString& path);
    // The connection counts among those whose check others take over, until it closes.
    void registerOpen();
    void unregisterOpen();
    // The file's check, waited for (without a word: the told waits come first).
    std::shared_ptr<FileCheck> finishedCheck() const;

    sqlite3* m_db = nullptr;
    QString m_path;
    int m_lockTimeoutMs = 0;
    mutable std::mutex m_checkMutex; // the connection serves more than one thread
    mutable std::shared_ptr<FileCheck> m_check;
    mutable std::atomic<const FileCheck*> m_passedCheck{nullptr};    // m_check, once seen passed
    mutable std::atomic<const FileCheck*> m_gateAskedAgain{nullptr}; // the failed check it was for
    mutable std::shared_ptr<FileCheck> m_turnOf; // the check that gave the turn to write (m_checkMutex)
    bool m_registered = false;
    struct Judge {
        Judging phase = Judging::Off;
        bool sawQuery = false; // the statement being prepared began as a query
        bool refused = false;
        QStringList pragmaFunctions;
    };
    mutable Judge m_judge;
    // What the process keeps of the file while it has it open.
    std::shared_ptr<OpenMark> m_openMark;
};

struct StatementDeleter {
    void operator()(sqlite3_stmt* st) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Prepares exactly one statement; trailing text other than blanks and one ';' is refused, so
// a value that slipped into SQL text can never smuggle in a second statement. A statement that
// writes while the file's check still runs waits for the check first, told (awaitCheckTold), and
// never inside SQLite's write gate, where the program could not paint.
Statement prepare(const SqliteConnection& conn, const QString& sql, const QString& source);

// Prepares SQL from outside the program that may only read: one SELECT (WITH ... SELECT, VALUES)
// statement, comments after it allowed. SQLite applies many pragmas while it prepares them, so
// the statement is judged as it is prepared: it may only read (no pragma statement, write,
// ANALYZE, transaction or attachment, nor a function that changes the connection), and nothing
// of a refused statement reaches the connection. A pragma function may be named only when its
// pragma merely reports (pragma_table_info, not pragma_optimize). Returns no statement when it
// was refused (also for a second statement after the first); a statement that does not compile
// raises its error. Read it under JudgedReading. Whether the statement writes is for the caller
// to judge as well (sqlite3_stmt_readonly).
Statement prepareReading(const SqliteConnection& conn, const QString& sql, const QString& source);

// Keeps the judge of prepareReading on while a statement it allowed is read: some statements
// act only then (a pragma function runs its pragma when read). What the judge refuses makes the
// read fail; refused() then tells the failure from any other.
class JudgedReading {
public:
    explicit JudgedReading(const SqliteConnection& conn) : m_conn(conn) {
        conn.judge(SqliteConnection::Judging::Reading);
    }
    ~JudgedReading() { m_conn.judge(SqliteConnection::Judging::Off); }
    JudgedReading(const JudgedReading&) = delete;
    JudgedReading& operator=(const JudgedReading&) = delete;
    bool refused() const { return m_conn.judgeRefused(); }

private:
    const SqliteConnection& m_conn;
};

// Text as the bytes it is stored as, which need not be valid UTF-8 (a QString would replace what
// is not): bound again, it is the same text, byte for byte.
struct StoredText {
    QByteArray bytes;
};

// Binds one value by its 1-based index: an invalid QVariant is NULL; dates become ISO text.
void bindValue(sqlite3_stmt* st, int index, const QVariant& value);

// Reads one column of the current row. Columns declared DATE/TIME that hold ISO text come
// back as QDateTime; NULL comes back as an invalid QVariant.
QVariant columnValue(sqlite3_stmt* st, int column, const QString& declType);

// The text a date or date-time is stored as.
QString isoText(const QDateTime& dt);

} // namespace dao::detail

Q_DECLARE_METATYPE(dao::detail::StoredText)
