#include "dao/SqliteConnection.h"

#include "StoredSummaries.h"
#include "SurveySchema.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "system/WallClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dao::detail {

namespace {

QString sqliteMessage(sqlite3* db, int rc) {
    if (db) return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// A file by device and inode: every name of it, and not a file put in its place since.
struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileKey&) const = default;
};

std::optional<FileKey> fileKeyOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileKey{st.st_dev, st.st_ino};
}

// The connections of this process that have each file open, their check made or under way. Never
// destroyed: connections kept in static objects close after every static object of this file is gone.
std::mutex& openMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::multimap<FileKey, const SqliteConnection*>& openConnections() {
    static auto* connections = new std::multimap<FileKey, const SqliteConnection*>;
    return *connections;
}

// The connection whose statement is being prepared by prepare() on this thread: its write gate holds
// a write back (rather than waiting for the file's check inside SQLite, where nothing may paint) and
// says so here, for prepare() to wait where the program can tell the user, and prepare it again.
thread_local const SqliteConnection* t_preparing = nullptr;
thread_local bool t_heldBack = false;

} // namespace

// Tells the program that the file is being brought up to date, and how far it has got; once anything
// has been told, the end is told when the object goes, whichever way the work ends.
class UpdateNotice {
public:
    using Work = DBEngine::UpdateProgress::Work;
    explicit UpdateNotice(const QString& path, Work work = Work::Update) : m_path(path), m_work(work) {}
    ~UpdateNotice() {
        if (!m_told) return;
        try {
            DBEngine::tellUpdate({m_path, 100, true, m_work});
        } catch (...) {
        }
    }
    UpdateNotice(const UpdateNotice&) = delete;
    UpdateNotice& operator=(const UpdateNotice&) = delete;

    void at(int percent) {
        m_told = true;
        m_percent = percent;
        DBEngine::tellUpdate({m_path, percent, false, m_work});
    }
    // The work waits for the file's check for damage, which has got so far; the work's own progress
    // stays where it was.
    void checkAt(int percent) {
        m_told = true;
        DBEngine::tellUpdate(
            {m_path, percent, false, m_work == Work::Update ? Work::CheckBeforeUpdate : m_work});
    }
    int percent() const { return m_percent; }

private:
    QString m_path;
    Work m_work;
    bool m_told = false;
    int m_percent = 0;
};

