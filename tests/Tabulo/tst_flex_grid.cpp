// The editors' grid and its wrapper: typing into the current cell key by key (the grid hands every
// key to the wrapper, as the editors wire it), numbered rows, headers and the two grid layouts.

#include "CExportAssistant.h"
#include "CFlexGrid.h"
#include "FlexGrid.h"
#include "TestSupport.h"
#include "dao/QueryDef.h"

#include <QDialog>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A grid of `rows` rows (header included) and `cols` columns, wired as the editors wire it: each
// typed key goes to FreeInCellEdit with the text the cell had when it became current.
struct WiredGrid {
    // The grid is created with the dialog as parent, so the dialog owns it and destroys it when
    // the WiredGrid goes out of scope.
    QDialog dialog;
    // Non-owning pointer into the dialog's children, kept so that tests can reach the grid
    // directly.
    FlexGrid* grid;
    // Builds the dialog, lays out the grid and sizes it, then wires every key the grid reports to
    // the editing routine.
    WiredGrid(int rows, int cols) {
        auto* layout = new QVBoxLayout(&dialog);
        grid = new FlexGrid(&dialog);
        layout->addWidget(grid);
        grid->setCols(cols);
        grid->setRows(rows);
        // FlexGrid::KeyPress hands over a pointer to the key code, and FreeInCellEdit receives it
        // by reference so it can rewrite it, for example to 0 when it drops a key. A fresh
        // CFlexGrid is built for each key, so the only state carried between keys is what the grid
        // itself holds, such as textOnEntry().
        QObject::connect(grid, &FlexGrid::KeyPress, grid,
                         [g = grid](int* key) { CFlexGrid().FreeInCellEdit(*g, g->textOnEntry(), *key); });
    }
};

// Keys as typed: "\n" Enter, "\x1b" Escape, "\b" Backspace, anything else itself.
void type(QWidget* w, const QString& keys) {
    // Each character becomes its own key event, so control characters and text can be mixed in one
    // string and arrive in order.
    for (QChar c : keys) {
        // Enter, Escape and Backspace have to be sent as key clicks because keyClicks() would
        // deliver them as text that the grid never treats as a command.
        if (c == QLatin1Char('\n'))
            QTest::keyClick(w, Qt::Key_Return);
        else if (c == QChar(0x1b))
            QTest::keyClick(w, Qt::Key_Escape);
        else if (c == QLatin1Char('\b'))
            QTest::keyClick(w, Qt::Key_Backspace);
        else
            QTest::keyClicks(w, QString(c));
    }
}

} // namespace

// Each test either types into a WiredGrid, so keys pass through the same path the editors use, or
// calls CFlexGrid's static and per-grid helpers directly on a bare FlexGrid.
class TestFlexGrid : public QObject {
    Q_OBJECT

private slots:
    // Every row gives the grid size, the cell that starts as current with its text, the keys to
    // type, the start cell's text afterwards and the cell that is current at the end.
    void typingIntoTheCurrentCell_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("startCol");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("cellText"); // of the start cell afterwards
        QTest::addColumn<int>("endRow");
        QTest::addColumn<int>("endCol");

