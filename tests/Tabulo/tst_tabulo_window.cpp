// Tabulo's start-up and main window: the database it opens (stored, asked for, refused), the
// report list and status bar, File > Open, running a report, the Export Assistant, the about box
// and every way of leaving.

#include "CExcelExporter.h"
#include "CWindows.h"
#include "ExportAssistantLink.h"
#include "FakeSpreadsheetApp.h"
#include "MMain.h"
#include "SurveySchema.h"
#include "TabuloGlobals.h"
#include "TestSupport.h"
#include "basExportAssistant.h"
#include "basExporter.h"
#include "dao/DBEngine.h"
#include "forms/ItemList.h"
#include "forms/MessageService.h"
#include "forms/ScreenPointer.h"
#include "frmTabulo.h"
#include "system/SettingsStore.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three reports inserted in OutputID order 7, 3, 12, so the list's order can only come from
// sorting by name: the window shows "Angler's counts", "Weekly summary", "zeta totals", with
// lowercase "zeta" after "Weekly" because case is ignored. The doubled quote is SQL's escape for
// the apostrophe. Only report 7 ("Weekly summary", row 1 of the sorted list) is linked to a user
// query, and that is the query that reportOfTwoRows later points at a two-row result.
const char* kReports = R"(
INSERT INTO tblExportableResults (OutputID, Abbreviation, Description, DateCreated, Author) VALUES
  (7, 'Weekly summary', 'Catch by week', '2008-07-25 00:00:00', 'demo'),
  (3, 'zeta totals', NULL, '2008-07-25 00:00:00', 'demo'),
  (12, 'Angler''s counts', NULL, '2008-07-25 00:00:00', 'demo');
INSERT INTO tblUserQueries (QueryID, QueryName, DefaultQueryParameters) VALUES (1, 'sqryInterviewMuPooler', '1/1');
INSERT INTO tblExportableResults_UserQueries (OutputID, QueryID) VALUES (7, 1);
)";

// Collects each row's text in row order, so a comparison checks the order of the reports as well
// as their names.
QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Keeps only the recorded entries of kind "message", leaving out file prompts ("open") and
// notices. This is why the tests can expect one box from a File > Open that also showed a file
// prompt.
QList<MessageService::Shown> boxes() {
    QList<MessageService::Shown> out;
    for (const auto& s : MessageService::shown())
        if (s.kind == QLatin1String("message")) out << s;
    return out;
}

// main hands the run to startTabuloChild only when this is argv[1] and exactly five arguments are
// given: program, flag, path, user number and group number.
constexpr const char* kStartAsArgument = "--start-tabulo-as";

using testsupport::kColleague;
using testsupport::kCrew;
using testsupport::kCrewMember;
using testsupport::kStranger;

// A crew member's Tabulo, as its own account: starts on `path`, the database Vostra used last, then
// opens it again by File > Open from the menu of the shown window, by the keys. Says "started" and
// "opened" (or what went otherwise), each followed by the boxes shown meanwhile, "box: <title>: <text>".
int startTabuloChild(int argc, char** argv, const QString& path, uid_t uid, gid_t gid) {
    // The account is taken on before QApplication exists. Exit code 2 makes the parent's exit-code
    // check fail and print what the child wrote.
    if (!testsupport::becomeAccount(uid, gid)) return 2;
    QApplication app(argc, argv);
    testsupport::Sandbox box;
    // The end-program handler does nothing, so no path that ends Tabulo can stop the child before
    // it has printed its lines.
    MMain::setEndProgramHandler([](int) {});
    // Prints one word, then every box recorded since the last call, then clears the record. A box
    // shown during start-up is therefore printed after "started", and a box that File > Open
    // showed would be printed after "opened".
    const auto tell = [](const char* what) {
        std::cout << what << std::endl;
        for (const MessageService::Shown& shown : boxes())
            std::cout << "box: " << shown.title.toStdString() << ": " << shown.prompt.toStdString()
                      << std::endl;
        MessageService::clear();
    };
    // The same key that storePath writes, which MMain::Main reads to find the database to start
    // on.
    Tabulo::Registry().WriteRegistry(QStringLiteral("StartUp"), QStringLiteral("DatabasePath"), path);
    // Any outcome other than Running is reported as text with exit code 0, so the parent sees it
    // as a mismatch in the printed lines rather than as a crash.
    if (MMain::Main() != MMain::Outcome::Running) {
        tell("not started");
        return 0;
    }
    tell("started");
    frmTabulo* window = MMain::mainWindow();
    window->activateWindow();
    // Alt+F only reaches the menu bar of the active window, so the key presses wait up to a minute
    // for the window system to activate it.
    if (!QTest::qWaitForWindowActive(window, 60000)) {
        tell("not active");
        return 0;
    }
    // Queues the reply to the file prompt that File > Open will show, so the same path is opened
    // again.
    MessageService::queueText(path);
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    // Alt+F opens the File menu as a popup; O is sent to that popup, which picks Open.
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 60000)) {
        tell("no menu");
        return 0;
    }
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_O);
    // tell cleared the record, so entry 0 can only be this Open's file prompt. value(0) returns an
    // empty entry when nothing was shown, so the check fails instead of crashing.
    const bool asked = MessageService::shown().value(0).kind == QLatin1String("open");
    // "opened" needs both things: the prompt was shown, and the database is still, or again, the
    // one at path.
    tell(asked && g_oDatabase.Name() == path ? "opened" : "not opened");
    // The main window is released before the global database is closed, the same order cleanup
    // uses.
    MMain::Release();
    g_oDatabase.Close();
    return 0;
}

