#include "FocusWatch.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>

// Which control holds the focus of each shown window, from the application's focus changes. The
// application's focus leaves a window whenever another window takes the keyboard; the window's own
// focus moves only within it.
class WindowFocusTracker {
public:
    // Never destroyed: controls may outlive the program's statics.
    static WindowFocusTracker& instance() {
        static auto* tracker = new WindowFocusTracker;
        tracker->listen();
        return *tracker;
    }

    void add(FocusWatch* watch) { m_watches << watch; }
    void remove(FocusWatch* watch) { m_watches.removeAll(watch); }

private:
    struct Held {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
    };

    // The application can be made again (tests); the listener goes with it.
    void listen() {
        if (m_listener || !qApp) return;
        m_listener = new QObject(qApp);
        m_held.clear();
        QObject::connect(qApp, &QApplication::focusChanged, m_listener,
                         [this](QWidget*, QWidget* now) { focusChanged(now); });
    }

    void focusChanged(QWidget* now) {
        if (!now) return;
        QWidget* window = now->window();
        // Windows closed meanwhile start afresh when they are shown again.
        m_held.removeIf(
            [window](const Held& h) { return !h.window || (h.window != window && !h.window->isVisible()); });
        Held* held = heldBy(window);
        if (!held) held = &*m_held.insert(m_held.end(), Held{window, nullptr});
        if (held->control == now) return; // the window has the keyboard back where it left it
        const QPointer<QWidget> from = held->control;
        const QPointer<QWidget> to = now;
        held->control = now;

        // A handler may show a box, move the focus on or close the window: the watches are taken
        // afresh, and the control is entered only while the window's focus is still there.
        QList<QPointer<FocusWatch>> watches;
        for (FocusWatch* w : m_watches)
            watches << w;
        for (const QPointer<FocusWatch>& w : watches)
            if (w && from && w->holds(from) && !(to && w->holds(to))) emit w->left();
        held = heldBy(window);
        if (!to || !held || held->control != to) return;
        for (const QPointer<FocusWatch>& w : watches)
            if (w && w->holds(to) && !(from && w->holds(from))) emit w->entered();
    }

    Held* heldBy(const QWidget* window) {
        auto it = std::find_if(m_held.begin(), m_held.end(),
                               [window](const Held& h) { return h.window == window; });
        return it == m_held.end() ? nullptr : &*it;
    }

    QPointer<QObject> m_listener;
    QList<Held> m_held;
    QList<FocusWatch*> m_watches;
};

FocusWatch::FocusWatch(QWidget* control) : QObject(control), m_control(control) {
    WindowFocusTracker::instance().add(this);
}

FocusWatch::~FocusWatch() {
    WindowFocusTracker::instance().remove(this);
}

bool FocusWatch::holds(const QWidget* w) const {
    return w == m_control || m_control->isAncestorOf(w);
}
