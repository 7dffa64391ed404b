#include "GatheringFrame.h"
#include "RunTestKit.h"
#include "SnapshotInterviewSource.h"
#include "SqlInterviewSource.h"

#include <QtTest>

#include <memory>
#include <random>

using namespace vostra::cpue;
using vostra::engine::EngineReportSink;

namespace {

// The fixture of the run tests: landing interviews (mode 1) by Ratio of Means from 30 minutes,
// roving ones (mode 2) by Mean of Ratios from 60 minutes, telephone ones (mode 5) without estimator;
// unit 1 pools units 1 and 2, unit 2 pools itself, unit 3 has no pooling group.
struct Sink : EngineReportSink {
    QStringList logs, messages;
    void logError(const std::string& m) override { logs << QString::fromStdString(m); }
    void showMessage(const std::string& p, const std::string& title, int buttonSet, int style) override {
        messages << QString::fromStdString(p);
        QCOMPARE(title, std::string(style == 16 ? "Unexpected Error" : "Vostra"));
        QCOMPARE(buttonSet, 0);
        QVERIFY(style == 0 || style == 16);
    }
};

struct Slots {
    CpueSample sample[2];
    CpueSampleFlags flags[2];
    StratumSlots view() { return {{&sample[0], &sample[1]}, {&flags[0], &flags[1]}}; }
};

// One interview row of week 28 of 2008 (an episode of its own).
QString interview(int unit, int mode, int catchCount, int units, const QString& start, const QString& end,
                  int species = 1, int gear = 1, int week = 28) {
    return QStringLiteral("INSERT INTO ci VALUES (%1, %2, %3, '2008-07-%4', '2008-07-%5', %6, %7, %8, %9);\n")
        .arg(unit)
        .arg(gear)
        .arg(species)
        .arg(start, end)
        .arg(mode)
        .arg(catchCount)
        .arg(units)
        .arg(week);
}

GatheringInput weekInput(int unit, double override) {
    GatheringInput in;
    in.managementUnitId = unit;
    in.speciesId = 1;
    in.gearTypeId = 1;
    in.period.week = {28, 2008};
    in.aggregationScenarioId = 1;
    in.contactMethodScenarioId = 1;
    in.poolingOverride = vostra::engine::TaggedValue(override);
    in.programTitle = "Vostra";
    return in;
}

const GatheringVariant& wmWeekly() {
    return gatheringVariantFor(2, false, true, true);
}

std::vector<float> rates(const CpueSample& s) {
    return s.A;
}

} // namespace

class TestGatheringFrame : public QObject {
    Q_OBJECT

    testsupport::Sandbox* m_box = nullptr;
    dao::Workspace m_ws;
    dao::Database m_db;

    // The fixture plus the rows, opened; the source of the test row's kind.
    std::unique_ptr<InterviewSource> open(const QString& rows) {
        QFETCH(bool, snapshot);
        m_db.Close();
        const QString path = runtest::makeSurvey(*m_box, rows);
        m_ws = dao::DBEngine::CreateWorkspace();
        m_db = m_ws.OpenDatabase(path);
        if (snapshot)
            return std::make_unique<SnapshotInterviewSource>(m_db, std::vector<std::int32_t>{1, 2},
                                                             std::vector<std::int32_t>{1, 2});
        return std::make_unique<SqlInterviewSource>(m_db);
    }

    static void sources() {
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("queries") << false;
        QTest::newRow("snapshot") << true;
    }

private slots:
    void initTestCase() { m_box = new testsupport::Sandbox; }
    void cleanupTestCase() {
        m_db.Close();
        delete m_box;
    }

    // The dispatch table: first matching row; approach 2 ignores the preference; an override of 0 is
    // not Null.
    void dispatchTable() {
        QCOMPARE(std::string(gatheringVariantFor(1, false, true, true).name),
                 std::string("subHMPreferRatioMWeekly"));
        QCOMPARE(std::string(gatheringVariantFor(1, false, true, false).name),
                 std::string("subHMPreferMRatiosWeekly"));
        QCOMPARE(std::string(gatheringVariantFor(1, false, false, true).name),
                 std::string("subHMPreferRatioMAggregate"));
        QCOMPARE(std::string(gatheringVariantFor(1, false, false, false).name),
                 std::string("subHMPreferMRatiosAggregate"));
        QCOMPARE(std::string(gatheringVariantFor(1, true, true, true).name),
                 std::string("subHMPreferRatioMWeeklyPoolOnly"));
        QCOMPARE(std::string(gatheringVariantFor(1, true, true, false).name),
                 std::string("subHMPreferMRatiosWeeklyPoolOnly"));
        QCOMPARE(std::string(gatheringVariantFor(1, true, false, true).name),
                 std::string("subHMPreferRatioMAggregatePooled"));
        QCOMPARE(std::string(gatheringVariantFor(1, true, false, false).name),
                 std::string("subHMPreferMRatiosAggregatePooled"));
        for (int approach : {2, 0, 7})
            for (bool prefer : {true, false}) {
                QCOMPARE(std::string(gatheringVariantFor(approach, false, true, prefer).name),
                         std::string("subWMWeekly"));
                QCOMPARE(std::string(gatheringVariantFor(approach, false, false, prefer).name),
                         std::string("subWMAggregate"));
                QCOMPARE(std::string(gatheringVariantFor(approach, true, true, prefer).name),
                         std::string("subWMWeeklyPoolOnly"));
                QCOMPARE(std::string(gatheringVariantFor(approach, true, false, prefer).name),
                         std::string("subWMAggregatePooled"));
            }
        QVERIFY(wmWeekly().built);
    }

