#pragma once

#include <QColor>
#include <QString>
#include <QTableWidget>

// The small grid of Tabulo's editors (the macro and parameter grids): a grid of text cells that
// does no editing of its own. Row 0 is the fixed header row and column 0 the fixed label column
// (a row number or a parameter's name); the current cell is always a data cell. Keys typed into
// the grid are handed to its owner one at a time (KeyPress), which changes the current cell's
// text itself (CFlexGrid::FreeInCellEdit). The arrow keys move the current cell, Tab leaves the
// grid, and Enter and Escape stay in the grid instead of pressing the dialog's buttons.
//
// Rows and columns are counted as the editors count them: Rows() includes the header row,
// Cols() the label column.
class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    // The code KeyDown gives the Delete key (the classic key codes, not Qt's).
    static constexpr int KeyDelete = 46;

    int Rows() const { return rowCount() + 1; }
    void setRows(int rows); // at least 1, the header row
    int Cols() const { return columnCount(); }
    void setCols(int cols);

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The header texts from a format string: "Row | Excel Macro" heads column 0 with "Row" and
    // column 1 with "Excel Macro".
    void setFormatString(const QString& format);
    // Empties every cell, headers included; the size stays.
    void Clear();

    // The current cell (a data cell, or -1 when the grid has none).
    int Row() const { return m_row; }
    int Col() const { return m_col; }
    void setCurrentCell(int row, int col);
    // The current cell's text as typed; setting it leaves textOnEntry() as it was.
    QString Text() const { return m_row > 0 ? TextMatrix(m_row, m_col) : QString(); }
    void setText(const QString& text);
    // The text the current cell had when it became the current cell (or when the program last
    // set it through setTextMatrix): what Escape puts back.
    QString textOnEntry() const { return m_textOnEntry; }

    // Background of a cell; an invalid colour is the normal one.
    QColor cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor& color);
    QColor CellBackColor() const { return cellBackColor(m_row, m_col); }
    void setCellBackColor(const QColor& color) { setCellBackColor(m_row, m_col, color); }

    int ColWidth(int col) const { return columnWidth(col); }
    void setColWidth(int col, int width) { setColumnWidth(col, width); }

    // Removes a data row. Like the grid control it stands in for, it refuses (error 30015) to
    // remove the header row, a row it does not have, or its last data row.
    void RemoveItem(int row);

    // Typing goes into the current cell key by key; the owner takes it over when the cell is left.
    // A command that comes while the grid still has the focus (a button's access key, a menu)
    // runs this first: the cell counts as left, so the command reads what was typed.
    void commitEdit();

signals:
    // A key outside the typed characters (arrows, Delete, ...). Setting the code to 0 keeps the
    // grid from acting on it.
    void KeyDown(int* keyCode);
    // A typed character: 13 for Enter, 27 for Escape, 8 for Backspace, else the character.
    void KeyPress(int* keyAscii);
    // Sent before the current cell changes (Row() and Col() still name the cell being left),
    // and after it changed.
    void LeaveCell();
    void EnterCell();
    void LostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    QTableWidgetItem* cell(int row, int col) const;
    void fillRow(int tableRow);
    void syncCurrent();

    int m_row = -1;
    int m_col = -1;
    QString m_textOnEntry;
    bool m_resizing = false;
    bool m_commandsHooked = false;
};
