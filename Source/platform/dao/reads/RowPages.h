#pragma once

#include "AppError.h"
#include "dao/Database.h"
#include "dao/reads/SharedPauses.h"

#include <QList>
#include <QVariant>
#include <functional>
#include <unordered_map>
#include <vector>

namespace dao {

// The cells of a long listing whose rows are known by their keys alone: a row's cells are read
// from the database a page of rows at a time, only when asked for, and only the pages used last
// are kept. No statement stays open between calls, so a listing never holds a lock on the file.
// Beside the program's other reads of the file, a page's read waits for a writer one of them saw
// (SharedPauses), as long as the connection waits for a lock; one that waits longer is held back
// as by a lock.
class RowPages {
public:
    // The statement that reads the rows of this many keys (bound in order): the key in column 0,
    // the cells after it.
    using CellsSql = std::function<QString(int keyCount)>;
    // The values the statement binds for one key, when they are not the key alone (TableRowKey).
    using KeyValues = std::function<void(qint64 key, QVariantList& params)>;
    // Told of a page that could not be read (its rows stay empty): once, until the next listing.
    using FailureHandler = std::function<void(const AppError&)>;

    static constexpr int kPageRows = 128;
    static constexpr size_t kPagesKept = 64;

    explicit RowPages(FailureHandler onFailure = {}) : m_onFailure(std::move(onFailure)) {}

    // Told of a page that met another user's lock, when a handler is set: its rows stay empty, no
    // failure is told for it, and it is read again once dropLocked() has been called.
    using LockHandler = std::function<void()>;
    void setLockHandler(LockHandler onLock) { m_onLock = std::move(onLock); }
    void dropLocked() const;
    // Whether the row at this place has been read (false while its page is held back by a lock).
    bool isRead(long position) const;

    // A new listing: where its cells are read from and how many a row has. Nothing is kept.
    void setSource(const Database& db, CellsSql cellsSql, int columns, KeyValues keyValues = {});
    void clear(); // no source

    // Forgets what was read (the keys were reordered). restart also tells the next failure again.
    void dropPages();
    void restart();

    // The cells of the row at this place of the keys; nullptr when the place is outside them.
    // A row deleted since the keys were read has empty cells.
    const QList<QVariant>* row(const std::vector<qint64>& keys, long position) const;

private:
    struct Page {
        std::vector<QList<QVariant>> rows;
        quint64 lastUse = 0;
        bool locked = false;
    };
    void load(const std::vector<qint64>& keys, long index, Page& page) const;

    FailureHandler m_onFailure;
    LockHandler m_onLock;
    Database m_db;
    detail::SharedPauses m_pauses;
    CellsSql m_cellsSql;
    KeyValues m_keyValues;
    int m_columns = 0;
    mutable std::unordered_map<long, Page> m_pages;
    mutable quint64 m_clock = 0;
    mutable bool m_failureTold = false;
};

} // namespace dao
