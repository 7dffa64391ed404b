#include "DropUserInput.h"

#include <QCoreApplication>
#include <QEvent>

DropUserInput::DropUserInput() {
    qApp->installEventFilter(this);
}

DropUserInput::~DropUserInput() {
    qApp->removeEventFilter(this);
}

bool DropUserInput::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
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
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    case QEvent::Close:
        // A window's close box; the program closing a window itself goes on.
        return event->spontaneous();
    default:
        return QObject::eventFilter(watched, event);
    }
}
