#include "dao/check/FileCheck.h"

#include "dao/BackgroundWork.h"
#include "dao/DaoErrors.h"
#include "dao/check/CheckPieces.h"
#include "dao/check/EntryCheck.h"
#include "dao/check/PageWalk.h"
#include "dao/check/RowCheck.h"
#include "dao/check/TableShape.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <time.h>
#include <vector>

namespace dao::detail {

namespace {

// Checked in about a tenth of a second when the file is in the system's cache.
std::atomic<qint64> g_foregroundLimit{16LL * 1024 * 1024};
// SQLite checks this much in some twenty milliseconds.
std::atomic<qint64> g_wholeTableLimit{2LL * 1024 * 1024};
std::atomic<bool> g_indexesByEntries{false};

// SQLite's own check of a table whose rows the check cannot read in pieces is given up for a
// writer; left to later, it is made again a while later each time, up to this long.
constexpr int kStretchPauseMs = 100;
constexpr int kLongestPauseMs = 5000;
// Counts of a table and its indexes that another program's save cut (after they had held it back a
// moment) this often take longer than the time between its saves, and would be cut again every
// time: the table is counted with one index at a time, holding a save back a little longer (as
// long as a statement under way may), and cut as often again, each entry of the indexes left is
// checked instead.
constexpr int kCutsOfACount = 2;
constexpr qint64 kCountHoldMs = CheckPieces::kLongestMs;
// A file whose tables another program keeps changing under the check.
constexpr int kLayoutChanges = 5;

// A statement of the check's own that SQLite refused to run, or a misuse of its interface: no
// verdict on the file, but a fault of the check, which then has SQLite's own check read the table.
bool ownFault(int rc) {
    switch (rc & 0xff) {
    case SQLITE_ERROR:
    case SQLITE_INTERNAL:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_MISUSE:
    case SQLITE_AUTH:
    case SQLITE_FORMAT:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
    }
}

QString quotedText(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// SQLite's own check: the first line of its report, or its error message with the code the failing
// call returned (read before anything else can reset it).
struct OwnCheck {
    int rc;
    QString result;
};
OwnCheck ownCheck(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    QString result = QString::fromUtf8(
        rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return {rc, std::move(result)};
}

FileCheck::Identity identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec)};
}

std::mutex g_registryMutex;
std::atomic<int> g_begun{0};

// The record of checks, and the checks whose thread may be at work. Never destroyed: a check's thread
// and a connection kept in a global object may use them after static objects have begun to go (the
// program's end stops the threads first, BackgroundWork).
std::map<QString, std::shared_ptr<FileCheck>>& registry() {
    static auto* checks = new std::map<QString, std::shared_ptr<FileCheck>>;
    return *checks;
}
struct Running {
    std::mutex mutex;
    std::set<FileCheck*> checks;
    bool ended = false; // the program's end has come: no check runs on a thread of its own
};
Running& running() {
    static auto* r = new Running;
    return *r;
}

// A turn of a connection to write that has not been let go of is ended once the connection has no
// write transaction open and the turn is older than this: a statement that writes is run right after
// it was prepared, and one that failed before it wrote anything ends no transaction.
constexpr qint64 kStaleTurnNs = 1000LL * 1000 * 1000;

qint64 monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What SQLite's own check of one table answers when it cannot read the table at all (a collation or a
// function that the table's indexes name and this program does not have): an error of the statement,
// never a verdict on the file. A table gone from the file answers so too.
bool cannotReadTable(int rc, const QString& message) {
    return (rc & 0xff) == SQLITE_ERROR && !message.startsWith(QLatin1String("no such table"));
}

} // namespace

qint64 FileCheck::foregroundLimit() {
    return g_foregroundLimit.load();
}

void FileCheck::setForegroundLimit(qint64 bytes) {
    g_foregroundLimit.store(bytes);
}

qint64 FileCheck::wholeTableLimit() {
    return g_wholeTableLimit.load();
}

void FileCheck::setWholeTableLimit(qint64 bytes) {
    g_wholeTableLimit.store(bytes);
}

bool FileCheck::indexesByEntries() {
    return g_indexesByEntries.load();
}

void FileCheck::setIndexesByEntries(bool on) {
    g_indexesByEntries.store(on);
}

int FileCheck::begun() {
    return g_begun.load();
}

