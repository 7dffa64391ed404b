// bench_run_after_open [FILE]
//
// An estimate run started right after Vostra opened a big survey file (FILE, or one of 400 MB made for
// it; a demo estimate is run, so give a copy), while the file's check for damage still runs in the
// background: the run waits for the check before its first write. Prints how long the run took, how
// long the progress window told the wait for the check, and the run's longest stretch in which the
// program's event loop did not turn (nothing painted), beside the machine's load average.

#include "AppError.h"
#include "AppGlobals.h"
#include "MAINCODE.h"
#include "ProgramEstimationHost.h"
#include "SurveyFile.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "forms/UpdateProgressWindow.h"
#include "frmMain.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

QByteArray loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr,
                     "usage: bench_run_after_open [FILE] (a demo estimate is run on FILE: give a copy)\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SettingsStore::setConfigDir(dir.filePath(QStringLiteral("config")));
    EventLog::setFilePath(dir.filePath(QStringLiteral("events.log")));
    MessageService::setScripted(true);
    const QString path = argc == 2 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()
                                   : dir.filePath(QStringLiteral("survey.db3"));
    try {
        if (argc == 1) {
            std::printf("making a survey file of 400 MB ...\n");
            std::fflush(stdout);
            SurveyFile::make(path, qint64(400) * 1024 * 1024);
        }
        UpdateProgressWindow::install(QStringLiteral("Vostra"));
        frmMain w;
        w.resize(900, 600);
        w.show();
        app.processEvents();
        std::printf("run of a demo estimate right after the open of %s (%.1f MB), load average %s\n",
                    qPrintable(path), double(QFileInfo(path).size()) / 1e6, loadAverage().constData());

        QElapsedTimer clock;
        clock.start();
        g_oWorkspace = dao::DBEngine::CreateWorkspace();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        const qint64 opened = clock.nsecsElapsed();
        if (g_oDatabase
                .OpenRecordset(QStringLiteral("SELECT count(*) FROM tblOUTPUT_Cpue WHERE EstimateID = 2"))
                .Fields(0)
                .toLongLong() > 0) {
            std::fprintf(stderr, "estimate 2 of %s has output already: give a fresh copy\n",
                         qPrintable(path));
            return 1;
        }

        // The turns of the event loop while the run goes on, and how long the progress window said that
        // the run waited for the check.
        qint64 lastTurn = -1, longest = 0, toldFrom = -1, toldTo = -1;
        int turns = 0;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (lastTurn >= 0) longest = std::max(longest, now - lastTurn);
            lastTurn = now;
            ++turns;
            if (UpdateProgressWindow::shown()) {
                if (toldFrom < 0) toldFrom = now;
                toldTo = now;
            }
            w.update();
        });
        probe.start();
        lastTurn = clock.nsecsElapsed();
        const vostra::engine::RunOutcome outcome = MAINCODE::ESTIMATE(2);
        const qint64 ended = clock.nsecsElapsed();
        probe.stop();
        longest = std::max(longest, ended - lastTurn);
        std::printf("  open %.3f s; the run %s after %.3f s; the event loop turned %d times meanwhile\n",
                    double(opened) / 1e9,
                    outcome == vostra::engine::RunOutcome::Completed ? "completed" : "did NOT complete",
                    double(ended - opened) / 1e9, turns);
        if (toldFrom >= 0)
            std::printf("  the progress window told the wait for the check for %.3f s\n",
                        double(toldTo - toldFrom) / 1e9);
        else
            std::printf("  the progress window told nothing\n");
        std::printf("  longest stretch without a turn of the event loop (nothing painted): %.3f s\n",
                    double(longest) / 1e9);
        std::printf("  load average afterwards %s\n", loadAverage().constData());
        g_oDatabase.Close();
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