// The first report made to read a query of two rows, into an office that tells each block
// written (onWrite).
struct WatchedOffice : sheet::FakeSpreadsheetApp {
    // Called before each block is handed on to the fake office, so a test can look at the
    // program's state at the moment the office writes.
    std::function<void()> onWrite;
    void writeBlock(sheet::WorkbookId book, int sheet, int row, int column,
                    const sheet::Block& block) override {
        if (onWrite) onWrite();
        FakeSpreadsheetApp::writeBlock(book, sheet, row, column, block);
    }
};
// Adds a saved query that returns two rows and points user query 1, linked to report 7, at it with
// no default parameters. "Weekly summary" then reads two rows and writes them. It needs the survey
// database open, so call it after start(). The returned office is used only once the caller
// installs it through CExcelExporter::setApplicationFactory.
std::shared_ptr<WatchedOffice> reportOfTwoRows() {
    g_oDatabase.Execute(QStringLiteral(
        "INSERT INTO MSysQueries (Name, SQL) VALUES ('qryTwo', 'SELECT 1 AS N UNION ALL SELECT 2')"));
    g_oDatabase.Execute(QStringLiteral("UPDATE tblUserQueries SET QueryName = 'qryTwo', "
                                       "DefaultQueryParameters = NULL WHERE QueryID = 1"));
    return std::make_shared<WatchedOffice>();
}

} // namespace

class TestTabuloWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Path of the survey database holding the three reports of kReports; leaving() replaces it
    // with a copy in deep folders before starting.
    QString database;
    // A second survey database whose only report is "Other", used as the replacement database and
    // as the file held by another process.
    QString other;
    // -1 until the end-program handler installed in init is called; after that it holds the exit
    // code Tabulo ended with.
    int endedWith = -1;
    // assistantShown, assistantUnloaded and assistantLoaded feed the fake Export Assistant that
    // withAssistant installs.
    int assistantShown = 0;
    int assistantUnloaded = 0;
    bool assistantLoaded = false;

    void storePath(const QString& path) {
        Tabulo::Registry().WriteRegistry(QStringLiteral("StartUp"), QStringLiteral("DatabasePath"), path);
    }
    frmTabulo* window() { return MMain::mainWindow(); }
    // Starts Tabulo on database and requires a running window. The message record is cleared
    // afterwards, so each test counts only the boxes its own steps show.
    void start() {
        storePath(database);
        QCOMPARE(MMain::Main(), MMain::Outcome::Running);
        QVERIFY(window());
        MessageService::clear();
    }
    // Reads a window placement value saved under Tabulo/Settings. It is empty when nothing has
    // been saved, which leaving() and doubleClick rely on.
    QString placement(const char* key) {
        return SettingsStore::getSetting(QStringLiteral("Tabulo"), QStringLiteral("Settings"),
                                         QString::fromLatin1(key));
    }
    // Installs three entries, in order: show (by default it counts calls), whether the assistant
    // is loaded, and unload (it counts calls and marks the assistant unloaded). A custom show
    // replaces only the first entry.
    void withAssistant(std::function<void()> show = {}) {
        basExportAssistant::setEntries({show ? show : [this] { ++assistantShown; },
                                        [this] { return assistantLoaded; },
                                        [this] {
                                            ++assistantUnloaded;
                                            assistantLoaded = false;
                                        }});
    }

