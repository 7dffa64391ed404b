#include "DropUserInput.h"

#include "forms/InputDuringWork.h"
#include "forms/MessageService.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Whether the event goes to the window of a notice, or to a widget in it: what it says during a wait
// must be readable and closable.
bool toNotice(QObject* watched) {
    const QWidget* window = nullptr;
    if (watched->isWidgetType()) {
        window = static_cast<QWidget*>(watched)->window();
    } else if (watched->isWindowType()) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == watched) window = top;
    }
    return window && window->property(MessageService::kNoticeProperty).toBool();
}

} // namespace

DropUserInput::DropUserInput(const QString& closeRefusal) : m_closeRefusal(closeRefusal) {
    qApp->installEventFilter(this);
}

DropUserInput::~DropUserInput() {
    qApp->removeEventFilter(this);
}

bool DropUserInput::eventFilter(QObject* watched, QEvent* event) {
    if (InputDuringWork::isUserInput(event->type())) return !toNotice(watched);
    if (event->type() == QEvent::Close) {
        // A window's close box; the program closing a window itself goes on.
        if (!event->spontaneous() || toNotice(watched)) return false;
        if (!m_closeRefusal.isEmpty()) MessageService::Notice(m_closeRefusal, vb::Information);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
