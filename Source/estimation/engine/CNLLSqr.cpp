#include "CNLLSqr.h"

#include "CheckedMath.h"
#include "EngineFault.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vostra::engine {

using namespace checked;

std::int32_t CNLLSqr::errorNumber(Outcome outcome) {
    switch (outcome) {
    case Outcome::SetupOrLimitFailure:
        return kSetupOrLimitError;
    case Outcome::IterationFailure:
        return kIterationError;
    default:
        return 0;
    }
}

CNLLSqr::Outcome CNLLSqr::NonLinearLeastSquares(const std::vector<double>& arrx,
                                                const std::vector<double>& arry, double dblconvergval,
                                                double guess_c, double guess_lambda) {
    // 1. Copy the data and the settings.
    m_x = arrx;
    m_y = arry;
    m_parameterCount = 2;
    m_fittedCount = 2;
    m_tolerance = dblconvergval;
    m_iterations = 0;

    // 2. The point count comes from x alone.
    m_n = static_cast<std::int32_t>(arrx.size()) - 1;

    // 3. One sigma for every point: the sample standard deviation of y, formed in one pass.
    double sigma = 0.0;
    try {
        double s1 = 0.0;
        double s2 = 0.0;
        for (std::int32_t i = 1; i <= m_n; ++i) {
            if (i >= static_cast<std::int32_t>(m_y.size())) return Outcome::QuietFailure; // y too short
            s1 = add(s1, m_y[i]);
            s2 = add(s2, mul(m_y[i], m_y[i]));
        }
        const double square = mul(s1, s1);
        // With no point S1^2/n is 0/0, with one point (S2 - S1^2) / 0 is 0/0: too few points to fit.
        if (m_n == 0) return Outcome::SetupOrLimitFailure;
        const double numerator = sub(s2, div(square, m_n));
        const double denominator = m_n - 1;
        if (denominator == 0.0 && numerator == 0.0) return Outcome::SetupOrLimitFailure;
        const double variance = div(numerator, denominator);
        if (variance < 0.0) return Outcome::QuietFailure; // the square root fails
        sigma = std::sqrt(variance);
    } catch (const EngineFault&) {
        return Outcome::QuietFailure;
    }
    const double sigmaSquared = sigma * sigma;
    m_weight = 1.0 / sigmaSquared;
    m_weightUsable = std::isfinite(sigmaSquared) && std::isfinite(m_weight);
    // The checked evaluation, the only one that needs them, takes every point's sigma.
    if (m_weightUsable)
        m_sigma.clear();
    else
        m_sigma.assign(static_cast<std::size_t>(m_n < 0 ? 0 : m_n + 1), sigma);
    m_width = lanes::activeWidth();
    m_padded = 0;
    if (m_weightUsable && m_width != lanes::Width::One && m_n > 0) {
        const auto width = static_cast<std::size_t>(m_width);
        const auto n = static_cast<std::size_t>(m_n);
        const auto padded = [width](std::size_t count) { return (count + width - 1) / width * width; };
        m_padded = padded(n);
        // The distinct values of x, by their bits (the same argument gives the same exponential), in
        // the order they first come; a long list of points is taken as it stands.
        m_laneIndex.assign(m_padded, 0);
        std::vector<double> distinct;
        distinct.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double xi = m_x[i + 1];
            std::size_t at = distinct.size();
            if (n <= kDistinctSearchLimit) {
                for (std::size_t j = 0; j < distinct.size(); ++j)
                    if (std::bit_cast<std::uint64_t>(distinct[j]) == std::bit_cast<std::uint64_t>(xi)) {
                        at = j;
                        break;
                    }
            }
            if (at == distinct.size()) distinct.push_back(xi);
            m_laneIndex[i] = static_cast<std::int32_t>(at);
        }
        const std::size_t distinctPadded = padded(distinct.size());
        m_lanes.assign(2 * m_padded + distinctPadded + 2 * (distinctPadded + 6 * m_padded), 0.0);
        std::copy(m_x.begin() + 1, m_x.begin() + 1 + m_n, m_lanes.begin());
        std::copy(m_y.begin() + 1, m_y.begin() + 1 + m_n, m_lanes.begin() + m_padded);
        std::copy(distinct.begin(), distinct.end(), m_lanes.begin() + 2 * m_padded);
        m_points = {m_lanes.data(),     m_lanes.data() + m_padded,
                    m_padded,           m_lanes.data() + 2 * m_padded,
                    m_laneIndex.data(), distinctPadded};
        m_scratch = m_lanes.data() + 2 * m_padded + distinctPadded;
    }

    // 4. Start values; a negative damping value marks a fit not yet initialised.
    m_start = {0.0, guess_c, guess_lambda};
    m_damping = -1.0;
    m_current = m_start;
    m_haveCurrentSystem = false;
    m_lastAccepted = false;
    m_haveAhead = false;

    try {
        // 5. Initialisation and the first iteration; its status is not consulted.
        MarquardtStep();
        m_iterations = 1;
        // With sigma 0 no iteration can complete: each one is abandoned at the first point's weight
        // 1/sigma^2 without changing anything, exactly as the first was, up to the iteration limit. The
        // fit ends here with that outcome instead of going through the 32,767 iterations (a first
        // evaluation that overflows has raised above).
        if (mul(sigma, sigma) == 0.0) {
            m_iterations = kIterationLimit;
            return Outcome::SetupOrLimitFailure;
        }
        // 6. Iterate until an accepted step stops the fit.
        for (;;) {
            MarquardtStep();
            if (m_stop) break;
            if (m_iterations == kIterationLimit) return Outcome::SetupOrLimitFailure;
            ++m_iterations;
        }
    } catch (const EngineFault&) {
        return Outcome::IterationFailure;
    }

    // 7. The results.
    m_cNaught = m_current[1];
    m_lamda = m_current[2];
    return Outcome::Converged;
}

