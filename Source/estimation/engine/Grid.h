#pragma once

#include "EngineFault.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace vostra::engine {

// A rectangular array of Rank dimensions, each indexed from 0, stored flat in row-major order (the
// last index runs fastest). It serves the engine's per-stratum arrays (Rank 5: a, s, g, w, k; Rank 3:
// a, g, w) and the Pbar cell's arrays. An index outside the bounds is the "Subscript out of range"
// fault, as the calculations expect.
template <typename T, std::size_t Rank> class Grid {
    static_assert(Rank >= 1, "a grid has at least one dimension");
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> hands out no references");

public:
    using Extents = std::array<std::int32_t, Rank>;

    // One element in every dimension (0 To 0), default value.
    Grid() { reshape(oneElement(), T{}); }
    Grid(const Extents& extents, const T& fill) { reshape(extents, fill); }

    // Discards the content and gives the grid new extents (element counts, upper bound + 1).
    void reshape(const Extents& extents, const T& fill) {
        std::size_t count = 1;
        for (std::int32_t e : extents) {
            if (e < 1) throw EngineFault::subscriptOutOfRange();
            count *= static_cast<std::size_t>(e);
        }
        m_extents = extents;
        m_items.assign(count, fill);
    }

    // Number of positions along a dimension, and the upper bound (count - 1).
    std::int32_t extent(std::size_t dimension) const { return m_extents.at(dimension); }
    std::int32_t upperBound(std::size_t dimension) const { return m_extents.at(dimension) - 1; }
    const Extents& extents() const { return m_extents; }
    std::size_t size() const { return m_items.size(); }

    template <typename... Index> T& operator()(Index... index) {
        static_assert(sizeof...(Index) == Rank, "one index per dimension");
        return m_items[offset({static_cast<std::int64_t>(index)...})];
    }
    template <typename... Index> const T& operator()(Index... index) const {
        static_assert(sizeof...(Index) == Rank, "one index per dimension");
        return m_items[offset({static_cast<std::int64_t>(index)...})];
    }

    void fill(const T& value) { m_items.assign(m_items.size(), value); }

private:
    static Extents oneElement() {
        Extents e;
        e.fill(1);
        return e;
    }

    std::size_t offset(const std::array<std::int64_t, Rank>& index) const {
        std::size_t flat = 0;
        for (std::size_t d = 0; d < Rank; ++d) {
            if (index[d] < 0 || index[d] >= m_extents[d]) throw EngineFault::subscriptOutOfRange();
            flat = flat * static_cast<std::size_t>(m_extents[d]) + static_cast<std::size_t>(index[d]);
        }
        return flat;
    }

    Extents m_extents{};
    std::vector<T> m_items;
};

} // namespace vostra::engine
