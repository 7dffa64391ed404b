#include "AppGlobals.h"
#include "EstimateRunStatus.h"
#include "EstimationRun.h"
#include "EstimationRunLink.h"
#include "MAINCODE.h"
#include "ProgramEstimationHost.h"
#include "ScreenPointer.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/SqliteConnection.h"
#include "dao/check/FileCheck.h"
#include "forms/MessageService.h"
#include "forms/UpdateProgressWindow.h"
#include "forms/WidgetMessagePresenter.h"
#include "frmEstimateID.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr const char* kRunArgument = "--run-estimate";

// The child: a colleague's run of the estimate of the survey file, to its end unless it is killed;
// prints what its boxes said, a line each.
int runChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    struct Host : vostra::engine::EstimationHost {
        void logError(const QString&) override {}
        int showMessage(const QString& prompt, const QString&, int buttonSet, int) override {
            std::cout << "box: " << prompt.toStdString() << std::endl;
            return buttonSet == 4 ? vb::No : vb::OK;
        }
        QString programTitle() const override { return QStringLiteral("Vostra"); }
        void setStatusText(const QString&) override {}
        void showProgress(int) override {}
        void setProgressValue(int) override {}
        void hideProgress() override {}
        void setHourglass(bool) override {}
    } host;
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(QString::fromLocal8Bit(argv[2]));
    vostra::engine::EstimationRun run(ws, db, host);
    return run.ESTIMATE(std::atoi(argv[3])) == vostra::engine::RunOutcome::Completed ? 0 : 1;
}

// Boxes answered without being shown (`answers` first, then each box's default), and notices shown
// as the program shows them, in a window of their own.
struct RealNotices : WidgetMessagePresenter {
    QList<int> answers;
    int messageBox(const QString&, int style, const QString&) override {
        return answers.isEmpty() ? MessageService::defaultAnswer(style) : answers.takeFirst();
    }
};

// The notice window on screen, if any.
// The demo survey in the sandbox, open as the program's database; its path.
QString openDemo(testsupport::Sandbox& box) {
    const QString path = box.path(QStringLiteral("demo.db3"));
    SurveySchema::createDemoDatabase(path);
    g_oWorkspace = dao::DBEngine::CreateWorkspace();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    return path;
}

// The main window shown, with estimates run from it as the program runs them; whether it is shown.
bool showRunningAsTheProgram(frmMain& w) {
    w.resize(900, 600);
    w.show();
    EstimationRunLink::setRunner(
        [](qint32 id, const std::function<void()>& hide) { MAINCODE::ESTIMATE(id, hide); });
    return QTest::qWaitForWindowExposed(&w);
}

QMessageBox* noticeShown() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->property(MessageService::kNoticeProperty).toBool() && top->isVisible())
            return qobject_cast<QMessageBox*>(top);
    return nullptr;
}

} // namespace

// Every box shown as the program shows it, each handed to `onShown` once it is the active window, to
// be answered there by a key pressed in it.
struct KeyedBoxes : WidgetMessagePresenter {
    std::function<void(QMessageBox*)> onShown;
    int messageBox(const QString& prompt, int style, const QString& title) override {
        auto* answer = new QTimer;
        answer->setInterval(10);
        auto tries = std::make_shared<int>(0);
        const auto shown = onShown;
        QObject::connect(answer, &QTimer::timeout, [answer, prompt, tries, shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->text() != prompt) return;
            if (!box->isActiveWindow() && ++*tries < 200) {
                box->activateWindow();
                return;
            }
            answer->stop();
            answer->deleteLater();
            shown(box);
        });
        answer->start();
        return WidgetMessagePresenter::messageBox(prompt, style, title);
    }
};

// The run as the program makes it, from the estimate window's run command: the demo database, the main
// window's status panel and progress bar, the message service, and the user's commands blocked while
// the windows repaint.
class TestEstimateProgram : public QObject {
    Q_OBJECT

    static qlonglong count(const QString& sql) {
        const dao::Recordset rs = g_oDatabase.OpenRecordset(sql);
        return rs.Fields(0).toLongLong();
    }

    // The demo's weekly estimate of weeks 27 to 29 run by a click on Run in the estimate window, every box
    // shown by `boxes` and answered there; `afterRun` runs once the run has ended. `prompts`: the
    // boxes' texts.
    static void runWeeklyAnsweredBy(KeyedBoxes& boxes, const std::function<void()>& afterRun,
                                    QStringList& prompts) {
        MessageService::clear();
        MessageService::setScripted(false);
        MessageService::setPresenter(&boxes);
        const auto restore = qScopeGuard([] {
            MessageService::setPresenter(nullptr);
            MessageService::setScripted(true);
        });
        frmEstimateID window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* definitions = window.findChild<QComboBox*>(QStringLiteral("cboEstimateDefinitionName"));
        definitions->setCurrentIndex(definitions->findText(QStringLiteral("Weeks 27-29 of 2008, weekly")));
        QVERIFY(definitions->currentIndex() >= 0);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdRun")), Qt::LeftButton);
        afterRun();
        for (const MessageService::Shown& shown : MessageService::shown())
            prompts << shown.prompt;
    }

