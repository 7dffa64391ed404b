#pragma once

#include <cstdint>
#include <string>

namespace vostra::cpue {

// One member of the CPUE gathering family. The twelve members share one frame (GatheringFrame.h)
// and differ only in the data below: which estimator type the first pass gathers, whether a gate
// between the passes ends the gathering once the first type holds ten elements, whether the samples
// come from the unit's own interviews first or always from its pooling group, and whether a period is
// one statistical week or the whole date range of the estimate.
struct GatheringVariant {
    // The procedure's name ("subWMWeekly").
    const char* name = "";
    // Hierarchical approach: the first pass gathers preferredType, the gate follows, the second pass
    // gathers the other type. Weighted approach: type 0 then type 1, no gate.
    bool hierarchical = false;
    int preferredType = 0;
    // Always pooled over the unit's pooling group (no own-unit query, the override is not read).
    bool pooledOnly = false;
    // One estimate over the whole date range rather than per statistical week.
    bool wholePeriod = false;
    // The error path's texts as each procedure has always written them: the log entry begins with
    // logStart and the name, the message with "An error occurred in the Cpue procedure: '",
    // messageName and "'. Error number = ". Two members differ from the rest: one leaves the module
    // out of its log entry, one misspells its own name in its message.
    const char* logStart = "Vostra Application Error::MAINCODE::";
    const char* messageName = "";

    // The estimator types of the first and the second pass.
    int passType(int pass) const { return pass == 0 ? preferredType : 1 - preferredType; }
    // A pass whose own-unit query finds no interview pools straight away (when the override minus 1
    // is above 0) only in the weekly own-unit-first members: in both passes of the weighted one, in
    // the first pass of the hierarchical ones. The members over the whole period never do.
    bool poolsWithoutOwnInterviews(int pass) const {
        return !pooledOnly && !wholePeriod && (pass == 0 || !hierarchical);
    }

    std::string messageLead() const;
};

// The member an estimate definition's switches select (the first matching row of the dispatch
// table): approach 1 is the hierarchical one, any other value the weighted one, which ignores the
// preference; a Null override selects the always-pooled members.
const GatheringVariant& gatheringVariantFor(std::int32_t multiCpueEstimatorApproachId, bool overrideIsNull,
                                            bool weeklyEstimates, bool preferRatioOfMeans);

// The twelve members, in the order of the dispatch table.
const GatheringVariant* gatheringVariants();
inline constexpr int kGatheringVariantCount = 12;

} // namespace vostra::cpue
