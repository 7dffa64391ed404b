// bench_open_check [megabytes] [file] [beside|users-index|reads-beside [every-ms] | opens-beside]
//
// Builds a survey database of about the given size (400 MB unless told; made anew unless the
// file exists already) out of catch interviews, then prints what opening it costs: SQLite's checks
// (our own runs once per contents of the file, in the background for a big file), the open of the
// database layer with and without the file in the system's cache, the first save after an open
// (which waits for the check), alone and beside a colleague's program that saves every 200 ms (how
// many of its saves got in, and our first save's wait beside it as a ratio to the same wait alone,
// with the pages the check read itself in each case), and an in-place compaction. Figures are
// medians, in seconds of elapsed and of processor time; the machine's load average is printed with
// them. With `beside` only the first saves alone and beside
// the colleague are measured, the colleague saving every `every-ms` (200 unless told); with
// `users-index` the same, after a user's own index on expressions has been added to the interviews
// (as a user may, in another tool), and one over part of the rows. Each case prints the check's longest read
// transaction and the longest that a save of another program can have waited for it. With `opens-beside`: how
// many opens of another program are refused beside a colleague saving every 2 ms, without and with the check
// running. With `reads-beside [every-ms]`: the check of the file alone, then the check while the program also
// reads the file in pieces that step aside (the catch interviews read over and over as an estimate's start
// reads them), each beside a colleague saving every `every-ms` (200 unless told) and a third program reading
// every 20 ms, both waiting 2 s: their saves and reads refused and their longest wait, and the longest the
// program's reads together kept a writer waiting once one was seen. With `later-check [every-ms]`: a
// user's table that only SQLite's own check can read (its columns take every name of the rowid, some
// 30 MB) is added to the file, which is then opened beside a colleague saving every `every-ms` (200
// unless told), the program saving once a second as a user at work: the colleague's saves and the
// program's own while the open's check reads, then for 20 s while the table waits to be checked later,
// then, the colleague gone, how long until the table was checked while the program went on saving.

#include "AppError.h"
#include "SurveyFile.h"
#include "SurveySchema.h"
#include "dao/DBEngine.h"
#include "dao/SqliteConnection.h"
#include "dao/check/FileCheck.h"
#include "dao/reads/SharedPauses.h"
#include "dao/reads/SharedRead.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>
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

QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').mid(0, 3).join(' ') : QByteArray("?");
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

// The colleague: another program on the same file that saves a catch interview every `everyMs`,
// waiting for locks 2 s as the program does, until a line comes on its input; then prints how many
// saves went in, how many were refused, the longest one and the median one.
int colleague(const char* path, int everyMs) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
    sqlite3_busy_timeout(db, 2000);
    std::cout << "saving" << std::endl;
    int saved = 0, refused = 0;
    std::vector<double> took;
    const long long base = (long long)(std::time(nullptr) % 1000000) * 1000;
    pollfd input{0, POLLIN, 0};
    for (long long n = base; ::poll(&input, 1, everyMs) == 0; ++n) {
        const QByteArray at = QByteArray::number(n);
        const QByteArray sql =
            "BEGIN; INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, "
            "FishingStartTime, FishingEndTime, PrimaryObserverID, PaperSheetID, CompletedEpisode, "
            "ObservationMethodID, PrimaryHarvesterID, PermitID, BandID, MarkedForPossibleErrors, Notes) "
            "SELECT 1, 1, d, d, d, 3, 'CO-" +
            at + "', 1, 1, 1, 1, 1, 0, '' FROM (SELECT datetime('2031-01-01', '+" + at +
            " minutes') AS d); INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, "
            "FishingStartTime, FishingEndTime, PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, "
            "FishReleased, UnitsOfGear, NumberWithClips) SELECT 1, 1, d, d, d, 3, SpeciesID, 27, 1, 5, 0, 1, "
            "0 "
            "FROM (SELECT datetime('2031-01-01', '+" +
            at +
            " minutes') AS d), (SELECT SpeciesID FROM tblSpecies WHERE SpeciesID > 0 ORDER BY SpeciesID "
            "LIMIT "
            "3); COMMIT;";
        QElapsedTimer timer;
        timer.start();
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
            ++saved;
        } else {
            ++refused;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        took.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(took.begin(), took.end());
    std::cout << saved << ' ' << refused << ' ' << (took.empty() ? 0.0 : took.back()) << ' '
              << (took.empty() ? 0.0 : took[took.size() / 2]) << std::endl;
    sqlite3_close(db);
    return 0;
}

