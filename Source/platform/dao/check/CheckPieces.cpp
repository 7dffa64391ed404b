#include "dao/check/CheckPieces.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <time.h>

namespace dao::detail {

namespace {

// A writer usually commits within a few milliseconds; one that holds the file longer than this is
// at work on something big, and the check goes on beside it (reading does not stop it) without
// waiting for it again.
constexpr qint64 kWaitForWriterMs = 250;

} // namespace

CheckPieces::CheckPieces(sqlite3* db, const std::atomic<bool>& stop, qint64 patienceMs)
    : m_db(db), m_pauses(db), m_stop(stop), m_patienceMs(patienceMs) {
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK) m_file = nullptr;
    // Errors are classed by the code the failing call returns: the extended one says more.
    sqlite3_extended_result_codes(db, 1);
    // Another program committing holds the file for moments at a time. SQLite's own wait looks in
    // steps of up to 100 ms and so never gets in between the saves of programs that save one after
    // another; a look every millisecond does.
    sqlite3_busy_handler(db, &CheckPieces::waitForLock, this);
    sqlite3_progress_handler(
        db, 1000,
        [](void* self) {
            auto* pieces = static_cast<CheckPieces*>(self);
            if (pieces->m_stop.load()) {
                pieces->m_end = End::Stopped;
                return 1;
            }
            if (pieces->m_uncut || !pieces->m_open) return 0;
            // A writer ends the piece once the statement under way is done (goOn tells).
            if (pieces->m_end == End::Running && pieces->writerWaits()) pieces->m_end = End::Writer;
            // A stretch is given up for a writer by its watch (stretch()), not for its time.
            if (pieces->m_stretch) return 0;
            if (pieces->m_piece.elapsed() <= kLongestMs) return 0;
            pieces->m_end = End::TimeUp;
            return 1;
        },
        this);
}

