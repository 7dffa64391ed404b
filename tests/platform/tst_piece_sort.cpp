// Rows of a listing put in order by one value each, read in pieces (dao::PieceSort): the order is
// the one SQLite's ORDER BY gives, and the file is free between the pieces.

#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/PieceSort.h"

#include <QScopeGuard>
#include <QtTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dao;

namespace {

// Values of every storage class where SQLite's ordering has its corners: whole and real numbers
// that are equal or one apart beyond a double's precision, the ends of the whole numbers, text
// that differs in letter case, in trailing spaces, in letters beyond A to Z, with a Null character
// inside, not valid UTF-8, of 10 to 12 bytes and longer, dates and times and text nearly like
// them, and blobs.
const char* const kValues[] = {"NULL",
                               "0",
                               "0.0",
                               "-0.0",
                               "1",
                               "1.0",
                               "1.5",
                               "-1",
                               "-1.5",
                               "2",
                               "9007199254740993",
                               "9007199254740992.0",
                               "9007199254740994",
                               "9223372036854775807",
                               "-9223372036854775808",
                               "9.3e18",
                               "-9.3e18",
                               "9223372036854775808.0",
                               "1e308",
                               "-1e308",
                               "''",
                               "' '",
                               "'a'",
                               "'A'",
                               "'a '",
                               "'A  '",
                               "'b'",
                               "'B'",
                               "'ab'",
                               "'aB'",
                               "'Ab'",
                               "'AB'",
                               "'['",
                               "'_'",
                               "'`'",
                               "'z'",
                               "'Z'",
                               "'~'",
                               "'é'",
                               "'É'",
                               "'e'",
                               "'10'",
                               "'9'",
                               "CAST(x'610062' AS TEXT)",
                               "CAST(x'610063' AS TEXT)",
                               "CAST(x'410062' AS TEXT)",
                               "CAST(x'6100' AS TEXT)",
                               "CAST(x'610000' AS TEXT)",
                               "CAST(x'00' AS TEXT)",
                               "CAST(x'ff61' AS TEXT)",
                               "CAST(x'c3' AS TEXT)",
                               "x''",
                               "x'00'",
                               "x'41'",
                               "x'61'",
                               "x'4100'",
                               "'a longer text than eight bytes'",
                               "'A LONGER TEXT THAN EIGHT BYTES'",
                               "'a longer text than eight bytes '",
                               "'2008-07-01 13:25:00'",
                               "'2008-07-01 13:25:00 '",
                               "'2008-07-01 13:25:0a'",
                               "'1999-12-31 23:59:59'",
                               "'2008-07-01T13:25:00'",
                               "'abcdefghijk'",
                               "'ABCDEFGHIJK'",
                               "'abcdefghijkl'",
                               "'abcdefghij'"};

// Each value three times, in three orders, in a column of each collating sequence.
QString valuesScript() {
    QString sql = QStringLiteral("BEGIN; CREATE TABLE t (id INTEGER PRIMARY KEY, v, vn COLLATE NOCASE, vr "
                                 "COLLATE RTRIM); CREATE TABLE saves (n INTEGER PRIMARY KEY);");
    const int n = int(std::size(kValues));
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < n; ++i) {
            const char* v = kValues[(i * (round * 2 + 1) + round * 7) % n];
            sql += QStringLiteral("INSERT INTO t (v, vn, vr) VALUES (%1, %1, %1);").arg(QString::fromUtf8(v));
        }
    return sql + QStringLiteral("COMMIT;");
}

std::vector<qint64> idsOf(const Database& db, const QString& sql) {
    std::vector<qint64> ids;
    db.ForEachRow(sql, {}, [&ids](const RowReader& r) {
        ids.push_back(r.integer(0));
        return true;
    });
    return ids;
}

PieceSort valuesOf(const Database& db, const QString& column) {
    return PieceSort(db, [column](int count) {
        return QStringLiteral("SELECT id, %1 FROM t WHERE id IN (%2)")
            .arg(column, QStringList(count, QStringLiteral("?")).join(QLatin1Char(',')));
    });
}

// Whether this process holds a write lock on the survey file at `path` (as SQLite's connection does
// that saves), as the system's lock table shows.
bool holdsWriteLock(const QString& path) {
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0) return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(file.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // "1: POSIX ADVISORY WRITE <pid> <major>:<minor>:<inode> <start> <end>"
        if (f.size() >= 8 && f[1] == "POSIX" && f[3] == "WRITE" && f[4].toLongLong() == ::getpid() &&
            f[5].endsWith(inode))
            return true;
    }
    return false;
}

} // namespace

class TestPieceSort : public QObject {
    Q_OBJECT

