#pragma once

#include "EngineFault.h"
#include "EstimateResult.h"
#include "PbarCell.h"
#include "RandomStreams.h"
#include "TaggedValue.h"

#include <cstdint>

namespace vostra::engine {

// The Pbar result of one cell for one replicate: {Pbar, Pbar2, site-days with a daily total}.
// nS, nH and nD are the site, hour and day extents of cell.HourCounts (DailyTotals has the same site
// and day extents).
//
// Replicate 0 (point estimate): for every site, Pbar adds (the site's hour counts) / (nD * nH) and
// Pbar2 adds (the site's daily totals) / nD; the third value C counts the daily totals present.
// Only numbers count here (Null and Empty are skipped). C is also stored in `store` (the cell's
// element of the engine's Pbar store) for the later replicates.
//
// Later replicates: when `store` is Null or not above 0, all three values stay Empty. Otherwise the
// sites and days are resampled with the bootstrap stream (per site slot one site draw, then one day
// draw per day slot) until a pass of site slots reaches exactly `store` site-days with a daily total
// (the slot loop stops as soon as it does); Pbar and Pbar2 come from that pass, the third value
// stays Empty. Here everything but Null counts as data.
//
// Throws EngineFault on a value that is not a number and on a cell whose arrays disagree; and when
// kPbarBootstrapRepeatCap passes in a row miss the target (kPbarRepeatCapFault). The Pbar step then
// takes its error path (kSubPbarTexts of EngineErrorReport.h).
EstimateResult PbarCalc(std::int32_t rep, const PbarCell& cell, TaggedValue& store, RandomStreams& streams);

// Passes of the bootstrap replicate tried before giving up. Each pass hits its target with a
// probability above 0, so a real cell never gets near this; it only stops a run from hanging.
inline constexpr std::int64_t kPbarBootstrapRepeatCap = 1'000'000;
// The fault raised when the cap is reached.
inline constexpr std::int32_t kPbarRepeatCapError = -2147220989;
inline constexpr const char* kPbarRepeatCapDescription =
    "The Pbar bootstrap did not reach its number of site-days with a daily total within 1000000 resamples";
inline constexpr const char* kPbarRepeatCapSource = "MAINCODE.PbarCalc";

} // namespace vostra::engine
