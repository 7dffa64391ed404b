#include "EngineFault.h"
#include "EngineTestSupport.h"
#include "PbarCalc.h"

#include <QtTest>

using namespace vostra::engine;

namespace {

// A cell sized as the gathering sizes it: every element Null until a survey row fills it.
PbarCell sizedCell(std::int32_t sites, std::int32_t hours, std::int32_t days) {
    PbarCell cell;
    cell.HourCounts.reshape({sites, hours, days}, TaggedValue::null());
    cell.DailyTotals.reshape({sites, days}, TaggedValue::null());
    return cell;
}

} // namespace

class TestPbarCalc : public QObject {
    Q_OBJECT

private slots:
    // A cell whose hours-flown query found nothing keeps its one Empty element.
    void cellNeverSized() {
        PbarCell cell;
        TaggedValue store;
        RandomStreams streams;
        QCOMPARE(PbarCalc(0, cell, store, streams),
                 (EstimateResult{TaggedValue(0.0), TaggedValue(0.0), TaggedValue(0)}));
        QCOMPARE(store, TaggedValue(0));
        QCOMPARE(PbarCalc(1, cell, store, streams), EstimateResult{});
        TaggedValue nullStore = TaggedValue::null();
        QCOMPARE(PbarCalc(1, cell, nullStore, streams), EstimateResult{});
    }

    // One site on two days, counts 4 and 6 at the one flown hour, totals 40 and 60.
    void pointEstimateOneSite() {
        PbarCell cell = sizedCell(1, 1, 2);
        cell.HourCounts(0, 0, 0) = TaggedValue(4);
        cell.HourCounts(0, 0, 1) = TaggedValue(6);
        cell.DailyTotals(0, 0) = TaggedValue(40.0);
        cell.DailyTotals(0, 1) = TaggedValue(60.0);
        TaggedValue store;
        RandomStreams streams;
        QCOMPARE(PbarCalc(0, cell, store, streams),
                 (EstimateResult{TaggedValue(5.0), TaggedValue(50.0), TaggedValue(2)}));
        QCOMPARE(store, TaggedValue(2));
    }

    // The divisors are the full bounds: a site surveyed on fewer days, or a missing count, lowers its
    // mean as a zero would.
    void pointEstimateDividesByTheFullBounds() {
        PbarCell cell = sizedCell(2, 2, 2);
        // Site 0: both days, both hours.
        cell.HourCounts(0, 0, 0) = TaggedValue(1);
        cell.HourCounts(0, 1, 0) = TaggedValue(3);
        cell.HourCounts(0, 0, 1) = TaggedValue(5);
        cell.HourCounts(0, 1, 1) = TaggedValue(7);
        cell.DailyTotals(0, 0) = TaggedValue(20.0);
        cell.DailyTotals(0, 1) = TaggedValue(30.0);
        // Site 1: a count on its first day only.
        cell.HourCounts(1, 0, 0) = TaggedValue(8);
        cell.DailyTotals(1, 0) = TaggedValue(12.0);
        TaggedValue store;
        RandomStreams streams;
        const double pbar = 16.0 / 4 + 8.0 / 4;
        const double pbar2 = 50.0 / 2 + 12.0 / 2;
        QCOMPARE(PbarCalc(0, cell, store, streams),
                 (EstimateResult{TaggedValue(pbar), TaggedValue(pbar2), TaggedValue(3)}));
    }

    // With one site and one day every draw is position 0, so the replicate is the point estimate;
    // it still takes one number per site slot and one per day slot.
    void bootstrapOfOneSiteDay() {
        PbarCell cell = sizedCell(1, 2, 1);
        cell.HourCounts(0, 0, 0) = TaggedValue(3);
        cell.HourCounts(0, 1, 0) = TaggedValue(5);
        cell.DailyTotals(0, 0) = TaggedValue(16.0);
        TaggedValue store;
        RandomStreams streams;
        streams.startRun();
        const EstimateResult point = PbarCalc(0, cell, store, streams);
        QCOMPARE(PbarCalc(1, cell, store, streams),
                 (EstimateResult{point.first, point.second, TaggedValue()}));
        RandomStreams mirror;
        mirror.startRun();
        mirror.draw();
        mirror.draw();
        QCOMPARE_EQ(streams.draw(), mirror.draw());
    }

