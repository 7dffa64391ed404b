#include "FileCheck.h"

#include "DaoErrors.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <vector>

namespace dao::detail {

namespace {

// Checked in about a tenth of a second when the file is in the system's cache.
std::atomic<qint64> g_foregroundLimit{16LL * 1024 * 1024};

FileCheck::Identity identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec)};
}

std::mutex g_registryMutex;

std::map<QString, std::shared_ptr<FileCheck>>& registry() {
    static std::map<QString, std::shared_ptr<FileCheck>> checks;
    return checks;
}

} // namespace

qint64 FileCheck::foregroundLimit() {
    return g_foregroundLimit.load();
}

void FileCheck::setForegroundLimit(qint64 bytes) {
    g_foregroundLimit.store(bytes);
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
    }
    if (inBackground)
        check->m_thread = std::thread([c = check.get()] { c->run(); });
    else
        check->run();
    return check;
}

FileCheck::FileCheck(QString path, Identity identity, qint64 patienceMs)
    : m_path(std::move(path)), m_identity(identity), m_patienceMs(patienceMs) {}

FileCheck::~FileCheck() {
    m_stop.store(true);
    {
        std::lock_guard lock(m_mutex);
        if (m_db) sqlite3_interrupt(m_db);
    }
    if (m_thread.joinable()) m_thread.join();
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

void FileCheck::run() {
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
        // Another program committing holds the file for moments at a time.
        sqlite3_busy_timeout(db, m_patienceMs < 0 ? 1000 : int(m_patienceMs));
        // The check holds a read lock from its first page to its last, so the file cannot change
        // under it while every program keeps to the locks. Damage reported while the file did
        // change (a program that does not) is no verdict on the file: it is checked again, and
        // one that keeps changing is said to be in use rather than damaged.
        for (int attempt = 0;; ++attempt) {
            const Identity before = identityOf(m_path);
            outcome = check(db);
            if (outcome.state != State::Failed || outcome.number != err::Corrupt) break;
            if (identityOf(m_path) == before) break;
            if (attempt == kChecksOfAChangingFile - 1) {
                outcome.number = err::ReadLock;
                outcome.text = QStringLiteral("The survey database '%1' could not be checked for damage: "
                                              "another user or program kept changing it.")
                                   .arg(m_path);
                break;
            }
        }
    }
    // The check's read lock goes before anybody learns the outcome, so that a write that waited
    // for it finds the file free.
    {
        std::lock_guard lock(m_mutex);
        m_db = nullptr;
    }
    sqlite3_close_v2(db);
    finish(outcome.state, outcome.number, outcome.text);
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
    for (;;) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        const int ext = sqlite3_extended_errcode(db);
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        if (rc == SQLITE_ROW) {
            const QString result =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            if (result == QLatin1String("ok")) return {State::Passed, 0, QString()};
            return {State::Failed, err::Corrupt,
                    QStringLiteral("The survey database '%1' is damaged (%2).").arg(m_path, result)};
        }
        sqlite3_finalize(st);
        const int primary = ext & 0xff;
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && !m_stop.load() && m_patienceMs < 0)
            continue;
        switch (primary) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return {State::Failed, err::Corrupt,
                    QStringLiteral("The survey database '%1' is damaged (%2).").arg(m_path, message)};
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
}

} // namespace dao::detail
