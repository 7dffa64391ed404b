// A long read of the program's own that keeps one state of the survey file while other programs save
// into it (dao::SharedRead).

#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/SharedRead.h"

#include <QElapsedTimer>
#include <QtTest>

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

// Works for about `micros` microseconds, as a row whose reading costs something.
void spin(int micros) {
    QElapsedTimer t;
    t.start();
    while (t.nsecsElapsed() < qint64(micros) * 1000) {
    }
}

} // namespace

class TestSharedRead : public QObject {
    Q_OBJECT

    testsupport::Sandbox box;

private slots:
    // Another program moves an amount from the first row of the table to its last, in one save, every
    // few milliseconds, waiting 2 s for locks as a window does. A read of every row, slowed so that it
    // takes a fifth of a second or so, adds the amounts up: the sum is the table's total (every row comes
    // from one state of the file), the read had to begin again (the saves got in while it read), and
    // none of the saves was refused.
    void aReadKeepsOneStateWhileAnotherProgramSaves() {
        const QString path = box.path(QStringLiteral("amounts.db3"));
        testsupport::createBareDatabase(path, amountsScript());
        Workspace ws = DBEngine::CreateWorkspace();
        Database db = ws.OpenDatabase(path);

        qint64 sum = 0;
        int rows = 0;
        qint64 lastId = 0;
        bool inOrder = true;
        SharedRead::Query q;
        q.table = QStringLiteral("tblAmounts");
        q.sql =
            QStringLiteral("SELECT rowid, Amount FROM tblAmounts NOT INDEXED WHERE rowid >= ? AND rowid <= ? "
                           "ORDER BY rowid");
        q.row = [&](const PreparedStatement& st) {
            inOrder = inOrder && st.columnInt(0) > lastId;
            lastId = st.columnInt(0);
            sum += st.columnInt(1);
            ++rows;
            spin(10);
        };
        SharedRead read(ws, db);

        testsupport::OtherProcessSaver saver(
            path,
            QStringLiteral("UPDATE tblAmounts SET Amount = Amount - 1 WHERE "
                           "AmountID = 1; UPDATE tblAmounts SET Amount = Amount "
                           "+ 1 WHERE AmountID = %1; INSERT INTO tblSaves "
                           "DEFAULT VALUES")
                .arg(kRows),
            5, 2000);
        // The saves have begun before the read does.
        QTRY_VERIFY(db.OpenRecordset(QStringLiteral("SELECT count(*) FROM tblSaves")).Fields(0).toInt() > 0);
        read.read({q}, [&] {
            sum = 0;
            rows = 0;
            lastId = 0;
        });
        const testsupport::OtherProcessSaver::Saves saves = saver.stop();

        QCOMPARE(rows, kRows);
        QVERIFY(inOrder);
        QCOMPARE(sum, qint64(kRows) * kAmount);
        QVERIFY2(read.figures().passes > 1, qPrintable(QString::number(read.figures().passes)));
        QVERIFY(read.figures().steppedAside > 0);
        QCOMPARE(saves.refused, 0);
        QVERIFY(saves.saved > 0);
        QCOMPARE(db.OpenRecordset(QStringLiteral("SELECT count(*) FROM tblSaves")).Fields(0).toInt(),
                 saves.saved);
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
        SharedRead::Query q;
        q.table = QStringLiteral("tblAmounts");
        q.sql =
            QStringLiteral("SELECT rowid, Amount FROM tblAmounts NOT INDEXED WHERE rowid >= ? AND rowid <= ? "
                           "ORDER BY rowid");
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
};

int main(int argc, char** argv) {
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_QAPP_SETUP(QCoreApplication)
    TestSharedRead t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shared_read.moc"
