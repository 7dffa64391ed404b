#pragma once

// The screen's mouse pointer for the whole program: the hourglass while long work runs, the
// default pointer afterwards. Like the screen's own pointer it is one setting, not a stack:
// setting the default after any number of hourglasses restores the normal pointer.
class ScreenPointer {
public:
    static void hourglass();
    static void normal();
    static bool isHourglass();
};

// The hourglass for the life of the object; the pointer goes back to what it was however the
// work ends (an hourglass already showing stays).
class WaitCursor {
public:
    WaitCursor() : m_wasHourglass(ScreenPointer::isHourglass()) { ScreenPointer::hourglass(); }
    ~WaitCursor() {
        if (!m_wasHourglass) ScreenPointer::normal();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_wasHourglass;
};
