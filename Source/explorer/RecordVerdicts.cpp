#include "RecordVerdicts.h"

#include "AppError.h"
#include "dao/SqliteConnection.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

// The verdicts of the records between the lowest and the highest row id the listing found. They
// are judged in stretches of `stretch` row ids, each from its top down: the records of a stretch
// above its `next` are judged. Kept records are one bit each over that span when it is not far
// wider than the table (row ids mostly are close together), else their ids, in order.
struct RecordVerdicts::State {
    qint64 lowest = 0;
    qint64 highest = -1;
    qint64 stretch = 1;
    std::vector<qint64> next; // for each stretch
    qint64 judged = 0;
    int open = 0; // stretches not judged to their bottom
    bool dense = true;
    std::vector<quint64> words;
    std::vector<qint64> keptIds; // ascending

    bool complete() const { return open == 0; }
    int stretchOf(qint64 id) const { return int((id - lowest) / stretch); }
    qint64 bottomOf(int s) const { return lowest + qint64(s) * stretch; }

    void keep(const std::vector<qint64>& ids) {
        if (dense) {
            for (qint64 id : ids) {
                const quint64 at = quint64(id - lowest);
                words[size_t(at >> 6)] |= quint64(1) << (at & 63);
            }
            return;
        }
        const auto middle = keptIds.size();
        keptIds.insert(keptIds.end(), ids.begin(), ids.end());
        std::sort(keptIds.begin() + long(middle), keptIds.end());
        std::inplace_merge(keptIds.begin(), keptIds.begin() + long(middle), keptIds.end());
    }

    // The records of a stretch from `lowest` up to its `next` have been judged.
    void judgedDown(int s, qint64 lowestJudged) {
        judged += next[size_t(s)] - lowestJudged + 1;
        next[size_t(s)] = lowestJudged - 1;
        if (next[size_t(s)] < bottomOf(s)) --open;
    }

    // 1 kept, 0 left out, -1 not judged yet.
    int verdict(qint64 id) const {
        if (id < lowest || id > highest) return 0;
        if (id <= next[size_t(stretchOf(id))]) return -1;
        if (dense) {
            const quint64 at = quint64(id - lowest);
            return int(words[size_t(at >> 6)] >> (at & 63) & 1);
        }
        return std::binary_search(keptIds.begin(), keptIds.end(), id) ? 1 : 0;
    }
};

namespace {

// A bit for every row id costs less than the ids of the records kept up to this many row ids
// (8 MB); a wider span is one of few records with ids far apart.
constexpr qint64 kDenseAtMost = qint64(1) << 26;

// A small part of another user's 2 s wait for the file, as the listing's own pieces; a span whose
// statement works on past the longest is cut.
constexpr qint64 kSpanMs = 30;
constexpr qint64 kLongestSpanMs = 60;

// Connections judging side by side, at most: more would mostly wait for the disk and the memory.
constexpr int kMostJudges = 8;

// The stretches the records are judged in, at most, and the fewest row ids of one: a first span
// whole (it sizes the spans after it by the records it kept), whatever the table's size.
constexpr int kStretches = 8;
constexpr qint64 kLeastStretch = 16384;

std::mutex g_mutex;
qint64 g_lastHandle = 0;
std::atomic<qint64> g_mostRowsPerSpan{0};

std::unordered_map<qint64, std::weak_ptr<const RecordVerdicts::State>>& registry() {
    static std::unordered_map<qint64, std::weak_ptr<const RecordVerdicts::State>> all;
    return all;
}

using Held = std::shared_ptr<const RecordVerdicts::State>;

Held find(qint64 handle) {
    std::lock_guard lock(g_mutex);
    auto& all = registry();
    const auto it = all.find(handle);
    if (it == all.end()) return nullptr;
    Held state = it->second.lock();
    if (!state) all.erase(it);
    return state;
}

void releaseHeld(void* held) {
    delete static_cast<Held*>(held);
}

// record_verdict(handle, id): 1, 0, or NULL for a record not judged yet (and for a NULL id).
void recordVerdict(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The verdicts are looked up once per statement: SQLite keeps them with the bound handle.
    auto* held = static_cast<Held*>(sqlite3_get_auxdata(context, 0));
    if (!held) {
        sqlite3_set_auxdata(context, 0, new Held(find(sqlite3_value_int64(args[0]))), &releaseHeld);
        held = static_cast<Held*>(sqlite3_get_auxdata(context, 0));
        if (!held) return; // out of memory: SQLite has said so
    }
    // Verdicts no longer held judge nothing: the listing they served is gone.
    const int v = *held ? (*held)->verdict(sqlite3_value_int64(args[1])) : 0;
    if (v < 0)
        sqlite3_result_null(context);
    else
        sqlite3_result_int(context, v);
}

} // namespace

