#include "RowCheck.h"

#include "CheckPieces.h"

#include <QElapsedTimer>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace dao::detail {

namespace {

// A name as an SQL identifier with embedded quotes doubled: a"b becomes "a""b".
QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The rows of a pragma about one table or index, each as its texts; none when it could not be
// read whole.
std::optional<std::vector<QStringList>> pragmaRows(sqlite3* db, const char* pragma, const QString& name,
                                                   int columns) {
    std::vector<QStringList> rows;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT * FROM ") + pragma + "(?1)";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) return std::nullopt;
    const QByteArray bound = name.toUtf8();
    sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < columns && c < sqlite3_column_count(st); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    // A read that stops with an error gives nothing rather than part of the rows; the statement is
    // finalized first in either case.
    if (rc != SQLITE_DONE) return std::nullopt;
    return rows;
}

} // namespace

RowCheck::RowCheck(sqlite3* db) : m_db(db) {}

RowCheck::RowCheck(RowCheck&& other) noexcept
    : m_db(other.m_db), m_table(std::move(other.m_table)), m_indexes(std::move(other.m_indexes)),
      m_problems(std::move(other.m_problems)), m_end(other.m_end), m_faults(other.m_faults),
      m_next(other.m_next), m_rows(other.m_rows), m_rowsChecked(other.m_rowsChecked), m_done(other.m_done),
      m_finding(std::move(other.m_finding)), m_code(other.m_code) {
    // Cleared so that the moved-from object's destructor finalizes nothing; sqlite3_finalize on
    // null does nothing.
    other.m_end = nullptr;
    other.m_faults = nullptr;
}

RowCheck::~RowCheck() {
    sqlite3_finalize(m_end);
    sqlite3_finalize(m_faults);
}

std::optional<RowCheck> RowCheck::of(sqlite3* db, const QString& table) {
    RowCheck check(db);
    check.m_table = table;
    const QString t = quoted(table);
    QStringList tests;
    // cid, name, type, notnull, dflt_value, pk, hidden
    bool rowidNamed[3] = {false, false, false};
    const auto columns = pragmaRows(db, "pragma_table_xinfo", table, 7);
    const auto indexes = pragmaRows(db, "pragma_index_list", table, 5);
    if (!columns || !indexes) return std::nullopt;
    for (const QStringList& column : *columns) {
        const QString name = column.value(1);
        for (int i = 0; i < 3; ++i)
            if (name.compare(QStringList{"rowid", "_rowid_", "oid"}[i], Qt::CaseInsensitive) == 0)
                rowidNamed[i] = true;
        // Columns whose hidden value is nonzero are not tested.
        if (column.value(6) != QLatin1String("0")) continue;
        if (column.value(3) == QLatin1String("1")) {
            // SQLite answers "t.c IS NULL" for a column declared NOT NULL from the declaration, without
            // reading the row; the type of the value it holds is read from the row (its header only).
            tests << QStringLiteral("typeof(t.%1) = 'null'").arg(quoted(name));
            // The multi-argument arg fills %1 with the table and turns %2 into %1, leaving that
            // placeholder for the rowid of a faulty row.
            check.m_problems << QStringLiteral("row %2 of %1 has no value in its required column %3")
                                    .arg(table, QStringLiteral("%1"), name);
        }
    }
    QString rowid;
    // Uses the first of the three rowid names that no column takes: if a column is called rowid,
    // the check uses _rowid_, and with all three taken there is no check.
    for (int i = 0; i < 3 && rowid.isEmpty(); ++i)
        if (!rowidNamed[i]) rowid = QStringList{"rowid", "_rowid_", "oid"}[i];
    if (rowid.isEmpty()) return std::nullopt;
    // seq, name, unique, origin, partial
    for (const QStringList& index : *indexes) {
        // A partial index holds only some rows, so the own-entry test cannot apply; such a table
        // gets no check.
        if (index.value(4) != QLatin1String("0")) return std::nullopt;
        const QString name = index.value(1);
        const bool unique = index.value(2) == QLatin1String("1");
        QStringList same, equal, present;
        // seqno, cid, name, desc, coll, key
        const auto keys = pragmaRows(db, "pragma_index_xinfo", name, 6);
        if (!keys) return std::nullopt;
        for (const QStringList& column : *keys) {
            // Only key columns count; the rowid that each entry also carries is compared
            // separately through x.rowid = t.rowid.
            if (column.value(5) != QLatin1String("1")) continue;
            if (column.value(1).toInt() < 0) return std::nullopt; // an expression
            const QString c = quoted(column.value(2));
            const QString collation = quoted(column.value(4));
            // IS makes Null keys match each other, so rows with Null keys still find their entry;
            // each comparison uses the index's own collation, as the index orders its entries.
            same << QStringLiteral("x.%1 IS t.%1 COLLATE %2").arg(c, collation);
            equal << QStringLiteral("x.%1 = t.%1 COLLATE %2").arg(c, collation);
            present << QStringLiteral("t.%1 IS NOT NULL").arg(c);
        }
        if (same.isEmpty()) return std::nullopt;
        // INDEXED BY makes the lookups read the index itself rather than the table, so an entry
        // absent from the index shows as a fault.
        const QString from = QStringLiteral("FROM %1 AS x INDEXED BY %2 WHERE ").arg(t, quoted(name));
        // Its own entry, found through the index by its key and rowid.
        QString test =
            QStringLiteral("NOT EXISTS (SELECT 1 %1%2 AND x.%3 = t.%3)").arg(from, same.join(" AND "), rowid);
        // A unique index may hold repeated Null keys, so a row with any Null in its key falls back
        // to the own-entry test.
        if (unique) {
            // A row with a whole key: the only entry with that key is its own (one search does both).
            test = QStringLiteral(
                       "CASE WHEN %1 THEN (SELECT count(*) <> 1 OR max(x.%2) <> t.%2 %3%4) ELSE %5 END")
                       .arg(present.join(" AND "), rowid, from, equal.join(" AND "), test);
        }
        // Each test is true for a faulty row. Tests and m_problems grow together, so test i
        // answers with i+1 and its message is m_problems[i].
        tests << test;
        check.m_problems << QStringLiteral("row %2 of %1 does not agree with index %3")
                                .arg(table, QStringLiteral("%1"), name);
        check.m_indexes.push_back({name, unique});
    }
    // With no NOT NULL column and no index there is nothing to test: the check has no statements,
    // and run() answers Done at once.
    if (tests.isEmpty()) return check;
    QString cases;
    for (int i = 0; i < tests.size(); ++i)
        cases += QStringLiteral(" WHEN ") + tests[i] + QStringLiteral(" THEN ") + QString::number(i + 1);
    const QString r = QStringLiteral("t.") + rowid;
    // A range of rows: where it ends (so many rows on), and its first row with a fault.
    const QByteArray end =
        (QStringLiteral("SELECT ") + r + QStringLiteral(" FROM ") + t + QStringLiteral(" AS t WHERE ") + r +
         QStringLiteral(" >= ?1 ORDER BY ") + r + QStringLiteral(" LIMIT 1 OFFSET ?2"))
            .toUtf8();
    const QByteArray faults =
        (QStringLiteral("SELECT r, p FROM (SELECT ") + r + QStringLiteral(" AS r, CASE") + cases +
         QStringLiteral(" ELSE 0 END AS p FROM ") + t + QStringLiteral(" AS t WHERE ") + r +
         QStringLiteral(" BETWEEN ?1 AND ?2) WHERE p > 0 LIMIT 1"))
            .toUtf8();
    // A failed prepare gives no check; a statement already prepared is finalized when check is
    // destroyed.
    if (sqlite3_prepare_v2(db, end.constData(), -1, &check.m_end, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, faults.constData(), -1, &check.m_faults, nullptr) != SQLITE_OK)
        return std::nullopt;
    return check;
}

