#include "dao/reads/SharedRead.h"

#include "dao/DaoErrors.h"

#include <sqlite3.h>

#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace dao {

namespace {

constexpr qint64 kLeast = std::numeric_limits<qint64>::min();
constexpr qint64 kMost = std::numeric_limits<qint64>::max();

} // namespace

struct SharedRead::Cursor {
    const Query* query = nullptr;
    PreparedStatement statement;
    quint32 root = 0;
    // In rowid order, together every rowid: a window not yet given is read next time the sweep
    // comes by.
    std::vector<Window> windows;
    // The table's rowids when the read began: the windows are sized on them.
    bool hasRows = false;
    qint64 first = 0, last = 0;
};

SharedRead::SharedRead(Workspace workspace, Database database)
    : m_workspace(std::move(workspace)), m_database(std::move(database)), m_pages(nullptr) {
    if (const auto conn = m_database.connection())
        if (sqlite3_file_control(conn->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK)
            m_file = nullptr;
    m_pages = detail::TablePages(m_file);
    if (const auto conn = m_database.connection()) m_pauses = detail::SharedPauses(conn->handle());
}

SharedRead::~SharedRead() {
    if (m_inPiece) {
        try {
            m_workspace.Rollback();
        } catch (...) {
        }
    }
    if (m_inPauses) m_pauses.leave();
}

void SharedRead::read(const std::vector<Query>& queries, const std::function<void()>& restart) {
    QElapsedTimer whole;
    whole.start();
    m_sinceYield.start();
    m_sinceHeldUp.invalidate();
    m_lastTold = -1;
    m_figures = {};
    m_firstPiece = true;
    m_readNs = m_readRowids = m_digestNs = m_digestPages = m_firstDigestNs = m_firstDigestPages = 0.0;
    std::vector<Cursor> cursors;
    for (const Query& q : queries) {
        Cursor c;
        c.query = &q;
        c.statement = PreparedStatement(m_database, q.sql);
        cursors.push_back(std::move(c));
    }
    if (cursors.empty()) return;
    sqlite3* handle = m_database.connection()->handle();
    sqlite3_progress_handler(
        handle, 1000,
        [](void* self) {
            auto* read = static_cast<SharedRead*>(self);
            if (!read->m_cuttable || read->m_windowClock.elapsed() < kLongestWindowMs) return 0;
            read->m_cut = true;
            return 1;
        },
        this);
    // A piece begins with its read lock, which another program's commit keeps from it for moments.
    // SQLite's own wait looks again in steps of up to 100 ms, and beside a colleague who saves every
    // few milliseconds it may find no free moment within its time: a connection that waits so waits
    // here in steps of a millisecond instead, a short while at a time, and the piece waits between
    // tries as pieces do (the windows paint). A wait of the owner's own is left as it is.
    m_locked.invalidate();
    m_lockWaitMs = pragma("PRAGMA busy_timeout");
    if (m_lockWaitMs > 0)
        sqlite3_busy_handler(handle, &SharedRead::onBusy, this);
    else
        m_lockWaitMs = -1;
    const auto removeHandler = qScopeGuard([this, handle] {
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        if (m_lockWaitMs > 0) sqlite3_busy_timeout(handle, int(m_lockWaitMs));
        m_pages.end();
    });
    const auto again = [&] {
        if (restart) restart();
        ++m_figures.passes;
        begin(cursors);
    };
    try {
        m_figures.passes = 1;
        for (bool finished = false; !finished;) {
            betweenPieces(cursors);
            const Begun begun = beginPiece(cursors);
            if (begun == Begun::Locked) continue;
            if (begun == Begun::First) begin(cursors);
            if (begun == Begun::OtherLayout) again();
            QElapsedTimer piece;
            piece.start();
            // When another connection wanted to write, on the piece's clock (-1: nobody yet). One that
            // took the write lock while the read waited to begin counts from the start.
            qint64 writerAt = m_lastReserved && !m_besideWriter ? 0 : -1;
            bool finishFirst = false; // what is left takes less than the grace: the writer waits
            bool aside = false;
            while (!(finished = done(cursors)) && !aside) {
                if (!work(cursors)) {
                    // A query that cannot forget met rows another program changed: the read begins
                    // again, and is held up by that program's saves.
                    if (!m_sinceHeldUp.isValid()) m_sinceHeldUp.start();
                    again();
                }
                if (writerAt < 0 && writerCame()) {
                    writerAt = piece.elapsed();
                    // Finish first when the rest, at the pace so far, is within the grace; otherwise
                    // step aside at once, so that the writer is not kept waiting for nothing.
                    finishFirst = restMs(cursors) <= double(kGraceMs);
                }
                if (writerAt >= 0 && (!finishFirst || piece.elapsed() - writerAt >= 2 * kGraceMs))
                    aside = true;
                // A writer that held the write lock before the piece began cannot be seen coming to
                // commit: the pieces beside it are short, so that its commit waits one at most, and
                // shorter still while the program's other reads wait for them (SharedPauses).
                if (m_besideWriter && (piece.elapsed() >= kBesideWriterPieceMs || m_pauses.othersWait()))
                    aside = true;
                // While another program waits for the file (or holds the write lock beside the read),
                // the read does not stop to paint: it ends sooner (within the grace, or the short
                // piece), and the windows paint again between pieces and while it waits for that
                // program.
                if (!aside && writerAt < 0 && !m_besideWriter) yieldIfDue();
            }
            if (writerAt >= 0) {
                m_figures.longestHoldMs = std::max(m_figures.longestHoldMs, piece.elapsed() - writerAt);
                if (aside) ++m_figures.steppedAside;
            }
            if (finished && m_beforeEnd) m_beforeEnd();
            endPiece();
            // Everything is read, and only a pause in the other programs' saves lets it end in one
            // state of the file: the read is held up until it comes.
            if (aside && !m_sinceHeldUp.isValid() && everyWindowGiven(cursors)) m_sinceHeldUp.start();
        }
    } catch (...) {
        for (Cursor& c : cursors)
            c.statement.reset();
        if (m_inPiece) {
            m_inPiece = false;
            try {
                m_workspace.Rollback();
            } catch (...) {
            }
        }
        if (m_inPauses) {
            m_inPauses = false;
            m_pauses.leave();
        }
        if (m_sinceHeldUp.isValid()) m_figures.heldUpMs = m_sinceHeldUp.elapsed();
        m_figures.milliseconds = whole.elapsed();
        throw;
    }
    if (m_sinceHeldUp.isValid()) m_figures.heldUpMs = m_sinceHeldUp.elapsed();
    m_figures.milliseconds = whole.elapsed();
}

// The read from its start, in the piece under way: one window of every table, not yet read.
void SharedRead::begin(std::vector<Cursor>& cursors) {
    m_cursor = m_window = 0;
    m_done = 0;
    ++m_state;
    for (Cursor& c : cursors) {
        const QString& table = c.query->table;
        c.windows.assign(1, Window{kLeast, kMost, {}, 0, false});
        c.root = rootOf(table);
        PreparedStatement span(m_database, QStringLiteral("SELECT (SELECT min(rowid) FROM \"%1\"), "
                                                          "(SELECT max(rowid) FROM \"%1\")")
                                               .arg(table));
        c.hasRows = span.step() && !span.isNull(0);
        if (c.hasRows) {
            c.first = span.columnInt(0);
            c.last = span.columnInt(1);
        }
        span.reset();
    }
}

quint32 SharedRead::rootOf(const QString& table) {
    PreparedStatement root(m_database,
                           QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE type = 'table' "
                                          "AND name = ? COLLATE NOCASE"));
    root.bindText(1, table);
    const quint32 page = root.step() && !root.isNull(0) ? quint32(root.columnInt(0)) : 0;
    root.reset();
    return page;
}

