// bench_vostra_start [file]   and   bench_tabulo_start [file]
//
// How long Vostra and Tabulo take from their start to their main window on a big survey file
// (400 MB, made anew unless a file is given), and how long after that the first write has to wait
// for the check of the file. Vostra's target is its splash wait plus half a second, Tabulo's one
// second. The file is read once first, as after any earlier use of it.

#include "AppError.h"
#include "MMain.h"
#include "SurveyFile.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#ifdef BENCH_TABULO
#include "TabuloGlobals.h"
#include "frmExportAssistant.h"
#else
#include "AppGlobals.h"
#include "CRegistry.h"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SettingsStore::setConfigDir(dir.filePath(QStringLiteral("config")));
    EventLog::setFilePath(dir.filePath(QStringLiteral("events.log")));
    MessageService::setScripted(true);

    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("survey.db3"));
    try {
        if (!QFileInfo::exists(path)) {
            std::printf("making a survey file of 400 MB ...\n");
            std::fflush(stdout);
            SurveyFile::make(path, 400LL * 1024 * 1024);
        }
        {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                std::vector<char> block(1 << 20);
                while (file.read(block.data(), qint64(block.size())) > 0) {
                }
            }
        }
        std::printf("survey file of %.1f MB\n", double(QFileInfo(path).size()) / (1024 * 1024));

        MMain::setEndProgramHandler([](int) {});
        QElapsedTimer timer;
#ifdef BENCH_TABULO
        frmExportAssistant::registerWithTabulo();
        Tabulo::Registry().WriteRegistry(QStringLiteral("StartUp"), QStringLiteral("DatabasePath"), path);
        const char* what = "Tabulo";
        const double target = 1.0;
        timer.start();
        const bool running = MMain::Main() == MMain::Outcome::Running;
#else
        CRegistry().AddItemToMRU(path);
        const char* what = "Vostra";
        MMain::StartupOptions options;
        options.initialisePassword = [] { return true; };
        options.instanceName = QStringLiteral("bench-start-%1").arg(QCoreApplication::applicationPid());
        const double target = options.splashWaitMs / 1000.0 + 0.5;
        timer.start();
        const bool running = MMain::Main(options) == MMain::Outcome::Running;
#endif
        const double window = double(timer.nsecsElapsed()) / 1e9;
        if (!running) {
            std::printf("%s did not start\n", what);
            return 1;
        }
        QApplication::processEvents();
        std::printf("%s: main window after %.3f s (target <= %.3f s: %.2f of the target)\n", what, window,
                    target, window / target);

        // The first write waits for the check that the open began.
        dao::Workspace ws = dao::DBEngine::Workspaces0();
        dao::Database db = ws.OpenDatabase(path);
        ws.BeginTrans();
        db.Execute(QStringLiteral("UPDATE tblSpecies SET Name = Name WHERE SpeciesID = -1"));
        ws.Rollback();
        std::printf("%s: first write allowed %.3f s after the start (the check of the file done)\n", what,
                    double(timer.nsecsElapsed()) / 1e9);
        db.Close();
        MMain::Release();
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
