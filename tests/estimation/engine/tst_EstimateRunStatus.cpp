// Whether an estimate's last run finished: the status row the run keeps, the mark of a run in
// progress, and the removal of an abandoned run's output, with a run in a real second process that is
// killed part-way.

#include "EstimateRunStatus.h"
#include "EstimationRun.h"
#include "RunTestKit.h"
#include "SeasonBuilder.h"

#include <QElapsedTimer>
#include <QtTest>
#include <csignal>
#include <thread>

using namespace vostra::engine;
using runtest::RecordingHost;
using runtest::tableRows;

namespace {

constexpr const char* kRunArgument = "--run-estimate";

// The child: runs the estimate of the file to its end (unless it is killed first).
int runChild(const QString& path, int estimateId) {
    RecordingHost host;
    return runtest::runEstimate(path, estimateId, host) == RunOutcome::Completed ? 0 : 1;
}

std::optional<EstimateRunStatus::Status> statusOf(const QString& path, int estimateId) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    return EstimateRunStatus::read(db, estimateId);
}

int scalar(const QString& path, const QString& sql) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    return db.OpenRecordset(sql).Fields(0).toInt();
}

} // namespace

class TestEstimateRunStatus : public QObject {
    Q_OBJECT

private slots:
    // A finished run says so; its output is not taken for an unfinished one.
    void finishedRunIsRecorded() {
        testsupport::Sandbox box;
        seasonbuild::SeasonShape shape;
        shape.units = 1;
        shape.species = 1;
        shape.gears = 1;
        shape.weeks = 2;
        shape.replicates = 3;
        const QString path = box.path(QStringLiteral("finished.db3"));
        seasonbuild::buildSeason(path, shape);
        QVERIFY(!statusOf(path, seasonbuild::kEstimateId));
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, seasonbuild::kEstimateId, host), RunOutcome::Completed);
        const auto s = statusOf(path, seasonbuild::kEstimateId);
        QVERIFY(s);
        QCOMPARE(s->planned, 3);
        QCOMPARE(s->stored, 3);
        QVERIFY(s->finished);
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        QVERIFY(!EstimateRunStatus::abandonedRun(db, seasonbuild::kEstimateId));
        QVERIFY(!EstimateRunStatus::runInProgress(path, seasonbuild::kEstimateId));
    }

    // A run in a second process: while it works, its unfinished status is never taken for an abandoned
    // run's; killed (kill -9) part-way, it leaves whole replicates and says how many; its output, and
    // nothing else, can then be removed in one transaction and the estimate run again.
    void killedRunIsRecognisedAndCleared() {
        testsupport::Sandbox box;
        seasonbuild::SeasonShape shape;
        shape.units = 2;
        shape.species = 2;
        shape.gears = 1;
        shape.weeks = 3;
        shape.interviews = 12;
        shape.replicates = 20000;
        const QString path = box.path(QStringLiteral("killed.db3"));
        seasonbuild::buildSeason(path, shape);
        const int id = seasonbuild::kEstimateId;

        // Another estimate of the file, finished: its output must stay.
        {
            RecordingHost host;
            RunOptions few;
            few.replicateLimit = 2;
            QCOMPARE(runtest::runEstimate(path, seasonbuild::kWholePeriodRatioOfMeansId, host, few),
                     RunOutcome::Completed);
        }
        QHash<QString, QStringList> otherOutput;
        for (const QString& table : runtest::outputTables())
            otherOutput[table] = tableRows(path, table);

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kRunArgument), path, QString::number(id)});
        QVERIFY(child.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        std::optional<EstimateRunStatus::Status> during;
        while (clock.elapsed() < 60000 && child.state() == QProcess::Running) {
            during = statusOf(path, id);
            if (during && during->stored >= 2) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        QVERIFY2(during && during->stored >= 2, "the run in the second process stored no replicates");
        QVERIFY(!during->finished);
        // In progress elsewhere: not an abandoned run.
        QVERIFY(EstimateRunStatus::runInProgress(path, id));
        {
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(path);
            QVERIFY(!EstimateRunStatus::abandonedRun(db, id));
        }
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        QVERIFY(!EstimateRunStatus::runInProgress(path, id));
        const auto left = EstimateRunStatus::abandonedRun(db, id);
        QVERIFY(left);
        QCOMPARE(left->planned, 20000);
        QVERIFY(left->stored >= 2 && left->stored < 20000);
        QCOMPARE(EstimateRunStatus::unfinishedText(*left),
                 QStringLiteral("The last run of this estimate did not finish: %1 of 20000 replicates were "
                                "stored.")
                     .arg(left->stored));
        // Whole replicates: exactly the stored ones.
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(DISTINCT Replicate) FROM tblOUTPUT_Cpue WHERE "
                                             "EstimateID = %1")
                                  .arg(id)),
                 left->stored);

        ws.BeginTrans();
        EstimateRunStatus::removeOutput(db, id);
        ws.CommitTrans();
        QVERIFY(!EstimateRunStatus::read(db, id));
        for (const QString& table : runtest::outputTables()) {
            QCOMPARE(
                scalar(path,
                       QStringLiteral("SELECT count(*) FROM %1 WHERE EstimateID = %2").arg(table).arg(id)),
                0);
            QCOMPARE(tableRows(path, table), otherOutput[table]);
        }

        // Run again, with fewer replicates: finished.
        db.Execute(QStringLiteral("UPDATE tblConfidenceIntervalOptions SET NumBoot = 3 WHERE EstimateID = ?"),
                   {id});
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, id, host), RunOutcome::Completed);
        const auto after = EstimateRunStatus::read(db, id);
        QVERIFY(after && after->finished && after->stored == 3 && after->planned == 3);
    }

    // A run stopped by another program's lock, or halted, has not finished either.
    void haltedRunIsUnfinished() {
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(
            box, R"(
INSERT INTO ci VALUES (1, 1, 1, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 5, 6, 2, 28);
INSERT INTO gc VALUES (1, '2008-07-08 10:30:00', 1, 3, 3, 28);
)" + [] {
                runtest::Estimate e;
                e.numBoot = 4;
                e.override = QStringLiteral("1");
                return e.sql();
            }());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Halted);
        const auto s = statusOf(path, 1);
        QVERIFY(s);
        QVERIFY(!s->finished);
        QCOMPARE(s->planned, 4);
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kRunArgument) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    QTEST_QAPP_SETUP(QCoreApplication)
    TestEstimateRunStatus t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_EstimateRunStatus.moc"
