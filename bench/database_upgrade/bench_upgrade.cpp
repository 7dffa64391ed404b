// What bringing a survey file of the previous version (2) up to date costs, now that the first
// read-write open does it in two steps: the layout in one short transaction, then the summaries of the
// finished estimates worked out from their replicates a part at a time. Measured against a plain read
// of every column of the same output rows, in the same run, beside another program that saves every
// 200 ms with a 2 s lock wait.
//
//   bench_upgrade [ROUNDS [REPLICATES]]
//       The season (SeasonBuilder's shape, its 200-replicate weekly estimate run as the program runs
//       it) and the demo's first estimate with REPLICATES bootstrap replicates (100,000 by default; 0
//       leaves it out). Each run's output is put in a file of the previous version, as that version
//       left it; each round works on a fresh copy. Prints, per case: the rows, the plain read, the
//       upgrade's two steps on a connection set up as the program's, their sum as a ratio to the read
//       (target: at most 10), the other program's saves and its longest wait meanwhile, whether the
//       summaries worked out equal those the run stored, and the whole first open as the program makes
//       it (the file's damage check included).

#include "EstimationRun.h"
#include "LockProbe.h"
#include "QuietHost.h"
#include "SeasonBuilder.h"
#include "StoredSummaries.h"
#include "SurveySchema.h"
#include "dao/DBEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace vostra::engine;

namespace {

QTextStream out(stdout);

const QString kSave =
    QStringLiteral("UPDATE tblSpecies SET Name = Name WHERE SpeciesID = (SELECT min(SpeciesID) FROM "
                   "tblSpecies)");

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A plain connection, outside the database layer.
class Raw {
public:
    explicit Raw(const QString& path, bool create = false) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    }
    ~Raw() { sqlite3_close(m_db); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    sqlite3* handle() const { return m_db; }
    bool exec(const QString& sql) {
        char* error = nullptr;
        const bool ok = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
        if (!ok) out << "  failed: " << error << Qt::endl;
        sqlite3_free(error);
        return ok;
    }
    // Steps every row, reading every column; answers the rows.
    qint64 readAll(const QString& sql, QStringList* text = nullptr) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr);
        qint64 rows = 0;
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                sum += sqlite3_column_double(st, c);
                if (text) {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    cells << (t ? QString::fromUtf8(t) : QStringLiteral("NULL"));
                }
            }
            if (text) *text << cells.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        if (sum == -1) out << ""; // keeps the reads from being left out
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

QStringList summaries(const QString& path) {
    Raw db(path);
    QStringList rows;
    for (const char* table : {"tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary", "tblOUTPUT_CatchTotals"})
        db.readAll(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4, 5, 6").arg(QLatin1String(table)),
                   &rows);
    return rows;
}

bool runEstimate(const QString& path, int estimateId) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    QuietHost host;
    EstimationRun run(ws, db, host);
    return run.ESTIMATE(estimateId) == RunOutcome::Completed;
}

// The file as the previous version left it: that version's own layout (the file the upgrade tests
// start from), holding every row of today's file that its tables have columns for. Its saved queries
// and fixed rows stay as that version made them.
void asPreviousVersion(const QString& path) {
    QFile script(QStringLiteral(VOSTRA_SCHEMA_FIXTURES "/schema-v2.sql"));
    if (!script.open(QIODevice::ReadOnly)) {
        out << "  failed: cannot read " << script.fileName() << Qt::endl;
        return;
    }
    const QString older = path + QStringLiteral(".previous");
    QFile::remove(older);
    {
        Raw db(older, true);
        db.exec(QStringLiteral("BEGIN;") + QString::fromUtf8(script.readAll()) + QStringLiteral("COMMIT;"));
        sqlite3_stmt* attach = nullptr;
        sqlite3_prepare_v2(db.handle(), "ATTACH ?1 AS today", -1, &attach, nullptr);
        const QByteArray todayPath = path.toUtf8();
        sqlite3_bind_text(attach, 1, todayPath.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(attach) != SQLITE_DONE)
            out << "  failed: " << sqlite3_errmsg(db.handle()) << Qt::endl;
        sqlite3_finalize(attach);
        // The columns each table of that version has in common with today's.
        QStringList pairs;
        db.readAll(
            QStringLiteral("SELECT m.name, o.name FROM main.sqlite_master AS m JOIN "
                           "pragma_table_info(m.name, 'main') AS o JOIN pragma_table_info(m.name, "
                           "'today') AS t ON t.name = o.name WHERE m.type = 'table' AND m.name NOT LIKE "
                           "'sqlite_%' AND m.name NOT LIKE 'MSys%' ORDER BY m.name, o.cid"),
            &pairs);
        QMap<QString, QStringList> columns;
        for (const QString& pair : std::as_const(pairs))
            columns[pair.section(QLatin1Char('|'), 0, 0)]
                << QLatin1Char('"') + pair.section(QLatin1Char('|'), 1) + QLatin1Char('"');
        db.exec(QStringLiteral("PRAGMA foreign_keys = OFF; BEGIN;"));
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            const QString list = it.value().join(QLatin1Char(','));
            db.exec(QStringLiteral("INSERT OR IGNORE INTO main.\"%1\" (%2) SELECT %2 FROM today.\"%1\"")
                        .arg(it.key(), list));
        }
        db.exec(QStringLiteral("COMMIT; DETACH today; VACUUM;"));
    }
    QFile::remove(path);
    QFile::rename(older, path);
}