AppError SqliteConnection::error(int rc, Activity activity, const QString& source) const {
    // Classed by the code the failing call returned (the connection's own may have been reset since,
    // by a rollback or by another thread); the connection's extended code only adds detail to it.
    int ext = rc;
    if (m_db && rc == (rc & 0xff) && (sqlite3_extended_errcode(m_db) & 0xff) == rc)
        ext = sqlite3_extended_errcode(m_db);
    const int primary = ext & 0xff;
    const QString detail = sqliteMessage(m_db, rc);
    auto make = [&](long number, const QString& text) { return AppError(number, source, text); };

    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
        const QString text =
            QStringLiteral("The survey database is locked by another user or program (%1)").arg(detail);
        switch (activity) {
        case Activity::Write:
            return make(err::WriteLock, text);
        case Activity::Commit:
            return make(err::ReservedLock, text);
        default:
            return make(err::ReadLock, text);
        }
    }
    case SQLITE_CONSTRAINT:
        switch (ext) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
            return make(err::DuplicateKey,
                        QStringLiteral("The record was not saved because it would duplicate the key of an "
                                       "existing record (%1).")
                            .arg(detail));
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return make(err::RelatedRecordRequired,
                        QStringLiteral("The record refers to an item that does not exist, or is still "
                                       "referred to by other records (%1).")
                            .arg(detail));
        case SQLITE_CONSTRAINT_NOTNULL:
            return make(err::FieldRequired, QStringLiteral("A required value is missing (%1).").arg(detail));
        case SQLITE_CONSTRAINT_CHECK:
            return make(err::ValidationRule,
                        QStringLiteral("A value is outside its allowed range (%1).").arg(detail));
        case SQLITE_CONSTRAINT_COMMITHOOK:
            // The commit was turned into a rollback: the file's check found damage meanwhile.
            if (const auto check = currentCheck(); check && check->state() == FileCheck::State::Failed)
                return check->failure(source);
            return make(err::Engine, QStringLiteral("Database engine error (%1).").arg(detail));
        default:
            return make(err::ValidationRule,
                        QStringLiteral("The record breaks a rule of the database (%1).").arg(detail));
        }
    case SQLITE_AUTH:
        // Refused by the write gate: the file's check found damage.
        if (const auto check = currentCheck(); check && check->state() == FileCheck::State::Failed)
            return check->failure(source);
        return make(err::Engine, QStringLiteral("Database engine error (%1).").arg(detail));
    case SQLITE_NOTADB:
        return make(err::NotADatabase, QStringLiteral("'%1' is not a survey database.").arg(m_path));
    case SQLITE_CORRUPT:
        return make(err::Corrupt,
                    QStringLiteral("The survey database '%1' is damaged (%2).").arg(m_path, detail));
    case SQLITE_FULL:
        return make(err::DiskFull, QStringLiteral("There is not enough space on the disk (%1).").arg(detail));
    case SQLITE_READONLY:
        // SQLite saves nothing more into a file that is no longer at the name it was opened by.
        if (ext == SQLITE_READONLY_DBMOVED)
            return make(err::FileMoved,
                        QStringLiteral("The survey database '%1' was renamed, moved or removed while it was "
                                       "open, so nothing more can be saved to it (%2).")
                            .arg(m_path, detail));
        return make(err::ReadOnly,
                    QStringLiteral("The survey database '%1' cannot be changed: it is read-only (%2).")
                        .arg(m_path, detail));
    case SQLITE_CANTOPEN:
        if (activity == Activity::Open && !QFileInfo::exists(m_path))
            return make(err::FileNotFound, QStringLiteral("Could not find the file '%1'.").arg(m_path));
        return make(err::CannotOpen,
                    QStringLiteral("Could not open the file '%1' (%2).").arg(m_path, detail));
    case SQLITE_IOERR:
        return make(err::IoError, QStringLiteral("Disk or network error (%1).").arg(detail));
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
        return make(err::TypeMismatch, QStringLiteral("Data type mismatch (%1).").arg(detail));
    case SQLITE_ERROR:
        if (detail.startsWith(QLatin1String("no such table")))
            return make(err::NoSuchTable,
                        QStringLiteral("The table or query was not found (%1).").arg(detail));
        if (detail.startsWith(QLatin1String("no such column")))
            return make(
                err::TooFewParameters,
                QStringLiteral("A name in the query is neither a field nor a parameter (%1).").arg(detail));
        if (detail.contains(QLatin1String("output file already exists")))
            return make(err::CompactTargetExists,
                        QStringLiteral("The target file already exists (%1).").arg(detail));
        return make(err::SqlError, QStringLiteral("Error in the SQL statement (%1).").arg(detail));
    default:
        return make(err::Engine, QStringLiteral("Database engine error (%1).").arg(detail));
    }
}

