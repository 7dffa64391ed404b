// The utility module: texts, statistical week, message procedure and database-error reporters,
// the database connection with its recent files, compaction, and the data-tools object.

#include "AppGlobals.h"
#include "CDAODT.h"
#include "CRegistry.h"
#include "ListLoader.h"
#include "MInterface.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <iostream>
#include <sqlite3.h>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace MInterface;
using testsupport::errorOf;

namespace {

// Records what the shell code writes to the main form so tests can read back the caption, the menu
// state and the recent-file items; the panel, progress and event calls are accepted and ignored.
struct FakeMainForm : MainFormSurface {
    QString caption;
    bool menusEnabled = false;
    // Four recent-file slots, so the index given to setMRUItem must be 0 to 3; an item set
    // invisible is stored as an empty string, so a hidden slot and an untouched one look alike.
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

// Two species; Name is unique without regard to case, so an insert of "CHINOOK" clashes with
// "Chinook" even under a new SpeciesID, as dataToolsPassErrorsOnUnchanged expects.
const char* kScript =
    "CREATE TABLE tblSpecies (SpeciesID INTEGER PRIMARY KEY, Name TEXT NOT NULL COLLATE NOCASE UNIQUE);"
    "INSERT INTO tblSpecies VALUES (1, 'Chinook'), (2, 'Sockeye');";

} // namespace

// Each test gets a fresh sandbox and reset globals from init, and cleanup closes the global
// database before the sandbox goes, so that no connection still holds a file in it when it is
// removed.
class TestShellCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // g_oMainForm points at this member for the whole test; init assigns it a default FakeMainForm
    // so that the items and flags of one test never reach the next.
    FakeMainForm form;

    // Puts the database straight into the sandbox folder, beside whatever else the test creates
    // there.
    QString makeDb(const QString& name) {
        const QString path = box->path(name);
        testsupport::createBareDatabase(path, kScript);
        return path;
    }

    // A database alone in a folder of its own, so that what appears beside it can be seen.
    QString makeDataDb(const QString& name) {
        // mkpath also succeeds when the folder exists, so a test may create several databases in
        // it.
        QDir(box->dir().path()).mkpath("data");
        const QString path = box->path("data/" + name);
        testsupport::createBareDatabase(path, kScript);
        return path;
    }

    // What is beside the file, but for the lock file in which the programs mark their use of it, which
    // stays there.
    static QStringList filesBeside(const QString& path) {
        // QDir::Hidden also lists dot-files, so even hidden leftovers of a compaction are counted.
        QStringList files = QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden);
        // The ".stop" file is the one that ends the save loop of a child process.
        files.removeAll(QFileInfo(path).fileName() + ".stop");
        files.removeAll(QFileInfo(path).fileName() + "-runlock");
        return files;
    }

    static QByteArray contents(const QString& path) {
        QFile f(path);
        // A missing or unreadable file gives an empty array, so a before-and-after comparison
        // would then hold trivially.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QString beingViewed() {
        // Tests look for this text with contains, because the shown prompt wraps it with the
        // source and error number.
        return QStringLiteral("Database Compact cannot be performed while the database is being viewed.");
    }

    // Some thousand rows, half of them deleted again, so that a compaction has work to do.
    static void fillAndThin() {
        // Inserts ids 100000 to 130000, that is 30001 rows, each with a long name so that the file
        // grows by many pages.
        g_oDatabase.Execute(
            "INSERT INTO tblSpecies WITH RECURSIVE n(i) AS (SELECT 100000 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 130000) SELECT i, printf('Fish %d with a name long enough to fill "
            "pages of the file quickly', i) FROM n");
        // Removes the even ids of that range, 15001 rows, leaving 15000 of them plus the two
        // species below 100000, with free space scattered through the file.
        g_oDatabase.Execute("DELETE FROM tblSpecies WHERE SpeciesID >= 100000 AND SpeciesID % 2 = 0");
    }

