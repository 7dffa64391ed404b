#include "dao/check/EntryCheck.h"

#include "dao/check/CheckPieces.h"

#include <QElapsedTimer>
#include <sqlite3.h>

#include <algorithm>

namespace dao::detail {

namespace {

// A value as its type and bytes, to tell two rows' names apart.
QByteArray valueBytes(sqlite3_stmt* st, int column) {
    const int type = sqlite3_column_type(st, column);
    QByteArray bytes(1, char(type));
    if (type == SQLITE_INTEGER) {
        const qint64 v = sqlite3_column_int64(st, column);
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(st, column);
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (type != SQLITE_NULL) {
        const void* blob = sqlite3_column_blob(st, column);
        bytes.append(static_cast<const char*>(blob), sqlite3_column_bytes(st, column));
    }
    return bytes;
}

} // namespace

std::optional<EntryCheck> EntryCheck::of(sqlite3* db, const TableShape& shape, std::size_t index,
                                         QString& why) {
    const TableShape::Index& ix = shape.indexes.at(index);
    const QString t = TableShape::quoted(shape.table);
    std::vector<TableShape::Key> order = ix.keys;
    order.insert(order.end(), ix.tail.begin(), ix.tail.end());
    const auto column = [](std::size_t j) { return QStringLiteral("e.c") + QString::number(j + 1); };
    // The row the entry names, found by its name alone, and compared with the entry there.
    QStringList match;
    if (!shape.withoutRowid)
        match << QStringLiteral("y.%1 = %2").arg(shape.rowid, column(ix.rowName.at(0)));
    else
        for (std::size_t p = 0; p < shape.primaryKey.size(); ++p)
            match << QStringLiteral("y.%1 IS %2 COLLATE %3")
                         .arg(shape.primaryKey[p].sql, column(ix.rowName.at(p)),
                              shape.primaryKey[p].collation);
    const int rowTerms = int(match.size());
    if (!ix.where.isEmpty()) match << QLatin1Char('(') + ix.where + QLatin1Char(')');
    for (std::size_t j = 0; j < ix.keys.size(); ++j)
        match << QStringLiteral("(%1) IS %2 COLLATE %3").arg(ix.keys[j].sql, column(j), ix.keys[j].collation);
    // The row read from the table itself: SQLite would find the row of a table without rowids through
    // another index that holds every column asked for (the one checked, even), NOT INDEXED or not.
    const QString own = shape.withoutRowid
                            ? QStringLiteral("INDEXED BY ") + TableShape::quoted(shape.primaryIndex)
                            : QStringLiteral("NOT INDEXED");
    const QString outer = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 AS y %2 WHERE %3)")
                              .arg(t, own, match.join(QStringLiteral(" AND ")));
    KeyPages pages(db, QStringLiteral("%1 AS x INDEXED BY %2").arg(t, TableShape::quoted(ix.name)), ix.where,
                   order, QString(), outer);
    if (ix.unique) pages.setUnique(int(ix.keys.size()));
    if (!pages.prepare(ix.name, why) ||
        !KeyPages::searches(db, pages.firstSql(), QStringLiteral("y"), QString(), rowTerms, why))
        return std::nullopt;
    EntryCheck check(db, std::move(pages));
    check.m_table = shape.table;
    check.m_index = ix.name;
    check.m_byRowid = !shape.withoutRowid;
    check.m_rowName.assign(ix.rowName.begin(), ix.rowName.end());
    // SQLite reads an entry of a table without rowids that does not hold every column a statement
    // needs (an index over part of the rows whose condition names other columns) along with its row,
    // and passes over an entry whose row is gone.
    check.m_seesEveryEntry =
        !shape.withoutRowid || KeyPages::covers(db, check.m_pages.firstSql(), QStringLiteral("x"), ix.name);
    return check;
}

EntryCheck::Step EntryCheck::failed(int rc, CheckPieces& pieces) {
    // Classed by the code the step returned, with its message, before the reset clears them.
    m_code = rc;
    m_finding = QString::fromUtf8(sqlite3_errmsg(m_db));
    pause();
    if (const int column = m_pages.nullWhereNone(); column > 0) {
        m_finding = QStringLiteral("index %1 holds an entry without a value in %2, which every row of %3 has")
                        .arg(m_index, m_pages.column(column - 1).sql, m_table);
        return Step::Damaged;
    }
    const Step step = pieces.afterFailure(rc, m_rows);
    if (step == Step::Damaged)
        m_finding =
            QStringLiteral("index %1 of %2 cannot be read whole (%3)").arg(m_index, m_table, m_finding);
    return step;
}

EntryCheck::Step EntryCheck::run(CheckPieces& pieces) {
    // Entries read one after the other are compared only within one state of the file: between
    // two pieces another program may have given a row a new key, and its entry a new place.
    QByteArray previous;
    while (!m_done) {
        if (!pieces.goOn()) {
            pause();
            return pieces.endedStep();
        }
        QElapsedTimer timer;
        timer.start();
        m_pages.beginPage(m_rows);
        qint64 read = 0;
        for (;;) {
            const int rc = m_pages.next();
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) return failed(rc, pieces);
            ++read;
            sqlite3_stmt* st = m_pages.row();
            const int n = m_pages.columns();
            QByteArray name;
            for (const int j : m_rowName)
                name += valueBytes(st, j);
            const bool twice = name == previous;
            previous = name;
            const qint64 rowid = m_byRowid ? sqlite3_column_int64(st, m_rowName.front()) : 0;
            if (sqlite3_column_int(st, n) != 0) {
                m_finding = m_byRowid ? QStringLiteral("index %1 holds an entry for row %2 of %3 that the "
                                                       "row does not have")
                                            .arg(m_index)
                                            .arg(rowid)
                                            .arg(m_table)
                                      : QStringLiteral("index %1 holds an entry that no row of %2 has")
                                            .arg(m_index, m_table);
                pause();
                return Step::Damaged;
            }
            if (twice) {
                m_finding = m_byRowid ? QStringLiteral("index %1 holds two entries for row %2 of %3")
                                            .arg(m_index)
                                            .arg(rowid)
                                            .arg(m_table)
                                      : QStringLiteral("index %1 holds two entries for one row of %2")
                                            .arg(m_index, m_table);
                pause();
                return Step::Damaged;
            }
        }
        m_done = m_pages.atEnd();
        m_checked += read;
        // Pages of some milliseconds: a piece holds a few.
        const qint64 took = std::max<qint64>(1, timer.nsecsElapsed());
        m_rows = std::clamp<qint64>(m_rows * kPageNs / took, 16, 1 << 16);
    }
    return Step::Done;
}

} // namespace dao::detail