int CheckPieces::waitForLock(void* self, int count) {
    auto* pieces = static_cast<CheckPieces*>(self);
    if (pieces->m_stop.load() || pieces->m_noWait) return 0;
    if (count == 0) pieces->m_lockMet.start();
    if (pieces->m_patienceMs >= 0 && pieces->m_lockMet.elapsed() >= pieces->m_patienceMs) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

bool CheckPieces::isLock(int rc) {
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

CheckStep CheckPieces::afterFailure(int rc, qint64& rows) const {
    if ((rc & 0xff) == SQLITE_INTERRUPT) {
        // Reads that outlast a piece get smaller.
        if (m_end == End::TimeUp) rows = std::max<qint64>(1, rows / 4);
        return endedStep();
    }
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB ? CheckStep::Damaged
                                                                         : CheckStep::Failed;
}

bool CheckPieces::waitAfterLock(int rc) {
    if (!isLock(rc) || m_stop.load()) return false;
    if (!m_lockedPieces.isValid()) m_lockedPieces.start();
    m_lockedPiece = true;
    if (m_patienceMs >= 0 && m_lockedPieces.elapsed() >= m_patienceMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

CheckPieces::~CheckPieces() {
    if (m_open) end();
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

qint64 CheckPieces::pragma(const char* sql, int& rc, QByteArray* text) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
    qint64 value = -1;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int64(st, 0);
            if (text) *text = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            rc = SQLITE_OK;
        }
    }
    // The message of a failure is read before anything else is asked of the connection.
    if (rc != SQLITE_OK) m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
    return value;
}

int CheckPieces::begin(qint64 limitMs, qint64 holdMs) {
    m_end = End::Running;
    m_holdMs = holdMs;
    m_writerCame = false;
    // A piece begun after one that met no lock starts the patience over.
    if (!m_lockedPiece) m_lockedPieces.invalidate();
    m_lockedPiece = false;
    m_limitMs = limitMs;
    const bool writing = writerHolds(m_file);
    if (!writing) m_writerOutwaited = false;
    if (writing && !m_uncut && !m_writerOutwaited) {
        QElapsedTimer waited;
        waited.start();
        while (writerHolds(m_file) && !m_stop.load()) {
            if (waited.elapsed() >= kWaitForWriterMs) {
                m_writerOutwaited = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Beside the program's other reads of the file, a writer one of them saw is let in first.
    while (!m_pauses.enter(10)) {
        if (m_stop.load()) {
            m_end = End::Stopped;
            m_error = QStringLiteral("the check was stopped");
            return SQLITE_INTERRUPT;
        }
    }
    qint64 schema = -1;
    qint64 data = -1;
    QByteArray mode;
    for (;;) {
        if (m_stop.load()) {
            m_pauses.leave();
            m_end = End::Stopped;
            m_error = QStringLiteral("the check was stopped");
            return SQLITE_INTERRUPT;
        }
        int rc = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        // The first read of the piece takes its read lock (and rolls back what an interrupted
        // writer left behind, or reads what a write-ahead log holds).
        if (rc == SQLITE_OK) schema = pragma("PRAGMA schema_version", rc);
        if (rc == SQLITE_OK) data = pragma("PRAGMA data_version", rc);
        if (rc == SQLITE_OK) pragma("PRAGMA main.journal_mode", rc, &mode);
        if (rc == SQLITE_OK) break;
        // The code and message are those of the failing call: the ROLLBACK below resets them.
        const int failed = rc;
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // SQLite has waited as long as the patience allows; a check in the background waits as
        // long as it takes.
        if (isLock(failed) && m_patienceMs < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        m_pauses.leave();
        return failed;
    }
    m_throughLog = qstricmp(mode.constData(), "wal") == 0;
    m_fileChanged = m_dataVersion >= 0 && data != m_dataVersion;
    m_schemaChanged = m_schemaVersion >= 0 && schema != m_schemaVersion;
    m_dataVersion = data;
    m_schemaVersion = schema;
    m_open = true;
    m_lastReserved = writerHolds(m_file);
    m_writerAtBegin = m_lastReserved;
    m_writerSeenMs = -1;
    m_lastLockLook = 0;
    m_piece.start();
    return SQLITE_OK;
}

void CheckPieces::end() {
    if (!m_open) return;
    m_open = false;
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    m_pauses.leave();
    const qint64 took = m_piece.elapsed();
    m_longestPieceMs = std::max(m_longestPieceMs, took);
    const qint64 waited = m_writerAtBegin ? took : m_writerSeenMs >= 0 ? took - m_writerSeenMs : 0;
    if (waited > m_longestWaitMs) {
        m_longestWaitMs = waited;
        m_longestWaitWhat = m_what;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        m_longestWaitEndedNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
}

bool CheckPieces::leaveLog() {
    if (m_open) end();
    m_noWait = true;
    int rc = SQLITE_OK;
    QByteArray mode;
    pragma("PRAGMA main.journal_mode = DELETE", rc, &mode);
    m_noWait = false;
    return rc == SQLITE_OK && qstricmp(mode.constData(), "delete") == 0;
}

bool CheckPieces::writerCame() {
    // Looking costs a system call: not more often than every fifth of a millisecond.
    const qint64 now = m_piece.nsecsElapsed();
    if (now - m_lastLockLook < 200000) return false;
    m_lastLockLook = now;
    const bool held = writerHolds(m_file);
    const bool came = held && !m_lastReserved;
    m_lastReserved = held;
    return came;
}

bool CheckPieces::writerWaits() {
    // A writer the program's other reads saw, which wait for the pieces under way, counts as one that
    // came (one that held the file before the piece began cannot be seen coming).
    if (!m_writerCame && (writerCame() || m_pauses.othersWait())) {
        m_writerCame = true;
        m_writerSeenMs = m_piece.elapsed();
    }
    // A piece without a limit of its own (a count) yields to a writer that held the file as it began
    // too, once it has held the file as long as it may: else that writer's commit would wait for the
    // whole piece. (One that holds the file long makes such pieces short, and the check goes on in
    // pieces that have a limit.)
    if (!m_writerCame && m_writerAtBegin && m_limitMs < 0) {
        m_writerCame = true;
        m_writerSeenMs = 0;
    }
    return m_writerCame && m_piece.elapsed() >= m_holdMs;
}

int CheckPieces::stretch(const std::function<int()>& statement) {
    std::atomic<bool> done{false};
    std::atomic<bool> interrupted{false};
    std::atomic<qint64> seen{-1};
    m_stretch = true;
    // SQLite's own check of a table walks the table's pages without calling the progress handler,
    // but stops at an interrupt: a thread of its own looks for writers meanwhile. A writer that held
    // the file as the stretch began is taken for one that came then.
    std::thread watch([&] {
        while (!done.load()) {
            // A stop that came just before the statement began did not reach it.
            if (m_stop.load()) {
                sqlite3_interrupt(m_db);
                return;
            }
            if (writerHolds(m_file)) {
                if (seen.load() < 0) seen = m_piece.elapsed();
                if (m_piece.elapsed() - seen.load() >= m_holdMs) {
                    interrupted = true;
                    sqlite3_interrupt(m_db);
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const int rc = statement();
    done = true;
    watch.join();
    m_stretch = false;
    if (seen.load() >= 0 && m_writerSeenMs < 0) {
        m_writerCame = true;
        m_writerSeenMs = seen.load();
    }
    if (interrupted.load() && m_end == End::Running) m_end = End::Writer;
    return rc;
}

bool CheckPieces::goOn() {
    if (m_end != End::Running) return false;
    if (m_stop.load()) {
        m_end = End::Stopped;
        return false;
    }
    if (m_uncut) return true;
    if (writerWaits()) {
        m_end = End::Writer;
        return false;
    }
    if (m_limitMs >= 0 && m_piece.elapsed() >= m_limitMs) {
        m_end = End::TimeUp;
        return false;
    }
    return true;
}

} // namespace dao::detail