SharedRead::Begun SharedRead::beginPiece(const std::vector<Cursor>& cursors) {
    // Beside the program's other reads of the file, a writer one of them saw is let in first.
    while (!m_pauses.enter(kYieldMs))
        yieldIfDue();
    m_inPauses = true;
    m_workspace.BeginTrans();
    m_inPiece = true;
    // The first read of the piece takes its read lock (and waits for a commit under way).
    qint64 schema = -1;
    try {
        schema = pragma("PRAGMA schema_version");
    } catch (const AppError& e) {
        // Only a lock held longer than the connection waits, without a moment free, fails the read.
        if (!err::isLock(e.number()) || m_lockWaitMs < 0) throw;
        if (!m_locked.isValid()) m_locked.start();
        if (m_locked.elapsed() >= m_lockWaitMs) throw;
        m_inPiece = false;
        m_workspace.Rollback();
        m_inPauses = false;
        m_pauses.leave();
        return Begun::Locked;
    }
    m_locked.invalidate();
    ++m_figures.pieces;
    const qint64 data = pragma("PRAGMA data_version");
    const bool first = m_firstPiece;
    bool sameLayout = first || schema == m_schemaVersion;
    // The pages the digests were taken from are those of the same tables only while every table
    // begins where it did (a compaction may move them and keep the schema's version).
    for (std::size_t i = 0; sameLayout && !first && i < cursors.size(); ++i)
        sameLayout = rootOf(cursors[i].query->table) == cursors[i].root;
    if (!first && sameLayout && data != m_dataVersion) {
        // Another program committed since the last piece: what was read so far is checked again.
        ++m_state;
        m_done = 0;
    }
    m_firstPiece = false;
    m_schemaVersion = schema;
    m_dataVersion = data;
    m_lastReserved = detail::writerHolds(m_file);
    m_pages.begin();
    return first ? Begun::First : sameLayout ? Begun::SameLayout : Begun::OtherLayout;
}

