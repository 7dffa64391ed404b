#pragma once

#include <QString>

namespace vostra::engine {

// What an estimation run needs of its surroundings: the error service's log, message boxes, the main
// window's status panel and progress bar, the hourglass, the estimate window it hides, the yield to the
// window system, and the compaction it offers at the end. The program's own host drives the main
// window (ProgramEstimationHost); tests and the benchmark record or print instead.
class EstimationHost {
public:
    virtual ~EstimationHost() = default;

    // An error entry (type 1) in the event log, with an empty user argument.
    virtual void logError(const QString& message) = 0;
    // An information entry (type 4) in the event log, with an empty user argument: answers where the
    // log is (its file, as a user finds it), or nothing when the entry could not be written. A host
    // without a log keeps nothing.
    virtual QString logInformation(const QString& message) {
        (void)message;
        return QString();
    }
    // A modal message box; returns the answer code of the button pressed (1 OK, 6 Yes, 7 No, ...).
    // Style is the button set plus the icon plus the default button.
    virtual int showMessage(const QString& prompt, const QString& title, int buttonSet, int style) = 0;
    // The program's title: the caption of the plain boxes.
    virtual QString programTitle() const = 0;

    // The run begins: the user may not start commands until runFinished(), while the windows
    // still repaint.
    virtual void runStarted() {}
    virtual void runFinished() {}
    virtual void hideEstimateWindow() {}

    virtual void setStatusText(const QString& text) = 0;
    virtual void showProgress(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;
    virtual void hideProgress() = 0;
    virtual void setHourglass(bool on) = 0;
    // Lets the windows repaint and deliver their events.
    virtual void yieldToEvents() {}
    // The same between the run's steps: while it reads the survey at its start, or waits for its own
    // writer to catch up, so that the windows go on painting and showing the progress meanwhile.
    virtual void yieldWhileWaiting() {}
    // Repaints the main window at once.
    virtual void repaintMainWindow() {}
    // Compacts the open database (the run has committed everything before).
    virtual void compactDatabase() {}
};

} // namespace vostra::engine
