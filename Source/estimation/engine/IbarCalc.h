#pragma once

#include "IbarCell.h"
#include "IbarResult.h"
#include "RandomStreams.h"
#include "TaggedValue.h"

#include <cstdint>
#include <span>

namespace vostra::engine {

// Ibar, the mean active-gear count of one cell (management unit, gear type, period), for one
// replicate.
//
// Replicate 0 reads the cell's gear counts, `gearCounts` (the GearCount field of every row of the
// Ibar step's gear-count query, in order), into cell.Counts, growing it as needed and keeping any
// longer earlier content; each value is converted to a 16-bit integer. Ibar = sum / n with
// n = (upper bound of Counts) + 1; the number of counts is n. No row: Ibar and the number are Null
// and cell.Flag is set. gearCounts is read in replicate 0 only.
//
// Later replicates: when replicate 0 found counts, n indexes are drawn from the bootstrap stream
// (RandomStreams::drawIndex) and Ibar is the mean of the drawn counts; the number of counts stays
// Empty. When it found none, both are Null.
//
// Throws EngineFault on a gear count that is Null or beyond the 16-bit range. The Ibar step then
// takes its error path: kSubIBarTexts of EngineErrorReport.h, nothing written for the cell.
IbarResult IbarCalc(std::int32_t rep, IbarCell& cell, std::span<const TaggedValue> gearCounts,
                    RandomStreams& streams);

} // namespace vostra::engine
