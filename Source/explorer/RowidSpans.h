#pragma once

#include "dao/Database.h"

#include <QString>
#include <functional>

// Walks the rowids of a table from the lowest to the highest in spans, the statements of a piece for
// each, so that no statement holds the file for long whatever the table's size. Each span is as long
// as the time of the one before allows, and a statement that runs on past a small part of another
// user's wait for the file is cut (SQLite's progress handler, on the walking thread only), the span
// then walked again, shorter: spans sized on rows that a cheap test leaves out may meet rows that
// each cost a join, and a span sized by its time alone could then hold the file for seconds. Each
// span is one piece among the program's other reads of the file (dao::detail::SharedPauses), so that
// a writer one of them saw gets in first.
class RowidSpans {
public:
    // A span's work, from one rowid to another; `done` is the share of the rowids walked once the
    // span is. False stops the walk.
    using Piece = std::function<bool(qint64 from, qint64 to, double done)>;

    RowidSpans(dao::Database db, QString table);

    // Called between two spans, with no statement open, every few tens of milliseconds at least;
    // false stops the walk.
    void setBetween(std::function<bool()> between) { m_between = std::move(between); }
    // A span that meets another program's lock is walked again after `between`, for as long as
    // `patienceMs` from the first lock met since a span last got through; without (-1), the lock is
    // the caller's at once.
    void setLockPatience(int patienceMs) { m_patienceMs = patienceMs; }

    // Walks every span, or from where a walk that was stopped or failed left off. False when
    // stopped; raises what the pieces raise (a lock held longer than the patience, a failure).
    bool walk(const Piece& piece);
    // Told by a piece whose statement reads the span in the order of its row ids: every row up to
    // this one is done with, so that a statement cut after it goes on from the next.
    void reached(qint64 rowid) { m_reached = rowid; }
    bool finished() const { return m_known && m_from > m_highest; }

    // The time a span is sized to, and when its statement is cut (fewer rowids than the least are
    // never cut).
    static constexpr qint64 kPieceMs = 30;
    static constexpr qint64 kLongestMs = 60;
    static constexpr qint64 kLeastSpan = 64;

private:
    dao::Database m_db;
    QString m_table;
    std::function<bool()> m_between;
    int m_patienceMs = -1;
    bool m_known = false; // the table's lowest and highest rowid have been read
    qint64 m_lowest = 0, m_highest = -1, m_from = 0;
    qint64 m_reached = 0; // the last rowid a piece under way has done with
    qint64 m_span = 16384;
};

// A walk as above, without anything between the spans.
void forEachRowidSpan(const dao::Database& db, const QString& table, const RowidSpans::Piece& piece);

// For tests: spans of no more than `rowids` row ids (0: as their time allows), so that a small
// table is walked in many spans.
void setMostRowidsPerSpan(qint64 rowids);
