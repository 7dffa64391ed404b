// Vostra: the survey data and catch estimation program. Start-up itself is MMain::Main.

#include "MMain.h"
#include "RegisterWindows.h"
#include "forms/WidgetMessagePresenter.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WidgetMessagePresenter::install();
    registerWindows();
    if (MMain::Main() != MMain::Outcome::Running) return MMain::exitCode();
    return QApplication::exec();
}
