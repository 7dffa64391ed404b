// Vostra: the survey data and catch estimation program. Start-up itself is MMain::Main.

#include "EstimateRunStatus.h"
#include "MMain.h"
#include "RegisterWindows.h"
#include "dao/DBEngine.h"
#include "forms/KeyboardReturn.h"
#include "forms/UpdateProgressWindow.h"
#include "forms/WidgetMessagePresenter.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WidgetMessagePresenter::install();
    // When a window or box closes, the window the user was in has the keyboard again.
    KeyboardReturn::install();
    // A file is brought up to date as it opens; the program says so, and waits for estimate runs.
    UpdateProgressWindow::install(QStringLiteral("Vostra"));
    dao::DBEngine::setRunMarkTest(&EstimateRunStatus::anyRunInProgress);
    registerWindows();
    if (MMain::Main() != MMain::Outcome::Running) return MMain::exitCode();
    return QApplication::exec();
}
