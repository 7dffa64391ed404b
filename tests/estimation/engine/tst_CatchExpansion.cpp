/*
 * Tests how a stratum's catch is decided and computed from its days open and four tagged
 * estimates, passed in the order CPUE, Ibar, Pbar, Pbar2. One group checks when decideCatch gives
 * Catch or Review. Another checks how catchFromPointValues rounds and when it faults. A third
 * checks when expandedCatch gives no value instead of faulting. The last checks which values
 * catchReviewValues keeps for the review row. Each class runs through a free function that the
 * shared test main calls.
 */
#include "CatchExpansion.h"
#include "EngineFault.h"
#include "EngineTestSupport.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace vostra::engine;

namespace {
// Short names keep the table rows readable: N is a Null value, E an Empty one, and v wraps a plain
// number.
const TaggedValue N = TaggedValue::null();
const TaggedValue E = TaggedValue::empty();
TaggedValue v(double value) {
    return TaggedValue(value);
}
} // namespace

class TestCatchExpansion : public QObject {
    Q_OBJECT

private slots:
    // Only two rows expect Catch: the one where every value is present and non-zero, and the one
    // with Ibar 0 and a Pbar of -1. Each other row has a Null, Empty or zero value, or Ibar 0 with
    // some Pbar, and goes to review.
    void decision_data() {
        QTest::addColumn<TaggedValue>("days");
        QTest::addColumn<TaggedValue>("cpue");
        QTest::addColumn<TaggedValue>("ibar");
        QTest::addColumn<TaggedValue>("pbar");
        QTest::addColumn<TaggedValue>("pbar2");
        QTest::addColumn<CatchDecision>("decision");
        QTest::newRow("all values") << v(5) << v(0.5) << v(1) << v(1) << v(1) << CatchDecision::Catch;
        QTest::newRow("no gear flown, effort seen")
            << v(5) << v(0.5) << v(0) << v(0.4) << v(1) << CatchDecision::Review;
        QTest::newRow("Ibar 0, Pbar 0") << v(5) << v(0.5) << v(0) << v(0) << v(1) << CatchDecision::Review;
        QTest::newRow("Ibar 0, Pbar Null") << v(5) << v(0.5) << v(0) << N << v(1) << CatchDecision::Review;
        QTest::newRow("Ibar Null") << v(5) << v(0.5) << N << v(0.4) << v(1) << CatchDecision::Review;
        QTest::newRow("no opening") << N << v(0.5) << v(1) << v(1) << v(1) << CatchDecision::Review;
        QTest::newRow("CPUE Null") << v(5) << N << v(1) << v(1) << v(1) << CatchDecision::Review;
        QTest::newRow("Pbar2 0") << v(5) << v(0.5) << v(1) << v(1) << v(0) << CatchDecision::Review;
        QTest::newRow("Pbar2 Null") << v(5) << v(0.5) << v(1) << v(1) << N << CatchDecision::Review;
        // A bootstrap replicate without a Pbar estimate leaves Empty values, which count as 0.
        QTest::newRow("Pbar Empty") << v(5) << v(0.5) << v(1) << E << E << CatchDecision::Review;
        QTest::newRow("Ibar 0, Pbar 2") << v(5) << v(0.5) << v(0) << v(2) << v(1) << CatchDecision::Review;
        // A Pbar of -1 marks a stratum where no effort was seen, so Ibar 0 there is a real zero
        // and not a gap.
        QTest::newRow("Ibar 0 without effort seen is a catch of 0")
            << v(5) << v(0.5) << v(0) << v(-1) << v(1) << CatchDecision::Catch;
    }
    void decision() {
        QFETCH(TaggedValue, days);
        QFETCH(TaggedValue, cpue);
        QFETCH(TaggedValue, ibar);
        QFETCH(TaggedValue, pbar);
        QFETCH(TaggedValue, pbar2);
        QFETCH(CatchDecision, decision);
        QCOMPARE(decideCatch(days, {cpue, ibar, pbar, pbar2}), decision);
    }

    // With Ibar and Pbar2 at 1, 5 days × 0.5 gives 2.5, which rounds to the even 2, and 7 × 0.5
    // gives 3.5, which rounds to 4.
    void catchRoundsHalfToEven_data() {
        QTest::addColumn<double>("days");
        QTest::addColumn<double>("cpue");
        QTest::addColumn<double>("pbar");
        QTest::addColumn<int>("expected");
        QTest::newRow("2.5 to 2") << 5.0 << 0.5 << 1.0 << 2;
        QTest::newRow("3.5 to 4") << 7.0 << 0.5 << 1.0 << 4;
        QTest::newRow("Pbar 0.5 doubles it") << 5.0 << 0.5 << 0.5 << 5;
        // The days open go through single precision: 0.1 is 0.100000001490116..., so 1e9 days' worth
        // is 100000001.49, not 100000000.
        QTest::newRow("days in single precision") << 0.1 << 1e9 << 1.0 << 100000001;
    }
    void catchRoundsHalfToEven() {
        QFETCH(double, days);
        QFETCH(double, cpue);
        QFETCH(double, pbar);
        QFETCH(int, expected);
        QCOMPARE(catchFromPointValues(v(days), {v(cpue), v(1), v(pbar), v(1)}), expected);
    }

    // 7 days × 1e9 gives 7e9, which is past the 32-bit limit of 2147483647, so the test expects
    // EngineFault::kOverflow and not a wrapped value.
    void catchBeyondThe32BitRangeIsAFault() {
        try {
            catchFromPointValues(v(7), {v(1e9), v(1), v(1), v(1)});
            QFAIL("no fault");
        } catch (const EngineFault& fault) {
            QCOMPARE(fault.number(), EngineFault::kOverflow);
        }
    }

    // A degenerate expansion has no catch (the stratum goes to review); an ordinary one its catch.
    void expandedCatchOfDegenerateValues() {
        QCOMPARE(expandedCatch(v(5), {v(0.5), v(1), v(1), v(1)}), std::optional<std::int32_t>(2));
        // 7 × 4.2e13 is also past the 32-bit range, but expandedCatch answers with nullopt where
        // catchFromPointValues would throw.
        QCOMPARE(expandedCatch(v(7), {v(4.2e13), v(1), v(1), v(1)}), std::nullopt);
        QCOMPARE(expandedCatch(v(7), {v(std::numeric_limits<double>::infinity()), v(0), v(1), v(1)}),
                 std::nullopt);
        QCOMPARE(expandedCatch(v(7), {v(std::nan("")), v(1), v(1), v(1)}), std::nullopt);
        // Extreme Ibar and Pbar values push the arithmetic out of range, so there is no catch.
        QCOMPARE(expandedCatch(v(7), {v(1), v(1e300), v(1e-300), v(1)}), std::nullopt);
    }

    // Days are Null, so the review row's Ibar, Pbar and Pbar2 all come out Null even though Pbar
    // and Pbar2 were given, and CPUE 0.5 is kept. In the second row, Ibar 0 keeps Pbar 0.4 and
    // Pbar2 1.
    void reviewRowDropsPbarWithoutIbar() {
        QCOMPARE(catchReviewValues(N, {v(0.5), N, v(0.4), v(1)}), (CatchReviewValues{N, N, N, N, v(0.5)}));
        QCOMPARE(catchReviewValues(v(3), {N, v(0), v(0.4), v(1)}),
                 (CatchReviewValues{v(3), v(0), v(0.4), v(1), N}));
    }
};

int runCatchExpansionTests(int argc, char** argv) {
    TestCatchExpansion test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CatchExpansion.moc"
