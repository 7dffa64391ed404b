#pragma once

#include <QString>

// The utility module's system services that need the window system: whether a window is
// loaded, and the System Information program.
namespace MInterface {

// True when a window of the program has exactly that name (case counts).
bool IsFormLoaded(const QString& sFormName);

// The system information program of this desktop, or "" when there is none. Programs known to
// show the computer's hardware and system facts are looked for on the PATH, in this order.
QString SystemInfoProgram();
inline const char* const kSystemInfoPrograms[] = {"hardinfo", "gnome-system-monitor", "kinfocenter",
                                                  "mate-system-monitor", "xfce4-taskmanager"};

// Starts the system information program, or says that it is unavailable. Any other failure is
// passed over.
void StartSysInfo();
inline QString SysInfoUnavailableText() {
    return QStringLiteral("System Information Is Unavailable At This Time");
}

} // namespace MInterface
