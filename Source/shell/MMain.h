#pragma once

#include <QString>
#include <functional>

class frmMain;
class frmSplash;

// Vostra's start-up and end. Main() creates the global services, hands over to a copy that is
// already running, shows the splash box, records who is working, makes sure a system password
// exists, loads and shows the main window (which opens the survey database) and puts the
// program's date format in force. The program then lives in the event loop until the user ends
// it from the main window.
namespace MMain {

enum class Outcome {
    Running, // the main window is open: run the event loop
    Ended,   // the program ends here with exitCode()
};

struct StartupOptions {
    // How long the splash box is waited for: 5E-05 of a day.
    int splashWaitMs = 4320;
    // The system password step; false means the user refused and the program ends at once.
    std::function<bool()> initialisePassword;
    // Name under which running copies find each other; by default the program title and the
    // settings folder, so that copies working on different settings do not hand over.
    QString instanceName;
};

Outcome Main();
Outcome Main(const StartupOptions& options);
int exitCode();

// The texts of the start-up failure path.
inline QString LaunchErrorText() {
    return QStringLiteral("There was an error launching this application. Please try again.");
}
inline QString LaunchErrorLogText() {
    return QStringLiteral("Error in Sub Main on application launch.");
}

// The windows start-up made; null before Main() and after they are released.
frmMain* mainWindow();
frmSplash* splash();

// Ends the program at once with the exit code: nothing else is saved or asked. The program's
// own ending leaves the event loop; tests put their own in its place.
void EndProgram(int code);
void setEndProgramHandler(std::function<void(int)> handler); // empty: the program's own

// Removes the windows and the running-copy listener (when the event loop ends, and in tests).
void Release();

// The default running-copy name for the current settings folder.
QString defaultInstanceName();

} // namespace MMain
