// The export run of a report whose query returns more rows than a worksheet takes, on a survey
// file of 1,000,000 catch rows, beside a colleague who saves every 200 ms with the usual 2 s wait
// (each save changes a management unit's row): the time until the run refuses the query, the
// colleague's saves refused meanwhile and the longest a save waited, and the memory the process took
// at its peak. Two queries: every catch row as stored (`SELECT * FROM tblCatchSurveys`), whose
// reading stops at the sheet's limit, and every catch row with its management unit's name, sorted
// by the catch (the whole table worked through before the first row; it reads the rows the colleague
// changes). The office is the in-memory one of the tests (the run never gets as far as writing).
// Each is run again and again for 10 s at least, so that the colleague tries often enough to tell.
//
//   bench_report_query [rows] [database]
//
// The rows default to 1000000; the database defaults to /work/big/i51reads-report-<rows>.db3 and is
// made when it is missing (the reports are added to it when it has none).
//
// Target: the refusal within the time the query takes to work out its rows up to the limit, no save
// refused (the file never held longer than a small part of a save's 2 s wait), memory for the rows
// up to the limit and the pages the query reads, not for all of its rows.

#include "../estimation_engine/LockProbe.h"
#include "CExcelExporter.h"
#include "FakeSpreadsheetApp.h"
#include "SurveySchema.h"
#include "TabuloGlobals.h"
#include "basExporter.h"
#include "dao/DBEngine.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/PieceQuery.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM").
long procKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// The peak of the process's memory starts again from what it holds now.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QString();
}

constexpr qint32 kStored = 9001; // every catch row as stored
constexpr qint32 kSorted = 9002; // every catch row with its unit, sorted by the catch

void makeDatabase(const QString& path, long rows) {
    std::printf("making %s with %ld catch rows ...\n", qPrintable(path), rows);
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    SurveySchema::createSurveyDatabase(path, QStringLiteral(R"(
INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name) VALUES (1, 'Lower River'), (2, 'Upper River'), (3, 'Canyon');
INSERT INTO tblGearTypeDescriptions (GearTypeID, Name) VALUES (1, 'Set net'), (2, 'Dip net');
INSERT INTO tblSpecies (SpeciesID, Name) VALUES (1, 'Chinook'), (2, 'Sockeye'), (3, 'Coho');
INSERT INTO tblObserverNames (ObserverID, Name) VALUES (1, 'Ada Fenwick'), (2, 'Tom Birch');
INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name) VALUES (1, 'Shore');
)"));
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    db.connection()->awaitCheck(QStringLiteral("bench"));
    ws.BeginTrans();
    db.Execute(
        QStringLiteral("INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, "
                       "FishingStartTime, FishingEndTime, PrimaryObserverID, PaperSheetID, CompletedEpisode, "
                       "MarkedForPossibleErrors, Notes) "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "SELECT i % 3 + 1, i % 2 + 1, datetime('2000-01-01', '+' || ((i * 7919) % ? + 300) || "
                       "' minutes'), "
                       "datetime('2000-01-01', '+' || ((i * 7919) % ?) || ' minutes'), "
                       "datetime('2000-01-01', '+' || ((i * 7919) % ? + 270) || ' minutes'), i % 2 + 1, "
                       "'CI-' || i, 1, i % 50 = 0, CASE WHEN i % 7 = 0 THEN 'checked twice' END FROM n"),
        {qlonglong(rows), qlonglong(rows), qlonglong(rows), qlonglong(rows)});
    db.Execute(QStringLiteral("INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, "
                              "FishingStartTime, FishingEndTime, PrimaryObserverID, SpeciesID, Week, "
                              "ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips) "
                              "SELECT ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, "
                              "FishingEndTime, PrimaryObserverID, rowid % 3 + 1, 26, 1, rowid % 17, 0, 1, 0 "
                              "FROM tblCatchSurveys_Episode"));
    ws.CommitTrans();
    db.Close();
    std::printf("made in %.1f s\n", double(t.elapsed()) / 1000.0);
}

// A report of one query, every row of which goes into a new workbook.
void addReport(dao::Database& db, qint32 id, const QString& name, const QString& sql) {
    db.Execute(QStringLiteral("INSERT OR REPLACE INTO MSysQueries (Name, SQL) VALUES (?, ?)"), {name, sql});
    db.Execute(QStringLiteral("INSERT OR REPLACE INTO tblExportableResults (OutputID, Abbreviation, "
                              "Description, DateCreated, Author) VALUES (?, ?, 'Every catch row', "
                              "'2009-03-01 00:00:00', 'bench')"),
               {id, name});
    db.Execute(QStringLiteral("INSERT OR REPLACE INTO tblUserQueries (QueryID, QueryName, Author) VALUES "
                              "(?, ?, 'bench')"),
               {id, name});
    db.Execute(QStringLiteral("INSERT OR REPLACE INTO tblExportableResults_UserQueries (OutputID, QueryID) "
                              "VALUES (?, ?)"),
               {id, id});
}

