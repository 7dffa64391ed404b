// bench_open_check [megabytes] [file]
//
// Builds a survey database of about the given size (100 MB unless told; made anew unless the
// file exists already) out of catch interviews, then prints what opening it costs: SQLite's check
// of every page, which every open runs (after one pass through the file to bring it into the
// system's cache), the open of the database layer with and without the file in that cache, and
// an in-place compaction. Figures are medians, in seconds of elapsed and of processor time.

#include "AppError.h"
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

const char* kBlock = R"(
BEGIN;
CREATE TEMP TABLE n AS WITH RECURSIVE k(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM k WHERE i < %2)
  SELECT i, datetime('2010-01-01', '+' || (i * 7) || ' minutes') AS d FROM k;
INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime,
    FishingEndTime, PrimaryObserverID, PaperSheetID, CompletedEpisode, ObservationMethodID,
    PrimaryHarvesterID, PermitID, BandID, MarkedForPossibleErrors, Notes)
  SELECT 1 + i % 3, 1 + i % 2, d, d, d, 3 + i % 2, 'CI-' || i, 1, 1, 1 + i % 5, 1 + i % 4, 1 + i % 2, 0,
    CASE WHEN i % 10 = 0 THEN 'Fished the back eddy; catch count checked with the crew' ELSE '' END
  FROM n;
INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
    PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips)
  SELECT 1 + i % 3, 1 + i % 2, d, d, d, 3 + i % 2, s.SpeciesID, 27, 1, i % 40, i % 3, 1 + i % 2, 0
  FROM n, (SELECT SpeciesID FROM tblSpecies WHERE SpeciesID > 0 ORDER BY SpeciesID LIMIT 3) s;
INSERT INTO tblObserver_CatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime,
    FishingEndTime, PrimaryObserverID, ObserverID)
  SELECT 1 + i % 3, 1 + i % 2, d, d, d, 3 + i % 2, 1 FROM n;
DROP TABLE n;
COMMIT;
)";

// Catch interviews of a season, each with three species rows and one other observer, in blocks
// of 2,000 until the file has the size asked for.
void fill(const QString& path, qint64 bytes) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    exec(db, "PRAGMA foreign_keys = ON");
    for (int block = 0; QFileInfo(path).size() < bytes; ++block) {
        const QByteArray sql =
            QString::fromLatin1(kBlock).arg(block * 2000 + 1000000).arg(block * 2000 + 1001999).toUtf8();
        exec(db, sql.constData());
    }
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir dir;
    const QString path =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("survey.db3"));

    try {
        if (!QFileInfo::exists(path)) {
            QElapsedTimer timer;
            timer.start();
            SurveySchema::createDemoDatabase(path);
            fill(path, megabytes * 1024 * 1024);
            std::printf("built %s in %.1f s\n", qPrintable(path), double(timer.elapsed()) / 1000);
        }
        const qint64 size = QFileInfo(path).size();
        std::printf("survey database of %.1f MB\n", double(size) / (1024 * 1024));

        const int runs = 5;
        print("check of every page (quick_check), cached", measure(runs, nullptr, [&] {
                  sqlite3* db = nullptr;
                  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
                  exec(db, "PRAGMA quick_check(1)");
                  sqlite3_close(db);
              }));
        print("check of every page (quick_check), not cached",
              measure(
                  3, [&] { evict(path); },
                  [&] {
                      sqlite3* db = nullptr;
                      sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                                      nullptr);
                      exec(db, "PRAGMA quick_check(1)");
                      sqlite3_close(db);
                  }));
        print("open without the check (header only), cached", measure(runs, nullptr, [&] {
                  sqlite3* db = nullptr;
                  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
                  exec(db, "PRAGMA application_id");
                  sqlite3_close(db);
              }));
        auto open = [&] { dao::DBEngine::CreateWorkspace().OpenDatabase(path).Close(); };
        print("open of the database layer, file cached", measure(runs, nullptr, open));
        print("open of the database layer, file not cached", measure(
                                                                 3, [&] { evict(path); }, open));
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
