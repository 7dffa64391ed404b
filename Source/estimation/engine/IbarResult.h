#pragma once

#include "TaggedValue.h"

namespace vostra::engine {

// Result of the Ibar calculation: the mean active-gear count (Double or Null) and the number of
// counts (Int32 in replicate 0, Null when there were none, Empty in bootstrap replicates).
struct IbarResult {
    TaggedValue Ibar;
    TaggedValue Count;

    friend bool operator==(const IbarResult&, const IbarResult&) = default;
};

} // namespace vostra::engine
