#pragma once

#include "dao/check/CheckPieces.h"
#include "dao/check/KeyPages.h"
#include "dao/check/TableShape.h"

#include <QString>
#include <optional>
#include <vector>

struct sqlite3;

namespace dao::detail {

// The entries of one index checked against the rows they stand for, in the index's order and a
// page at a time: each entry's row must exist, be one that the index covers, and have the entry's
// key, and no two entries read one after the other may stand for one row. With the rows' own
// check (every row the index covers has its entry, RowCheck) the index then holds one entry for
// each such row and no other. Counting the entries and the rows tells the same only when both are
// counted in one state of the file, which another program that saves every moment never leaves
// long enough on a big table; and the rows an index over part of them covers cannot be counted
// from the pages at all.
class EntryCheck {
public:
    using Step = CheckStep;

    // The check of `shape`'s index number `index`; none (with why) when SQLite would not read the
    // index in its order by searches, or the rows by their names.
    static std::optional<EntryCheck> of(sqlite3* db, const TableShape& shape, std::size_t index,
                                        QString& why);

    const QString& index() const { return m_index; }
    // Goes on after the last entry checked, while `pieces` lets the piece go on.
    Step run(CheckPieces& pieces);
    // Ends what the piece left running, before the piece's transaction ends.
    void pause() { m_pages.pause(); }
    const QString& finding() const { return m_finding; }
    // The code SQLite's failing call returned, when a step answered Failed.
    int code() const { return m_code; }
    qint64 entriesChecked() const { return m_checked; }
    // Whether the check reads every entry the index holds; else an entry whose row is gone is passed
    // over, and the entries must be counted against the rows the index covers as well.
    bool seesEveryEntry() const { return m_seesEveryEntry; }

private:
    EntryCheck(sqlite3* db, KeyPages pages) : m_db(db), m_pages(std::move(pages)) {}
    Step failed(int rc, CheckPieces& pieces);

    static constexpr qint64 kPageNs = 8000000; // what a page of entries should take

    sqlite3* m_db;
    KeyPages m_pages;
    QString m_table;
    QString m_index;
    bool m_byRowid = false; // entries end with the rowid (else with a primary key)
    bool m_seesEveryEntry = true;
    std::vector<int> m_rowName; // the columns of an entry that name its row
    qint64 m_rows = 256;        // entries of the next page
    qint64 m_checked = 0;
    bool m_done = false;
    QString m_finding;
    int m_code = 0;
};

} // namespace dao::detail
