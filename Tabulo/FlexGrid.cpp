/*
 * Implements FlexGrid on QTableWidget by shifting rows: grid row 0 is the horizontal header and
 * grid row r is table row r - 1, while column 0 of every data row is an item with no flags,
 * painted like a header. The current cell is mirrored in m_row, m_col and m_textOnEntry;
 * currentChanged and syncCurrent keep that mirror in step and move the selection off the label
 * column. m_resizing holds this back while rows or columns are added. Keys are turned into codes
 * and emitted, never edited in place, and showEvent hooks commitEdit to run before commands.
 */
#include "FlexGrid.h"

#include "AppError.h"
#include "forms/CommitBeforeCommands.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {

const QString kSource = QStringLiteral("FlexGrid");

// The key codes the editors compare with, as the classic key events numbered them.
int classicKeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Delete:
        return FlexGrid::KeyDelete;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_End:
        return 35;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    default:
        return 0;
    }
}

} // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setCols(2);
    setRows(2);
}

QTableWidgetItem* FlexGrid::cell(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return nullptr;
    // The mapping from the editors' coordinates: cell(1, 1) is item(0, 1), and cell(0, 2) is the
    // header item of column 2.
    return row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
}

void FlexGrid::fillRow(int tableRow) {
    for (int c = 0; c < columnCount(); ++c) {
        // Existing items are kept, so a resize keeps the text already in the grid.
        if (item(tableRow, c)) continue;
        auto* it = new QTableWidgetItem;
        if (c == 0) {
            // The label column is fixed: never the current cell, shown like a header.
            it->setFlags(Qt::NoItemFlags);
            it->setForeground(palette().color(QPalette::Active, QPalette::ButtonText));
            it->setBackground(palette().color(QPalette::Button));
        }
        setItem(tableRow, c, it);
    }
}

void FlexGrid::setRows(int rows) {
    // setRowCount can move the current index, and with m_resizing set, currentChanged emits no
    // Leave/EnterCell then; syncCurrent afterwards derives the current cell again.
    m_resizing = true;
    // The count includes the header row: setRows(1) leaves no data row, and anything below 1 is
    // clamped.
    setRowCount(std::max(0, rows - 1));
    for (int r = 0; r < rowCount(); ++r)
        fillRow(r);
    m_resizing = false;
    syncCurrent();
}

void FlexGrid::setCols(int cols) {
    m_resizing = true;
    setColumnCount(std::max(0, cols));
    for (int c = 0; c < columnCount(); ++c)
        if (!horizontalHeaderItem(c)) setHorizontalHeaderItem(c, new QTableWidgetItem);
    for (int r = 0; r < rowCount(); ++r)
        fillRow(r);
    m_resizing = false;
    syncCurrent();
}

QString FlexGrid::TextMatrix(int row, int col) const {
    const QTableWidgetItem* it = cell(row, col);
    // Any cell outside Rows() x Cols() raises error 381.
    if (!it) throw AppError(381, kSource, QStringLiteral("Subscript out of range"));
    return it->text();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    QTableWidgetItem* it = cell(row, col);
    if (!it) throw AppError(381, kSource, QStringLiteral("Subscript out of range"));
    it->setText(text);
    // What the program puts into the current cell is what Escape goes back to.
    if (row == m_row && col == m_col) m_textOnEntry = text;
}

void FlexGrid::setFormatString(const QString& format) {
    // Each piece is trimmed. Extra pieces are ignored and missing ones leave blank headers: "Row |
    // Value" on 3 columns gives "Row", "Value", "".
    const QStringList headers = format.split(QLatin1Char('|'));
    for (int c = 0; c < Cols(); ++c)
        setTextMatrix(0, c, c < headers.size() ? headers[c].trimmed() : QString());
}

void FlexGrid::Clear() {
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Cols(); ++c) {
            setTextMatrix(r, c, QString());
            // Header cells carry no colour; setCellBackColor ignores row 0 anyway.
            if (r > 0) setCellBackColor(r, c, QColor());
        }
    // Escape afterwards restores an empty text, not what the cell held before.
    m_textOnEntry.clear();
}

void FlexGrid::setCurrentCell(int row, int col) {
    // Header and label cells are refused silently; the rest is converted to a table row.
    if (row < 1 || row >= Rows() || col < 1 || col >= Cols()) return;
    QTableWidget::setCurrentCell(row - 1, col);
}

void FlexGrid::setText(const QString& text) {
    // Nothing happens without a current data cell, so the header row can never be written through
    // setText.
    if (QTableWidgetItem* it = cell(m_row, m_col); it && m_row > 0) it->setText(text);
}

