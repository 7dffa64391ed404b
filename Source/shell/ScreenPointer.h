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
