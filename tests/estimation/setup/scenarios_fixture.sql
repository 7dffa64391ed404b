-- Scenarios and estimators of a small survey. Estimate 1 names Pbar scenario 1, CPUE aggregation
-- scenario 2 and contact-method scenario 1, so those (and estimator 1, which scenario 1 uses) are
-- held; the others are free to change.
INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name) VALUES
  (1, 'Upper Reach'), (2, 'Lower Reach'), (3, 'Mission');
INSERT INTO tblAccessSiteDescriptions (AccessSiteID, Name, ManagementUnitID) VALUES
  (1, 'Alpha Bar', 1), (2, 'Beta Landing', 2), (3, 'Gamma Rock', 2);
INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name) VALUES (1, 'Boat'), (2, 'Shore');

INSERT INTO tblCpueEstimatorDescriptions (CpueEstimatorID, Name, CpueEstimatorType, TripDurationExcluded) VALUES
  (1, 'Short trips', 0, 30), (2, 'Long trips', 1, 60), (3, 'Unused', 0, 0);

INSERT INTO tblPbarScenarios ("24hr_AggregationScenarioID", Name, Description) VALUES
  (1, 'Pbar held', 'named by an estimate'), (2, 'Pbar free', 'own sites');
INSERT INTO tblPbarScenarioDefinitions ("24hr_AggregationScenarioID", ManagementUnitID, AccessSiteID) VALUES
  (1, 1, 1), (2, 1, 1), (2, 2, 2), (2, 2, 3);

INSERT INTO tblCpueAggregationScenarios (Cpue_AggregationScenarioID, Name, Description) VALUES
  (1, 'Pool all', 'every unit from every unit'), (2, 'Agg held', '');
INSERT INTO tblCpueAggregationScenarioDefinitions (Cpue_AggregationScenarioID, ManagementUnitID, UseInterviewsFromMU)
  VALUES (1, 1, 1), (1, 1, 2), (1, 1, 3), (1, 2, 1), (1, 2, 2), (1, 2, 3), (2, 3, 3);

INSERT INTO tblCpueContactMethodEstimatorScenarios (Cpue_ContactMethodEstimatorScenarioID, Name, Description) VALUES
  (1, 'CM held', ''), (2, 'CM free', 'boats long, shore short');
INSERT INTO tblContactMethodEstimatorScenarioDefinitions
  (Cpue_ContactMethodEstimatorScenarioID, ObservationModeID, CpueEstimatorID) VALUES
  (1, 1, 1), (2, 1, 2), (2, 2, 1);

INSERT INTO tblESTIMATE_DEFINITION (EstimateID, Name, "24hr_AggregationScenarioID", Cpue_AggregationScenarioID,
    Cpue_ContactMethodEstimatorScenarioID) VALUES (1, 'Season 2005', 1, 2, 1);
