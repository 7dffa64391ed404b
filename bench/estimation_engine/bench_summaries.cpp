// Times the three saved estimate summaries that Tabulo's "Catch estimate" report runs
// (sqryEstimateCatchTotals, sqryEstimateCatchByStratum, sqryEstimateCpueByStratum) on a big estimate.
//
//   bench_summaries [REPLICATES]
//       Makes the demo survey database, gives its first estimate REPLICATES bootstrap replications
//       (100,000 by default: 36 strata, some 2 M catch rows), runs it as the program does, then runs
//       each summary three times as the report does (every row read) and prints the times, their
//       sum against the target (3 s together) and the run's own time and output rows; last, the
//       estimate window's delete of the estimate and its results, three times on copies of the file
//       and once more while another program saves every 200 ms (LockProbe.h): the time it takes, its
//       parts, and the longest stretch between the ends of two parts (the commit included), during
//       which the window cannot paint (target: at most 0.5 s).

#include "AppError.h"
#include "EstimateRunStatus.h"
#include "EstimationRun.h"
#include "LockProbe.h"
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
#include <vector>

using namespace vostra::engine;

namespace {

QTextStream out(stdout);

// Boxes are printed and take their default answer; the status goes unseen.
class QuietHost : public EstimationHost {
public:
    void logError(const QString& message) override { out << "  log: " << message << Qt::endl; }
    int showMessage(const QString& prompt, const QString& title, int buttonSet, int) override {
        out << "  [" << title << "] " << prompt << Qt::endl;
        return buttonSet == 4 ? 7 : 1;
    }
    QString programTitle() const override { return QStringLiteral("Vostra"); }
    void setStatusText(const QString&) override {}
    void showProgress(int) override {}
    void setProgressValue(int) override {}
    void hideProgress() override {}
    void setHourglass(bool) override {}
};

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
    double longest = 0; // the longest stretch between the ends of two parts, the commit included
    double median = 0;
};

// The estimate window's delete of estimate 1 and its results on the file at `path`, as the window
// writes it: the results a part at a time, then the definition, all in one transaction. The file's
// damage check is waited for first: it is no part of the delete.
DeleteFigures timeDelete(const QString& path) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    db.connection()->awaitCheck(QStringLiteral("bench_summaries"));
    std::vector<double> ends;
    QElapsedTimer clock;
    clock.start();
    const auto now = [&] { return double(clock.nsecsElapsed()) / 1e9; };
    ws.BeginTrans();
    EstimateRunStatus::deleteOutputRows(db, 1, [&](int) { ends.push_back(now()); });
    db.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = 1"));
    ws.CommitTrans();
    DeleteFigures f;
    f.seconds = now();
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
    return QStringLiteral("%1 s in %2 parts, longest stretch without painting %3 s (median %4 s)")
        .arg(f.seconds, 0, 'f', 2)
        .arg(f.parts)
        .arg(f.longest, 0, 'f', 3)
        .arg(f.median, 0, 'f', 3);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String(lockprobe::kArgument))
        return lockprobe::runChild(args[2]);
    const int replicates = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    if (replicates < 1) {
        out << "usage: bench_summaries [REPLICATES]" << Qt::endl;
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db3"));
    SurveySchema::createDemoDatabase(path);

    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    db.Execute(QStringLiteral("UPDATE tblConfidenceIntervalOptions SET NumBoot = ? WHERE EstimateID = 1"),
               {replicates});
    QElapsedTimer clock;
    clock.start();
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
    constexpr int kRounds = 3;
    std::vector<DeleteFigures> rounds;
    for (int i = 0; i <= kRounds; ++i) {
        const QString copy = dir.filePath(QStringLiteral("delete%1.db3").arg(i));
        if (!QFile::copy(path, copy)) {
            out << "cannot copy the survey file" << Qt::endl;
            return 1;
        }
        if (i < kRounds) {
            rounds.push_back(timeDelete(copy));
            out << QStringLiteral("Delete of the estimate and its results, round %1: ").arg(i + 1)
                << deleteLine(rounds.back()) << Qt::endl;
        } else {
            lockprobe::Prober prober(copy);
            QElapsedTimer tried;
            tried.start();
            QString line;
            try {
                line = deleteLine(timeDelete(copy));
            } catch (const AppError& e) {
                // The delete holds the file from its first part to its commit.
                line = QStringLiteral("failed after %1 s: %2")
                           .arg(double(tried.elapsed()) / 1000.0, 0, 'f', 2)
                           .arg(e.description());
            }
            const lockprobe::Figures p = prober.stop();
            out << QStringLiteral("Delete while another program saves every 200 ms: ") << line
                << QStringLiteral("; %1 of %2 saves got in, longest wait %3 s")
                       .arg(p.succeeded)
                       .arg(p.attempts)
                       .arg(p.longestWaitMs / 1000.0, 0, 'f', 2)
                << Qt::endl;
        }
        QFile::remove(copy);
    }
    std::vector<double> seconds, longest;
    for (const DeleteFigures& f : rounds) {
        seconds.push_back(f.seconds);
        longest.push_back(f.longest);
    }
    const double longestMedian = median(longest);
    out << QStringLiteral("Delete of the estimate and its results: median %1 s, %2 parts, longest stretch "
                          "without painting (median of the rounds) %3 s (target <= 0.5 s): %4")
               .arg(median(seconds), 0, 'f', 2)
               .arg(rounds.front().parts)
               .arg(longestMedian, 0, 'f', 3)
               .arg(longestMedian <= 0.5 ? QStringLiteral("met") : QStringLiteral("NOT MET"))
        << Qt::endl;
    return 0;
}
