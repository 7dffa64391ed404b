// Start-up and its failure path, the splash box, and handing over to a running copy.

#include "AppGlobals.h"
#include "CRegistry.h"
#include "CWindows.h"
#include "MLocalDateFormatSettings.h"
#include "MMain.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "forms/MessageService.h"
#include "forms/ScreenPointer.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "system/EventLog.h"
#include "system/ProgramDateFormat.h"
#include "system/SettingsStore.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QUuid>
#include <QtTest>

namespace {

// Answers file dialogs with a path and notes whether the splash box was up when it was asked.
struct SplashWatchingPresenter : MessageService::Presenter {
    // The path that fileDialog hands back; the tests leave it empty to stand for a cancelled
    // dialog, and then expect no current file and a bare title.
    QString answer;
    // Both flags are taken when the dialog is asked for, not after it. They show whether start-up
    // still had the splash up and the hourglass on at that moment.
    bool splashWasVisible = false;
    bool hourglassWasOn = false;
    // Each fileDialog call adds one, so the tests can check that start-up asked exactly once.
    int dialogs = 0;
    // Message and input boxes are answered with no user involved: the service's default answer for
    // the box's style, and no input text.
    int messageBox(const QString&, int style, const QString&) override {
        return MessageService::defaultAnswer(style);
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override {
        return {};
    }
    QString fileDialog(bool, const FileDialogRequest&) override {
        ++dialogs;
        // The null check comes first because the splash pointer is gone once start-up has
        // finished.
        splashWasVisible = MMain::splash() && MMain::splash()->isVisible();
        hourglassWasOn = ScreenPointer::isHourglass();
        return answer;
    }
};

// Keeps only the text of each event log entry, in log order, so the tests can compare entries as
// plain strings.
QStringList texts(const QList<EventLog::Entry>& entries) {
    QStringList out;
    for (const auto& e : entries)
        out << e.text;
    return out;
}

} // namespace

// Each test runs MMain::Main against a fresh sandbox and survey file. cleanup then undoes the
// globals that a start leaves set, so the next test begins from the same state.
class TestShellStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    QString database;

