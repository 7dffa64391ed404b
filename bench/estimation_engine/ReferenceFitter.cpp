/*
 * Fits y = c(1 − e^(−λx)) by damped least squares, routing every arithmetic step through the
 * checked helpers and turning any EngineFault into an outcome code. fit derives one common sigma
 * from the sample variance of y. It then calls step repeatedly: evaluate builds the weighted
 * normal matrix, gradient and chi-square, gaussJordan solves the damped system, and a trial point
 * is kept only if chi-square falls. Arrays are used from index 1, and element 0 of the inputs is
 * never read. A new Fitter is made for each fit, so no state carries from one fit to the next.
 */
#include "ReferenceFitter.h"

#include "CheckedMath.h"
#include "EngineFault.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace vostra::engine::reference {

namespace {

using checked::add;
using checked::div;
using checked::finite;
using checked::mul;
using checked::sub;
using checked::toSingle;
using Outcome = CNLLSqr::Outcome;
using Vector = std::array<double, 3>;
using Matrix = std::array<std::array<double, 3>, 3>;

// Computes e^x without the library: it reduces x to r = x − k·ln2, with ln2 split into a high part
// and a low part to keep precision, approximates e^r with a polynomial, and scales the result by
// 2^k. NaN is returned unchanged, +inf stays +inf, −inf gives 0, and values past the two
// thresholds give inf or 0.
double strictExp(double x) {
    constexpr double kOverflowThreshold = 7.09782712893383973096e+02;
    constexpr double kUnderflowThreshold = -7.45133219101941108420e+02;
    constexpr double kLn2High = 6.93147180369123816490e-01;
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    constexpr double kInverseLn2 = 1.44269504088896338700e+00;
    constexpr double P1 = 1.66666666666666019037e-01;
    constexpr double P2 = -2.77777777770155933842e-03;
    constexpr double P3 = 6.61375632143793436117e-05;
    constexpr double P4 = -1.65339022054652515390e-06;
    constexpr double P5 = 4.13813679705723846039e-08;

    // The upper 32 bits hold the sign, the exponent and the top of the mantissa, so once the sign
    // is masked off, comparing this word orders magnitudes.
    const auto highWord = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
    const bool negative = (highWord >> 31) != 0;
    const std::uint32_t magnitude = highWord & 0x7fffffffu;

    if (magnitude >= 0x40862E42u) {
        if (std::isnan(x)) return x;
        if (std::isinf(x)) return negative ? 0.0 : x;
        if (x > kOverflowThreshold) return std::numeric_limits<double>::infinity();
        if (x < kUnderflowThreshold) return 0.0;
    }

    double high = 0.0;
    double low = 0.0;
    int k = 0;
    if (magnitude > 0x3fd62e42u) {
        if (magnitude < 0x3FF0A2B2u) {
            high = negative ? x + kLn2High : x - kLn2High;
            low = negative ? -kLn2Low : kLn2Low;
            k = negative ? -1 : 1;
        } else {
            // Rounds x/ln2 to the nearest integer by adding ±0.5 before truncating toward zero.
            // For example, x = 3 gives 4.328 + 0.5, so k = 4 and r = 3 − 2.7726 = 0.2274.
            k = static_cast<int>(kInverseLn2 * x + (negative ? -0.5 : 0.5));
            const double t = k;
            high = x - t * kLn2High;
            low = t * kLn2Low;
        }
        // From here x holds the reduced argument.
        x = high - low;
    } else if (magnitude < 0x3e300000u) {
        return 1.0 + x;
    }

    const double t = x * x;
    const double c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    // With k = 0 there is no high/low split to fold back in.
    if (k == 0) return 1.0 - ((x * c) / (c - 2.0) - x);
    const double y = 1.0 - ((low - (x * c) / (2.0 - c)) - high);
    return std::ldexp(y, k);
}

double checkedExp(double x) {
    // Both the argument and the result pass through checked::finite, like every other operation in
    // the fit.
    return finite(strictExp(finite(x)));
}

class Fitter {
public:
    // Fields of the result other than the outcome come from members; c and lambda are written only
    // on convergence and otherwise keep their initial 0.
    FitResult run(const std::vector<double>& arrx, const std::vector<double>& arry, double tolerance,
                  double guessC, double guessLambda) {
        FitResult result;
        result.outcome = fit(arrx, arry, tolerance, guessC, guessLambda);
        result.iterations = m_iterations;
        result.c = m_cNaught;
        result.lambda = m_lamda;
        return result;
    }

private:
    Outcome fit(const std::vector<double>& arrx, const std::vector<double>& arry, double tolerance,
                double guessC, double guessLambda) {
        m_x = arrx;
        m_y = arry;
        m_tolerance = tolerance;
        m_iterations = 0;
        // The points used are 1..m_n, one fewer than the size of x.
        m_n = static_cast<std::int32_t>(arrx.size()) - 1;
        double sigma = 0.0;
        try {
            double s1 = 0.0;
            double s2 = 0.0;
            for (std::int32_t i = 1; i <= m_n; ++i) {
                // A y shorter than x gives QuietFailure before any arithmetic is done.
                if (i >= static_cast<std::int32_t>(m_y.size())) return Outcome::QuietFailure;
                s1 = add(s1, m_y[i]);
                s2 = add(s2, mul(m_y[i], m_y[i]));
            }
            const double square = mul(s1, s1);
            if (m_n == 0) return Outcome::SetupOrLimitFailure;
            // The sample variance is (Σy² − (Σy)²/n)/(n − 1). For example, y = 1, 2, 3 gives (14 −
            // 12)/2 = 1, so sigma = 1.
            const double numerator = sub(s2, div(square, m_n));
            const double denominator = m_n - 1;
            // A single point makes both parts 0; a zero denominator with a nonzero numerator is
            // left to the checked division.
            if (denominator == 0.0 && numerator == 0.0) return Outcome::SetupOrLimitFailure;
            const double variance = div(numerator, denominator);
            if (variance < 0.0) return Outcome::QuietFailure;
            sigma = std::sqrt(variance);
        } catch (const EngineFault&) {
            return Outcome::QuietFailure;
        }
        // Every point gets the same sigma, so all weights are equal.
        m_sigma.assign(static_cast<std::size_t>(m_n < 0 ? 0 : m_n + 1), sigma);
        // A negative damping tells step to make the initial evaluation first.
        m_damping = -1.0;
        // Index 0 is unused: c is at 1 and the rate is at 2.
        m_current = {0.0, guessC, guessLambda};
        m_haveCurrentSystem = false;
        try {
            step();
            m_iterations = 1;
            // Zero sigma means all y values are equal, so no weight can be formed; the outcome is
            // reported as a limit failure with the count set to the limit.
            if (mul(sigma, sigma) == 0.0) {
                m_iterations = CNLLSqr::kIterationLimit;
                return Outcome::SetupOrLimitFailure;
            }
            for (;;) {
                step();
                if (m_stop) break;
                // The limit is tested before the increment, so the count never passes
                // kIterationLimit.
                if (m_iterations == CNLLSqr::kIterationLimit) return Outcome::SetupOrLimitFailure;
                ++m_iterations;
            }
        } catch (const EngineFault&) {
            return Outcome::IterationFailure;
        }
        m_cNaught = m_current[1];
        m_lamda = m_current[2];
        return Outcome::Converged;
    }

