#include "RowidSpans.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>

namespace {
std::atomic<qint64> g_mostRowids{0};
} // namespace

void setMostRowidsPerSpan(qint64 rowids) {
    g_mostRowids = rowids;
}

void forEachRowidSpan(const dao::Database& db, const QString& table,
                      const std::function<bool(qint64 from, qint64 to, double done)>& piece) {
    // A small part of another user's 2 s wait for the file.
    constexpr qint64 kPieceMs = 30;
    qint64 lowest = 0, highest = -1;
    // Each end on its own: SQLite finds one at once, but reads the whole table for the two together.
    db.ForEachRow(
        QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)").arg(table), {},
        [&](const dao::RowReader& r) {
            lowest = r.integer(0);
            highest = r.isNull(1) ? lowest - 1 : r.integer(1);
            return false;
        });
    qint64 span = 16384;
    for (qint64 from = lowest; from <= highest;) {
        qint64 rowids = std::min(span, highest - from + 1);
        if (const qint64 most = g_mostRowids.load(); most > 0) rowids = std::min(rowids, most);
        const qint64 to = from + rowids - 1;
        QElapsedTimer clock;
        clock.start();
        if (!piece(from, to, double(to - lowest + 1) / double(highest - lowest + 1))) return;
        const qint64 took = clock.elapsed();
        if (took < kPieceMs / 3 && span < (qint64(1) << 24)) span *= 2;
        if (took > kPieceMs && span > 1024) span /= 2;
        from = to + 1;
    }
}