private slots:
    // Globals go back to default-constructed values, so no open database, current file or
    // application state carries over between tests.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        form = FakeMainForm();
        // Set before anything opens a database, because opening writes the caption, menus and
        // recent-file items to this form.
        g_oMainForm = &form;
        g_oFile = CFile();
        g_oDatabase = dao::Database();
        g_oApp = CApplication();
    }
    void cleanup() {
        // Closed before box.reset so the sandbox files are no longer held open when they are
        // removed.
        g_oDatabase.Close();
        g_oMainForm = nullptr;
        box.reset();
    }

    // Every result is computed while the table is built, so a function that throws fails this data
    // function rather than texts.
    void texts_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        // A placeholder without a value becomes "[Unknown]"; values beyond the placeholders are
        // dropped.
        QTest::newRow("format, too few values") << StringFormat("%s and %s", {"a"}) << "a and [Unknown]";
        QTest::newRow("format, too many values") << StringFormat("%s and %s", {"a", "b", "c"}) << "a and b";
        // Substitution is not repeated over what was inserted: "%s" inside a value stays as
        // literal text.
        QTest::newRow("format, value holding a placeholder")
            << StringFormat("%s '%s' to '%s'", {"Species", "Coho %s run", "Chinook"})
            << "Species 'Coho %s run' to 'Chinook'";
        QTest::newRow("format, too few values, one holding a placeholder")
            << StringFormat("%s and %s", {"%s"}) << "%s and [Unknown]";
        // Each apostrophe inside is doubled and the whole is wrapped in apostrophes: two become
        // four, plus the outer two, six.
        QTest::newRow("quote apostrophes") << QuoteForSQL("''") << "''''''";
        QTest::newRow("quote name") << QuoteForSQL("O'Brien") << "'O''Brien'";
        QTest::newRow("quote empty") << QuoteForSQL("") << "''";
        // The text is trimmed and "(", ")", "-" and "/" are each replaced; with a blank as
        // replacement the runs of blanks that result shrink to one, giving "Fish net A B".
        QTest::newRow("clean with underscore")
            << CleanSpecialCharacters("  Fish (net) - A/B  ", "_") << "Fish _net_ _ A_B";
        QTest::newRow("clean with blank")
            << CleanSpecialCharacters("  Fish (net) - A/B  ", " ") << "Fish net A B";
        // "5/3/2009" comes out as "05-03-2009": each part padded to two digits and joined by the
        // given separator, then three blanks and the label.
        QTest::newRow("date label") << MakeDateLabel("5/3/2009", "Upper", "-", true) << "05-03-2009   Upper";
        // A month name is turned into its two-digit number, Jun into 06.
        QTest::newRow("date label of a month name")
            << MakeDateLabel("25-Jun-2008", "14:30", "-", false) << "25-06-2008   14:30";
        // Text that is no date is trimmed and used as it stands.
        QTest::newRow("date label, no date") << MakeDateLabel("  soon ", "x", "-", true) << "soon   x";
        // JoinStrings leaves out the last element, so a list holding only that one gives empty
        // text; JoinAllStrings keeps every element.
        QTest::newRow("join all but the spare") << JoinStrings({"a", "b", ""}) << "a, b";
        QTest::newRow("join only the spare") << JoinStrings({""}) << "";
        QTest::newRow("join all") << JoinAllStrings({"a", "b"}) << "a, b";
        // "ww" gives the statistical week, 54 for 31 December 2012, as in the statisticalWeek
        // rows.
        QTest::newRow("week format") << FormatMondayWeek(QDate(2012, 12, 31), "ww") << "54";
        // Other format parts follow Qt's date format letters.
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
        // Blank text gives an invalid QVariant, while the null QVariant below comes back as an
        // empty QString: the two empty inputs give different results.
        QVERIFY(!NullableInteger(QStringLiteral("   ")).isValid());
        QCOMPARE(NullableInteger(QStringLiteral("12")), QVariant(12));
        QCOMPARE(NullableInteger(QVariant()), QVariant(QString()));
        // errorOf returns the error number the call raised; a non-number and "40000" raise
        // different ones, 13 and 6.
        QCOMPARE(errorOf([] { NullableInteger(QStringLiteral("x")); }), 13L);
        QCOMPARE(errorOf([] { NullableInteger(QStringLiteral("40000")); }), 6L);
    }

    // Weeks start on Monday and the days before the year's first Monday are week 1: 2012 began on
    // a Sunday, so 2 January is week 2 and 31 December, 364 days later, is week 54.
    void statisticalWeek_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("week");
        QTest::newRow("Sunday 1 January 2012") << QDate(2012, 1, 1) << 1;
        QTest::newRow("Monday 2 January 2012") << QDate(2012, 1, 2) << 2;
        QTest::newRow("31 December 2012") << QDate(2012, 12, 31) << 54;
        QTest::newRow("Monday 1 January 2007") << QDate(2007, 1, 1) << 1;
        QTest::newRow("7 January 2007") << QDate(2007, 1, 7) << 1;
        // In 2007 the first Monday is 1 January, so week 1 runs through the 7th and the 8th starts
        // week 2.
        QTest::newRow("8 January 2007") << QDate(2007, 1, 8) << 2;
        // 2002 began on a Tuesday: week 2 starts on 7 January, so 4 February, four weeks later, is
        // week 6.
        QTest::newRow("4 February 2002") << QDate(2002, 2, 4) << 6;
        // 29 December 2008, a Monday, is 51 weeks after week 2 began on 7 January, so the 31st is
        // week 53 and not counted into the next year.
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
        // The values are joined with commas and no blanks.
        QCOMPARE(RecordsetToCommaList(rs), QStringLiteral("1,2"));
        // Building the list reads the recordset to its end, so a caller must move back before
        // reading it again.
        QVERIFY(rs.isEOF());
        dao::Recordset none = g_oDatabase.OpenRecordset("SELECT SpeciesID FROM tblSpecies WHERE 0");
        // An empty recordset gives empty text, not an error.
        QCOMPARE(RecordsetToCommaList(none), QString());
    }

    void showMessageStoresTheAnswerAsText_data() {
        QTest::addColumn<int>("buttonSet");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QString>("answer");
        // A closed yes/no dialog is recorded as "No", while the same press in the yes/no/cancel
        // set stays "Cancel".
        QTest::newRow("yes/no: yes") << 4 << int(vb::Yes) << "Yes";
        QTest::newRow("yes/no: closed") << 4 << int(vb::Cancel) << "No";
        QTest::newRow("yes/no/cancel: escape") << 3 << int(vb::Cancel) << "Cancel";
        QTest::newRow("retry/cancel: retry") << 5 << int(vb::Retry) << "Retry";
        QTest::newRow("retry/cancel: closed") << 5 << int(vb::Cancel) << "Cancel";
        // With the OK-only set the global is left untouched, which the sentinel below makes
        // visible.
        QTest::newRow("OK only keeps the previous answer") << 0 << int(vb::OK) << "previous";
    }
    void showMessageStoresTheAnswerAsText() {
        QFETCH(int, buttonSet);
        QFETCH(int, pressed);
        QFETCH(QString, answer);
        // A sentinel, so the test can see whether ShowMessage wrote the global at all.
        g_sMsgAnswer = QStringLiteral("previous");
        // The button the next shown message reports as pressed, so no dialog waits for a person.
        MessageService::queueAnswer(pressed);
        // The second argument goes through unchanged as the dialog style checked below; the third
        // decides how the pressed button is turned into text.
        ShowMessage("Prompt", buttonSet + 32, buttonSet, "Title");
        QCOMPARE(g_sMsgAnswer, answer);
        QCOMPARE(MessageService::lastShown().style, buttonSet + 32);
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Title"));
    }

    void writeErrorReporter() {
        // A write error other than 3159 shows a message and writes nothing to the event log.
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
        // Only the locking case writes the log: one entry of type 4 whose text ends with the
        // prompt.
        const auto log = EventLog::readAll();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].type, 4);
        QVERIFY(log[0].text.endsWith(s.prompt));
    }

    void lockErrorReporter() {
        // 99 matches no button, so the test can tell whether the reporter wrote the answer.
        int answer = 99;
        MessageService::queueAnswer(vb::Retry);
        ReportRecordLockError(3218, "busy", dbAdd, answer, "catch interview");
        // For 3218 the pressed button is handed back through answer.
        QCOMPARE(answer, int(vb::Retry));
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Temporary edit lock"));
        QCOMPARE(MessageService::lastShown().style, 69);
        QVERIFY(
            MessageService::lastShown().prompt.endsWith("''ADD'' button again to complete this operation"));

        answer = 99;
        // For 3159 this reporter shows the generic error text and leaves answer at 99.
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
        // Blanks around the path are trimmed before it becomes the current file.
        QVERIFY(OpenAccessDatabase("  " + a + " "));
        QCOMPARE(g_oFile.CurrentFile(), a);
        QVERIFY(OpenAccessDatabase(b));
        CRegistry r;
        r.setRegMainKey(CRegistry::mainKey());
        // Each open records the database under StartUp/DatabasePath, so after two opens the later
        // one is stored.
        QCOMPARE(r.ReadRegistry("StartUp", "DatabasePath"), b);
        // Most recent first, each with its accelerator number in front.
        QCOMPARE(form.items[0], "&1 " + b);
        QCOMPARE(form.items[1], "&2 " + a);
        QVERIFY(form.separator);

        // A file that is not a survey database: refused, the previous one stays open.
        QFile junk(box->path("junk.db3"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 4096 bytes of 'j' is no SQLite file, so opening it has to fail.
        junk.write(QByteArray(4096, 'j'));
        junk.close();
        QVERIFY(!OpenAccessDatabase(junk.fileName()));
        // The failed open leaves the earlier connection in place, still able to read.
        QCOMPARE(g_oDatabase.Name(), b);
        QCOMPARE(g_oDatabase.OpenRecordset("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt(), 2);
    }

    void startupOpensTheFirstRecentDatabase() {
        const QString a = makeDb("a.db3");
        // Refreshing the menu makes the first recent entry the current file, which
        // OpenStartupDatabase then opens without asking.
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
        // gone.db3 is never created, so the recent entry points at nothing.
        const QString gone = box->path("gone.db3"), other = makeDb("other.db3");
        CRegistry().AddItemToMRU(gone);
        RefreshMRUMenu();
        // The text the next file dialog returns, taken as the chosen database.
        MessageService::queueText(other);
        OpenStartupDatabase();
        QCOMPARE(MessageService::lastShown().kind, QStringLiteral("open"));
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Location of Vostra database"));
        QCOMPARE(g_oDatabase.Name(), other);
        QCOMPARE(form.items[0], "&1 " + other);

        // Cancelling the dialog leaves no database and the menus as they were.
        g_oDatabase.Close();
        // A fresh form, so the menu state of the earlier open cannot hide what this startup does.
        form = FakeMainForm();
        // The current file points at the missing path again, so startup shows the dialog a second
        // time.
        g_oFile.setCurrentFile(gone);
        OpenStartupDatabase();
        QVERIFY(!g_oDatabase.isOpen());
        QVERIFY(!form.menusEnabled);
        // The missing path is cleared from the current file rather than kept.
        QCOMPARE(g_oFile.CurrentFile(), QString());
    }

    void compactionKeepsTheDataAndTellsWhenAsked() {
        const QString path = makeDataDb("c.db3");
        QVERIFY(OpenAccessDatabase(path));
        // Ids 11 to 3010 are inserted and deleted again, leaving the two species and free pages
        // that compaction can drop.
        g_oDatabase.Execute("INSERT INTO tblSpecies WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                            "FROM n WHERE i < 3000) SELECT i + 10, 'Fish ' || i FROM n");
        g_oDatabase.Execute("DELETE FROM tblSpecies WHERE SpeciesID > 10");
        const qint64 before = QFileInfo(path).size();
        // With false a successful compaction shows no message at all; with true it reports
        // completion.
        subCompactDatabase(false);
        QVERIFY(MessageService::shown().isEmpty());
        QVERIFY(QFileInfo(path).size() < before);
        QCOMPARE(g_oDatabase.OpenRecordset("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt(), 2);
        // No temporary copy or backup remains beside the file.
        QCOMPARE(filesBeside(path), QStringList({"c.db3"}));

        subCompactDatabase(true);
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("Database compact completed successfully."));
        QCOMPARE(MessageService::lastShown().style, 64);
    }

    // Another program saves in a loop while compactions run: every save it was told succeeded is
    // in the file afterwards.
    void compactionKeepsEverySaveOfAnotherProgram() {
        const QString path = makeDataDb("saves.db3");
        QVERIFY(OpenAccessDatabase(path));
        fillAndThin();
        QProcess saver;
        // Runs this test binary again in its --save-loop mode, see main and saveLoop.
        saver.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-loop"), path});
        QVERIFY(saver.waitForStarted(10000));
        // The first line of output means the child has reached its loop.
        QVERIFY(saver.waitForReadyRead(10000));

        // Compactions one after another until some dozens of saves have fallen among them.
        QByteArray output;
        // Collects the ids of "saved" lines; "failed" lines are ignored and a set counts each id
        // once.
        auto acknowledged = [&output] {
            QSet<int> ids;
            for (const QByteArray& line : output.split('\n'))
                if (line.startsWith("saved ")) ids.insert(line.mid(6).toInt());
            return ids;
        };
        int rounds = 0, compacted = 0;
        // At least 15 rounds, then more until 40 saves are acknowledged, but never beyond 300.
        for (; rounds < 15 || (acknowledged().size() < 40 && rounds < 300); ++rounds) {
            MessageService::clear();
            try {
                // Any AppError that escapes fails the test: a refusal must come as a message, not
                // as a thrown error.
                subCompactDatabase(false);
            } catch (const AppError& e) {
                QFAIL(qPrintable(e.source() + ": " + e.description()));
            }
            // A round counts as compacted only when no message was shown; otherwise the message
            // must be the "being viewed" refusal.
            if (MessageService::shown().isEmpty())
                ++compacted;
            else
                QVERIFY(MessageService::lastShown().prompt.contains(beingViewed()));
            // Waits up to 10 ms for output, which also gives the child time between two
            // compactions.
            saver.waitForReadyRead(10);
            output += saver.readAllStandardOutput();
        }
        // Creating the file ends the child's loop at its next check.
        QFile stop(path + ".stop");
        QVERIFY(stop.open(QIODevice::WriteOnly));
        stop.close();
        QVERIFY(saver.waitForFinished(60000));
        output += saver.readAllStandardOutput();

        QSet<int> stored;
        const dao::Recordset rs = g_oDatabase.OpenRecordset(
            "SELECT SpeciesID FROM tblSpecies WHERE SpeciesID BETWEEN 1000 AND 99999");
        for (const auto& row : rs.rows())
            stored.insert(row[0].toInt());
        const QSet<int> saved = acknowledged();
        qInfo("%d of %d compactions done, %lld saves acknowledged, %lld stored", compacted, rounds,
              qlonglong(saved.size()), qlonglong(stored.size()));
        QVERIFY2(compacted > 0, "no compaction got through");
        QVERIFY(saved.size() >= 40);
        // Size and set are both compared: no acknowledged save is missing and no failed save left
        // a row behind.
        QCOMPARE(stored.size(), saved.size());
        QCOMPARE(stored, saved);
    }

    // Another program has a save pending: the compaction is refused with the "being viewed"
    // message, changes nothing, names no copy, and the other program's save still goes through.
    void compactionRefusedByAnotherProgramChangesNothing() {
        const QString path = makeDataDb("d.db3");
        QVERIFY(OpenAccessDatabase(path));
        // A short wait for the lock so the refusal comes quickly; it is set to 2000 again after
        // the block.
        dao::DBEngine::setDefaultLockTimeout(200);
        {
            // Holds a write transaction with this insert pending until commit is called.
            testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Write,
                                                "INSERT INTO tblSpecies VALUES (3, 'Coho')");
            const QByteArray before = contents(path);
            subCompactDatabase(true);
            // Compared while the other program still holds its lock: the refused compaction has
            // not changed a byte.
            QCOMPARE(contents(path), before);
            // The pending insert commits after the refusal, which makes the count 3 below.
            QVERIFY(other.commit());
        }
        dao::DBEngine::setDefaultLockTimeout(2000);

        const auto s = MessageService::lastShown();
        QCOMPARE(s.title, QStringLiteral("MS Access - Compact Database"));
        QVERIFY(s.prompt.startsWith("Vostra Application Error::basUtilities::subCompactDatabase.  Error: "));
        QVERIFY(s.prompt.contains(beingViewed()));
        QVERIFY(!s.prompt.contains("copy"));
        QCOMPARE(filesBeside(path), QStringList({"d.db3"}));
        // A refusal writes exactly one event log entry, of type 1.
        QCOMPARE(EventLog::readAll().size(), 1);
        QCOMPARE(EventLog::readAll()[0].type, 1);
        QCOMPARE(g_oDatabase.OpenRecordset("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt(), 3);
    }

    // A compaction that finds no room on the disk for its work says so, not that the database is being
    // viewed, and leaves the file as it was.
    void compactionOnAFullDiskSaysSo() {
        // Mounting a file system needs root, so other users skip this test.
        if (::geteuid() != 0) QSKIP("needs root to mount a small file system");
        const QString small = box->path("small");
        QVERIFY(QDir().mkpath(small));
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16m", "tmpfs", small}) != 0)
            QSKIP("a small file system could not be mounted");
        // Closes the database and unmounts on every way out of the test, a failed check included,
        // so no mount stays behind.
        auto unmount = qScopeGuard([&] {
            g_oDatabase.Close();
            QProcess::execute("umount", {small});
        });
        const QString path = small + "/full.db3";
        testsupport::createBareDatabase(path, kScript);
        QVERIFY(OpenAccessDatabase(path));
        fillAndThin();
        const int rows = g_oDatabase.OpenRecordset("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt();
        // Everything but a little room taken by another file.
        struct statvfs fs {};
        // Free bytes are f_bavail blocks of f_frsize bytes each.
        QVERIFY(::statvfs(QFile::encodeName(small).constData(), &fs) == 0);
        QFile filler(small + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        // Fills 64 KiB at a time until about 128 KiB of the 16 MiB stay free, less than the
        // compacted copy needs.
        for (qint64 left = qint64(fs.f_bavail) * qint64(fs.f_frsize) - 128 * 1024; left > 0;
             left -= block.size())
            if (filler.write(block) != block.size()) break;
        filler.close();
        const QByteArray before = contents(path);

        subCompactDatabase(true);
        const auto s = MessageService::lastShown();
        QCOMPARE(s.title, QStringLiteral("MS Access - Compact Database"));
        QVERIFY2(s.prompt.contains("There is not enough space on the disk"), qPrintable(s.prompt));
        QVERIFY2(
            s.prompt.contains("Database Compact cannot be performed: there is not enough space on the disk "
                              "for the compacted database."),
            qPrintable(s.prompt));
        QVERIFY2(!s.prompt.contains(beingViewed()), qPrintable(s.prompt));
        QCOMPARE(g_oDatabase.OpenRecordset("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt(), rows);
        // Closed before reading, so the bytes compared are those the connection left on disk.
        g_oDatabase.Close();
        QCOMPARE(contents(path), before);
    }

    // What an interrupted compaction of an earlier version left beside the file, under the names
    // this minute and the next would use, neither blocks a compaction nor is touched by it.
    void aLeftoverCopyNeverBlocksCompaction() {
        const QString path = makeDataDb("e.db3");
        QVERIFY(OpenAccessDatabase(path));
        const QDateTime now = QDateTime::currentDateTime();
        QStringList expected{"e.db3"};
        for (int minutes = 0; minutes < 2; ++minutes) {
            // The name is the base name, an underscore, the day, month and year, an underscore,
            // hour and minute; the current and the next minute are both covered in case the minute
            // turns during the test.
            const QString name = "e_" + now.addSecs(60 * minutes).toString("ddMMyyyy_HHmm") + ".db3";
            QFile leftover(QFileInfo(path).dir().filePath(name));
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("half a copy");
            leftover.close();
            expected << name;
        }
        // entryList sorts by name by default, so the expected list must be sorted the same way;
        // "e.db3" comes first because "." sorts before "_".
        expected.sort();
        subCompactDatabase(true);
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("Database compact completed successfully."));
        QCOMPARE(filesBeside(path), expected);
        // The leftover must keep its exact bytes: compaction neither removed nor overwrote it.
        QCOMPARE(contents(QFileInfo(path).dir().filePath(expected[1])), QByteArray("half a copy"));
    }

    // A compaction killed at any moment leaves the file whole and blocks no later compaction,
    // and nothing piles up beside the file.
    void aKilledCompactionLosesNothingAndBlocksNothing() {
        const QString path = makeDataDb("k.db3");
        QVERIFY(OpenAccessDatabase(path));
        fillAndThin();
        const int rows = g_oDatabase.OpenRecordset("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt();
        // Closed so the child's connection is the only one open while it is killed.
        g_oDatabase.Close();
        for (int round = 0; round < 6; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--compact-loop"), path});
            QVERIFY(child.waitForStarted(10000));
            // Waits for the first "compacted" line, so each kill falls after at least one full
            // compaction.
            QVERIFY(child.waitForReadyRead(20000));
            // A random pause of 1 to 59 ms, so the kills land at different points of a compaction.
            QThread::msleep(QRandomGenerator::global()->bounded(1, 60));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            // A fresh connection each round reads the count the killed compaction left.
            dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
            QCOMPARE(db.OpenRecordset("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt(), rows);
        }
        QVERIFY(OpenAccessDatabase(path));
        MessageService::clear();
        // A later compaction in this process must still succeed and leave only the database beside
        // itself.
        subCompactDatabase(true);
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("Database compact completed successfully."));
        QCOMPARE(filesBeside(path), QStringList({"k.db3"}));
    }

    // A window's reads join the round under way; the slot is empty again when its opener goes,
    // also when a read throws, so a later refresh never inherits a cancelled round.
    void listRoundsJoinAndEndWithTheirOpener() {
        // Holds the loader of the round under way; empty means no round is open.
        std::optional<ListLoader> slot;
        const AppError lock(dao::err::WriteLock, "test", "locked");
        int reads = 0;
        const auto lockedRead = [&] {
            ++reads;
            throw lock;
        };
        const auto goodRead = [&] { ++reads; };
        const auto noTrap = [](const AppError&) { QFAIL("no other error expected"); };
        {
            // The first round fills the slot; the second finds it filled and joins instead of
            // starting its own.
            const ListRound outer(slot);
            const ListRound inner(slot); // joins
            // The answer to the lock message: cancelling ends the whole round.
            MessageService::queueAnswer(vb::Cancel);
            // read reports false when the round ends cancelled, and the lock error does not reach
            // the trap.
            QVERIFY(!ListRound::read(slot, lockedRead, noTrap));
            QVERIFY(!ListRound::read(slot, goodRead, noTrap)); // the round was cancelled: not tried
            QCOMPARE(reads, 1);
            QVERIFY(!inner.complete());
        }
        // Both rounds are gone, so the slot must be empty again.
        QVERIFY(!slot);
        try {
            const ListRound round(slot);
            // The round is destroyed while the exception unwinds, which must still empty the slot.
            throw AppError(5, "test", "unexpected");
        } catch (const AppError&) {
        }
        QVERIFY(!slot);
        // With an empty slot the read runs in a round of its own and succeeds.
        QVERIFY(ListRound::read(slot, goodRead, noTrap)); // a round of its own
        QCOMPARE(reads, 2);
    }

    void dataToolsPassErrorsOnUnchanged() {
        QVERIFY(OpenAccessDatabase(makeDb("e.db3")));
        CDAODT dt;
        QCOMPARE(errorOf([&] {
                     // Id 3 is free; the clash comes from the case-insensitive unique Name.
                     dt.DoExecute("INSERT INTO tblSpecies VALUES (?, ?)", {3, "CHINOOK"});
                 }),
                 dao::err::DuplicateKey);
        // The failed insert left the table at its two rows.
        QCOMPARE(dt.DoReturnRS("SELECT COUNT(*) FROM tblSpecies").Fields(0).toInt(), 2);
        QCOMPARE(errorOf([&] { dt.DoReturnRS("SELECT * FROM tblNothing"); }), dao::err::NoSuchTable);
        // A valid insert after the failures goes through and reports true.
        QVERIFY(dt.DoExecute("INSERT INTO tblSpecies VALUES (?, ?)", {3, "Coho"}));
    }
};

// Child mode: another program saving one species at a time in its own transaction until a
// ".stop" file appears beside the database; prints each save it was told succeeded.
// A program that is not ours (a script, the sqlite3 shell): it leaves no mark of its open, so only
// SQLite's own lock keeps its saves and a compaction apart.
int saveLoop(const QString& path) {
    sqlite3* db = nullptr;
    // Exit codes 2 and 3 tell an open failure from a prepare failure; the parent sees only that no
    // "saved" lines come.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 2;
    // Waits up to 2000 ms for a lock held by the compaction instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO tblSpecies (SpeciesID, Name) VALUES (?1, 'Saved ' || ?1)", -1,
                           &insert, nullptr) != SQLITE_OK)
        return 3;
    const QString stop = path + ".stop";
    // The stop file is checked before each save, so the loop ends within one save and pause after
    // it appears.
    for (int id = 1000; !QFileInfo::exists(stop); ++id) {
        sqlite3_bind_int(insert, 1, id);
        int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // Only SQLITE_DONE counts as success; any other step result becomes the connection's error
        // code.
        if (rc == SQLITE_OK) rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        // Reset so the statement can be stepped again for the next id.
        sqlite3_reset(insert);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            // Printed only after COMMIT returned OK; std::endl flushes, so the parent reads each
            // line as it happens.
            std::cout << "saved " << id << std::endl;
        } else {
            // Rolls back after any failure so no open transaction carries into the next id.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            std::cout << "failed " << id << ' ' << rc << std::endl;
        }
        // A person takes a moment between two saves; without it this loop would hold the file
        // nearly all the time and starve every reader.
        QThread::msleep(50);
    }
    // Reached only once the stop file exists.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return 0;
}

// Child mode: the program compacting its database over and over, until it is killed.
int compactLoop(const QString& path) {
    // The child gets a sandbox of its own, as every test does.
    testsupport::Sandbox box;
    g_oFile.setCurrentFile(path);
    g_oWorkspace = dao::DBEngine::Workspaces0();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    // Never returns; the process ends only when killed.
    for (;;) {
        subCompactDatabase(false);
        // Each line tells the parent that one more compaction finished.
        std::cout << "compacted" << std::endl;
    }
}

int main(int argc, char** argv) {
    // A negative result means the arguments asked for no support child mode; otherwise it is that
    // mode's exit code.
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    // The save loop runs without an application object, using only SQLite, QFileInfo and QThread.
    if (argc == 3 && std::string(argv[1]) == "--save-loop") return saveLoop(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "--compact-loop") {
        // The compact loop calls the shell code, which is given an application object first.
        QCoreApplication app(argc, argv);
        return compactLoop(QString::fromLocal8Bit(argv[2]));
    }
    // Creates the application object the tests need before they run.
    QTEST_QAPP_SETUP(QCoreApplication)
    TestShellCore t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shell_core.moc"
