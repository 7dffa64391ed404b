#pragma once

#include <QString>
#include <QStringList>
#include <limits>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dao::detail {

class CheckPieces;

// The rows of one table checked against its indexes and its NOT NULL columns, in rowid order and
// a few at a time, so that a big table is checked in as many short read transactions as it takes:
// every row must have its own entry in each index (found through that index), an entry of a
// unique index must be the only one with its key, and a NOT NULL column must hold a value. What
// the rows alone cannot tell, the number of entries of each index, is counted from the pages
// (PageWalk::count).
class RowCheck {
public:
    struct Index {
        QString name;
        bool unique = false;
    };
    enum class Step { Done, Paused, Damaged, Failed };

    // What the check needs of the table, read in the caller's read transaction. None for a table
    // the rows cannot check on their own (one without rowids, or with an index over an expression
    // or over part of the rows), or whose layout could not be read: SQLite's own check takes
    // those whole.
    static std::optional<RowCheck> of(sqlite3* db, const QString& table);

    RowCheck(RowCheck&& other) noexcept;
    RowCheck& operator=(RowCheck&&) = delete;
    RowCheck(const RowCheck&) = delete;
    ~RowCheck();

    const QString& table() const { return m_table; }
    const std::vector<Index>& indexes() const { return m_indexes; }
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
    explicit RowCheck(sqlite3* db);
    Step failed(int rc, CheckPieces& pieces);

    static constexpr qint64 kRangeNs = 8000000; // what a range of rows should take

    sqlite3* m_db;
    QString m_table;
    std::vector<Index> m_indexes;
    QStringList m_problems;                             // what the number a faulty row comes with means
    sqlite3_stmt* m_end = nullptr;                      // where a range of so many rows ends
    sqlite3_stmt* m_faults = nullptr;                   // the first faulty row of a range
    qint64 m_next = std::numeric_limits<qint64>::min(); // the first row not checked yet
    qint64 m_rows = 256;                                // rows of the next range
    qint64 m_rowsChecked = 0;
    bool m_done = false;
    QString m_finding;
    int m_code = 0;
};

} // namespace dao::detail