SqliteConnection::SqliteConnection(const QString& path, bool readOnly, int lockTimeoutMs)
    : m_path(path), m_lockTimeoutMs(lockTimeoutMs) {
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) refuse(error(rc, Activity::Open, openSource()));
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, lockTimeoutMs);

    // Everything up to the pragmas below only reads (SQLite's first read may roll back what an
    // interrupted writer left in a journal), so that a file refused here is left as it was. The
    // header is read now so that a file of another kind fails here and not at the first query.
    if (static_cast<quint32>(pragmaNumber("PRAGMA application_id")) != DBEngine::surveyApplicationId())
        refuse(AppError(err::NotADatabase, openSource(),
                        QStringLiteral("'%1' is not a survey database.").arg(path)));
    const qint64 version = pragmaNumber("PRAGMA user_version");
    if (version > DBEngine::surveySchemaVersion())
        refuse(AppError(err::NewerVersion, openSource(),
                        QStringLiteral("The survey database '%1' was made by a newer version of the program "
                                       "(database version %2; this version reads versions up to %3).")
                            .arg(path)
                            .arg(version)
                            .arg(DBEngine::surveySchemaVersion())));
    if (!readOnly) leaveWriteAheadLog();
    checkPages();
    // SQLite quietly opens a file it may not write read-only: refuse it now rather than at the
    // first save. The rollback journal is written beside the file, so its folder counts too.
    if (!readOnly) {
        const QString folder = QFileInfo(path).absolutePath();
        if (sqlite3_db_readonly(m_db, "main") == 1)
            refuse(AppError(
                err::ReadOnly, openSource(),
                QStringLiteral("The survey database '%1' cannot be changed: it is read-only.").arg(path)));
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            refuse(AppError(
                err::ReadOnly, openSource(),
                QStringLiteral("The survey database '%1' cannot be changed: its folder '%2' is read-only.")
                    .arg(path, folder)));
    }

    // A file of an older layout is brought up to date at its first read-write open, before anybody
    // reads or writes the tables the upgrade changes. A read-only open leaves it as it is. Every
    // survey file carries version 1 or later; a file with our mark and version 0 has no survey
    // layout to bring up to date (the bare files of the database layer's own tests).
    UpdateNotice notice(path);
    if (!readOnly && version >= 1 && version < DBEngine::surveySchemaVersion()) upgrade(int(version), notice);

    // Survey files may sit on network shares, where WAL does not work: keep the rollback journal.
    // Foreign keys must be switched on per connection, outside any transaction. Sorts of a whole
    // listing (a million rows) spill into temporary files otherwise, which costs them twice the time.
    for (const char* pragma :
         {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = DELETE", "PRAGMA temp_store = MEMORY"}) {
        const int prc = sqlite3_exec(m_db, pragma, nullptr, nullptr, nullptr);
        if (prc != SQLITE_OK && !readOnly) refuse(error(prc, Activity::Open, openSource()));
    }

    // Finished estimates without summaries: their run was one of an earlier version of the program,
    // or an upgrade was cut short before it had stored them all. When they cannot be worked out now
    // (another user holds the file) they are left for the next open, or the report that asks for them.
    if (!readOnly && version >= 1) {
        try {
            storeMissingSummaries(notice);
        } catch (const std::exception&) {
            // The file is whole either way: what was not stored is missing as it was.
        }
    }
    // Every program that has the file open marks so, for a compaction to see; one that meets a
    // compaction waits for it as for a lock.
    try {
        m_openMark = OpenMark::of(path, lockTimeoutMs);
    } catch (const AppError& e) {
        refuse(e);
    }
    registerOpen();
}

SqliteConnection::SqliteConnection(ReaderOf, const QString& path, int lockTimeoutMs)
    : m_path(path), m_lockTimeoutMs(lockTimeoutMs) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) refuse(error(rc, Activity::Open, openSource()));
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, lockTimeoutMs);
}

SqliteConnection::SqliteConnection(OverPages, const QString& path, const QByteArray& name, const char* vfs)
    : m_path(path) {
    const int rc =
        sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, vfs);
    if (rc != SQLITE_OK) refuse(error(rc, Activity::Open, openSource()));
    sqlite3_extended_result_codes(m_db, 1);
    // No check and nothing to hold back: the judge alone.
    sqlite3_set_authorizer(m_db, &SqliteConnection::writeGate, this);
}

std::shared_ptr<SqliteConnection> SqliteConnection::overPages(const QString& path, const QByteArray& name,
                                                              const char* vfs) {
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(OverPages(), path, name, vfs));
}

std::shared_ptr<SqliteConnection> SqliteConnection::reader(const SqliteConnection& of) {
    std::shared_ptr<SqliteConnection> reader(new SqliteConnection(ReaderOf(), of.m_path, of.m_lockTimeoutMs));
    reader->m_openMark = of.m_openMark;
    return reader;
}

void SqliteConnection::setLockTimeout(int milliseconds) {
    m_lockTimeoutMs = milliseconds;
    sqlite3_busy_timeout(m_db, milliseconds);
}

QString SqliteConnection::openSource() {
    return QStringLiteral("DBEngine.OpenDatabase");
}

void SqliteConnection::upgrade(int fromVersion, UpdateNotice& notice) {
    // A run of an earlier version would finish into the new layout without the summaries it keeps.
    if (DBEngine::runMarkHeld(m_path))
        refuse(
            AppError(err::RunInProgress, openSource(),
                     QStringLiteral("The survey database '%1' must be brought up to date for this version of "
                                    "the program, but an estimate is being run on it by another user or "
                                    "program; it was left as it was.")
                         .arg(m_path)));
    // The upgrade writes: it waits for the check of the file, and a damaged file is not upgraded. The
    // check of a big file runs in the background meanwhile; the program says that it waits for it, and
    // how far it has got.
    waitForCheck(notice);
    notice.at(0);
    if (const auto check = finishedCheck(); check && !check->passed()) refuse(check->failure(openSource()));
    try {
        SurveySchema::upgradeDatabase(m_db, fromVersion);
    } catch (const SurveySchema::UpgradeError& e) {
        const QString reason = QString::fromUtf8(e.what());
        const QString text =
            QStringLiteral("The survey database '%1' was made by an older version of the program and could "
                           "not be brought up to date; it was left as it was (%2).")
                .arg(m_path, reason);
        const int primary = e.sqliteCode() & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            refuse(
                AppError(err::ReadLock, openSource(),
                         QStringLiteral("The survey database '%1' must be brought up to date for this "
                                        "version of the program, but another user or program holds it (%2).")
                             .arg(m_path, reason)));
        if (primary == SQLITE_FULL) refuse(AppError(err::DiskFull, openSource(), text));
        if (primary == SQLITE_READONLY) refuse(AppError(err::ReadOnly, openSource(), text));
        refuse(AppError(err::Engine, openSource(), text));
    }
}

