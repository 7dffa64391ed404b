-- Reference rows of the estimation-run tests. Each test adds its survey rows to the staging tables
-- below and its estimate definitions; RunTestKit.h appends the statements that move the staging rows
-- into the survey tables (episode and flight headers made from them).

INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name, Description) VALUES
  (1, 'Unit one', NULL), (2, 'Unit two', NULL), (3, 'Unit three', NULL);
INSERT INTO tblAccessSiteDescriptions (AccessSiteID, Name, Description, ManagementUnitID) VALUES
  (1, 'Site one', NULL, 1), (2, 'Site two', NULL, 2);
INSERT INTO tblGearTypeDescriptions (GearTypeID, Name, Description) VALUES (1, 'Set net', NULL), (2, 'Drift net', NULL);
INSERT INTO tblSpecies (SpeciesID, Name, Description) VALUES (1, 'Sockeye', NULL), (2, 'Chinook', NULL);
INSERT INTO tblObserverNames (ObserverID, Name, Details) VALUES (1, 'Observer', NULL);
INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name, Description) VALUES
  (1, 'Landing interview', NULL), (2, 'Roving interview', NULL), (3, 'Aerial count', NULL),
  (4, 'Boat count', NULL), (5, 'Telephone interview', NULL);

-- Landing interviews by Ratio of Means (trips of 30 minutes or more), roving ones by Mean of Ratios
-- (60 minutes or more); telephone interviews have no estimator.
INSERT INTO tblCpueEstimatorDescriptions (CpueEstimatorID, Name, CpueEstimatorType, TripDurationExcluded) VALUES
  (1, 'Ratio of Means, 30 minutes', 0, 30), (2, 'Mean of Ratios, 60 minutes', 1, 60);
INSERT INTO tblCpueContactMethodEstimatorScenarios (Cpue_ContactMethodEstimatorScenarioID, Name, Description)
  VALUES (1, 'Standard', '');
INSERT INTO tblContactMethodEstimatorScenarioDefinitions (Cpue_ContactMethodEstimatorScenarioID, ObservationModeID,
    CpueEstimatorID) VALUES (1, 1, 1), (1, 2, 2);

-- Unit 1 pools with itself and unit 2; unit 2 with itself; unit 3 has no pooling group.
INSERT INTO tblCpueAggregationScenarios (Cpue_AggregationScenarioID, Name, Description) VALUES (1, 'Neighbours', '');
INSERT INTO tblCpueAggregationScenarioDefinitions (Cpue_AggregationScenarioID, ManagementUnitID, UseInterviewsFromMU)
  VALUES (1, 1, 1), (1, 1, 2), (1, 2, 2);

INSERT INTO tblIbarScenarios (InstEff_ObservationModeScenarioID, Name) VALUES (1, 'Aerial counts'), (2, 'No modes');
INSERT INTO tblIbarScenarioDefinitions (ObservationModeScenarioID, ObservationModeID) VALUES (1, 3);

INSERT INTO tblPbarScenarios ("24hr_AggregationScenarioID", Name, Description) VALUES (1, 'Own sites', '');
INSERT INTO tblPbarScenarioDefinitions ("24hr_AggregationScenarioID", ManagementUnitID, AccessSiteID) VALUES
  (1, 1, 1), (1, 2, 2);

INSERT INTO tblUserIDs (UserID, Name) VALUES (1, 'Analyst');

-- Staging: catch interview species rows, active-gear counts of flights, 24-hour survey counts.
CREATE TEMP TABLE ci (mu, gear, species, start, finish, mode, catch, units, week);
CREATE TEMP TABLE gc (mu, entered, gear, mode, count, week);
CREATE TEMP TABLE ep (site, start, gear, block, count, week);
