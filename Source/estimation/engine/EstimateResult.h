#pragma once

#include "TaggedValue.h"

namespace vostra::engine {

// Result of the CPUE or of the Pbar calculation: three values, each Empty until set.
//   CPUE: first = CPUE (Double or Null), second = sample size (Int32 or Null),
//         third = pooled (Boolean or Null).
//   Pbar: first = Pbar, second = Pbar2, third = number of site-days with a daily total (point
//         estimate only; Empty in a bootstrap replicate).
struct EstimateResult {
    TaggedValue first;
    TaggedValue second;
    TaggedValue third;

    static EstimateResult allNull() {
        return {TaggedValue::null(), TaggedValue::null(), TaggedValue::null()};
    }

    friend bool operator==(const EstimateResult&, const EstimateResult&) = default;
};

} // namespace vostra::engine
