#include "dao/reads/TablePages.h"

#include "dao/PageBytes.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace dao::detail {

namespace {

constexpr unsigned char kInteriorTable = 0x05;
constexpr unsigned char kLeafTable = 0x0D;
constexpr int kDeepest = 40;

// One step of a lane: a bijection of the lane for every word, so that two runs of words that differ
// in one word always end in different lanes.
quint64 step(quint64 lane, quint64 word) {
    lane = (lane ^ word) * 0x9E3779B97F4A7C15ull;
    return lane ^ (lane >> 32);
}

quint64 finish(quint64 x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    return x ^ (x >> 33);
}

} // namespace

void TablePages::Hash::add(quint64 word) {
    a = step(a, word);
}

void TablePages::Hash::add(const unsigned char* data, std::size_t bytes) {
    // A lane's steps wait for each other's multiplication: sixteen lanes side by side keep the
    // multiplier busy and go some ten times as fast as one (the check of every page of a big table
    // after each of another program's saves is bound by it). Each lane is folded into one of the two
    // halves.
    constexpr int kLanes = 16;
    quint64 lanes[kLanes];
    for (int k = 0; k < kLanes; ++k)
        lanes[k] = (k % 2 == 0 ? a : b) ^ (quint64(k + 1) * 0xA0761D6478BD642Full);
    std::size_t i = 0;
    for (; i + sizeof lanes <= bytes; i += sizeof lanes) {
        quint64 w[kLanes];
        std::memcpy(w, data + i, sizeof w);
        for (int k = 0; k < kLanes; ++k)
            lanes[k] = step(lanes[k], w[k]);
    }
    for (; i < bytes; ++i)
        lanes[0] = step(lanes[0], data[i]);
    quint64 x = bytes, y = ~quint64(bytes);
    for (int k = 0; k < kLanes; k += 2) {
        x = finish(x + lanes[k]);
        y = finish(y + lanes[k + 1]);
    }
    a = x;
    b = y;
}

bool TablePages::begin() {
    m_interior.clear();
    m_pageSize = m_usable = 0;
    if (!m_file || !m_file->pMethods) return false;
    unsigned char header[100];
    if (m_file->pMethods->xRead(m_file, header, sizeof header, 0) != SQLITE_OK) return false;
    // A file kept in a write-ahead log (another program may switch it to one between two pieces) has
    // its latest pages in the log, not in the file: its digests would tell nothing.
    if (header[18] != 1 || header[19] != 1) return false;
    const quint32 size = get2(header + 16) == 1 ? 65536u : get2(header + 16);
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0 || size <= header[20] + 480u) return false;
    m_pageSize = size;
    m_usable = size - header[20];
    return true;
}

void TablePages::end() {
    m_interior.clear();
    m_pageSize = m_usable = 0;
}

const unsigned char* TablePages::read(quint32 page, bool overflow) {
    if (page == 0 || m_pageSize == 0) return nullptr;
    if (const auto it = m_interior.find(page); it != m_interior.end()) return it->second.data();
    if (const auto it = m_ahead.find(page); it != m_ahead.end()) return it->second;
    const sqlite3_int64 at = sqlite3_int64(page - 1) * m_pageSize;
    ++m_pagesRead;
    // A page past the end of a file cut meanwhile reads short: no digest, and the rows are read again.
    std::vector<unsigned char>& into = overflow ? m_overflow : m_page;
    into.resize(m_pageSize);
    if (m_file->pMethods->xRead(m_file, into.data(), int(m_pageSize), at) != SQLITE_OK) return nullptr;
    return into.data();
}

TablePages::Digest TablePages::digest(quint32 root, qint64 first, qint64 last) {
    Digest d;
    if (m_pageSize == 0 || first > last) return d;
    Hash hash;
    hash.add(quint64(first));
    hash.add(quint64(last));
    d.usable = leaves(root, false, 0, false, 0, first, last, 0, hash, d.pages);
    d.a = hash.a;
    d.b = hash.b;
    return d;
}

