#pragma once

#include "Grid.h"
#include "TaggedValue.h"

namespace vostra::engine {

// The 24-hour effort-survey data of one Pbar cell (management unit, gear type, period). Elements are
// numbers or Null (no data); a cell never sized since the run's initialisation holds one Empty
// element in each array.
struct PbarCell {
    // (access site, flown hour block, survey day): the gear count of one survey row.
    Grid<TaggedValue, 3> HourCounts;
    // (access site, survey day): the day's total count over all hour blocks.
    Grid<TaggedValue, 2> DailyTotals;
};

} // namespace vostra::engine
