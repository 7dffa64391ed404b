#include "CheckedMath.h"
#include "EngineFault.h"
#include "GatheringVariant.h"
#include "MInterface.h"
#include "MRatiosSum.h"
#include "RunTestKit.h"
#include "SeasonBuilder.h"
#include "SnapshotInterviewSource.h"
#include "SurveySnapshot.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/SharedRead.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

using namespace vostra::engine;
using runtest::Estimate;
using runtest::num;
using runtest::RecordingHost;
using runtest::tableRows;

namespace {

// Week 28 of 2008 runs from Monday 7 to Sunday 13 July. Unit 1, set net (gear 1):
//   species 1: landing interviews (Ratio of Means) 6 fish / 2 nets over 2 h and 4 / 1 over 4 h;
//              roving interviews (Mean of Ratios) 3 / 1 over 3 h and 2 / 2 over 1 h;
//              a 20-minute landing trip and a 50-minute roving trip, both too short;
//              one landing interview of week 29, outside the estimate;
//   species 2: one landing interview, 1 fish / 2 nets over 2 h (on the first trip above).
//   flights:   aerial counts of 3 (10:30, hour block 10), 5 (10:31, block 11) and 10 (14:00, block 14)
//              active set nets, and a boat count of 50, which the Ibar scenario leaves out;
//   site 1:    three 24-hour surveys with counts at the three flown blocks and one other block each;
//   opening:   3 days for species 1; none for species 2.
const char* kWeek28Rows = R"(
INSERT INTO ci VALUES
  (1, 1, 1, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 6, 2, 28),
  (1, 1, 1, '2008-07-08 09:00:00', '2008-07-08 13:00:00', 1, 4, 1, 28),
  (1, 1, 1, '2008-07-09 10:00:00', '2008-07-09 13:00:00', 2, 3, 1, 28),
  (1, 1, 1, '2008-07-09 11:00:00', '2008-07-09 12:00:00', 2, 2, 2, 28),
  (1, 1, 1, '2008-07-10 11:00:00', '2008-07-10 11:20:00', 1, 9, 1, 28),
  (1, 1, 1, '2008-07-10 12:00:00', '2008-07-10 12:50:00', 2, 9, 1, 28),
  (1, 1, 1, '2008-07-14 08:00:00', '2008-07-14 12:00:00', 1, 50, 1, 29),
  (1, 1, 2, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 1, 2, 28);
INSERT INTO gc VALUES
  (1, '2008-07-08 10:30:00', 1, 3, 3, 28),
  (1, '2008-07-09 10:31:00', 1, 3, 5, 28),
  (1, '2008-07-10 14:00:00', 1, 3, 10, 28),
  (1, '2008-07-11 09:00:00', 1, 4, 50, 28);
INSERT INTO ep VALUES
  (1, '2008-07-08 06:00:00', 1, 10, 4, 28), (1, '2008-07-08 06:00:00', 1, 11, 2, 28),
  (1, '2008-07-08 06:00:00', 1, 14, 6, 28), (1, '2008-07-08 06:00:00', 1, 20, 8, 28),
  (1, '2008-07-09 06:00:00', 1, 10, 2, 28), (1, '2008-07-09 06:00:00', 1, 11, 4, 28),
  (1, '2008-07-09 06:00:00', 1, 14, 0, 28), (1, '2008-07-09 06:00:00', 1, 7, 10, 28),
  (1, '2008-07-10 06:00:00', 1, 10, 6, 28), (1, '2008-07-10 06:00:00', 1, 11, 6, 28),
  (1, '2008-07-10 06:00:00', 1, 14, 3, 28), (1, '2008-07-10 06:00:00', 1, 3, 9, 28);
INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, Week,
    NumberDaysOpen) VALUES ('2008-07-08 08:00:00', '2008-07-10 20:00:00', 1, 1, 1, 2008, 28, 3);
)";

// The catch formula as written: t1 = Ibar / (Pbar / Pbar2), t2 = CPUE x t1, t3 = days (single) x t2.
double catchTerm(double days, double cpue, double ibar, double pbar, double pbar2) {
    const double t1 = ibar / (pbar / pbar2);
    const double t2 = cpue * t1;
    return static_cast<double>(static_cast<float>(days)) * t2;
}

Estimate weekly28(int numBoot) {
    Estimate e;
    e.species = {1, 2};
    e.numBoot = numBoot;
    return e;
}

// A season of twelve strata (two units and species, one gear type, three weeks) and the given replicates:
// a run that can be caught part-way.
seasonbuild::SeasonShape twelveStrata(int replicates) {
    seasonbuild::SeasonShape shape;
    shape.units = 2;
    shape.species = 2;
    shape.gears = 1;
    shape.weeks = 3;
    shape.interviews = 12;
    shape.replicates = replicates;
    return shape;
}

// Another program at work on the survey file while a run goes on: this test program started again in
// one of its child modes (main below), ready once it holds what it holds.
//   write FILE MS:  holds a write lock (BEGIN IMMEDIATE) for MS milliseconds, then commits;
//   read FILE MS:   holds a read (a read transaction that has read a row) for MS milliseconds;
//   saves FILE MS:  saves in a loop without pause for MS milliseconds.
class OtherProgram {
public:
    // `ms`: how long it keeps at its work, unless let go of earlier (letGo()).
    OtherProgram(const QString& mode, const QString& path, int ms) {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--other-program"), mode, path, QString::number(ms)});
        // However long a busy machine takes to start it: it answers, or ends.
        if (!m_process.waitForStarted(-1)) qFatal("the other program did not start");
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(-1)) qFatal("the other program did not answer");
        m_ready = m_process.readLine().trimmed() == "ready";
    }
    ~OtherProgram() { m_process.waitForFinished(-1); }
    bool ready() const { return m_ready; }
    bool running() const { return m_process.state() == QProcess::Running; }
    void kill() {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
    // Ends its hold on the file now (it commits what it holds).
    void letGo() {
        m_process.write("go\n");
        m_process.closeWriteChannel();
    }
    // Waits for the end; answers whether all its work succeeded.
    bool succeeded() {
        m_process.waitForFinished(-1);
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

int otherProgram(const std::string& mode, const char* path, int ms) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
    sqlite3_busy_timeout(db, 2000);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int failures = 0;
    if (mode == "saves") {
        std::printf("ready\n");
        std::fflush(stdout);
        while (std::chrono::steady_clock::now() < until)
            if (sqlite3_exec(db,
                             "BEGIN IMMEDIATE; UPDATE tblUserIDs SET Name = Name WHERE UserID = 1; COMMIT",
                             nullptr, nullptr, nullptr) != SQLITE_OK) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                ++failures;
            }
    } else {
        const bool write = mode == "write";
        if (sqlite3_exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN; SELECT count(*) FROM tblUserIDs", nullptr,
                         nullptr, nullptr) != SQLITE_OK)
            return 3;
        std::printf("ready\n");
        std::fflush(stdout);
        // Held until the time is up or the test lets go, whichever comes first.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        ::poll(&input, 1, int(std::max<qint64>(0, left.count())));
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) ++failures;
    }
    sqlite3_close(db);
    return failures == 0 ? 0 : 4;
}

} // namespace

class TestEstimationRun : public QObject {
    Q_OBJECT

private slots:
    // Every output row of a weighted weekly estimate with two replicates, derived from the rules.
    //
    // Replicate 0, species 1: own samples (override 2: two accepted rows each stand).
    //   Ratio of Means: A {3, 4}, B {2, 4}: H = 6, C = 7. Mean of Ratios: A {3, 1}, B {3, 1}: fewer than
    //   eight points, plain ratios S = 3/3 + 1/1 = 2. Upper bounds 1 and 1: weights 1/2 and 1/2.
    //   CPUE = 0.5 x 7/6 + 0.5 x 2/2; sample size 4; not pooled.
    //   Ibar = (3 + 5 + 10) / 3 = 6 from 3 counts. Flown blocks 10, 11, 14; three survey days:
    //   Pbar = (12 + 6 + 15) / (3 days x 3 blocks) = 33/9, Pbar2 = (20 + 16 + 24) / 3 = 20, 3 site-days.
    // Replicate 0, species 2: one accepted landing row (rate 0.5 over 2 h) is short of the override:
    //   the pooling group (units 1 and 2) gives the same row, pooled. No roving row: the Mean of Ratios
    //   sample is pooled and empty. CPUE = C/H = 0.5/2 (rule 2 gives both weights 0), sample size 1,
    //   pooled. No opening: a review row with the pass's Ibar and Pbar values. The Ibar and Pbar rows
    //   of this pass are the same cell's again: refused as duplicates, silently.
    // Replicate 1 draws, in order (seed -1831): 0.4025, 0.4666 (Ratio of Means: indexes 0, 0), 0.8430,
    //   0.2810 (Mean of Ratios: 1, 0), 0.4185, 0.1903, 0.5701 (Ibar, x 2: 1, 0, 1), 0.2299 (site 0),
    //   0.0383, 0.9931, 0.0542 (days, x 2: 0, 2, 0).
    //   CPUE = 0.5 x (3 + 3)/(2 + 2) + 0.5 x (1/1 + 3/3)/2 = 1.25; Ibar = (5 + 3 + 5)/3;
    //   Pbar = (12 + 15 + 12)/9, Pbar2 = (20 + 24 + 20)/3.
    void weightedWeeklyStratumRowByRow() {
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, QString::fromLatin1(kWeek28Rows) + weekly28(2).sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);

        const double cpue0 = 0.5 * (7.0 / 6.0) + 0.5 * (2.0 / 2.0);
        const double cpue1 = 0.5 * (6.0 / 4.0) + 0.5 * (2.0 / 2.0);
        const double pbar0 = 33.0 / 9.0, pbar2_0 = 60.0 / 3.0;
        const double ibar1 = 13.0 / 3.0, pbar1 = 39.0 / 9.0, pbar2_1 = 64.0 / 3.0;
        QCOMPARE(cpue1, 1.25);
        const double catch0 = catchTerm(3, cpue0, 6, pbar0, pbar2_0);     // 106.36...
        const double catch1 = catchTerm(3, cpue1, ibar1, pbar1, pbar2_1); // 80
        QVERIFY(std::fabs(catch0 - 106.3636) < 0.001);

