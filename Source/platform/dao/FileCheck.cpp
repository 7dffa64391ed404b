#include "FileCheck.h"

#include "DaoErrors.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>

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

void FileCheck::finish(State state, long number, const QString& text) {
    std::lock_guard lock(m_mutex);
    m_state = state;
    m_failureNumber = number;
    m_failureText = text;
    m_passed.store(state == State::Passed, std::memory_order_release);
    m_done.notify_all();
}

void FileCheck::run() {
    // The check reads the pages in the order of the trees; for a file that is not in the system's
    // cache those scattered reads cost several times one pass through the file, so that pass
    // comes first.
    {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            std::vector<char> block(1 << 20);
            while (!m_stop.load() && file.read(block.data(), qint64(block.size())) > 0) {
            }
        }
    }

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

    State state = State::Failed;
    long number = err::Engine;
    QString text;
    if (rc != SQLITE_OK) {
        text = QStringLiteral("The survey database '%1' could not be checked (%2).")
                   .arg(m_path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        number = err::CannotOpen;
    } else {
        // Another program committing holds the file for moments at a time.
        sqlite3_busy_timeout(db, m_patienceMs < 0 ? 1000 : int(m_patienceMs));
        for (;;) {
            sqlite3_stmt* st = nullptr;
            rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_step(st);
            const int ext = sqlite3_extended_errcode(db);
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            if (rc == SQLITE_ROW) {
                const QString result =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                sqlite3_finalize(st);
                if (result == QLatin1String("ok")) {
                    state = State::Passed;
                } else {
                    number = err::Corrupt;
                    text = QStringLiteral("The survey database '%1' is damaged (%2).").arg(m_path, result);
                }
                break;
            }
            sqlite3_finalize(st);
            const int primary = ext & 0xff;
            if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && !m_stop.load() && m_patienceMs < 0)
                continue;
            switch (primary) {
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB:
                number = err::Corrupt;
                text = QStringLiteral("The survey database '%1' is damaged (%2).").arg(m_path, message);
                break;
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                number = err::ReadLock;
                text =
                    QStringLiteral("The survey database '%1' could not be checked for damage: it is locked "
                                   "by another user or program (%2).")
                        .arg(m_path, message);
                break;
            case SQLITE_IOERR:
                number = err::IoError;
                text = QStringLiteral("Disk or network error (%1).").arg(message);
                break;
            default:
                text = QStringLiteral("The survey database '%1' could not be checked for damage (%2).")
                           .arg(m_path, message);
                break;
            }
            break;
        }
    }
    // The check's read lock goes before anybody learns the outcome, so that a write that waited
    // for it finds the file free.
    {
        std::lock_guard lock(m_mutex);
        m_db = nullptr;
    }
    sqlite3_close_v2(db);
    finish(state, number, text);
}

} // namespace dao::detail
