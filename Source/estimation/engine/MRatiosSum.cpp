/*
 * Forms the Mean of Ratios sum in two stages: MRatiosPoints makes the draws into fit points
 * numbered from 1 behind a placeholder at element 0, and MRatiosFinish fits them, refitting from
 * refit-stream draws, then hands the fit that stands to sumFromFit. fitAhead runs the part that
 * draws nothing (the first fit and, unless refits must follow, the sum) on any thread and keeps
 * any fault; the FitAhead overload of MRatiosFinish raises that fault again, returns that outcome,
 * or goes on with the refits on the caller's streams. Every fit goes through fitMRatiosPoints,
 * which reports it to an installed FitRecorder.
 */
#include "MRatiosSum.h"

#include "CheckedMath.h"
#include "EngineFault.h"

#include <atomic>
#include <exception>
#include <vector>

namespace vostra::engine {

using namespace checked;

namespace {

// An index outside the vector is the subscript fault instead of an unchecked read.
template <typename T> const T& element(const std::vector<T>& values, std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(values.size()))
        throw EngineFault::subscriptOutOfRange();
    return values[static_cast<std::size_t>(index)];
}

double plainSum(const std::vector<double>& x, const std::vector<double>& y, std::int32_t points) {
    double sum = 0.0;
    // Starts at 1 to skip the placeholder at element 0.
    for (std::int32_t i = 1; i <= points; ++i)
        sum = add(sum, div(y[i], x[i]));
    return sum;
}

} // namespace

MRatiosFitPoints MRatiosPoints(std::int32_t rep, const CpueSample& sample, RandomStreams& streams) {
    // 1. Fit points: a draw whose hours are not above 0 gives no point.
    const std::int32_t upper = sample.upperBound();
    if (upper < 0) throw EngineFault::subscriptOutOfRange();
    // Room for the placeholder plus one point per element, since each element is drawn once: upper
    // 9 reserves 11.
    MRatiosFitPoints points(std::size_t(upper) + 2);
    for (std::int32_t i = 0; i <= upper; ++i) {
        // Replicate 0 takes each element in order and draws nothing from the streams.
        const std::int32_t j = rep == 0 ? i : streams.drawIndex(upper);
        const double hours = element(sample.B, j);
        if (hours > 0.0) {
            points.x.push_back(hours);
            points.y.push_back(static_cast<double>(element(sample.A, j)));
        }
    }
    return points;
}

namespace {
std::atomic<FitRecorder*> fitRecorder{nullptr};
}

void setFitRecorder(FitRecorder* recorder) {
    // Pairs with the acquire load in fitMRatiosPoints, so a worker thread that sees the pointer
    // also sees the recorder fully built.
    fitRecorder.store(recorder, std::memory_order_release);
}

FitAttempt fitMRatiosPoints(const MRatiosFitPoints& points, double guessC, double guessLambda) {
    CNLLSqr fitter;
    FitAttempt attempt;
    attempt.outcome = fitter.NonLinearLeastSquares(points.x, points.y, kFitTolerance, guessC, guessLambda);
    if (attempt.outcome == CNLLSqr::Outcome::Converged || attempt.outcome == CNLLSqr::Outcome::QuietFailure) {
        attempt.c = fitter.c_naught();
        attempt.lambda = fitter.lamda();
    }
    if (FitRecorder* recorder = fitRecorder.load(std::memory_order_acquire))
        recorder->fitMade(points, guessC, guessLambda, attempt);
    return attempt;
}

MRatiosOutcome MRatiosSum(std::int32_t rep, const CpueSample& sample, RandomStreams& streams) {
    const MRatiosFitPoints points = MRatiosPoints(rep, sample, streams);
    if (points.points() == 0) {
        // Nothing to average: the sum would be 0/0. The stratum gets the calculation's Null result.
        MRatiosOutcome outcome;
        outcome.path = MRatiosPath::NoUsablePoint;
        return outcome;
    }
    return MRatiosFinish(points, streams);
}

namespace {
MRatiosOutcome sumFromFit(const MRatiosFitPoints& fitPoints, const FitAttempt& fit, MRatiosOutcome outcome);
} // namespace

