#pragma once

namespace vostra::engine {

// Flags of one gathered CPUE sample. Both False after the run's initialisation.
struct CpueSampleFlags {
    // The sample came from the pooled management units.
    bool Pooled = false;
    bool HasData = false;
};

} // namespace vostra::engine
