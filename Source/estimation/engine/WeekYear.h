#pragma once

#include <cstdint>

namespace vostra::engine {

// One period of an estimate: the statistical week (Monday first, the week holding 1 January is
// week 1) and its calendar year.
struct WeekYear {
    std::int16_t Week = 0;
    std::int16_t Year = 0;

    friend bool operator==(const WeekYear&, const WeekYear&) = default;
};

} // namespace vostra::engine
