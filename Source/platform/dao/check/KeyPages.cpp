/*
 * Reads the entries of one table or index tree in key order, one page of at most a given number of
 * entries at a time, each page starting again just after the last entry read instead of keeping a
 * statement open between pages. prepare() makes one statement per level and variant and checks
 * each against SQLite's query plan. Level L holds the first L-1 key columns to the last entry's
 * values and asks for what follows it in column L; level 0 reads from the start. beginPage() turns
 * the last entry into a plan of such statements, deepest level first, and next() steps through
 * them until the page is full or the tree ends. The values bound to the statements are copies that
 * the object owns.
 */
#include "dao/check/KeyPages.h"

#include <sqlite3.h>

namespace dao::detail {

// m_last starts with one null pointer per key column; it is read only once m_begun is set, after a
// first row.
KeyPages::KeyPages(sqlite3* db, QString from, QString where, std::vector<TableShape::Key> order,
                   QString inner, QString outer)
    : m_db(db), m_from(std::move(from)), m_where(std::move(where)), m_order(std::move(order)),
      m_inner(std::move(inner)), m_outer(std::move(outer)), m_last(m_order.size(), nullptr) {}

KeyPages::KeyPages(KeyPages&& other) noexcept
    : m_db(other.m_db), m_from(std::move(other.m_from)), m_where(std::move(other.m_where)),
      m_order(std::move(other.m_order)), m_inner(std::move(other.m_inner)), m_outer(std::move(other.m_outer)),
      m_statements(std::move(other.m_statements)), m_unique(other.m_unique), m_last(std::move(other.m_last)),
      m_from0(std::move(other.m_from0)), m_plan(std::move(other.m_plan)), m_next(other.m_next),
      m_current(other.m_current), m_left(other.m_left), m_begun(other.m_begun), m_atEnd(other.m_atEnd),
      m_nullWhereNone(other.m_nullWhereNone), m_nullsAsRanges(std::move(other.m_nullsAsRanges)) {
    // The moved-from object still runs its destructor, so these are taken from it here: each
    // statement is finalized and each value freed once, by this object.
    other.m_statements.clear();
    other.m_last.clear();
    other.m_from0.clear();
    other.m_current = nullptr;
}

// Finalizes every prepared statement and frees the owned copies of the last entry and of the
// page's start.
KeyPages::~KeyPages() {
    for (auto& [key, st] : m_statements)
        sqlite3_finalize(st);
    for (sqlite3_value* v : m_last)
        sqlite3_value_free(v);
    clearFrom();
}

// Frees the copies that beginPage() made of the last entry; each page makes new ones.
void KeyPages::clearFrom() {
    for (sqlite3_value* v : m_from0)
        sqlite3_value_free(v);
    m_from0.clear();
}

// Builds the statement for one level and variant. An inner select takes the key expressions as
// c1..cn plus m_inner, filtered by m_where, by the equal columns and by the level's condition,
// ordered and limited by :rows. An outer select of e.c1..cn plus m_outer wraps it. Example: for
// ascending key (a, b), level 2 with 'a' gives "(a) IS ?1 COLLATE … AND (b) > ?2 COLLATE …",
// ordered by b.
QByteArray KeyPages::sql(int level, char variant) const {
    const int n = int(m_order.size());
    const auto key = [this](int j) { return QLatin1Char('(') + m_order[j].sql + QLatin1Char(')'); };
    QStringList selected, conditions, order;
    for (int j = 0; j < n; ++j)
        selected << key(j) + QStringLiteral(" AS c") + QString::number(j + 1);
    if (!m_inner.isEmpty()) selected << m_inner;
    if (!m_where.isEmpty()) conditions << QLatin1Char('(') + m_where + QLatin1Char(')');
    // The columns before the level's own equal the last entry's values; IS rather than = lets a
    // NULL there match.
    for (int j = 0; j + 1 < level; ++j)
        conditions << key(j) + QStringLiteral(" IS ?%1 COLLATE %2").arg(j + 1).arg(m_order[j].collation);
    if (level > 0) {
        const TableShape::Key& k = m_order[level - 1];
        const QString c = QStringLiteral(" COLLATE ") + k.collation;
        // 'a' asks for values strictly past the bound one in the column's order: '>' when
        // ascending, '<' when descending.
        if (variant == 'a')
            conditions << key(level - 1) +
                              QStringLiteral(" %1 ?%2")
                                  .arg(k.descending ? QLatin1Char('<') : QLatin1Char('>'))
                                  .arg(level) +
                              c;
        else if (variant == 'n')
            conditions << key(level - 1) + QStringLiteral(" IS NOT NULL");
        else if (variant == 'z')
            conditions << key(level - 1) + QStringLiteral(" IS NULL");
        // The values after NULL as two ranges: the numbers (from minus infinity up to the first text)
        // and the text and blobs. A column or expression of text affinity makes the bounds text, and
        // holds only text and blobs: the first range is then empty.
        else if (variant == 'm')
            conditions << key(level - 1) + QStringLiteral(" >= -1e999") + c
                       << key(level - 1) + QStringLiteral(" < ''") + c;
        else
            conditions << key(level - 1) + QStringLiteral(" >= ''") + c;
    }
    // The columns a page is searched by are one value each; SQLite sorts rather than trust a column of
    // an expression held to one value to be in order.
    const int first = level == 0 ? 0 : (variant == 'z' ? level : level - 1);
    // With 'z' the level's column is NULL throughout, so ordering starts at the next column.
    // Example: for key (a, b, c) at level 2, 'a' orders by b, c and 'z' orders by c alone.
    for (int j = first; j < n; ++j)
        order << key(j) + QStringLiteral(" COLLATE ") + m_order[j].collation +
                     (m_order[j].descending ? QStringLiteral(" DESC") : QString());
    // The key columns come first in the outer select, in key order; next() keeps them as the last
    // entry.
    QStringList keys;
    for (int j = 0; j < n; ++j)
        keys << QStringLiteral("e.c") + QString::number(j + 1);
    if (!m_outer.isEmpty()) keys << m_outer;
    QString inner =
        QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_from;
    if (!conditions.isEmpty()) inner += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!order.isEmpty()) inner += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    // next() binds :rows to what the page still has room for, so a page spread over several
    // statements never reads more than was asked.
    inner += QStringLiteral(" LIMIT :rows");
    return (QStringLiteral("SELECT ") + keys.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + inner +
            QStringLiteral(") AS e"))
        .toUtf8();
}

