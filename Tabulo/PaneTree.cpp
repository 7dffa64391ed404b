/*
 * A tree widget that turns mouse presses, releases and keyboard context-menu requests into
 * MouseDown and MouseUp signals carrying a button code and a screen position. It also reports
 * moves of the current item made by keys as KeyboardMove.
 */
#include "PaneTree.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

int buttonCode(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

} // namespace

PaneTree::PaneTree(QWidget* parent) : QTreeWidget(parent) {
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // True only while keyPressEvent runs, so changes of the current item by clicks or by the
        // program emit nothing here.
        if (current && m_keyMove) emit KeyboardMove(current);
    });
}

void PaneTree::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    // The base class acts first, so the pressed node is already current when the signal goes out.
    emit MouseDown(buttonCode(event->button()), event->globalPosition().toPoint());
}

void PaneTree::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    emit MouseUp(buttonCode(event->button()), event->globalPosition().toPoint());
}

void PaneTree::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) return; // the release has told it already
    // Keyboard request: the point is the current node's centre, or the viewport's centre when no
    // node is current, mapped to the screen.
    QPoint at = viewport()->rect().center();
    if (QTreeWidgetItem* current = currentItem()) at = visualItemRect(current).center();
    at = viewport()->mapToGlobal(at);
    emit MouseDown(2, at);
    emit MouseUp(2, at);
}

void PaneTree::keyPressEvent(QKeyEvent* event) {
    m_keyMove = true;
    QTreeWidget::keyPressEvent(event);
    m_keyMove = false;
}
