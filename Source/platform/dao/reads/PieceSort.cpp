#include "dao/reads/PieceSort.h"

#include "dao/DaoErrors.h"
#include "dao/PreparedStatement.h"
#include "dao/reads/SharedPauses.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <thread>

namespace dao {

namespace {

// The file's change counter, which every commit of a rollback-journal file raises (read from its
// header without a lock: -1 when it cannot be read). A lock met again after it moved is another
// save's, not the one first met held on. It is read through SQLite's own handle of the file: a
// descriptor of our own, once closed, would drop every lock this process holds on the file.
qint64 changeCounter(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return -1;
    unsigned char b[4] = {};
    if (file->pMethods->xRead(file, b, 4, 24) != SQLITE_OK) return -1;
    return (qint64(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

int g_mostKeys = 0;

// SQLite's storage classes as a row's value was read, text and blobs as kept (up to 11 bytes
// within the row's entry, longer ones apart, and text in the form of a date and time as a number);
// Absent for a row not found (gone since the listing was read).
enum Type : quint32 { Absent = 0, Null, Integer, Real, Text, LongText, DateText, Blob, LongBlob };
constexpr int kTypeShift = 28;
constexpr quint32 kSlotMask = (quint32(1) << kTypeShift) - 1;
constexpr quint32 kInlineBytes = 11;
constexpr quint32 kNoSlot = std::numeric_limits<quint32>::max();
constexpr int kDateLength = 19;                    // "yyyy-MM-dd HH:mm:ss"
constexpr size_t kStretch = (size_t(1) << 18) - 1; // work over this many rows goes without painting

// The order of storage classes in an ORDER BY: Null, numbers, text, blobs.
int classOf(Type t) {
    switch (t) {
    case Integer:
    case Real:
        return 1;
    case Text:
    case LongText:
    case DateText:
        return 2;
    case Blob:
    case LongBlob:
        return 3;
    default:
        return 0;
    }
}

// Text in the form the program stores dates in, as the number its digits make: two such texts
// compare as their numbers do.
bool dateNumber(const QByteArray& text, quint64& number) {
    if (text.size() != kDateLength) return false;
    static const char kForm[] = "9999-99-99 99:99:99";
    number = 0;
    for (int i = 0; i < kDateLength; ++i) {
        const char c = text[i];
        if (kForm[i] == '9') {
            if (c < '0' || c > '9') return false;
            number = number * 10 + quint64(c - '0');
        } else if (c != kForm[i]) {
            return false;
        }
    }
    return true;
}

void dateText(quint64 number, char* text) {
    static const char kForm[] = "9999-99-99 99:99:99";
    for (int i = kDateLength - 1; i >= 0; --i) {
        if (kForm[i] == '9') {
            text[i] = char('0' + number % 10);
            number /= 10;
        } else {
            text[i] = kForm[i];
        }
    }
}

// A whole number against a real one by their exact values, as SQLite compares them.
int compareIntReal(qint64 i, double r) {
    if (r < -9223372036854775808.0) return 1;
    if (r >= 9223372036854775808.0) return -1;
    const qint64 y = qint64(r);
    if (i < y) return -1;
    if (i > y) return 1;
    const double s = double(i);
    if (s < r) return -1;
    if (s > r) return 1;
    return 0;
}

int compareBytes(const char* a, quint32 lengthA, const char* b, quint32 lengthB) {
    const int c = std::memcmp(a, b, std::min(lengthA, lengthB));
    if (c != 0) return c;
    return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
}

// Text made so that its bytes compare as the collating sequence compares the text: letters A to Z
// made small (NOCASE; its comparison ends at a Null character that both texts have at one place,
// the longer text then coming last: what follows that character is replaced by the length), or
// the spaces at the end left out (RTRIM).
void collate(QByteArray& text, PieceSort::Collation collation) {
    switch (collation) {
    case PieceSort::Collation::Binary:
        return;
    case PieceSort::Collation::RTrim: {
        qsizetype n = text.size();
        while (n > 0 && text[n - 1] == ' ')
            --n;
        text.truncate(n);
        return;
    }
    case PieceSort::Collation::NoCase: {
        const quint32 length = quint32(text.size());
        char* p = text.data();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (p[i] >= 'A' && p[i] <= 'Z') p[i] = char(p[i] + ('a' - 'A'));
            if (p[i] == '\0') {
                text.truncate(i + 1);
                for (int shift = 24; shift >= 0; shift -= 8)
                    text.append(char((length >> shift) & 0xff));
                return;
            }
        }
        return;
    }
    }
}

} // namespace

struct PieceSort::Entry {
    quint32 head = 0;     // the type (above kTypeShift) and the row's place among the keys
    quint32 data[3] = {}; // the value, or where it is kept
    Type type() const { return Type(head >> kTypeShift); }
    quint32 slot() const { return head & kSlotMask; }
    quint64 word() const {
        quint64 w;
        std::memcpy(&w, data, sizeof w);
        return w;
    }
    void setWord(quint64 w) { std::memcpy(data, &w, sizeof w); }
    const char* bytes() const { return reinterpret_cast<const char*>(data); }
    quint32 inlineLength() const { return quint8(bytes()[kInlineBytes]); }
};

// The values read, one per row, the bytes of longer texts and blobs kept in blocks of their own.
class PieceSort::Values {
public:
    std::vector<Entry> entries;

    // The bytes of a text or blob; a date is written out into `date` (kDateLength bytes).
    const char* bytes(const Entry& e, quint32& length, char* date) const {
        switch (e.type()) {
        case LongText:
        case LongBlob:
            length = e.data[2];
            return m_blocks[size_t(e.word() >> 32)].get() + (e.word() & 0xffffffffu);
        case DateText:
            dateText(e.word(), date);
            length = kDateLength;
            return date;
        default:
            length = e.inlineLength();
            return e.bytes();
        }
    }

    void set(quint32 slot, const PreparedStatement& st, int column, Collation collation) {
        Entry& e = entries[slot];
        e = Entry();
        switch (st.columnType(column)) {
        case SQLITE_INTEGER:
            e.head = (quint32(Integer) << kTypeShift) | slot;
            e.setWord(quint64(st.columnInt(column)));
            return;
        case SQLITE_FLOAT:
            e.head = (quint32(Real) << kTypeShift) | slot;
            e.setWord(std::bit_cast<quint64>(st.columnDouble(column)));
            return;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = st.columnType(column) == SQLITE_TEXT;
            QByteArray value = st.columnText(column);
            if (text) collate(value, collation);
            quint64 date = 0;
            if (text && dateNumber(value, date)) {
                e.head = (quint32(DateText) << kTypeShift) | slot;
                e.setWord(date);
            } else if (quint32(value.size()) <= kInlineBytes) {
                e.head = (quint32(text ? Text : Blob) << kTypeShift) | slot;
                std::memcpy(e.data, value.constData(), size_t(value.size()));
                reinterpret_cast<char*>(e.data)[kInlineBytes] = char(value.size());
            } else {
                e.head = (quint32(text ? LongText : LongBlob) << kTypeShift) | slot;
                e.setWord(keep(value.constData(), quint32(value.size())));
                e.data[2] = quint32(value.size());
            }
            return;
        }
        default:
            e.head = (quint32(Null) << kTypeShift) | slot;
            return;
        }
    }

private:
    static constexpr quint32 kBlockBytes = 1u << 22;

    quint64 keep(const char* data, quint32 length) {
        if (m_blocks.empty() || m_used + length > m_blockSize) {
            m_blockSize = std::max(kBlockBytes, length);
            m_blocks.emplace_back(new char[m_blockSize]);
            m_used = 0;
        }
        std::memcpy(m_blocks.back().get() + m_used, data, length);
        const quint64 at = (quint64(m_blocks.size() - 1) << 32) | m_used;
        m_used += length;
        return at;
    }

    std::vector<std::unique_ptr<char[]>> m_blocks;
    quint32 m_blockSize = 0;
    quint32 m_used = 0;
};

// Whether one row comes before another in the order asked for.
struct PieceSort::Before {
    const Values* values;
    bool descending;
    bool numbersFirst;

