#include "SharedRead.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace dao {

struct SharedRead::Cursor {
    const Query* query = nullptr;
    PreparedStatement statement;
    bool hasRows = false;
    bool done = false;
    qint64 first = 0; // the table's first rowid when the pass began
    qint64 next = 0;  // the first rowid of the next window
    qint64 last = 0;  // and its last
};

SharedRead::SharedRead(Workspace workspace, Database database)
    : m_workspace(std::move(workspace)), m_database(std::move(database)) {
    if (const auto conn = m_database.connection())
        if (sqlite3_file_control(conn->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK)
            m_file = nullptr;
}

SharedRead::~SharedRead() {
    if (!m_inPiece) return;
    try {
        m_workspace.Rollback();
    } catch (...) {
    }
}

void SharedRead::read(const std::vector<Query>& queries, const std::function<void()>& restart) {
    QElapsedTimer whole;
    whole.start();
    m_sinceYield.start();
    m_figures = {};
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
    const auto removeHandler =
        qScopeGuard([handle] { sqlite3_progress_handler(handle, 0, nullptr, nullptr); });
    try {
        for (int passes = 0;; ++passes) {
            if (passes > 0 && restart) restart();
            ++m_figures.passes;
            // Each pass begun again lets a writer wait twice as long for the rest of it, so that a read
            // slower than the saves around it still ends; the last one lets writers wait for all of it.
            const qint64 grace = passes + 1 < kPassesThatStepAside ? kGraceMs << passes : -1;
            if (pass(cursors, grace) == PassEnd::Done) break;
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
        m_figures.milliseconds = whole.elapsed();
        throw;
    }
    m_figures.milliseconds = whole.elapsed();
}

SharedRead::PassEnd SharedRead::pass(std::vector<Cursor>& cursors, qint64 grace) {
    const bool stepAside = grace >= 0;
    QElapsedTimer passClock;
    passClock.start();
    double total = 0.0; // rowids the pass walks
    std::size_t at = 0;
    for (bool first = true; at < cursors.size(); first = false) {
        if (!beginPiece(first)) {
            endPiece();
            return PassEnd::Changed;
        }
        if (first) {
            // The tables' rowids as this pass sees them; rows added later are another program's
            // commit, which begins the pass again.
            for (Cursor& c : cursors) {
                PreparedStatement span(m_database, QStringLiteral("SELECT (SELECT min(rowid) FROM \"%1\"), "
                                                                  "(SELECT max(rowid) FROM \"%1\")")
                                                       .arg(c.query->table));
                c.hasRows = span.step() && !span.isNull(0);
                c.done = !c.hasRows;
                if (c.hasRows) {
                    c.first = c.next = span.columnInt(0);
                    c.last = span.columnInt(1);
                    total += double(c.last) - double(c.first) + 1.0;
                }
                span.reset();
            }
        }
        QElapsedTimer piece;
        piece.start();
        // When another connection wanted to write, on the piece's clock (-1: nobody yet). One that
        // took the write lock while the read waited to begin counts from the start.
        qint64 writerAt = m_lastReserved && !m_besideWriter ? 0 : -1;
        bool finishFirst = false; // the rest of the pass takes less than the grace: the writer waits
        bool aside = false;
        while (at < cursors.size() && !aside) {
            Cursor& c = cursors[at];
            if (c.done) {
                ++at;
                continue;
            }
            const quint64 left = quint64(c.last) - quint64(c.next);
            const qint64 upTo = left < quint64(m_window) ? c.last : c.next + m_window - 1;
            c.statement.bindInt(1, c.next);
            c.statement.bindInt(2, upTo);
            int index = 3;
            for (const QVariant& value : c.query->values)
                c.statement.bind(index++, value);
            // A window of rowids sized on sparse rowids can meet dense ones: one that runs too long is
            // cut (through SQLite's progress handler).
            m_cut = false;
            m_windowClock.start();
            m_cuttable = m_window > kLeastWindow;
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
            // A cut window goes on after its last row (from where it began, when it had none).
            if (!m_cut || any) {
                const qint64 through = m_cut ? lastRow : upTo;
                if (through == c.last) {
                    c.done = true;
                    ++at;
                } else {
                    c.next = through + 1;
                }
            }
            // The next window does about kWindowMs of work, whatever the rows cost and however sparse
            // the rowids are.
            if (m_cut)
                m_window = std::max(kLeastWindow, m_window / 8);
            else if (took < kWindowMs * 500000 && m_window < (qint64(1) << 62))
                m_window *= 2;
            else if (took > kWindowMs * 2000000 && m_window > kLeastWindow)
                m_window /= 2;

            if (writerAt < 0 && writerCame()) {
                writerAt = piece.elapsed();
                // Finish first when the rest of the pass, at the pace so far, is within the grace;
                // otherwise step aside at once, so that the writer is not kept waiting for nothing.
                double walked = 0.0;
                for (const Cursor& k : cursors)
                    if (k.hasRows)
                        walked += (k.done ? double(k.last) + 1.0 : double(k.next)) - double(k.first);
                const double share = total > 0.0 ? std::min(1.0, walked / total) : 1.0;
                const double restMs = share > 0.0 ? double(passClock.elapsed()) * (1.0 - share) / share : 1e9;
                finishFirst = restMs <= double(grace);
            }
            if (stepAside) {
                if (writerAt >= 0 && (!finishFirst || piece.elapsed() - writerAt >= 2 * grace)) aside = true;
                // A writer that held the write lock before the piece began cannot be seen coming
                // to commit: the pieces beside it are short, so that its commit waits one at most.
                if (m_besideWriter && piece.elapsed() >= kBesideWriterPieceMs) aside = true;
            }
            // While another program waits for the file (or holds the write lock beside the read), the
            // read does not stop to paint: it ends sooner (within the grace, or the short piece), and
            // the windows paint again between pieces and while it waits for that program.
            if (!aside && writerAt < 0 && !m_besideWriter && at < cursors.size()) yieldIfDue();
        }
        if (writerAt >= 0) {
            m_figures.longestHoldMs = std::max(m_figures.longestHoldMs, piece.elapsed() - writerAt);
            if (aside) ++m_figures.steppedAside;
        }
        endPiece();
        // Between two pieces the file is free: a good moment to paint.
        if (at < cursors.size()) yieldIfDue();
    }
    return PassEnd::Done;
}

bool SharedRead::beginPiece(bool first) {
    waitForWriter();
    m_workspace.BeginTrans();
    m_inPiece = true;
    ++m_figures.pieces;
    // The first read of the piece takes its read lock (and waits for a commit under way).
    const qint64 schema = pragma("PRAGMA schema_version");
    const qint64 data = pragma("PRAGMA data_version");
    const bool same = first || (schema == m_schemaVersion && data == m_dataVersion);
    m_schemaVersion = schema;
    m_dataVersion = data;
    m_lastReserved = reserved();
    return same;
}

void SharedRead::endPiece() {
    m_workspace.CommitTrans();
    m_inPiece = false;
}

void SharedRead::waitForWriter() {
    if (!reserved()) {
        m_besideWriter = false;
        return;
    }
    // A writer usually commits within a few milliseconds; one that holds the write lock longer is at
    // work on something big, and the read goes on beside it (reading does not stop it) without
    // waiting for it again.
    if (m_besideWriter) return;
    QElapsedTimer waited;
    waited.start();
    while (reserved()) {
        if (waited.elapsed() >= kWaitForWriterMs) {
            m_besideWriter = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        yieldIfDue();
    }
}

bool SharedRead::reserved() const {
    int held = 0;
    if (!m_file || !m_file->pMethods || m_file->pMethods->xCheckReservedLock(m_file, &held) != SQLITE_OK)
        return false;
    return held != 0;
}

bool SharedRead::writerCame() {
    const bool held = reserved();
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

void SharedRead::yieldIfDue() {
    if (m_sinceYield.elapsed() < kYieldMs) return;
    if (m_yield) m_yield();
    m_sinceYield.restart();
}

void SharedRead::readAtOnce(const Database& database, const Query& query) {
    PreparedStatement st(database, query.sql);
    st.bindInt(1, std::numeric_limits<qint64>::min());
    st.bindInt(2, std::numeric_limits<qint64>::max());
    int index = 3;
    for (const QVariant& value : query.values)
        st.bind(index++, value);
    while (st.step())
        query.row(st);
}

} // namespace dao
