// A long read of the program's own that keeps one state of the survey file while other programs save
// into it (dao::SharedRead).

#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/reads/SharedRead.h"
#include "dao/reads/TablePages.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QtTest>
#include <map>

using namespace dao;

namespace {

constexpr int kRows = 20000;
constexpr int kAmount = 10;

// A table of kRows amounts of kAmount each, and one of the other program's saves.
QString amountsScript() {
    return QStringLiteral("CREATE TABLE tblAmounts (AmountID INTEGER PRIMARY KEY, Amount INTEGER NOT NULL); "
                          "CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY); "
                          "INSERT INTO tblAmounts WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                          "FROM n WHERE i < "
                          "%1) SELECT i, %2 FROM n;")
        .arg(kRows)
        .arg(kAmount);
}

// The other program's save: an amount moved from the first row to the last.
const QString kMoveAmount =
    QStringLiteral(
        "UPDATE tblAmounts SET Amount = Amount - 1 WHERE AmountID = 1; UPDATE tblAmounts SET Amount = "
        "Amount + 1 WHERE AmountID = %1; INSERT INTO tblSaves DEFAULT VALUES")
        .arg(kRows);

// The read of every amount, in windows of rowids.
dao::SharedRead::Query amountsQuery() {
    dao::SharedRead::Query q;
    q.table = QStringLiteral("tblAmounts");
    q.sql = QStringLiteral("SELECT rowid, Amount FROM tblAmounts NOT INDEXED WHERE rowid >= ? AND rowid <= ? "
                           "ORDER BY rowid");
    return q;
}

// Works for about `micros` microseconds, as a row whose reading costs something.
void spin(int micros) {
    QElapsedTimer t;
    t.start();
    while (t.nsecsElapsed() < qint64(micros) * 1000) {
    }
}

// While it lives, every file this process opens through SQLite is opened through a layer over the
// system's that makes each read of the survey file itself cost `readMicros`, as reading a big file
// through the system does on a busy machine; everything else goes to the system's layer as it is.
class DearReads {
public:
    explicit DearReads(int readMicros) {
        s_readMicros = readMicros;
        s_system = sqlite3_vfs_find(nullptr);
        m_vfs = *s_system;
        m_vfs.zName = "dear-reads";
        m_vfs.szOsFile = int(sizeof(File)) + s_system->szOsFile;
        m_vfs.xOpen = &DearReads::open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~DearReads() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(s_system, 1);
    }
    DearReads(const DearReads&) = delete;
    DearReads& operator=(const DearReads&) = delete;

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* system; // the system layer's file, right behind this
        bool survey;
    };
    static sqlite3_file* system(sqlite3_file* f) { return reinterpret_cast<File*>(f)->system; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        File* file = reinterpret_cast<File*>(f);
        file->system = reinterpret_cast<sqlite3_file*>(file + 1);
        file->survey = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        file->base.pMethods = nullptr;
        const int rc = s_system->xOpen(s_system, name, file->system, flags, outFlags);
        if (file->system->pMethods) file->base.pMethods = &s_methods;
        return rc;
    }
    static int read(sqlite3_file* f, void* into, int amount, sqlite3_int64 offset) {
        if (reinterpret_cast<File*>(f)->survey) spin(s_readMicros);
        return system(f)->pMethods->xRead(system(f), into, amount, offset);
    }

    static inline int s_readMicros = 0;
    static inline sqlite3_vfs* s_system = nullptr;
    static const sqlite3_io_methods s_methods;
    sqlite3_vfs m_vfs{};
};