// Null when prepare() did not make that statement.
sqlite3_stmt* KeyPages::statement(int level, char variant) const {
    const auto it = m_statements.find({level, variant});
    return it == m_statements.end() ? nullptr : it->second;
}

// The variants that read what follows a NULL at this level: none for a descending column, 'm' and
// 't' when the column cannot be searched for IS NOT NULL, otherwise 'n'.
std::vector<char> KeyPages::afterNull(int level) const {
    // NULL comes first in an ascending column, last in a descending one.
    if (m_order[level - 1].descending) return {};
    return m_nullsAsRanges.count(level) ? std::vector<char>{'m', 't'} : std::vector<char>{'n'};
}

// After a value come the values past it, and then, in a descending column that may hold NULL, the
// NULLs, which sort last there.
std::vector<char> KeyPages::afterValue(int level) const {
    const TableShape::Key& k = m_order[level - 1];
    if (k.descending && k.nullable) return {'a', 'z'};
    return {'a'};
}

// Returns false, with why, at the first required statement that SQLite cannot prepare or would not
// read by searching `tree` in order. Statements already made stay in the map and are finalized by
// the destructor.
bool KeyPages::prepare(const QString& tree, QString& why) {
    const int n = int(m_order.size());
    // The statements every page may take: a column that holds no NULL needs none for what comes after
    // one (an entry with a NULL there is damage, see beginPage).
    const auto add = [&](int level, char variant, bool tryOnly) {
        const QByteArray text = sql(level, variant);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
            if (!tryOnly) why = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(st);
            return false;
        }
        // SQLite finds the entries of a unique index with a key by the key alone, and then sorts
        // the few it finds by what ends them (as they are stored, so in their own order).
        const bool keyHeld = m_unique > 0 && level > m_unique;
        QString whyNot;
        if (!searches(m_db, text, QStringLiteral("x"), tree, keyHeld ? m_unique : level, whyNot, keyHeld)) {
            if (!tryOnly) why = whyNot;
            sqlite3_finalize(st);
            return false;
        }
        m_statements[{level, variant}] = st;
        return true;
    };
    // Level 0 reads the tree from its first entry.
    if (!add(0, 'a', false)) return false;
    for (int level = 1; level <= n; ++level) {
        for (const char variant : afterValue(level))
            if (!add(level, variant, false)) return false;
        if (!m_order[level - 1].nullable) continue;
        // SQLite searches a column's index for "IS NOT NULL" only under the column's own collation, and
        // an expression's never: the values after NULL are then read as two ranges.
        if (!m_order[level - 1].descending && !add(level, 'n', true)) m_nullsAsRanges.insert(level);
        // The count check keeps an 'n' that was already made from being prepared twice.
        for (const char variant : afterNull(level))
            if (!m_statements.count({level, variant}) && !add(level, variant, false)) return false;
    }
    return true;
}

