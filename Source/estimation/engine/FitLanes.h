#pragma once

#include <cstddef>

// The curve fit's per-point arithmetic done on several points at once with the processor's vector
// instructions, giving the bits of the one-point-at-a-time code: IEEE addition, subtraction,
// multiplication and division round each lane exactly as the scalar operation does, so a lane-wise copy
// of strictExp whose branches became selections gives the same result in every lane. The arguments
// strictExp treats apart (|x| >= 709.78, NaN and the infinities, results that ldexp scales into or near
// the subnormals) are reported instead of computed; the caller takes the scalar code for them.
//
// The widest vectors the processor runs are picked at run time; without them (or on another
// architecture) the width is One and the callers keep to the scalar code.
namespace vostra::engine::lanes {

enum class Width { One = 1, Four = 4 };

// The widest width this processor runs.
Width supportedWidth();
// The width the fitter uses: supportedWidth() unless narrowed by useWidth.
Width activeWidth();
// Narrows the width the fitter uses (for the tests and the benchmark, which compare the widths);
// a width wider than supportedWidth() is taken as supportedWidth().
void useWidth(Width width);

// out[i] = checked::strictExp(in[i]) for i < count, computed at the given width (lanes the vector code
// reports as apart are computed by strictExp itself). The tests compare it with strictExp bit for bit.
void strictExp(Width width, const double* in, double* out, std::size_t count);

// The terms of the fitter's chi-square evaluation over the points x[i], y[i], i < count (count a
// multiple of the width; a padding point needs x = 0), for the curve c * (1 - exp(-rate * x)) and the
// weight 1/sigma^2, at `sets` parameter pairs c[s], rate[s] (1 or 2) made together: their arithmetic
// is independent, so the processor overlaps it. The six arrays of count values of set s start at
// terms + 6 * count * s: per point (slopeC * weight) * slopeC, (residual * slopeC) * weight,
// (slopeRate * weight) * slopeC, (slopeRate * weight) * slopeRate, (residual * slopeRate) * weight
// and (residual * residual) * weight, with decay = exp(-rate * x), slopeC = 1 - decay, slopeRate =
// (c * x) * decay, residual = y - c * slopeC. usable[s] is false, with the set's terms unusable, when
// some point's exponential is one the scalar code has to compute (always, at the width One).
void chiSquareTerms(Width width, const double* x, const double* y, std::size_t count, double weight, int sets,
                    const double* c, const double* rate, double* terms, bool* usable);

} // namespace vostra::engine::lanes
