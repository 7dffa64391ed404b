// Tabulo: Vostra's companion that keeps user reports of saved queries and exports them into
// workbooks. Start-up itself is MMain::Main.

#include "MMain.h"
#include "forms/WidgetMessagePresenter.h"
#include "frmExportAssistant.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WidgetMessagePresenter::install();
    frmExportAssistant::registerWithTabulo();
    if (MMain::Main() != MMain::Outcome::Running) return MMain::exitCode();
    return QApplication::exec();
}
