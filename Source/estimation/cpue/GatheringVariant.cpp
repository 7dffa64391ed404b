/*
 * Holds the table of the twelve gathering members and picks one from an estimate definition's
 * switches. gatheringVariantFor scans the table in order and returns the first row whose approach,
 * pooling and period match, and whose preference matches too for the hierarchical members only.
 * gatheringVariants hands out the table itself, and messageLead builds the start of a member's
 * error message from its messageName.
 */
#include "GatheringVariant.h"

namespace vostra::cpue {

namespace {

// Every member but subHMPreferRatioMAggregate starts its log entry with kModuleLog; that member
// uses kBareLog.
constexpr const char* kModuleLog = "Vostra Application Error::MAINCODE::";
constexpr const char* kBareLog = "Vostra Application Error::";

// name, hierarchical, preferred type, pooled only, whole period, log start, name in the message
const GatheringVariant kVariants[kGatheringVariantCount] = {
    {"subHMPreferRatioMWeekly", true, 0, false, false, kModuleLog, "subHMPreferRatioMWeekly"},
    {"subHMPreferMRatiosWeekly", true, 1, false, false, kModuleLog, "subHMPreferMRatiosWeekly"},
    {"subHMPreferRatioMAggregate", true, 0, false, true, kBareLog, "subHMPreferRatioMAggregate"},
    {"subHMPreferMRatiosAggregate", true, 1, false, true, kModuleLog, "subHMPreferMRatiosAggregate"},
    {"subHMPreferRatioMWeeklyPoolOnly", true, 0, true, false, kModuleLog, "subHMPreferRatioMWeeklyPoolOnly"},
    {"subHMPreferMRatiosWeeklyPoolOnly", true, 1, true, false, kModuleLog,
     "subHMPreferMRatiosWeeklyPoolOnly"},
    {"subHMPreferRatioMAggregatePooled", true, 0, true, true, kModuleLog, "subHMPreferRatioMAggreagePooled"},
    {"subHMPreferMRatiosAggregatePooled", true, 1, true, true, kModuleLog,
     "subHMPreferMRatiosAggregatePooled"},
    {"subWMWeekly", false, 0, false, false, kModuleLog, "subWMWeekly"},
    {"subWMAggregate", false, 0, false, true, kModuleLog, "subWMAggregate"},
    {"subWMWeeklyPoolOnly", false, 0, true, false, kModuleLog, "subWMWeeklyPoolOnly"},
    {"subWMAggregatePooled", false, 0, true, true, kModuleLog, "subWMAggregatePooled"},
};

} // namespace

std::string GatheringVariant::messageLead() const {
    return std::string("An error occurred in the Cpue procedure: '") + messageName + "'. Error number = ";
}

const GatheringVariant* gatheringVariants() {
    return kVariants;
}

const GatheringVariant& gatheringVariantFor(std::int32_t approach, bool overrideIsNull, bool weekly,
                                            bool preferRatioOfMeans) {
    // Example: approach 2, a non-Null override and weekly estimates need a weighted row that is
    // neither pooled-only nor whole-period, with no test of the preference, so subWMWeekly at
    // index 8 is returned.
    for (const GatheringVariant& v : kVariants) {
        if (v.hierarchical != (approach == 1)) continue;
        if (v.pooledOnly != overrideIsNull) continue;
        // wholePeriod must be the opposite of weekly, so a row whose flag equals it is skipped.
        if (v.wholePeriod == weekly) continue;
        if (v.hierarchical && (v.preferredType == 0) != preferRatioOfMeans) continue;
        return v;
    }
    return kVariants[8]; // not reached: every combination has its row
}

} // namespace vostra::cpue
