// The start of an estimation run right after a big survey file was opened: the start reads the season
// while the file's check for damage still reads in the background of the same program, beside a
// colleague who keeps saving and a third program that keeps reading. Between them the program's two
// reads leave the others the pauses that each leaves alone.

#include "EstimationRun.h"
#include "RunTestKit.h"
#include "SeasonBuilder.h"
#include "dao/SqliteConnection.h"
#include "dao/check/FileCheck.h"

#include <QScopeGuard>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <optional>
#include <sqlite3.h>

using namespace vostra::engine;
using runtest::RecordingHost;

namespace {

// The catch rows the start reads, on the run's connection: when the first and the last came, and
// whether the file's check still ran at the last. Each costs the start `rowUs`: the reading of a big
// file on a busy machine.
struct StartReads {
    const dao::Database* checked = nullptr;
    qint64 rowUs = 0;
    qint64 rows = 0;
    qint64 firstNs = 0, lastNs = 0; // testsupport::monotonicNs()
    bool checkRunningAtLast = false;

    static int onRow(unsigned type, void* self, void* statement, void*) {
        if (type != SQLITE_TRACE_ROW) return 0;
        if (!std::strstr(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)), "FROM tblCatchSurveys "))
            return 0;
        auto* reads = static_cast<StartReads*>(self);
        ++reads->rows;
        reads->lastNs = testsupport::monotonicNs();
        if (reads->firstNs == 0) reads->firstNs = reads->lastNs;
        reads->checkRunningAtLast = reads->checked->connection()->checkRunning();
        QElapsedTimer spin;
        spin.start();
        while (spin.nsecsElapsed() < reads->rowUs * 1000) {
        }
        return 0;
    }
};

} // namespace

class TestStartBesideCheck : public QObject {
    Q_OBJECT

private slots:
    // A season of 56,000 catch rows, opened: its check reads in the background, by rows, as slowly as
    // a big file's on a busy machine (each piece 25 ms longer). Its estimate's start reads the season
    // meanwhile (every catch row costing it 10 us), beside a colleague who adds and removes a row every
    // 100 ms, each save holding the write lock 0.3 s before it commits, and a third program that reads
    // every 20 ms, both waiting 2 s for the file as a window does: none of their saves and reads is
    // refused, and the run completes.
    void theStartAndTheCheckLeaveOthersTheirPauses() {
        testsupport::Sandbox box;
        seasonbuild::SeasonShape shape;
        shape.replicates = 2;
        shape.wholePeriodReplicates = 2;
        const QString path = box.path(QStringLiteral("season.db3"));
        seasonbuild::buildSeason(path, shape);
        testsupport::runScriptOn(
            path, QStringLiteral("CREATE TABLE tblColleague (NoteID INTEGER PRIMARY KEY, Note TEXT)"));

        const testsupport::CheckAsOnABigFile bigFile;
        // Until the start's reads have ended: the check still reads then.
        std::optional<testsupport::SlowReads> slow(std::in_place, 0, 25000);
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        QVERIFY2(db.connection()->checkRunning(), "the check ended before the start began");

        testsupport::OtherProcessSaver reader(path, QStringLiteral("SELECT count(*) FROM tblColleague"), 20);
        testsupport::OtherProcessSaver colleague(
            path,
            QStringLiteral(
                "INSERT INTO tblColleague (Note) VALUES (hex(randomblob(8))); DELETE FROM tblColleague "
                "WHERE NoteID < (SELECT max(NoteID) FROM tblColleague)"),
            100, 2000, 300);
        const qint64 began = testsupport::monotonicNs();
        StartReads reads;
        reads.checked = &db;
        reads.rowUs = 10;
        RecordingHost host;
        // The run's first step after its start.
        host.onYield = [&slow] { slow.reset(); };
        {
            sqlite3* handle = db.connection()->handle();
            sqlite3_trace_v2(handle, SQLITE_TRACE_ROW, &StartReads::onRow, &reads);
            const auto untrace = qScopeGuard([handle] { sqlite3_trace_v2(handle, 0, nullptr, nullptr); });
            EstimationRun run(ws, db, host, {});
            QCOMPARE(run.ESTIMATE(seasonbuild::kEstimateId), RunOutcome::Completed);
        }
        const testsupport::OtherProcessSaver::Saves saves = colleague.stop();
        const testsupport::OtherProcessSaver::Saves plainReads = reader.stop();
        QVERIFY2(saves.refused == 0, qPrintable(QStringLiteral("the start read from %1 to %2 ms; %3")
                                                    .arg((reads.firstNs - began) / 1000000)
                                                    .arg((reads.lastNs - began) / 1000000)
                                                    .arg(saves.told(began))));
        QVERIFY2(plainReads.refused == 0, qPrintable(plainReads.told(began)));
        QVERIFY(saves.saved > 0 && plainReads.saved > 0);
        QVERIFY(host.logs.isEmpty());
        // The check read beside the whole start (else the start's end was tried alone).
        QVERIFY(reads.rows > 0);
        QVERIFY2(reads.checkRunningAtLast, "the check ended before the start's reads did");
    }
};

int main(int argc, char** argv) {
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    QCoreApplication app(argc, argv);
    TestStartBesideCheck t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_StartBesideCheck.moc"