void SharedRead::endPiece() {
    m_workspace.CommitTrans();
    m_inPiece = false;
    m_inPauses = false;
    m_pauses.leave();
}

bool SharedRead::work(std::vector<Cursor>& cursors) {
    if (m_cursor >= cursors.size()) {
        // A new sweep: the windows read or checked in an earlier state are checked now.
        m_cursor = m_window = 0;
        ++m_figures.passes;
    }
    Cursor& c = cursors[m_cursor];
    if (m_window >= c.windows.size()) {
        ++m_cursor;
        m_window = 0;
        return true;
    }
    Window& w = c.windows[m_window];
    if (!w.given) {
        readWindow(c, m_window);
        return true;
    }
    if (w.state == m_state) {
        ++m_window;
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    const detail::TablePages::Digest now = m_pages.digest(c.root, w.first, w.last);
    m_digestNs += double(clock.nsecsElapsed());
    m_digestPages += double(now.pages);
    m_figures.pagesChecked += now.pages;
    if (now == w.digest) {
        confirm(w);
        ++m_window;
        return true;
    }
    if (!c.query->forget) return false;
    c.query->forget(w.first, w.last);
    w.given = false;
    ++m_figures.readAgain;
    return true;
}

void SharedRead::readWindow(Cursor& c, std::size_t index) {
    Window& w = c.windows[index];
    // About kWindowMs of rows from the window's first rowid, however sparse or dense they are; the
    // window's last stretch goes whole once it lies beyond the table's last rowid.
    const qint64 from = c.hasRows ? std::max(w.first, c.first) : w.first;
    qint64 upTo = w.last;
    if (c.hasRows && from <= w.last && quint64(w.last) - quint64(from) >= quint64(m_windowSize))
        upTo = from + m_windowSize - 1;
    if (c.hasRows && upTo >= c.last) upTo = w.last;
    c.statement.bindInt(1, w.first);
    c.statement.bindInt(2, upTo);
    int at = 3;
    for (const QVariant& value : c.query->values)
        c.statement.bind(at++, value);
    // A window of rowids sized on sparse rowids can meet dense ones: one that runs too long is cut
    // (through SQLite's progress handler).
    m_cut = false;
    m_windowClock.start();
    m_cuttable = m_windowSize > kLeastWindow;
    bool any = false;
    qint64 lastRow = 0;
    try {
        while (c.statement.step()) {
            c.query->row(c.statement);
            ++m_figures.rows;
            any = true;
            lastRow = c.statement.columnInt(0);
        }
    } catch (const AppError&) {
        if (!m_cut) throw;
        c.statement.reset();
    }
    m_cuttable = false;
    const qint64 took = m_windowClock.nsecsElapsed();
    // The next window does about kWindowMs of work.
    if (m_cut)
        m_windowSize = std::max(kLeastWindow, m_windowSize / 8);
    else if (took < kWindowMs * 500000 && m_windowSize < (qint64(1) << 62))
        m_windowSize *= 2;
    else if (took > kWindowMs * 2000000 && m_windowSize > kLeastWindow)
        m_windowSize /= 2;
    // A window cut before its first row is read again, smaller.
    if (m_cut && !any) return;
    const qint64 through = m_cut ? lastRow : upTo;
    QElapsedTimer clock;
    clock.start();
    const detail::TablePages::Digest digest = m_pages.digest(c.root, w.first, through);
    // The first digest of a window's pages is part of reading it, and costs more than checking them
    // again (the pages are touched for the first time): the pace of the checks is that of checks.
    m_readNs += double(took + clock.nsecsElapsed());
    m_readRowids += std::max(1.0, double(through) - double(from) + 1.0);
    m_firstDigestNs += double(clock.nsecsElapsed());
    m_firstDigestPages += double(digest.pages);
    if (through < w.last) {
        const Window rest{through + 1, w.last, {}, 0, false};
        w.last = through;
        c.windows.insert(c.windows.begin() + std::ptrdiff_t(index) + 1, rest);
    }
    Window& read = c.windows[index];
    read.digest = digest;
    read.given = true;
    confirm(read);
    ++m_window;
}

void SharedRead::confirm(Window& w) {
    if (w.state == m_state) return;
    w.state = m_state;
    ++m_done;
}

bool SharedRead::done(const std::vector<Cursor>& cursors) const {
    std::size_t windows = 0;
    for (const Cursor& c : cursors)
        windows += c.windows.size();
    return m_done == windows;
}

bool SharedRead::everyWindowGiven(const std::vector<Cursor>& cursors) const {
    for (const Cursor& c : cursors)
        for (const Window& w : c.windows)
            if (!w.given) return false;
    return true;
}

double SharedRead::restMs(const std::vector<Cursor>& cursors) const {
    const double nsPerRowid = m_readRowids > 0.0 ? m_readNs / m_readRowids : 1e9;
    const double nsPerPage = checkNsPerPage(1e9);
    double ns = 0.0;
    for (const Cursor& c : cursors)
        for (const Window& w : c.windows) {
            if (!w.given) {
                const double first = c.hasRows ? std::max(double(w.first), double(c.first)) : double(w.first);
                const double last = c.hasRows ? std::min(double(w.last), double(c.last)) : double(w.first);
                ns += std::max(1.0, last - first + 1.0) * nsPerRowid;
            } else if (w.state != m_state) {
                ns += double(w.digest.pages) * nsPerPage;
            }
        }
    return ns / 1e6;
}

double SharedRead::checkMs(const std::vector<Cursor>& cursors) const {
    const double nsPerPage = checkNsPerPage(0.0);
    double pages = 0.0;
    for (const Cursor& c : cursors)
        for (const Window& w : c.windows)
            pages += double(w.digest.pages);
    return pages * nsPerPage / 1e6;
}

double SharedRead::checkNsPerPage(double unknown) const {
    // Until pages have been checked again, the first digests tell (they cost more).
    if (m_digestPages > 0.0) return m_digestNs / m_digestPages;
    return m_firstDigestPages > 0.0 ? m_firstDigestNs / m_firstDigestPages : unknown;
}

void SharedRead::waitForWriter(const std::vector<Cursor>& cursors) {
    if (!detail::writerHolds(m_file)) {
        m_besideWriter = false;
        return;
    }
    // A writer usually commits within a few milliseconds; one that holds the write lock longer is at
    // work on something big, and the read goes on beside it (reading does not stop it) without
    // waiting for it again.
    if (m_besideWriter) return;
    QElapsedTimer waited;
    waited.start();
    while (detail::writerHolds(m_file)) {
        if (waited.elapsed() >= kWaitForWriterMs) {
            m_besideWriter = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        yieldIfDue();
        tellHeldUp(cursors);
    }
}

void SharedRead::betweenPieces(const std::vector<Cursor>& cursors) {
    yieldIfDue();
    tellHeldUp(cursors);
    waitForWriter(cursors);
}

void SharedRead::tellHeldUp(const std::vector<Cursor>& cursors) {
    if (!m_sinceHeldUp.isValid() || !m_heldUp || m_sinceHeldUp.elapsed() - m_lastTold < kYieldMs) return;
    m_lastTold = m_sinceHeldUp.elapsed();
    if (!m_heldUp({m_lastTold, qint64(checkMs(cursors))})) throw Stopped{};
}

bool SharedRead::writerCame() {
    const bool held = detail::writerHolds(m_file);
    const bool came = held && !m_lastReserved;
    m_lastReserved = held;
    return came;
}

qint64 SharedRead::pragma(const char* sql) {
    PreparedStatement st(m_database, QString::fromLatin1(sql));
    const qint64 value = st.step() ? st.columnInt(0) : -1;
    st.reset();
    return value;
}

int SharedRead::onBusy(void*, int count) {
    // Each try waits about kYieldMs at most: the piece then waits between tries (beginPiece).
    if (count >= int(kYieldMs)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void SharedRead::yieldIfDue() {
    if (m_sinceYield.elapsed() < kYieldMs) return;
    if (m_yield) m_yield();
    m_sinceYield.restart();
}

void SharedRead::readAtOnce(const Database& database, const Query& query) {
    PreparedStatement st(database, query.sql);
    st.bindInt(1, kLeast);
    st.bindInt(2, kMost);
    int index = 3;
    for (const QVariant& value : query.values)
        st.bind(index++, value);
    while (st.step())
        query.row(st);
}

std::size_t SharedReadRows::add(qint64 rowid) {
    if (m_rowids.empty() || rowid <= m_rowids.back()) m_runs.push_back(m_rowids.size());
    m_rowids.push_back(rowid);
    m_forgotten.push_back(false);
    return m_rowids.size() - 1;
}

void SharedReadRows::forget(qint64 first, qint64 last) {
    for (std::size_t r = 0; r < m_runs.size(); ++r) {
        const auto begin = m_rowids.begin() + std::ptrdiff_t(m_runs[r]);
        const auto end =
            r + 1 < m_runs.size() ? m_rowids.begin() + std::ptrdiff_t(m_runs[r + 1]) : m_rowids.end();
        for (auto it = std::lower_bound(begin, end, first); it != end && *it <= last; ++it) {
            m_forgotten[std::size_t(it - m_rowids.begin())] = true;
            m_anyForgotten = true;
        }
    }
}

std::vector<std::size_t> SharedReadRows::kept() const {
    std::vector<std::size_t> places;
    places.reserve(m_rowids.size());
    for (std::size_t i = 0; i < m_rowids.size(); ++i)
        if (!m_anyForgotten || !m_forgotten[i]) places.push_back(i);
    if (m_runs.size() > 1)
        std::stable_sort(places.begin(), places.end(),
                         [this](std::size_t x, std::size_t y) { return m_rowids[x] < m_rowids[y]; });
    return places;
}

void SharedReadRows::clear() {
    m_rowids.clear();
    m_forgotten.clear();
    m_runs.clear();
    m_anyForgotten = false;
}

} // namespace dao
