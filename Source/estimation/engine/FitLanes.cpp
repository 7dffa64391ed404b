#include "FitLanes.h"

#include "CheckedMath.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#ifdef __x86_64__
#include <immintrin.h>
#endif

// Every operation below must round exactly as its scalar counterpart in strictExp and in the fitter's
// evaluation: the library is built without floating-point contraction (no fused multiply-add may join
// a multiplication and an addition) and without fast-math, and no function here asks for the fma
// instructions.
#if defined(__x86_64__) && defined(__GNUC__)
#define VOSTRA_FIT_LANES 1
#endif

namespace vostra::engine::lanes {

#ifdef VOSTRA_FIT_LANES
// GCC's vector types: arithmetic on them is lane-wise IEEE arithmetic, comparisons give lane masks
// (all ones or 0) and `mask ? a : b` selects lane by lane. The helpers are always inlined into the
// entry points of their extension; so no vector crosses a call, and GCC's note that such a call would
// pass it differently without the extension does not apply. (GCC gives that note at the end of the
// file, so it is off from here to there.)
#define VOSTRA_LANES_INLINE __attribute__((always_inline)) inline
#pragma GCC diagnostic ignored "-Wpsabi"

// Four lanes: AVX2.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace four {
typedef double Values __attribute__((vector_size(32)));
typedef std::int64_t Bits __attribute__((vector_size(32)));
typedef std::int32_t Halves __attribute__((vector_size(16)));
constexpr int kLanes = 4;
VOSTRA_LANES_INLINE Values gather(const double* base, std::size_t, const std::int32_t* index) {
    __m128i at;
    std::memcpy(&at, index, sizeof at);
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return reinterpret_cast<Values>(_mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, at, all, 8));
}
#include "FitLanesKernel.inc"
} // namespace four
#pragma GCC pop_options

// Eight lanes: AVX-512 (its mask registers take the lane masks; DQ converts them back to vectors).
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
namespace eight {
typedef double Values __attribute__((vector_size(64)));
typedef std::int64_t Bits __attribute__((vector_size(64)));
typedef std::int32_t Halves __attribute__((vector_size(32)));
constexpr int kLanes = 8;
VOSTRA_LANES_INLINE Values gather(const double* base, std::size_t size, const std::int32_t* index) {
    // A table of one or two vectors (up to 16 distinct x, nearly every sample) is permuted in
    // registers; a longer one is gathered from memory.
    if (size <= 16) {
        Halves indexes;
        std::memcpy(&indexes, index, sizeof indexes);
        const Bits lanes = __builtin_convertvector(indexes, Bits);
        Values low;
        std::memcpy(&low, base, sizeof low);
        if (size == 8) return __builtin_shuffle(low, lanes);
        Values high;
        std::memcpy(&high, base + 8, sizeof high);
        return __builtin_shuffle(low, high, lanes);
    }
    __m256i at;
    std::memcpy(&at, index, sizeof at);
    return reinterpret_cast<Values>(_mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xff, at, base, 8));
}
#include "FitLanesKernel.inc"
} // namespace eight
#pragma GCC pop_options

namespace {

Width detectWidth() {
    __builtin_cpu_init(); // needed before the first look when called during static initialisation
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) return Width::Eight;
    return __builtin_cpu_supports("avx2") ? Width::Four : Width::One;
}

} // namespace
#endif

namespace {
#ifdef VOSTRA_FIT_LANES
const Width kSupported = detectWidth();
#else
const Width kSupported = Width::One;
#endif
std::atomic<Width> chosenWidth{Width::Eight};

Width narrowest(Width a, Width b) {
    return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}
} // namespace

Width supportedWidth() {
    return kSupported;
}

Width activeWidth() {
    return narrowest(chosenWidth.load(std::memory_order_relaxed), kSupported);
}

void useWidth(Width width) {
    chosenWidth.store(width, std::memory_order_relaxed);
}

void strictExp(Width width, const double* in, double* out, std::size_t count) {
#ifdef VOSTRA_FIT_LANES
    switch (narrowest(width, kSupported)) {
    case Width::Eight:
        return eight::strictExp(in, out, count);
    case Width::Four:
        return four::strictExp(in, out, count);
    case Width::One:
        break;
    }
#else
    (void)width;
#endif
    for (std::size_t i = 0; i < count; ++i)
        out[i] = checked::strictExp(in[i]);
}

void chiSquareTerms(Width width, const Points& points, double weight, int sets, const double* c,
                    const double* rate, double* scratch, bool* usable) {
#ifdef VOSTRA_FIT_LANES
    switch (narrowest(width, kSupported)) {
    case Width::Eight:
        return eight::chiSquareTerms(points, weight, sets, c, rate, scratch, usable);
    case Width::Four:
        return four::chiSquareTerms(points, weight, sets, c, rate, scratch, usable);
    case Width::One:
        break;
    }
#else
    (void)width, (void)points, (void)weight, (void)c, (void)rate, (void)scratch;
#endif
    for (int s = 0; s < sets; ++s)
        usable[s] = false;
}

} // namespace vostra::engine::lanes
