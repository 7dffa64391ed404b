// Times the CPUE calculation with its saturation-curve fit over many strata and bootstrap
// replicates, the way an estimation run calls it (replicate by replicate, stratum by stratum, one
// random stream), and prints strata x replicates per second for both approaches.
//
//   bench_cpue [strata] [replicates]      (defaults 1000 and 20)
//
// The synthetic strata are built from a fixed seed, so the printed checksum is the same on every
// run; a different checksum after a change means the figures changed, not only the speed.

#include "CheckedMath.h"
#include "CpueCalc.h"
#include "EngineFault.h"
#include "RandomStreams.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace vostra::engine;

namespace {

struct Stratum {
    CpueSample samples[2];
    CpueSampleFlags flags[2];
};

// Uniform in [0, 1) from the engine of the standard library, without its distributions (their
// output differs between library implementations).
double uniform(std::mt19937& engine) {
    return static_cast<double>(engine() >> 5) / 134217728.0;
}

CpueSample makeSample(std::mt19937& engine, int interviews, double asymptote, double rate) {
    CpueSample s;
    if (interviews == 0) return s; // nothing gathered: the single {0, 0} element
    s.A.clear();
    s.B.clear();
    for (int i = 0; i < interviews; ++i) {
        // Quarter hours from 0 to 12; about one interview in 25 without usable hours.
        const double hours =
            uniform(engine) < 0.04 ? 0.0 : 0.25 * (1 + static_cast<int>(uniform(engine) * 48));
        double catchRate = asymptote * (1.0 - checked::strictExp(-rate * hours)) * (0.5 + uniform(engine));
        if (uniform(engine) < 0.3) catchRate = 0.0; // a trip that caught nothing
        s.A.push_back(static_cast<float>(std::round(catchRate * 4.0) / 4.0));
        s.B.push_back(hours);
    }
    return s;
}

std::vector<Stratum> makeStrata(int count) {
    std::mt19937 engine(20240601u);
    std::vector<Stratum> strata(static_cast<std::size_t>(count));
    for (Stratum& stratum : strata) {
        const double asymptote = 2.0 + 18.0 * uniform(engine);
        const double rate = 0.05 + 0.6 * uniform(engine);
        for (int k = 0; k < 2; ++k) {
            // Mostly moderate samples, some empty, some large.
            const double size = uniform(engine);
            const int interviews = size < 0.1   ? 0
                                   : size < 0.8 ? 1 + static_cast<int>(uniform(engine) * 15)
                                                : 15 + static_cast<int>(uniform(engine) * 45);
            stratum.samples[k] = makeSample(engine, interviews, asymptote, rate);
            stratum.flags[k] = {uniform(engine) < 0.3, interviews > 0};
        }
    }
    return strata;
}

struct Figures {
    double seconds = 0.0;
    long long calculations = 0;
    long long nullValues = 0;
    long long passedOnFaults = 0;
    double checksum = 0.0;
};

Figures run(const std::vector<Stratum>& strata, int replicates, std::int16_t approach) {
    Figures f;
    RandomStreams streams;
    streams.startRun();
    const auto start = std::chrono::steady_clock::now();
    for (int rep = 0; rep < replicates; ++rep) {
        for (const Stratum& s : strata) {
            ++f.calculations;
            try {
                const EstimateResult r = CpueCalc(rep, approach, true, s.samples[0], s.samples[1], s.flags[0],
                                                  s.flags[1], streams);
                if (r.first.isNull())
                    ++f.nullValues;
                else
                    f.checksum += r.first.toDouble();
            } catch (const CpueStepFault&) {
                ++f.passedOnFaults;
            }
        }
    }
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return f;
}

void print(const char* name, int strata, int replicates, const Figures& f) {
    std::printf("%-13s %6d x %4d = %9lld calculations in %8.3f s: %12.0f strata x replicates per second"
                "  (Null %lld, passed-on faults %lld, checksum %.17g)\n",
                name, strata, replicates, f.calculations, f.seconds, f.calculations / f.seconds, f.nullValues,
                f.passedOnFaults, f.checksum);
}

} // namespace

int main(int argc, char** argv) {
    const int strataCount = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int replicates = argc > 2 ? std::atoi(argv[2]) : 20;
    if (strataCount < 1 || replicates < 1) {
        std::fprintf(stderr, "usage: bench_cpue [strata] [replicates]\n");
        return 2;
    }
    const std::vector<Stratum> strata = makeStrata(strataCount);
    std::printf(
        "bench_cpue: CPUE calculation with the saturation-curve fit (replicate 0 plus %d bootstrap)\n",
        replicates - 1);
    print("hierarchical", strataCount, replicates, run(strata, replicates, kHierarchicalApproach));
    print("weighted", strataCount, replicates, run(strata, replicates, 2));
    return 0;
}
