// bench_compaction [FILE]
//
// Compacts the survey database FILE in place, as Tools > Database Maintenance > Compact database does
// (FILE is changed: give it a copy; without one, a survey file of 400 MB is made for it), in a program that
// has had the file open for a while, its check long made and saves made since (a colleague's, its own), and
// prints what it costs: first beside a colleague's Vostra that has the file open and does nothing with it
// (the compaction is refused: how long that took), then alone: its length, and the longest stretch in which
// the program's event loop did not turn (nothing painted, the progress window included), beside the
// machine's load average; and each time how many checks of the file for damage the compaction began.
// Last, how long a Save As of the file into a new one beside it takes.

#include "AppError.h"
#include "SurveyFile.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "dao/check/FileCheck.h"
#include "forms/UpdateProgressWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

QByteArray loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

// A save into the file, as any user's: one row changed.
void save(sqlite3* db) {
    if (sqlite3_exec(db,
                     "UPDATE tblCatchSurveys SET Catch = Catch + 1 WHERE rowid = (SELECT max(rowid) FROM "
                     "tblCatchSurveys)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The colleague: another Vostra that has the file open, saves once, and then does nothing with it until a
// line comes on its input.
int colleague(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(QString::fromLocal8Bit(argv[2]));
        // Its save waits for nothing of its own (the check of its open runs in the background).
        sqlite3* other = nullptr;
        sqlite3_open_v2(argv[2], &other, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(other, 2000);
        save(other);
        sqlite3_close(other);
        std::cout << "open" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        db.Close();
    } catch (const AppError& e) {
        std::cout << "failed " << qPrintable(e.description()) << std::endl;
        return 2;
    } catch (const std::exception& e) {
        std::cout << "failed " << e.what() << std::endl;
        return 2;
    }
    return 0;
}

// Paints of a window, and the times at which the event loop turned.
class Watch : public QObject {
public:
    explicit Watch(QWidget* window) : m_window(window) { m_clock.start(); }
    std::vector<qint64> turns; // ns
    int paints = 0;
    int progressPaints = 0;
    void turn() { turns.push_back(m_clock.nsecsElapsed()); }
    qint64 now() const { return m_clock.nsecsElapsed(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (watched == m_window) ++paints;
            if (qobject_cast<UpdateProgressWindow*>(watched)) ++progressPaints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    QElapsedTimer m_clock;
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--colleague") return colleague(argc, argv);
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_compaction [FILE] (FILE is compacted: give it a copy)\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = argc == 2 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()
                                   : dir.filePath(QStringLiteral("survey.db3"));
    try {
        if (argc == 1) SurveyFile::make(path, qint64(400) * 1024 * 1024);
        std::printf("compaction of %s (%.1f MB), load average %s\n", qPrintable(path),
                    double(QFileInfo(path).size()) / 1e6, loadAverage().constData());
        QElapsedTimer timer;
        timer.start();
        // The program has the file open, as Vostra does from its start, and its check made.
        dao::Database mine = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
        std::printf("  open %.3f s", double(timer.nsecsElapsed()) / 1e9);
        dao::detail::FileCheck::of(path, true)->wait();
        std::printf(", check made after %.3f s\n", double(timer.nsecsElapsed()) / 1e9);

        {
            QProcess other;
            other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--colleague"), path});
            if (!other.waitForReadyRead(600000)) throw std::runtime_error("the colleague did not start");
            const QByteArray said = other.readLine().trimmed();
            if (said != "open") throw std::runtime_error(said.toStdString());
            const int checks = dao::detail::FileCheck::begun();
            timer.start();
            long number = 0;
            try {
                dao::DBEngine::CompactDatabase(path);
            } catch (const AppError& e) {
                number = e.number();
            }
            std::printf("  beside a colleague's Vostra that has it open and saved into it: %s after %.3f s "
                        "(error %ld), %d new checks of the file\n",
                        number == dao::err::FileInUse ? "refused" : "NOT refused as in use",
                        double(timer.nsecsElapsed()) / 1e9, number, dao::detail::FileCheck::begun() - checks);
            other.write("stop\n");
            other.waitForFinished(-1);
        }

        UpdateProgressWindow::install(QStringLiteral("Vostra"));
        QWidget window;
        window.resize(400, 300);
        window.show();
        Watch watch(&window);
        app.installEventFilter(&watch);
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            watch.turn();
            window.update();
        });
        app.processEvents();
        // The program's own save since the check.
        mine.Execute(QStringLiteral("UPDATE tblCatchSurveys SET Catch = Catch + 1 WHERE rowid = (SELECT "
                                    "max(rowid) FROM tblCatchSurveys)"));
        const qint64 size = QFileInfo(path).size();
        const int checks = dao::detail::FileCheck::begun();
        turns.start();
        const qint64 from = watch.now();
        dao::DBEngine::CompactDatabase(path);
        const qint64 to = watch.now();
        turns.stop();
        app.removeEventFilter(&watch);
        qint64 longest = 0, last = from;
        int during = 0;
        for (const qint64 at : watch.turns) {
            if (at < from || at > to) continue;
            ++during;
            longest = std::max(longest, at - last);
            last = at;
        }
        longest = std::max(longest, to - last);
        std::printf("  alone: %.3f s, %.1f MB -> %.1f MB; the event loop turned %d times meanwhile (the "
                    "window painted %d times, the progress window %d), longest stretch without a turn "
                    "%.3f s; %d new checks of the file\n",
                    double(to - from) / 1e9, double(size) / 1e6, double(QFileInfo(path).size()) / 1e6, during,
                    watch.paints, watch.progressPaints, double(longest) / 1e9,
                    dao::detail::FileCheck::begun() - checks);
        // Save As: a compacted copy of the file under a new name, made at that name by the copy alone.
        const QString copy = QFileInfo(path).absolutePath() + QStringLiteral("/saved as.db3");
        QFile::remove(copy);
        timer.start();
        dao::DBEngine::CompactDatabase(path, copy);
        std::printf("  Save As into a new file beside it: %.3f s, %.1f MB\n",
                    double(timer.nsecsElapsed()) / 1e9, double(QFileInfo(copy).size()) / 1e6);
        QFile::remove(copy);
        std::printf("  load average afterwards %s\n", loadAverage().constData());
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