void CNLLSqr::MarquardtStep() {
    m_stop = false;
    if (m_damping < 0.0) {
        m_damping = 0.001;
        if (!EvaluateChiSquare(m_current, m_system, m_chiSquare)) return;
        m_haveCurrentSystem = true;
        m_previousChiSquare = m_chiSquare;
        m_trial = m_current;
    }

    // The system at the current parameters (evaluated here only when no earlier step left it).
    if (!m_haveCurrentSystem) {
        if (!EvaluateChiSquare(m_current, m_system, m_chiSquare)) return;
        m_haveCurrentSystem = true;
    }
    System trialSystem;
    bool aheadMade = false;
    if (m_haveAhead) {
        // Made and evaluated by the iteration before, which was rejected.
        m_haveAhead = false;
        m_trial = m_aheadTrial;
        trialSystem = m_aheadSystem;
        m_chiSquare = m_aheadChiSquare;
    } else {
        m_trial = trialFor(m_damping);
        Vector ahead{};
        bool tryAhead = m_padded > 0 && m_lastAccepted;
        if (tryAhead) {
            try {
                ahead = trialFor(mul(m_damping, 10.0));
            } catch (const EngineFault&) {
                tryAhead = false;
            }
        }
        if (!EvaluateChiSquare(m_trial, trialSystem, m_chiSquare, tryAhead ? &ahead : nullptr, aheadMade))
            return;
        if (aheadMade) m_aheadTrial = ahead;
    }

    if (m_chiSquare < m_previousChiSquare) {
        if (sub(m_previousChiSquare, m_chiSquare) < m_tolerance) m_stop = true;
        m_damping = mul(m_damping, 0.1);
        m_previousChiSquare = m_chiSquare;
        m_current = m_trial;
        m_system = trialSystem;
        m_lastAccepted = true;
    } else {
        m_damping = mul(m_damping, 10.0);
        m_chiSquare = m_previousChiSquare;
        m_lastAccepted = false;
        m_haveAhead = aheadMade;
    }
}

CNLLSqr::Vector CNLLSqr::trialFor(double damping) const {
    const double factor = add(1.0, damping);
    const double damped11 = mul(m_system.alpha11, factor);
    const double damped22 = mul(m_system.alpha22, factor);
    const Vector delta = GaussJordan(m_system, damped11, damped22);
    Vector trial = m_trial;
    for (int j = 1; j <= m_parameterCount; ++j)
        trial[j] = add(m_current[j], delta[j]);
    return trial;
}

namespace {

// The six sums of the lanes' terms (see lanes::chiSquareTerms) of one parameter vector, or of two
// side by side, each in the order of the points as the evaluation one point at a time adds them. The
// sums stay in registers; false when one of them is not a finite number (the evaluation's overflow).
struct Sums {
    double alpha11 = 0.0, beta1 = 0.0, alpha21 = 0.0, alpha22 = 0.0, beta2 = 0.0, chi = 0.0;
    bool finite() const {
        return std::isfinite(alpha11) && std::isfinite(alpha21) && std::isfinite(alpha22) &&
               std::isfinite(beta1) && std::isfinite(beta2) && std::isfinite(chi);
    }
};

inline Sums sumTerms(const double* t, std::size_t padded, std::size_t n) {
    double alpha11 = 0.0, beta1 = 0.0, alpha21 = 0.0, alpha22 = 0.0, beta2 = 0.0, chi = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        alpha11 += t[i];
        beta1 += t[padded + i];
        alpha21 += t[2 * padded + i];
        alpha22 += t[3 * padded + i];
        beta2 += t[4 * padded + i];
        chi += t[5 * padded + i];
    }
    return {alpha11, beta1, alpha21, alpha22, beta2, chi};
}

