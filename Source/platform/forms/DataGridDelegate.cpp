/*
 * Draws and edits DataGrid cells by asking the grid for each cell's kind and its column's ID list.
 * Model indices count only the rows below the fixed header rows, so gridRow adds FixedRows()
 * before every cellKind, isFixedCell or shownText call. createEditor gives a combo box for list
 * columns, no editor for check-box and read-only cells, and a line edit otherwise. setEditorData
 * and setModelData carry the ID through the combo's item data. The event filter, which the view
 * puts on each editor, raises KeyPressEdit before the editor handles a key.
 */
#include "DataGridDelegate.h"

#include "DataGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace {

void beepTwice() {
    QApplication::beep();
    QApplication::beep();
}

// Empty text passes, so an empty clipboard is never refused; only ASCII 0 to 9 count, so other
// scripts' digits fail.
bool allDigits(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The classic key code of a key press: the typed character, or 8, 9, 13 and 27 for Backspace,
// Tab, Enter and Escape; 0 for keys that type nothing (arrows, function keys).
int keyAscii(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    // Ctrl, Alt and Meta combinations report 0, so shortcuts such as Ctrl+C never reach
    // KeyPressEdit or the digits check.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    // Shift+A gives "A" and so 65; a press whose text is empty or longer than one character gives
    // 0.
    return key->text().size() == 1 ? key->text().at(0).unicode() : 0;
}

} // namespace

DataGridDelegate::DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// With one fixed row, model row 0 is grid row 1.
int DataGridDelegate::gridRow(const QModelIndex& index) const {
    return index.row() + m_grid->FixedRows();
}

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const int col = index.column();
    const DataGrid::ColumnKind kind = m_grid->cellKind(gridRow(index), col);
    // No editor opens for these; a box is toggled by Space in editorEvent or by the grid's own
    // click handling.
    if (kind == DataGrid::CheckBoxColumn || kind == DataGrid::ReadOnlyColumn) return nullptr;
    // The list is checked before the digits kind, so a digits column with a list gets a combo and
    // no validator.
    if (!m_grid->ColComboList(col).isEmpty()) {
        auto* combo = new QComboBox(parent);
        for (const DataGrid::ComboItem& item : m_grid->ColComboList(col))
            combo->addItem(item.name, item.id);
        return combo;
    }
    // The base editor can be another widget for non-text data; a plain line edit takes its place.
    auto* edit = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    if (!edit) edit = new QLineEdit(parent);
    if (kind == DataGrid::DigitsColumn) {
        // The validator keeps out what arrives by other ways than the keyboard (drag and drop,
        // the editor's own context menu).
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    return edit;
}

void DataGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The combo is matched by ID: an ID missing from the list gives index -1, and nothing is
        // selected.
        combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // With nothing selected the cell keeps its old ID.
        if (combo->currentIndex() >= 0) model->setData(index, combo->currentData().toString(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void DataGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Only the drawn text becomes the name; the cell's data stays the ID.
    if (!m_grid->ColComboList(index.column()).isEmpty())
        option->text = m_grid->shownText(gridRow(index), index.column());
}

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (m_grid->cellKind(gridRow(index), index.column()) != DataGrid::CheckBoxColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool checked = opt.checkState == Qt::Checked;
    // Without its indicator and text, the item draws only its background and selection; the box is
    // drawn on its own afterwards.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    QStyleOptionViewItem box(opt);
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, opt.widget);
    // Centres the box: with a centre of (50, 10) and a 13 by 13 indicator, the box starts at (44,
    // 4).
    box.rect = QRect(opt.rect.center().x() - w / 2, opt.rect.center().y() - h / 2, w, h);
    // Focus is dropped so the indicator gets no focus frame of its own.
    box.state = (opt.state & ~QStyle::State_HasFocus) | (checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, opt.widget);
}

bool DataGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (m_grid->cellKind(gridRow(index), index.column()) != DataGrid::CheckBoxColumn ||
        m_grid->isFixedCell(gridRow(index), index.column()))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The grid toggles a box on a mouse click itself (anywhere in the cell); the keyboard's Space
    // toggles it here.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Select) {
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return true;
        }
    }
    // Mouse events go unhandled here and skip the base class, so its indicator toggle cannot flip
    // the box a second time.
    return false;
}

bool DataGridDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The editor belongs to the current cell, so the grid's Row and Col are already in its own
        // row numbering.
        const int row = m_grid->Row();
        const int col = m_grid->Col();
        const bool digits = m_grid->cellKind(row, col) == DataGrid::DigitsColumn;
        if (key->matches(QKeySequence::Paste)) {
            // A paste is typing: it goes in whole or not at all.
            if (digits && !allDigits(QApplication::clipboard()->text())) {
                beepTwice();
                return true;
            }
            // A paste that passes the digits check goes on to the editor's usual handling.
            return QStyledItemDelegate::eventFilter(object, event);
        }
        int ascii = keyAscii(key);
        if (ascii != 0) {
            QWidget* focusBefore = editor->window()->focusWidget();
            m_grid->emitKeyPressEdit(row, col, &ascii);
            // The handler set the key to 0: the key is swallowed.
            if (ascii == 0) return true;
            // The limit of 32 lets Backspace (8), Tab (9), Enter (13) and Escape (27) through in
            // digits cells. A changed non-zero value is used only for this check; the editor still
            // gets the original key.
            if (digits && ascii >= 32 && (ascii < '0' || ascii > '9')) {
                beepTwice();
                return true;
            }
            // The handler may have sent the focus elsewhere, which has already stored the edit.
            if (editor->window()->focusWidget() != focusBefore) return true;
        }
    }
    // The base filter handles Tab, Enter and Escape to commit or close the editor.
    return QStyledItemDelegate::eventFilter(object, event);
}
