/*
 * Checks each row of one table against what its shape demands: a value in each required column
 * and, in each index, the row's own entry, plus no other entry with its key for a unique index.
 * of() builds one SQL CASE from the TableShape that gives the number of the first failing test. It
 * then prepares either two statements that walk rowid ranges or a KeyPages walk by primary key.
 * run() goes on one range at a time while pieces.goOn() allows, sizing each range so it takes
 * about kRangeNs, and pause() resets what is open between pieces. The first faulty row ends the
 * walk as Damaged, with its text in m_finding.
 */
#include "dao/check/RowCheck.h"

#include "dao/check/CheckPieces.h"

#include <QElapsedTimer>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace dao::detail {

RowCheck::RowCheck(RowCheck&& other) noexcept
    : m_db(other.m_db), m_table(std::move(other.m_table)), m_problems(std::move(other.m_problems)),
      m_end(other.m_end), m_faults(other.m_faults), m_pages(std::move(other.m_pages)),
      m_keyColumns(other.m_keyColumns), m_next(other.m_next), m_rows(other.m_rows),
      m_rowsChecked(other.m_rowsChecked), m_done(other.m_done), m_finding(std::move(other.m_finding)),
      m_code(other.m_code) {
    // The moved-from object's destructor still runs; nulling its statements keeps them from being
    // finalized twice, since finalizing null does nothing.
    other.m_end = nullptr;
    other.m_faults = nullptr;
}

RowCheck::~RowCheck() {
    sqlite3_finalize(m_end);
    sqlite3_finalize(m_faults);
}

