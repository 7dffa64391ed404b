#pragma once

#include "dao/check/TableShape.h"

#include <QString>
#include <map>
#include <set>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace dao::detail {

// One b-tree of a table (an index, or the rows of a table without rowids) read in its own order, a
// page of entries at a time, each page searched for from the last entry read: so each page can be
// read in a read transaction of its own, with other programs' saves between them, and begins right
// after that entry in the b-tree as it is then. SQLite reads what the b-tree holds (an index's
// keys as stored, not worked out again from the rows).
//
// A page may take several statements: after an entry whose key is (a, b, c) come the entries with
// (a, b) and a later c, then those with a and a later b, then those with a later a, each a search
// SQLite makes on its own (keys with NULLs, collations and directions of their own included).
class KeyPages {
public:
    // The entries of `from` (the table as x, with INDEXED BY when it is an index) among `where` (the
    // rows a partial index covers), in `order` (the b-tree's columns, named c1, c2, ... in e); each
    // row read has those columns and then `outer` (SQL over e: the columns of `inner`, SQL over x
    // selected with the key, and the key itself).
    KeyPages(sqlite3* db, QString from, QString where, std::vector<TableShape::Key> order, QString inner,
             QString outer);
    // The b-tree's first so many columns hold no two entries with one value (a unique index, whose
    // entries SQLite finds by those columns alone).
    void setUnique(int columns) { m_unique = columns; }
    ~KeyPages();
    KeyPages(KeyPages&& other) noexcept;
    KeyPages& operator=(KeyPages&&) = delete;
    KeyPages(const KeyPages&) = delete;
    KeyPages& operator=(const KeyPages&) = delete;

    // Prepares every statement a page may take; false when one cannot be, or SQLite would not read
    // the b-tree named `tree` (as its plans name it) by a search in its own order: why says what.
    bool prepare(const QString& tree, QString& why);

    // Begins a page of at most `rows` entries after the last one read.
    void beginPage(qint64 rows);
    // The next entry of the page: SQLITE_ROW (row() holds it), SQLITE_DONE at the end of the page
    // (atEnd() tells whether the b-tree ended), or the code of the failing step.
    int next();
    sqlite3_stmt* row() const { return m_current; }
    bool atEnd() const { return m_atEnd; }
    // Ends what the page left running, before its read transaction ends.
    void pause();
    int columns() const { return int(m_order.size()); }
    const TableShape::Key& column(int j) const { return m_order.at(std::size_t(j)); }
    // The statement of a page's first entries, for a look at SQLite's plan of it.
    QByteArray firstSql() const { return sql(0, 'a'); }
    // When next() answered SQLITE_CORRUPT: the column of the last entry read (counted from 1) that
    // holds a NULL though it is declared to hold none; 0 otherwise.
    int nullWhereNone() const { return m_nullWhereNone; }

    // Whether SQLite's plan of `sql` reads `alias` through `tree` (empty: the table's own b-tree),
    // searching it by at least `terms` of its columns (0: in order, searched or not), and never sorts
    // (unless `sortOfStored`: it sorts only by values as the b-tree stores them).
    static bool searches(sqlite3* db, const QByteArray& sql, const QString& alias, const QString& tree,
                         int terms, QString& why, bool sortOfStored = false);

    // Whether SQLite's plan of `sql` reads `alias` from `tree` alone, never from the table's rows.
    static bool covers(sqlite3* db, const QByteArray& sql, const QString& alias, const QString& tree);

private:
    // A statement: the entries after the last one's first `level` - 1 columns, by column `level` (0:
    // from the first entry); `variant` 'a' after its value, 'n' not NULL (after a NULL), 'm' and 't'
    // the same for an expression as two ranges (numbers; text and blobs), 'z' NULL (after every value
    // of a descending column).
    QByteArray sql(int level, char variant) const;
    // The statements, in order, that read what follows the last entry's NULL, or value, in column
    // `level`, among the entries that share its columns before.
    std::vector<char> afterNull(int level) const;
    std::vector<char> afterValue(int level) const;
    sqlite3_stmt* statement(int level, char variant) const;
    void clearFrom();

    sqlite3* m_db;
    QString m_from;
    QString m_where;
    std::vector<TableShape::Key> m_order;
    QString m_inner;
    QString m_outer;
    std::map<std::pair<int, char>, sqlite3_stmt*> m_statements;
    int m_unique = 0;

    std::vector<sqlite3_value*> m_last;       // the key of the last entry read
    std::vector<sqlite3_value*> m_from0;      // ... as it was when the page began
    std::vector<std::pair<int, char>> m_plan; // the statements of the page, in order
    std::size_t m_next = 0;                   // the next of them
    sqlite3_stmt* m_current = nullptr;
    qint64 m_left = 0;
    bool m_begun = false; // an entry has been read
    bool m_atEnd = false;
    int m_nullWhereNone = 0;
    std::set<int> m_nullsAsRanges; // the columns whose values after NULL are read as two ranges
};

} // namespace dao::detail
