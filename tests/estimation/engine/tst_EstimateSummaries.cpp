// The summaries a finished run stores for the reports: the spread of each stratum's bootstrap catch
// and CPUE, and the catch of each species over the strata that have a point estimate. They equal a
// calculation of their own from the replicates the run wrote (point estimate, sample standard
// deviation with n - 1, nearest-rank 2.5 and 97.5 percentiles), the saved summary queries give them,
// and an earlier version's output gets the same summaries at the upgrade.

#include "RunSummaries.h"
#include "RunTestKit.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

using namespace vostra::engine;
using runtest::RecordingHost;

namespace {

using Row = QVariantList;

struct Spread {
    qint64 n = 0;
    std::optional<double> se, low, high;
    double scale = 1; // the largest value's size: what rounding is measured against
};

// The plain calculation: two passes for the standard deviation, a sort for the ranks.
Spread spreadOf(std::vector<double> values) {
    Spread s;
    s.n = qint64(values.size());
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.scale = std::max({1.0, std::abs(values.front()), std::abs(values.back())});
    const auto rank = [&](int tenths) { return values[std::size_t((tenths * s.n + 999) / 1000 - 1)]; };
    s.low = rank(25);
    s.high = rank(975);
    if (s.n > 1) {
        double mean = 0;
        for (double v : values)
            mean += v;
        mean /= double(s.n);
        double squares = 0;
        for (double v : values)
            squares += (v - mean) * (v - mean);
        s.se = std::sqrt(squares / double(s.n - 1));
    }
    return s;
}

// Equal but for rounding, measured against the size of the values worked on.
bool near(const QVariant& got, const std::optional<double>& expected, double scale = 1) {
    if (!expected) return got.isNull() || !got.isValid();
    if (got.isNull() || !got.isValid()) return false;
    return std::abs(got.toDouble() - *expected) <= 1e-12 * std::max({1.0, scale, std::abs(*expected)});
}

QString text(const std::optional<double>& v) {
    return v ? QString::number(*v, 'g', 17) : QStringLiteral("NULL");
}

} // namespace

class TestEstimateSummaries : public QObject {
    Q_OBJECT

private slots:
    // The spread kept as the values come equals the plain calculation, whatever their order and
    // however many replicates the run was made for.
    void spreadOfReplicates_data() {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("madeFor");
        QTest::newRow("none") << 0 << 20;
        QTest::newRow("one") << 1 << 20;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("19 of 19") << 19 << 19;
        QTest::newRow("41 of 41") << 41 << 41;
        QTest::newRow("400 of 999") << 400 << 999;
        QTest::newRow("1,000 of 1,000") << 1000 << 1000;
        QTest::newRow("39,999 of 99,999") << 39999 << 99999;
    }
    void spreadOfReplicates() {
        QFETCH(int, values);
        QFETCH(int, madeFor);
        QRandomGenerator random(values);
        std::vector<double> all;
        for (int i = 0; i < values; ++i)
            all.push_back(double(random.bounded(0, 500))); // many ties
        ReplicateSpread spread(madeFor);
        for (double v : all)
            spread.add(v);
        const Spread expected = spreadOf(all);
        QCOMPARE(spread.count(), expected.n);
        QCOMPARE(text(spread.percentile(25)), text(expected.low));
        QCOMPARE(text(spread.percentile(975)), text(expected.high));
        QVERIFY2(spread.standardError().has_value() == expected.se.has_value() &&
                     (!expected.se || std::abs(*spread.standardError() - *expected.se) < 1e-9 * *expected.se),
                 qPrintable(text(spread.standardError()) + QStringLiteral(" != ") + text(expected.se)));
        // 41 values 1..41 by hand: the 2nd and the 40th, and sqrt(41 * 42 / 12).
        ReplicateSpread byHand(41);
        for (int k = 1; k <= 41; ++k)
            byHand.add(double((17 * k) % 41 + 1));
        QCOMPARE(*byHand.percentile(25), 2.0);
        QCOMPARE(*byHand.percentile(975), 40.0);
        QVERIFY(std::abs(*byHand.standardError() - std::sqrt(41.0 * 42.0 / 12.0)) < 1e-12);
    }

