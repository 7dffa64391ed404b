#include "CNLLSqr.h"
#include "CheckedMath.h"
#include "FitLanes.h"
#include "ReferenceFitter.h"

#include <QtTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace vostra::engine;
using Outcome = CNLLSqr::Outcome;

namespace {

// Points 1..8 exactly on c * (1 - exp(-rate * x)); element 0 is a placeholder.
void exactCurve(double c, double rate, std::vector<double>& x, std::vector<double>& y) {
    x = {0.0};
    y = {0.0};
    for (int i = 1; i <= 8; ++i) {
        x.push_back(i);
        y.push_back(c * (1.0 - std::exp(-rate * i)));
    }
}

// Uniform in [0, 1) from the standard engine without its distributions (their output differs
// between library implementations).
double uniform(std::mt19937& engine) {
    return static_cast<double>(engine() >> 5) / 134217728.0;
}

// Points as a season's catch interviews give them: quarter hours up to 12, catch rates scattered
// around a saturation curve, a third of the trips without catch, rates in quarters; drawn with
// replacement as a bootstrap replicate draws them.
void interviewSample(std::mt19937& engine, std::vector<double>& x, std::vector<double>& y) {
    const int interviews = 2 + static_cast<int>(uniform(engine) * 60);
    const double asymptote = 0.5 + 30.0 * uniform(engine);
    const double rate = 0.02 + 1.5 * uniform(engine);
    std::vector<double> hours, rates;
    for (int i = 0; i < interviews; ++i) {
        const double h = 0.25 * (1 + static_cast<int>(uniform(engine) * 48));
        double r = asymptote * (1.0 - std::exp(-rate * h)) * (0.3 + 1.4 * uniform(engine));
        if (uniform(engine) < 0.3) r = 0.0;
        hours.push_back(h);
        rates.push_back(std::round(r * 4.0) / 4.0);
    }
    x = {0.0};
    y = {0.0};
    for (int i = 0; i < interviews; ++i) {
        const auto j = static_cast<std::size_t>(uniform(engine) * interviews);
        x.push_back(hours[j]);
        y.push_back(rates[j]);
    }
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class TestCNLLSqr : public QObject {
    Q_OBJECT

private slots:
    void exactCurveIsFound_data() {
        QTest::addColumn<double>("startC");
        QTest::addColumn<double>("startRate");
        QTest::newRow("below") << 9.0 << 0.4;
        QTest::newRow("above") << 12.0 << 0.6;
    }
    void exactCurveIsFound() {
        QFETCH(double, startC);
        QFETCH(double, startRate);
        std::vector<double> x, y;
        exactCurve(10.0, 0.5, x, y);
        CNLLSqr fitter;
        QCOMPARE(fitter.NonLinearLeastSquares(x, y, 1E-06, startC, startRate), Outcome::Converged);
        QVERIFY(std::fabs(fitter.c_naught() - 10.0) < 1e-9);
        QVERIFY(std::fabs(fitter.lamda() - 0.5) < 1e-9);
        // Even a first iteration that barely changes the chi-square is followed by another.
        QVERIFY(fitter.iterations() >= 2);
    }

    void elementZeroIsNeverRead() {
        std::vector<double> x, y;
        exactCurve(10.0, 0.5, x, y);
        CNLLSqr plain;
        plain.NonLinearLeastSquares(x, y, 1E-06, 9.0, 0.4);
        x[0] = 1e6;
        y[0] = -3.0;
        CNLLSqr shifted;
        QCOMPARE(shifted.NonLinearLeastSquares(x, y, 1E-06, 9.0, 0.4), Outcome::Converged);
        QCOMPARE_EQ(shifted.c_naught(), plain.c_naught());
        QCOMPARE_EQ(shifted.lamda(), plain.lamda());
    }

    void tooFewPointsRaiseTheSetUpFailure_data() {
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<std::vector<double>>("y");
        QTest::newRow("one point") << std::vector<double>{0.0, 2.0} << std::vector<double>{0.0, 3.0};
        QTest::newRow("no point") << std::vector<double>{0.0} << std::vector<double>{0.0};
    }
    void tooFewPointsRaiseTheSetUpFailure() {
        QFETCH(std::vector<double>, x);
        QFETCH(std::vector<double>, y);
        CNLLSqr fitter;
        const Outcome outcome = fitter.NonLinearLeastSquares(x, y, 1E-06, 100.0, 0.125);
        QCOMPARE(outcome, Outcome::SetupOrLimitFailure);
        QCOMPARE(CNLLSqr::errorNumber(outcome), -2147220990);
        QCOMPARE_EQ(fitter.c_naught(), 0.0);
    }

    // All y equal: sigma is 0, every iteration is abandoned at its weight, and the fit runs into its
    // iteration limit without touching the results of an earlier fit.
    void allEqualValuesRunIntoTheIterationLimit() {
        std::vector<double> x, y;
        exactCurve(10.0, 0.5, x, y);
        CNLLSqr fitter;
        QCOMPARE(fitter.NonLinearLeastSquares(x, y, 1E-06, 9.0, 0.4), Outcome::Converged);
        const double c = fitter.c_naught();
        const double rate = fitter.lamda();

        const std::vector<double> flat(x.size(), 2.0);
        const Outcome outcome = fitter.NonLinearLeastSquares(x, flat, 1E-06, 100.0, 0.125);
        QCOMPARE(outcome, Outcome::SetupOrLimitFailure);
        QCOMPARE(fitter.iterations(), CNLLSqr::kIterationLimit);
        QCOMPARE_EQ(fitter.c_naught(), c);
        QCOMPARE_EQ(fitter.lamda(), rate);

        const std::vector<double> zeros(x.size(), 0.0);
        CNLLSqr fresh;
        QCOMPARE(fresh.NonLinearLeastSquares(x, zeros, 1E-06, 100.0, 0.125), Outcome::SetupOrLimitFailure);
        QCOMPARE_EQ(fresh.c_naught(), 0.0);
        QCOMPARE_EQ(fresh.lamda(), 0.0);

        // The same points from start values whose first evaluation overflows: that iteration raises.
        CNLLSqr overflowing;
        QCOMPARE(overflowing.NonLinearLeastSquares(x, flat, 1E-06, 100.0, -800.0), Outcome::IterationFailure);
    }

    // From c = 0 and rate = 0 every derivative is 0: no step changes anything, every step is
    // rejected, and the damping value passes the largest double at the 312th rejection.
    void startThatNeverImprovesRaisesTheIterationFailure() {
        std::vector<double> x, y;
        exactCurve(10.0, 0.5, x, y);
        CNLLSqr fitter;
        const Outcome outcome = fitter.NonLinearLeastSquares(x, y, 1E-06, 0.0, 0.0);
        QCOMPARE(outcome, Outcome::IterationFailure);
        QCOMPARE(CNLLSqr::errorNumber(outcome), -2147220991);
        QCOMPARE(fitter.iterations(), 311); // the 312th step raised before it could be counted
        QCOMPARE_EQ(fitter.c_naught(), 0.0);
        QCOMPARE_EQ(fitter.lamda(), 0.0);
    }

    // A variance that comes out below 0 by rounding (three equal y of 0.1) or a y array shorter
    // than x: the fit returns quietly, leaving the results as they were.
    void quietFailures_data() {
        QTest::addColumn<std::vector<double>>("y");
        QTest::newRow("negative variance") << std::vector<double>{0.0, 0.1, 0.1, 0.1};
        QTest::newRow("y too short") << std::vector<double>{0.0, 1.0, 2.0};
    }
    void quietFailures() {
        QFETCH(std::vector<double>, y);
        const std::vector<double> x{0.0, 1.0, 2.0, 3.0};
        CNLLSqr fresh;
        QCOMPARE(fresh.NonLinearLeastSquares(x, y, 1E-06, 100.0, 0.125), Outcome::QuietFailure);
        QCOMPARE_EQ(fresh.c_naught(), 0.0);
        QCOMPARE_EQ(fresh.lamda(), 0.0);

        std::vector<double> cx, cy;
        exactCurve(10.0, 0.5, cx, cy);
        CNLLSqr reused;
        reused.NonLinearLeastSquares(cx, cy, 1E-06, 9.0, 0.4);
        const double c = reused.c_naught();
        QCOMPARE(reused.NonLinearLeastSquares(x, y, 1E-06, 100.0, 0.125), Outcome::QuietFailure);
        QCOMPARE_EQ(reused.c_naught(), c);
    }

    // The fitter's evaluation is tuned (the weight formed once, the checks gathered, the exponential
    // inlined) but must do the same arithmetic as the fit written the plain way, every operation
    // checked on its own: the same outcome, iterations, c and lambda, bit for bit, on thousands of
    // interview-like samples from the usual and from scattered start values, and on the edges where
    // a check decides the outcome.
    void sameBitsAsThePlainFit_data() {
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<std::vector<double>>("y");
        QTest::addColumn<double>("startC");
        QTest::addColumn<double>("startRate");
        std::vector<double> x, y;
        exactCurve(10.0, 0.5, x, y);
        QTest::newRow("exact curve") << x << y << 9.0 << 0.4;
        QTest::newRow("exp overflows at the start") << x << y << 100.0 << -800.0;
        QTest::newRow("exp argument beyond any double")
            << x << y << 100.0 << -std::numeric_limits<double>::max();
        QTest::newRow("start that never improves") << x << y << 0.0 << 0.0;
        QTest::newRow("flat") << x << std::vector<double>(x.size(), 2.0) << 100.0 << 0.125;
        QTest::newRow("flat, exp overflows") << x << std::vector<double>(x.size(), 2.0) << 100.0 << -800.0;
        std::vector<double> huge = y, tiny = y, far = x;
        for (double& v : huge)
            v *= 1e153; // sigma^2 beyond the doubles
        for (double& v : tiny)
            v *= 1e-160; // 1/sigma^2 beyond the doubles
        for (double& v : far)
            v *= 1e306; // c * x overflows
        QTest::newRow("sigma squared overflows") << x << huge << 100.0 << 0.125;
        QTest::newRow("weight overflows") << x << tiny << 100.0 << 0.125;
        QTest::newRow("c times x overflows") << far << y << 100.0 << 0.125;
        QTest::newRow("residual squared overflows") << x << y << 1e200 << 0.125;
        QTest::newRow("negative variance") << std::vector<double>{0.0, 1.0, 2.0, 3.0}
                                           << std::vector<double>{0.0, 0.1, 0.1, 0.1} << 100.0 << 0.125;
        QTest::newRow("one point") << std::vector<double>{0.0, 2.0} << std::vector<double>{0.0, 3.0} << 100.0
                                   << 0.125;
        std::mt19937 engine(20261213u);
        // More points than the fitter searches for repeated x among: every point's exponential apart.
        std::vector<double> manyX{0.0}, manyY{0.0};
        while (manyX.size() <= 300) {
            interviewSample(engine, x, y);
            manyX.insert(manyX.end(), x.begin() + 1, x.end());
            manyY.insert(manyY.end(), y.begin() + 1, y.end());
        }
        QTest::newRow("many points") << manyX << manyY << 100.0 << 0.125;
        for (int i = 0; i < 1500; ++i) {
            interviewSample(engine, x, y);
            QTest::addRow("sample %d", i) << x << y << 100.0 << 0.125;
            // A refit's start values: the usual ones scaled by (0.05 + 4u) and (0.5 + 5v).
            QTest::addRow("sample %d, moved start", i)
                << x << y << 100.0 * (0.05 + 4.0 * uniform(engine)) << 0.125 * (0.5 + 5.0 * uniform(engine));
        }
    }
    void sameBitsAsThePlainFit() {
        QFETCH(std::vector<double>, x);
        QFETCH(std::vector<double>, y);
        QFETCH(double, startC);
        QFETCH(double, startRate);
        const reference::FitResult plain = reference::fit(x, y, 1E-06, startC, startRate);
        // The evaluation one point at a time and on four or eight at once (as far as the processor has
        // the vectors): each must give the plain fit's bits.
        for (const lanes::Width width : {lanes::Width::One, lanes::Width::Four, lanes::Width::Eight}) {
            lanes::useWidth(width);
            CNLLSqr fitter;
            const Outcome outcome = fitter.NonLinearLeastSquares(x, y, 1E-06, startC, startRate);
            lanes::useWidth(lanes::Width::Eight);
            QCOMPARE(outcome, plain.outcome);
            QCOMPARE(fitter.iterations(), plain.iterations);
            QCOMPARE_EQ(fitter.c_naught(), plain.c);
            QCOMPARE_EQ(fitter.lamda(), plain.lambda);
            QVERIFY(sameBits(fitter.c_naught(), plain.c) && sameBits(fitter.lamda(), plain.lambda));
        }
    }

    // The exponential on four or eight lanes at once copies strictExp's arithmetic with selections in place
    // of its branches; it must give strictExp's bits for every argument: each branch's edges (ln2/2, 1.5 ln2,
    // 2^-28, the k where the scaling leaves the normal numbers, the overflow and underflow thresholds),
    // zeros, subnormals, the infinities and NaN, and millions of arguments spread over the whole range and
    // over every bit pattern.
    void lanesExpMatchesStrictExp() {
        if (lanes::supportedWidth() == lanes::Width::One) QSKIP("no vector unit for the lanes here");
        std::vector<double> in;
        const auto fromHighWord = [](std::uint32_t high, std::uint32_t low) {
            return std::bit_cast<double>((static_cast<std::uint64_t>(high) << 32) | low);
        };
        std::mt19937_64 engine(31u);
        // The edges strictExp tests on the high word, and the arguments where k passes -1021 and 1023.
        for (const std::uint32_t high : {0x3e300000u, 0x3fd62e42u, 0x3FF0A2B2u, 0x40862E42u, 0x7ff00000u}) {
            for (std::uint32_t h = high - 2; h <= high + 2; ++h) {
                for (const std::uint32_t low : {0u, 1u, 0x7fffffffu, 0xfffffffeu, 0xffffffffu}) {
                    in.push_back(fromHighWord(h, low));
                    in.push_back(-fromHighWord(h, low));
                }
                for (int i = 0; i < 1000; ++i) {
                    in.push_back(fromHighWord(h, static_cast<std::uint32_t>(engine())));
                    in.push_back(-fromHighWord(h, static_cast<std::uint32_t>(engine())));
                }
            }
        }
        for (const double edge :
             {-1021.5 * 0.6931471805599453, -1022.5 * 0.6931471805599453, -1020.5 * 0.6931471805599453,
              1023.5 * 0.6931471805599453, 7.09782712893383973096e+02, -7.45133219101941108420e+02,
              -708.3964185322641, -708.39641853226408, 709.43613930310391}) {
            double v = edge;
            for (int i = 0; i < 2000; ++i)
                v = std::nextafter(v, -1e300);
            for (int i = 0; i < 4000; ++i, v = std::nextafter(v, 1e300))
                in.push_back(v);
        }
        for (const double v :
             {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 1.0, -1.0,
              std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()})
            in.push_back(v);
        for (int i = 0; i < 2000000; ++i)
            in.push_back(-750.0 + 1462.0 * (static_cast<double>(engine() >> 11) / 9007199254740992.0));
        for (int i = 0; i < 1000000; ++i)
            in.push_back(std::bit_cast<double>(engine())); // every exponent, sign and NaN payload
        for (int i = 0; i < 1000000; ++i) // small arguments, where the curve fit's mostly are
            in.push_back(-3.0 + 6.0 * (static_cast<double>(engine() >> 11) / 9007199254740992.0));

        std::vector<double> expected(in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            expected[i] = checked::strictExp(in[i]);
        for (const lanes::Width width : {lanes::Width::Four, lanes::Width::Eight}) {
            if (static_cast<int>(width) > static_cast<int>(lanes::supportedWidth())) continue;
            std::vector<double> out(in.size());
            lanes::strictExp(width, in.data(), out.data(), in.size());
            std::size_t differing = 0;
            QString first;
            for (std::size_t i = 0; i < in.size(); ++i) {
                if (sameBits(out[i], expected[i]) || (std::isnan(out[i]) && std::isnan(expected[i])))
                    continue;
                if (differing++ == 0)
                    first = QStringLiteral("exp(%1) = %2, strictExp %3")
                                .arg(in[i], 0, 'g', 17)
                                .arg(out[i], 0, 'g', 17)
                                .arg(expected[i], 0, 'g', 17);
            }
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 lanes: %2 of %3 differ; %4")
                                                    .arg(static_cast<int>(width))
                                                    .arg(differing)
                                                    .arg(in.size())
                                                    .arg(first)));
        }
    }

    // The inlined exponential scales by adding to the exponent where the result is a normal number;
    // it must give the bits of the ldexp scaling everywhere, subnormal results and both ends included.
    void inlineExpMatchesTheScaledOne() {
        std::mt19937 engine(7u);
        const auto check = [](double x) {
            const double a = vostra::engine::checked::strictExp(x);
            const double b = reference::exp(x);
            QVERIFY2(sameBits(a, b) || (std::isnan(a) && std::isnan(b)),
                     qPrintable(QString::number(x, 'g', 17)));
        };
        for (int i = 0; i < 200000; ++i)
            check(-750.0 + 1462.0 * uniform(engine));
        for (double x = -745.2; x <= -707.0; x += 0.001)
            check(x); // subnormal and smallest normal results
        for (double x = 709.0; x <= 709.8; x += 0.0001)
            check(x); // the largest results and the overflow
        for (double x :
             {0.0, -0.0, 1e-300, -1e-300, 0.3465, -0.3466, 1.0397, -1.0398, 7.09782712893383973096e+02,
              -7.45133219101941108420e+02, std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
            check(x);
    }

    // The old 16-bit point loop failed beyond 32,767 points; the fit now takes them.
    void moreThan32767Points() {
        std::vector<double> x{0.0};
        std::vector<double> y{0.0};
        for (int i = 1; i <= 40000; ++i) {
            const double hours = 0.5 + (i % 24) * 0.5;
            x.push_back(hours);
            y.push_back(10.0 * (1.0 - std::exp(-0.5 * hours)));
        }
        CNLLSqr fitter;
        QCOMPARE(fitter.NonLinearLeastSquares(x, y, 1E-06, 9.0, 0.4), Outcome::Converged);
        QVERIFY(std::fabs(fitter.c_naught() - 10.0) < 1e-6);
    }
};

int runCNLLSqrTests(int argc, char** argv) {
    TestCNLLSqr test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CNLLSqr.moc"
