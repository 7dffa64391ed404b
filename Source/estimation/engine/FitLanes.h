#pragma once

#include <cstddef>
#include <cstdint>

// The curve fit's per-point arithmetic done on several points at once with the processor's vector
// instructions, giving the bits of the one-point-at-a-time code: IEEE addition, subtraction,
// multiplication and division round each lane exactly as the scalar operation does, so a lane-wise copy
// of strictExp whose branches became selections gives the same result in every lane. The arguments
// strictExp treats apart (|x| >= 709.78, NaN and the infinities, results that ldexp scales into or near
// the subnormals) are reported instead of computed; the caller takes the scalar code for them.
//
// The widest vectors the processor runs are picked at run time: eight lanes with AVX-512 (F and DQ),
// four with AVX2; without them (or on another architecture) the width is One and the callers keep to
// the scalar code. Whatever the width, the figures are the same.
namespace vostra::engine::lanes {

enum class Width { One = 1, Four = 4, Eight = 8 };

// The widest width this processor runs.
Width supportedWidth();
// The width the fitter uses: supportedWidth() unless narrowed by useWidth.
Width activeWidth();
// Narrows the width the fitter uses (for the tests, which compare the widths);
// a width wider than supportedWidth() is taken as supportedWidth().
void useWidth(Width width);

// out[i] = checked::strictExp(in[i]) for i < count, computed at the given width (lanes the vector code
// reports as apart are computed by strictExp itself). The tests compare it with strictExp bit for bit.
void strictExp(Width width, const double* in, double* out, std::size_t count);

// The points of a fit as the lanes take them: x and y (count of them, a multiple of the width; a
// padding point needs x = 0), and the distinct values of x (distinctCount of them, a multiple of the
// width, padded with 0), index[i] being the place of x[i] among them: a bootstrap sample repeats its
// points, and the exponential is formed once for each distinct x.
struct Points {
    const double* x = nullptr;
    const double* y = nullptr;
    std::size_t count = 0;
    const double* distinctX = nullptr;
    const std::int32_t* index = nullptr;
    std::size_t distinctCount = 0;
};

// The terms of the fitter's chi-square evaluation over the points, for the curve
// c * (1 - exp(-rate * x)) and the weight 1/sigma^2, at `sets` parameter pairs c[s], rate[s] (1 or 2)
// made together: their arithmetic is independent, so the processor overlaps it. scratch needs room
// for sets * (distinctCount + 6 * count) values; the six arrays of count values of set s start at
// termsOf(points, sets, s): per point (slopeC * weight) * slopeC, (residual * slopeC) * weight,
// (slopeRate * weight) * slopeC, (slopeRate * weight) * slopeRate, (residual * slopeRate) * weight
// and (residual * residual) * weight, with decay = exp(-rate * x), slopeC = 1 - decay, slopeRate =
// (c * x) * decay, residual = y - c * slopeC. usable[s] is false, with the set's terms unusable, when
// some point's exponential is one the scalar code has to compute (always, at the width One).
void chiSquareTerms(Width width, const Points& points, double weight, int sets, const double* c,
                    const double* rate, double* scratch, bool* usable);
inline const double* termsOf(const Points& points, const double* scratch, int sets, int set) {
    return scratch + sets * points.distinctCount + 6 * points.count * set;
}

} // namespace vostra::engine::lanes