    // A species total sums the strata with a point estimate, and those alone, in every replicate: a
    // stratum that has no point estimate but values in bootstrap replicates is not summed (and counts
    // as a stratum without an estimate), and a replicate that lacks a summed stratum is left out.
    void totalsSumTheStrataWithAPointEstimate() {
        // One species, three strata: A and C with a point estimate, B without one (sent to review in
        // replicate 0) but with a catch in replicates 1 and 2; C has none in replicate 3.
        RunSummaries sums(7, 3, {42}, 4);
        const RunSummaries::Stratum a{2008, 27, 1, 1, 42}, b{2008, 28, 1, 1, 42}, c{2008, 29, 1, 1, 42};
        const auto replicate = [&](int rep, std::optional<int> va, std::optional<int> vb,
                                   std::optional<int> vc) {
            if (va) sums.catchValue(rep, 0, 0, a, *va);
            if (vb) sums.catchValue(rep, 1, 0, b, *vb);
            if (vc) sums.catchValue(rep, 2, 0, c, *vc);
            sums.replicateDone(rep);
        };
        replicate(0, 10, std::nullopt, 20);
        replicate(1, 11, 1000, 21);
        replicate(2, 12, 1000, 22);
        replicate(3, 13, std::nullopt, std::nullopt);
        QCOMPARE(sums.strataWithoutEstimate(), 1LL);
        std::vector<OutputRow> totals;
        for (const OutputRow& row : sums.rows())
            if (row.table == OutputRow::Table::CatchTotals) totals.push_back(row);
        QCOMPARE(int(totals.size()), 1);
        const OutputRow& t = totals[0];
        // EstimateID, species, strata summed, without an estimate, replicates, left out.
        QCOMPARE((std::vector<std::int32_t>(t.keys.begin(), t.keys.begin() + t.keyCount)),
                 (std::vector<std::int32_t>{7, 42, 2, 1, 2, 1}));
        // Catch 10 + 20; replicates 32 and 34: standard error sqrt(2), the 1st and the 2nd of two.
        QCOMPARE(t.values[0].toDouble(), 30.0);
        QVERIFY(std::abs(t.values[1].toDouble() - std::sqrt(2.0)) < 1e-12);
        QCOMPARE(t.values[2].toDouble(), 32.0);
        QCOMPARE(t.values[3].toDouble(), 34.0);
        // Per stratum, B has no row (no point estimate); A spreads over 11, 12, 13.
        int catchRows = 0;
        for (const OutputRow& row : sums.rows()) {
            if (row.table != OutputRow::Table::CatchSummary) continue;
            ++catchRows;
            QVERIFY(row.keys[2] != 28);
            if (row.keys[2] == 27) {
                QCOMPARE(row.keys[6], 3);
                QCOMPARE(row.values[1].toDouble(), 11.0);
                QCOMPARE(row.values[2].toDouble(), 13.0);
            }
        }
        QCOMPARE(catchRows, 2);
    }

    // The demo's first estimate, run for real, with one interview whose catch is absurd, so that its
    // stratum has no point estimate (the expansion overflows) but has a catch in the bootstrap
    // replicates that leave that interview out; other strata go to review for want of data. What the
    // saved summaries give equals a calculation of their own from the replicates; the completion
    // message counts the strata sent to review and the replicates left out; and an earlier version's file
    // with the same output is given the same summaries when it is brought up to date.
    void demoRunEqualsAnIndependentCalculation() {
        testsupport::Sandbox box;
        const QString path = box.path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        testsupport::runScriptOn(
            path, QStringLiteral("UPDATE tblCatchSurveys SET Catch = 60000000000 WHERE ManagementUnitID = 1 "
                                 "AND GearTypeID = 1 AND SpeciesID = 1 AND InterviewDate = "
                                 "'2008-07-01 13:25:00'"));
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);