void measure(const QString& name, const QString& v2, int estimateId, const QStringList& stored, int rounds,
             QTemporaryDir& dir) {
    std::vector<double> reads, layouts, works, opens;
    lockprobe::Figures saves;
    double longestWait = 0;
    bool same = true;
    qint64 rows = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString copy = dir.filePath(QStringLiteral("round-%1.db3").arg(round));
        QFile::remove(copy);
        QFile::copy(v2, copy);
        {
            Raw db(copy);
            db.readAll(QStringLiteral("SELECT * FROM tblOUTPUT_CATCH")); // cached alike for both
            QElapsedTimer clock;
            clock.start();
            rows =
                db.readAll(
                    QStringLiteral("SELECT * FROM tblOUTPUT_CATCH WHERE EstimateID = %1").arg(estimateId)) +
                db.readAll(
                    QStringLiteral("SELECT * FROM tblOUTPUT_Cpue WHERE EstimateID = %1").arg(estimateId));
            reads.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        {
            // The upgrade's own work on a connection set up as the program's, beside the other program.
            Raw db(copy);
            db.exec(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA temp_store = MEMORY;"));
            sqlite3_busy_timeout(db.handle(), dao::DBEngine::defaultLockTimeout());
            lockprobe::Prober prober(copy, kSave);
            QElapsedTimer clock;
            clock.start();
            SurveySchema::upgradeDatabase(db.handle(), 2);
            layouts.push_back(double(clock.nsecsElapsed()) / 1e6);
            db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            clock.restart();
            for (const std::int32_t id : StoredSummaries::missing(db.handle()))
                StoredSummaries::store(db.handle(), id);
            works.push_back(double(clock.nsecsElapsed()) / 1e6);
            const lockprobe::Figures f = prober.stop();
            saves.attempts += f.attempts;
            saves.succeeded += f.succeeded;
            longestWait = std::max(longestWait, f.longestWaitMs);
        }
        same = same && summaries(copy) == stored;
        // The whole first open as the program makes it, the damage check of the file included.
        QFile::remove(copy);
        QFile::copy(v2, copy);
        QElapsedTimer clock;
        clock.start();
        dao::DBEngine::CreateWorkspace().OpenDatabase(copy).Close();
        opens.push_back(double(clock.nsecsElapsed()) / 1e6);
        same = same && summaries(copy) == stored;
        QFile::remove(copy);
    }
    const double read = median(reads), layout = median(layouts), work = median(works);
    const double ratio = (layout + work) / std::max(read, 0.001);
    out << QStringLiteral(
               "%1: %2 output rows; plain read %3 ms; upgrade: layout %4 ms + summaries %5 ms = %6 x "
               "the read (target <= 10): %7; whole first open %8 ms")
               .arg(name)
               .arg(rows)
               .arg(read, 0, 'f', 1)
               .arg(layout, 0, 'f', 1)
               .arg(work, 0, 'f', 0)
               .arg(ratio, 0, 'f', 1)
               .arg(ratio <= 10 ? QStringLiteral("met") : QStringLiteral("NOT MET"))
               .arg(median(opens), 0, 'f', 0)
        << Qt::endl;
    out << QStringLiteral(
               "  another program saving every 200 ms during the upgrade: %1 of %2 saves in, longest "
               "wait %3 s; summaries equal the run's: %4 (medians of %5 rounds)")
               .arg(saves.succeeded)
               .arg(saves.attempts)
               .arg(longestWait / 1000.0, 0, 'f', 2)
               .arg(same ? QStringLiteral("yes") : QStringLiteral("NO"))
               .arg(rounds)
        << Qt::endl;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String(lockprobe::kArgument))
        return lockprobe::runChild(args[2], args.value(3));
    const int rounds = args.size() > 1 ? args[1].toInt() : 3;
    const int replicates = args.size() > 2 ? args[2].toInt() : 100000;
    QTemporaryDir dir;

    const QString season = dir.filePath(QStringLiteral("season.db3"));
    seasonbuild::buildSeason(season, seasonbuild::SeasonShape{});
    if (!runEstimate(season, seasonbuild::kEstimateId)) {
        out << "the season's estimate did not complete" << Qt::endl;
        return 1;
    }
    const QStringList seasonSummaries = summaries(season);
    asPreviousVersion(season);
    out << QStringLiteral("season file of the previous version: %1 MB")
               .arg(double(QFile(season).size()) / 1e6, 0, 'f', 1)
        << Qt::endl;
    measure(QStringLiteral("Season, 200-replicate weekly estimate"), season, seasonbuild::kEstimateId,
            seasonSummaries, rounds, dir);
    QFile::remove(season);

    if (replicates > 0) {
        const QString demo = dir.filePath(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(demo);
        {
            Raw db(demo);
            db.exec(
                QStringLiteral("UPDATE tblConfidenceIntervalOptions SET NumBoot = %1 WHERE EstimateID = 1")
                    .arg(replicates));
        }
        if (!runEstimate(demo, 1)) {
            out << "the demo's estimate did not complete" << Qt::endl;
            return 1;
        }
        const QStringList demoSummaries = summaries(demo);
        asPreviousVersion(demo);
        measure(QStringLiteral("Demo estimate 1, %1 replicates").arg(replicates), demo, 1, demoSummaries,
                std::max(1, rounds / 3), dir);
    }
    return 0;
}