namespace {

RecordVerdicts::Judges::Outcome readIds(const dao::Database& db, const QString& sql,
                                        const QVariantList& params) {
    RecordVerdicts::Judges::Outcome out;
    QElapsedTimer clock;
    clock.start();
    try {
        db.ForEachRow(sql, params, [&out](const dao::RowReader& r) {
            out.ids.push_back(r.integer(0));
            return true;
        });
    } catch (...) {
        out.failure = std::current_exception();
    }
    out.ms = clock.elapsed();
    return out;
}

} // namespace

// A judge's watch on the statement it reads: cut once it has worked on past `cutAfterMs` (0: never),
// counted from its first steps (a wait for another program's lock holds nothing of the file's).
struct RecordVerdicts::Judges::Watch {
    qint64 cutAfterMs = 0;
    bool cut = false;
    QElapsedTimer working;

    static int onSteps(void* self) {
        auto* w = static_cast<Watch*>(self);
        if (w->cutAfterMs <= 0) return 0;
        if (!w->working.isValid()) {
            w->working.start();
            return 0;
        }
        if (w->working.elapsed() < w->cutAfterMs) return 0;
        w->cut = true;
        return 1;
    }
};

RecordVerdicts::Judges::Judges(const dao::Database& db) : m_db(db) {
    if (const auto conn = db.connection()) m_pauses = dao::detail::SharedPauses(conn->handle());
    const int ways = std::clamp(QThread::idealThreadCount(), 1, kMostJudges);
    // Opened here, one after the other (SQLite opens a file in a few microseconds); each then
    // reads the file's layout in its own thread as its first statement is prepared.
    for (int i = 0; i < ways; ++i) {
        try {
            m_connections.push_back(db.OpenReader());
        } catch (const AppError&) {
            break; // as many as could be opened; with none the statements are read on `db` alone
        }
    }
    // Each judge's connection is its own: the listing's statements test records on it too, and a
    // statement may be cut.
    m_watches.resize(m_connections.size());
    for (size_t i = 0; i < m_connections.size(); ++i) {
        enableOn(m_connections[i]);
        if (const auto conn = m_connections[i].connection())
            sqlite3_progress_handler(conn->handle(), 100, &Watch::onSteps, &m_watches[i]);
    }
    for (size_t i = 0; i < m_connections.size(); ++i)
        m_threads.emplace_back([this, i] { work(i); });
}

RecordVerdicts::Judges::~Judges() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    for (dao::Database& db : m_connections)
        if (const auto conn = db.connection()) sqlite3_progress_handler(conn->handle(), 0, nullptr, nullptr);
}

std::vector<RecordVerdicts::Judges::Outcome>
RecordVerdicts::Judges::run(const QString& sql, const std::vector<QVariantList>& params,
                            const std::function<void()>& waiting, qint64 cutAfterMs) {
    // Beside the program's other reads of the file, a writer one of them saw is let in first; the
    // window paints meanwhile.
    while (!m_pauses.enter(25))
        if (waiting) waiting();
    const auto leave = qScopeGuard([this] { m_pauses.leave(); });
    if (m_connections.empty()) {
        std::vector<Outcome> outcomes(params.size());
        for (size_t i = 0; i < params.size(); ++i)
            outcomes[i] = readIds(m_db, sql, params[i]);
        return outcomes;
    }
    std::unique_lock lock(m_mutex);
    m_sql = sql;
    m_params = params;
    m_cutAfterMs = cutAfterMs;
    m_outcomes.assign(params.size(), Outcome());
    m_pending = int(params.size());
    ++m_round;
    m_wake.notify_all();
    while (m_pending > 0) {
        if (m_done.wait_for(lock, std::chrono::milliseconds(25), [this] { return m_pending == 0; })) break;
        if (waiting) {
            lock.unlock();
            waiting();
            lock.lock();
        }
    }
    return std::move(m_outcomes);
}

void RecordVerdicts::Judges::work(size_t index) {
    quint64 seen = 0;
    for (;;) {
        QString sql;
        QVariantList params;
        Watch& watch = m_watches[index];
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_quit || m_round != seen; });
            if (m_quit) return;
            seen = m_round;
            if (index >= m_params.size()) continue; // not in this round
            sql = m_sql;
            params = m_params[index];
            watch.cutAfterMs = m_cutAfterMs;
        }
        watch.cut = false;
        watch.working.invalidate();
        Outcome out = readIds(m_connections[index], sql, params);
        watch.cutAfterMs = 0;
        if (watch.cut) {
            // Cut: what it read so far stands, the rest is for another statement.
            out.cut = true;
            out.failure = nullptr;
        }
        std::lock_guard lock(m_mutex);
        m_outcomes[index] = std::move(out);
        if (--m_pending == 0) m_done.notify_all();
    }
}

