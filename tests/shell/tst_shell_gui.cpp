// The shell's widgets: calendar dialog, list-view sorting, and the list, combo and key helpers.

#include "AppGlobals.h"
#include "CRegistry.h"
#include "MInterfaceLists.h"
#include "MInterfaceSystem.h"
#include "MListViewExtensions.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "frmCalendar2002.h"
#include "system/EventLog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace MInterface;

// Each test gets a fresh sandbox from init, and cleanup closes the shared global database before
// that sandbox is destroyed, so no test sees the previous test's connection or files.
class TestShellGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

    // Collects the text of column c from every top-level row in display order, so a whole sort
    // result can be checked in one comparison.
    QStringList column(QTreeWidget* lv, int c) {
        QStringList out;
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            out << lv->topLevelItem(i)->text(c);
        return out;
    }

private slots:
    void init() { box = std::make_unique<testsupport::Sandbox>(); }
    // The global g_oDatabase is closed first so that no connection is still open on a file inside
    // the sandbox when the sandbox is removed.
    void cleanup() {
        g_oDatabase.Close();
        box.reset();
    }

    // With nothing remembered yet, the dialog opens on its built-in date, and the statistical week
    // shown for 04-Feb-2002 is 6.
    void calendarStartsOnItsOwnDateWithoutMemory() {
        frmCalendar2002 dlg;
        QCOMPARE(dlg.FullDate(), QStringLiteral("04-Feb-2002"));
        QCOMPARE(dlg.findChild<QLabel*>("lblStatisticalWeek")->text(), QStringLiteral("6"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Calendar"));
    }

    // The inner block destroys the first dialog before the registry is read, so the check sees
    // what a click wrote. A second dialog must then restore that date. For 9 March 2005 the
    // statistical week shown is 11, and the click also moves focus to the Close button.
    void calendarRemembersTheClickedDate() {
        {
            frmCalendar2002 dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            auto* cal = dlg.findChild<QCalendarWidget*>("MonthView");
            cal->setSelectedDate(QDate(2005, 3, 9));
            // QCalendarWidget::setSelectedDate does not emit clicked, so the test emits the signal
            // itself to run the dialog's click handler.
            emit cal->clicked(QDate(2005, 3, 9));
            QCOMPARE(dlg.FullDate(), QStringLiteral("09-Mar-2005"));
            QCOMPARE(dlg.findChild<QLabel*>("lblStatisticalWeek")->text(), QStringLiteral("11"));
            QVERIFY(dlg.findChild<QPushButton*>("cmdClose")->hasFocus());
        }
        CRegistry r;
        r.setRegMainKey(CRegistry::mainKey());
        QCOMPARE(r.ReadRegistry("frmCalendar", "Year"), QStringLiteral("2005"));
        QCOMPARE(r.ReadRegistry("frmCalendar", "Month"), QStringLiteral("3"));
        QCOMPARE(r.ReadRegistry("frmCalendar", "Day"), QStringLiteral("9"));
        QCOMPARE(r.ReadRegistry("frmCalendar", "Date"), QStringLiteral("09-Mar-2005"));

        frmCalendar2002 next;
        QCOMPARE(next.findChild<QCalendarWidget*>("MonthView")->selectedDate(), QDate(2005, 3, 9));
        QCOMPARE(next.FullDate(), QStringLiteral("09-Mar-2005"));
    }

    // An activated signal (a double-click or Enter) before the click must turn off the focus jump.
    // The later click still updates the date but leaves Close without focus.
    void calendarStopsMovingFocusAfterADoubleClick() {
        frmCalendar2002 dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto* cal = dlg.findChild<QCalendarWidget*>("MonthView");
        emit cal->activated(QDate(2008, 6, 25));
        cal->setFocus();
        emit cal->clicked(QDate(2008, 6, 26));
        QVERIFY(!dlg.findChild<QPushButton*>("cmdClose")->hasFocus());
        QCOMPARE(dlg.FullDate(), QStringLiteral("26-Jun-2008"));
    }

    // The rows include an empty date and a non-numeric "x". The column passed to the sort is
    // 1-based (1 is column 0, 2 is column 1), and order 0 is ascending while 1 is descending.
    void listViewSortsDatesAndNumbers() {
        QTreeWidget lv;
        lv.setColumnCount(2);
        for (auto [d, n] :
             {std::pair{"14-03-2009", "10"}, {"02-11-2008", "9"}, {"", "x"}, {"01-01-2009", "-3"}})
            lv.addTopLevelItem(new QTreeWidgetItem(QStringList{d, n}));
        MListViewExtensions::SortListViewByDate(&lv, 1, 0);
        // The dates are compared as dates, not text: 02-11-2008 comes before 01-01-2009 even
        // though the text "01" would sort first. The empty date sorts first when ascending and
        // last when descending.
        QCOMPARE(column(&lv, 0), QStringList({"", "02-11-2008", "01-01-2009", "14-03-2009"}));
        MListViewExtensions::SortListViewByDate(&lv, 1, 1);
        QCOMPARE(column(&lv, 0), QStringList({"14-03-2009", "01-01-2009", "02-11-2008", ""}));
        MListViewExtensions::SortListViewByNumber(&lv, 2, 0);
        // The values are compared as numbers, so 9 comes before 10. The non-numeric "x" lands
        // between -3 and 9.
        QCOMPARE(column(&lv, 1), QStringList({"-3", "x", "9", "10"}));
    }

    // tblSpecies holds two species, but the filled list has three rows. Rows are ordered by name,
    // so Chinook (id 1) comes before Coho (id 5), and the text "chinook" selects row 0 regardless
    // of case.
    void fillFindAndSelect() {
        const QString path = box->path("lists.db3");
        SurveySchema::createSurveyDatabase(
            path, "INSERT INTO tblSpecies (SpeciesID, Name) VALUES (5, 'Coho'), (1, 'Chinook');");
        g_oDatabase = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
        QListWidget list;
        FillListFromDB(&list, "tblSpecies", "SpeciesID", "Name", QString("chinook"));
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.item(0)->text(), QStringLiteral("Chinook"));
        QCOMPARE(ItemData(&list, 1), 5);
        QCOMPARE(list.currentRow(), 0);
        // Refilling with text that matches nothing leaves the list with no current row.
        FillListFromDB(&list, "tblSpecies", "SpeciesID", "Name", QString("nothing"));
        QCOMPARE(list.currentRow(), -1);

        // Text lookup ignores surrounding spaces and case, while a QVariant number is matched
        // against item data. The third row carries item data -9999.
        QCOMPARE(FindListIndex(&list, QString(" coho ")), 1);
        QCOMPARE(FindListIndex(&list, QVariant(5)), 1);
        QCOMPARE(FindListIndex(&list, QVariant(6)), -1);
        QCOMPARE(FindItemDataIndex(-9999, &list), 2);

        // MultiSelection is needed so that selecting two data values keeps both rows selected
        // instead of only the last one.
        list.setSelectionMode(QAbstractItemView::MultiSelection);
        SelectListItemsByItemData(&list, {1, -9999});
        QCOMPARE(CountSelectedItems(&list), 2);
        SelectAllListItems(&list);
        QCOMPARE(CountSelectedItems(&list), 3);
        ClearListSelection(&list);
        QCOMPARE(CountSelectedItems(&list), 0);

        // A query on a missing table is reported through MessageService and written as one
        // EventLog entry, instead of escaping the call.
        FillListFromSQL(&list, "SELECT SpeciesID, Name FROM tblNothing");
        QVERIFY(MessageService::lastShown().prompt.startsWith(
            "A database error occurred in 'FillListFromSQL'. Error number 3078."));
        QCOMPARE(EventLog::readAll().size(), 1);
    }

    void comboTypeAhead() {
        QComboBox cbo;
        cbo.addItems({"Chinook", "Chum"});
        ComboTypeAhead::install(&cbo);
        // The index and the line edit are both cleared so that typing starts from empty text.
        cbo.setCurrentIndex(-1);
        cbo.lineEdit()->clear();
        cbo.show();
        QTest::keyClick(cbo.lineEdit(), Qt::Key_C);
        QCOMPARE(cbo.currentText(), QStringLiteral("Chinook"));
        // Typing "C" completes to the first matching entry, and the part not yet typed is left
        // selected, so the next key replaces it.
        QCOMPARE(cbo.lineEdit()->selectedText(), QStringLiteral("hinook"));
        QTest::keyClick(cbo.lineEdit(), Qt::Key_H);
        QTest::keyClick(cbo.lineEdit(), Qt::Key_U);
        QCOMPARE(cbo.currentText(), QStringLiteral("Chum"));
        QCOMPARE(cbo.lineEdit()->selectedText(), QStringLiteral("m"));
        // The Z key is dropped, so the text stays "Chum".
        QTest::keyClick(cbo.lineEdit(), Qt::Key_Z); // matches nothing: swallowed
        QCOMPARE(cbo.lineEdit()->text(), QStringLiteral("Chum"));
        QCOMPARE(ComboAutoComplete(&cbo, 13, true), 0); // Enter
    }

    // FilterNameKeyAscii takes the key code by reference and sets refused keys to 0. It refuses
    // comma, parenthesis, bar, apostrophe and Enter (13), and passes period, dash, letters and
    // backspace (8) through unchanged.
    void nameKeyFilter_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("comma refused") << int(',') << 0;
        QTest::newRow("parenthesis refused") << int('(') << 0;
        QTest::newRow("bar refused") << int('|') << 0;
        QTest::newRow("apostrophe refused") << int('\'') << 0;
        QTest::newRow("period passes") << int('.') << int('.');
        QTest::newRow("dash passes") << int('-') << int('-');
        QTest::newRow("letter passes") << int('q') << int('q');
        QTest::newRow("backspace passes") << 8 << 8;
        QTest::newRow("enter refused") << 13 << 0;
    }
    void nameKeyFilter() {
        QFETCH(int, key);
        QFETCH(int, result);
        FilterNameKeyAscii(key);
        QCOMPARE(key, result);
    }

    // The widget is never shown, so IsFormLoaded finds it by objectName alone, and the name
    // comparison is case-sensitive.
    void formLoadedByExactName() {
        QWidget explorer;
        explorer.setObjectName("frmExplorer");
        QVERIFY(IsFormLoaded("frmExplorer"));
        QVERIFY(!IsFormLoaded("frmexplorer"));
    }

    // With two columns, each pair is an id and a name. With one column, the id is used for both
    // halves. "WHERE 0" is always false in SQLite, so the last recordset has no rows and the list
    // must be empty.
    void gridComboList() {
        const QString path = box->path("grid.db3");
        SurveySchema::createSurveyDatabase(
            path, "INSERT INTO tblSpecies (SpeciesID, Name) VALUES (1, 'Chinook'), (2, 'Coho');");
        g_oDatabase = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
        dao::Recordset named = g_oDatabase.OpenRecordset(
            "SELECT SpeciesID, Name FROM tblSpecies WHERE SpeciesID > 0 ORDER BY 1");
        QCOMPARE(BuildGridComboList(named), (DataGrid::ComboList{{"1", "Chinook"}, {"2", "Coho"}}));
        dao::Recordset ids =
            g_oDatabase.OpenRecordset("SELECT SpeciesID FROM tblSpecies WHERE SpeciesID > 0 ORDER BY 1");
        QCOMPARE(BuildGridComboList(ids), (DataGrid::ComboList{{"1", "1"}, {"2", "2"}}));
        dao::Recordset none = g_oDatabase.OpenRecordset("SELECT SpeciesID FROM tblSpecies WHERE 0");
        QVERIFY(BuildGridComboList(none).isEmpty());
    }
};

QTEST_MAIN(TestShellGui)
#include "tst_shell_gui.moc"