inline void sumTerms(const double* t, std::size_t padded, std::size_t n, Sums& first, Sums& second) {
    double a11 = 0.0, b1 = 0.0, a21 = 0.0, a22 = 0.0, b2 = 0.0, chi = 0.0;
    double c11 = 0.0, d1 = 0.0, c21 = 0.0, c22 = 0.0, d2 = 0.0, psi = 0.0;
    const double* u = t + 6 * padded;
    for (std::size_t i = 0; i < n; ++i) {
        a11 += t[i];
        c11 += u[i];
        b1 += t[padded + i];
        d1 += u[padded + i];
        a21 += t[2 * padded + i];
        c21 += u[2 * padded + i];
        a22 += t[3 * padded + i];
        c22 += u[3 * padded + i];
        b2 += t[4 * padded + i];
        d2 += u[4 * padded + i];
        chi += t[5 * padded + i];
        psi += u[5 * padded + i];
    }
    first = {a11, b1, a21, a22, b2, chi};
    second = {c11, d1, c21, c22, d2, psi};
}

// Gauss-Jordan elimination at the pivot (P, P), then at the other diagonal element: the pivot's row
// divided by the pivot, the pivot's column cleared in the other row. The pivot is judged in single
// precision: zero there is a singular system (stop quietly, false), beyond its range an overflow.
template <int P> inline bool eliminateAt(double (&a)[2][2], double (&b)[2]) {
    constexpr int Q = 1 - P;
    const double pivot = a[P][P];
    if (toSingle(pivot) == 0.0f) return false;
    const double inverse = div(1.0, pivot);
    a[P][P] = 1.0;
    a[P][0] = mul(a[P][0], inverse);
    a[P][1] = mul(a[P][1], inverse);
    b[P] = mul(b[P], inverse);
    const double factor = a[Q][P];
    a[Q][P] = 0.0;
    a[Q][0] = sub(a[Q][0], mul(a[P][0], factor));
    a[Q][1] = sub(a[Q][1], mul(a[P][1], factor));
    b[Q] = sub(b[Q], mul(b[P], factor));
    return true;
}

template <int P> inline void eliminateFrom(double (&a)[2][2], double (&b)[2]) {
    if (eliminateAt<P>(a, b)) eliminateAt<1 - P>(a, b);
}

} // namespace

// The evaluation runs 300-odd times per fit over every point, and makes most of a season's work. It
// does the arithmetic of the checked evaluation below, operation for operation and in the same order,
// so the sums come out with the same bits; only the checks are gathered. A value that stops being a
// finite number anywhere in a term leaves one of the six sums infinite or NaN (the weight is a
// positive finite number, and infinity times zero is NaN), so testing the sums at the end finds every
// overflow the checked form raises - except in the exponential's argument, whose infinity exp turns
// into 0 or infinity, so that is tested on its own.
bool CNLLSqr::EvaluateChiSquare(const Vector& parameters, System& system, double& chiSquare) const {
    if (!m_weightUsable) return EvaluateChiSquareChecked(parameters, system, chiSquare);
    const double c = parameters[1];
    const double rate = parameters[2];
    if (m_padded > 0) {
        bool usable = false;
        lanes::chiSquareTerms(m_width, m_points, m_weight, 1, &c, &rate, m_scratch, &usable);
        if (usable) {
            // Every argument was a finite number here (the lanes set apart the others).
            const Sums sums =
                sumTerms(lanes::termsOf(m_points, m_scratch, 1, 0), m_padded, static_cast<std::size_t>(m_n));
            if (!sums.finite()) throwOverflow();
            system = {sums.alpha11, sums.alpha21, sums.alpha22, sums.beta1, sums.beta2};
            chiSquare = sums.chi;
            return true;
        }
    }
    const double weight = m_weight;
    const double* x = m_x.data();
    const double* y = m_y.data();
    double alpha11 = 0.0, alpha21 = 0.0, alpha22 = 0.0;
    double beta1 = 0.0, beta2 = 0.0;
    double chi = 0.0;
    bool argumentsFinite = true;
    for (std::int32_t i = 1; i <= m_n; ++i) {
        const double xi = x[i];
        const double argument = -rate * xi;
        argumentsFinite &= std::fabs(argument) <= std::numeric_limits<double>::max();
        const double decay = strictExp(argument);
        const double slopeC = 1.0 - decay;
        const double model = c * slopeC;
        const double slopeRate = (c * xi) * decay;
        const double residual = y[i] - model;
        alpha11 += (slopeC * weight) * slopeC;
        beta1 += (residual * slopeC) * weight;
        alpha21 += (slopeRate * weight) * slopeC;
        alpha22 += (slopeRate * weight) * slopeRate;
        beta2 += (residual * slopeRate) * weight;
        chi += (residual * residual) * weight;
    }
    if (!argumentsFinite || !std::isfinite(alpha11) || !std::isfinite(alpha21) || !std::isfinite(alpha22) ||
        !std::isfinite(beta1) || !std::isfinite(beta2) || !std::isfinite(chi))
        throwOverflow();
    system = {alpha11, alpha21, alpha22, beta1, beta2};
    chiSquare = chi;
    return true;
}

