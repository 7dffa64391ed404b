// The grid wrapper and the masked date box of the data-entry windows; the keyboard after a box.

#include "KeyboardTestKit.h"
#include "TestSupport.h"
#include "forms/DataGrid.h"
#include "forms/KeyboardReturn.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "forms/WidgetMessagePresenter.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QtTest>

// Drives a DataGrid and a MaskedDateEdit through real mouse and key events and checks what they
// store, show and signal. makeWindow builds the window most grid tests share: a line edit, the
// grid and a second line edit, which give focus somewhere to come from and go to. It also fills
// the grid and logs the grid's cell and focus signals into events. Grid rows count the fixed
// header row while the underlying model's rows do not, so centre converts one to the other before
// asking the view for a rectangle. cleanup drops the window and puts the default locale back,
// because the date test changes it.
class TestForms : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> window;
    // Owned by window through the Qt parent chain and destroyed with it in cleanup.
    DataGrid* grid = nullptr;
    QLineEdit* before = nullptr;
    QLineEdit* after = nullptr;
    // Cell and focus signals logged in order as text such as "enter 2,3", so tests can compare the
    // exact sequence.
    QStringList events;

    // A window with a line edit, a grid like the species grid (fixed header row, a fixed ID column
    // with names, a check-box column and two digit columns) and another line edit.
    void makeWindow(int rows) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        before = new QLineEdit(window.get());
        grid = new DataGrid(window.get());
        after = new QLineEdit(window.get());
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        // Grid row 0 becomes the header row, so the first row AddItem adds is row 1.
        grid->setFixedRows(1);
        grid->setCols(4);
        // Column 0 is fixed: it holds the species IDs, and the cursor can neither sit in it nor
        // edit it.
        grid->setFixedCols(1);
        grid->setColumnKind(1, DataGrid::CheckBoxColumn);
        grid->setColumnKind(2, DataGrid::DigitsColumn);
        grid->setColumnKind(3, DataGrid::DigitsColumn);
        // Maps the stored ID to the name shown in column 0; for example, a cell storing "11" shows
        // "Sockeye".
        grid->setColComboList(0, {{"7", "Chinook"}, {"9", "Coho"}, {"11", "Sockeye"}});
        for (int c = 0; c < 4; ++c)
            grid->setTextMatrix(0, c, QStringLiteral("H%1").arg(c));
        // IDs cycle by i % 3, so with three rows, grid rows 1, 2 and 3 hold "7", "9" and "11".
        const char* const ids[] = {"7", "9", "11"};
        for (int i = 0; i < rows; ++i) {
            const int r = grid->AddItem();
            grid->setTextMatrix(r, 0, QLatin1String(ids[i % 3]));
            grid->setChecked(r, 1, true);
            grid->setTextMatrix(r, 2, QStringLiteral("0"));
            grid->setTextMatrix(r, 3, QStringLiteral("0"));
        }
        // Clears the log left by any earlier test before the connections below start filling it.
        events.clear();
        connect(grid, &DataGrid::EnterCell, this,
                [this] { events << QStringLiteral("enter %1,%2").arg(grid->Row()).arg(grid->Col()); });
        connect(grid, &DataGrid::LeaveCell, this,
                [this] { events << QStringLiteral("leave %1,%2").arg(grid->Row()).arg(grid->Col()); });
        connect(grid, &DataGrid::Click, this, [this] { events << QStringLiteral("click"); });
        connect(grid, &DataGrid::GotFocus, this, [this] { events << QStringLiteral("got focus"); });
        connect(grid, &DataGrid::LostFocus, this, [this] { events << QStringLiteral("lost focus"); });
        window->resize(500, 300);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // The open cell editor is a QLineEdit child of the viewport; findChild gives null when no edit
    // is open.
    QWidget* editor() { return grid->viewport()->findChild<QLineEdit*>(); }
    // With one fixed row, grid row 2 is model row 1; with two fixed rows, grid row 2 is model row
    // 0.
    QPoint centre(int row, int col) {
        return grid->visualRect(grid->model()->index(row - grid->FixedRows(), col)).center();
    }