    // The completion message of a run of estimate `id`, from what the run stored: its review table's
    // strata without a point estimate and the others, and the replicates its catch totals leave out.
    static QString completion(int id) {
        vostra::engine::texts::RunReview review;
        review.strataWithoutEstimate = count(
            QStringLiteral("SELECT count(*) FROM tblOUTPUT_SpecialCasesToReview AS V WHERE V.EstimateID = "
                           "%1 AND NOT EXISTS (SELECT 1 FROM tblOUTPUT_CATCH AS C WHERE C.EstimateID = "
                           "V.EstimateID AND C.Replicate = 0 AND C.Year = V.Year AND C.Week = V.Week AND "
                           "C.ManagementUnitID = V.ManagementUnitID AND C.GearTypeID = V.GearTypeID AND "
                           "C.SpeciesID = V.SpeciesID)")
                .arg(id));
        review.strataReviewed =
            count(QStringLiteral("SELECT count(*) FROM tblOUTPUT_SpecialCasesToReview WHERE EstimateID = %1")
                      .arg(id));
        const QString totals = QStringLiteral(" FROM tblOUTPUT_CatchTotals WHERE EstimateID = %1").arg(id);
        review.speciesLeavingOut =
            count(QStringLiteral("SELECT count(*)") + totals + " AND ReplicatesLeftOut > 0");
        review.replicatesLeftOut =
            count(QStringLiteral("SELECT coalesce(max(ReplicatesLeftOut), 0)") + totals);
        review.replicates =
            count(QStringLiteral("SELECT coalesce(max(Replicates + ReplicatesLeftOut), 0)") + totals);
        return vostra::engine::texts::completionText(review);
    }

private slots:
    void demoEstimatesFromTheWindow() {
        testsupport::Sandbox box;
        const QString path = openDemo(box);
        // What the test sets up for the run is undone also when a check fails.
        auto undo = qScopeGuard([] {
            EstimationRunLink::setRunner(nullptr);
            vostra::engine::ProgramEstimationHost::setRefreshMilliseconds(-1);
            g_oDatabase.Close();
        });
        frmMain w;
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction* runMenu = w.findChild<QAction*>(QStringLiteral("mnuRunEstimate2"));
        QVERIFY(runMenu && runMenu->isEnabled());

        // What the window shows while the run works, seen from its event loop.
        struct Seen {
            bool blocked = false, menuBarEnabled = true, runMenuEnabled = true, progressVisible = false;
            bool hourglass = false;
            int progress = -1;
            QString status;
        } seen;
        const QString shot = qEnvironmentVariable("VOSTRA_ESTIMATE_SCREENSHOT");
        bool shotTaken = false;
        // The user closes the main window while the run works: by the window system's close (its close
        // box, Alt+F4), and by File > Exit through its access keys. Each is refused without the exit
        // question (the run goes on, and the window with it), and answered at once with a notice, which
        // the run does not wait for.
        bool closedDuringRun = false, openAfterClose = false, runWentOn = false;
        QList<MessageService::Shown> toldDuringRun;
        QTimer probe;
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, this, [&] {
            if (!w.areCommandsBlocked()) return;
            if (!closedDuringRun) {
                closedDuringRun = true;
                w.windowHandle()->close();
                // The main window made active, as a desktop makes it once the estimate window is hidden.
                w.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&w));
                QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
                QTest::keyClick(focus, Qt::Key_F, Qt::AltModifier);
                if (QWidget* menu = QApplication::activePopupWidget()) QTest::keyClick(menu, Qt::Key_X);
                openAfterClose = w.isVisible() && !QApplication::activePopupWidget();
                toldDuringRun = MessageService::shown();
                runWentOn = w.areCommandsBlocked();
            }
            seen = {true,
                    w.menuBar()->isEnabled(),
                    runMenu->isEnabled(),
                    w.prgProgress()->isVisible(),
                    ScreenPointer::isHourglass(),
                    w.prgProgress()->value(),
                    w.panelText(QStringLiteral("Status"))};
            if (!shot.isEmpty() && !shotTaken && w.prgProgress()->value() * 2 >= w.prgProgress()->maximum()) {
                w.grab().save(shot);
                shotTaken = true;
            }
        });
        probe.start();

        // The window brought up to date at every yield: a run of the demo's size may end within one
        // refresh interval on a fast machine, and the probe must see it working.
        vostra::engine::ProgramEstimationHost::setRefreshMilliseconds(0);

        // The program's connection of the run command to the engine.
        EstimationRunLink::setRunner(
            [](qint32 id, const std::function<void()>& hide) { MAINCODE::ESTIMATE(id, hide); });
        frmEstimateID window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MessageService::clear();
        auto* definitions = window.findChild<QComboBox*>(QStringLiteral("cboEstimateDefinitionName"));
        definitions->setCurrentIndex(
            definitions->findText(QStringLiteral("Weeks 27-29 of 2008, weighted weekly")));
        bool windowHiddenDuringRun = false;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (w.areCommandsBlocked() && !window.isVisible()) windowHiddenDuringRun = true;
        });
        window.findChild<QPushButton*>(QStringLiteral("cmdRun"))->click();
        probe.stop();
        QVERIFY(windowHiddenDuringRun);
        QVERIFY(window.isUnloaded());

        // During the run: commands blocked, the progress bar and the status moving, the hourglass.
        QVERIFY(seen.blocked);
        QVERIFY(closedDuringRun && openAfterClose && runWentOn);
        QCOMPARE(toldDuringRun.size(), 2);
        for (const MessageService::Shown& told : toldDuringRun) {
            QCOMPARE(told.kind, QStringLiteral("notice"));
            QCOMPARE(
                told.prompt,
                QStringLiteral("An estimate is being run.  Vostra can be closed when the run has ended."));
        }
        // No command but Exit can start.
        QVERIFY(seen.menuBarEnabled && !seen.runMenuEnabled);
        QVERIFY(seen.progressVisible && seen.hourglass);
        QVERIFY(seen.progress > 0);
        QVERIFY2(seen.status.endsWith("independent catch estimates remaining...") ||
                     seen.status.startsWith("Bootstrapping: "),
                 qPrintable(seen.status));

        // After it: the completion message, No to the compaction (the question's default), commands
        // back, no progress bar, the normal pointer.
        const QList<MessageService::Shown> boxes = MessageService::shown().mid(2);
        for (const MessageService::Shown& box : boxes)
            QVERIFY2(box.prompt != QStringLiteral("End your Vostra session?"), "asked to end during the run");
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].prompt, completion(2));
        QCOMPARE(boxes[1].prompt, QStringLiteral("Would you like Vostra to compact the database?"));
        QCOMPARE(boxes[1].answer, int(vb::No));
        // The run command's own last word.
        QCOMPARE(w.panelText(QStringLiteral("Status")), QStringLiteral("Available"));
        QVERIFY(!w.areCommandsBlocked() && w.menuBar()->isEnabled() && runMenu->isEnabled());
        // What was disabled before the run stays disabled.
        QVERIFY(!w.findChild<QAction*>(QStringLiteral("mnuFileImport"))->isEnabled());
        QVERIFY(!w.prgProgress()->isVisible());
        QVERIFY(!ScreenPointer::isHourglass());

        // 3 units x 2 species x 2 gear types x 3 weeks, 20 replicates.
        QCOMPARE(w.prgProgress()->maximum(), 720);
        QCOMPARE(count("SELECT count(*) FROM tblOUTPUTCpueSE WHERE EstimateID = 2"), 36);
        QVERIFY(count("SELECT count(*) FROM tblOUTPUT_Cpue WHERE EstimateID = 2 AND Replicate = 19") > 0);
        QVERIFY(count("SELECT count(*) FROM tblOUTPUT_CATCH WHERE EstimateID = 2") > 0);
        QCOMPARE(count("SELECT count(*) FROM tblOUTPUT_Cpue WHERE EstimateID <> 2"), 0);
        if (!shot.isEmpty()) QVERIFY(shotTaken);

        // The demo's first definition, hierarchical with the Ratio of Means preferred and always pooled,
        // runs to its end from the window as well.
        MessageService::clear();
        frmEstimateID hierarchical;
        hierarchical.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hierarchical));
        definitions = hierarchical.findChild<QComboBox*>(QStringLiteral("cboEstimateDefinitionName"));
        definitions->setCurrentIndex(definitions->findText(QStringLiteral("Weeks 27-29 of 2008, weekly")));
        QVERIFY(definitions->currentIndex() >= 0);
        hierarchical.findChild<QPushButton*>(QStringLiteral("cmdRun"))->click();
        QVERIFY(hierarchical.isUnloaded());
        const QList<MessageService::Shown> second = MessageService::shown();
        QCOMPARE(second.size(), 2);
        QCOMPARE(second[0].prompt, completion(1));
        QVERIFY2(second[0].prompt.contains(" strata have no estimate"), qPrintable(second[0].prompt));
        QCOMPARE(w.panelText(QStringLiteral("Status")), QStringLiteral("Available"));
        QVERIFY(!w.areCommandsBlocked());
        QCOMPARE(count("SELECT count(*) FROM tblOUTPUTCpueSE WHERE EstimateID = 1"), 36);
        QCOMPARE(count("SELECT count(*) FROM tblOUTPUTCpueSE WHERE EstimateID = 1 AND Pooled = 0"), 0);
        QCOMPARE(count("SELECT count(*) FROM tblOUTPUT_Cpue WHERE EstimateID = 1 AND Replicate = 0"), 36);
        QVERIFY(count("SELECT count(*) FROM tblOUTPUT_Cpue WHERE EstimateID = 1 AND Replicate = 19") > 0);
        QVERIFY(count("SELECT count(*) FROM tblOUTPUT_CATCH WHERE EstimateID = 1") > 0);
    }

    // Yes to the question after a run compacts the file as the Tools menu does: refused, with the
    // message of a file in use, while another user's Vostra has the file open (idle); made once it has
    // closed it, the program saying meanwhile that it is at work, in its status panel and in its
    // progress window, which paints while the compaction goes on.
    void theCompactionAfterARunIsRefusedWhileAnotherHasTheFileOpen() {
        testsupport::Sandbox box;
        const QString path = openDemo(box);
        auto close = qScopeGuard([] { g_oDatabase.Close(); });
        g_oFile.setCurrentFile(path);
        // Room for the compaction to take a while: rows, half of them deleted again.
        g_oDatabase.Execute(QStringLiteral("CREATE TABLE tblFill (FillID INTEGER PRIMARY KEY, Filler TEXT)"));
        g_oDatabase.Execute(
            QStringLiteral("INSERT INTO tblFill WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM n WHERE i < 150000) SELECT i, printf('%0200d', i) "
                           "FROM n"));
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblFill WHERE (FillID / 500) % 2 = 0"));
        UpdateProgressWindow::install(QStringLiteral("Vostra"));
        frmMain w;
        QVERIFY(showRunningAsTheProgram(w));
        auto forget = qScopeGuard([] { EstimationRunLink::setRunner(nullptr); });
        const auto freePages = [] {
            return g_oDatabase.OpenRecordset(QStringLiteral("PRAGMA freelist_count")).Fields(0).toInt();
        };
        const int free = freePages();
        QVERIFY(free > 0);
        // The file was found sound at its open; the runs' own saves change it, and their compactions
        // check it no more.
        const int checks = dao::detail::FileCheck::begun();

        // Runs a demo estimate from the estimate window, answering Yes to the compaction; what the
        // progress window and the status panel said while the window was up.
        struct Seen {
            QStringList texts;
            QStringList status;
        };
        const auto runAndCompact = [&](const QString& estimate) {
            Seen seen;
            QTimer probe;
            probe.setInterval(0);
            connect(&probe, &QTimer::timeout, this, [&] {
                if (UpdateProgressWindow* window = UpdateProgressWindow::shown()) {
                    seen.texts << window->text();
                    seen.status << w.panelText(QStringLiteral("Status"));
                }
            });
            probe.start();
            MessageService::clear();
            MessageService::queueAnswer(vb::OK);
            MessageService::queueAnswer(vb::Yes);
            frmEstimateID window;
            window.show();
            if (!QTest::qWaitForWindowExposed(&window)) return seen;
            auto* definitions = window.findChild<QComboBox*>(QStringLiteral("cboEstimateDefinitionName"));
            definitions->setCurrentIndex(definitions->findText(estimate));
            auto* run = window.findChild<QPushButton*>(QStringLiteral("cmdRun"));
            QTest::mouseClick(run, Qt::LeftButton);
            probe.stop();
            return seen;
        };

        {
            testsupport::OtherProgramOpen other(path);
            const Seen seen = runAndCompact(QStringLiteral("Weeks 27-29 of 2008, weighted weekly"));
            const QList<MessageService::Shown> boxes = MessageService::shown();
            QCOMPARE(boxes.size(), 3);
            QCOMPARE(boxes[1].prompt, QStringLiteral("Would you like Vostra to compact the database?"));
            QVERIFY2(boxes[2].prompt.contains(
                         "Database Compact cannot be performed while the database is being viewed.") &&
                         boxes[2].prompt.contains("was left as it was"),
                     qPrintable(boxes[2].prompt));
            QCOMPARE(boxes[2].title, QStringLiteral("MS Access - Compact Database"));
            for (const QString& text : seen.texts)
                QVERIFY2(!text.startsWith(QLatin1String("Compacting")), qPrintable(text));
            QVERIFY(freePages() > 0); // not compacted (the run stored its output in some of them)
        }

        const Seen seen = runAndCompact(QStringLiteral("Weeks 27-29 of 2008, weekly"));
        const QList<MessageService::Shown> boxes = MessageService::shown();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].prompt, QStringLiteral("Would you like Vostra to compact the database?"));
        QCOMPARE(freePages(), 0);
        // What the window said once the question was answered (before it, a save may have waited for
        // the check of the file for damage, and said so).
        const qsizetype from =
            seen.texts.indexOf(QStringLiteral("Compacting database.  Please wait...\n\n") + path);
        QVERIFY(from >= 0 && seen.texts.size() - from > 1);
        for (qsizetype i = from; i < seen.texts.size(); ++i) {
            QCOMPARE(seen.texts[i], QStringLiteral("Compacting database.  Please wait...\n\n") + path);
            QCOMPARE(seen.status[i], QStringLiteral("Compacting database.  Please wait..."));
        }
        QCOMPARE(w.panelText(QStringLiteral("Status")), QStringLiteral("Available"));
        QCOMPARE(dao::detail::FileCheck::begun(), checks);
    }

    // A run started soon after a big file was opened, while the file's check for damage still runs in
    // the background: its first write waits for the check in the progress window, which says so with
    // the check's progress, and the program goes on painting; the run then ends as any other.
    void aRunStartedWhileTheFilesCheckRunsWaitsForItTold() {
        testsupport::Sandbox box;
        const QString path = box.path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        {
            // Rows enough for the check to take a second or two: indexed, as a big survey's are, in an
            // order of their own.
            dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
            db.Execute(
                QStringLiteral("CREATE TABLE tblFill (FillID INTEGER PRIMARY KEY, A TEXT, B TEXT, C TEXT)"));
            db.Execute(QStringLiteral("CREATE INDEX idxFillA ON tblFill (A)"));
            db.Execute(QStringLiteral("CREATE INDEX idxFillB ON tblFill (B, A)"));
            db.Execute(QStringLiteral("CREATE INDEX idxFillC ON tblFill (C, B)"));
            db.Execute(
                QStringLiteral("INSERT INTO tblFill WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
                               "1 FROM n WHERE i < 100000) SELECT i, printf('%020d', i * 7919 % 100003), "
                               "printf('%020d', i * 104729 % 100019), printf('%020d', i) FROM n"));
        }
        const qint64 limit = dao::detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { dao::detail::FileCheck::setForegroundLimit(limit); });
        dao::detail::FileCheck::setForegroundLimit(0);
        UpdateProgressWindow::install(QStringLiteral("Vostra"));
        g_oWorkspace = dao::DBEngine::CreateWorkspace();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        auto close = qScopeGuard([] { g_oDatabase.Close(); });
        frmMain w;
        QVERIFY(showRunningAsTheProgram(w));
        auto forget = qScopeGuard([] { EstimationRunLink::setRunner(nullptr); });

        // What the progress window said at every turn of the event loop, and the longest time between
        // two turns once the run had begun.
        QStringList texts;
        QList<int> percents;
        qint64 longest = 0;
        QElapsedTimer sinceTurn;
        QTimer probe;
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, this, [&] {
            if (w.areCommandsBlocked()) {
                if (sinceTurn.isValid()) longest = std::max(longest, sinceTurn.elapsed());
                sinceTurn.start();
            }
            if (UpdateProgressWindow* window = UpdateProgressWindow::shown()) {
                texts << window->text();
                percents << window->percent();
            }
        });
        MessageService::clear();
        frmEstimateID window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* definitions = window.findChild<QComboBox*>(QStringLiteral("cboEstimateDefinitionName"));
        definitions->setCurrentIndex(
            definitions->findText(QStringLiteral("Weeks 27-29 of 2008, weighted weekly")));
        QVERIFY2(g_oDatabase.connection()->checkRunning(), "the check ended before the run began");
        probe.start();
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdRun")), Qt::LeftButton);
        probe.stop();

        const QString checking = QStringLiteral(
            "Checking the survey database for damage before the estimate is run.  Please wait...");
        QVERIFY2(!texts.isEmpty(), "the run waited for the check without a word");
        for (const QString& text : texts) {
            QVERIFY2(text.startsWith(checking), qPrintable(text));
            QVERIFY(text.endsWith(path));
        }
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QVERIFY(!g_oDatabase.connection()->checkRunning());
        // A generous bound: the told wait lets the windows paint several times a second.
        QVERIFY2(longest < 5000, qPrintable(QString::number(longest)));
        const QList<MessageService::Shown> boxes = MessageService::shown();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].prompt, completion(2));
        QVERIFY(!UpdateProgressWindow::shown());
    }

    // The user closes the main window during a run, and during the delete of a big estimate from the
    // estimate window (by the window system's close): a notice says that Vostra can be closed once the
    // work has ended, and goes when it has ended.
    void aCloseDuringTheWorkIsAnsweredUntilTheWorkHasEnded_data() {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("a run") << false;
        QTest::newRow("a delete") << true;
    }
    void aCloseDuringTheWorkIsAnsweredUntilTheWorkHasEnded() {
        QFETCH(bool, deleting);
        testsupport::Sandbox box;
        const QString path = openDemo(box);
        if (deleting) {
            // Results of the estimate big enough for its delete to take several transactions.
            g_oDatabase.Execute(QStringLiteral(
                "WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r WHERE n < 29999), s(k) AS "
                "(SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < 20) INSERT INTO tblOUTPUT_CATCH SELECT 2, "
                "n, 2008, 30 + k, 3, 1, 1, n FROM r, s"));
            g_oDatabase.Execute(QStringLiteral(
                "INSERT INTO tblOUTPUT_Cpue SELECT EstimateID, Replicate, Year, Week, ManagementUnitID, "
                "GearTypeID, SpeciesID, 0.5 FROM tblOUTPUT_CATCH WHERE EstimateID = 2"));
        }
        RealNotices presenter;
        if (deleting) presenter.answers = {vb::Yes, vb::Yes};
        MessageService::clear();
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        auto undo = qScopeGuard([] {
            MessageService::setPresenter(nullptr);
            MessageService::setScripted(true);
            EstimationRunLink::setRunner(nullptr);
            g_oDatabase.Close();
        });
        frmMain w;
        QVERIFY(showRunningAsTheProgram(w));
        frmEstimateID window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* definitions = window.findChild<QComboBox*>(QStringLiteral("cboEstimateDefinitionName"));
        definitions->setCurrentIndex(
            definitions->findText(QStringLiteral("Weeks 27-29 of 2008, weighted weekly")));
        auto* bar = window.findChild<QProgressBar*>(QStringLiteral("prgProgress"));

        QString toldDuringTheWork;
        QTimer probe;
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, this, [&] {
            const bool working = deleting ? bar->isVisible() : w.areCommandsBlocked();
            if (!working || !toldDuringTheWork.isEmpty()) return;
            w.windowHandle()->close();
            if (QMessageBox* notice = noticeShown()) toldDuringTheWork = notice->text();
        });
        probe.start();
        QTest::mouseClick(window.findChild<QPushButton*>(QLatin1String(deleting ? "cmdDelete" : "cmdRun")),
                          Qt::LeftButton);
        probe.stop();

        QCOMPARE(toldDuringTheWork,
                 deleting ? QStringLiteral("The estimate configuration and its results are being deleted.  "
                                           "Vostra can be closed when the delete has ended.")
                          : QStringLiteral("An estimate is being run.  Vostra can be closed when the run has "
                                           "ended."));
        QVERIFY(w.isVisible());
        if (QMessageBox* left = noticeShown())
            QFAIL(qPrintable(QStringLiteral("still shown: ") + left->text()));
        QCOMPARE(count("SELECT count(*) FROM tblOUTPUT_CATCH WHERE EstimateID = 2") > 0, !deleting);
    }

    // A colleague runs an estimate in a second process, through another name of the survey file (a hard
    // link in another folder), while at this name's lock file is something that cannot be used (a link
    // another account planted): the colleague's run is seen all the same, and Delete, confirmed in the
    // estimate window, removes nothing of it and says why. The user's own run of another estimate
    // starts, and says that earlier versions will not see it.
    void aColleaguesRunIsNeverDeletedFromTheWindow() {
        testsupport::Sandbox box;
        const QString path = box.path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        QTemporaryDir elsewhere;
        const QString colleaguesName = elsewhere.filePath(QStringLiteral("crew.db3"));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(colleaguesName).constData()) ==
                0);
        // Estimate 2, "Weeks 27-29 of 2008, weighted weekly", runs long enough to be seen running.
        {
            dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
            db.Execute(QStringLiteral("UPDATE tblConfidenceIntervalOptions SET NumBoot = 200000 WHERE "
                                      "EstimateID = 2"));
        }
        const QString lockFile = EstimateRunStatus::lockFilePath(path);
        QFile::remove(lockFile);
        QVERIFY(QFile::link(box.path(QStringLiteral("elsewhere")), lockFile));
        if (::geteuid() == 0) QVERIFY(::lchown(QFile::encodeName(lockFile).constData(), 65534, 65534) == 0);

        QProcess colleague;
        colleague.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kRunArgument), colleaguesName, QStringLiteral("2")});
        QVERIFY(colleague.waitForStarted(60000));
        auto stop = qScopeGuard([&] {
            colleague.kill(); // SIGKILL; nothing once it has ended
            colleague.waitForFinished(60000);
        });
        g_oWorkspace = dao::DBEngine::CreateWorkspace();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        auto close = qScopeGuard([] {
            EstimationRunLink::setRunner(nullptr);
            g_oDatabase.Close();
        });
        // The colleague's run is under way: two replicates of it stored.
        const auto stored = [] {
            return count(
                "SELECT coalesce(max(ReplicatesStored), 0) FROM tblEstimateRunStatus WHERE EstimateID = 2");
        };
        QElapsedTimer waited;
        waited.start();
        while (stored() < 2 && colleague.state() == QProcess::Running && waited.elapsed() < 120000)
            QTest::qWait(20);
        QVERIFY2(colleague.state() == QProcess::Running, colleague.readAllStandardOutput().constData());
        QVERIFY2(stored() >= 2, "the colleague's run stored no two replicates within two minutes");
        const qlonglong rows = count("SELECT count(*) FROM tblOUTPUT_Cpue WHERE EstimateID = 2");
        QVERIFY(rows > 0);

        frmMain w;
        QVERIFY(showRunningAsTheProgram(w));
        {
            frmEstimateID window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* definitions = window.findChild<QComboBox*>(QStringLiteral("cboEstimateDefinitionName"));
            MessageService::clear();
            definitions->setCurrentIndex(
                definitions->findText(QStringLiteral("Weeks 27-29 of 2008, weighted weekly")));
            QVERIFY(MessageService::shown().isEmpty()); // a run going on, not an unfinished one
            MessageService::queueAnswer(vb::Yes);
            MessageService::queueAnswer(vb::Yes);
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdDelete")), Qt::LeftButton);
            QCOMPARE(MessageService::lastShown().prompt,
                     QStringLiteral("This estimate is being run by another user or program.  Wait until that "
                                    "run has finished.  Delete cancelled."));
            QVERIFY(colleague.state() == QProcess::Running);
            QCOMPARE(count("SELECT count(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = 2"), 1LL);
            QVERIFY(count("SELECT count(*) FROM tblOUTPUT_Cpue WHERE EstimateID = 2") >= rows);

            // The user's own run of another estimate.
            MessageService::clear();
            definitions->setCurrentIndex(
                definitions->findText(QStringLiteral("Weeks 27-29 of 2008, weekly")));
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdRun")), Qt::LeftButton);
            const QList<MessageService::Shown> shown = MessageService::shown();
            QVERIFY2(shown.size() == 3, qPrintable(shown.value(0).prompt));
            QCOMPARE(
                shown[0].prompt,
                QString::fromLatin1(vostra::engine::texts::kMarkedInFileOnlyPrompt)
                        .arg(QStringLiteral("the lock file '%1' cannot be opened: it is a symbolic link, "
                                            "which is never followed")
                                 .arg(lockFile) +
                             QLatin1String(::geteuid() == 0 ? " (it belongs to the user 'nobody')" : "")) +
                    QLatin1String(::geteuid() == 0
                                      ? "  Ask that user or the administrator to remove the lock file."
                                      : "  Remove the lock file."));
            QVERIFY(shown[1].prompt.startsWith(QStringLiteral("Estimates complete!")));
        }
        QCOMPARE(count("SELECT RunFinished FROM tblEstimateRunStatus WHERE EstimateID = 1"), 1LL);
        QVERIFY(colleague.state() == QProcess::Running);
    }

    // Another user's program whose saves change the interviews the start reads faster than it can read
    // them again (each interview row costs it a while, as on a big file on a busy machine) leaves the
    // start no pause: it says in the status panel that it waits, and asks, in a box the user answers by
    // the keys, whether to wait on. Escape (Cancel) ends the run with nothing stored; Enter (Retry, the
    // box's default), once the colleague has stopped, lets it read and finish. The colleague's saves
    // are never refused.
    void aStartThatOtherSavesLeaveNoPauseAsksInABox_data() {
        QTest::addColumn<bool>("waitOn");
        QTest::newRow("Escape: cancelled") << false;
        QTest::newRow("Enter: waits on") << true;
    }
    void aStartThatOtherSavesLeaveNoPauseAsksInABox() {
        QFETCH(bool, waitOn);
        testsupport::Sandbox box;
        const QString path = openDemo(box);
        // Two hundred times the demo's interviews, each a few seconds later than the one it copies.
        for (const char* table : {"tblCatchSurveys_Episode", "tblCatchSurveys"}) {
            QStringList columns;
            const dao::Recordset rs = g_oDatabase.OpenRecordset(
                QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
            for (const std::vector<QVariant>& row : rs.rows())
                columns << row[0].toString();
            QStringList shifted = columns;
            for (QString& c : shifted)
                if (c == QLatin1String("FishingStartTime") || c == QLatin1String("FishingEndTime"))
                    c = QStringLiteral("datetime(%1, '+' || i || ' seconds')").arg(c);
            g_oDatabase.Execute(
                QStringLiteral("INSERT INTO %1 (%2) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                               "SELECT i + 1 FROM n WHERE i < 199) SELECT %3 FROM %1, n")
                    .arg(QLatin1String(table), columns.join(QStringLiteral(", ")),
                         shifted.join(QStringLiteral(", "))));
        }
        vostra::engine::RunOptions options;
        options.startWait = std::chrono::seconds(1);
        MAINCODE::setRunOptions(options);
        auto undo = qScopeGuard([] {
            MAINCODE::setRunOptions({});
            EstimationRunLink::setRunner(nullptr);
            MessageService::setPresenter(nullptr);
            MessageService::setScripted(true);
            g_oDatabase.Close();
        });
        frmMain w;
        QVERIFY(showRunningAsTheProgram(w));

        // Every interview row the run's connection is given costs it 100 us.
        struct Slow {
            static int onRow(unsigned type, void*, void* statement, void*) {
                if (type != SQLITE_TRACE_ROW) return 0;
                if (!QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)))
                         .contains("FROM tblCatchSurveys "))
                    return 0;
                QElapsedTimer spent;
                spent.start();
                while (spent.nsecsElapsed() < 100000) {
                }
                return 0;
            }
        };
        sqlite3* handle = g_oDatabase.connection()->handle();
        sqlite3_trace_v2(handle, SQLITE_TRACE_ROW, &Slow::onRow, nullptr);
        auto untrace = qScopeGuard([handle] { sqlite3_trace_v2(handle, 0, nullptr, nullptr); });

        // Each save changes every interview, and two saves give it back.
        const QString flip =
            QStringLiteral("UPDATE tblCatchSurveys SET Catch = 7 - Catch WHERE Catch BETWEEN 0 AND 7");
        std::optional<testsupport::OtherProcessSaver> colleague(std::in_place, path, flip, 10);
        std::optional<testsupport::OtherProcessSaver::Saves> saves;

        // Every box shown as the program shows it and answered by a key pressed in it: the question
        // of the start by Enter or Escape, the others by Escape.
        struct Asked {
            QString prompt, title, status;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            bool active = false;
        };
        std::optional<Asked> asked;
        KeyedBoxes boxes;
        boxes.onShown = [&](QMessageBox* shown) {
            QWidget* focus = shown->focusWidget() ? shown->focusWidget() : shown;
            if (shown->standardButtons() != (QMessageBox::Retry | QMessageBox::Cancel)) {
                QTest::keyClick(focus, Qt::Key_Escape);
                return;
            }
            if (!asked) {
                asked = Asked{shown->text(), shown->windowTitle(), w.panelText(QStringLiteral("Status")),
                              shown->icon(), shown->isActiveWindow()};
                saves = colleague->stop();
            }
            QTest::keyClick(focus, waitOn ? Qt::Key_Return : Qt::Key_Escape);
        };
        const int id = 1; // the demo's definition of the weekly estimate
        QStringList prompts;
        runWeeklyAnsweredBy(
            boxes,
            [&] {
                if (!saves) saves = colleague->stop();
            },
            prompts);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(asked, qPrintable(prompts.join(QStringLiteral(" | "))));
        QVERIFY2(asked->prompt.startsWith(QStringLiteral("Other users or programs have been saving to the "
                                                         "survey file for ")),
                 qPrintable(asked->prompt));
        QVERIFY2(asked->prompt.endsWith(QStringLiteral(
                     "Retry waits on for a pause; Cancel stops the estimate, which then stores nothing.")),
                 qPrintable(asked->prompt));
        QCOMPARE(asked->title, QStringLiteral("Survey File in Use"));
        QCOMPARE(asked->icon, QMessageBox::Warning);
        QVERIFY(asked->active);
        QCOMPARE(asked->status,
                 QStringLiteral("Waiting for a pause in other users' saves to read the survey data..."));
        QVERIFY2(saves->saved > 0, qPrintable(saves->told()));
        QVERIFY2(saves->refused == 0, qPrintable(saves->told()));
        const bool completed = !prompts.filter(QStringLiteral("Estimates complete!")).isEmpty();
        QCOMPARE(completed, waitOn);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblOUTPUT_CATCH WHERE EstimateID = %1").arg(id)) >
                     0,
                 waitOn);
    }

    // Another program that compacts the survey file now and then gives its tables new pages each
    // time, so that the file's check for damage, begun at the open, cannot finish. A run started
    // meanwhile reads the survey data, then waits for the check, told, made again; when that cannot
    // finish either, a box says so and asks whether to check again. Escape (Cancel) ends the run with
    // nothing stored; Enter (Retry, the default), once the other program has stopped, checks the file
    // again and the run stores its results.
    void aRunWhoseFileCheckCouldNotFinishAsksWhetherToCheckAgain_data() {
        QTest::addColumn<bool>("checkAgain");
        QTest::newRow("Escape: cancelled") << false;
        QTest::newRow("Enter: checked again") << true;
    }
    void aRunWhoseFileCheckCouldNotFinishAsksWhetherToCheckAgain() {
        QFETCH(bool, checkAgain);
        testsupport::Sandbox box;
        const QString path = box.path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        {
            // Rows enough for the check to take longer than the other program leaves between two
            // compactions.
            dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
            db.Execute(QStringLiteral("CREATE TABLE tblFill (FillID INTEGER PRIMARY KEY, A TEXT, B TEXT)"));
            db.Execute(QStringLiteral("CREATE INDEX idxFillA ON tblFill (A)"));
            db.Execute(QStringLiteral("CREATE INDEX idxFillB ON tblFill (B, A)"));
            db.Execute(
                QStringLiteral("INSERT INTO tblFill WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
                               "1 FROM n WHERE i < 60000) SELECT i, printf('%020d', i * 7919 % 100003), "
                               "printf('%020d', i) FROM n"));
        }
        const qint64 limit = dao::detail::FileCheck::foregroundLimit();
        dao::detail::FileCheck::setForegroundLimit(0);
        auto undo = qScopeGuard([limit] {
            dao::detail::FileCheck::setForegroundLimit(limit);
            EstimationRunLink::setRunner(nullptr);
            MessageService::setPresenter(nullptr);
            MessageService::setScripted(true);
            g_oDatabase.Close();
        });
        std::optional<testsupport::OtherProcessCompactor> colleague(
            std::in_place, path, QStringLiteral("INSERT INTO tblFill (A) VALUES ('theirs')"), 20);
        QVERIFY(colleague->waitForFirstCompaction());
        std::optional<testsupport::OtherProcessCompactor::Counts> counts;
        UpdateProgressWindow::install(QStringLiteral("Vostra"));
        g_oWorkspace = dao::DBEngine::CreateWorkspace();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        frmMain w;
        QVERIFY(showRunningAsTheProgram(w));

        // Every box shown as the program shows it and answered by a key pressed in it: the question
        // by Enter or Escape once the other program has stopped, the others by Escape.
        struct Asked {
            QString prompt, title;
            QMessageBox::StandardButtons buttons;
            bool active = false;
        };
        std::optional<Asked> asked;
        KeyedBoxes boxes;
        boxes.onShown = [&](QMessageBox* shown) {
            QWidget* focus = shown->focusWidget() ? shown->focusWidget() : shown;
            if (!asked) {
                asked = Asked{shown->text(), shown->windowTitle(), shown->standardButtons(),
                              shown->isActiveWindow()};
                counts = colleague->stop();
            }
            const bool question = shown->standardButtons() == (QMessageBox::Retry | QMessageBox::Cancel);
            QTest::keyClick(focus, question && checkAgain ? Qt::Key_Return : Qt::Key_Escape);
        };
        const int id = 1; // the demo's definition of the weekly estimate
        QStringList prompts;
        runWeeklyAnsweredBy(
            boxes,
            [&] {
                if (!counts) counts = colleague->stop();
            },
            prompts);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(asked, qPrintable(prompts.join(QStringLiteral(" | "))));
        QVERIFY2(asked->prompt.startsWith(QStringLiteral("The survey database '%1' could not be checked for "
                                                         "damage: another user or program kept changing its "
                                                         "tables.")
                                              .arg(path)),
                 qPrintable(asked->prompt));
        QVERIFY2(asked->prompt.endsWith(QStringLiteral(
                     "Retry checks the file again; Cancel stops the estimate, which then stores "
                     "nothing.")),
                 qPrintable(asked->prompt));
        QCOMPARE(asked->title, QStringLiteral("Survey File in Use"));
        QCOMPARE(asked->buttons, QMessageBox::Retry | QMessageBox::Cancel);
        QVERIFY(asked->active);
        QVERIFY2(
            counts->compacted > 0 && counts->refused == 0,
            qPrintable(
                QStringLiteral("%1 compactions, %2 refused").arg(counts->compacted).arg(counts->refused)));
        const bool completed = !prompts.filter(QStringLiteral("Estimates complete!")).isEmpty();
        QVERIFY2(completed == checkAgain, qPrintable(prompts.join(QStringLiteral(" | "))));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblOUTPUT_CATCH WHERE EstimateID = %1").arg(id)) >
                     0,
                 checkAgain);
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kRunArgument) return runChild(argc, argv);
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    QTEST_MAIN_SETUP()
    TestEstimateProgram t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_EstimateProgram.moc"
