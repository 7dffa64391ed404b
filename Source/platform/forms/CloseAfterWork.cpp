#include "CloseAfterWork.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace {

// The innermost work going on.
CloseAfterWork*& innermost() {
    static CloseAfterWork* work = nullptr;
    return work;
}

// The window a close is for: the window system's close comes to the window's handle first.
QWidget* closedWindow(QObject* watched) {
    if (watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        return w->isWindow() ? w : nullptr;
    }
    if (watched->isWindowType())
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == watched) return top;
    return nullptr;
}

// Whether no modal window keeps the window from the user: none is up, or it is that one (or one over
// it).
bool takesInput(const QWidget* window) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return true;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == modal) return true;
    return false;
}

} // namespace

CloseAfterWork::CloseAfterWork() {
    if (!QCoreApplication::instance()) return;
    m_loopLevel = QThread::currentThread()->loopLevel();
    m_outer = innermost();
    innermost() = this;
    QCoreApplication::instance()->installEventFilter(this);
}

CloseAfterWork::~CloseAfterWork() {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::instance()->removeEventFilter(this);
    innermost() = m_outer;
    if (m_outer) {
        for (const QPointer<QWidget>& w : std::as_const(m_closes))
            if (!m_outer->m_closes.contains(w)) m_outer->m_closes << w;
        return;
    }
    // Closed by the program now that the work is over. Whatever the close of a window unloads goes
    // now; the window itself, when its close deletes it, once the command that began the work has
    // returned to the event loop.
    const QList<QPointer<QWidget>> closes = std::exchange(m_closes, {});
    for (const QPointer<QWidget>& w : closes)
        if (w && w->isVisible() && takesInput(w)) w->close();
}

bool CloseAfterWork::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && event->spontaneous()) {
        // A box in front that the work opened (in an event loop of its own) closes as usual.
        QWidget* window = closedWindow(watched);
        const bool workLoop = QThread::currentThread()->loopLevel() == m_loopLevel;
        if (window && (workLoop || !takesInput(window))) {
            if (!m_closes.contains(window)) m_closes << window;
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
