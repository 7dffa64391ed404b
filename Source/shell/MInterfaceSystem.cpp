#include "MInterfaceSystem.h"

#include "AppGlobals.h"
#include "forms/MessageService.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace MInterface {

bool IsFormLoaded(const QString& sFormName) {
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets)
        if (w->objectName() == sFormName) return true;
    return false;
}

QString SystemInfoProgram() {
    for (const char* name : kSystemInfoPrograms) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return {};
}

void StartSysInfo() {
    try {
        const QString program = SystemInfoProgram();
        if (!program.isEmpty()) {
            QProcess::startDetached(program, {}); // a program that will not start is passed over
            return;
        }
        MessageService::MsgBox(SysInfoUnavailableText(), vb::OKOnly, g_oApp.Title());
    } catch (...) {
        // Nothing to report: the information program is a convenience.
    }
}

} // namespace MInterface