void SqliteConnection::waitForCheck(UpdateNotice& notice) const {
    for (int round = 0; round < 2; ++round) {
        for (auto check = currentCheck(); check && check->state() == FileCheck::State::Running;
             check = currentCheck()) {
            notice.checkAt(check->percent());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!checkGaveUp()) return;
        // A check that could not finish (others kept the file locked, or kept changing its tables)
        // is no verdict on the file: it is made again, in the background, and waited for as this one
        // was. One that cannot finish again is what the work meets.
        if (round == 0) {
            std::lock_guard lock(m_checkMutex);
            m_check = FileCheck::of(m_path, true);
            m_passedCheck.store(nullptr, std::memory_order_release);
        }
    }
}

void SqliteConnection::awaitCheckTold(DBEngine::UpdateProgress::Work work) const {
    if (!checkRunning() && !checkGaveUp()) return;
    UpdateNotice notice(m_path, work);
    waitForCheck(notice);
}

bool SqliteConnection::checkRunning() const {
    const auto check = currentCheck();
    return check && check->state() == FileCheck::State::Running;
}

bool SqliteConnection::checkGaveUp() const {
    const auto check = currentCheck();
    return check && check->state() == FileCheck::State::Failed && check->failureNumber() != err::Corrupt;
}

void SqliteConnection::storeMissingSummaries(UpdateNotice& notice) {
    const std::vector<std::int32_t> estimates = StoredSummaries::missing(m_db);
    if (estimates.empty()) return;
    // Storing them writes, which waits for the check of a big file.
    waitForCheck(notice);
    const int from = notice.percent();
    const double each = double(100 - from) / double(estimates.size());
    for (std::size_t i = 0; i < estimates.size(); ++i) {
        notice.at(from + int(each * double(i)));
        StoredSummaries::store(m_db, estimates[i],
                               [&](double share) { notice.at(from + int(each * (double(i) + share))); });
    }
}

void SqliteConnection::completeSummaries(const QString& source) {
    if (inTransaction())
        throw AppError(err::Engine, source,
                       QStringLiteral("The summaries of finished estimates cannot be worked out inside a "
                                      "transaction."));
    UpdateNotice notice(m_path);
    try {
        storeMissingSummaries(notice);
    } catch (const SurveySchema::UpgradeError& e) {
        throw summariesError(e.sqliteCode(), QString::fromUtf8(e.what()), source);
    }
}

std::vector<qint32> SqliteConnection::estimatesWithoutSummaries(const QString& source) const {
    try {
        return StoredSummaries::missing(m_db);
    } catch (const SurveySchema::UpgradeError& e) {
        throw summariesError(e.sqliteCode(), QString::fromUtf8(e.what()), source);
    }
}

AppError SqliteConnection::summariesError(int sqliteCode, const QString& reason,
                                          const QString& source) const {
    const int primary = sqliteCode & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return AppError(err::ReadLock, source,
                        QStringLiteral("The survey database is locked by another user or program."));
    if (primary == SQLITE_AUTH)
        if (const auto check = currentCheck(); check && check->state() == FileCheck::State::Failed)
            return check->failure(source);
    const long number = primary == SQLITE_FULL       ? err::DiskFull
                        : primary == SQLITE_READONLY ? err::ReadOnly
                        : primary == SQLITE_CORRUPT  ? err::Corrupt
                                                     : err::Engine;
    return AppError(number, source, QStringLiteral("Database engine error (%1).").arg(reason));
}

void SqliteConnection::refuse(const AppError& e) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    throw e;
}