// A third program that reads the file every `everyMs` (a short query, waiting for locks 2 s) until a
// line comes on its input; then prints how many reads went through, how many were refused, and the
// longest one.
int plainReads(const char* path, int everyMs) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 2;
    sqlite3_busy_timeout(db, 2000);
    std::cout << "reading" << std::endl;
    int read = 0, refused = 0;
    double longest = 0.0;
    pollfd input{0, POLLIN, 0};
    while (::poll(&input, 1, everyMs) == 0) {
        QElapsedTimer timer;
        timer.start();
        const int rc = sqlite3_exec(db, "SELECT count(*) FROM tblSpecies", nullptr, nullptr, nullptr);
        ++(rc == SQLITE_OK ? read : refused);
        longest = std::max(longest, double(timer.nsecsElapsed()) / 1e9);
    }
    std::cout << read << ' ' << refused << ' ' << longest << std::endl;
    sqlite3_close(db);
    return 0;
}

// Another user's program opening the file `count` times, one after another: each open reads the
// file's header as an open does, waiting for locks 2 s; prints how many opens went through and how
// many were refused for a lock.
int opens(const char* path, int count) {
    int opened = 0, refused = 0;
    for (int i = 0; i < count; ++i) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
        sqlite3_busy_timeout(db, 2000);
        const int rc =
            sqlite3_exec(db, "PRAGMA application_id; PRAGMA user_version; PRAGMA main.journal_mode", nullptr,
                         nullptr, nullptr);
        ++(rc == SQLITE_OK ? opened : refused);
        sqlite3_close(db);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::cout << opened << ' ' << refused << std::endl;
    return 0;
}

} // namespace

// The colleague's saves: started, and stopped with what it tells (saved, refused, longest s).
struct Colleague {
    QProcess process;
    Colleague(const QString& path, int everyMs) {
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--colleague"), path, QString::number(everyMs)});
        if (!process.waitForReadyRead(60000)) throw std::runtime_error("the colleague did not start");
        process.readLine();
    }
    QList<QByteArray> stop() {
        process.write("stop\n");
        process.waitForFinished(-1);
        return process.readAll().trimmed().split(' ');
    }
};

// The program's own saves, once a second as a user saves: how many went in, were refused, the longest.
struct OwnSaves {
    int saved = 0, refused = 0;
    double longest = 0.0;
    QStringList why;
    void save(dao::Database& db, int round) {
        QElapsedTimer timer;
        timer.start();
        try {
            db.Execute(QStringLiteral("UPDATE tblSpecies SET Name = Name WHERE SpeciesID = ?"),
                       {qlonglong(1 + round % 3)});
            ++saved;
        } catch (const AppError& e) {
            ++refused;
            if (!why.contains(QString::number(e.number()))) why << QString::number(e.number());
        }
        longest = std::max(longest, double(timer.nsecsElapsed()) / 1e9);
    }
    QByteArray text() const {
        return QStringLiteral("%1 in, %2 refused%3, longest %4 s")
            .arg(saved)
            .arg(refused)
            .arg(why.isEmpty() ? QString() : QStringLiteral(" (") + why.join(QStringLiteral(", ")) + ')')
            .arg(longest, 0, 'f', 3)
            .toUtf8();
    }
};

