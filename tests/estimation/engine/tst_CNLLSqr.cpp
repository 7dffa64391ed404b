#include "CNLLSqr.h"

#include <QtTest>

#include <cmath>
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
