#pragma once

#include <QString>
#include <functional>

class frmTabulo;

// Tabulo's start-up and end. Main() creates the global services, records who is working, loads
// the main window (which opens the survey database Vostra used last, or asks for one) and shows
// it. Tabulo has no running-copy test, no password and no date-format step, and keeps no log.
namespace MMain {

enum class Outcome {
    Running, // the main window is open: run the event loop
    Ended,   // the program ends here with exitCode()
};

Outcome Main();
int exitCode();

inline QString LaunchErrorText() {
    return QStringLiteral("There was an error launching this application. Please try again.");
}

// The main window; null before Main() and after it is released.
frmTabulo* mainWindow();

// Ends the program at once: nothing else is saved or asked. Vostra waits for this process, so
// every way out ends it, also when an Export Assistant window was loaded unseen. Tests put their
// own handler in place of the program's ending.
void EndProgram(int code);
void setEndProgramHandler(std::function<void(int)> handler); // empty: the program's own

// Removes the main window (when the event loop ends, and in tests).
void Release();

} // namespace MMain