    // A replicate: per site slot one site draw, then one day draw per day slot; the slot loop stops
    // as soon as the stored number of site-days with a total is reached, and passes repeat until one
    // reaches it exactly. Worked out with a second stream of the same seed.
    void bootstrapResamplesSitesAndDays() {
        // Three sites, two days: site 0 has both daily totals, site 1 the first, site 2 none.
        PbarCell cell = sizedCell(3, 1, 2);
        const double hourCounts[3][2] = {{1, 2}, {4, 5}, {7, 8}};
        const bool hasTotal[3][2] = {{true, true}, {true, false}, {false, false}};
        for (int s = 0; s < 3; ++s)
            for (int d = 0; d < 2; ++d) {
                cell.HourCounts(s, 0, d) = TaggedValue(hourCounts[s][d]);
                if (hasTotal[s][d]) cell.DailyTotals(s, d) = TaggedValue(10.0 * (s + 1) + d);
            }
        TaggedValue store;
        RandomStreams streams;
        streams.startRun();
        PbarCalc(0, cell, store, streams);
        QCOMPARE(store, TaggedValue(3));

        RandomStreams mirror;
        mirror.startRun();
        bool repeated = false;
        bool stoppedEarly = false;
        for (int rep = 1; rep <= 6; ++rep) {
            double p = 0.0, q = 0.0;
            for (int passes = 1;; ++passes) {
                if (passes > 1000) QFAIL("the worked example found no pass reaching the target");
                p = 0.0;
                q = 0.0;
                int c = 0;
                int slot = 0;
                for (; slot < 3 && c != 3; ++slot) {
                    const int s = mirror.drawIndex(2);
                    double x = 0.0, y = 0.0;
                    for (int daySlot = 0; daySlot < 2; ++daySlot) {
                        const int d = mirror.drawIndex(1);
                        x += hourCounts[s][d];
                        if (hasTotal[s][d]) {
                            y += 10.0 * (s + 1) + d;
                            ++c;
                        }
                    }
                    p += x / 2.0;
                    q += y / 2.0;
                }
                if (c == 3) {
                    repeated = repeated || passes > 1;
                    stoppedEarly = stoppedEarly || slot < 3;
                    break;
                }
            }
            QCOMPARE(PbarCalc(rep, cell, store, streams),
                     (EstimateResult{TaggedValue(p), TaggedValue(q), TaggedValue()}));
        }
        // The example exercises both rules: a pass that misses, and a pass that ends before its last slot.
        QVERIFY(repeated);
        QVERIFY(stoppedEarly);
        QCOMPARE_EQ(streams.draw(), mirror.draw());
    }

    // A target no pass can reach ends in the Pbar step's error path instead of looping for ever.
    void unreachableTargetHitsTheCap() {
        PbarCell cell = sizedCell(1, 1, 1);
        cell.HourCounts(0, 0, 0) = TaggedValue(1);
        cell.DailyTotals(0, 0) = TaggedValue(1.0);
        TaggedValue store(5); // a pass of one site-day can only count 1
        RandomStreams streams;
        try {
            PbarCalc(1, cell, store, streams);
            QFAIL("no fault");
        } catch (const EngineFault& fault) {
            QCOMPARE(fault.number(), kPbarRepeatCapError);
        }
    }

    void mismatchedArraysAreAFault() {
        PbarCell cell = sizedCell(2, 1, 2);
        cell.DailyTotals.reshape({1, 2}, TaggedValue::null());
        TaggedValue store;
        RandomStreams streams;
        QVERIFY_THROWS_EXCEPTION(EngineFault, PbarCalc(0, cell, store, streams));
    }
};

int runPbarCalcTests(int argc, char** argv) {
    TestPbarCalc test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PbarCalc.moc"