void RowCheck::pause() {
    // Resetting ends the statements' reads, so nothing holds the file between pieces.
    if (m_end) sqlite3_reset(m_end);
    if (m_faults) sqlite3_reset(m_faults);
}

RowCheck::Step RowCheck::failed(int rc, CheckPieces& pieces) {
    // Classed by the code the step returned, with its message, before the reset clears them.
    m_code = rc;
    m_finding = QString::fromUtf8(sqlite3_errmsg(m_db));
    pause();
    // The primary code of an extended result code is its low byte.
    if ((rc & 0xff) == SQLITE_INTERRUPT) {
        if (pieces.ended() == CheckPieces::End::Stopped) return Step::Failed;
        // Ranges that outlast a piece get smaller.
        if (pieces.ended() == CheckPieces::End::TimeUp) m_rows = std::max<qint64>(1, m_rows / 4);
        return Step::Paused;
    }
    // Only a corrupt or not-a-database answer counts as damage; busy, locked and all other errors
    // fail the check.
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB ? Step::Damaged : Step::Failed;
}

RowCheck::Step RowCheck::run(CheckPieces& pieces) {
    if (!m_faults) return Step::Done;
    while (!m_done) {
        if (!pieces.goOn()) {
            pause();
            return pieces.ended() == CheckPieces::End::Stopped ? Step::Failed : Step::Paused;
        }
        QElapsedTimer timer;
        timer.start();
        sqlite3_bind_int64(m_end, 1, m_next);
        // Offset m_rows-1 among the rows from m_next picks the last row of a range of m_rows rows.
        // With m_next 100, m_rows 16 and consecutive rowids, last is 115.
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
            // The test number picks the message, whose remaining %1 takes the faulty row's rowid;
            // m_next stays at the start of this range.
            m_finding =
                m_problems.value(sqlite3_column_int(m_faults, 1) - 1).arg(sqlite3_column_int64(m_faults, 0));
            pause();
            return Step::Damaged;
        }
        if (rc != SQLITE_DONE) return failed(rc, pieces);
        sqlite3_reset(m_faults);
        m_done = last == std::numeric_limits<qint64>::max();
        m_next = m_done ? last : last + 1;
        // Adds the range's size, which for the last range can exceed the rows it held.
        m_rowsChecked += m_rows;
        // Ranges of some milliseconds: a piece holds a few.
        const qint64 took = std::max<qint64>(1, timer.nsecsElapsed());
        // The next range is scaled by this one's time against kRangeNs: a range that took twice as
        // long is halved. The result stays between 16 and 65536 rows.
        m_rows = std::clamp<qint64>(m_rows * kRangeNs / took, 16, 1 << 16);
    }
    return Step::Done;
}

} // namespace dao::detail