        QCOMPARE(tableRows(path, "tblOUTPUT_Cpue"),
                 (QStringList{"1|0|2008|28|1|1|1|" + num(cpue0), "1|0|2008|28|1|1|2|0.25",
                              "1|1|2008|28|1|1|1|" + num(cpue1), "1|1|2008|28|1|1|2|0.25"}));
        QCOMPARE(tableRows(path, "tblOUTPUTCpueSE"),
                 (QStringList{"1|2008|28|1|1|1|4|0", "1|2008|28|1|1|2|1|1"}));
        QCOMPARE(tableRows(path, "tblOUTPUT_Ibar"),
                 (QStringList{"1|0|2008|28|1|1|6", "1|1|2008|28|1|1|" + num(ibar1)}));
        QCOMPARE(tableRows(path, "tblOUTPUTIbarSE"), QStringList{"1|2008|28|1|1|3"});
        QCOMPARE(tableRows(path, "tblOUTPUT_Pbar"),
                 (QStringList{"1|0|2008|28|1|1|" + num(pbar0) + "|20",
                              "1|1|2008|28|1|1|" + num(pbar1) + "|" + num(pbar2_1)}));
        QCOMPARE(tableRows(path, "tblOUTPUTPbarSE"), QStringList{"1|2008|28|1|1|3"});
        QCOMPARE(tableRows(path, "tblOUTPUT_CATCH"),
                 (QStringList{"1|0|2008|28|1|1|1|" + QString::number(checked::toInt32(catch0)),
                              "1|1|2008|28|1|1|1|" + QString::number(checked::toInt32(catch1))}));
        QCOMPARE(checked::toInt32(catch0), 106);
        QCOMPARE(checked::toInt32(catch1), 80);
        // Species 2 is reviewed in both replicates; the table keeps the first.
        QCOMPARE(tableRows(path, "tblOUTPUT_SpecialCasesToReview"),
                 QStringList{"1|2008|28|1|1|2|NULL|6|" + num(pbar0) + "|20|0.25"});
        // The summaries of the one bootstrap replicate: no standard error of a single value, which is
        // both percentiles. Species 2 has no stratum with an estimate, so no catch.
        QCOMPARE(tableRows(path, "tblOUTPUT_CatchSummary"), QStringList{"1|2008|28|1|1|1|1|NULL|80|80"});
        QCOMPARE(tableRows(path, "tblOUTPUT_CpueSummary"),
                 (QStringList{"1|2008|28|1|1|1|1|NULL|1.25|1.25", "1|2008|28|1|1|2|1|NULL|0.25|0.25"}));
        QCOMPARE(tableRows(path, "tblOUTPUT_CatchTotals"),
                 (QStringList{"1|1|106|1|0|1|0|NULL|80|80", "1|2|NULL|0|1|0|0|NULL|NULL|NULL"}));

        // Texts and progress: two strata and two replicates make 4 estimates.
        QCOMPARE(host.progressMaximum, 4);
        QCOMPARE(host.progressValues, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(host.statusTexts, (QStringList{"Performing 4 independent catch estimates...",
                                                "3 independent catch estimates remaining...",
                                                "2 independent catch estimates remaining...",
                                                "Bootstrapping: 1 bootstrap computations remaining...",
                                                "Bootstrapping: 0 bootstrap computations remaining...",
                                                "Catch statistics successfully generated!"}));
        QCOMPARE(host.prompts(), (QStringList{"Estimates complete!  1 stratum has no estimate: see the table "
                                              "tblOUTPUT_SpecialCasesToReview for what it lacked. The catch "
                                              "totals of the species leave it out.",
                                              "Would you like Vostra to compact the database?"}));
        QCOMPARE(host.boxes[0].title, QStringLiteral("Vostra"));
        QCOMPARE(host.boxes[0].style, 64);
        QCOMPARE(host.boxes[1].style, 292);
        QCOMPARE(host.compactions, 0);
        // The windows paint after each step of each estimate (the start's read lets them paint too,
        // when it takes long enough).
        QVERIFY2(host.yields >= 3 * 4, qPrintable(QString::number(host.yields)));
        QCOMPARE(host.hidden, 1);
        QCOMPARE(host.blockedCalls, 1);
        QVERIFY(!host.blocked && !host.hourglass && !host.progressVisible);
        QVERIFY(host.logs.isEmpty());
    }

