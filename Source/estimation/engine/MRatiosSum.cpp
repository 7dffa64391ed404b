#include "MRatiosSum.h"

#include "CheckedMath.h"
#include "EngineFault.h"

#include <vector>

namespace vostra::engine {

using namespace checked;

namespace {

template <typename T> const T& element(const std::vector<T>& values, std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(values.size()))
        throw EngineFault::subscriptOutOfRange();
    return values[static_cast<std::size_t>(index)];
}

double plainSum(const std::vector<double>& x, const std::vector<double>& y, std::int32_t points) {
    double sum = 0.0;
    for (std::int32_t i = 1; i <= points; ++i)
        sum = add(sum, div(y[i], x[i]));
    return sum;
}

} // namespace

MRatiosOutcome MRatiosSum(std::int32_t rep, const CpueSample& sample, RandomStreams& streams) {
    MRatiosOutcome outcome;

    // 1. Fit points: element 0 is a placeholder the fitter never reads.
    std::vector<double> x{0.0};
    std::vector<double> y{0.0};
    const std::int32_t upper = sample.upperBound();
    if (upper < 0) throw EngineFault::subscriptOutOfRange();
    for (std::int32_t i = 0; i <= upper; ++i) {
        const std::int32_t j = rep == 0 ? i : streams.drawIndex(upper);
        const double hours = element(sample.B, j);
        if (hours > 0.0) {
            x.push_back(hours);
            y.push_back(static_cast<double>(element(sample.A, j)));
        }
    }
    if (x.size() == 1) {
        // Nothing to average: the sum would be 0/0. The stratum gets the calculation's Null result.
        outcome.path = MRatiosPath::NoUsablePoint;
        return outcome;
    }
    const auto points = static_cast<std::int32_t>(x.size()) - 1;
    outcome.points = points;

    // 2. Fit, restarting from changed start values while the fit breaks down inside an iteration.
    double guessC = kFitStartAsymptote;
    double guessLambda = kFitStartRate;
    CNLLSqr::Outcome fit = CNLLSqr::Outcome::QuietFailure;
    double c = 0.0;
    double lambda = 0.0;
    for (;;) {
        CNLLSqr fitter;
        fit = fitter.NonLinearLeastSquares(x, y, kFitTolerance, guessC, guessLambda);
        if (fit == CNLLSqr::Outcome::IterationFailure && outcome.refits < kMaxRefits) {
            const double u = streams.refitDraw();
            const double v = streams.refitDraw();
            guessC = mul(guessC, 0.05 + 4.0 * u);
            guessLambda = mul(guessLambda, 0.5 + 5.0 * v);
            ++outcome.refits;
            continue;
        }
        if (fit == CNLLSqr::Outcome::Converged || fit == CNLLSqr::Outcome::QuietFailure) {
            c = fitter.c_naught();
            lambda = fitter.lamda();
        }
        break;
    }
    outcome.lastFit = fit;

    if (fit == CNLLSqr::Outcome::SetupOrLimitFailure || fit == CNLLSqr::Outcome::IterationFailure) {
        // 8. The fit gave up: plain ratios, and a fault here is the CPUE step's to report.
        outcome.path = MRatiosPath::PlainAfterFitFailure;
        try {
            outcome.sum = plainSum(x, y, points);
        } catch (const EngineFault& fault) {
            throw CpueStepFault(fault);
        }
        return outcome;
    }
    outcome.c = c;
    outcome.lambda = lambda;

    // 3. Extent of the hours, judged in single precision.
    float xmin = 999999.0f;
    float xmax = 0.0f;
    for (std::int32_t i = 1; i <= points; ++i) {
        const float xi = toSingle(x[i]);
        if (xi < xmin) xmin = xi;
        if (xi > xmax) xmax = xi;
    }
    // 4. The fitted curve at both ends.
    const float ymin = toSingle(mul(sub(1.0, checked::exp(mul(-lambda, xmin))), c));
    const float ymax = toSingle(mul(sub(1.0, checked::exp(mul(-lambda, xmax))), c));

    // 5. When the fit cannot correct anything, the plain ratios are used.
    const bool plain = add(c, lambda) == 0.0 || points < kFewestPointsForCorrection ||
                       roundToDecimals(ymin, 4) == roundToDecimals(ymax, 4);

    // 6. The sum.
    double sum = 0.0;
    for (std::int32_t i = 1; i <= points; ++i) {
        if (plain) {
            sum = add(sum, div(y[i], x[i]));
        } else {
            const double factor = add(1.0, checked::exp(div(-mul(lambda, x[i]), c)));
            sum = add(sum, div(mul(factor, y[i]), mul(2.0, x[i])));
        }
    }
    outcome.sum = sum;
    outcome.path = plain ? MRatiosPath::Plain : MRatiosPath::Corrected;
    return outcome;
}

} // namespace vostra::engine
