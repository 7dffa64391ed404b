// The catch-interview window's species list and species grid as a user meets them: names shown whole
// whatever characters they hold, and a list that another user's lock kept from being read again
// still offering every species the grid does not hold.

#include "AppGlobals.h"
#include "ListLoader.h"
#include "MInterfaceLists.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "forms/DataGrid.h"
#include "forms/MessageService.h"
#include "frmCatchSurveys2002.h"

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QtTest>

class TestCatchLists : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<frmCatchSurveys2002> form;
    QString path;

    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    DataGrid* grid() { return child<DataGrid>("vsDef"); }
    QComboBox* species() { return child<QComboBox>("cboSpecies"); }
    QStringList listTexts() {
        QStringList out;
        for (int i = 0; i < species()->count(); ++i)
            out << species()->itemText(i);
        return out;
    }
    QStringList gridSpecies() {
        QStringList out;
        for (int r = grid()->FixedRows(); r < grid()->Rows(); ++r)
            out << grid()->shownText(r, 0);
        return out;
    }
    void openWindow(const QString& extraSql = QString()) {
        path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        g_oWorkspace.setLockTimeout(100);
        if (!extraSql.isEmpty()) g_oDatabase.Execute(extraSql);
        form = std::make_unique<frmCatchSurveys2002>();
        form->show();
        form->activateWindow(); // focus moves only in the active window
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        MessageService::clear();
    }
    void click(const char* button) { QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton); }
    void clickCell(int row, int col) {
        const QRect rect = grid()->visualRect(grid()->model()->index(row - grid()->FixedRows(), col));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Chooses a species of the list by typing its first letters, then adds it with the mouse.
    void addSpecies(const QString& typed) {
        species()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), species());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier); // over what is there
        QTest::keyClicks(QApplication::focusWidget(), typed);
        click("cmdAddSpeciesToGrid_0");
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        MessageService::clear();
    }
    void cleanup() {
        form.reset();
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        g_oDatabase.Close();
        box.reset();
    }

    // Two species whose names differ only after a "|" keep their whole names in the list, in the
    // grid's rows and in the rows' drop-down.
    void namesHoldingABarShowWhole() {
        openWindow(QStringLiteral("INSERT INTO tblSpecies (SpeciesID, Name) VALUES (20, 'Net|upper'), "
                                  "(21, 'Net|lower')"));
        QVERIFY(listTexts().contains(QStringLiteral("Net|upper")));
        addSpecies(QStringLiteral("Net|u"));
        addSpecies(QStringLiteral("Net|l"));
        QCOMPARE(gridSpecies(), QStringList({"Net|upper", "Net|lower"}));
        QStringList offered;
        for (const DataGrid::ComboItem& item : grid()->ColComboList(0))
            offered << item.name;
        QVERIFY(offered.contains(QStringLiteral("Net|upper")));
        QVERIFY(offered.contains(QStringLiteral("Net|lower")));
        QCOMPARE(offered.size(), QSet<QString>(offered.begin(), offered.end()).size()); // none split in two
    }

    // Another program holds the file when a species leaves the grid: the refresh of the list meets
    // the lock and the user cancels; the species that left is offered again all the same, and the
    // ones still in the grid are not.
    void aCancelledRefreshStillOffersWhatLeftTheGrid_data() {
        QTest::addColumn<bool>("all");
        QTest::newRow("one row unticked") << false;
        QTest::newRow("every row removed") << true;
    }
    void aCancelledRefreshStillOffersWhatLeftTheGrid() {
        QFETCH(bool, all);
        openWindow();
        const QStringList before = listTexts();
        click("cmdAddSpeciesToGrid_1"); // every species of the list
        QVERIFY(listTexts().isEmpty());
        const QStringList inGrid = gridSpecies();
        QCOMPARE(inGrid.size(), before.size());

        testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Exclusive);
        MessageService::clear();
        MessageService::queueAnswer(vb::Cancel);
        if (all)
            click("cmdAddSpeciesToGrid_2");
        else
            clickCell(2, 1); // untick the second row
        QCOMPARE(MessageService::shown().size(), 1);
        QVERIFY(MessageService::lastShown().prompt.endsWith(ListLoader::refreshCancelNote()));

        if (all) {
            QVERIFY(gridSpecies().isEmpty());
            QCOMPARE(listTexts(), before);
        } else {
            QStringList left = inGrid;
            left.removeAt(1);
            QCOMPARE(gridSpecies(), left);
            QCOMPARE(listTexts(), QStringList({inGrid.at(1)}));
            // Chosen again, it is back in the grid and offered no more.
            addSpecies(inGrid.at(1).left(4));
            QCOMPARE(gridSpecies().size(), inGrid.size());
            QVERIFY(gridSpecies().contains(inGrid.at(1)));
            QVERIFY(listTexts().isEmpty());
        }
    }
};

int main(int argc, char** argv) {
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_MAIN_SETUP()
    TestCatchLists t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_catch_lists.moc"
