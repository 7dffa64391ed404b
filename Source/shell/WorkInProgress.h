#pragma once

#include "DropUserInput.h"
#include "forms/ScreenPointer.h"

#include <QElapsedTimer>
#include <QString>

// Long work the user waits for, such as the delete of an estimate's results: the busy pointer, what
// is going on in the main window's "Status" panel, and the windows painting while it goes on. What
// the user clicks or types meanwhile is dropped. The work calls step() between its parts; the pointer
// and the panel are as they were once the object goes. A window's close box is answered with
// `closeRefusal` meanwhile, the program main window's with `programCloseRefusal` (DropUserInput).
class WorkInProgress {
public:
    WorkInProgress(const QString& status, const QString& closeRefusal,
                   const QString& programCloseRefusal = QString());
    ~WorkInProgress();
    WorkInProgress(const WorkInProgress&) = delete;
    WorkInProgress& operator=(const WorkInProgress&) = delete;

    // Says `status` (when not empty) and lets the windows paint, at most every kPaintMilliseconds.
    void step(const QString& status = QString());

    static constexpr int kPaintMilliseconds = 50;

private:
    void show(const QString& status);

    WaitCursor m_pointer;
    DropUserInput m_noInput;
    QString m_before;
    QElapsedTimer m_sincePaint;
};
