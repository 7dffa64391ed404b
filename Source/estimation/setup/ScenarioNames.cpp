/*
 * Holds the fixed names for the three scenario kinds, built once on first use. build() fills each
 * ScenarioNames by aggregate initialisation, so each value's place in the list must match the
 * order of the struct's fields. The reference-list tables and identifier columns come from
 * ReferenceListCatalogue; the scenario tables and fields are literals. of() indexes the list by
 * kind, so each entry's kind number must equal its list position.
 */
#include "ScenarioNames.h"

#include "ReferenceListCatalogue.h"

// The kind's two pieces are followed by the shared ending; for kind 1 this gives "Select the
// management units (MUs) used to estimate the management unit's estimate of Cpue, by choosing MU
// names from the list on the left and double-clicking them or pressing the 'Add' button.".
QString ScenarioNames::instructions() const {
    return instructionsStart1 + instructionsStart2 +
           QStringLiteral("names from the list on the left and double-clicking them or ") +
           QStringLiteral("pressing the 'Add' button.");
}

namespace {

// The reference lists a kind chooses from and selects come from the catalogue of the lists.
struct ListNames {
    QString table;
    QString id;
};
// Keeps only the table and identifier column of the catalogue entry for the kind.
ListNames listOf(ListKind::Kind kind) {
    const ReferenceListDef& d = ReferenceListCatalogue::of(kind);
    return {d.table, d.idColumn};
}

QList<ScenarioNames> build() {
    const ListNames units = listOf(ListKind::ManagementUnits);
    const ListNames sites = listOf(ListKind::AccessSites);
    const ListNames modes = listOf(ListKind::ObservationModes);
    QList<ScenarioNames> kinds;
    // Kind 0: the candidates are access sites (SelectTable, SelectTblID from the catalogue),
    // stored as AccessSiteID; the chooser is read from ManagementUnitID and written under the
    // units' catalogue column.
    kinds << ScenarioNames{0,
                           QStringLiteral("Pbar aggregation scenarios"),
                           QStringLiteral("24-hour access site aggregation scenario:"),
                           QStringLiteral("Management Unit (MU):"),
                           QStringLiteral("All Access site names:"),
                           QStringLiteral("Selected Access sites:"),
                           QStringLiteral("Select the Access sites used to estimate the "),
                           QStringLiteral("Management Unit's estimate of Pbar, by choosing Access site "),
                           QStringLiteral("tblPbarScenarios"),
                           QStringLiteral("tblPbarScenarioDefinitions"),
                           sites.table,
                           QStringLiteral("24hr_AggregationScenarioID"),
                           sites.id,
                           QStringLiteral("AccessSiteID"),
                           QStringLiteral("ManagementUnitID"),
                           units.table,
                           units.id};
    // Kind 1: both candidates and chooser items are management units; the selected unit is stored
    // in UseInterviewsFromMU.
    kinds << ScenarioNames{1,
                           QStringLiteral("Cpue aggregation scenarios"),
                           QStringLiteral("Cpue aggregation scenario:"),
                           QStringLiteral("Management Unit (MU):"),
                           QStringLiteral("All management unit names:"),
                           QStringLiteral("Selected management units:"),
                           QStringLiteral("Select the management units (MUs) used to estimate the "),
                           QStringLiteral("management unit's estimate of Cpue, by choosing MU "),
                           QStringLiteral("tblCpueAggregationScenarios"),
                           QStringLiteral("tblCpueAggregationScenarioDefinitions"),
                           units.table,
                           QStringLiteral("Cpue_AggregationScenarioID"),
                           units.id,
                           QStringLiteral("UseInterviewsFromMU"),
                           QStringLiteral("ManagementUnitID"),
                           units.table,
                           units.id};
    // Kind 2: the candidates are the estimators in tblCpueEstimatorDescriptions; the chooser items
    // are the observation modes, read from ObservationModeID and written under the modes'
    // catalogue column.
    kinds << ScenarioNames{2,
                           QStringLiteral("Contact method - Cpue estimator definitions"),
                           QStringLiteral("Contact method - Cpue scenario:"),
                           QStringLiteral("Interview contact method:"),
                           QStringLiteral("All estimators:"),
                           QStringLiteral("Selected estimators:"),
                           QStringLiteral("Select the Cpue estimator used to estimate the "),
                           QStringLiteral("Cpue for a particular contact method, by choosing estimator "),
                           QStringLiteral("tblCpueContactMethodEstimatorScenarios"),
                           QStringLiteral("tblContactMethodEstimatorScenarioDefinitions"),
                           QStringLiteral("tblCpueEstimatorDescriptions"),
                           QStringLiteral("Cpue_ContactMethodEstimatorScenarioID"),
                           QStringLiteral("CpueEstimatorID"),
                           QStringLiteral("CpueEstimatorID"),
                           QStringLiteral("ObservationModeID"),
                           modes.table,
                           modes.id};
    return kinds;
}

} // namespace

const ScenarioNames* ScenarioNames::of(int kind) {
    // Built once on the first call; the pointers returned point into this static list and stay
    // valid for the rest of the program.
    static const QList<ScenarioNames> kinds = build();
    // Any kind outside 0 to 2, such as -1 or 3, gets nullptr.
    return kind >= 0 && kind < kinds.size() ? &kinds[kind] : nullptr;
}
