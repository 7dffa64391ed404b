#include "EntryFormGuard.h"

#include "AppGlobals.h"
#include "MInterfaceLists.h"
#include "forms/DataGrid.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <optional>

namespace {

QString gridState(const DataGrid* grid) {
    QStringList cells{QString::number(grid->Rows()), QString::number(grid->Cols())};
    for (int r = 0; r < grid->Rows(); ++r)
        for (int c = 0; c < grid->Cols(); ++c)
            cells << grid->TextMatrix(r, c) + (grid->isChecked(r, c) ? QStringLiteral("\x01") : QString());
    return cells.join(QLatin1Char('\x02'));
}

// An entry stands for its item: by its ID where it carries one, so that the program's own refill
// of a list (another entry added, the chosen one renamed by its editor) changes nothing the user
// chose.
QString entryOf(const QVariant& id, const QString& text) {
    return id.isValid() ? QStringLiteral("#") + id.toString() : text;
}

QString listState(const QListWidget* list) {
    QStringList ticked;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (item->checkState() == Qt::Checked)
            ticked << entryOf(item->data(MInterface::ItemDataRole), item->text());
    }
    return ticked.join(QLatin1Char('\x02'));
}

QString choiceOf(const QComboBox* list) {
    if (list->currentIndex() < 0) return list->currentText();
    return entryOf(list->itemData(list->currentIndex(), MInterface::ItemDataRole), list->currentText());
}

// A box inside another control (a list's own line edit, a spin box's, a grid's cell editor) is
// read through that control.
bool partOfAnother(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// What the user can type into or choose in a control; nothing for what the program writes.
std::optional<QString> valueOf(QWidget* w) {
    if (auto* grid = qobject_cast<DataGrid*>(w)) return gridState(grid);
    if (auto* list = qobject_cast<QListWidget*>(w)) return listState(list);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return choiceOf(combo);
    if (auto* date = qobject_cast<MaskedDateEdit*>(w)) {
        if (!date->isReadOnly()) return date->maskedText();
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (!edit->isReadOnly()) return edit->text();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        if (!spin->isReadOnly()) return spin->text();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        // A read-only box (the gear-count reminders) shows what the program writes.
        if (!plain->isReadOnly()) return plain->toPlainText();
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        if (!rich->isReadOnly()) return rich->toPlainText();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable()) {
        return QString::number(button->isChecked());
    }
    return std::nullopt;
}

} // namespace

EntryFormGuard::EntryFormGuard(QDialog* window, QList<QWidget*> shownLists, QList<QWidget*> ignored)
    : QObject(window), m_window(window), m_shownLists(std::move(shownLists)), m_ignored(std::move(ignored)) {
    window->installEventFilter(this);
}

QString EntryFormGuard::discardQuestion() {
    return QStringLiteral("Discard what you have entered on this form?");
}

EntryFormGuard::FormState EntryFormGuard::formState() const {
    FormState state;
    for (QWidget* w : m_window->findChildren<QWidget*>()) {
        // Popups of the lists are windows of their own.
        if (w->window() != m_window || m_ignored.contains(w) || partOfAnother(w, m_window)) continue;
        if (const std::optional<QString> value = valueOf(w)) state.insert(w, *value);
    }
    for (QWidget* w : m_shownLists)
        if (auto* label = qobject_cast<QLabel*>(w)) state.insert(w, label->text());
    return state;
}

void EntryFormGuard::markStored() {
    m_stored = formState();
    m_marked = true;
}

bool EntryFormGuard::hasUnstoredInput() const {
    if (!m_marked) return false;
    // A count still in its cell editor is input like any other.
    for (DataGrid* grid : m_window->findChildren<DataGrid*>())
        grid->commitEdit();
    return formState() != m_stored;
}

bool EntryFormGuard::mayDiscard() {
    if (!hasUnstoredInput()) return true;
    return MessageService::MsgBox(discardQuestion(), vb::YesNo | vb::Question | vb::DefaultButton2,
                                  g_oApp.Title()) == vb::Yes;
}

bool EntryFormGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    if (event->type() == QEvent::Close) {
        // The close box (the window's own commands close it without a close event).
        if (mayDiscard()) return false;
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Escape that no control took for itself (a list's popup, a cell editor) closes the window.
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Cancel)) return false;
        return !mayDiscard();
    }
    return false;
}