    // Own samples and their flags, override by override.
    void ownUnitFirst_data() { sources(); }
    void ownUnitFirst() {
        // Unit 1: two landing interviews (rates 3 and 4) and one roving one (rate 2 over 2 h); a trip of
        // exactly 30 minutes is accepted, one of 29 minutes is not; a roving trip of exactly 60 minutes
        // is accepted. Unit 2: one landing interview (rate 5).
        const QString rows = interview(1, 1, 6, 2, "08 08:00:00", "08 10:00:00") +
                             interview(1, 1, 4, 1, "08 09:00:00", "08 13:00:00") +
                             interview(1, 2, 4, 2, "09 09:00:00", "09 11:00:00") +
                             interview(1, 1, 9, 1, "09 10:00:00", "09 10:30:00") +
                             interview(1, 1, 9, 1, "09 11:00:00", "09 11:29:00") +
                             interview(1, 2, 7, 1, "09 12:00:00", "09 13:00:00") +
                             interview(2, 1, 5, 1, "10 09:00:00", "10 10:00:00");
        auto source = open(rows);
        {
            // Override 3: three landing rows stand; the two roving rows are short and are pooled from
            // units 1 and 2, which hold the same two roving rows.
            Slots s;
            Sink sink;
            QVERIFY(gatherCpueSample(wmWeekly(), weekInput(1, 3), *source, s.view(), sink));
            QCOMPARE(rates(s.sample[0]), (std::vector<float>{3, 4, 9}));
            QCOMPARE(s.sample[0].B, (std::vector<double>{2, 4, 0.5}));
            QVERIFY(!s.flags[0].Pooled && s.flags[0].HasData);
            QCOMPARE(rates(s.sample[1]), (std::vector<float>{2, 7}));
            QVERIFY(s.flags[1].Pooled && s.flags[1].HasData);
            QVERIFY(sink.messages.isEmpty() && sink.logs.isEmpty());
        }
        {
            // Override 1: every own sample stands, even none; nothing is pooled.
            Slots s;
            Sink sink;
            QVERIFY(gatherCpueSample(wmWeekly(), weekInput(1, 1), *source, s.view(), sink));
            QCOMPARE(rates(s.sample[1]), (std::vector<float>{2, 7}));
            QVERIFY(!s.flags[1].Pooled && s.flags[1].HasData);
        }
        {
            // Override 2 for unit 2: one landing row is short: the pooling group (unit 2 alone) gives it
            // again, pooled. No roving row: its pooled sample holds the single 0 element, flagged.
            Slots s;
            Sink sink;
            QVERIFY(gatherCpueSample(wmWeekly(), weekInput(2, 2), *source, s.view(), sink));
            QCOMPARE(rates(s.sample[0]), std::vector<float>{5});
            QVERIFY(s.flags[0].Pooled && s.flags[0].HasData);
            QCOMPARE(rates(s.sample[1]), std::vector<float>{0});
            QCOMPARE(s.sample[1].B, std::vector<double>{0});
            QVERIFY(s.flags[1].Pooled && s.flags[1].HasData);
        }
    }

    // A unit without interviews of its own in the week pools only when the override less 1 is above 0.
    void noOwnInterviews_data() { sources(); }
    void noOwnInterviews() {
        auto source = open(interview(2, 1, 5, 1, "10 09:00:00", "10 10:00:00") +
                           interview(2, 2, 3, 1, "10 10:00:00", "10 13:00:00"));
        Slots pooled;
        Sink sink;
        QVERIFY(gatherCpueSample(wmWeekly(), weekInput(1, 3), *source, pooled.view(), sink));
        QCOMPARE(rates(pooled.sample[0]), std::vector<float>{5});
        QCOMPARE(rates(pooled.sample[1]), std::vector<float>{3});
        QVERIFY(pooled.flags[0].Pooled && pooled.flags[1].Pooled && pooled.flags[1].HasData);

        Slots alone;
        QVERIFY(gatherCpueSample(wmWeekly(), weekInput(1, 1), *source, alone.view(), sink));
        QCOMPARE(rates(alone.sample[0]), std::vector<float>{0});
        QVERIFY(!alone.flags[0].HasData && !alone.flags[1].HasData && !alone.flags[0].Pooled);
    }