qint64 SqliteConnection::pragmaNumber(const char* sql) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql, -1, &raw, nullptr);
    Statement st(raw);
    if (rc != SQLITE_OK) refuse(error(rc, Activity::Open, openSource()));
    rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) refuse(error(rc, Activity::Open, openSource()));
    return sqlite3_column_int64(raw, 0);
}

void SqliteConnection::leaveWriteAheadLog() {
    // Another program may have switched the file to a write-ahead log, and may still have it open or
    // have stopped without closing it (its log then lies beside the file). The program keeps the
    // rollback journal, and its check for damage reads the pages where that journal leaves them: the
    // file goes back to it before the check, SQLite writing what the log holds into the file, which it
    // can while nobody else has the log open. Nothing else is written.
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA main.journal_mode", -1, &raw, nullptr);
    Statement st(raw);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) refuse(error(rc, Activity::Open, openSource()));
    if (qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), "wal") != 0) return;
    st.reset();
    // SQLite does not wait for the others here: a program that merely passes by is waited for as
    // long as a lock is.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        rc = sqlite3_exec(m_db, "PRAGMA main.journal_mode = DELETE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return;
        const int primary = rc & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || waited.elapsed() >= m_lockTimeoutMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int primary = rc & 0xff;
    // Not a lock to wait out: the file stays so for as long as that program has it open, and the user
    // must be told to close it.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        refuse(
            AppError(err::FileInUse, openSource(),
                     QStringLiteral("The survey database '%1' is in use by another program, which keeps it "
                                    "in a write-ahead log.  Close that program, then open the database "
                                    "again.")
                         .arg(m_path)));
    refuse(error(rc, Activity::Open, openSource()));
}

void SqliteConnection::checkPages() {
    // SQLite's full check of the file: a damaged file can otherwise open, be read and take saves
    // until one happens to touch the damage. A small file is checked before the open returns; a
    // big one in the background, and nothing writes to it until that check has passed.
    QFileInfo info(m_path);
    const bool inBackground = info.size() > FileCheck::foregroundLimit();
    std::shared_ptr<FileCheck> check = checkOfOpenFile(m_path);
    if (!check) check = FileCheck::of(m_path, inBackground, m_lockTimeoutMs);
    if (!inBackground) check->wait(); // a check begun earlier (start-up) may still run
    if (check->state() == FileCheck::State::Failed) refuse(check->failure(openSource()));
    {
        std::lock_guard lock(m_checkMutex);
        m_check = std::move(check);
    }
    sqlite3_set_authorizer(m_db, &SqliteConnection::writeGate, this);
    sqlite3_commit_hook(m_db, &SqliteConnection::commitGate, this);
    sqlite3_rollback_hook(m_db, &SqliteConnection::afterRollback, this);
}

int SqliteConnection::commitGate(void* self) {
    const auto* conn = static_cast<const SqliteConnection*>(self);
    // A transaction that writes only temporary tables writes nothing of the file.
    const bool refused = conn->damageFound() && sqlite3_txn_state(conn->m_db, "main") == SQLITE_TXN_WRITE;
    conn->endWriteTurn(false);
    return refused ? 1 : 0;
}

void SqliteConnection::afterRollback(void* self) {
    static_cast<const SqliteConnection*>(self)->endWriteTurn(false);
}

bool SqliteConnection::damageFound() const {
    if (const FileCheck* passed = m_passedCheck.load(std::memory_order_acquire); passed && passed->passed())
        return false;
    const auto check = currentCheck();
    return check && check->state() == FileCheck::State::Failed && check->failureNumber() == err::Corrupt;
}

void SqliteConnection::askGateAgain() const {
    if (!damageFound()) return;
    const auto check = currentCheck();
    if (m_gateAskedAgain.exchange(check.get()) == check.get()) return;
    // Setting the authorizer anew has SQLite prepare every statement of the connection again before it
    // next runs (asking the gate for each of its actions), not only those prepared from now on.
    sqlite3_set_authorizer(m_db, &SqliteConnection::writeGate, const_cast<SqliteConnection*>(this));
}

