#pragma once

#include <QObject>

class QWidget;

// Tells a control's enter and leave handlers when the focus comes into the control (or a part of it,
// such as a grid's cell editor) from another place of its window, and when it goes from the control
// to another place of its window: by Tab, a click, an access key or the program moving it.
//
// A window that gives up the keyboard for a while does not move its focus: while a box of its own is
// up (a message, an input box, a file dialog), a list's or a menu's popup is open, or the user is
// in another window or program, its control keeps the focus, and getting the keyboard back is no
// entering. Had a leave handler run for those, its question would come on top of the box that
// took the keyboard. When the window gets the keyboard back at another control (the program moved
// the focus meanwhile), the first control is left then, before the other is entered.
//
// The watch is a child of the control, so a window that cuts its controls' connections to itself
// (WindowTeardown) cuts these too.
class FocusWatch : public QObject {
    Q_OBJECT
public:
    explicit FocusWatch(QWidget* control);
    ~FocusWatch() override;

signals:
    void entered();
    void left();

private:
    friend class WindowFocusTracker;
    bool holds(const QWidget* w) const;

    QWidget* m_control;
};