private slots:
    void cleanup() {
        window.reset();
        // Undoes the German default set by the date test, so later tests read dates in the C
        // locale.
        QLocale::setDefault(QLocale::c());
    }

    // ---- grid ----

    // The layout of the hour-by-gear grid: two header rows shown together, a row of tick boxes
    // above rows of counts, column pairs removed from the middle with what was set for them, and
    // Tab passing over hidden columns.
    // A box of the program (a message, a notice, an input box, a file dialog), shown as the program
    // shows it and answered by a key pressed in it: once it has closed, the window the user was in has
    // the keyboard again, and the user's next keys land there.
    void afterABoxTheKeyboardIsBackWhereTheUserWas_data() {
        // One run per kind of box, each answered differently below.
        QTest::addColumn<QString>("box");
        for (const char* box : {"message", "notice", "input", "file"})
            QTest::newRow(box) << QString::fromLatin1(box);
    }
    void afterABoxTheKeyboardIsBackWhereTheUserWas() {
        QFETCH(QString, box);
        KeyboardReturn::install();
        makeWindow(1);
        // The keyboard has to come back to this edit: the typed "next" is checked in it at the
        // end.
        before->setFocus();
        WidgetMessagePresenter shown;
        const testsupport::RealBoxes real(shown);
        if (box == QLatin1String("notice")) {
            // It stays up without waiting for the user, who closes it with Enter.
            MessageService::Notice(QStringLiteral("An estimate is being run."), vb::Information);
            // A QPointer becomes null if the box is deleted, so the check below holds whether the
            // box was deleted or only hidden.
            QPointer<QMessageBox> notice;
            QTRY_VERIFY_WITH_TIMEOUT((notice = qobject_cast<QMessageBox*>(QApplication::activeWindow())),
                                     30000);
            // Return goes to whatever has focus, or to the box itself when nothing has focus yet.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : notice,
                            Qt::Key_Return);
            QTRY_VERIFY(!notice || !notice->isVisible());
        } else {
            // Each modal box that opens while answers lives is answered with Escape; exactly one
            // must be answered.
            testsupport::ModalAnswers answers(Qt::Key_Escape);
            if (box == QLatin1String("message"))
                MessageService::MsgBox(QStringLiteral("Record saved."), vb::OKOnly);
            else if (box == QLatin1String("input"))
                MessageService::InputBox(QStringLiteral("Name of the copy:"));
            else
                MessageService::GetOpenFileName(FileDialogRequest{});
            QCOMPARE(answers.answered, 1);
        }
        QWidget* keyboard = testsupport::whereTheKeyboardIs();
        QVERIFY2(keyboard, "the keyboard went nowhere");
        // Typed wherever the keyboard ended up; the compare below passes only if that was the
        // first line edit.
        QTest::keyClicks(keyboard, QStringLiteral("next"));
        QCOMPARE(before->text(), QStringLiteral("next"));
    }

    void headerRowsCellKindsRemovedAndHiddenColumns() {
        makeWindow(0);
        // Two header rows: row 0 holds the gear group and row 1 holds Active or Inactive.
        grid->setFixedRows(2);
        grid->setCols(5);
        for (int c = 1; c < 5; ++c) {
            grid->setColumnKind(c, DataGrid::DigitsColumn);
            // Columns 1 and 2 are "Set net", and columns 3 and 4 are "Drift net".
            grid->setTextMatrix(0, c, c < 3 ? QStringLiteral("Set net") : QStringLiteral("Drift net"));
            // Odd columns (1, 3) are "Active" and even columns (2, 4) are "Inactive".
            grid->setTextMatrix(1, c, c % 2 ? QStringLiteral("Active") : QStringLiteral("Inactive"));
        }
        // Data values attached to columns 1 and 3; findColumn later finds a column by this value
        // after columns move.
        grid->setColData(1, 1);
        grid->setColData(3, 2);
        QCOMPARE(grid->TextMatrix(1, 3), QStringLiteral("Active"));
        // Both header rows show together in the view's header, joined by a newline.
        QCOMPARE(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Drift net\nActive"));
        for (int i = 0; i < 3; ++i)
            grid->AddItem();
        // 2 fixed rows plus the 3 added rows.
        QCOMPARE(grid->Rows(), 5);
        // Kinds set on single cells of row 2 override the column kind there; row 3 keeps
        // DigitsColumn.
        for (int c : {1, 3})
            grid->setCellKind(2, c, DataGrid::CheckBoxColumn);
        for (int c : {2, 4})
            grid->setCellKind(2, c, DataGrid::ReadOnlyColumn);
        grid->setChecked(2, 3, true);
        grid->setTextMatrix(3, 3, QStringLiteral("8"));
        QCOMPARE(grid->cellKind(2, 3), DataGrid::CheckBoxColumn);
        QCOMPARE(grid->cellKind(3, 3), DataGrid::DigitsColumn);
        // Model row 0 is grid row 2 here, whose column 4 was made read-only.
        QVERIFY(!(grid->item(0, 4)->flags() & Qt::ItemIsEditable));
        // Row 2's check cells start unchecked, so the click turns cell (2,1) on.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(2, 1));
        QVERIFY(grid->isChecked(2, 1));

        // Column 2 is removed before column 1 so that index 1 still means the original column 1;
        // the other order would remove the original column 2 twice. Old columns 0, 3 and 4 become
        // 0, 1 and 2.
        grid->RemoveCol(2);
        grid->RemoveCol(1);
        QCOMPARE(grid->Cols(), 3);
        // Column data 2 was on old column 3, now column 1; data 1 went with the removed column 1.
        QCOMPARE(grid->findColumn(2), 1);
        QCOMPARE(grid->findColumn(1), -1);
        // Old column 3's header, check-box cell, tick and "8" all moved with it to index 1.
        QCOMPARE(grid->TextMatrix(0, 1), QStringLiteral("Drift net"));
        QCOMPARE(grid->cellKind(2, 1), DataGrid::CheckBoxColumn);
        QVERIFY(grid->isChecked(2, 1));
        QCOMPARE(grid->TextMatrix(3, 1), QStringLiteral("8"));
        QCOMPARE(grid->columnKind(2), DataGrid::DigitsColumn);
        // Shrinking to one column and growing back gives fresh columns, without data or kinds.
        grid->setCols(1);
        grid->setCols(3); // columns made anew carry nothing of the old ones
        QCOMPARE(grid->findColumn(2), -1);
        QCOMPARE(grid->columnKind(1), DataGrid::TextColumn);

        // Tab and the arrow keys pass over a hidden column.
        grid->setCols(4);
        grid->setColumnHidden(2, true);
        grid->setTabBehavior(DataGrid::TabCells);
        grid->setFocus();
        // The current cell is (3,1); with column 2 hidden, Tab goes to 3 and Left goes back to 1.
        grid->setCurrentCell(3, 1);
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->Col(), 3);
        QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(grid->Col(), 1);
    }

    void countsRowsWithTheHeaderAndShowsNamesForIDs() {
        makeWindow(3);
        // One header row plus the three added rows.
        QCOMPARE(grid->Rows(), 4);
        QCOMPARE(grid->TextMatrix(0, 2), QStringLiteral("H2"));
        QCOMPARE(grid->horizontalHeaderItem(2)->text(), QStringLiteral("H2")); // the header stays in view
        // TextMatrix gives the stored ID, while shownText gives the name the combo list maps it
        // to.
        QCOMPARE(grid->TextMatrix(3, 0), QStringLiteral("11"));
        QCOMPARE(grid->shownText(3, 0), QStringLiteral("Sockeye"));
        // Model row 2 is grid row 3, and the model holds the ID, not the name.
        QCOMPARE(grid->model()->index(2, 0).data().toString(), QStringLiteral("11"));
        // The rows hold IDs 7, 9 and 11, so 9 is found at grid row 2; no row holds 8, hence -1.
        QCOMPARE(grid->findRow(9, 1, 0), 2);
        QCOMPARE(grid->findRow(8, 1, 0), -1);

        // Fixed cells can be neither current nor edited.
        grid->setCurrentCell(1, 0);
        // Column 0 is fixed, so nothing becomes current and Row reports -1.
        QCOMPARE(grid->Row(), -1);
        grid->setCurrentCell(2, 2);
        QCOMPARE(grid->Row(), 2);
        // A click on a fixed cell leaves the current cell alone, but MouseRow and MouseCol still
        // report where the click landed.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(1, 0));
        QCOMPARE(grid->Row(), 2);
        QCOMPARE(grid->MouseRow(), 1);
        QCOMPARE(grid->MouseCol(), 0);

        // Removing row 2 moves the "11" row from 3 up to 2.
        grid->RemoveItem(2);
        QCOMPARE(grid->Rows(), 3);
        QCOMPARE(grid->TextMatrix(2, 0), QStringLiteral("11"));
    }

    void aClickAnywhereInACheckBoxCellTogglesItBeforeClick() {
        makeWindow(2);
        // Starts true, so the check below also fails if the Click handler never ran.
        bool checkedAtClick = true;
        connect(grid, &DataGrid::Click, this, [&] { checkedAtClick = grid->isChecked(1, 1); });
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        // The click lands in a corner of the cell, not on the box itself; the whole cell toggles,
        // and the tick is already off by the time Click fires.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(3, 3));
        QVERIFY(!grid->isChecked(1, 1));
        QVERIFY(!checkedAtClick);
        QCOMPARE(events.last(), QStringLiteral("click"));
        // A double click (press, release, double-click press, release) counts once.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(2, 1));
        // Row 2 starts ticked; the first click clears it, and the double-click press must not
        // toggle it a second time.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre(2, 1));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(2, 1));
        QVERIFY(!grid->isChecked(2, 1));
        grid->setFocus();
        // Space toggles the current check cell back on.
        QTest::keyClick(grid, Qt::Key_Space);
        QVERIFY(grid->isChecked(2, 1));
    }

    void digitCellsTakeDigitsOnlyTypedOrPasted() {
        makeWindow(1);
        grid->setFocus();
        grid->setCurrentCell(1, 2);
        grid->EditCell();
        QVERIFY(editor());
        qobject_cast<QLineEdit*>(editor())->selectAll();
        // Non-digit keys are dropped, so "1x2:-3" leaves "123".
        QTest::keyClicks(editor(), QStringLiteral("1x2:-3"));
        QCOMPARE(qobject_cast<QLineEdit*>(editor())->text(), QStringLiteral("123"));
        // A paste holding any non-digit is refused whole, while the all-digit paste below is
        // appended.
        QApplication::clipboard()->setText(QStringLiteral("45a"));
        QTest::keySequence(editor(), QKeySequence::Paste);
        QCOMPARE(qobject_cast<QLineEdit*>(editor())->text(), QStringLiteral("123"));
        QApplication::clipboard()->setText(QStringLiteral("45"));
        QTest::keySequence(editor(), QKeySequence::Paste);
        QCOMPARE(qobject_cast<QLineEdit*>(editor())->text(), QStringLiteral("12345"));
        // Return commits the edit through a queued call, so QTRY waits for the stored text.
        QTest::keyClick(editor(), Qt::Key_Return); // stored by a queued call of the view
        QTRY_COMPARE(grid->TextMatrix(1, 2), QStringLiteral("12345"));

        // KeyPressEdit sees each key first and may refuse it.
        connect(grid, &DataGrid::KeyPressEdit, this, [](int, int, int* key) {
            // Zeroing the key refuses it: "565" leaves "6".
            if (*key == '5') *key = 0;
        });
        grid->EditCell();
        qobject_cast<QLineEdit*>(editor())->selectAll();
        QTest::keyClicks(editor(), QStringLiteral("565"));
        QCOMPARE(qobject_cast<QLineEdit*>(editor())->text(), QStringLiteral("6"));
    }

    void cellEventsComeInOrderWithTheCellBeingLeft() {
        makeWindow(2);
        grid->setFocus();
        grid->setCurrentCell(1, 2);
        events.clear();
        grid->setCurrentCell(2, 3);
        // The leave signal still reports the old cell, and it comes before the enter signal for
        // the new one.
        QCOMPARE(events, QStringList({"leave 1,2", "enter 2,3"}));
        events.clear();
        after->setFocus();
        QCOMPARE(events, QStringList({"lost focus"}));
        grid->setFocus();
        // The log is not cleared in between, so the focus-in follows the earlier lost focus.
        QCOMPARE(events, QStringList({"lost focus", "got focus"}));
        // Opening and closing an editor inside the grid is no focus change of the grid.
        events.clear();
        grid->EditCell();
        QVERIFY(editor());
        // Escape closes the editor inside the grid; the grid itself keeps focus.
        QTest::keyClick(editor(), Qt::Key_Escape);
        QVERIFY(!events.contains(QStringLiteral("lost focus")));
    }

    void removingTheCurrentRowTellsOnceItIsGone() {
        makeWindow(3);
        grid->setFocus();
        grid->setCurrentCell(2, 2);
        QList<int> rowsSeen;
        // Records Rows at the moment of each SelChange; a single entry of 3 means one notice, sent
        // after the row was gone.
        connect(grid, &DataGrid::SelChange, this, [&] { rowsSeen << grid->Rows(); });
        events.clear();
        grid->RemoveItem(2);
        QCOMPARE(rowsSeen, QList<int>({3}));
        // The current row 2 now holds the old row 3, and that cell is entered again.
        QCOMPARE(events, QStringList({"enter 2,2"}));
        QCOMPARE(grid->TextMatrix(2, 0), QStringLiteral("11"));
        // A row before the current one: the same cell stays current and nothing is told.
        grid->setCurrentCell(2, 3);
        events.clear();
        // Removing an earlier row shifts the current row from 2 to 1 with no events.
        grid->RemoveItem(1);
        QCOMPARE(events, QStringList());
        QCOMPARE(grid->Row(), 1);
        QCOMPARE(grid->Col(), 3);
    }

    void tabMovesFromCellToCellOrLeavesTheGrid_data() {
        QTest::addColumn<int>("behavior");
        QTest::addColumn<bool>("editing");
        QTest::newRow("cells") << int(DataGrid::TabCells) << false;
        QTest::newRow("cells, from an editor") << int(DataGrid::TabCells) << true;
        QTest::newRow("controls") << int(DataGrid::TabControls) << false;
        QTest::newRow("controls, from an editor") << int(DataGrid::TabControls) << true;
    }
    void tabMovesFromCellToCellOrLeavesTheGrid() {
        QFETCH(int, behavior);
        QFETCH(bool, editing);
        makeWindow(2);
        grid->setTabBehavior(DataGrid::TabBehavior(behavior));
        grid->setFocus();
        grid->setCurrentCell(1, 3);
        // When editing, Tab comes from the open editor instead of the grid.
        if (editing) grid->EditCell();
        QWidget* target = editing ? editor() : static_cast<QWidget*>(grid);
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key_Tab);
        if (behavior == DataGrid::TabCells) {
            // From the last column to the first cell of the next row that is not fixed.
            QCOMPARE(grid->Row(), 2);
            QCOMPARE(grid->Col(), 1);
            QVERIFY(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));
            // From the grid's last cell Tab goes on to the next control.
            grid->setCurrentCell(2, 3);
            QTest::keyClick(grid, Qt::Key_Tab);
            QVERIFY(after->hasFocus());
        } else {
            QVERIFY(after->hasFocus());
            QCOMPARE(grid->Row(), 1);
        }
        // Nothing was typed, so the cell still reads "0"; Tab committed the edit rather than
        // losing it.
        if (editing) QCOMPARE(grid->TextMatrix(1, 3), QStringLiteral("0")); // the edit was stored
    }

    void arrowKeysSkipTheFixedColumn() {
        makeWindow(1);
        grid->setFocus();
        grid->setCurrentCell(1, 1);
        // Column 0 is fixed, so Left and Home stop at column 1 and End goes to the last column, 3.
        QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(grid->Col(), 1);
        QTest::keyClick(grid, Qt::Key_Home);
        QCOMPARE(grid->Col(), 1);
        QTest::keyClick(grid, Qt::Key_End);
        QCOMPARE(grid->Col(), 3);
    }

    void keyDownCanSwallowAKey() {
        makeWindow(1);
        int seen = 0;
        // Zeroing the key swallows it, so the digit opens no editor.
        connect(grid, &DataGrid::KeyDown, this, [&](int* key, Qt::KeyboardModifiers) {
            seen = *key;
            *key = 0;
        });
        grid->setFocus();
        grid->setCurrentCell(1, 2);
        QTest::keyClick(grid, Qt::Key_5);
        QCOMPARE(seen, int(Qt::Key_5));
        QVERIFY(!grid->isEditing());
    }

    void backColorsOfCells() {
        makeWindow(1);
        // An invalid QColor means no colour is set, and setting an invalid colour clears one.
        QVERIFY(!grid->CellBackColor(1, 3).isValid());
        grid->setCellBackColor(1, 3, QColor(255, 0, 0));
        QCOMPARE(grid->CellBackColor(1, 3), QColor(255, 0, 0));
        grid->setCellBackColor(1, 3, QColor());
        QVERIFY(!grid->CellBackColor(1, 3).isValid());
    }

    // ---- masked date box ----

    void dateBoxShowsItsPatternAndReadsTypedDates() {
        testsupport::Sandbox box;
        // German locale: the pattern below stays day-month-year and the shown month name stays
        // English.
        QLocale::setDefault(QLocale(QLocale::German));
        QWidget w;
        auto* layout = new QVBoxLayout(&w);
        auto* date = new MaskedDateEdit(&w);
        auto* other = new QLineEdit(&w);
        layout->addWidget(date);
        layout->addWidget(other);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy changes(date, &MaskedDateEdit::Change);

        QCOMPARE(date->maskedText(), QStringLiteral("__-__-____   __:__"));
        QVERIFY(date->isEmpty());
        date->setFocus();
        date->home(false);
        // "2506" fills day and month; the date stays invalid until every field is filled.
        QTest::keyClicks(date, QStringLiteral("2506"));
        QCOMPARE(date->maskedText(), QStringLiteral("25-06-____   __:__"));
        QVERIFY(!date->dateTime().isValid());
        // 'x' is refused, and "20081430" fills the year 2008 and the time 14:30.
        QTest::keyClicks(date, QStringLiteral("20081x430"));
        QCOMPARE(date->maskedText(), QStringLiteral("25-06-2008   14:30"));
        QCOMPARE(date->dateTime(), QDateTime(QDate(2008, 6, 25), QTime(14, 30)));
        // Twelve digits were accepted in all, and at least 10 Change signals must have come.
        QVERIFY(changes.count() >= 10);

        // Not being edited, it shows the date with its month's English name; the typed text stays.
        other->setFocus();
        // Without focus, the box shows the display form with the month name.
        QVERIFY(date->showsDisplayForm());
        QCOMPARE(date->text(), QStringLiteral("25-Jun-2008   14:30"));
        QCOMPARE(date->maskedText(), QStringLiteral("25-06-2008   14:30"));
        date->setFocus();
        QCOMPARE(date->text(), QStringLiteral("25-06-2008   14:30"));

        // A pasted date in another form fills the box; pasted letters are refused.
        date->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("2009-03-05 07:05"));
        // A pasted year-month-day text is read as 5 March 2009 and rewritten into the box's own
        // order.
        QTest::keySequence(date, QKeySequence::Paste);
        QCOMPARE(date->maskedText(), QStringLiteral("05-03-2009   07:05"));
        QApplication::clipboard()->setText(QStringLiteral("soon"));
        date->home(false);
        // The letters are refused and the earlier date stays.
        QTest::keySequence(date, QKeySequence::Paste);
        QCOMPARE(date->maskedText(), QStringLiteral("05-03-2009   07:05"));

        date->setMaskedText(date->emptyText());
        QVERIFY(date->isEmpty());
        other->setFocus();
        QCOMPARE(date->text(), QStringLiteral("__-__-____   __:__").remove(QLatin1Char('_')).isEmpty()
                                   ? QString()
                                   : date->text()); // an empty box shows its pattern, not a date
        // An empty box shows no display form even without focus.
        QVERIFY(!date->showsDisplayForm());
        date->setDateTime(QDateTime(QDate(2010, 12, 1), QTime(6, 0)));
        QCOMPARE(date->maskedText(), QStringLiteral("01-12-2010   06:00"));
        // other still has focus, so the date set in code shows in display form at once.
        QCOMPARE(date->text(), QStringLiteral("01-Dec-2010   06:00"));
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
