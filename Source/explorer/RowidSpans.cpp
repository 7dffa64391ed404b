#include "RowidSpans.h"

#include "AppError.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/SharedPauses.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace {

std::atomic<qint64> g_mostRowids{0};

// Cuts the statements of a span that go on working past RowidSpans::kLongestMs, counted from their
// first steps (a wait for another program's lock before them holds nothing of the file's); only on
// the walking thread, whatever else runs on the connection.
struct Cutter {
    std::thread::id owner = std::this_thread::get_id();
    bool armed = false;
    bool cut = false;
    QElapsedTimer working;

    static int onSteps(void* self) {
        auto* c = static_cast<Cutter*>(self);
        if (!c->armed || std::this_thread::get_id() != c->owner) return 0;
        if (!c->working.isValid()) {
            c->working.start();
            return 0;
        }
        if (c->working.elapsed() < RowidSpans::kLongestMs) return 0;
        c->cut = true;
        return 1;
    }
};

} // namespace

void setMostRowidsPerSpan(qint64 rowids) {
    g_mostRowids = rowids;
}

RowidSpans::RowidSpans(dao::Database db, QString table) : m_db(std::move(db)), m_table(std::move(table)) {}

bool RowidSpans::walk(const Piece& piece) {
    const auto conn = m_db.connection();
    sqlite3* handle = conn ? conn->handle() : nullptr;
    const dao::detail::SharedPauses pauses(handle);
    Cutter cutter;
    const auto uninstall = qScopeGuard([handle] {
        if (handle) sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    });
    // Since the first lock met since a span last got through.
    QElapsedTimer locked;
    // Runs `work` as one piece among the program's reads; false when `between` said stop. A lock
    // is waited out as the patience allows (true then, with `again` set).
    auto attempt = [&](const std::function<void()>& work, bool& again) {
        again = false;
        while (!pauses.enter(25))
            if (m_between && !m_between()) return false;
        try {
            const auto leave = qScopeGuard([&pauses] { pauses.leave(); });
            work();
        } catch (const AppError& e) {
            if (cutter.cut) {
                again = true;
                return true;
            }
            if (!dao::err::isLock(e.number()) || m_patienceMs < 0) throw;
            if (!locked.isValid()) locked.start();
            if (locked.elapsed() >= m_patienceMs) throw;
            if (m_between && !m_between()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            again = true;
            return true;
        }
        locked.invalidate();
        return true;
    };
    while (!m_known) {
        bool again = false;
        // Each end on its own: SQLite finds one at once, but reads the whole table for the two together.
        const bool goOn = attempt(
            [this] {
                m_db.ForEachRow(
                    QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)")
                        .arg(m_table),
                    {}, [this](const dao::RowReader& r) {
                        m_lowest = r.integer(0);
                        m_highest = r.isNull(1) ? m_lowest - 1 : r.integer(1);
                        return false;
                    });
            },
            again);
        if (!goOn) return false;
        if (again) continue;
        m_known = true;
        m_from = m_lowest;
    }
    while (m_from <= m_highest) {
        qint64 rowids = std::min(m_span, m_highest - m_from + 1);
        if (const qint64 most = g_mostRowids.load(); most > 0) rowids = std::min(rowids, most);
        const qint64 to = m_from + rowids - 1;
        const double done = double(to - m_lowest + 1) / double(m_highest - m_lowest + 1);
        bool more = true, again = false;
        QElapsedTimer clock;
        const bool goOn = attempt(
            [&] {
                clock.start();
                m_reached = m_from - 1;
                cutter.cut = false;
                cutter.working.invalidate();
                cutter.armed = rowids > kLeastSpan;
                // Set again for each span: a walk of its own made meanwhile (between the spans) on
                // the same connection has taken it off when it ended.
                if (handle) sqlite3_progress_handler(handle, 100, &Cutter::onSteps, &cutter);
                const auto disarm = qScopeGuard([&cutter] { cutter.armed = false; });
                more = piece(m_from, to, done);
            },
            again);
        if (!goOn) return false;
        if (again) {
            // Cut: walked again, shorter, from what it had done with; or tried again after another
            // program's lock.
            if (cutter.cut) {
                m_span = std::max(kLeastSpan, rowids / 8);
                m_from = std::max(m_from, m_reached + 1);
            }
            continue;
        }
        const qint64 took = clock.elapsed();
        if (took < kPieceMs / 3 && m_span < (qint64(1) << 24)) m_span *= 2;
        if (took > kPieceMs && m_span > 1024) m_span /= 2;
        m_from = to + 1;
        if (!more) return false;
        if (m_between && m_from <= m_highest && !m_between()) return false;
    }
    return true;
}

void forEachRowidSpan(const dao::Database& db, const QString& table, const RowidSpans::Piece& piece) {
    RowidSpans(db, table).walk(piece);
}
