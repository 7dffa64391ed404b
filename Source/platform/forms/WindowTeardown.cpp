#include "WindowTeardown.h"

#include <QWidget>

void WindowTeardown::detachControls(QWidget* window) {
    // A connection made with the window as the context of a lambda counts as one to the window.
    const QList<QObject*> controls = window->findChildren<QObject*>();
    for (QObject* control : controls)
        QObject::disconnect(control, nullptr, window, nullptr);
}
