// The main window: its menus, toolbar and status bar, the database, maintenance and companion
// commands, the exit question, the windows it opens through the window table, and the date tool.

#include "AppGlobals.h"
#include "CRegistry.h"
#include "DropUserInput.h"
#include "MInterface.h"
#include "MLocalDateFormatSettings.h"
#include "MMain.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "WindowHooks.h"
#include "basEditPassword.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "forms/ScreenPointer.h"
#include "forms/UncheckedTablesNotice.h"
#include "forms/WidgetMessagePresenter.h"
#include "frmAbout.h"
#include "frmLocalDateFormat.h"
#include "frmMain.h"
#include "system/EventLog.h"
#include "system/ProgramDateFormat.h"
#include "system/SettingsStore.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

namespace {

// Counts the paint events of every widget while it lives.
struct PaintCounter : QObject {
    // Paint events seen since construction, for any widget in the application.
    int count = 0;
    // The filter is installed on qApp so the events of every object pass through it. The
    // destructor removes it so the filter never outlives the counter.
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        // The base implementation returns false, so every event, paint included, still reaches its
        // widget.
        return QObject::eventFilter(watched, event);
    }
};

// Runs COUNT(*) on the named table through the global database and returns the first field.
// Callers pass fixed table names, which are concatenated into the SQL.
long countRows(const QString& table) {
    dao::Recordset rs = g_oDatabase.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return rs.Fields(0).toLongLong();
}

// Joins each shown message's kind and prompt as "kind:prompt", so one list comparison checks both
// the kind and the text of every message, in order.
QStringList prompts() {
    QStringList out;
    for (const auto& s : MessageService::shown())
        out << s.kind + ":" + s.prompt;
    return out;
}

} // namespace

// w holds the main window under test, and dbA and dbB are two survey databases made fresh by init.
// calls records the window hooks that ran, in order. endedWith stays -1 until the end-program
// handler receives an exit code.
class TestShellMainWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<frmMain> w;
    QString dbA, dbB;
    QStringList calls;
    int endedWith = -1;

    // A main window loaded as start-up loads it, on the given recent database (or none).
    void loadWindow(const QString& recent) {
        // The database is put at the head of the recent-files list before the window is built, so
        // Form_Load opens it just as a start-up would.
        if (!recent.isEmpty()) CRegistry().AddItemToMRU(recent);
        w = std::make_unique<frmMain>();
        w->Form_Load();
        w->show();
        // Messages raised while loading are cleared so each test only checks what its own commands
        // show.
        MessageService::clear();
    }

    // Looks up a QAction by objectName anywhere in the window. The result is null if no action has
    // that name.
    QAction* item(const char* name) { return w->findChild<QAction*>(QString::fromLatin1(name)); }

    // A file to choose in the Open dialog: "b" (a survey database), "" (nothing chosen), or one
    // that must be refused.
    QString makeFile(const QString& kind) {
        // An empty kind stands for cancelling the Open dialog: the empty path is what the dialog
        // returns.
        if (kind.isEmpty()) return QString();
        if (kind == "b") return dbB;
        const QString path = box->path(kind + ".db3");
        // Any file left at this path is removed first so the bytes written below start from
        // nothing.
        QFile::remove(path);
        if (kind == "missing") return path;
        QByteArray bytes;
        if (kind == "text") {
            bytes = "Species counts for the week, typed into a text file.\n";
        } else if (kind != "empty") {
            const QString copy = box->path("copy-for-" + kind + ".db3");
            QFile::remove(copy);
            SurveySchema::createDemoDatabase(copy);
            // Setting user_version one above the schema version the program knows makes the file
            // look like it was written by a later version.
            if (kind == "newer") {
                dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(copy);
                db.Execute(
                    QStringLiteral("PRAGMA user_version = %1").arg(dao::DBEngine::surveySchemaVersion() + 1));
            }
            QFile f(copy);
            if (!f.open(QIODevice::ReadOnly)) return QString();
            bytes = f.readAll();
            // middle is half the file rounded down to a whole page. For a file of 11 pages (45056
            // bytes), 45056/4096 is 11, 11/2 is 5, and 5*4096 gives 20480.
            const int page = 4096;
            const int middle = int(bytes.size() / page / 2 * page);
            // "truncated" keeps only the first half of the file. "damaged" keeps the length but
            // overwrites one whole page in the middle with a repeated byte.
            if (kind == "truncated") bytes.truncate(middle);
            if (kind == "damaged") bytes.replace(middle, page, QByteArray(page, '\xA5'));
        }
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return path;
    }

    // Replaces each window-show hook with a lambda that appends a description of the call to
    // calls. This lets a test check which window was asked for, and with what arguments, without
    // opening it.
    void registerRecordingHooks() {
        WindowHooks& h = windowHooks();
        h.frmCatchSurveys2002_Show = [this] { calls << "frmCatchSurveys2002"; };
        h.frmGearCounts2002_Show = [this] { calls << "frmGearCounts2002"; };
        h.frmEffortProfile2002_Show = [this] { calls << "frmEffortProfile2002"; };
        h.frmFisheryOpenings2002_Show = [this] { calls << "frmFisheryOpenings2002"; };
        h.frmEditScenarios_Show = [this](int kind, int index) {
            calls << QStringLiteral("frmEditScenarios %1 %2").arg(kind).arg(index);
            return 3;
        };
        h.frmEditCpueEstimators_Show = [this] { calls << "frmEditCpueEstimators"; };
        h.frmIbarScenarios_Show = [this](int index) {
            calls << QStringLiteral("frmIbarScenarios %1").arg(index);
            return 0;
        };
        h.frmUserID_Show = [this](int index) {
            calls << QStringLiteral("frmUserID %1").arg(index);
            return 0;
        };
        h.frmEstimateID_Show = [this] { calls << "frmEstimateID"; };
        h.frmExplorer_Show = [this](bool modal) {
            calls << (modal ? "frmExplorer modal" : "frmExplorer modeless");
        };
        // Writes a ListEditorCall's fields in a fixed order, for example "mode 1 item 0 ''
        // password 0".
        auto describe = [](const ListEditorCall& c) {
            return QStringLiteral("mode %1 item %2 '%3' password %4")
                .arg(c.editMode)
                .arg(c.currentItem)
                .arg(c.currentItemName)
                .arg(c.passwordRequired);
        };
        h.frmEditItem_Show = [this, describe](int kind, const ListEditorCall& c) {
            calls << QStringLiteral("frmEditItem %1 ").arg(kind) + describe(c);
        };
        h.frmEditManagementUnit_Show = [this, describe](const ListEditorCall& c) {
            calls << "frmEditManagementUnit " + describe(c);
        };
        h.frmEditAccessSite_Show = [this, describe](const ListEditorCall& c) {
            calls << "frmEditAccessSite " + describe(c);
        };
    }

