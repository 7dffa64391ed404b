#include "ScenarioNames.h"

QString ScenarioNames::instructions() const {
    return instructionsStart1 + instructionsStart2 +
           QStringLiteral("names from the list on the left and double-clicking them or ") +
           QStringLiteral("pressing the 'Add' button.");
}

const ScenarioNames* ScenarioNames::of(int kind) {
    static const ScenarioNames kinds[] = {
        {0, QStringLiteral("Pbar aggregation scenarios"),
         QStringLiteral("24-hour access site aggregation scenario:"), QStringLiteral("Management Unit (MU):"),
         QStringLiteral("All Access site names:"), QStringLiteral("Selected Access sites:"),
         QStringLiteral("Select the Access sites used to estimate the "),
         QStringLiteral("Management Unit's estimate of Pbar, by choosing Access site "),
         QStringLiteral("tblPbarScenarios"), QStringLiteral("tblPbarScenarioDefinitions"),
         QStringLiteral("tblAccessSiteDescriptions"), QStringLiteral("24hr_AggregationScenarioID"),
         QStringLiteral("AccessSiteID"), QStringLiteral("AccessSiteID"), QStringLiteral("ManagementUnitID"),
         QStringLiteral("tblManagementUnitDescriptions"), QStringLiteral("ManagementUnitID")},
        {1, QStringLiteral("Cpue aggregation scenarios"), QStringLiteral("Cpue aggregation scenario:"),
         QStringLiteral("Management Unit (MU):"), QStringLiteral("All management unit names:"),
         QStringLiteral("Selected management units:"),
         QStringLiteral("Select the management units (MUs) used to estimate the "),
         QStringLiteral("management unit's estimate of Cpue, by choosing MU "),
         QStringLiteral("tblCpueAggregationScenarios"),
         QStringLiteral("tblCpueAggregationScenarioDefinitions"),
         QStringLiteral("tblManagementUnitDescriptions"), QStringLiteral("Cpue_AggregationScenarioID"),
         QStringLiteral("ManagementUnitID"), QStringLiteral("UseInterviewsFromMU"),
         QStringLiteral("ManagementUnitID"), QStringLiteral("tblManagementUnitDescriptions"),
         QStringLiteral("ManagementUnitID")},
        {2, QStringLiteral("Contact method - Cpue estimator definitions"),
         QStringLiteral("Contact method - Cpue scenario:"), QStringLiteral("Interview contact method:"),
         QStringLiteral("All estimators:"), QStringLiteral("Selected estimators:"),
         QStringLiteral("Select the Cpue estimator used to estimate the "),
         QStringLiteral("Cpue for a particular contact method, by choosing estimator "),
         QStringLiteral("tblCpueContactMethodEstimatorScenarios"),
         QStringLiteral("tblContactMethodEstimatorScenarioDefinitions"),
         QStringLiteral("tblCpueEstimatorDescriptions"),
         QStringLiteral("Cpue_ContactMethodEstimatorScenarioID"), QStringLiteral("CpueEstimatorID"),
         QStringLiteral("CpueEstimatorID"), QStringLiteral("ObservationModeID"),
         QStringLiteral("tblObservationModeDescriptions"), QStringLiteral("ObservationModeID")},
    };
    return kind >= 0 && kind < int(std::size(kinds)) ? &kinds[kind] : nullptr;
}
