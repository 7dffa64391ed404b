/*
 * Puts a grid on a QTableWidget whose row numbers count m_fixedRows header rows ahead of the
 * table's own rows. Those header rows are shown as lines of the horizontal header, and the first
 * m_fixedCols columns are inert cells with the button colour. Every public row number is a grid
 * row: cell(), setCurrentCell() and syncCurrent() convert by m_fixedRows. While items are rebuilt,
 * m_building holds back LeaveCell, EnterCell and SelChange, and syncCurrent() then reads the
 * current cell again. Column kinds, combo lists and column data live in maps keyed by column,
 * which setCols() prunes and RemoveCol() shifts.
 */
#include "DataGrid.h"

#include "AppError.h"
#include "CommitBeforeCommands.h"
#include "DataGridDelegate.h"
#include "FocusWatch.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

// The delegate is made in the initializer so setItemDelegate has it at once; FocusWatch's entered
// and left feed GotFocus (through onFocusEntered) and LostFocus.
DataGrid::DataGrid(QWidget* parent) : QTableWidget(parent), m_delegate(new DataGridDelegate(this)) {
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A single click only selects; editing starts on a typed key, a double click or the platform's
    // edit key.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setWordWrap(false);
    auto* watch = new FocusWatch(this);
    connect(watch, &FocusWatch::entered, this, &DataGrid::onFocusEntered);
    connect(watch, &FocusWatch::left, this, &DataGrid::LostFocus);
}

DataGrid::~DataGrid() = default;

// ---- size and kinds ----

namespace {
// Roles on items: the text of each header row (on the column's header item), and a cell's own kind.
constexpr int kHeaderRowRole = Qt::UserRole + 100;
// Header texts use kHeaderRowRole + r for r from 0 to 2 (roles +100 to +102), so they never meet
// the cell kind role at +110.
constexpr int kCellKindRole = Qt::UserRole + 110;
} // namespace

void DataGrid::setFixedRows(int rows) {
    // For example, 5 becomes 3 and -1 becomes 0; with no header rows the horizontal header is
    // hidden.
    m_fixedRows = std::clamp(rows, 0, 3);
    horizontalHeader()->setVisible(m_fixedRows > 0);
    for (int c = 0; c < columnCount(); ++c)
        refreshHeader(c);
}

// The header shows the texts of all header rows, one line each.
void DataGrid::refreshHeader(int col) {
    QTableWidgetItem* header = horizontalHeaderItem(col);
    if (!header) return;
    QStringList lines;
    // For example, two header rows holding "Name" and "kg" show as "Name\nkg".
    for (int r = 0; r < m_fixedRows; ++r)
        lines << header->data(kHeaderRowRole + r).toString();
    header->setText(lines.join(QLatin1Char('\n')));
}

void DataGrid::setFixedCols(int cols) {
    m_fixedCols = std::max(0, cols);
    for (int c = 0; c < columnCount(); ++c)
        refreshColumn(c);
}

void DataGrid::setRows(int rows) {
    const int before = rowCount();
    // For example, 5 grid rows with 1 fixed row give 4 table rows; fewer rows than fixed rows give
    // 0.
    const int wanted = std::max(0, rows - m_fixedRows);
    // Growing or shrinking the table can move the current cell; m_building keeps currentChanged
    // from raising cell events during it.
    m_building = true;
    setRowCount(wanted);
    // Only the rows added get new items; rows that stay keep their items and text.
    for (int r = before; r < wanted; ++r)
        initRow(r);
    m_building = false;
    syncCurrent();
}

void DataGrid::setCols(int cols) {
    const int before = columnCount();
    m_building = true;
    setColumnCount(std::max(0, cols));
    // What was set for columns that are gone does not come back with new ones.
    const auto dropGone = [this](auto& map) {
        for (auto it = map.begin(); it != map.end();)
            it = it.key() >= columnCount() ? map.erase(it) : std::next(it);
    };
    dropGone(m_kinds);
    dropGone(m_comboLists);
    dropGone(m_colData);
    for (int c = before; c < columnCount(); ++c) {
        // A header item must exist before setTextMatrix or refreshHeader can store header-row
        // roles on it.
        if (!horizontalHeaderItem(c)) setHorizontalHeaderItem(c, new QTableWidgetItem());
        for (int r = 0; r < rowCount(); ++r)
            setItem(r, c, makeItem(c));
    }
    m_building = false;
    syncCurrent();
}

void DataGrid::setColumnKind(int col, ColumnKind kind) {
    m_kinds[col] = kind;
    // Items carry their flags, so the whole column is rebuilt for the new kind to take effect.
    refreshColumn(col);
}