private slots:
    // The end-program handler only records the exit code, so a Yes to the exit question can be
    // checked without the process ending. The hook table is emptied so no window is registered
    // unless a test registers one.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        dbA = box->path("a.db3");
        dbB = box->path("b.db3");
        SurveySchema::createSurveyDatabase(dbA);
        SurveySchema::createSurveyDatabase(dbB);
        g_oApp = CApplication();
        g_oFile = CFile();
        calls.clear();
        endedWith = -1;
        windowHooks() = WindowHooks{};
        MMain::setEndProgramHandler([this](int code) { endedWith = code; });
    }
    // The window is destroyed first. Then every transaction left open by a test is rolled back one
    // level at a time, ignoring AppError so cleanup carries on. Only then are the database closed,
    // the shared settings reset and the sandbox removed.
    void cleanup() {
        w.reset();
        while (g_oWorkspace.transactionLevel() > 0) {
            try {
                g_oWorkspace.Rollback();
            } catch (const AppError&) {
            }
        }
        g_oDatabase.Close();
        g_oFile = CFile();
        windowHooks() = WindowHooks{};
        frmMain::setCompanionProgram(QString());
        ProgramDateFormat::setShortDateFormat(ProgramDateFormat::defaultFormat());
        ScreenPointer::normal();
        box.reset();
    }

    // --- the window as it loads ---

    void menuTable_data() {
        // Each row gives the action's objectName, the objectName of the menu that directly
        // contains it, its caption with the & mnemonic, its shortcut text, and its state letters.
        // Import and Export start hidden and disabled. Confidence Intervals and Output Graphs are
        // visible but disabled. The Toolbar and Status Bar items start checked.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("state"); // v visible, h hidden, e enabled, d disabled, c checked
        auto row = [](const char* name, const char* menu, const char* caption, const char* shortcut,
                      const char* state) {
            QTest::newRow(name) << name << menu << caption << shortcut << state;
        };
        row("mnuFileOpen", "mnuFile", "&Open Database", "Ctrl+O", "ve");
        row("mnuFileSaveAs", "mnuFile", "Save &As...", "", "ve");
        row("mnuFileImport", "mnuFile", "&Import...", "Ctrl+I", "hd");
        row("mnuFileExport", "mnuFile", "&Export...", "Ctrl+P", "hd");
        row("mnuFileExit", "mnuFile", "E&xit", "", "ve");
        row("mnuEditDataCPUE", "mnuEditDataEntry", "&Catch Interviews...", "Ctrl+C", "ve");
        row("mnuEditDataEffort", "mnuEditDataEntry", "&Total Gear Surveys...", "Ctrl+G", "ve");
        row("mnuEditDataEffortProfile", "mnuEditDataEntry", "24hr Effort S&urveys...", "Ctrl+U", "ve");
        row("mnuEditDataOpenings", "mnuEditDataEntry", "&Fishery Openings...", "Ctrl+F", "ve");
        row("mnuEditEstimationCpueAggregationScenarios", "mnuEditEstimationCatchRate",
            "Cpue Aggregation &Scenarios...", "", "ve");
        row("mnuEditEstimationContactMethodEstimatorDefinitions", "mnuEditEstimationCatchRate",
            "Contact Method - Cpue Estimator &Definitions...", "", "ve");
        row("mnuEditEstimationCpueDefinitions", "mnuEditEstimationCatchRate",
            "Cpue &Estimator Definitions...", "", "ve");
        row("mnuEditEstimationPbarAggregationScenarios", "mnuEditEstimationEffort",
            "Pbar &Aggregation Scenarios...", "", "ve");
        row("mnuEditEstimationIbarObservationModes", "mnuEditEstimationEffort",
            "Ibar &Observation Mode Scenarios...", "", "ve");
        row("mnuEditEstimationConfidenceIntervals", "mnuEditEstimation", "&Confidence Intervals...", "",
            "vd");
        row("mnuEditGeneralSpecies", "mnuEditGeneral", "&Species...", "", "ve");
        row("mnuEditGeneralManagementUnits", "mnuEditGeneral", "&Management Units...", "", "ve");
        row("mnuEditGeneralAccessSites", "mnuEditGeneral", "24hr &Access Sites...", "", "ve");
        row("mnuEditGeneralGearTypes", "mnuEditGeneral", "&Gear Types...", "", "ve");
        row("mnuEditGeneralObservationModes", "mnuEditGeneral", "Observation &Modes...", "", "ve");
        row("mnuEditGeneralObservationMethods", "mnuEditGeneral", "&Observation Methods...", "", "ve");
        row("mnuEditGeneralHarvesters", "mnuEditGeneral", "&Harvesters...", "", "ve");
        row("mnuEditGeneralNativeBands", "mnuEditGeneral", "Native &Bands...", "", "ve");
        row("mnuEditGeneralPermitNumbers", "mnuEditGeneral", "&Permit Numbers...", "", "ve");
        row("mnuEditGeneralObservers", "mnuEditGeneral", "O&bservers...", "", "ve");
        row("mnuEditBGeneralObservationConditions", "mnuEditGeneral", "Observation &Conditions...", "", "ve");
        row("mnuEditGeneralPassword", "mnuEditGeneral", "&Password...", "", "ve");
        row("mnuRunEstimate2", "mnuRun", "Estimate...", "F5", "ve");
        row("mnuViewExplore", "mnuView", "Explo&re and Find...", "", "ve");
        row("mnuViewOutputGraphs", "mnuView", "Output &Graphs...", "F11", "vd");
        row("mnuViewTabulo", "mnuView", "Tab&ulo...", "F12", "ve");
        row("mnuViewToolbar", "mnuView", "&Toolbar", "", "vec");
        row("mnuViewStatusBar", "mnuView", "Status &Bar", "", "vec");
        row("mnuToolsAdministrativeLocalDateFormat", "mnuToolsAdministrativeTools",
            "Change computer date &format...", "", "ve");
        row("mnuToolsForceRollback", "mnuToolsAdministrativeTools", "Clear persistent unwanted table &locks",
            "", "ve");
        row("mnuToolsAdministrativeToolsDeleteALL", "mnuToolsAdministrativeTools",
            "&Delete ALL survey data (excluding base lists)", "", "ve");
        row("mnuToolsAdministrativeSystemInfo", "mnuToolsAdministrativeTools", "System Information", "",
            "ve");
        row("mnuEditEstimationUser", "mnuToolsAdministrativeTools", "&Users...", "", "ve");
        row("mnuToolsCompactDatabase", "mnuToolsDatabaseMaintenance", "&Compact database", "", "ve");
        row("mnuToolsDatabaseMaintenanceDeleteALLBootstrap", "mnuToolsDatabaseMaintenance",
            "Delete &bootstrap replications...", "", "ve");
        row("mnuToolsCalendar", "mnuTools", "Calendar", "", "ve");
        row("mnuHelpContents", "mnuHelp", "&Contents", "", "ve");
        row("mnuHelpAbout", "mnuHelp", "&About Vostra...", "", "ve");
    }
    void menuTable() {
        QFETCH(QString, name);
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(QString, state);
        // The window is loaded on dbA, so the states checked are those of a window with a database
        // open.
        loadWindow(dbA);
        QAction* a = w->findChild<QAction*>(name);
        QVERIFY2(a, qPrintable(name));
        QMenu* parent = w->findChild<QMenu*>(menu);
        // The action must be a direct entry of the named menu, not merely an action somewhere else
        // in the window.
        QVERIFY(parent && parent->actions().contains(a));
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut().toString(), shortcut);
        QCOMPARE(a->isVisible(), !state.contains('h'));
        QCOMPARE(a->isEnabled(), state.contains('e'));
        QCOMPARE(a->isChecked(), state.contains('c'));
    }

    // Checks the order of the top-level menus, and where separators (entries with empty text) sit
    // inside Edit and Tools.
    void menuBarAndSubmenus() {
        loadWindow(dbA);
        QStringList top;
        for (QAction* a : w->menuBar()->actions())
            top << a->text();
        QCOMPARE(top, QStringList({"&File", "&Edit", "&Run", "&View", "&Tools", "&Help"}));
        // After loading with a database, the Edit, View, Run and Tools menus are enabled.
        for (const char* m : {"mnuEdit", "mnuView", "mnuRun", "mnuTools"})
            QVERIFY(w->findChild<QMenu*>(m)->menuAction()->isEnabled());
        QStringList edit;
        for (QAction* a : w->findChild<QMenu*>("mnuEdit")->actions())
            edit << a->text();
        QCOMPARE(edit, QStringList({"&Data Entry", "&Estimation", "", "&General"}));
        QStringList tools;
        for (QAction* a : w->findChild<QMenu*>("mnuTools")->actions())
            tools << a->text();
        QCOMPARE(tools, QStringList({"&Administrative", "", "Database Maintenance", "", "Calendar"}));
    }

    // Each toolbar button is identified by the key in its data. Separators are recorded as "|" in
    // keys only, so tips has two fewer entries than keys. Every button must carry an icon.
    void toolbarStatusBarAndProgressBar() {
        loadWindow(dbA);
        QStringList keys, tips;
        for (QAction* a : w->tbToolbar()->actions()) {
            if (a->isSeparator()) {
                keys << "|";
                continue;
            }
            keys << a->data().toString();
            tips << a->toolTip();
            QVERIFY(!a->icon().isNull());
        }
        QCOMPARE(keys, QStringList({"Open", "Save", "|", "Explore", "Channel", "Tabulo", "|", "Exit"}));
        QCOMPARE(tips, QStringList({"Open", "Save As...", "Explore | Find...", "Channel",
                                    "Reports in Excel...", "Exit the Application"}));
        QCOMPARE(w->panelText("Status"), QStringLiteral("Available"));
        QCOMPARE(w->panelText("User"), QStringLiteral("User:")); // start-up writes the name
        // The Date panel shows today's date in the program's own date format.
        QCOMPARE(w->panelText("Date"), ProgramDateFormat::formatDate(QDate::currentDate()));
        QVERIFY(w->prgProgress()->isHidden());
        QCOMPARE(w->prgProgress()->maximum(), 100);

        // Other parts show and fill the bar through the main window's surface.
        MainFormSurface* surface = g_oMainForm;
        QCOMPARE(surface, static_cast<MainFormSurface*>(w.get()));
        surface->setProgressVisible(true);
        surface->setProgressValue(40);
        surface->setPanelText("Status", "Calculating Cpue...");
        QVERIFY(w->prgProgress()->isVisible());
        QCOMPARE(w->prgProgress()->value(), 40);
        QCOMPARE(w->panelText("Status"), QStringLiteral("Calculating Cpue..."));
        // It sits one status bar height above the status bar and spans most of the window.
        QCOMPARE(w->prgProgress()->y(), w->statusBar()->y() - w->statusBar()->height());
        QCOMPARE(w->prgProgress()->width(), int(w->width() * 0.98));
    }

    void viewItemsToggleTheBars() {
        loadWindow(dbA);
        // Each trigger toggles the bar's visibility and the item's check mark together.
        item("mnuViewToolbar")->trigger();
        QVERIFY(w->tbToolbar()->isHidden());
        QVERIFY(!item("mnuViewToolbar")->isChecked());
        item("mnuViewToolbar")->trigger();
        QVERIFY(w->tbToolbar()->isVisible());
        QVERIFY(item("mnuViewToolbar")->isChecked());
        item("mnuViewStatusBar")->trigger();
        QVERIFY(w->statusBar()->isHidden());
        QVERIFY(!item("mnuViewStatusBar")->isChecked());
    }

    void placementIsRestoredInTwips_data() {
        // Positions are stored in twips, at 15 twips per pixel: 1500/15 is 100, 3000/15 is 200,
        // 9000/15 is 600 and 7500/15 is 500. With nothing stored, the window takes fixed defaults.
        QTest::addColumn<QStringList>("stored"); // left, top, width, height; empty: nothing stored
        QTest::addColumn<QRect>("expected");
        QTest::newRow("first start: the defaults") << QStringList() << QRect(67, 67, 433, 433);
        QTest::newRow("stored") << QStringList({"1500", "3000", "9000", "7500"}) << QRect(100, 200, 600, 500);
    }
    void placementIsRestoredInTwips() {
        QFETCH(QStringList, stored);
        QFETCH(QRect, expected);
        // The keys are in the same order as the stored columns, and only as many are saved as the
        // row gives.
        const char* keys[] = {"MainLeft", "MainTop", "MainWidth", "MainHeight"};
        for (int i = 0; i < stored.size(); ++i)
            SettingsStore::saveSetting("Vostra", "Settings", keys[i], stored[i]);
        loadWindow(dbA);
        QCOMPARE(QRect(w->pos(), w->size()), expected);
    }

    // --- the exit question ---

    void closingAsksToEndTheSession_data() {
        // An answer of 0 means nothing is queued, so the question gets its default button, which
        // the row names show to be No. The minimized row queues No explicitly.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("Enter: No") << 0 << false;
        QTest::newRow("Yes") << int(vb::Yes) << false;
        QTest::newRow("minimized, No") << int(vb::No) << true;
    }
    void closingAsksToEndTheSession() {
        QFETCH(int, answer);
        QFETCH(bool, minimized);
        // A MainLeft stored beforehand shows whether the close overwrote the saved placement.
        SettingsStore::saveSetting("Vostra", "Settings", "MainLeft", "4500");
        loadWindow(dbA);
        w->move(20, 30);
        if (minimized) w->setWindowState(Qt::WindowMinimized);
        if (answer) MessageService::queueAnswer(answer);
        // The log length before the command is taken so that only the entry added by the exit is
        // counted.
        const int logBefore = int(EventLog::readAll().size());

        item("mnuFileExit")->trigger();

        const auto shown = MessageService::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].prompt, QStringLiteral("End your Vostra session?"));
        QCOMPARE(shown[0].style, 292);
        QCOMPARE(shown[0].title, QStringLiteral("Vostra"));
        const bool yes = answer == vb::Yes;
        // The end-program handler receives 0 only after Yes; after No, endedWith stays -1.
        QCOMPARE(endedWith, yes ? 0 : -1);
        QCOMPARE(w->isVisible(), !yes); // Yes lets the window close; No keeps it
        const auto log = EventLog::readAll();
        QCOMPARE(int(log.size()), logBefore + (yes ? 1 : 0));
        // Yes adds exactly one log entry, and its text ends with a tab and then the termination
        // message.
        if (yes) QVERIFY(log.last().text.endsWith("\tVostra application terminated by user"));
        // The placement is saved before the question, unless the window is minimized.
        QCOMPARE(SettingsStore::getSetting("Vostra", "Settings", "MainLeft"),
                 minimized ? QStringLiteral("4500") : QString::number(20 * 15));
    }

    // The toolbar's Exit asks the same question. With nothing queued, the default No keeps the
    // window open.
    void toolbarExitAsksTheSameQuestion() {
        loadWindow(dbA);
        w->toolbarButton("Exit")->trigger();
        QCOMPARE(MessageService::lastShown().prompt, QStringLiteral("End your Vostra session?"));
        QVERIFY(w->isVisible());
    }

    // --- File commands ---

    void openDatabase_data() {
        QTest::addColumn<QString>("chosen"); // a file made by makeFile(), or "" (cancel)
        QTest::addColumn<QString>("reason"); // what the message says, empty when none is shown
        // In every refused case, the second message must contain the reason given in the row, the
        // chosen path, and the database still in use.
        QTest::newRow("another survey database") << "b"
                                                 << "";
        QTest::newRow("cancelled") << ""
                                   << "";
        QTest::newRow("text file") << "text"
                                   << "not a Vostra survey database";
        QTest::newRow("empty file") << "empty"
                                    << "not a Vostra survey database";
        QTest::newRow("truncated copy") << "truncated"
                                        << "damaged";
        QTest::newRow("damaged copy") << "damaged"
                                      << "damaged";
        QTest::newRow("newer version") << "newer"
                                       << "newer version of Vostra";
        QTest::newRow("missing file") << "missing"
                                      << "does not exist";
    }
    // The file is made before the window loads, and Status is set to Busy so the test can see the
    // command set it back to Available. The queued text is the path the Open dialog returns.
    void openDatabase() {
        QFETCH(QString, chosen);
        QFETCH(QString, reason);
        const QString path = makeFile(chosen);
        loadWindow(dbA);
        w->setPanelText("Status", "Busy");

        MessageService::queueText(path);
        item("mnuFileOpen")->trigger();

        const auto shown = MessageService::shown();
        // On success or cancel, only the Open dialog is shown. A refusal adds a second message.
        QCOMPARE(shown.size(), reason.isEmpty() ? 1 : 2);
        QCOMPARE(shown[0].kind, QStringLiteral("open"));
        QCOMPARE(shown[0].title, QStringLiteral("Location of Vostra database"));
        QCOMPARE(shown[0].filter, MInterface::SurveyDatabaseFilter());
        // The dialog starts in the folder of the current database, with a trailing slash.
        QCOMPARE(shown[0].initialDir, box->dir().path() + "/");
        QCOMPARE(w->panelText("Status"), QStringLiteral("Available"));
        // Only "b" changes the database. Cancel and every refusal keep dbA as the window title,
        // the current file and the open database.
        const QString opened = chosen == "b" ? dbB : dbA;
        QCOMPARE(w->windowTitle(), "Vostra: " + opened);
        QCOMPARE(g_oFile.CurrentFile(), opened);
        QCOMPARE(g_oDatabase.Name(), opened);
        if (reason.isEmpty()) return;

        // The reason is shown; the previous database stays open and current, and works.
        QVERIFY2(shown[1].prompt.contains(reason), qPrintable(shown[1].prompt));
        QVERIFY(shown[1].prompt.contains(path));
        QVERIFY(shown[1].prompt.contains("You are still working in:\r\n\t" + dbA));
        QCOMPARE(shown[1].style, int(vb::Exclamation));
        QCOMPARE(shown[1].title, QStringLiteral("Vostra"));
        // Compacting after a refusal shows the kept connection still works. The queued Yes answers
        // the compact question.
        MessageService::clear();
        MessageService::queueAnswer(vb::Yes);
        item("mnuToolsCompactDatabase")->trigger();
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("Database compact completed successfully."));
        QCOMPARE(g_oDatabase.Name(), dbA);
    }

    // What the check of the open file for damage has not checked is told. A table the check cannot read
    // (under a collation the program does not have) does not keep the file from opening, and is named
    // once, with why, in a notice; a table left to be checked later (a colleague held the write lock
    // through the check) is named in a panel of the status bar until it has been checked.
    void whatTheCheckHasNotCheckedIsTold() {
        const QString collated = box->path("own collation.db3");
        SurveySchema::createSurveyDatabase(collated);
        // The extra table uses a collation the program does not have, yet the open must still
        // succeed.
        testsupport::addTableUnderOwnCollation(collated);
        loadWindow(dbA);
        // Keeps only messages of kind "notice", so the Open dialog and other prompts are not
        // counted.
        const auto notices = [] {
            QStringList out;
            for (const auto& s : MessageService::shown())
                if (s.kind == QLatin1String("notice")) out << s.prompt;
            return out;
        };
        MessageService::queueText(collated);
        item("mnuFileOpen")->trigger();
        QCOMPARE(g_oDatabase.Name(), collated);
        // The notice can arrive after the open command returns, so the test polls for up to 60
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(notices().size(), 1, 60000);
        QCOMPARE(notices()[0],
                 "The survey database '" + collated +
                     "' was checked for damage, but these tables of it could not be:\r\n\r\n\tmy_list (no "
                     "such collation sequence: usercoll)\r\n\r\nDamage in them would not be found.");
        auto* notice = w->statusBar()->findChild<UncheckedTablesNotice*>();
        QVERIFY(notice);
        // Calling look() on the status-bar notice must not raise a second notice.
        notice->look();
        QCOMPARE(notices().size(), 1);

        const QString odd = box->path("odd.db3");
        SurveySchema::createSurveyDatabase(odd);
        // A large table under CheckAsOnABigFile, together with the colleague's write lock below,
        // leaves tblOdd unchecked when the open returns.
        testsupport::addWholeOnlyTable(odd, 600000);
        testsupport::CheckAsOnABigFile big;
        QLabel* panel = w->statusBar()->findChild<QLabel*>(QStringLiteral("lblUncheckedTables"));
        QVERIFY(panel && panel->isHidden());
        {
            // The lock lasts only for this block, and commit() releases the colleague's write so
            // the deferred check can run.
            testsupport::OtherProcessLock colleague(odd, testsupport::OtherProcessLock::Kind::Write);
            MessageService::queueText(odd);
            item("mnuFileOpen")->trigger();
            QCOMPARE(g_oDatabase.Name(), odd);
            QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 60000);
            QCOMPARE(panel->text(), QStringLiteral("Not yet checked for damage: tblOdd"));
            QVERIFY(colleague.commit());
        }
        // Once the deferred check has run, the panel hides again. The notice count is still 1,
        // because a table that was checked late is told only in the panel.
        QTRY_VERIFY_WITH_TIMEOUT(panel->isHidden(), 60000);
        QCOMPARE(notices().size(), 1);
    }

    // A file that another program holds locked, or that cannot be written, is refused with its
    // reason, and the previous database stays open and current.
    void openDatabaseThatIsLockedOrReadOnly_data() {
        QTest::addColumn<bool>("locked");
        QTest::newRow("locked") << true;
        QTest::newRow("read-only") << false;
    }
    void openDatabaseThatIsLockedOrReadOnly() {
        QFETCH(bool, locked);
        loadWindow(dbA);
        std::unique_ptr<testsupport::OtherProcessLock> lock;
        std::unique_ptr<testsupport::ReadOnlyFile> readOnly;
        if (locked) {
            lock = std::make_unique<testsupport::OtherProcessLock>(
                dbB, testsupport::OtherProcessLock::Kind::Exclusive);
        } else {
            readOnly = std::make_unique<testsupport::ReadOnlyFile>(dbB);
            // Skips where the file system cannot deny this user write access.
            if (!readOnly->ok()) QSKIP("this file system cannot make a file read-only for this user");
        }
        // The lock timeout is shortened so the refusal comes quickly, and it is set back to the
        // default right after the command so later opens wait as usual.
        dao::DBEngine::Workspaces0().setLockTimeout(200);
        MessageService::queueText(dbB);
        item("mnuFileOpen")->trigger();
        dao::DBEngine::Workspaces0().setLockTimeout(dao::DBEngine::defaultLockTimeout());

        // Two messages are shown: the Open dialog and the refusal.
        QCOMPARE(MessageService::shown().size(), 2);
        const QString prompt = MessageService::lastShown().prompt;
        QVERIFY2(prompt.contains(locked ? "locked by another user or program" : "read-only"),
                 qPrintable(prompt));
        QCOMPARE(w->windowTitle(), "Vostra: " + dbA);
        QCOMPARE(g_oFile.CurrentFile(), dbA);
        QCOMPARE(g_oDatabase.Name(), dbA);
    }

    // A file that another program keeps in a write-ahead log cannot be opened while that program has
    // it open, and trying again later would not help: the message says what does, whether the file
    // was chosen through File > Open or the recent files, by the keys. A plain lock keeps its own
    // advice. The database that was open stays open and current.
    void aFileKeptInAWriteAheadLogSaysWhatToDo() {
        // dbB goes into the recent list before dbA is loaded, so dbB becomes the second entry,
        // reachable as &2 in the File menu.
        CRegistry().AddItemToMRU(dbB);
        loadWindow(dbA);
        testsupport::OtherProcessLock logged(dbB, testsupport::OtherProcessLock::Kind::Log);
        dao::DBEngine::Workspaces0().setLockTimeout(200);
        // The scope guard restores the default timeout even if a check below returns early.
        const auto usual = qScopeGuard(
            [] { dao::DBEngine::Workspaces0().setLockTimeout(dao::DBEngine::defaultLockTimeout()); });
        // The window must be active so that key clicks sent to the focus widget reach the window's
        // shortcuts.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const QString advice = QStringLiteral("Please close that program, then open the database again.");
        // Returns the first message of kind "message", which skips the Open dialog, or an empty
        // string if there is none.
        const auto refusal = [&] {
            for (const auto& s : MessageService::shown())
                if (s.kind == QLatin1String("message")) return s.prompt;
            return QString();
        };

        MessageService::queueText(dbB);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        // The refusal must name the file and give the close-the-program advice, not the "re-try"
        // advice that a plain lock gets.
        QVERIFY2(refusal().contains(advice) && refusal().contains(dbB) &&
                     !refusal().contains(QLatin1String("re-try")),
                 qPrintable(refusal()));
        QCOMPARE(g_oDatabase.Name(), dbA);

        MessageService::clear();
        // The empty queued text answers any Open dialog the recent-file path may show, as a
        // cancel.
        MessageService::queueText(QString());
        // Alt+F opens the File menu as a popup, and 2 picks the entry whose mnemonic is &2, which
        // is dbB.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_2);
        QVERIFY2(refusal().contains(advice), qPrintable(refusal()));
        QCOMPARE(g_oDatabase.Name(), dbA);

        MessageService::clear();
        const QString c = box->path("c.db3");
        SurveySchema::createSurveyDatabase(c);
        // An exclusive lock on a third database gets the plain-lock message with its own re-try
        // advice.
        testsupport::OtherProcessLock held(c, testsupport::OtherProcessLock::Kind::Exclusive);
        MessageService::queueText(c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY2(refusal().contains(QLatin1String("The file is locked by another user or program.  Please "
                                                  "re-try after other users have completed their "
                                                  "operations.")),
                 qPrintable(refusal()));
    }

    void recentFilesMenuFollowsTheOpens() {
        loadWindow(dbA);
        // With one database opened, only the first recent-file slot is visible.
        QVERIFY(w->mnuFileMRU(0)->isVisible());
        QVERIFY(!w->mnuFileMRU(1)->isVisible());
        MessageService::queueText(dbB);
        item("mnuFileOpen")->trigger();
        QCOMPARE(w->mnuFileMRU(0)->text(), "&1 " + dbB);
        QCOMPARE(w->mnuFileMRU(1)->text(), "&2 " + dbA);
        QVERIFY(!w->mnuFileMRU(2)->isVisible());
        QVERIFY(w->findChild<QAction*>("mnuFileMRUSeparator")->isVisible());
        CRegistry reg;
        reg.setRegMainKey(CRegistry::mainKey());
        // The StartUp DatabasePath value records the database opened last.
        QCOMPARE(reg.ReadRegistry("StartUp", "DatabasePath"), dbB);

        // Choosing the second entry opens it and moves it to the head.
        w->mnuFileMRU(1)->trigger();
        QCOMPARE(w->windowTitle(), "Vostra: " + dbA);
        QCOMPARE(g_oDatabase.Name(), dbA);
        QCOMPARE(w->mnuFileMRU(0)->text(), "&1 " + dbA);
        QCOMPARE(w->mnuFileMRU(1)->text(), "&2 " + dbB);

        // An entry whose file has gone: the Open dialog asks; cancelling it leaves the database
        // that is still open the current one.
        QVERIFY(QFile::remove(dbB));
        MessageService::clear();
        w->mnuFileMRU(1)->trigger();
        QCOMPARE(MessageService::lastShown().kind, QStringLiteral("open"));
        QCOMPARE(g_oFile.CurrentFile(), dbA);
        QCOMPARE(g_oDatabase.Name(), dbA);
        QCOMPARE(w->windowTitle(), "Vostra: " + dbA);

        // An entry whose file is damaged: the reason is shown before the Open dialog asks.
        QVERIFY(QFile::copy(makeFile("damaged"), dbB));
        MessageService::clear();
        w->mnuFileMRU(1)->trigger();
        QCOMPARE(MessageService::shown().size(), 2);
        QVERIFY(MessageService::shown()[0].prompt.contains("damaged"));
        QCOMPARE(MessageService::lastShown().kind, QStringLiteral("open"));
        QCOMPARE(g_oFile.CurrentFile(), dbA);
    }

    void saveAsRefusesAnExistingNameAndMakesAUsableCopy() {
        loadWindow(dbA);
        // Adding species 77 gives a row count to compare in the copy, and a row whose deletion
        // later proves the files are separate.
        g_oDatabase.Execute("INSERT INTO tblSpecies (SpeciesID, Name) VALUES (?, ?)", {77, "Coho"});
        const long species = countRows("tblSpecies");
        const QString copy = box->path("copy.db3");

        // The first answer names an existing file and is refused with "Duplication error". The
        // dialog then asks again and takes the second answer.
        MessageService::queueText(dbB); // exists: refused, asked again
        MessageService::queueText(copy);
        item("mnuFileSaveAs")->trigger();

        QStringList kinds;
        for (const auto& s : MessageService::shown())
            kinds << s.kind;
        QCOMPARE(kinds, QStringList({"save", "message", "save"}));
        QCOMPARE(MessageService::shown()[0].title, QStringLiteral("Save Current Database As"));
        QCOMPARE(MessageService::shown()[1].title, QStringLiteral("Duplication error"));
        QCOMPARE(w->windowTitle(), "Vostra: " + copy);
        QCOMPARE(g_oFile.CurrentFile(), copy);
        // CurrentPath is the copy's folder with a trailing slash.
        QCOMPARE(g_oFile.CurrentPath(), box->dir().path() + "/");
        QCOMPARE(g_oDatabase.Name(), copy);
        QCOMPARE(countRows("tblSpecies"), species);
        QCOMPARE(w->mnuFileMRU(0)->text(), "&1 " + copy);
        QVERIFY(!ScreenPointer::isHourglass());
        // The copy works and is separate from the original.
        g_oDatabase.Execute("DELETE FROM tblSpecies WHERE SpeciesID = ?", {77});
        dao::Database original = dao::DBEngine::CreateWorkspace().OpenDatabase(dbA);
        QCOMPARE(
            original.OpenRecordset("SELECT COUNT(*) FROM tblSpecies WHERE SpeciesID = 77").Fields(0).toInt(),
            1);
    }

    void saveAsThatFailsChangesNothing() {
        loadWindow(dbA);
        // The folder does not exist, so the copy cannot be written. The command must show a
        // critical message, log an error and leave the window, the file and the open database as
        // they were, with no file created.
        const QString target = box->path("no-such-folder/copy.db3");
        MessageService::queueText(target);
        item("mnuFileSaveAs")->trigger();

        const auto last = MessageService::lastShown();
        QVERIFY(last.prompt.startsWith("Unexpected error during: \r\n frmMain::mnuFileSave::Click"));
        QCOMPARE(last.style, int(vb::Critical));
        QCOMPARE(w->windowTitle(), "Vostra: " + dbA);
        QCOMPARE(g_oFile.CurrentFile(), dbA);
        QCOMPARE(g_oDatabase.Name(), dbA);
        QVERIFY(g_oDatabase.isOpen());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!ScreenPointer::isHourglass());
        QCOMPARE(EventLog::readAll().last().type, int(EventLog::Error));
    }

    // --- maintenance ---

    void compactAsksFirstAndKeepsTheDatabaseOpen_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Enter: No") << false;
        QTest::newRow("Yes") << true;
    }
    // Without a queued answer, the compact question takes its default and only the question is
    // shown. Yes adds the success message. Either way, the database stays open with its rows.
    void compactAsksFirstAndKeepsTheDatabaseOpen() {
        QFETCH(bool, yes);
        loadWindow(dbA);
        g_oDatabase.Execute("INSERT INTO tblSpecies (SpeciesID, Name) VALUES (?, ?)", {78, "Chum"});
        const long species = countRows("tblSpecies");
        if (yes) MessageService::queueAnswer(vb::Yes);
        item("mnuToolsCompactDatabase")->trigger();

        const auto shown = MessageService::shown();
        QCOMPARE(shown[0].prompt, frmMain::compactQuestion());
        QCOMPARE(shown[0].style, 292);
        QCOMPARE(shown.size(), yes ? 2 : 1);
        if (yes) QCOMPARE(shown[1].prompt, QStringLiteral("Database compact completed successfully."));
        QVERIFY(g_oDatabase.isOpen());
        QCOMPARE(countRows("tblSpecies"), species);
        QCOMPARE(QDir(box->dir().path()).entryList({"a_*"}), QStringList()); // no temporary copy left
        QVERIFY(!ScreenPointer::isHourglass());
    }

    // With no transaction open, the command only says so, with information style, and the database
    // stays open.
    void clearLocksWithoutATransaction() {
        loadWindow(dbA);
        item("mnuToolsForceRollback")->trigger();
        QCOMPARE(prompts(), QStringList({"message:" + frmMain::noTransactionText()}));
        QCOMPARE(MessageService::lastShown().style, int(vb::Information));
        QCOMPARE(g_oDatabase.Name(), dbA);
    }

    void clearLocksRollsBackAndReconnects() {
        loadWindow(dbA);
        const long species = countRows("tblSpecies");
        // Two nested transactions plus an insert. The command must undo every level, leave the
        // level at 0, remove the inserted row and reopen the same file.
        g_oWorkspace.BeginTrans();
        g_oWorkspace.BeginTrans();
        g_oDatabase.Execute("INSERT INTO tblSpecies (SpeciesID, Name) VALUES (?, ?)", {79, "Pink"});

        item("mnuToolsForceRollback")->trigger();

        QCOMPARE(prompts(), QStringList({"message:" + frmMain::locksClearedText()}));
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        QCOMPARE(countRows("tblSpecies"), species);
        QCOMPARE(g_oDatabase.Name(), dbA);
        QCOMPARE(w->windowTitle(), "Vostra: " + dbA);
        // Another user can write again: no lock is left behind.
        dao::Database other = dao::DBEngine::CreateWorkspace().OpenDatabase(dbA);
        other.Execute("INSERT INTO tblSpecies (SpeciesID, Name) VALUES (?, ?)", {80, "Steelhead"});
    }

    void clearLocksThatCannotReconnectSaysSo() {
        loadWindow(dbA);
        g_oWorkspace.BeginTrans();
        // The file is renamed while a transaction is open, so the reopen after the rollback fails.
        // The message names the old path, the title loses the path, no file is current, the
        // database is closed and an error is logged.
        QVERIFY(QFile::rename(dbA, box->path("moved.db3")));

        item("mnuToolsForceRollback")->trigger();

        const auto last = MessageService::lastShown();
        QVERIFY(last.prompt.startsWith(
            "Pending transactions aborted, but your database could not be opened again:"));
        QVERIFY(last.prompt.contains(dbA));
        QCOMPARE(last.style, int(vb::Exclamation));
        QCOMPARE(w->windowTitle(), QStringLiteral("Vostra: "));
        QCOMPARE(g_oFile.CurrentFile(), QString());
        QVERIFY(!g_oDatabase.isOpen());
        QCOMPARE(EventLog::readAll().last().type, int(EventLog::Error));
    }

    // --- the companion ---

    void missingCompanionIsLoggedAndShown() {
        // By default the companion is Tabulo in the application folder. Here it is pointed at a
        // sandbox path where no file exists.
        QCOMPARE(frmMain::companionProgram(), QCoreApplication::applicationDirPath() + "/Tabulo");
        frmMain::setCompanionProgram(box->path("Tabulo"));
        loadWindow(dbA);
        item("mnuViewTabulo")->trigger();

        const auto last = MessageService::lastShown();
        // The message starts with companionErrorText, two spaces and "Please try again.". The
        // second check pins down how that text itself begins.
        QVERIFY(last.prompt.startsWith(frmMain::companionErrorText() + "  Please try again."));
        QVERIFY(last.prompt.startsWith("Tabulo could not be loaded.\r\nLikely cause:"));
        QCOMPARE(last.style, int(vb::Exclamation));
        const auto entry = EventLog::readAll().last();
        QCOMPARE(entry.type, int(EventLog::Error));
        QVERIFY(entry.text.contains(
            "\tg_oMainForm::mnuViewTabulo::Click.  There was an error attempting to display the "
            "Tabulo companion application-\r\n***likely missing from App.Path***.  "));
        // A failed start must not leave the window waiting.
        QVERIFY(!w->isWaitingForCompanion());
    }

    void companionIsStartedWithoutArgumentsAndWaitedFor() {
        const QString marker = box->path("ran");
        const QString program = box->path("Tabulo");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script sleeps 0.3 seconds and then writes its argument count ($#) to the marker. A
        // marker present when trigger() returns shows the command waited, and "0" shows that no
        // arguments were passed.
        script.write(QStringLiteral("#!/bin/sh\nsleep 0.3\necho \"$#\" > '%1'\n").arg(marker).toUtf8());
        script.close();
        // The owner execute bit is needed for the shell script to be started through its #! line.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        frmMain::setCompanionProgram(program);
        loadWindow(dbA);

        w->toolbarButton("Tabulo")->trigger();

        // The command returns only after the companion has ended.
        QFile ran(marker);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(ran.readAll().trimmed(), QByteArray("0"));
        QVERIFY(MessageService::shown().isEmpty());
        QVERIFY(!w->isWaitingForCompanion());
    }

    void inputWhileWaitingForTheCompanionIsDropped() {
        // While the companion runs, the window says why it waits and keeps painting; clicks and
        // keys given to it meanwhile do nothing, then or after the companion ends. A close by the
        // window system (the close box) is refused too, and answered at once.
        const QString runs = box->path("runs");
        const QString done = box->path("done");
        const QString program = box->path("Tabulo");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each start appends "run" to the runs file. The script then waits for the done file,
        // giving up after 400 checks at 0.05 seconds (20 seconds), so the test decides when the
        // companion ends.
        script.write(
            QStringLiteral("#!/bin/sh\necho run >> '%1'\ni=0\n"
                           "while [ ! -e '%2' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n")
                .arg(runs, done)
                .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        frmMain::setCompanionProgram(program);
        loadWindow(dbA);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The status is set beforehand so the test can see it change during the wait and come back
        // afterwards.
        w->setPanelText("Status", "Available");

        QString statusWhileWaiting;
        int paintedWhileWaiting = 0;
        // trigger() below returns only when the companion ends, so the input is delivered from
        // this timer, which fires during the wait after 300 ms.
        QTimer::singleShot(300, w.get(), [&] {
            statusWhileWaiting = w->panelText("Status");
            // The Exit button (asks "End your Vostra session?"), the companion's own key and the
            // File menu's key, given to the window while it waits.
            QToolBar* toolbar = w->tbToolbar();
            QWidget* exitButton = toolbar->widgetForAction(w->toolbarButton("Exit"));
            QTest::mouseClick(exitButton, Qt::LeftButton);
            // Keys go to the focus widget, or to the window itself when nothing has focus.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
            QTest::keyClick(focus, Qt::Key_F12);
            QTest::keyClick(focus, Qt::Key_F, Qt::AltModifier);
            // Alt+F must not have opened the File menu popup.
            QVERIFY(!QApplication::activePopupWidget());
            // QWindow::close() is a close from the window system, as from the close box, rather
            // than QWidget::close().
            w->windowHandle()->close();
            // Painting goes on.
            PaintCounter painted;
            w->update();
            w->statusBar()->update();
            QTest::qWait(100);
            paintedWhileWaiting = painted.count;
            // Creating the done file lets the script end, which ends the wait.
            QFile(done).open(QIODevice::WriteOnly);
        });
        w->toolbarButton("Tabulo")->trigger();
        // This lets events queued as the wait ends be processed before the checks.
        QTest::qWait(100);

        QCOMPARE(statusWhileWaiting, frmMain::companionWaitText());
        QVERIFY(paintedWhileWaiting > 0);
        // Only the notice answering the close was shown: the Exit click raised no question, and
        // F12 did not start the companion again, as the single "run" line shows.
        QCOMPARE(MessageService::shown().size(), 1);
        QCOMPARE(MessageService::lastShown().kind, QStringLiteral("notice"));
        QCOMPARE(
            MessageService::lastShown().prompt,
            QStringLiteral("Vostra is waiting for Tabulo to close.  Vostra can be closed when Tabulo has "
                           "closed."));
        QVERIFY(!QApplication::activePopupWidget());
        QFile ran(runs);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(ran.readAll(), QByteArray("run\n")); // started once
        QCOMPARE(w->panelText("Status"), QStringLiteral("Available"));
        QVERIFY(w->isVisible());
        QVERIFY(!w->isWaitingForCompanion());
    }

    // The box that answers a close during a wait is a real one, shown without waiting for it, and
    // it takes its own clicks while every other click is dropped.
    void theNoticeOfARefusedCloseTakesItsOwnClicks() {
        // A real WidgetMessagePresenter replaces the scripted answers for this test, and the scope
        // guard puts the scripted service back even if a check fails.
        loadWindow(dbA);
        WidgetMessagePresenter presenter;
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        const auto restore = qScopeGuard([] {
            MessageService::setPresenter(nullptr);
            MessageService::setScripted(true);
        });
        QPointer<QMessageBox> notice;
        {
            // While dropped lives, input is dropped as during a companion wait, and a close from
            // the window system is answered with the given text.
            DropUserInput dropped(frmMain::companionCloseText());
            w->windowHandle()->close();
            // The notice is found among the top-level widgets by the notice property and
            // visibility.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->property(MessageService::kNoticeProperty).toBool() && top->isVisible())
                    notice = qobject_cast<QMessageBox*>(top);
            QVERIFY(notice);
            QCOMPARE(notice->text(), frmMain::companionCloseText());
            QVERIFY(w->isVisible());
            // A second close brings up the same box again, not another.
            w->windowHandle()->close();
            int notices = 0;
            for (QWidget* top : QApplication::topLevelWidgets())
                notices += top->property(MessageService::kNoticeProperty).toBool() && top->isVisible();
            QCOMPARE(notices, 1);
            // The click on the box's OK button must reach it even though other input is dropped.
            QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
            // The QPointer becomes null if the box was deleted, so the check accepts either a
            // deleted box or a hidden one.
            QVERIFY(!notice || !notice->isVisible());
        }
        // Both closes are recorded as shown messages, even though only one box was on screen.
        QCOMPARE(MessageService::shown().size(), 2);
        QVERIFY(w->isVisible());
    }

    // --- windows of other parts ---

    void itemsOpenTheirWindows_data() {
        // Each row gives the exact hook call its item must make. The scenario editor takes kinds 0
        // to 2 and the general lists take kinds 0 to 8. Management units and access sites ask for
        // the password (1), while the other list editors do not (0).
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("call");
        auto row = [](const char* name, const QString& call) { QTest::newRow(name) << name << call; };
        row("mnuEditDataCPUE", "frmCatchSurveys2002");
        row("mnuEditDataEffort", "frmGearCounts2002");
        row("mnuEditDataEffortProfile", "frmEffortProfile2002");
        row("mnuEditDataOpenings", "frmFisheryOpenings2002");
        row("mnuEditEstimationPbarAggregationScenarios", "frmEditScenarios 0 0");
        row("mnuEditEstimationCpueAggregationScenarios", "frmEditScenarios 1 0");
        row("mnuEditEstimationContactMethodEstimatorDefinitions", "frmEditScenarios 2 0");
        row("mnuEditEstimationCpueDefinitions", "frmEditCpueEstimators");
        row("mnuEditEstimationIbarObservationModes", "frmIbarScenarios 0");
        row("mnuRunEstimate2", "frmEstimateID");
        row("mnuViewExplore", "frmExplorer modeless");
        const QString addOnly = QStringLiteral(" mode 1 item 0 '' password 0");
        row("mnuEditGeneralObservationModes", "frmEditItem 0" + addOnly);
        row("mnuEditGeneralHarvesters", "frmEditItem 1" + addOnly);
        row("mnuEditGeneralNativeBands", "frmEditItem 2" + addOnly);
        row("mnuEditGeneralObservers", "frmEditItem 3" + addOnly);
        row("mnuEditGeneralObservationMethods", "frmEditItem 4" + addOnly);
        row("mnuEditGeneralPermitNumbers", "frmEditItem 5" + addOnly);
        row("mnuEditBGeneralObservationConditions", "frmEditItem 6" + addOnly);
        row("mnuEditGeneralGearTypes", "frmEditItem 7" + addOnly);
        row("mnuEditGeneralSpecies", "frmEditItem 8" + addOnly);
        row("mnuEditGeneralManagementUnits", "frmEditManagementUnit mode 1 item 0 '' password 1");
        row("mnuEditGeneralAccessSites", "frmEditAccessSite mode 1 item 0 '' password 1");
    }
    void itemsOpenTheirWindows() {
        QFETCH(QString, name);
        QFETCH(QString, call);
        loadWindow(QString()); // also without a database: every item still opens its window
        // Hooks are registered after loading, so calls holds only what the item itself asks for.
        registerRecordingHooks();
        item(qPrintable(name))->trigger();
        QCOMPARE(calls, QStringList({call}));
        QVERIFY(MessageService::shown().isEmpty());
        QVERIFY(!ScreenPointer::isHourglass());
    }

    // init emptied the hook table, so each item shows the not-available text with information
    // style instead of opening a window.
    void unregisteredWindowIsNotAvailable() {
        loadWindow(dbA);
        for (const char* name : {"mnuEditDataCPUE", "mnuEditGeneralSpecies", "mnuRunEstimate2"}) {
            MessageService::clear();
            item(name)->trigger();
            QCOMPARE(prompts(), QStringList({"message:" + WindowHooksSupport::notAvailableText()}));
            QCOMPARE(MessageService::lastShown().style, int(vb::Information));
        }
    }

    void usersNeedThePasswordOncePerRun() {
        loadWindow(dbA);
        registerRecordingHooks();
        // Setting the flag as though the password had been given lets Users open frmUserID at
        // once, with index 0 and no prompt.
        QVERIFY(!g_bSystemPasswordGiven); // cleared by the load
        g_bSystemPasswordGiven = true;
        item("mnuEditEstimationUser")->trigger();
        QCOMPARE(calls, QStringList({"frmUserID 0"}));
        QVERIFY(MessageService::shown().isEmpty());
    }

    void toolbarExplore_data() {
        QTest::addColumn<bool>("withDatabase");
        QTest::newRow("no database") << false;
        QTest::newRow("database open") << true;
    }
    // With a database open, the toolbar's Explore opens the explorer modally, while the menu item
    // opens it modeless. Without a database, it shows a message and opens nothing.
    void toolbarExplore() {
        QFETCH(bool, withDatabase);
        loadWindow(withDatabase ? dbA : QString());
        registerRecordingHooks();
        w->toolbarButton("Explore")->trigger();
        if (withDatabase) {
            QCOMPARE(calls, QStringList({"frmExplorer modal"}));
            QVERIFY(MessageService::shown().isEmpty());
        } else {
            QVERIFY(calls.isEmpty());
            const auto last = MessageService::lastShown();
            QCOMPARE(last.prompt,
                     QStringLiteral("To explore the database it must first be opened from the File menu."));
            QCOMPARE(last.title, QStringLiteral("Open Database"));
            QCOMPARE(last.style, int(vb::Information));
        }
        // The Channel button does nothing.
        MessageService::clear();
        calls.clear();
        w->toolbarButton("Channel")->trigger();
        QVERIFY(calls.isEmpty() && MessageService::shown().isEmpty());
    }

    void aboutBoxAndSystemInformation() {
        const QByteArray path = qgetenv("PATH");
        // PATH is restored right after the click, before any check could return early.
        qputenv("PATH", box->dir().path().toUtf8()); // no system information program to be found
        QCoreApplication::setApplicationVersion("3.1.4");
        // g_oApp is rebuilt after the version is set, and the about box shows that version.
        g_oApp = CApplication();
        frmAbout about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Vostra"));
        QCOMPARE(about.findChild<QLabel*>("lblVersion")->text(), QStringLiteral("Version 3.1.4"));
        QCOMPARE(about.findChild<QLabel*>("lblTitle")->text(), QStringLiteral("Vostra"));
        QTest::mouseClick(about.findChild<QPushButton*>("cmdSysInfo"), Qt::LeftButton);
        qputenv("PATH", path);
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("System Information Is Unavailable At This Time"));
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Vostra"));
    }

    // --- the date tool ---

    void dateToolRefusesAnyShortFormatButTheRequiredOne() {
        // The tool starts showing the program's current short format, with Assign disabled and the
        // current format among the list entries.
        ProgramDateFormat::setShortDateFormat("yyyy-MM-dd");
        frmLocalDateFormat tool;
        auto* combo = tool.findChild<QComboBox*>("Combo2");
        auto* assign = tool.findChild<QPushButton*>("Command2");
        QCOMPARE(tool.findChild<QLineEdit*>("Text2")->text(), QStringLiteral("yyyy-MM-dd"));
        QVERIFY(!assign->isEnabled());
        QVERIFY(combo->findText("yyyy-MM-dd") >= 0);

        // In Qt date formats, mm means minutes and MM means months.
        combo->setEditText("dd-mm-yyyy"); // the month written in the wrong case
        // The button is enabled directly so that the click reaches the assign handler.
        assign->setEnabled(true);
        QTest::mouseClick(assign, Qt::LeftButton);

        const auto last = MessageService::lastShown();
        QCOMPARE(last.prompt, frmLocalDateFormat::refusalText());
        QCOMPARE(last.title, QStringLiteral("Invalid date format"));
        QCOMPARE(last.style, int(vb::Exclamation));
        // A refused format leaves the program's short format unchanged.
        QCOMPARE(ProgramDateFormat::shortDateFormat(), QStringLiteral("yyyy-MM-dd"));
        // The lists were read again and nothing is selected.
        QCOMPARE(combo->currentIndex(), -1);
        QVERIFY(combo->count() > 0);
    }

    void dateToolAssignsTheRequiredShortFormat() {
        ProgramDateFormat::setShortDateFormat("yyyy-MM-dd");
        frmLocalDateFormat tool;
        tool.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tool));
        auto* combo = tool.findChild<QComboBox*>("Combo2");
        auto* assign = tool.findChild<QPushButton*>("Command2");
        combo->setFocus();
        combo->lineEdit()->clear();
        // Typing the format enables Assign, and Label2 previews today's date in it.
        QTest::keyClicks(combo->lineEdit(), "dd-MM-yyyy");
        QVERIFY(assign->isEnabled()); // typing enables it
        QCOMPARE(tool.findChild<QLabel*>("Label2")->text(), QDate::currentDate().toString("dd-MM-yyyy"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return); // Enter assigns

        const auto last = MessageService::lastShown();
        QCOMPARE(last.prompt, frmLocalDateFormat::successText());
        QCOMPARE(last.title, QStringLiteral("Change Successful.  Please..."));
        QCOMPARE(last.style, int(vb::Information));
        QCOMPARE(ProgramDateFormat::shortDateFormat(), QStringLiteral("dd-MM-yyyy"));
        QCOMPARE(tool.findChild<QLineEdit*>("Text2")->text(), QStringLiteral("dd-MM-yyyy"));
        // The assigned format is added at the end of the list and selected.
        QCOMPARE(combo->itemText(combo->count() - 1), QStringLiteral("dd-MM-yyyy"));
        QCOMPARE(combo->currentIndex(), combo->findText("dd-MM-yyyy"));
        QVERIFY(!assign->isEnabled());
        CRegistry reg;
        reg.setRegMainKey(CRegistry::mainKey());
        // The assigned short format is also written to the registry under Settings.
        QCOMPARE(reg.ReadRegistry("Settings", MLocalDateFormatSettings::ShortDateFormatValue()),
                 QStringLiteral("dd-MM-yyyy"));
        // Spaces cannot be typed into the short format list.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Space);
        QVERIFY(!combo->currentText().contains(' '));
    }

    void dateToolAssignsAnyLongFormat() {
        frmLocalDateFormat tool;
        auto* combo = tool.findChild<QComboBox*>("Combo1");
        auto* assign = tool.findChild<QPushButton*>("Command1");
        QVERIFY(!assign->isEnabled());
        combo->lineEdit()->clear();
        // Any long format is accepted without a message, and Label1 previews today's date in it
        // using the default QLocale.
        QTest::keyClicks(combo->lineEdit(), "d MMMM yyyy (dddd)"); // typing enables the button
        QTest::mouseClick(assign, Qt::LeftButton);
        QVERIFY(MessageService::shown().isEmpty());
        QCOMPARE(MLocalDateFormatSettings::CurrentDateFormat(MLocalDateFormatSettings::DateKind::Long),
                 QStringLiteral("d MMMM yyyy (dddd)"));
        QCOMPARE(tool.findChild<QLineEdit*>("Text1")->text(), QStringLiteral("d MMMM yyyy (dddd)"));
        QCOMPARE(tool.findChild<QLabel*>("Label1")->text(),
                 QLocale().toString(QDate::currentDate(), "d MMMM yyyy (dddd)"));
    }
};

int main(int argc, char** argv) {
    // A non-negative code from runChildMode means the arguments asked for a child mode, and the
    // process exits with that code without running the tests.
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    // The application object is set up as QTEST_MAIN would set it up, and then the tests run with
    // the command-line arguments.
    QTEST_MAIN_SETUP()
    TestShellMainWindow t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shell_mainwindow.moc"
