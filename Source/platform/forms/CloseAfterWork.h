#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Long work on the windows' thread that lets window-system events through while it runs (a sort
// that paints, a filter's reading, an export run): a window the user closes meanwhile (its close
// box, Alt+F4, the window system's close) closes once the work has ended, not under it, since the
// work may be using what the window's close would unload.
//
// For the life of the object. Works nest: a close waits for the end of the outermost. A box that the
// work itself opens (a question, an error) runs in an event loop of its own and closes as usual; a
// window that a modal window keeps from the user is not closed afterwards, as the window system's
// close of it would not have been.
class CloseAfterWork : public QObject {
public:
    CloseAfterWork();
    ~CloseAfterWork() override;
    CloseAfterWork(const CloseAfterWork&) = delete;
    CloseAfterWork& operator=(const CloseAfterWork&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_loopLevel = 0;               // the event loops running when the work began
    CloseAfterWork* m_outer = nullptr; // the work this one runs inside, if any
    QList<QPointer<QWidget>> m_closes; // the windows the user closed meanwhile, in that order
};
