#include "KeyboardReturn.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// A window the user works in: not a menu, a list's popup or a tooltip, whose keyboard Qt gives
// back itself.
QWidget* usersWindow(QObject* watched) {
    if (!watched->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow()) return nullptr;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
        return nullptr;
    default:
        return w;
    }
}

} // namespace

void KeyboardReturn::install() {
    static QPointer<KeyboardReturn> watch;
    if (watch || !qApp) return;
    watch = new KeyboardReturn;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
}

bool KeyboardReturn::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (QWidget* w = usersWindow(watched)) cameTo(w);
        break;
    case QEvent::Show:
        // A modal window has the keyboard from the moment it is up, made active yet or not.
        if (QWidget* w = usersWindow(watched); w && !event->spontaneous() && w->isModal()) cameTo(w);
        break;
    case QEvent::Hide:
        // (A window minimised, or hidden by the window system, is the desktop's to follow.)
        if (QWidget* w = usersWindow(watched); w && !event->spontaneous()) wentFrom(w);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardReturn::cameTo(QWidget* window) {
    if (!window->isVisible()) {
        // Made active only once it was gone: the keyboard would stay with a window nobody sees.
        giveBack(window);
        return;
    }
    m_order.removeIf([window](const QPointer<QWidget>& w) { return !w || w == window; });
    m_order.append(window);
}

void KeyboardReturn::wentFrom(QWidget* window) {
    m_order.removeIf([window](const QPointer<QWidget>& w) { return !w || w == window; });
    if (qApp->applicationState() != Qt::ApplicationActive) return; // the user is in another program
    // The keyboard is with a window still shown: nothing to give back.
    const QWidget* active = QApplication::activeWindow();
    if (active && active != window && active->isVisible()) return;
    giveBack(window);
}

void KeyboardReturn::giveBack(const QWidget* leaving) {
    // A modal window still up takes the keyboard, whoever had it last; else the window the user was
    // in before.
    QWidget* to = QApplication::activeModalWidget();
    if (to == leaving || (to && !to->isVisible())) to = nullptr;
    for (auto it = m_order.crbegin(); !to && it != m_order.crend(); ++it) {
        QWidget* w = it->data();
        if (w && w != leaving && w->isVisible() && !w->isMinimized()) to = w;
    }
    if (to && to != QApplication::activeWindow()) to->activateWindow();
}