    // Yes to the compaction question compacts; the status says so first.
    void compactionOnYes() {
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, QString::fromLatin1(kWeek28Rows) + weekly28(1).sql());
        RecordingHost host;
        host.compactAnswer = 6;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);
        QCOMPARE(host.compactions, 1);
        QCOMPARE(host.statusTexts.last(), QStringLiteral("Compacting database.  Please wait..."));
    }

    // Eight roving interviews whose fitted saturation curve is not flat: every ratio is corrected.
    // No landing interview (H = 0): CPUE = S / 8. No flight, no survey, no opening: Ibar Null (its rows
    // hold Null), no Pbar row, and the stratum is reviewed.
    void saturationCorrectedStratum() {
        testsupport::Sandbox box;
        const char* rows = R"(
INSERT INTO ci VALUES
  (2, 2, 1, '2008-07-08 01:00:00', '2008-07-08 09:00:00', 2, 6, 1, 28),
  (2, 2, 1, '2008-07-08 02:00:00', '2008-07-08 08:00:00', 2, 6, 1, 28),
  (2, 2, 1, '2008-07-08 03:00:00', '2008-07-08 07:00:00', 2, 4, 1, 28),
  (2, 2, 1, '2008-07-08 04:00:00', '2008-07-08 10:30:00', 2, 25, 4, 28),
  (2, 2, 1, '2008-07-08 05:00:00', '2008-07-08 09:00:00', 2, 19, 4, 28),
  (2, 2, 1, '2008-07-08 06:00:00', '2008-07-08 10:30:00', 2, 13, 2, 28),
  (2, 2, 1, '2008-07-08 07:00:00', '2008-07-08 13:30:00', 2, 5, 1, 28),
  (2, 2, 1, '2008-07-08 08:00:00', '2008-07-08 15:00:00', 2, 31, 4, 28);
)";
        Estimate e;
        e.id = 3;
        e.units = {2};
        e.gear = {2};
        const QString path = runtest::makeSurvey(box, QString::fromLatin1(rows) + e.sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 3, host), RunOutcome::Completed);

        CpueSample s;
        s.A = {6, 6, 4, 6.25f, 4.75f, 6.5f, 5, 7.75f};
        s.B = {8, 6, 4, 6.5, 4, 4.5, 6.5, 7};
        RandomStreams streams;
        const MRatiosOutcome fit = MRatiosSum(0, s, streams);
        QCOMPARE(fit.path, MRatiosPath::Corrected);
        double corrected = 0.0, plain = 0.0;
        for (std::size_t i = 0; i < s.A.size(); ++i) {
            corrected += (1.0 + checked::strictExp(-(fit.lambda * s.B[i]) / fit.c)) * s.A[i] / (2.0 * s.B[i]);
            plain += s.A[i] / s.B[i];
        }
        QCOMPARE_EQ(fit.sum, corrected);
        QVERIFY(std::fabs(corrected - plain) > 0.01);

        QCOMPARE(tableRows(path, "tblOUTPUT_Cpue"), QStringList{"3|0|2008|28|2|2|1|" + num(corrected / 8)});
        // The Ratio of Means type pooled (and found nothing) - the stratum counts as pooled.
        QCOMPARE(tableRows(path, "tblOUTPUTCpueSE"), QStringList{"3|2008|28|2|2|1|8|1"});
        QCOMPARE(tableRows(path, "tblOUTPUT_Ibar"), QStringList{"3|0|2008|28|2|2|NULL"});
        QCOMPARE(tableRows(path, "tblOUTPUTIbarSE"), QStringList{"3|2008|28|2|2|NULL"});
        QVERIFY(tableRows(path, "tblOUTPUT_Pbar").isEmpty());
        QVERIFY(tableRows(path, "tblOUTPUTPbarSE").isEmpty());
        QVERIFY(tableRows(path, "tblOUTPUT_CATCH").isEmpty());
        QCOMPARE(tableRows(path, "tblOUTPUT_SpecialCasesToReview"),
                 QStringList{"3|2008|28|2|2|1|NULL|NULL|NULL|NULL|" + num(corrected / 8)});
    }

    // An empty list of interest stops the run before anything: no progress, nothing written.
    void emptyListOfInterest() {
        testsupport::Sandbox box;
        Estimate e = weekly28(2);
        e.gear = {};
        const QString path = runtest::makeSurvey(box, QString::fromLatin1(kWeek28Rows) + e.sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::NotStarted);
        QCOMPARE(host.prompts(),
                 QStringList{
                     "There were either no management areas, species, or gear selected for this scenario.  "
                     "Estimation cancelled.  Please modify the scenario accordingly."});
        QCOMPARE(host.boxes[0].title, QStringLiteral("Dimensioning error"));
        QCOMPARE(host.boxes[0].style, 48);
        QCOMPARE(host.hidden, 0);
        QCOMPARE(host.progressMaximum, -1);
        QVERIFY(host.statusTexts.isEmpty());
        for (const QString& t : runtest::outputTables())
            QVERIFY(tableRows(path, t).isEmpty());
    }

    // An end a week or more before the start.
    void periodEndingBeforeItStarts() {
        testsupport::Sandbox box;
        Estimate e = weekly28(2);
        e.start = QStringLiteral("2008-07-13 00:00:00");
        e.end = QStringLiteral("2008-07-06 00:00:00");
        const QString path = runtest::makeSurvey(box, QString::fromLatin1(kWeek28Rows) + e.sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::NotStarted);
        QCOMPARE(host.prompts(),
                 QStringList{"DateDiff returned < 0 for weeks of interest range check in sub Initialize!"});
        QCOMPARE(host.boxes[0].style, 0);
        QCOMPARE(host.boxes[0].title, QStringLiteral("Vostra"));
        QCOMPARE(host.hidden, 0);
    }

    // A telephone interview: its contact method has no estimator in the scenario. The gathering's
    // error path names the mode and the scenario, the stratum's steps still run on what was gathered,
    // and the run halts before the next stratum.
    void missingEstimatorHalts() {
        testsupport::Sandbox box;
        const QString rows =
            QString::fromLatin1(kWeek28Rows) +
            "INSERT INTO ci VALUES (1, 1, 1, '2008-07-11 08:00:00', '2008-07-11 12:00:00', 5, 7, 1, 28);\n";
        const QString path = runtest::makeSurvey(box, rows + weekly28(2).sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Halted);
        const QString description = QStringLiteral("No CPUE estimator is defined for the contact method "
                                                   "(observation mode 5 (Telephone interview)) in the "
                                                   "contact method estimator scenario 1 (Standard)");
        QCOMPARE(host.logs, QStringList{"Vostra Application Error::MAINCODE::subWMWeekly.  Error: " +
                                        description + ".  Error Source: sqryCpueEstimatorLookup."});
        QCOMPARE(
            host.prompts(),
            (QStringList{"An error occurred in the Cpue procedure: 'subWMWeekly'. Error number = 3021, Error "
                         "Description: " +
                             description + "  Check the scenario definition.",
                         QString::fromLatin1(texts::kHaltPrompt)}));
        QCOMPARE(host.boxes[0].title, QStringLiteral("Unexpected Error"));
        QCOMPARE(host.boxes[0].style, 16);
        QCOMPARE(host.boxes[1].title, QStringLiteral("Scenario or Data Error!"));
        QCOMPARE(host.boxes[1].style, 16);
        // The first stratum was written in full (the walk stopped at the telephone interview, after the
        // two landing interviews); the second never ran.
        QCOMPARE(tableRows(path, "tblOUTPUT_Cpue").size(), 1);
        QCOMPARE(tableRows(path, "tblOUTPUT_CATCH").size(), 1);
        QCOMPARE(tableRows(path, "tblOUTPUT_SpecialCasesToReview").size(), 0);
        QVERIFY(!host.blocked && !host.hourglass && !host.progressVisible);
        QCOMPARE(host.statusTexts.last(), QStringLiteral("3 independent catch estimates remaining..."));
    }

    // Two mended faults at once. The second stratum's Ibar step fails (a count beyond the 16-bit range):
    // its pass starts with Null point values, so it is reviewed instead of taking the first stratum's
    // Ibar into a catch; and since it is the last period of the last replicate, the run ends in the halt
    // message, not in "Estimates complete!".
    void failedStepReviewsItsStratumAndHalts() {
        testsupport::Sandbox box;
        const QString rows = QString::fromLatin1(kWeek28Rows) + R"(
INSERT INTO ci SELECT mu, 2, species, start, finish, mode, catch, units, week FROM ci WHERE gear = 1;
INSERT INTO gc VALUES (1, '2008-07-08 10:30:00', 2, 3, 40000, 28);
INSERT INTO ep SELECT site, start, 2, block, count, week FROM ep WHERE gear = 1;
INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, Week,
    NumberDaysOpen) VALUES ('2008-07-08 08:00:00', '2008-07-10 20:00:00', 1, 2, 1, 2008, 28, 3);
)";
        Estimate e;
        e.gear = {1, 2};
        e.numBoot = 1;
        const QString path = runtest::makeSurvey(box, rows + e.sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Halted);
        QCOMPARE(host.prompts().size(), 2);
        QVERIFY(host.prompts()[0].startsWith(
            "An error occurred in the main Ibar procedure: 'subIbar'. Error number = 6,"));
        QCOMPARE(host.prompts()[1], QString::fromLatin1(texts::kHaltPrompt));
        // Gear 1: a catch. Gear 2: no Ibar row, and a review row with Ibar (and so Pbar) Null.
        QCOMPARE(tableRows(path, "tblOUTPUT_CATCH").size(), 1);
        QCOMPARE(tableRows(path, "tblOUTPUT_Ibar"), QStringList{"1|0|2008|28|1|1|6"});
        const QStringList review = tableRows(path, "tblOUTPUT_SpecialCasesToReview");
        QCOMPARE(review.size(), 1);
        QVERIFY(review[0].startsWith("1|2008|28|1|2|1|3|NULL|NULL|NULL|"));
    }

    // A stored replicate count below 1 runs the point estimate once and completes.
    void replicateCountBelowOneRunsOnce() {
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, QString::fromLatin1(kWeek28Rows) + weekly28(0).sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);
        QCOMPARE(host.progressMaximum, 2);
        QCOMPARE(tableRows(path, "tblOUTPUT_Cpue").size(), 2);
        QCOMPARE(host.prompts().first(), texts::completionText({1, 1}));
        // A point estimate has no bootstrap replicates to spread over, nor any to leave out.
        QCOMPARE(tableRows(path, "tblOUTPUT_CatchTotals"),
                 (QStringList{"1|1|106|1|0|0|0|NULL|NULL|NULL", "1|2|NULL|0|1|0|0|NULL|NULL|NULL"}));
    }

    // Every row of the dispatch table runs to the end with its own gathering. Unit 1 pools units 1
    // and 2. Besides the week-28 interviews above (species 1: landing A {3, 4} over B {2, 4} h, roving
    // A {3, 1} over B {3, 1} h, two short trips), unit 1 has a landing trip of week 29 (50 fish in one
    // net over 4 h, on 14 July) and one on 20 July at 10:00 (after the whole period's end, midnight of
    // 20 July); unit 2 has a landing trip (5 / 1 over 1 h) and a roving one (8 / 2 over 2 h) in week 28.
    // Weekly definitions cover week 28, the others 13 to 20 July (first week 28); override 2.
    //   Own samples: week RoM {3, 4} (upper bound 1 >= 1: stands), MoR {3, 1} (stands); whole period
    //   RoM {3, 4, 50} over {2, 4, 4} h, MoR {3, 1}.
    //   Pooled samples: week RoM {3, 4, 5} over {2, 4, 1}, MoR {3, 1, 4} over {3, 1, 2}; whole period
    //   RoM {3, 4, 50, 5} over {2, 4, 4, 1}, MoR the same as the week's.
    // Mean of Ratios below eight points: S = sum of A / B. Weighted: weights from the upper bounds.
    // Hierarchical: below ten elements the larger sample, a tie to the type not preferred.
    void everyDispatchRowRunsToTheEnd_data() {
        QTest::addColumn<int>("approach");
        QTest::addColumn<bool>("overrideNull");
        QTest::addColumn<bool>("weekly");
        QTest::addColumn<bool>("preferRatioOfMeans");
        QTest::addColumn<QString>("member");
        QTest::addColumn<double>("cpue");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("pooled");
        const double half = static_cast<double>(0.5f);
        QTest::newRow("HM own-first weekly RoM")
            << 1 << false << true << true << "subHMPreferRatioMWeekly" << 2.0 / 2.0 << 2 << 0;
        QTest::newRow("HM own-first weekly MoR")
            << 1 << false << true << false << "subHMPreferMRatiosWeekly" << 7.0 / 6.0 << 2 << 0;
        QTest::newRow("HM own-first whole RoM")
            << 1 << false << false << true << "subHMPreferRatioMAggregate" << 57.0 / 10.0 << 3 << 0;
        QTest::newRow("HM own-first whole MoR")
            << 1 << false << false << false << "subHMPreferMRatiosAggregate" << 57.0 / 10.0 << 3 << 0;
        QTest::newRow("HM pooled weekly RoM")
            << 1 << true << true << true << "subHMPreferRatioMWeeklyPoolOnly" << 4.0 / 3.0 << 3 << 1;
        QTest::newRow("HM pooled weekly MoR")
            << 1 << true << true << false << "subHMPreferMRatiosWeeklyPoolOnly" << 12.0 / 7.0 << 3 << 1;
        QTest::newRow("HM pooled whole RoM")
            << 1 << true << false << true << "subHMPreferRatioMAggregatePooled" << 62.0 / 11.0 << 4 << 1;
        QTest::newRow("HM pooled whole MoR")
            << 1 << true << false << false << "subHMPreferMRatiosAggregatePooled" << 62.0 / 11.0 << 4 << 1;
        QTest::newRow("WM own-first weekly") << 2 << false << true << true << "subWMWeekly"
                                             << half * (7.0 / 6.0) + half * (2.0 / 2.0) << 4 << 0;
        QTest::newRow("WM own-first whole")
            << 2 << false << false << false << "subWMAggregate"
            << static_cast<double>(static_cast<float>(2.0 / 3.0)) * (57.0 / 10.0) +
                   static_cast<double>(static_cast<float>(1.0 / 3.0)) * (2.0 / 2.0)
            << 5 << 0;
        QTest::newRow("WM pooled weekly") << 3 << true << true << false << "subWMWeeklyPoolOnly"
                                          << half * (12.0 / 7.0) + half * (4.0 / 3.0) << 6 << 1;
        QTest::newRow("WM pooled whole")
            << 2 << true << false << true << "subWMAggregatePooled"
            << static_cast<double>(0.6f) * (62.0 / 11.0) + static_cast<double>(0.4f) * (4.0 / 3.0) << 7 << 1;
    }
    void everyDispatchRowRunsToTheEnd() {
        QFETCH(int, approach);
        QFETCH(bool, overrideNull);
        QFETCH(bool, weekly);
        QFETCH(bool, preferRatioOfMeans);
        QFETCH(QString, member);
        QFETCH(double, cpue);
        QFETCH(int, size);
        QFETCH(int, pooled);
        QCOMPARE(
            QString::fromLatin1(
                vostra::cpue::gatheringVariantFor(approach, overrideNull, weekly, preferRatioOfMeans).name),
            member);
        testsupport::Sandbox box;
        const QString rows = QString::fromLatin1(kWeek28Rows) + R"(
INSERT INTO ci VALUES
  (2, 1, 1, '2008-07-09 08:00:00', '2008-07-09 09:00:00', 1, 5, 1, 28),
  (2, 1, 1, '2008-07-09 10:00:00', '2008-07-09 12:00:00', 2, 8, 2, 28),
  (1, 1, 1, '2008-07-20 10:00:00', '2008-07-20 12:00:00', 1, 100, 1, 29);
)";
        Estimate e;
        e.approach = approach;
        e.override = overrideNull ? QStringLiteral("NULL") : QStringLiteral("2");
        e.weekly = weekly;
        e.preferRatioOfMeans = preferRatioOfMeans;
        if (!weekly) e.end = QStringLiteral("2008-07-20 00:00:00");
        e.numBoot = 3;
        const QString path = runtest::makeSurvey(box, rows + e.sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);
        QCOMPARE(host.prompts(),
                 (QStringList{"Estimates complete!", "Would you like Vostra to compact the database?"}));
        QVERIFY(host.logs.isEmpty());
        const QStringList cpueRows = tableRows(path, "tblOUTPUT_Cpue");
        QCOMPARE(cpueRows.size(), 3);
        // A whole-period row carries the week -9999.
        const QString week = weekly ? QStringLiteral("28") : QStringLiteral("-9999");
        QCOMPARE(cpueRows[0], "1|0|2008|" + week + "|1|1|1|" + num(cpue));
        QCOMPARE(tableRows(path, "tblOUTPUTCpueSE"),
                 QStringList{QStringLiteral("1|2008|%1|1|1|1|%2|%3").arg(week).arg(size).arg(pooled)});
        QCOMPARE(tableRows(path, "tblOUTPUT_CATCH").size(), 3);
    }

    // A management unit without a pooling group under the CPUE aggregation scenario: every stratum
    // whose gathering needs the group shows the message once (unit 3's one landing interview in each
    // species and gear is short of override 3), in the point estimate only, and the run goes on to its
    // end. Every member of the family behaves so.
    void noPoolingGroupMessageEveryStratum_data() {
        QTest::addColumn<int>("variant");
        for (int i = 0; i < vostra::cpue::kGatheringVariantCount; ++i)
            QTest::newRow(vostra::cpue::gatheringVariants()[i].name) << i;
    }
    void noPoolingGroupMessageEveryStratum() {
        QFETCH(int, variant);
        const vostra::cpue::GatheringVariant& v = vostra::cpue::gatheringVariants()[variant];
        testsupport::Sandbox box;
        const QString rows = R"(
INSERT INTO ci VALUES
  (3, 1, 1, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 6, 2, 28),
  (3, 1, 2, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 4, 2, 28),
  (3, 2, 1, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 2, 2, 28),
  (3, 2, 2, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 8, 2, 28);
INSERT INTO tblPbarScenarioDefinitions VALUES (1, 3, 1);
)";
        Estimate e;
        e.approach = v.hierarchical ? 1 : 2;
        e.override = v.pooledOnly ? QStringLiteral("NULL") : QStringLiteral("3");
        e.weekly = !v.wholePeriod;
        e.preferRatioOfMeans = v.preferredType == 0;
        e.units = {3};
        e.species = {1, 2};
        e.gear = {1, 2};
        e.numBoot = 2;
        const QString path = runtest::makeSurvey(box, rows + e.sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);
        const QString message =
            QStringLiteral("There are no management units selected under the current scenario for management "
                           "unit 3.  Modify scenario accordingly if you desire estimates for this Management "
                           "unit.");
        QCOMPARE(host.prompts(),
                 (QStringList{message, message, message, message, texts::completionText({4, 4}),
                              "Would you like Vostra to compact the database?"}));
        QCOMPARE(host.boxes[0].title, QStringLiteral("Vostra"));
        QCOMPARE(host.boxes[0].style, 0);
        QVERIFY(host.logs.isEmpty());
        // Every stratum of the point estimate has its CPUE row.
        QCOMPARE(
            tableRows(path, "tblOUTPUT_Cpue").filter(QRegularExpression(QStringLiteral("^1\\|0\\|"))).size(),
            4);
    }

    // The Ibar scenario without observation modes: the Ibar step's message and the Pbar step's (twice:
    // its dimensioning and its gathering), then the halt.
    void scenarioWithoutObservationModes() {
        testsupport::Sandbox box;
        Estimate e = weekly28(1);
        e.ibarScenario = 2;
        const QString path = runtest::makeSurvey(box, QString::fromLatin1(kWeek28Rows) + e.sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Halted);
        const QString modes = QString::fromLatin1(texts::kNoObservationModes);
        QCOMPARE(host.prompts(), (QStringList{modes, modes, modes, QString::fromLatin1(texts::kHaltPrompt)}));
        // No Ibar row; the Pbar cell never sized writes a zero-count result, so no Pbar row either.
        QVERIFY(tableRows(path, "tblOUTPUT_Ibar").isEmpty());
        QVERIFY(tableRows(path, "tblOUTPUT_Pbar").isEmpty());
        QCOMPARE(tableRows(path, "tblOUTPUT_SpecialCasesToReview").size(), 1);
    }

    // A survey begun on Sunday afternoon, 31 December 2006, is stored in week 1: the next year's.
    void newYearsEveSurveyBelongsToTheNextYear() {
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, R"(
INSERT INTO ep VALUES (1, '2006-12-31 15:00:00', 1, 16, 7, 1), (1, '2006-01-01 06:00:00', 1, 16, 2, 1),
  (1, '2007-01-03 06:00:00', 1, 16, 4, 1);
)");
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        SurveySnapshot survey;
        survey.load(db, {1}, {1});
        SurveyPeriod week1;
        week1.week = {1, 2007};
        QStringList starts;
        for (const auto& h : survey.hourCounts(1, 16, 1, week1))
            starts << QString::fromLatin1(h.surveyStartDate);
        QCOMPARE(starts, (QStringList{"2006-12-31 15:00:00", "2007-01-03 06:00:00"}));
        week1.week = {1, 2006};
        starts.clear();
        for (const auto& h : survey.hourCounts(1, 16, 1, week1))
            starts << QString::fromLatin1(h.surveyStartDate);
        QCOMPARE(starts, QStringList{"2006-01-01 06:00:00"});
    }

    // The rows a run's start reads for its periods answer every question of those periods as every row
    // does: catch interviews, flights, 24-hour surveys and openings stored at the turn of a year, with
    // a time zone, at hour 24, as a day number, a blob, a time alone, "now" and texts that read as no
    // date, in weeks that agree with the date or not, stored as numbers, reals or texts.
    void theRowsOfThePeriodsAskedAnswerAsEveryRow_data() {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QList<int>>("weeks"); // week, year, week, year ...
        QTest::addColumn<QString>("dateEnd");
        QTest::newRow("weekly, at the turn of 2008") << false << QList<int>{52, 2008, 1, 2009, 2, 2009} << "";
        QTest::newRow("weekly, the last weeks of 2008") << false << QList<int>{51, 2008, 52, 2008} << "";
        QTest::newRow("weekly, the first weeks of 2009") << false << QList<int>{1, 2009, 2, 2009} << "";
        QTest::newRow("weekly, at the turn of 1999") << false << QList<int>{52, 1999, 1, 2000} << "";
        QTest::newRow("whole period into 2009") << true << QList<int>{27, 2008} << "2009-01-11 00:00:00";
        QTest::newRow("whole period into 2000") << true << QList<int>{50, 1999} << "2000-01-09 00:00:00";
    }
    void theRowsOfThePeriodsAskedAnswerAsEveryRow() {
        QFETCH(bool, whole);
        QFETCH(QList<int>, weeks);
        QFETCH(QString, dateEnd);
        const QStringList dates{"'2008-12-28 15:00:00'",
                                "'2008-12-29 10:00:00'",
                                "'2008-12-31 23:00:00'",
                                "'2008-12-31 23:30:00-05:00'",
                                "'2009-01-01 01:00:00+05:00'",
                                "'2008-12-31 24:00:00'",
                                "2454832.5",
                                "2454466.75",
                                "'2009-01-02T08:00:00'",
                                "'2009-01-02 08:00:00.250'",
                                "'now'",
                                "x'323030392d30312d30322031303a30303a3030'",
                                "'12:30'",
                                "'00:30+14:00'",
                                "'23:00-05:00'",
                                "'1999-12-20 10:00:00'",
                                "'1999-12-31 20:00:00-06:00'",
                                "'2000-01-05 10:00:00'",
                                "' 2009-01-02 08:00:00'",
                                "'2009-1-2 08:00'",
                                "'2007-12-31 12:00:00'",
                                "'2010-01-01 00:00:00'",
                                "'2008-07-08 08:00:00'",
                                "'2009-01-11 00:00:00'",
                                "'2009-01-11 10:00:00'",
                                "'2009-01-10 23:00:00'",
                                "'/2009'",
                                "'-2009-01-02'",
                                "'2000-01-09 00:00:00'",
                                "'1999-12-13 06:00:00'"};
        const QStringList storedWeeks{"1",  "2",   "27",  "28",    "50",   "52",
                                      "53", "1.0", "'1'", "'one'", "NULL", "52.5"};
        const QStringList years{"2008", "2009", "1999", "2000", "2008.0", "'2009'", "'x'", "NULL", "2010"};
        QString rows;
        int n = 0;
        for (const QString& date : dates)
            for (int w = 0; w < storedWeeks.size(); ++w, ++n) {
                const QString& week = storedWeeks[w];
                rows += QStringLiteral("INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, "
                                       "InterviewDate, FishingStartTime, "
                                       "FishingEndTime, PrimaryObserverID, SpeciesID, Week, "
                                       "ObservationModeID, Catch, FishReleased, "
                                       "UnitsOfGear, NumberWithClips) VALUES (%1, 1, 'i%2', %3, '2009-01-02 "
                                       "12:00:00', 1, 1, %4, "
                                       "%5, %2, 0, 1, 0);\n")
                            .arg(1 + n % 2)
                            .arg(n)
                            .arg(date, week)
                            .arg(1 + n % 2);
                rows += QStringLiteral(
                            "INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, "
                            "GearTypeID, GearActivityID, GearCount, ObservationModeID, Week) VALUES (%1, %2, "
                            "%3, 1, 1, %4, 3, %5);\n")
                            .arg(1 + n % 2)
                            .arg(date)
                            .arg(w + 1)
                            .arg(n)
                            .arg(week);
                rows +=
                    QStringLiteral(
                        "INSERT INTO tblEffortProfiles (AccessSiteID, SurveyStartDate, PrimaryObserverID, "
                        "GearTypeID, GearActivityID, TimeBlockID, ObserverGearCount, Week, "
                        "ObservationModeID) VALUES (1, %1, %2, 1, 1, %3, %4, %5, 6);\n")
                        .arg(date)
                        .arg(w + 1)
                        .arg(n % 26 - 1)
                        .arg(n)
                        .arg(week);
                const QString opening = QStringLiteral("2008-01-01 00:%1:%2")
                                            .arg(n / 60, 2, 10, QLatin1Char('0'))
                                            .arg(n % 60, 2, 10, QLatin1Char('0'));
                rows += QStringLiteral(
                            "INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, "
                            "GearTypeID, SpeciesID, Year, Week, NumberDaysOpen) VALUES ('%1', '%1', 1, 1, "
                            "1, %2, %3, %4);\n")
                            .arg(opening, years[n % years.size()], week)
                            .arg(n);
            }
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, QString());
        // Stored outside the database layer: no episode, flight or survey day behind the rows.
        testsupport::runScriptOn(path, "BEGIN;\n" + rows + "COMMIT;");
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);

        vostra::cpue::AskedPeriods asked;
        asked.wholePeriod = whole;
        for (int i = 0; i + 1 < weeks.size(); i += 2)
            asked.weeks.push_back({std::int16_t(weeks[i]), std::int16_t(weeks[i + 1])});
        const QDate end = QDate::fromString(dateEnd.left(10), Qt::ISODate);
        asked.dateEnd = dateEnd.toLatin1();
        asked.dateEndYear = end.year();
        asked.dateEndWeek = whole ? MInterface::StatisticalWeek(end) : 0;

        const std::vector<std::int32_t> gear{1}, species{1};
        vostra::cpue::SnapshotInterviewSource everyInterview(db, gear, species);
        SurveySnapshot everyRow;
        everyRow.load(db, gear, species);
        vostra::cpue::SnapshotInterviewSource interviews(db, asked);
        dao::SharedRead::readAtOnce(db, interviews.rowQuery(gear, species));
        SurveySnapshot survey;
        for (const dao::SharedRead::Query& q : survey.rowQueries(gear, species, asked))
            dao::SharedRead::readAtOnce(db, q);
        interviews.finishRows();
        survey.finishRows();
        QVERIFY(interviews.rowCount() < everyInterview.rowCount());

        const auto text = [](const TaggedValue& v) {
            return v.isNull() ? QStringLiteral("Null") : num(v.toDouble());
        };
        const std::vector<TaggedValue> modes{TaggedValue(3)};
        int answers = 0;
        for (const WeekYear& week : asked.weeks) {
            vostra::cpue::GatheringPeriod g;
            g.wholePeriod = whole;
            g.week = week;
            g.dateEnd = asked.dateEnd;
            SurveyPeriod p;
            p.wholePeriod = whole;
            p.week = week;
            p.dateEnd = asked.dateEnd;
            p.dateEndMidnight = asked.dateEnd.left(10) + " 00:00:00";
            p.dateEndYear = asked.dateEndYear;
            p.dateEndWeek = asked.dateEndWeek;
            for (const std::vector<std::int32_t>& units : {std::vector<std::int32_t>{1}, {2}, {1, 2}}) {
                QStringList expected, actual;
                for (const auto& r : everyInterview.interviews(units, 1, 1, g))
                    expected << text(r.catchCount) + '/' + text(r.tripHours) + '/' +
                                    text(r.observationModeId);
                for (const auto& r : interviews.interviews(units, 1, 1, g))
                    actual << text(r.catchCount) + '/' + text(r.tripHours) + '/' + text(r.observationModeId);
                QCOMPARE(actual, expected);
                answers += int(expected.size());
            }
            for (int unit = 1; unit <= 2; ++unit) {
                QStringList expected, actual;
                for (const TaggedValue& v : everyRow.ibarGearCounts(modes, unit, 1, p))
                    expected << text(v);
                for (const TaggedValue& v : survey.ibarGearCounts(modes, unit, 1, p))
                    actual << text(v);
                QCOMPARE(actual, expected);
                QCOMPARE(survey.hoursFlown(modes, unit, 1, p), everyRow.hoursFlown(modes, unit, 1, p));
                answers += int(expected.size());
            }
            for (int block = -1; block <= 25; ++block) {
                QStringList expected, actual;
                for (const auto& h : everyRow.hourCounts(1, block, 1, p))
                    expected << text(h.count) + '@' + QString::fromLatin1(h.surveyStartDate) + '=' +
                                    text(everyRow.dailyTotal(1, 1, h.surveyStartDate, p));
                for (const auto& h : survey.hourCounts(1, block, 1, p))
                    actual << text(h.count) + '@' + QString::fromLatin1(h.surveyStartDate) + '=' +
                                  text(survey.dailyTotal(1, 1, h.surveyStartDate, p));
                QCOMPARE(actual, expected);
                answers += int(expected.size());
            }
            QCOMPARE(text(survey.daysOpen(1, 1, 1, p)), text(everyRow.daysOpen(1, 1, 1, p)));
        }
        QVERIFY2(answers > 20, qPrintable(QString::number(answers)));
    }

    // The flights of week 28 with a late one (23:45, hour block 24, for which the surveys hold no
    // count) and a second count at 10:30, keyed in time order in one file and the other way round in
    // another: every output table of the point estimate is the same. In a bootstrap run the Pbar and
    // CPUE replicates are the same too (the Ibar replicates draw their counts by position, in the
    // order the flights were keyed).
    void flightsInAnyKeyedOrderGiveTheSameOutput_data() {
        QTest::addColumn<bool>("weekly");
        QTest::addColumn<int>("numBoot");
        QTest::newRow("weekly") << true << -1;
        QTest::newRow("whole period") << false << -1;
        QTest::newRow("weekly, bootstrap") << true << 25;
        QTest::newRow("whole period, bootstrap") << false << 25;
    }
    void flightsInAnyKeyedOrderGiveTheSameOutput() {
        QFETCH(bool, weekly);
        QFETCH(int, numBoot);
        const QStringList flights{
            "(1, '2008-07-08 10:30:00', 1, 3, 3, 28)", "(1, '2008-07-08 23:45:00', 1, 3, 7, 28)",
            "(1, '2008-07-09 10:31:00', 1, 3, 5, 28)", "(1, '2008-07-10 10:30:00', 1, 3, 1, 28)",
            "(1, '2008-07-10 14:00:00', 1, 3, 10, 28)"};
        QStringList keyed = flights;
        std::reverse(keyed.begin(), keyed.end());
        QString rows = QString::fromLatin1(kWeek28Rows);
        rows.replace(QRegularExpression("INSERT INTO gc VALUES[^;]*;"), QString());
        Estimate e = weekly28(numBoot);
        e.weekly = weekly;
        testsupport::Sandbox box;
        QStringList paths;
        for (const QStringList& order : {flights, keyed}) {
            paths << runtest::makeSurvey(box, rows + "INSERT INTO gc VALUES " + order.join(", ") + ";\n" +
                                                  e.sql());
            RecordingHost host;
            QCOMPARE(runtest::runEstimate(paths.last(), 1, host), RunOutcome::Completed);
        }
        for (const QString& table : runtest::outputTables())
            if (numBoot < 0 || (table != "tblOUTPUT_Ibar" && table != "tblOUTPUT_CATCH" &&
                                table != "tblOUTPUT_CatchSummary" && table != "tblOUTPUT_CatchTotals"))
                QCOMPARE(tableRows(paths[1], table), tableRows(paths[0], table));
        QVERIFY(!tableRows(paths[0], "tblOUTPUT_CATCH").isEmpty());
    }

    // Over the whole period a survey is found by its stored start, also when that carries seconds
    // (data stored by other means than the window): the same surveys stored on the minute and a few
    // seconds past it give the same Pbar.
    void wholePeriodSurveyStartWithSeconds() {
        Estimate e = weekly28(5);
        e.weekly = false;
        testsupport::Sandbox box;
        QStringList paths;
        for (const char* seconds : {"00", "30"}) {
            QString rows = QString::fromLatin1(kWeek28Rows);
            rows.replace(QStringLiteral("06:00:00"), QStringLiteral("06:00:") + QLatin1String(seconds));
            paths << runtest::makeSurvey(box, rows + e.sql());
            RecordingHost host;
            QCOMPARE(runtest::runEstimate(paths.last(), 1, host), RunOutcome::Completed);
        }
        QCOMPARE(tableRows(paths[0], "tblOUTPUTPbarSE"), QStringList{"1|2008|-9999|1|1|3"});
        for (const QString& table : runtest::outputTables())
            QCOMPARE(tableRows(paths[1], table), tableRows(paths[0], table));
    }

    // Another program holds the file for a few seconds while the run writes: its write lock, a long
    // read (which keeps the run from committing) or saves in a tight loop. The run waits for it and
    // finishes with the output of an undisturbed run; the other program's work succeeds too.
    void otherProgramsLocksAreWaitedFor_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("write lock") << "write";
        QTest::newRow("long read") << "read";
        QTest::newRow("saves in a loop") << "saves";
    }
    void otherProgramsLocksAreWaitedFor() {
        QFETCH(QString, mode);
        testsupport::Sandbox box;
        const QString rows = QString::fromLatin1(kWeek28Rows) + weekly28(20).sql();
        const QString alone = runtest::makeSurvey(box, rows), shared = runtest::makeSurvey(box, rows);
        RecordingHost aloneHost;
        QCOMPARE(runtest::runEstimate(alone, 1, aloneHost), RunOutcome::Completed);

        OtherProgram other(mode, shared, 3000);
        QVERIFY(other.ready());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(shared, 1, host), RunOutcome::Completed);
        QVERIFY(other.succeeded());
        QVERIFY(host.logs.isEmpty());
        for (const QString& table : runtest::outputTables())
            QCOMPARE(tableRows(shared, table), tableRows(alone, table));
    }

    // A colleague locks the whole file just as one of the run's reads outside its start's read begins
    // (whether the estimate has output, its definition, its bootstrap option), and holds it a little
    // longer than a save waits: the run waits for a pause, told, and completes; a lock is never a
    // fault of the scenario. Asked whether to wait on, Cancel stops the run, which stores nothing.
    void aLockAtTheRunsReadsIsWaitedForTold_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("whether it has output") << "SELECT EXISTS (SELECT 1 FROM tblOUTPUT_Cpue" << false;
        QTest::newRow("its definition") << "SELECT EstimateID, DateStart" << false;
        QTest::newRow("its bootstrap option") << "SELECT NumBoot FROM" << false;
        QTest::newRow("its definition, cancelled") << "SELECT EstimateID, DateStart" << true;
    }
    void aLockAtTheRunsReadsIsWaitedForTold() {
        QFETCH(QString, read);
        QFETCH(bool, cancel);
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, QString::fromLatin1(kWeek28Rows) + weekly28(3).sql());
        struct Colleague {
            QByteArray read;
            QString path;
            std::optional<testsupport::OtherProcessLock> lock;
            QElapsedTimer held;
            static int onStatement(unsigned type, void* self, void* statement, void*) {
                auto* c = static_cast<Colleague*>(self);
                if (type != SQLITE_TRACE_STMT || c->held.isValid() ||
                    !QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).startsWith(c->read))
                    return 0;
                c->lock.emplace(c->path, testsupport::OtherProcessLock::Kind::Exclusive);
                c->held.start();
                return 0;
            }
        } colleague{read.toUtf8(), path, std::nullopt, {}};
        RecordingHost host;
        // A little longer than a window's save waits (2 s).
        host.onWaitingYield = [&] {
            if (!cancel && colleague.lock && colleague.held.elapsed() >= 2500) {
                QVERIFY(colleague.lock->commit());
                colleague.lock.reset();
            }
        };
        host.answer = [](const RecordingHost::Box&) { return 2; }; // Cancel
        RunOptions o;
        if (cancel) o.startWait = std::chrono::milliseconds(300);
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        sqlite3* handle = db.connection()->handle();
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &Colleague::onStatement, &colleague);
        RunOutcome outcome = RunOutcome::NotStarted;
        {
            const auto untrace = qScopeGuard([handle] { sqlite3_trace_v2(handle, 0, nullptr, nullptr); });
            EstimationRun run(ws, db, host, o);
            outcome = run.ESTIMATE(1);
        }
        colleague.lock.reset();
        QVERIFY2(colleague.held.isValid(), "the read was never made");
        QVERIFY2(host.logs.isEmpty(), qPrintable(host.logs.join(QLatin1Char('\n'))));
        QVERIFY(host.statusTexts.contains(QString::fromLatin1(texts::kStartWaitStatus)));
        QVERIFY(!host.blocked && !host.hourglass && !host.progressVisible);
        if (cancel) {
            QCOMPARE(outcome, RunOutcome::Cancelled);
            QCOMPARE(host.boxes.size(), 1);
            QVERIFY2(
                host.boxes[0].prompt.startsWith(QStringLiteral("Other users or programs have been saving to "
                                                               "the survey file for ")),
                qPrintable(host.boxes[0].prompt));
            QCOMPARE(host.boxes[0].buttonSet, 5);
            QCOMPARE(host.statusTexts.last(), QString::fromLatin1(texts::kStartCancelledStatus));
            for (const QString& table : runtest::outputTables())
                QVERIFY2(tableRows(path, table).isEmpty(), qPrintable(table));
            return;
        }
        QVERIFY2(outcome == RunOutcome::Completed, qPrintable(host.prompts().join(QLatin1Char('\n'))));
        QVERIFY(host.prompts().first().startsWith(QString::fromLatin1(texts::kEstimatesComplete)));
        QVERIFY(!tableRows(path, "tblOUTPUT_CATCH").isEmpty());
    }

    // A lock held longer than the run waits stops it with a message that says so, not with a fault of
    // the scenario; nothing of the run is left half written.
    void lockHeldTooLongStopsTheRunSayingSo() {
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, QString::fromLatin1(kWeek28Rows) + weekly28(2).sql());
        // Held until the run has ended, however long a busy machine takes to reach its first write
        // (or, should the run wait for it, for far longer than the run is let wait).
        OtherProgram other(QStringLiteral("write"), path, 120000);
        QVERIFY(other.ready());
        RunOptions o;
        o.lockWait = std::chrono::milliseconds(300);
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host, o), RunOutcome::Halted);
        other.letGo();
        QVERIFY(other.succeeded());
        // How long the lock was held, as the run waited for it: not a minute.
        QCOMPARE(host.boxes.size(), 1);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Estimation halted\\.  Another user or program has held the "
                                              "survey file for 0\\.[3-9] seconds without a pause, longer "
                                              "than the run waits for it, so the results could not be "
                                              "stored\\."))
                .match(host.boxes[0].prompt)
                .hasMatch(),
            qPrintable(host.boxes[0].prompt));
        QCOMPARE(host.boxes[0].title, QString::fromLatin1(texts::kLockStopTitle));
        QCOMPARE(host.logs.size(), 1);
        QVERIFY(!host.blocked && !host.hourglass && !host.progressVisible);
        for (const QString& table : runtest::outputTables())
            QVERIFY2(tableRows(path, table).isEmpty(), qPrintable(table));
    }

    // Another program's read held longer than the run waits stops the run as a write lock does, also
    // when the run's output outgrows SQLite's cache before a commit (SQLite then asks for the file to
    // itself at every row it adds; a small cache makes every transaction of the run do so): the run
    // stops while the read is still held.
    void aLongReadStopsTheRunAfterTheSameWait() {
        testsupport::Sandbox box;
        const seasonbuild::SeasonShape shape = twelveStrata(200);
        const QString path = box.path(QStringLiteral("read.db3"));
        seasonbuild::buildSeason(path, shape);
        // Held longer than the run waits for one statement, and for far less than for each of a
        // replicate's rows: until the run has stopped, however long a busy machine takes.
        OtherProgram other(QStringLiteral("read"), path, 120000);
        QVERIFY(other.ready());
        RunOptions o;
        o.lockWait = std::chrono::milliseconds(300);
        RecordingHost host;
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        db.Execute(QStringLiteral("PRAGMA cache_size = 4"));
        EstimationRun run(ws, db, host, o);
        QCOMPARE(run.ESTIMATE(seasonbuild::kEstimateId), RunOutcome::Halted);
        QVERIFY2(other.running(), "the run waited until the other program let go");
        other.kill();
        QCOMPARE(host.boxes.size(), 1);
        QVERIFY2(
            host.boxes[0].prompt.startsWith(QStringLiteral("Estimation halted.  Another user or program has "
                                                           "held the survey file for ")),
            qPrintable(host.boxes[0].prompt));
        QCOMPARE(host.boxes[0].title, QString::fromLatin1(texts::kLockStopTitle));
        QVERIFY(!host.blocked && !host.hourglass && !host.progressVisible);
    }

    // A disk that fills up during the run stops it with a message that says so, not with a fault of the
    // scenario; what was committed stays, whole, and the run is recorded as unfinished.
    void aFullDiskStopsTheRunSayingSo() {
        if (::geteuid() != 0) QSKIP("needs root to mount a small file system");
        testsupport::Sandbox box;
        const seasonbuild::SeasonShape shape = twelveStrata(20000);
        const QString built = box.path(QStringLiteral("season.db3"));
        seasonbuild::buildSeason(built, shape);
        const QString small = box.path(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(small));
        // Room for some of the run's commits, and for far less than all of its output.
        const qint64 kilobytes = QFileInfo(built).size() / 1024 + 16 * 1024;
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), small}) !=
            0)
            QSKIP("a small file system could not be mounted");
        auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {small}); });
        const QString path = small + QStringLiteral("/season.db3");
        QVERIFY(QFile::copy(built, path));

        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, seasonbuild::kEstimateId, host), RunOutcome::Halted);
        QCOMPARE(host.prompts(), QStringList{QString::fromLatin1(texts::kDiskFullStopPrompt)});
        QCOMPARE(host.boxes[0].title, QString::fromLatin1(texts::kDiskFullStopTitle));
        QCOMPARE(host.logs.size(), 1);
        QVERIFY2(host.logs[0].contains("There is not enough space on the disk"), qPrintable(host.logs[0]));
        QVERIFY(!host.blocked && !host.hourglass && !host.progressVisible);

        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        QCOMPARE(db.OpenRecordset(QStringLiteral("PRAGMA integrity_check")).Fields(0).toString(),
                 QStringLiteral("ok"));
        const dao::Recordset status = db.OpenRecordset(
            QStringLiteral("SELECT ReplicatesStored, RunFinished FROM tblEstimateRunStatus"));
        QCOMPARE(status.RecordCount(), 1L);
        QCOMPARE(status.Fields(1).toInt(), 0);
        const dao::Recordset reps =
            db.OpenRecordset(QStringLiteral("SELECT max(Replicate) + 1 FROM tblOUTPUT_CATCH"));
        QCOMPARE(reps.Fields(0).toInt(), status.Fields(0).toInt());
        db.Close();
    }

    // Another program that gets the file between two of the run's commits and keeps it longer than the
    // run waits: the run stops with the lock message, keeping the whole replicates it had stored.
    void lockTakenDuringTheRunStopsIt() {
        testsupport::Sandbox box;
        const seasonbuild::SeasonShape shape = twelveStrata(20000);
        const QString path = box.path(QStringLiteral("taken.db3"));
        seasonbuild::buildSeason(path, shape);
        RunOptions o;
        o.lockWait = std::chrono::milliseconds(300);
        RecordingHost host;
        RunOutcome outcome = RunOutcome::NotStarted;
        std::atomic<bool> ended{false};
        std::thread run([&] {
            outcome = runtest::runEstimate(path, seasonbuild::kEstimateId, host, o);
            ended = true;
        });
        const auto stored = [&] {
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(path);
            const dao::Recordset rs =
                db.OpenRecordset(QStringLiteral("SELECT ReplicatesStored FROM tblEstimateRunStatus"));
            return rs.RecordCount() == 0 ? 0 : rs.Fields(0).toInt();
        };
        while (stored() < 2 && !ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        {
            // Held until the run has stopped, however long a busy machine takes to reach its next
            // commit.
            OtherProgram other(QStringLiteral("write"), path, 120000);
            run.join();
            other.letGo();
            QVERIFY(other.ready());
            QVERIFY(other.succeeded());
        }
        QCOMPARE(outcome, RunOutcome::Halted);
        QCOMPARE(host.boxes.size(), 1);
        QVERIFY2(host.boxes[0].prompt.contains(QStringLiteral("so the results could not be stored")),
                 qPrintable(host.boxes[0].prompt));
        QCOMPARE(host.logs.size(), 1);
        QVERIFY(!host.blocked && !host.hourglass && !host.progressVisible);
        const int kept = stored();
        QVERIFY(kept >= 2 && kept < 20000);
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        // Whole replicates, as many as the status row says.
        for (const char* table : {"tblOUTPUT_CATCH", "tblOUTPUT_Cpue"}) {
            const dao::Recordset reps = db.OpenRecordset(
                QStringLiteral("SELECT count(DISTINCT Replicate), max(Replicate) + 1, count(*) FROM %1")
                    .arg(QLatin1String(table)));
            QCOMPARE(reps.Fields(0).toInt(), kept);
            QCOMPARE(reps.Fields(1).toInt(), kept);
        }
        QVERIFY(host.progressValues.last() >= kept * 2 * 2 * 3);
    }

    // The end of a run names every stratum that went to review, also one whose catch overflowed in a
    // bootstrap replicate only, and the replicates that a species' catch total leaves out for want of it;
    // it says where to look. One interview's catch is made large: the point estimate still forms, but a
    // replicate that draws the interview more than once overflows (or, larger still, many do).
    void theEndOfARunNamesEveryStratumSentToReview_data() {
        QTest::addColumn<QString>("catchOfOneInterview");
        QTest::addColumn<QList<int>>("species");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("reviewRows");
        QTest::addColumn<QString>("speciesOneLeavesOut");
        const QString table = QStringLiteral(": see the table tblOUTPUT_SpecialCasesToReview for what ");
        const QString query = QStringLiteral(" strata): see ReplicatesLeftOut in the saved query "
                                             "sqryEstimateCatchTotals.");
        QTest::newRow("in a bootstrap replicate only")
            << "100000000" << QList<int>{1}
            << "Estimates complete!  1 stratum went to review in bootstrap replicates only" + table +
                   "it lacked.  The catch total of 1 species leaves out 2 of its 59 bootstrap replicates "
                   "(those lacking one of its" +
                   query
            << 1 << "2";
        QTest::newRow("in replicate 0 and in bootstrap replicates")
            << "300000000" << QList<int>{1, 2}
            << "Estimates complete!  1 stratum has no estimate and 1 more went to review in bootstrap "
               "replicates only" +
                   table +
                   "they lacked. The catch totals of the species leave out the strata without an estimate.  "
                   "The catch total of 1 species leaves out 15 of its 59 bootstrap replicates (those lacking "
                   "one of its" +
                   query
            << 2 << "15";
        QTest::newRow("in replicate 0 only") << "6" << QList<int>{1, 2}
                                             << "Estimates complete!  1 stratum has no estimate" + table +
                                                    "it lacked. The catch totals of the species leave it out."
                                             << 1 << "0";
        QTest::newRow("none") << "6" << QList<int>{1} << "Estimates complete!" << 0 << "0";
    }
    void theEndOfARunNamesEveryStratumSentToReview() {
        QFETCH(QString, catchOfOneInterview);
        QFETCH(QList<int>, species);
        QFETCH(QString, message);
        QFETCH(int, reviewRows);
        QFETCH(QString, speciesOneLeavesOut);
        QString rows = QString::fromLatin1(kWeek28Rows);
        rows.replace(QStringLiteral("1, 6, 2, 28)"),
                     QStringLiteral("1, %1, 2, 28)").arg(catchOfOneInterview));
        Estimate e = weekly28(60);
        e.species = species;
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, rows + e.sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);
        QCOMPARE(host.prompts().value(0), message);
        QCOMPARE(host.boxes.value(0).title, QStringLiteral("Vostra"));
        QCOMPARE(tableRows(path, "tblOUTPUT_SpecialCasesToReview").size(), reviewRows);
        // Species 1 has its point estimate in every case; its total leaves out what the message says.
        QCOMPARE(tableRows(path, "tblOUTPUT_CATCH")
                     .filter(QRegularExpression("^1\\|0\\|2008\\|28\\|1\\|1\\|1\\|"))
                     .size(),
                 1);
        QCOMPARE(tableRows(path, "tblOUTPUT_CatchTotals").value(0).section(QLatin1Char('|'), 6, 6),
                 speciesOneLeavesOut);
    }

    // Interviews of the estimate's week whose week is stored as text ('28w') are left out. The end of
    // the run names a few of them, by their key fields with dates as the windows show them, and one
    // entry of the event log lists every one; the box says where. Where the log cannot be written, the
    // box names them all.
    void everyRowLeftOutCanBeFoundAfterTheRun_data() {
        QTest::addColumn<int>("interviews");
        QTest::addColumn<bool>("logWritten");
        QTest::newRow("12, logged") << 12 << true;
        QTest::newRow("3, logged") << 3 << true;
        QTest::newRow("12, the log not written") << 12 << false;
    }
    void everyRowLeftOutCanBeFoundAfterTheRun() {
        QFETCH(int, interviews);
        QFETCH(bool, logWritten);
        QString rows = QString::fromLatin1(kWeek28Rows);
        for (int i = 0; i < interviews; ++i)
            rows += QStringLiteral(
                        "INSERT INTO ci VALUES (1, 1, 1, '2008-07-11 %1:00:00', '2008-07-11 %1:30:00', "
                        "1, 2, 1, '28w');\n")
                        .arg(6 + i, 2, 10, QLatin1Char('0'));
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, rows + weekly28(2).sql());
        RecordingHost host;
        if (!logWritten) host.eventLog.clear();
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);
        const auto rowText = [](int i) {
            return QStringLiteral(
                       "tblCatchSurveys, the row of ManagementUnitID 1, GearTypeID 1, InterviewDate "
                       "11-07-2008 %1:30:00, FishingStartTime 11-07-2008 %1:00:00, FishingEndTime "
                       "11-07-2008 %1:30:00, PrimaryObserverID 1, SpeciesID 1: Week holds '28w'")
                .arg(6 + i, 2, 10, QLatin1Char('0'));
        };
        QStringList all;
        for (int i = 0; i < interviews; ++i)
            all << rowText(i);
        const QString intro = QStringLiteral("%1 survey rows were left out of the estimate, because a value "
                                             "that must be a number, a date or an identifier is something "
                                             "else: ")
                                  .arg(interviews);
        const QString said = host.prompts().value(0);
        if (logWritten) {
            // One entry, every row on a line of its own.
            QCOMPARE(host.infos.size(), 1);
            QCOMPARE(host.infos[0],
                     QStringLiteral("%1 survey rows were left out of a run of the estimate "
                                    "'Estimate 1' (EstimateID 1), because a value that must be "
                                    "a number, a date or an identifier is something else:")
                             .arg(interviews) +
                         QStringLiteral("\r\n\t") + all.join(QStringLiteral("\r\n\t")));
        } else {
            QVERIFY(host.infos.isEmpty());
        }
        if (logWritten && interviews > 3)
            QVERIFY2(
                said.endsWith(intro + all.mid(0, 3).join(QStringLiteral("; ")) +
                              QStringLiteral("; and %1 more.  The event log "
                                             "'/home/crew/.local/state/Vostra/events.log' lists them all.")
                                  .arg(interviews - 3)),
                qPrintable(said));
        else
            QVERIFY2(said.endsWith(intro + all.join(QStringLiteral("; ")) + QLatin1Char('.')),
                     qPrintable(said));
    }

    // Survey text goes into the event log and the completion message as the program names it: a value
    // that holds line breaks, a forged header line of the log and a terminal's escapes is written with
    // them escaped, a long value and the estimate's name are cut, and a list of many rows goes into the
    // log in entries of a thousand rows at most, each saying which of the rows it names.
    void surveyTextIsNamedEscapedAndCut() {
        QString rows = QString::fromLatin1(kWeek28Rows);
        const QString forged =
            QStringLiteral("@@ 2026-12-15T08:00:00 type=1 source=Vostra id=3049 length=60");
        rows += QStringLiteral(
                    "INSERT INTO ci VALUES (1, 1, 1, '2008-07-11 05:00:00', '2008-07-11 05:30:00', 1, 2, 1, "
                    "'28' || char(13) || char(27) || '[2J' || char(10) || '%1');\n"
                    "INSERT INTO ci VALUES (1, 1, 1, '2008-07-11 05:10:00', '2008-07-11 05:40:00', 1, 2, 1, "
                    "replace(hex(zeroblob(2000)), '00', 'ww'));\n"
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2499) "
                    "INSERT INTO ci SELECT 1, 1, 1, datetime('2008-07-12 00:00:00', '+' || i || ' seconds'), "
                    "'2008-07-12 23:00:00', 1, 2, 1, 'x' FROM n;\n")
                    .arg(forged);
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(
            box,
            rows + weekly28(2).sql() +
                QStringLiteral("UPDATE tblESTIMATE_DEFINITION SET Name = 'Season' || char(10) || '%1' || "
                               "char(27) WHERE EstimateID = 1;\n")
                    .arg(forged));
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);
        const int leftOut = 2502;
        // The name, cut after 60 characters.
        const QString name = QStringLiteral("Season\n") + forged + QChar(0x1b);
        const QString estimateName = name.left(60).replace(QStringLiteral("\n"), QStringLiteral("\\n")) +
                                     QStringLiteral("... (%1 characters)").arg(name.size());
        // Nothing but the program's own line breaks and tabs between the rows: no line of its own for
        // anybody's text, no escape for a terminal.
        const auto raw = [](const QString& text) {
            QString rest = text;
            rest.remove(QStringLiteral("\r\n\t"));
            for (const QChar c : rest)
                if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
            return false;
        };
        QCOMPARE(host.infos.size(), 3);
        QStringList named;
        for (int i = 0; i < host.infos.size(); ++i) {
            const QString& entry = host.infos[i];
            QVERIFY2(!raw(entry), qPrintable(entry.left(300)));
            QVERIFY2(
                entry.startsWith(QStringLiteral("%1 survey rows were left out of a run of the estimate "
                                                "'%4' (EstimateID 1), because a value that must be a number, "
                                                "a date or an identifier is something else; this entry "
                                                "names rows %2 to %3 of them:")
                                     .arg(leftOut)
                                     .arg(1000 * i + 1)
                                     .arg(std::min(leftOut, 1000 * (i + 1)))
                                     .arg(estimateName)),
                qPrintable(entry.left(400)));
            named << entry.split(QStringLiteral("\r\n\t")).mid(1);
        }
        QCOMPARE(named.size(), leftOut);
        QCOMPARE(QSet<QString>(named.begin(), named.end()).size(), leftOut);
        QVERIFY(named.contains(
            QStringLiteral(
                "tblCatchSurveys, the row of ManagementUnitID 1, GearTypeID 1, InterviewDate "
                "11-07-2008 05:30:00, FishingStartTime 11-07-2008 05:00:00, FishingEndTime "
                "11-07-2008 05:30:00, PrimaryObserverID 1, SpeciesID 1: Week holds '28\\r\\x1b[2J\\n") +
            forged.left(52) + QStringLiteral("'... (69 characters)")));
        const QString cut = QStringLiteral("Week holds '") + QString(60, QLatin1Char('w')) +
                            QStringLiteral("'... (4000 characters)");
        QVERIFY(
            std::any_of(named.begin(), named.end(), [&](const QString& row) { return row.endsWith(cut); }));
        for (const QString& row : named)
            QVERIFY2(row.size() < 400, qPrintable(row));
        const QString said = host.prompts().value(0);
        QVERIFY2(!raw(said) && said.contains(QStringLiteral("%1 survey rows were left out").arg(leftOut)),
                 qPrintable(said));
    }

    // The start's question after a long wait names its times as spoken.
    void theStartsQuestionCountsItsSeconds() {
        QCOMPARE(
            texts::startWaitText(30000, 1000),
            QStringLiteral("Other users or programs have been saving to the survey file for 30 seconds "
                           "without a pause of the 1 second the estimate needs to read the survey data as it "
                           "stands at one moment.  Retry waits on for a pause; Cancel stops the estimate, "
                           "which then stores nothing."));
        QVERIFY(
            texts::startWaitText(1, 2001).contains(QStringLiteral(" for 1 second without a pause of the 3 "
                                                                  "seconds the estimate needs ")));
    }

    // A CPUE so large that the catch overflows (as a bootstrap fit of a few distinct points can give)
    // sends its stratum and replicate to review (the row shows the CPUE; no catch row of that
    // replicate) and the run goes on to its end; the other species' catch is expanded as usual.
    void absurdCpueGoesToReviewAndTheRunGoesOn() {
        QString rows = QString::fromLatin1(kWeek28Rows);
        rows.replace(QStringLiteral("1, 6, 2, 28)"), QStringLiteral("1, 60000000000, 2, 28)"));
        rows += QStringLiteral(
            "INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, "
            "SpeciesID, Year, Week, NumberDaysOpen) VALUES ('2008-07-08 08:00:00', "
            "'2008-07-10 20:00:00', 1, 1, 2, 2008, 28, 3);\n");
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, rows + weekly28(3).sql());
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);
        QVERIFY(host.logs.isEmpty());
        QCOMPARE(host.prompts(), (QStringList{texts::completionText({1, 1}),
                                              "Would you like Vostra to compact the database?"}));
        const QStringList review = tableRows(path, "tblOUTPUT_SpecialCasesToReview");
        QCOMPARE(review.size(), 1);
        QVERIFY(review[0].startsWith("1|2008|28|1|1|1|3|6|"));
        QVERIFY(review[0].section('|', 10).toDouble() > 1e9);
        // Species 2 has its catch in every replicate; species 1 not in replicate 0 (whose sample holds
        // the absurd interview), only where a bootstrap sample left it out.
        QStringList species2, species1;
        for (const QString& row : tableRows(path, "tblOUTPUT_CATCH"))
            (row.section('|', 6, 6) == "2" ? species2 : species1) << row.section('|', 1, 1);
        QCOMPARE(species2, (QStringList{"0", "1", "2"}));
        QVERIFY(!species1.contains("0") && species1.size() < 3);
        // Species 1's stratum has no point estimate: no total sums it, in any replicate.
        const QStringList totals = tableRows(path, "tblOUTPUT_CatchTotals");
        QCOMPARE(totals.size(), 2);
        QCOMPARE(totals[0], QStringLiteral("1|1|NULL|0|1|0|0|NULL|NULL|NULL"));
        QVERIFY2(totals[1].startsWith("1|2|") && totals[1].section('|', 3, 6) == "1|0|2|0",
                 qPrintable(totals[1]));
    }

    // Two runs of the same data write the same rows; so does a run whose curve fits all stay on its own
    // thread, and one that looks ahead by a few strata only.
    void runsAreReproducible() {
        testsupport::Sandbox box;
        seasonbuild::SeasonShape shape;
        shape.units = 2;
        shape.species = 2;
        shape.gears = 2;
        shape.weeks = 4;
        shape.interviews = 14;
        shape.replicates = 12;
        RunOptions sequential;
        sequential.fitThreads = 0;
        RunOptions shortLookahead;
        shortLookahead.lookahead = 3;
        const RunOptions options[] = {RunOptions{}, RunOptions{}, sequential, shortLookahead};
        QStringList paths;
        for (const RunOptions& o : options) {
            paths << box.path(QStringLiteral("season%1.db3").arg(paths.size()));
            seasonbuild::buildSeason(paths.last(), shape);
            RecordingHost host;
            QCOMPARE(runtest::runEstimate(paths.last(), seasonbuild::kEstimateId, host, o),
                     RunOutcome::Completed);
        }
        for (const QString& table : runtest::outputTables()) {
            const QStringList first = tableRows(paths[0], table);
            if (table != "tblOUTPUT_SpecialCasesToReview") QVERIFY2(!first.isEmpty(), qPrintable(table));
            for (int i = 1; i < paths.size(); ++i)
                QCOMPARE(tableRows(paths[i], table), first);
        }
        QCOMPARE(tableRows(paths[0], "tblOUTPUT_Cpue").size(), 2 * 2 * 2 * 4 * 12);
    }

    // A writer call refused by the database part-way through a run: its rows are gone, the step's error
    // is reported in its place, the rest of the pass is written and the run halts, exactly as a run
    // that writes on its own thread (no fit workers) does it. A refused status row ends the run with
    // the run's own error; what was stored is whole replicates, and the status row says how many.
    void refusedWriteIsReportedInItsPlace_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("an Ibar row")
            << "BEFORE INSERT ON tblOUTPUT_Ibar WHEN NEW.Replicate = 7 AND NEW.Week = 22"
            << int(RunOutcome::Halted) << "An error occurred in the Ibar output procedure: 'subOUTPUTIbar'.";
        QTest::newRow("the second row of a call")
            << "BEFORE INSERT ON tblOUTPUTCpueSE WHEN NEW.Week = 21 AND NEW.SpeciesID = 2"
            << int(RunOutcome::Halted) << "An error occurred in the Cpue output procedure: 'subOUTPUTCpue'.";
        QTest::newRow("a catch row") << "BEFORE INSERT ON tblOUTPUT_CATCH WHEN NEW.Replicate = 11"
                                     << int(RunOutcome::Halted)
                                     << "An error occurred in the Catch output procedure: 'subOUTPUT_CATCH'.";
        QTest::newRow("the status row")
            << "BEFORE UPDATE ON tblEstimateRunStatus WHEN NEW.ReplicatesStored = 9"
            << int(RunOutcome::Failed) << "An error occurred in the main estimation algorithm ('ESTIMATE').";
    }
    void refusedWriteIsReportedInItsPlace() {
        QFETCH(QString, trigger);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        testsupport::Sandbox box;
        seasonbuild::SeasonShape shape;
        shape.units = 2;
        shape.species = 2;
        shape.gears = 2;
        shape.weeks = 4;
        shape.interviews = 14;
        shape.replicates = 14;
        RunOptions ownThread;
        ownThread.fitThreads = 0;
        RunOptions fitWorkers;
        fitWorkers.fitThreads = 2;
        QStringList paths;
        QList<std::shared_ptr<RecordingHost>> hosts;
        for (const RunOptions& o : {ownThread, fitWorkers, RunOptions{}}) {
            paths << box.path(QStringLiteral("refused%1.db3").arg(paths.size()));
            seasonbuild::buildSeason(paths.last(), shape);
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(paths.last().toUtf8().constData(), &db), SQLITE_OK);
            const QByteArray sql =
                "CREATE TRIGGER refuse " + trigger.toUtf8() + " BEGIN SELECT RAISE(ABORT, 'refused'); END";
            QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            hosts << std::make_shared<RecordingHost>();
            QCOMPARE(int(runtest::runEstimate(paths.last(), seasonbuild::kEstimateId, *hosts.last(), o)),
                     outcome);
        }
        const RecordingHost& first = *hosts[0];
        QCOMPARE(first.logs.size(), 1);
        if (outcome == int(RunOutcome::Halted)) {
            QCOMPARE(first.prompts().size(), 2);
            QVERIFY2(first.prompts()[0].startsWith(message), qPrintable(first.prompts()[0]));
            QCOMPARE(first.prompts()[1], QString::fromLatin1(texts::kHaltPrompt));
        } else {
            QCOMPARE(first.prompts().size(), 1);
            QVERIFY2(first.prompts()[0].startsWith(message), qPrintable(first.prompts()[0]));
        }
        QVERIFY(first.progressValues.last() < 2 * 2 * 2 * 4 * 14);
        for (int i = 1; i < hosts.size(); ++i) {
            const RecordingHost& h = *hosts[i];
            QCOMPARE(h.logs, first.logs);
            QCOMPARE(h.prompts(), first.prompts());
            QCOMPARE(h.progressValues, first.progressValues);
            QCOMPARE(h.statusTexts, first.statusTexts);
            QVERIFY(!h.blocked && !h.hourglass && !h.progressVisible);
        }
        for (const QString& path : paths) {
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            dao::Database db = ws.OpenDatabase(path);
            const dao::Recordset status = db.OpenRecordset(QStringLiteral(
                "SELECT count(*), sum(ReplicatesStored), sum(RunFinished) FROM tblEstimateRunStatus"));
            QCOMPARE(status.Fields(2).toInt(), 0);
            if (outcome == int(RunOutcome::Failed)) {
                // Committed at times of the run's choosing: whole replicates, as many as it says (none
                // and no status row when it never committed).
                const dao::Recordset reps = db.OpenRecordset(
                    QStringLiteral("SELECT count(DISTINCT Replicate), max(Replicate) FROM tblOUTPUT_CATCH"));
                QCOMPARE(reps.Fields(0).toInt(), status.Fields(1).toInt());
                QVERIFY(reps.Fields(1).toInt() < 9);
            } else {
                QCOMPARE(status.Fields(0).toInt(), 1);
            }
        }
        if (outcome == int(RunOutcome::Halted)) {
            for (const QString& table : runtest::outputTables())
                for (int i = 1; i < paths.size(); ++i)
                    QCOMPARE(tableRows(paths[i], table), tableRows(paths[0], table));
        }
    }

    // A refused writer call followed by a message of the next stratum: the refusal is reported first,
    // and the run halts before the next stratum shows anything, also when the writing is behind.
    void refusedWriteBeforeTheNextMessage() {
        const QString rows = R"(
INSERT INTO ci VALUES
  (3, 1, 1, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 6, 2, 28),
  (3, 1, 2, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 4, 2, 28),
  (3, 2, 1, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 2, 2, 28),
  (3, 2, 2, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 8, 2, 28);
INSERT INTO tblPbarScenarioDefinitions VALUES (1, 3, 1);
CREATE TRIGGER refuse BEFORE INSERT ON tblOUTPUT_Ibar WHEN NEW.GearTypeID = 1
  BEGIN SELECT RAISE(ABORT, 'refused'); END;
)";
        Estimate e;
        e.override = QStringLiteral("3");
        e.units = {3};
        e.species = {1, 2};
        e.gear = {1, 2};
        e.numBoot = 2;
        testsupport::Sandbox box;
        RunOptions ownThread;
        ownThread.fitThreads = 0;
        QStringList paths;
        QList<std::shared_ptr<RecordingHost>> hosts;
        for (const RunOptions& o : {ownThread, RunOptions{}}) {
            paths << runtest::makeSurvey(box, rows + e.sql());
            hosts << std::make_shared<RecordingHost>();
            QCOMPARE(runtest::runEstimate(paths.last(), 1, *hosts.last(), o), RunOutcome::Halted);
        }
        const QStringList prompts = hosts[0]->prompts();
        QCOMPARE(prompts.size(), 3);
        QVERIFY(prompts[0].startsWith("There are no management units selected"));
        QVERIFY2(prompts[1].startsWith("An error occurred in the Ibar output procedure: 'subOUTPUTIbar'."),
                 qPrintable(prompts[1]));
        QCOMPARE(prompts[2], QString::fromLatin1(texts::kHaltPrompt));
        QCOMPARE(hosts[0]->progressValues.last(), 1);
        QCOMPARE(hosts[1]->prompts(), prompts);
        QCOMPARE(hosts[1]->logs, hosts[0]->logs);
        QCOMPARE(hosts[1]->progressValues, hosts[0]->progressValues);
        QCOMPARE(hosts[1]->statusTexts, hosts[0]->statusTexts);
        for (const QString& table : runtest::outputTables())
            QCOMPARE(tableRows(paths[1], table), tableRows(paths[0], table));
        QCOMPARE(tableRows(paths[0], "tblOUTPUT_Cpue").size(), 1);
    }

    // A transaction of its own for every writer call gives the rows of one transaction per replicate
    // with a savepoint per call (the point estimate's calls write two rows each).
    void commitPerCallWritesTheSameRows() {
        testsupport::Sandbox box;
        seasonbuild::SeasonShape shape;
        shape.units = 2;
        shape.species = 2;
        shape.gears = 1;
        shape.weeks = 2;
        shape.interviews = 10;
        shape.replicates = 2;
        QStringList paths;
        for (const CommitMode mode : {CommitMode::PerReplicate, CommitMode::PerCall}) {
            paths << box.path(QStringLiteral("calls%1.db3").arg(paths.size()));
            seasonbuild::buildSeason(paths.last(), shape);
            RunOptions o;
            o.commitMode = mode;
            RecordingHost host;
            QCOMPARE(runtest::runEstimate(paths.last(), seasonbuild::kEstimateId, host, o),
                     RunOutcome::Completed);
        }
        for (const QString& table : runtest::outputTables())
            QCOMPARE(tableRows(paths[1], table), tableRows(paths[0], table));
    }
};

int main(int argc, char** argv) {
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    if (argc == 5 && std::string(argv[1]) == "--other-program")
        return otherProgram(argv[2], argv[3], std::atoi(argv[4]));
    QTEST_QAPP_SETUP(QCoreApplication)
    TestEstimationRun t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_EstimationRun.moc"
