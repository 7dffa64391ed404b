#include "RecordVerdicts.h"

#include "dao/SqliteConnection.h"

#include <QElapsedTimer>
#include <algorithm>
#include <mutex>
#include <sqlite3.h>
#include <unordered_map>

// The verdicts of the records between the lowest and the highest row id the listing found:
// those above `next` are judged. Kept records are one bit each over that span when it is not
// far wider than the table (row ids mostly are close together), else their ids, latest first.
struct RecordVerdicts::State {
    qint64 lowest = 0;
    qint64 highest = -1;
    qint64 next = -1;
    bool dense = true;
    std::vector<quint64> words;
    std::vector<qint64> keptIds; // descending

    bool complete() const { return next < lowest; }

    void keep(const std::vector<qint64>& ids) {
        for (qint64 id : ids) {
            if (dense) {
                const quint64 at = quint64(id - lowest);
                words[size_t(at >> 6)] |= quint64(1) << (at & 63);
            } else {
                keptIds.push_back(id);
            }
        }
    }

    // 1 kept, 0 left out, -1 not judged yet.
    int verdict(qint64 id) const {
        if (id < lowest || id > highest) return 0;
        if (id <= next) return -1;
        if (dense) {
            const quint64 at = quint64(id - lowest);
            return int(words[size_t(at >> 6)] >> (at & 63) & 1);
        }
        return std::binary_search(keptIds.begin(), keptIds.end(), id, std::greater<qint64>()) ? 1 : 0;
    }
};

namespace {

// A bit for every row id costs less than the ids of the records kept up to this many row ids
// (8 MB); a wider span is one of few records with ids far apart.
constexpr qint64 kDenseAtMost = qint64(1) << 26;

// A small part of another user's 2 s wait for the file, as the listing's own pieces.
constexpr qint64 kSpanMs = 30;

std::mutex g_mutex;
qint64 g_lastHandle = 0;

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
    m_state->next = m_state->highest;
    const qint64 span = m_state->highest - m_state->lowest + 1;
    m_state->dense = span <= kDenseAtMost;
    if (m_state->dense && span > 0) m_state->words.assign(size_t(span / 64 + 1), 0);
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
    return m_state->highest - m_state->next;
}

qint64 RecordVerdicts::span() const {
    return m_state->highest - m_state->lowest + 1;
}

bool RecordVerdicts::judgeNext(const dao::Database& db,
                               const std::function<void(const std::vector<qint64>&)>& kept, qint64 atMost) {
    State& s = *m_state;
    if (s.complete()) return false;
    const qint64 highest = s.next;
    const qint64 rows = atMost > 0 ? std::min(m_spanRows, atMost) : m_spanRows;
    const qint64 lowest = std::max(s.lowest, highest - rows + 1);
    QElapsedTimer clock;
    clock.start();
    // The dates first: a comparison of a column near the front of the record's row, cheaper than
    // a paper sheet's pattern. As it stands, the condition fails a record with an unknown value.
    QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE rowid BETWEEN ? AND ?").arg(m_table);
    QVariantList params = {lowest, highest};
    if (!m_dates.sql.isEmpty()) {
        sql += QStringLiteral(" AND ") + m_dates.sql;
        params << m_dates.params;
    }
    sql += QStringLiteral(" AND (") + m_condition.sql + QStringLiteral(") ORDER BY rowid DESC");
    params << m_condition.params;
    std::vector<qint64> ids;
    db.ForEachRow(sql, params, [&ids](const dao::RowReader& r) {
        ids.push_back(r.integer(0));
        return true;
    });
    // Only a span read whole is judged: one cut short by a failure is read again.
    s.keep(ids);
    s.next = lowest - 1;
    if (kept && !ids.empty()) kept(ids);
    const qint64 took = clock.elapsed();
    if (rows < m_spanRows) return true; // a short span tells nothing of the time a full one takes
    if (took < kSpanMs / 3 && m_spanRows < (qint64(1) << 24)) m_spanRows *= 2;
    if (took > kSpanMs && m_spanRows > 1024) m_spanRows /= 2;
    return true;
}

void RecordVerdicts::judgeFor(const dao::Database& db, qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    while (judgeNext(db) && clock.elapsed() < ms) {
    }
}

void RecordVerdicts::judgeAll(const dao::Database& db) {
    while (judgeNext(db)) {
    }
}

void RecordVerdicts::enableOn(const dao::Database& db) {
    const auto conn = db.connection();
    if (!conn) return;
    sqlite3_create_function_v2(conn->handle(), "record_verdict", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                               &recordVerdict, nullptr, nullptr, nullptr);
}