std::shared_ptr<FileCheck> FileCheck::of(const QString& path, bool inBackground, int lockTimeoutMs) {
    const QFileInfo info(path);
    const QString key = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const Identity identity = identityOf(path);
    std::shared_ptr<FileCheck> check;
    {
        std::lock_guard lock(g_registryMutex);
        auto& checks = registry();
        const auto it = checks.find(key);
        if (it != checks.end() && identity.size >= 0 && it->second->m_identity == identity) {
            // Damage found stays found; a check that could not read the file is made again.
            const FileCheck& known = *it->second;
            std::lock_guard known_lock(known.m_mutex);
            if (known.m_state != State::Failed || known.m_failureNumber == err::Corrupt) return it->second;
        }
        check = std::shared_ptr<FileCheck>(new FileCheck(path, identity, inBackground ? -1 : lockTimeoutMs));
        checks[key] = check;
        ++g_begun;
    }
    check->m_self = check;
    // Once the program's end has come, a check is made in the caller's thread: nothing runs on after.
    if (!inBackground || !check->startThread([c = check.get()] { c->run(true); })) check->run(false);
    return check;
}

FileCheck::FileCheck(QString path, Identity identity, qint64 patienceMs)
    : m_path(std::move(path)), m_identity(identity), m_patienceMs(patienceMs) {}

FileCheck::~FileCheck() {
    Running& r = running();
    std::lock_guard lock(r.mutex);
    r.checks.erase(this);
    stopThread();
}

bool FileCheck::startThread(std::function<void()> work) {
    Running& r = running();
    std::lock_guard lock(r.mutex);
    if (r.ended || !BackgroundWork::starting()) return false;
    r.checks.insert(this);
    m_thread = std::thread(std::move(work));
    return true;
}

void FileCheck::stopThread() {
    m_stop.store(true);
    {
        // An interrupt ends SQLite's statement under way; the check sees the stop before its next one.
        std::lock_guard lock(m_mutex);
        if (m_db) sqlite3_interrupt(m_db);
    }
    if (m_thread.joinable()) m_thread.join();
}

void FileCheck::endAll() {
    Running& r = running();
    std::lock_guard lock(r.mutex);
    r.ended = true;
    // Every check is told first, so that they end side by side.
    for (FileCheck* check : r.checks) {
        check->m_stop.store(true);
        std::lock_guard checkLock(check->m_mutex);
        if (check->m_db) sqlite3_interrupt(check->m_db);
    }
    for (FileCheck* check : r.checks)
        check->stopThread();
    r.checks.clear();
}

FileCheck::State FileCheck::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool FileCheck::wait() const {
    if (passed()) return true;
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_state != State::Running; });
    return m_state == State::Passed;
}

AppError FileCheck::failure(const QString& source) const {
    std::lock_guard lock(m_mutex);
    return AppError(m_failureNumber, source, m_failureText);
}

QStringList FileCheck::leftOut() const {
    std::lock_guard lock(m_mutex);
    return m_leftOut;
}

QString FileCheck::longestWaitWhat() const {
    std::lock_guard lock(m_mutex);
    return m_longestWaitWhat;
}

qint64 FileCheck::longestWaitEndedNs() const {
    std::lock_guard lock(m_mutex);
    return m_longestWaitEndedNs;
}

QStringList FileCheck::checkedWhole() const {
    std::lock_guard lock(m_mutex);
    return m_checkedWhole;
}

QStringList FileCheck::cannotCheck() const {
    std::lock_guard lock(m_mutex);
    return m_cannotCheck;
}

void FileCheck::cannotRead(const QString& table, const QString& why) const {
    const QString entry = QStringLiteral("%1 (%2)").arg(table, why);
    std::lock_guard lock(m_mutex);
    if (!m_cannotCheck.contains(entry)) m_cannotCheck << entry;
}

bool FileCheck::enterWrite(sqlite3* writer) {
    std::lock_guard lock(m_turnMutex);
    if (m_stretching) return false;
    m_writers[writer] = monotonicNs();
    return true;
}

void FileCheck::leaveWrite(sqlite3* writer, bool closing) {
    std::lock_guard lock(m_turnMutex);
    if (closing)
        m_writers.erase(writer);
    else if (const auto it = m_writers.find(writer); it != m_writers.end())
        it->second = 0;
}

bool FileCheck::beginStretch() {
    std::lock_guard lock(m_turnMutex);
    const qint64 now = monotonicNs();
    for (auto it = m_writers.begin(); it != m_writers.end();) {
        // A connection busy in a call of SQLite's may be writing; one that is not, and has no write
        // transaction open, let go of its turn without saying so (its statement failed first).
        sqlite3_mutex* busy = sqlite3_db_mutex(it->first);
        if ((it->second > 0 && now - it->second < kStaleTurnNs) || !busy ||
            sqlite3_mutex_try(busy) != SQLITE_OK)
            return false;
        const bool writing = sqlite3_txn_state(it->first, "main") == SQLITE_TXN_WRITE;
        sqlite3_mutex_leave(busy);
        if (writing) return false;
        it = m_writers.erase(it);
    }
    m_stretching = true;
    return true;
}

void FileCheck::endStretch() {
    std::lock_guard lock(m_turnMutex);
    m_stretching = false;
}

long FileCheck::failureNumber() const {
    std::lock_guard lock(m_mutex);
    return m_failureNumber;
}