std::optional<RowCheck> RowCheck::of(sqlite3* db, const TableShape& shape, QString& why) {
    RowCheck check(db);
    check.m_table = shape.table;
    const QString t = TableShape::quoted(shape.table);
    // A WITHOUT ROWID table is walked by its primary key through KeyPages; any other table is
    // walked by rowid ranges.
    const bool byRowid = !shape.withoutRowid;
    // The row's values the tests need are worked out from the row itself (read by its rowid or
    // primary key, never through another index, where SQLite would take an indexed expression's
    // value from the index), and named for the tests, which look them up in each index.
    const QString row = byRowid ? QStringLiteral("o.") : QStringLiteral("e.");
    QStringList values, tests;
    for (int i = 0; i < shape.required.size(); ++i) {
        // SQLite answers "c IS NULL" for a column declared NOT NULL from the declaration, without
        // reading the row; the type of the value it holds is read from the row (its header only).
        values << QStringLiteral("typeof(%1) = 'null' AS n%2").arg(shape.required[i]).arg(i);
        tests << row + QStringLiteral("n") + QString::number(i);
        // Drops the surrounding quotes and undoubles inner ones, so the quoted name "a""b" becomes
        // a"b in the message.
        QString column = shape.required[i].mid(1, shape.required[i].size() - 2);
        // The %1 is left open for the row's name, filled in when a fault is found. Entry i of
        // m_problems matches the number i+1 that the CASE answers.
        check.m_problems << QStringLiteral("%1 of %2 has no value in its required column %3")
                                .arg(QStringLiteral("%1"), shape.table,
                                     column.replace(QStringLiteral("\"\""), QStringLiteral("\"")));
    }
    // The row's name as an index's entry holds it, as the row gives it.
    const auto rowName = [&](const TableShape::Index& ix, const QString& alias) {
        QStringList match;
        if (byRowid) {
            match << QStringLiteral("%1.%2 = o.r").arg(alias, shape.rowid);
            return match;
        }
        for (std::size_t p = 0; p < shape.primaryKey.size(); ++p) {
            const std::size_t j = ix.rowName.at(p);
            // rowName numbers the index's key columns first and its tail after them, so j past
            // keys.size() indexes the tail.
            const TableShape::Key& k = j < ix.keys.size() ? ix.keys[j] : ix.tail[j - ix.keys.size()];
            match << QStringLiteral("(%1) IS e.c%2 COLLATE %3").arg(k.sql).arg(p + 1).arg(k.collation);
        }
        return match;
    };
    struct Search {
        QString alias;
        QString index;
        int terms;
    };
    std::vector<Search> searches;
    for (std::size_t j = 0; j < shape.indexes.size(); ++j) {
        const TableShape::Index& ix = shape.indexes[j];
        const QString x = QStringLiteral("x") + QString::number(j);
        const QString u = QStringLiteral("u") + QString::number(j);
        QStringList own, same, present;
        for (std::size_t m = 0; m < ix.keys.size(); ++m) {
            const TableShape::Key& k = ix.keys[m];
            const QString value = QStringLiteral("k%1_%2").arg(j).arg(m);
            values << QStringLiteral("(%1) AS %2").arg(k.sql, value);
            own << QStringLiteral("(%1) IS %2%3 COLLATE %4").arg(k.sql, row, value, k.collation);
            same << QStringLiteral("(%1) = %2%3 COLLATE %4").arg(k.sql, row, value, k.collation);
            present << row + value + QStringLiteral(" IS NOT NULL");
        }
        const QStringList ownName = rowName(ix, x);
        const QString where =
            ix.where.isEmpty() ? QString() : QLatin1Char('(') + ix.where + QStringLiteral(") AND ");
        const auto from = [&](const QString& alias) {
            return QStringLiteral("FROM %1 AS %2 INDEXED BY %3 WHERE %4")
                .arg(t, alias, TableShape::quoted(ix.name), where);
        };
        // Its own entry, found through the index by its key and its name.
        QString test = QStringLiteral("NOT EXISTS (SELECT 1 %1%2)")
                           .arg(from(x), (own + ownName).join(QStringLiteral(" AND ")));
        // SQLite finds the entry of a unique index by its key alone.
        searches.push_back({x, ix.name, int(ix.keys.size() + (ix.unique ? 0 : ix.tail.size()))});
        if (ix.unique) {
            // A row with a whole key: the only entry with that key is its own.
            QString other;
            // The count must be exactly 1 and that entry's rowid the row's own. With two rows
            // keyed 5, the count is 2; with the own entry missing, max() names another row or is
            // NULL.
            if (byRowid) {
                // One search does both.
                other = QStringLiteral("(SELECT count(*) <> 1 OR max(%1.%2) <> o.r %3%4)")
                            .arg(u, shape.rowid, from(u), same.join(QStringLiteral(" AND ")));
                // A NULL in any key column lifts the unique rule, so such a row only needs its own
                // entry.
                test = QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END")
                           .arg(present.join(QStringLiteral(" AND ")), other, test);
            } else {
                // Another entry with the same key but a different primary key means a second row
                // claims the key.
                other = QStringLiteral("EXISTS (SELECT 1 %1%2 AND NOT (%3))")
                            .arg(from(u), same.join(QStringLiteral(" AND ")),
                                 rowName(ix, u).join(QStringLiteral(" AND ")));
                test = QStringLiteral("(%1 OR (%2 AND %3))")
                           .arg(test, present.join(QStringLiteral(" AND ")), other);
            }
            // This second search goes through the same index by its key columns alone, so it is
            // checked separately.
            searches.push_back({u, ix.name, int(ix.keys.size())});
        }
        if (!ix.where.isEmpty()) {
            // Only the rows it covers have an entry.
            values << QStringLiteral("(%1) AS w%2").arg(ix.where).arg(j);
            // The row's own predicate value comes first, so rows outside the partial index always
            // pass.
            test = QStringLiteral("%1w%2 AND %3").arg(row).arg(j).arg(test);
        }
        tests << test;
        check.m_problems << QStringLiteral("%1 of %2 does not agree with index %3")
                                .arg(QStringLiteral("%1"), shape.table, ix.name);
    }
    // With no required column and no index there is nothing to test; the check keeps no
    // statements, and run() returns Done at once.
    if (tests.isEmpty()) return check;
    QString cases;
    // SQLite takes the first WHEN that holds, so only the lowest-numbered fault of a row is
    // reported. 0 (ELSE) means none.
    for (int i = 0; i < tests.size(); ++i)
        cases += QStringLiteral(" WHEN ") + tests[i] + QStringLiteral(" THEN ") + QString::number(i + 1);
    // Each lookup must really go through its index by the given number of terms.
    // KeyPages::searches decides this for the prepared SQL, and any miss makes of() give nothing,
    // with why from it.
    const auto searchesRight = [&](const QByteArray& sql) {
        for (const Search& s : searches)
            if (!KeyPages::searches(db, sql, s.alias, s.index, s.terms, why)) return false;
        return true;
    };

    if (!byRowid) {
        // KeyPages puts the key columns first in each row and the CASE result right after them;
        // runByKey reads them at these positions.
        check.m_keyColumns = int(shape.primaryKey.size());
        check.m_pages.emplace(
            db, QStringLiteral("%1 AS x INDEXED BY %2").arg(t, TableShape::quoted(shape.primaryIndex)),
            QString(), shape.primaryKey, values.join(QStringLiteral(", ")),
            QStringLiteral("CASE") + cases + QStringLiteral(" ELSE 0 END"));
        if (!check.m_pages->prepare(QString(), why) || !searchesRight(check.m_pages->firstSql()))
            return std::nullopt;
        return check;
    }
    const QString r = shape.rowid;
    // A range of rows: where it ends (so many rows on), and its first row with a fault.
    const QByteArray end =
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= ?1 ORDER BY %1 LIMIT 1 OFFSET ?2").arg(r, t).toUtf8();
    const QByteArray faults =
        QStringLiteral(
            "SELECT r, p FROM (SELECT o.r AS r, CASE%1 ELSE 0 END AS p FROM (SELECT %2 AS r, %3 FROM %4 "
            "NOT INDEXED WHERE %2 BETWEEN ?1 AND ?2) AS o) WHERE p > 0 LIMIT 1")
            .arg(cases, r, values.join(QStringLiteral(", ")), t)
            .toUtf8();
    // Only SQLite's message is kept in why. A statement already prepared is finalized by the
    // destructor of the discarded check.
    if (sqlite3_prepare_v2(db, end.constData(), -1, &check.m_end, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, faults.constData(), -1, &check.m_faults, nullptr) != SQLITE_OK) {
        why = QString::fromUtf8(sqlite3_errmsg(db));
        return std::nullopt;
    }
    if (!searchesRight(faults)) return std::nullopt;
    return check;
}

