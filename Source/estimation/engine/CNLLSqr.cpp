#include "CNLLSqr.h"

#include "CheckedMath.h"
#include "EngineFault.h"

#include <algorithm>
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
    m_sigma.assign(static_cast<std::size_t>(m_n < 0 ? 0 : m_n + 1), sigma);
    const double sigmaSquared = sigma * sigma;
    m_weight = 1.0 / sigmaSquared;
    m_weightUsable = std::isfinite(sigmaSquared) && std::isfinite(m_weight);
    m_width = lanes::activeWidth();
    m_padded = 0;
    if (m_weightUsable && m_width != lanes::Width::One && m_n > 0) {
        const auto width = static_cast<std::size_t>(m_width);
        const auto n = static_cast<std::size_t>(m_n);
        m_padded = (n + width - 1) / width * width;
        m_lanes.assign(8 * m_padded, 0.0);
        std::copy(m_x.begin() + 1, m_x.begin() + 1 + m_n, m_lanes.begin());
        std::copy(m_y.begin() + 1, m_y.begin() + 1 + m_n, m_lanes.begin() + m_padded);
    }

    // 4. Start values; a negative damping value marks a fit not yet initialised.
    m_start = {0.0, guess_c, guess_lambda};
    m_damping = -1.0;
    m_current = m_start;
    m_haveCurrentSystem = false;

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
        if (!EvaluateChiSquare(m_current, m_alpha, m_beta, m_chiSquare)) return;
        m_haveCurrentSystem = true;
        m_previousChiSquare = m_chiSquare;
        m_trial = m_current;
    }

    // The system at the current parameters (evaluated here only when no earlier step left it).
    if (!m_haveCurrentSystem) {
        if (!EvaluateChiSquare(m_current, m_alpha, m_beta, m_chiSquare)) return;
        m_haveCurrentSystem = true;
    }
    Matrix damped = m_alpha;
    const double factor = add(1.0, m_damping);
    for (int j = 1; j <= m_fittedCount; ++j)
        damped[j][j] = mul(m_alpha[j][j], factor);
    Vector delta = m_beta;
    GaussJordan(damped, delta);

    for (int j = 1; j <= m_parameterCount; ++j)
        m_trial[j] = add(m_current[j], delta[j]);
    Matrix trialAlpha{};
    Vector trialBeta{};
    if (!EvaluateChiSquare(m_trial, trialAlpha, trialBeta, m_chiSquare)) return;

    if (m_chiSquare < m_previousChiSquare) {
        if (sub(m_previousChiSquare, m_chiSquare) < m_tolerance) m_stop = true;
        m_damping = mul(m_damping, 0.1);
        m_previousChiSquare = m_chiSquare;
        m_current = m_trial;
        m_alpha = trialAlpha;
        m_beta = trialBeta;
    } else {
        m_damping = mul(m_damping, 10.0);
        m_chiSquare = m_previousChiSquare;
    }
}

// The evaluation runs 300-odd times per fit over every point, and makes most of a season's work. It
// does the arithmetic of the checked evaluation below, operation for operation and in the same order,
// so the sums come out with the same bits; only the checks are gathered. A value that stops being a
// finite number anywhere in a term leaves one of the six sums infinite or NaN (the weight is a
// positive finite number, and infinity times zero is NaN), so testing the sums at the end finds every
// overflow the checked form raises - except in the exponential's argument, whose infinity exp turns
// into 0 or infinity, so that is tested on its own.
bool CNLLSqr::EvaluateChiSquare(const Vector& parameters, Matrix& alpha, Vector& beta,
                                double& chiSquare) const {
    if (!m_weightUsable) return EvaluateChiSquareChecked(parameters, alpha, beta, chiSquare);
    const double c = parameters[1];
    const double rate = parameters[2];
    const double weight = m_weight;
    const double* x = m_x.data();
    const double* y = m_y.data();
    double alpha11 = 0.0, alpha21 = 0.0, alpha22 = 0.0;
    double beta1 = 0.0, beta2 = 0.0;
    double chi = 0.0;
    bool argumentsFinite = true;
    double* const terms = m_padded > 0 ? m_lanes.data() + 2 * m_padded : nullptr;
    if (terms && lanes::chiSquareTerms(m_width, m_lanes.data(), m_lanes.data() + m_padded, m_padded, c, rate,
                                       weight, terms)) {
        // Every argument was a finite number here (the lanes set apart the others).
        const std::size_t n = static_cast<std::size_t>(m_n);
        const double* const t11 = terms;
        const double* const t1 = terms + m_padded;
        const double* const t21 = terms + 2 * m_padded;
        const double* const t22 = terms + 3 * m_padded;
        const double* const t2 = terms + 4 * m_padded;
        const double* const tChi = terms + 5 * m_padded;
        for (std::size_t i = 0; i < n; ++i) {
            alpha11 += t11[i];
            beta1 += t1[i];
            alpha21 += t21[i];
            alpha22 += t22[i];
            beta2 += t2[i];
            chi += tChi[i];
        }
    } else {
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
    }
    if (!argumentsFinite || !std::isfinite(alpha11) || !std::isfinite(alpha21) || !std::isfinite(alpha22) ||
        !std::isfinite(beta1) || !std::isfinite(beta2) || !std::isfinite(chi))
        throwOverflow();
    alpha = {};
    alpha[1][1] = alpha11;
    alpha[2][1] = alpha21;
    alpha[2][2] = alpha22;
    alpha[1][2] = alpha21;
    beta = {0.0, beta1, beta2};
    chiSquare = chi;
    return true;
}

bool CNLLSqr::EvaluateChiSquareChecked(const Vector& parameters, Matrix& alpha, Vector& beta,
                                       double& chiSquare) const {
    const double c = parameters[1];
    const double rate = parameters[2];
    chiSquare = 0.0;
    alpha = {};
    beta = {};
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
    alpha[1][2] = alpha[2][1];
    return true;
}

void CNLLSqr::GaussJordan(Matrix& a, Vector& b) {
    std::array<int, 3> pivoted = {0, 0, 0};
    int row = 0;
    int column = 0;
    for (int i = 1; i <= 2; ++i) {
        double largest = 0.0;
        for (int j = 1; j <= 2; ++j) {
            if (pivoted[j] == 1) continue;
            for (int k = 1; k <= 2; ++k) {
                if (pivoted[k] == 0) {
                    // A later element wins a tie.
                    if (std::fabs(a[j][k]) >= largest) {
                        largest = std::fabs(a[j][k]);
                        row = j;
                        column = k;
                    }
                } else if (pivoted[k] > 1) {
                    return; // a column pivoted twice: singular, keep the right-hand side as it is
                }
            }
        }
        if (column == 0) return; // nothing left to pivot on
        ++pivoted[column];
        if (row != column) {
            std::swap(a[row], a[column]);
            std::swap(b[row], b[column]);
        }
        // The pivot is judged in single precision: zero there is a singular system (stop quietly),
        // beyond its range an overflow.
        const double pivot = a[column][column];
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

} // namespace vostra::engine
