#include "GatheringVariant.h"

namespace vostra::cpue {

namespace {

// name, hierarchical, preferred type, pooled only, whole period, built
const GatheringVariant kVariants[kGatheringVariantCount] = {
    {"subHMPreferRatioMWeekly", true, 0, false, false, false},
    {"subHMPreferMRatiosWeekly", true, 1, false, false, false},
    {"subHMPreferRatioMAggregate", true, 0, false, true, false},
    {"subHMPreferMRatiosAggregate", true, 1, false, true, false},
    {"subHMPreferRatioMWeeklyPoolOnly", true, 0, true, false, false},
    {"subHMPreferMRatiosWeeklyPoolOnly", true, 1, true, false, false},
    {"subHMPreferRatioMAggregatePooled", true, 0, true, true, false},
    {"subHMPreferMRatiosAggregatePooled", true, 1, true, true, false},
    {"subWMWeekly", false, 0, false, false, true},
    {"subWMAggregate", false, 0, false, true, false},
    {"subWMWeeklyPoolOnly", false, 0, true, false, false},
    {"subWMAggregatePooled", false, 0, true, true, false},
};

} // namespace

std::string GatheringVariant::messageLead() const {
    return std::string("An error occurred in the Cpue procedure: '") + name + "'. Error number = ";
}

const GatheringVariant* gatheringVariants() {
    return kVariants;
}

const GatheringVariant& gatheringVariantFor(std::int32_t approach, bool overrideIsNull, bool weekly,
                                            bool preferRatioOfMeans) {
    for (const GatheringVariant& v : kVariants) {
        if (v.hierarchical != (approach == 1)) continue;
        if (v.pooledOnly != overrideIsNull) continue;
        if (v.wholePeriod == weekly) continue;
        if (v.hierarchical && (v.preferredType == 0) != preferRatioOfMeans) continue;
        return v;
    }
    return kVariants[8]; // not reached: every combination has its row
}

} // namespace vostra::cpue
