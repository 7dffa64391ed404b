#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// When a window or box of the program closes, the window the user was in before it has the
// keyboard again, so that the user's next key or menu shortcut lands there. Not every desktop does
// that: without a window manager (and on some, after modal windows) a window that is hidden or
// deleted leaves no window of the program active, and the keys go nowhere. Activation also comes
// late: a window can be shown and gone again before it was made active, or made active once it is
// gone, so the windows the user was in are kept in the order the user was last in them.
//
// Only while the user is in the program: a user who went to another program meanwhile keeps the
// keyboard there.
//
// One watch for the whole program, over every window and box it shows; install() starts it (once;
// later calls do nothing).
class KeyboardReturn : public QObject {
public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardReturn() = default;
    void cameTo(QWidget* window);
    void wentFrom(QWidget* window);
    void giveBack(const QWidget* leaving);

    // The windows the user was last in (or that came up in front, a modal one), the latest last.
    QList<QPointer<QWidget>> m_order;
};