bool CNLLSqr::EvaluateChiSquare(const Vector& parameters, System& system, double& chiSquare,
                                const Vector* ahead, bool& aheadMade) {
    aheadMade = false;
    if (!ahead || m_padded == 0 || !m_weightUsable) return EvaluateChiSquare(parameters, system, chiSquare);
    const double c[2] = {parameters[1], (*ahead)[1]};
    const double rate[2] = {parameters[2], (*ahead)[2]};
    bool usable[2] = {false, false};
    lanes::chiSquareTerms(m_width, m_points, m_weight, 2, c, rate, m_scratch, usable);
    if (!usable[0]) return EvaluateChiSquare(parameters, system, chiSquare); // the scalar code decides
    Sums sums, aheadSums;
    sumTerms(lanes::termsOf(m_points, m_scratch, 2, 0), m_padded, static_cast<std::size_t>(m_n), sums,
             aheadSums);
    if (!sums.finite()) throwOverflow();
    system = {sums.alpha11, sums.alpha21, sums.alpha22, sums.beta1, sums.beta2};
    chiSquare = sums.chi;
    if (usable[1] && aheadSums.finite()) {
        m_aheadSystem = {aheadSums.alpha11, aheadSums.alpha21, aheadSums.alpha22, aheadSums.beta1,
                         aheadSums.beta2};
        m_aheadChiSquare = aheadSums.chi;
        aheadMade = true;
    }
    return true;
}

bool CNLLSqr::EvaluateChiSquareChecked(const Vector& parameters, System& system, double& chiSquare) const {
    const double c = parameters[1];
    const double rate = parameters[2];
    chiSquare = 0.0;
    Matrix alpha{};
    Vector beta{};
    system = {};
    for (std::int32_t i = 1; i <= m_n; ++i) {
        const double xi = m_x[i];
        const double decay = checked::exp(mul(-rate, xi));
        const double model = mul(c, sub(1.0, decay));
        const std::array<double, 3> derivative = {0.0, sub(1.0, decay), mul(mul(c, xi), decay)};
        const double variance = mul(m_sigma[i], m_sigma[i]);
        if (variance == 0.0) return false; // 1/sigma^2 divides by zero: the iteration is abandoned
        const double weight = div(1.0, variance);
        const double residual = sub(m_y[i], model);
        for (int j = 1; j <= 2; ++j) {
            for (int k = 1; k <= j; ++k)
                alpha[j][k] = add(alpha[j][k], mul(mul(derivative[j], weight), derivative[k]));
            beta[j] = add(beta[j], mul(mul(residual, derivative[j]), weight));
        }
        chiSquare = add(chiSquare, mul(mul(residual, residual), weight));
    }
    system = {alpha[1][1], alpha[2][1], alpha[2][2], beta[1], beta[2]};
    return true;
}

// The elimination of a general n x n solver with full pivoting, written out for n = 2 with the same
// operations and checks in the same order: the first pivot is the element of largest magnitude (in
// the order a11, a12, a21, a22, a later one winning a tie), its row swapped onto its column's; the
// second is the remaining diagonal element. Every element is a finite number here (the evaluation
// and the damping are checked), so the first search always finds a pivot.
CNLLSqr::Vector CNLLSqr::GaussJordan(const System& system, double damped11, double damped22) {
    double a[2][2] = {{damped11, system.alpha21}, {system.alpha21, damped22}};
    double b[2] = {system.beta1, system.beta2};
    int row = 0;
    int column = 0;
    double largest = std::fabs(a[0][0]);
    if (std::fabs(a[0][1]) >= largest) {
        largest = std::fabs(a[0][1]);
        column = 1;
    }
    if (std::fabs(a[1][0]) >= largest) {
        largest = std::fabs(a[1][0]);
        row = 1;
        column = 0;
    }
    if (std::fabs(a[1][1]) >= largest) {
        row = 1;
        column = 1;
    }
    if (row != column) {
        std::swap(a[0][0], a[1][0]);
        std::swap(a[0][1], a[1][1]);
        std::swap(b[0], b[1]);
    }
    if (column == 0)
        eliminateFrom<0>(a, b);
    else
        eliminateFrom<1>(a, b);
    return Vector{0.0, b[0], b[1]};
}

} // namespace vostra::engine
