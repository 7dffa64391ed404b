#pragma once

#include <vector>

namespace vostra::engine {

// The gathered interviews of one stratum for one CPUE estimator type (k = 0 Ratio of Means,
// k = 1 Mean of Ratios). A and B run in parallel and always hold at least one element; a sample into
// which no interview was gathered is the single element {catch 0, hours 0}.
struct CpueSample {
    // Catch per unit of gear of each kept interview. Single precision on purpose: it is how the rate
    // has always been held, and the figures depend on it.
    std::vector<float> A{0.0f};
    // Trip hours of the same interviews.
    std::vector<double> B{0.0};

    // Upper bound of the sample (element count - 1), taken from A as the calculations do.
    int upperBound() const { return static_cast<int>(A.size()) - 1; }
    // A sample whose upper bound is 0 and whose only hours are 0: nothing was gathered (or one
    // interview of zero hours, which looks the same).
    bool isEmptySample() const { return A.size() == 1 && !B.empty() && B[0] == 0.0; }
    // Back to the state right after the run's initialisation: one zero element in each array.
    void clear() {
        A.assign(1, 0.0f);
        B.assign(1, 0.0);
    }
};

} // namespace vostra::engine