// Reads SQLite's query plan for sql. The rows for `alias` must search or scan `tree` (with an
// empty name, the table itself rather than an index). When terms is above 0, they must search it
// by at least that many terms. Any temporary sort fails the check unless sortOfStored is set.
// Example: "SEARCH x USING INDEX i (a=? AND b>?)" counts 2 terms, which is enough for terms up to
// 2.
bool KeyPages::searches(sqlite3* db, const QByteArray& sql, const QString& alias, const QString& tree,
                        int terms, QString& why, bool sortOfStored) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).constData(), -1, &st, nullptr) != SQLITE_OK) {
        why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return false;
    }
    bool found = false;
    bool right = true;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Column 3 of an EXPLAIN QUERY PLAN row is its detail text.
        const QString detail = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        if (detail.contains(QLatin1String("TEMP B-TREE")) && !sortOfStored) {
            why = QStringLiteral("SQLite would sort: ") + detail;
            right = false;
            continue;
        }
        const bool search = detail.startsWith(QStringLiteral("SEARCH ") + alias + QLatin1Char(' '));
        const bool scan = detail.startsWith(QStringLiteral("SCAN ") + alias + QLatin1Char(' ')) ||
                          detail == QStringLiteral("SCAN ") + alias;
        if (!search && !scan) continue;
        found = true;
        const bool onTree =
            tree.isEmpty()
                ? (!detail.contains(QLatin1String(" INDEX ")))
                : (detail.contains(QStringLiteral("USING INDEX ") + tree + QLatin1Char(' ')) ||
                   detail.contains(QStringLiteral("USING COVERING INDEX ") + tree + QLatin1Char(' ')) ||
                   detail.endsWith(QStringLiteral(" INDEX ") + tree));
        int count = 0;
        const qsizetype open = detail.indexOf(QLatin1Char('('));
        if (search && open >= 0 && detail.endsWith(QLatin1Char(')')))
            count = int(detail.mid(open + 1, detail.size() - open - 2).split(QStringLiteral(" AND ")).size());
        if (!onTree || (terms > 0 && (!search || count < terms))) {
            why = QStringLiteral("SQLite would not search %1 so: %2").arg(tree, detail);
            right = false;
        }
    }
    sqlite3_finalize(st);
    // A plan that never names alias fails as well.
    if (!found && right) why = QStringLiteral("SQLite would not read %1").arg(tree);
    return found && right;
}

