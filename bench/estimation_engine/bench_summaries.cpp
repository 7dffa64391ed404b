// Times the three saved estimate summaries that Tabulo's "Catch estimate" report runs
// (sqryEstimateCatchTotals, sqryEstimateCatchByStratum, sqryEstimateCpueByStratum) on a big estimate.
//
//   bench_summaries [REPLICATES]
//       Makes the demo survey database, gives its first estimate REPLICATES bootstrap replications
//       (100,000 by default: 36 strata, some 2 M catch rows), runs it as the program does, then runs
//       each summary three times as the report does (every row read) and prints the times, their
//       sum against the target (3 s together) and the run's own time and output rows; last, the time
//       the estimate window's delete of the estimate and its results takes.

#include "EstimateRunStatus.h"
#include "EstimationRun.h"
#include "SurveySchema.h"
#include "dao/DBEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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

    // Deleting the estimate with its results, as the estimate window does: a part at a time.
    int parts = 0;
    clock.restart();
    ws.BeginTrans();
    EstimateRunStatus::deleteOutputRows(db, 1, [&](int) { ++parts; });
    db.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = 1"));
    ws.CommitTrans();
    out << QStringLiteral("Delete of the estimate and its results: %1 s in %2 parts")
               .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2)
               .arg(parts)
        << Qt::endl;
    db.Close();
    return 0;
}