    int compareValues(const Entry& a, const Entry& b) const {
        const Type ta = a.type(), tb = b.type();
        const int ca = classOf(ta), cb = classOf(tb);
        if (ca != cb) return ca < cb ? -1 : 1;
        switch (ca) {
        case 0:
            return 0;
        case 1: {
            if (ta == Integer && tb == Integer) {
                const qint64 x = qint64(a.word()), y = qint64(b.word());
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            if (ta == Real && tb == Real) {
                const double x = std::bit_cast<double>(a.word()), y = std::bit_cast<double>(b.word());
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            if (ta == Integer) return compareIntReal(qint64(a.word()), std::bit_cast<double>(b.word()));
            return -compareIntReal(qint64(b.word()), std::bit_cast<double>(a.word()));
        }
        default: {
            if (ta == DateText && tb == DateText)
                return a.word() < b.word() ? -1 : (a.word() > b.word() ? 1 : 0);
            char dateA[kDateLength], dateB[kDateLength];
            quint32 la = 0, lb = 0;
            const char* pa = values->bytes(a, la, dateA);
            const char* pb = values->bytes(b, lb, dateB);
            return compareBytes(pa, la, pb, lb);
        }
        }
    }

    bool operator()(const Entry& a, const Entry& b) const {
        if (numbersFirst) {
            const bool na = classOf(a.type()) == 1, nb = classOf(b.type()) == 1;
            if (na != nb) return na;
        }
        int c = compareValues(a, b);
        if (descending) c = -c;
        if (c != 0) return c < 0;
        return a.slot() < b.slot();
    }
};

PieceSort::PieceSort(Database db, ValuesSql valuesSql, RowPages::KeyValues keyValues)
    : m_db(std::move(db)), m_valuesSql(std::move(valuesSql)), m_keyValues(std::move(keyValues)) {
    if (const auto conn = m_db.connection()) m_patienceMs = conn->lockTimeout();
}

void PieceSort::setMostKeysPerPiece(int keys) {
    g_mostKeys = std::max(0, keys);
}

PieceSort::Collation PieceSort::collationNamed(const QString& name) {
    if (name.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0) return Collation::NoCase;
    if (name.compare(QLatin1String("RTRIM"), Qt::CaseInsensitive) == 0) return Collation::RTrim;
    return Collation::Binary;
}

PieceSort::Collation PieceSort::columnCollation(const Database& db, const QString& table,
                                                const QString& column) {
    const auto conn = db.connection();
    if (!conn) return Collation::Binary;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(conn->handle(), nullptr, table.toUtf8().constData(),
                                      column.toUtf8().constData(), nullptr, &collation, nullptr, nullptr,
                                      nullptr) != SQLITE_OK ||
        !collation)
        return Collation::Binary;
    return collationNamed(QString::fromUtf8(collation));
}

void PieceSort::readValues(const std::vector<qint64>& keys, const Collation collation, Values& values,
                           const std::function<bool()>& tick) {
    const size_t n = keys.size();
    // The keys are read in their own order, so that each piece reads neighbouring rows: through a
    // table over the keys' span when they lie close together (row ids mostly do), else sorted.
    // Work over every key is done in stretches, the windows painting in between.
    qint64 lowest = std::numeric_limits<qint64>::max(), highest = std::numeric_limits<qint64>::min();
    for (size_t i = 0; i < n; ++i) {
        lowest = std::min(lowest, keys[i]);
        highest = std::max(highest, keys[i]);
        if ((i & kStretch) == kStretch && !tick()) return;
    }
    const bool dense = quint64(highest) - quint64(lowest) < 2 * quint64(n) + 1024;
    std::vector<quint32> slotAt;
    std::vector<std::pair<qint64, quint32>> byKey;
    if (dense) {
        const size_t span = size_t(quint64(highest) - quint64(lowest) + 1);
        slotAt.reserve(span);
        while (slotAt.size() < span) {
            slotAt.resize(std::min(span, slotAt.size() + kStretch + 1), kNoSlot);
            if (!tick()) return;
        }
        for (size_t i = 0; i < n; ++i) {
            slotAt[size_t(quint64(keys[i]) - quint64(lowest))] = quint32(i);
            if ((i & kStretch) == kStretch && !tick()) return;
        }
    } else {
        byKey.resize(n);
        for (size_t i = 0; i < n; ++i)
            byKey[i] = {keys[i], quint32(i)};
        std::sort(byKey.begin(), byKey.end());
    }

    // Pieces wait for another program's lock briefly; the sort as long as the connection would when
    // the sort was made.
    detail::SqliteConnection& conn = *m_db.connection();
    const int patienceMs = m_patienceMs;
    const auto restoreWait = qScopeGuard([&conn, patienceMs] { conn.setLockTimeout(patienceMs); });
    const detail::SharedPauses pauses(conn.handle());

    // Rows with neighbouring keys (row ids) are read straight through, a span of keys at a time,
    // when a statement for that is given; else key by key.
    const bool spans = dense && !m_spanSql.isEmpty();
    int paramsPerKey = 1;
    if (m_keyValues && !spans) {
        QVariantList params;
        m_keyValues(keys.front(), params);
        paramsPerKey = std::max<int>(1, int(params.size()));
    }
    // Well within the values a statement may bind.
    const int bindable = spans ? std::numeric_limits<int>::max() : 30000 / paramsPerKey;
    int most = std::min(kMostKeys, bindable);
    if (g_mostKeys > 0) most = std::min(most, g_mostKeys);
    if (m_onePiece) most = int(std::min<size_t>(n, size_t(bindable)));
    int size = m_onePiece ? most : std::min(128, most);

    std::map<int, PreparedStatement> statements;
    std::vector<qint64> pieceKeys;
    std::vector<quint32> pieceSlots;
    QVariantList params;
    size_t next = 0; // where the next piece begins: in the span, or among the sorted keys
    bool waiting = false;
    QElapsedTimer lockMet;
    qint64 counterMet = -1;
    const size_t end = dense ? slotAt.size() : byKey.size();
    while (next < end) {
        pieceKeys.clear();
        pieceSlots.clear();
        size_t after = next;
        for (; after < end && pieceKeys.size() < size_t(size); ++after) {
            if (dense) {
                if (slotAt[after] == kNoSlot) continue;
                pieceKeys.push_back(qint64(quint64(lowest) + after));
                pieceSlots.push_back(slotAt[after]);
            } else {
                pieceKeys.push_back(byKey[after].first);
                pieceSlots.push_back(byKey[after].second);
            }
        }
        if (pieceKeys.empty()) break;
        const int count = spans ? 0 : int(pieceKeys.size());
        params.clear();
        if (spans) {
            params << pieceKeys.front() << pieceKeys.back();
        } else {
            for (const qint64 key : pieceKeys) {
                if (m_keyValues)
                    m_keyValues(key, params);
                else
                    params << key;
            }
        }
        // Beside the program's other reads of the file, a writer one of them saw is let in first;
        // the windows paint meanwhile.
        while (!pauses.enter(kYieldMs))
            if (!tick()) return;
        std::optional<AppError> locked;
        conn.setLockTimeout(kBriefLockWaitMs);
        QElapsedTimer took;
        took.start();
        try {
            const auto leave = qScopeGuard([&pauses] { pauses.leave(); });
            // Preparing may read the file's layout, and so meet another program's lock as a read
            // does: it waits as the piece's read does.
            auto it = statements.find(count);
            if (it == statements.end()) {
                if (statements.size() > 4) statements.clear();
                it =
                    statements.emplace(count, PreparedStatement(m_db, spans ? m_spanSql : m_valuesSql(count)))
                        .first;
            }
            PreparedStatement& st = it->second;
            for (int i = 0; i < params.size(); ++i)
                st.bind(i + 1, params[i]);
            // The statement ends here, and with it the read of the file: others may write until the
            // next piece.
            while (st.step()) {
                // Rows not listed (left out by the listing's conditions, or come since) are passed over.
                const qint64 key = st.columnInt(0);
                if (spans) {
                    const quint64 at = quint64(key) - quint64(lowest);
                    if (key < lowest || at >= slotAt.size() || slotAt[size_t(at)] == kNoSlot) continue;
                    values.set(slotAt[size_t(at)], st, 1, collation);
                    continue;
                }
                const auto at = std::lower_bound(pieceKeys.begin(), pieceKeys.end(), key);
                if (at == pieceKeys.end() || *at != key) continue;
                values.set(pieceSlots[size_t(at - pieceKeys.begin())], st, 1, collation);
            }
        } catch (const AppError& e) {
            if (!err::isLock(e.number())) throw;
            locked = e;
        }
        if (locked) {
            // Only one lock held longer than the connection would wait fails the sort: saves that
            // follow one another closely each hold the file briefly, and the clock begins again
            // at each.
            const qint64 counter = changeCounter(conn.handle());
            if (!waiting || (counter >= 0 && counter != counterMet)) {
                waiting = true;
                lockMet.start();
                counterMet = counter;
            }
            if (lockMet.elapsed() >= patienceMs) throw *locked;
            // The same piece again a little later; the windows paint meanwhile.
            ++m_figures.lockWaits;
            if (!tick()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const qint64 ms = took.elapsed();
        waiting = false;
        ++m_figures.pieces;
        m_figures.longestPieceMs = std::max(m_figures.longestPieceMs, ms);
        next = after;
        // Each piece as long as the time of the one before allows.
        if (ms < kPieceMs / 3 && size < most) size = std::min(most, size * 2);
        if (ms > kPieceMs && size > 16 && !m_onePiece) size /= 2;
        if (!tick()) return;
    }
}

bool PieceSort::sort(const std::vector<qint64>& keys, const Order& how, std::vector<quint32>& order,
                     const Progress& progress) {
    static_assert(sizeof(Entry) == 16);
    order.clear();
    m_figures = {};
    if (keys.empty()) return true;
    if (keys.size() > size_t(kSlotMask) + 1)
        throw AppError(err::Engine, QStringLiteral("PieceSort"), QStringLiteral("Too many rows to sort."));
    QElapsedTimer clock, sinceYield;
    clock.start();
    sinceYield.start();
    bool stopped = false;
    auto tick = [&]() -> bool {
        if (stopped) return false;
        if (!progress || sinceYield.elapsed() < kYieldMs) return true;
        stopped = !progress();
        sinceYield.restart();
        return !stopped;
    };
    // The windows are told at once.
    if (progress && !progress()) return false;
    sinceYield.restart();

    Values values;
    std::vector<Entry>& entries = values.entries;
    entries.reserve(keys.size());
    while (entries.size() < keys.size()) {
        entries.resize(std::min(keys.size(), entries.size() + kStretch + 1));
        if (!tick()) return false;
    }
    readValues(keys, how.collation, values, tick);
    m_figures.readMs = clock.elapsed();
    if (stopped) return false;
    clock.restart();

    // Rows gone since the listing was read are left out.
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type() != Absent) entries[kept++] = entries[i];
        if ((i & kStretch) == kStretch && !tick()) return false;
    }
    entries.resize(kept);
    const Before before{&values, how.descending, how.numbersFirst};
    // In runs short enough for the windows to paint between them, then the runs merged.
    constexpr size_t kRun = size_t(1) << 15;
    const size_t m = entries.size();
    for (size_t begin = 0; begin < m; begin += kRun) {
        std::sort(entries.begin() + std::ptrdiff_t(begin),
                  entries.begin() + std::ptrdiff_t(std::min(m, begin + kRun)), before);
        if (!tick()) return false;
    }
    order.reserve(m);
    struct Run {
        size_t at, end;
    };
    std::vector<Run> runs;
    for (size_t begin = 0; begin < m; begin += kRun)
        runs.push_back({begin, std::min(m, begin + kRun)});
    auto later = [&](size_t a, size_t b) { return before(entries[runs[b].at], entries[runs[a].at]); };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heads(later);
    for (size_t r = 0; r < runs.size(); ++r)
        heads.push(r);
    while (!heads.empty()) {
        const size_t r = heads.top();
        heads.pop();
        order.push_back(entries[runs[r].at].slot());
        if (++runs[r].at < runs[r].end) heads.push(r);
        if ((order.size() & 4095) == 0) {
            if (!tick()) {
                order.clear();
                return false;
            }
        }
    }
    m_figures.sortMs = clock.elapsed();
    return true;
}

} // namespace dao
