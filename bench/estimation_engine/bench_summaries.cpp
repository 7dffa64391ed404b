// Times the three saved estimate summaries that Tabulo's "Catch estimate" report runs
// (sqryEstimateCatchTotals, sqryEstimateCatchByStratum, sqryEstimateCpueByStratum) on a big estimate,
// and the estimate window's delete of that estimate with its results.
//
//   bench_summaries [REPLICATES] [--file PATH] [--rounds N] [--one-transaction]
//       Makes the demo survey database, gives its first estimate REPLICATES bootstrap replications
//       (100,000 by default: 36 strata, some 2 M catch rows), runs it as the program does, then runs
//       each summary three times as the report does (every row read) and prints the times, their
//       sum against the target (3 s together) and the run's own time and output rows; last, the
//       estimate window's delete of the estimate and its results, N times (3 by default) on copies of
//       the file and once more while another program saves every 200 ms with a 2 s wait for locks
//       (LockProbe.h): the time it takes, its transactions, the longest stretch between two of its
//       steps, during which the window cannot paint (target: at most 0.5 s), and beside the other
//       program, how many of its saves got in, how many were refused and its longest wait (target:
//       every save in).
//
//       --file PATH: the file is made at PATH and kept; when PATH is there already (made so before),
//       it is used as it is and nothing is run, so that the deletes can be timed again (on a busy
//       machine, say) without the run. The file is never changed: each delete works on a copy.
//       --rounds N: the delete alone N times (0: only beside the other program).
//       --one-transaction: the same rounds of the delete as one transaction (the estimate's definition
//       with all that hangs on it, by the database's cascade, as the program deleted it before it did
//       so in parts), for comparison (target: the delete in parts takes no longer). Beside the other
//       program it refuses most of its saves.

#include "AppError.h"
#include "EstimateRunStatus.h"
#include "EstimationRun.h"
#include "LockProbe.h"
#include "QuietHost.h"
#include "SurveySchema.h"
#include "dao/DBEngine.h"
#include "dao/SqliteConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <vector>

using namespace vostra::engine;

