// The catch-interview window: its starting state, lists, date boxes, key filters, species grid and
// the buttons beside the lists.

#include "AppGlobals.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "frmCatchSurveys2002.h"
#include "frmEditHarvesters.h"
#include "frmEditItem.h"
#include "frmEditManagementUnit.h"
#include "frmEditObservers.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

// Drives the catch-interview window against a new demo database, opened for each test.
class TestCatchGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<frmCatchSurveys2002> form;

    // A missing control stops the whole run with qFatal rather than failing one check.
    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    // The species grid. Row 0 is its header, and column 0 shows the species name while holding its
    // ID.
    DataGrid* grid() { return child<DataGrid>("vsDef"); }
    QComboBox* species() { return child<QComboBox>("cboSpecies"); }

    QStringList listTexts(QComboBox* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }
    // Starts at row 1 to skip the header. It reads the shown text, because TextMatrix in column 0
    // holds the species ID.
    QStringList gridNames() {
        QStringList out;
        for (int r = 1; r < grid()->Rows(); ++r)
            out << grid()->shownText(r, 0);
        return out;
    }

    // Creates the demo database and sets the global workspace and database before the form is
    // built. The form is then shown and activated, and the test waits until it is the active
    // window.
    void openDemo() {
        const QString path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        form = std::make_unique<frmCatchSurveys2002>();
        form->show();
        form->activateWindow(); // a bare X server has no window manager to do it
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // Grid rows count the fixed header row, but model indexes do not. With one fixed row, grid row
    // 1 is model row 0.
    QRect cellRect(int row, int col) {
        return grid()->visualRect(grid()->model()->index(row - grid()->FixedRows(), col));
    }
    void clickCell(int row, int col) {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(row, col).center());
    }
    // The open cell editor (closed ones linger hidden until they are deleted).
    QLineEdit* cellEditor() {
        for (QLineEdit* e : grid()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Pastes through the clipboard and the platform Paste shortcut, so the text takes the same
    // path as a user's paste.
    void paste(QWidget* target, const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keySequence(target, QKeySequence::Paste);
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        openDemo();
    }
    // Clears every modal handler, so an answer set by one test cannot answer a dialog in the next.
    // The form is destroyed before the global database is closed.
    void cleanup() {
        ModalDriver<frmEditItem>::reset();
        ModalDriver<frmEditManagementUnit>::reset();
        ModalDriver<frmEditObservers>::reset();
        ModalDriver<frmEditHarvesters>::reset();
        form.reset();
        g_oDatabase.Close();
        box.reset();
    }

    // Escape and the close box ask before a typed interview is thrown away (No keeps it); with
    // nothing typed the window closes at once.
    void closingAsksBeforeTypingIsLost() {
        MessageService::clear();
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        // With nothing typed, Escape closes the window without any message.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QVERIFY(MessageService::shown().isEmpty());
        // The first window was closed, so a new one is built and activated.
        form = std::make_unique<frmCatchSurveys2002>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        child<QToolButton>("cmdAddSpeciesToGrid_1")->click();
        MessageService::clear();
        // Closing through the window handle is the close-box path.
        form->windowHandle()->close(); // species added to the grid are input
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("Discard what you have entered on this form?"));
        // With no answer queued, the discard prompt does not close the window.
        QVERIFY(form->isVisible());
        // The Yes is queued before the Escape whose prompt it answers.
        MessageService::queueAnswer(vb::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    void opensInItsStartingState() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Data Entry - Catch Interviews"));
        QCOMPARE(child<QTabWidget>("sstTab")->currentIndex(), 0);
        QCOMPARE(child<QTabWidget>("sstTab")->tabText(0), QStringLiteral("Primary"));
        QCOMPARE(child<QTabWidget>("sstTab")->tabText(1), QStringLiteral("Secondary (Optional)"));
        for (const char* name : {"txtInterviewDate", "txtEpisodeStartDate", "txtEpisodeEndDate"})
            QCOMPARE(child<MaskedDateEdit>(name)->maskedText(), QStringLiteral("__-__-____   __:__"));
        QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("All date formats follow:"));
        QCOMPARE(child<QLabel>("Label2")->text(), QStringLiteral("dd-mm-yyyy   hh:mm"));
        QCOMPARE(child<QLineEdit>("txtGearUnits")->text(), QStringLiteral("1"));
        QVERIFY(child<QCheckBox>("chkCompletedTrip")->isChecked());
        QVERIFY(!child<QCheckBox>("chkPossibleErrors")->isChecked());
        QVERIFY(child<QLabel>("lblHoursFished")->text().isEmpty());

        // Method, band and permit on their first entries, Not Provided; the others without a selection.
        for (const char* name : {"cboObservationMethod", "cboNativeBand", "cboPermitNumber"}) {
            QCOMPARE(child<QComboBox>(name)->currentIndex(), 0);
            QCOMPARE(child<QComboBox>(name)->currentText(), QStringLiteral("Not Provided"));
        }
        for (const char* name : {"cboManagementLocation", "cboPrimaryObserver", "cboPrimaryGearOperator",
                                 "cboGearType", "cboObservationMode", "cboSpecies"}) {
            QCOMPARE(child<QComboBox>(name)->currentIndex(), -1);
            QVERIFY(child<QComboBox>(name)->currentText().isEmpty());
        }
        // Lists are sorted by name and carry the lookup row's ID.
        QCOMPARE(listTexts(child<QComboBox>("cboGearType")),
                 QStringList({"Dip net", "Drift net", "Not Provided", "Set net"}));
        // Drift net is at index 1 and carries lookup ID 2.
        QCOMPARE(child<QComboBox>("cboGearType")->itemData(1).toInt(), 2);
        QCOMPARE(listTexts(species()),
                 QStringList({"Chinook salmon", "Coho salmon", "Not Provided", "Sockeye salmon"}));
        // The demo database gives four management units and five observers.
        QCOMPARE(child<QComboBox>("cboManagementLocation")->count(), 4);
        QCOMPARE(child<QComboBox>("cboPrimaryObserver")->count(), 5);

        // The grid: header row alone, five columns.
        QCOMPARE(grid()->Rows(), 1);
        QStringList headers;
        for (int c = 0; c < grid()->Cols(); ++c)
            headers << grid()->TextMatrix(0, c);
        QCOMPARE(headers, QStringList({"Species", "Record Statistics", "Catch", "Release", "Number Marked"}));
        QCOMPARE(child<QLabel>("lblFieldDescr")->text(), QStringLiteral("Field Description"));

        QVERIFY(child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(child<QPushButton>("cmdClearAll")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdUpdate")->isEnabled());
        // The control name is used exactly as the form spells it.
        QVERIFY(!child<QPushButton>("cmdDetele")->isEnabled());
        QVERIFY(child<QLineEdit>("txtPaperSheetID")->hasFocus());
        QCOMPARE(child<QPushButton>("cmdEditSpecies")->toolTip(), QStringLiteral("Edit Species..."));
        QCOMPARE(child<QToolButton>("cmdAddSpeciesToGrid_1")->toolTip(),
                 QStringLiteral("Adds ALL species to the grid for data entry"));
        // A newly opened window is in entry mode, not find-and-edit mode.
        QVERIFY(!form->IsFindAndEdit());
    }

    // Digits are typed into the mask as ddMMyyyyHHmm, so "010720080600" is 01-07-2008 06:00. The
    // overnight row runs from 22:00 on 30 June to 04:00 on 1 July, which is 6 hours.
    void hoursFishedOnLeavingAFishingDate_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("hours");
        QTest::newRow("two and a half hours") << "010720080600"
                                              << "010720080830"
                                              << "2.5";
        QTest::newRow("end an hour before start") << "010720080600"
                                                  << "010720080500"
                                                  << "-1";
        QTest::newRow("twenty minutes") << "010720080600"
                                        << "010720080620"
                                        << "0.333";
        QTest::newRow("overnight") << "300620082200"
                                   << "010720080400"
                                   << "6";
        QTest::newRow("empty start") << ""
                                     << "010720080830"
                                     << "";
        // An incomplete date, like an empty one, leaves the label blank.
        QTest::newRow("half-typed end") << "010720080600"
                                        << "0107"
                                        << "";
    }
    void hoursFishedOnLeavingAFishingDate() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, hours);
        auto* startBox = child<MaskedDateEdit>("txtEpisodeStartDate");
        auto* endBox = child<MaskedDateEdit>("txtEpisodeEndDate");
        auto* label = child<QLabel>("lblHoursFished");
        startBox->setFocus();
        // Puts the cursor at the start of the mask, so the typed digits fill it from its first
        // place.
        startBox->home(false);
        QTest::keyClicks(startBox, start);
        endBox->setFocus(); // leaving the start box computes (the end still empty)
        QVERIFY(label->text().isEmpty());
        endBox->home(false);
        QTest::keyClicks(endBox, end);
        child<QLineEdit>("txtPaperSheetID")->setFocus(); // leaving the end box computes
        QCOMPARE(label->text(), hours);
        // Setting the label to "stale" shows whether each later focus change recomputes it.
        label->setText(QStringLiteral("stale"));
        startBox->setFocus();
        child<QLineEdit>("txtPaperSheetID")->setFocus(); // and leaving the start box again
        QCOMPARE(label->text(), hours);
        label->setText(QStringLiteral("stale"));
        child<MaskedDateEdit>("txtInterviewDate")->setFocus();
        child<QLineEdit>("txtPaperSheetID")->setFocus(); // leaving the interview box does not
        QCOMPARE(label->text(), QStringLiteral("stale"));
    }

    // Completing the interview date clears the red mark of the start date, which holds a complete
    // date, but not that of the end date, which is still empty.
    void aCompleteDateClearsRedMarksOfTheOtherValidDates() {
        auto* interview = child<MaskedDateEdit>("txtInterviewDate");
        auto* start = child<MaskedDateEdit>("txtEpisodeStartDate");
        auto* end = child<MaskedDateEdit>("txtEpisodeEndDate");
        start->setMaskedText(QStringLiteral("01-07-2008   06:00"));
        FieldMarks::paintInvalid(start, QStringLiteral("Enter a valid date here"));
        FieldMarks::paintInvalid(end, QStringLiteral("Enter a valid date here"));
        interview->setFocus();
        interview->home(false);
        QTest::keyClicks(interview, QStringLiteral("010720081000"));
        QVERIFY(!FieldMarks::isPaintedInvalid(start));
        QVERIFY(FieldMarks::isPaintedInvalid(end)); // still "__-__-____   __:__"
        end->setFocus();                            // taking the focus clears its own mark
        QVERIFY(!FieldMarks::isPaintedInvalid(end));
    }

    void addButtonsFillAndEmptyTheGrid() {
        auto* add = child<QToolButton>("cmdAddSpeciesToGrid_0");
        // With no species selected, the add button changes nothing.
        add->click(); // nothing selected: nothing happens
        QCOMPARE(grid()->Rows(), 1);

        species()->setCurrentIndex(1); // Coho salmon
        add->click();
        QCOMPARE(gridNames(), QStringList({"Coho salmon"}));
        // The added species leaves the list, and the first remaining entry is selected.
        QCOMPARE(listTexts(species()), QStringList({"Chinook salmon", "Not Provided", "Sockeye salmon"}));
        QCOMPARE(species()->currentIndex(), 0);

        child<QToolButton>("cmdAddSpeciesToGrid_1")->click(); // all the others, in list order
        QCOMPARE(gridNames(),
                 QStringList({"Coho salmon", "Chinook salmon", "Not Provided", "Sockeye salmon"}));
        QCOMPARE(species()->count(), 0);
        QCOMPARE(species()->currentIndex(), -1);
        // Each added row starts ticked, with all three counts at "0".
        for (int r = 1; r < grid()->Rows(); ++r) {
            QVERIFY(grid()->isChecked(r, 1));
            for (int c : {2, 3, 4})
                QCOMPARE(grid()->TextMatrix(r, c), QStringLiteral("0"));
        }
        // Coho salmon is row 1 and its cell holds its ID, 3, while it shows the name.
        QCOMPARE(grid()->TextMatrix(1, 0), QStringLiteral("3")); // the cell holds the ID

        // The third button empties the grid and puts all four species back in the list, with none
        // selected.
        child<QToolButton>("cmdAddSpeciesToGrid_2")->click();
        QCOMPARE(grid()->Rows(), 1);
        QCOMPARE(species()->count(), 4);
        QCOMPARE(species()->currentIndex(), -1);
    }

    void enterInTheSpeciesListAddsTheSelectedSpecies() {
        species()->setFocus();
        QCOMPARE(QApplication::focusWidget(), species()); // the list holds the focus for its line edit
        // Typing "so" completes the list entry to Sockeye salmon.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("so"));
        QCOMPARE(species()->currentText(), QStringLiteral("Sockeye salmon"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(gridNames(), QStringList({"Sockeye salmon"}));
        QVERIFY(form->isVisible()); // Enter pressed no button of the window
    }

    void clearingABoxRemovesItsRowAndReturnsTheSpecies() {
        child<QToolButton>("cmdAddSpeciesToGrid_1")->click();
        // Adding all species puts Coho salmon in row 2, in list order. Unticking its box removes
        // the row, and the species returns to the list.
        clickCell(2, 1); // Coho salmon
        QCOMPARE(gridNames(), QStringList({"Chinook salmon", "Not Provided", "Sockeye salmon"}));
        QCOMPARE(listTexts(species()), QStringList({"Coho salmon"}));
        QCOMPARE(species()->currentIndex(), 0);
        // A double click on a box removes that one row only.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(1, 1).center());
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(1, 1).center());
        QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, cellRect(1, 1).center());
        QCOMPARE(gridNames(), QStringList({"Not Provided", "Sockeye salmon"}));
        // Unticking the last two rows empties the grid and restores all four species with none
        // selected.
        clickCell(2, 1);
        clickCell(1, 1);
        QCOMPARE(grid()->Rows(), 1);
        QCOMPARE(species()->count(), 4);
        QCOMPARE(species()->currentIndex(), -1);
    }

    void countCellsTakeDigitsAndAnEmptyCountBecomesZero() {
        // Index 0 is chosen twice because the first added species leaves the list, so a different
        // species is at index 0 the second time.
        species()->setCurrentIndex(0);
        child<QToolButton>("cmdAddSpeciesToGrid_0")->click();
        species()->setCurrentIndex(0);
        child<QToolButton>("cmdAddSpeciesToGrid_0")->click();
        clickCell(1, 2); // entering a count cell opens it for editing
        QVERIFY(grid()->isEditing());
        auto* edit = cellEditor();
        QVERIFY(edit);
        // While a count cell is open, the label shows that column's description.
        QCOMPARE(child<QLabel>("lblFieldDescr")->text(), form->fieldDescription(2));
        edit->selectAll();
        // "12:a" leaves "12": the colon and the letter are dropped.
        QTest::keyClicks(edit, QStringLiteral("12:a"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        QApplication::clipboard()->setText(QStringLiteral("3.5"));
        // A pasted "3.5" is refused whole, so the cell keeps "12".
        QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(edit->text(), QStringLiteral("12"));
        QTest::keyClick(edit, Qt::Key_Tab); // on to Release, not the last row
        QCOMPARE(grid()->TextMatrix(1, 2), QStringLiteral("12"));
        QCOMPARE(grid()->Col(), 3);

        edit = cellEditor();
        QVERIFY(edit && edit->isVisible());
        edit->selectAll();
        // A cell emptied and left with Tab stores "0".
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(grid()->TextMatrix(1, 3), QStringLiteral("0"));

        // Emptied, then left for another control: "0" as well.
        grid()->setCurrentCell(2, 2);
        edit = cellEditor();
        QVERIFY(edit && edit->isVisible());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        child<QLineEdit>("txtGearUnits")->setFocus();
        QCOMPARE(grid()->TextMatrix(2, 2), QStringLiteral("0"));
        QCOMPARE(child<QLabel>("lblFieldDescr")->text(), QStringLiteral("Field Description"));
    }

    void tabInTheLastRowLeavesTheGridFromNumberMarked() {
        species()->setCurrentIndex(0);
        child<QToolButton>("cmdAddSpeciesToGrid_0")->click();
        clickCell(1, 2);
        QTest::keyClick(cellEditor(), Qt::Key_Tab);
        QCOMPARE(grid()->Col(), 3);
        QTest::keyClick(cellEditor(), Qt::Key_Tab);
        QCOMPARE(grid()->Col(), 4);
        QVERIFY(grid()->isEditing());
        // The focused widget is asked again because it may now be a different editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!grid()->isAncestorOf(QApplication::focusWidget()) && !grid()->hasFocus());
    }

    void enterWhileEditingACount() {
        species()->setCurrentIndex(0);
        child<QToolButton>("cmdAddSpeciesToGrid_0")->click();
        clickCell(1, 2);
        auto* edit = cellEditor();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("7"));
        // Return is refused in Catch and Release, so the cell stays open until Tab.
        QTest::keyClick(edit, Qt::Key_Return); // refused in Catch and Release: the cell stays open
        // Lets any queued closing of the editor run before the editing state is checked.
        QApplication::processEvents();
        QVERIFY(grid()->isEditing());
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        edit = cellEditor();
        QVERIFY(grid()->Col() == 4 && grid()->isEditing());
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("3"));
        // Return in Number Marked stores the value and moves the focus to the species list.
        QTest::keyClick(edit, Qt::Key_Return); // in Number Marked: stored, and on to the species list
        QVERIFY(species()->hasFocus());
        QCOMPARE(grid()->TextMatrix(1, 2), QStringLiteral("7"));
        QCOMPARE(grid()->TextMatrix(1, 4), QStringLiteral("3"));
    }

    void gearUnitsTakeDigitsOnly() {
        auto* units = child<QLineEdit>("txtGearUnits");
        units->setFocus();
        units->selectAll();
        // Only digits are kept: "1a-.0" becomes "10".
        QTest::keyClicks(units, QStringLiteral("1a-.0"));
        QCOMPARE(units->text(), QStringLiteral("10"));
        // A paste with any non-digit is refused whole; a paste of digits only is added at the
        // cursor.
        paste(units, QStringLiteral("5x"));
        QCOMPARE(units->text(), QStringLiteral("10"));
        paste(units, QStringLiteral("5"));
        QCOMPARE(units->text(), QStringLiteral("105"));
        units->setText(QStringLiteral("1"));
        form->findChild<QToolButton*>("updGearUnitsUp")->click();
        QCOMPARE(units->text(), QStringLiteral("2"));
        // Two steps down from 2 end at 1, so the spinner does not go below 1.
        form->findChild<QToolButton*>("updGearUnitsDown")->click();
        form->findChild<QToolButton*>("updGearUnitsDown")->click();
        QCOMPARE(units->text(), QStringLiteral("1"));
    }

    void notesKeepEveryCharacterTypedOrPasted() {
        auto* notes = child<QPlainTextEdit>("rchCatchNotes");
        child<QTabWidget>("sstTab")->setCurrentIndex(1);
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("a|b 'c' \"d\""));
        paste(notes, QStringLiteral(" it's | C:\\temp"));
        QCOMPARE(notes->toPlainText(), QStringLiteral("a|b 'c' \"d\" it's | C:\\temp"));
    }

    // Typing drops the bar, apostrophe and comma: "CI|-08'7," becomes "CI-087".
    void paperSheetTakesNameCharactersTypedOrPasted() {
        auto* sheet = child<QLineEdit>("txtPaperSheetID");
        sheet->setFocus();
        QTest::keyClicks(sheet, QStringLiteral("CI|-08'7,"));
        QCOMPARE(sheet->text(), QStringLiteral("CI-087"));
        MessageService::clear();
        paste(sheet, QStringLiteral("A|B"));
        QCOMPARE(sheet->text(), QStringLiteral("CI-087")); // refused whole, with a message
        QCOMPARE(MessageService::shown().size(), 1);
        QVERIFY(MessageService::lastShown().prompt.contains(QStringLiteral("Paper Sheet ID")));
        // A space and a dot are accepted in a paste.
        paste(sheet, QStringLiteral(" b.2"));
        QCOMPARE(sheet->text(), QStringLiteral("CI-087 b.2"));
    }

    void listsTakeOnlyTheirEntriesTypedOrPasted() {
        auto* gear = child<QComboBox>("cboGearType");
        gear->setFocus();
        // Typing completes to a list entry. A following "q" that matches no entry is ignored.
        QTest::keyClicks(gear->lineEdit(), QStringLiteral("dr"));
        QCOMPARE(gear->currentText(), QStringLiteral("Drift net"));
        QTest::keyClicks(gear->lineEdit(), QStringLiteral("q"));
        QCOMPARE(gear->currentText(), QStringLiteral("Drift net"));
        gear->lineEdit()->selectAll();
        // "set" matches Set net whatever the case. A pasted name found in no entry leaves the
        // selection unchanged.
        paste(gear->lineEdit(), QStringLiteral("set"));
        QCOMPARE(gear->currentIndex(), 3);
        QCOMPARE(gear->currentText(), QStringLiteral("Set net"));
        gear->lineEdit()->selectAll();
        paste(gear->lineEdit(), QStringLiteral("Trawl"));
        QCOMPARE(gear->currentIndex(), 3);
        QCOMPARE(gear->currentText(), QStringLiteral("Set net"));
    }

    void focusPaintsAListNormalAgain() {
        auto* unit = child<QComboBox>("cboManagementLocation");
        FieldMarks::paintInvalid(unit, QStringLiteral("Select an item from the list"));
        QVERIFY(FieldMarks::isPaintedInvalid(unit));
        // An invalid field's base color is pure red.
        QCOMPARE(unit->palette().color(QPalette::Base), QColor(255, 0, 0));
        unit->setFocus();
        QVERIFY(!FieldMarks::isPaintedInvalid(unit));
    }

    // DisplayDefault keeps what is common to a run of interviews: gear type, observation mode,
    // completed trip and the species rows. Everything else returns to its starting value.
    void defaultDisplayKeepsTheKindOfInterview() {
        child<QComboBox>("cboGearType")->setCurrentIndex(1);
        child<QComboBox>("cboObservationMode")->setCurrentIndex(2);
        child<QComboBox>("cboManagementLocation")->setCurrentIndex(1);
        child<QComboBox>("cboPrimaryObserver")->setCurrentIndex(1);
        child<QComboBox>("cboNativeBand")->setCurrentIndex(2);
        child<QCheckBox>("chkCompletedTrip")->setChecked(false);
        child<QCheckBox>("chkPossibleErrors")->setChecked(true);
        child<MaskedDateEdit>("txtInterviewDate")->setMaskedText(QStringLiteral("01-07-2008   13:25"));
        child<QLineEdit>("txtPaperSheetID")->setText(QStringLiteral("CI-9"));
        child<QLineEdit>("txtGearUnits")->setText(QStringLiteral("4"));
        child<QPlainTextEdit>("rchCatchNotes")->setPlainText(QStringLiteral("note"));
        child<QLabel>("lblOtherObserverNames")->setText(QStringLiteral("Tom Birch"));
        child<QToolButton>("cmdAddSpeciesToGrid_1")->click();
        grid()->setTextMatrix(2, 2, QStringLiteral("5"));
        grid()->setCellBackColor(2, 4, FieldMarks::invalidColor());
        child<QTabWidget>("sstTab")->setCurrentIndex(1);

        form->DisplayDefault();
        QCOMPARE(child<QComboBox>("cboGearType")->currentIndex(), 1);
        QCOMPARE(child<QComboBox>("cboObservationMode")->currentIndex(), 2);
        QVERIFY(!child<QCheckBox>("chkCompletedTrip")->isChecked());
        // The header plus the four species rows stay, but their counts go back to "0" and their
        // red marks are cleared.
        QCOMPARE(grid()->Rows(), 5);
        QCOMPARE(grid()->TextMatrix(2, 2), QStringLiteral("0"));
        QVERIFY(!grid()->CellBackColor(2, 4).isValid());
        QCOMPARE(child<QComboBox>("cboManagementLocation")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>("cboPrimaryObserver")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>("cboPrimaryGearOperator")->currentText(), QStringLiteral("Not Provided"));
        QCOMPARE(child<QComboBox>("cboNativeBand")->currentIndex(), 0);
        QCOMPARE(child<QComboBox>("cboNativeBand")->currentText(), QStringLiteral("Not Provided"));
        QVERIFY(child<MaskedDateEdit>("txtInterviewDate")->isEmpty());
        QVERIFY(child<QLineEdit>("txtPaperSheetID")->text().isEmpty());
        QCOMPARE(child<QLineEdit>("txtGearUnits")->text(), QStringLiteral("1"));
        QVERIFY(!child<QCheckBox>("chkPossibleErrors")->isChecked());
        QVERIFY(child<QPlainTextEdit>("rchCatchNotes")->toPlainText().isEmpty());
        QVERIFY(child<QLabel>("lblOtherObserverNames")->text().isEmpty());
        QCOMPARE(child<QTabWidget>("sstTab")->currentIndex(), 0);
        // With no other observers chosen, the ID list holds a single 0.
        QCOMPARE(form->otherObserverIDs(), QVector<qint32>({0}));

        // Clear All, unlike DisplayDefault, also empties the grid and the kept lists and ticks
        // Completed Trip again.
        child<QPushButton>("cmdClearAll")->click();
        QCOMPARE(grid()->Rows(), 1);
        QCOMPARE(child<QComboBox>("cboGearType")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>("cboPrimaryGearOperator")->currentIndex(), -1);
        QVERIFY(child<QCheckBox>("chkCompletedTrip")->isChecked());
        QCOMPARE(species()->count(), 4);
    }

    void editButtonsRefillTheirLists_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("name");
        QTest::newRow("management units") << "cmdEditManagementUnit"
                                          << "cboManagementLocation"
                                          << "C4d:   Upper lake";
        QTest::newRow("observation modes") << "cmdEditObservationMode"
                                           << "cboObservationMode"
                                           << "Shore walk";
        QTest::newRow("harvesters") << "cmdEditHarvester"
                                    << "cboPrimaryGearOperator"
                                    << "Kim Ode";
        QTest::newRow("native bands") << "cmdEditNativeBand"
                                      << "cboNativeBand"
                                      << "Lake Band";
        QTest::newRow("observers") << "cmdEditObserver"
                                   << "cboPrimaryObserver"
                                   << "Ivy Holm";
        QTest::newRow("observation methods") << "cmdEditObservationMethod"
                                             << "cboObservationMethod"
                                             << "Radio";
        QTest::newRow("permit numbers") << "cmdEditPermitNumber"
                                        << "cboPermitNumber"
                                        << "CF-2009-0001";
        QTest::newRow("gear types") << "cmdEditGearType"
                                    << "cboGearType"
                                    << "Beach seine";
        QTest::newRow("species") << "cmdEditSpecies"
                                 << "cboSpecies"
                                 << "Pink salmon";
    }
    void editButtonsRefillTheirLists() {
        QFETCH(QString, button);
        QFETCH(QString, list);
        QFETCH(QString, name);
        auto* combo = child<QComboBox>(qPrintable(list));
        combo->setCurrentIndex(-1); // nothing selected: the editor offers Add alone, without a password
        const int before = combo->count();
        bool opened = false;
        // One handler serves both editor dialogs: it types the new name and presses Add.
        const auto add = [&](QDialog& f) {
            opened = true;
            f.findChild<QLineEdit*>(QStringLiteral("txtAddName"))->setText(name);
            f.findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
        };
        ModalDriver<frmEditItem>::set(add);
        ModalDriver<frmEditManagementUnit>::set(add);
        // The method, band and permit lists are on the second page, so that page is shown before
        // their buttons are clicked.
        child<QTabWidget>("sstTab")->setCurrentIndex(
            list == "cboObservationMethod" || list == "cboNativeBand" || list == "cboPermitNumber" ? 1 : 0);
        child<QPushButton>(qPrintable(button))->click();
        QVERIFY(opened);
        // The list gains exactly the new entry, selects it, and the entry carries a positive ID.
        QCOMPARE(combo->count(), before + 1);
        QCOMPARE(combo->currentText(), name);
        QVERIFY(MInterface::ItemData(combo, combo->currentIndex()) > 0);
        // An optional list keeps its Not Provided entry first, whatever the names.
        if (list == "cboPrimaryGearOperator" || list == "cboObservationMethod" || list == "cboNativeBand" ||
            list == "cboPermitNumber")
            QCOMPARE(MInterface::ItemData(combo, 0), -9999);
    }

    void otherObserversComeFromThePicker() {
        auto* lead = child<QComboBox>("cboPrimaryObserver");
        // A lead observer must be chosen, or the picker does not open.
        lead->setCurrentIndex(0); // Ada Fenwick
        QString caption;
        ModalDriver<frmEditObservers>::set([&](frmEditObservers& f) {
            caption = f.windowTitle();
            auto* all = f.findChild<QListWidget*>(QStringLiteral("lstAllObservers"));
            for (const char* person : {"Tom Birch", "Marcus Tell"}) {
                all->setCurrentItem(all->findItems(QLatin1String(person), Qt::MatchExactly).value(0));
                f.findChild<QPushButton*>(QStringLiteral("cmdSelect"))->click();
            }
            f.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        child<QPushButton>("cmdEditOtherObservers")->click();
        QCOMPARE(caption, QStringLiteral("Edit Observers for the current Catch Survey"));
        // Names are joined in name order. The ID list follows the same order and ends with 0, and
        // the name list ends with an empty string.
        QCOMPARE(child<QLabel>("lblOtherObserverNames")->text(), QStringLiteral("Marcus Tell, Tom Birch"));
        QCOMPARE(form->otherObserverIDs(), QVector<qint32>({2, 4, 0}));
        QCOMPARE(form->otherObserverNames(), QStringList({"Marcus Tell", "Tom Birch", ""}));

        // Cancel keeps the choice; OK with nobody chosen empties it.
        ModalDriver<frmEditObservers>::set(
            [](frmEditObservers& f) { f.findChild<QPushButton*>("cmdCancel")->click(); });
        // Cancel leaves the earlier choice as it was.
        child<QPushButton>("cmdEditOtherObservers")->click();
        QCOMPARE(form->otherObserverIDs(), QVector<qint32>({2, 4, 0}));
        ModalDriver<frmEditObservers>::set([](frmEditObservers& f) {
            auto* chosen = f.findChild<QListWidget*>(QStringLiteral("lstSelectedObservers"));
            // The picker opens with the current choice already selected.
            QCOMPARE(chosen->count(), 2); // the current choice comes back
            while (chosen->count() > 0) {
                chosen->setCurrentRow(0);
                f.findChild<QPushButton*>(QStringLiteral("cmdDeselect"))->click();
            }
            f.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        // OK with nobody chosen empties the label and leaves only the 0 in the ID list.
        child<QPushButton>("cmdEditOtherObservers")->click();
        QVERIFY(child<QLabel>("lblOtherObserverNames")->text().isEmpty());
        QCOMPARE(form->otherObserverIDs(), QVector<qint32>({0}));
    }

    void otherHarvestersComeFromThePicker() {
        child<QComboBox>("cboPrimaryGearOperator")->setCurrentIndex(1); // Jonas Reed, never offered
        ModalDriver<frmEditHarvesters>::set([](frmEditHarvesters& f) {
            auto* all = f.findChild<QListWidget*>(QStringLiteral("lstAllHarvesters"));
            // The primary gear operator is left out of the other harvesters offered.
            QVERIFY(all->findItems(QStringLiteral("Jonas Reed"), Qt::MatchExactly).isEmpty());
            all->setCurrentItem(all->findItems(QStringLiteral("Sam Okada"), Qt::MatchExactly).value(0));
            f.findChild<QPushButton*>(QStringLiteral("cmdSelect"))->click();
            f.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        child<QPushButton>("cmdEditOtherHarvesters")->click();
        QCOMPARE(child<QLabel>("lblOtherHarvesterNames")->text(), QStringLiteral("Sam Okada"));
        QCOMPARE(form->otherHarvesterIDs(), QVector<qint32>({5, 0}));
    }

    void otherPeopleNeedTheirLeadPersonFirst() {
        child<QTabWidget>("sstTab")->setCurrentIndex(1);
        MessageService::clear();
        // Neither picker opens without its lead person. Each click shows one Information message
        // instead.
        child<QPushButton>("cmdEditOtherObservers")->click();
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("A lead observer must first be selected"));
        QCOMPARE(MessageService::lastShown().style, int(vb::Information));
        child<QPushButton>("cmdEditOtherHarvesters")->click();
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("A primary gear operator must first be selected on the Primary Tab"));
        QCOMPARE(MessageService::shown().size(), 2);
    }

    void explorerAlreadyOpenDisablesTheViewMenu() {
        // A bare widget with the explorer's object name is enough for the window to count an
        // explorer as open, while the widget exists.
        QWidget explorer;
        explorer.setObjectName(QStringLiteral("frmExplorer"));
        auto* explore = form->findChild<QAction*>(QStringLiteral("mnuViewExplore"));
        QVERIFY(explore);
        MessageService::clear();
        explore->trigger();
        QVERIFY(MessageService::lastShown().prompt.startsWith(QStringLiteral("Explorer is already open")));
        QVERIFY(!form->findChild<QMenu*>(QStringLiteral("mnuView"))->isEnabled());
    }

    void tabFollowsThePaperForm() {
        QVERIFY(child<QLineEdit>("txtPaperSheetID")->hasFocus());
        QStringList visited;
        // The first four Tab stops follow the paper form: the sheet ID, then the three dates, then
        // the management unit.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, QStringList({"txtInterviewDate", "txtEpisodeStartDate", "txtEpisodeEndDate",
                                       "cboManagementLocation"}));
    }

    void tabButtonsSwitchPages() {
        // The arrow on each page switches to the other page.
        child<QToolButton>("cmdAdvanceTab_0")->click();
        QCOMPARE(child<QTabWidget>("sstTab")->currentIndex(), 1);
        child<QToolButton>("cmdAdvanceTab_1")->click();
        QCOMPARE(child<QTabWidget>("sstTab")->currentIndex(), 0);
    }

    void screenshotOnTheDemoDatabase() {
        // A filled-in interview, for people to look at: build/screenshot-catch.png and its second page.
        child<MaskedDateEdit>("txtInterviewDate")->setMaskedText(QStringLiteral("01-07-2008   13:25"));
        child<MaskedDateEdit>("txtEpisodeStartDate")->setMaskedText(QStringLiteral("01-07-2008   10:45"));
        child<MaskedDateEdit>("txtEpisodeEndDate")->setMaskedText(QStringLiteral("01-07-2008   13:15"));
        // setMaskedText alone does not compute the hours. Leaving the start and end boxes does,
        // giving 2.5 hours for 10:45 to 13:15.
        QTest::keyClick(child<MaskedDateEdit>("txtEpisodeStartDate"), Qt::Key_Tab);
        child<MaskedDateEdit>("txtEpisodeEndDate")->setFocus();
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        child<QLineEdit>("txtPaperSheetID")->setText(QStringLiteral("CI-08-101"));
        child<QComboBox>("cboManagementLocation")->setCurrentIndex(0);
        child<QComboBox>("cboPrimaryObserver")->setCurrentIndex(3);
        child<QComboBox>("cboGearType")->setCurrentIndex(3);
        child<QComboBox>("cboPrimaryGearOperator")->setCurrentIndex(1);
        child<QComboBox>("cboObservationMode")->setCurrentIndex(0);
        species()->setCurrentIndex(0);
        child<QToolButton>("cmdAddSpeciesToGrid_0")->click();
        species()->setCurrentIndex(2);
        child<QToolButton>("cmdAddSpeciesToGrid_0")->click();
        grid()->setTextMatrix(1, 2, QStringLiteral("4"));
        grid()->setTextMatrix(2, 3, QStringLiteral("2"));
        QVERIFY(!child<QLabel>("lblHoursFished")->text().isEmpty());
        // The build directory comes from the VOSTRA_BUILD_DIR macro; a failed save fails the test.
        const QString dir = QStringLiteral(VOSTRA_BUILD_DIR);
        QVERIFY(form->grab().save(dir + QStringLiteral("/screenshot-catch.png")));
        // The second picture shows the Secondary page with other observers and notes filled in.
        child<QTabWidget>("sstTab")->setCurrentIndex(1);
        child<QLabel>("lblOtherObserverNames")->setText(QStringLiteral("Ada Fenwick, Tom Birch"));
        child<QPlainTextEdit>("rchCatchNotes")
            ->setPlainText(QStringLiteral("Net checked twice; 'small' fish released."));
        QVERIFY(form->grab().save(dir + QStringLiteral("/screenshot-catch-secondary.png")));
    }
};

QTEST_MAIN(TestCatchGui)
#include "tst_catch_gui.moc"
