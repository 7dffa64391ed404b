#pragma once

#include "CNLLSqr.h"
#include "CpueSample.h"
#include "RandomStreams.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace vostra::engine {

// How the Mean of Ratios sum was formed.
enum class MRatiosPath {
    // The fit was usable: each point added (1 + exp(-lamda * x / c)) * y / (2 * x).
    Corrected,
    // The fit ended (normally or quietly) but the plain ratios y / x were summed: c + lamda = 0,
    // fewer than 8 points, or the fitted curve is flat over the observed hours (its values at the
    // smallest and the largest hours agree to 4 decimals).
    Plain,
    // The fit raised its set-up or iteration-limit failure, or broke down 100 refits in a row: the
    // plain ratios were summed without reading the fit.
    PlainAfterFitFailure,
    // No drawn interview had hours above 0, so there is nothing to average. CpueCalc turns this
    // into its all-Null result (the stratum goes to review); no sum is formed.
    NoUsablePoint,
};

struct MRatiosOutcome {
    double sum = 0.0;
    MRatiosPath path = MRatiosPath::NoUsablePoint;
    std::int32_t points = 0; // P: points handed to the fitter
    std::int32_t refits = 0; // fits restarted after an iteration failure
    CNLLSqr::Outcome lastFit = CNLLSqr::Outcome::QuietFailure;
    double c = 0.0;      // c_naught read after the fit (Corrected and Plain only)
    double lambda = 0.0; // lamda read after the fit (Corrected and Plain only)
};

// The fit settings of every call.
inline constexpr double kFitTolerance = 1E-06;
inline constexpr double kFitStartAsymptote = 100.0;
inline constexpr double kFitStartRate = 0.125;
inline constexpr std::int32_t kMaxRefits = 100;
inline constexpr std::int32_t kFewestPointsForCorrection = 8;

// The Mean of Ratios step of the CPUE calculation over the type-1 sample: fits the saturation curve
// y = c * (1 - exp(-lamda * x)) of catch per unit of gear y against trip hours x and returns the sum
// S of the (corrected or plain) catch rates; the caller divides S by the sample's element count.
//
// Draws: replicate 0 takes every element once, in order; a later replicate draws u + 1 indexes from
// the bootstrap stream (RandomStreams::drawIndex). A draw whose hours are 0 or below gives no point
// but still counts in the caller's divisor.
//
// Refits: when a fit breaks down inside an iteration, the start values are multiplied by
// (0.05 + 4u) and (0.5 + 5v), u and v the next two numbers of the refit stream, and the points are
// fitted again by a new fitter, at most kMaxRefits times per call; the changes accumulate.
//
// Faults: an overflow or division fault in forming the points, the curve's extent or the sum throws
// EngineFault (CpueCalc turns it into its all-Null result). A fault in the plain sum formed after the
// fit gave up (path PlainAfterFitFailure) throws CpueStepFault, which leaves CpueCalc.
MRatiosOutcome MRatiosSum(std::int32_t rep, const CpueSample& sample, RandomStreams& streams);

// MRatiosSum in its two halves, so that the curve fits of a run can be done on other cores while the
// draws go on in their order: MRatiosPoints makes every bootstrap draw and keeps the fit points;
// MRatiosFinish fits them and forms the sum. MRatiosSum is MRatiosPoints followed by MRatiosFinish.
struct MRatiosFitPoints {
    MRatiosFitPoints() = default;
    // Room for `capacity` elements, the placeholder included, taken at once.
    explicit MRatiosFitPoints(std::size_t capacity) : x(), y() {
        x.reserve(capacity);
        y.reserve(capacity);
        x.push_back(0.0);
        y.push_back(0.0);
    }

    // Nothing at all, not even the placeholder: for a holder that MRatiosPoints fills before anyone
    // reads it, so that the passes that draw no Mean of Ratios take no memory for it.
    struct Unfilled {};
    explicit MRatiosFitPoints(Unfilled) : x(), y() {}

    // Element 0 is a placeholder the fitter never reads; the points are 1 to P.
    std::vector<double> x{0.0};
    std::vector<double> y{0.0};
    std::int32_t points() const { return static_cast<std::int32_t>(x.size()) - 1; }
};
// The draws of the Mean of Ratios over the sample. Throws EngineFault as MRatiosSum does.
MRatiosFitPoints MRatiosPoints(std::int32_t rep, const CpueSample& sample, RandomStreams& streams);

// One fit of the points from given start values by a new fitter: what it ended in, and c_naught
// and lamda as read after it (0 and 0 unless it converged or failed quietly on the new fitter).
// Depends on nothing but its arguments, so it may run on any thread.
struct FitAttempt {
    CNLLSqr::Outcome outcome = CNLLSqr::Outcome::QuietFailure;
    double c = 0.0;
    double lambda = 0.0;
};
FitAttempt fitMRatiosPoints(const MRatiosFitPoints& points, double guessC, double guessLambda);

// Sees every fit fitMRatiosPoints makes, on the thread that makes it, while it is installed: the
// benchmark's way to take a real season's fits (to time them and to compare fitters on them).
class FitRecorder {
public:
    virtual ~FitRecorder() = default;
    virtual void fitMade(const MRatiosFitPoints& points, double guessC, double guessLambda,
                         const FitAttempt& attempt) = 0;
};
// Installs a recorder (nullptr: none); the recorder must stay alive until it is removed and must
// bear calls from several threads at once.
void setFitRecorder(FitRecorder* recorder);

// The fit (with its refits from the refit stream of `streams`) and the sum over points that hold at
// least one point. `firstAttempt`, when given, is the outcome of fitMRatiosPoints from the usual start
// values, made beforehand (on another core): it stands for the first fit. Throws as MRatiosSum does.
MRatiosOutcome MRatiosFinish(const MRatiosFitPoints& points, RandomStreams& streams,
                             const FitAttempt* firstAttempt = nullptr);

// The first fit made beforehand (on another core) and, when no refit follows it, the rest of
// MRatiosFinish made there too, since it draws nothing: its outcome, or the fault it raised, which
// MRatiosFinish raises again in its place.
struct FitAhead {
    FitAttempt first;
    std::optional<MRatiosOutcome> finished;
    std::exception_ptr fault;
};
// Depends on nothing but the points, so it may run on any thread.
FitAhead fitAhead(const MRatiosFitPoints& points);
// MRatiosFinish with the first fit, and perhaps the outcome, made beforehand.
MRatiosOutcome MRatiosFinish(const MRatiosFitPoints& points, RandomStreams& streams, const FitAhead& ahead);

} // namespace vostra::engine