        dao::Workspace ws = dao::DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        // The replicates as the run wrote them, by stratum.
        using Key = QString; // year|week|unit|gear|species
        std::map<Key, double> pointCatch;
        std::map<Key, QVariant> pointCpue;
        QHash<Key, std::vector<double>> bootCatch, bootCpue;
        QHash<Key, QHash<int, double>> catchByReplicate;
        for (dao::Recordset rs = db.OpenRecordset(QStringLiteral(
                 "SELECT Replicate, Year || '|' || Week || '|' || ManagementUnitID || '|' || "
                 "GearTypeID || '|' || SpeciesID, Catch FROM tblOUTPUT_CATCH WHERE EstimateID = 1"));
             !rs.isEOF(); rs.MoveNext()) {
            const int rep = rs.Fields(0).toInt();
            const Key key = rs.Fields(1).toString();
            const double v = rs.Fields(2).toDouble();
            if (rep == 0)
                pointCatch[key] = v;
            else
                bootCatch[key].push_back(v);
            catchByReplicate[key][rep] = v;
        }
        for (dao::Recordset rs = db.OpenRecordset(QStringLiteral(
                 "SELECT Replicate, Year || '|' || Week || '|' || ManagementUnitID || '|' || "
                 "GearTypeID || '|' || SpeciesID, Cpue FROM tblOUTPUT_Cpue WHERE EstimateID = 1"));
             !rs.isEOF(); rs.MoveNext()) {
            const Key key = rs.Fields(1).toString();
            if (rs.Fields(0).toInt() == 0)
                pointCpue[key] = rs.Fields(2);
            else if (rs.Fields(2).isValid())
                bootCpue[key].push_back(rs.Fields(2).toDouble());
        }
        int reviewWithReplicates = 0;
        texts::RunReview review;
        QHash<qint32, int> withoutEstimate;
        for (dao::Recordset rs = db.OpenRecordset(QStringLiteral(
                 "SELECT Year || '|' || Week || '|' || ManagementUnitID || '|' || GearTypeID || "
                 "'|' || SpeciesID, SpeciesID FROM tblOUTPUT_SpecialCasesToReview WHERE "
                 "EstimateID = 1"));
             !rs.isEOF(); rs.MoveNext()) {
            ++review.strataReviewed;
            const Key key = rs.Fields(0).toString();
            if (pointCatch.count(key)) continue;
            ++withoutEstimate[rs.Fields(1).toInt()];
            if (bootCatch.contains(key)) ++reviewWithReplicates;
        }
        // The demo does show the case: strata without a point estimate that have bootstrap catches.
        QVERIFY(reviewWithReplicates > 0);
        int missing = 0;
        for (int n : withoutEstimate)
            missing += n;
        review.strataWithoutEstimate = missing;
        QCOMPARE(pointCatch.size() + std::size_t(missing), std::size_t(36));

        // Per stratum: point estimate, spread over the replicates that have a value.
        const auto checkStrata = [&](const QString& query, const auto& points,
                                     const QHash<Key, std::vector<double>>& boot) {
            const QList<Row> rows = testsupport::savedQueryRows(db, query, {1});
            QCOMPARE(rows.size(), int(points.size()));
            for (const Row& row : rows) {
                // Names back to identifiers through the demo's lists.
                const dao::Recordset ids = db.OpenRecordset(
                    QStringLiteral(
                        "SELECT M.ManagementUnitID, G.GearTypeID, S.SpeciesID FROM "
                        "tblManagementUnitDescriptions AS M, tblGearTypeDescriptions AS G, tblSpecies "
                        "AS S WHERE M.Name = ? AND G.Name = ? AND S.Name = ?"),
                    {row[3], row[4], row[5]});
                const Key key = QStringLiteral("%1|%2|%3|%4|%5")
                                    .arg(row[1].toString(), row[2].toString(), ids.Fields(0).toString(),
                                         ids.Fields(1).toString(), ids.Fields(2).toString());
                QVERIFY2(points.count(key), qPrintable(key));
                const Spread s = spreadOf(boot.value(key));
                QVERIFY2(near(row[6], points.at(key).isNull()
                                          ? std::nullopt
                                          : std::optional<double>(points.at(key).toDouble())),
                         qPrintable(key));
                QVERIFY2(near(row[7], s.se, s.scale),
                         qPrintable(key + QStringLiteral(" SE ") + row[7].toString()));
                QVERIFY2(near(row[8], s.low), qPrintable(key));
                QVERIFY2(near(row[9], s.high), qPrintable(key));
                QCOMPARE(row[10].toLongLong(), s.n);
            }
        };
        std::map<Key, QVariant> catchPoints;
        for (const auto& [key, v] : pointCatch)
            catchPoints[key] = v;
        checkStrata(QStringLiteral("sqryEstimateCatchByStratum"), catchPoints, bootCatch);
        checkStrata(QStringLiteral("sqryEstimateCpueByStratum"), pointCpue, bootCpue);

