#pragma once

#include "TaggedValue.h"

#include <cstdint>
#include <optional>

namespace vostra::engine {

// The point values of one stratum pass that the output writers keep for the catch expansion
// (m_vCpue, m_vIbar, m_vPbar, m_vPbar2): each a number, Null or Empty.
struct CatchPointValues {
    TaggedValue Cpue;
    TaggedValue Ibar;
    TaggedValue Pbar;
    TaggedValue Pbar2;
};

enum class CatchDecision { Catch, Review };

// Whether the stratum's catch can be formed (Catch) or its inputs go to the review table (Review):
//   1. Ibar = 0 and Pbar > 0 (gear seen from the ground, none from the air): Review. A comparison
//      with Null counts as false here.
//   2. Days open, CPUE, Ibar, Pbar or Pbar2 Null, or Pbar = 0, or Pbar2 = 0: Review.
//   3. Otherwise: Catch.
// Empty counts as 0.
CatchDecision decideCatch(const TaggedValue& daysOpen, const CatchPointValues& values);

// The catch: daysOpen x CPUE x Ibar / (Pbar / Pbar2), formed in double precision in the order
// t1 = Ibar / (Pbar / Pbar2), t2 = CPUE x t1, t3 = daysOpen (first rounded to single precision) x t2,
// then rounded to the nearest 32-bit integer with a half going to the even neighbour (2.5 -> 2,
// 3.5 -> 4). Call it only when decideCatch says Catch.
// Throws EngineFault on an arithmetic fault or a catch beyond the 32-bit range; the catch expansion
// then takes its error path (kSubOutputCatchTexts of EngineErrorReport.h).
std::int32_t catchFromPointValues(const TaggedValue& daysOpen, const CatchPointValues& values);

// The catch of a stratum that decideCatch lets expand, or none when the expansion is degenerate: a
// CPUE that is not a finite number, or a catch beyond the 32-bit range (a bootstrap fit of a few
// distinct points can give an absurd CPUE). Such a stratum goes to the review table like the cases
// that cannot be expanded, and the run goes on. Other faults are thrown as by catchFromPointValues.
std::optional<std::int32_t> expandedCatch(const TaggedValue& daysOpen, const CatchPointValues& values);

// The value columns of a review row: NumberDaysOpen, Ibar, Pbar, Pbar2, Cpue. Pbar and Pbar2 are
// written as Null whenever Ibar is Null, whatever they hold.
struct CatchReviewValues {
    TaggedValue NumberDaysOpen;
    TaggedValue Ibar;
    TaggedValue Pbar;
    TaggedValue Pbar2;
    TaggedValue Cpue;

    friend bool operator==(const CatchReviewValues&, const CatchReviewValues&) = default;
};
CatchReviewValues catchReviewValues(const TaggedValue& daysOpen, const CatchPointValues& values);

} // namespace vostra::engine
