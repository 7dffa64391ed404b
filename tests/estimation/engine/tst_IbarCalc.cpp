/*
 * Qt data-driven tests check IbarCalc, which takes a replicate number, an IbarCell, tagged gear
 * counts and random streams, and returns a mean with a count of rows. Replicate 0 works from the
 * given rows, keeps them in cell.Counts and sets cell.Flag when there are none. Later replicates
 * resample those kept counts with the bootstrap stream. A second RandomStreams, started the same
 * way, predicts those draws.
 */
#include "EngineFault.h"
#include "EngineTestSupport.h"
#include "IbarCalc.h"

#include <QtTest>

#include <vector>

using namespace vostra::engine;

namespace {

// Wraps each int in a TaggedValue, so {3, 5, 10} becomes three rows in the same order.
std::vector<TaggedValue> counts(std::initializer_list<int> values) {
    std::vector<TaggedValue> rows;
    for (int v : values)
        rows.emplace_back(v);
    return rows;
}

} // namespace

class TestIbarCalc : public QObject {
    Q_OBJECT

private slots:
    void pointEstimateIsTheMeanCount_data() {
        QTest::addColumn<std::vector<TaggedValue>>("rows");
        QTest::addColumn<double>("ibar");
        QTest::addColumn<int>("n");
        QTest::newRow("3, 5 and 10") << counts({3, 5, 10}) << 6.0 << 3;
        QTest::newRow("0 and 0 is 0, not Null") << counts({0, 0}) << 0.0 << 2;
        // The sum is no longer 16-bit: 30,000 + 30,000 is not an overflow.
        QTest::newRow("sum beyond 32767") << counts({30000, 30000, 3}) << 20001.0 << 3;
        QTest::newRow("counts read as numbers")
            << std::vector<TaggedValue>{TaggedValue(4.5), TaggedValue(std::int16_t(2))} << 3.0
            << 2; // 4.5 rounds to 4
    }
    void pointEstimateIsTheMeanCount() {
        QFETCH(std::vector<TaggedValue>, rows);
        QFETCH(double, ibar);
        QFETCH(int, n);
        IbarCell cell;
        RandomStreams streams;
        // For {3, 5, 10} the mean is 18 / 3 = 6 and n is the row count, 3.
        QCOMPARE(IbarCalc(0, cell, rows, streams), (IbarResult{TaggedValue(ibar), TaggedValue(n)}));
        QVERIFY(!cell.Flag);
        QCOMPARE(cell.Counts.size(), rows.size());
    }

    void cellWithoutCountsIsNullInEveryReplicate() {
        IbarCell cell;
        RandomStreams streams;
        // With no counts both the mean and the number are Null, and the Flag set by replicate 0
        // keeps replicates 1 and 2 Null as well.
        const IbarResult none{TaggedValue::null(), TaggedValue::null()};
        QCOMPARE(IbarCalc(0, cell, {}, streams), none);
        QVERIFY(cell.Flag);
        QCOMPARE(IbarCalc(1, cell, {}, streams), none);
        QCOMPARE(IbarCalc(2, cell, {}, streams), none);
    }

    // A later replicate draws as many indexes as there are counts and leaves the number Empty.
    void bootstrapResamplesTheCounts() {
        IbarCell cell;
        RandomStreams streams;
        streams.startRun();
        const std::vector<TaggedValue> rows = counts({3, 5, 10, 20});
        // Replicate 0 must run first because it fills cell.Counts, which replicate 1 resamples.
        IbarCalc(0, cell, rows, streams);

        RandomStreams mirror;
        mirror.startRun();
        // The mirror makes the same four index draws that replicate 1 should make, so their summed
        // counts give the expected mean.
        std::int64_t sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += cell.Counts[static_cast<std::size_t>(mirror.drawIndex(3))];

        const IbarResult r = IbarCalc(1, cell, rows, streams);
        QCOMPARE(r, (IbarResult{TaggedValue(static_cast<double>(sum) / 4), TaggedValue()}));
        // Equal next draws show that replicate 1 used exactly four numbers of the bootstrap
        // stream.
        QCOMPARE_EQ(streams.draw(), mirror.draw());
    }

    // A gear count the 16-bit field cannot hold, or a Null one, takes the Ibar step's error path.
    void unreadableCountIsAFault_data() {
        QTest::addColumn<TaggedValue>("count");
        QTest::addColumn<int>("number");
        // An out-of-range count expects fault 6, and a Null count expects fault 94.
        QTest::newRow("40000") << TaggedValue(40000) << 6;
        QTest::newRow("Null") << TaggedValue::null() << 94;
    }
    void unreadableCountIsAFault() {
        QFETCH(TaggedValue, count);
        QFETCH(int, number);
        IbarCell cell;
        RandomStreams streams;
        const std::vector<TaggedValue> rows{TaggedValue(1), count};
        try {
            IbarCalc(0, cell, rows, streams);
            // Reached only if IbarCalc returns instead of throwing EngineFault.
            QFAIL("no fault");
        } catch (const EngineFault& fault) {
            QCOMPARE(fault.number(), number);
        }
    }
};

int runIbarCalcTests(int argc, char** argv) {
    TestIbarCalc test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_IbarCalc.moc"
