// The Export Assistant window: opening it from Tabulo, its placement and splitter, the pane
// clicks and the menu states they leave, the toolbar run, the table contents' column sorts, the
// options and the help text. Mouse work is done with real events on a shown window.

#include "AssistantFixture.h"
#include "CExcelExporter.h"
#include "ExportAssistantLink.h"
#include "FakeSpreadsheetApp.h"
#include "MMain.h"
#include "TableContentsModel.h"
#include "TestSupport.h"
#include "basExportAssistant.h"
#include "dao/reads/PieceSort.h"
#include "forms/MessageService.h"
#include "forms/ModalDriver.h"
#include "forms/ScreenPointer.h"
#include "frmExportAssistant.h"
#include "frmTabulo.h"
#include "system/SettingsStore.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

using NodeKind = CExportAssistant::NodeKind;
using Pane = frmExportAssistant::Pane;

namespace {

// Reads one stored value of the assistant's placement settings. A value never written comes back
// as an empty QString, which the placement tests compare against to show that nothing was saved.
QString setting(const char* key) {
    return SettingsStore::getSetting(QStringLiteral("TabuloExportAssistant"), QStringLiteral("Settings"),
                                     QString::fromLatin1(key));
}

QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& text) {
    // MatchRecursive searches every level of the tree, not only the top-level items, so a report
    // under "Output Report" or a table under "Top Level Tables" is found. That works only once its
    // parent has been expanded and has filled its children.
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    // When several nodes share the text, the first one in the found list is used. No match gives
    // null, which click then rejects.
    return found.isEmpty() ? nullptr : found.first();
}

void click(QTreeWidget* tree, QTreeWidgetItem* node, Qt::MouseButton button = Qt::LeftButton) {
    // A missing node fails the test here and returns from click before the null item is used.
    QVERIFY(node);
    // Scrolling first keeps the node's rectangle inside the viewport, so the press lands on the
    // node and not outside the visible area.
    tree->scrollToItem(node);
    // A real press and release at the centre of the node's row, with no modifiers, so the tree's
    // own selection, current-item and context-menu handling run as they would for a user.
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(node).center());
}

// A table of 20,000 rows, which a sort in short pieces takes a while to sort.
void makeManyRows() {
    // N, as INTEGER PRIMARY KEY, is the table's rowid, so the rows keep the order 1 to 20000.
    g_oDatabase.Execute(QStringLiteral("CREATE TABLE tblMany (N INTEGER PRIMARY KEY, Name TEXT)"));
    // The recursive CTE counts n from 1 to 20000. The names repeat every 50 rows (n = 51 gives
    // 'a1'), so the sort meets many equal keys.
    g_oDatabase.Execute(
        QStringLiteral("INSERT INTO tblMany WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                       "WHERE n < 20000) SELECT n, 'a' || (n % 50) FROM c"));
}
// Opens tblMany in the contents list of an already shown assistant.
void showManyRows(frmExportAssistant& w) {
    // The table nodes exist only under an expanded "Top Level Tables" node, so it is opened before
    // tblMany is looked up.
    findNode(w.tvTopLevelTables(), QStringLiteral("Top Level Tables"))->setExpanded(true);
    click(w.tvTopLevelTables(), findNode(w.tvTopLevelTables(), QStringLiteral("tblMany")));
    // A failure here returns only from this helper, so callers check QTest::currentTestFailed
    // afterwards.
    QCOMPARE(w.tableContents()->totalRows(), 20000L);
}

// The states of the menu items a popup or the menu bar shows, in one line.
QString menuStates(frmExportAssistant& w) {
    QStringList out;
    // The fixed list gives a fixed order, so the expected strings in the data rows name the items
    // in this order.
    for (const char* name :
         {"mnuFileNew", "mnuFileExit", "mnuEditNew", "mnuEditAdd", "mnuEditEdit", "mnuEditDelete"}) {
        // Each item is looked up by its object name. mid(3) then drops the "mnu" prefix, so
        // mnuEditAdd reads as "EditAdd:on".
        const QAction* a = w.menuItem(QString::fromLatin1(name));
        // A hidden item keeps its enabled state for when it is shown again.
        out << QString::fromLatin1(name).mid(3) + QLatin1Char(':') +
                   (!a->isVisible() ? QStringLiteral("hidden")
                                    : (a->isEnabled() ? QStringLiteral("on") : QStringLiteral("off")));
    }
    // Joined with spaces, the six entries read like "FileNew:on FileExit:hidden EditNew:on …", as
    // in the data rows.
    return out.join(QLatin1Char(' '));
}

QStringList boxes() {
    QStringList out;
    // Only entries of kind "message" are kept, so prompts of other kinds that the service records
    // are not counted as boxes.
    for (const auto& s : MessageService::shown())
        if (s.kind == QLatin1String("message")) out << s.prompt;
    return out;
}

} // namespace

// Each test opens the assistant through basExportAssistant on a fresh fixture database. init and
// cleanup, which QtTest runs around every test function, set up and undo all the shared state.
class TestExportAssistantWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Path of the fixture database in the sandbox. The assistant opens it, and the reports tree
    // shows it as its root.
    QString path;
    // The fake spreadsheet application handed to the exporter, kept here so a test can ask it
    // which files it saved.
    std::shared_ptr<sheet::FakeSpreadsheetApp> office;
    // Object names of the popup menus the window asked to show, in order. Cleared at each init.
    QStringList popups;

    // Opens the assistant as Tabulo does and works it, shown, with the steps given.
    void withAssistant(const std::function<void(frmExportAssistant&)>& steps, bool show = true) {
        // The driver runs the steps while the modal window is up, so it has to be set before
        // ShowExportAssistant opens it. The lambda captures show and steps by reference, and both
        // outlive the call below.
        ModalDriver<frmExportAssistant>::set([&](frmExportAssistant& w) {
            if (show) {
                // Showing the window and waiting until it is exposed lets mouse events and
                // geometry act on a real window on screen.
                w.show();
                // A failed wait returns from the lambda before the steps run.
                QVERIFY(QTest::qWaitForWindowExposed(&w));
            }
            steps(w);
        });
        // Returns only after the window has closed. A false result fails the test.
        QVERIFY(basExportAssistant::ShowExportAssistant());
        // Cleared so that a later opening, in this test or the next, does not run these steps
        // again.
        ModalDriver<frmExportAssistant>::reset();
    }
    // The reports under "Output Report", read as a user's expansion reads them.
    static QTreeWidgetItem* expandReports(frmExportAssistant& w) {
        QTreeWidgetItem* output = findNode(w.tvReports(), QStringLiteral("Output Report"));
        // Expanding is what lists the reports, so findNode and childCount see them only after
        // this.
        output->setExpanded(true);
        return output;
    }
    static QTreeWidgetItem* reportNode(frmExportAssistant& w, qint32 outputID) {
        // Reports are matched by the ID stored on the node rather than by text, so a report whose
        // text equals another node's is still told apart.
        QTreeWidgetItem* output = expandReports(w);
        for (int i = 0; i < output->childCount(); ++i)
            if (CExportAssistant::idOf(output->child(i)) == outputID) return output->child(i);
        // Null when no report has the ID; click then fails the test.
        return nullptr;
    }
    static QTreeWidgetItem* listItem(QTreeWidget* list, const QString& text) {
        // Only the top-level items of the list are searched, by the text of their first column.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == text) return list->topLevelItem(i);
        return nullptr;
    }

