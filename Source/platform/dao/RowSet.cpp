#include "dao/RowSet.h"

#include "SqliteConnection.h"

#include <algorithm>
#include <mutex>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace dao {

// The ids as added, then, once final, one bit per id between the lowest and the highest when they
// lie close enough together (row ids mostly do), else the ids in order.
struct RowSet::Bits {
    std::vector<qint64> ids;
    std::vector<quint64> words;
    qint64 lowest = 0;
    qint64 count = 0;
    bool final = false;
    bool dense = false;
    qint64 handle = 0;

    void seal() {
        if (final) return;
        final = true;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        count = qint64(ids.size());
        if (ids.empty()) return;
        lowest = ids.front();
        const quint64 span = quint64(ids.back()) - quint64(lowest) + 1;
        // A bit for every id in the span costs less than the ids themselves while the span holds
        // no more than 64 times as many numbers as there are ids.
        if (span / 64 > ids.size()) return;
        dense = true;
        words.assign(size_t(span / 64 + 1), 0);
        for (qint64 id : ids) {
            const quint64 at = quint64(id) - quint64(lowest);
            words[size_t(at >> 6)] |= quint64(1) << (at & 63);
        }
        std::vector<qint64>().swap(ids);
    }

    bool has(qint64 id) const {
        if (!dense) return std::binary_search(ids.begin(), ids.end(), id);
        if (id < lowest) return false;
        const quint64 at = quint64(id) - quint64(lowest);
        return (at >> 6) < words.size() && (words[size_t(at >> 6)] >> (at & 63) & 1) != 0;
    }
};

namespace {

std::mutex g_mutex;
qint64 g_lastHandle = 0;

std::unordered_map<qint64, std::weak_ptr<const RowSet::Bits>>& registry() {
    static std::unordered_map<qint64, std::weak_ptr<const RowSet::Bits>> sets;
    return sets;
}

std::shared_ptr<const RowSet::Bits> find(qint64 handle) {
    std::lock_guard lock(g_mutex);
    auto& sets = registry();
    const auto it = sets.find(handle);
    if (it == sets.end()) return nullptr;
    std::shared_ptr<const RowSet::Bits> bits = it->second.lock();
    if (!bits) sets.erase(it);
    return bits;
}

using Held = std::shared_ptr<const RowSet::Bits>;

void releaseHeld(void* held) {
    delete static_cast<Held*>(held);
}

// in_row_set(handle, id): 1 when the set holds the id, else 0; NULL for a NULL id.
void inRowSet(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The set is looked up once per statement: SQLite keeps it with the bound handle.
    auto* held = static_cast<Held*>(sqlite3_get_auxdata(context, 0));
    if (!held) {
        sqlite3_set_auxdata(context, 0, new Held(find(sqlite3_value_int64(args[0]))), &releaseHeld);
        held = static_cast<Held*>(sqlite3_get_auxdata(context, 0));
        if (!held) return; // out of memory: SQLite has said so
    }
    sqlite3_result_int(context, *held && (*held)->has(sqlite3_value_int64(args[1])) ? 1 : 0);
}

} // namespace

RowSet::RowSet() : m_bits(std::make_shared<Bits>()) {}

void RowSet::insert(qint64 id) {
    if (!m_bits->final) m_bits->ids.push_back(id);
}

bool RowSet::contains(qint64 id) const {
    m_bits->seal();
    return m_bits->has(id);
}

qint64 RowSet::size() const {
    m_bits->seal();
    return m_bits->count;
}

qint64 RowSet::handle() const {
    m_bits->seal();
    std::lock_guard lock(g_mutex);
    if (m_bits->handle == 0) {
        auto& sets = registry();
        // Sets no longer held leave the registry as new ones come.
        for (auto it = sets.begin(); it != sets.end();)
            it = it->second.expired() ? sets.erase(it) : std::next(it);
        m_bits->handle = ++g_lastHandle;
        sets[m_bits->handle] = m_bits;
    }
    return m_bits->handle;
}

void RowSet::enableOn(const Database& db) {
    const auto conn = db.connection();
    if (!conn) return;
    sqlite3_create_function_v2(conn->handle(), "in_row_set", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &inRowSet, nullptr, nullptr, nullptr);
}

} // namespace dao
