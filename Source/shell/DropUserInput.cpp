#include "DropUserInput.h"

#include "AppGlobals.h"
#include "MainFormSurface.h"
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

// Whether the event goes to the program's main window: closing it closes the program.
bool toMainWindow(QObject* watched) {
    const QWidget* main = dynamic_cast<const QWidget*>(g_oMainForm);
    if (!main) return false;
    if (watched->isWidgetType()) return static_cast<QWidget*>(watched)->window() == main;
    return watched->isWindowType() && main->windowHandle() == watched;
}

} // namespace

DropUserInput::DropUserInput(const QString& closeRefusal, const QString& programCloseRefusal)
    : m_closeRefusal(closeRefusal), m_programCloseRefusal(programCloseRefusal) {
    qApp->installEventFilter(this);
}

DropUserInput::~DropUserInput() {
    qApp->removeEventFilter(this);
    // What the notice said is over.
    if (!m_told.isEmpty()) MessageService::EndNotice(m_told);
}

bool DropUserInput::eventFilter(QObject* watched, QEvent* event) {
    if (InputDuringWork::isUserInput(event->type())) return !toNotice(watched);
    if (event->type() == QEvent::Close) {
        // A window's close box; the program closing a window itself goes on.
        if (!event->spontaneous() || toNotice(watched)) return false;
        m_told = toMainWindow(watched) && !m_programCloseRefusal.isEmpty() ? m_programCloseRefusal
                                                                           : m_closeRefusal;
        if (!m_told.isEmpty()) MessageService::Notice(m_told, vb::Information);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
