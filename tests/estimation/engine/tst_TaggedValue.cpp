/*
 * Checks TaggedValue's rules: Empty reads as zero in numbers and comparisons, while Null gives
 * comparisons no answer and makes numeric conversion throw; conversions round half to even, and
 * equality compares kind as well as value.
 */
#include "EngineFault.h"
#include "EngineTestSupport.h"
#include "TaggedValue.h"

#include <QtTest>

using namespace vostra::engine;

class TestTaggedValue : public QObject {
    Q_OBJECT

private slots:
    void emptyCountsAsZeroAndNullAsNothing() {
        const TaggedValue empty;
        QVERIFY(empty.isEmpty());
        QVERIFY(!empty.isNull());
        QCOMPARE(empty.toDouble(), 0.0);
        QCOMPARE(equals(empty, TaggedValue(0.0)), std::optional<bool>(true));
        QCOMPARE(greaterThan(empty, TaggedValue(0.0)), std::optional<bool>(false));

        const TaggedValue null = TaggedValue::null();
        QCOMPARE(equals(null, TaggedValue(0.0)), std::optional<bool>());
        QCOMPARE(greaterThan(TaggedValue(1.0), null), std::optional<bool>());
        // Null against Null still gives no answer, and isTrue does not count that as true.
        QVERIFY(!isTrue(equals(null, null)));
        // Arithmetic on Null is the "Invalid use of Null" fault.
        try {
            (void)null.toDouble();
            QFAIL("Null converted to a number");
        } catch (const EngineFault& fault) {
            QCOMPARE(fault.number(), EngineFault::kInvalidUseOfNull);
        }
    }

    void conversionsRoundHalfToEven() {
        // True converts to -1. Both 2.5 and 3.5 go to their even neighbour, 2 and 4. The value
        // 32767.5 rounds to 32768, which is past the int16 range, so it throws.
        QCOMPARE(TaggedValue(true).toDouble(), -1.0);
        QCOMPARE(TaggedValue(2.5).toInt16(), std::int16_t(2));
        QCOMPARE(TaggedValue(3.5).toInt32(), 4);
        QCOMPARE(TaggedValue(std::int16_t(-7)).toDouble(), -7.0);
        QVERIFY_THROWS_EXCEPTION(EngineFault, TaggedValue(32767.5).toInt16());
    }

    void identityComparesKindAndValue() {
        QVERIFY(TaggedValue(1) != TaggedValue(1.0)); // Int32 and Double are different values here
        QVERIFY(TaggedValue::null() == TaggedValue::null());
        QVERIFY(TaggedValue() != TaggedValue::null());
    }
};

// Runs every slot through QTest and returns qExec's result, which is 0 when all pass.
int runTaggedValueTests(int argc, char** argv) {
    TestTaggedValue test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TaggedValue.moc"
