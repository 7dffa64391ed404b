// Tabulo's report store: reports, registered queries, report membership, the slash lists, and
// what a failing write leaves (nothing) and tells (the error, with the line for the user).

#include "AppError.h"
#include "CWindows.h"
#include "ReportStore.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"

#include <QProcess>
#include <QtTest>
#include <sqlite3.h>

#include <iostream>
#include <string>

using testsupport::errorOf;

namespace {

// Three registered queries (named out of ID order) and two reports.
const char* kFixture = R"(
INSERT INTO tblUserQueries (QueryID, QueryName) VALUES (1, 'qryMiddle'), (2, 'qryAlpha'), (3, 'qryZulu');
INSERT INTO tblExportableResults (OutputID, Abbreviation, Description, DateCreated, Author) VALUES
  (1, 'Weekly summary', 'Catch by week', '2008-07-25 00:00:00', 'demo'),
  (2, 'Season totals', NULL, '2008-09-01 00:00:00', 'demo');
INSERT INTO tblExportableResults_UserQueries (OutputID, QueryID) VALUES (1, 3), (1, 1), (2, 2);
)";

// Child mode of this test program: holds a write lock on the report tables until told to let go.
int holdLock(const char* path) {
    // A separate SQLite connection of its own, so the lock comes from outside the tested program's
    // database layer.
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    // Waits up to two seconds if the file is busy while the lock is being taken.
    sqlite3_busy_timeout(db, 2000);
    // BEGIN IMMEDIATE takes the write lock at once, and the pending UPDATE keeps it. The reply
    // line tells the parent whether the lock is held.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE tblExportableResults SET Author = 'other user';", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
        std::cout << "failed: " << sqlite3_errmsg(db) << std::endl;
    else
        std::cout << "locked" << std::endl;
    std::string line;
    // Blocks until the parent writes a line, or until stdin closes.
    std::getline(std::cin, line);
    // Rolled back, so the held change to Author never reaches the file.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

QList<ReportListEntry> entriesOf(dao::Recordset rs) {
    QList<ReportListEntry> out;
    // Column 0 is read as the ID and column 1 as the text.
    for (; !rs.isEOF(); rs.MoveNext())
        out.append({qint32(rs.Fields(0).toLongLong()), rs.Fields(1).toString()});
    return out;
}

QList<qint32> idsOf(const QList<ReportListEntry>& entries) {
    QList<qint32> out;
    for (const auto& e : entries)
        out << e.id;
    return out;
}

// The line every store error ends with for the user.
const QString kContact = QStringLiteral("Contact the system provider if this problem persists.");

} // namespace

