#pragma once

#include "dao/check/CheckPieces.h"
#include "dao/check/KeyPages.h"
#include "dao/check/TableShape.h"

#include <QString>
#include <QStringList>
#include <limits>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dao::detail {

// The rows of one table checked against its indexes and its NOT NULL columns, in the order of the
// rows and a few at a time, so that a big table is checked in as many short read transactions as
// it takes: every row an index covers must have its own entry in it (found through that index,
// by the key worked out from the row: columns or expressions), an entry of a unique index must be
// the only one with its key, and a NOT NULL column must hold a value. A table with rowids is read
// by ranges of rowids, one without by pages in the order of its primary key. What the rows alone
// cannot tell, that an index holds no entry of no row, is told by counting the entries of each
// index from the pages (PageWalk::count) or by checking each entry (EntryCheck).
class RowCheck {
public:
    using Step = CheckStep;

    // The check of a table of this shape; none (with why) when SQLite would not find an index's
    // entries by a search, or read the rows in their order by searches.
    static std::optional<RowCheck> of(sqlite3* db, const TableShape& shape, QString& why);

    RowCheck(RowCheck&& other) noexcept;
    RowCheck& operator=(RowCheck&&) = delete;
    RowCheck(const RowCheck&) = delete;
    ~RowCheck();

    const QString& table() const { return m_table; }
    // Goes on after the last row checked, while `pieces` lets the piece go on.
    Step run(CheckPieces& pieces);
    // Ends what the piece left running, before the piece's transaction ends.
    void pause();
    const QString& finding() const { return m_finding; }
    // The code SQLite's failing call returned, when a step answered Failed.
    int code() const { return m_code; }
    // Rows checked so far (the ranges done).
    qint64 rowsChecked() const { return m_rowsChecked; }

private:
    explicit RowCheck(sqlite3* db) : m_db(db) {}
    Step failed(int rc, CheckPieces& pieces);
    Step runByKey(CheckPieces& pieces);

    static constexpr qint64 kRangeNs = 8000000; // what a range of rows should take

    sqlite3* m_db;
    QString m_table;
    QStringList m_problems;                             // what the number a faulty row comes with means
    sqlite3_stmt* m_end = nullptr;                      // where a range of so many rows ends
    sqlite3_stmt* m_faults = nullptr;                   // the first faulty row of a range
    std::optional<KeyPages> m_pages;                    // a table without rowids: its rows, tested
    int m_keyColumns = 0;                               // ... by a key of so many columns
    qint64 m_next = std::numeric_limits<qint64>::min(); // the first row not checked yet
    qint64 m_rows = 256;                                // rows of the next range
    qint64 m_rowsChecked = 0;
    bool m_done = false;
    QString m_finding;
    int m_code = 0;
};

} // namespace dao::detail