        // Per species: the strata with a point estimate, summed in the replicates that have them all.
        const qint32 replicates = 20;
        const QList<Row> totals =
            testsupport::savedQueryRows(db, QStringLiteral("sqryEstimateCatchTotals"), {1});
        QCOMPARE(totals.size(), 2);
        for (const Row& row : totals) {
            const qint32 species =
                db.OpenRecordset(QStringLiteral("SELECT SpeciesID FROM tblSpecies WHERE Name = ?"), {row[1]})
                    .Fields(0)
                    .toInt();
            QStringList summed;
            double point = 0;
            for (const auto& [key, v] : pointCatch)
                if (key.section(QLatin1Char('|'), 4, 4).toInt() == species) {
                    summed << key;
                    point += v;
                }
            std::vector<double> whole;
            qint64 leftOut = 0;
            for (int rep = 1; rep < replicates; ++rep) {
                double total = 0;
                bool all = true;
                for (const Key& key : summed) {
                    const auto it = catchByReplicate[key].find(rep);
                    if (it == catchByReplicate[key].end())
                        all = false;
                    else
                        total += *it;
                }
                if (all)
                    whole.push_back(total);
                else
                    ++leftOut;
            }
            const Spread s = spreadOf(whole);
            QVERIFY(near(row[2], point));
            QVERIFY2(near(row[3], s.se, s.scale), qPrintable(row[1].toString()));
            QVERIFY(near(row[4], s.low));
            QVERIFY(near(row[5], s.high));
            QCOMPARE(row[6].toLongLong(), s.n);
            QCOMPARE(row[7].toLongLong(), leftOut);
            if (leftOut > 0) ++review.speciesLeavingOut;
            review.replicatesLeftOut = std::max<std::int64_t>(review.replicatesLeftOut, leftOut);
            QCOMPARE(row[8].toLongLong(), qint64(summed.size()));
            QCOMPARE(row[9].toInt(), withoutEstimate.value(species));
            QCOMPARE(row[8].toInt() + row[9].toInt(), 18);
        }
        review.replicates = replicates - 1;
        QCOMPARE(host.prompts().value(0), texts::completionText(review));

        // The same output in a file of the previous version: its upgrade works out the same summaries.
        sameSummariesOnceUpgraded(box, path);
    }

    // A big run, whose replicates the upgrade reads in many parts: the summaries it works out are the
    // very ones the run stored, row for row and figure for figure.
    void anUpgradeWorksOutWhatTheRunStored() {
        testsupport::Sandbox box;
        const QString path = box.path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        testsupport::runScriptOn(
            path, QStringLiteral("UPDATE tblConfidenceIntervalOptions SET NumBoot = 2500 WHERE "
                                 "EstimateID = 1"));
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed);
        sameSummariesOnceUpgraded(box, path);
    }

private:
    // Copies the output of the run in the file at `path` into a file of the previous version, as that
    // version's run would have left it, and brings the copy up to date: its summaries are those the
    // run stored.
    static void sameSummariesOnceUpgraded(const testsupport::Sandbox& box, const QString& path) {
        const QString old = box.path(QStringLiteral("v2.db3"));
        QFile::remove(old);
        QString copy = QStringLiteral("BEGIN;") + testsupport::earlierDemoScript(2) +
                       QStringLiteral("COMMIT; ATTACH DATABASE '%1' AS run; BEGIN;").arg(path);
        for (const char* table :
             {"tblOUTPUT_Cpue", "tblOUTPUTCpueSE", "tblOUTPUT_Ibar", "tblOUTPUTIbarSE", "tblOUTPUT_Pbar",
              "tblOUTPUTPbarSE", "tblOUTPUT_CATCH", "tblOUTPUT_SpecialCasesToReview"})
            copy += QStringLiteral("INSERT INTO main.%1 SELECT * FROM run.%1;").arg(QLatin1String(table));
        // The status row as that version kept it (later versions added columns).
        copy += QStringLiteral("INSERT INTO main.tblEstimateRunStatus SELECT EstimateID, ReplicatesPlanned, "
                               "ReplicatesStored, RunFinished FROM run.tblEstimateRunStatus;");
        testsupport::runScriptOn(old, copy + QStringLiteral("COMMIT; DETACH DATABASE run;"));
        dao::DBEngine::CreateWorkspace().OpenDatabase(old).Close();
        for (const char* table :
             {"tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary", "tblOUTPUT_CatchTotals"}) {
            const QStringList stored = runtest::tableRows(path, QLatin1String(table));
            QVERIFY(!stored.isEmpty());
            QCOMPARE(runtest::tableRows(old, QLatin1String(table)), stored);
        }
    }
};

QTEST_GUILESS_MAIN(TestEstimateSummaries)
#include "tst_EstimateSummaries.moc"
