/*
 * Binds an Enter or Return key press in a combo box to an action and consumes the key.
 */
#include "EnterKeyAction.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

EnterKeyAction::EnterKeyAction(QObject* parent, std::function<void()> action)
    : QObject(parent), m_action(std::move(action)) {}

void EnterKeyAction::install(QComboBox* cbo, std::function<void()> action) {
    // An editable combo receives keys in its line edit, so the filter goes there.
    QObject* target = cbo->lineEdit() ? static_cast<QObject*>(cbo->lineEdit()) : cbo;
    // Parented to the combo, so the filter is deleted with it.
    target->installEventFilter(new EnterKeyAction(cbo, std::move(action)));
}

bool EnterKeyAction::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    m_action();
    return true;
}