private slots:
    // Every test gets a fresh sandbox with both databases and reset counters. The end handler only
    // records the code. No assistant entries and no assistant link are set. The exporter factory
    // hands out one shared fake office.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        database = box->path(QStringLiteral("survey.db3"));
        SurveySchema::createSurveyDatabase(database, QString::fromLatin1(kReports));
        other = box->path(QStringLiteral("other survey.db3"));
        SurveySchema::createSurveyDatabase(
            other,
            QStringLiteral("INSERT INTO tblExportableResults (OutputID, Abbreviation) VALUES (1, 'Other')"));
        endedWith = -1;
        assistantShown = assistantUnloaded = 0;
        assistantLoaded = false;
        MMain::setEndProgramHandler([this](int code) { endedWith = code; });
        basExportAssistant::setEntries({});
        ExportAssistantLink::setInstance(nullptr);
        auto fake = std::make_shared<sheet::FakeSpreadsheetApp>();
        CExcelExporter::setApplicationFactory([fake] { return fake; });
        // Reset to false, so that the start-up test's check that it is true afterwards shows that
        // starting Tabulo sets it.
        CExcelExporter::setNewExcelInstance(false);
    }
    // Releases the main window and exporter state before closing the database and resetting the
    // current file. The sandbox goes last, after nothing holds its files open.
    void cleanup() {
        MMain::Release();
        CExcelExporter::releaseSharedState();
        g_oDatabase.Close();
        g_oFile = CFile();
        ScreenPointer::normal();
        box.reset();
    }

    void startsOnTheDatabaseVostraUsedLast() {
        start();
        QVERIFY(window()->isVisible());
        QCOMPARE(window()->windowTitle(),
                 QStringLiteral("Tabulo - A tool for generating custom Microsoft Excel reports"));
        // Reports by name, letter case aside, each with its OutputID.
        QListWidget* list = window()->reportList();
        QCOMPARE(texts(list), QStringList({"Angler's counts", "Weekly summary", "zeta totals"}));
        // Row 1 is "Weekly summary", so its item data carries OutputID 7, not its position in
        // kReports.
        QCOMPARE(list->item(1)->data(ItemList::ItemDataRole).toInt(), 7);
        QCOMPARE(window()->panelText(QStringLiteral("Source")), QStringLiteral("Source: ") + database);
        QCOMPARE(window()->panelText(QStringLiteral("User")),
                 QStringLiteral("User: ") + CWindows().UserName());
        QCOMPARE(g_oFile.CurrentFile(), database);
        QCOMPARE(g_oApp.Title(), QStringLiteral("Tabulo"));
        QVERIFY(CExcelExporter::NewExcelInstance());
        QVERIFY(!ScreenPointer::isHourglass());
        QVERIFY(MessageService::shown().isEmpty());
        // Tabulo's own error boxes: its title, no error number, no event log.
        g_oError.ErrorDisplay(QStringLiteral("Failed."), vb::Exclamation,
                              AppError(5, QStringLiteral("x"), QStringLiteral("Bad call")));
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral(
                     "Failed.  Please try again.\r\n\r\nSystem Description: Bad call\r\n\r\nPlease contact "
                     "your system administrator if you are unable to resolve this problem."));
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Tabulo"));
        // ErrorLog must leave no events.log in the sandbox.
        g_oError.ErrorLog(QStringLiteral("nothing"), 1, QString());
        QVERIFY(!QFile::exists(box->path(QStringLiteral("events.log"))));
    }

    // An empty stored path and a two-character one both lead to the file prompt. The prompt opens
    // in the stored path itself: empty for the first row, "/d" for the second.
    void aShortStoredPathAsksForTheDatabase_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("startFolder");
        QTest::newRow("never stored") << QString() << QString();
        QTest::newRow("two characters") << QStringLiteral("/d") << QStringLiteral("/d");
    }
    void aShortStoredPathAsksForTheDatabase() {
        QFETCH(QString, stored);
        QFETCH(QString, startFolder);
        storePath(stored);
        // Cancel, then No to "Exit?", then a file.
        MessageService::queueText(QString());
        MessageService::queueAnswer(vb::No);
        MessageService::queueText(database);
        QCOMPARE(MMain::Main(), MMain::Outcome::Running);
        const auto shown = MessageService::shown();
        // Exactly three entries: file prompt, question, file prompt. No error box comes between
        // them.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].title, QStringLiteral("Location of database"));
        QCOMPARE(shown[0].filter, QStringLiteral("Survey Database (*.db3)|*.db3"));
        QCOMPARE(shown[0].initialDir, startFolder);
        QCOMPARE(shown[1].prompt, QStringLiteral("Exit?"));
        QCOMPARE(shown[1].style, int(vb::YesNo | vb::Question | vb::DefaultButton2));
        QCOMPARE(shown[2].kind, QStringLiteral("open"));
        QCOMPARE(texts(window()->reportList()).size(), 3);
        QCOMPARE(window()->panelText(QStringLiteral("Source")), QStringLiteral("Source: ") + database);
        // The chosen file is not stored for the next start: that is Vostra's.
        QCOMPARE(Tabulo::Registry().ReadRegistry(QStringLiteral("StartUp"), QStringLiteral("DatabasePath")),
                 stored);
    }

    // Cancelling the file prompt and answering Yes ends the start with exit code 0. No window is
    // made, and the busy pointer is not left on.
    void yesToExitEndsBeforeTheWindowShows() {
        storePath(QString());
        MessageService::queueText(QString());
        MessageService::queueAnswer(vb::Yes);
        QCOMPARE(MMain::Main(), MMain::Outcome::Ended);
        QCOMPARE(MMain::exitCode(), 0);
        QVERIFY(!window());
        QVERIFY(!ScreenPointer::isHourglass());
    }

    // "missing.db3" is never created; "notes.db3" is the text file the test writes; the third row
    // holds "other survey.db3" in another process's write-ahead log.
    void aStoredDatabaseThatCannotBeOpenedEndsTheStart_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing") << QStringLiteral("missing.db3");
        QTest::newRow("not a survey database") << QStringLiteral("notes.db3");
        QTest::newRow("kept in a write-ahead log by another program") << QStringLiteral("other survey.db3");
    }
    void aStoredDatabaseThatCannotBeOpenedEndsTheStart() {
        QFETCH(QString, file);
        // The text file is written for every row, although only the second row uses it.
        QFile text(box->path(QStringLiteral("notes.db3")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a database\n");
        text.close();
        std::unique_ptr<testsupport::OtherProcessLock> logged;
        // A short lock timeout makes the locked file fail quickly. The scope guard puts the
        // default back even when a failed QCOMPARE returns from the test early.
        dao::DBEngine::Workspaces0().setLockTimeout(200);
        const auto usual = qScopeGuard(
            [] { dao::DBEngine::Workspaces0().setLockTimeout(dao::DBEngine::defaultLockTimeout()); });
        // The full path is compared with other to recognise the write-ahead-log row, the only one
        // that needs another process's lock.
        if (box->path(file) == other)
            logged = std::make_unique<testsupport::OtherProcessLock>(
                other, testsupport::OtherProcessLock::Kind::Log);
        storePath(box->path(file));
        // A failed open ends with exit code 1, unlike the 0 that Yes to "Exit?" gives.
        QCOMPARE(MMain::Main(), MMain::Outcome::Ended);
        QCOMPARE(MMain::exitCode(), 1);
        QVERIFY(!window());
        const auto shown = boxes();
        QCOMPARE(shown.size(), 1);
        // The single box starts with the launch error text followed by "  Please try again.".
        QVERIFY(shown[0].prompt.startsWith(MMain::LaunchErrorText() + QStringLiteral("  Please try again.")));
        // What the user can do, where waiting would not help.
        if (logged)
            QVERIFY2(
                shown[0].prompt.contains(QStringLiteral("Close that program, then open the database again.")),
                qPrintable(shown[0].prompt));
        // The reason is told without a "System Error" part.
        QVERIFY(!shown[0].prompt.contains(QStringLiteral("System Error")));
        QCOMPARE(shown[0].style, int(vb::Critical));
        QCOMPARE(shown[0].title, QStringLiteral("Tabulo"));
        QVERIFY(!ScreenPointer::isHourglass());
    }

    // What the check of the survey file for damage has not checked is told, as in Vostra: a table it
    // cannot read once, in a notice (the file opens all the same); a table left to be checked later in a
    // panel of the status bar, for as long as it stays unchecked.
    void whatTheCheckHasNotCheckedIsTold() {
        // The survey file gets a table the check cannot read and a large table, and the file is
        // checked as a big one would be. A colleague process holds a write lock, so some table
        // stays unchecked while Tabulo starts.
        testsupport::addTableUnderOwnCollation(database);
        testsupport::addWholeOnlyTable(database, 600000);
        testsupport::CheckAsOnABigFile big;
        std::optional<testsupport::OtherProcessLock> colleague;
        // The lock is held in an optional, so it can be committed and released partway through the
        // test.
        colleague.emplace(database, testsupport::OtherProcessLock::Kind::Write);
        storePath(database);
        QCOMPARE(MMain::Main(), MMain::Outcome::Running);
        const auto notices = [] {
            QStringList out;
            for (const auto& s : MessageService::shown())
                if (s.kind == QLatin1String("notice")) out << s.prompt;
            return out;
        };
        // The panel is found by object name among the status bar's children; it must exist before
        // the check reaches it.
        QLabel* panel = window()->statusBar()->findChild<QLabel*>(QStringLiteral("lblUncheckedTables"));
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 60000);
        QCOMPARE(panel->text(), QStringLiteral("Not yet checked for damage: tblOdd"));
        // The unreadable table is told in exactly one notice, under Tabulo's title, and the start
        // still succeeds.
        QTRY_COMPARE_WITH_TIMEOUT(notices().size(), 1, 60000);
        QVERIFY2(notices()[0].contains(QStringLiteral("\tmy_list (no such collation sequence: usercoll)")),
                 qPrintable(notices()[0]));
        QCOMPARE(MessageService::shown().constLast().title, QStringLiteral("Tabulo"));
        // Once the colleague commits and lets go, the late check can run. The panel must hide, and
        // no second notice may appear.
        QVERIFY(colleague->commit());
        colleague.reset();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isHidden(), 60000);
        QCOMPARE(notices().size(), 1);
    }

    // A stranger, who may not even read the survey file, makes its lock file first in the crew's drop
    // folder (1777) and holds all of it locked. A crew member's Tabulo starts on the file all the same,
    // opens it again by File > Open, and is told once, under Tabulo's title, that the lock file is in
    // the way, whose it is and what to ask for.
    void aStrangersLockFileIsToldOnce() {
        // The test changes owners of files and runs a child as other accounts, which only root can
        // do.
        if (::geteuid() != 0) QSKIP("needs root to act as other user accounts");
        // 0755 lets the other accounts pass through the sandbox folder into the crew folder.
        QVERIFY(::chmod(QFile::encodeName(box->dir().path()).constData(), 0755) == 0);
        const QString folder = box->path(QStringLiteral("crew"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray crew = QFile::encodeName(folder);
        // The folder belongs to the crew group with mode 01777: anyone may create files in it, but
        // the sticky bit keeps others from removing a file they do not own.
        QVERIFY(::chown(crew.constData(), 0, kCrew) == 0 && ::chmod(crew.constData(), 01777) == 0);
        const QString path = folder + QStringLiteral("/s.db3");
        SurveySchema::createSurveyDatabase(path, QString::fromLatin1(kReports));
        const QByteArray survey = QFile::encodeName(path);
        // 0660 with the crew group lets crew members read and write the survey file, while the
        // stranger cannot read it.
        QVERIFY(::chown(survey.constData(), 0, kCrew) == 0 && ::chmod(survey.constData(), 0660) == 0);
        // The lock file sits beside the survey file, named after it with "-runlock"; the stranger
        // creates it first and holds it locked.
        const QString lockFile = path + QStringLiteral("-runlock");
        testsupport::StrangersLockFile stranger(lockFile, kStranger, kStranger);
        QVERIFY(stranger.holding());

        // Runs this same test program with kStartAsArgument, so main runs startTabuloChild as the
        // crew member.
        QProcess member;
        member.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(kStartAsArgument), path, QString::number(kCrewMember),
                      QString::number(kCrew)});
        QVERIFY(member.waitForStarted(60000));
        // If the child has not finished in two minutes it is killed. The exit check that follows
        // then fails and prints what the child wrote.
        if (!member.waitForFinished(120000)) {
            member.kill();
            member.waitForFinished(60000);
        }
        const QString said = QString::fromLocal8Bit(member.readAllStandardOutput());
        QVERIFY2(member.exitStatus() == QProcess::NormalExit && member.exitCode() == 0,
                 qPrintable(said + QString::fromLocal8Bit(member.readAllStandardError())));
        // Exactly three lines: the box about the lock file comes once, right after "started", and
        // nothing follows "opened", so opening the file again showed no second box.
        QCOMPARE(
            said.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            QStringList(
                {QStringLiteral("started"),
                 QStringLiteral("box: Tabulo: The database is open, but the lock file '%1' cannot be "
                                "opened: Permission denied (it belongs to the user number 54321).  Ask that "
                                "user or the administrator to let the survey file's users write the lock "
                                "file, or to remove it.  Until then this program marks its use of the "
                                "database in the survey file only: earlier versions of Vostra, which look "
                                "only at the lock file, do not see it, nor does this program see theirs.")
                     .arg(lockFile),
                 QStringLiteral("opened")}));
    }

    void fileOpenReplacesTheDatabaseOnlyWhenItOpens() {
        start();
        withAssistant();
        // The assistant counts as loaded, so File > Open has to unload it before asking for a
        // file.
        assistantLoaded = true;
        // The file prompt is expected to open in this stored folder.
        Tabulo::Registry().WriteRegistry(QStringLiteral("File"), QStringLiteral("LatestDatabasePath"),
                                         box->path(QString()));

        // Not a survey database: said so, and everything stays as it was.
        const QString bad = box->path(QStringLiteral("bad.db3"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage");
        f.close();
        MessageService::queueText(bad);
        window()->mnuFileOpen_Click();
        // The assistant is unloaded even though the chosen file then fails to open.
        QCOMPARE(assistantUnloaded, 1); // the assistant goes first
        QCOMPARE(MessageService::shown()[0].title, QStringLiteral("Location of Database"));
        QCOMPARE(MessageService::shown()[0].initialDir, box->path(QString()));
        QCOMPARE(boxes().size(), 1);
        QVERIFY(boxes()[0].prompt.contains(QStringLiteral("The file is not a Vostra survey database.")));
        QCOMPARE(boxes()[0].style, int(vb::Critical));
        // This box carries the assistant's title, while the keyboard test below expects
        // frmTabulo::messageTitle().
        QCOMPARE(boxes()[0].title, QStringLiteral("Excel Export Assistant"));
        QCOMPARE(g_oFile.CurrentFile(), database);
        QCOMPARE(texts(window()->reportList()).size(), 3);
        QCOMPARE(window()->panelText(QStringLiteral("Source")), QStringLiteral("Source: ") + database);
        QCOMPARE(g_oDatabase.Name(), database);

        // Cancel and No: nothing changes either.
        MessageService::clear();
        MessageService::queueText(QString());
        MessageService::queueAnswer(vb::No);
        window()->mnuFileOpen_Click();
        QCOMPARE(boxes()[0].prompt, QStringLiteral("Close Excel Export Assistant?"));
        QCOMPARE(boxes()[0].title, QStringLiteral("Close?"));
        QCOMPARE(boxes()[0].style, int(vb::YesNo | vb::Question | vb::DefaultButton2));
        QCOMPARE(endedWith, -1);
        QCOMPARE(g_oFile.CurrentFile(), database);

        // Another survey database.
        MessageService::queueText(other);
        window()->mnuFileOpen_Click();
        QCOMPARE(texts(window()->reportList()), QStringList({"Other"}));
        QCOMPARE(window()->panelText(QStringLiteral("Source")), QStringLiteral("Source: ") + other);
        QCOMPARE(g_oFile.CurrentFile(), other);
        QCOMPARE(g_oDatabase.Name(), other);

        // Cancel and Yes ends the program.
        MessageService::queueText(QString());
        MessageService::queueAnswer(vb::Yes);
        window()->mnuFileOpen_Click();
        QCOMPARE(endedWith, 0);
    }

    void fileOpenTellsWhyAFileCannotBeOpened_data() {
        // Each kind except "logged" is passed to makeUnopenableFile; "logged" uses other, held in
        // another process's write-ahead log.
        QTest::addColumn<QString>("kind"); // of testsupport::makeUnopenableFile
        QTest::addColumn<QString>("reason");
        const QString notSurvey = QStringLiteral("The file is not a Vostra survey database.");
        QTest::newRow("text file") << "text" << notSurvey;
        QTest::newRow("another program's database") << "foreign" << notSurvey;
        QTest::newRow("truncated copy")
            << "truncated"
            << "The file is damaged: it failed the database's own check, so Tabulo "
               "will neither read nor save anything in it.";
        QTest::newRow("newer version")
            << "newer"
            << "The database was made by a newer version of Vostra.  Please open it "
               "with that version.";
        QTest::newRow("kept in a write-ahead log by another program")
            << "logged"
            << "Another program has the file open and keeps it in a write-ahead log, which Tabulo does not "
               "use.  Please close that program, then open the database again.";
    }
    // Runs once for each data row.
    void fileOpenTellsWhyAFileCannotBeOpened() {
        // File > Open from the menu of the shown window, by the keys: the reason is the one Vostra
        // gives, and the database that was open stays open, listed and named.
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        start();
        withAssistant();
        std::unique_ptr<testsupport::OtherProcessLock> logged;
        dao::DBEngine::Workspaces0().setLockTimeout(200);
        const auto usual = qScopeGuard(
            [] { dao::DBEngine::Workspaces0().setLockTimeout(dao::DBEngine::defaultLockTimeout()); });
        QString path = other;
        // In the "logged" row the file prompt is given other, which the lock makes unopenable;
        // every other row gets a made file.
        if (kind == QLatin1String("logged"))
            logged = std::make_unique<testsupport::OtherProcessLock>(
                other, testsupport::OtherProcessLock::Kind::Log);
        else
            path = testsupport::makeUnopenableFile(box->path(kind + QStringLiteral(".db3")), kind);
        // Alt+F only reaches the menu bar of the active window, so the test waits for activation
        // first.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        MessageService::queueText(path);
        QTest::keyClick(window(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_O);
        QCOMPARE(MessageService::shown().value(0).kind, QStringLiteral("open"));
        QCOMPARE(boxes().size(), 1);
        // Worked for the "truncated" row, the only reason ending in "in it.": header, tab, path,
        // blank line, reason, then the backup advice, then "You are still working in:" and the
        // database that stayed open. The other rows get no advice sentence.
        QCOMPARE(boxes()[0].prompt,
                 QStringLiteral("The database could not be opened:\r\n\t") + path +
                     QStringLiteral("\r\n\r\n") + reason +
                     (reason.endsWith(QLatin1String("in it."))
                          ? QStringLiteral("  Please open a backup copy of the database, or ask "
                                           "your system administrator to repair it.")
                          : QString()) +
                     QStringLiteral("\r\n\r\nYou are still working in:\r\n\t") + database);
        QCOMPARE(boxes()[0].style, int(vb::Critical));
        QCOMPARE(boxes()[0].title, frmTabulo::messageTitle());
        QCOMPARE(g_oDatabase.Name(), database);
        QCOMPARE(texts(window()->reportList()).size(), 3);
    }

    void doubleClickRunsTheReportOrOpensTheAssistant() {
        start();
        withAssistant();
        QListWidget* list = window()->reportList();
        // With no row chosen, the double-click handler shows nothing.
        window()->lstAvailableQueries_DblClick(); // nothing chosen: nothing happens
        QVERIFY(MessageService::shown().isEmpty());

        // Yes runs the report (here cancelled at the file prompt); the window stays.
        list->setCurrentRow(1);
        MessageService::queueAnswer(vb::Yes);
        MessageService::queueText(QString());
        QTest::keyClick(list, Qt::Key_Return); // Enter does what a double-click does
        const auto question = MessageService::shown().first();
        QCOMPARE(question.prompt, frmTabulo::runQuestion());
        QVERIFY(question.prompt.endsWith(QStringLiteral("Run the report now?")));
        QCOMPARE(question.style, int(vb::YesNo | vb::Question));
        QCOMPARE(question.title, QStringLiteral("Tabulo"));
        // The file prompt offers the report's name as its default file name.
        QCOMPARE(MessageService::shown()[1].defaultText, QStringLiteral("Weekly summary"));
        // The cancelled run leaves the assistant link's status at the Cancelled text, and the
        // window stays.
        QCOMPARE(ExportAssistantLink::instance().statusText(),
                 basExporter::StatusText(basExporter::RunEnd::Cancelled));
        QCOMPARE(endedWith, -1);
        QVERIFY(!ScreenPointer::isHourglass());

        // No opens the assistant; when it closes, Tabulo ends.
        MessageService::clear();
        MessageService::queueAnswer(vb::No);
        // A click first makes row 0 current, then the double-click on it asks the question. No
        // opens the fake assistant, which returns at once, so Tabulo ends with 0 and saves its
        // placement.
        const QPoint first = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
        QCOMPARE(assistantShown, 1);
        QCOMPARE(endedWith, 0);
        QVERIFY(!placement("MainWidth").isEmpty());
    }

    // A run started from the main window says there that the office is starting, with the busy
    // pointer, and the status bar shows its panels again afterwards.
    void aRunFromTheMainWindowSaysWhileTheOfficeStarts() {
        start();
        // The office is started once the first query has rows for it.
        g_oDatabase.Execute(QStringLiteral(
            "INSERT INTO MSysQueries (Name, SQL) VALUES ('qryTwo', 'SELECT 1 AS N UNION ALL SELECT 2')"));
        g_oDatabase.Execute(QStringLiteral("UPDATE tblUserQueries SET QueryName = 'qryTwo', "
                                           "DefaultQueryParameters = NULL WHERE QueryID = 1"));
        QString shown;
        bool hourglass = false;
        auto fake = std::make_shared<sheet::FakeSpreadsheetApp>();
        // The factory records the status message and the pointer at the moment the office is asked
        // for; shown and hourglass are captured by reference.
        CExcelExporter::setApplicationFactory([&] {
            shown = window()->statusBar()->currentMessage();
            hourglass = ScreenPointer::isHourglass();
            return fake;
        });
        QListWidget* list = window()->reportList();
        list->setCurrentRow(1);
        MessageService::queueAnswer(vb::Yes);
        MessageService::queueText(box->path(QStringLiteral("weekly.xls")));
        QTest::keyClick(list, Qt::Key_Return);
        // While the office starts, the status bar says so and the pointer is busy. After the run,
        // the message is gone and the pointer is normal.
        QCOMPARE(shown, QStringLiteral("Starting LibreOffice..."));
        QVERIFY(hourglass);
        QVERIFY(window()->statusBar()->currentMessage().isEmpty());
        QVERIFY(!ScreenPointer::isHourglass());
        // Puts back a factory that holds only the fake, so the global factory does not keep
        // references to this test's local variables once it returns.
        CExcelExporter::setApplicationFactory([fake] { return fake; });
    }

    // A long run lets the windows catch up between its steps (what was queued for them since the
    // file prompt closed is done before the office starts writing) and says each step in the
    // status bar.
    void aLongRunRepaintsAndSaysEachStep() {
        start();
        auto fake = reportOfTwoRows();
        bool queuedEventDone = false;
        bool doneBeforeTheOfficeStarts = false;
        // Records whether the event queued before Enter has already run when the office is asked
        // for.
        CExcelExporter::setApplicationFactory([&] {
            doneBeforeTheOfficeStarts = queuedEventDone;
            return fake;
        });
        QStringList steps;
        // Collects every non-empty status message in the order shown.
        connect(window()->statusBar(), &QStatusBar::messageChanged, this, [&](const QString& text) {
            if (!text.isEmpty()) steps << text;
        });
        bool doneBeforeWriting = false;
        fake->onWrite = [&] { doneBeforeWriting = queuedEventDone; };

        QListWidget* list = window()->reportList();
        list->setCurrentRow(1);
        MessageService::queueAnswer(vb::Yes);
        MessageService::queueText(box->path(QStringLiteral("weekly.xls")));
        // Posted before Enter. The whole run happens inside keyClick, so this timer can only fire
        // if the run itself processes events before starting and before writing.
        QTimer::singleShot(0, this, [&] { queuedEventDone = true; });
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(doneBeforeTheOfficeStarts);
        QVERIFY(doneBeforeWriting);
        const QString query = QStringLiteral("query 1 of 1 (qryTwo)");
        // The first query is read before the office is started for its rows.
        QCOMPARE(steps, QStringList({basExporter::StatusReading(query), "Starting LibreOffice...",
                                     basExporter::StatusWriting(2, query), basExporter::StatusSaving()}));
        QCOMPARE(ExportAssistantLink::instance().statusText(),
                 basExporter::StatusText(basExporter::RunEnd::Complete));
        QVERIFY(window()->statusBar()->currentMessage().isEmpty());
        CExcelExporter::setApplicationFactory([fake] { return fake; });
    }

    // The user closes Tabulo by the window system's close (its close box, Alt+F4) while a report runs:
    // the window stays until the run has ended, the workbook whole, and Tabulo ends then.
    void aCloseDuringARunWaitsForItsEnd() {
        start();
        auto fake = reportOfTwoRows();
        CExcelExporter::setApplicationFactory([fake] { return fake; });
        // Given while the run lets the windows catch up.
        bool given = false, closed = false, stayed = false, endedDuringRun = false;
        // On the first write, a close is posted rather than done at once, so it arrives while the
        // run processes events. given stops a second write from posting another close.
        fake->onWrite = [&] {
            if (given) return;
            given = true;
            QTimer::singleShot(0, this, [&] {
                closed = true;
                // Closes through the window handle, the path the window system's close box and
                // Alt+F4 take. Visibility and whether Tabulo had already ended are recorded right
                // after.
                window()->windowHandle()->close();
                stayed = window()->isVisible();
                endedDuringRun = endedWith != -1;
            });
        };
        QListWidget* list = window()->reportList();
        list->setCurrentRow(1);
        MessageService::queueAnswer(vb::Yes);
        MessageService::queueText(box->path(QStringLiteral("weekly.xls")));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(closed);
        // The window must still be shown and Tabulo not ended at the moment of the close. The
        // checks after this one require the run to complete and Tabulo to end with 0, hidden.
        QVERIFY2(stayed && !endedDuringRun, "Tabulo closed under the run");
        QCOMPARE(ExportAssistantLink::instance().statusText(),
                 basExporter::StatusText(basExporter::RunEnd::Complete));
        QCOMPARE(endedWith, 0);
        QVERIFY(!window()->isVisible());
    }

    void theAssistantFromToolbarAndMenu() {
        start();
        // Not built in: said so, and Tabulo goes on.
        window()->mnuEditExcelTemplates_Click();
        QCOMPARE(boxes().last().prompt, basExportAssistant::unavailableText());
        QCOMPARE(endedWith, -1);

        // A failure inside the assistant is told, and the window stays.
        withAssistant([] {
            throw AppError(3265, QStringLiteral("CExportAssistant"), QStringLiteral("Item not found."));
        });
        window()->toolbarButton(QStringLiteral("xl"))->trigger();
        QCOMPARE(boxes().last().prompt,
                 QStringLiteral("Unexpected error: Item not found.\r\n\r\nSource: CExportAssistant"));
        QCOMPARE(boxes().last().style, int(vb::Information));
        QCOMPARE(boxes().last().title, QStringLiteral("Excel Export Assistant"));
        QCOMPARE(endedWith, -1);

        withAssistant();
        QCOMPARE(window()->toolbarButton(QStringLiteral("xl"))->toolTip(),
                 QStringLiteral("Edit and build reports with Export Assistant..."));
        // With the default entries, the toolbar button shows the assistant once, and Tabulo then
        // ends with 0.
        window()->toolbarButton(QStringLiteral("xl"))->trigger();
        QCOMPARE(assistantShown, 1);
        QCOMPARE(endedWith, 0);
    }

    // The survey file lies deep in folders, so that the status bar's "Source:" is wider than the
    // window is made below: the window takes the width all the same, as the user made it.
    void leaving() {
        // The long folder names make the "Source:" text wider than 500 pixels, the width the
        // window is resized to below.
        const QString deep = box->path(QStringLiteral(
            "Creel surveys of the lower river/Season of 2008, weekly counts and interviews/survey.db3"));
        QVERIFY(QDir().mkpath(QFileInfo(deep).path()));
        QVERIFY(QFile::copy(database, deep));
        database = deep;
        start();
        const QLabel* source = window()->findChild<QLabel*>(QStringLiteral("Source"));
        QVERIFY(source && source->text().endsWith(deep));
        QVERIFY(source->fontMetrics().horizontalAdvance(source->text()) > 500);
        withAssistant();
        // File > Exit ends at once: no placement.
        window()->mnuFileExit_Click();
        QCOMPARE(endedWith, 0);
        QVERIFY(placement("MainLeft").isEmpty());

        // The close box keeps the placement and lets go of an assistant a run left loaded.
        endedWith = -1;
        assistantLoaded = true;
        window()->resize(500, 360);
        window()->close();
        QCOMPARE(endedWith, 0);
        QCOMPARE(assistantUnloaded, 1);
        // Placement is saved as pixels times 15: width 500 becomes "7500" and height 360 becomes
        // "5400", even though the source text is wider than 500 pixels.
        QCOMPARE(placement("MainWidth"), QString::number(500 * 15));
        QCOMPARE(placement("MainHeight"), QString::number(360 * 15));
    }

    void menusAndAboutBox() {
        start();
        QStringList menus;
        for (QAction* a : window()->menuBar()->actions())
            menus << a->text();
        // Exactly these three top-level menus, in this order; "Help" has no mnemonic.
        QCOMPARE(menus, QStringList({"&File", "&Tools", "Help"}));

        QString title;
        QStringList labels;
        // Fires once the about box's own event loop runs. It reads the title and three labels by
        // object name, then accepts, so mnuHelpAbout_Click can return. If no modal dialog is
        // active, labels stay empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!about) return;
            title = about->windowTitle();
            for (const char* name : {"Label2", "lblTitle", "lblVersion"})
                labels << about->findChild<QLabel*>(QString::fromLatin1(name))->text();
            about->accept();
        });
        window()->mnuHelpAbout_Click();
        QCOMPARE(title, QStringLiteral("About Tabulo..."));
        QCOMPARE(labels,
                 QStringList({"Tabulo",
                              "A tool for designing custom Excel reports from any Microsoft Access database",
                              "Version 1.1.0 (Microsoft Access)"}));
    }
};

int main(int argc, char** argv) {
    // runChildMode gets the first chance at the arguments; a result of 0 or more means it handled
    // the run, and that value is the exit code.
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    // The account-switching child used by aStrangersLockFileIsToldOnce. User and group numbers
    // come from argv as decimal text.
    if (argc == 5 && std::string(argv[1]) == kStartAsArgument)
        return startTabuloChild(argc, argv, QString::fromLocal8Bit(argv[2]), uid_t(std::atoi(argv[3])),
                                gid_t(std::atoi(argv[4])));
    // Only when no child mode applies does the normal test run start, with all slots of
    // TestTabuloWindow.
    QTEST_MAIN_SETUP()
    TestTabuloWindow t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_tabulo_window.moc"
