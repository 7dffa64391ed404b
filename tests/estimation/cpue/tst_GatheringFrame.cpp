#include "GatheringFrame.h"
#include "RunTestKit.h"
#include "SnapshotInterviewSource.h"
#include "SqlInterviewSource.h"

#include <QtTest>

#include <functional>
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

const GatheringVariant& member(const QString& name) {
    for (int i = 0; i < kGatheringVariantCount; ++i)
        if (name == QLatin1String(gatheringVariants()[i].name)) return gatheringVariants()[i];
    qFatal("no gathering member %s", qPrintable(name));
}

// The members of a kind, as test rows.
QStringList members(const std::function<bool(const GatheringVariant&)>& kind) {
    QStringList names;
    for (int i = 0; i < kGatheringVariantCount; ++i)
        if (kind(gatheringVariants()[i])) names << QLatin1String(gatheringVariants()[i].name);
    return names;
}

// A two-hour trip of week 28 of 2008 (7 to 13 July), the index-th of the unit: accepted by both
// estimators. Contact method type + 1 is of estimator type `type` (1 landing: Ratio of Means, 2 roving:
// Mean of Ratios).
QString trip(int unit, int type, int catchCount, int index, int units = 1, int minutes = 120) {
    const QDateTime start(QDate(2008, 7, 7 + index % 7), QTime(6 + index / 7, unit));
    return interview(unit, type + 1, catchCount, units, start.toString("dd HH:mm:ss"),
                     start.addSecs(60 * minutes).toString("dd HH:mm:ss"));
}

// The stratum of unit `unit` as the member gathers it: the week, or the whole period from week 28 to
// the end of 20 July.
GatheringInput inputFor(const GatheringVariant& v, int unit, const TaggedValue& override) {
    GatheringInput in = weekInput(unit, 0);
    in.poolingOverride = override;
    if (v.wholePeriod) {
        in.period.wholePeriod = true;
        in.period.dateEnd = "2008-07-20 00:00:00";
    }
    return in;
}

// Counts the questions a gathering asks its source.
struct CountingSource : InterviewSource {
    explicit CountingSource(InterviewSource& inner) : m_inner(inner) {}
    int interviewQueries = 0, poolerQueries = 0, lookups = 0;
    std::vector<InterviewRow> interviews(const std::vector<std::int32_t>& units, std::int32_t gear,
                                         std::int32_t species, const GatheringPeriod& period) override {
        ++interviewQueries;
        return m_inner.interviews(units, gear, species, period);
    }
    std::vector<std::int32_t> poolingGroup(std::int32_t scenario, std::int32_t unit) override {
        ++poolerQueries;
        return m_inner.poolingGroup(scenario, unit);
    }
    std::optional<EstimatorLookup> estimatorLookup(std::int32_t scenario, const TaggedValue& mode) override {
        ++lookups;
        return m_inner.estimatorLookup(scenario, mode);
    }
    QString observationModeLabel(const TaggedValue& mode) override {
        return m_inner.observationModeLabel(mode);
    }
    QString contactMethodScenarioLabel(std::int32_t id) override {
        return m_inner.contactMethodScenarioLabel(id);
    }

private:
    InterviewSource& m_inner;
};