const sqlite3_io_methods DearReads::s_methods = {
    3,
    [](sqlite3_file* f) { return system(f)->pMethods->xClose(system(f)); },
    &DearReads::read,
    [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        return system(f)->pMethods->xWrite(system(f), p, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 n) { return system(f)->pMethods->xTruncate(system(f), n); },
    [](sqlite3_file* f, int flags) { return system(f)->pMethods->xSync(system(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* n) { return system(f)->pMethods->xFileSize(system(f), n); },
    [](sqlite3_file* f, int lock) { return system(f)->pMethods->xLock(system(f), lock); },
    [](sqlite3_file* f, int lock) { return system(f)->pMethods->xUnlock(system(f), lock); },
    [](sqlite3_file* f, int* held) { return system(f)->pMethods->xCheckReservedLock(system(f), held); },
    [](sqlite3_file* f, int op, void* arg) { return system(f)->pMethods->xFileControl(system(f), op, arg); },
    [](sqlite3_file* f) { return system(f)->pMethods->xSectorSize(system(f)); },
    [](sqlite3_file* f) { return system(f)->pMethods->xDeviceCharacteristics(system(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** p) {
        return system(f)->pMethods->xShmMap(system(f), region, size, extend, p);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return system(f)->pMethods->xShmLock(system(f), offset, n, flags);
    },
    [](sqlite3_file* f) { system(f)->pMethods->xShmBarrier(system(f)); },
    [](sqlite3_file* f, int deleteFlag) { return system(f)->pMethods->xShmUnmap(system(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return system(f)->pMethods->xFetch(system(f), o, n, p);
    },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) { return system(f)->pMethods->xUnfetch(system(f), o, p); },
};

} // namespace

class TestSharedRead : public QObject {
    Q_OBJECT

    testsupport::Sandbox box;

private slots:
    // Another program moves an amount from the first row of the table to its last, in one save, every
    // few milliseconds, waiting 2 s for locks as a window does. A read of every row, slowed so that it
    // takes a second or so, adds the amounts up: the sum is the table's total (every row comes
    // from one state of the file), only the windows the saves changed were read again, and none of the
    // saves was refused.
    void aReadKeepsOneStateWhileAnotherProgramSaves() {
        const QString path = box.path(QStringLiteral("amounts.db3"));
        testsupport::createBareDatabase(path, amountsScript());
        Workspace ws = DBEngine::CreateWorkspace();
        Database db = ws.OpenDatabase(path);

        std::map<qint64, qint64> amounts;
        bool givenTwice = false;
        SharedRead::Query q = amountsQuery();
        q.row = [&](const PreparedStatement& st) {
            givenTwice = !amounts.emplace(st.columnInt(0), st.columnInt(1)).second || givenTwice;
            // Slow enough that the read never finishes within the grace a writer gives it, also on a
            // quiet machine: the saves get in while it reads, and change windows already read.
            spin(50);
        };
        q.forget = [&](qint64 first, qint64 last) {
            amounts.erase(amounts.lower_bound(first), amounts.upper_bound(last));
        };
        SharedRead read(ws, db);

        testsupport::OtherProcessSaver saver(path, kMoveAmount, 5, 2000);
        // The saves have begun before the read does.
        QVERIFY(saver.waitForFirstSave());
        read.read({q}, [] { QFAIL("a query that forgets is never read again whole"); });
        const testsupport::OtherProcessSaver::Saves saves = saver.stop();

        QCOMPARE(amounts.size(), std::size_t(kRows));
        qint64 sum = 0;
        for (const auto& [id, amount] : amounts)
            sum += amount;
        QCOMPARE(sum, qint64(kRows) * kAmount);
        QVERIFY(!givenTwice);
        QVERIFY2(read.figures().readAgain > 0, qPrintable(QString::number(read.figures().readAgain)));
        // The saves changed the first and the last window: each sweep over the table read far fewer
        // rows again than the table's (one that read every window again would read them all), however
        // many saves a busy machine lets in while the read goes on.
        const SharedRead::Figures& f = read.figures();
        QVERIFY2(f.rows - kRows <= qint64(f.passes - 1) * kRows / 10,
                 qPrintable(QStringLiteral("%1 rows in %2 sweeps, %3 windows read again, %4 pieces, %5 ms")
                                .arg(f.rows)
                                .arg(f.passes)
                                .arg(f.readAgain)
                                .arg(f.pieces)
                                .arg(f.milliseconds)));
        QVERIFY(read.figures().steppedAside > 0);
        QVERIFY2(saves.refused == 0, qPrintable(saves.told()));
        QVERIFY(saves.saved > 0);
        QCOMPARE(db.OpenRecordset(QStringLiteral("SELECT count(*) FROM tblSaves")).Fields(0).toInt(),
                 saves.saved);
        QCOMPARE(ws.transactionLevel(), 0);
    }

    // Reading the survey file through the system is dear (every read costs 300 us, as a big file on a
    // busy machine costs), and another program moves an amount from the first row of a table of 2,000
    // pages to its last every few milliseconds. Checking whether the windows read before a save still
    // hold reads their pages a run of neighbours at a time, so it takes a small part of the read: the read
    // ends between two saves, in one state of the file (the amounts add up to the total), without
    // waiting for a pause in the saves, and none of the saves is refused.
    void checkingTheWindowsAgainCostsLittleBesideReadingThem() {
        const QString path = box.path(QStringLiteral("dear.db3"));
        constexpr int kWideRows = 18000;
        testsupport::createBareDatabase(
            path,
            QStringLiteral("CREATE TABLE tblAmounts (AmountID INTEGER PRIMARY KEY, Amount INTEGER NOT NULL, "
                           "Pad TEXT); CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY); "
                           "INSERT INTO tblAmounts WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                           "FROM n WHERE i < %1) SELECT i, %2, printf('%.400c', 'x') FROM n;")
                .arg(kWideRows)
                .arg(kAmount));
        const DearReads dear(300);
        Workspace ws = DBEngine::CreateWorkspace();
        Database db = ws.OpenDatabase(path);
        std::map<qint64, qint64> amounts;
        SharedRead::Query q = amountsQuery();
        q.row = [&](const PreparedStatement& st) { amounts[st.columnInt(0)] = st.columnInt(1); };
        q.forget = [&](qint64 first, qint64 last) {
            amounts.erase(amounts.lower_bound(first), amounts.upper_bound(last));
        };
        SharedRead read(ws, db);
        // Told, if at all, how long the saves kept the read from ending: far longer than the read
        // takes, it stops.
        qint64 heldUpMs = 0;
        read.setHeldUp([&](const SharedRead::HeldUp& h) {
            heldUpMs = h.waitedMs;
            return h.waitedMs < 10000;
        });
        testsupport::OtherProcessSaver saver(
            path,
            QStringLiteral("UPDATE tblAmounts SET Amount = Amount - 1 WHERE AmountID = 1; UPDATE tblAmounts "
                           "SET Amount = Amount + 1 WHERE AmountID = %1; INSERT INTO tblSaves DEFAULT VALUES")
                .arg(kWideRows),
            5, 2000);
        QVERIFY(saver.waitForFirstSave());
        bool stopped = false;
        try {
            read.read({q}, [] { QFAIL("a query that forgets is never read again whole"); });
        } catch (const SharedRead::Stopped&) {
            stopped = true;
        }
        const testsupport::OtherProcessSaver::Saves saves = saver.stop();
        QVERIFY2(!stopped, qPrintable(QStringLiteral("held up for %1 ms in %2 passes, %3 pages checked")
                                          .arg(heldUpMs)
                                          .arg(read.figures().passes)
                                          .arg(read.figures().pagesChecked)));
        QCOMPARE(amounts.size(), std::size_t(kWideRows));
        qint64 sum = 0;
        for (const auto& [id, amount] : amounts)
            sum += amount;
        QCOMPARE(sum, qint64(kWideRows) * kAmount);
        QVERIFY(read.figures().steppedAside > 0);
        QVERIFY2(saves.refused == 0, qPrintable(saves.told()));
        QCOMPARE(ws.transactionLevel(), 0);
    }

    // Saves that leave the read no pause long enough to end in one state of the file (reading every
    // row takes longer than the grace, and at 3 s longer than a busy machine keeps the saving program
    // from its next save) never wait for it longer than twice the grace: the read waits for
    // a pause instead, says so while it waits, and stops when told to, leaving no transaction behind.
    // Whether the query can forget a window (every amount changes sign at each save, so every window is
    // read again) or not (the first and last amounts change, and the whole read begins again).
    void aReadThatSavesKeepFromEndingSaysSoAndStops_data() {
        QTest::addColumn<bool>("forgets");
        QTest::addColumn<QString>("save");
        QTest::addColumn<int>("rowMicros");
        QTest::newRow("windows read again")
            << true
            << QStringLiteral("UPDATE tblAmounts SET Amount = -Amount; INSERT INTO tblSaves DEFAULT VALUES")
            << 150;
        QTest::newRow("read again whole") << false << kMoveAmount << 150;
    }
    void aReadThatSavesKeepFromEndingSaysSoAndStops() {
        QFETCH(bool, forgets);
        QFETCH(QString, save);
        QFETCH(int, rowMicros);
        const QString path = box.path(QStringLiteral("busy%1.db3").arg(forgets));
        testsupport::createBareDatabase(path, amountsScript());
        Workspace ws = DBEngine::CreateWorkspace();
        Database db = ws.OpenDatabase(path);
        std::map<qint64, qint64> amounts;
        SharedRead::Query q = amountsQuery();
        q.row = [&](const PreparedStatement& st) {
            amounts[st.columnInt(0)] = st.columnInt(1);
            spin(rowMicros);
        };
        if (forgets)
            q.forget = [&](qint64 first, qint64 last) {
                amounts.erase(amounts.lower_bound(first), amounts.upper_bound(last));
            };
        SharedRead read(ws, db);
        std::vector<SharedRead::HeldUp> told;
        bool inTransaction = false;
        read.setHeldUp([&](const SharedRead::HeldUp& h) {
            inTransaction = inTransaction || ws.transactionLevel() != 0;
            told.push_back(h);
            return h.waitedMs < 400;
        });
        testsupport::OtherProcessSaver saver(path, save, 5, 2000);
        QVERIFY(saver.waitForFirstSave());
        bool stopped = false;
        try {
            read.read({q}, [&] { amounts.clear(); });
        } catch (const SharedRead::Stopped&) {
            stopped = true;
        }
        const testsupport::OtherProcessSaver::Saves saves = saver.stop();
        QVERIFY(stopped);
        QVERIFY(!inTransaction);
        QVERIFY(!told.empty());
        QVERIFY(told.back().waitedMs >= 400);
        QVERIFY(told.back().pauseMs >= 0);
        QVERIFY2(saves.refused == 0, qPrintable(saves.told()));
        QCOMPARE(ws.transactionLevel(), 0);
    }

    // Alone on the file, a read is one pass in one read transaction, whatever the rowids: every row in
    // rowid order across windows, empty tables and far-apart rowids included; a failing query leaves
    // no transaction behind; the windows paint while it reads.
    void aReadAloneIsOnePass() {
        const QString path = box.path(QStringLiteral("sparse.db3"));
        testsupport::createBareDatabase(
            path,
            QStringLiteral("CREATE TABLE tblFar (ID INTEGER PRIMARY KEY, Name TEXT); CREATE TABLE tblEmpty "
                           "(ID INTEGER PRIMARY KEY); INSERT INTO tblFar VALUES (-9223372036854775808, "
                           "'least'), (-5, 'a'), (1, 'b'), (2, 'c'), (1000000000000, 'd'), "
                           "(9223372036854775807, 'most');"));
        Workspace ws = DBEngine::CreateWorkspace();
        Database db = ws.OpenDatabase(path);
        QStringList names;
        const auto query = [&](const char* table, const char* columns) {
            SharedRead::Query q;
            q.table = QLatin1String(table);
            q.sql = QStringLiteral("SELECT rowid, %1 FROM %2 NOT INDEXED WHERE rowid >= ? AND rowid <= ? AND "
                                   "rowid <> ? ORDER BY rowid")
                        .arg(QLatin1String(columns), q.table);
            q.values = {2};
            q.row = [&](const PreparedStatement& st) { names << QString::fromUtf8(st.columnText(1)); };
            return q;
        };
        SharedRead read(ws, db);
        read.read({query("tblEmpty", "ID"), query("tblFar", "Name"), query("tblFar", "Name")}, [] {});
        QCOMPARE(names, (QStringList{"least", "a", "b", "d", "most", "least", "a", "b", "d", "most"}));
        QCOMPARE(read.figures().passes, 1);
        QCOMPARE(read.figures().pieces, 1);
        QCOMPARE(ws.transactionLevel(), 0);

        SharedRead::Query wrong = query("tblFar", "Name");
        wrong.row = [](const PreparedStatement&) {
            throw AppError(3000, QStringLiteral("test"), QStringLiteral("no"));
        };
        QCOMPARE(testsupport::errorOf([&] { SharedRead(ws, db).read({wrong}, [] {}); }), 3000L);
        QCOMPARE(ws.transactionLevel(), 0);
        db.Execute(QStringLiteral("DELETE FROM tblFar WHERE ID = 1"));

        // Windows grown over a wide gap meet dense rowids: each is cut short and the next goes on after
        // its last row, no row read twice or passed over.
        db.Execute(QStringLiteral("CREATE TABLE tblDense (ID INTEGER PRIMARY KEY)"));
        db.Execute(QStringLiteral(
            "INSERT INTO tblDense WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
            "n WHERE i < 60000) SELECT CASE WHEN i <= 5 THEN i ELSE 1000000000000 + i END "
            "FROM n"));
        qint64 count = 0, last = 0;
        bool inOrder = true;
        SharedRead::Query dense;
        dense.table = QStringLiteral("tblDense");
        dense.sql = QStringLiteral("SELECT rowid FROM tblDense NOT INDEXED WHERE rowid >= ? AND rowid <= ? "
                                   "ORDER BY rowid");
        dense.row = [&](const PreparedStatement& st) {
            inOrder = inOrder && st.columnInt(0) > last;
            last = st.columnInt(0);
            ++count;
            spin(2);
        };
        SharedRead denseRead(ws, db);
        int yields = 0;
        denseRead.setYield([&] { ++yields; });
        denseRead.read({dense}, [] {});
        QCOMPARE(count, qint64(60000));
        QVERIFY(inOrder);
        QCOMPARE(denseRead.figures().passes, 1);
        // Nobody waits for the file: the windows are let paint while it reads.
        QVERIFY(yields > 0);
    }

    // The digest of the pages that hold a stretch of rowids changes with every change of those rows,
    // made by another program, the length of a value kept (a long text in overflow pages overwritten
    // by one as long) included, and with none elsewhere in the table: a tree of several levels.
    void theDigestOfAStretchChangesWithItsRowsOnly_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("changes");
        QTest::newRow("a value") << QStringLiteral("UPDATE t SET n = n + 1 WHERE id = 5000") << true;
        QTest::newRow("a long value, as long")
            << QStringLiteral("UPDATE t SET x = substr(x, 1, 8990) || 'bbbbbbbbbb' WHERE id = 5500") << true;
        QTest::newRow("a row added") << QStringLiteral("INSERT INTO t VALUES (5001, 1, '')") << true;
        QTest::newRow("a row gone") << QStringLiteral("DELETE FROM t WHERE id = 5998") << true;
        QTest::newRow("a row elsewhere") << QStringLiteral("UPDATE t SET n = 0 WHERE id = 9000") << false;
        QTest::newRow("a long value elsewhere")
            << QStringLiteral("UPDATE t SET x = substr(x, 1, 8990) || 'bbbbbbbbbb' WHERE id = 9500") << false;
    }
    void theDigestOfAStretchChangesWithItsRowsOnly() {
        QFETCH(QString, change);
        QFETCH(bool, changes);
        const QString path = box.path(QStringLiteral("digest.db3"));
        QFile::remove(path);
        // Even rowids; every 500th row holds a text of 9,000 letters, longer than a page.
        testsupport::createBareDatabase(
            path,
            QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, x TEXT); INSERT INTO t "
                           "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < "
                           "12000) SELECT 2 * i, i, CASE WHEN i % 500 = 250 THEN printf('%.9000c', 'a') "
                           "ELSE '' END FROM k;"));
        Workspace ws = DBEngine::CreateWorkspace();
        Database db = ws.OpenDatabase(path);
        sqlite3_file* file = nullptr;
        QCOMPARE(sqlite3_file_control(db.connection()->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file),
                 SQLITE_OK);
        const auto digest = [&] {
            ws.BeginTrans();
            const quint32 root = quint32(
                db.OpenRecordset(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 't'"))
                    .Fields(0)
                    .toInt());
            detail::TablePages pages(file);
            [&] { QVERIFY(pages.begin()); }();
            const detail::TablePages::Digest d = pages.digest(root, 5000, 6000);
            ws.CommitTrans();
            return d;
        };
        const detail::TablePages::Digest before = digest();
        QVERIFY(before.usable);
        QVERIFY(before.pages > 3);
        QVERIFY(before == digest());
        testsupport::runScriptOn(path, change);
        QCOMPARE(before != digest(), changes);
    }

    // Another program that holds the write lock and does not commit does not keep the read waiting: it
    // reads beside it in short pieces, and the other program's commit then gets in.
    void aWriterThatHoldsOnIsReadBeside() {
        const QString path = box.path(QStringLiteral("held.db3"));
        testsupport::createBareDatabase(path, amountsScript());
        Workspace ws = DBEngine::CreateWorkspace();
        Database db = ws.OpenDatabase(path);
        testsupport::OtherProcessLock writer(path, testsupport::OtherProcessLock::Kind::Write,
                                             QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"));
        qint64 sum = 0;
        SharedRead::Query q = amountsQuery();
        q.row = [&](const PreparedStatement& st) {
            sum += st.columnInt(1);
            spin(5);
        };
        SharedRead read(ws, db);
        read.read({q}, [&] { sum = 0; });
        QCOMPARE(sum, qint64(kRows) * kAmount);
        QCOMPARE(read.figures().passes, 1);
        QVERIFY2(read.figures().pieces > 1, qPrintable(QString::number(read.figures().pieces)));
        QVERIFY(writer.commit());
    }

    // Another program cuts the survey file short while the read goes on, heeding no lock (a copy over it
    // begins by emptying it; a tool cuts it in half): the rows past the cut cannot be read, and the read
    // stops with the error of a changed or damaged file, its transaction ended. The program lives on.
    void aFileCutUnderTheReadStopsTheReadAlone_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("emptied") << int(testsupport::OtherProcessCutter::Kind::Emptied);
        QTest::newRow("halved") << int(testsupport::OtherProcessCutter::Kind::Halved);
    }
    void aFileCutUnderTheReadStopsTheReadAlone() {
        QFETCH(int, kind);
        const QString path = box.path(QStringLiteral("cut-%1.db3").arg(kind));
        // Some 8 MB of rows, far more than SQLite keeps of the file in its cache.
        testsupport::createBareDatabase(
            path,
            QStringLiteral("CREATE TABLE tblAmounts (AmountID INTEGER PRIMARY KEY, Amount INTEGER NOT NULL, "
                           "Pad TEXT); INSERT INTO tblAmounts WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM n WHERE i < 20000) SELECT i, %1, printf('%.400c', 'x') FROM n;")
                .arg(kAmount));
        Workspace ws = DBEngine::CreateWorkspace();
        Database db = ws.OpenDatabase(path);
        testsupport::OtherProcessCutter cutter(path, testsupport::OtherProcessCutter::Kind(kind));
        qint64 rows = 0;
        SharedRead::Query q = amountsQuery();
        q.row = [&](const PreparedStatement&) {
            ++rows;
            spin(20);
        };
        q.forget = [](qint64, qint64) {};
        SharedRead read(ws, db);
        // Cut once the read is well under way, between two windows of its rows.
        bool cut = false;
        bool answered = false;
        read.setYield([&] {
            if (cut || rows < 2000) return;
            cut = true;
            answered = cutter.cut();
        });
        long failed = 0;
        try {
            read.read({q}, [&] { rows = 0; });
        } catch (const AppError& e) {
            failed = e.number();
        }
        QVERIFY(cut && answered);
        QVERIFY2(failed != 0,
                 qPrintable(QStringLiteral("%1 rows read from a file cut under the read").arg(rows)));
        QCOMPARE(ws.transactionLevel(), 0);
    }

    // Another program that holds the whole file for a second at a time, again and again, frees it for a
    // few milliseconds between its holds: a piece that meets it waits for such a moment (the
    // connection waits 2 s for a lock), and never fails the read while the file is free now and then.
    // Afterwards the connection waits for locks as it did.
    void aFileHeldAgainAndAgainIsWaitedForBetweenItsHolds() {
        const QString path = box.path(QStringLiteral("held again.db3"));
        testsupport::createBareDatabase(path, amountsScript());
        Workspace ws = DBEngine::CreateWorkspace();
        Database db = ws.OpenDatabase(path);
        const int lockWait = ws.lockTimeout();
        QVERIFY(lockWait > 1000);
        qint64 sum = 0;
        SharedRead::Query q = amountsQuery();
        q.row = [&](const PreparedStatement& st) { sum += st.columnInt(1); };
        SharedRead read(ws, db);
        testsupport::OtherProcessSaver holder(path, QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"), 5,
                                              2000, 1000, true);
        QVERIFY(holder.waitForFirstSave());
        QString failed;
        try {
            read.read({q}, [&] { sum = 0; });
        } catch (const AppError& e) {
            failed = QStringLiteral("%1: %2").arg(e.number()).arg(e.description());
        }
        const testsupport::OtherProcessSaver::Saves saves = holder.stop();
        QVERIFY2(failed.isEmpty(), qPrintable(failed + QStringLiteral("; ") + saves.told()));
        QCOMPARE(sum, qint64(kRows) * kAmount);
        QCOMPARE(ws.transactionLevel(), 0);
        QCOMPARE(db.OpenRecordset(QStringLiteral("PRAGMA busy_timeout")).Fields(0).toInt(), lockWait);
    }
};

int main(int argc, char** argv) {
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_QAPP_SETUP(QCoreApplication)
    TestSharedRead t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shared_read.moc"
