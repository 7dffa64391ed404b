// The utility module: texts, statistical week, message procedure and database-error reporters,
// the database connection with its recent files, compaction, and the data-tools object.

#include "AppGlobals.h"
#include "CDAODT.h"
#include "CRegistry.h"
#include "MInterface.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QFile>
#include <QtTest>

using namespace MInterface;
using testsupport::errorOf;

namespace {

struct FakeMainForm : MainFormSurface {
    QString caption;
    bool menusEnabled = false;
    QStringList items{"", "", "", ""};
    bool separator = false;
    void setCaption(const QString& c) override { caption = c; }
    void setDatabaseMenusEnabled(bool e) override { menusEnabled = e; }
    void setMRUItem(int i, const QString& c, bool visible) override { items[i] = visible ? c : QString(); }
    void setMRUSeparatorVisible(bool v) override { separator = v; }
    void setPanelText(const QString&, const QString&) override {}
    void setProgressVisible(bool) override {}
    void setProgressRange(int, int) override {}
    void setProgressValue(int) override {}
    void yieldToEvents() override {}
};

const char* kScript =
    "CREATE TABLE tblSpecies (SpeciesID INTEGER PRIMARY KEY, Name TEXT NOT NULL COLLATE NOCASE UNIQUE);"
    "INSERT INTO tblSpecies VALUES (1, 'Chinook'), (2, 'Sockeye');";

} // namespace

class TestShellCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    FakeMainForm form;

    QString makeDb(const QString& name) {
        const QString path = box->path(name);
        testsupport::createBareDatabase(path, kScript);
        return path;
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        form = FakeMainForm();
        g_oMainForm = &form;
        g_oFile = CFile();
        g_oDatabase = dao::Database();
        g_oApp = CApplication();
    }
    void cleanup() {
        g_oDatabase.Close();
        g_oMainForm = nullptr;
        box.reset();
    }

    void texts_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        QTest::newRow("format, too few values") << StringFormat("%s and %s", {"a"}) << "a and [Unknown]";
        QTest::newRow("format, too many values") << StringFormat("%s and %s", {"a", "b", "c"}) << "a and b";
        QTest::newRow("format, value holding a placeholder") << StringFormat("%s!", {"x%s", "y"}) << "xy!";
        QTest::newRow("quote apostrophes") << QuoteForSQL("''") << "''''''";
        QTest::newRow("quote name") << QuoteForSQL("O'Brien") << "'O''Brien'";
        QTest::newRow("quote empty") << QuoteForSQL("") << "''";
        QTest::newRow("clean with underscore")
            << CleanSpecialCharacters("  Fish (net) - A/B  ", "_") << "Fish _net_ _ A_B";
        QTest::newRow("clean with blank")
            << CleanSpecialCharacters("  Fish (net) - A/B  ", " ") << "Fish net A B";
        QTest::newRow("date label") << MakeDateLabel("5/3/2009", "Upper", "-", true) << "05-03-2009   Upper";
        QTest::newRow("date label of a month name")
            << MakeDateLabel("25-Jun-2008", "14:30", "-", false) << "25-06-2008   14:30";
        QTest::newRow("date label, no date") << MakeDateLabel("  soon ", "x", "-", true) << "soon   x";
        QTest::newRow("join all but the spare") << JoinStrings({"a", "b", ""}) << "a, b";
        QTest::newRow("join only the spare") << JoinStrings({""}) << "";
        QTest::newRow("join all") << JoinAllStrings({"a", "b"}) << "a, b";
        QTest::newRow("week format") << FormatMondayWeek(QDate(2012, 12, 31), "ww") << "54";
        QTest::newRow("SQL date format")
            << FormatMondayWeek(QDateTime(QDate(2008, 6, 25), QTime(14, 30)), "dd-MMM-yyyy hh:mm")
            << "25-Jun-2008 14:30";
        QTest::newRow("year") << FormatMondayWeek(QDate(2008, 6, 25), "yyyy") << "2008";
    }
    void texts() {
        QFETCH(QString, result);
        QFETCH(QString, expected);
        QCOMPARE(result, expected);
    }

    void nullableInteger() {
        QVERIFY(!NullableInteger(QStringLiteral("   ")).isValid());
        QCOMPARE(NullableInteger(QStringLiteral("12")), QVariant(12));
        QCOMPARE(NullableInteger(QVariant()), QVariant(QString()));
        QCOMPARE(errorOf([] { NullableInteger(QStringLiteral("x")); }), 13L);
        QCOMPARE(errorOf([] { NullableInteger(QStringLiteral("40000")); }), 6L);
    }

    void statisticalWeek_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("week");
        QTest::newRow("Sunday 1 January 2012") << QDate(2012, 1, 1) << 1;
        QTest::newRow("Monday 2 January 2012") << QDate(2012, 1, 2) << 2;
        QTest::newRow("31 December 2012") << QDate(2012, 12, 31) << 54;
        QTest::newRow("Monday 1 January 2007") << QDate(2007, 1, 1) << 1;
        QTest::newRow("7 January 2007") << QDate(2007, 1, 7) << 1;
        QTest::newRow("8 January 2007") << QDate(2007, 1, 8) << 2;
        QTest::newRow("4 February 2002") << QDate(2002, 2, 4) << 6;
        QTest::newRow("31 December 2008 keeps its year's week") << QDate(2008, 12, 31) << 53;
    }
    void statisticalWeek() {
        QFETCH(QDate, date);
        QFETCH(int, week);
        QCOMPARE(StatisticalWeek(date), week);
    }

    void recordsetToCommaList() {
        g_oDatabase = dao::DBEngine::CreateWorkspace().OpenDatabase(makeDb("list.db3"));
        dao::Recordset rs = g_oDatabase.OpenRecordset("SELECT SpeciesID FROM tblSpecies ORDER BY SpeciesID");
        QCOMPARE(RecordsetToCommaList(rs), QStringLiteral("1,2"));
        QVERIFY(rs.isEOF());
        dao::Recordset none = g_oDatabase.OpenRecordset("SELECT SpeciesID FROM tblSpecies WHERE 0");
        QCOMPARE(RecordsetToCommaList(none), QString());
    }

    void showMessageStoresTheAnswerAsText_data() {
        QTest::addColumn<int>("buttonSet");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes/no: yes") << 4 << int(vb::Yes) << "Yes";
        QTest::newRow("yes/no: closed") << 4 << int(vb::Cancel) << "No";
        QTest::newRow("yes/no/cancel: escape") << 3 << int(vb::Cancel) << "Cancel";
        QTest::newRow("retry/cancel: retry") << 5 << int(vb::Retry) << "Retry";
        QTest::newRow("retry/cancel: closed") << 5 << int(vb::Cancel) << "Cancel";
        QTest::newRow("OK only keeps the previous answer") << 0 << int(vb::OK) << "previous";
    }
    void showMessageStoresTheAnswerAsText() {
        QFETCH(int, buttonSet);
        QFETCH(int, pressed);
        QFETCH(QString, answer);
        g_sMsgAnswer = QStringLiteral("previous");
        MessageService::queueAnswer(pressed);
        ShowMessage("Prompt", buttonSet + 32, buttonSet, "Title");
        QCOMPARE(g_sMsgAnswer, answer);
        QCOMPARE(MessageService::lastShown().style, buttonSet + 32);
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Title"));
    }

    void writeErrorReporter() {
        ReportDatabaseWriteError(3022, "dup key", dbReplace, "species");
        auto s = MessageService::lastShown();
        QCOMPARE(s.title, QStringLiteral("Database Error"));
        QCOMPARE(s.style, 16);
        QCOMPARE(s.prompt,
                 QStringLiteral(
                     "A database error occurred while attempting to replace a species  ( dup key ).\r\n\r\n"
                     "The record has not been replaced."));
        QVERIFY(EventLog::readAll().isEmpty());

        ReportDatabaseWriteError(3159, "locked.", dbUpdate, "species");
        s = MessageService::lastShown();
        QCOMPARE(s.title, QStringLiteral("Locking Error"));
        QCOMPARE(s.style, 64);
        QCOMPARE(s.prompt,
                 QStringLiteral(
                     "The table you are attempting to write to is temporarily locked by another user:\r\n"
                     "\tlocked..\r\n\r\nPlease re-try after other users have completed their "
                     "operations.  \r\n\r\nIf you Cancel, you MUST click the ''UPDATE'' button again "
                     "to complete this operation"));
        const auto log = EventLog::readAll();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].type, 4);
        QVERIFY(log[0].text.endsWith(s.prompt));
    }

    void lockErrorReporter() {
        int answer = 99;
        MessageService::queueAnswer(vb::Retry);
        ReportRecordLockError(3218, "busy", dbAdd, answer, "catch interview");
        QCOMPARE(answer, int(vb::Retry));
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Temporary edit lock"));
        QCOMPARE(MessageService::lastShown().style, 69);
        QVERIFY(
            MessageService::lastShown().prompt.endsWith("''ADD'' button again to complete this operation"));

        answer = 99;
        ReportRecordLockError(3159, "odd", dbDelete, answer, "catch interview");
        QCOMPARE(answer, 99);
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Unexpected Database Error"));
        QCOMPARE(MessageService::lastShown().style, 48);
        QCOMPARE(
            MessageService::lastShown().prompt,
            QStringLiteral(
                "A database error occurred while attempting to delete a catch interview  ( odd ).\r\n\r\n"
                "The record has not been deleted."));
    }

    void openingRecordsTheDatabase() {
        const QString a = makeDb("a.db3"), b = makeDb("b.db3");
        QVERIFY(OpenAccessDatabase("  " + a + " "));
        QCOMPARE(g_oFile.CurrentFile(), a);
        QVERIFY(OpenAccessDatabase(b));
        CRegistry r;
        r.setRegMainKey(CRegistry::mainKey());
        QCOMPARE(r.ReadRegistry("StartUp", "DatabasePath"), b);
        QCOMPARE(form.items[0], "&1 " + b);
        QCOMPARE(form.items[1], "&2 " + a);
        QVERIFY(form.separator);

        // A file that is not a survey database: refused, the previous one stays open.
        QFile junk(box->path("junk.db3"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'j'));
        junk.close();
        QVERIFY(!OpenAccessDatabase(junk.fileName()));
        QCOMPARE(g_oDatabase.Name(), b);
        QCOMPARE(g_oDatabase.OpenRecordset("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt(), 2);
    }

    void startupOpensTheFirstRecentDatabase() {
        const QString a = makeDb("a.db3");
        CRegistry().AddItemToMRU(a);
        RefreshMRUMenu();
        QCOMPARE(g_oFile.CurrentFile(), a);
        OpenStartupDatabase();
        QCOMPARE(g_oDatabase.Name(), a);
        QCOMPARE(form.caption, "Vostra: " + a);
        QVERIFY(form.menusEnabled);
        QVERIFY(MessageService::shown().isEmpty());
    }

    void startupAsksWhenTheRecentDatabaseIsGone() {
        const QString gone = box->path("gone.db3"), other = makeDb("other.db3");
        CRegistry().AddItemToMRU(gone);
        RefreshMRUMenu();
        MessageService::queueText(other);
        OpenStartupDatabase();
        QCOMPARE(MessageService::lastShown().kind, QStringLiteral("open"));
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Location of Vostra database"));
        QCOMPARE(g_oDatabase.Name(), other);
        QCOMPARE(form.items[0], "&1 " + other);

        // Cancelling the dialog leaves no database and the menus as they were.
        g_oDatabase.Close();
        form = FakeMainForm();
        g_oFile.setCurrentFile(gone);
        OpenStartupDatabase();
        QVERIFY(!g_oDatabase.isOpen());
        QVERIFY(!form.menusEnabled);
        QCOMPARE(g_oFile.CurrentFile(), QString());
    }

    void compactionName() {
        QCOMPARE(CompactionFileName("/data/survey.db3", QDateTime(QDate(2009, 3, 3), QTime(14, 5))),
                 QStringLiteral("/data/survey_03032009_1405.db3"));
    }

    void compactionKeepsTheDataAndTellsWhenAsked() {
        const QString path = makeDb("c.db3");
        QVERIFY(OpenAccessDatabase(path));
        g_oDatabase.Execute("INSERT INTO tblSpecies WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                            "FROM n WHERE i < 3000) SELECT i + 10, 'Fish ' || i FROM n");
        g_oDatabase.Execute("DELETE FROM tblSpecies WHERE SpeciesID > 10");
        const qint64 before = QFileInfo(path).size();
        subCompactDatabase(false);
        QVERIFY(MessageService::shown().isEmpty());
        QVERIFY(QFileInfo(path).size() < before);
        QCOMPARE(g_oDatabase.OpenRecordset("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt(), 2);
        QCOMPARE(QDir(box->dir().path()).entryList({"c_*"}), QStringList());

        subCompactDatabase(true);
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("Database compact completed successfully."));
        QCOMPARE(MessageService::lastShown().style, 64);
    }

    void compactionFailureLosesNothing() {
        const QString path = makeDb("d.db3");
        QVERIFY(OpenAccessDatabase(path));
        // Another user is writing: the compacted copy cannot be put in place.
        dao::DBEngine::setDefaultLockTimeout(100);
        dao::Workspace other = dao::DBEngine::CreateWorkspace();
        dao::Database theirs = other.OpenDatabase(path);
        other.BeginTrans();
        theirs.Execute("INSERT INTO tblSpecies VALUES (3, 'Coho')");
        subCompactDatabase(true);
        other.Rollback();
        dao::DBEngine::setDefaultLockTimeout(2000);

        const auto s = MessageService::lastShown();
        QCOMPARE(s.title, QStringLiteral("MS Access - Compact Database"));
        QVERIFY(s.prompt.startsWith("Vostra Application Error::basUtilities::subCompactDatabase.  Error: "));
        QVERIFY(
            s.prompt.contains("Database Compact cannot be performed while the database is being viewed."));
        const QStringList kept = QDir(box->dir().path()).entryList({"d_*.db3"});
        QCOMPARE(kept.size(), 1);
        QVERIFY(s.prompt.contains(kept[0]));
        QCOMPARE(EventLog::readAll().size(), 1);
        QCOMPARE(EventLog::readAll()[0].type, 1);
        // The database is open again and whole.
        QCOMPARE(g_oDatabase.OpenRecordset("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt(), 2);
    }

    void dataToolsPassErrorsOnUnchanged() {
        QVERIFY(OpenAccessDatabase(makeDb("e.db3")));
        CDAODT dt;
        QCOMPARE(errorOf([&] {
                     dt.DoExecute("INSERT INTO tblSpecies VALUES (?, ?)", {3, "CHINOOK"});
                 }),
                 dao::err::DuplicateKey);
        QCOMPARE(dt.DoReturnRS("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt(), 2);
        QCOMPARE(errorOf([&] { dt.DoReturnRS("SELECT * FROM tblNothing"); }), dao::err::NoSuchTable);
        QVERIFY(dt.DoExecute("INSERT INTO tblSpecies VALUES (?, ?)", {3, "Coho"}));
    }
};

QTEST_GUILESS_MAIN(TestShellCore)
#include "tst_shell_core.moc"
