#pragma once

#include <QColor>
#include <QHash>
#include <QTableWidget>
#include <QVariant>

class DataGridDelegate;

// The grid of the data-entry windows: a table widget with the habits those windows are written
// for. Rows and columns are counted as the windows count them: the fixed header row, when there
// is one, is row 0, and the first species (or time block, or gear) row is row FixedRows().
//
//  - Fixed rows and columns: up to three header rows (shown together as the table's header, one
//    line each, so they stay in view when the rows scroll) and any number of leading fixed
//    columns; the user can neither select nor edit them.
//  - Column kinds: text, check box (clicking anywhere in the cell or Space toggles it), digits
//    only (typed and pasted text alike; a refused key beeps twice), read-only. A single cell may
//    take another kind than its column (a row of check boxes above rows of counts); the cell's
//    kind moves with it.
//  - A column may carry a list of ID and name pairs: its cells hold the ID and show the name,
//    whatever characters the name holds.
//  - Tab either moves from cell to cell or leaves the grid for the window's next control; Tab and
//    the arrow keys pass over hidden columns.
//  - Events in the order the windows expect: LeaveCell (Row()/Col() still the cell being left),
//    EnterCell, SelChange; Click after a mouse click (after a check box has toggled); KeyDown
//    outside editing; KeyPressEdit for every key typed into a cell editor, before the editor sees
//    it (set the key to 0 to refuse it); AfterEdit once an edit is stored; GotFocus and LostFocus
//    when the focus of the window enters or leaves the grid and its editors (FocusWatch: a box of
//    the window's own is neither).
class DataGrid : public QTableWidget {
    Q_OBJECT
public:
    enum TabBehavior { TabControls, TabCells };
    enum ColumnKind { TextColumn, CheckBoxColumn, DigitsColumn, ReadOnlyColumn };
    struct ComboItem {
        QString id;
        QString name;
        bool operator==(const ComboItem&) const = default;
    };
    using ComboList = QList<ComboItem>;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Size, fixed rows and columns included.
    int Rows() const { return rowCount() + m_fixedRows; }
    void setRows(int rows);
    int Cols() const { return columnCount(); }
    void setCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int rows); // 0 to 3
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int cols);

    ColumnKind columnKind(int col) const { return m_kinds.value(col, TextColumn); }
    void setColumnKind(int col, ColumnKind kind);
    ColumnKind cellKind(int row, int col) const; // the cell's own kind, else its column's
    void setCellKind(int row, int col, ColumnKind kind);
    ComboList ColComboList(int col) const { return m_comboLists.value(col); }
    void setColComboList(int col, const ComboList& list);
    // The name shown for an ID of a column's list (the ID itself when the list lacks it).
    QString shownText(int row, int col) const;
    QVariant ColData(int col) const { return m_colData.value(col); }
    void setColData(int col, const QVariant& value) { m_colData[col] = value; }
    int ColWidth(int col) const { return columnWidth(col); }
    void setColWidth(int col, int width) { setColumnWidth(col, width); }

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    bool isChecked(int row, int col) const;
    void setChecked(int row, int col, bool checked);
    QColor CellBackColor(int row, int col) const; // invalid when the cell has its normal colour
    void setCellBackColor(int row, int col, const QColor& color); // invalid: back to normal
    QString CellToolTip(int row, int col) const;
    void setCellToolTip(int row, int col, const QString& text);
    // A free value per row (not shown); it moves with its row.
    QVariant RowData(int row) const;
    void setRowData(int row, const QVariant& value);

    // The current cell. Setting it to a fixed cell or outside the grid changes nothing.
    int Row() const { return m_row; }
    int Col() const { return m_col; }
    void setCurrentCell(int row, int col);
    // The cell under the mouse at the last click (-1 outside the cells).
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    // Appends a row (check boxes cleared, texts empty) and answers its number.
    int AddItem();
    void RemoveItem(int row);
    // Removes a column with its kind, ID list and column data; the columns after it move left.
    void RemoveCol(int col);
    // Opens the editor of the current cell when it can be edited.
    void EditCell();
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Stores an open cell edit and closes the editor, as leaving the cell does. The window's
    // commands run it first (see CommitBeforeCommands), so that what they read is what is shown.
    void commitEdit();

    TabBehavior tabBehavior() const { return m_tabBehavior; }
    void setTabBehavior(TabBehavior behavior) { m_tabBehavior = behavior; }

    // The first row from startRow whose cell in col reads as the number value; -1 when none.
    int findRow(qint64 value, int startRow, int col) const;
    // The first column whose ColData equals value; -1 when none.
    int findColumn(const QVariant& value) const;

    // Used by the cell editors.
    bool isFixedCell(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }
    void emitKeyPressEdit(int row, int col, int* keyAscii) { emit KeyPressEdit(row, col, keyAscii); }

signals:
    void Click();
    void EnterCell();
    void LeaveCell();
    void SelChange();
    void KeyDown(int* keyCode, Qt::KeyboardModifiers shift);
    void KeyPressEdit(int row, int col, int* keyAscii);
    void AfterEdit(int row, int col);
    void GotFocus();
    void LostFocus();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

protected slots:
    void commitData(QWidget* editor) override;

private:
    QTableWidgetItem* cell(int row, int col) const;
    QTableWidgetItem* makeItem(int col, ColumnKind kind) const;
    QTableWidgetItem* makeItem(int col) const { return makeItem(col, columnKind(col)); }
    void refreshHeader(int col);
    void initRow(int tableRow);
    void refreshColumn(int col);
    bool tabToNextCell(bool next);
    bool nextCell(int& row, int& col, bool next) const;
    int visibleColumn(int col, int step) const; // col itself, or the next shown one in that direction
    void onFocusEntered();
    void syncCurrent();

    DataGridDelegate* m_delegate;
    int m_fixedRows = 1;
    int m_fixedCols = 0;
    QHash<int, ColumnKind> m_kinds;
    QHash<int, ComboList> m_comboLists;
    QHash<int, QVariant> m_colData;
    TabBehavior m_tabBehavior = TabControls;
    int m_row = -1;
    int m_col = -1;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    bool m_building = false;
    int m_pressRow = -1; // the cell a left button went down on, for the check-box toggle
    int m_pressCol = -1;
    bool m_focusByMouse = false; // the focus last came into the grid itself by a click
    bool m_commandsHooked = false;
};
