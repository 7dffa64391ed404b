#include "RunLockWait.h"

#include "dao/SqliteConnection.h"
#include "dao/reads/SharedPauses.h"

#include <sqlite3.h>
#include <thread>

namespace vostra::engine {

RunLockWait::RunLockWait(const dao::Database& database, int restoreTimeoutMs, std::chrono::milliseconds wait)
    : m_database(database), m_restoreTimeoutMs(restoreTimeoutMs), m_wait(wait) {
    if (const auto conn = m_database.connection())
        if (sqlite3_file_control(conn->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK)
            m_file = nullptr;
    install();
}

void RunLockWait::install() const {
    if (const auto conn = m_database.connection())
        sqlite3_busy_handler(conn->handle(), &RunLockWait::onBusy, const_cast<RunLockWait*>(this));
}

std::chrono::milliseconds RunLockWait::heldFor() const {
    if (!m_hasRunOut) return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_lastAsked - m_since);
}

RunLockWait::~RunLockWait() {
    if (const auto conn = m_database.connection()) sqlite3_busy_timeout(conn->handle(), m_restoreTimeoutMs);
}

int RunLockWait::onBusy(void* self, int attempt) {
    auto* w = static_cast<RunLockWait*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0) {
        if (w->m_hasRunOut && now - w->m_lastAsked < kSameWait) {
            w->m_lastAsked = now;
            return 0;
        }
        w->m_hasRunOut = false;
        w->m_since = now;
    }
    w->m_lastAsked = now;
    if (now - w->m_since >= w->m_wait) {
        w->m_hasRunOut = true;
        return 0;
    }
    // Short steps at first, for the gaps between another program's saves; then a little longer, so
    // that a long wait does not keep a core busy.
    std::this_thread::sleep_for(attempt < 500 ? std::chrono::milliseconds(1) : std::chrono::milliseconds(4));
    // A statement that would begin to write waits without a lock while another connection holds the
    // file to write (the run's own commit, which holds it itself, tries again at once).
    const auto conn = w->m_database.connection();
    if (conn && sqlite3_txn_state(conn->handle(), "main") != SQLITE_TXN_WRITE)
        while (dao::detail::writerHolds(w->m_file) &&
               std::chrono::steady_clock::now() - w->m_since < w->m_wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

} // namespace vostra::engine
