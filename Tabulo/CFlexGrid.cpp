/*
 * Carries out the editors' grid operations on whichever FlexGrid is passed in: appending and
 * removing rows, applying one typed key to the current cell, joining header texts into a format
 * string, and setting the common font, selection colours and grid lines.
 */
#include "CFlexGrid.h"

#include "FlexGrid.h"

#include <QPalette>

void CFlexGrid::AddRow(FlexGrid& grid, int currentRows, bool numberRow) {
    // setRows counts the header row, so the new row's index is the old count: a grid of 3 rows
    // grows to 4 and row 3 is labelled "3".
    grid.setRows(currentRows + 1);
    if (numberRow) grid.setTextMatrix(currentRows, 0, QString::number(currentRows));
}

void CFlexGrid::DeleteRow(FlexGrid& grid, int row) {
    // This only spares a grid with no data row; RemoveItem still throws for an out-of-range row or
    // the last data row.
    if (grid.Rows() > 1) grid.RemoveItem(row);
}

void CFlexGrid::FreeInCellEdit(FlexGrid& grid, const QString& textBefore, int& keyAscii) {
    grid.setCellBackColor(QColor());
    const int row = grid.Row();
    const int col = grid.Col();
    // -1 means the grid has no current data cell, so the key is ignored.
    if (row < 1 || col < 1) return;
    const QString text = grid.Text();
    // Checked before anything is appended: a cell that already holds two dots drops the third.
    if (keyAscii == '.' && text.count(QLatin1Char('.')) >= 2) {
        keyAscii = 0;
        return;
    }
    switch (keyAscii) {
    case 13:
        // Rows() - 1 is the last data row. In a 2-column grid, Enter there wraps straight to (1,
        // 1).
        if (row < grid.Rows() - 1)
            grid.setCurrentCell(row + 1, col);
        else if (col < grid.Cols() - 1)
            grid.setCurrentCell(1, col + 1);
        else
            grid.setCurrentCell(1, 1);
        return;
    case 27:
        grid.setText(textBefore);
        return;
    case 8:
        if (!text.isEmpty()) grid.setText(text.left(text.size() - 1));
        return;
    default:
        grid.setText(text + QChar(keyAscii));
        return;
    }
}

// mid clamps, so fewer headers than columns just joins the ones there are.
QString CFlexGrid::HeaderString(int columns, const QStringList& headers) {
    return headers.mid(0, columns).join(QStringLiteral(" | "));
}

void CFlexGrid::BasicStyle(FlexGrid& grid) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    grid.setFont(font);
    QPalette p = grid.palette();
    p.setColor(QPalette::Highlight, QColor(0, 0, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    grid.setPalette(p);
    grid.setShowGrid(true);
}