RecordVerdicts::RecordVerdicts(const dao::Database& db, const QString& table,
                               const ListingQuery::Term& condition, const ListingQuery::Term& dates)
    : m_table(table), m_condition(condition), m_dates(dates), m_state(std::make_shared<State>()) {
    enableOn(db);
    // Each end on its own: SQLite finds one at once, but reads the whole table for the two together.
    db.ForEachRow(
        QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)").arg(table), {},
        [this](const dao::RowReader& r) {
            if (r.isNull(0)) return false;
            m_state->lowest = r.integer(0);
            m_state->highest = r.integer(1);
            return false;
        });
    State& st = *m_state;
    const qint64 span = st.highest - st.lowest + 1;
    // Stretches spread over the table, so that records the filter keeps are met early wherever
    // they lie (a pattern of paper sheets that most records fail and some stretch of them pass);
    // each is judged from its latest records down, the latest stretch first.
    const qint64 stretches = std::clamp<qint64>(span / kLeastStretch, 1, kStretches);
    st.stretch = std::max<qint64>(1, (span + stretches - 1) / stretches);
    for (qint64 i = 0; span > 0 && st.lowest + i * st.stretch <= st.highest; ++i)
        st.next.push_back(std::min(st.highest, st.lowest + (i + 1) * st.stretch - 1));
    st.open = int(st.next.size());
    m_turn = st.open - 1;
    st.dense = span <= kDenseAtMost;
    if (st.dense && span > 0) st.words.assign(size_t(span / 64 + 1), 0);
    std::lock_guard lock(g_mutex);
    auto& all = registry();
    // Verdicts no longer held leave the registry as new ones come.
    for (auto it = all.begin(); it != all.end();)
        it = it->second.expired() ? all.erase(it) : std::next(it);
    m_handle = ++g_lastHandle;
    all[m_handle] = m_state;
}

RecordVerdicts::~RecordVerdicts() = default;

ListingQuery::Term RecordVerdicts::term() const {
    const QString verdict = QStringLiteral("record_verdict(?, %1.rowid)").arg(m_table);
    if (m_state->complete()) return {verdict, {m_handle}};
    // SQLite reads the record's row only for the condition, which it tests only when the verdict
    // is missing.
    return {QStringLiteral("coalesce(%1, %2)").arg(verdict, m_condition.sql),
            QVariantList{m_handle} + m_condition.params};
}

bool RecordVerdicts::complete() const {
    return m_state->complete();
}

qint64 RecordVerdicts::judged() const {
    return m_state->judged;
}

qint64 RecordVerdicts::span() const {
    return m_state->highest - m_state->lowest + 1;
}

RecordVerdicts::SpanStatement RecordVerdicts::spanStatement() const {
    // The dates first: a comparison of a column near the front of the record's row, cheaper than
    // a paper sheet's pattern. As it stands, the condition fails a record with an unknown value.
    SpanStatement st;
    st.sql = QStringLiteral("SELECT rowid FROM %1 WHERE rowid BETWEEN ? AND ?").arg(m_table);
    if (!m_dates.sql.isEmpty()) {
        st.sql += QStringLiteral(" AND ") + m_dates.sql;
        st.params << m_dates.params;
    }
    st.sql += QStringLiteral(" AND (") + m_condition.sql + QStringLiteral(") ORDER BY rowid DESC");
    st.params << m_condition.params;
    return st;
}

qint64 RecordVerdicts::spanRows(qint64 atMost) const {
    qint64 rows = atMost > 0 ? std::min(m_spanRows, atMost) : m_spanRows;
    if (const qint64 most = g_mostRowsPerSpan.load(); most > 0) rows = std::min(rows, most);
    return rows;
}

void RecordVerdicts::take(const Span& span, const std::vector<qint64>& keptIds, const Kept& kept) {
    m_state->keep(keptIds);
    m_state->judgedDown(span.stretch, span.lowest);
    if (kept && !keptIds.empty()) kept(keptIds);
}

std::vector<RecordVerdicts::Span> RecordVerdicts::nextSpans(int count, qint64 rows, qint64 atMost) {
    // The stretches in turn, from the one after the last judged, downwards (the latest first), a
    // span of each below what is judged of it (or below the spans taken here), as many as wanted.
    const State& s = *m_state;
    const int stretches = int(s.next.size());
    std::vector<qint64> below(s.next);
    std::vector<Span> spans;
    qint64 taken = 0;
    for (int looked = 0; int(spans.size()) < count && looked < stretches;) {
        const int i = m_turn;
        m_turn = (m_turn + stretches - 1) % stretches;
        const qint64 bottom = s.bottomOf(i);
        if (below[size_t(i)] < bottom) {
            ++looked;
            continue;
        }
        looked = 0;
        const qint64 lowest = std::max(bottom, below[size_t(i)] - rows + 1);
        spans.push_back({i, lowest, below[size_t(i)]});
        taken += below[size_t(i)] - lowest + 1;
        below[size_t(i)] = lowest - 1;
        if (atMost > 0 && taken >= atMost) break;
    }
    return spans;
}