void DataGrid::setColComboList(int col, const ComboList& list) {
    m_comboLists[col] = list;
    // Items are not changed; the view is only repainted so what the lists show is redrawn.
    viewport()->update();
}

QString DataGrid::shownText(int row, int col) const {
    const QString text = TextMatrix(row, col);
    // For example, with an item of id "2" and name "Red", a cell holding "2" shows "Red"; without
    // a match the stored text is shown.
    for (const ComboItem& item : m_comboLists.value(col))
        if (item.id == text) return item.name;
    return text;
}

QTableWidgetItem* DataGrid::makeItem(int col, ColumnKind kind) const {
    auto* item = new QTableWidgetItem();
    // A fixed column wins over any kind: enabled only, never selectable, checkable or editable.
    if (col < m_fixedCols) {
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
    } else if (kind == CheckBoxColumn) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    } else if (kind == ReadOnlyColumn) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    // Right alignment applies to digit cells in fixed columns as well, since this test stands
    // outside the chain above.
    if (kind == DigitsColumn) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

DataGrid::ColumnKind DataGrid::cellKind(int row, int col) const {
    const QTableWidgetItem* it = cell(row, col);
    // A kind set on the cell itself overrides the kind of its column.
    const QVariant own = it ? it->data(kCellKindRole) : QVariant();
    return own.isValid() ? ColumnKind(own.toInt()) : columnKind(col);
}

void DataGrid::setCellKind(int row, int col, ColumnKind kind) {
    if (!cell(row, col)) return;
    const QString text = TextMatrix(row, col);
    // The cell is replaced by a fresh item that keeps only its text; a check box starts unchecked.
    QTableWidgetItem* fresh = makeItem(col, kind);
    fresh->setData(kCellKindRole, int(kind));
    fresh->setText(text);
    m_building = true;
    // The grid row is turned into a table row; m_building keeps the replacement from raising cell
    // events.
    setItem(row - m_fixedRows, col, fresh);
    m_building = false;
}

void DataGrid::initRow(int tableRow) {
    for (int c = 0; c < columnCount(); ++c)
        setItem(tableRow, c, makeItem(c));
}

void DataGrid::refreshColumn(int col) {
    if (col < 0 || col >= columnCount()) return;
    m_building = true;
    for (int r = 0; r < rowCount(); ++r) {
        const QTableWidgetItem* old = item(r, col);
        const QString text = old ? old->text() : QString();
        // The text, check state and any cell-level kind are read before the item is replaced, so a
        // change of column kind keeps them.
        const bool checked = old && old->data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const QVariant own = old ? old->data(kCellKindRole) : QVariant();
        const ColumnKind kind = own.isValid() ? ColumnKind(own.toInt()) : columnKind(col);
        QTableWidgetItem* fresh = makeItem(col, kind);
        if (own.isValid()) fresh->setData(kCellKindRole, own);
        fresh->setText(text);
        // Fixed columns get no check state even when the kind is check box.
        if (kind == CheckBoxColumn && col >= m_fixedCols)
            fresh->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        setItem(r, col, fresh);
    }
    m_building = false;
}

// ---- cells ----

QTableWidgetItem* DataGrid::cell(int row, int col) const {
    // Header rows, rows past Rows() and columns out of range give null, which callers take as
    // nothing to read or set.
    if (row < m_fixedRows || row >= Rows() || col < 0 || col >= columnCount()) return nullptr;
    return item(row - m_fixedRows, col);
}

QString DataGrid::TextMatrix(int row, int col) const {
    // Grid rows inside the fixed range are header rows, read from the header item's roles.
    if (row >= 0 && row < m_fixedRows) {
        const QTableWidgetItem* header =
            col >= 0 && col < columnCount() ? horizontalHeaderItem(col) : nullptr;
        return header ? header->data(kHeaderRowRole + row).toString() : QString();
    }
    const QTableWidgetItem* it = cell(row, col);
    return it ? it->text() : QString();
}

void DataGrid::setTextMatrix(int row, int col, const QString& text) {
    if (row >= 0 && row < m_fixedRows) {
        if (col < 0 || col >= columnCount()) return;
        // The header item is made on demand, so header text can be set for any existing column.
        if (!horizontalHeaderItem(col)) setHorizontalHeaderItem(col, new QTableWidgetItem());
        horizontalHeaderItem(col)->setData(kHeaderRowRole + row, text);
        refreshHeader(col);
        return;
    }
    if (QTableWidgetItem* it = cell(row, col)) it->setText(text);
}