// The run of one report again and again for 10 s at least beside the colleague, and what it cost.
void measure(const QString& what, qint32 report, const QString& path, const QTemporaryDir& dir, long rows) {
    std::printf("%s, %ld catch rows; load average %s\n", qPrintable(what), rows, qPrintable(loadAverage()));
    std::fflush(stdout);
    MessageService::clear();
    lockprobe::Prober colleague(path, QStringLiteral("UPDATE tblManagementUnitDescriptions SET Description "
                                                     "= 'save ' || random() WHERE ManagementUnitID = 1"));
    const long rssBefore = procKb("VmRSS:");
    resetPeak();
    QElapsedTimer all;
    all.start();
    int runs = 0;
    double shortest = 1e9, longest = 0;
    basExporter::RunEnd end = basExporter::RunEnd::Complete;
    while (runs == 0 || all.elapsed() < 10000) {
        MessageService::queueText(dir.filePath(QStringLiteral("catch%1.xls").arg(runs)));
        QElapsedTimer t;
        t.start();
        end = basExporter::RunExport(QStringLiteral("Catch"), report);
        const double s = double(t.nsecsElapsed()) / 1e9;
        shortest = std::min(shortest, s);
        longest = std::max(longest, s);
        ++runs;
        if (end != basExporter::RunEnd::Failed) break;
    }
    const long peak = procKb("VmHWM:");
    const lockprobe::Figures saves = colleague.stop();
    QString said;
    for (const MessageService::Shown& s : MessageService::shown())
        if (s.kind == QLatin1String("message")) said = s.prompt;
    std::printf("  the run %s after %.2f-%.2f s (%d runs in %.1f s); memory %.0f MB before, %.0f MB at the "
                "peak (+%.0f MB)\n  said: %s\n",
                end == basExporter::RunEnd::Failed ? "refused the query" : "ended otherwise", shortest,
                longest, runs, double(all.elapsed()) / 1000.0, rssBefore / 1024.0, peak / 1024.0,
                (peak - rssBefore) / 1024.0, qPrintable(said.replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::printf("  the colleague's saves, every 200 ms with a 2 s wait: %d of %d refused, the longest wait "
                "%.0f ms\n",
                saves.attempts - saves.succeeded, saves.attempts, saves.longestWaitMs);
    // How the last run's query was read: in pieces over pages kept (none: in one statement).
    const dao::detail::PieceQuery::Figures f = dao::detail::PieceQuery::lastFigures();
    std::printf(
        "  the last query's read: %d run(s), %d pieces (%d ended for a save), the longest %lld ms; %lld "
        "pages read, %lld compared again after saves, %lld kept; %lld ms\n",
        f.runs, f.pieces, f.steppedAside, f.longestPieceMs, f.pagesRead, f.pagesChecked, f.pagesKept,
        f.milliseconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == lockprobe::kArgument)
        return lockprobe::runChild(QString::fromLocal8Bit(argv[2]),
                                   argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const long rows = args.size() > 1 ? args[1].toLong() : 1000000;
    const QString path =
        args.size() > 2 ? args[2] : QStringLiteral("/work/big/i51reads-report-%1.db3").arg(rows);
    QTemporaryDir dir;
    SettingsStore::setConfigDir(dir.filePath(QStringLiteral("config")));
    EventLog::setFilePath(dir.filePath(QStringLiteral("events.log")));
    MessageService::setScripted(true);

    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::exists(path)) makeDatabase(path, rows);
    {
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        db.connection()->awaitCheck(QStringLiteral("bench"));
        addReport(db, kStored, QStringLiteral("qryEveryCatchRow"),
                  QStringLiteral("SELECT * FROM tblCatchSurveys"));
        addReport(db, kSorted, QStringLiteral("qryCatchByUnitSorted"),
                  QStringLiteral("SELECT c.*, m.Name AS Unit FROM tblCatchSurveys c JOIN "
                                 "tblManagementUnitDescriptions m USING (ManagementUnitID) ORDER BY c.Catch "
                                 "DESC, c.InterviewDate"));
        db.Close();
    }
    g_oWorkspace = dao::DBEngine::Workspaces0();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    g_oDatabase.connection()->awaitCheck(QStringLiteral("bench"));
    g_oFile.setCurrentFile(path);
    auto office = std::make_shared<sheet::FakeSpreadsheetApp>();
    CExcelExporter::setApplicationFactory([office] { return office; });

    measure(QStringLiteral("SELECT * FROM tblCatchSurveys"), kStored, path, dir, rows);
    measure(QStringLiteral("every catch row with its unit's name, sorted by the catch"), kSorted, path, dir,
            rows);
    std::printf("load average %s\n", qPrintable(loadAverage()));
    CExcelExporter::releaseSharedState();
    g_oDatabase.Close();
    return 0;
}
