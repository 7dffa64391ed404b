#pragma once

#include <QString>
#include <QStringList>

class FlexGrid;

// What Tabulo's editors do with their grids (FlexGrid): typing into the current cell key by key,
// appending and removing numbered rows, the header line and the common look. It holds no grid:
// every operation takes the one it works on.
class CFlexGrid {
public:
    // Appends one row to a grid of `currentRows` rows; with numberRow, its index goes into
    // column 0 (a grid of 3 rows gets row 3, labelled "3").
    void AddRow(FlexGrid& grid, int currentRows, bool numberRow);
    // Removes the row when the grid has more than its header row; numbering the rest again is the
    // caller's. The grid itself refuses to remove its last data row (the error is the caller's).
    void DeleteRow(FlexGrid& grid, int row);
    // Applies one typed character to the grid's current cell, in this order:
    //  - the cell loses the red "fill me in" mark;
    //  - a third "." in a cell is dropped (keyAscii becomes 0);
    //  - Enter (13) keeps the text and moves on: one row down, from the last row to row 1 of the
    //    next column, from the last cell to row 1, column 1;
    //  - Escape (27) puts textBefore back;
    //  - Backspace (8) removes the last character;
    //  - any other character is appended.
    void FreeInCellEdit(FlexGrid& grid, const QString& textBefore, int& keyAscii);

    // The row and column counts the grid formatters carry; they touch no grid.
    int NumberRows() const { return m_rows; }
    void setNumberRows(int rows) { m_rows = rows; }
    int NumberColumns() const { return m_columns; }
    void setNumberColumns(int columns) { m_columns = columns; }

    // The grid's format string: the first `columns` headers joined by " | ".
    static QString HeaderString(int columns, const QStringList& headers);
    // The grids' common look: Arial 9, a blue selection, no focus frame.
    static void BasicStyle(FlexGrid& grid);

private:
    int m_rows = 0;
    int m_columns = 0;
};