    // splashWaitMs 0 lets Main go on without waiting on the splash, and the password step accepts
    // by default. Each call gets a new instance name from a fresh UUID, so one test's start never
    // meets another test's running copy. Reusing the returned options, as the hand-over test does,
    // keeps the same name.
    MMain::StartupOptions options(std::function<bool()> password = [] { return true; }) {
        MMain::StartupOptions o;
        o.splashWaitMs = 0;
        o.initialisePassword = std::move(password);
        o.instanceName = QStringLiteral("tst-startup-") + QUuid::createUuid().toString(QUuid::Id128);
        return o;
    }

private slots:
    // The end-program handler is replaced with one that does nothing. A start that ends therefore
    // comes back to the test as Outcome::Ended, with its code in exitCode().
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        database = box->path(QStringLiteral("survey.db3"));
        SurveySchema::createSurveyDatabase(database);
        MMain::setEndProgramHandler([](int) {});
    }
    // Undoes what a start leaves behind: the window and splash, any presenter a test set, the open
    // survey file, the current file and the date format that start-up forces. The sandbox holding
    // the files is dropped last.
    void cleanup() {
        MMain::Release();
        MessageService::setPresenter(nullptr);
        g_oDatabase.Close();
        g_oFile = CFile();
        // Start-up forces dd-MM-yyyy, as the first test checks, so the next test has to start from
        // the default again.
        ProgramDateFormat::setShortDateFormat(ProgramDateFormat::defaultFormat());
        box.reset();
    }

    void startsOnTheRecentDatabaseInOrder() {
        // The MRU entry makes start-up open this file without a dialog. The stored short format
        // yyyy/MM/dd is there to show that it is kept until the end of start-up and only then
        // replaced.
        CRegistry().AddItemToMRU(database);
        CRegistry reg;
        reg.setRegMainKey(CRegistry::mainKey());
        reg.WriteRegistry("Settings", MLocalDateFormatSettings::ShortDateFormatValue(), "yyyy/MM/dd");

        QStringList seenAtPasswordStep;
        bool splashUpAtPasswordStep = false;
        bool mainWindowAtPasswordStep = true;
        QString formatBeforeForcing;
        // The password step is where the test inspects start-up half way through: the log entries
        // written so far, whether the splash is up, whether a main window exists yet, and the date
        // format in force.
        auto password = [&] {
            seenAtPasswordStep = texts(EventLog::readAll());
            splashUpAtPasswordStep = MMain::splash() && MMain::splash()->isVisible();
            mainWindowAtPasswordStep = MMain::mainWindow() != nullptr;
            formatBeforeForcing = ProgramDateFormat::shortDateFormat();
            return true;
        };
        QCOMPARE(MMain::Main(options(password)), MMain::Outcome::Running);

        // Both start entries, with the user, come before the password step; the splash is still up.
        QCOMPARE(seenAtPasswordStep.size(), 2);
        // The first entry begins with its type and a blank line, and ends with the message after a
        // tab.
        QVERIFY(seenAtPasswordStep[0].startsWith("Information:\r\n\r\n"));
        QVERIFY(seenAtPasswordStep[0].endsWith("\tVostra Started"));
        QVERIFY(seenAtPasswordStep[1].endsWith("\tVostra Application Started successfully"));
        QVERIFY(splashUpAtPasswordStep);
        QVERIFY(!mainWindowAtPasswordStep);
        QCOMPARE(formatBeforeForcing, QStringLiteral("yyyy/MM/dd")); // the remembered format until the end

        frmMain* w = MMain::mainWindow();
        QVERIFY(w && w->isVisible());
        // By the time Main returns Running, the splash has been released and only the main window
        // remains.
        QVERIFY(!MMain::splash());
        QCOMPARE(w->windowTitle(), QStringLiteral("Vostra: ") + database);
        QCOMPARE(w->panelText("User"), CWindows().UserName());
        QCOMPARE(g_oApp.UserName(), CWindows().UserName());
        QVERIFY(g_oDatabase.isOpen());
        QCOMPARE(g_oFile.CurrentFile(), database);
        QVERIFY(!ScreenPointer::isHourglass());
        // After start-up the program's format is dd-MM-yyyy, and the yyyy/MM/dd written into the
        // registry at the top of the test has been overwritten with it.
        QCOMPARE(ProgramDateFormat::shortDateFormat(), QStringLiteral("dd-MM-yyyy"));
        QCOMPARE(reg.ReadRegistry("Settings", MLocalDateFormatSettings::ShortDateFormatValue()),
                 QStringLiteral("dd-MM-yyyy"));
        QVERIFY(MessageService::shown().isEmpty()); // nothing asked
    }

    // Three ways that start-up finds no database to open: there is no MRU entry, or the MRU entry
    // names a file that does not exist. The dialog is then either answered with the survey file or
    // cancelled.
    void asksForADatabaseWhileTheSplashIsUp_data() {
        QTest::addColumn<bool>("recentFileMissing");
        QTest::addColumn<bool>("choose");
        QTest::newRow("no recent database, one chosen") << false << true;
        QTest::newRow("recent database gone, one chosen") << true << true;
        QTest::newRow("no recent database, cancelled") << false << false;
    }
    void asksForADatabaseWhileTheSplashIsUp() {
        QFETCH(bool, recentFileMissing);
        QFETCH(bool, choose);
        // gone.db3 is never created in the sandbox, so the MRU entry points at a missing file.
        if (recentFileMissing) CRegistry().AddItemToMRU(box->path("gone.db3"));
        SplashWatchingPresenter presenter;
        presenter.answer = choose ? database : QString();
        // Unscripted, the service hands the file dialog to the presenter above, which records the
        // state it saw.
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);

        QCOMPARE(MMain::Main(options()), MMain::Outcome::Running);
        QCOMPARE(presenter.dialogs, 1);
        QVERIFY(presenter.splashWasVisible);
        // The dialog comes while start-up still shows its busy state: the hourglass is on and the
        // splash is up, before any main window exists.
        QVERIFY(presenter.hourglassWasOn);
        frmMain* w = MMain::mainWindow();
        QVERIFY(w && w->isVisible());
        // A cancelled dialog still leaves the program running, with no current file and only the
        // title's prefix.
        QCOMPARE(w->windowTitle(),
                 choose ? QStringLiteral("Vostra: ") + database : QStringLiteral("Vostra: "));
        QCOMPARE(g_oFile.CurrentFile(), choose ? database : QString());
    }

    void failureEndsStartUpWithTheLaunchError() {
        // A stored placement that is not a number fails the main window's load.
        SettingsStore::saveSetting("Vostra", "Settings", "MainLeft", "left");
        CRegistry().AddItemToMRU(database);

        // The run ends with exit code 1 and nothing left over: no window, no splash, no main form
        // global and no hourglass.
        QCOMPARE(MMain::Main(options()), MMain::Outcome::Ended);
        QCOMPARE(MMain::exitCode(), 1);
        QVERIFY(!MMain::mainWindow());
        QVERIFY(!MMain::splash());
        QCOMPARE(g_oMainForm, nullptr);
        QVERIFY(!ScreenPointer::isHourglass());

        const auto shown = MessageService::shown();
        // The failure shows exactly one critical box, titled with the product name. Its prompt is
        // the launch error text, "Please try again." and the system error number 13.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].prompt.startsWith(MMain::LaunchErrorText() + "  Please try again."));
        QVERIFY(shown[0].prompt.contains("System Error: 13"));
        QCOMPARE(shown[0].style, int(vb::Critical));
        QCOMPARE(shown[0].title, QStringLiteral("Vostra"));

        const auto log = EventLog::readAll();
        // Four log entries are expected: the two start entries, the error carrying the launch
        // error log text with VB error 13, and the termination entry.
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[2].type, int(EventLog::Error));
        QVERIFY(log[2].text.contains("\t" + MMain::LaunchErrorLogText() +
                                     "\r\n\tVB  Error: [13]: Type mismatch"));
        QCOMPARE(log[3].type, int(EventLog::Information));
        QVERIFY(log[3].text.endsWith("\tVostra Application Terminated"));
    }

    void refusedPasswordEndsBeforeTheMainWindow() {
        CRegistry().AddItemToMRU(database);
        // A refused password ends start-up before the database opens and before any window is
        // built.
        QCOMPARE(MMain::Main(options([] { return false; })), MMain::Outcome::Ended);
        QVERIFY(!MMain::mainWindow());
        QVERIFY(!MMain::splash());
        QVERIFY(!g_oDatabase.isOpen());
        const QStringList log = texts(EventLog::readAll());
        QCOMPARE(log.size(), 2); // the start entries only: no termination entry
        QVERIFY(!ScreenPointer::isHourglass());
    }

    void clickingTheProductNameEndsTheSplashWait() {
        CRegistry().AddItemToMRU(database);
        MMain::StartupOptions o = options();
        // The wait is 30 s, the click comes at 100 ms and the bound below is 20 s. Passing
        // therefore shows that the click ended the wait, not the wait running out.
        o.splashWaitMs = 30000;
        // This single-shot can only fire while Main lets events through during the splash wait. If
        // the splash is already gone, the timer clicks nothing.
        QTimer::singleShot(100, [] {
            if (frmSplash* s = MMain::splash())
                QTest::mouseClick(s->findChild<QLabel*>("lblProductName"), Qt::LeftButton);
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(MMain::Main(o), MMain::Outcome::Running);
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(g_bSplashClosed);
    }

    void splashClosesOnItsProductTextsAndKeys_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("closes");
        QTest::newRow("product name") << "lblProductName" << true;
        QTest::newRow("company product") << "lblCompanyProduct" << true;
        QTest::newRow("licensee") << "lblLicenseTo" << true;
        QTest::newRow("platform") << "lblPlatform" << true;
        QTest::newRow("logo") << "imgLogo" << true;
        QTest::newRow("frame") << "fraMainFrame" << true;
        // These three rows name widgets on the splash whose click must leave it open and
        // g_bSplashClosed false.
        QTest::newRow("with Tabulo reports") << "Label1" << false;
        QTest::newRow("developed by") << "lblCompany" << false;
        QTest::newRow("decoration") << "Image3" << false;
        // An empty target stands for a key press on the splash instead of a mouse click.
        QTest::newRow("a key") << "" << true;
    }
    void splashClosesOnItsProductTextsAndKeys() {
        QFETCH(QString, target);
        QFETCH(bool, closes);
        // The global is reset because an earlier test or splash may have set it; the test then
        // sees only this splash's effect.
        g_bSplashClosed = false;
        frmSplash splash;
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        if (target.isEmpty()) {
            QTest::keyClick(&splash, Qt::Key_A);
        } else {
            QWidget* w = splash.findChild<QWidget*>(target);
            QVERIFY(w);
            // The click lands 2 px in from the widget's top-left corner, so it hits that widget
            // itself.
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2));
        }
        QCOMPARE(g_bSplashClosed, closes);
        QCOMPARE(splash.isVisible(), !closes);
    }

    void secondStartHandsOverToTheRunningCopy() {
        CRegistry().AddItemToMRU(database);
        // These options are kept so that the second start uses the same instance name and finds
        // the first copy running.
        MMain::StartupOptions o = options();
        QCOMPARE(MMain::Main(o), MMain::Outcome::Running);
        frmMain* first = MMain::mainWindow();
        // The first window is minimised so that the hand-over can be seen as that window being
        // restored.
        first->setWindowState(Qt::WindowMinimized);
        QVERIFY(first->isMinimized());

        bool passwordAsked = false;
        o.initialisePassword = [&] {
            passwordAsked = true;
            return true;
        };
        // The second Main with the same instance name ends at once. It reaches no password step
        // and opens no second window.
        QCOMPARE(MMain::Main(o), MMain::Outcome::Ended);
        QVERIFY(!passwordAsked);
        QCOMPARE(MMain::mainWindow(), first);
        // The first window is restored through events after Main returns, so the test polls for up
        // to 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(!first->isMinimized(), 5000);
    }
};

QTEST_MAIN(TestShellStartup)
#include "tst_shell_startup.moc"
