#include "CheckedMath.h"
#include "EngineFault.h"
#include "EngineTestSupport.h"
#include "MRatiosSum.h"
#include "RefitRandom.h"

#include <QtTest>

#include <cmath>

using namespace vostra::engine;
using enginetest::sample;

namespace {

// The corrected sum written out for given fit results.
double correctedSum(const CpueSample& s, double c, double rate) {
    double sum = 0.0;
    for (std::size_t i = 0; i < s.A.size(); ++i) {
        const double x = s.B[i];
        const double y = s.A[i];
        sum += (1.0 + checked::strictExp(-(rate * x) / c)) * y / (2.0 * x);
    }
    return sum;
}

double plainSum(const CpueSample& s) {
    double sum = 0.0;
    for (std::size_t i = 0; i < s.A.size(); ++i)
        if (s.B[i] > 0.0) sum += static_cast<double>(s.A[i]) / s.B[i];
    return sum;
}

} // namespace

class TestMRatiosSum : public QObject {
    Q_OBJECT

private slots:
    // Seven points: the fit converges to a curve that is not flat, yet seven are too few for the
    // correction.
    void fewerThanEightPointsArePlain() {
        const CpueSample s = sample({6, 6, 4, 6.25f, 4.75f, 6.5f, 5}, {8, 6, 4, 6.5, 4, 4.5, 6.5});
        RandomStreams streams;
        const MRatiosOutcome outcome = MRatiosSum(0, s, streams);
        QCOMPARE(outcome.points, 7);
        QCOMPARE(outcome.lastFit, CNLLSqr::Outcome::Converged);
        QVERIFY(outcome.c > 1.0 && outcome.lambda > 0.1);
        QCOMPARE(outcome.path, MRatiosPath::Plain);
        QCOMPARE_EQ(outcome.sum, plainSum(s));
    }

    // Eight points with the same hours: the fitted curve is flat over them.
    void flatCurveIsPlain() {
        const CpueSample s = sample({1, 2, 3, 4, 5, 6, 7, 8}, {3, 3, 3, 3, 3, 3, 3, 3});
        RandomStreams streams;
        const MRatiosOutcome outcome = MRatiosSum(0, s, streams);
        QCOMPARE(outcome.path, MRatiosPath::Plain);
        QCOMPARE_EQ(outcome.sum, plainSum(s));
    }

    // Eight points with distinct hours and a converged fit: every ratio is corrected.
    void convergedFitCorrectsEveryRatio() {
        const CpueSample s = sample({6, 6, 4, 6.25f, 4.75f, 6.5f, 5, 7.75f}, {8, 6, 4, 6.5, 4, 4.5, 6.5, 7});
        RandomStreams streams;
        const MRatiosOutcome outcome = MRatiosSum(0, s, streams);
        QCOMPARE(outcome.path, MRatiosPath::Corrected);
        QCOMPARE(outcome.refits, 0);

        // The fit is the one a fitter makes from the usual start values.
        std::vector<double> x{0.0}, y{0.0};
        for (std::size_t i = 0; i < s.A.size(); ++i) {
            x.push_back(s.B[i]);
            y.push_back(s.A[i]);
        }
        CNLLSqr fitter;
        QCOMPARE(fitter.NonLinearLeastSquares(x, y, 1E-06, 100.0, 0.125), CNLLSqr::Outcome::Converged);
        QCOMPARE_EQ(outcome.c, fitter.c_naught());
        QCOMPARE_EQ(outcome.lambda, fitter.lamda());
        QVERIFY(std::fabs(outcome.c - 7.43) < 0.01); // a sensible curve, not a degenerate one
        QCOMPARE_EQ(outcome.sum, correctedSum(s, outcome.c, outcome.lambda));
    }

    // Hours 2, 0, 4, 0 with rates 1, 0, 2, 0: two points, S = 1/2 + 2/4.
    void drawsWithoutHoursGiveNoPoint() {
        const CpueSample s = sample({1, 0, 2, 0}, {2, 0, 4, 0});
        RandomStreams streams;
        const MRatiosOutcome outcome = MRatiosSum(0, s, streams);
        QCOMPARE(outcome.points, 2);
        QCOMPARE_EQ(outcome.sum, 1.0);
    }

