/*
 * Starts and ends the program. Main() names the application, builds the global error, application
 * and file objects, and records the logged-on user's name. It then creates the main window, loads
 * it and shows it, answering Running only once the window is shown. Any failure during start-up is
 * shown as a launch error and answers Ended with exit code 1. EndProgram records the code before
 * it calls the handler set by tests or leaves the event loop, and Release deletes the window,
 * which also happens when the application is about to quit.
 */
#include "MMain.h"

#include "CExcelExporter.h"
#include "CWindows.h"
#include "TabuloGlobals.h"
#include "forms/MessageService.h"
#include "forms/ScreenPointer.h"
#include "forms/ShellIcons.h"
#include "frmTabulo.h"

#include <QApplication>
#include <QPointer>

namespace MMain {

namespace {

// A guarded pointer: it turns null by itself if the window is deleted anywhere, so mainWindow()
// and Release() never reach a deleted window.
QPointer<frmTabulo> s_mainWindow;
std::function<void(int)> s_endHandler;
int s_exitCode = 0;
bool s_quitConnected = false;

} // namespace

frmTabulo* mainWindow() {
    return s_mainWindow.data();
}
int exitCode() {
    return s_exitCode;
}

void EndProgram(int code) {
    // Recorded before the handler runs, so exitCode() reports the code whichever way the program
    // ends.
    s_exitCode = code;
    if (s_endHandler) {
        s_endHandler(code);
        return;
    }
    // Leaving every event loop (modal ones included) ends the program.
    QCoreApplication::exit(code);
}

void setEndProgramHandler(std::function<void(int)> handler) {
    s_endHandler = std::move(handler);
}

void Release() {
    if (s_mainWindow) {
        s_mainWindow->hide();
        delete s_mainWindow.data();
    }
    s_mainWindow = nullptr;
}

Outcome Main() {
    s_exitCode = 0;
    QCoreApplication::setOrganizationName(QStringLiteral("Halvard Technologies"));
    QCoreApplication::setApplicationName(Tabulo::Title());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0"));
    try {
        g_oError = CError(CError::Variant::Tabulo);
        g_oErrorOnDemand = g_oError;
        g_oApp = CApplication(Tabulo::Title());
        g_oFile = CFile();
        MessageService::setDefaultTitle(g_oApp.Title());
        QApplication::setWindowIcon(ShellIcons::picture(QStringLiteral("Excel1")));

        // The busy pointer stays until the window is shown or start-up fails; every way out of the
        // try block puts the normal pointer back first.
        ScreenPointer::hourglass();
        g_oApp.setUserName(CWindows().UserName());
        // Tabulo writes no start or end entries: it keeps no log.

        s_mainWindow = new frmTabulo;
        // Leaving at load ends with exit code 0, as set at the top, after the window is removed.
        if (s_mainWindow->Form_Load() == frmTabulo::LoadResult::Ended) {
            // The user chose to leave instead of choosing a database.
            Release();
            ScreenPointer::normal();
            return Outcome::Ended;
        }
        s_mainWindow->show();
        ScreenPointer::normal();
    } catch (const std::exception& caught) {
        // An AppError keeps its own number and source; any other exception becomes error 0 from
        // MMain.Main, its text read in the local 8-bit encoding.
        const auto* appError = dynamic_cast<const AppError*>(&caught);
        const AppError error =
            appError ? *appError
                     : AppError(0, QStringLiteral("MMain.Main"), QString::fromLocal8Bit(caught.what()));
        ScreenPointer::normal();
        g_oError.ErrorDisplay(LaunchErrorText(), vb::Critical, error);
        Release();
        s_exitCode = 1;
        return Outcome::Ended;
    }
    // Guarded so that calling Main again, as tests may, connects the release to aboutToQuit only
    // once.
    if (!s_quitConnected) {
        // The window goes before the application object does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { Release(); });
        s_quitConnected = true;
    }
    return Outcome::Running;
}

} // namespace MMain
