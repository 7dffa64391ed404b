/*
 * Keeps the cells of a long listing in pages of kPageRows rows, read only when a row of them is
 * asked for. row() finds the page of a position, or reads it with load() after making room, and
 * marks when it was last used. load() binds the page's keys in order to the cells statement and
 * puts each returned row at its key's place. A page whose read met a lock is left blank and marked
 * locked, so that dropLocked() lets it be read again. setSource() must come before rows can hold
 * cells.
 */
#include "dao/reads/RowPages.h"

#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"

#include <algorithm>

namespace dao {

void RowPages::setSource(const Database& db, CellsSql cellsSql, int columns, KeyValues keyValues) {
    m_db = db;
    m_pauses = db.connection() ? detail::SharedPauses(db.connection()->handle()) : detail::SharedPauses();
    m_cellsSql = std::move(cellsSql);
    m_keyValues = std::move(keyValues);
    m_columns = columns;
    m_pages.clear();
    // A new source may tell its first failure again.
    m_failureTold = false;
}

void RowPages::clear() {
    m_db = Database();
    m_pauses = detail::SharedPauses();
    m_cellsSql = nullptr;
    m_keyValues = nullptr;
    m_columns = 0;
    m_pages.clear();
}

void RowPages::dropPages() {
    m_pages.clear();
}

void RowPages::restart() {
    m_pages.clear();
    m_failureTold = false;
}

void RowPages::load(const std::vector<qint64>& keys, long index, Page& page) const {
    const long first = index * kPageRows;
    // The last page may be shorter: were kPageRows 4 and there were 10 keys, page 2 would cover
    // positions 8 and 9 only.
    const long last = std::min(long(keys.size()), first + kPageRows);
    // Every row starts blank, so a key the statement does not return shows empty cells.
    page.rows.assign(size_t(last - first), QList<QVariant>(m_columns));
    if (first >= last || m_columns == 0 || !m_cellsSql) return;

    QVariantList params;
    std::unordered_map<qint64, long> place;
    for (long p = first; p < last; ++p) {
        if (m_keyValues)
            m_keyValues(keys[size_t(p)], params);
        else
            params << keys[size_t(p)];
        place[keys[size_t(p)]] = p - first;
    }
    try {
        // The piece is entered with the connection's lock timeout, or 0 without a connection.
        const detail::SharedPauses::Piece piece(m_pauses,
                                                m_db.connection() ? m_db.connection()->lockTimeout() : 0);
        if (!piece.entered())
            throw AppError(err::ReadLock, QStringLiteral("RowPages"),
                           QStringLiteral("The survey database is locked by another user or program."));
        m_db.ForEachRow(m_cellsSql(int(last - first)), params, [&](const RowReader& r) {
            const auto at = place.find(r.integer(0));
            // Rows whose key is not on this page are passed over.
            if (at == place.end()) return true;
            QList<QVariant>& cells = page.rows[size_t(at->second)];
            for (int c = 0; c < m_columns; ++c)
                cells[c] = r.value(c + 1);
            return true;
        });
    } catch (const AppError& e) {
        // No row of the page shows part of what was read before the failure.
        page.rows.assign(page.rows.size(), QList<QVariant>(m_columns));
        // The page stays blank and is marked locked, so isRead() is false for it, and the failure
        // is not told.
        if (m_onLock && err::isLock(e.number())) {
            page.locked = true;
            m_onLock();
            return;
        }
        // Any other failure is told once, until restart() or setSource().
        if (!m_failureTold) {
            m_failureTold = true;
            if (m_onFailure) m_onFailure(e);
        }
    }
}

void RowPages::dropLocked() const {
    for (auto it = m_pages.begin(); it != m_pages.end();)
        it = it->second.locked ? m_pages.erase(it) : std::next(it);
}

bool RowPages::isRead(long position) const {
    const auto it = m_pages.find(position / kPageRows);
    return it != m_pages.end() && !it->second.locked;
}

const QList<QVariant>* RowPages::row(const std::vector<qint64>& keys, long position) const {
    if (position < 0 || position >= long(keys.size())) return nullptr;
    const long index = position / kPageRows;
    auto it = m_pages.find(index);
    if (it == m_pages.end()) {
        // When kPagesKept pages are held, the one with the oldest lastUse is dropped first.
        if (m_pages.size() >= kPagesKept) {
            const auto oldest =
                std::min_element(m_pages.begin(), m_pages.end(), [](const auto& a, const auto& b) {
                    return a.second.lastUse < b.second.lastUse;
                });
            m_pages.erase(oldest);
        }
        it = m_pages.emplace(index, Page()).first;
        load(keys, index, it->second);
    }
    // m_clock rises on every call, which ranks the pages by their last use.
    it->second.lastUse = ++m_clock;
    return &it->second.rows[size_t(position - index * kPageRows)];
}

} // namespace dao