// True when a plan row for alias reads tree as a covering index; also false when sql cannot be
// prepared.
bool KeyPages::covers(sqlite3* db, const QByteArray& sql, const QString& alias, const QString& tree) {
    sqlite3_stmt* st = nullptr;
    bool covering = false;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString detail =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
            if ((detail.startsWith(QStringLiteral("SEARCH ") + alias + QLatin1Char(' ')) ||
                 detail.startsWith(QStringLiteral("SCAN ") + alias + QLatin1Char(' '))) &&
                (detail.contains(QStringLiteral("USING COVERING INDEX ") + tree + QLatin1Char(' ')) ||
                 detail.endsWith(QStringLiteral("USING COVERING INDEX ") + tree)))
                covering = true;
        }
    sqlite3_finalize(st);
    return covering;
}

// Example: an ascending key (a, b) with last entry (5, 7) gives the plan "a IS 5 AND b > 7", then
// "a > 5". Before any entry has been read, the plan is level 0 alone.
void KeyPages::beginPage(qint64 rows) {
    pause();
    m_left = rows;
    m_atEnd = false;
    m_nullWhereNone = 0;
    m_plan.clear();
    m_next = 0;
    clearFrom();
    if (!m_begun) {
        m_plan.push_back({0, 'a'});
        return;
    }
    // These are copies because next() replaces m_last with each row while the copies stay bound.
    for (sqlite3_value* v : m_last)
        m_from0.push_back(sqlite3_value_dup(v));
    for (int level = int(m_order.size()); level >= 1; --level) {
        const bool isNull = sqlite3_value_type(m_from0[level - 1]) == SQLITE_NULL;
        // With m_nullWhereNone set and the plan empty, next() reports SQLITE_CORRUPT unless the
        // page has no rows to read.
        if (isNull && !m_order[level - 1].nullable) {
            // A NULL in a column declared to hold none: what follows it cannot be searched for (SQLite
            // answers "IS NULL" of such a column from its declaration), and the entry is damage.
            m_nullWhereNone = level;
            m_plan.clear();
            return;
        }
        for (const char variant : isNull ? afterNull(level) : afterValue(level))
            m_plan.push_back({level, variant});
    }
}

// Returns SQLITE_ROW with the entry on the running statement; SQLITE_DONE when the page is full
// or, with m_atEnd set, when the tree has nothing left; SQLITE_CORRUPT for a NULL where none may
// be; otherwise SQLite's error.
int KeyPages::next() {
    for (;;) {
        if (m_current) {
            const int rc = sqlite3_step(m_current);
            if (rc == SQLITE_ROW) {
                // Only the first n columns, the key, are kept; the next page begins from them.
                for (std::size_t j = 0; j < m_last.size(); ++j) {
                    sqlite3_value_free(m_last[j]);
                    m_last[j] = sqlite3_value_dup(sqlite3_column_value(m_current, int(j)));
                }
                m_begun = true;
                --m_left;
                return rc;
            }
            if (rc != SQLITE_DONE) return rc;
            sqlite3_reset(m_current);
            m_current = nullptr;
        }
        // A page that fills up ends before its plan does and leaves m_atEnd false, so a full page
        // can be told apart from the end of the tree.
        if (m_left <= 0) return SQLITE_DONE;
        if (m_nullWhereNone > 0) return SQLITE_CORRUPT;
        if (m_next >= m_plan.size()) {
            m_atEnd = true;
            return SQLITE_DONE;
        }
        const auto [level, variant] = m_plan[m_next++];
        sqlite3_stmt* st = statement(level, variant);
        if (!st) return SQLITE_MISUSE;
        sqlite3_clear_bindings(st);
        for (int j = 0; j + 1 < level; ++j)
            sqlite3_bind_value(st, j + 1, m_from0[j]);
        // Only 'a' binds the level's own column; the other variants compare it with NULL, '' or a
        // constant.
        if (level > 0 && variant == 'a') sqlite3_bind_value(st, level, m_from0[level - 1]);
        sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":rows"), m_left);
        m_current = st;
    }
}

// Lets go of the running statement, so it no longer keeps its place in the tree; the next page
// starts again from the last entry, through beginPage().
void KeyPages::pause() {
    if (m_current) sqlite3_reset(m_current);
    m_current = nullptr;
}

} // namespace dao::detail
