#include "MMain.h"

#include "AppGlobals.h"
#include "CRegistry.h"
#include "CWindows.h"
#include "MLocalDateFormatSettings.h"
#include "basEditPassword.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "forms/ScreenPointer.h"
#include "forms/ShellIcons.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"
#include "system/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace MMain {

namespace {

QPointer<frmMain> s_mainWindow;
QPointer<frmSplash> s_splash;
std::unique_ptr<SingleInstance> s_instance;
std::function<void(int)> s_endHandler;
int s_exitCode = 0;

void programEnd(int code) {
    // Leaving every event loop ends the program; the settings and the log are written as they go.
    QCoreApplication::exit(code);
}

// Splash wait: until the time is up or the box has closed, letting the box paint and react.
void waitForSplash(int waitMs) {
    if (waitMs <= 0 || g_bSplashClosed || !s_splash) return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(s_splash.data(), &frmSplash::splashClosed, &loop, &QEventLoop::quit);
    deadline.start(waitMs);
    loop.exec();
}

void removeSplash() {
    if (s_splash) {
        s_splash->hide();
        delete s_splash.data();
    }
    s_splash = nullptr;
}

} // namespace

QString defaultInstanceName() {
    const QByteArray folder = SettingsStore::configDir().toUtf8();
    return g_oApp.Title() + QLatin1Char('-') +
           QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(10));
}

frmMain* mainWindow() {
    return s_mainWindow.data();
}
frmSplash* splash() {
    return s_splash.data();
}
int exitCode() {
    return s_exitCode;
}

void EndProgram(int code) {
    s_exitCode = code;
    if (s_endHandler)
        s_endHandler(code);
    else
        programEnd(code);
}

void setEndProgramHandler(std::function<void(int)> handler) {
    s_endHandler = std::move(handler);
}

void Release() {
    removeSplash();
    if (s_mainWindow) {
        s_mainWindow->hide();
        delete s_mainWindow.data();
    }
    s_mainWindow = nullptr;
    s_instance.reset();
}

Outcome Main() {
    return Main(StartupOptions{});
}

Outcome Main(const StartupOptions& options) {
    s_exitCode = 0;
    QCoreApplication::setOrganizationName(QStringLiteral("Halvard Technologies"));
    QCoreApplication::setApplicationName(QStringLiteral("Vostra"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.4"));
    try {
        g_oError = CError();
        g_oApp = CApplication();
        MessageService::setDefaultTitle(g_oApp.Title());
        QApplication::setWindowIcon(ShellIcons::applicationIcon());

        // A copy already running takes over: it comes forward and this one ends before its
        // splash is shown. When none answers, this copy becomes the one that others find.
        auto instance = std::make_unique<SingleInstance>(
            options.instanceName.isEmpty() ? defaultInstanceName() : options.instanceName);
        if (instance->activateRunningCopy()) return Outcome::Ended;
        instance->listen();
        QObject::connect(instance.get(), &SingleInstance::activationRequested, [] {
            if (s_mainWindow) s_mainWindow->bringToFront();
        });
        s_instance = std::move(instance);

        g_oFile = CFile();
        // The date format the user last assigned is in force until start-up sets its own.
        try {
            MLocalDateFormatSettings::LoadDateFormats();
        } catch (const AppError&) {
        }
        ScreenPointer::hourglass();
        g_bSplashClosed = false;
        s_splash = new frmSplash;
        s_splash->show();
        s_splash->repaint();
        // The main window opens the most recent database after the wait; the check for damage
        // that its open needs reads the whole file, which is work for the wait.
        try {
            CRegistry recent;
            recent.ReadMRU();
            dao::DBEngine::CheckInAdvance(recent.GetMRUItem(0).trimmed());
        } catch (const AppError&) {
        }
        waitForSplash(options.splashWaitMs);

        g_oApp.setUserName(CWindows().UserName());
        g_oErrorOnDemand.ErrorLog(QStringLiteral("Vostra Started"), EventLog::Information, g_oApp.UserName());
        g_oApp.Startup();

        const bool passwordSet =
            options.initialisePassword ? options.initialisePassword() : basEditPassword::InitialisePassword();
        if (!passwordSet) {
            // The user refused to choose a password: the password step has said so; nothing
            // more is written.
            removeSplash();
            ScreenPointer::normal();
            s_instance.reset();
            return Outcome::Ended;
        }

        s_mainWindow = new frmMain;
        s_mainWindow->Form_Load();
        removeSplash();
        s_mainWindow->show();
        s_mainWindow->setCaption(g_oApp.Title() + QStringLiteral(": ") + g_oFile.CurrentFile());
        s_mainWindow->setPanelText(QStringLiteral("User"), g_oApp.UserName());
        ScreenPointer::normal();
    } catch (const std::exception& caught) {
        const auto* appError = dynamic_cast<const AppError*>(&caught);
        const AppError error =
            appError ? *appError
                     : AppError(0, QStringLiteral("MMain.Main"), QString::fromLocal8Bit(caught.what()));
        g_oError.ErrorDisplay(LaunchErrorText(), vb::Critical, QString(), error);
        g_oError.ErrorLog(LaunchErrorLogText(), EventLog::Error, g_oApp.UserName(), error);
        ScreenPointer::normal();
        g_oApp.Shutdown();
        Release();
        s_exitCode = 1;
        return Outcome::Ended;
    }

    // The windows go before the application object does.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { Release(); });

    // From here on nothing stops the start.
    try {
        MLocalDateFormatSettings::ForceShortDateFormat();
    } catch (...) {
    }
    return Outcome::Running;
}

} // namespace MMain
