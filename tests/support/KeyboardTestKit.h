#pragma once

// Where the user's keys go, for tests of windows that come and go: boxes answered as a user answers
// them, and the keys the user types next sent where the keyboard is.

#include "forms/MessageService.h"
#include "forms/WidgetMessagePresenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace testsupport {

// Answers every modal window that comes up while the object lives (a message box, an input box, a
// file dialog, as the program shows them) as a user does: with `key` pressed where its keyboard is,
// once it is the active window. `answered` counts them.
class ModalAnswers {
public:
    explicit ModalAnswers(Qt::Key key = Qt::Key_Return) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, key] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == m_last) return;
            // (One that a busy machine makes active late is answered all the same after a while.)
            if (!modal->isActiveWindow() && ++m_waited < 2000) return;
            m_last = modal;
            m_waited = 0;
            ++answered;
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == modal ? focus : modal, key);
        });
        m_timer.start();
    }
    int answered = 0;

private:
    QTimer m_timer;
    QPointer<QWidget> m_last; // the window answered last: one key each
    int m_waited = 0;
};

// The control that has the keyboard once a shown window has it, as the user's next key finds it (the
// active window's focused control, or the window itself); nullptr when no shown window gets it within
// `timeoutMs`.
inline QWidget* whereTheKeyboardIs(int timeoutMs = 30000) {
    const auto shownActive = [] {
        const QWidget* active = QApplication::activeWindow();
        return active && active->isVisible();
    };
    if (!QTest::qWaitFor(shownActive, timeoutMs)) return nullptr;
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == QApplication::activeWindow() ? focus : QApplication::activeWindow();
}

// A window of the user's own, shown and active, with the keyboard in its text box (`note`): where the
// keyboard is to come back to once the window under test and its boxes have closed. ready() is false
// when the window system did not make it active.
class WindowTheUserIsIn {
public:
    WindowTheUserIsIn() : note(new QLineEdit(&window)) {
        window.show();
        window.activateWindow();
        m_ready = QTest::qWaitForWindowActive(&window);
        note->setFocus();
    }
    bool ready() const { return m_ready; }
    QWidget window;
    QLineEdit* note;

private:
    bool m_ready = false;
};

// The program's boxes shown as real windows (not scripted) while the object lives, through
// `presenter`.
class RealBoxes {
public:
    explicit RealBoxes(WidgetMessagePresenter& presenter) {
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
    }
    ~RealBoxes() {
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
    }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;
};

} // namespace testsupport
