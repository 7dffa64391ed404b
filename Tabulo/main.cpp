// Tabulo: Vostra's companion that keeps user reports of saved queries and exports them into
// workbooks. Start-up itself is MMain::Main.

#include "EstimateRunStatus.h"
#include "MMain.h"
#include "TabuloGlobals.h"
#include "dao/DBEngine.h"
#include "forms/KeyboardReturn.h"
#include "forms/UpdateProgressWindow.h"
#include "forms/WidgetMessagePresenter.h"
#include "frmExportAssistant.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WidgetMessagePresenter::install();
    // When a window or box closes, the window the user was in has the keyboard again.
    KeyboardReturn::install();
    // A file is brought up to date as it opens; the program says so, and waits for estimate runs.
    UpdateProgressWindow::install(Tabulo::Title());
    dao::DBEngine::setRunMarkTest(&EstimateRunStatus::anyRunInProgress);
    frmExportAssistant::registerWithTabulo();
    if (MMain::Main() != MMain::Outcome::Running) return MMain::exitCode();
    return QApplication::exec();
}
