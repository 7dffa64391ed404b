// bench_open_check [megabytes] [file]
//
// Builds a survey database of about the given size (400 MB unless told; made anew unless the
// file exists already) out of catch interviews, then prints what opening it costs: SQLite's checks
// (the full one runs once per contents of the file, in the background for a big file), the open
// of the database layer with and without the file in the system's cache, the first write after an
// open (which waits for the check), and an in-place compaction. Figures are medians, in seconds of
// elapsed and of processor time.

#include "AppError.h"
#include "SurveyFile.h"
#include "SurveySchema.h"
#include "dao/DBEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Drops the file's pages from the system's cache, as after a restart or on a share read anew.
void evict(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

struct Figure {
    double wall = 0;
    double cpu = 0;
};

// The median of `runs` runs (wall and processor time, in seconds).
Figure measure(int runs, const std::function<void()>& before, const std::function<void()>& work) {
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        QElapsedTimer timer;
        const double cpu0 = cpuSeconds();
        timer.start();
        work();
        walls.push_back(double(timer.nsecsElapsed()) / 1e9);
        cpus.push_back(cpuSeconds() - cpu0);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

void print(const char* what, const Figure& f) {
    std::printf("  %-52s %8.3f s wall %8.3f s processor\n", what, f.wall, f.cpu);
}

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", message ? message : "SQLite error");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 400;
    QTemporaryDir dir;
    const QString path =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("survey.db3"));

    try {
        if (!QFileInfo::exists(path)) {
            QElapsedTimer timer;
            timer.start();
            SurveyFile::make(path, megabytes * 1024 * 1024);
            std::printf("built %s in %.1f s\n", qPrintable(path), double(timer.elapsed()) / 1000);
        }
        const qint64 size = QFileInfo(path).size();
        std::printf("survey database of %.1f MB\n", double(size) / (1024 * 1024));

        const int runs = 5;
        auto check = [&](const char* pragma) {
            return [&path, pragma] {
                sqlite3* db = nullptr;
                sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
                exec(db, pragma);
                sqlite3_close(db);
            };
        };
        print("check of every page (quick_check), cached",
              measure(runs, nullptr, check("PRAGMA quick_check(1)")));
        print("full check (integrity_check), cached",
              measure(3, nullptr, check("PRAGMA integrity_check(1)")));
        print("full check (integrity_check), not cached",
              measure(
                  3, [&] { evict(path); }, check("PRAGMA integrity_check(1)")));
        print("open without the check (header only), cached", measure(runs, nullptr, [&] {
                  sqlite3* db = nullptr;
                  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
                  exec(db, "PRAGMA application_id");
                  sqlite3_close(db);
              }));

        // A file checked once is not checked again while it stays as it was: touching it makes
        // every open a first one. The open returns before the check of a big file has finished;
        // the first write waits for it.
        const QByteArray name = QFile::encodeName(path);
        auto touch = [&] { ::utime(name.constData(), nullptr); };
        double firstWrite = 0;
        auto openAndWrite = [&](bool write) {
            return [&, write] {
                QElapsedTimer timer;
                timer.start();
                dao::Workspace ws = dao::DBEngine::CreateWorkspace();
                dao::Database db = ws.OpenDatabase(path);
                if (write) {
                    ws.BeginTrans();
                    db.Execute(QStringLiteral("UPDATE tblSpecies SET Name = Name WHERE SpeciesID = -1"));
                    ws.Rollback();
                    firstWrite = double(timer.nsecsElapsed()) / 1e9;
                }
                db.Close();
            };
        };
        const Figure cachedOpen = measure(runs, touch, openAndWrite(false));
        print("open of the database layer, file cached", cachedOpen);
        print("open of the database layer, file not cached", measure(
                                                                 3,
                                                                 [&] {
                                                                     touch();
                                                                     evict(path);
                                                                 },
                                                                 openAndWrite(false)));
        measure(1, touch, openAndWrite(true));
        std::printf("  %-52s %8.3f s wall\n", "open and first write (waits for the check), cached",
                    firstWrite);
        std::printf("  target: open <= 1 s on a 400 MB file: %.3f s, %.2f of the target\n", cachedOpen.wall,
                    cachedOpen.wall / 1.0);
        print("compaction in place (VACUUM), file cached",
              measure(1, nullptr, [&] { dao::DBEngine::CompactDatabase(path); }));
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