MRatiosOutcome MRatiosFinish(const MRatiosFitPoints& fitPoints, RandomStreams& streams,
                             const FitAttempt* firstAttempt) {
    MRatiosOutcome outcome;
    const std::int32_t points = fitPoints.points();
    if (points == 0) {
        outcome.path = MRatiosPath::NoUsablePoint;
        return outcome;
    }
    outcome.points = points;

    // 2. Fit, restarting from changed start values while the fit breaks down inside an iteration.
    double guessC = kFitStartAsymptote;
    double guessLambda = kFitStartRate;
    // The fit made beforehand replaces only the first fit; any refits still start from the usual
    // start values held in guessC and guessLambda.
    FitAttempt fit = firstAttempt ? *firstAttempt : fitMRatiosPoints(fitPoints, guessC, guessLambda);
    // After kMaxRefits refits that still fail, the IterationFailure stands and sumFromFit takes
    // the plain path.
    while (fit.outcome == CNLLSqr::Outcome::IterationFailure && outcome.refits < kMaxRefits) {
        const double u = streams.refitDraw();
        const double v = streams.refitDraw();
        // Each refit takes two refit-stream draws and the factors compound: u = 0.5 gives a factor
        // of 2.05, so guessC goes from 100 to 205, then to 420.25 on a second such draw.
        guessC = mul(guessC, 0.05 + 4.0 * u);
        guessLambda = mul(guessLambda, 0.5 + 5.0 * v);
        ++outcome.refits;
        fit = fitMRatiosPoints(fitPoints, guessC, guessLambda);
    }
    return sumFromFit(fitPoints, fit, outcome);
}

namespace {

// Steps 3 to 8 of MRatiosFinish: the sum from the fit that stands. Draws nothing.
MRatiosOutcome sumFromFit(const MRatiosFitPoints& fitPoints, const FitAttempt& fit, MRatiosOutcome outcome) {
    const std::vector<double>& x = fitPoints.x;
    const std::vector<double>& y = fitPoints.y;
    const std::int32_t points = fitPoints.points();
    outcome.lastFit = fit.outcome;

    if (fit.outcome == CNLLSqr::Outcome::SetupOrLimitFailure ||
        fit.outcome == CNLLSqr::Outcome::IterationFailure) {
        // 8. The fit gave up: plain ratios, and a fault here is the CPUE step's to report.
        outcome.path = MRatiosPath::PlainAfterFitFailure;
        try {
            outcome.sum = plainSum(x, y, points);
        } catch (const EngineFault& fault) {
            throw CpueStepFault(fault);
        }
        return outcome;
    }
    const double c = fit.c;
    const double lambda = fit.lambda;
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
            // The factor lies between 1 and 2 when lambda * x / c is at least 0, and tends to 1 as
            // that grows, so the term tends to half the plain ratio y / x.
            const double factor = add(1.0, checked::exp(div(-mul(lambda, x[i]), c)));
            sum = add(sum, div(mul(factor, y[i]), mul(2.0, x[i])));
        }
    }
    outcome.sum = sum;
    outcome.path = plain ? MRatiosPath::Plain : MRatiosPath::Corrected;
    return outcome;
}

} // namespace

FitAhead fitAhead(const MRatiosFitPoints& points) {
    FitAhead ahead;
    ahead.first = fitMRatiosPoints(points, kFitStartAsymptote, kFitStartRate);
    // An iteration failure needs refits, which draw from the run's refit stream in order, so only
    // the first attempt is returned; with no points the sum is left to MRatiosFinish.
    if (ahead.first.outcome == CNLLSqr::Outcome::IterationFailure || points.points() == 0) return ahead;
    try {
        MRatiosOutcome outcome;
        outcome.points = points.points();
        ahead.finished = sumFromFit(points, ahead.first, outcome);
    } catch (...) {
        ahead.fault = std::current_exception();
    }
    return ahead;
}

MRatiosOutcome MRatiosFinish(const MRatiosFitPoints& points, RandomStreams& streams, const FitAhead& ahead) {
    // The kept fault is raised where MRatiosFinish itself would have raised it, so the caller
    // handles it as if the fit had run here.
    if (ahead.fault) std::rethrow_exception(ahead.fault);
    if (ahead.finished) return *ahead.finished;
    // Reached after an iteration failure or with no points; the inner MRatiosFinish handles both,
    // drawing the refits from these streams.
    return MRatiosFinish(points, streams, &ahead.first);
}

} // namespace vostra::engine
