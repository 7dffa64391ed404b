#include "InputDuringWork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

bool InputDuringWork::isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

InputDuringWork::InputDuringWork() {
    if (!QCoreApplication::instance()) return;
    m_loopLevel = QThread::currentThread()->loopLevel();
    QCoreApplication::instance()->installEventFilter(this);
}

InputDuringWork::~InputDuringWork() {
    if (!QCoreApplication::instance()) return;
    if (m_let) {
        // The windows show what the work made of them first; then what the window system held
        // meanwhile (the user's clicks and keys among it) is taken and the input dropped. The
        // timers wait for the event loop, as they would have without the work.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
    }
    QCoreApplication::instance()->removeEventFilter(this);
}

void InputDuringWork::letPaint() {
    m_let = true;
    // The window system keeps the user's input until the work is done (it is dropped then):
    // taken now, it would be handled in the middle of the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool InputDuringWork::eventFilter(QObject* watched, QEvent* event) {
    // Input for a box that the work opened runs in an event loop of its own: it is that box's.
    if (isUserInput(event->type()) && QThread::currentThread()->loopLevel() == m_loopLevel) return true;
    return QObject::eventFilter(watched, event);
}