bool SqliteConnection::takeWriteTurn() const {
    std::shared_ptr<FileCheck> check = currentCheck();
    // Before the check has passed nothing writes (the gate), and after damage was found neither.
    if (!check || !check->passed()) return false;
    bool waited = false;
    if (!check->enterWrite(m_db)) {
        waited = true;
        UpdateNotice notice(m_path, DBEngine::UpdateProgress::Work::CheckBeforeSave);
        while (!check->enterWrite(m_db)) {
            notice.checkAt(check->percent());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::lock_guard lock(m_checkMutex);
    if (m_turnOf && m_turnOf != check) m_turnOf->leaveWrite(m_db, true);
    m_turnOf = std::move(check);
    return waited;
}

bool SqliteConnection::inWriteTransaction() const {
    return m_db && sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE;
}

void SqliteConnection::endWriteTurn(bool closing) const {
    std::lock_guard lock(m_checkMutex);
    if (!m_turnOf) return;
    m_turnOf->leaveWrite(m_db, closing);
    if (closing) m_turnOf.reset();
}

QStringList SqliteConnection::tablesNotYetChecked() const {
    const auto check = currentCheck();
    return check && check->state() != FileCheck::State::Failed ? check->leftOut() : QStringList();
}

QStringList SqliteConnection::tablesNotCheckable() const {
    const auto check = currentCheck();
    return check ? check->cannotCheck() : QStringList();
}

std::shared_ptr<FileCheck> SqliteConnection::currentCheck() const {
    std::lock_guard lock(m_checkMutex);
    return m_check;
}

std::shared_ptr<FileCheck> SqliteConnection::checkOfOpenFile(const QString& path) {
    const auto key = fileKeyOf(path);
    if (!key) return nullptr;
    std::shared_ptr<FileCheck> running;
    std::lock_guard lock(openMutex());
    const auto [from, to] = openConnections().equal_range(*key);
    for (auto it = from; it != to; ++it) {
        auto check = it->second->currentCheck();
        if (!check) continue;
        if (check->passed()) return check;
        if (!running && check->state() == FileCheck::State::Running) running = std::move(check);
    }
    return running;
}

void SqliteConnection::registerOpen() {
    const auto key = fileKeyOf(m_path);
    if (!key) return;
    std::lock_guard lock(openMutex());
    openConnections().emplace(*key, this);
    m_registered = true;
}

void SqliteConnection::unregisterOpen() {
    std::lock_guard lock(openMutex());
    if (!m_registered) return;
    m_registered = false;
    auto& connections = openConnections();
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        if (it->second == this) {
            connections.erase(it);
            return;
        }
    }
}

std::shared_ptr<FileCheck> SqliteConnection::finishedCheck() const {
    std::shared_ptr<FileCheck> check = currentCheck();
    if (check) check->wait();
    return check;
}

void SqliteConnection::awaitCheck(const QString& source, DBEngine::UpdateProgress::Work work) const {
    awaitCheckTold(work);
    const auto check = finishedCheck();
    if (check && !check->passed()) throw check->failure(source);
}

int SqliteConnection::writeGate(void* self, int action, const char* arg1, const char* arg2,
                                const char* dbName, const char* /*trigger*/) {
    const auto* conn = static_cast<const SqliteConnection*>(self);
    if (conn->m_judge.phase != Judging::Off) return conn->judged(action, arg1, arg2);
    // A check that passed may still fail later, for a table it could check only later.
    if (const FileCheck* passed = conn->m_passedCheck.load(std::memory_order_acquire);
        passed && passed->passed())
        return SQLITE_OK;
    if (const auto check = conn->currentCheck(); !check || check->passed()) {
        conn->m_passedCheck.store(check.get(), std::memory_order_release);
        return SQLITE_OK;
    }
    bool writes = false;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // Temporary tables live outside the file.
        writes = !dbName || qstrcmp(dbName, "temp") != 0;
        // SQLite lets nothing write the schema table unless writable_schema is on; what it
        // prepares of that table itself for a query of an eponymous table (json_each, the pragma
        // functions) is never run, and such a read must not wait for the check.
        if (writes && arg1 &&
            (qstricmp(arg1, "sqlite_master") == 0 || qstricmp(arg1, "sqlite_schema") == 0)) {
            int writableSchema = 1;
            sqlite3_db_config(conn->m_db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, -1, &writableSchema);
            writes = writableSchema != 0;
        }
        break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        writes = true;
        break;
    case SQLITE_PRAGMA:
        // The pragmas that write the file's header; the connection's own settings write nothing.
        writes = arg2 && arg1 &&
                 (qstricmp(arg1, "user_version") == 0 || qstricmp(arg1, "application_id") == 0 ||
                  qstricmp(arg1, "schema_version") == 0 || qstricmp(arg1, "incremental_vacuum") == 0);
        break;
    default:
        break;
    }
    if (!writes) return SQLITE_OK;
    if (t_preparing == conn && (conn->checkRunning() || conn->checkGaveUp())) {
        t_heldBack = true;
        return SQLITE_DENY;
    }
    const auto check = conn->finishedCheck();
    return !check || check->passed() ? SQLITE_OK : SQLITE_DENY;
}

