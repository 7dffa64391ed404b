// The explorer window: the tree, table and topic listings with their titles and status texts, the
// filter box and the filter command, sorting, opening a listed record in its data-entry window, the
// one-explorer rule, the filter dialog, placement, and pictures of two listings.

#include "CExplorer.h"
#include "ExplorerLink.h"
#include "ExplorerListModel.h"
#include "ExplorerTestKit.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "MInterfaceSystem.h"
#include "ModalDriver.h"
#include "RecordVerdicts.h"
#include "ReportListView.h"
#include "RowidSpans.h"
#include "TopicQueries.h"
#include "WindowHooks.h"
#include "basFindItem.h"
#include "dao/reads/PieceSort.h"
#include "frmCatchSurveys2002.h"
#include "frmExplorer.h"
#include "frmSimpleFind.h"
#include "system/SettingsStore.h"
#include "ui_frmSimpleFind.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <malloc.h>

using namespace explorer_test;

// The explorer's filter set to a paper sheet pattern, every other condition wide open, and ticked
// without a listing of its own: the next click on a topic lists it filtered.
void filterOnlyBySheet(frmExplorer& window, const QString& paperSheet) {
    CExplorer& explorer = *window.explorer();
    explorer.setFilter_PaperSheetID(paperSheet);
    explorer.setFilter_MarkedPossibleErrors(QStringLiteral("False"));
    explorer.setFilter_DateStart(QStringLiteral("01-01-1901"));
    explorer.setFilter_DateEnd(QStringLiteral("31-12-2099"));
    explorer.setFilter_MinCatch(QStringLiteral("0"));
    explorer.setFilter_ManagementUnitIDsInClause(QStringLiteral("In(1,2)"));
    explorer.setFilter_GearTypesIDInClause(QStringLiteral("In(3,4)"));
    explorer.setFilter_PrimaryObserversInClause(QStringLiteral("In(7,9)"));
    auto* filtered = window.findChild<QCheckBox*>(QStringLiteral("chkUseFilter"));
    filtered->blockSignals(true);
    filtered->setChecked(true);
    filtered->blockSignals(false);
    filtered->setEnabled(true);
}

// A data-entry window as the explorer sees one: it only has to answer to the two property names.
class FakeEntryWindow : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool IsFindAndEdit MEMBER isFindAndEdit)
    Q_PROPERTY(QString RecordKey MEMBER recordKey)
public:
    using QDialog::QDialog;
    bool isFindAndEdit = false;
    QString recordKey;
};

class TestExplorerGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<frmExplorer> form;
    QString path;

    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QTreeWidget* tree() { return child<QTreeWidget>("tvTreeView"); }
    ReportListView* list() { return child<ReportListView>("lvListView"); }
    QCheckBox* useFilter() { return child<QCheckBox>("chkUseFilter"); }
    ExplorerListModel& model() { return *form->listModel(); }
    QString listTitle() { return child<QLabel>("lblTitle_1")->text(); }
    QTreeWidgetItem* node(const QString& key) { return CExplorer::findNode(tree(), key); }

    void openExplorer(const QString& topic = QString()) {
        form = std::make_unique<frmExplorer>();
        form->setLoadTopicIs(topic);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // A click on a node.
    void select(const QString& key) {
        QTreeWidgetItem* n = node(key);
        QVERIFY2(n, qPrintable(key));
        tree()->setCurrentItem(n);
        form->tvTreeView_NodeClick(n);
    }
    void clickRow(int row) {
        list()->setCurrentIndex(model().index(row, 0));
        form->lvListView_ItemClick(row);
    }
    // Right-click on the list, choosing the popup item with this caption; the captions shown come back.
    QStringList popup(const QString& choose) {
        QStringList shown;
        frmExplorer::setPopupRunner([&](QMenu& menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (a->text() == choose) chosen = a;
            }
            return chosen;
        });
        form->lvListView_MouseDown(2);
        form->lvListView_Click();
        frmExplorer::setPopupRunner(nullptr);
        return shown;
    }
    // The window the explorer opens: a fake one that runs `work` while it is "open".
    void registerFake(const QString& window, FakeEntryWindow** seen, const std::function<void()>& work = {}) {
        windowHooks().dataEntryWindows.insert(
            window, [](QWidget* parent) -> QDialog* { return new FakeEntryWindow(parent); });
        ModalDriver<QDialog>::set([seen, work](QDialog& d) {
            *seen = qobject_cast<FakeEntryWindow*>(&d);
            if (*seen) {
                // Copied out: the window is gone when the explorer's command ends.
                static FakeEntryWindow copy;
                copy.isFindAndEdit = (*seen)->isFindAndEdit;
                copy.recordKey = (*seen)->recordKey;
                *seen = &copy;
            }
            if (work) work();
        });
    }
    void exec(const QString& sql) { g_oDatabase.Execute(sql); }
    // A long gear-count topic: this many flights of one gear-count row each, their times scrambled
    // against the order they are stored in.
    void addFlights(int flights) {
        exec(QStringLiteral(
                 "INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "SELECT 1, datetime('2001-01-01', '+' || ((i * 7919) % %1) || ' minutes'), 9 FROM n")
                 .arg(flights));
        exec(QStringLiteral(
            "INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, "
            "GearTypeID, GearActivityID, GearCount, ObservationModeID) SELECT ManagementUnitID, "
            "TimeMUEntered, PrimaryObserverID, 3, 1, rowid % 7, 1 FROM tblGearCount_Flight "
            "WHERE ManagementUnitID = 1"));
    }
    // A click beside another program that saves every 5 ms, with what the status bar said meanwhile.
    testsupport::BesideSaves besideSaves(const std::function<void()>& click, int everyMs = 5) {
        return testsupport::besideSaves(
            path,
            QStringLiteral("UPDATE tblManagementUnitDescriptions SET Description = hex(randomblob(8)) WHERE "
                           "ManagementUnitID = 1"),
            [this] { return form->statusText(); }, click, everyMs);
    }
    // The user clicks a node of the tree.
    void clickNode(const QString& key) {
        QTreeWidgetItem* n = node(key);
        tree()->scrollToItem(n);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(n).center());
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        path = openSurvey(*box);
    }
    void cleanup() {
        ModalDriver<QDialog>::reset();
        ModalDriver<frmSimpleFind>::reset();
        ModalDriver<frmExplorer>::reset();
        frmExplorer::setPopupRunner(nullptr);
        windowHooks().dataEntryWindows.clear();
        form.reset();
        basFindItem::Unload();
        closeSurvey();
        box.reset();
    }

    void treeComesFromTheContentTable() {
        openExplorer();
        QCOMPARE(form->windowTitle(), QStringLiteral("Vostra Data Explorer"));
        QCOMPARE(tree()->topLevelItemCount(), 2);
        QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("Survey database tables"));
        QTreeWidgetItem* survey = node("Survey_Data");
        QVERIFY(survey->isExpanded());
        QStringList topics;
        for (int i = 0; i < survey->childCount(); ++i)
            topics << CExplorer::nodeKey(survey->child(i));
        QCOMPARE(topics, QStringList({"frmCatchSurveys2002", "frmEffortProfiles2002", "frmGearCounts2002",
                                      "frmAreaOpenings2002"}));
        QCOMPARE(child<QLabel>("lblTitle_0")->text(), path);
        QCOMPARE(node("Vostra_Database")->childCount(), 0); // until it is first clicked
    }

    void tableAndFieldNodes() {
        openExplorer();
        select("Vostra_Database");
        QVERIFY(node("tblSpecies"));
        QCOMPARE(form->statusText(), QStringLiteral("No records available"));
        QCOMPARE(model().columnCount(), 0);
        QVERIFY(!useFilter()->isEnabled());

        select("tblSpecies");
        QCOMPARE(node("tblSpecies")->childCount(), 3);
        QCOMPARE(listTitle(), QStringLiteral("Contents of - tblSpecies (Read Only)"));
        QCOMPARE(form->statusText(),
                 QStringLiteral("3 record(s) currently in database for the selected table"));
        QCOMPARE(captions(model()), QStringList({"Record Num", "SpeciesID", "Name", "Description"}));
        QVERIFY(!useFilter()->isEnabled());
        form->tvTreeView_NodeClick(node("tblSpecies")); // listed again, no second set of fields
        QCOMPARE(node("tblSpecies")->childCount(), 3);

        for (const char* key : {"tblSpecies_Name", "Survey_Data"}) {
            select(key);
            QCOMPARE(form->statusText(), QStringLiteral("No records available"));
            QCOMPARE(model().totalRows(), 0L);
            QCOMPARE(listTitle(), QString());
        }
    }

    void screenshotOfATableListing() {
        openExplorer();
        form->resize(900, 480);
        form->SizeControls(250 * 15);
        select("Vostra_Database");
        select("tblCatchSurveys_Episode");
        QCOMPARE(model().totalRows(), 5L);
        QApplication::processEvents();
        QVERIFY(form->grab().save(QStringLiteral(VOSTRA_BUILD_DIR "/screenshot-explorer-table.png")));
    }

    void loadTopicIsListsThatTopic() {
        openExplorer(QStringLiteral("frmGearCounts2002"));
        QCOMPARE(CExplorer::nodeKey(tree()->currentItem()), QStringLiteral("frmGearCounts2002"));
        QCOMPARE(form->LoadTopicIs(), QString());
        QCOMPARE(listTitle(), QStringLiteral("Contents of - ''Total gear counts'' without use of a filter"));
        QCOMPARE(form->statusText(), QStringLiteral("3 record(s) displayed without use of a filter"));
        QVERIFY(useFilter()->isEnabled());
        QVERIFY(!useFilter()->isChecked());
        QCOMPARE(model().data(model().index(0, 0), ExplorerListModel::ItemKeyRole).toString(),
                 QStringLiteral("12|03-Jul-2006 09:05|7|Set net|Active"));
    }

    void tickingTheBoxWithoutAFilterAsksOnce_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << int(vb::No);
        QTest::newRow("Yes opens the filter dialog") << int(vb::Yes);
    }
    void tickingTheBoxWithoutAFilterAsksOnce() {
        QFETCH(int, answer);
        openExplorer(QStringLiteral("frmCatchSurveys2002"));
        int dialogs = 0;
        ModalDriver<frmSimpleFind>::set([&dialogs](frmSimpleFind& d) {
            ++dialogs;
            d.cmdClose_Click();
        });
        MessageService::clear();
        MessageService::queueAnswer(answer);
        useFilter()->setChecked(true);
        QVERIFY(!useFilter()->isChecked());
        QCOMPARE(boxes(),
                 QStringList({"No records exist for the current filter - displaying all records.\r\n\r\n"
                              "Would you like to define a valid filter now?"}));
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Explorer"));
        QCOMPARE(dialogs, answer == vb::Yes ? 1 : 0);
        QCOMPARE(model().totalRows(), 5L);
        QCOMPARE(listTitle(), QStringLiteral("Contents of - ''Catch interviews'' without use of a filter"));
        QCOMPARE(form->statusText(), QStringLiteral("5 record(s) displayed without use of a filter"));
        QVERIFY(!form->explorer()->Cancel_Filter());
    }

    void findNowListsTheTopicFiltered() {
        openExplorer(QStringLiteral("frmCatchSurveys2002"));
        form->resize(900, 480);
        form->SizeControls(200 * 15);
        ModalDriver<frmSimpleFind>::set([](frmSimpleFind& d) {
            d.ui()->txtPaperSheetID->setText(QStringLiteral("O'Hara 50%_"));
            d.ui()->chkAllLOCATIONS->setChecked(true);
            d.ui()->chkAllGearTypes->setChecked(true);
            d.ui()->chkAllObservers->setChecked(true);
            d.cmdFind_Click();
        });
        form->mnuEditFind_Click();
        QCOMPARE(form->explorer()->Filter_PaperSheetID(), QStringLiteral("*O'Hara 50%_*"));
        QCOMPARE(form->explorer()->Filter_DateEnd(), QStringLiteral("31-Dec-2099 00:00"));
        QVERIFY(useFilter()->isChecked());
        QCOMPARE(columnTexts(model(), 1), QStringList({"O'Hara 50%_x"}));
        QCOMPARE(listTitle(),
                 QStringLiteral("Contents of - ''Catch interviews'' applying user defined filter"));
        QCOMPARE(form->statusText(), QStringLiteral("1 record(s) displayed using current filter criteria"));
        QVERIFY(boxes().isEmpty());
        QApplication::processEvents();
        QVERIFY(form->grab().save(QStringLiteral(VOSTRA_BUILD_DIR "/screenshot-explorer-filtered.png")));

        // Refresh lists with the filter again; Close in the dialog drops it and asks.
        form->mnuViewRefresh_Click();
        QCOMPARE(model().totalRows(), 1L);
        ModalDriver<frmSimpleFind>::set([](frmSimpleFind& d) { d.cmdClose_Click(); });
        MessageService::queueAnswer(vb::No);
        form->mnuEditFind_Click();
        QVERIFY(!useFilter()->isChecked());
        QCOMPARE(model().totalRows(), 5L);
        QCOMPARE(boxes().size(), 1);
    }

    void aFilterThatFindsNothingIsDropped() {
        openExplorer(QStringLiteral("frmGearCounts2002"));
        ModalDriver<frmSimpleFind>::set([](frmSimpleFind& d) {
            d.ui()->txtQUANTITY->setText(QStringLiteral("100"));
            d.cmdSelectAll_Click();
            d.cmdFind_Click();
        });
        MessageService::queueAnswer(vb::No);
        form->mnuEditFind_Click();
        QVERIFY(!useFilter()->isChecked());
        QCOMPARE(model().totalRows(), 3L);
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(form->statusText(), QStringLiteral("3 record(s) displayed without use of a filter"));
    }

    void findFilterNeedsASurveyTopic() {
        openExplorer();
        select("Vostra_Database");
        int dialogs = 0;
        ModalDriver<frmSimpleFind>::set([&dialogs](frmSimpleFind&) { ++dialogs; });
        form->mnuEditFind_Click();
        QCOMPARE(
            boxes(),
            QStringList({"Please select one of the Survey_Data items to provide context for the filter"}));
        QCOMPARE(MessageService::lastShown().style, int(vb::Information | vb::OKOnly));
        QCOMPARE(dialogs, 0);
    }

    void columnClicksSortByTheColumnsKind() {
        openExplorer(QStringLiteral("frmCatchSurveys2002"));
        auto first = [this](int column) { return model().text(0, column); };
        // A click on the header itself.
        QHeaderView* header = list()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(6) + 5, header->height() / 2));
        QCOMPARE(first(6), QStringLiteral("01-07-2008 13:25:00")); // dates: latest first
        form->lvListView_ColumnClick(7);
        QCOMPARE(first(6), QStringLiteral("25-06-2008 14:30:00"));
        form->lvListView_ColumnClick(9);
        QCOMPARE(first(8), QStringLiteral("Chinook")); // text: A to Z first
        form->lvListView_ColumnClick(9);
        QCOMPARE(first(8), QStringLiteral("Sockeye"));
        QCOMPARE(form->sortColumn(), 9);
        QVERIFY(form->sortOrder());
        // Refresh lists afresh and sorts the same way again.
        form->mnuViewRefresh_Click();
        QCOMPARE(first(8), QStringLiteral("Sockeye"));
        QCOMPARE(first(0), QStringLiteral("2"));
        QCOMPARE(form->sortColumn(), 9);
        QVERIFY(form->sortOrder());
    }

    // A click on a column header of a long topic while another program saves every few
    // milliseconds, each save waiting for the file as a window's does: none of its saves is
    // refused, they get in while the list is being sorted, the window paints meanwhile and says it
    // is sorting, and the sorted list is row for row that of an ORDER BY (the species, letter case
    // aside, then the topic's own order).
    void aSortLetsAnotherProgramSaveAndSaysSo() {
        addInterviews(20000);
        dao::PieceSort::setMostKeysPerPiece(32);
        const auto unset = qScopeGuard([] { dao::PieceSort::setMostKeysPerPiece(0); });
        openExplorer();
        MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
        clickNode(QStringLiteral("frmCatchSurveys2002"));
        QTRY_VERIFY_WITH_TIMEOUT(model().isComplete(), 60000);
        const long rows = model().totalRows();
        QVERIFY(rows > 40000);
        const QString displayed =
            QString::number(rows) + QStringLiteral(" record(s) displayed without use of a filter");
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), displayed, kStateWaitMs);

        QHeaderView* header = list()->header();
        const int species = 8; // "Species", a text column: A to Z
        QCOMPARE(model().caption(species), QStringLiteral("Species"));
        const qsizetype boxesBefore = boxes().size();
        // While the click is handled: what the status bar says, and the saves committed (the
        // file's data version as another connection sees it).
        const testsupport::BesideSaves beside = besideSaves([&] {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(species) + 5, header->height() / 2));
        });
        // A sort that failed says so in a box: its text tells why.
        QVERIFY2(boxes().size() == boxesBefore,
                 qPrintable(QStringLiteral("boxes shown by the sort: ") +
                            boxes().mid(boxesBefore).join(QStringLiteral(" | "))));
        QCOMPARE(beside.saves.refused, 0);
        QVERIFY(beside.saves.saved > 0);
        QVERIFY2(beside.said.contains(QStringLiteral("Sorting records...")),
                 qPrintable(QStringLiteral("%1 looks while sorting: %2")
                                .arg(beside.said.size())
                                .arg(QStringList(beside.said.mid(0, 3)).join(QStringLiteral("; ")))));
        QVERIFY2(beside.versions >= 2, qPrintable(QStringLiteral("%1 saves, %2 seen while sorting")
                                                      .arg(beside.saves.saved)
                                                      .arg(std::max(0, beside.versions - 1))));
        QCOMPARE(form->statusText(), displayed);
        QCOMPARE(form->sortColumn(), species + 1);

        const ListingQuery q = TopicQueries::listing(etCatchInterviews);
        const ListingQuery::Statement st =
            q.keys(QStringLiteral("CAST(tblSpecies.Name AS TEXT) COLLATE NOCASE"));
        std::vector<qint64> expected;
        g_oDatabase.ForEachRow(st.sql, st.params, [&expected](const dao::RowReader& r) {
            expected.push_back(r.integer(0));
            return true;
        });
        QCOMPARE(model().totalRows(), long(expected.size()));
        for (long p = 0; p < long(expected.size()); ++p)
            if (model().rowKeyAt(p) != expected[size_t(p)])
                QFAIL(qPrintable(QStringLiteral("row %1").arg(p)));
        QCOMPARE(model().text(0, species), QStringLiteral("Chinook"));
        QCOMPARE(model().text(rows - 1, species), QStringLiteral("Sockeye"));
    }

    // What the user clicks or types on the list while it is being sorted (a real click on a header
    // of a long topic, beside another program saving every few milliseconds) is dropped: it was
    // meant for the rows as they stood, and the sort moves them. The record chosen before the sort
    // stays the one chosen, whatever row the sort puts where the user clicked.
    void inputGivenDuringASortIsDropped_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("a double-click on the first row") << "double-click";
        QTest::newRow("a click on the second row") << "click";
        QTest::newRow("Down keys") << "keys";
    }
    void inputGivenDuringASortIsDropped() {
        QFETCH(QString, input);
        addInterviews(20000);
        dao::PieceSort::setMostKeysPerPiece(32);
        const auto unset = qScopeGuard([] { dao::PieceSort::setMostKeysPerPiece(0); });
        openExplorer();
        MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
        clickNode(QStringLiteral("frmCatchSurveys2002"));
        QTRY_VERIFY_WITH_TIMEOUT(model().isComplete(), 60000);
        auto rowAt = [this](int row) { return list()->visualRect(model().index(row, 1)).center(); };
        // The user chooses the fourth row (another interview than the first two rows').
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowAt(3));
        const QString chosen = form->FindEditModeKey();
        QCOMPARE(chosen, form->explorer()->ResolveFindEditModeKey(etCatchInterviews, 3, false));
        QVERIFY(chosen != form->explorer()->ResolveFindEditModeKey(etCatchInterviews, 0, false));
        QTRY_VERIFY_WITH_TIMEOUT(list()->hasFocus(), kStateWaitMs);

        // As soon as the window says it is sorting, the user's input, as the user gives it.
        bool given = false;
        QTimer during;
        during.setInterval(1);
        connect(&during, &QTimer::timeout, this, [&] {
            if (given || form->statusText() != QLatin1String("Sorting records...")) return;
            given = true;
            if (input == "double-click") {
                QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowAt(0));
                QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rowAt(0));
            } else if (input == "click") {
                QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowAt(1));
            } else {
                for (int i = 0; i < 3; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            }
        });
        during.start();
        QHeaderView* header = list()->header();
        const int catchColumn = 9;
        QCOMPARE(model().caption(catchColumn), QStringLiteral("Catch"));
        // (A colleague who saves as a user does, every 200 ms: one saving all the time is the
        // sort's own test.)
        const testsupport::BesideSaves beside = besideSaves(
            [&] {
                QTest::mouseClick(
                    header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(catchColumn) + 5, header->height() / 2));
            },
            200);
        during.stop();
        QVERIFY(given);
        QCOMPARE(beside.saves.refused, 0);
        QCOMPARE(form->sortColumn(), catchColumn + 1);
        QCOMPARE(form->FindEditModeKey(), chosen);
        for (const QModelIndex& row : list()->selectionModel()->selectedRows())
            QCOMPARE(form->explorer()->ResolveFindEditModeKey(etCatchInterviews, row.row(), false), chosen);
        // The window goes on taking what the user gives once the sort is over.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowAt(1));
        QCOMPARE(form->FindEditModeKey(),
                 form->explorer()->ResolveFindEditModeKey(etCatchInterviews, 1, false));
    }

    // The user closes the explorer by the window system's close (its close box, Alt+F4) while a long
    // topic is being sorted, or while its filter reads every record: the window stays until that
    // work has ended, and closes then, gone for good once the click that began the work is over.
    // Nothing the window's close unloads goes under the work.
    void aCloseDuringLongWorkWaitsForItsEnd_data() {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("paperSheet"); // the filter's
        QTest::newRow("a sort") << "sort" << QString();
        QTest::newRow("a filter's reading that keeps few") << "filter"
                                                           << "*-1234*";
        QTest::newRow("a filter's reading that keeps many") << "filter"
                                                            << "*-1*";
        QTest::newRow("Ctrl+End on a listing not read yet") << "end" << QString();
    }
    void aCloseDuringLongWorkWaitsForItsEnd() {
        QFETCH(QString, work);
        QFETCH(QString, paperSheet);
        addInterviews(20000);
        dao::PieceSort::setMostKeysPerPiece(32);
        RecordVerdicts::setMostRowsPerSpan(64);
        setMostRowidsPerSpan(64);
        const auto unset = qScopeGuard([] {
            dao::PieceSort::setMostKeysPerPiece(0);
            RecordVerdicts::setMostRowsPerSpan(0);
            setMostRowidsPerSpan(0);
        });
        // The explorer as the main window opens it: one that goes when closed.
        frmExplorer::ShowShared(false);
        QPointer<frmExplorer> shared = frmExplorer::shared();
        QVERIFY(shared && QTest::qWaitForWindowExposed(shared));
        QVERIFY(shared->testAttribute(Qt::WA_DeleteOnClose));
        auto* topics = shared->findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
        auto* rows = shared->findChild<ReportListView*>(QStringLiteral("lvListView"));
        const auto clickTopic = [&] {
            QTreeWidgetItem* n = CExplorer::findNode(topics, QStringLiteral("frmCatchSurveys2002"));
            topics->scrollToItem(n);
            QTest::mouseClick(topics->viewport(), Qt::LeftButton, {}, topics->visualItemRect(n).center());
        };
        const int species = 8;
        QRegularExpression saying(QStringLiteral("^Sorting records\\.\\.\\.$"));
        if (work == "sort") {
            MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
            clickTopic();
            QTRY_VERIFY_WITH_TIMEOUT(shared->listModel()->isComplete(), kStateWaitMs);
            QCOMPARE(shared->listModel()->caption(species), QStringLiteral("Species"));
        } else if (work == "end") {
            MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
            clickTopic();
            rows->setFocus();
            QCOMPARE(QApplication::focusWidget(), rows);
            QVERIFY(!shared->listModel()->isComplete());
            saying.setPattern(QStringLiteral("^Reading the last records\\.\\.\\.$"));
        } else {
            // A paper sheet that few interviews have: every interview is read before the list shows.
            filterOnlyBySheet(*shared, paperSheet);
            saying.setPattern(QStringLiteral("^\\d+% complete$"));
        }

        // As soon as the window says it is at the work, the window system's close.
        MessageService::clear();
        bool closed = false, stayed = false;
        QTimer during;
        during.setInterval(1);
        connect(&during, &QTimer::timeout, this, [&] {
            if (closed || !shared || !saying.match(shared->statusText()).hasMatch()) return;
            closed = true;
            shared->windowHandle()->close();
            stayed = shared && shared->isVisible();
        });
        during.start();
        if (work == "sort") {
            QHeaderView* header = rows->header();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(species) + 5, header->height() / 2));
        } else if (work == "end") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        } else {
            clickTopic();
        }
        during.stop();
        QVERIFY(closed);
        QVERIFY2(stayed, "the window closed under the work");
        // The work ended whole, then the window closed.
        QVERIFY(shared);
        QVERIFY(!shared->isVisible());
        if (work == "sort") {
            QCOMPARE(shared->sortColumn(), species + 1);
            QCOMPARE(shared->listModel()->text(0, species), QStringLiteral("Chinook"));
        }
        if (work == "end") QCOMPARE(rows->currentIndex().row(), int(shared->listModel()->totalRows()) - 1);
        // Nothing more is asked about a window the user closed (whether to list all of many rows).
        QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join(QStringLiteral(" | "))));
        QTRY_VERIFY_WITH_TIMEOUT(!shared, kStateWaitMs);
        QVERIFY(!MInterface::IsFormLoaded(QStringLiteral("frmExplorer")));
    }

    // A click on a topic whose filter asks for a paper sheet that few interviews have: every
    // interview is read before the list can be shown, while another program saves every few
    // milliseconds. The window says how far it has got and goes on painting meanwhile, none of the
    // other program's saves is refused and they get in meanwhile, and the list holds the rows that
    // plain SQL finds.
    void aFilterThatReadsEveryRecordSaysHowFarItHasGot() {
        addInterviews(20000);
        // Short spans: a file this small is read in many rounds, as one of millions is.
        RecordVerdicts::setMostRowsPerSpan(64);
        const auto unset = qScopeGuard([] { RecordVerdicts::setMostRowsPerSpan(0); });
        openExplorer();
        filterOnlyBySheet(*form, QStringLiteral("*-1234*"));

        testsupport::BesideSaves beside =
            besideSaves([&] { clickNode(QStringLiteral("frmCatchSurveys2002")); });
        QCOMPARE(beside.saves.refused, 0);
        QVERIFY(beside.saves.saved > 0);
        beside.said.removeDuplicates();
        QVERIFY2(
            beside.said.filter(QRegularExpression(QStringLiteral("^\\d+% complete$"))).size() >= 2,
            qPrintable(QStringLiteral("said while listing: %1").arg(beside.said.join(QStringLiteral("; ")))));
        QVERIFY2(beside.versions >= 2, qPrintable(QStringLiteral("%1 saves, %2 seen while listing")
                                                      .arg(beside.saves.saved)
                                                      .arg(std::max(0, beside.versions - 1))));
        const TopicQueries::Topic& t = *TopicQueries::topic(etCatchInterviews);
        std::vector<qint64> expected;
        g_oDatabase.ForEachRow(
            QStringLiteral("SELECT %1 %2 WHERE tblCatchSurveys_Episode.PaperSheetID LIKE '%-1234%' AND "
                           "tblCatchSurveys.ManagementUnitID IN (1, 2) AND tblCatchSurveys.GearTypeID IN (3, "
                           "4) AND tblCatchSurveys.PrimaryObserverID IN (7, 9) ORDER BY %1")
                .arg(t.rowKey, t.from),
            {}, [&expected](const dao::RowReader& r) {
                expected.push_back(r.integer(0));
                return true;
            });
        QVERIFY(expected.size() > 10);
        std::vector<qint64> listed;
        for (long p = 0; p < model().totalRows(); ++p)
            listed.push_back(model().rowKeyAt(p));
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, expected);
        QCOMPARE(form->statusText(),
                 QString::number(expected.size()) +
                     QStringLiteral(" record(s) displayed using current filter criteria"));
    }

    // End (with Ctrl or without) in a long topic goes to its real last row, not the last one the
    // view knew of.
    void endKeyGoesToTheLastRowOfALongTopic_data() {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+End") << int(Qt::ControlModifier);
        QTest::newRow("End") << int(Qt::NoModifier);
    }
    void endKeyGoesToTheLastRowOfALongTopic() {
        QFETCH(int, modifiers);
        addFlights(30000);
        const std::vector<qint64> inOneGo =
            ExplorerListModel::readRowKeys(g_oDatabase, TopicQueries::listing(etGearCounts));
        const int last = int(inOneGo.size()) - 1;
        openExplorer();
        MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
        select(QStringLiteral("frmGearCounts2002"));
        QVERIFY(model().rowCount() < last);
        list()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(list()->hasFocus(), kStateWaitMs);
        QVERIFY(!model().isComplete());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::KeyboardModifiers(modifiers));
        QVERIFY(!model().isComplete()); // the middle is left to idle time, even with the row's key taken
        const QModelIndex current = list()->currentIndex();
        QCOMPARE(current.row(), last);
        QCOMPARE(model().rowKeyAt(last), inOneGo.back());
        QCOMPARE(model().text(last, 0), QString::number(last + 1));
        QVERIFY(list()->viewport()->rect().contains(list()->visualRect(current).center()));
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(),
                                  QString::number(last + 1) +
                                      QStringLiteral(" record(s) displayed without use of a filter"),
                                  kStateWaitMs);
    }

    // Another program holds the file for longer than a save waits (BEGIN EXCLUSIVE, 3.5 s) while a
    // long topic is read in idle time: the reading waits for it and goes on afterwards, the window
    // says all the while that it is still reading and shows no error, and the listing ends whole,
    // never short.
    void aLongHoldByAnotherProgramLeavesTheListingWhole() {
        addFlights(60000);
        const std::vector<qint64> inOneGo =
            ExplorerListModel::readRowKeys(g_oDatabase, TopicQueries::listing(etGearCounts));
        openExplorer();
        MessageService::clear();
        MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
        // The user clicks the topic in the tree.
        clickNode(QStringLiteral("frmGearCounts2002"));
        QCOMPARE(model().rowCount(), int(ExplorerListModel::kFirstBlock));
        QVERIFY(!model().isComplete());
        {
            testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Exclusive);
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 3500) {
                QTest::qWait(50);
                QCOMPARE(form->statusText(), QStringLiteral("Reading records..."));
            }
            QVERIFY(!model().isComplete());
            QVERIFY(other.commit());
        }
        QTRY_VERIFY_WITH_TIMEOUT(model().isComplete(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(),
                                  QString::number(inOneGo.size()) +
                                      QStringLiteral(" record(s) displayed without use of a filter"),
                                  kStateWaitMs);
        QCOMPARE(model().totalRows(), long(inOneGo.size()));
        for (long p = 0; p < long(inOneGo.size()); ++p)
            if (model().rowKeyAt(p) != inOneGo[size_t(p)]) QFAIL(qPrintable(QStringLiteral("row %1").arg(p)));
        QCOMPARE(MessageService::shown().size(), qsizetype(1)); // the question before a long listing only
    }

    // Ctrl+End pressed in a long topic while another program holds the file for longer than a
    // read waits (BEGIN EXCLUSIVE): the key is not lost. Once the other program lets go, the list
    // goes to the real last row, as the key would have, and at no time does the view know of fewer
    // rows than the status says are displayed.
    void anEndPressedWhileAnotherProgramHoldsTheFileIsCarriedOut() {
        addFlights(60000);
        const std::vector<qint64> inOneGo =
            ExplorerListModel::readRowKeys(g_oDatabase, TopicQueries::listing(etGearCounts));
        const int last = int(inOneGo.size()) - 1;
        openExplorer();
        MessageService::clear();
        MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
        clickNode(QStringLiteral("frmGearCounts2002"));
        list()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(list()->hasFocus(), kStateWaitMs);
        QVERIFY(!model().isComplete());
        {
            testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Exclusive);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
            QVERIFY(!model().isComplete());
            QCOMPARE(form->statusText(), QStringLiteral("Reading records..."));
            QVERIFY(other.commit());
        }
        static const QRegularExpression displayed(QStringLiteral("^(\\d+) record\\(s\\) displayed"));
        QElapsedTimer waited;
        waited.start();
        while (!(model().isComplete() && list()->currentIndex().row() == last) && waited.elapsed() < 60000) {
            QTest::qWait(10);
            const QRegularExpressionMatch m = displayed.match(form->statusText());
            if (m.hasMatch() && model().rowCount() < m.captured(1).toInt())
                QFAIL(qPrintable(QStringLiteral("the status says \"%1\", the view knows %2 rows")
                                     .arg(form->statusText())
                                     .arg(model().rowCount())));
        }
        QCOMPARE(list()->currentIndex().row(), last);
        QCOMPARE(model().rowKeyAt(last), inOneGo.back());
        QVERIFY(list()->viewport()->rect().contains(list()->visualRect(list()->currentIndex()).center()));
        // What follows a key in the list followed this one: the row's record key is taken.
        QCOMPARE(form->FindEditModeKey(), TopicQueries::recordKey(etGearCounts, model().values(last), false));
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(),
                                  QString::number(last + 1) +
                                      QStringLiteral(" record(s) displayed without use of a filter"),
                                  kStateWaitMs);
        QCOMPARE(model().rowCount(), last + 1);
        QCOMPARE(MessageService::shown().size(), qsizetype(1)); // the question before a long listing only
    }

    // A long topic whose reading fails in idle time (its table is gone meanwhile): the failure is
    // told, and the listing never says it holds all the rows.
    void aListingThatCannotBeReadToItsEndSaysSo() {
        addFlights(30000);
        openExplorer();
        MessageService::clear();
        MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
        clickNode(QStringLiteral("frmGearCounts2002"));
        QVERIFY(!model().isComplete());
        exec(QStringLiteral("DROP TABLE tblGearCount"));
        QTRY_VERIFY_WITH_TIMEOUT(model().hasStopped(), kStateWaitMs);
        QVERIFY(!model().isComplete());
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(),
                                  QString::number(model().rowCount()) +
                                      QStringLiteral(" record(s) displayed without use of a filter - the "
                                                     "rest could not be read"),
                                  kStateWaitMs);
        QCOMPARE(boxes().size(), 2); // the question before a long listing, then the failure
        QVERIFY(
            boxes().last().startsWith(QStringLiteral("Unexpected error in frmExplorer::lvListView::Paint")));
    }

    // A long topic listed to its end, the user gone to its last row: for each row the program keeps
    // little more than its key, and the list view nothing, however many rows there are.
    void aLongListingKeepsLittleMoreThanEachRowsKey() {
        constexpr int kFlights = 300000;
        addFlights(kFlights);
        openExplorer();
        auto heapInUse = [] {
            const struct mallinfo2 m = mallinfo2();
            return double(m.uordblks + m.hblkhd);
        };
        const double before = heapInUse();
        MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
        clickNode(QStringLiteral("frmGearCounts2002"));
        list()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(list()->hasFocus(), kStateWaitMs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(model().isComplete(), 60000);
        const int rows = model().rowCount();
        QVERIFY(rows >= kFlights);
        QCOMPARE(list()->currentIndex().row(), rows - 1);
        const double perRow = (heapInUse() - before) / rows;
        // A key is 8 bytes, and a growing list of them may hold twice as many as it uses; the view's
        // row header keeps a few bytes for each; the database's caches are a few MB in all.
        QVERIFY2(perRow < 50, qPrintable(QStringLiteral("%1 bytes a row").arg(perRow)));
    }

    void editRecordOpensItsWindowAndMarksTheRowAfterwards() {
        FakeEntryWindow* seen = nullptr;
        registerFake("frmGearCounts2002", &seen,
                     [this] { exec("UPDATE tblGearCount SET GearCount = 1 WHERE GearActivityID = 2"); });
        openExplorer(QStringLiteral("frmGearCounts2002"));
        form->lvListView_ColumnClick(8); // Total Count, highest first: 12, 4, 2
        clickRow(1);                     // 4: the inactive set nets
        QCOMPARE(form->FindEditModeKey(), QStringLiteral("12|03-Jul-2006 09:05|7"));
        const QStringList shown = popup("&Edit Record");
        QCOMPARE(shown, QStringList({"Total gear counts", "-", "&Add New", "-", "&Delete Record",
                                     "&Edit Record", "-", "&Cancel"}));
        QVERIFY(seen);
        QVERIFY(seen->isFindAndEdit);
        QCOMPARE(seen->recordKey, QStringLiteral("12|03-Jul-2006 09:05|7"));
        // Listed again, sorted as before, the row of that gear type and activity marked, nothing selected.
        QCOMPARE(columnTexts(model(), 7), QStringList({"12", "2", "1"}));
        QVERIFY(model().isMarked(2));
        QVERIFY(!model().isMarked(0));
        QVERIFY(list()->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(model().text(2, 8), QStringLiteral("Inactive"));
        QVERIFY(boxes().isEmpty());
    }

    void catchInterviewOpensInItsOwnWindowOnTheRecord() {
        windowHooks().dataEntryWindows.insert(
            QStringLiteral("frmCatchSurveys2002"),
            [](QWidget* parent) -> QDialog* { return new frmCatchSurveys2002(parent); });
        QString paperSheet, windowName;
        ModalDriver<QDialog>::set([&](QDialog& d) {
            windowName = d.objectName();
            d.show(); // the window finds and shows its record as it loads
            paperSheet = d.findChild<QLineEdit*>(QStringLiteral("txtPaperSheetID"))->text();
            d.close();
        });
        openExplorer(QStringLiteral("frmCatchSurveys2002"));
        clickRow(3); // CI-08-101, Chinook
        form->mnuPopUp_Click(5);
        QCOMPARE(windowName, QStringLiteral("frmCatchSurveys2002"));
        QCOMPARE(paperSheet, QStringLiteral("CI-08-101"));
        QVERIFY(model().isMarked(3));
        QCOMPARE(model().text(3, 8), QStringLiteral("Chinook"));

        // Deleted there: the row is gone from the new listing and nothing is said.
        ModalDriver<QDialog>::set([this](QDialog&) {
            exec("DELETE FROM tblCatchSurveys_Episode WHERE PaperSheetID = 'CI-08-101'");
        });
        clickRow(3);
        MessageService::clear();
        form->mnuPopUp_Click(4);
        QCOMPARE(model().totalRows(), 3L);
        QVERIFY(boxes().isEmpty());
    }

    void theListsPopupFollowsTheMouseOrTheCurrentRow() {
        FakeEntryWindow* seen = nullptr;
        registerFake("frmGearCounts2002", &seen);
        openExplorer(QStringLiteral("frmGearCounts2002"));
        QStringList shown;
        frmExplorer::setPopupRunner([&shown](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                if (a->text() == QLatin1String("&Edit Record")) return a;
            return nullptr;
        });
        // A right-click on the third row: that row is clicked and its record opened.
        QWidget* viewport = list()->viewport();
        const QPoint third = list()->visualRect(model().index(2, 1)).center();
        QTest::mousePress(viewport, Qt::RightButton, {}, third);
        QContextMenuEvent byMouse(QContextMenuEvent::Mouse, third, viewport->mapToGlobal(third));
        QApplication::sendEvent(viewport, &byMouse);
        QVERIFY(seen);
        QCOMPARE(seen->recordKey, QStringLiteral("12|03-Jul-2006 09:05|7"));
        QVERIFY(model().isMarked(2)); // Dip net, active: still the third row

        // The menu key: the current row's record.
        seen = nullptr;
        list()->setFocus();
        list()->setCurrentIndex(model().index(0, 0));
        QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                viewport->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(viewport, &byKey);
        QVERIFY(seen);
        QVERIFY(model().isMarked(0));
    }

    void escapeClosesTheExplorer() {
        frmExplorer::ShowShared(false);
        QPointer<frmExplorer> shared = frmExplorer::shared();
        QVERIFY(shared);
        shared->move(90, 60);
        QTest::keyClick(shared, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shared, kStateWaitMs);
        QCOMPARE(SettingsStore::getSetting("Vostra-Explorer", "Settings", "MainLeft"),
                 QStringLiteral("1350"));
    }

    void editWithoutAClickedRowOpensNothing() {
        FakeEntryWindow* seen = nullptr;
        registerFake("frmGearCounts2002", &seen);
        openExplorer(QStringLiteral("frmGearCounts2002"));
        popup("&Edit Record");
        QVERIFY(!seen);
        QVERIFY(boxes().isEmpty());
    }

    void addNewOpensAnEmptyWindowAndListsAgain() {
        FakeEntryWindow* seen = nullptr;
        registerFake("frmFisheryOpenings2002", &seen, [this] {
            exec("INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, "
                 "SpeciesID) "
                 "VALUES ('2008-07-07 08:00:00', '2008-07-08 08:00:00', 2, 4, 8)");
        });
        openExplorer(QStringLiteral("frmAreaOpenings2002"));
        popup("&Add New");
        QVERIFY(seen && !seen->isFindAndEdit);
        QCOMPARE(model().totalRows(), 4L);
        QCOMPARE(model().text(0, 1), QStringLiteral("07-07-2008 08:00:00"));
    }

    void aWindowNotInThisVersionIsSaidSo() {
        openExplorer(QStringLiteral("frmEffortProfiles2002"));
        clickRow(0);
        form->mnuPopUp_Click(5);
        QCOMPARE(boxes(), QStringList({"This window is not available in this version of Vostra."}));
        QCOMPARE(model().totalRows(), 3L);
    }

    void noPopupOverATablesRows() {
        openExplorer();
        select("Vostra_Database");
        select("tblSpecies");
        QVERIFY(popup("&Edit Record").isEmpty());
        clickRow(0);
        QCOMPARE(form->FindEditModeKey(), QString());
    }

    void oneExplorerAtATime() {
        openExplorer();
        QVERIFY(MInterface::IsFormLoaded(QStringLiteral("frmExplorer")));
        {
            frmCatchSurveys2002 catchWindow;
            catchWindow.findChild<QAction*>(QStringLiteral("mnuViewExplore"))->trigger();
        }
        QCOMPARE(boxes(),
                 QStringList({"Explorer is already open, or it is being used to open multiple instances of "
                              "Vostra's data editing screens.\r\n\r\nPlease complete entries in the current "
                              "screen and then close.\r\n\t(You will then be returned to previously opened "
                              "editors)."}));
        form.reset();
        QVERIFY(!MInterface::IsFormLoaded(QStringLiteral("frmExplorer")));

        // Without one, the catch window opens a new explorer on its own topic.
        ExplorerLink::setOpener(
            [](QWidget* parent, const QString& topic) { frmExplorer::OpenOnTopic(parent, topic); });
        QString status, topic;
        ModalDriver<frmExplorer>::set([&](frmExplorer& x) {
            x.show();
            status = x.statusText();
            topic = CExplorer::nodeKey(x.findChild<QTreeWidget*>("tvTreeView")->currentItem());
            x.close();
        });
        {
            frmCatchSurveys2002 catchWindow;
            catchWindow.findChild<QAction*>(QStringLiteral("mnuViewExplore"))->trigger();
        }
        ExplorerLink::setOpener(nullptr);
        QCOMPARE(topic, QStringLiteral("frmCatchSurveys2002"));
        QCOMPARE(status, QStringLiteral("5 record(s) displayed without use of a filter"));
    }

    void theMainWindowsExplorerIsShared() {
        frmExplorer::ShowShared(false);
        QPointer<frmExplorer> shared = frmExplorer::shared();
        QVERIFY(shared && shared->isVisible());
        frmExplorer::ShowShared(false);
        QCOMPARE(frmExplorer::shared(), shared.data());
        shared->close();
        QTRY_VERIFY_WITH_TIMEOUT(!shared, kStateWaitMs);
        QVERIFY(!MInterface::IsFormLoaded(QStringLiteral("frmExplorer")));
    }

    void placementIsKeptUnlessMinimised() {
        const QString app = QStringLiteral("Vostra-Explorer");
        openExplorer();
        QCOMPARE(form->pos(), QPoint(67, 67)); // the first run's defaults, 1000 and 6500 twips
        QCOMPARE(form->width(), 433);
        form->move(150, 120);
        form->resize(600, 400);
        form->close();
        QCOMPARE(SettingsStore::getSetting(app, "Settings", "MainLeft"), QStringLiteral("2250"));
        QCOMPARE(SettingsStore::getSetting(app, "Settings", "MainWidth"), QStringLiteral("9000"));
        QCOMPARE(SettingsStore::getSetting("Vostra", "Settings", "ViewMode"), QStringLiteral("3"));

        openExplorer();
        QCOMPARE(form->pos(), QPoint(150, 120));
        form->move(300, 300);
        form->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(form->isMinimized(), kStateWaitMs);
        form->close();
        QCOMPARE(SettingsStore::getSetting(app, "Settings", "MainLeft"), QStringLiteral("2250"));
    }

    void filterDialogKeepsItsStateBetweenShowings() {
        openExplorer();
        FindFilter first;
        ModalDriver<frmSimpleFind>::set([](frmSimpleFind& d) {
            Ui::frmSimpleFind& u = *d.ui();
            QCOMPARE(u.txtQUANTITY->text(), QStringLiteral("0"));
            QCOMPARE(u.txtInterviewStartDate->maskedText(), QStringLiteral("01-01-1901"));
            QCOMPARE(u.sstTab->tabText(0), QStringLiteral("Catch Interviews"));
            u.chkPossibleErrorsOnly->setChecked(true);
            u.lstLOCATION->item(1)->setSelected(true);
            u.lstGearType->item(0)->setSelected(true);
            u.lstPrimaryObserver->item(0)->setSelected(true);
            u.txtQUANTITY->setText(QStringLiteral(" 2 "));
            u.txtInterviewStartDate->setMaskedText(QStringLiteral("01-06-2008"));
            d.cmdFind_Click();
        });
        first = basFindItem::ShowFind(etCatchInterviews);
        QVERIFY(!first.Cancel);
        QCOMPARE(first.PaperSheetID, QStringLiteral("**"));
        QCOMPARE(first.MarkedPossibleErrors, QStringLiteral("True"));
        QCOMPARE(first.DateStart, QStringLiteral("01-06-2008"));
        QCOMPARE(first.MinCatch, QStringLiteral("2"));
        QCOMPARE(first.GearTypesIDInClause, QStringLiteral("In(4)")); // "Dip net" comes first by name
        QVERIFY(basFindItem::dialog());                               // hidden, still loaded

        // Another topic: the same choices, but the location list is the topic's own again.
        QStringList checks;
        ModalDriver<frmSimpleFind>::set([&checks](frmSimpleFind& d) {
            Ui::frmSimpleFind& u = *d.ui();
            checks << u.sstTab->tabText(0) << u.lblQUANTITY->text() << u.txtQUANTITY->text()
                   << u.txtInterviewStartDate->maskedText()
                   << QString::number(MInterface::CountSelectedItems(u.lstLOCATION))
                   << QString::number(MInterface::CountSelectedItems(u.lstGearType))
                   << QString::number(u.chkPossibleErrorsOnly->isChecked());
            MessageService::clear();
            d.cmdFind_Click(); // refused: no location chosen
            checks << boxes();
            d.cmdClose_Click();
        });
        const FindFilter second = basFindItem::ShowFind(etGearCounts);
        QCOMPARE(checks, QStringList({"Total gear count", "Min. Gear Count:", " 2 ", "01-06-2008", "0", "1",
                                      "1", "For each list, at least one item must be chosen"}));
        QVERIFY(second.Cancel);
        QVERIFY(!basFindItem::dialog()); // Close unloads it

        // Fresh again; openings need no observer.
        FindFilter openings;
        ModalDriver<frmSimpleFind>::set([](frmSimpleFind& d) {
            Ui::frmSimpleFind& u = *d.ui();
            QCOMPARE(u.lstPrimaryObserver->count(), 0);
            QVERIFY(!u.lstPrimaryObserver->isEnabled());
            QVERIFY(!u.txtPaperSheetID->isEnabled());
            QVERIFY(!u.chkPossibleErrorsOnly->isEnabled());
            QCOMPARE(u.lblQUANTITY->text(), QStringLiteral("Min. Days Open:"));
            u.lstLOCATION->item(0)->setSelected(true);
            u.lstGearType->item(2)->setSelected(true); // after "Dip net" and "Not Provided"
            u.txtQUANTITY->setText(QStringLiteral("1.5"));
            d.cmdFind_Click();
        });
        openings = basFindItem::ShowFind(etFisheryOpenings);
        QVERIFY(!openings.Cancel);
        QCOMPARE(openings.MinDaysOpen, QStringLiteral("1.5"));
        QCOMPARE(openings.GearTypesIDInClause, QStringLiteral("In(3)"));
        QCOMPARE(openings.ManagementUnitIDsInClause, QStringLiteral("In(12)")); // "Canyon" first by name
    }

    void clearAllAndSelectAll() {
        openExplorer();
        QStringList seen;
        ModalDriver<frmSimpleFind>::set([&seen](frmSimpleFind& d) {
            Ui::frmSimpleFind& u = *d.ui();
            u.chkPossibleErrorsOnly->setChecked(true);
            d.cmdSelectAll_Click();
            seen << QString::number(u.chkPossibleErrorsOnly->isChecked())
                 << QString::number(MInterface::CountSelectedItems(u.lstPrimaryObserver) ==
                                    u.lstPrimaryObserver->count())
                 << QString::number(u.lstGearType->isEnabled());
            u.txtInterviewEndDate->setMaskedText(QStringLiteral("01-01-2009"));
            d.cmdClearAll_Click();
            seen << u.txtInterviewStartDate->maskedText() << u.txtInterviewEndDate->maskedText()
                 << u.txtQUANTITY->text() << QString::number(MInterface::CountSelectedItems(u.lstGearType))
                 << QString::number(u.lstGearType->isEnabled());
            d.cmdFind_Click();
            seen << boxes();
            d.cmdSelectAll_Click();
            d.cmdFind_Click();
        });
        const FindFilter f = basFindItem::ShowFind(etEffortSurveys);
        QCOMPARE(seen, QStringList({"0", "1", "0", "01-01-1901", "31-12-2099", "0", "0", "1",
                                    "For each list, at least one item must be chosen"}));
        QCOMPARE(f.AccessSiteIDsInClause, QStringLiteral("In(5,6,-9999)")); // every site, in list order
        QCOMPARE(f.MinGearCount, QStringLiteral("0"));
        QCOMPARE(f.PrimaryObserversInClause.count(','), 43); // 44 observers
    }
};

int main(int argc, char** argv) {
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    QApplication app(argc, argv);
    TestExplorerGui t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_explorer_gui.moc"