private slots:
    void init() {
        // A new sandbox per test. Resetting it in cleanup removes it, so no test sees another's
        // database or settings.
        box = std::make_unique<testsupport::Sandbox>();
        path = box->path(QStringLiteral("survey.db3"));
        // Builds the fixture database at path before anything opens it.
        assistantfixture::create(path);
        // Registration is what lets Tabulo's menu command and basExportAssistant open this form.
        frmExportAssistant::registerWithTabulo();
        popups.clear();
        // The runner stands in for showing a popup. It records the menu's object name and returns
        // null, so no item is chosen and the test never blocks on a menu.
        frmExportAssistant::setPopupRunner([this](QMenu& menu, const QPoint&) {
            popups << menu.objectName();
            return nullptr;
        });
        office = std::make_shared<sheet::FakeSpreadsheetApp>();
        // Every exporter asks this factory for its application, so all runs share the one fake and
        // its record of saved files.
        CExcelExporter::setApplicationFactory([this] { return office; });
        CExcelExporter::setNewExcelInstance(false);
        // Forgets the messages shown by the previous test, so boxes and lastShown see only this
        // test's.
        MessageService::clear();
    }
    void cleanup() {
        // The driver is reset first, so a test that failed inside withAssistant leaves no steps
        // behind for later openings.
        ModalDriver<frmExportAssistant>::reset();
        // The remaining steps undo init and the global state a run leaves behind: form, popup
        // runner, model, exporter state, Tabulo's main window, the open database and current file,
        // and the pointer. The sandbox goes last, after its database is closed.
        frmExportAssistant::unload();
        frmExportAssistant::setPopupRunner({});
        basExportAssistant::setModel(nullptr);
        CExcelExporter::releaseSharedState();
        MMain::Release();
        g_oDatabase.Close();
        g_oFile = CFile();
        ScreenPointer::normal();
        box.reset();
    }

    void opensOnTheOpenDatabase() {
        // ran proves that the steps ran at all. If the window never opened, none of the checks
        // inside them would fail.
        bool ran = false;
        withAssistant([&](frmExportAssistant& w) {
            ran = true;
            QCOMPARE(w.windowTitle(), QStringLiteral("Tabulo - Export Assistant"));
            // The hourglass shown while loading is back to normal once the window is up.
            QVERIFY(!ScreenPointer::isHourglass());
            // The reports tree's root node shows the path of the open database.
            QCOMPARE(w.tvReports()->topLevelItem(0)->text(0), path);
            QVERIFY(findNode(w.tvReports(), QStringLiteral("Output Report")));
            QCOMPARE(w.tvTopLevelTables()->topLevelItem(0)->child(0)->text(0),
                     QStringLiteral("Top Level Tables"));
            QCOMPARE(w.statusText(), frmExportAssistant::welcomeText());
            QVERIFY(w.autoFitExcelColumns());
            // While open, the window itself is the link the exporter reports its status to.
            QCOMPARE(&ExportAssistantLink::instance(), static_cast<ExportAssistantLink*>(&w));
            QCOMPARE(w.title(QStringLiteral("lblTitleMain_0")), QStringLiteral("Reports"));
            QCOMPARE(w.title(QStringLiteral("lblTitleTopTables_1")), QStringLiteral("Contents"));
            // Expanding "Output Report" lists the reports.
            QCOMPARE(expandReports(w)->childCount(), 5);
            QVERIFY(basExportAssistant::IsLoaded());
        });
        QVERIFY(ran);
        // Closed: unloaded, and the run's status goes to the stand-in again.
        QVERIFY(!frmExportAssistant::isLoaded());
        QVERIFY(&ExportAssistantLink::instance() != nullptr);
        // The link left after closing starts with Auto-fit on.
        QVERIFY(ExportAssistantLink::instance().autoFitExcelColumns());
    }

    void tabuloEndsWhenTheAssistantCloses() {
        // Stored as the start-up database, so MMain::Main opens the fixture database as Tabulo
        // would at launch.
        Tabulo::Registry().WriteRegistry(QStringLiteral("StartUp"), QStringLiteral("DatabasePath"), path);
        int endedWith = -1;
        // The handler records the exit code instead of ending the test process.
        MMain::setEndProgramHandler([&endedWith](int code) { endedWith = code; });
        // Running means Main returned with Tabulo up and its work left to the caller.
        QCOMPARE(MMain::Main(), MMain::Outcome::Running);
        bool shown = false;
        ModalDriver<frmExportAssistant>::set([&](frmExportAssistant& w) {
            shown = true;
            // The assistant is opened as a child of Tabulo's main window.
            QCOMPARE(w.parentWidget(), static_cast<QWidget*>(MMain::mainWindow()));
            // File > Exit closes the assistant, and closing it asks for the program's end, which
            // the handler records.
            w.mnuFileExit_Click();
        });
        // The menu command Tabulo uses to open the assistant.
        MMain::mainWindow()->mnuEditExcelTemplates_Click();
        QVERIFY(shown);
        // The starting value -1 would mean no end was asked for; 0 is the code given.
        QCOMPARE(endedWith, 0);
        // Cleared so that no later test ends anything.
        MMain::setEndProgramHandler({});
    }

    void aDatabaseThatCannotBeOpenedIsTold() {
        // A file in the sandbox that was never created, so opening it fails.
        g_oFile.setCurrentFile(box->path(QStringLiteral("gone.db3")));
        bool shown = false;
        ModalDriver<frmExportAssistant>::set([&](frmExportAssistant&) { shown = true; });
        basExportAssistant::ShowExportAssistant();
        // The modal window was never opened.
        QVERIFY(!shown);
        QCOMPARE(MessageService::lastShown().style, int(vb::OKOnly));
        // Only the phrase telling the user whom to contact is checked, not the whole prompt.
        QVERIFY(MessageService::lastShown().prompt.contains(QStringLiteral("Contact the system provider")));
        QVERIFY(!frmExportAssistant::isLoaded());
        // The failing path puts the pointer back as well.
        QVERIFY(!ScreenPointer::isHourglass());
    }

    void placementAndSplitter() {
        withAssistant([&](frmExportAssistant& w) {
            // Nothing stored: 6500 wide at (1000, 1000), the splitter at 0.4 of the width; as high
            // as that or as the tables row needs.
            QCOMPARE(w.pos(), QPoint(67, 67));
            QCOMPARE(w.width(), 433);
            // The designed height equals the width, but the minimum height can raise it so that
            // the tables row keeps its room.
            QCOMPARE(w.height(), std::max(433, w.minimumHeight()));
            QVERIFY(w.twipsGeometry(QStringLiteral("tvTopLevelTables")).height() >= 1500);
            // twipsGeometry uses the same units, 15 to the pixel, so 433 pixels are 6495.
            const int width = 433 * 15;
            // 0.4 × 6495 = 2598, with the fraction dropped by the int cast.
            QCOMPARE(w.splitterLeft(), int(0.4 * width));
            QCOMPARE(w.twipsGeometry(QStringLiteral("tvReports")).width(), w.splitterLeft());
            QCOMPARE(w.twipsGeometry(QStringLiteral("tvTopLevelTables")).width(), w.splitterLeft());
            // The list panes start 40 to the right of the splitter. The user-queries list ends 100
            // short of the right edge: 6495 − (2598 + 140) = 3757.
            QCOMPARE(w.twipsGeometry(QStringLiteral("lvReports")).left(), w.splitterLeft() + 40);
            QCOMPARE(w.twipsGeometry(QStringLiteral("lvUserQueries")).width(),
                     width - (w.splitterLeft() + 140));
            // The heights of the stacked reports and query trees when nothing is stored.
            QCOMPARE(w.twipsGeometry(QStringLiteral("tvReports")).height(), 3072);
            QCOMPARE(w.twipsGeometry(QStringLiteral("tvUserQueries")).height(), 972);
            // The titles start 60 to the right of the splitter.
            QCOMPARE(w.twipsGeometry(QStringLiteral("lblTitleMain_1")).left(), w.splitterLeft() + 60);

            // The bar stops 500 from either edge while dragged; the panes 1500 when laid out.
            w.imgSplitter_MouseDown();
            QVERIFY(w.isMoving());
            // Moving by −splitterLeft + 200 would put the bar at 200; it stops at 500.
            w.imgSplitter_MouseMove(-w.splitterLeft() + 200);
            QCOMPARE(w.splitterBarLeft(), 500);
            w.imgSplitter_MouseUp();
            QVERIFY(!w.isMoving());
            // On release the panes are laid out no narrower than 1500, so the splitter lands at
            // 1500 though the bar stood at 500.
            QCOMPARE(w.splitterLeft(), 1500);
            QCOMPARE(w.twipsGeometry(QStringLiteral("tvReports")).width(), 1500);
            w.imgSplitter_MouseDown();
            // Moving by the whole width would pass the right edge. The bar stops at 6495 − 500 =
            // 5995, and the splitter later at 6495 − 1500 = 4995.
            w.imgSplitter_MouseMove(width);
            QCOMPARE(w.splitterBarLeft(), width - 500);
            w.imgSplitter_MouseUp();
            QCOMPARE(w.splitterLeft(), width - 1500);
            // A move without a drag does nothing.
            w.imgSplitter_MouseMove(-3000);
            QCOMPARE(w.splitterBarLeft(), width - 500);

            // The same with the mouse on the handle.
            QWidget* handle = w.findChild<QWidget*>(QStringLiteral("imgSplitter"));
            // A press on the handle starts the drag, as imgSplitter_MouseDown did.
            QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(1, 50));
            // The move event is built by hand so that it carries the left button as held, as
            // during a drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(-150, 50), handle->mapToGlobal(QPointF(-150, 50)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &move);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-150, 50));
            // Released 150 pixels left of the handle, the splitter moves 150 × 15 = 2250 to the
            // left: from 4995 to 2745.
            QCOMPARE(w.splitterLeft(), width - 1500 - 150 * 15);

            // Narrower than 3000 is not allowed; the trees are then 1500 wide.
            w.resize(100, w.height());
            // A resize to 100 pixels is raised to the 200-pixel minimum, 3000 units.
            QCOMPARE(w.width() * 15, 3000);
            QCOMPARE(w.twipsGeometry(QStringLiteral("tvReports")).width(), 1500);
            // 1500 + 40 = 1540, the same gap the list panes always keep from the splitter.
            QCOMPARE(w.twipsGeometry(QStringLiteral("lvTopLevelTables")).left(), 1540);
        });
        // Closed with the close box: nothing written.
        QCOMPARE(setting("MainWidth"), QString());
    }

    void placementIsWrittenByFileExitOnly() {
        // close() rather than File > Exit, so no setting is written.
        withAssistant([&](frmExportAssistant& w) { w.close(); });
        QCOMPARE(setting("MainLeft"), QString());
        withAssistant([&](frmExportAssistant& w) {
            // At 15 units to the pixel, the position 100, 80 is written as 1500, 1200 and the size
            // 600 by 700 as 9000 by 10500.
            w.move(100, 80);
            w.resize(600, 700);
            w.mnuFileExit_Click();
            // File > Exit hides the window, which ends its modal run.
            QVERIFY(!w.isVisible());
        });
        QCOMPARE(setting("MainLeft"), QStringLiteral("1500"));
        QCOMPARE(setting("MainTop"), QStringLiteral("1200"));
        QCOMPARE(setting("MainWidth"), QStringLiteral("9000"));
        QCOMPARE(setting("MainHeight"), QStringLiteral("10500"));
        // Read back at the next opening; minimised, File > Exit writes nothing.
        withAssistant([&](frmExportAssistant& w) {
            // The stored size comes back in pixels (9000 / 15 = 600), and the splitter starts at
            // 0.4 of the stored width.
            QCOMPARE(w.size(), QSize(600, 700));
            QCOMPARE(w.splitterLeft(), int(0.4 * 9000));
            w.resize(500, 500);
            // Minimised before File > Exit, so the 500 by 500 size is not stored and MainWidth
            // keeps 9000.
            w.showMinimized();
            w.mnuFileExit_Click();
        });
        QCOMPARE(setting("MainWidth"), QStringLiteral("9000"));
        // A stored value that is no number leaves that size as designed.
        SettingsStore::saveSetting(QStringLiteral("TabuloExportAssistant"), QStringLiteral("Settings"),
                                   QStringLiteral("MainWidth"), QStringLiteral("wide"));
        // Only the width falls back to the designed 433; the height still comes from the stored
        // 10500. The window is not shown, since only its size is read.
        withAssistant([&](frmExportAssistant& w) { QCOMPARE(w.size(), QSize(433, 700)); }, false);
    }

    // Steps: "L:<node>" / "R:<node>" a left or right click on a node of the reports tree (by its
    // text), "LQ:<query>" / "RQ:<query>" on an item of the report's queries, "LM:<node>" /
    // "RM:<node>" on a node of the query tree, "LT:<node>" on a node of the tables tree.
    void menuStatesFollowThePanes_data() {
        // Each row gives the clicks, the expected menuStates line, the object name of the one
        // popup asked for ("" for none), and the active pane as an int.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("states");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<int>("pane");
        // The rows in which both File items are on share this prefix.
        const QString on = QStringLiteral("FileNew:on FileExit:on ");
        QTest::newRow("report, right button") << QStringList{"L:Weekly summary", "R:Weekly summary"}
                                              << on + "EditNew:on EditAdd:hidden EditEdit:on EditDelete:on"
                                              << "mnuEdit" << int(Pane::ReportsTree);
        // The same right click as in the first row, after a left click on Output Report instead of
        // on the report, leaves Edit and Delete off and File Exit hidden. So the right click alone
        // does not set them as the left click on the report does.
        QTest::newRow("report after Output Report was pressed")
            << QStringList{"L:Output Report", "R:Weekly summary"}
            << "FileNew:on FileExit:hidden EditNew:on EditAdd:hidden EditEdit:off EditDelete:off"
            << "mnuEdit" << int(Pane::ReportsTree);
        QTest::newRow("Output Report, right button")
            << QStringList{"R:Output Report"}
            << "FileNew:on FileExit:hidden EditNew:hidden EditAdd:on EditEdit:off EditDelete:off"
            << "mnuFile" << int(Pane::ReportsTree);
        // The database node asks for no popup and leaves File New off.
        QTest::newRow("the database, right button")
            << QStringList{"R:<root>"}
            << "FileNew:off FileExit:on EditNew:hidden EditAdd:on EditEdit:off EditDelete:off"
            << "" << int(Pane::ReportsTree);
        QTest::newRow("a report's query, right button")
            << QStringList{"L:Weekly summary", "RQ:qryAll"}
            << on + "EditNew:hidden EditAdd:on EditEdit:off EditDelete:on"
            << "mnuEdit" << int(Pane::ReportQueries);
        QTest::newRow("a query's setting, right button")
            << QStringList{"L:Weekly summary", "LQ:qryUpTo", "RM:Destination"}
            << on + "EditNew:hidden EditAdd:off EditEdit:on EditDelete:off"
            << "mnuEdit" << int(Pane::QueryTree);
        QTest::newRow("the query itself, right button")
            << QStringList{"L:Weekly summary", "LQ:qryUpTo", "RM:qryUpTo"}
            << on + "EditNew:hidden EditAdd:off EditEdit:off EditDelete:off"
            << "" << int(Pane::QueryTree);
        QTest::newRow("a table keeps the pane before it")
            << QStringList{"L:Weekly summary", "LT:Top Level Tables"}
            << on + "EditNew:on EditAdd:hidden EditEdit:off EditDelete:off"
            << "" << int(Pane::ReportsTree);
    }
    void menuStatesFollowThePanes() {
        QFETCH(QStringList, steps);
        withAssistant([&](frmExportAssistant& w) {
            // No pane is active before any click.
            QCOMPARE(w.activePane(), Pane::None);
            // The report nodes must exist before findNode can reach them by text.
            expandReports(w);
            for (const QString& step : steps) {
                // The kind is everything before the first colon. section(':', 1) keeps everything
                // after it, so a target holding a colon stays whole.
                const QString kind = step.section(QLatin1Char(':'), 0, 0);
                const QString target = step.section(QLatin1Char(':'), 1);
                // Any kind starting with R is a right click; all others are left clicks.
                const Qt::MouseButton button =
                    kind.startsWith(QLatin1Char('R')) ? Qt::RightButton : Qt::LeftButton;
                // A one-letter kind means the reports tree, where "<root>" names the database
                // node, the tree's first top-level item.
                if (kind.size() == 1) {
                    QTreeWidgetItem* node = target == QLatin1String("<root>")
                                                ? w.tvReports()->topLevelItem(0)
                                                : findNode(w.tvReports(), target);
                    click(w.tvReports(), node, button);
                } else if (kind.endsWith(QLatin1Char('Q'))) {
                    click(w.lvReports(), listItem(w.lvReports(), target), button);
                } else if (kind.endsWith(QLatin1Char('M'))) {
                    click(w.tvUserQueries(), findNode(w.tvUserQueries(), target), button);
                } else {
                    click(w.tvTopLevelTables(), findNode(w.tvTopLevelTables(), target), button);
                }
            }
            QTEST(menuStates(w), "states");
            QFETCH(QString, popup);
            // The runner records one name per popup, so each row expects at most one popup over
            // all its steps.
            QCOMPARE(popups, popup.isEmpty() ? QStringList() : QStringList{popup});
            // Compared as an int because the data column holds the pane as an int.
            QTEST(int(w.activePane()), "pane");
        });
    }

    void aReportNodeListsItsQueries() {
        withAssistant([&](frmExportAssistant& w) {
            // The report with ID 1, shown by the title as "Weekly summary".
            click(w.tvReports(), reportNode(w, 1));
            QCOMPARE(w.title(QStringLiteral("lblTitleMain_0")), QStringLiteral("Report - Weekly summary"));
            QCOMPARE(w.title(QStringLiteral("lblTitleQueries_0")), QStringLiteral("Query"));
            // That report lists three queries.
            QCOMPARE(w.lvReports()->topLevelItemCount(), 3);
            click(w.lvReports(), listItem(w.lvReports(), QStringLiteral("qryUpTo")));
            QCOMPARE(w.tvUserQueries()->topLevelItem(0)->text(0), QStringLiteral("qryUpTo"));
            // Another report empties the middle row.
            click(w.tvReports(), reportNode(w, 2));
            QCOMPARE(w.tvUserQueries()->topLevelItemCount(), 0);
            // Report 2 lists a single query.
            QCOMPARE(w.lvReports()->topLevelItemCount(), 1);
            // "Output Report" empties the list and keeps its headers.
            click(w.tvReports(), findNode(w.tvReports(), QStringLiteral("Output Report")));
            QCOMPARE(w.lvReports()->topLevelItemCount(), 0);
            // The list's two columns stay, though it has no rows.
            QCOMPARE(w.lvReports()->columnCount(), 2);
            QCOMPARE(w.title(QStringLiteral("lblTitleMain_0")), QStringLiteral("Report - Output Report"));
            // The database node lists nothing and leaves the list.
            click(w.tvReports(), reportNode(w, 1));
            // A click on the database node after report 1: the list still holds report 1's three
            // queries.
            click(w.tvReports(), w.tvReports()->topLevelItem(0));
            QCOMPARE(w.lvReports()->topLevelItemCount(), 3);
            // None of these clicks raised a message box.
            QVERIFY(boxes().isEmpty());
        });
    }

    void theMiddleListKeepsShowingTheSameSetting() {
        // Gives the query with ID 3 stored default parameters, so its Parameters setting has
        // values to list.
        g_oDatabase.Execute(
            QStringLiteral("UPDATE tblUserQueries SET DefaultQueryParameters = '1/2' WHERE QueryID = 3"));
        withAssistant([&](frmExportAssistant& w) {
            click(w.tvReports(), reportNode(w, 1));
            click(w.lvReports(), listItem(w.lvReports(), QStringLiteral("qryBetween")));
            // Chooses the Parameters setting. The middle list then keeps showing that setting as
            // other queries are chosen.
            click(w.tvUserQueries(), findNode(w.tvUserQueries(), QStringLiteral("Parameters")));
            QCOMPARE(w.title(QStringLiteral("lblTitleQueries_0")), QStringLiteral("Query - Parameters"));
            // The second header is the name of the query's second parameter.
            QCOMPARE(w.lvUserQueries()->headerItem()->text(1), QStringLiteral("Last"));
            // A query without parameters: the list and its headers go, silently.
            click(w.lvReports(), listItem(w.lvReports(), QStringLiteral("qryAll")));
            QCOMPARE(w.lvUserQueries()->columnCount(), 0);
            QCOMPARE(w.lvUserQueries()->topLevelItemCount(), 0);
            // One with parameters shows them at once.
            click(w.lvReports(), listItem(w.lvReports(), QStringLiteral("qryUpTo")));
            // Choosing qryUpTo shows its parameters in the same list without a new click on
            // Parameters.
            QCOMPARE(w.lvUserQueries()->headerItem()->text(0), QStringLiteral("Upto"));
            QCOMPARE(w.lvUserQueries()->topLevelItem(0)->text(0), QStringLiteral("5"));
            click(w.tvUserQueries(), findNode(w.tvUserQueries(), QStringLiteral("Destination")));
            click(w.lvReports(), listItem(w.lvReports(), QStringLiteral("qryAll")));
            // With Destination chosen instead, switching to qryAll shows that query's destination
            // path.
            QCOMPARE(w.lvUserQueries()->topLevelItem(0)->text(0), QStringLiteral("/data/t.xls"));
            QVERIFY(boxes().size() == 1); // qryUpTo's destination, never saved
            // A query whose saved query is gone: the generic message, the tree as it was.
            MessageService::clear();
            // The fixture report with this ID lists a query whose saved query does not exist.
            click(w.tvReports(), reportNode(w, 2147483000));
            click(w.lvReports(), listItem(w.lvReports(), QStringLiteral("qryGone")));
            QCOMPARE(boxes().size(), 1);
            // Only the start of the message is checked: the error line, ended by CRLF.
            QVERIFY(boxes().first().startsWith(QStringLiteral("Error: 3265\r\n")));
            // The query tree stays empty, as before the click.
            QCOMPARE(w.tvUserQueries()->topLevelItemCount(), 0);
            // The pointer is back to normal after the error.
            QVERIFY(!ScreenPointer::isHourglass());
        });
    }

    void aQueryNamedLikeASettingIsAQuery() {
        // A saved query named "Parameters", the same text as the setting node, is linked to report
        // 1 as query 9, so the root of its query tree bears that text.
        g_oDatabase.Execute(
            QStringLiteral("INSERT INTO MSysQueries (Name, SQL) VALUES ('Parameters', 'SELECT 1')"));
        g_oDatabase.Execute(
            QStringLiteral("INSERT INTO tblUserQueries (QueryID, QueryName) VALUES (9, 'Parameters')"));
        g_oDatabase.Execute(QStringLiteral("INSERT INTO tblExportableResults_UserQueries VALUES (1, 9)"));
        withAssistant([&](frmExportAssistant& w) {
            click(w.tvReports(), reportNode(w, 1));
            click(w.lvReports(), listItem(w.lvReports(), QStringLiteral("Parameters")));
            QTreeWidgetItem* root = w.tvUserQueries()->topLevelItem(0);
            // A right click on the root is handled as the query node, not as the Parameters
            // setting: no popup, and Edit Edit disabled, as the menu-state rows show for the query
            // itself.
            click(w.tvUserQueries(), root, Qt::RightButton);
            QVERIFY(popups.isEmpty());
            QVERIFY(!w.menuItem(QStringLiteral("mnuEditEdit"))->isEnabled());
            click(w.tvUserQueries(), root);
            // A left click shows no parameter columns, as for a query, not for the Parameters
            // setting.
            QCOMPARE(w.lvUserQueries()->columnCount(), 0);
            QVERIFY(boxes().isEmpty());
        });
    }

    void theToolbarRunsTheChosenReport() {
        g_oDatabase.Execute(QStringLiteral(
            "UPDATE tblUserQueries SET ExcelTemplate = '', ExcelSheetName = '', ExcelMacros = NULL "
            "WHERE QueryID = 2"));
        g_oDatabase.Execute(
            QStringLiteral("UPDATE tblExportableResults SET Description = 'All' WHERE OutputID = 2"));
        withAssistant([&](frmExportAssistant& w) {
            QAction* xl = w.findChild<QAction*>(QStringLiteral("xl"));
            QCOMPARE(xl->toolTip(), QStringLiteral("Run selected report (export results to Excel)"));
            // Nothing chosen, the database or "Output Report": refused.
            for (QTreeWidgetItem* node :
                 {static_cast<QTreeWidgetItem*>(nullptr), w.tvReports()->topLevelItem(0),
                  findNode(w.tvReports(), QStringLiteral("Output Report"))}) {
                // The list this loop walks casts its null to QTreeWidgetItem*, so all three
                // elements share one type, which the braced initializer_list needs for deduction.
                MessageService::clear();
                // setCurrentItem(nullptr) leaves no current item, the "nothing chosen" case.
                w.tvReports()->setCurrentItem(node);
                xl->trigger();
                // Each refusal shows exactly one box, holding the refusal text.
                QCOMPARE(boxes(), QStringList{frmExportAssistant::refusalText()});
                QCOMPARE(MessageService::lastShown().title, QStringLiteral("Excel Export Assistant"));
                QCOMPARE(MessageService::lastShown().style, int(vb::Information));
            }
            // A report named "Output Report" is a report.
            MessageService::clear();
            const QString output = box->path(QStringLiteral("Output Report.xls"));
            // Queued as the next text the message service hands back, so the run's output goes
            // into the sandbox.
            MessageService::queueText(output);
            w.tvReports()->setCurrentItem(reportNode(w, 2));
            xl->trigger();
            QCOMPARE(boxes(), QStringList());
            QCOMPARE(w.statusText(), QStringLiteral("Status: Complete!"));
            // The fake application recorded a save to that path.
            QVERIFY(office->savedFile(output));
            // The window stays open after a run.
            QVERIFY(w.isVisible());
        });
    }

    void theTableContentsSortByTheirCaption() {
        withAssistant([&](frmExportAssistant& w) {
            QTreeWidgetItem* tables = findNode(w.tvTopLevelTables(), QStringLiteral("Top Level Tables"));
            tables->setExpanded(true);
            QTreeWidgetItem* numbers = findNode(w.tvTopLevelTables(), QStringLiteral("tblNumbers"));
            click(w.tvTopLevelTables(), numbers);
            QCOMPARE(w.title(QStringLiteral("lblTitleTopTables_1")), QStringLiteral("Contents - tblNumbers"));
            TableContentsModel* contents = w.tableContents();
            // tblNumbers holds 2500 rows.
            QCOMPARE(contents->totalRows(), 2500L);
            numbers->setExpanded(true);
            // Expanding the table's node gives it four children.
            QCOMPARE(numbers->childCount(), 4);

            QHeaderView* header = w.lvTopLevelTables()->header();
            // Clicks 5 pixels inside a section's left edge, at half the header's height, so the
            // click hits that column whatever its width.
            auto clickColumn = [&](int column) {
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
            };
            clickColumn(1); // "Week": numbers come largest first
            // The first click on Week sorts descending, so 6 comes first; the second click
            // reverses the order to 0.
            QCOMPARE(contents->text(0, 1), QStringLiteral("6"));
            clickColumn(1);
            QCOMPARE(contents->text(0, 1), QStringLiteral("0"));
            clickColumn(2); // "Name": texts from A
            // Ascending by Name leaves b999 on the last of the 2500 rows; the second click
            // reverses the order, putting it first.
            QCOMPARE(contents->text(2499, 2), QStringLiteral("b999"));
            clickColumn(2);
            QCOMPARE(contents->text(0, 2), QStringLiteral("b999"));
            // The handler counts columns from 1: 4 sorts another column, then 3 is Name, view
            // column 2.
            w.lvTopLevelTables_ColumnClick(4);
            w.lvTopLevelTables_ColumnClick(3); // back to "Name": a column clicked anew starts afresh
            // Sorted afresh, ascending, an empty name comes first.
            QCOMPARE(contents->text(0, 2), QString());
            QVERIFY(boxes().isEmpty());
            // The list is read only, and its rows come as the view needs them (a block or two: the
            // view lays itself out anew after a sort, while the sort's end lets the windows catch up).
            QVERIFY(contents->rowCount() >= int(TableContentsModel::kBlock));
            // The model holds fewer rows than the table, so the rows are fetched in blocks as the
            // view asks.
            QVERIFY(contents->rowCount() < contents->totalRows());
            // No cell carries the editable flag.
            QVERIFY(!(contents->flags(contents->index(0, 0)) & Qt::ItemIsEditable));
        });
    }

    // A click on a column header of a long table while another program saves every few
    // milliseconds, each save waiting for the file as a window's does: none of its saves is
    // refused, they get in while the table is being sorted, the window paints meanwhile and says it
    // is sorting, and the sorted list is row for row that of an ORDER BY (the text, letter case
    // aside, then the table's order).
    void aSortLetsAnotherProgramSaveAndSaysSo() {
        // N, as INTEGER PRIMARY KEY, is the rowid, so the table's order is 1 to 60000.
        g_oDatabase.Execute(QStringLiteral("CREATE TABLE tblMany (N INTEGER PRIMARY KEY, Name TEXT)"));
        // For n % 4 = 3 no WHEN matches, so CASE yields NULL, and NULL || anything is NULL. A
        // quarter of the names are therefore NULL, and the rest differ partly by case only (n = 5
        // gives 'B5', n = 4 gives 'b4').
        g_oDatabase.Execute(QStringLiteral(
            "INSERT INTO tblMany WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < "
            "60000) SELECT n, CASE n % 4 WHEN 0 THEN 'b' WHEN 1 THEN 'B' WHEN 2 THEN 'a' END || (n % 50) "
            "FROM c"));
        // At most 32 keys per piece, so sorting 60000 rows takes many pieces and leaves room for
        // saves and painting between them.
        dao::PieceSort::setMostKeysPerPiece(32);
        // The guard puts 0 back when the test function returns, even after a failed check.
        const auto unset = qScopeGuard([] { dao::PieceSort::setMostKeysPerPiece(0); });
        withAssistant([&](frmExportAssistant& w) {
            findNode(w.tvTopLevelTables(), QStringLiteral("Top Level Tables"))->setExpanded(true);
            click(w.tvTopLevelTables(), findNode(w.tvTopLevelTables(), QStringLiteral("tblMany")));
            TableContentsModel* contents = w.tableContents();
            QCOMPARE(contents->totalRows(), 60000L);
            // The status before the sort, to show that it comes back afterwards.
            const QString before = w.statusText();

            // While the click is handled: what the status bar says, and the saves committed (the
            // file's data version as another connection sees it).
            QHeaderView* header = w.lvTopLevelTables()->header();
            // The UPDATE is the other program's save, run beside the click. The first lambda
            // samples the status text, and the second gives the click whose handling holds the
            // sort.
            const testsupport::BesideSaves beside = testsupport::besideSaves(
                path, QStringLiteral("UPDATE tblNumbers SET Name = hex(randomblob(8)) WHERE N = 1"),
                [&w] { return w.statusText(); },
                [&] {
                    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
                });
            // told() puts the recorded saves and statuses into the failure message.
            QVERIFY2(beside.saves.refused == 0, qPrintable(beside.told()));
            QVERIFY2(beside.saves.saved > 0, qPrintable(beside.told()));
            QVERIFY2(beside.said.contains(QStringLiteral("Sorting records...")),
                     qPrintable(QStringLiteral("%1 looks while sorting").arg(beside.said.size())));
            // At least two data versions seen while the click was handled means saves were
            // committed during it.
            QVERIFY2(beside.versions >= 2, qPrintable(beside.told()));
            // The status returns to what it said before the sort.
            QCOMPARE(w.statusText(), before);
            std::vector<qint64> expected;
            // The reference order: NOCASE folds letter case, SQLite puts NULL first in ascending
            // order, and N breaks ties.
            g_oDatabase.ForEachRow(
                QStringLiteral("SELECT N FROM tblMany ORDER BY CAST(Name AS TEXT) COLLATE NOCASE, N"), {},
                [&expected](const dao::RowReader& r) {
                    // Returning true goes on to the next row.
                    expected.push_back(r.integer(0));
                    return true;
                });
            QCOMPARE(contents->totalRows(), long(expected.size()));
            // Compares N row for row; the first mismatch fails with its row number.
            for (long p = 0; p < long(expected.size()); ++p)
                if (contents->value(p, 0).toLongLong() != expected[size_t(p)])
                    QFAIL(qPrintable(QStringLiteral("row %1").arg(p)));
        });
    }

    // What the user clicks on the table's rows while they are being sorted (a real click on a
    // header beside another program's saves) is dropped, as in the data explorer: it was meant for
    // the rows as they stood. A click on a row shows File Exit; one given during the sort leaves
    // it hidden, and one given after the sort shows it.
    void aClickGivenDuringASortIsDropped() {
        // The 20,000-row table.
        makeManyRows();
        dao::PieceSort::setMostKeysPerPiece(32);
        const auto unset = qScopeGuard([] { dao::PieceSort::setMostKeysPerPiece(0); });
        withAssistant([&](frmExportAssistant& w) {
            showManyRows(w);
            // A failure inside showManyRows returned only from that helper, so the steps stop
            // here.
            if (QTest::currentTestFailed()) return;
            click(w.tvReports(), findNode(w.tvReports(), QStringLiteral("Output Report"))); // hides File Exit
            QVERIFY(!w.menuItem(QStringLiteral("mnuFileExit"))->isVisible());
            QTreeView* list = w.lvTopLevelTables();
            // The centre of a row's first cell in viewport coordinates, computed at click time.
            auto rowAt = [&](int row) { return list->visualRect(w.tableContents()->index(row, 0)).center(); };

            bool given = false;
            // The 1 ms timer fires while the sort lets events through, and gives one click on row
            // 1 as soon as the status reads "Sorting records...".
            QTimer during;
            during.setInterval(1);
            connect(&during, &QTimer::timeout, this, [&] {
                // given limits the timer to a single click.
                if (given || w.statusText() != QLatin1String("Sorting records...")) return;
                given = true;
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowAt(1));
            });
            during.start();
            QHeaderView* header = list->header();
            const testsupport::BesideSaves beside = testsupport::besideSaves(
                path, QStringLiteral("UPDATE tblNumbers SET Name = hex(randomblob(8)) WHERE N = 1"),
                [&w] { return w.statusText(); },
                [&] {
                    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
                },
                200);
            // The timer stops once the header click's handling has returned.
            during.stop();
            QVERIFY(given);
            QCOMPARE(beside.saves.refused, 0);
            // After the ascending sort, 'a0' (from n = 50, 100, …) is first, showing the sort ran
            // to its end.
            QCOMPARE(w.tableContents()->value(0, 1).toString(), QStringLiteral("a0"));
            // The row click given during the sort reached nothing: File Exit stays hidden and no
            // row is selected.
            QVERIFY(!w.menuItem(QStringLiteral("mnuFileExit"))->isVisible());
            QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
            // The window goes on taking what the user gives once the sort is over.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowAt(1));
            QVERIFY(w.menuItem(QStringLiteral("mnuFileExit"))->isVisible());
        });
    }

    // The user closes the assistant by the window system's close (its close box, Alt+F4) while a long
    // table is being sorted: the window stays until the sort has ended, and closes then.
    void aCloseDuringASortWaitsForItsEnd() {
        makeManyRows();
        dao::PieceSort::setMostKeysPerPiece(32);
        const auto unset = qScopeGuard([] { dao::PieceSort::setMostKeysPerPiece(0); });
        withAssistant([&](frmExportAssistant& w) {
            showManyRows(w);
            if (QTest::currentTestFailed()) return;

            // closed records that the close was given; stayed records whether the window was still
            // visible right after it.
            bool closed = false, stayed = false;
            QTimer during;
            during.setInterval(1);
            connect(&during, &QTimer::timeout, this, [&] {
                if (closed || w.statusText() != QLatin1String("Sorting records...")) return;
                closed = true;
                // windowHandle()->close() takes the window system's close path, as the close box
                // or Alt+F4 do, not QWidget::close.
                w.windowHandle()->close();
                // Read at once, while the sort is still running.
                stayed = w.isVisible();
            });
            during.start();
            QHeaderView* header = w.lvTopLevelTables()->header();
            // Returns only once the sort has ended, since the sort runs inside the click's
            // handling.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
            during.stop();
            QVERIFY(closed);
            QVERIFY2(stayed, "the window closed under the sort");
            // Hidden now: the held-back close was carried out after the sort.
            QVERIFY(!w.isVisible());
            // The sort completed before the window closed.
            QCOMPARE(w.tableContents()->value(0, 1).toString(), QStringLiteral("a0"));
        });
    }

    // Every table the tables tree lists shows its rows with their cells when clicked: also a table
    // made WITHOUT ROWID (in the order of its primary key), one whose column is named rowid, and the
    // tables a full-text index keeps for itself (two of them are WITHOUT ROWID).
    void everyListedTableShowsItsRows() {
        // A WITHOUT ROWID table with a two-column key, filled out of key order (b 2008, a 2009, a
        // 2007); a table whose column is named rowid; and an FTS5 table, which creates its own
        // shadow tables such as _idx and _config.
        for (const char* sql :
             {"CREATE TABLE tblCodes (Code TEXT NOT NULL, Year INTEGER NOT NULL, Note TEXT, "
              "PRIMARY KEY (Code, Year)) WITHOUT ROWID",
              "INSERT INTO tblCodes VALUES ('b', 2008, 'second'), ('a', 2009, NULL), ('a', 2007, 'first')",
              "CREATE TABLE tblRenamed (rowid TEXT PRIMARY KEY, Name TEXT)",
              "INSERT INTO tblRenamed VALUES ('x', 'one'), ('y', 'two')",
              "CREATE VIRTUAL TABLE tblNotesSearch USING fts5(Body)",
              "INSERT INTO tblNotesSearch (Body) VALUES ('net checked twice'), ('high water')"})
            g_oDatabase.Execute(QString::fromLatin1(sql));
        withAssistant([&](frmExportAssistant& w) {
            QTreeWidget* tree = w.tvTopLevelTables();
            QTreeWidgetItem* tables = findNode(tree, QStringLiteral("Top Level Tables"));
            click(tree, tables);
            // Right arrow expands the current node of a tree view.
            QTest::keyClick(tree, Qt::Key_Right); // opens the node
            QVERIFY(tables->isExpanded());
            QStringList shown;
            for (int i = 0; i < tables->childCount(); ++i)
                shown << tables->child(i)->text(0);
            // Each of these must appear among the listed tables.
            for (const char* table :
                 {"tblCodes", "tblRenamed", "tblNotesSearch_idx", "tblNotesSearch_config"})
                QVERIFY2(shown.contains(QLatin1String(table)), qPrintable(table));
            TableContentsModel* contents = w.tableContents();
            // For each listed table, the rows read straight from the database are compared with
            // those the contents model shows.
            for (const QString& table : shown) {
                QStringList stored;
                // The name is quoted so that it is read as an identifier.
                g_oDatabase.ForEachRow(QStringLiteral("SELECT * FROM \"%1\"").arg(table), {},
                                       [&stored](const dao::RowReader& r) {
                                           QStringList cells;
                                           // The same displayText as the model uses, so NULLs and
                                           // numbers read alike on both sides.
                                           for (int c = 0; c < r.columnCount(); ++c)
                                               cells << TableContentsModel::displayText(r.value(c));
                                           stored << cells.join(QLatin1Char('|'));
                                           return true;
                                       });
                click(tree, findNode(tree, table));
                QVERIFY2(boxes().isEmpty(), qPrintable(table + QStringLiteral(": ") + boxes().value(0)));
                // The model now holds the clicked table.
                QCOMPARE(contents->table(), table);
                QStringList listed;
                // Every row, by index up to the total, not only those already fetched.
                for (long row = 0; row < contents->totalRows(); ++row) {
                    QStringList cells;
                    for (int c = 0; c < contents->columnCount(); ++c)
                        cells << contents->text(row, c);
                    listed << cells.join(QLatin1Char('|'));
                }
                // tblCodes lists in the order of its primary key, code then year.
                if (table == QLatin1String("tblCodes"))
                    QCOMPARE(listed, QStringList({"a|2007|first", "a|2009|", "b|2008|second"}));
                // Both are sorted so that tables without a fixed order compare by content only.
                stored.sort();
                listed.sort();
                QCOMPARE(listed, stored);
            }
            // Sorted by a column, a table without rowids keeps its rows whole.
            click(tree, findNode(tree, QStringLiteral("tblCodes")));
            QHeaderView* header = w.lvTopLevelTables()->header();
            // Clicks the Note column, view column 2.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
            QStringList sorted;
            for (long row = 0; row < contents->totalRows(); ++row)
                sorted << contents->text(row, 0) + QLatin1Char('|') + contents->text(row, 1) +
                              QLatin1Char('|') + contents->text(row, 2);
            // The NULL note comes first, then "first" and "second", and each row keeps its code
            // and year.
            QCOMPARE(sorted, QStringList({"a|2009|", "a|2007|first", "b|2008|second"}));
            QVERIFY(boxes().isEmpty());
        });
    }

    void optionsAndHelp() {
        withAssistant([&](frmExportAssistant& w) {
            QAction* autoFit = w.menuItem(QStringLiteral("mnuOptionsAutoFitExcelColumns"));
            QVERIFY(autoFit->isChecked());
            // Triggering the checkable action turns the option off in the link the exporter reads.
            autoFit->trigger();
            QVERIFY(!ExportAssistantLink::instance().autoFitExcelColumns());
            // The click handler called directly turns it back on.
            w.mnuOptionsAutoFitExcelColumns_Click();
            QVERIFY(ExportAssistantLink::instance().autoFitExcelColumns());
            // Off again before closing, so the next opening shows whether it is checked anew.
            autoFit->trigger();
            // setStatusText replaces the whole status text.
            w.setStatusText(QStringLiteral("Status: Working.  Please wait..."));
            QCOMPARE(w.statusText(), QStringLiteral("Status: Working.  Please wait..."));

            // What's This shows the tutorial as an information box.
            w.menuItem(QStringLiteral("mnuHelpWhatsThis"))->trigger();
            const MessageService::Shown help = MessageService::lastShown();
            QCOMPARE(help.title, QStringLiteral("Tabulo - Export Assistant"));
            QCOMPARE(help.style, int(vb::Information));
            // The prompt's lines are split at CRLF.
            const QStringList lines = help.prompt.split(QStringLiteral("\r\n"));
            // Eleven lines, with empty entries 1, 4 and 7 between the sections, and entry 9
            // indented by a tab.
            QCOMPARE(lines.size(), 11);
            QCOMPARE(lines[0],
                     QStringLiteral(
                         "Quick Tutorial: ''How to use Tabulo Export Assistant's multi-pane interface''"));
            QVERIFY(lines[1].isEmpty() && lines[4].isEmpty() && lines[7].isEmpty());
            QVERIFY(lines[9].startsWith(QStringLiteral("\t>>> Use this pane")));

            // Escape does not close the assistant (closing it ends Tabulo).
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(w.isVisible());
        });
        // Checked again at the next opening.
        withAssistant([&](frmExportAssistant& w) { QVERIFY(w.autoFitExcelColumns()); }, false);
    }
};

int main(int argc, char** argv) {
    // When runChildMode returns a value of zero or more, main returns it without building the
    // application or running any test.
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    // QApplication rather than QCoreApplication, since the tests show widgets.
    QApplication app(argc, argv);
    TestExportAssistantWindow t;
    // qExec runs each private slot as a test, with init before and cleanup after each one.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_export_assistant_window.moc"