const char* kUnitOneAlone = "DELETE FROM tblCpueAggregationScenarioDefinitions WHERE ManagementUnitID = 1 "
                            "AND UseInterviewsFromMU = 1;\n";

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

    // The gate of the hierarchical members: ten elements or more of the preferred type end the
    // gathering, nine let the second pass gather the other type. Unit 1 holds the preferred-type
    // interviews (rates 1, 2, ...) and two of the other type (rates 20 and 21) in week 28; override 1
    // keeps every own sample; the always-pooled members read the same rows through the pooling group
    // (units 1 and 2). The second pass asks every question of a pass again.
    void hierarchicalGate_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<bool>("snapshot");
        for (const QString& name : members([](const GatheringVariant& v) { return v.hierarchical; }))
            for (int preferred : {10, 9})
                for (bool snapshot : {false, true})
                    QTest::addRow("%s, %d, %s", qPrintable(name), preferred,
                                  snapshot ? "snapshot" : "queries")
                        << name << preferred << snapshot;
    }
    void hierarchicalGate() {
        QFETCH(QString, variant);
        QFETCH(int, preferred);
        const GatheringVariant& v = member(variant);
        const int first = v.preferredType, other = 1 - first;
        QString rows;
        for (int i = 0; i < preferred; ++i)
            rows += trip(1, first, i + 1, i);
        rows += trip(1, other, 20, preferred) + trip(1, other, 21, preferred + 1);
        auto source = open(rows);
        CountingSource counting(*source);
        Slots s;
        Sink sink;
        QVERIFY(gatherCpueSample(v, inputFor(v, 1, TaggedValue(1.0)), counting, s.view(), sink));

        std::vector<float> expected;
        for (int i = 0; i < preferred; ++i)
            expected.push_back(static_cast<float>(i + 1));
        QCOMPARE(rates(s.sample[first]), expected);
        QCOMPARE(s.sample[first].B, std::vector<double>(std::size_t(preferred), 2.0));
        QVERIFY(s.flags[first].HasData);
        QCOMPARE(s.flags[first].Pooled, v.pooledOnly);
        const int passes = preferred >= 10 ? 1 : 2;
        if (passes == 1) {
            QCOMPARE(rates(s.sample[other]), std::vector<float>{0});
            QCOMPARE(s.sample[other].B, std::vector<double>{0});
            QVERIFY(!s.flags[other].HasData && !s.flags[other].Pooled);
        } else {
            QCOMPARE(rates(s.sample[other]), (std::vector<float>{20, 21}));
            QVERIFY(s.flags[other].HasData);
            QCOMPARE(s.flags[other].Pooled, v.pooledOnly);
        }
        QCOMPARE(counting.interviewQueries, passes);
        QCOMPARE(counting.poolerQueries, v.pooledOnly ? passes : 0);
        QCOMPARE(counting.lookups, passes * (preferred + 2));
        QVERIFY(sink.messages.isEmpty() && sink.logs.isEmpty());
    }

    // The override in the members that use the unit's own interviews first, seen in the first pass.
    // Unit 1 pools unit 2 alone here, whose one interview of the pass's type has the rate 50, so a
    // pooled sample shows: it replaces the own sample exactly, however many own elements it follows.
    void ownUnitFirstOverride_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<double>("override");
        QTest::addColumn<int>("own");          // accepted own interviews: rates 1, 2, ...
        QTest::addColumn<int>("ownRejected");  // own trips of 10 minutes: too short for both estimators
        QTest::addColumn<bool>("groupOfType"); // unit 2's interview is of the pass's type
        QTest::addColumn<std::vector<float>>("expected");
        QTest::addColumn<bool>("pooled");
        struct Case {
            const char* tag;
            double override;
            int own, ownRejected;
            bool groupOfType;
            std::vector<float> expected;
            bool pooled;
        };
        const Case cases[] = {
            {"override 1 never pools", 1, 1, 0, true, {1}, false},
            {"override 1, nothing accepted, stands", 1, 0, 2, true, {0}, false},
            {"override 0 never pools", 0, 1, 0, true, {1}, false},
            {"override 2, one own, pools", 2, 1, 0, true, {50}, true},
            {"override 2, two own, stand", 2, 2, 0, true, {1, 2}, false},
            {"override 3, two own, pool", 3, 2, 0, true, {50}, true},
            {"override 3, three own, stand", 3, 3, 1, true, {1, 2, 3}, false},
            {"override 3, pooled none accepted", 3, 2, 0, false, {0}, true},
        };
        for (const QString& name : members([](const GatheringVariant& v) { return !v.pooledOnly; }))
            for (const Case& c : cases)
                for (bool snapshot : {false, true})
                    QTest::addRow("%s, %s, %s", qPrintable(name), c.tag, snapshot ? "snapshot" : "queries")
                        << name << snapshot << c.override << c.own << c.ownRejected << c.groupOfType
                        << c.expected << c.pooled;
    }
    void ownUnitFirstOverride() {
        QFETCH(QString, variant);
        QFETCH(double, override);
        QFETCH(int, own);
        QFETCH(int, ownRejected);
        QFETCH(bool, groupOfType);
        QFETCH(std::vector<float>, expected);
        QFETCH(bool, pooled);
        const GatheringVariant& v = member(variant);
        const int k = v.preferredType;
        QString rows;
        for (int i = 0; i < own; ++i)
            rows += trip(1, k, i + 1, i);
        for (int i = 0; i < ownRejected; ++i)
            rows += trip(1, k, 9, own + i, 1, 10);
        rows += trip(2, groupOfType ? k : 1 - k, 50, 0);
        auto source = open(rows + kUnitOneAlone);
        Slots s;
        Sink sink;
        QVERIFY(gatherCpueSample(v, inputFor(v, 1, TaggedValue(override)), *source, s.view(), sink));
        QCOMPARE(rates(s.sample[k]), expected);
        QCOMPARE(s.sample[k].B.size(), expected.size());
        QVERIFY(s.flags[k].HasData);
        QCOMPARE(s.flags[k].Pooled, pooled);
        QVERIFY(sink.messages.isEmpty() && sink.logs.isEmpty());
    }

    // The always-pooled members never read the override: Null (as the definition has it), 1 or 5, the
    // sample is the pooling group's (unit 2 alone: rate 50), never unit 1's own.
    void pooledOnlyIgnoresTheOverride_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("snapshot");
        for (const QString& name : members([](const GatheringVariant& v) { return v.pooledOnly; }))
            for (bool snapshot : {false, true})
                QTest::addRow("%s, %s", qPrintable(name), snapshot ? "snapshot" : "queries")
                    << name << snapshot;
    }
    void pooledOnlyIgnoresTheOverride() {
        QFETCH(QString, variant);
        const GatheringVariant& v = member(variant);
        const int k = v.preferredType;
        auto source =
            open(trip(1, k, 1, 0) + trip(1, k, 2, 1) + trip(1, k, 3, 2) + trip(2, k, 50, 0) + kUnitOneAlone);
        for (const TaggedValue& override : {TaggedValue::null(), TaggedValue(1.0), TaggedValue(5.0)}) {
            Slots s;
            Sink sink;
            QVERIFY(gatherCpueSample(v, inputFor(v, 1, override), *source, s.view(), sink));
            QCOMPARE(rates(s.sample[k]), std::vector<float>{50});
            QVERIFY(s.flags[k].Pooled && s.flags[k].HasData);
            // The other type: the same pooled rows, none of that type; flagged with its starting 0.
            QCOMPARE(rates(s.sample[1 - k]), std::vector<float>{0});
            QVERIFY(s.flags[1 - k].Pooled && s.flags[1 - k].HasData);
        }
    }

    // A unit without any interview of its own in the period, override 3, and a pooling group (units 1
    // and 2) whose unit 2 has one interview of each type (rates 50 and 60). The weekly members pool:
    // the weighted one in both passes, the hierarchical ones in their first pass only (the second ends
    // at its own query, whatever the first gathered). The members over the whole period never pool
    // here: nothing is gathered and no pooling group is asked for. With override 1 none pools.
    void noOwnInterviews_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("snapshot");
        for (const QString& name : members([](const GatheringVariant& v) { return !v.pooledOnly; }))
            for (bool snapshot : {false, true})
                QTest::addRow("%s, %s", qPrintable(name), snapshot ? "snapshot" : "queries")
                    << name << snapshot;
    }
    void noOwnInterviews() {
        QFETCH(QString, variant);
        const GatheringVariant& v = member(variant);
        const int first = v.preferredType, other = 1 - first;
        auto source = open(trip(2, first, 50, 0) + trip(2, other, 60, 1));
        {
            CountingSource counting(*source);
            Slots s;
            Sink sink;
            QVERIFY(gatherCpueSample(v, inputFor(v, 1, TaggedValue(3.0)), counting, s.view(), sink));
            const bool firstPools = !v.wholePeriod;
            const bool secondPools = !v.wholePeriod && !v.hierarchical;
            QCOMPARE(rates(s.sample[first]), std::vector<float>{firstPools ? 50.0f : 0.0f});
            QCOMPARE(s.flags[first].Pooled && s.flags[first].HasData, firstPools);
            QVERIFY(s.flags[first].Pooled == s.flags[first].HasData);
            QCOMPARE(rates(s.sample[other]), std::vector<float>{secondPools ? 60.0f : 0.0f});
            QCOMPARE(s.flags[other].Pooled && s.flags[other].HasData, secondPools);
            QVERIFY(s.flags[other].Pooled == s.flags[other].HasData);
            QCOMPARE(counting.poolerQueries, (firstPools ? 1 : 0) + (secondPools ? 1 : 0));
            QVERIFY(sink.messages.isEmpty());
        }
        {
            CountingSource counting(*source);
            Slots s;
            Sink sink;
            QVERIFY(gatherCpueSample(v, inputFor(v, 1, TaggedValue(1.0)), counting, s.view(), sink));
            for (int k = 0; k < 2; ++k) {
                QCOMPARE(rates(s.sample[k]), std::vector<float>{0});
                QVERIFY(!s.flags[k].HasData && !s.flags[k].Pooled);
            }
            QCOMPARE(counting.poolerQueries, 0);
        }
    }

    // Unit 3 has no pooling group. Its one accepted interview of the first type is short of override
    // 3, so every member needs the group in its first pass: the message names the unit, once per
    // call and again for the next stratum; the call ends (the other type is not gathered), reports no
    // error and leaves the own element unflagged.
    void noPoolingGroup_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("snapshot");
        for (const QString& name : members([](const GatheringVariant&) { return true; }))
            for (bool snapshot : {false, true})
                QTest::addRow("%s, %s", qPrintable(name), snapshot ? "snapshot" : "queries")
                    << name << snapshot;
    }
    void noPoolingGroup() {
        QFETCH(QString, variant);
        const GatheringVariant& v = member(variant);
        const int first = v.preferredType, other = 1 - first;
        auto source = open(trip(3, first, 4, 0) + trip(3, other, 6, 1));
        Sink sink;
        for (int call = 0; call < 2; ++call) {
            CountingSource counting(*source);
            Slots s;
            QVERIFY(gatherCpueSample(v, inputFor(v, 3, TaggedValue(3.0)), counting, s.view(), sink));
            QCOMPARE(rates(s.sample[first]), std::vector<float>{v.pooledOnly ? 0.0f : 4.0f});
            QCOMPARE(rates(s.sample[other]), std::vector<float>{0});
            for (int k = 0; k < 2; ++k)
                QVERIFY(!s.flags[k].HasData && !s.flags[k].Pooled);
            QCOMPARE(counting.poolerQueries, 1);
            QCOMPARE(counting.interviewQueries, v.pooledOnly ? 0 : 1);
        }
        const QString message =
            QStringLiteral("There are no management units selected under the current scenario for management "
                           "unit 3.  Modify scenario accordingly if you desire estimates for this Management "
                           "unit.");
        QCOMPARE(sink.messages, (QStringList{message, message}));
        QVERIFY(sink.logs.isEmpty());
    }

    // The empty pooling group met in the second pass, override 6: unit 3's six accepted interviews of
    // the first type stand (upper bound 5), the gate lets the second pass run (fewer than ten), whose
    // two own interviews are short and need the group: one message; the first type keeps its own
    // sample and flags, the second its two own elements, unflagged.
    void noPoolingGroupInTheSecondPass_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("snapshot");
        for (const QString& name : members([](const GatheringVariant& v) { return !v.pooledOnly; }))
            for (bool snapshot : {false, true})
                QTest::addRow("%s, %s", qPrintable(name), snapshot ? "snapshot" : "queries")
                    << name << snapshot;
    }
    void noPoolingGroupInTheSecondPass() {
        QFETCH(QString, variant);
        const GatheringVariant& v = member(variant);
        const int first = v.passType(0), second = v.passType(1);
        QString rows;
        for (int i = 0; i < 6; ++i)
            rows += trip(3, first, i + 1, i);
        rows += trip(3, second, 20, 6) + trip(3, second, 21, 7);
        auto source = open(rows);
        Slots s;
        Sink sink;
        QVERIFY(gatherCpueSample(v, inputFor(v, 3, TaggedValue(6.0)), *source, s.view(), sink));
        QCOMPARE(rates(s.sample[first]), (std::vector<float>{1, 2, 3, 4, 5, 6}));
        QVERIFY(s.flags[first].HasData && !s.flags[first].Pooled);
        QCOMPARE(rates(s.sample[second]), (std::vector<float>{20, 21}));
        QVERIFY(!s.flags[second].HasData && !s.flags[second].Pooled);
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY(sink.logs.isEmpty());
    }

    // The always-pooled members whose pooling group has no interview of the stratum (gear type 2
    // here): no flag, no message; the second pass asks the pooling group and the interviews again
    // (the gate sees the starting upper bound 0).
    void pooledOnlyWithoutRows_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("snapshot");
        for (const QString& name : members([](const GatheringVariant& v) { return v.pooledOnly; }))
            for (bool snapshot : {false, true})
                QTest::addRow("%s, %s", qPrintable(name), snapshot ? "snapshot" : "queries")
                    << name << snapshot;
    }
    void pooledOnlyWithoutRows() {
        QFETCH(QString, variant);
        const GatheringVariant& v = member(variant);
        auto source = open(trip(1, 0, 5, 0) + trip(2, 1, 6, 1));
        CountingSource counting(*source);
        Slots s;
        Sink sink;
        GatheringInput in = inputFor(v, 1, TaggedValue::null());
        in.gearTypeId = 2;
        QVERIFY(gatherCpueSample(v, in, counting, s.view(), sink));
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(rates(s.sample[k]), std::vector<float>{0});
            QVERIFY(!s.flags[k].HasData && !s.flags[k].Pooled);
        }
        QCOMPARE(counting.poolerQueries, 2);
        QCOMPARE(counting.interviewQueries, 2);
        QVERIFY(sink.messages.isEmpty() && sink.logs.isEmpty());
    }

    // The error path of every member with its own texts, as each has always written them: an accepted
    // interview without units of gear (0 or Null, and 0 fish in 0 units), and a contact method without
    // an estimator. What the pass appended before stays.
    void memberErrorTexts_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("logLead");
        QTest::addColumn<QString>("messageLead");
        QTest::addColumn<bool>("snapshot");
        const auto row = [](const char* name, const char* log, const char* message) {
            for (bool snapshot : {false, true})
                QTest::addRow("%s, %s", name, snapshot ? "snapshot" : "queries")
                    << QString::fromLatin1(name) << QString::fromLatin1(log) << QString::fromLatin1(message)
                    << snapshot;
        };
        row("subHMPreferRatioMWeekly",
            "Vostra Application Error::MAINCODE::subHMPreferRatioMWeekly.  Error: ",
            "An error occurred in the Cpue procedure: 'subHMPreferRatioMWeekly'. Error number = ");
        row("subHMPreferMRatiosWeekly",
            "Vostra Application Error::MAINCODE::subHMPreferMRatiosWeekly.  Error: ",
            "An error occurred in the Cpue procedure: 'subHMPreferMRatiosWeekly'. Error number = ");
        row("subHMPreferRatioMAggregate", "Vostra Application Error::subHMPreferRatioMAggregate.  Error: ",
            "An error occurred in the Cpue procedure: 'subHMPreferRatioMAggregate'. Error number = ");
        row("subHMPreferMRatiosAggregate",
            "Vostra Application Error::MAINCODE::subHMPreferMRatiosAggregate.  Error: ",
            "An error occurred in the Cpue procedure: 'subHMPreferMRatiosAggregate'. Error number = ");
        row("subHMPreferRatioMWeeklyPoolOnly",
            "Vostra Application Error::MAINCODE::subHMPreferRatioMWeeklyPoolOnly.  Error: ",
            "An error occurred in the Cpue procedure: 'subHMPreferRatioMWeeklyPoolOnly'. Error number = ");
        row("subHMPreferMRatiosWeeklyPoolOnly",
            "Vostra Application Error::MAINCODE::subHMPreferMRatiosWeeklyPoolOnly.  Error: ",
            "An error occurred in the Cpue procedure: 'subHMPreferMRatiosWeeklyPoolOnly'. Error number = ");
        row("subHMPreferRatioMAggregatePooled",
            "Vostra Application Error::MAINCODE::subHMPreferRatioMAggregatePooled.  Error: ",
            "An error occurred in the Cpue procedure: 'subHMPreferRatioMAggreagePooled'. Error number = ");
        row("subHMPreferMRatiosAggregatePooled",
            "Vostra Application Error::MAINCODE::subHMPreferMRatiosAggregatePooled.  Error: ",
            "An error occurred in the Cpue procedure: 'subHMPreferMRatiosAggregatePooled'. Error number = ");
        row("subWMWeekly", "Vostra Application Error::MAINCODE::subWMWeekly.  Error: ",
            "An error occurred in the Cpue procedure: 'subWMWeekly'. Error number = ");
        row("subWMAggregate", "Vostra Application Error::MAINCODE::subWMAggregate.  Error: ",
            "An error occurred in the Cpue procedure: 'subWMAggregate'. Error number = ");
        row("subWMWeeklyPoolOnly", "Vostra Application Error::MAINCODE::subWMWeeklyPoolOnly.  Error: ",
            "An error occurred in the Cpue procedure: 'subWMWeeklyPoolOnly'. Error number = ");
        row("subWMAggregatePooled", "Vostra Application Error::MAINCODE::subWMAggregatePooled.  Error: ",
            "An error occurred in the Cpue procedure: 'subWMAggregatePooled'. Error number = ");
    }
    void memberErrorTexts() {
        QFETCH(QString, variant);
        QFETCH(QString, logLead);
        QFETCH(QString, messageLead);
        const GatheringVariant& v = member(variant);
        const int k = v.preferredType;
        struct Fault {
            QString row; // after one good interview of unit 1 (rate 3)
            QString log, message;
        };
        const QString nullUnits = QStringLiteral("UPDATE ci SET units = NULL WHERE catch = 7;\n");
        const Fault faults[] = {
            {trip(1, k, 7, 1, 0), "Division by zero.  Error Source: Vostra.",
             "11, Error Description: Division by zero"},
            {trip(1, k, 7, 1) + nullUnits, "Invalid use of Null.  Error Source: Vostra.",
             "94, Error Description: Invalid use of Null"},
            {trip(1, k, 0, 1, 0), "Overflow.  Error Source: Vostra.", "6, Error Description: Overflow"},
            {interview(1, 5, 7, 1, "10 08:00:00", "10 10:00:00"),
             "No CPUE estimator is defined for the contact method (observation mode 5 (Telephone interview)) "
             "in "
             "the contact method estimator scenario 1 (Standard).  Error Source: sqryCpueEstimatorLookup.",
             "3021, Error Description: No CPUE estimator is defined for the contact method (observation mode "
             "5 "
             "(Telephone interview)) in the contact method estimator scenario 1 (Standard)"},
        };
        for (const Fault& f : faults) {
            auto source = open(trip(1, k, 3, 0) + f.row);
            Slots s;
            Sink sink;
            QVERIFY(!gatherCpueSample(v, inputFor(v, 1, TaggedValue(1.0)), *source, s.view(), sink));
            QCOMPARE(sink.logs, QStringList{logLead + f.log});
            QCOMPARE(sink.messages,
                     QStringList{messageLead + f.message + "  Check the scenario definition."});
            QCOMPARE(s.sample[k].A.front(), 3.0f);
            QVERIFY(!s.flags[k].HasData);
        }
    }

    // The whole period's bounds: the calendar year of the start from the first week's year on, the
    // stored week from the first week on (in every year), and the start not after DateEnd (here
    // without a time of day, so the day of DateEnd itself counts only at midnight). The catch of each
    // row names it.
    void wholePeriodTail_data() { sources(); }
    void wholePeriodTail() {
        const auto row = [](int id, const QString& start, int week) {
            return QStringLiteral("INSERT INTO ci VALUES (1, 1, 1, '%1', '%2', 1, %3, 1, %4);\n")
                .arg(start, QDateTime::fromString(start, "yyyy-MM-dd HH:mm:ss")
                                .addSecs(7200)
                                .toString("yyyy-MM-dd HH:mm:ss"))
                .arg(id)
                .arg(week);
        };
        auto source = open(row(1, "2008-07-07 08:00:00", 28) + // Monday of the first week
                           row(2, "2007-08-01 08:00:00", 31) + // the year before, a later week
                           row(3, "2008-07-19 23:00:00", 29) + // the evening before DateEnd
                           row(4, "2008-07-20 10:00:00", 29) + // the day of DateEnd, after midnight
                           row(5, "2008-07-20 00:00:00", 29) + // DateEnd itself
                           row(6, "2008-07-06 08:00:00", 27) + // the week before
                           row(7, "2008-10-01 08:00:00", 40) + // in week 40 of the first year
                           row(8, "2009-02-01 08:00:00", 5) +  // January to March of the next year
                           row(9, "2009-03-20 08:00:00", 12) + row(10, "2009-10-05 08:00:00", 41));
        const auto catches = [&](int week, const QByteArray& end) {
            GatheringPeriod p;
            p.wholePeriod = true;
            p.week = {static_cast<std::int16_t>(week), 2008};
            p.dateEnd = end;
            QList<double> ids;
            for (const InterviewRow& r : source->interviews({1}, 1, 1, p))
                ids << r.catchCount.toDouble();
            return ids;
        };
        QCOMPARE(catches(28, "2008-07-20 00:00:00"), (QList<double>{1, 3, 5}));
        // From week 40 to the end of March of the next year: nothing of the second year's first weeks.
        QCOMPARE(catches(40, "2009-03-29 00:00:00"), (QList<double>{7}));
        QCOMPARE(catches(28, "2009-12-31 00:00:00"), (QList<double>{1, 3, 4, 5, 7, 10}));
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