void FileCheck::finish(State state, long number, const QString& text) {
    std::lock_guard lock(m_mutex);
    m_state = state;
    m_failureNumber = number;
    m_failureText = text;
    m_passed.store(state == State::Passed, std::memory_order_release);
    m_done.notify_all();
}

void FileCheck::run(bool onOwnThread) {
    // Opened for writing when it may be, so that a journal left by an interrupted writer is
    // rolled back first, as the first reader of the file always does; the check itself writes
    // nothing.
    const QByteArray name = QFile::encodeName(m_path);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
        rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    if (db) sqlite3_extended_result_codes(db, 1);
    {
        std::lock_guard lock(m_mutex);
        m_db = db;
    }
    // An interrupt reaches only a statement that is running: one that comes before the check
    // begins is seen here.
    if (db)
        sqlite3_progress_handler(
            db, 1000, [](void* self) { return static_cast<FileCheck*>(self)->m_stop.load() ? 1 : 0; }, this);

    Outcome outcome;
    if (rc != SQLITE_OK) {
        outcome.text = QStringLiteral("The survey database '%1' could not be checked (%2).")
                           .arg(m_path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        outcome.number = err::CannotOpen;
    } else {
        readAhead(db);
        // Each piece of the check reads one state of the file under SQLite's own locks, so damage
        // found is damage, however often others save meanwhile.
        outcome = check(db);
    }
    // A table whose own check others' saves kept out is checked later, while the file stays open;
    // the check has passed meanwhile (see checkPieces).
    if (outcome.state == State::Passed && !leftOut().isEmpty()) {
        finish(outcome.state, outcome.number, outcome.text);
        const auto later = [this, db] {
            checkLater(db);
            close(db);
        };
        if (onOwnThread)
            later();
        else if (!startThread(later))
            close(db); // the program's end has come: the tables stay left out
        return;
    }
    // The check's connection goes before anybody learns the outcome, so that a write that waited
    // for it finds the file free.
    close(db);
    finish(outcome.state, outcome.number, outcome.text);
}

void FileCheck::close(sqlite3* db) {
    {
        std::lock_guard lock(m_mutex);
        m_db = nullptr;
    }
    sqlite3_close_v2(db);
}

void FileCheck::noteHolds(const CheckPieces& pieces) const {
    m_longestPieceMs = std::max(m_longestPieceMs.load(), pieces.longestPieceMs());
    if (pieces.longestWaitMs() > m_longestWaitMs.load()) {
        std::lock_guard lock(m_mutex);
        m_longestWaitWhat = pieces.longestWaitWhat();
        m_longestWaitEndedNs = pieces.longestWaitEndedNs();
    }
    m_longestWaitMs = std::max(m_longestWaitMs.load(), pieces.longestWaitMs());
}

void FileCheck::checkLater(sqlite3* db) {
    CheckPieces pieces(db, m_stop, -1);
    const auto holds = qScopeGuard([&] { noteHolds(pieces); });
    for (int round = 1;; ++round) {
        // A while later each time, and not at all once nothing but the record of checks holds the check
        // (no connection has the file open).
        for (int waited = 0; waited < std::min(round * kStretchPauseMs, kLongestPauseMs) && !m_stop.load();
             waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (m_stop.load() || m_self.use_count() <= 1) return;
        QStringList left = leftOut();
        // By place, not by iterator: the list is shared with leftOut() as it shrinks.
        for (qsizetype i = 0; i < left.size() && !m_stop.load();) {
            const QString table = left.at(i);
            // The program's own saves under way end first; those that come meanwhile wait for the
            // check (enterWrite()), so that only other programs' saves end it.
            while (!m_stop.load() && !beginStretch())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (m_stop.load()) break;
            const auto turn = qScopeGuard([this] { endStretch(); });
            pieces.setWhat(QStringLiteral("SQLite's own check of %1").arg(table));
            if (pieces.begin(-1, CheckPieces::kHoldMs) != SQLITE_OK) break;
            OwnCheck check;
            const int rc = pieces.stretch([&] {
                check = ownCheck(
                    db, (QStringLiteral("PRAGMA integrity_check(") + quotedText(table) + ')').toUtf8());
                return check.rc;
            });
            pieces.end();
            // Checked, gone from the file (its check then fails for a name it does not know), or one
            // that SQLite's own check cannot read at all.
            if (rc != SQLITE_ROW && (rc & 0xff) != SQLITE_ERROR) {
                ++i;
                continue;
            }
            if (cannotReadTable(rc, check.result)) cannotRead(table, check.result);
            left.removeAt(i);
            {
                std::lock_guard lock(m_mutex);
                m_leftOut = left;
            }
            if (rc == SQLITE_ROW && check.result != QLatin1String("ok")) {
                const Outcome found = damage(check.result);
                finish(found.state, found.number, found.text);
                return;
            }
        }
        if (left.isEmpty()) return;
    }
}

void FileCheck::readAhead(sqlite3* db) const {
    // The check reads the pages in the order of the trees; for a file that is not in the system's
    // cache those scattered reads cost several times one pass through the file, so that pass
    // comes first. It reads through the descriptor SQLite opened: on Linux, closing any other
    // descriptor of the file drops every lock this process holds on it, those of the program's
    // own connections included, and SQLite would go on believing it held them.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return;
    std::vector<char> block(1 << 20);
    for (sqlite3_int64 at = 0; at < size && !m_stop.load(); at += sqlite3_int64(block.size())) {
        const int length = int(std::min<sqlite3_int64>(sqlite3_int64(block.size()), size - at));
        if (file->pMethods->xRead(file, block.data(), length, at) != SQLITE_OK) return;
    }
}

FileCheck::Outcome FileCheck::check(sqlite3* db) const {
    CheckPieces pieces(db, m_stop, m_patienceMs);
    const auto holds = qScopeGuard([&] { noteHolds(pieces); });
    for (int layoutChanges = 0, logLeft = 0;;) {
        Restart restart = Restart::None;
        Outcome outcome = checkPieces(db, pieces, restart);
        // Another program switched the file to a write-ahead log, or left one behind when it
        // stopped: SQLite reads the file and its log together, and the pages in the file alone
        // are no verdict. When nobody else has the log open the file goes back to the rollback
        // journal (as every open of the program brings it) and is checked in pieces; else SQLite's
        // own check reads it whole, which in that mode keeps nobody's save waiting.
        if (restart == Restart::Log && !(logLeft++ < kLayoutChanges && pieces.leaveLog()))
            outcome = checkThroughLog(db, pieces, restart);
        if (restart == Restart::None) return outcome;
        if (restart == Restart::Layout && ++layoutChanges > kLayoutChanges)
            return {
                State::Failed, err::ReadLock,
                QStringLiteral("The survey database '%1' could not be checked for damage: another user or "
                               "program kept changing its tables.")
                    .arg(m_path)};
    }
}

FileCheck::Outcome FileCheck::checkThroughLog(sqlite3* db, CheckPieces& pieces, Restart& restart) const {
    restart = Restart::None;
    for (;;) {
        int rc = pieces.begin(-1);
        if (rc != SQLITE_OK) return pieces.stopped() ? stopped() : failure(rc, pieces.error());
        if (!pieces.throughLog()) {
            pieces.end();
            restart = Restart::Log;
            return stopped();
        }
        pieces.setUncut(true);
        const OwnCheck check = ownCheck(db, QByteArrayLiteral("PRAGMA integrity_check"));
        rc = check.rc;
        const QString& result = check.result;
        pieces.end();
        pieces.setUncut(false);
        if (rc == SQLITE_ROW)
            return result == QLatin1String("ok") ? Outcome{State::Passed, 0, QString()} : damage(result);
        if (pieces.waitAfterLock(rc)) continue;
        return pieces.stopped() ? stopped() : failure(rc, result);
    }
}

FileCheck::Outcome FileCheck::stopped() const {
    return {State::Failed, err::Engine,
            QStringLiteral("The check of the survey database '%1' was stopped.").arg(m_path)};
}

FileCheck::Outcome FileCheck::damage(const QString& finding) const {
    return {State::Failed, err::Corrupt,
            QStringLiteral("The survey database '%1' is damaged (%2).").arg(m_path, finding)};
}

FileCheck::Outcome FileCheck::unreadable(const QString& reason) const {
    return {State::Failed, err::IoError, QStringLiteral("Disk or network error (%1).").arg(reason)};
}

FileCheck::Outcome FileCheck::failure(int rc, const QString& message) const {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return damage(message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {State::Failed, err::ReadLock,
                QStringLiteral("The survey database '%1' could not be checked for damage: it is locked "
                               "by another user or program (%2).")
                    .arg(m_path, message)};
    case SQLITE_IOERR:
        return {State::Failed, err::IoError, QStringLiteral("Disk or network error (%1).").arg(message)};
    default:
        return {State::Failed, err::Engine,
                QStringLiteral("The survey database '%1' could not be checked for damage (%2).")
                    .arg(m_path, message)};
    }
}

FileCheck::Outcome FileCheck::checkPieces(sqlite3* db, CheckPieces& pieces, Restart& restart) const {
    restart = Restart::None;
    {
        std::lock_guard lock(m_mutex);
        m_cannotCheck.clear();
    }
    const auto goOn = [&pieces] { return pieces.goOn(); };
    if (!pieces.file()) return unreadable(QStringLiteral("the file's handle could not be reached"));
    PageWalk walk(pieces.file());
    const auto countPages = qScopeGuard([&] { m_pagesRead += walk.pagesRead(); });
    // Begins a piece; false (with the outcome) when it could not, the tables changed, or the file
    // is read through a write-ahead log.
    Outcome fault;
    const auto begin = [&](qint64 limitMs, qint64 holdMs = 0) {
        const int rc = pieces.begin(limitMs, holdMs);
        if (rc != SQLITE_OK) {
            // SQLite could not read the file: a header it cannot take is damage, whatever it said.
            const QString header = CheckPieces::isLock(rc) ? QString() : PageWalk::headerFault(pieces.file());
            fault = pieces.stopped()   ? stopped()
                    : header.isEmpty() ? failure(rc, pieces.error())
                                       : damage(header);
            return false;
        }
        if (pieces.throughLog() || pieces.schemaChanged()) {
            pieces.end();
            restart = pieces.throughLog() ? Restart::Log : Restart::Layout;
            fault = stopped();
            return false;
        }
        if (pieces.fileChanged()) walk.fileChanged();
        return true;
    };

    // What the file holds: its trees, and for each table how its rows can be checked.
    struct Table {
        QString name;
        std::size_t tree = 0;
        std::vector<std::size_t> indexTrees;
        std::optional<TableShape> shape;
        std::optional<RowCheck> rows;
        QString whyWhole; // why its rows cannot be read in pieces
    };
    std::vector<PageWalk::Tree> trees;
    std::vector<Table> tables;
    // The layout is read whole in one piece: it is small, and a part of it would leave tests out.
    const auto readLayout = [&](QString& message) {
        trees.assign(1, {QStringLiteral("sqlite_master"), 1, true});
        tables.clear();
        std::map<QString, bool> withoutRowid;
        sqlite3_stmt* st = nullptr;
        const auto failed = [&](int rc) {
            if (rc != SQLITE_OK && rc != SQLITE_DONE) message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            st = nullptr;
            return rc == SQLITE_DONE ? SQLITE_OK : rc;
        };
        int rc = sqlite3_prepare_v2(db, "SELECT name, wr FROM pragma_table_list WHERE schema = 'main'", -1,
                                    &st, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            withoutRowid[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))] =
                sqlite3_column_int(st, 1) != 0;
            rc = SQLITE_OK;
        }
        if ((rc = failed(rc)) != SQLITE_OK) return rc;
        rc = sqlite3_prepare_v2(db,
                                "SELECT type, name, tbl_name, rootpage FROM sqlite_master WHERE rootpage > 0 "
                                "AND type IN ('table', 'index') ORDER BY type = 'index', rowid",
                                -1, &st, nullptr);
        std::map<QString, std::size_t> tableOf;
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            rc = SQLITE_OK;
            const bool isTable =
                qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "table") == 0;
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const QString owner =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            trees.push_back({name, quint32(sqlite3_column_int64(st, 3)), isTable && !withoutRowid[name]});
            if (isTable) {
                tableOf[name] = tables.size();
                Table table{name, trees.size() - 1, {}, TableShape::of(db, name, withoutRowid[name]), {}, {}};
                if (!table.shape)
                    table.whyWhole =
                        QStringLiteral("its rows have no name, or an index cannot be taken apart");
                else if (auto rows = RowCheck::of(db, *table.shape, table.whyWhole))
                    table.rows.emplace(std::move(*rows));
                tables.push_back(std::move(table));
            } else if (const auto it = tableOf.find(owner); it != tableOf.end()) {
                tables[it->second].indexTrees.push_back(trees.size() - 1);
            }
        }
        return failed(rc);
    };
    for (;;) {
        pieces.setWhat(QStringLiteral("the file's layout"));
        if (!begin(-1)) return fault;
        pieces.setUncut(true);
        QString message;
        const int rc = readLayout(message);
        pieces.setUncut(false);
        pieces.end();
        if (rc == SQLITE_OK) break;
        if (pieces.waitAfterLock(rc)) continue;
        return pieces.stopped() ? stopped() : failure(rc, message);
    }

    // How far the check has got: the walk of the pages counts for a share of the whole, the tables
    // by their pages for the rest.
    sqlite3_int64 pageSize = 4096;
    sqlite3_int64 fileSize = 0;
    if (sqlite3_file* file = pieces.file(); file && file->pMethods) {
        unsigned char header[2];
        if (file->pMethods->xRead(file, header, 2, 16) == SQLITE_OK)
            pageSize = header[0] == 0 && header[1] == 1 ? 65536 : (header[0] << 8 | header[1]);
        file->pMethods->xFileSize(file, &fileSize);
    }
    constexpr int kWalkShare = 30;
    const qint64 filePages = std::max<qint64>(1, fileSize / std::max<sqlite3_int64>(1, pageSize));
    m_percent.store(0, std::memory_order_relaxed);

    // The pages of every tree, then the free list.
    pieces.setWhat(QStringLiteral("the pages of every table and index"));
    for (bool started = false;;) {
        if (!begin(CheckPieces::kPieceMs)) return fault;
        PageWalk::Step step = PageWalk::Step::Done;
        if (!started) step = walk.start(trees);
        started = true;
        if (step == PageWalk::Step::Done) step = walk.walk(goOn);
        pieces.end();
        m_percent.store(int(std::min<qint64>(kWalkShare, kWalkShare * walk.pagesWalked() / filePages)),
                        std::memory_order_relaxed);
        if (step == PageWalk::Step::Damaged) return damage(walk.finding());
        if (step == PageWalk::Step::Failed) return unreadable(walk.finding());
        if (pieces.stopped()) return stopped();
        if (step == PageWalk::Step::Done) break;
    }
    pieces.setWhat(QStringLiteral("the free pages"));
    if (!begin(-1)) return fault;
    const PageWalk::Step freeList = walk.walkFreeList();
    pieces.end();
    if (freeList == PageWalk::Step::Damaged) return damage(walk.finding());
    if (freeList != PageWalk::Step::Done) return unreadable(walk.finding());

    // Each table with its indexes.
    qint64 tablePages = 0;
    for (const Table& table : tables) {
        tablePages += walk.pagesOf(table.tree);
        for (std::size_t index : table.indexTrees)
            tablePages += walk.pagesOf(index);
    }
    tablePages = std::max<qint64>(1, tablePages);
    qint64 pagesDone = 0;
    const auto tell = [&](qint64 pagesOfTable, double shareOfTable) {
        const double done = double(pagesDone) + double(pagesOfTable) * std::clamp(shareOfTable, 0.0, 1.0);
        m_percent.store(kWalkShare + int((100 - kWalkShare) * done / double(tablePages)),
                        std::memory_order_relaxed);
    };
    // SQLite's own check of a whole table, as one stretch that a writer ends (see stretch()); false
    // when it was given up, or (with the outcome) it ended otherwise than with "ok".
    const auto wholeTable = [&](const Table& table, bool& givenUp) {
        givenUp = false;
        pieces.setWhat(QStringLiteral("SQLite's own check of %1").arg(table.name));
        for (;;) {
            if (!begin(-1, CheckPieces::kHoldMs)) return false;
            OwnCheck check;
            const int rc = pieces.stretch([&] {
                check = ownCheck(
                    db, (QStringLiteral("PRAGMA integrity_check(") + quotedText(table.name) + ')').toUtf8());
                return check.rc;
            });
            pieces.end();
            if (rc == SQLITE_ROW) {
                if (check.result == QLatin1String("ok")) return true;
                fault = damage(check.result);
                return false;
            }
            if (pieces.waitAfterLock(rc)) continue;
            if (pieces.stopped()) {
                fault = stopped();
                return false;
            }
            if ((rc & 0xff) == SQLITE_INTERRUPT && pieces.ended() == CheckPieces::End::Writer) {
                givenUp = true;
                return false;
            }
            if (cannotReadTable(rc, check.result)) {
                cannotRead(table.name, check.result);
                return true;
            }
            fault = failure(rc, check.result);
            return false;
        }
    };
    // The entries of index `ix` (its tree `tree`) against the rows of `table` it covers, counted in one
    // piece that a writer ends once it has waited a moment, made again after its commit: `counted`
    // when they were; false (with the outcome) when they disagree or could not be read.
    const auto countCovered = [&](const Table& table, const TableShape::Index& ix, std::size_t tree,
                                  bool& counted) {
        counted = false;
        const QByteArray covered =
            QStringLiteral("SELECT count(*) FROM %1 AS y %2 WHERE %3")
                .arg(TableShape::quoted(table.name),
                     table.shape->withoutRowid
                         ? QStringLiteral("INDEXED BY ") + TableShape::quoted(table.shape->primaryIndex)
                         : QStringLiteral("NOT INDEXED"),
                     ix.where.isEmpty() ? QStringLiteral("1") : ix.where)
                .toUtf8();
        pieces.setWhat(QStringLiteral("the rows index %1 covers, counted").arg(ix.name));
        for (int cuts = 0; cuts < 2 * kCutsOfACount;) {
            if (!begin(-1, CheckPieces::kHoldMs)) return false;
            qint64 entries = -1;
            OwnCheck rows;
            const int rc = pieces.stretch([&] {
                entries = walk.count(tree, goOn);
                if (entries < 0) return int(SQLITE_INTERRUPT);
                rows = ownCheck(db, covered);
                return rows.rc;
            });
            pieces.end();
            if (pieces.stopped()) {
                fault = stopped();
                return false;
            }
            if (entries < 0 &&
                (walk.step() == PageWalk::Step::Damaged || walk.step() == PageWalk::Step::Failed)) {
                fault = walk.step() == PageWalk::Step::Damaged ? damage(walk.finding())
                                                               : unreadable(walk.finding());
                return false;
            }
            if (rc == SQLITE_ROW) {
                if (entries != rows.result.toLongLong()) {
                    fault = damage(QStringLiteral("index %1 holds %2 entries for the %3 rows of %4 it covers")
                                       .arg(ix.name)
                                       .arg(entries)
                                       .arg(rows.result)
                                       .arg(table.name));
                    return false;
                }
                counted = true;
                return true;
            }
            if (pieces.waitAfterLock(rc)) continue;
            if (ownFault(rc)) return true;
            if ((rc & 0xff) != SQLITE_INTERRUPT) {
                fault = failure(rc, rows.result);
                return false;
            }
            ++cuts;
        }
        return true;
    };
    // Tables whose own check a writer ended: made again at the end.
    std::vector<const Table*> later;
    QStringList whole;
    // A table that cannot be read in pieces after all (`why`): SQLite's own check takes it whole,
    // while nobody waits for the file.
    const auto checkWhole = [&](const Table& table, const QString& why) {
        whole << QStringLiteral("%1 (%2)").arg(table.name, why);
        bool givenUp = false;
        if (wholeTable(table, givenUp)) return true;
        if (!givenUp) return false;
        later.push_back(&table);
        return true;
    };
    for (Table& table : tables) {
        qint64 pages = walk.pagesOf(table.tree);
        for (std::size_t index : table.indexTrees)
            pages += walk.pagesOf(index);
        tell(pages, 0);
        const auto donePages = qScopeGuard([&pagesDone, pages] { pagesDone += pages; });
        bool byRows = table.rows && pages * pageSize > g_wholeTableLimit.load();
        if (!table.rows) {
            if (!checkWhole(table, table.whyWhole)) return fault;
            continue;
        }
        pieces.setWhat(QStringLiteral("SQLite's own check of %1").arg(table.name));
        while (!byRows) {
            // Small: SQLite's own check, in one piece.
            if (!begin(CheckPieces::kPieceMs)) return fault;
            const auto [rc, result] = ownCheck(
                db, (QStringLiteral("PRAGMA integrity_check(") + quotedText(table.name) + ')').toUtf8());
            pieces.end();
            if (rc == SQLITE_ROW) {
                if (result != QLatin1String("ok")) return damage(result);
                break;
            }
            if (pieces.waitAfterLock(rc)) continue;
            if (cannotReadTable(rc, result)) {
                cannotRead(table.name, result);
                break;
            }
            if ((rc & 0xff) != SQLITE_INTERRUPT) return failure(rc, result);
            if (pieces.stopped()) return stopped();
            // Too long for one piece: by rows.
            if (pieces.ended() == CheckPieces::End::TimeUp) byRows = true;
        }
        if (!byRows) continue;
        // What keeps the table from being read in pieces after all (a fault of the check's own
        // statements, never a verdict on the file): SQLite's own check then takes it whole.
        QString readWhole;
        pieces.setWhat(QStringLiteral("the rows of %1").arg(table.name));
        for (;;) {
            if (!begin(CheckPieces::kPieceMs)) return fault;
            const RowCheck::Step step = table.rows->run(pieces);
            table.rows->pause();
            pieces.end();
            if (step == RowCheck::Step::Damaged) return damage(table.rows->finding());
            if (pieces.stopped()) return stopped();
            if (step == RowCheck::Step::Failed) {
                if (pieces.waitAfterLock(table.rows->code())) continue;
                if (!ownFault(table.rows->code())) return failure(table.rows->code(), table.rows->finding());
                readWhole = QStringLiteral("its rows could not be read in pieces: ") + table.rows->finding();
                break;
            }
            if (step == RowCheck::Step::Done) break;
            const qint64 rows = walk.entriesOf(table.tree);
            if (rows > 0) tell(pages, double(table.rows->rowsChecked()) / double(rows));
        }
        if (!readWhole.isEmpty()) {
            if (!checkWhole(table, readWhole)) return fault;
            continue;
        }
        // An index with more entries than its table has rows holds entries of no row: the rows
        // found their own, so the counts must agree, counted in one state of the file: while the
        // pages were walked when nobody committed, else in pieces of their own, the table once for
        // all its indexes in each state. Counting lets a writer wait a moment before it yields (cut,
        // what was not counted in that state is counted again after the writer's commit). Counts
        // that take longer than the time between another program's saves even one index at a time,
        // and the indexes over part of the rows (whose entries are no count of the rows), are
        // checked entry by entry instead.
        std::vector<std::size_t> uncounted;
        std::vector<std::size_t> byEntries;
        for (std::size_t j = 0; j < table.shape->indexes.size(); ++j) {
            const TableShape::Index& ix = table.shape->indexes[j];
            const auto tree = std::find_if(table.indexTrees.begin(), table.indexTrees.end(),
                                           [&](std::size_t t) { return trees[t].name == ix.name; });
            if (!ix.where.isEmpty() || tree == table.indexTrees.end() || g_indexesByEntries.load())
                byEntries.push_back(j);
            else
                uncounted.push_back(*tree);
        }
        pieces.setWhat(QStringLiteral("%1 and its indexes, counted").arg(table.name));
        for (int interrupted = 0;;) {
            for (auto it = uncounted.begin(); it != uncounted.end();) {
                qint64 rows = -1;
                qint64 entries = -1;
                if (!walk.countedTogether(table.tree, *it, rows, entries)) {
                    ++it;
                    continue;
                }
                if (rows != entries)
                    return damage(QStringLiteral("index %1 holds %2 entries for the %3 rows of %4")
                                      .arg(trees[*it].name)
                                      .arg(entries)
                                      .arg(rows)
                                      .arg(table.name));
                it = uncounted.erase(it);
            }
            if (uncounted.empty()) break;
            if (interrupted >= 2 * kCutsOfACount) {
                for (std::size_t tree : uncounted)
                    for (std::size_t j = 0; j < table.shape->indexes.size(); ++j)
                        if (table.shape->indexes[j].name == trees[tree].name) byEntries.push_back(j);
                break;
            }
            const bool oneByOne = interrupted >= kCutsOfACount;
            if (!begin(-1, oneByOne ? kCountHoldMs : CheckPieces::kHoldMs)) return fault;
            bool counted = walk.count(table.tree, goOn) >= 0;
            for (std::size_t i = 0; counted && i < uncounted.size() && !(oneByOne && i == 1); ++i)
                counted = walk.count(uncounted[i], goOn) >= 0;
            pieces.end();
            if (pieces.stopped()) return stopped();
            if (counted) {
                // One by one, each index has cuts of its own.
                if (oneByOne) interrupted = kCutsOfACount;
                continue;
            }
            if (walk.step() == PageWalk::Step::Damaged) return damage(walk.finding());
            if (walk.step() == PageWalk::Step::Failed) return unreadable(walk.finding());
            ++interrupted;
        }
        std::sort(byEntries.begin(), byEntries.end());
        for (std::size_t j : byEntries) {
            pieces.setWhat(QStringLiteral("the entries of index %1").arg(table.shape->indexes[j].name));
            if (!begin(-1)) return fault;
            pieces.setUncut(true);
            QString why;
            std::optional<EntryCheck> entries = EntryCheck::of(db, *table.shape, j, why);
            pieces.setUncut(false);
            pieces.end();
            if (!entries) {
                readWhole = QStringLiteral("index %1 cannot be read entry by entry: %2")
                                .arg(table.shape->indexes[j].name, why);
                break;
            }
            for (;;) {
                if (!begin(CheckPieces::kPieceMs)) return fault;
                const EntryCheck::Step step = entries->run(pieces);
                entries->pause();
                pieces.end();
                if (step == EntryCheck::Step::Damaged) return damage(entries->finding());
                if (pieces.stopped()) return stopped();
                if (step == EntryCheck::Step::Failed) {
                    if (pieces.waitAfterLock(entries->code())) continue;
                    if (!ownFault(entries->code())) return failure(entries->code(), entries->finding());
                    readWhole = QStringLiteral("index %1 could not be read entry by entry: %2")
                                    .arg(entries->index(), entries->finding());
                    break;
                }
                if (step == EntryCheck::Step::Done) break;
            }
            if (!readWhole.isEmpty()) break;
            if (entries->seesEveryEntry()) continue;
            // Entries SQLite passes over when their row is gone: the index holds one entry for each row
            // it covers when their numbers agree, counted in one state of the file.
            const TableShape::Index& ix = table.shape->indexes[j];
            const auto tree = std::find_if(table.indexTrees.begin(), table.indexTrees.end(),
                                           [&](std::size_t t) { return trees[t].name == ix.name; });
            bool counted = false;
            if (tree != table.indexTrees.end() && !countCovered(table, ix, *tree, counted)) return fault;
            if (!counted) {
                readWhole = QStringLiteral("the rows index %1 covers could not be counted").arg(ix.name);
                break;
            }
        }
        if (!readWhole.isEmpty() && !checkWhole(table, readWhole)) return fault;
    }
    {
        std::lock_guard lock(m_mutex);
        m_checkedWhole = whole;
    }
    // SQLite's own checks that writers ended are made again once now. One that writers still keep out
    // is left to later, while the file stays open (checkLater): the check passes meanwhile, since the
    // program's saves must not wait for a pause in other programs' saves that may never come.
    for (auto it = later.begin(); it != later.end();) {
        bool givenUp = false;
        if (wholeTable(**it, givenUp)) {
            it = later.erase(it);
            continue;
        }
        if (!givenUp) return fault;
        ++it;
    }
    QStringList names;
    for (const Table* table : later)
        names << table->name;
    {
        std::lock_guard lock(m_mutex);
        m_leftOut = names;
    }
    return {State::Passed, 0, QString()};
}

} // namespace dao::detail