class TestReportStore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    QString file;
    // Opened on the sandbox file for each test and closed in cleanup().
    std::unique_ptr<ReportStore> store;

    QList<qint32> linksOf(qint32 outputID) {
        // Read through the store's own connection, ordered by QueryID for sorted comparisons.
        dao::Recordset rs = store->database().OpenRecordset(
            QStringLiteral(
                "SELECT QueryID FROM tblExportableResults_UserQueries WHERE OutputID = ? ORDER BY QueryID"),
            {outputID});
        QList<qint32> out;
        for (; !rs.isEOF(); rs.MoveNext())
            out << qint32(rs.Fields(0).toLongLong());
        return out;
    }
    long count(const QString& table) {
        // The table name is pasted into the SQL, so only the literal names these tests pass are
        // used.
        return store->database()
            .OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table)
            .Fields(0)
            .toLongLong();
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        file = box->path(QStringLiteral("survey.db3"));
        // The schema plus the fixture rows above: reports 1 and 2, queries 1 to 3.
        SurveySchema::createSurveyDatabase(file, QString::fromLatin1(kFixture));
        store = std::make_unique<ReportStore>(ReportStore::open(file));
    }
    void cleanup() {
        // The store is closed before the sandbox removes its file.
        store.reset();
        box.reset();
    }

    void reportNamesAreUniqueWithoutRegardToCase_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("added");
        QTest::newRow("same name") << "Weekly summary" << false;
        // The same name in other letter case is also a duplicate.
        QTest::newRow("other case") << "WEEKLY Summary" << false;
        QTest::newRow("new name") << "Weekly summary 2" << true;
        // Apostrophes and text that reads like SQL are stored as plain text.
        QTest::newRow("apostrophes") << "O'Brien's 'weekly' catch" << true;
        QTest::newRow("looks like SQL") << "x'); DROP TABLE tblUserQueries; --" << true;
    }
    void reportNamesAreUniqueWithoutRegardToCase() {
        QFETCH(QString, name);
        QFETCH(bool, added);
        const qint32 id = store->AddNewReport(name, QDateTime(QDate(2024, 7, 27), QTime()),
                                              QStringLiteral("jdoe"), QStringLiteral("It's \"quoted\""));
        // DuplicateName is the value AddNewReport returns when it refuses a name.
        QCOMPARE(id != ReportStore::DuplicateName, added);
        // The fixture holds two reports, so one added makes three.
        QCOMPARE(count(QStringLiteral("tblExportableResults")), added ? 3L : 2L);
        if (!added) return;
        // The new ID comes after the fixture's highest, 2.
        QVERIFY(id > 2);
        QCOMPARE(store->OutputReports().contains(ReportListEntry{id, name}), true);
        // ChangeReport's fields are read as 0 date created, 1 author and 2 description.
        dao::Recordset rs = store->ChangeReport(id);
        QCOMPARE(rs.Fields(0).toDateTime(), QDateTime(QDate(2024, 7, 27), QTime(0, 0)));
        QCOMPARE(rs.Fields(1).toString(), QStringLiteral("jdoe"));
        QCOMPARE(rs.Fields(2).toString(), QStringLiteral("It's \"quoted\""));
        // Stored as typed, and the same name in another case is now refused too.
        QCOMPARE(store->AddNewReport(name.toUpper(), QDateTime::currentDateTime(), QString(), QString()),
                 ReportStore::DuplicateName);
        // The SQL-looking name did nothing to the queries table.
        QCOMPARE(count(QStringLiteral("tblUserQueries")), 3L);
    }

    void duplicateReportMessage() {
        QCOMPARE(ReportStore::duplicateReportText(QStringLiteral("Weekly")),
                 QStringLiteral(
                     "A report named: 'Weekly' already exists.  Report not added.\r\n\r\nPlease try again "
                     "using a different name."));
        QCOMPARE(ReportStore::duplicateReportTitle(), QStringLiteral("Duplication error"));
    }

    void reportDetailsChangeOnlyTheDescription() {
        // A semicolon and an apostrophe, stored as given.
        store->UpdateReportDescription(1, QStringLiteral("Kept catch, week by week; it's weekly"));
        dao::Recordset rs = store->ChangeReport(1);
        QCOMPARE(rs.Fields(2).toString(), QStringLiteral("Kept catch, week by week; it's weekly"));
        // Only the description changes; the author stays as it was.
        QCOMPARE(rs.Fields(1).toString(), QStringLiteral("demo"));
        // OutputReports is ordered by name, so "Season totals" comes before "Weekly summary".
        QCOMPARE(store->OutputReports(),
                 QList<ReportListEntry>({{2, "Season totals"}, {1, "Weekly summary"}}));
        // An unknown ID gives an empty recordset.
        QVERIFY(store->ChangeReport(99).isEOF());
        store->UpdateReportDescription(99, QStringLiteral("nobody")); // no such report: nothing happens
        // Report 2's Null description stays Null.
        QVERIFY(dao::isNull(store->ChangeReport(2).Fields(2)));
    }

    void deletingTakesTheLinkRowsAlong() {
        // Deleting report 1 removes its link rows, but leaves report 2's rows and every registered
        // query.
        store->DeleteReport(1);
        QCOMPARE(linksOf(1), QList<qint32>());
        QCOMPARE(linksOf(2), QList<qint32>({2}));
        QCOMPARE(count(QStringLiteral("tblUserQueries")), 3L);
        store->DeleteReport(1); // already gone: changes nothing, says nothing
        // Deleting a registered query removes its link rows too.
        store->DeleteUserQuery(2);
        QCOMPARE(linksOf(2), QList<qint32>());
        // UserQueries is in name order, so qryMiddle (1) comes before qryZulu (3).
        QCOMPARE(idsOf(store->UserQueries()), QList<qint32>({1, 3}));
    }

    void registeredQueries() {
        // Blanks around the name and an apostrophe inside it.
        store->AddUserQuery(QStringLiteral("  qryBeta's  "));
        const QList<ReportListEntry> all = store->UserQueries();
        QCOMPARE(all.size(), 4);
        // In name order qryAlpha, qryBeta's, qryMiddle, qryZulu, so the new query is at index 1.
        QCOMPARE(all[1].text, QStringLiteral("qryBeta's")); // trimmed, and in name order
        dao::Recordset destination = store->InitQueryDestination(all[1].id);
        QCOMPARE(destination.fieldCount(), 7);
        QCOMPARE(destination.fieldName(2), QStringLiteral("ExcelTemplate"));
        // Fields 1 to 6 are all Null for a query never given a destination.
        for (int k = 1; k < 7; ++k)
            QVERIFY(dao::isNull(destination.Fields(k)));
        dao::Recordset parameters = store->InitQueryParameters(all[1].id);
        // The parameters are Null until a first save.
        QCOMPARE(parameters.fieldName(2), QStringLiteral("DefaultQueryParameters"));
        QVERIFY(dao::isNull(parameters.Fields(2)));
    }

    void newIDsBeyondTheRangeAreRefused_data() {
        QTest::addColumn<bool>("report"); // else a registered query
        QTest::addColumn<qint64>("highest");
        QTest::addColumn<bool>("added");
        for (bool report : {true, false}) {
            const char* what = report ? "report" : "query";
            // With 2147483646 taken, the next number is 2147483647, the largest a qint32 holds, so
            // it is added.
            QTest::addRow("%s: the last number", what) << report << qint64(2147483646) << true;
            QTest::addRow("%s: beyond the last number", what) << report << qint64(2147483647) << false;
        }
    }
    void newIDsBeyondTheRangeAreRefused() {
        // The program numbers reports and queries with 32-bit integers: a new one that the database
        // would number beyond them is refused, saying why, and nothing is added (it would otherwise
        // come back as a negative number).
        QFETCH(bool, report);
        QFETCH(qint64, highest);
        QFETCH(bool, added);
        const QString table =
            report ? QStringLiteral("tblExportableResults") : QStringLiteral("tblUserQueries");
        dao::Database db = store->database();
        // The highest row is inserted directly, so that the store must number past it.
        db.Execute(
            report
                ? QStringLiteral("INSERT INTO tblExportableResults (OutputID, Abbreviation, DateCreated) "
                                 "VALUES (?, 'Highest', '2008-07-25 00:00:00')")
                : QStringLiteral("INSERT INTO tblUserQueries (QueryID, QueryName) VALUES (?, 'qryHighest')"),
            {highest});
        const long before = count(table);
        try {
            if (report) {
                const qint32 id =
                    store->AddNewReport(QStringLiteral("New"), QDateTime(QDate(2024, 7, 27), QTime()),
                                        QStringLiteral("jdoe"), QString());
                // The new ID follows the highest existing one.
                QCOMPARE(qint64(id), highest + 1);
            } else {
                store->AddUserQuery(QStringLiteral("qryNew"));
                QVERIFY(store->UserQueries().contains(ReportListEntry{qint32(highest + 1), "qryNew"}));
            }
            QVERIFY(added);
            QCOMPARE(count(table), before + 1);
        } catch (const AppError& e) {
            // Reached only in the rows that expect a refusal; the message is printed if it wasn't
            // expected.
            QVERIFY2(!added, qPrintable(e.description()));
            QCOMPARE(e.number(), 6L);
            QVERIFY2(
                e.description().startsWith(
                    QStringLiteral("The database has used up its %1 numbers: a new %1 would need a number "
                                   "beyond 2,147,483,647, the largest this program can hold.  The %1 was "
                                   "not added.")
                        .arg(report ? QStringLiteral("report") : QStringLiteral("query"))),
                qPrintable(e.description()));
            // The refusal added no row.
            QCOMPARE(count(table), before);
        }
    }

    void destinationAndParametersAreStoredAsGiven() {
        // Texts trimmed, row and column unchecked, the author the user logged on.
        store->UpdateQueryDestination(1, QStringLiteral("  /data/it's a template.xls "),
                                      QStringLiteral(" Catch Data "), 70000, -2,
                                      QStringLiteral(" Mark/Sum ' it "));
        // Fields are read by name, so the check does not depend on column order.
        dao::Recordset d = store->InitQueryDestination(1);
        QCOMPARE(d.Fields(QStringLiteral("ExcelTemplate")).toString(),
                 QStringLiteral("/data/it's a template.xls"));
        QCOMPARE(d.Fields(QStringLiteral("ExcelSheetName")).toString(), QStringLiteral("Catch Data"));
        // A row of 70000 and a column of −2 are stored unchecked.
        QCOMPARE(d.Fields(QStringLiteral("ExcelTargetRow")).toInt(), 70000);
        QCOMPARE(d.Fields(QStringLiteral("ExcelTargetColumn")).toInt(), -2);
        QCOMPARE(d.Fields(QStringLiteral("ExcelMacros")).toString(), QStringLiteral("Mark/Sum ' it"));
        // The author is the logon name, trimmed.
        QCOMPARE(d.Fields(QStringLiteral("Author")).toString(), CWindows().UserName().trimmed());

        // No template: the empty text, not Null (Null means "never saved").
        store->UpdateQueryDestination(1, QString(), QString(), 1, 1, QString());
        d = store->InitQueryDestination(1);
        QVERIFY(!dao::isNull(d.Fields(QStringLiteral("ExcelTemplate"))));
        // Saving no template stores the empty text.
        QCOMPARE(d.Fields(QStringLiteral("ExcelTemplate")).toString(), QString());

        // The surrounding blanks are trimmed; the two trailing slashes stay.
        store->UpdateQueryParameters(3, QStringLiteral(" 2005// "));
        dao::Recordset p = store->InitQueryParameters(3);
        QCOMPARE(p.Fields(2).toString(), QStringLiteral("2005//"));
        // "2005//" splits into three elements, the last two empty.
        QCOMPARE(ReportStore::splitSlashList(p.Fields(2).toString()), QStringList({"2005", "", ""}));
        // Field 1 of the parameters is the author.
        QCOMPARE(p.Fields(1).toString(), CWindows().UserName().trimmed());
    }

    void slashLists_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("readBack");
        QTest::newRow("none") << QStringList() << "" << QStringList();
        // A single empty element is written as the empty text, which reads back as no elements at
        // all.
        QTest::newRow("one empty element") << QStringList({""}) << "" << QStringList();
        QTest::newRow("one") << QStringList({"2008"}) << "2008" << QStringList({"2008"});
        QTest::newRow("empty in the middle")
            << QStringList({"A", "", "B"}) << "A//B" << QStringList({"A", "", "B"});
        // A trailing empty element survives as a trailing slash.
        QTest::newRow("empty at the end")
            << QStringList({"2005", ""}) << "2005/" << QStringList({"2005", ""});
        // A slash inside an element is not escaped, so reading it back gives two elements.
        QTest::newRow("a slash in an element") << QStringList({"a/b"}) << "a/b" << QStringList({"a", "b"});
        // Blanks inside elements are kept on both the write and the read.
        QTest::newRow("blanks kept") << QStringList({" x ", "y"}) << " x /y" << QStringList({" x ", "y"});
    }
    void slashLists() {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QFETCH(QStringList, readBack);
        QCOMPARE(ReportStore::fnMakeString(items), text);
        QCOMPARE(ReportStore::splitSlashList(text), readBack);
    }

    void idLists() {
        // An empty list gives -9999 rather than empty text.
        QCOMPARE(ReportStore::MakeIDList({}), QStringLiteral("-9999"));
        QCOMPARE(ReportStore::MakeIDList({4, 17}), QStringLiteral("4,17"));
        // The largest qint32 is written in full, with no separators.
        QCOMPARE(ReportStore::MakeIDList({2147483647}), QStringLiteral("2147483647"));
    }

    void membershipSkipsThePlaceholderOnly() {
        store->DeleteReportUserQueries(1);
        QCOMPARE(linksOf(1), QList<qint32>());
        // A list holding only NoID, or an empty list, adds no rows.
        store->AddReportUserQueries(1, {ReportStore::NoID});
        store->AddReportUserQueries(1, {});
        QCOMPARE(linksOf(1), QList<qint32>());
        // NoID is skipped and the other IDs are added, to be read back in ID order.
        store->AddReportUserQueries(1, {3, ReportStore::NoID, 2});
        QCOMPARE(linksOf(1), QList<qint32>({2, 3}));

        // A query that is not registered is refused, and the rows before it go too.
        const AppError refused = [&] {
            try {
                store->AddReportUserQueries(2, {1, 3, 999});
            } catch (const AppError& e) {
                return e;
            }
            return AppError();
        }();
        QCOMPARE(refused.number(), dao::err::RelatedRecordRequired);
        QVERIFY(refused.description().endsWith(kContact));
        // Rows 1 and 3, written before 999 failed, were undone as well; report 2 keeps only its
        // own row.
        QCOMPARE(linksOf(2), QList<qint32>({2}));
    }

    void replacingMembershipIsOneWrite() {
        // Both reports are replaced in a single call.
        store->ReplaceReportUserQueries({{1, {2}}, {2, {1, 3}}});
        QCOMPARE(linksOf(1), QList<qint32>({2}));
        QCOMPARE(linksOf(2), QList<qint32>({1, 3}));
        // The second report fails: the first keeps what it had as well.
        QCOMPARE(errorOf([&] {
                     // Report 2's list repeats ID 1, which fails on the duplicate key, and report
                     // 1's replacement is undone too.
                     store->ReplaceReportUserQueries({{1, {1, 2, 3}}, {2, {1, 1}}});
                 }),
                 dao::err::DuplicateKey);
        QCOMPARE(linksOf(1), QList<qint32>({2}));
        QCOMPARE(linksOf(2), QList<qint32>({1, 3}));
        QCOMPARE(errorOf([&] {
                     // Report 77 doesn't exist, so report 1's emptying is undone as well.
                     store->ReplaceReportUserQueries({{1, {}}, {77, {1}}});
                 }),
                 dao::err::RelatedRecordRequired);
        QCOMPARE(linksOf(1), QList<qint32>({2}));
    }

    void listsOfReportQueries() {
        // Report 1's stored members, in ID order.
        QCOMPARE(entriesOf(store->InitSelectedReportQueries(1)),
                 QList<ReportListEntry>({{1, "qryMiddle"}, {3, "qryZulu"}}));
        // An empty exclusion list leaves every registered query available.
        QCOMPARE(idsOf(entriesOf(store->AvailableReportQueries({}))), QList<qint32>({1, 2, 3}));
        // The IDs passed are left out, which leaves only query 2.
        QCOMPARE(idsOf(entriesOf(store->AvailableReportQueries({3, 1}))), QList<qint32>({2}));
        // A list holding only NoID gives all three queries.
        QCOMPARE(idsOf(entriesOf(store->SelectedReportQueries({ReportStore::NoID}))),
                 QList<qint32>({1, 2, 3}));
        QCOMPARE(store->ShowAvailableReportQueries({}), QList<ReportListEntry>());
        // Name order: qryAlpha (2), qryMiddle (1), qryZulu (3).
        QCOMPARE(idsOf(store->ShowAvailableReportQueries({3, 1, 2})), QList<qint32>({2, 1, 3})); // by name
        QCOMPARE(idsOf(store->ShowSelectedReportQueries({3, 1}, 1, 2)), QList<qint32>({1, 3}));  // by ID
        QCOMPARE(idsOf(store->ShowSelectedReportQueries({}, 0, 1)), QList<qint32>({1, 3})); // stored members
        QCOMPARE(store->ShowSelectedReportQueries({3}, 2, 1), QList<ReportListEntry>());
    }

    void aLockedFileIsReportedAndNothingIsSaved() {
        // A short timeout, so the blocked write fails quickly instead of waiting.
        dao::DBEngine::Workspaces0().setLockTimeout(100);
        QProcess other;
        // Starts this same program in its hold-lock mode, which main handles, on the store's file.
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), file});
        // However long a busy machine takes to start it: it says when it holds the lock, or ends.
        while (!other.canReadLine())
            QVERIFY(other.waitForReadyRead(-1));
        // "failed: …" instead would mean the child could not take the lock.
        QCOMPARE(other.readLine().trimmed(), QByteArray("locked"));

        // A default error stays in place if no write fails, and then fails the lock check below.
        AppError error;
        try {
            store->UpdateReportDescription(1, QStringLiteral("mine"));
        } catch (const AppError& e) {
            error = e;
        }
        // The failure is reported as a lock error, with the line for the user.
        QVERIFY(dao::err::isLock(error.number()));
        QVERIFY(error.description().endsWith(kContact));
        // Adding a report fails under the same lock.
        QCOMPARE(errorOf([&] {
                     store->AddNewReport(QStringLiteral("New"), QDateTime::currentDateTime(), {}, {});
                 }) != 0,
                 true);

        // The child rolls back and exits once it reads this line.
        other.write("go\n");
        QVERIFY(other.waitForFinished(-1));
        // The default timeout is restored for the writes that follow.
        dao::DBEngine::Workspaces0().setLockTimeout(dao::DBEngine::defaultLockTimeout());
        // Neither failed write left anything behind: the description and the row count are
        // unchanged.
        QCOMPARE(store->ChangeReport(1).Fields(2).toString(), QStringLiteral("Catch by week"));
        QCOMPARE(count(QStringLiteral("tblExportableResults")), 2L);
        // Once the other user is done, the same write goes through.
        store->UpdateReportDescription(1, QStringLiteral("mine"));
        QCOMPARE(store->ChangeReport(1).Fields(2).toString(), QStringLiteral("mine"));
    }
};

int main(int argc, char** argv) {
    // Child mode needs exactly the flag and a path. Any other arguments run the tests.
    if (argc == 3 && std::string(argv[1]) == "--hold-lock") return holdLock(argv[2]);
    // A core application is enough; nothing here opens a window.
    QCoreApplication app(argc, argv);
    TestReportStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_report_store.moc"
