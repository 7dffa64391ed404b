#pragma once

#include "FitLanes.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace vostra::engine {

// Fits the saturation curve y = c_naught * (1 - exp(-lamda * x)) to a set of points by non-linear
// least squares (Levenberg-Marquardt). Self-contained: no database, no windows, no log. The CPUE
// calculation makes a new fitter for every fit.
//
// A fit ends in one of four ways (Outcome):
//   Converged           - an accepted step (from the second iteration on) lowered the chi-square by
//                         less than the tolerance; c_naught() and lamda() hold the fitted values.
//   QuietFailure        - the set-up failed quietly (the variance of y came out negative by
//                         rounding, y is shorter than x, an overflow while summing y): the results
//                         keep the values they had before the call (0 on a new fitter).
//   SetupOrLimitFailure - error kSetupOrLimitError: fewer than two points (the variance meets 0/0),
//                         or kIterationLimit iterations after the first without meeting the stop
//                         rule (this is where all-equal y values end: every iteration is abandoned
//                         at its weight 1/sigma^2).
//   IterationFailure    - error kIterationError: an overflow inside an iteration (an exponential out
//                         of range, a pivot beyond single precision, the damping value passing the
//                         largest double after a long run of rejected steps).
// The results are written only on Converged.
class CNLLSqr {
public:
    enum class Outcome { Converged, QuietFailure, SetupOrLimitFailure, IterationFailure };

    static constexpr std::int32_t kSetupOrLimitError = -2147220990;
    static constexpr std::int32_t kIterationError = -2147220991;
    // The reach of the old 16-bit iteration counter; the limit itself is kept.
    static constexpr std::int32_t kIterationLimit = 32767;

    // Points are the elements 1 to n of arrx and arry, n being the upper bound of arrx (its size - 1);
    // element 0 is never read. dblconvergval is the tolerance on the chi-square, guess_c and
    // guess_lambda the start values of the asymptote and the rate.
    Outcome NonLinearLeastSquares(const std::vector<double>& arrx, const std::vector<double>& arry,
                                  double dblconvergval, double guess_c, double guess_lambda);

    // Fitted asymptote and rate of the last fit that ended normally (0 before any).
    double c_naught() const { return m_cNaught; }
    double lamda() const { return m_lamda; }

    const std::vector<double>& x() const { return m_x; }
    void setX(std::vector<double> values) { m_x = std::move(values); }
    const std::vector<double>& y() const { return m_y; }
    void setY(std::vector<double> values) { m_y = std::move(values); }

    // Iterations counted by the last fit (1 after the first, one more for every step that did not stop).
    std::int32_t iterations() const { return m_iterations; }

    // The error number of an outcome: 0 for Converged and QuietFailure.
    static std::int32_t errorNumber(Outcome outcome);

private:
    using Vector = std::array<double, 3>;                // elements 1 and 2
    using Matrix = std::array<std::array<double, 3>, 3>; // rows and columns 1 and 2
    // Alpha (symmetric: alpha12 is alpha21) and beta at a parameter vector.
    struct System {
        double alpha11 = 0.0;
        double alpha21 = 0.0;
        double alpha22 = 0.0;
        double beta1 = 0.0;
        double beta2 = 0.0;
    };

    // One Levenberg-Marquardt iteration; the first call of a fit also initialises.
    void MarquardtStep();
    // The trial parameters of an iteration at the current parameters and system with this damping
    // value. Overflows throw.
    Vector trialFor(double damping) const;
    // Chi-square and the system at a parameter vector. False when the iteration has to be abandoned
    // (the weight 1/sigma^2 divides by zero); overflows throw.
    bool EvaluateChiSquare(const Vector& parameters, System& system, double& chiSquare) const;
    // EvaluateChiSquare of `parameters` and, on the same pass over the points, of `ahead` when given;
    // true in aheadMade when ahead's evaluation came out as EvaluateChiSquare would make it (into
    // m_aheadSystem and m_aheadChiSquare). Where it would not, ahead is dropped.
    bool EvaluateChiSquare(const Vector& parameters, System& system, double& chiSquare, const Vector* ahead,
                           bool& aheadMade);
    // The same with every operation checked on its own, for a weight that is not a usable number:
    // it meets its fault or its division by zero at the first point, after that point's model.
    bool EvaluateChiSquareChecked(const Vector& parameters, System& system, double& chiSquare) const;
    // Solves the 2x2 system with its diagonal damped (times factor), by Gauss-Jordan elimination
    // with full pivoting; returns the right-hand side it leaves (the step, unless the system is
    // singular, where the elimination stops quietly).
    static Vector GaussJordan(const System& system, double damped11, double damped22);

    std::vector<double> m_x;
    std::vector<double> m_y;
    std::int32_t m_n = 0;
    std::vector<double> m_sigma;
    // Every point has the same sigma, so the weight 1/sigma^2 is formed once per fit; usable when
    // both sigma^2 and the weight are finite numbers.
    double m_weight = 0.0;
    bool m_weightUsable = false;
    // For the evaluation on several points at once (lanes::chiSquareTerms): the points' x, then their y,
    // then the distinct values of x, each padded with zeros to a multiple of the width, then the
    // scratch room of an evaluation of two parameter vectors (which every evaluation overwrites).
    // Beyond kDistinctSearchLimit points every point counts as distinct (the search would cost more
    // than it saves).
    static constexpr std::size_t kDistinctSearchLimit = 256;
    lanes::Width m_width = lanes::Width::One;
    std::size_t m_padded = 0; // points with their padding; 0 when the evaluation keeps to one at a time
    std::vector<double> m_lanes;
    std::vector<std::int32_t> m_laneIndex;
    lanes::Points m_points;
    double* m_scratch = nullptr;
    std::int32_t m_parameterCount = 0;
    std::int32_t m_fittedCount = 0;
    Vector m_start{};
    Vector m_current{};
    Vector m_trial{};
    double m_damping = 0.0;
    double m_chiSquare = 0.0;
    double m_previousChiSquare = 0.0;
    double m_tolerance = 0.0;
    bool m_stop = false; // the status: "stop" when true, "go" otherwise
    std::int32_t m_iterations = 0;
    // The system at the current parameters. An iteration builds its step there; since it depends on
    // nothing but the parameters, it is kept from the step that made the parameters current instead
    // of being evaluated a second time (same figures, half the work).
    System m_system{};
    bool m_haveCurrentSystem = false;
    // The iterations mostly take turns: a step accepted, the next rejected (its damping too small),
    // the next accepted. A rejected step leaves parameters and system as they were and multiplies the
    // damping by 10, so the iteration after it is known before the rejection: an iteration that
    // follows an accepted one also makes the next iteration's trial for that case and evaluates it
    // on the same pass (the two evaluations overlap in the processor). When the step is rejected,
    // the next iteration takes that trial and its evaluation instead of making them again: the same
    // operations on the same values, so the same bits. A trial ahead whose making or evaluation
    // would raise a fault is dropped, and the next iteration makes it again and meets the fault.
    bool m_lastAccepted = false;
    bool m_haveAhead = false;
    Vector m_aheadTrial{};
    System m_aheadSystem{};
    double m_aheadChiSquare = 0.0;
    double m_cNaught = 0.0;
    double m_lamda = 0.0;
};

} // namespace vostra::engine
