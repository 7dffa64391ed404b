#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace sheet {

// Where and how the office runs.
struct OfficeOptions {
    enum class Mode { Automatic, Headless, Visible };

    QString profileDir; // empty: a private profile in the user's cache folder
    QString pipeName;   // empty: made from the profile folder, so a later start finds the office again
    QString programDir; // empty: the packaged LibreOffice
    // Automatic shows the workbook when a display and the office's windowed core are present,
    // and runs headless otherwise (servers, CI, tests).
    Mode mode = Mode::Automatic;
    // How long start() waits for an office that neither answers nor does anything (uses no
    // processor time). A start the office works at is waited for however long it takes.
    int startTimeoutMs = 30000;
};

// Starts and ends our own office process. It runs detached, so it outlives the program and
// stays open for the user; it uses a private profile (never the user's own LibreOffice
// settings) and accepts connections on a named pipe.
class OfficeLauncher {
public:
    explicit OfficeLauncher(OfficeOptions options = {});

    const QString& profileDir() const { return m_profileDir; }
    const QString& pipeName() const { return m_pipeName; }
    const QString& programDir() const { return m_programDir; }
    bool visible() const { return m_visible; }
    // The string the client resolves to reach the office's component context.
    QString connectString() const;
    int startTimeoutMs() const { return m_startTimeoutMs; }

    // True when the windowed office can run here: a display is named and the office's core
    // has a window-system plugin (the headless package has none).
    static bool guiAvailable(const QString& programDir, const QByteArray& display);
    static QString defaultProgramDir();

    // Writes the profile settings that spare every start the office's first-start work (its
    // graphics self-test alone costs about 3 s) and its dialogs; keeps whatever else is there.
    void seedProfile() const;
    // Starts the office detached; returns its process id, 0 when it could not be started.
    qint64 launch() const;
    // Processes of the office that serves our pipe (the launcher and the office itself).
    QList<qint64> officeProcesses() const;
    // The processor time the processes have used so far, in milliseconds, with that of the
    // children they have waited for (an office start that ended asking to be started again).
    static qint64 processorTimeMs(const QList<qint64>& processes);
    // True when the office serving our pipe runs without windows.
    bool runningHeadless() const;
    // Waits until none of those processes is left; false after the timeout.
    bool waitUntilGone(int timeoutMs) const;
    // Ends them at once (SIGKILL). For an office that did not close when asked.
    void kill() const;
    // Has a small watcher end the office when the given process ends, however it ends. For tests
    // and benchmarks, whose office must not outlive them; the program's own office stays open.
    bool killWhenProcessEnds(qint64 pid) const;

private:
    QString m_profileDir;
    QString m_pipeName;
    QString m_programDir;
    bool m_visible = false;
    int m_startTimeoutMs = 30000;
};

} // namespace sheet
