// Tabulo: Vostra's companion that keeps user reports of saved queries and exports them into
// workbooks. Start-up itself is MMain::Main.

#include "MMain.h"
#include "forms/WidgetMessagePresenter.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WidgetMessagePresenter::install();
    if (MMain::Main() != MMain::Outcome::Running) return MMain::exitCode();
    return QApplication::exec();
}