    testsupport::Sandbox box;
    QString path;
    Workspace ws;
    Database db;

private slots:
    void init() {
        path = box.path(QStringLiteral("values%1.db3").arg(QDateTime::currentMSecsSinceEpoch()));
        testsupport::createBareDatabase(path, valuesScript());
        ws = DBEngine::CreateWorkspace();
        db = ws.OpenDatabase(path);
        PieceSort::setMostKeysPerPiece(5);
    }
    void cleanup() {
        PieceSort::setMostKeysPerPiece(0);
        db.Close();
        db = Database();
        ws = Workspace();
    }

    // Row for row the order of an ORDER BY of the value, then of the rows' own order (here their
    // ids, or the ids turned round), for each collating sequence, both directions, and numbers
    // first (the others after them, whichever the direction). A key no row has any more is left
    // out.
    void theOrderIsSqlitesOrderBy_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("collation"); // empty: the column's own
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("numbersFirst");
        QTest::addColumn<bool>("idsTurnedRound");
        for (const bool descending : {false, true}) {
            const char* dir = descending ? " descending" : "";
            QTest::addRow("binary%s", dir) << "v"
                                           << "" << descending << false << false;
            QTest::addRow("nocase column%s", dir) << "vn"
                                                  << "" << descending << false << false;
            QTest::addRow("rtrim column%s", dir) << "vr"
                                                 << "" << descending << false << false;
            QTest::addRow("nocase term%s", dir) << "v"
                                                << "NOCASE" << descending << false << false;
            QTest::addRow("numbers first%s", dir) << "v"
                                                  << "" << descending << true << false;
            QTest::addRow("numbers first nocase%s", dir) << "vn"
                                                         << "" << descending << true << false;
            QTest::addRow("ties turned round%s", dir) << "vn"
                                                      << "" << descending << false << true;
        }
    }
    void theOrderIsSqlitesOrderBy() {
        QFETCH(QString, column);
        QFETCH(QString, collation);
        QFETCH(bool, descending);
        QFETCH(bool, numbersFirst);
        QFETCH(bool, idsTurnedRound);
        QString term = column + (collation.isEmpty() ? QString() : QStringLiteral(" COLLATE ") + collation) +
                       (descending ? QStringLiteral(" DESC") : QString());
        if (numbersFirst)
            term = QStringLiteral("(typeof(%1) NOT IN ('integer', 'real')), ").arg(column) + term;
        const std::vector<qint64> expected = idsOf(
            db,
            QStringLiteral("SELECT id FROM t ORDER BY %1, id%2").arg(term, idsTurnedRound ? " DESC" : ""));

        std::vector<qint64> keys = idsOf(db, QStringLiteral("SELECT id FROM t ORDER BY id"));
        // Listed, and gone since: one among the others, one far beyond them.
        keys.insert(keys.begin() + 17, keys.back() + 3);
        keys.push_back(100000);
        if (idsTurnedRound) std::reverse(keys.begin(), keys.end());
        PieceSort::Order how;
        how.collation = collation.isEmpty() ? PieceSort::columnCollation(db, QStringLiteral("t"), column)
                                            : PieceSort::collationNamed(collation);
        how.descending = descending;
        how.numbersFirst = numbersFirst;

        // Key by key, and in spans of neighbouring keys (the far key then read key by key).
        for (const bool spans : {false, true}) {
            PieceSort sorter = valuesOf(db, column);
            if (spans) {
                keys.erase(std::find(keys.begin(), keys.end(), 100000));
                sorter.setSpanSql(
                    QStringLiteral("SELECT id, %1 FROM t WHERE id BETWEEN ? AND ?").arg(column));
            }
            std::vector<quint32> order;
            QVERIFY(sorter.sort(keys, how, order));
            QVERIFY(sorter.figures().pieces >= int(keys.size() / 5));
            std::vector<qint64> sorted;
            for (const quint32 place : order)
                sorted.push_back(keys[place]);
            for (size_t i = 0; i < std::min(sorted.size(), expected.size()); ++i)
                if (sorted[i] != expected[i])
                    QFAIL(qPrintable(QStringLiteral("%1row %2: id %3, where ORDER BY has id %4")
                                         .arg(spans ? "spans, " : "")
                                         .arg(i)
                                         .arg(sorted[i])
                                         .arg(expected[i])));
            QCOMPARE(sorted.size(), expected.size());
        }
    }

    // Whenever the windows may paint, the file is free: another connection's save gets in at once,
    // without waiting.
    void theFileIsFreeWhenTheWindowsPaint() {
        db.Execute(QStringLiteral("INSERT INTO t (v) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                  "FROM n WHERE i < 20000) SELECT (i * 7919) % 1000 FROM n"));
        const std::vector<qint64> keys = idsOf(db, QStringLiteral("SELECT id FROM t ORDER BY id"));
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        int saved = 0, refused = 0;
        PieceSort sorter = valuesOf(db, QStringLiteral("v"));
        std::vector<quint32> order;
        QVERIFY(sorter.sort(keys, {}, order, [&] {
            if (sqlite3_exec(other, "INSERT INTO saves DEFAULT VALUES", nullptr, nullptr, nullptr) ==
                SQLITE_OK)
                ++saved;
            else
                ++refused;
            return true;
        }));
        sqlite3_close(other);
        QCOMPARE(refused, 0);
        QVERIFY(saved > 0);
        QCOMPARE(order.size(), keys.size());
    }

    // Another program holds the file (BEGIN EXCLUSIVE) when the sort begins: the piece is tried
    // again, the windows painting in between, until the other program lets go; a hold longer than
    // the connection waits for a lock fails the sort with the lock, and the connection waits as
    // before. The wait is the sort's own, as the connection's stood when the sort was made: the
    // windows' paints read cells on the same connection meanwhile, with a brief wait of their own.
    void aLockIsWaitedForAsLongAsTheConnectionWaits_data() {
        QTest::addColumn<bool>("letGo");
        QTest::addColumn<bool>("paintsWaitBriefly");
        QTest::newRow("let go") << true << false;
        QTest::newRow("held") << false << false;
        QTest::newRow("let go, paints wait briefly") << true << true;
    }
    void aLockIsWaitedForAsLongAsTheConnectionWaits() {
        QFETCH(bool, letGo);
        QFETCH(bool, paintsWaitBriefly);
        const int wait = letGo ? 20000 : 300;
        db.connection()->setLockTimeout(wait);
        const std::vector<qint64> keys = idsOf(db, QStringLiteral("SELECT id FROM t ORDER BY id"));
        const std::vector<qint64> expected = idsOf(db, QStringLiteral("SELECT id FROM t ORDER BY v, id"));
        auto other = std::make_unique<testsupport::OtherProcessLock>(
            path, testsupport::OtherProcessLock::Kind::Exclusive);
        int painted = 0;
        PieceSort sorter = valuesOf(db, QStringLiteral("v"));
        std::vector<quint32> order;
        long error = 0;
        try {
            sorter.sort(keys, {}, order, [&] {
                if (paintsWaitBriefly) db.connection()->setLockTimeout(20);
                if (++painted == 3 && letGo) {
                    if (!other->commit()) qFatal("the other program could not let go");
                }
                return true;
            });
        } catch (const AppError& e) {
            error = e.number();
        }
        QVERIFY(painted >= 3);
        QCOMPARE(db.connection()->lockTimeout(), wait);
        if (!letGo) {
            QVERIFY2(err::isLock(error), qPrintable(QString::number(error)));
            return;
        }
        QCOMPARE(error, 0L);
        QVERIFY(sorter.figures().lockWaits > 0);
        std::vector<qint64> sorted;
        for (const quint32 place : order)
            sorted.push_back(keys[place]);
        QVERIFY(sorted == expected);
    }

    // The wait the workspace gave its connections is theirs again after a sort, which waits briefly
    // while it reads.
    void theWorkspacesWaitIsKeptAfterASort() {
        ws.setLockTimeout(7000);
        QCOMPARE(db.connection()->lockTimeout(), 7000);
        PieceSort sorter = valuesOf(db, QStringLiteral("v"));
        std::vector<quint32> order;
        sorter.sort(idsOf(db, QStringLiteral("SELECT id FROM t ORDER BY id")), {}, order,
                    [] { return true; });
        QCOMPARE(db.OpenRecordset(QStringLiteral("PRAGMA busy_timeout")).Fields(0).toInt(), 7000);
    }

    // A sort that meets the lock of a save made meanwhile on another connection of the program (an
    // estimate's output, say) keeps that save's hold on the file: no other program can read or write
    // the file until the save has ended.
    void aLockMetKeepsTheProgramsOtherLocks() {
        db.connection()->setLockTimeout(60000);
        const std::vector<qint64> keys = idsOf(db, QStringLiteral("SELECT id FROM t ORDER BY id"));
        sqlite3* saving = nullptr;
        QCOMPARE(
            sqlite3_open_v2(QFile::encodeName(path).constData(), &saving, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        const auto close = qScopeGuard([&] { sqlite3_close(saving); });
        QCOMPARE(sqlite3_exec(saving, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(holdsWriteLock(path));

        PieceSort sorter = valuesOf(db, QStringLiteral("v"));
        std::vector<quint32> order;
        bool held = true;
        sorter.sort(keys, {}, order, [&] {
            // Once the sort waits for the lock, after it has looked at it.
            if (sorter.figures().lockWaits == 0) return true;
            held = holdsWriteLock(path);
            return false;
        });
        QVERIFY(sorter.figures().lockWaits > 0);
        QVERIFY2(held, "the save's lock on the file was let go");
        QCOMPARE(sqlite3_exec(saving, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    }
};

int main(int argc, char** argv) {
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_QAPP_SETUP(QCoreApplication)
    TestPieceSort t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_piece_sort.moc"
