#pragma once

#include <cstdint>
#include <vector>

namespace vostra::engine {

// The active-gear counts of one Ibar cell (management unit, gear type, period).
struct IbarCell {
    // The gear counts, in the order the over-flights were read. One zero element after the run's
    // initialisation; replicate 0 overwrites and grows it.
    std::vector<std::int16_t> Counts{0};
    // True when replicate 0 found no gear count for the cell.
    bool Flag = false;
};

} // namespace vostra::engine