void laterCheckBeside(const QString& path, int everyMs) {
    {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        exec(db, "CREATE TABLE IF NOT EXISTS u_t (rowid TEXT, _rowid_ TEXT, oid TEXT, v TEXT NOT NULL); "
                 "CREATE INDEX IF NOT EXISTS idxUt ON u_t (v); "
                 "INSERT INTO u_t SELECT 'r' || i, 'u' || i, 'o' || i, printf('%.30c%08d', 'c', i) FROM "
                 "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
                 "SELECT i FROM n) WHERE NOT EXISTS (SELECT 1 FROM u_t)");
        sqlite3_close(db);
    }
    std::printf("  a user's table only SQLite's own check can read (u_t, 400,000 rows); the colleague saves "
                "every %d ms, the program once a second, both waiting 2 s:\n",
                everyMs);
    const auto sayColleague = [](const QList<QByteArray>& c) {
        return QByteArray(c.value(0) + " in, " + c.value(1) + " refused, longest " +
                          QByteArray::number(c.value(2).toDouble(), 'f', 3) + " s");
    };
    ::utime(QFile::encodeName(path).constData(), nullptr);
    std::optional<Colleague> colleague(std::in_place, path, everyMs);
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    const auto check = dao::detail::FileCheck::of(path, true);
    QElapsedTimer clock;
    clock.start();
    OwnSaves during;
    for (int round = 0; check->state() == dao::detail::FileCheck::State::Running; ++round) {
        during.save(db, round);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::printf("    the open's check: %s after %.1f s (load average %s); tables left to later: %s; the "
                "colleague's saves %s; the program's %s\n",
                check->passed() ? "passed" : "failed", double(clock.elapsed()) / 1000,
                loadAverage().constData(), qPrintable(check->leftOut().join(QStringLiteral(", "))),
                sayColleague(colleague->stop()).constData(), during.text().constData());
    colleague.emplace(path, everyMs);
    OwnSaves later;
    clock.restart();
    for (int round = 0; clock.elapsed() < 20000; ++round) {
        later.save(db, round);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::printf(
        "    20 s after, the later check beside the colleague: left %s; the colleague's saves %s; the "
        "program's %s; the check's longest hold of a save %lld ms (load average %s)\n",
        qPrintable(check->leftOut().join(QStringLiteral(", "))), sayColleague(colleague->stop()).constData(),
        later.text().constData(), (long long)check->longestWaitMs(), loadAverage().constData());
    colleague.reset();
    OwnSaves alone;
    clock.restart();
    for (int round = 0; !check->leftOut().isEmpty() && clock.elapsed() < 90000; ++round) {
        alone.save(db, round);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::printf("    the colleague gone, the program saving: the table %s after %.1f s; the program's %s\n",
                check->leftOut().isEmpty() ? "checked" : "NOT checked", double(clock.elapsed()) / 1000,
                alone.text().constData());
}

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == "--colleague")
        return colleague(argv[2], QByteArray(argv[3]).toInt());
    if (argc == 4 && QByteArray(argv[1]) == "--opens") return opens(argv[2], QByteArray(argv[3]).toInt());
    if (argc == 4 && QByteArray(argv[1]) == "--reads")
        return plainReads(argv[2], QByteArray(argv[3]).toInt());
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 400;
    QTemporaryDir dir;
    const QString path =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("survey.db3"));
    const bool usersIndex = argc > 3 && QByteArray(argv[3]) == "users-index";
    const bool opensBeside = argc > 3 && QByteArray(argv[3]) == "opens-beside";
    const bool readsBeside = argc > 3 && QByteArray(argv[3]) == "reads-beside";
    const bool laterCheck = argc > 3 && QByteArray(argv[3]) == "later-check";
    const bool besideOnly = usersIndex || (argc > 3 && QByteArray(argv[3]) == "beside");
    const int everyMs = argc > 4 ? QByteArray(argv[4]).toInt() : 200;

    try {
        if (!QFileInfo::exists(path)) {
            QElapsedTimer timer;
            timer.start();
            SurveyFile::make(path, megabytes * 1024 * 1024);
            std::printf("built %s in %.1f s\n", qPrintable(path), double(timer.elapsed()) / 1000);
        }
        if (usersIndex) {
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            QElapsedTimer timer;
            timer.start();
            exec(db, "CREATE INDEX IF NOT EXISTS idxUsersInterviewYear ON tblCatchSurveys_Episode "
                     "(substr(InterviewDate, 1, 4), lower(PaperSheetID))");
            exec(db,
                 "CREATE INDEX IF NOT EXISTS idxUsersNotes ON tblCatchSurveys_Episode (substr(Notes, 1, 10)) "
                 "WHERE Notes <> ''");
            sqlite3_close(db);
            std::printf(
                "a user's indexes on expressions of tblCatchSurveys_Episode, one over part of the rows "
                "(made in %.1f s)\n",
                double(timer.elapsed()) / 1000);
        }
        const qint64 size = QFileInfo(path).size();
        std::printf("survey database of %.1f MB\n", double(size) / (1024 * 1024));

        if (readsBeside) {
            std::printf("  the check beside a colleague saving every %d ms and a third program reading every "
                        "20 ms (both waiting 2 s):\n",
                        everyMs);
            for (const bool withReads : {false, true}) {
                QProcess saving, reading;
                saving.start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--colleague"), path, QString::number(everyMs)});
                reading.start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--reads"), path, QStringLiteral("20")});
                if (!saving.waitForReadyRead(10000) || !reading.waitForReadyRead(10000))
                    throw std::runtime_error("the other programs did not start");
                saving.readLine();
                reading.readLine();
                // A new check of the file, as at an open after others changed it.
                ::utime(QFile::encodeName(path).constData(), nullptr);
                const auto running = dao::detail::FileCheck::of(path, true);
                QElapsedTimer checking;
                checking.start();
                int reads = 0;
                qint64 rows = 0, aside = 0;
                dao::detail::SharedPauses::Figures together;
                if (withReads) {
                    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
                    dao::Database db = ws.OpenDatabase(path);
                    const dao::detail::SharedPauses pauses(db.connection()->handle());
                    dao::SharedRead::Query q;
                    q.table = QStringLiteral("tblCatchSurveys");
                    q.sql = QStringLiteral(
                        "SELECT rowid, Catch, FishingStartTime FROM tblCatchSurveys NOT INDEXED "
                        "WHERE rowid >= ? AND rowid <= ? ORDER BY rowid");
                    q.row = [&rows](const dao::PreparedStatement&) { ++rows; };
                    q.forget = [](qint64, qint64) {};
                    while (running->state() == dao::detail::FileCheck::State::Running) {
                        dao::SharedRead read(ws, db);
                        read.read({q}, {});
                        ++reads;
                        aside += read.figures().steppedAside;
                    }
                    together = pauses.figures();
                }
                const bool passed = running->wait();
                const double seconds = double(checking.elapsed()) / 1000;
                saving.write("stop\n");
                reading.write("stop\n");
                saving.waitForFinished(-1);
                reading.waitForFinished(-1);
                const QList<QByteArray> saves = saving.readAll().trimmed().split(' ');
                const QList<QByteArray> plain = reading.readAll().trimmed().split(' ');
                std::printf(
                    "    the check %s (%.1f s, %s; load average %s): the colleague's saves %s in, %s "
                    "refused, "
                    "longest %.3f s; the third program's reads %s through, %s refused, longest %.3f s\n",
                    withReads ? "beside the program's reads" : "alone", seconds, passed ? "passed" : "failed",
                    loadAverage().constData(), saves.value(0).constData(), saves.value(1).constData(),
                    saves.value(2).toDouble(), plain.value(0).constData(), plain.value(1).constData(),
                    plain.value(2).toDouble());
                if (withReads)
                    std::printf(
                        "      the program read the interviews %d times meanwhile (%lld rows, %lld pieces "
                        "ended for a writer); its reads together held a writer they saw %d times, at "
                        "most %lld ms\n",
                        reads, (long long)rows, (long long)aside, together.writersSeen,
                        (long long)together.longestHoldMs);
            }
            return 0;
        }
        if (laterCheck) {
            laterCheckBeside(path, everyMs);
            return 0;
        }
        if (opensBeside) {
            // Another user's opens while a colleague saves every 2 ms, without and with our check of
            // the file running: the check must leave the file to the opens as the saves do.
            QProcess saving;
            saving.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--colleague"), path, QStringLiteral("2")});
            if (!saving.waitForReadyRead(10000)) throw std::runtime_error("the colleague did not start");
            saving.readLine();
            const auto openAll = [&](int count) {
                QProcess opener;
                opener.start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--opens"), path, QString::number(count)});
                opener.waitForFinished(-1);
                return opener.readAll().trimmed();
            };
            const QByteArray without = openAll(40);
            ::utime(QFile::encodeName(path).constData(), nullptr);
            const auto running = dao::detail::FileCheck::of(path, true);
            QElapsedTimer checking;
            checking.start();
            QList<QByteArray> withCheck;
            while (running->state() == dao::detail::FileCheck::State::Running)
                withCheck << openAll(10);
            const bool passed = running->wait();
            saving.write("stop\n");
            saving.waitForFinished(-1);
            int opened = 0, refused = 0;
            for (const QByteArray& counts : withCheck) {
                opened += counts.split(' ').value(0).toInt();
                refused += counts.split(' ').value(1).toInt();
            }
            std::printf("  beside a colleague saving every 2 ms (load average %s):\n",
                        loadAverage().constData());
            std::printf("    another program's opens without the check (opened, refused): %s\n",
                        without.constData());
            std::printf("    ... while the check ran (%.1f s, %s, longest a save can have waited %lld ms): "
                        "%d opened, "
                        "%d refused\n",
                        double(checking.elapsed()) / 1000, passed ? "passed" : "failed",
                        (long long)running->longestWaitMs(), opened, refused);
            return 0;
        }
        const int runs = 5;
        std::printf("  load average %s\n", loadAverage().constData());
        auto check = [&](const char* pragma) {
            return [&path, pragma] {
                sqlite3* db = nullptr;
                sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
                exec(db, pragma);
                sqlite3_close(db);
            };
        };
        const QByteArray name = QFile::encodeName(path);
        // A file checked once is not checked again while it stays as it was: touching it makes
        // every open a first one. The open returns before the check of a big file has finished;
        // the first save waits for it. The check is over before the file is touched or dropped
        // from the cache again: a descriptor of the file closed meanwhile would drop the check's
        // locks.
        auto touch = [&] { ::utime(name.constData(), nullptr); };
        auto checkOver = [&] { dao::detail::FileCheck::of(path, true)->wait(); };
        if (!besideOnly) {
            print("check of every page (quick_check), cached",
                  measure(runs, nullptr, check("PRAGMA quick_check(1)")));
            print("full check (integrity_check), cached",
                  measure(3, nullptr, check("PRAGMA integrity_check(1)")));
            print("full check (integrity_check), not cached",
                  measure(
                      3, [&] { evict(path); }, check("PRAGMA integrity_check(1)")));
            print("open without the check (header only), cached", measure(runs, nullptr, [&] {
                      sqlite3* db = nullptr;
                      sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
                      exec(db, "PRAGMA application_id");
                      sqlite3_close(db);
                  }));
            auto open = [&] {
                dao::Workspace ws = dao::DBEngine::CreateWorkspace();
                dao::Database db = ws.OpenDatabase(path);
                db.Close();
            };
            const Figure cachedOpen = measure(
                runs,
                [&] {
                    checkOver();
                    touch();
                },
                open);
            print("open of the database layer, file cached", cachedOpen);
            print("open of the database layer, file not cached", measure(
                                                                     3,
                                                                     [&] {
                                                                         checkOver();
                                                                         touch();
                                                                         evict(path);
                                                                     },
                                                                     open));
            checkOver();
            std::printf("  target: open <= 1 s on a 400 MB file: %.3f s, %.2f of the target\n",
                        cachedOpen.wall, cachedOpen.wall / 1.0);
        }

        // Opens of a file checked anew, each with its first save, which waits for the check and then
        // for the colleague's lock like any save: how long from the open to the saved save, and the
        // processor time of this program meanwhile (the check's, mostly). Rounds alone and beside
        // the colleague take turns, so that the machine's load weighs on both alike.
        struct Saves {
            std::vector<double> waits, cpus, pages;
            int refused = 0;
            qint64 longestPieceMs = 0; // of every check
            qint64 longestWaitMs = 0;
            QStringList leftOut;
            QStringList whole; // tables read whole, with why
        };
        const auto openAndSave = [&](Saves& saves, int round) {
            touch();
            QElapsedTimer timer;
            const double cpu0 = cpuSeconds();
            timer.start();
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(path);
            // The check the open began (the file is as it was), for the pages it reads.
            const auto running = dao::detail::FileCheck::of(path, true);
            try {
                ws.BeginTrans();
                db.Execute(QStringLiteral("UPDATE tblSpecies SET Name = Name WHERE SpeciesID = ?"),
                           {qlonglong(1 + round % 3)});
                ws.CommitTrans();
                saves.waits.push_back(double(timer.nsecsElapsed()) / 1e9);
                saves.cpus.push_back(cpuSeconds() - cpu0);
                saves.pages.push_back(double(running->pagesRead()));
                saves.longestPieceMs = std::max(saves.longestPieceMs, running->longestPieceMs());
                saves.longestWaitMs = std::max(saves.longestWaitMs, running->longestWaitMs());
                saves.leftOut += running->leftOut();
                saves.whole += running->checkedWhole();
            } catch (const AppError& e) {
                ws.Rollback();
                ++saves.refused;
                std::printf("    refused: %s\n", qPrintable(e.description()));
            }
            // The save waited for the check: it is over before the next round begins.
            db.Close();
        };
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        const int rounds = 7;
        Saves alone, beside;
        std::vector<double> ratios;
        int saved = 0, theirsRefused = 0;
        double theirLongest = 0;
        std::vector<double> theirMedians;
        for (int round = 0; round < rounds; ++round) {
            openAndSave(alone, round);
            QProcess other;
            other.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--colleague"), path, QString::number(everyMs)});
            if (!other.waitForReadyRead(10000)) throw std::runtime_error("the colleague did not start");
            other.readLine();
            openAndSave(beside, round);
            other.write("stop\n");
            other.waitForFinished(-1);
            const QList<QByteArray> counts = other.readAll().trimmed().split(' ');
            saved += counts.value(0).toInt();
            theirsRefused += counts.value(1).toInt();
            theirLongest = std::max(theirLongest, counts.value(2).toDouble());
            theirMedians.push_back(counts.value(3).toDouble());
            if (alone.waits.size() == beside.waits.size() && !alone.waits.empty())
                ratios.push_back(beside.waits.back() / alone.waits.back());
        }
        const auto range = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty()
                       ? QByteArray("-")
                       : QByteArray::number(v.front(), 'f', 3) + '-' + QByteArray::number(v.back(), 'f', 3);
        };
        std::printf(
            "  %d opens and first saves alone and %d beside a colleague saving every %d ms (2 s wait), "
            "taking turns (load average %s):\n",
            rounds, rounds, everyMs, loadAverage().constData());
        std::printf(
            "    alone: our first save after the open: median %.3f s (%s s), processor %.3f s, %d refused\n",
            median(alone.waits), range(alone.waits).constData(), median(alone.cpus), alone.refused);
        std::printf(
            "    beside: our first save after the open: median %.3f s (%s s), processor %.3f s, %d refused\n",
            median(beside.waits), range(beside.waits).constData(), median(beside.cpus), beside.refused);
        std::printf(
            "    the colleague's saves that got in: %d of %d (%.1f %%; target: every one), longest %.3f s, "
            "median %.3f s\n",
            saved, saved + theirsRefused, 100.0 * saved / std::max(1, saved + theirsRefused), theirLongest,
            median(theirMedians));
        std::printf(
            "    beside as a ratio to alone: medians %.2f (target <= 1.5), rounds %s, longest %.2f; "
            "processor %.2f\n",
            median(beside.waits) / std::max(1e-9, median(alone.waits)), range(ratios).constData(),
            (beside.waits.empty() ? 0.0 : *std::max_element(beside.waits.begin(), beside.waits.end())) /
                std::max(1e-9, median(alone.waits)),
            median(beside.cpus) / std::max(1e-9, median(alone.cpus)));
        std::printf(
            "    the check's longest read transaction: alone %lld ms, beside %lld ms; the longest a save of "
            "another program can have waited for it: beside %lld ms (target: well under the 2 s wait)\n",
            (long long)alone.longestPieceMs, (long long)beside.longestPieceMs,
            (long long)beside.longestWaitMs);
        if (!beside.leftOut.isEmpty())
            std::printf("    tables the check passed before it could check them (checked later): %s\n",
                        qPrintable(beside.leftOut.join(QStringLiteral(", "))));
        alone.whole.removeDuplicates();
        beside.whole.removeDuplicates();
        if (!alone.whole.isEmpty() || !beside.whole.isEmpty())
            std::printf("    tables read whole: alone %s; beside %s\n",
                        qPrintable(alone.whole.join(QStringLiteral("; "))),
                        qPrintable(beside.whole.join(QStringLiteral("; "))));
        // The work the colleague's saves cost the check, counted rather than timed: the pages it read
        // itself (its rows are read through SQLite).
        std::printf(
            "    pages the check read itself: median alone %.0f, beside %.0f (%.0f-%.0f), ratio %.2f\n",
            median(alone.pages), median(beside.pages),
            beside.pages.empty() ? 0.0 : *std::min_element(beside.pages.begin(), beside.pages.end()),
            beside.pages.empty() ? 0.0 : *std::max_element(beside.pages.begin(), beside.pages.end()),
            median(beside.pages) / std::max(1.0, median(alone.pages)));
        if (besideOnly) return 0;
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