    // The pooled sample replaces the own one exactly. Override 4: unit 1 has two accepted landing
    // rows of its own; its pooling group (without unit 1 itself here) has one. The sample is that one.
    // With unit 1 in its group, the pooled rows hold its own and the group's, as before.
    void pooledSampleReplacesOwnSample_data() { sources(); }
    void pooledSampleReplacesOwnSample() {
        const QString rows = interview(1, 1, 6, 2, "08 08:00:00", "08 10:00:00") +
                             interview(1, 1, 4, 1, "08 09:00:00", "08 13:00:00") +
                             interview(2, 1, 5, 1, "10 09:00:00", "10 10:00:00");
        auto source =
            open(rows + "DELETE FROM tblCpueAggregationScenarioDefinitions WHERE ManagementUnitID = 1 "
                        "AND UseInterviewsFromMU = 1;\n");
        Slots s;
        Sink sink;
        QVERIFY(gatherCpueSample(wmWeekly(), weekInput(1, 4), *source, s.view(), sink));
        QCOMPARE(rates(s.sample[0]), std::vector<float>{5});
        QCOMPARE(s.sample[0].B, std::vector<double>{1});
        QVERIFY(s.flags[0].Pooled);

        auto withOwnUnit = open(rows);
        Slots t;
        QVERIFY(gatherCpueSample(wmWeekly(), weekInput(1, 4), *withOwnUnit, t.view(), sink));
        QCOMPARE(rates(t.sample[0]), (std::vector<float>{3, 4, 5}));
    }

    // A short own sample whose pooled query has no row keeps its own elements, unflagged; an empty
    // pooling group shows its message naming the unit, ends the call (the second type is not
    // gathered) and leaves the continue flag alone.
    void poolingWithoutRows_data() { sources(); }
    void poolingWithoutRows() {
        auto source = open(interview(2, 1, 5, 1, "10 09:00:00", "10 10:00:00") +
                           interview(3, 1, 8, 2, "10 09:00:00", "10 10:00:00") +
                           interview(3, 2, 3, 1, "10 10:00:00", "10 13:00:00") +
                           "DELETE FROM tblCpueAggregationScenarioDefinitions WHERE ManagementUnitID = 2;\n"
                           "INSERT INTO tblCpueAggregationScenarioDefinitions VALUES (1, 2, 1);\n");
        Slots s;
        Sink sink;
        QVERIFY(gatherCpueSample(wmWeekly(), weekInput(2, 3), *source, s.view(), sink));
        QCOMPARE(rates(s.sample[0]), std::vector<float>{5});
        QVERIFY(!s.flags[0].HasData && !s.flags[0].Pooled);

        for (int call = 0; call < 2; ++call) {
            Slots u;
            QVERIFY(gatherCpueSample(wmWeekly(), weekInput(3, 3), *source, u.view(), sink));
            QCOMPARE(rates(u.sample[0]), std::vector<float>{4});
            QCOMPARE(rates(u.sample[1]), std::vector<float>{0});
            QVERIFY(!u.flags[0].HasData && !u.flags[1].HasData);
        }
        const QString message =
            QStringLiteral("There are no management units selected under the current scenario for management "
                           "unit 3.  Modify "
                           "scenario accordingly if you desire estimates for this Management unit.");
        QCOMPARE(sink.messages, (QStringList{message, message}));
        QVERIFY(sink.logs.isEmpty());
    }

    // The error path: an accepted row with no units of gear, and a contact method without estimator
    // (the first loop of the first pass included). The texts name the member; what was appended stays.
    void errorPath_data() { sources(); }
    void errorPath() {
        auto source = open(interview(1, 1, 6, 2, "08 08:00:00", "08 10:00:00") +
                           interview(1, 1, 4, 0, "08 09:00:00", "08 13:00:00") +
                           interview(2, 5, 4, 1, "08 09:00:00", "08 13:00:00"));
        Slots s;
        Sink sink;
        QVERIFY(!gatherCpueSample(wmWeekly(), weekInput(1, 1), *source, s.view(), sink));
        QCOMPARE(sink.logs,
                 QStringList{"Vostra Application Error::MAINCODE::subWMWeekly.  Error: Division by zero.  "
                             "Error Source: Vostra."});
        QCOMPARE(sink.messages,
                 QStringList{"An error occurred in the Cpue procedure: 'subWMWeekly'. Error number = 11, "
                             "Error Description: Division by zero  Check the scenario definition."});
        // The failing element was grown before the division and keeps its 0.
        QCOMPARE(rates(s.sample[0]), (std::vector<float>{3, 0}));
        QVERIFY(!s.flags[0].HasData);

        Slots t;
        Sink missing;
        QVERIFY(!gatherCpueSample(wmWeekly(), weekInput(2, 1), *source, t.view(), missing));
        QCOMPARE(
            missing.messages,
            QStringList{
                "An error occurred in the Cpue procedure: 'subWMWeekly'. Error number = 3021, Error "
                "Description: No CPUE estimator is defined for the contact method (observation mode 5 "
                "(Telephone interview)) in the contact method estimator scenario 1 (Standard)  Check the "
                "scenario definition."});
    }