QColor FlexGrid::cellBackColor(int row, int col) const {
    const QTableWidgetItem* it = cell(row, col);
    // Header and label cells always report the normal (invalid) colour.
    if (!it || row == 0 || col == 0) return QColor();
    const QVariant v = it->data(Qt::BackgroundRole);
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void FlexGrid::setCellBackColor(int row, int col, const QColor& color) {
    QTableWidgetItem* it = cell(row, col);
    if (!it || row == 0 || col == 0) return;
    // An invalid colour removes the role rather than storing it, so the default background shows
    // again.
    it->setData(Qt::BackgroundRole, color.isValid() ? QVariant(QBrush(color)) : QVariant());
}

void FlexGrid::RemoveItem(int row) {
    // Row 0 and rows past the end give 30009; only a grid with at least two data rows can lose
    // one, so a grid with one data row gives 30015.
    if (row < 1 || row >= Rows()) throw AppError(30009, kSource, QStringLiteral("Invalid Row value"));
    if (Rows() <= 2) throw AppError(30015, kSource, QStringLiteral("Cannot remove last non-fixed row"));
    removeRow(row - 1);
    syncCurrent();
}

void FlexGrid::syncCurrent() {
    // Called from the resizers after m_resizing is cleared; calls made during a resize wait for
    // that.
    if (m_resizing) return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() >= 1) {
        // The mirror is updated only when the cell really moved, so the text on entry is not
        // overwritten while the same cell stays current.
        if (m_row != current.row() + 1 || m_col != current.column()) {
            m_row = current.row() + 1;
            m_col = current.column();
            m_textOnEntry = Text();
        }
    } else if (rowCount() > 0 && columnCount() > 1) {
        // No usable current cell: choose grid cell (1, 1). currentChanged then records it and
        // emits EnterCell.
        QTableWidget::setCurrentCell(0, 1);
    } else {
        // No data column or no data row: the grid has no current cell, and Row() and Col() both
        // return -1.
        m_row = m_col = -1;
    }
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableWidget::currentChanged(current, previous);
    if (m_resizing) return;
    if (current.isValid() && current.column() == 0 && columnCount() > 1) {
        // A press on a label chooses the data cell beside it.
        QTableWidget::setCurrentCell(current.row(), 1);
        return;
    }
    const int row = current.isValid() ? current.row() + 1 : -1;
    const int col = current.isValid() ? current.column() : -1;
    // The same cell again sends no signals and keeps the text on entry.
    if (row == m_row && col == m_col) return;
    // Sent while m_row and m_col still name the old cell, so a handler reads the text being left.
    if (m_row > 0) emit LeaveCell();
    m_row = row;
    m_col = col;
    m_textOnEntry = m_row > 0 ? Text() : QString();
    if (m_row > 0) emit EnterCell();
}

QModelIndex FlexGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    QModelIndex next = QTableWidget::moveCursor(cursorAction, modifiers);
    // Left from column 1 would land on the label column, so the cursor stays in column 1 instead.
    if (next.isValid() && next.column() == 0 && columnCount() > 1) next = model()->index(next.row(), 1);
    return next;
}

void FlexGrid::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Tab key navigation is off, so the base class moves the focus out of the grid.
        QTableWidget::keyPressEvent(event);
        return;
    }
    int keyAscii = 0;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        keyAscii = 13;
    else if (key == Qt::Key_Escape)
        keyAscii = 27;
    else if (key == Qt::Key_Backspace)
        keyAscii = 8;
    else if (!event->text().isEmpty() && event->text().at(0).unicode() >= 32 &&
             event->text().at(0) != QChar(127))
        keyAscii = event->text().at(0).unicode();
    if (keyAscii != 0) {
        // Enter and Escape are the grid's own: they do not reach the dialog's buttons.
        event->accept();
        // After the emit the grid does nothing more with the key: the handler changes the cell
        // itself.
        emit KeyPress(&keyAscii);
        return;
    }
    int code = classicKeyCode(key);
    if (code != 0) {
        emit KeyDown(&code);
        // A handler that zeroes the code swallows the key; otherwise the base class moves the
        // current cell as usual.
        if (code == 0) {
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void FlexGrid::commitEdit() {
    // Without the focus there is no typing pending: leaving the grid has handed it over.
    if (hasFocus() && m_row > 0) emit LeaveCell();
}

void FlexGrid::showEvent(QShowEvent* event) {
    QTableWidget::showEvent(event);
    // showEvent runs on every show, but the commit hook is installed only once for each grid.
    if (m_commandsHooked) return;
    m_commandsHooked = true;
    CommitBeforeCommands::install(this, [this] { commitEdit(); });
}

void FlexGrid::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    // Emitted after the base handler has run, on every loss of focus.
    emit LostFocus();
}
