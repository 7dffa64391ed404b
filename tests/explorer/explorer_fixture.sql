-- A small survey: a few records of each topic, made so that the explorer's joins, orders, keys and
-- filters each show in them.
INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name) VALUES (1, 'Lower River'), (2, 'Upper River'), (12, 'Canyon');
INSERT INTO tblAccessSiteDescriptions (AccessSiteID, Name, ManagementUnitID) VALUES (5, 'Bar Landing', 1), (6, 'Ferry Dock', 2);
INSERT INTO tblGearTypeDescriptions (GearTypeID, Name) VALUES (3, 'Set net'), (4, 'Dip net');
INSERT INTO tblSpecies (SpeciesID, Name) VALUES (7, 'Chinook'), (8, 'Sockeye');
INSERT INTO tblObserverNames (ObserverID, Name) VALUES (7, 'Ada Fenwick'), (9, 'Tom Birch');
-- Observers 100 to 140: lists of many three-digit IDs.
INSERT INTO tblObserverNames (ObserverID, Name)
  WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 140) SELECT i, 'Observer ' || i FROM n;
INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name) VALUES (1, 'Shore');
INSERT INTO tblObservationTechnique (ObservationMethodID, Name) VALUES (1, 'Catch card');
INSERT INTO tblHarvesters (HarvesterID, Name) VALUES (1, 'J. Doe');
INSERT INTO tblNativeBands (BandAffiliationID, Name) VALUES (1, 'Canyon Band');
INSERT INTO tblPermitDescriptions (PermitID, Name) VALUES (1, 'CF-2008-0112');
INSERT INTO tblObservationConditionsDescriptions (ObservationConditionsID, Name) VALUES (1, 'Clear');

-- Catch interviews. E4's species row has no observation mode, so it is never listed; E5 has no paper sheet.
INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
  PrimaryObserverID, PaperSheetID, CompletedEpisode, ObservationMethodID, PrimaryHarvesterID, PermitID, BandID,
  MarkedForPossibleErrors, Notes) VALUES
  (1, 3, '2008-06-25 14:30:00', '2008-06-25 08:00:00', '2008-06-25 12:30:00', 7, 'CI-08-101', 1, 1, 1, 1, 1, 0, 'Net checked twice'),
  (2, 4, '2008-07-01 13:25:00', '2008-07-01 10:45:00', '2008-07-01 13:15:00', 9, 'O''Hara 50%_x', 0, NULL, NULL, NULL, NULL, 1, NULL),
  (12, 3, '2008-06-30 14:00:00', '2008-06-30 09:00:00', '2008-06-30 10:00:00', 7, 'O''Hara 50Zx', 1, 1, NULL, NULL, NULL, 0, NULL),
  (1, 4, '2008-06-20 10:00:00', '2008-06-20 08:00:00', '2008-06-20 09:00:00', 9, 'CI-08-090', 1, 1, NULL, NULL, NULL, 0, NULL),
  (1, 3, '2008-06-27 09:00:00', '2008-06-27 07:00:00', '2008-06-27 08:30:00', 9, NULL, 1, 1, NULL, NULL, NULL, 0, NULL);
INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
  PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips) VALUES
  (1, 3, '2008-06-25 14:30:00', '2008-06-25 08:00:00', '2008-06-25 12:30:00', 7, 8, 26, 1, 2, 0, 1, 0),
  (1, 3, '2008-06-25 14:30:00', '2008-06-25 08:00:00', '2008-06-25 12:30:00', 7, 7, 26, 1, 4, 1, 1, 0),
  (2, 4, '2008-07-01 13:25:00', '2008-07-01 10:45:00', '2008-07-01 13:15:00', 9, 7, 27, 1, 10, 0, 2, 1),
  (12, 3, '2008-06-30 14:00:00', '2008-06-30 09:00:00', '2008-06-30 10:00:00', 7, 8, 27, 1, 0, 0, 1, 0),
  (1, 4, '2008-06-20 10:00:00', '2008-06-20 08:00:00', '2008-06-20 09:00:00', 9, 7, 25, NULL, 3, 0, 1, 0),
  (1, 3, '2008-06-27 09:00:00', '2008-06-27 07:00:00', '2008-06-27 08:30:00', 9, 7, 26, 1, 1, 0, 1, 0);

-- A 24-hour effort survey without conditions (still listed).
INSERT INTO tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, PrimaryObserverID, PaperSheetID, ObservationConditionsID,
  MarkedForPossibleErrors) VALUES (5, '2008-06-26 06:00:00', 7, 'EF-1', NULL, 0);
INSERT INTO tblEffortProfiles (AccessSiteID, SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID, TimeBlockID,
  ObserverGearCount, Week, ObservationModeID) VALUES
  (5, '2008-06-26 06:00:00', 7, 3, 1, 10, 3, 26, 6),
  (5, '2008-06-26 06:00:00', 7, 3, 1, 6, 5, 26, 6),
  (5, '2008-06-26 06:00:00', 7, 3, 2, 6, 1, 26, 6);

-- A flight over unit 12 at 9:05 on 3 July 2006 by observer 7.
INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID, PaperSheetID, ObservationConditionsID,
  MarkedForPossibleErrors) VALUES (12, '2006-07-03 09:05:00', 7, 'GC-1', 1, 1);
INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, GearActivityID, GearCount,
  ObservationModeID, Week) VALUES
  (12, '2006-07-03 09:05:00', 7, 4, 1, 2, 1, 27),
  (12, '2006-07-03 09:05:00', 7, 3, 2, 4, 1, 27),
  (12, '2006-07-03 09:05:00', 7, 3, 1, 12, 1, 27);

INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, NumberDaysOpen, Year, Week, Notes) VALUES
  ('2008-06-23 08:00:00', '2008-06-25 20:00:00', 2, 3, 7, 2.5, 2008, 26, NULL),
  ('2008-06-23 08:00:00', '2008-06-25 20:00:00', 1, 3, 7, 2.5, 2008, 26, 'First opening'),
  ('2008-06-30 08:00:00', '2008-07-01 20:00:00', 1, 4, 8, 1.5, 2008, 27, NULL);
