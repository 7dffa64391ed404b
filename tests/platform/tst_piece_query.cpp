// A saved query read over pages the program reads out of the survey file in pieces
// (QueryDef::OpenReadingRecordset, dao::detail::PieceQuery): its rows are those one statement reads,
// of one state of the file however another program saves between the pieces, and what cannot be
// read so is read as one statement reads it.

#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "dao/QueryDef.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/PieceQuery.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QtTest>
#include <optional>

using namespace dao;
using detail::PieceQuery;

namespace {

constexpr int kRows = 3000;

// A table of amounts, read row by row; a table without rowids, values longer than a page, a view, a
// full-text index, and a table no query reads.
const char* const kScript = R"(
CREATE TABLE tblTally (N INTEGER PRIMARY KEY, Amount INTEGER NOT NULL, Note TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
INSERT INTO tblTally SELECT i, 10, char(65 + i % 3) || printf('%.80c', 'x') || i FROM n;
CREATE INDEX ixTallyNote ON tblTally (Note);
CREATE TABLE tblKinds (Kind TEXT PRIMARY KEY, Label TEXT) WITHOUT ROWID;
INSERT INTO tblKinds VALUES ('A', 'first'), ('B', 'second'), ('C', 'third');
CREATE TABLE tblBlobs (ID INTEGER PRIMARY KEY, Body BLOB, Words TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)
INSERT INTO tblBlobs SELECT i, randomblob(20000 + i), printf('%.9000c', 'z') || i FROM n;
CREATE VIEW vTallyByKind AS SELECT substr(Note, 1, 1) AS Kind, count(*) AS Rows, sum(Amount) AS Total
  FROM tblTally GROUP BY 1;
CREATE VIRTUAL TABLE tblNotes USING fts5(Body);
INSERT INTO tblNotes VALUES ('net checked twice'), ('high water'), ('net mended');
CREATE TABLE tblOther (ID INTEGER PRIMARY KEY, Value INTEGER);
INSERT INTO tblOther VALUES (1, 0);
)";

// Moves an amount from the table's first row to its last: their sum stays the same.
const char* const kMoveAmount =
    "UPDATE tblTally SET Amount = Amount + CASE N WHEN 1 THEN 1 ELSE -1 END WHERE N IN (1, 3000)";

const char* const kTally = "SELECT N, Amount FROM tblTally ORDER BY N";

QStringList shown(const Recordset& rs) {
    QStringList out;
    for (const auto& row : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.typeId() == QMetaType::QByteArray
                          ? QString::fromLatin1(
                                QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Md5).toHex())
                      : v.isValid() ? v.toString()
                                    : QStringLiteral("(null)"));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TestPieceQuery : public QObject {
    Q_OBJECT
    testsupport::Sandbox box;
    QString path;
    Workspace ws;
    Database db;

    std::optional<Recordset> readQuery(const QString& sql, const QVariantList& values = {}, long keep = -1) {
        std::vector<Parameter> params;
        for (int i = 0; i < values.size(); ++i)
            params.push_back({QStringLiteral("p%1").arg(i + 1), ParamType::Long, {}, false});
        QueryDef query(db.connection(), QStringLiteral("qryTest"), sql, params);
        for (int i = 0; i < values.size(); ++i)
            query.setParameter(i, values[i]);
        return query.OpenReadingRecordset(keep);
    }

private slots:
    void init() {
        path = box.path(QStringLiteral("pieces-%1.db3").arg(QTest::currentDataTag()).replace(' ', '-'));
        QFile::remove(path);
        testsupport::createBareDatabase(path, QString::fromLatin1(kScript));
        ws = DBEngine::CreateWorkspace();
        db = ws.OpenDatabase(path);
    }
    void cleanup() {
        PieceQuery::setBeforePiece({});
        PieceQuery::setKeptBytes(-1);
        db.Close();
    }

    void readsWhatOneStatementReads_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("keep");
        const QVariantList none;
        QTest::newRow("a table in its order")
            << "SELECT N, Amount, Note FROM tblTally ORDER BY N" << none << -1;
        QTest::newRow("sorted by what no index holds")
            << "SELECT N, Note FROM tblTally ORDER BY substr(Note, 2) DESC, N" << none << -1;
        QTest::newRow("grouped in a view") << "SELECT * FROM vTallyByKind ORDER BY Kind" << none << -1;
        QTest::newRow("joined to a table without rowids")
            << "SELECT t.N, k.Label FROM tblTally t JOIN tblKinds k ON k.Kind = substr(t.Note, 1, 1) ORDER "
               "BY t.N"
            << none << -1;
        QTest::newRow("an index alone")
            << "SELECT Note FROM tblTally INDEXED BY ixTallyNote WHERE Note > 'B'" << none << -1;
        QTest::newRow("values longer than a page") << "SELECT ID, Body, Words FROM tblBlobs" << none << -1;
        QTest::newRow("a full-text search")
            << "SELECT Body FROM tblNotes WHERE tblNotes MATCH 'net'" << none << -1;
        QTest::newRow("the schema") << "SELECT type, name, sql FROM sqlite_schema ORDER BY name" << none
                                    << -1;
        QTest::newRow("a table's columns")
            << "SELECT name, type FROM pragma_table_info('tblTally')" << none << -1;
        QTest::newRow("parameters") << "SELECT N, Note FROM tblTally WHERE N BETWEEN :p1 AND :p2"
                                    << QVariantList{100, 120} << -1;
        QTest::newRow("nothing") << "SELECT N FROM tblTally WHERE N < 0" << none << -1;
        QTest::newRow("cut at the rows taken") << kTally << none << 100;
    }
    void readsWhatOneStatementReads() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(int, keep);
        const std::optional<Recordset> read = readQuery(sql, values, keep);
        QVERIFY(read);
        const PieceQuery::Figures figures = PieceQuery::lastFigures();
        QCOMPARE(figures.runs, 1);
        QVERIFY(figures.pagesRead > 0);
        const Recordset direct = db.OpenRecordset(sql, values);
        QStringList expected = shown(direct);
        if (keep >= 0) expected = expected.mid(0, keep);
        QCOMPARE(shown(*read), expected);
        QCOMPARE(read->isCutShort(), keep >= 0);
        for (int k = 0; k < direct.fieldCount(); ++k) {
            QCOMPARE(read->fieldName(k), direct.fieldName(k));
            QCOMPARE(read->fieldDeclType(k), direct.fieldDeclType(k));
        }
    }

    // Another program saves between two pieces of the read (in a second process, before the piece
    // counted): the rows are those of the file as it is once the read has ended, also when the save
    // changed rows the read had given (the sum of the amounts stays), and when the pages were kept past
    // the memory they may take. A save that changes nothing the query reads costs no second run. When
    // every save makes the query need pages it has not read (rows added where it reads), the last run
    // reads in one piece.
    void aSaveBetweenPiecesLeavesOneStateOfTheFile_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("save");
        QTest::addColumn<bool>("beforeEveryPiece"); // else once, before the fifth piece
        QTest::addColumn<qint64>("keptBytes");      // -1: as the program keeps them
        QTest::addColumn<int>("runs");
        const QString tally = QString::fromLatin1(kTally);
        QTest::newRow("rows read change") << tally << kMoveAmount << false << qint64(-1) << 2;
        QTest::newRow("a table not read changes")
            << tally << "UPDATE tblOther SET Value = Value + 1" << false << qint64(-1) << 1;
        QTest::newRow("a table is added") << tally << "CREATE TABLE tblMore (X)" << false << qint64(-1) << 2;
        QTest::newRow("pages kept past the memory") << tally << kMoveAmount << false << qint64(0) << 2;
        QTest::newRow("rows added where the query reads, at every save")
            << "SELECT N, Amount FROM tblTally WHERE N <= 200 OR N > (SELECT max(N) FROM tblTally) - 5 ORDER "
               "BY N"
            << "INSERT INTO tblTally (Amount, Note) SELECT 0, Note FROM tblTally LIMIT 50" << true
            << qint64(-1) << PieceQuery::kMostRuns;
    }
    void aSaveBetweenPiecesLeavesOneStateOfTheFile() {
        QFETCH(QString, sql);
        QFETCH(QString, save);
        QFETCH(bool, beforeEveryPiece);
        QFETCH(qint64, keptBytes);
        QFETCH(int, runs);
        PieceQuery::setKeptBytes(keptBytes);
        int saves = 0;
        PieceQuery::setBeforePiece([&](int pieces) {
            if (!beforeEveryPiece && (pieces != 4 || saves > 0)) return;
            testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Write, save);
            QVERIFY(other.commit());
            ++saves;
        });
        std::optional<Recordset> read;
        {
            // Rows read slowly enough that each page of them takes a piece of its own.
            const testsupport::SlowReads slow(50, 0, "tblTally");
            read = readQuery(sql);
        }
        PieceQuery::setBeforePiece({});
        QVERIFY(read);
        QVERIFY(saves > 0);
        const PieceQuery::Figures figures = PieceQuery::lastFigures();
        QVERIFY2(figures.runs == runs, qPrintable(QStringLiteral("%1 runs, %2 pieces, %3 saves")
                                                      .arg(figures.runs)
                                                      .arg(figures.pieces)
                                                      .arg(saves)));
        QCOMPARE(shown(*read), shown(db.OpenRecordset(sql)));
        if (sql != QLatin1String(kTally)) return;
        qint64 sum = 0;
        for (const auto& row : read->rows())
            sum += row[1].toLongLong();
        QCOMPARE(sum, qint64(kRows) * 10);
    }

    // Where pieces cannot give what the query must see, it is read as one statement reads it: inside
    // a transaction (the rows it holds), and from a file another program keeps in a write-ahead log
    // (the rows it holds there).
    void whatCannotBeCutIsReadAsOneStatement_data() {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("inside a transaction") << true;
        QTest::newRow("a write-ahead log") << false;
    }
    void whatCannotBeCutIsReadAsOneStatement() {
        QFETCH(bool, inTransaction);
        const QString insert = QStringLiteral("INSERT INTO tblTally VALUES (3001, 10, 'new')");
        std::optional<testsupport::OtherProcessLock> logKeeper;
        if (inTransaction) {
            ws.BeginTrans();
            db.Execute(insert);
        } else {
            logKeeper.emplace(path, testsupport::OtherProcessLock::Kind::Log, insert);
        }
        const std::optional<Recordset> read = readQuery(QStringLiteral("SELECT count(*) FROM tblTally"));
        QVERIFY(read);
        QCOMPARE(read->Fields(0).toInt(), kRows + 1);
        if (inTransaction) ws.Rollback();
    }

    // A lock another program holds longer than the connection waits fails the read, as it fails one
    // statement's.
    void aLockHeldLongerThanTheWaitFailsTheRead() {
        db.connection()->setLockTimeout(300);
        const testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Exclusive);
        const long number = testsupport::errorOf([&] { readQuery(QString::fromLatin1(kTally)); });
        QVERIFY2(err::isLock(number), qPrintable(QString::number(number)));
    }
};

int main(int argc, char** argv) {
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    QCoreApplication app(argc, argv);
    TestPieceQuery t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_piece_query.moc"
