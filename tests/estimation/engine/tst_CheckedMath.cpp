/*
 * Tests the engine's checked arithmetic. Rounding is half to even, both to whole numbers and to a
 * number of decimals. Division, products, exp and the integer and single conversions throw
 * EngineFault with a numeric code when a result is out of range. strictExp returns fixed values
 * and stays within one unit in the last place of std::exp.
 */
#include "CheckedMath.h"
#include "EngineFault.h"

#include <QtTest>

#include <cmath>
#include <functional>

using namespace vostra::engine;

class TestCheckedMath : public QObject {
    Q_OBJECT

private slots:
    void roundHalfEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("0.5 to 0") << 0.5 << 0.0;
        QTest::newRow("1.5 to 2") << 1.5 << 2.0;
        QTest::newRow("2.5 to 2") << 2.5 << 2.0;
        QTest::newRow("3.5 to 4") << 3.5 << 4.0;
        QTest::newRow("-2.5 to -2") << -2.5 << -2.0;
        QTest::newRow("-3.5 to -4") << -3.5 << -4.0;
        // These two values are the neighbours of 2.5, so only an exact half takes the even rule.
        // Anything just off the half rounds to the nearer integer.
        QTest::newRow("just below a half") << 2.4999999999999996 << 2.0;
        QTest::newRow("just above a half") << 2.5000000000000004 << 3.0;
        QTest::newRow("-0.49999999999999994") << -0.49999999999999994 << 0.0;
        // 2^52 + 1 is odd and has no fraction part, so it must come back unchanged.
        QTest::newRow("large") << 4503599627370497.0 << 4503599627370497.0;
    }
    void roundHalfEven() {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE_EQ(checked::roundHalfEven(value), expected);
    }

    void roundToDecimals() {
        // A half in the fifth place goes to the even neighbour.
        QCOMPARE(checked::roundToDecimals(0.12345, 4), 0.1234);
        // 0.12355 lies halfway between 0.1235 and 0.1236, and 6 is the even last digit.
        QCOMPARE(checked::roundToDecimals(0.12355, 4), 0.1236);
        QCOMPARE(checked::roundToDecimals(1.23456, 4), 1.2346);
    }

    // The faults every calculation relies on: 0/0 and overflow are "Overflow", x/0 "Division by
    // zero", integer conversions fault outside their range after rounding.
    void faults_data() {
        QTest::addColumn<std::function<void()>>("operation");
        QTest::addColumn<int>("number");
        QTest::newRow("0/0") << std::function<void()>([] { checked::div(0.0, 0.0); }) << 6;
        QTest::newRow("1/0") << std::function<void()>([] { checked::div(1.0, 0.0); }) << 11;
        QTest::newRow("product overflow") << std::function<void()>([] { checked::mul(1e200, 1e200); }) << 6;
        QTest::newRow("exp(710)") << std::function<void()>([] { checked::exp(710.0); }) << 6;
        // 32767.5 rounds half to even up to 32768, one past the int16 maximum. The conversion
        // faults after rounding and not on the raw value.
        QTest::newRow("CInt 32767.5") << std::function<void()>([] { checked::toInt16(32767.5); }) << 6;
        // -32768.6 rounds to -32769, below the int16 minimum.
        QTest::newRow("CInt -32768.6") << std::function<void()>([] { checked::toInt16(-32768.6); }) << 6;
        QTest::newRow("CLng 2147483647.5")
            << std::function<void()>([] { checked::toInt32(2147483647.5); }) << 6;
        // 1e39 is beyond the largest finite float, about 3.4028e38.
        QTest::newRow("CSng 1e39") << std::function<void()>([] { checked::toSingle(1e39); }) << 6;
    }
    void faults() {
        QFETCH(std::function<void()>, operation);
        QFETCH(int, number);
        try {
            operation();
            QFAIL("no fault");
        } catch (const EngineFault& fault) {
            QCOMPARE(fault.number(), number);
        }
    }

    // Our own exp: the same bits on every machine, within one unit in the last place of the C
    // library's.
    void strictExp() {
        QCOMPARE_EQ(checked::strictExp(0.0), 1.0);
        QCOMPARE_EQ(checked::strictExp(1.0), 2.7182818284590455);
        QCOMPARE_EQ(checked::strictExp(-1.0), 0.36787944117144233);
        // strictExp gives 0 and infinity at the two ends without any fault. Only checked::exp
        // faults on overflow.
        QCOMPARE_EQ(checked::strictExp(-800.0), 0.0);
        QVERIFY(std::isinf(checked::strictExp(709.79)));
        for (int i = 0; i <= 20000; ++i) {
            const double x = -745.0 + i * (709.7 + 745.0) / 20000.0;
            const double a = checked::strictExp(x);
            const double b = std::exp(x);
            // The tolerance is the gap from b up to the next larger double.
            QVERIFY2(std::fabs(a - b) <= std::fabs(std::nextafter(b, INFINITY) - b),
                     qPrintable(QString::number(x, 'g', 17)));
        }
    }

    void inRangeConversions() {
        // 32766.5 rounds to the even 32766, and -32768.4 rounds to -32768, so both stay in range.
        QCOMPARE(checked::toInt16(32766.5), std::int16_t(32766));
        QCOMPARE(checked::toInt16(-32768.4), std::int16_t(-32768));
        // Underflow is not a fault: exp(-1000) gives 0, while exp(710) in the fault table
        // overflows.
        QCOMPARE(checked::exp(-1000.0), 0.0);
        // The largest finite float converts exactly and does not fault.
        QCOMPARE(checked::toSingle(3.4028234663852886e38), 3.4028234663852886e38f);
        QCOMPARE(checked::toSingle(0.1), 0.1f);
    }
};

int runCheckedMathTests(int argc, char** argv) {
    TestCheckedMath test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CheckedMath.moc"