namespace {

// The pragmas that only report on the file (their value, when they take one, is a name), and the
// value-less ones that SQLite's own full-text modules ask while they read.
bool pragmaOnlyReports(const char* name, const char* value) {
    static const char* const reporting[] = {
        "collation_list",  "compile_options", "database_list", "foreign_key_check", "foreign_key_list",
        "freelist_count",  "function_list",   "index_info",    "index_list",        "index_xinfo",
        "integrity_check", "module_list",     "page_count",    "pragma_list",       "quick_check",
        "table_info",      "table_list",      "table_xinfo"};
    if (!name) return false;
    for (const char* r : reporting)
        if (qstricmp(name, r) == 0) return true;
    return !value && (qstricmp(name, "data_version") == 0 || qstricmp(name, "page_size") == 0);
}

} // namespace

void SqliteConnection::judge(Judging phase) const {
    if (phase != Judging::Off && m_judge.phase == Judging::Off) m_judge.refused = false;
    if (phase == Judging::Preparing) {
        m_judge.sawQuery = false;
        m_judge.pragmaFunctions.clear();
    }
    m_judge.phase = phase;
}

int SqliteConnection::judged(int action, const char* arg1, const char* arg2) const {
    // What SQLite's own modules do for a query (a full-text index asking its pragma, an eponymous
    // table such as json_each preparing updates of the schema table that are never run) comes
    // after the query's first SELECT, or while the query is read.
    const bool withinQuery = m_judge.phase == Judging::Reading || m_judge.sawQuery;
    bool allowed = false;
    switch (action) {
    case SQLITE_SELECT:
        m_judge.sawQuery = true;
        allowed = true;
        break;
    case SQLITE_RECURSIVE:
        allowed = true;
        break;
    case SQLITE_READ:
        // A pragma function runs its pragma only when the query is read; it is noted now, so that
        // one that does more than report is refused before anything runs (unless a table of that
        // name takes its place: prepareReading looks).
        if (m_judge.phase == Judging::Preparing && arg1 && qstrnicmp(arg1, "pragma_", 7) == 0 &&
            !pragmaOnlyReports(arg1 + 7, nullptr) &&
            !m_judge.pragmaFunctions.contains(QString::fromUtf8(arg1)))
            m_judge.pragmaFunctions << QString::fromUtf8(arg1);
        allowed = true;
        break;
    case SQLITE_UPDATE:
        allowed = withinQuery && arg1 && qstricmp(arg1, "sqlite_master") == 0;
        break;
    case SQLITE_FUNCTION:
        // Functions that change the connection itself.
        allowed = arg2 && qstricmp(arg2, "fts3_tokenizer") != 0 && qstricmp(arg2, "load_extension") != 0;
        break;
    case SQLITE_PRAGMA:
        // A pragma statement takes effect as it is prepared, and none is a query; a pragma
        // function or a module may ask only a pragma that reports.
        allowed = withinQuery && pragmaOnlyReports(arg1, arg2);
        break;
    default:
        // Writes, schema changes, ANALYZE, transactions, attachments.
        break;
    }
    if (!allowed) m_judge.refused = true;
    return allowed ? SQLITE_OK : SQLITE_DENY;
}

SqliteConnection::~SqliteConnection() {
    endWriteTurn(true);
    unregisterOpen();
    // A pending transaction is rolled back by SQLite when the handle closes.
    if (m_db) sqlite3_close_v2(m_db);
}

bool SqliteConnection::inTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

void SqliteConnection::run(const char* sql, Activity activity, const QString& source) {
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw error(rc, activity, source);
}

void StatementDeleter::operator()(sqlite3_stmt* st) const {
    sqlite3_finalize(st);
}