namespace {

QTextStream out(stdout);

qint64 count(dao::Database& db, const QString& sql) {
    return db.OpenRecordset(sql).Fields(0).toLongLong();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct DeleteFigures {
    double seconds = 0;
    int parts = 0;
    int commits = 0;    // the delete's transactions
    double longest = 0; // the longest stretch between two steps, in which the window cannot paint
    double median = 0;
    std::optional<lockprobe::Figures> other; // the saves of the other program, when one saved meanwhile
    QString failure;
};

// What the other program saves, every 200 ms: a row of a table of its own, so that each save writes
// the file and waits for every lock of the delete, as a user's save does.
const QString kOtherSave = QStringLiteral("INSERT INTO benchOtherSaves DEFAULT VALUES");

// The estimate window's delete of estimate 1 and its results on the file at `path`, as the window
// does it, and, when `beside`, while another program saves every 200 ms (from the delete's start to
// its end). The file's damage check is waited for first: it is no part of the delete.
DeleteFigures timeDelete(const QString& path, bool beside, bool oneTransaction) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    db.connection()->awaitCheck(QStringLiteral("bench_summaries"));
    std::optional<lockprobe::Prober> prober;
    if (beside) prober.emplace(path, kOtherSave);
    DeleteFigures f;
    sqlite3_commit_hook(
        db.connection()->handle(), [](void* count) { return ++*static_cast<int*>(count), 0; }, &f.commits);
    std::vector<double> ends;
    QElapsedTimer clock;
    clock.start();
    const auto now = [&] { return double(clock.nsecsElapsed()) / 1e9; };
    if (oneTransaction) {
        try {
            ws.BeginTrans();
            db.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = 1"));
            ws.CommitTrans();
        } catch (const AppError& e) {
            ws.Rollback();
            f.failure = e.description();
        }
    } else {
        const EstimateRunStatus::RunMark mark(path, 1);
        EstimateRunStatus::OutputRemoval removal(ws, db, 1);
        removal.setStep([&](int) { ends.push_back(now()); });
        try {
            removal.removeWithEstimate(&mark, [&] {
                db.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = 1"));
            });
        } catch (const AppError& e) {
            f.failure = e.description();
        }
    }
    f.seconds = now();
    sqlite3_commit_hook(db.connection()->handle(), nullptr, nullptr);
    if (prober) f.other = prober->stop();
    f.parts = int(ends.size());
    ends.push_back(f.seconds);
    std::vector<double> stretches;
    double last = 0;
    for (double end : ends) {
        stretches.push_back(end - last);
        last = end;
    }
    f.longest = *std::max_element(stretches.begin(), stretches.end());
    f.median = median(stretches);
    db.Close();
    return f;
}

QString deleteLine(const DeleteFigures& f) {
    QString line = f.failure.isEmpty()
                       ? QStringLiteral("%1 s").arg(f.seconds, 0, 'f', 2)
                       : QStringLiteral("FAILED after %1 s (%2)").arg(f.seconds, 0, 'f', 2).arg(f.failure);
    line += QStringLiteral(", %1 transactions, %2 steps, longest stretch without painting %3 s (median %4 s)")
                .arg(f.commits)
                .arg(f.parts)
                .arg(f.longest, 0, 'f', 3)
                .arg(f.median, 0, 'f', 3);
    if (f.other)
        line += QStringLiteral("; the other program: %1 saves in, %2 refused, longest wait %3 s")
                    .arg(f.other->succeeded)
                    .arg(f.other->attempts - f.other->succeeded)
                    .arg(f.other->longestWaitMs / 1000.0, 0, 'f', 2);
    return line;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String(lockprobe::kArgument))
        return lockprobe::runChild(args[2], args.value(3));
    args.removeFirst();
    const auto option = [&](const char* name) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        if (at < 0) return QString();
        const QString value = args.value(at + 1);
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
        return value;
    };
    const QString kept = option("--file");
    const QString roundsText = option("--rounds");
    const bool oneTransaction = args.removeAll(QStringLiteral("--one-transaction")) > 0;
    const int replicates = args.isEmpty() ? 100000 : args.front().toInt();
    const int kRounds = roundsText.isEmpty() ? 3 : roundsText.toInt();
    if (replicates < 1 || args.size() > 1 || kRounds < 0) {
        out << "usage: bench_summaries [REPLICATES] [--file PATH] [--rounds N] [--one-transaction]"
            << Qt::endl;
        return 2;
    }
    QTemporaryDir dir;
    const QString path = kept.isEmpty() ? dir.filePath(QStringLiteral("demo.db3")) : kept;
    const bool made = !kept.isEmpty() && QFile::exists(kept);
    if (!made) SurveySchema::createDemoDatabase(path);

    // A file made before is only read: one of an earlier layout stays so, for that version's benchmark.
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path, false, made);
    QElapsedTimer clock;
    clock.start();
    if (made) {
        out << QStringLiteral("%1, as made before: %2 catch rows, %3 CPUE rows")
                   .arg(path)
                   .arg(count(db, QStringLiteral("SELECT count(*) FROM tblOUTPUT_CATCH")))
                   .arg(count(db, QStringLiteral("SELECT count(*) FROM tblOUTPUT_Cpue")))
            << Qt::endl;
    } else {
        db.Execute(QStringLiteral("UPDATE tblConfidenceIntervalOptions SET NumBoot = ? WHERE EstimateID = 1"),
                   {replicates});
        {
            QuietHost host;
            EstimationRun run(ws, db, host);
            if (run.ESTIMATE(1) != RunOutcome::Completed) {
                out << "the run did not complete" << Qt::endl;
                return 1;
            }
        }
        out << QStringLiteral("Demo estimate 1, %1 replicates: run %2 s, %3 catch rows, %4 CPUE rows")
                   .arg(replicates)
                   .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2)
                   .arg(count(db, QStringLiteral("SELECT count(*) FROM tblOUTPUT_CATCH")))
                   .arg(count(db, QStringLiteral("SELECT count(*) FROM tblOUTPUT_Cpue")))
            << Qt::endl;
        db.Execute(QStringLiteral("CREATE TABLE benchOtherSaves (SavedAt TEXT DEFAULT CURRENT_TIMESTAMP)"));
    }

    double together = 0;
    for (const char* name :
         {"sqryEstimateCatchTotals", "sqryEstimateCatchByStratum", "sqryEstimateCpueByStratum"}) {
        std::vector<double> times;
        qint64 rows = 0;
        for (int i = 0; i < 3; ++i) {
            clock.restart();
            dao::QueryDef query = db.QueryDefs(QLatin1String(name));
            query.setParameter(0, 1);
            const dao::Recordset rs = query.OpenRecordset();
            rows = rs.RecordCount();
            times.push_back(double(clock.nsecsElapsed()) / 1e9);
        }
        const double first = times.front();
        std::sort(times.begin(), times.end());
        together += times[1];
        out << QStringLiteral("  %1: %2 rows, median %3 s (first %4 s)")
                   .arg(QLatin1String(name))
                   .arg(rows)
                   .arg(times[1], 0, 'f', 4)
                   .arg(first, 0, 'f', 4)
            << Qt::endl;
    }
    out << QStringLiteral("Three summaries together: %1 s (target <= 3 s): %2")
               .arg(together, 0, 'f', 4)
               .arg(together <= 3.0 ? QStringLiteral("met") : QStringLiteral("NOT MET"))
        << Qt::endl;

    db.Close();

    // Deleting the estimate with its results, as the estimate window does, each time on a copy of the
    // file as the run left it (copied while no connection is open).
    const auto deleteRound = [&](int round, bool beside, bool whole) -> std::optional<DeleteFigures> {
        const QString copy = dir.filePath(QStringLiteral("delete%1.db3").arg(round));
        if (!QFile::copy(path, copy)) {
            out << "cannot copy the survey file" << Qt::endl;
            return std::nullopt;
        }
        const DeleteFigures f = timeDelete(copy, beside, whole);
        QFile::remove(copy);
        return f;
    };
    const QString how = oneTransaction ? QStringLiteral(" as one transaction") : QString();
    std::vector<DeleteFigures> rounds;
    for (int i = 0; i <= kRounds; ++i) {
        const bool beside = i == kRounds;
        const std::optional<DeleteFigures> f = deleteRound(i, beside, oneTransaction);
        if (!f) return 1;
        if (!beside) rounds.push_back(*f);
        out << (beside ? QStringLiteral("Delete%1 while another program saves every 200 ms (2 s wait): ")
                             .arg(how)
                       : QStringLiteral("Delete%1 of the estimate and its results, round %2: ")
                             .arg(how)
                             .arg(i + 1))
            << deleteLine(*f) << Qt::endl;
    }
    if (!rounds.empty()) {
        std::vector<double> seconds, longest;
        for (const DeleteFigures& f : rounds) {
            seconds.push_back(f.seconds);
            longest.push_back(f.longest);
        }
        const double longestMedian = median(longest);
        out << QStringLiteral(
                   "Delete%1 of the estimate and its results: median %2 s, %3 steps, longest stretch "
                   "without painting (median of the rounds) %4 s (target <= 0.5 s): %5")
                   .arg(how)
                   .arg(median(seconds), 0, 'f', 2)
                   .arg(rounds.front().parts)
                   .arg(longestMedian, 0, 'f', 3)
                   .arg(longestMedian <= 0.5 ? QStringLiteral("met") : QStringLiteral("NOT MET"))
            << Qt::endl;
    }
    return 0;
}
