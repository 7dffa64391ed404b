#pragma once

#include "CatchExpansion.h"
#include "CpueSample.h"
#include "CpueSampleFlags.h"
#include "Grid.h"
#include "IbarCell.h"
#include "PbarCell.h"
#include "TaggedValue.h"
#include "WeekYear.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <vector>

namespace vostra::engine {

// The estimate definition as a run reads it (one row of tblESTIMATE_DEFINITION). Identifiers are
// 32-bit; the switches are read once, at the start of the run.
struct EstimateDefinition {
    std::int32_t EstimateID = 0;
    QDateTime DateStart;
    QDateTime DateEnd;
    // The stored end date as the queries compare it ("yyyy-MM-dd HH:mm:ss").
    QByteArray DateEndText;
    TaggedValue WeeklyEstimates;
    TaggedValue MultiCpueEstimatorApproachID;
    TaggedValue Cpue_AggregationScenarioID;
    TaggedValue Cpue_ContactMethodEstimatorScenarioID;
    TaggedValue Cpue_PoolingOverrideNum;
    TaggedValue PreferRatioofMeans;
    TaggedValue InstEff_ObservationModeScenarioID;
    TaggedValue Pbar_AggregationScenarioID; // "24hr_AggregationScenarioID"
};

// The switches of a run, read from the definition once (a Null in any but the override is a fault).
struct RunSwitches {
    std::int32_t MultiCpueEstimatorApproachID = 0;
    std::int32_t Cpue_AggregationScenarioID = 0;
    std::int32_t Cpue_ContactMethodEstimatorScenarioID = 0;
    bool WeeklyEstimates = false;
    TaggedValue Cpue_PoolingOverrideNum;
    bool PreferRatioofMeans = false;
    std::int32_t InstEff_ObservationModeScenarioID = 0;
    std::int32_t Pbar_AggregationScenarioID = 0;
};

// All state of one estimation run: the definition, the three lists of interest, the periods, the
// per-stratum arrays the steps fill and read, the point values the writers keep for the catch
// expansion, and the continue flag. Index order: a (unit), s (species), g (gear type), w (period),
// k (estimator type).
struct EngineState {
    bool m_bContinue = true;
    std::int32_t m_lNumBoot = 1;

    EstimateDefinition definition;
    // Field 0 of the lists of interest, in insertion order: ManagementUnitID, SpeciesID, GearTypeID.
    std::vector<std::int32_t> areas;
    std::vector<std::int32_t> species;
    std::vector<std::int32_t> gear;

    std::vector<WeekYear> m_aWeeks;
    std::int32_t m_iNumWeeks = 1;
    std::int32_t m_lNumEstimates = 0;

    Grid<CpueSample, 5> m_aCpueData;
    Grid<CpueSampleFlags, 5> m_aCpueFlags;
    Grid<IbarCell, 3> m_aIbarData;
    Grid<PbarCell, 3> m_aPbarData;
    Grid<TaggedValue, 3> m_aPbarStore;

    // m_vCpue, m_vIbar, m_vPbar and m_vPbar2: Null at the start of every stratum pass, set by the
    // writers, read by the catch expansion.
    CatchPointValues kept;

    bool weekly() const {
        return definition.WeeklyEstimates.isNumeric() && definition.WeeklyEstimates.toBool();
    }
    // The Week column of the output rows: the statistical week in a weekly run, -9999 otherwise.
    std::int32_t outputWeek(std::int32_t w) const { return weekly() ? m_aWeeks.at(w).Week : -9999; }
};

} // namespace vostra::engine
