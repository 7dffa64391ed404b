#pragma once

#include "CloseAfterWork.h"

#include <QEvent>
#include <QObject>

// Long work on the windows' thread that lets the windows paint meanwhile (a sort of a long list, a
// filter reading many records): what the user clicks or types while it runs is dropped, never kept
// for afterwards. Kept, it would be carried out once the work is done, on what the windows show
// then: a click meant for a row would land on whatever row the work had put at that place, and a
// key would move from there.
//
// For the life of the object: letPaint() lets the windows paint and the timers run, and input that
// reaches the program's windows meanwhile is dropped. Input the window system holds until the work
// is done is dropped at its end, once the windows show what the work made of them; input given
// after that is the user's next step. A box that the work itself opens (a question, an error) gets
// its input as usual. A window the user closes meanwhile closes once the work has ended
// (CloseAfterWork).
class InputDuringWork : public QObject {
public:
    InputDuringWork();
    ~InputDuringWork() override;
    InputDuringWork(const InputDuringWork&) = delete;
    InputDuringWork& operator=(const InputDuringWork&) = delete;

    // What the windows asked for meanwhile (painting, timers); the user's input is dropped.
    void letPaint();

    // Whether an event is the user's input (a click, a key, the wheel, a touch, a drop).
    static bool isUserInput(QEvent::Type type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_loopLevel = 0; // the event loops running when the work began
    bool m_let = false;  // the windows were let paint: what they held since is dropped at the end
    // Ends after this object's own end: closes given while the held input is dropped wait too.
    CloseAfterWork m_closes;
};
