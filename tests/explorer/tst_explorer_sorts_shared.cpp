// A column sort of a long listing, clicked on the shown explorer window, and the end of a long listing
// not read yet (Ctrl+End), while other programs use the survey file: a colleague whose saves hold the
// file for a while, and the file's own check for damage reading in the background of the same
// program. The sort and the end wait out what is only briefly held, the window painting and saying
// what it does meanwhile, and between them the program's reads leave the colleague and a third
// program the pauses that each leaves alone.

#include "CExplorer.h"
#include "ExplorerListModel.h"
#include "ExplorerTestKit.h"
#include "ExplorerTopic.h"
#include "ReportListView.h"
#include "RowidSpans.h"
#include "TopicQueries.h"
#include "dao/SqliteConnection.h"
#include "dao/check/FileCheck.h"
#include "frmExplorer.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QTreeWidget>
#include <chrono>
#include <optional>
#include <sqlite3.h>
#include <thread>

using namespace explorer_test;

class TestExplorerSortsShared : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<frmExplorer> form;
    QString path;

    ReportListView* list() { return form->findChild<ReportListView*>(QStringLiteral("lvListView")); }
    ExplorerListModel& model() { return *form->listModel(); }
    void exec(const QString& sql) { g_oDatabase.Execute(sql); }

    // The kit's long catch-interview topic, and a table of the colleague's own.
    void addInterviews(int interviews) {
        explorer_test::addInterviews(interviews);
        exec(QStringLiteral("CREATE TABLE tblColleague (NoteID INTEGER PRIMARY KEY, Note TEXT)"));
    }

    // The catch interviews listed whole on the shown window; the listing's rows.
    long listInterviews() {
        form = std::make_unique<frmExplorer>();
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowExposed(form.get())) return -1;
        MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
        QTreeWidget* tree = form->findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
        QTreeWidgetItem* node = CExplorer::findNode(tree, QStringLiteral("frmCatchSurveys2002"));
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        if (!QTest::qWaitFor([this] { return model().isComplete(); }, 120000)) return -1;
        MessageService::clear();
        return model().totalRows();
    }

    // A click on the header of the Species column (text: A to Z).
    void clickSpecies() {
        QHeaderView* header = list()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(kSpecies) + 5, header->height() / 2));
    }

    // Whether the list is sorted as an ORDER BY of the species sorts it, and the window says nothing.
    void verifySortedBySpecies() {
        QCOMPARE(boxes(), QStringList());
        QCOMPARE(form->sortColumn(), kSpecies + 1);
        const ListingQuery q = TopicQueries::listing(etCatchInterviews);
        const ListingQuery::Statement st =
            q.keys(QStringLiteral("CAST(tblSpecies.Name AS TEXT) COLLATE NOCASE"));
        std::vector<qint64> expected;
        // On a connection of its own, which reads at the machine's own pace.
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        ws.OpenDatabase(path).ForEachRow(st.sql, st.params, [&expected](const dao::RowReader& r) {
            expected.push_back(r.integer(0));
            return true;
        });
        QCOMPARE(model().totalRows(), long(expected.size()));
        for (long p = 0; p < long(expected.size()); ++p)
            if (model().rowKeyAt(p) != expected[size_t(p)])
                QFAIL(qPrintable(QStringLiteral("row %1").arg(p)));
    }

    // Waits until another program holds the whole file (a read of it is refused at once), for 30 s at
    // most.
    bool waitUntilHeld() {
        sqlite3* probe = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &probe, SQLITE_OPEN_READONLY, nullptr);
        QElapsedTimer waited;
        waited.start();
        bool held = false;
        while (!held && waited.elapsed() < 30000) {
            held = sqlite3_exec(probe, "SELECT count(*) FROM tblColleague", nullptr, nullptr, nullptr) ==
                   SQLITE_BUSY;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sqlite3_close(probe);
        return held;
    }

    static constexpr int kSpecies = 8;
    // The colleague adds a note and removes the one before it.
    static constexpr const char* kColleagueSave =
        "INSERT INTO tblColleague (Note) VALUES (hex(randomblob(8))); DELETE FROM tblColleague WHERE NoteID "
        "< "
        "(SELECT max(NoteID) FROM tblColleague)";

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        path = openSurvey(*box);
        addInterviews(20000);
    }
    void cleanup() {
        form.reset();
        closeSurvey();
        box.reset();
    }

    // Another program's saves each hold the whole file for 0.3 s (a long but ordinary save), with
    // 0.3 s between them. While it holds the file, the user goes to the end of a long listing and at
    // once clicks a column header: the sort begins while the window still has the list's end to paint
    // (its cells read with the brief wait of a paint), and meets the held file. Each of its pieces that
    // meets the held file waits for it, the window painting meanwhile: the list is sorted, nothing is
    // said, and the colleague's saves all get in.
    void aSortWaitsOutAColleaguesLongSaves() {
        // The listing's reads as on a big file on a busy machine: the sort meets several saves.
        std::optional<testsupport::SlowReads> slow(std::in_place, 50, 0, "BETWEEN");
        const long rows = listInterviews();
        QVERIFY(rows > 40000);
        QCOMPARE(model().caption(kSpecies), QStringLiteral("Species"));
        const testsupport::BesideSaves beside = testsupport::besideSaves(
            path, QString::fromLatin1(kColleagueSave), [this] { return form->statusText(); },
            [this] {
                QVERIFY(waitUntilHeld());
                list()->setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
                clickSpecies();
            },
            300, 300, true);
        slow.reset();
        verifySortedBySpecies();
        QVERIFY2(beside.saves.refused == 0, qPrintable(beside.told()));
        QVERIFY(beside.saves.saved > 0);
        QVERIFY2(model().lastSort().lockWaits > 0,
                 qPrintable(QStringLiteral("%1 pieces, no wait").arg(model().lastSort().pieces)));
    }

    // Ctrl+End pressed in a long listing just shown, whose rows are not all read yet, while another
    // program's saves each hold the whole file for 0.3 s, with 0.3 s between them (the key pressed
    // while it holds the file). The end is counted and read in pieces, the listing's reads as slow as
    // on a big file on a busy machine: meanwhile the window paints and says what it reads, none of the
    // colleague's saves is refused and they get in, and then the last row is the current one, the
    // listing's real last row, nothing said in a box.
    void ctrlEndReadsTheEndBesideAColleaguesLongSavesAndSaysSo() {
        std::optional<testsupport::SlowReads> slow(std::in_place, 300, 0, "ORDER BY");
        setMostRowidsPerSpan(1024);
        const auto unset = qScopeGuard([] { setMostRowidsPerSpan(0); });
        form = std::make_unique<frmExplorer>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        MessageService::queueAnswer(vb::OK); // "10000 or more records ..."
        QTreeWidget* tree = form->findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
        QTreeWidgetItem* node = CExplorer::findNode(tree, QStringLiteral("frmCatchSurveys2002"));
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        MessageService::clear();
        list()->setFocus();
        QCOMPARE(QApplication::focusWidget(), list());
        QVERIFY(!model().isComplete());
        const testsupport::BesideSaves beside = testsupport::besideSaves(
            path, QString::fromLatin1(kColleagueSave), [this] { return form->statusText(); },
            [this] {
                QVERIFY(waitUntilHeld());
                QVERIFY(!model().isComplete());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
            },
            300, 300, true);
        slow.reset();
        QVERIFY2(beside.said.contains(QStringLiteral("Reading the last records...")),
                 qPrintable(
                     QStringLiteral("said while reading the end: %1; %2")
                         .arg(QStringList(beside.said.mid(0, 5)).join(QStringLiteral("; ")), beside.told())));
        QVERIFY2(beside.saves.refused == 0, qPrintable(beside.told()));
        QVERIFY2(beside.versions >= 2, qPrintable(beside.told()));
        QCOMPARE(boxes(), QStringList());
        const ListingQuery q = TopicQueries::listing(etCatchInterviews);
        std::vector<qint64> expected;
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        ws.OpenDatabase(path).ForEachRow(q.keys().sql, {}, [&expected](const dao::RowReader& r) {
            expected.push_back(r.integer(0));
            return true;
        });
        const int last = int(expected.size()) - 1;
        QCOMPARE(list()->currentIndex().row(), last);
        QCOMPARE(model().rowKeyAt(last), expected.back());
        QCOMPARE(model().totalRows(), long(expected.size()));
        for (long p = 0; p < long(expected.size()); ++p)
            if (model().rowKeyAt(p) != expected[size_t(p)])
                QFAIL(qPrintable(QStringLiteral("row %1").arg(p)));
    }

    // The file was just opened, and its check for damage reads in the background of the program while
    // a column sort reads the values of a long listing (the windows and the check reading as slowly as
    // on a big file on a busy machine: the sort's pieces each as long as those of a listing of
    // millions, each piece of the check 0.1 s longer, and the check still reading when the sort has
    // ended). Beside them a colleague adds and
    // removes a row every 100 ms, each save holding the write lock 0.3 s before it commits, and a third
    // program reads the file every 20 ms, both waiting 2 s for the file as a window does. The program's
    // two reads together leave the others the pauses each leaves alone: none of the saves and reads is
    // refused, and the saves get in while the sort reads.
    void aSortWhileTheFileIsCheckedLeavesOthersTheirPauses() {
        // A user's own table of marks on the paper sheets, with an index: more for the check to read.
        exec(QStringLiteral(
            "CREATE TABLE tblSheetMarks (MarkID INTEGER PRIMARY KEY, Sheet TEXT NOT NULL, Mark "
            "INTEGER)"));
        exec(QStringLiteral("CREATE INDEX idxSheetMarks ON tblSheetMarks (Sheet, Mark)"));
        exec(QStringLiteral(
            "INSERT INTO tblSheetMarks (Sheet, Mark) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
            "SELECT i + 1 FROM n WHERE i < 300000) SELECT 'S-' || (i % 20000), i % 7 FROM n"));
        // Opened again, the file is checked in the background, its tables by their rows.
        closeSurvey();
        std::optional<testsupport::SlowReads> slow(std::in_place, 100, 100000, "BETWEEN");
        const testsupport::CheckAsOnABigFile bigFile;
        g_oWorkspace = dao::DBEngine::CreateWorkspace();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        g_oFile.setCurrentFile(path);
        const long rows = listInterviews();
        QVERIFY(rows > 40000);
        QVERIFY2(g_oDatabase.connection()->checkRunning(), "the check ended before the sort began");

        testsupport::OtherProcessSaver reader(path, QStringLiteral("SELECT count(*) FROM tblColleague"), 20);
        bool checkedThroughout = false;
        const testsupport::BesideSaves beside = testsupport::besideSaves(
            path, QString::fromLatin1(kColleagueSave), [this] { return form->statusText(); },
            [&] {
                clickSpecies();
                checkedThroughout = g_oDatabase.connection()->checkRunning();
            },
            100, 300);
        const testsupport::OtherProcessSaver::Saves reads = reader.stop();
        slow.reset();
        QVERIFY2(beside.saves.refused == 0, qPrintable(beside.told()));
        QVERIFY2(reads.refused == 0, qPrintable(reads.told(beside.actionBeganNs)));
        QVERIFY(reads.saved > 0);
        QVERIFY2(beside.versions >= 2, qPrintable(QStringLiteral("%1 saves, %2 seen while sorting")
                                                      .arg(beside.saves.saved)
                                                      .arg(std::max(0, beside.versions - 1))));
        verifySortedBySpecies();
        // The check read beside the whole sort (else the sort's end was tried alone).
        QVERIFY2(checkedThroughout, "the check ended before the sort did");
    }
};

int main(int argc, char** argv) {
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    QApplication app(argc, argv);
    TestExplorerSortsShared t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_explorer_sorts_shared.moc"