    // One damped iteration. The diagonal of alpha is scaled by (1 + damping), the system is solved
    // for the change, and the trial point is evaluated. A fall in chi-square keeps the trial,
    // divides damping by 10 and sets m_stop when the fall is below tolerance; otherwise damping is
    // multiplied by 10 and the current point stays.
    void step() {
        m_stop = false;
        if (m_damping < 0.0) {
            m_damping = 0.001;
            if (!evaluate(m_current, m_alpha, m_beta, m_chiSquare)) return;
            m_haveCurrentSystem = true;
            m_previousChiSquare = m_chiSquare;
            m_trial = m_current;
        }
        // After a rejected trial the system for the current point is still held, so it is not
        // rebuilt.
        if (!m_haveCurrentSystem) {
            if (!evaluate(m_current, m_alpha, m_beta, m_chiSquare)) return;
            m_haveCurrentSystem = true;
        }
        Matrix damped = m_alpha;
        const double factor = add(1.0, m_damping);
        for (int j = 1; j <= 2; ++j)
            damped[j][j] = mul(m_alpha[j][j], factor);
        Vector delta = m_beta;
        gaussJordan(damped, delta);
        for (int j = 1; j <= 2; ++j)
            m_trial[j] = add(m_current[j], delta[j]);
        Matrix trialAlpha{};
        Vector trialBeta{};
        if (!evaluate(m_trial, trialAlpha, trialBeta, m_chiSquare)) return;
        if (m_chiSquare < m_previousChiSquare) {
            if (sub(m_previousChiSquare, m_chiSquare) < m_tolerance) m_stop = true;
            m_damping = mul(m_damping, 0.1);
            m_previousChiSquare = m_chiSquare;
            m_current = m_trial;
            m_alpha = trialAlpha;
            m_beta = trialBeta;
        } else {
            m_damping = mul(m_damping, 10.0);
            // Puts back the chi-square of the kept point, overwriting the one the rejected trial
            // produced.
            m_chiSquare = m_previousChiSquare;
        }
    }