    // The snapshot answers every gathering as the queries do, on a random week of interviews.
    void snapshotEqualsQueries() {
        std::mt19937 engine(11u);
        const auto below = [&](int n) { return static_cast<int>(engine() % static_cast<unsigned>(n)); };
        QString rows;
        for (int i = 0; i < 120; ++i) {
            const int day = 7 + below(9); // 7 to 15 July: some rows of week 29
            const int hour = 5 + below(10);
            const int minutes = 10 + below(400);
            const QDateTime start(QDate(2008, 7, day), QTime(hour, (i * 7) % 60));
            const QDateTime end = start.addSecs(60 * minutes);
            const int week = day <= 13 ? 28 : 29;
            const int mode = 1 + below(4); // mode 3 and 4 have no estimator: kept out of the units used
            rows += QStringLiteral("INSERT INTO ci VALUES (%1, %2, %3, '%4', '%5', %6, %7, %8, %9);\n")
                        .arg(1 + below(3))
                        .arg(1 + below(2))
                        .arg(1 + below(2))
                        .arg(start.toString("yyyy-MM-dd HH:mm:ss"), end.toString("yyyy-MM-dd HH:mm:ss"))
                        .arg(mode <= 2 ? mode : 1 + mode % 2)
                        .arg(below(20))
                        .arg(1 + below(3))
                        .arg(week);
        }
        const QString path =
            runtest::makeSurvey(*m_box, rows + "INSERT INTO tblCpueAggregationScenarioDefinitions "
                                               "VALUES (1, 3, 1), (1, 3, 3);\n");
        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        SqlInterviewSource queries(db);
        SnapshotInterviewSource snapshot(db, {1, 2}, {1, 2});
        int compared = 0;
        for (int unit = 1; unit <= 3; ++unit)
            for (int gear = 1; gear <= 2; ++gear)
                for (int species = 1; species <= 2; ++species)
                    for (int week : {28, 29})
                        for (double override : {1.0, 2.0, 4.0, 9.0}) {
                            GatheringInput in = weekInput(unit, override);
                            in.gearTypeId = gear;
                            in.speciesId = species;
                            in.period.week = {static_cast<std::int16_t>(week), 2008};
                            Slots a, b;
                            Sink sa, sb;
                            QCOMPARE(gatherCpueSample(wmWeekly(), in, queries, a.view(), sa),
                                     gatherCpueSample(wmWeekly(), in, snapshot, b.view(), sb));
                            for (int k = 0; k < 2; ++k) {
                                QCOMPARE(a.sample[k].A, b.sample[k].A);
                                QCOMPARE(a.sample[k].B, b.sample[k].B);
                                QCOMPARE(a.flags[k].Pooled, b.flags[k].Pooled);
                                QCOMPARE(a.flags[k].HasData, b.flags[k].HasData);
                            }
                            QCOMPARE(sa.messages, sb.messages);
                            compared += a.sample[0].A.size() + a.sample[1].A.size() > 2 ? 1 : 0;
                        }
        QVERIFY(compared > 20);
        // The whole-period form of the query, from week 28 to 15 July at noon.
        GatheringPeriod whole;
        whole.wholePeriod = true;
        whole.week = {28, 2008};
        whole.dateEnd = "2008-07-15 12:00:00";
        for (int gear = 1; gear <= 2; ++gear) {
            const auto q = queries.interviews({1, 2, 3}, gear, 1, whole);
            const auto s = snapshot.interviews({1, 2, 3}, gear, 1, whole);
            QCOMPARE(q.size(), s.size());
            QVERIFY(!q.empty());
            for (std::size_t i = 0; i < q.size(); ++i) {
                QCOMPARE(q[i].managementUnitId, s[i].managementUnitId);
                QCOMPARE(q[i].catchCount, s[i].catchCount);
                QCOMPARE(q[i].tripHours, s[i].tripHours);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestGatheringFrame)
#include "tst_GatheringFrame.moc"