    void singlePointIsItsOwnRatio() {
        const CpueSample s = sample({3, 0}, {1.5, -2});
        RandomStreams streams;
        const MRatiosOutcome outcome = MRatiosSum(0, s, streams);
        QCOMPARE(outcome.path, MRatiosPath::PlainAfterFitFailure);
        QCOMPARE(outcome.lastFit, CNLLSqr::Outcome::SetupOrLimitFailure);
        QCOMPARE_EQ(outcome.sum, 2.0);
    }

    // No draw with hours above 0 leaves nothing to average (it used to divide 0 by 0).
    void noUsablePoint() {
        RandomStreams streams;
        QCOMPARE(MRatiosSum(0, CpueSample{}, streams).path, MRatiosPath::NoUsablePoint);
        QCOMPARE(MRatiosSum(0, sample({2, 1}, {0, -1}), streams).path, MRatiosPath::NoUsablePoint);
    }

    // These points break the fit down inside an iteration from the usual start; the first refit,
    // from 100 * (0.05 + 4u) and 0.125 * (0.5 + 5v), converges and its curve corrects the ratios.
    void refitFromChangedStartValues() {
        const CpueSample s = sample({14, 8.5f, 3.5f, 11, 0.5f, 10.5f, 0, 0, 9.5f},
                                    {6.5, 7.75, 11.5, 9.75, 7.5, 10.75, 4.25, 12, 8.75});
        RandomStreams streams;
        streams.startRun();
        const MRatiosOutcome outcome = MRatiosSum(0, s, streams);
        QCOMPARE(outcome.refits, 1);
        QCOMPARE(outcome.path, MRatiosPath::Corrected);

        RefitRandom refit;
        const float u = refit.next();
        const float v = refit.next();
        std::vector<double> x{0.0}, y{0.0};
        for (std::size_t i = 0; i < s.A.size(); ++i) {
            x.push_back(s.B[i]);
            y.push_back(s.A[i]);
        }
        CNLLSqr first;
        QCOMPARE(first.NonLinearLeastSquares(x, y, 1E-06, 100.0, 0.125), CNLLSqr::Outcome::IterationFailure);
        CNLLSqr second;
        QCOMPARE(second.NonLinearLeastSquares(x, y, 1E-06, 100.0 * (0.05 + 4.0 * u), 0.125 * (0.5 + 5.0 * v)),
                 CNLLSqr::Outcome::Converged);
        QCOMPARE_EQ(outcome.c, second.c_naught());
        QCOMPARE_EQ(outcome.lambda, second.lamda());
        QCOMPARE_EQ(outcome.sum, correctedSum(s, outcome.c, outcome.lambda));

        // The refit took the next two numbers of the refit stream and none of the bootstrap stream.
        QCOMPARE_EQ(streams.refitDraw(), refit.next());
        RandomStreams untouched;
        untouched.startRun();
        QCOMPARE_EQ(streams.draw(), untouched.draw());
    }

    // A bootstrap replicate draws one index per element from the bootstrap stream, in order.
    void bootstrapResamplesTheSample() {
        const CpueSample s = sample({1, 2, 3}, {1, 2, 4});
        RandomStreams streams;
        streams.startRun();
        RandomStreams mirror;
        mirror.startRun();
        CpueSample drawn;
        drawn.A.clear();
        drawn.B.clear();
        for (int i = 0; i < 3; ++i) {
            const std::int32_t j = mirror.drawIndex(2);
            drawn.A.push_back(s.A[static_cast<std::size_t>(j)]);
            drawn.B.push_back(s.B[static_cast<std::size_t>(j)]);
        }
        const MRatiosOutcome outcome = MRatiosSum(1, s, streams);
        QCOMPARE_EQ(outcome.sum, plainSum(drawn));
        QCOMPARE_EQ(streams.draw(), mirror.draw());
    }

    // An overflow in the plain sum formed after the fit gave up leaves the CPUE calculation.
    void faultInTheFallbackSumIsPassedOn() {
        const CpueSample s = sample({3e38f}, {1e-300});
        RandomStreams streams;
        QVERIFY_THROWS_EXCEPTION(CpueStepFault, MRatiosSum(0, s, streams));
    }
};

int runMRatiosSumTests(int argc, char** argv) {
    TestMRatiosSum test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MRatiosSum.moc"