bool DataGrid::isChecked(int row, int col) const {
    const QTableWidgetItem* it = cell(row, col);
    return it && it->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void DataGrid::setChecked(int row, int col, bool checked) {
    if (QTableWidgetItem* it = cell(row, col)) it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QColor DataGrid::CellBackColor(int row, int col) const {
    const QTableWidgetItem* it = cell(row, col);
    if (!it) return {};
    const QVariant v = it->data(Qt::BackgroundRole);
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void DataGrid::setCellBackColor(int row, int col, const QColor& color) {
    QTableWidgetItem* it = cell(row, col);
    if (!it) return;
    // An invalid colour resets the cell: fixed cells go back to the button brush, other cells to
    // the view's default background.
    if (color.isValid())
        it->setBackground(color);
    else if (col < m_fixedCols)
        it->setBackground(palette().button());
    else
        it->setData(Qt::BackgroundRole, QVariant());
}

QString DataGrid::CellToolTip(int row, int col) const {
    const QTableWidgetItem* it = cell(row, col);
    return it ? it->toolTip() : QString();
}

void DataGrid::setCellToolTip(int row, int col, const QString& text) {
    if (QTableWidgetItem* it = cell(row, col)) it->setToolTip(text);
}

// The row's value rides on its (hidden) vertical header item, which moves with the row.
QVariant DataGrid::RowData(int row) const {
    // Row data is held only for table rows; header rows have none.
    if (row < m_fixedRows || row >= Rows()) return {};
    const QTableWidgetItem* header = verticalHeaderItem(row - m_fixedRows);
    return header ? header->data(Qt::UserRole) : QVariant();
}

void DataGrid::setRowData(int row, const QVariant& value) {
    if (row < m_fixedRows || row >= Rows()) return;
    QTableWidgetItem* header = verticalHeaderItem(row - m_fixedRows);
    // The hidden vertical header item is made on first use, for each row separately.
    if (!header) {
        header = new QTableWidgetItem();
        setVerticalHeaderItem(row - m_fixedRows, header);
    }
    header->setData(Qt::UserRole, value);
}

// ---- rows ----

int DataGrid::AddItem() {
    m_building = true;
    // The new row goes at the end. For example, with 1 fixed row and 3 table rows, table row 3 is
    // added and grid row 4 is returned.
    const int r = rowCount();
    insertRow(r);
    initRow(r);
    m_building = false;
    syncCurrent();
    return r + m_fixedRows;
}

void DataGrid::RemoveItem(int row) {
    if (row < m_fixedRows || row >= Rows()) return;
    // The view moves the current cell while the row is still there; telling handlers then would let
    // them change the rows in the middle of the removal. They hear once it is done, and only when
    // the current cell was the one removed (leaving a cell that is gone has nothing to tell).
    const bool wasCurrent = row == m_row;
    m_building = true;
    removeRow(row - m_fixedRows);
    m_building = false;
    syncCurrent();
    if (wasCurrent) {
        if (m_row >= 0) emit EnterCell();
        emit SelChange();
    }
}

void DataGrid::RemoveCol(int col) {
    if (col < 0 || col >= columnCount()) return;
    // Taken before removal, while m_col still names the column that goes.
    const bool wasCurrent = col == m_col;
    m_building = true;
    removeColumn(col);
    m_building = false;
    // For example, removing column 1 from entries at 0, 1 and 2 keeps 0, drops 1 and moves 2 to 1.
    const auto shift = [col](auto& map) {
        std::remove_reference_t<decltype(map)> moved;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (it.key() != col) moved.insert(it.key() > col ? it.key() - 1 : it.key(), it.value());
        map = moved;
    };
    shift(m_kinds);
    shift(m_comboLists);
    shift(m_colData);
    syncCurrent();
    if (wasCurrent) {
        if (m_row >= 0) emit EnterCell();
        emit SelChange();
    }
}

void DataGrid::syncCurrent() {
    const QModelIndex cur = currentIndex();
    // A table row becomes a grid row by adding m_fixedRows; -1 in both means no current cell.
    m_row = cur.isValid() ? cur.row() + m_fixedRows : -1;
    m_col = cur.isValid() ? cur.column() : -1;
}

// ---- current cell and events ----

void DataGrid::setCurrentCell(int row, int col) {
    // Fixed cells and cells out of range cannot become current.
    if (isFixedCell(row, col) || row >= Rows() || col >= columnCount()) return;
    QTableWidget::setCurrentCell(row - m_fixedRows, col);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableWidget::currentChanged(current, previous);
    // During a rebuild only the stored position is updated and no handler hears of it.
    if (m_building) {
        syncCurrent();
        return;
    }
    // LeaveCell comes before m_row and m_col change, so its handlers still read the cell being
    // left.
    if (m_row >= 0) emit LeaveCell();
    m_row = current.isValid() ? current.row() + m_fixedRows : -1;
    m_col = current.isValid() ? current.column() : -1;
    if (current.isValid()) emit EnterCell();
    emit SelChange();
}

void DataGrid::EditCell() {
    const QModelIndex cur = currentIndex();
    // Nothing happens without a current cell, while an editor is open, or on a cell that is not
    // editable.
    if (!cur.isValid() || isEditing()) return;
    if (!(model()->flags(cur) & Qt::ItemIsEditable)) return;
    edit(cur);
}

void DataGrid::commitEdit() {
    if (!isEditing()) return;
    // The open editor is taken to be the one on the current cell.
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::showEvent(QShowEvent* event) {
    QTableWidget::showEvent(event);
    // Hooked once, at the first showing, when the window's buttons and menus exist for install to
    // find.
    if (m_commandsHooked) return;
    m_commandsHooked = true;
    CommitBeforeCommands::install(this, [this] { commitEdit(); });
}

void DataGrid::commitData(QWidget* editor) {
    QTableWidget::commitData(editor);
    // AfterEdit names the current cell in grid rows, after the model holds the typed text.
    emit AfterEdit(m_row, m_col);
}

int DataGrid::visibleColumn(int col, int step) const {
    // Hidden columns are skipped in the step's direction; the result may be a fixed column or out
    // of range, which callers check. For example, with 2 and 3 hidden, 2 with step 1 gives 4.
    while (col >= m_fixedCols && col < columnCount() && isColumnHidden(col))
        col += step;
    return col;
}

bool DataGrid::nextCell(int& row, int& col, bool next) const {
    int r = row, c = col;
    const int first = visibleColumn(m_fixedCols, 1);
    const int last = visibleColumn(columnCount() - 1, -1);
    // With no visible unfixed column or no table rows there is no cell to move to.
    if (first > last || last < m_fixedCols || rowCount() == 0) return false;
    if (r < m_fixedRows || c < m_fixedCols) { // no cell yet: the first one
        if (!next) return false;
        row = m_fixedRows;
        col = first;
        return true;
    }
    if (next) {
        // Past the last visible column the move wraps. For example, with visible columns 1 to 4,
        // next from column 4 goes to column 1 of the next row.
        c = c < last ? visibleColumn(c + 1, 1) : last + 1;
        if (c > last) {
            ++r;
            c = first;
        }
    } else {
        c = c > first ? visibleColumn(c - 1, -1) : first - 1;
        if (c < first) {
            --r;
            c = last;
        }
    }
    // Wrapping above the first table row or below the last one ends the move, leaving row and col
    // unchanged.
    if (r < m_fixedRows || r >= Rows()) return false;
    row = r;
    col = c;
    return true;
}

bool DataGrid::tabToNextCell(bool next) {
    int r = m_row, c = m_col;
    if (!nextCell(r, c, next)) return false;
    setCurrentCell(r, c);
    return true;
}

bool DataGrid::focusNextPrevChild(bool next) {
    // At the grid's first or last cell, or with another Tab behaviour, Tab leaves for the window's
    // next control.
    if (m_tabBehavior == TabCells && tabToNextCell(next)) return true;
    return QWidget::focusNextPrevChild(next); // on to the window's next control
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableWidget::closeEditor(editor, hint);
        return;
    }
    // Tab out of an editor follows the grid's Tab behaviour, not the view's own.
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    // The editor is closed without a hint so the view does not move the current cell by its own
    // rule first.
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (m_tabBehavior == TabCells && tabToNextCell(next)) return;
    QWidget::focusNextPrevChild(next);
}

QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex cur = currentIndex();
    const int lastCol = columnCount() - 1;
    // A target that is out of range, in a fixed column or hidden yields the current index, so the
    // cursor stays put.
    auto at = [&](int tableRow, int col) {
        return tableRow >= 0 && tableRow < rowCount() && col >= m_fixedCols && col <= lastCol &&
                       !isColumnHidden(col)
                   ? model()->index(tableRow, col)
                   : cur;
    };
    switch (cursorAction) {
    case MoveLeft:
        return cur.isValid() ? at(cur.row(), visibleColumn(cur.column() - 1, -1)) : cur;
    case MoveRight:
        return cur.isValid() ? at(cur.row(), visibleColumn(cur.column() + 1, 1))
                             : at(0, visibleColumn(m_fixedCols, 1));
    case MoveHome:
        return at(cur.isValid() ? cur.row() : 0, visibleColumn(m_fixedCols, 1));
    case MoveEnd:
        return at(cur.isValid() ? cur.row() : 0, visibleColumn(lastCol, -1));
    case MoveNext:
    case MovePrevious: {
        int r = m_row, c = m_col;
        // An invalid index at the grid's ends leaves the current cell where it is.
        if (!nextCell(r, c, cursorAction == MoveNext)) return QModelIndex();
        return model()->index(r - m_fixedRows, c);
    }
    default: {
        QModelIndex i = QTableWidget::moveCursor(cursorAction, modifiers);
        // Moves up, down or by page that land in a fixed column are sent to the first unfixed
        // column, or stay put if it is hidden.
        if (i.isValid() && i.column() < m_fixedCols) i = at(i.row(), m_fixedCols);
        return i;
    }
    }
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    if (!isEditing()) {
        int code = event->key();
        // A KeyDown handler can set the code to 0 to swallow the key; any other value lets the
        // original event through unchanged. Keys typed into an editor never reach handlers.
        emit KeyDown(&code, event->modifiers());
        if (code == 0) {
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void DataGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    // The cell under any button is noted; only a left press is kept for the click test.
    m_mouseRow = at.isValid() ? at.row() + m_fixedRows : -1;
    m_mouseCol = at.isValid() ? at.column() : -1;
    const bool left = event->button() == Qt::LeftButton;
    m_pressRow = left ? m_mouseRow : -1;
    m_pressCol = left ? m_mouseCol : -1;
    // A press on a fixed cell is accepted here and never reaches the view, so it selects nothing.
    if (at.isValid() && at.column() < m_fixedCols) {
        // Fixed cells take no part in the selection; the grid only takes the focus.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void DataGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    const int row = at.isValid() ? at.row() + m_fixedRows : -1;
    const int col = at.isValid() ? at.column() : -1;
    const bool onFixed = at.isValid() && at.column() < m_fixedCols;
    if (!onFixed) QTableWidget::mouseReleaseEvent(event);
    // It is a click only when the left button is released over the same cell it was pressed on.
    const bool click =
        event->button() == Qt::LeftButton && row >= 0 && row == m_pressRow && col == m_pressCol;
    m_pressRow = m_pressCol = -1;
    // The box toggles on release, so a drag off the cell before release leaves it as it was.
    if (click && !onFixed && cellKind(row, col) == CheckBoxColumn) setChecked(row, col, !isChecked(row, col));
    // Click is raised for a release of any button over any cell, fixed or not.
    if (row >= 0) emit Click();
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && at.column() < m_fixedCols) {
        event->accept();
    } else {
        QTableWidget::mouseDoubleClickEvent(event); // may pass itself on as a press
    }
    // The first click of the two has toggled a box already (and the row under the mouse may be
    // another one by now): the second does not count.
    m_pressRow = m_pressCol = -1;
}

void DataGrid::focusInEvent(QFocusEvent* event) {
    // The reason is kept for onFocusEntered, which runs after this through the focus watch.
    m_focusByMouse = event->reason() == Qt::MouseFocusReason;
    QTableWidget::focusInEvent(event);
}

void DataGrid::onFocusEntered() {
    // The focus comes before the press that brought it chooses its cell: a cell the window makes
    // current on GotFocus must not scroll the rows away from under the mouse, or the press would
    // land on another row than the one clicked.
    const bool byMouse = QApplication::focusWidget() == this && m_focusByMouse;
    const bool scrolls = hasAutoScroll();
    if (byMouse) setAutoScroll(false);
    emit GotFocus();
    if (byMouse) setAutoScroll(scrolls);
}

// ---- searching ----

int DataGrid::findRow(qint64 value, int startRow, int col) const {
    // Cells are read as numbers after trimming, so " 42 " matches 42. Any non-numeric cell met
    // before a match throws a type mismatch error with code 13, and no match returns -1.
    for (int r = std::max(startRow, m_fixedRows); r < Rows(); ++r) {
        bool ok = false;
        const double v = TextMatrix(r, col).trimmed().toDouble(&ok);
        if (!ok) throw AppError(13, QStringLiteral("DataGrid.findRow"), QStringLiteral("Type mismatch"));
        if (v == double(value)) return r;
    }
    return -1;
}

int DataGrid::findColumn(const QVariant& value) const {
    for (int c = 0; c < columnCount(); ++c)
        if (m_colData.contains(c) && m_colData.value(c) == value) return c;
    return -1;
}
