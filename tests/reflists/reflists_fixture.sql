-- A small survey: three units, three sites, a few items of every list, and survey rows that the
-- merges of the tests move. Twins are planted on purpose:
--   episodes E1 (observer 1) and E2 (observer 2) differ only in the lead observer;
--   effort days at site 1 and site 2 differ only in the site;
--   openings of gear 1 and gear 2 in unit 1 differ only in the gear;
--   E1 has other harvesters 2 and 3, E3 other observers 3 and 4.

INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name, Description) VALUES
  (1, 'D1a:   Upper Reach', 'above the canyon'),
  (2, 'D2a:   Mission Bridge to Hope', NULL),
  (3, 'D3b:   Lower Reach', NULL);
INSERT INTO tblAccessSiteDescriptions (AccessSiteID, Name, Description, ManagementUnitID) VALUES
  (1, 'Alpha Bar', NULL, 1), (2, 'Beta Landing', NULL, 2), (3, 'Gamma Rock', 'south shore', 2);
INSERT INTO tblGearTypeDescriptions (GearTypeID, Name) VALUES (1, 'Drift Net'), (2, 'Set Net'), (3, 'Dip Net');
INSERT INTO tblSpecies (SpeciesID, Name) VALUES (1, 'Chinook'), (2, 'Coho'), (3, 'Sockeye');
INSERT INTO tblObserverNames (ObserverID, Name) VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cid'), (4, 'Dee');
INSERT INTO tblHarvesters (HarvesterID, Name) VALUES (1, 'Hal'), (2, 'Ida'), (3, 'Jon');
INSERT INTO tblNativeBands (BandAffiliationID, Name) VALUES (1, 'Band A'), (2, 'Band B');
INSERT INTO tblPermitDescriptions (PermitID, Name) VALUES (1, 'P-100'), (2, 'P-200');
INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name) VALUES (1, 'Boat'), (2, 'Shore');
INSERT INTO tblObservationTechnique (ObservationMethodID, Name) VALUES (1, 'Interview'), (2, 'Observed');
INSERT INTO tblObservationConditionsDescriptions (ObservationConditionsID, Name) VALUES (1, 'Clear'), (2, 'Fog');

INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
    PrimaryObserverID, ObservationMethodID, PrimaryHarvesterID, PermitID, BandID) VALUES
  (1, 1, '2005-06-01 00:00:00', '2005-06-01 08:00:00', '2005-06-01 10:00:00', 1, 1, 1, 1, 1),  -- E1
  (1, 1, '2005-06-01 00:00:00', '2005-06-01 08:00:00', '2005-06-01 10:00:00', 2, 1, 1, 1, 2),  -- E2
  (2, 2, '2005-06-02 00:00:00', '2005-06-02 08:00:00', '2005-06-02 11:00:00', 1, 2, 2, 2, 1);  -- E3
INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
    PrimaryObserverID, SpeciesID, ObservationModeID, Catch) VALUES
  (1, 1, '2005-06-01 00:00:00', '2005-06-01 08:00:00', '2005-06-01 10:00:00', 1, 1, 1, 5),
  (1, 1, '2005-06-01 00:00:00', '2005-06-01 08:00:00', '2005-06-01 10:00:00', 1, 2, 1, 3),
  (1, 1, '2005-06-01 00:00:00', '2005-06-01 08:00:00', '2005-06-01 10:00:00', 2, 1, 1, 7),
  (2, 2, '2005-06-02 00:00:00', '2005-06-02 08:00:00', '2005-06-02 11:00:00', 1, 1, 2, 9);
INSERT INTO tblObserver_CatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
    PrimaryObserverID, ObserverID) VALUES
  (2, 2, '2005-06-02 00:00:00', '2005-06-02 08:00:00', '2005-06-02 11:00:00', 1, 3),
  (2, 2, '2005-06-02 00:00:00', '2005-06-02 08:00:00', '2005-06-02 11:00:00', 1, 4);
INSERT INTO tblHarvesters_CatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
    PrimaryObserverID, HarvesterID) VALUES
  (1, 1, '2005-06-01 00:00:00', '2005-06-01 08:00:00', '2005-06-01 10:00:00', 1, 2),
  (1, 1, '2005-06-01 00:00:00', '2005-06-01 08:00:00', '2005-06-01 10:00:00', 1, 3),
  (2, 2, '2005-06-02 00:00:00', '2005-06-02 08:00:00', '2005-06-02 11:00:00', 1, 3);

INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID, ObservationConditionsID) VALUES
  (1, '2005-06-01 09:00:00', 1, 1);
INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, GearActivityID, GearCount,
    ObservationModeID) VALUES
  (1, '2005-06-01 09:00:00', 1, 1, 1, 4, 1),
  (1, '2005-06-01 09:00:00', 1, 2, 1, 2, 1);
INSERT INTO tblObserver_GearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, ObserverID) VALUES
  (1, '2005-06-01 09:00:00', 1, 3);

INSERT INTO tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, PrimaryObserverID, ObservationConditionsID) VALUES
  (1, '2005-06-03 00:00:00', 1, 2),
  (2, '2005-06-03 00:00:00', 1, 1),
  (1, '2005-06-04 00:00:00', 3, 1);
INSERT INTO tblEffortProfiles (AccessSiteID, SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID,
    TimeBlockID, ObserverGearCount, ObservationModeID) VALUES
  (1, '2005-06-03 00:00:00', 1, 1, 1, 0, 3, 6),
  (1, '2005-06-03 00:00:00', 1, 2, 1, 1, 1, 6),
  (2, '2005-06-03 00:00:00', 1, 1, 1, 0, 8, 6),
  (1, '2005-06-04 00:00:00', 3, 1, 1, 5, 2, 6);
INSERT INTO tblObservers_EffortProfiles (ObserverID, AccessSiteID, SurveyStartDate, PrimaryObserverID) VALUES
  (2, 1, '2005-06-04 00:00:00', 3);

INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, Week,
    NumberDaysOpen) VALUES
  ('2005-06-01 00:00:00', '2005-06-03 00:00:00', 1, 1, 1, 2005, 22, 2),
  ('2005-06-01 00:00:00', '2005-06-03 00:00:00', 1, 2, 1, 2005, 22, 2),
  ('2005-06-01 00:00:00', '2005-06-03 00:00:00', 2, 1, 2, 2005, 22, 1);

INSERT INTO tblESTIMATE_DEFINITION (EstimateID, Name) VALUES (1, 'Season 2005');
INSERT INTO tblAreasInterestDefinitions (EstimateID, ManagementUnitID) VALUES (1, 1), (1, 2);
INSERT INTO tblSpeciesInterestDefinitions (EstimateID, SpeciesID) VALUES (1, 1);
INSERT INTO tblGearInterestDefinitions (EstimateID, GearTypeID) VALUES (1, 1), (1, 2);
INSERT INTO tblPbarScenarios ("24hr_AggregationScenarioID", Name) VALUES (1, 'All sites');
INSERT INTO tblPbarScenarioDefinitions ("24hr_AggregationScenarioID", ManagementUnitID, AccessSiteID) VALUES
  (1, 1, 1), (1, 2, 2);
INSERT INTO tblCpueAggregationScenarios (Cpue_AggregationScenarioID, Name) VALUES (1, 'Own unit');
INSERT INTO tblCpueAggregationScenarioDefinitions (Cpue_AggregationScenarioID, ManagementUnitID, UseInterviewsFromMU)
  VALUES (1, 1, 1), (1, 2, 2), (1, 3, 2);