void RecordVerdicts::adapt(qint64 rows, qint64 ms) {
    if (rows < spanRows(0)) return;
    if (ms < kSpanMs / 3 && m_spanRows < (qint64(1) << 24)) m_spanRows *= 2;
    if (ms > kSpanMs && m_spanRows > 1024) m_spanRows /= 2;
}

bool RecordVerdicts::judgeNext(const dao::Database& db, const Kept& kept, qint64 atMost) {
    if (m_state->complete()) return false;
    const qint64 rows = spanRows(atMost);
    const int turn = m_turn;
    const Span span = nextSpans(1, rows, 0).front();
    QElapsedTimer clock;
    clock.start();
    const SpanStatement st = spanStatement();
    std::vector<qint64> ids;
    try {
        // One piece among the program's other reads of the file.
        const auto conn = db.connection();
        const dao::detail::SharedPauses pauses(conn ? conn->handle() : nullptr);
        const dao::detail::SharedPauses::Piece piece(pauses);
        db.ForEachRow(st.sql, QVariantList{span.lowest, span.highest} + st.params,
                      [&ids](const dao::RowReader& r) {
                          ids.push_back(r.integer(0));
                          return true;
                      });
    } catch (...) {
        // Only a span read whole is judged: one cut short by a failure is read again.
        m_turn = turn;
        throw;
    }
    take(span, ids, kept);
    adapt(span.highest - span.lowest + 1, clock.elapsed());
    return true;
}

bool RecordVerdicts::judgeRound(Judges& judges, const Kept& kept, qint64 atMost,
                                const std::function<void()>& waiting) {
    if (m_state->complete()) return false;
    // As many spans as judges, each as long as one alone would be; fewer when fewer rows are
    // wanted (a span of a thousand row ids at least).
    const qint64 rows = spanRows(0);
    qint64 per = rows;
    if (atMost > 0)
        per = std::min(rows, std::max<qint64>(std::min<qint64>(1024, rows), atMost / judges.ways()));
    const std::vector<Span> spans = nextSpans(judges.ways(), per, atMost);
    const SpanStatement st = spanStatement();
    std::vector<QVariantList> params;
    for (const Span& span : spans)
        params.push_back(QVariantList{span.lowest, span.highest} + st.params);
    std::vector<Judges::Outcome> outcomes = judges.run(st.sql, params, waiting, kLongestSpanMs);
    // The spans are taken in the order they were given, up to the first that failed or was cut
    // (its records cost far more than those its length was sized on): those from it on are read
    // again by the next round, which begins with its stretch, in shorter spans after a cut. The
    // records kept in the round are handed over together, so that their rows too can be found side
    // by side.
    qint64 slowest = 0;
    std::vector<qint64> keptIds;
    std::exception_ptr failure;
    bool cut = false;
    for (size_t i = 0; i < spans.size(); ++i) {
        failure = outcomes[i].failure;
        cut = outcomes[i].cut;
        if (failure || cut) {
            m_turn = spans[i].stretch;
            break;
        }
        take(spans[i], outcomes[i].ids, {});
        keptIds.insert(keptIds.end(), outcomes[i].ids.begin(), outcomes[i].ids.end());
        slowest = std::max(slowest, outcomes[i].ms);
    }
    if (kept && !keptIds.empty()) kept(keptIds);
    if (failure) std::rethrow_exception(failure);
    if (cut)
        m_spanRows = std::max<qint64>(64, per / 8);
    else
        adapt(per, slowest);
    return true;
}

void RecordVerdicts::judgeFor(const dao::Database& db, qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    while (judgeNext(db) && clock.elapsed() < ms) {
    }
}

void RecordVerdicts::judgeAll(const dao::Database& db, const std::function<void()>& waiting) {
    if (!judgeNext(db) || complete()) return;
    Judges judges(db);
    while (judgeRound(judges, {}, 0, waiting))
        if (waiting) waiting();
}

void RecordVerdicts::setMostRowsPerSpan(qint64 rows) {
    g_mostRowsPerSpan = rows;
}

void RecordVerdicts::enableOn(const dao::Database& db) {
    const auto conn = db.connection();
    if (!conn) return;
    sqlite3_create_function_v2(conn->handle(), "record_verdict", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                               &recordVerdict, nullptr, nullptr, nullptr);
}