Statement prepare(const SqliteConnection& conn, const QString& sql, const QString& source) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Every write of the program is prepared here. One that meets the file's check still running
    // waits for it here, told (with the windows painting), before it is prepared again: inside SQLite
    // the wait would be silent, and the windows frozen for the rest of the check.
    t_preparing = &conn;
    t_heldBack = false;
    int rc = sqlite3_prepare_v2(conn.handle(), text.constData(), int(text.size()), &raw, &tail);
    t_preparing = nullptr;
    if (t_heldBack) {
        t_heldBack = false;
        sqlite3_finalize(raw);
        raw = nullptr;
        conn.awaitCheckTold();
        rc = sqlite3_prepare_v2(conn.handle(), text.constData(), int(text.size()), &raw, &tail);
    }
    Statement st(raw);
    if (rc != SQLITE_OK) throw conn.error(rc, Activity::Read, source);
    if (!st) throw AppError(err::SqlError, source, QStringLiteral("The SQL statement is empty."));
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';')
            throw AppError(err::SqlError, source,
                           QStringLiteral("Characters found after the end of the SQL statement."));
    }
    // The first write of a transaction waits here, told, while the later check of a table reads: it
    // is run right away. When that check found damage meanwhile, the gate is asked again.
    if (!sqlite3_stmt_readonly(raw) && !conn.inWriteTransaction() && conn.takeWriteTurn() &&
        conn.damageFound()) {
        st.reset();
        rc = sqlite3_prepare_v2(conn.handle(), text.constData(), int(text.size()), &raw, &tail);
        st.reset(raw);
        if (rc != SQLITE_OK) throw conn.error(rc, Activity::Write, source);
    }
    return st;
}

namespace {

// Whether only blanks, semicolons and comments follow: no statement, as SQLite reads SQL.
bool nothingButComments(const char* p) {
    while (p && *p) {
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            if (!end) return true; // a comment left open runs to the end
            p = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

// Whether the file has a table or view of this name, which then takes the place of the function
// SQLite would otherwise give by that name.
bool isTableOfTheFile(const SqliteConnection& conn, const QString& name, const QString& source) {
    const auto st =
        prepare(conn,
                QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type IN ('table', 'view') AND "
                               "name = ?1 COLLATE NOCASE UNION ALL SELECT 1 FROM sqlite_temp_schema "
                               "WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE"),
                source);
    bindValue(st.get(), 1, name);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw conn.error(rc, Activity::Read, source);
    return rc == SQLITE_ROW;
}

} // namespace

Statement prepareReading(const SqliteConnection& conn, const QString& sql, const QString& source) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    conn.judge(SqliteConnection::Judging::Preparing);
    const int rc = sqlite3_prepare_v2(conn.handle(), text.constData(), int(text.size()), &raw, &tail);
    conn.judge(SqliteConnection::Judging::Off);
    Statement st(raw);
    // A refused function fails the prepare as an error of the statement.
    if ((rc & 0xff) == SQLITE_AUTH || (rc != SQLITE_OK && conn.judgeRefused())) return {};
    if (rc != SQLITE_OK) throw conn.error(rc, Activity::Read, source);
    if (!st) throw AppError(err::SqlError, source, QStringLiteral("The SQL statement is empty."));
    if (!nothingButComments(tail)) return {};
    for (const QString& name : conn.pragmaFunctionsNamed())
        if (!isTableOfTheFile(conn, name, source)) return {};
    return st;
}

QString isoText(const QDateTime& dt) {
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void bindValue(sqlite3_stmt* st, int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    if (value.metaType() == QMetaType::fromType<StoredText>()) {
        const QByteArray t = value.value<StoredText>().bytes;
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(st, index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(st, index, value.toLongLong());
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(st, index, static_cast<sqlite3_int64>(value.toULongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, value.toDouble());
        break;
    case QMetaType::QDateTime: {
        const QByteArray t = isoText(value.toDateTime()).toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate: {
        const QByteArray t = isoText(WallClock::at(value.toDate())).toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = value.toString().toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

QVariant columnValue(sqlite3_stmt* st, int column, const QString& declType) {
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, column));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, column));
        return QVariant(QByteArray(p, sqlite3_column_bytes(st, column)));
    }
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        const QString text = QString::fromUtf8(p, sqlite3_column_bytes(st, column));
        if (declType.contains(QLatin1String("DATE"), Qt::CaseInsensitive) ||
            declType.contains(QLatin1String("TIME"), Qt::CaseInsensitive)) {
            // Stored times are wall-clock times: read in the local zone, those of the hour the
            // clocks skip would be lost.
            const QDateTime dt = WallClock::fromIso(text);
            if (dt.isValid()) return QVariant(dt);
        }
        return QVariant(text);
    }
    }
}

} // namespace dao::detail