    // The model is c(1 − e^(−rate·x)), with partial derivatives 1 − e^(−rate·x) in c and
    // c·x·e^(−rate·x) in the rate. Only the lower triangle of alpha is summed, and it is mirrored
    // at the end. A zero variance at any point returns false, leaving the sums partly built.
    bool evaluate(const Vector& parameters, Matrix& alpha, Vector& beta, double& chiSquare) const {
        const double c = parameters[1];
        const double rate = parameters[2];
        chiSquare = 0.0;
        alpha = {};
        beta = {};
        for (std::int32_t i = 1; i <= m_n; ++i) {
            const double xi = m_x[i];
            const double decay = checkedExp(mul(-rate, xi));
            const double model = mul(c, sub(1.0, decay));
            const std::array<double, 3> derivative = {0.0, sub(1.0, decay), mul(mul(c, xi), decay)};
            const double variance = mul(m_sigma[i], m_sigma[i]);
            if (variance == 0.0) return false;
            const double weight = div(1.0, variance);
            const double residual = sub(m_y[i], model);
            for (int j = 1; j <= 2; ++j) {
                for (int k = 1; k <= j; ++k)
                    alpha[j][k] = add(alpha[j][k], mul(mul(derivative[j], weight), derivative[k]));
                beta[j] = add(beta[j], mul(mul(residual, derivative[j]), weight));
            }
            chiSquare = add(chiSquare, mul(mul(residual, residual), weight));
        }
        alpha[1][2] = alpha[2][1];
        return true;
    }

    // Solves the 2×2 system in place with full pivoting, leaving the solution in b; early returns
    // leave a and b partly reduced.
    static void gaussJordan(Matrix& a, Vector& b) {
        std::array<int, 3> pivoted = {0, 0, 0};
        int row = 0;
        int column = 0;
        for (int i = 1; i <= 2; ++i) {
            double largest = 0.0;
            for (int j = 1; j <= 2; ++j) {
                if (pivoted[j] == 1) continue;
                for (int k = 1; k <= 2; ++k) {
                    if (pivoted[k] == 0) {
                        if (std::fabs(a[j][k]) >= largest) {
                            largest = std::fabs(a[j][k]);
                            row = j;
                            column = k;
                        }
                    } else if (pivoted[k] > 1) {
                        return;
                    }
                }
            }
            if (column == 0) return;
            ++pivoted[column];
            if (row != column) {
                std::swap(a[row], a[column]);
                std::swap(b[row], b[column]);
            }
            const double pivot = a[column][column];
            // A pivot that rounds to zero in single precision ends the elimination.
            if (toSingle(pivot) == 0.0f) return;
            const double inverse = div(1.0, pivot);
            a[column][column] = 1.0;
            for (int l = 1; l <= 2; ++l)
                a[column][l] = mul(a[column][l], inverse);
            b[column] = mul(b[column], inverse);
            for (int other = 1; other <= 2; ++other) {
                if (other == column) continue;
                const double factor = a[other][column];
                a[other][column] = 0.0;
                for (int l = 1; l <= 2; ++l)
                    a[other][l] = sub(a[other][l], mul(a[column][l], factor));
                b[other] = sub(b[other], mul(b[column], factor));
            }
        }
    }

    std::vector<double> m_x;
    std::vector<double> m_y;
    std::int32_t m_n = 0;
    std::vector<double> m_sigma;
    Vector m_current{};
    Vector m_trial{};
    // Negative until the first step; after that it is 0.001, scaled by 10 or 0.1.
    double m_damping = 0.0;
    double m_chiSquare = 0.0;
    double m_previousChiSquare = 0.0;
    double m_tolerance = 0.0;
    bool m_stop = false;
    std::int32_t m_iterations = 0;
    Matrix m_alpha{};
    Vector m_beta{};
    bool m_haveCurrentSystem = false;
    // m_cNaught and m_lamda are written only when a fit converges.
    double m_cNaught = 0.0;
    double m_lamda = 0.0;
};

} // namespace

FitResult fit(const std::vector<double>& x, const std::vector<double>& y, double tolerance, double guessC,
              double guessLambda) {
    Fitter fitter;
    return fitter.run(x, y, tolerance, guessC, guessLambda);
}

// Unlike the fit's own use, this returns the value without any check.
double exp(double x) {
    return strictExp(x);
}

} // namespace vostra::engine::reference
