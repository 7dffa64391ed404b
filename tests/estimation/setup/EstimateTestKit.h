#pragma once

// Shared by the tests of the estimate definitions: a survey database with lookup rows, scenarios,
// users and three definitions, and read-backs.
//
//   1 "Alpha season"  bootstrap, 250 replicates, weekly, override off, ratio of means, units 1 2,
//                     species 1, gears 1 2, weeks 6-20 July 2008
//   2 "Beta run"      point estimate, aggregated, override 30, mean of ratios, unit 3, species 1 2,
//                     no gears; performed (it has CPUE output)
//   3 "Gamma"         bootstrap without a replication row, nothing in scope

#include "AppGlobals.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"

#include <QStringList>

namespace estimate_test {

inline const char* const kFixture = R"SQL(
INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name) VALUES
  (1, 'Mouth'), (2, 'Canyon'), (3, 'Forks');
INSERT INTO tblGearTypeDescriptions (GearTypeID, Name) VALUES (1, 'Set net'), (2, 'Drift net'), (3, 'Dip net');
INSERT INTO tblSpecies (SpeciesID, Name) VALUES (1, 'Sockeye'), (2, 'Chinook');
INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name) VALUES (1, 'Landing'), (3, 'Aerial');
INSERT INTO tblAccessSiteDescriptions (AccessSiteID, Name, ManagementUnitID) VALUES (1, 'Bar', 1);
INSERT INTO tblUserIDs (UserID, Name) VALUES (1, 'Ann Analyst'), (2, 'Bo Biologist');
INSERT INTO tblPbarScenarios ("24hr_AggregationScenarioID", Name) VALUES (1, 'Own sites'), (2, 'Lower sites');
INSERT INTO tblCpueAggregationScenarios (Cpue_AggregationScenarioID, Name) VALUES (1, 'Neighbours'), (2, 'Whole river');
INSERT INTO tblCpueEstimatorDescriptions (CpueEstimatorID, Name, CpueEstimatorType, TripDurationExcluded)
  VALUES (1, 'RoM 30', 0, 30), (2, 'MoR 60', 1, 60);
INSERT INTO tblCpueContactMethodEstimatorScenarios (Cpue_ContactMethodEstimatorScenarioID, Name)
  VALUES (1, 'Standard'), (2, 'RoM throughout');
INSERT INTO tblContactMethodEstimatorScenarioDefinitions (Cpue_ContactMethodEstimatorScenarioID,
  ObservationModeID, CpueEstimatorID) VALUES (1, 1, 2), (2, 1, 1);
INSERT INTO tblIbarScenarios (InstEff_ObservationModeScenarioID, Name) VALUES (1, 'Aerial counts'), (2, 'All counts');

INSERT INTO tblESTIMATE_DEFINITION (EstimateID, Name, Description, UserID, DateStart, DateEnd, WeeklyEstimates,
    EstimateTypeID, InstEff_ObservationModeScenarioID, "24hr_AggregationScenarioID", Cpue_AggregationScenarioID,
    Cpue_ContactMethodEstimatorScenarioID, Cpue_PoolingOverrideNum, MultiCpueEstimatorApproachID,
    PreferRatioofMeans, DateEstimate) VALUES
  (1, 'Alpha season', 'First', 1, '2008-07-06 00:00:00', '2008-07-20 00:00:00', 1, 2, 1, 1, 1, 1, NULL, 1, 1,
   '2008-07-25 09:30:00'),
  (2, 'Beta run', 'Second', 2, '2008-08-03 00:00:00', '2008-08-17 00:00:00', 0, 1, 2, 2, 2, 2, 30, 2, 0,
   '2008-08-20 00:00:00'),
  (3, 'Gamma', '', 1, '2008-06-01 00:00:00', '2008-06-01 00:00:00', 1, 2, 1, 1, 1, 1, NULL, 2, 1,
   '2008-06-02 00:00:00');
INSERT INTO tblAreasInterestDefinitions (EstimateID, ManagementUnitID) VALUES (1, 1), (1, 2), (2, 3);
INSERT INTO tblSpeciesInterestDefinitions (EstimateID, SpeciesID) VALUES (1, 1), (2, 1), (2, 2);
INSERT INTO tblGearInterestDefinitions (EstimateID, GearTypeID) VALUES (1, 1), (1, 2);
INSERT INTO tblConfidenceIntervalOptions (EstimateID, NumBoot) VALUES (1, 250);
INSERT INTO tblOUTPUT_Cpue (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Cpue)
  VALUES (2, 0, 2008, 32, 3, 1, 1, 0.5);
)SQL";