        // Trace: "1", ".", "2", ".", "3" give "1.2.3". The third "." is dropped because two dots
        // are already there, and the "4" is appended, which yields "1.2.34".
        QTest::newRow("at most two dots") << 3 << 2 << 1 << 1 << ""
                                          << "1.2.3.4"
                                          << "1.2.34" << 1 << 1;
        // The start text already has two dots, so the typed "." is dropped and only "3" is added:
        // "1..2" becomes "1..23".
        QTest::newRow("digits after two dots") << 3 << 2 << 1 << 1 << "1..2"
                                               << ".3"
                                               << "1..23" << 1 << 1;
        // Backspace removes exactly one character from the end.
        QTest::newRow("backspace removes the last") << 3 << 2 << 1 << 1 << "abc"
                                                    << "\b"
                                                    << "ab" << 1 << 1;
        // Two backspaces on an empty cell leave it empty and stop at nothing; no error is raised.
        QTest::newRow("backspace on empty") << 3 << 2 << 1 << 1 << ""
                                            << "\b\b"
                                            << "" << 1 << 1;
        // Two backspaces and "99" turn "2005" into "2099", then Escape puts back the text the cell
        // had on entry.
        QTest::newRow("escape restores the cell") << 3 << 2 << 1 << 1 << "2005"
                                                  << "\b\b99\x1b"
                                                  << "2005" << 1 << 1;
        // In a four-row grid there are three data rows, so Enter moves the current cell from row 1
        // to row 2 and leaves the column alone.
        QTest::newRow("enter moves down") << 4 << 2 << 1 << 1 << ""
                                          << "A\n"
                                          << "A" << 2 << 1;
        // With three rows, row 2 is the last data row, so Enter wraps to row 1 of the next column.
        QTest::newRow("enter wraps to the next column") << 3 << 3 << 2 << 1 << "x"
                                                        << "\n"
                                                        << "x" << 1 << 2;
        // The last data cell (2, 2) wraps to the first data cell (1, 1).
        QTest::newRow("enter wraps to the first cell") << 3 << 3 << 2 << 2 << ""
                                                       << "\n"
                                                       << "" << 1 << 1;
        // A 2×2 grid has a single data cell, so Enter wraps back onto the same cell and the typed
        // "7" stays.
        QTest::newRow("enter on a one-cell grid") << 2 << 2 << 1 << 1 << ""
                                                  << "7\n"
                                                  << "7" << 1 << 1;
        // A minus sign and a blank are taken as text and not filtered the way extra dots are.
        QTest::newRow("blanks and signs are text") << 3 << 2 << 1 << 1 << ""
                                                   << "-3 x"
                                                   << "-3 x" << 1 << 1;
    }
    void typingIntoTheCurrentCell() {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, startRow);
        QFETCH(int, startCol);
        QFETCH(QString, startText);
        QFETCH(QString, keys);
        WiredGrid w(rows, cols);
        // The text is set before the cell becomes current, because textOnEntry() captures the
        // cell's text at the moment the cell is entered.
        w.grid->setTextMatrix(startRow, startCol, startText);
        w.grid->setCurrentCell(startRow, startCol);
        // Confirms that the entry text Escape restores to is the one just set.
        QCOMPARE(w.grid->textOnEntry(), startText);
        type(w.grid, keys);
        // QTEST reads the expected value from the current data row's "cellText" column.
        QTEST(w.grid->TextMatrix(startRow, startCol), "cellText");
        QTEST(w.grid->Row(), "endRow");
        QTEST(w.grid->Col(), "endCol");
    }

    // FreeInCellEdit is called directly here, without going through the grid. The key comes back
    // changed or unchanged, and the cell text is not written by this call.
    void aDroppedDotIsReportedAndTheKeyClearsTheMark() {
        WiredGrid w(3, 2);
        w.grid->setCurrentCell(1, 1);
        w.grid->setText(QStringLiteral("1.2.3"));
        // A red background stands for an earlier mark, to show that any key processed clears it.
        w.grid->setCellBackColor(QColor(255, 0, 0));
        // The current text already has two dots, so a third one must be refused.
        int key = '.';
        CFlexGrid().FreeInCellEdit(*w.grid, QString(), key);
        // A refused key comes back as 0, so the grid inserts nothing.
        QCOMPARE(key, 0);
        QCOMPARE(w.grid->Text(), QStringLiteral("1.2.3"));
        // The mark is cleared even though the key itself was refused.
        QVERIFY(!w.grid->CellBackColor().isValid());
        key = '4';
        CFlexGrid().FreeInCellEdit(*w.grid, QString(), key);
        // An accepted key is handed back unchanged for the grid to insert.
        QCOMPARE(key, int('4'));
    }

    // The dialog is shown and exposed so that Enter and Escape go through real focus handling.
    // Neither key may reach the dialog's accept or reject path.
    void enterAndEscapeStayInTheGrid() {
        WiredGrid w(3, 2);
        w.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.dialog));
        w.grid->setFocus();
        w.grid->setCurrentCell(1, 1);
        type(w.grid, QStringLiteral("a\x1b\n"));
        // Escape did not close the dialog, and Enter afterwards moved down to row 2.
        QVERIFY(w.dialog.isVisible());
        QCOMPARE(w.grid->Row(), 2);
    }

    // Column 0 holds the row labels. Asking for it moves the current cell to column 1, and Left
    // from column 1 stays there.
    void theLabelColumnIsNeverCurrent() {
        WiredGrid w(3, 2);
        // This call needs no shown window; the column clamp happens in setCurrentCell itself.
        w.grid->setCurrentCell(2, 0);
        QCOMPARE(w.grid->Col(), 1);
        // The arrow keys are only handled once the window is exposed, so it is shown before the
        // keys are sent.
        w.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.dialog));
        w.grid->setCurrentCell(1, 1);
        QTest::keyClick(w.grid, Qt::Key_Left);
        QCOMPARE(w.grid->Col(), 1);
        QTest::keyClick(w.grid, Qt::Key_Down);
        QCOMPARE(w.grid->Row(), 2);
    }

    // AddRow appends at the given index, here grid.Rows(). With `true` the new row's label is its
    // own index, so the row added at 3 reads "3"; with `false` the label stays empty.
    void numberedRowsAndRemoval() {
        FlexGrid grid;
        grid.setCols(2);
        grid.setRows(3);
        CFlexGrid().AddRow(grid, grid.Rows(), true);
        QCOMPARE(grid.Rows(), 4);
        QCOMPARE(grid.TextMatrix(3, 0), QStringLiteral("3"));
        CFlexGrid().AddRow(grid, grid.Rows(), false);
        QCOMPARE(grid.TextMatrix(4, 0), QString());

        // Deleting row 2 takes the grid from five rows to four.
        CFlexGrid().DeleteRow(grid, 2);
        QCOMPARE(grid.Rows(), 4);
        // The grid keeps one data row: removing the last is refused by the grid.
        FlexGrid one;
        one.setRows(2);
        // errorOf runs the call and returns the error code it raised. The one-data-row grid
        // refuses the removal and keeps both rows.
        QCOMPARE(testsupport::errorOf([&] { CFlexGrid().DeleteRow(one, 1); }), 30015L);
        QCOMPARE(one.Rows(), 2);
        FlexGrid headerOnly;
        headerOnly.setRows(1);
        // A header-only grid has no data row to delete; asking to delete row 0 leaves it at one
        // row.
        CFlexGrid().DeleteRow(headerOnly, 0);
        QCOMPARE(headerOnly.Rows(), 1);
    }

    void headersAndCounts() {
        // With a single column the header is the text itself. With two, the texts are joined by "
        // | ", so an empty first text leaves a leading " | ".
        QCOMPARE(CFlexGrid::HeaderString(1, {QStringLiteral("Value")}), QStringLiteral("Value"));
        QCOMPARE(CFlexGrid::HeaderString(2, {QString(), QStringLiteral("Excel Macro")}),
                 QStringLiteral(" | Excel Macro"));
        FlexGrid grid;
        // setFormatString splits the header string back into the cells of row 0.
        grid.setFormatString(CFlexGrid::HeaderString(2, {QStringLiteral("Name"), QStringLiteral("Value")}));
        QCOMPARE(grid.TextMatrix(0, 0), QStringLiteral("Name"));
        QCOMPARE(grid.TextMatrix(0, 1), QStringLiteral("Value"));
        // A fresh CFlexGrid reports zero rows. The setters only store the counts and do not need a
        // grid.
        CFlexGrid counts;
        QCOMPARE(counts.NumberRows(), 0);
        counts.setNumberRows(4);
        counts.setNumberColumns(2);
        QCOMPARE(counts.NumberRows(), 4);
        QCOMPARE(counts.NumberColumns(), 2);
    }

    // Each row gives the values to lay out, the number of parameters (or -1 for the macro grid)
    // and the row count the grid must end with, header included.
    void theTwoGridLayouts_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("parameters"); // -1: the macro grid
        QTest::addColumn<int>("rows");
        // Without macros only the header row remains.
        QTest::newRow("no macros") << QStringList{} << -1 << 1;
        QTest::newRow("three macros") << QStringList{"A", "", "B"} << -1 << 4;
        // One value and three parameters still give one row per parameter, so 1 + 3 = 4 rows.
        QTest::newRow("more parameters than values") << QStringList{"2005"} << 3 << 4;
        // Three values and one parameter give one row per value, so the larger count decides the
        // size.
        QTest::newRow("more values than parameters") << QStringList{"1", "2", "3"} << 1 << 4;
        // No parameters and one empty value still leave a single data row: 1 + 1 = 2.
        QTest::newRow("no parameters, one empty value") << QStringList{""} << 0 << 2;
    }
    void theTwoGridLayouts() {
        QFETCH(QStringList, values);
        QFETCH(int, parameters);
        // The grid starts larger than any layout and holds old text, so the test shows that
        // formatting resizes and clears it.
        FlexGrid grid;
        grid.setRows(6);
        grid.setCols(4);
        grid.setTextMatrix(1, 1, QStringLiteral("old"));
        CExportAssistant model;
        if (parameters < 0) {
            model.FormatMacroGrid(grid, values);
        } else {
            // Parameters are named P0, P1, … and have no other fields set; only their count and
            // names matter to the layout.
            std::vector<dao::Parameter> params(static_cast<size_t>(parameters));
            for (int i = 0; i < parameters; ++i)
                params[size_t(i)].name = QStringLiteral("P%1").arg(i);
            model.FormatParameterGrid(grid, values,
                                      dao::QueryDef({}, QStringLiteral("q"), QString(), params));
        }
        QTEST(grid.Rows(), "rows");
        // Both layouts end with two columns, labels and values, whatever the grid had before.
        QCOMPARE(grid.Cols(), 2);
        QCOMPARE(grid.TextMatrix(0, 1),
                 parameters < 0 ? QStringLiteral("Excel Macro") : QStringLiteral("Value"));
        // The label column's header is always empty; only the value column is titled.
        QCOMPARE(grid.TextMatrix(0, 0), QString());
        // The "old" text at (1, 1) must be gone whenever a data row exists to hold it.
        if (grid.Rows() > 1) QCOMPARE(grid.TextMatrix(1, 1), QString());
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs every private slot as a
// test.
QTEST_MAIN(TestFlexGrid)
#include "tst_flex_grid.moc"
