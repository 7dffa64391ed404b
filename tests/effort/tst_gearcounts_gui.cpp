// The gear-count window on the demo database: its starting state, the grid, the date boxes and
// key filters, the regulation reminder, and showing a stored flight.

#include "AppGlobals.h"
#include "EffortTestKit.h"
#include "FisheryRegulationCheck.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "WindowHooks.h"
#include "dao/DBEngine.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "frmEditItem.h"
#include "frmEditManagementUnit.h"
#include "frmEditObservers.h"
#include "frmFisheryOpenings2002.h"
#include "frmGearCounts2002.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

namespace {

using efforttest::prompts;

// A stored flight of the demo database: unit A1a, 2 July 2008 10:05, led by Ada Fenwick, with Marcus
// Tell in the crew; set and drift nets, both activities.
const QString kStoredKey = QStringLiteral("1|02-Jul-2008 10:05|1");

// Collects the title of each message shown through MessageService since its last clear, in the
// order shown. The reminder test uses it to see which per-gear question came up.
QStringList titles() {
    QStringList out;
    for (const auto& s : MessageService::shown())
        out << s.title;
    return out;
}

} // namespace

// Each test gets a fresh demo database and opens its own window through openWindow. The helpers
// below find controls by object name and read the grid back as plain text for comparison.
class TestGearCountsGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Owns the window under test. Each openWindow call replaces it, so a test that opens twice
    // destroys the first window.
    std::unique_ptr<frmGearCounts2002> form;

    // Finds a control of the window by its object name. A missing control ends the whole run
    // through qFatal rather than failing one test, since every later step would use the null
    // pointer.
    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    DataGrid* grid() { return child<DataGrid>("vsDef"); }
    QComboBox* gears() { return child<QComboBox>("cboGearType"); }
    QComboBox* list(const char* name) { return child<QComboBox>(name); }
    // Selects the entry whose item data equals the id. When FindItemDataIndex gives -1, as it does
    // for a gear already moved into the grid, setCurrentIndex(-1) leaves the list with nothing
    // selected.
    void selectID(const char* name, qint32 id) {
        list(name)->setCurrentIndex(MInterface::FindItemDataIndex(id, list(name)));
    }
    QStringList listTexts(QComboBox* l) {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->itemText(i);
        return out;
    }
    // Renders each data row as "name:active/inactive". It starts at row 1 because row 0 holds the
    // Active and Inactive headers. The name comes through shownText, while the counts are read raw
    // from columns 2 and 3. For example, a Set net row with 20 active and 2 inactive reads "Set
    // net:20/2".
    QStringList gridRows() {
        QStringList out;
        for (int r = 1; r < grid()->Rows(); ++r)
            out << grid()->shownText(r, 0) + QLatin1Char(':') + grid()->TextMatrix(r, 2) + QLatin1Char('/') +
                       grid()->TextMatrix(r, 3);
        return out;
    }
    // With a key, find-and-edit mode and the key are set before show, so the stored flight loads
    // as the window appears. setProperty returns true only for declared properties, so the checks
    // fail if either name would merely create a dynamic property.
    void openWindow(const QString& recordKey = QString()) {
        form = std::make_unique<frmGearCounts2002>();
        if (!recordKey.isEmpty()) {
            QVERIFY(form->setProperty("IsFindAndEdit", true));
            QVERIFY(form->setProperty("RecordKey", recordKey));
        }
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Turns a grid row, which counts the fixed header rows, into the view's model index by
    // subtracting FixedRows. With one fixed row, grid row 2 is model row 1.
    QRect cellRect(int row, int col) {
        return grid()->visualRect(grid()->model()->index(row - grid()->FixedRows(), col));
    }
    // Clicks the cell centre inside the viewport as a user would, so the grid's own click handling
    // runs. A click in column 1 toggles a row's tick box, and a click in a count column opens an
    // editor.
    void clickCell(int row, int col) {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(row, col).center());
    }
    // The open cell editor is the visible line edit in the viewport; any hidden ones are skipped.
    // nullptr means no cell is being edited.
    QLineEdit* cellEditor() {
        for (QLineEdit* e : grid()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Gives the box focus and moves the cursor to the start without selecting, so the digits fill
    // the mask from the left. For example, "010120071000" becomes "01-01-2007   10:00". The tests
    // then move focus away to make the window react to the new date.
    void typeDate(const char* name, const QString& digits) {
        auto* b = child<MaskedDateEdit>(name);
        b->setFocus();
        b->home(false);
        QTest::keyClicks(b, digits);
    }
    // The title counts as highlighted only when it is bold and its text colour is exactly RGB
    // 192,0,0. Either one alone does not count.
    bool titleHighlighted() {
        auto* title = child<QLabel>("lblGroupTitle_1");
        return title->font().bold() && title->palette().color(QPalette::WindowText) == QColor(192, 0, 0);
    }

private slots:
    // Builds a new demo database file in a new sandbox and opens it as the global workspace and
    // database the window reads. Clearing the message log means prompts() sees only this test's
    // messages.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        const QString path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        MessageService::clear();
    }
    // Resetting the modal drivers keeps a handler from one test from answering a dialog in the
    // next. The window goes before the database it reads is closed, and the sandbox holding the
    // file goes last.
    void cleanup() {
        ModalDriver<frmFisheryOpenings2002>::reset();
        ModalDriver<frmEditItem>::reset();
        ModalDriver<frmEditManagementUnit>::reset();
        ModalDriver<frmEditObservers>::reset();
        form.reset();
        g_oDatabase.Close();
        box.reset();
    }

    // Escape and the close box ask before a typed flight is thrown away (No keeps it); with nothing
    // typed the window closes at once.
    void closingAsksBeforeTypingIsLost() {
        // A fresh window with nothing typed: Escape closes it and no prompt is recorded.
        openWindow();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QVERIFY(prompts().isEmpty());
        // The new window replaces the closed one. Typing a sheet id gives the form input that
        // would be lost.
        openWindow();
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("GC-1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // No, the default
        QCOMPARE(prompts(), QStringList({"Discard what you have entered on this form?"}));
        QVERIFY(form->isVisible());
        // The queued Yes answers the next question. Closing through the window handle takes the
        // same path as the title-bar close box.
        MessageService::queueAnswer(vb::Yes);
        form->windowHandle()->close();
        QVERIFY(!form->isVisible());
    }

    // Checks the look of a new, empty window: its titles, empty date masks, default check boxes,
    // unselected lists, a grid holding only its header row, and which buttons are enabled.
    void opensInItsStartingState() {
        openWindow();
        QCOMPARE(form->windowTitle(), QStringLiteral("Data Entry - Total Gear Counts"));
        auto* tabs = child<QTabWidget>("sstTab");
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Primary"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Secondary (Optional)"));
        for (const char* name : {"txtInterviewDate", "txtEpisodeStartDate", "txtEpisodeEndDate"})
            QCOMPARE(child<MaskedDateEdit>(name)->maskedText(), QStringLiteral("__-__-____   __:__"));
        QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("All date formats follow:"));
        QCOMPARE(child<QLabel>("Label2")->text(), QStringLiteral("dd-MM-yyyy   hh:mm"));
        QCOMPARE(child<QLabel>("lblModeHint")->text(), QStringLiteral("(Should be an overflight mode)"));
        QCOMPARE(child<QLabel>("lblPaperSheetOptional")->text(), QStringLiteral("(Optional)"));
        QVERIFY(child<QLabel>("lblStatisticalWeek")->text().isEmpty());
        QVERIFY(child<QPlainTextEdit>("txtReminders")->toPlainText().isEmpty());
        QVERIFY(!child<QCheckBox>("chkPossibleErrors")->isChecked());
        QVERIFY(child<QCheckBox>("chkActiveOnly")->isChecked());

        // Each of these four lists starts with nothing selected, unlike the weather list below.
        for (const char* name :
             {"cboManagementLocation", "cboPrimaryObserver", "cboObservationMode", "cboGearType"})
            QCOMPARE(list(name)->currentIndex(), -1);
        // The gear types come sorted by name, with "Not Provided" placed among them
        // alphabetically.
        QCOMPARE(listTexts(gears()), QStringList({"Dip net", "Drift net", "Not Provided", "Set net"}));
        QCOMPARE(list("cboManagementLocation")->count(), 4);
        QCOMPARE(list("cboObservationMode")->count(), 6);
        // The optional weather list starts on its "Not Provided" entry, shown first.
        QCOMPARE(listTexts(list("cboObservationConditions")).first(), QStringLiteral("Not Provided"));
        QCOMPARE(list("cboObservationConditions")->currentIndex(), 0);

        // The grid has one header row and four columns: column 0 names the gear, column 1 is the
        // tick box, and columns 2 and 3 hold the Active and Inactive counts. Inactive starts
        // hidden because "Record active only" starts checked.
        QCOMPARE(grid()->Rows(), 1);
        QCOMPARE(grid()->Cols(), 4);
        QCOMPARE(grid()->TextMatrix(0, 2), QStringLiteral("Active"));
        QCOMPARE(grid()->TextMatrix(0, 3), QStringLiteral("Inactive"));
        QVERIFY(grid()->isColumnHidden(3));

        QVERIFY(child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(child<QPushButton>("cmdClearAll")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdUpdate")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdDelete")->isEnabled());
        QVERIFY(child<QLineEdit>("txtPaperSheetID")->hasFocus());
        QVERIFY(!form->IsFindAndEdit());

        // Until the explorer is part of the program, Explore says so.
        form->findChild<QAction*>(QStringLiteral("mnuViewExplore"))->trigger();
        QCOMPARE(prompts(), QStringList({WindowHooksSupport::notAvailableText()}));
        // Each tab's advance button moves to the other tab, so the two buttons cycle between the
        // pages.
        child<QToolButton>("cmdAdvanceTab_0")->click();
        QCOMPARE(tabs->currentIndex(), 1);
        child<QToolButton>("cmdAdvanceTab_1")->click();
        QCOMPARE(tabs->currentIndex(), 0);
    }

    void addButtonsFillAndEmptyTheGrid() {
        openWindow();
        // The _0 button adds the selected gear, _1 adds every gear left in the list, and _2
        // empties the grid and returns the gear types to the list.
        auto* add = child<QToolButton>("cmdAddGearToGrid_0");
        add->click(); // nothing selected: nothing happens
        QCOMPARE(grid()->Rows(), 1);
        // Index 1 of the sorted list is Drift net. Once added, it leaves the list and the
        // selection moves to the new first entry.
        gears()->setCurrentIndex(1); // Drift net
        add->click();
        QCOMPARE(gridRows(), QStringList({"Drift net:0/0"}));
        QCOMPARE(grid()->RowData(1).toString(), QStringLiteral("Drift net"));
        QCOMPARE(listTexts(gears()), QStringList({"Dip net", "Not Provided", "Set net"}));
        QCOMPARE(gears()->currentIndex(), 0);

        // Each row starts with both counts at 0.
        child<QToolButton>("cmdAddGearToGrid_1")->click(); // all the others, in list order
        QCOMPARE(gridRows(),
                 QStringList({"Drift net:0/0", "Dip net:0/0", "Not Provided:0/0", "Set net:0/0"}));
        QCOMPARE(gears()->count(), 0);
        child<QToolButton>("cmdAddGearToGrid_1")->click(); // an empty list adds nothing
        QCOMPARE(grid()->Rows(), 5);

        // Clearing the grid brings all four types back and selects the first.
        child<QToolButton>("cmdAddGearToGrid_2")->click();
        QCOMPARE(grid()->Rows(), 1);
        QCOMPARE(gears()->count(), 4);
        QCOMPARE(gears()->currentIndex(), 0);

        // Enter in the list adds the selected gear type. The keys go where a keyboard sends them: to
        // the list, which holds the focus for its line edit.
        gears()->setFocus();
        QCOMPARE(QApplication::focusWidget(), gears());
        // Typing "se" over the selected text completes the entry to Set net, and Return adds it.
        // The window is still shown afterwards, so Return only added the gear.
        gears()->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("se"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(gridRows(), QStringList({"Set net:0/0"}));
        QVERIFY(form->isVisible());
    }

    void uncheckingARowRemovesItAndTheOthersKeepTheirCounts() {
        openWindow();
        // All four gears are added in list order: Dip net, Drift net, Not Provided, Set net.
        // Counts are then put in rows 1 and 3.
        child<QToolButton>("cmdAddGearToGrid_1")->click();
        grid()->setTextMatrix(1, 2, QStringLiteral("4"));
        grid()->setTextMatrix(3, 2, QStringLiteral("9"));
        // Unticking row 2 removes Drift net. The rows below move up with their counts, so Not
        // Provided keeps its 9.
        clickCell(2, 1); // Drift net
        QCOMPARE(gridRows(), QStringList({"Dip net:4/0", "Not Provided:9/0", "Set net:0/0"}));
        QCOMPARE(listTexts(gears()), QStringList({"Drift net"}));
        // Dip net returns to the list in sorted position, ahead of Drift net.
        clickCell(1, 1);
        QCOMPARE(gridRows(), QStringList({"Not Provided:9/0", "Set net:0/0"}));
        QCOMPARE(listTexts(gears()), QStringList({"Dip net", "Drift net"}));
    }

    void countCellsTakeDigitsAndAnEmptyCountBecomesZero() {
        openWindow();
        child<QToolButton>("cmdAddGearToGrid_1")->click();
        // A click in an Active cell of the first row opens its editor.
        clickCell(1, 2);
        QVERIFY(grid()->isEditing());
        auto* edit = cellEditor();
        QVERIFY(edit);
        edit->selectAll();
        // Only digits are kept from the typed keys, so "1a:-2" leaves "12".
        QTest::keyClicks(edit, QStringLiteral("1a:-2"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        // The pasted "-3" contains a non-digit and is refused as a whole, so the text stays "12".
        QApplication::clipboard()->setText(QStringLiteral("-3"));
        QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(edit->text(), QStringLiteral("12"));
        // Backspace leaves "1", which Tab then commits to the cell.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(grid()->TextMatrix(1, 2), QStringLiteral("1"));
        // The Inactive column is hidden: Tab passes over it to the next row's tick box.
        QCOMPARE(grid()->Row(), 2);

        // Emptied, then left: "0", in the first row as in the others.
        grid()->setCurrentCell(1, 2);
        edit = cellEditor();
        QVERIFY(edit && edit->isVisible());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Moving focus to a control outside the grid ends the edit, and the emptied count is
        // stored as "0".
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        QCOMPARE(grid()->TextMatrix(1, 2), QStringLiteral("0"));
    }

    void activeOnlyHidesTheInactiveColumnAndTabLeavesFromTheLastShownCell() {
        openWindow();
        // The grid gets a single row, so that row's last shown cell is also the grid's last cell.
        gears()->setCurrentIndex(0);
        child<QToolButton>("cmdAddGearToGrid_0")->click();
        grid()->setTextMatrix(1, 3, QStringLiteral("5"));
        auto* activeOnly = child<QCheckBox>("chkActiveOnly");
        clickCell(1, 2);
        // With Inactive hidden, Tab from the Active cell of the last row takes focus out of the
        // grid altogether.
        QTest::keyClick(cellEditor(), Qt::Key_Tab);
        QVERIFY(!grid()->isAncestorOf(QApplication::focusWidget()) && !grid()->hasFocus());

        // Showing the column keeps the value put there while it was hidden. Tab now stops at
        // column 3 before leaving the grid.
        activeOnly->setChecked(false);
        QVERIFY(!grid()->isColumnHidden(3));
        QCOMPARE(grid()->TextMatrix(1, 3), QStringLiteral("5"));
        clickCell(1, 2);
        QTest::keyClick(cellEditor(), Qt::Key_Tab);
        QCOMPARE(grid()->Col(), 3);
        // From the last shown column of the last row, Tab leaves the grid again. Hiding the column
        // afterwards does not erase its value.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!grid()->isAncestorOf(QApplication::focusWidget()) && !grid()->hasFocus());
        activeOnly->setChecked(true);
        QVERIFY(grid()->isColumnHidden(3));
        QCOMPARE(grid()->TextMatrix(1, 3), QStringLiteral("5"));
    }

    // Each data row gives a button, the list that button refills, and the name typed into the
    // editor's add box.
    void editButtonsRefillTheirLists_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("name");
        QTest::newRow("management units") << "cmdEditManagementUnit"
                                          << "cboManagementLocation"
                                          << "C4d:   Upper lake";
        QTest::newRow("observers") << "cmdEditObserver"
                                   << "cboPrimaryObserver"
                                   << "Ivy Holm";
        QTest::newRow("observation modes") << "cmdEditObservationMode"
                                           << "cboObservationMode"
                                           << "Overflight (chinook)";
        QTest::newRow("gear types") << "cmdEditGearType"
                                    << "cboGearType"
                                    << "Beach seine";
        QTest::newRow("conditions") << "cmdEditObservationConditions"
                                    << "cboObservationConditions"
                                    << "Fog";
    }
    void editButtonsRefillTheirLists() {
        QFETCH(QString, button);
        QFETCH(QString, list);
        QFETCH(QString, name);
        openWindow();
        // A gear type in the grid stays out of the refilled list.
        selectID("cboGearType", 1);
        child<QToolButton>("cmdAddGearToGrid_0")->click();
        auto* combo = child<QComboBox>(qPrintable(list));
        combo->setCurrentIndex(-1); // nothing selected: the editor offers Add alone, without a password
        const int before = combo->count();
        // The same handler is set for both editor dialog types, so whichever one the button opens
        // fills in the name and clicks Add.
        const auto add = [&](QDialog& f) {
            f.findChild<QLineEdit*>(QStringLiteral("txtAddName"))->setText(name);
            f.findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
        };
        ModalDriver<frmEditItem>::set(add);
        ModalDriver<frmEditManagementUnit>::set(add);
        // The conditions list is on the second tab and the others are on the first, so the
        // matching page is shown before the click.
        child<QTabWidget>("sstTab")->setCurrentIndex(list == "cboObservationConditions" ? 1 : 0);
        child<QPushButton>(qPrintable(button))->click();
        // The refilled list gains exactly one entry, which is selected and carries a positive id.
        // Gear 1, already in the grid, stays absent from the gear list.
        QCOMPARE(combo->count(), before + 1);
        QCOMPARE(combo->currentText(), name);
        QVERIFY(MInterface::ItemData(combo, combo->currentIndex()) > 0);
        QCOMPARE(MInterface::FindItemDataIndex(1, gears()), -1);
    }

    void otherObserversComeFromThePicker() {
        openWindow();
        MessageService::clear();
        // With no lead observer selected, the picker does not open and a message is shown instead.
        child<QPushButton>("cmdEditOtherObservers")->click();
        QCOMPARE(prompts(), QStringList({"A lead observer must first be selected"}));
        selectID("cboPrimaryObserver", 1);
        QString prompt;
        // Picks two people in the all-observers list one after the other, then confirms with OK.
        // The prompt text is kept so it can be checked afterwards.
        ModalDriver<frmEditObservers>::set([&](frmEditObservers& f) {
            prompt = f.findChild<QLabel*>(QStringLiteral("lblPrompt"))->text();
            auto* all = f.findChild<QListWidget*>(QStringLiteral("lstAllObservers"));
            for (const char* person : {"Tom Birch", "Marcus Tell"}) {
                all->setCurrentItem(all->findItems(QLatin1String(person), Qt::MatchExactly).value(0));
                f.findChild<QPushButton*>(QStringLiteral("cmdSelect"))->click();
            }
            f.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        child<QPushButton>("cmdEditOtherObservers")->click();
        QCOMPARE(child<QLabel>("lblOtherObserverNames")->text(), QStringLiteral("Marcus Tell, Tom Birch"));
        // The label and the id list share one order, which is not the order of picking. The ids
        // end in a 0 entry, as a stored flight's ids do.
        QCOMPARE(form->otherObserverIDs(), QVector<qint32>({2, 4, 0}));
        QVERIFY(prompt.startsWith(
            QStringLiteral("Select the Observers for this instantaneous total effort survey")));
    }

    void entryTimeShowsItsWeekAndPaperSheetKeys() {
        openWindow();
        // 01-01-2007 is a Monday: week 1; 31-12-2006, a Sunday, is week 53 of 2006.
        typeDate("txtInterviewDate", QStringLiteral("010120071000"));
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        QCOMPARE(child<QLabel>("lblStatisticalWeek")->text(), QStringLiteral("1"));
        typeDate("txtInterviewDate", QStringLiteral("311220061000"));
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        QCOMPARE(child<QLabel>("lblStatisticalWeek")->text(), QStringLiteral("53"));
        // Day 32 of month 13 is not a date, so leaving the box empties the week label instead of
        // keeping the last week.
        typeDate("txtInterviewDate", QStringLiteral("321320261000"));
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        QVERIFY(child<QLabel>("lblStatisticalWeek")->text().isEmpty());

        auto* sheet = child<QLineEdit>("txtPaperSheetID");
        // Typed keys are filtered one at a time: the bar, semicolon and both quote marks are
        // dropped, while letters, digits, '-' and '.' pass.
        QTest::keyClicks(sheet, QStringLiteral("GC|;-08.1\"'"));
        QCOMPARE(sheet->text(), QStringLiteral("GC-08.1"));
        // Pasted text passes whole or not at all.
        QApplication::clipboard()->setText(QStringLiteral("A'B"));
        QTest::keySequence(sheet, QKeySequence::Paste);
        QCOMPARE(sheet->text(), QStringLiteral("GC-08.1"));
        // A pasted space and digit are accepted together, appended after the existing text.
        QApplication::clipboard()->setText(QStringLiteral(" 7"));
        QTest::keySequence(sheet, QKeySequence::Paste);
        QCOMPARE(sheet->text(), QStringLiteral("GC-08.1 7"));
    }

    // Week 32 of 2008 has no regulations: the question comes for the first gear; No writes its line
    // and the second gear's line without asking. Checks on the same screen ask again.
    void reminderOfMissingRegulations() {
        openWindow();
        // All four gears go in the grid and unit 1 is selected, and the queued No waits for the
        // question.
        child<QToolButton>("cmdAddGearToGrid_1")->click();
        selectID("cboManagementLocation", 1);
        MessageService::queueAnswer(vb::No);
        // 5 August 2008 falls in week 32, which has no regulations in the demo data.
        typeDate("txtInterviewDate", QStringLiteral("050820081000"));
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        // Only one question is shown, and its title names the first grid gear. The reminder box
        // still gets one line per gear in grid order, with blank lines between them.
        QCOMPARE(titles(), QStringList({"+Dip net+ fishery regulations not found?"}));
        QCOMPARE(MessageService::lastShown().prompt, FisheryRegulationCheck::questionText());
        QCOMPARE(MessageService::lastShown().style, int(vb::YesNo | vb::Question));
        QStringList lines;
        for (const char* g : {"Dip net", "Drift net", "Not Provided", "Set net"})
            lines << FisheryRegulationCheck::missingLine(QLatin1String(g));
        QCOMPARE(child<QPlainTextEdit>("txtReminders")->toPlainText(), lines.join(QStringLiteral("\n\n")));
        QVERIFY(titleHighlighted());

        // Nothing to check without a unit, and none without gear rows.
        MessageService::clear();
        // The grid is emptied before the unit changes. Focus then passes through the unit list and
        // away, and no question appears because there are no gear rows.
        child<QToolButton>("cmdAddGearToGrid_2")->click();
        selectID("cboManagementLocation", 2);
        list("cboManagementLocation")->setFocus();
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        QVERIFY(MessageService::shown().isEmpty());

        // Clear All empties the reminders and gives the title its normal look.
        child<QPushButton>("cmdClearAll")->click();
        QVERIFY(child<QPlainTextEdit>("txtReminders")->toPlainText().isEmpty());
        QVERIFY(!titleHighlighted());
    }

    // Regulations with different days open for two species write the SPECIES SPECIFIC line once per
    // screen; the same days open for every species write nothing.
    void reminderOfSpeciesSpecificRegulations() {
        // Only one species changes its days open, at unit 2 for gear 2 in week 27. This leaves the
        // species at that unit differing for that gear.
        g_oDatabase.Execute(
            QStringLiteral("UPDATE tblAreaOpenings SET NumberDaysOpen = 1.5 WHERE ManagementUnitID = 2 "
                           "AND GearTypeID = 2 AND SpeciesID = 2 AND Week = 27"));
        openWindow();
        // Gears 1 and 2 go in the grid; only gear 2 has the differing days open.
        for (qint32 gear : {1, 2}) {
            selectID("cboGearType", gear);
            child<QToolButton>("cmdAddGearToGrid_0")->click();
        }
        selectID("cboManagementLocation", 2);
        // 2 July 2008 is in week 27, the same week the stored flight shows.
        typeDate("txtInterviewDate", QStringLiteral("020720081200"));
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        // No question is shown, because regulations exist. The reminder holds the single species
        // line for Drift net.
        QVERIFY(MessageService::shown().isEmpty());
        const QString line = FisheryRegulationCheck::speciesLine(QStringLiteral("Drift net"));
        QCOMPARE(child<QPlainTextEdit>("txtReminders")->toPlainText(), line);
        QVERIFY(titleHighlighted());
        // Leaving the fields again on the same screen does not add a second copy of the line.
        list("cboManagementLocation")->setFocus();
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        QCOMPARE(child<QPlainTextEdit>("txtReminders")->toPlainText(), line);
    }

    // Yes opens the regulations window; regulations entered there make the next Add refuse once with
    // the re-submit message; the Add after that saves.
    void reminderOpensTheRegulationsWindow() {
        openWindow();
        // Gear 3, unit 2, observer 1, mode 3 and a week-32 time fill the fields on the first tab
        // before Add.
        selectID("cboGearType", 3);
        child<QToolButton>("cmdAddGearToGrid_0")->click();
        selectID("cboManagementLocation", 2);
        selectID("cboPrimaryObserver", 1);
        selectID("cboObservationMode", 3);
        child<MaskedDateEdit>("txtInterviewDate")->setMaskedText(QStringLiteral("05-08-2008   10:00"));
        int opened = 0;
        // The handler counts each opening of the regulations window and inserts a week-32 row into
        // tblAreaOpenings, so the next check finds regulations.
        ModalDriver<frmFisheryOpenings2002>::set([&](frmFisheryOpenings2002&) {
            ++opened;
            g_oDatabase.Execute(QStringLiteral("INSERT INTO tblAreaOpenings VALUES ('2008-08-05 08:00:00', "
                                               "'2008-08-06 08:00:00', 2, 3, 1, 2008, "
                                               "32, 1, NULL)"));
        });
        // Old reminder text is placed in the box to show the refused Add empties it.
        child<QPlainTextEdit>("txtReminders")->setPlainText(QStringLiteral("older reminder"));
        MessageService::queueAnswer(vb::Yes);
        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(opened, 1);
        QCOMPARE(prompts().last(),
                 QStringLiteral("New fishery regulations may have been added.\r\nPlease re-submit "
                                "the instantaneous gear survey information."));
        QVERIFY(child<QPlainTextEdit>("txtReminders")->toPlainText().isEmpty());
        // The flight table still counts 18 rows, so the refused Add wrote no flight.
        QCOMPARE(g_oDatabase.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM tblGearCount_Flight"))
                     .Fields(0)
                     .toInt(),
                 18);

        MessageService::clear();
        // The second Add finds the new regulations: no question, the regulations window is not
        // opened again, and the flight is saved with a success message.
        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(prompts(), QStringList({"Instantaneous total gear count survey successfully added"}));
        QCOMPARE(opened, 1);
    }

    void showsAStoredFlight() {
        // Its week has regulations for both gears with equal days open: no reminder, no question.
        openWindow(kStoredKey);
        QVERIFY(form->IsFindAndEdit());
        // The stored key's first field matches the selected unit's item data, 1.
        QCOMPARE(list("cboManagementLocation")->currentData().toInt(), 1);
        QCOMPARE(child<MaskedDateEdit>("txtInterviewDate")->maskedText(),
                 QStringLiteral("02-07-2008   10:05"));
        QCOMPARE(list("cboPrimaryObserver")->currentText(), QStringLiteral("Ada Fenwick"));
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("GC-08-001"));
        QCOMPARE(child<MaskedDateEdit>("txtEpisodeStartDate")->maskedText(),
                 QStringLiteral("02-07-2008   09:30"));
        QCOMPARE(child<MaskedDateEdit>("txtEpisodeEndDate")->maskedText(),
                 QStringLiteral("02-07-2008   11:50"));
        QCOMPARE(list("cboObservationConditions")->currentText(), QStringLiteral("Clear and calm"));
        QCOMPARE(list("cboObservationMode")->currentText(), QStringLiteral("Aerial count"));
        QCOMPARE(child<QLabel>("lblStatisticalWeek")->text(), QStringLiteral("27"));
        QCOMPARE(child<QLabel>("lblOtherObserverNames")->text(), QStringLiteral("Marcus Tell"));
        // The other observers come back as ids with the same trailing 0 as the picker produces.
        QCOMPARE(form->otherObserverIDs(), QVector<qint32>({2, 0}));
        // Rows keep the order they are read in, Set net before Drift net, rather than sorted
        // order. Both gears have inactive counts, so "Record active only" is unticked and the
        // column is shown.
        QCOMPARE(gridRows(), QStringList({"Set net:20/2", "Drift net:11/2"}));
        QVERIFY(!child<QCheckBox>("chkActiveOnly")->isChecked());
        QVERIFY(!grid()->isColumnHidden(3));
        // Gears already in the grid are left out of the list.
        QCOMPARE(listTexts(gears()), QStringList({"Dip net", "Not Provided"}));
        // In find-and-edit mode, Add and Clear All are disabled and Update and Delete are enabled.
        QVERIFY(!child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdClearAll")->isEnabled());
        QVERIFY(child<QPushButton>("cmdUpdate")->isEnabled());
        QVERIFY(child<QPushButton>("cmdDelete")->isEnabled());
        // Loading shows no message and leaves the title in its normal look.
        QVERIFY(MessageService::shown().isEmpty());
        QVERIFY(!titleHighlighted());
    }

    // A stored flight whose week has no regulations shows the reminder lines and the highlighted
    // title without a question; an active-only flight ticks "Record active only".
    void storedFlightWithoutRegulations() {
        // Removing every week-27 opening leaves both of the flight's gears without regulations.
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblAreaOpenings WHERE Week = 27"));
        // Removing every activity-2 count leaves the flight with active counts only, which ticks
        // the box and hides the column.
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblGearCount WHERE GearActivityID = 2"));
        openWindow(kStoredKey);
        // A loaded flight gets reminder lines without any question being shown.
        QVERIFY(MessageService::shown().isEmpty());
        QCOMPARE(child<QPlainTextEdit>("txtReminders")->toPlainText(),
                 FisheryRegulationCheck::missingLine("Set net") + "\n\n" +
                     FisheryRegulationCheck::missingLine("Drift net"));
        QVERIFY(titleHighlighted());
        QVERIFY(child<QCheckBox>("chkActiveOnly")->isChecked());
        QVERIFY(grid()->isColumnHidden(3));
    }

    void aFlightThatIsGoneIsNotFound() {
        // This key is one minute off the stored flight, so no record matches it.
        openWindow(QStringLiteral("1|02-Jul-2008 10:06|1"));
        QCOMPARE(prompts(),
                 QStringList({"Record Not Found\r\n(Another user may have recently deleted this record)"}));
        QCOMPARE(MessageService::lastShown().style, int(vb::Critical));
        // The failed load returns the window to new-entry state: Add enabled and the grid holding
        // only its header.
        QVERIFY(!form->IsFindAndEdit());
        QVERIFY(child<QPushButton>("cmdAdd")->isEnabled());
        QCOMPARE(grid()->Rows(), 1);
    }

    // An inactive count of a gear without an active one (never written by this window) stops the
    // display at the grid.
    void anInactiveCountWithoutItsActiveCountStopsTheDisplay() {
        // Deletes Drift net's activity-1 count for the stored flight, leaving only its inactive
        // count.
        g_oDatabase.Execute(
            QStringLiteral("DELETE FROM tblGearCount WHERE ManagementUnitID = 1 AND TimeMUEntered = "
                           "'2008-07-02 10:05:00' AND GearTypeID = 2 AND GearActivityID = 1"));
        openWindow(kStoredKey);
        QVERIFY(prompts().value(0).startsWith(
            QStringLiteral("Unexpected error in frmGearCount2002::DisplayRecord")));
        // The display stops with the error, so Update is never enabled.
        QVERIFY(!child<QPushButton>("cmdUpdate")->isEnabled());
    }

    void screenshotOnTheDemoDatabase() {
        // A filled-in flight, for people to look at: build/screenshot-gearcounts.png and its second page.
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblAreaOpenings WHERE Week = 27 AND GearTypeID = 2"));
        openWindow(kStoredKey);
        // A fixed size makes the saved images the same from run to run.
        form->resize(960, 660);
        child<QPlainTextEdit>("rchGearNotes")
            ->setPlainText(QStringLiteral("Low cloud over the canyon; counted twice."));
        const QString dir = QStringLiteral(VOSTRA_BUILD_DIR);
        // grab renders the widget itself, so no screen capture is needed. VOSTRA_BUILD_DIR is a
        // build-time macro.
        QVERIFY(form->grab().save(dir + QStringLiteral("/screenshot-gearcounts.png")));
        child<QTabWidget>("sstTab")->setCurrentIndex(1);
        QVERIFY(form->grab().save(dir + QStringLiteral("/screenshot-gearcounts-secondary.png")));
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, calling init before
// each and cleanup after it. The moc include is needed because this Q_OBJECT class is declared in
// a .cpp file.
QTEST_MAIN(TestGearCountsGui)
#include "tst_gearcounts_gui.moc"