// The leaves below `page`, whose keys lie above `low` (when it has one) and up to `high` (when it
// has one), that may hold keys from `first` to `last`, in key order.
bool TablePages::leaves(quint32 page, bool hasLow, qint64 low, bool hasHigh, qint64 high, qint64 first,
                        qint64 last, int depth, Hash& hash, qint64& pages) {
    if (depth > kDeepest) return false;
    const unsigned char* read = this->read(page, false);
    if (!read) return false;
    const int h = page == 1 ? 100 : 0;
    const unsigned char kind = read[h];
    if (kind == kLeafTable) return leaf(page, read, hash, pages);
    if (kind != kInteriorTable) return false;
    // Kept for the rest of the read transaction: the next stretch walks down through it again.
    const unsigned char* p = m_interior.try_emplace(page, read, read + m_pageSize).first->second.data();
    const unsigned char* end = p + m_usable;
    const quint32 cells = get2(p + h + 3);
    if (quint32(h) + 12 + 2 * cells > m_usable) return false;
    // The children that may hold keys of the stretch, each with the bounds of its keys: each holds the
    // keys above the previous divider, up to its own; the last those above the last divider.
    struct Child {
        quint32 page;
        bool hasLow;
        qint64 low;
        bool hasHigh;
        qint64 high;
    };
    std::vector<Child> children;
    bool hasPrevious = hasLow;
    qint64 previous = low;
    bool beyond = false;
    for (quint32 i = 0; i < cells && !(beyond = hasPrevious && previous >= last); ++i) {
        const quint32 at = get2(p + h + 12 + 2 * i);
        if (at + 5 > m_usable) return false;
        quint64 key = 0;
        if (varint(p + at + 4, end, key) == 0) return false;
        if (qint64(key) >= first)
            children.push_back({get4(p + at), hasPrevious, previous, true, qint64(key)});
        hasPrevious = true;
        previous = qint64(key);
    }
    if (!beyond && !(hasPrevious && previous >= last))
        children.push_back({get4(p + h + 8), hasPrevious, previous, hasHigh, high});
    std::vector<quint32> wanted;
    wanted.reserve(children.size());
    for (const Child& c : children)
        wanted.push_back(c.page);
    const AheadMark mark = readAhead(wanted);
    bool whole = true;
    for (const Child& c : children)
        if (!(whole =
                  leaves(c.page, c.hasLow, c.low, c.hasHigh, c.high, first, last, depth + 1, hash, pages)))
            break;
    dropAhead(mark);
    return whole;
}

TablePages::AheadMark TablePages::readAhead(std::vector<quint32> wanted) {
    const AheadMark mark{m_aheadRuns.size(), m_aheadPages.size()};
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::erase_if(wanted, [this](quint32 page) {
        return page == 0 || m_interior.count(page) != 0 || m_ahead.count(page) != 0;
    });
    for (std::size_t from = 0; from < wanted.size();) {
        std::size_t to = from + 1;
        while (to < wanted.size() && wanted[to] == wanted[to - 1] + 1 && to - from < kLongestRun)
            ++to;
        // Neighbouring pages in one read: a system call for a run of them, not for each.
        std::vector<unsigned char> run(std::size_t(to - from) * m_pageSize);
        const sqlite3_int64 at = sqlite3_int64(wanted[from] - 1) * m_pageSize;
        if (m_file->pMethods->xRead(m_file, run.data(), int(run.size()), at) == SQLITE_OK) {
            m_pagesRead += qint64(to - from);
            for (std::size_t i = from; i < to; ++i) {
                m_ahead.emplace(wanted[i], run.data() + (i - from) * m_pageSize);
                m_aheadPages.push_back(wanted[i]);
            }
            m_aheadRuns.push_back(std::move(run));
        }
        from = to;
    }
    return mark;
}

void TablePages::dropAhead(const AheadMark& mark) {
    for (std::size_t i = mark.pages; i < m_aheadPages.size(); ++i)
        m_ahead.erase(m_aheadPages[i]);
    m_aheadPages.resize(mark.pages);
    m_aheadRuns.resize(mark.runs);
}

bool TablePages::leaf(quint32 page, const unsigned char* data, Hash& hash, qint64& pages) {
    hash.add(quint64(page));
    hash.add(data, m_pageSize);
    ++pages;
    const unsigned char* p = data;
    const unsigned char* end = p + m_usable;
    const int h = page == 1 ? 100 : 0;
    const quint32 cells = get2(p + h + 3);
    if (quint32(h) + 8 + 2 * cells > m_usable) return false;
    // A record too long for its page goes on in a chain of overflow pages, which a write may change
    // without touching the leaf (a value overwritten by one of the same length).
    const qint64 u = m_usable;
    const qint64 maxLocal = u - 35;
    const qint64 minLocal = (u - 12) * 32 / 255 - 23;
    for (quint32 i = 0; i < cells; ++i) {
        const quint32 at = get2(p + h + 8 + 2 * i);
        if (at >= m_usable) return false;
        quint64 payload = 0, rowid = 0;
        const int n = varint(p + at, end, payload);
        if (n == 0) return false;
        const int m = varint(p + at + n, end, rowid);
        if (m == 0) return false;
        if (qint64(payload) <= maxLocal) continue;
        const qint64 k = minLocal + (qint64(payload) - minLocal) % (u - 4);
        const qint64 local = k <= maxLocal ? k : minLocal;
        if (at + n + m + local + 4 > m_usable) return false;
        const quint32 overflow = get4(p + at + n + m + local);
        qint64 left = qint64(payload) - local;
        for (quint32 next = overflow; left > 0; left -= u - 4) {
            const unsigned char* chained = this->read(next, true);
            if (!chained) return false;
            hash.add(quint64(next));
            hash.add(chained, m_pageSize);
            ++pages;
            next = get4(chained);
        }
    }
    return true;
}

} // namespace dao::detail