// A fresh database of the schema, the fixture and extra SQL, opened as the program's database.
inline QString openSurvey(const testsupport::Sandbox& box, const QString& extra = QString(),
                          bool bare = false) {
    static int n = 0;
    const QString path = box.path(QStringLiteral("estimate%1.db3").arg(++n));
    SurveySchema::createSurveyDatabase(path, (bare ? QString() : QString::fromUtf8(kFixture)) +
                                                 QLatin1Char('\n') + extra);
    g_oWorkspace = dao::DBEngine::CreateWorkspace();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    return path;
}

inline void closeSurvey() {
    while (g_oWorkspace.transactionLevel() > 0)
        g_oWorkspace.Rollback();
    g_oDatabase.Close();
    g_oDatabase = dao::Database();
    g_oWorkspace = dao::Workspace();
}

inline QVariant scalar(const QString& sql, const QVariantList& params = {}) {
    const dao::Recordset rs = g_oDatabase.OpenRecordset(sql, params);
    return rs.isEOF() ? QVariant() : rs.Fields(0);
}
inline qlonglong count(const QString& sql, const QVariantList& params = {}) {
    return scalar(sql, params).toLongLong();
}

// The single-column values of a query, as text, in order.
inline QStringList column(const QString& sql, const QVariantList& params = {}) {
    const dao::Recordset rs = g_oDatabase.OpenRecordset(sql, params);
    QStringList out;
    for (const auto& row : rs.rows())
        out << (row.at(0).isValid() ? row.at(0).toString() : QStringLiteral("<null>"));
    return out;
}

// The tables that hold a definition's rows, its own five and the engine's eight with its three
// summaries.
inline const QStringList kDefinitionTables = {"tblESTIMATE_DEFINITION", "tblAreasInterestDefinitions",
                                              "tblSpeciesInterestDefinitions", "tblGearInterestDefinitions",
                                              "tblConfidenceIntervalOptions"};
inline const QStringList kOutputTables = {"tblOUTPUT_Cpue",         "tblOUTPUTCpueSE",
                                          "tblOUTPUT_Ibar",         "tblOUTPUTIbarSE",
                                          "tblOUTPUT_Pbar",         "tblOUTPUTPbarSE",
                                          "tblOUTPUT_CATCH",        "tblOUTPUT_SpecialCasesToReview",
                                          "tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary",
                                          "tblOUTPUT_CatchTotals"};

// Rows that carry an estimate identifier, in every one of those tables.
inline qlonglong rowsOf(qint32 estimateId) {
    qlonglong n = 0;
    for (const QString& t : kDefinitionTables + kOutputTables)
        n += count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EstimateID = ?").arg(t), {estimateId});
    return n;
}

// One output row in each of the engine's output tables for a definition.
inline void writeOutput(qint32 id) {
    const QVariantList p = {id};
    const QStringList sql = {
        "INSERT INTO tblOUTPUT_Cpue VALUES (?, 1, 2008, 28, 1, 1, 1, 0.4)",
        "INSERT INTO tblOUTPUTCpueSE VALUES (?, 2008, 28, 1, 1, 1, 12, 0)",
        "INSERT INTO tblOUTPUT_Ibar VALUES (?, 0, 2008, 28, 1, 1, 3.5)",
        "INSERT INTO tblOUTPUTIbarSE VALUES (?, 2008, 28, 1, 1, 4)",
        "INSERT INTO tblOUTPUT_Pbar VALUES (?, 0, 2008, 28, 1, 1, 0.3, 0.4)",
        "INSERT INTO tblOUTPUTPbarSE VALUES (?, 2008, 28, 1, 1, 5)",
        "INSERT INTO tblOUTPUT_CATCH VALUES (?, 0, 2008, 28, 1, 1, 1, 120)",
        "INSERT INTO tblOUTPUT_SpecialCasesToReview VALUES (?, 2008, 28, 1, 1, 1, 2, 3.5, 0.3, 0.4, 0.4)",
        "INSERT INTO tblOUTPUT_CatchSummary VALUES (?, 2008, 28, 1, 1, 1, 0, NULL, NULL, NULL)",
        "INSERT INTO tblOUTPUT_CpueSummary VALUES (?, 2008, 28, 1, 1, 1, 1, NULL, 0.4, 0.4)",
        "INSERT INTO tblOUTPUT_CatchTotals VALUES (?, 1, 120, 1, 0, 0, 0, NULL, NULL, NULL)"};
    for (const QString& s : sql)
        g_oDatabase.Execute(s, p);
}

} // namespace estimate_test
