#pragma once

namespace dao::detail {

// The end of the work the database layer keeps going in the background, beyond the call that began
// it: the checks of survey files for damage (FileCheck), each on a thread of its own, and the watch
// over the lock files of the marks (OpenMark). That work reads and changes things that are not its
// own (the record of checks, the pauses the program's readers share, the marks of the process), so
// it must be over before any of them goes.
//
// One owner ends it: the checks first (a stop, an interrupt of SQLite's statement under way, and a
// join of each thread), then the watch, and nothing of it starts afterwards. The end comes with the
// end of the program's application object when there is one, and with the process's exit in any
// case: the exit's handlers and the destructors of static objects run in the reverse order of their
// registration, so the end is registered again as each piece of work starts, and comes before every
// static object that existed then; what the work itself brings into being later never goes.
class BackgroundWork {
public:
    // A piece of background work is about to start on a thread of its own: its end is seen to. False
    // once the program's end has come; the work must then not start.
    static bool starting();
    // Ends every piece of background work, in order, and waits until each has stopped. Does nothing
    // the second time.
    static void end();
    static bool ended();
};

} // namespace dao::detail