// sqlite3_reset leaves bindings in place; run() binds both parameters again before each step
// anyway.
void RowCheck::pause() {
    if (m_end) sqlite3_reset(m_end);
    if (m_faults) sqlite3_reset(m_faults);
    if (m_pages) m_pages->pause();
}

RowCheck::Step RowCheck::failed(int rc, CheckPieces& pieces) {
    // Classed by the code the step returned, with its message, before the reset clears them.
    m_code = rc;
    m_finding = QString::fromUtf8(sqlite3_errmsg(m_db));
    pause();
    // A NULL where the primary key may hold none makes the KeyPages walk fail. This is reported as
    // damage to the table, naming the column KeyPages counts from 1.
    if (m_pages && m_pages->nullWhereNone() > 0) {
        m_finding = QStringLiteral("a row of %1 has no value in %2 of its primary key")
                        .arg(m_table, m_pages->column(m_pages->nullWhereNone() - 1).sql);
        return Step::Damaged;
    }
    return pieces.afterFailure(rc, m_rows);
}

RowCheck::Step RowCheck::run(CheckPieces& pieces) {
    if (m_pages) return runByKey(pieces);
    if (!m_faults) return Step::Done;
    // m_next is the lowest rowid not yet checked, and m_rows is the current range size.
    while (!m_done) {
        if (!pieces.goOn()) {
            pause();
            return pieces.endedStep();
        }
        QElapsedTimer timer;
        timer.start();
        sqlite3_bind_int64(m_end, 1, m_next);
        // OFFSET m_rows-1 from the first rowid >= m_next yields the range's last rowid. For m_next
        // = 1 and m_rows = 100 over rowids 1..500, last is 100.
        sqlite3_bind_int64(m_end, 2, m_rows - 1);
        int rc = sqlite3_step(m_end);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc, pieces);
        const qint64 last =
            rc == SQLITE_ROW ? sqlite3_column_int64(m_end, 0) : std::numeric_limits<qint64>::max();
        sqlite3_reset(m_end);
        sqlite3_bind_int64(m_faults, 1, m_next);
        sqlite3_bind_int64(m_faults, 2, last);
        rc = sqlite3_step(m_faults);
        if (rc == SQLITE_ROW) {
            m_finding = m_problems.value(sqlite3_column_int(m_faults, 1) - 1)
                            .arg(QStringLiteral("row %1").arg(sqlite3_column_int64(m_faults, 0)));
            pause();
            return Step::Damaged;
        }
        if (rc != SQLITE_DONE) return failed(rc, pieces);
        sqlite3_reset(m_faults);
        m_done = last == std::numeric_limits<qint64>::max();
        m_next = m_done ? last : last + 1;
        // The whole range size is counted even when the last range held fewer rows.
        m_rowsChecked += m_rows;
        // Ranges of some milliseconds: a piece holds a few.
        const qint64 took = std::max<qint64>(1, timer.nsecsElapsed());
        // Scales the size toward kRangeNs. 100 rows that took twice kRangeNs give 50 next time,
        // never below 16 or above 65536.
        m_rows = std::clamp<qint64>(m_rows * kRangeNs / took, 16, 1 << 16);
    }
    return Step::Done;
}

RowCheck::Step RowCheck::runByKey(CheckPieces& pieces) {
    while (!m_done) {
        if (!pieces.goOn()) {
            pause();
            return pieces.endedStep();
        }
        QElapsedTimer timer;
        timer.start();
        // Each page reads up to m_rows rows in key order, going on from where the last page
        // stopped.
        m_pages->beginPage(m_rows);
        qint64 read = 0;
        for (;;) {
            const int rc = m_pages->next();
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) return failed(rc, pieces);
            ++read;
            sqlite3_stmt* st = m_pages->row();
            const int problem = sqlite3_column_int(st, m_keyColumns);
            if (problem > 0) {
                QStringList key;
                for (int c = 0; c < m_keyColumns; ++c)
                    key << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
                m_finding = m_problems.value(problem - 1)
                                .arg(QStringLiteral("the row keyed %1").arg(key.join(QStringLiteral(", "))));
                pause();
                return Step::Damaged;
            }
        }
        m_done = m_pages->atEnd();
        // Here the rows actually read are counted, unlike the estimate of the rowid walk.
        m_rowsChecked += read;
        const qint64 took = std::max<qint64>(1, timer.nsecsElapsed());
        m_rows = std::clamp<qint64>(m_rows * kRangeNs / took, 16, 1 << 16);
    }
    return Step::Done;
}

} // namespace dao::detail
