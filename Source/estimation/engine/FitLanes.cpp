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
#pragma GCC push_options
#pragma GCC target("avx2")
namespace {

// GCC's vector types: arithmetic on them is lane-wise IEEE arithmetic, comparisons give lane masks
// (all ones or 0) and `mask ? a : b` selects lane by lane. The helpers are always inlined into the
// functions compiled for a vector extension below, which decide the instructions; so no vector ever
// crosses a call, and GCC's note that such a call would pass it differently without the extension
// does not apply. (GCC gives that note at the end of the file, so it is off from here to there.)
#define VOSTRA_LANES_INLINE __attribute__((always_inline)) inline
#pragma GCC diagnostic ignored "-Wpsabi"

typedef double Double4 __attribute__((vector_size(32)));
typedef std::int64_t Int4 __attribute__((vector_size(32)));
typedef std::int32_t Half4 __attribute__((vector_size(16)));

// The vector types of one width: D holds the values, I their bits and masks, H 32-bit integers.
template <class D, class I, class H> struct Kind {
    using Values = D;
    using Bits = I;
    using Halves = H;
    static constexpr int kLanes = sizeof(D) / sizeof(double);
};
using Four = Kind<Double4, Int4, Half4>;

template <class K> VOSTRA_LANES_INLINE typename K::Values splat(double value) {
    typename K::Values v;
    for (int i = 0; i < K::kLanes; ++i)
        v[i] = value;
    return v;
}

template <class K> VOSTRA_LANES_INLINE typename K::Values load(const double* p) {
    typename K::Values v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class K> VOSTRA_LANES_INLINE void store(double* p, typename K::Values v) {
    std::memcpy(p, &v, sizeof v);
}

// The lanes of a mask as plain integers. (Reading a vector's lanes by index makes GCC split it into
// scalars, and then the comparison that made it is no longer done in one instruction.)
template <class K>
VOSTRA_LANES_INLINE void maskLanes(typename K::Bits mask, std::int64_t (&lanes)[K::kLanes]) {
    std::memcpy(lanes, &mask, sizeof mask);
}

// strictExp in every lane; lanes whose argument strictExp treats apart are set in `apart` (all ones)
// and hold no usable value. Same constants, same operations in the same order as the scalar code.
template <class K>
VOSTRA_LANES_INLINE typename K::Values expLanes(typename K::Values x, typename K::Bits& apart) {
    using D = typename K::Values;
    using I = typename K::Bits;
    using H = typename K::Halves;
    constexpr double kLn2High = 6.93147180369123816490e-01;
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    constexpr double kInverseLn2 = 1.44269504088896338700e+00;
    constexpr double P1 = 1.66666666666666019037e-01;
    constexpr double P2 = -2.77777777770155933842e-03;
    constexpr double P3 = 6.61375632143793436117e-05;
    constexpr double P4 = -1.65339022054652515390e-06;
    constexpr double P5 = 4.13813679705723846039e-08;

    const I bits = reinterpret_cast<I>(x);
    const I magnitude = (bits >> 32) & 0x7fffffff; // the high word without its sign
    const I negative = bits < 0;
    apart = magnitude >= 0x40862E42; // |x| >= 709.78..., NaN and the infinities: strictExp's own tests
    // An argument apart goes on as 0, so that its lane meets no conversion out of range.
    x = apart ? splat<K>(0.0) : x;

    const I reduce = magnitude > 0x3fd62e42;  // |x| > ln2/2
    const I nearOne = magnitude < 0x3FF0A2B2; // |x| < 1.5 ln2: k is 1 or -1
    const I tiny = magnitude < 0x3e300000;    // |x| < 2^-28: the result is 1 + x
    // k for |x| >= 1.5 ln2: the conversion to an integer cuts toward zero, as the scalar cast does.
    const D rounded = kInverseLn2 * x + (negative ? splat<K>(-0.5) : splat<K>(0.5));
    const H kFarHalf = __builtin_convertvector(rounded, H);
    const D kFar = __builtin_convertvector(kFarHalf, D);
    const D highFar = x - kFar * kLn2High;
    const D lowFar = kFar * kLn2Low;
    const D highNear = negative ? x + kLn2High : x - kLn2High;
    const D lowNear = negative ? splat<K>(-kLn2Low) : splat<K>(kLn2Low);
    const D high = nearOne ? highNear : highFar;
    const D low = nearOne ? lowNear : lowFar;
    const I kNear = negative | 1; // -1 or 1
    I k = nearOne ? kNear : __builtin_convertvector(kFarHalf, I);
    k = reduce ? k : I{};
    // Beyond these k the scalar code scales by ldexp (results at or below the smallest normal, or at
    // the top of the range).
    apart |= reduce & ((k < -1021) | (k > 1023));

    const D r = reduce ? high - low : x;
    const D t = r * r;
    const D c = r - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    // k = 0: 1 - ((r * c) / (c - 2) - r); otherwise 1 - ((low - (r * c) / (2 - c)) - high).
    const D quotient = (r * c) / (reduce ? 2.0 - c : c - 2.0);
    const D y = 1.0 - (reduce ? (low - quotient) - high : quotient - r);
    // Adding k to the exponent is the exact scaling for the k kept here (k = 0 adds nothing).
    const D scaled = reinterpret_cast<D>(reinterpret_cast<I>(y) + (k << 52));
    return tiny ? 1.0 + x : scaled;
}

template <class K> VOSTRA_LANES_INLINE void strictExpAt(const double* in, double* out, std::size_t count) {
    constexpr int n = K::kLanes;
    std::size_t i = 0;
    for (; i + n <= count; i += n) {
        typename K::Bits apart;
        const typename K::Values v = expLanes<K>(load<K>(in + i), apart);
        store<K>(out + i, v);
        std::int64_t lanes[n];
        maskLanes<K>(apart, lanes);
        for (int lane = 0; lane < n; ++lane)
            if (lanes[lane] != 0) out[i + lane] = checked::strictExp(in[i + lane]);
    }
    for (; i < count; ++i)
        out[i] = checked::strictExp(in[i]);
}

template <class K, int Sets>
VOSTRA_LANES_INLINE void chiSquareTermsAt(const Points& points, double weight, const double* c,
                                          const double* rate, double* scratch, bool* usable) {
    using D = typename K::Values;
    using I = typename K::Bits;
    constexpr int n = K::kLanes;
    const std::size_t count = points.count;
    const std::size_t distinct = points.distinctCount;
    // The exponentials, once for each distinct x.
    double* const decays = scratch;
    I anyApart[Sets] = {};
    for (std::size_t j = 0; j < distinct; j += n) {
        const D xj = load<K>(points.distinctX + j);
        for (int s = 0; s < Sets; ++s) {
            I apart;
            store<K>(decays + s * distinct + j, expLanes<K>(-rate[s] * xj, apart));
            anyApart[s] |= apart;
        }
    }
    double* const terms = scratch + Sets * distinct;
    const __m256d allLanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (std::size_t i = 0; i < count; i += n) {
        const D xi = load<K>(points.x + i);
        const D yi = load<K>(points.y + i);
        __m128i at;
        std::memcpy(&at, points.index + i, sizeof at);
        for (int s = 0; s < Sets; ++s) {
            const D decay = reinterpret_cast<D>(
                _mm256_mask_i32gather_pd(_mm256_setzero_pd(), decays + s * distinct, at, allLanes, 8));
            const D slopeC = 1.0 - decay;
            const D model = c[s] * slopeC;
            const D slopeRate = (c[s] * xi) * decay;
            const D residual = yi - model;
            double* const out = terms + 6 * count * s + i;
            store<K>(out, (slopeC * weight) * slopeC);
            store<K>(out + count, (residual * slopeC) * weight);
            store<K>(out + 2 * count, (slopeRate * weight) * slopeC);
            store<K>(out + 3 * count, (slopeRate * weight) * slopeRate);
            store<K>(out + 4 * count, (residual * slopeRate) * weight);
            store<K>(out + 5 * count, (residual * residual) * weight);
        }
    }
    for (int s = 0; s < Sets; ++s) {
        std::int64_t lanes[n];
        maskLanes<K>(anyApart[s], lanes);
        usable[s] = true;
        for (int lane = 0; lane < n; ++lane)
            if (lanes[lane] != 0) usable[s] = false;
    }
}

#pragma GCC pop_options

__attribute__((target("avx2"))) void strictExpFour(const double* in, double* out, std::size_t count) {
    strictExpAt<Four>(in, out, count);
}
__attribute__((target("avx2"))) void chiSquareTermsFour(const Points& points, double weight, int sets,
                                                        const double* c, const double* rate, double* scratch,
                                                        bool* usable) {
    if (sets == 2)
        chiSquareTermsAt<Four, 2>(points, weight, c, rate, scratch, usable);
    else
        chiSquareTermsAt<Four, 1>(points, weight, c, rate, scratch, usable);
}

Width detectWidth() {
    __builtin_cpu_init(); // needed before the first look when called during static initialisation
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
std::atomic<Width> chosenWidth{Width::Four};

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
    if (narrowest(width, kSupported) == Width::Four) return strictExpFour(in, out, count);
#else
    (void)width;
#endif
    for (std::size_t i = 0; i < count; ++i)
        out[i] = checked::strictExp(in[i]);
}

void chiSquareTerms(Width width, const Points& points, double weight, int sets, const double* c,
                    const double* rate, double* scratch, bool* usable) {
#ifdef VOSTRA_FIT_LANES
    if (narrowest(width, kSupported) == Width::Four)
        return chiSquareTermsFour(points, weight, sets, c, rate, scratch, usable);
#else
    (void)width, (void)points, (void)weight, (void)c, (void)rate, (void)scratch;
#endif
    for (int s = 0; s < sets; ++s)
        usable[s] = false;
}

} // namespace vostra::engine::lanes
