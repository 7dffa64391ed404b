#pragma once

#include "CNLLSqr.h"

#include <cstdint>
#include <vector>

// The curve fit written the plain way, as the engine made it before its evaluation loop was tuned:
// every operation checked on its own, the weight formed for every point, the exponential called out
// of line and scaled by ldexp. The engine's fitter must give the same bits (parameters, iterations,
// outcome) on every fit; the benchmark and the tests compare the two.
namespace vostra::engine::reference {

struct FitResult {
    CNLLSqr::Outcome outcome = CNLLSqr::Outcome::QuietFailure;
    double c = 0.0;
    double lambda = 0.0;
    std::int32_t iterations = 0;
};

// One fit by a new fitter (c and lambda stay 0 unless it ends normally).
FitResult fit(const std::vector<double>& x, const std::vector<double>& y, double tolerance, double guessC,
              double guessLambda);

// The exponential as the reference computes it.
double exp(double x);

} // namespace vostra::engine::reference
