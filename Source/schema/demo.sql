-- Demo survey database: three weeks of a small river fishery (statistical weeks 27 to 29 of 2008,
-- 30 June to 20 July), applied after the schema. Weeks follow the program's rule: Monday is the first
-- day and the week holding 1 January is week 1, so 30 June to 6 July 2008 is week 27.
--
--   management units  1 A1a (river mouth), 2 A2b (middle reach), 3 B1c (upper river)
--   access sites      1, 2 in unit 1; 3 in unit 2; 4 in unit 3
--   gear types        1 set net, 2 drift net, 3 dip net
--   species           1 sockeye, 2 chinook, 3 coho
--   observation modes 1 and 2 interview contact methods, 3 aerial count, 4 boat count,
--                     6 (fixed row) 24-hour effort survey
--   catch interviews  three per unit and week, species rows, other observers and harvesters;
--                     one 20-minute trip, one interview without band or permit (-9999), one marked
--   openings          Tuesday to Thursday every week (Tuesday to Friday in week 29) for units 1-3,
--                     gear types 1-2, species 1-2, and a half-day Saturday dip-net opening for coho
--                     in unit 1 stored as one day
--   gear counts       two flights per unit and week (one flight of week 28 is a boat count), gear types 1-2
--   effort surveys    one 24-hour survey per access site and week, gear types 1-2, every hour
--   estimation        estimators, scenarios of the four kinds, one user and two weekly bootstrap
--                     estimate definitions over all three units, species 1-2 and gear types 1-2: one by
--                     the hierarchical approach, always pooled; one by the weighted approach, each unit's
--                     own interviews first and pooled with its neighbours' below three
--   reports           one Tabulo report of two saved queries

INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name, Description) VALUES
  (1, 'A1a:   River mouth to Rock Bridge', 'Tidal reach, mostly set nets'),
  (2, 'A2b:   Rock Bridge to Falls Canyon', 'Middle reach'),
  (3, 'B1c:   Falls Canyon to Upper Forks', NULL);

INSERT INTO tblAccessSiteDescriptions (AccessSiteID, Name, Description, ManagementUnitID) VALUES
  (1, 'Mouth Boat Launch', 'Public ramp on the south bank', 1),
  (2, 'Rock Bridge Landing', NULL, 1),
  (3, 'Canyon Road Pullout', 'Gravel bar below the road', 2),
  (4, 'Upper Forks Camp', NULL, 3);

INSERT INTO tblGearTypeDescriptions (GearTypeID, Name, Description) VALUES
  (1, 'Set net', 'Gill net anchored to shore'),
  (2, 'Drift net', 'Gill net drifted from a boat'),
  (3, 'Dip net', NULL);

INSERT INTO tblSpecies (SpeciesID, Name, Description) VALUES
  (1, 'Sockeye salmon', NULL),
  (2, 'Chinook salmon', NULL),
  (3, 'Coho salmon', NULL);

INSERT INTO tblObserverNames (ObserverID, Name, Details) VALUES
  (1, 'Ada Fenwick', 'Flight crew lead'),
  (2, 'Marcus Tell', 'Flight crew'),
  (3, 'Rosa Inglund', 'Creel technician'),
  (4, 'Tom Birch', 'Creel technician');

INSERT INTO tblHarvesters (HarvesterID, Name, Description) VALUES
  (1, 'Jonas Reed', NULL),
  (2, 'Lena Park', NULL),
  (3, 'Ole Strand', NULL),
  (4, 'Mae Fuller', NULL),
  (5, 'Sam Okada', NULL);

INSERT INTO tblNativeBands (BandAffiliationID, Name, Description) VALUES
  (1, 'River Band', NULL),
  (2, 'Canyon Band', NULL);

INSERT INTO tblPermitDescriptions (PermitID, Name, Description) VALUES
  (1, 'CF-2008-0112', NULL),
  (2, 'CF-2008-0147', NULL),
  (3, 'CF-2008-0203', NULL),
  (4, 'CF-2008-0311', NULL);

INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name, Description) VALUES
  (1, 'Interview at landing', 'Harvester met at the access site'),
  (2, 'Roving interview', 'Harvester met on the water'),
  (3, 'Aerial count', 'Instantaneous count from an over-flight'),
  (4, 'Boat count', 'Instantaneous count from a survey boat');

INSERT INTO tblObservationTechnique (ObservationMethodID, Name, Description) VALUES
  (1, 'Face to face', NULL),
  (2, 'Telephone', NULL),
  (3, 'Catch card', NULL);

INSERT INTO tblObservationConditionsDescriptions (ObservationConditionsID, Name, Description) VALUES
  (1, 'Clear and calm', NULL),
  (2, 'Overcast', NULL),
  (3, 'Rain', NULL),
  (4, 'Strong wind', 'Counts may be low');

------------------------------------------------------------------------------------------------------
-- Catch interviews
------------------------------------------------------------------------------------------------------

INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID,
    PaperSheetID, CompletedEpisode, ObservationMethodID, PrimaryHarvesterID, PermitID, BandID,
    MarkedForPossibleErrors, Notes) VALUES
  (1, 1, '2008-07-01 13:25:00', '2008-07-01 10:45:00', '2008-07-01 13:15:00', 3, 'CI-08-101', 1, 2, 1, 3, 2, 0, ''),
  (1, 2, '2008-07-02 12:55:00', '2008-07-02 08:15:00', '2008-07-02 12:15:00', 3, 'CI-08-102', 1, 1, 5, 1, 2, 0, ''),
  (1, 1, '2008-07-01 17:50:00', '2008-07-01 11:30:00', '2008-07-01 17:30:00', 3, 'CI-08-103', 1, 1, 5, 4, 2, 0, ''),
  (2, 2, '2008-07-01 15:35:00', '2008-07-01 09:15:00', '2008-07-01 15:15:00', 4, 'CI-08-104', 1, 3, 2, 2, 1, 0, ''),
  (2, 1, '2008-07-02 10:00:00', '2008-07-02 09:30:00', '2008-07-02 09:50:00', 4, 'CI-08-105', 1, 1, 3, 3, 2, 0, ''),
  (2, 2, '2008-07-01 14:55:00', '2008-07-01 08:45:00', '2008-07-01 14:45:00', 4, 'CI-08-106', 0, 2, 1, 3, 2, 0, ''),
  (3, 1, '2008-07-02 12:55:00', '2008-07-02 06:45:00', '2008-07-02 12:45:00', 3, 'CI-08-107', 1, 1, 3, 4, 1, 0, ''),
  (3, 2, '2008-07-02 11:20:00', '2008-07-02 08:30:00', '2008-07-02 11:00:00', 3, 'CI-08-108', 1, 1, 5, 4, 2, 0, ''),
  (3, 1, '2008-07-02 14:10:00', '2008-07-02 09:00:00', '2008-07-02 14:00:00', 3, 'CI-08-109', 1, 1, 1, -9999, -9999, 0, ''),
  (1, 1, '2008-07-08 15:30:00', '2008-07-08 08:00:00', '2008-07-08 15:00:00', 3, 'CI-08-110', 1, 1, 5, 3, 1, 0, ''),
  (1, 2, '2008-07-09 16:30:00', '2008-07-09 09:00:00', '2008-07-09 16:00:00', 3, 'CI-08-111', 1, 2, 5, 2, 2, 0, ''),
  (1, 1, '2008-07-08 12:15:00', '2008-07-08 09:15:00', '2008-07-08 11:45:00', 3, 'CI-08-112', 1, 1, 2, 4, 2, 0, ''),
  (2, 2, '2008-07-08 16:40:00', '2008-07-08 08:00:00', '2008-07-08 16:00:00', 4, 'CI-08-113', 0, 1, 2, 4, 1, 0, ''),
  (2, 1, '2008-07-08 11:30:00', '2008-07-08 06:00:00', '2008-07-08 11:00:00', 4, 'CI-08-114', 1, 1, 4, 3, 1, 1, 'Catch count unclear on the form'),
  (2, 2, '2008-07-08 11:45:00', '2008-07-08 07:15:00', '2008-07-08 11:15:00', 4, 'CI-08-115', 1, 3, 2, 1, -9999, 0, ''),
  (3, 1, '2008-07-08 18:10:00', '2008-07-08 09:30:00', '2008-07-08 17:30:00', 3, 'CI-08-116', 1, 2, 3, 4, 1, 0, ''),
  (3, 2, '2008-07-08 11:55:00', '2008-07-08 08:45:00', '2008-07-08 11:15:00', 4, 'CI-08-117', 1, 1, 5, 4, 1, 0, ''),
  (3, 1, '2008-07-08 16:30:00', '2008-07-08 11:00:00', '2008-07-08 16:00:00', 3, 'CI-08-118', 1, 1, 1, 1, 2, 0, ''),
  (1, 1, '2008-07-16 12:05:00', '2008-07-16 07:45:00', '2008-07-16 11:45:00', 3, 'CI-08-119', 1, 1, 1, 4, 1, 0, ''),
  (1, 2, '2008-07-17 14:30:00', '2008-07-17 11:30:00', '2008-07-17 14:00:00', 3, 'CI-08-120', 0, 1, 3, 4, 1, 0, ''),
  (1, 1, '2008-07-15 16:55:00', '2008-07-15 08:15:00', '2008-07-15 16:15:00', 3, 'CI-08-121', 1, 2, 3, 4, -9999, 0, ''),
  (2, 2, '2008-07-18 15:30:00', '2008-07-18 08:00:00', '2008-07-18 15:00:00', 4, 'CI-08-122', 1, 1, 2, 4, 1, 0, 'Fished the back eddy'),
  (2, 1, '2008-07-17 15:05:00', '2008-07-17 10:45:00', '2008-07-17 14:45:00', 4, 'CI-08-123', 1, 1, 2, 4, 1, 0, ''),
  (2, 2, '2008-07-15 17:50:00', '2008-07-15 10:30:00', '2008-07-15 17:30:00', 4, 'CI-08-124', 1, 1, 3, 2, 2, 0, ''),
  (3, 1, '2008-07-16 11:35:00', '2008-07-16 07:15:00', '2008-07-16 11:15:00', 4, 'CI-08-125', 1, 1, 1, 2, 1, 0, ''),
  (3, 2, '2008-07-16 15:10:00', '2008-07-16 10:30:00', '2008-07-16 14:30:00', 3, 'CI-08-126', 1, 3, 1, 3, 1, 0, ''),
  (3, 1, '2008-07-18 17:00:00', '2008-07-18 08:30:00', '2008-07-18 16:30:00', 4, 'CI-08-127', 0, 1, 3, 2, 2, 0, ''),
  (1, 3, '2008-07-19 12:20:00', '2008-07-19 09:00:00', '2008-07-19 12:00:00', 3, 'CI-08-128', 1, 1, 3, 1, 1, 0, '');

INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID,
    SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips) VALUES
  (1, 1, '2008-07-01 13:25:00', '2008-07-01 10:45:00', '2008-07-01 13:15:00', 3, 1, 27, 2, 14, 2, 2, 0),
  (1, 2, '2008-07-02 12:55:00', '2008-07-02 08:15:00', '2008-07-02 12:15:00', 3, 1, 27, 1, 6, 1, 1, 0),
  (1, 2, '2008-07-02 12:55:00', '2008-07-02 08:15:00', '2008-07-02 12:15:00', 3, 2, 27, 1, 5, 1, 1, 0),
  (1, 1, '2008-07-01 17:50:00', '2008-07-01 11:30:00', '2008-07-01 17:30:00', 3, 1, 27, 1, 24, 0, 1, 1),
  (2, 2, '2008-07-01 15:35:00', '2008-07-01 09:15:00', '2008-07-01 15:15:00', 4, 1, 27, 2, 14, 2, 1, 1),
  (2, 1, '2008-07-02 10:00:00', '2008-07-02 09:30:00', '2008-07-02 09:50:00', 4, 1, 27, 1, 2, 1, 2, 1),
  (2, 2, '2008-07-01 14:55:00', '2008-07-01 08:45:00', '2008-07-01 14:45:00', 4, 1, 27, 1, 19, 1, 1, 0),
  (2, 2, '2008-07-01 14:55:00', '2008-07-01 08:45:00', '2008-07-01 14:45:00', 4, 2, 27, 1, 4, 2, 1, 1),
  (3, 1, '2008-07-02 12:55:00', '2008-07-02 06:45:00', '2008-07-02 12:45:00', 3, 1, 27, 2, 10, 0, 1, 1),
  (3, 1, '2008-07-02 12:55:00', '2008-07-02 06:45:00', '2008-07-02 12:45:00', 3, 2, 27, 2, 5, 2, 1, 1),
  (3, 2, '2008-07-02 11:20:00', '2008-07-02 08:30:00', '2008-07-02 11:00:00', 3, 1, 27, 1, 19, 2, 1, 1),
  (3, 1, '2008-07-02 14:10:00', '2008-07-02 09:00:00', '2008-07-02 14:00:00', 3, 1, 27, 1, 44, 0, 2, 0),
  (3, 1, '2008-07-02 14:10:00', '2008-07-02 09:00:00', '2008-07-02 14:00:00', 3, 2, 27, 1, 3, 1, 2, 0),
  (1, 1, '2008-07-08 15:30:00', '2008-07-08 08:00:00', '2008-07-08 15:00:00', 3, 1, 28, 2, 12, 0, 1, 1),
  (1, 1, '2008-07-08 15:30:00', '2008-07-08 08:00:00', '2008-07-08 15:00:00', 3, 2, 28, 2, 5, 1, 1, 1),
  (1, 2, '2008-07-09 16:30:00', '2008-07-09 09:00:00', '2008-07-09 16:00:00', 3, 1, 28, 1, 1, 0, 1, 0),
  (1, 1, '2008-07-08 12:15:00', '2008-07-08 09:15:00', '2008-07-08 11:45:00', 3, 1, 28, 1, 20, 0, 1, 0),
  (2, 2, '2008-07-08 16:40:00', '2008-07-08 08:00:00', '2008-07-08 16:00:00', 4, 1, 28, 2, 28, 0, 2, 0),
  (2, 1, '2008-07-08 11:30:00', '2008-07-08 06:00:00', '2008-07-08 11:00:00', 4, 1, 28, 1, 19, 0, 1, 0),
  (2, 1, '2008-07-08 11:30:00', '2008-07-08 06:00:00', '2008-07-08 11:00:00', 4, 2, 28, 1, 4, 1, 1, 1),
  (2, 2, '2008-07-08 11:45:00', '2008-07-08 07:15:00', '2008-07-08 11:15:00', 4, 1, 28, 1, 15, 1, 1, 0),
  (2, 2, '2008-07-08 11:45:00', '2008-07-08 07:15:00', '2008-07-08 11:15:00', 4, 2, 28, 1, 0, 0, 1, 0),
  (3, 1, '2008-07-08 18:10:00', '2008-07-08 09:30:00', '2008-07-08 17:30:00', 3, 1, 28, 2, 2, 1, 1, 1),
  (3, 2, '2008-07-08 11:55:00', '2008-07-08 08:45:00', '2008-07-08 11:15:00', 4, 1, 28, 1, 4, 1, 2, 0),
  (3, 2, '2008-07-08 11:55:00', '2008-07-08 08:45:00', '2008-07-08 11:15:00', 4, 2, 28, 1, 5, 2, 2, 1),
  (3, 1, '2008-07-08 16:30:00', '2008-07-08 11:00:00', '2008-07-08 16:00:00', 3, 1, 28, 1, 7, 2, 1, 1),
  (1, 1, '2008-07-16 12:05:00', '2008-07-16 07:45:00', '2008-07-16 11:45:00', 3, 1, 29, 2, 14, 1, 1, 0),
  (1, 1, '2008-07-16 12:05:00', '2008-07-16 07:45:00', '2008-07-16 11:45:00', 3, 2, 29, 2, 0, 2, 1, 0),
  (1, 2, '2008-07-17 14:30:00', '2008-07-17 11:30:00', '2008-07-17 14:00:00', 3, 1, 29, 1, 19, 0, 1, 0),
  (1, 1, '2008-07-15 16:55:00', '2008-07-15 08:15:00', '2008-07-15 16:15:00', 3, 1, 29, 1, 22, 0, 2, 0),
  (2, 2, '2008-07-18 15:30:00', '2008-07-18 08:00:00', '2008-07-18 15:00:00', 4, 1, 29, 2, 15, 0, 1, 0),
  (2, 1, '2008-07-17 15:05:00', '2008-07-17 10:45:00', '2008-07-17 14:45:00', 4, 1, 29, 1, 12, 2, 1, 1),
  (2, 2, '2008-07-15 17:50:00', '2008-07-15 10:30:00', '2008-07-15 17:30:00', 4, 1, 29, 1, 5, 2, 1, 1),
  (2, 2, '2008-07-15 17:50:00', '2008-07-15 10:30:00', '2008-07-15 17:30:00', 4, 2, 29, 1, 5, 0, 1, 1),
  (3, 1, '2008-07-16 11:35:00', '2008-07-16 07:15:00', '2008-07-16 11:15:00', 4, 1, 29, 2, 4, 2, 2, 0),
  (3, 1, '2008-07-16 11:35:00', '2008-07-16 07:15:00', '2008-07-16 11:15:00', 4, 2, 29, 2, 4, 0, 2, 1),
  (3, 2, '2008-07-16 15:10:00', '2008-07-16 10:30:00', '2008-07-16 14:30:00', 3, 1, 29, 1, 14, 0, 1, 1),
  (3, 1, '2008-07-18 17:00:00', '2008-07-18 08:30:00', '2008-07-18 16:30:00', 4, 1, 29, 1, 16, 0, 1, 0),
  (1, 3, '2008-07-19 12:20:00', '2008-07-19 09:00:00', '2008-07-19 12:00:00', 3, 3, 29, 2, 6, 0, 1, 0);

INSERT INTO tblObserver_CatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID, ObserverID) VALUES
  (1, 2, '2008-07-02 12:55:00', '2008-07-02 08:15:00', '2008-07-02 12:15:00', 3, 1),
  (2, 2, '2008-07-01 14:55:00', '2008-07-01 08:45:00', '2008-07-01 14:45:00', 4, 1),
  (1, 1, '2008-07-08 15:30:00', '2008-07-08 08:00:00', '2008-07-08 15:00:00', 3, 1),
  (2, 1, '2008-07-08 11:30:00', '2008-07-08 06:00:00', '2008-07-08 11:00:00', 4, 1),
  (3, 1, '2008-07-08 16:30:00', '2008-07-08 11:00:00', '2008-07-08 16:00:00', 3, 1),
  (2, 2, '2008-07-18 15:30:00', '2008-07-18 08:00:00', '2008-07-18 15:00:00', 4, 1),
  (3, 2, '2008-07-16 15:10:00', '2008-07-16 10:30:00', '2008-07-16 14:30:00', 3, 1);

INSERT INTO tblHarvesters_CatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID, HarvesterID) VALUES
  (1, 1, '2008-07-01 17:50:00', '2008-07-01 11:30:00', '2008-07-01 17:30:00', 3, 3),
  (2, 2, '2008-07-01 14:55:00', '2008-07-01 08:45:00', '2008-07-01 14:45:00', 4, 2),
  (2, 2, '2008-07-01 14:55:00', '2008-07-01 08:45:00', '2008-07-01 14:45:00', 4, 4),
  (3, 1, '2008-07-02 14:10:00', '2008-07-02 09:00:00', '2008-07-02 14:00:00', 3, 2),
  (1, 1, '2008-07-08 12:15:00', '2008-07-08 09:15:00', '2008-07-08 11:45:00', 3, 3),
  (1, 1, '2008-07-08 12:15:00', '2008-07-08 09:15:00', '2008-07-08 11:45:00', 3, 5),
  (2, 2, '2008-07-08 11:45:00', '2008-07-08 07:15:00', '2008-07-08 11:15:00', 4, 1),
  (3, 1, '2008-07-08 16:30:00', '2008-07-08 11:00:00', '2008-07-08 16:00:00', 3, 4),
  (3, 1, '2008-07-08 16:30:00', '2008-07-08 11:00:00', '2008-07-08 16:00:00', 3, 3),
  (1, 1, '2008-07-15 16:55:00', '2008-07-15 08:15:00', '2008-07-15 16:15:00', 3, 2),
  (2, 2, '2008-07-15 17:50:00', '2008-07-15 10:30:00', '2008-07-15 17:30:00', 4, 4),
  (2, 2, '2008-07-15 17:50:00', '2008-07-15 10:30:00', '2008-07-15 17:30:00', 4, 5),
  (3, 1, '2008-07-18 17:00:00', '2008-07-18 08:30:00', '2008-07-18 16:30:00', 4, 1);

INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID, PaperSheetID,
    SurveyStart, SurveyEnd, ObservationConditionsID, MarkedForPossibleErrors, Notes) VALUES
  (1, '2008-07-02 10:05:00', 1, 'GC-08-001', '2008-07-02 09:30:00', '2008-07-02 11:50:00', 1, 0, ''),
  (2, '2008-07-02 10:40:00', 1, 'GC-08-002', '2008-07-02 09:30:00', '2008-07-02 11:50:00', 2, 0, ''),
  (3, '2008-07-02 11:20:00', 1, 'GC-08-003', '2008-07-02 09:30:00', '2008-07-02 11:50:00', 1, 0, ''),
  (1, '2008-07-03 15:00:00', 1, 'GC-08-004', '2008-07-03 14:30:00', '2008-07-03 16:50:00', 4, 0, ''),
  (2, '2008-07-03 15:35:00', 1, 'GC-08-005', '2008-07-03 14:30:00', '2008-07-03 16:50:00', 3, 0, ''),
  (3, '2008-07-03 16:10:00', 1, 'GC-08-006', '2008-07-03 14:30:00', '2008-07-03 16:50:00', 2, 0, ''),
  (1, '2008-07-09 10:05:00', 1, 'GC-08-007', '2008-07-09 09:30:00', '2008-07-09 11:50:00', 1, 0, ''),
  (2, '2008-07-09 10:40:00', 1, 'GC-08-008', '2008-07-09 09:30:00', '2008-07-09 11:50:00', 2, 0, ''),
  (3, '2008-07-09 11:20:00', 1, 'GC-08-009', '2008-07-09 09:30:00', '2008-07-09 11:50:00', 1, 0, ''),
  (1, '2008-07-10 15:00:00', 1, 'GC-08-010', '2008-07-10 14:30:00', '2008-07-10 16:50:00', 4, 0, ''),
  (2, '2008-07-10 15:35:00', 1, 'GC-08-011', '2008-07-10 14:30:00', '2008-07-10 16:50:00', 3, 1, 'Low cloud over the canyon'),
  (3, '2008-07-10 16:10:00', 1, 'GC-08-012', '2008-07-10 14:30:00', '2008-07-10 16:50:00', 2, 0, ''),
  (1, '2008-07-16 10:05:00', 1, 'GC-08-013', '2008-07-16 09:30:00', '2008-07-16 11:50:00', 1, 0, ''),
  (2, '2008-07-16 10:40:00', 1, 'GC-08-014', '2008-07-16 09:30:00', '2008-07-16 11:50:00', 2, 0, ''),
  (3, '2008-07-16 11:20:00', 1, 'GC-08-015', '2008-07-16 09:30:00', '2008-07-16 11:50:00', 1, 0, ''),
  (1, '2008-07-17 15:00:00', 1, 'GC-08-016', '2008-07-17 14:30:00', '2008-07-17 16:50:00', 4, 0, ''),
  (2, '2008-07-17 15:35:00', 1, 'GC-08-017', '2008-07-17 14:30:00', '2008-07-17 16:50:00', 3, 0, ''),
  (3, '2008-07-17 16:10:00', 1, 'GC-08-018', '2008-07-17 14:30:00', '2008-07-17 16:50:00', 2, 0, '');

INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, GearActivityID,
    GearCount, ObservationModeID, Week) VALUES
  (1, '2008-07-02 10:05:00', 1, 1, 1, 20, 3, 27),
  (1, '2008-07-02 10:05:00', 1, 1, 2, 2, 3, 27),
  (1, '2008-07-02 10:05:00', 1, 2, 1, 11, 3, 27),
  (1, '2008-07-02 10:05:00', 1, 2, 2, 2, 3, 27),
  (2, '2008-07-02 10:40:00', 1, 1, 1, 30, 3, 27),
  (2, '2008-07-02 10:40:00', 1, 1, 2, 2, 3, 27),
  (2, '2008-07-02 10:40:00', 1, 2, 1, 10, 3, 27),
  (2, '2008-07-02 10:40:00', 1, 2, 2, 3, 3, 27),
  (3, '2008-07-02 11:20:00', 1, 1, 1, 14, 3, 27),
  (3, '2008-07-02 11:20:00', 1, 1, 2, 3, 3, 27),
  (3, '2008-07-02 11:20:00', 1, 2, 1, 6, 3, 27),
  (3, '2008-07-02 11:20:00', 1, 2, 2, 4, 3, 27),
  (1, '2008-07-03 15:00:00', 1, 1, 1, 10, 3, 27),
  (1, '2008-07-03 15:00:00', 1, 1, 2, 0, 3, 27),
  (1, '2008-07-03 15:00:00', 1, 2, 1, 9, 3, 27),
  (1, '2008-07-03 15:00:00', 1, 2, 2, 3, 3, 27),
  (2, '2008-07-03 15:35:00', 1, 1, 1, 13, 3, 27),
  (2, '2008-07-03 15:35:00', 1, 1, 2, 0, 3, 27),
  (2, '2008-07-03 15:35:00', 1, 2, 1, 7, 3, 27),
  (2, '2008-07-03 15:35:00', 1, 2, 2, 5, 3, 27),
  (3, '2008-07-03 16:10:00', 1, 1, 1, 12, 3, 27),
  (3, '2008-07-03 16:10:00', 1, 1, 2, 2, 3, 27),
  (3, '2008-07-03 16:10:00', 1, 2, 1, 3, 3, 27),
  (3, '2008-07-03 16:10:00', 1, 2, 2, 3, 3, 27),
  (1, '2008-07-09 10:05:00', 1, 1, 1, 14, 3, 28),
  (1, '2008-07-09 10:05:00', 1, 1, 2, 4, 3, 28),
  (1, '2008-07-09 10:05:00', 1, 2, 1, 10, 3, 28),
  (1, '2008-07-09 10:05:00', 1, 2, 2, 0, 3, 28),
  (2, '2008-07-09 10:40:00', 1, 1, 1, 9, 3, 28),
  (2, '2008-07-09 10:40:00', 1, 1, 2, 5, 3, 28),
  (2, '2008-07-09 10:40:00', 1, 2, 1, 11, 3, 28),
  (2, '2008-07-09 10:40:00', 1, 2, 2, 2, 3, 28),
  (3, '2008-07-09 11:20:00', 1, 1, 1, 7, 3, 28),
  (3, '2008-07-09 11:20:00', 1, 1, 2, 2, 3, 28),
  (3, '2008-07-09 11:20:00', 1, 2, 1, 1, 3, 28),
  (3, '2008-07-09 11:20:00', 1, 2, 2, 3, 3, 28),
  (1, '2008-07-10 15:00:00', 1, 1, 1, 6, 3, 28),
  (1, '2008-07-10 15:00:00', 1, 1, 2, 0, 3, 28),
  (1, '2008-07-10 15:00:00', 1, 2, 1, 4, 3, 28),
  (1, '2008-07-10 15:00:00', 1, 2, 2, 0, 3, 28),
  (2, '2008-07-10 15:35:00', 1, 1, 1, 12, 4, 28),
  (2, '2008-07-10 15:35:00', 1, 1, 2, 4, 4, 28),
  (2, '2008-07-10 15:35:00', 1, 2, 1, 11, 4, 28),
  (2, '2008-07-10 15:35:00', 1, 2, 2, 5, 4, 28),
  (3, '2008-07-10 16:10:00', 1, 1, 1, 6, 3, 28),
  (3, '2008-07-10 16:10:00', 1, 1, 2, 2, 3, 28),
  (3, '2008-07-10 16:10:00', 1, 2, 1, 6, 3, 28),
  (3, '2008-07-10 16:10:00', 1, 2, 2, 0, 3, 28),
  (1, '2008-07-16 10:05:00', 1, 1, 1, 23, 3, 29),
  (1, '2008-07-16 10:05:00', 1, 1, 2, 4, 3, 29),
  (1, '2008-07-16 10:05:00', 1, 2, 1, 8, 3, 29),
  (1, '2008-07-16 10:05:00', 1, 2, 2, 2, 3, 29),
  (2, '2008-07-16 10:40:00', 1, 1, 1, 13, 3, 29),
  (2, '2008-07-16 10:40:00', 1, 1, 2, 1, 3, 29),
  (2, '2008-07-16 10:40:00', 1, 2, 1, 8, 3, 29),
  (2, '2008-07-16 10:40:00', 1, 2, 2, 2, 3, 29),
  (3, '2008-07-16 11:20:00', 1, 1, 1, 7, 3, 29),
  (3, '2008-07-16 11:20:00', 1, 1, 2, 1, 3, 29),
  (3, '2008-07-16 11:20:00', 1, 2, 1, 3, 3, 29),
  (3, '2008-07-16 11:20:00', 1, 2, 2, 5, 3, 29),
  (1, '2008-07-17 15:00:00', 1, 1, 1, 7, 3, 29),
  (1, '2008-07-17 15:00:00', 1, 1, 2, 0, 3, 29),
  (1, '2008-07-17 15:00:00', 1, 2, 1, 4, 3, 29),
  (1, '2008-07-17 15:00:00', 1, 2, 2, 2, 3, 29),
  (2, '2008-07-17 15:35:00', 1, 1, 1, 26, 3, 29),
  (2, '2008-07-17 15:35:00', 1, 1, 2, 2, 3, 29),
  (2, '2008-07-17 15:35:00', 1, 2, 1, 5, 3, 29),
  (2, '2008-07-17 15:35:00', 1, 2, 2, 0, 3, 29),
  (3, '2008-07-17 16:10:00', 1, 1, 1, 3, 3, 29),
  (3, '2008-07-17 16:10:00', 1, 1, 2, 3, 3, 29),
  (3, '2008-07-17 16:10:00', 1, 2, 1, 4, 3, 29),
  (3, '2008-07-17 16:10:00', 1, 2, 2, 4, 3, 29);

INSERT INTO tblObserver_GearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, ObserverID) VALUES
  (1, '2008-07-02 10:05:00', 1, 2),
  (2, '2008-07-02 10:40:00', 1, 2),
  (3, '2008-07-02 11:20:00', 1, 2),
  (3, '2008-07-02 11:20:00', 1, 4),
  (1, '2008-07-03 15:00:00', 1, 2),
  (2, '2008-07-03 15:35:00', 1, 2),
  (3, '2008-07-03 16:10:00', 1, 2),
  (3, '2008-07-03 16:10:00', 1, 4),
  (1, '2008-07-09 10:05:00', 1, 2),
  (2, '2008-07-09 10:40:00', 1, 2),
  (3, '2008-07-09 11:20:00', 1, 2),
  (3, '2008-07-09 11:20:00', 1, 4),
  (1, '2008-07-10 15:00:00', 1, 2),
  (2, '2008-07-10 15:35:00', 1, 2),
  (3, '2008-07-10 16:10:00', 1, 2),
  (3, '2008-07-10 16:10:00', 1, 4),
  (1, '2008-07-16 10:05:00', 1, 2),
  (2, '2008-07-16 10:40:00', 1, 2),
  (3, '2008-07-16 11:20:00', 1, 2),
  (3, '2008-07-16 11:20:00', 1, 4),
  (1, '2008-07-17 15:00:00', 1, 2),
  (2, '2008-07-17 15:35:00', 1, 2),
  (3, '2008-07-17 16:10:00', 1, 2),
  (3, '2008-07-17 16:10:00', 1, 4);

------------------------------------------------------------------------------------------------------
-- 24-hour effort surveys: each starts on a Wednesday at 06:00; counts every hour for gear types 1-2.
------------------------------------------------------------------------------------------------------

INSERT INTO tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, PrimaryObserverID, PaperSheetID,
    ObservationConditionsID, MarkedForPossibleErrors, Notes) VALUES
  (1, '2008-07-02 06:00:00', 3, 'EP-08-001', 1, 0, ''),
  (2, '2008-07-02 06:00:00', 4, 'EP-08-002', 1, 0, ''),
  (3, '2008-07-02 06:00:00', 4, 'EP-08-003', 2, 0, ''),
  (4, '2008-07-02 06:00:00', 3, 'EP-08-004', NULL, 0, ''),
  (1, '2008-07-09 06:00:00', 3, 'EP-08-005', 2, 0, ''),
  (2, '2008-07-09 06:00:00', 4, 'EP-08-006', 3, 0, 'Rain from 14:00'),
  (3, '2008-07-09 06:00:00', 4, 'EP-08-007', 3, 0, ''),
  (4, '2008-07-09 06:00:00', 3, 'EP-08-008', 2, 1, 'Counted from the far bank after 22:00'),
  (1, '2008-07-16 06:00:00', 3, 'EP-08-009', 1, 0, ''),
  (2, '2008-07-16 06:00:00', 4, 'EP-08-010', 1, 0, ''),
  (3, '2008-07-16 06:00:00', 4, 'EP-08-011', 4, 0, ''),
  (4, '2008-07-16 06:00:00', 3, 'EP-08-012', 1, 0, '');

-- Nets are mostly fished from 06:00 to 21:00; a few stay in overnight.
INSERT INTO tblEffortProfiles (AccessSiteID, SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID,
    TimeBlockID, ObserverGearCount, Week, ObservationModeID)
  WITH RECURSIVE hour(h) AS (SELECT 0 UNION ALL SELECT h + 1 FROM hour WHERE h < 23),
  gear(g) AS (VALUES (1), (2)),
  activity(a) AS (VALUES (1), (2))
  SELECT d.AccessSiteID, d.SurveyStartDate, d.PrimaryObserverID, gear.g, activity.a, hour.h,
         CASE WHEN activity.a = 2 THEN (hour.h + 2 * d.AccessSiteID + gear.g) % 3
              WHEN hour.h BETWEEN 6 AND 21
                THEN (hour.h * 5 + d.AccessSiteID * 3 + gear.g * 7) % 6 + CASE gear.g WHEN 1 THEN 4 ELSE 2 END
              ELSE (hour.h + d.AccessSiteID + gear.g) % 3 END,
         CASE substr(d.SurveyStartDate, 1, 10) WHEN '2008-07-02' THEN 27 WHEN '2008-07-09' THEN 28 ELSE 29 END,
         6
  FROM tblEffortProfiles_Day AS d, gear, activity, hour;

INSERT INTO tblObservers_EffortProfiles (ObserverID, AccessSiteID, SurveyStartDate, PrimaryObserverID) VALUES
  (4, 1, '2008-07-02 06:00:00', 3),
  (4, 1, '2008-07-09 06:00:00', 3),
  (3, 3, '2008-07-16 06:00:00', 4);

------------------------------------------------------------------------------------------------------
-- Weekly fishery openings: one row per unit, gear type and species of each period.
------------------------------------------------------------------------------------------------------

INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, Week,
    NumberDaysOpen, Notes)
  WITH period(StartOpening, EndOpening, Week, NumberDaysOpen) AS (VALUES
    ('2008-07-01 08:00:00', '2008-07-03 20:00:00', 27, 2.5),
    ('2008-07-08 08:00:00', '2008-07-10 20:00:00', 28, 2.5),
    ('2008-07-15 06:00:00', '2008-07-18 18:00:00', 29, 3.5)),
  unit(u) AS (VALUES (1), (2), (3)),
  gear(g) AS (VALUES (1), (2)),
  species(s) AS (VALUES (1), (2))
  SELECT p.StartOpening, p.EndOpening, unit.u, gear.g, species.s, 2008, p.Week, p.NumberDaysOpen, NULL
  FROM period AS p, unit, gear, species;

-- Twelve hours open: the opening is stored as one day.
INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, Week,
    NumberDaysOpen, Notes)
  VALUES ('2008-07-19 08:00:00', '2008-07-19 20:00:00', 1, 3, 3, 2008, 29, 1, 'Saturday dip-net opening');

------------------------------------------------------------------------------------------------------
-- Estimation set-up
------------------------------------------------------------------------------------------------------

INSERT INTO tblCpueEstimatorDescriptions (CpueEstimatorID, Name, CpueEstimatorType, TripDurationExcluded) VALUES
  (1, 'Ratio of Means, trips of 30 minutes or more', 0, 30),
  (2, 'Mean of Ratios, trips of 60 minutes or more', 1, 60),
  (3, 'Ratio of Means, every trip', 0, 0);

INSERT INTO tblPbarScenarios ("24hr_AggregationScenarioID", Name, Description) VALUES
  (1, 'Sites within each unit', 'Each unit uses the access sites that lie in it'),
  (2, 'Lower river sites', 'Every unit uses the two sites of the river mouth');
INSERT INTO tblPbarScenarioDefinitions ("24hr_AggregationScenarioID", ManagementUnitID, AccessSiteID) VALUES
  (1, 1, 1), (1, 1, 2), (1, 2, 3), (1, 3, 4),
  (2, 1, 1), (2, 1, 2), (2, 2, 1), (2, 2, 2), (2, 3, 1), (2, 3, 2);

INSERT INTO tblCpueAggregationScenarios (Cpue_AggregationScenarioID, Name, Description) VALUES
  (1, 'Neighbouring units pooled', 'A unit pools with the units next to it'),
  (2, 'Whole river pooled', '');
INSERT INTO tblCpueAggregationScenarioDefinitions (Cpue_AggregationScenarioID, ManagementUnitID,
    UseInterviewsFromMU) VALUES
  (1, 1, 1), (1, 1, 2), (1, 2, 1), (1, 2, 2), (1, 2, 3), (1, 3, 2), (1, 3, 3),
  (2, 1, 1), (2, 1, 2), (2, 1, 3), (2, 2, 1), (2, 2, 2), (2, 2, 3), (2, 3, 1), (2, 3, 2), (2, 3, 3);

INSERT INTO tblCpueContactMethodEstimatorScenarios (Cpue_ContactMethodEstimatorScenarioID, Name, Description)
  VALUES
  (1, 'Standard contact methods', 'Landing interviews by ratio of means, roving ones by mean of ratios'),
  (2, 'Ratio of means throughout', '');
INSERT INTO tblContactMethodEstimatorScenarioDefinitions (Cpue_ContactMethodEstimatorScenarioID,
    ObservationModeID, CpueEstimatorID) VALUES
  (1, 1, 1), (1, 2, 2),
  (2, 1, 3), (2, 2, 3);

INSERT INTO tblIbarScenarios (InstEff_ObservationModeScenarioID, Name) VALUES
  (1, 'Aerial counts'),
  (2, 'Aerial and boat counts');
INSERT INTO tblIbarScenarioDefinitions (ObservationModeScenarioID, ObservationModeID) VALUES
  (1, 3),
  (2, 3), (2, 4);

INSERT INTO tblUserIDs (UserID, Name, email, PrimaryPhoneNumber, SecondaryPhoneNumber, FaxNumber) VALUES
  (1, 'Demo Analyst', 'analyst@example.org', '(555)-010-1234', '(555)-010-5678', '(___)-___-____');

INSERT INTO tblESTIMATE_DEFINITION (EstimateID, Name, Description, UserID, DateStart, DateEnd, WeeklyEstimates,
    EstimateTypeID, InstEff_ObservationModeScenarioID, "24hr_AggregationScenarioID", Cpue_AggregationScenarioID,
    Cpue_ContactMethodEstimatorScenarioID, Cpue_PoolingOverrideNum, MultiCpueEstimatorApproachID,
    PreferRatioofMeans, DateEstimate) VALUES
  (1, 'Weeks 27-29 of 2008, weekly', 'Demo estimate over the whole demo season', 1,
   '2008-07-06 00:00:00', '2008-07-20 00:00:00', 1, 2, 1, 1, 1, 1, NULL, 1, 1, '2008-07-25 09:00:00');
INSERT INTO tblAreasInterestDefinitions (EstimateID, ManagementUnitID) VALUES (1, 1), (1, 2), (1, 3);
INSERT INTO tblSpeciesInterestDefinitions (EstimateID, SpeciesID) VALUES (1, 1), (1, 2);
INSERT INTO tblGearInterestDefinitions (EstimateID, GearTypeID) VALUES (1, 1), (1, 2);
INSERT INTO tblConfidenceIntervalOptions (EstimateID, NumBoot) VALUES (1, 20);

INSERT INTO tblESTIMATE_DEFINITION (EstimateID, Name, Description, UserID, DateStart, DateEnd, WeeklyEstimates,
    EstimateTypeID, InstEff_ObservationModeScenarioID, "24hr_AggregationScenarioID", Cpue_AggregationScenarioID,
    Cpue_ContactMethodEstimatorScenarioID, Cpue_PoolingOverrideNum, MultiCpueEstimatorApproachID,
    PreferRatioofMeans, DateEstimate) VALUES
  (2, 'Weeks 27-29 of 2008, weighted weekly',
   'Both estimator types weighted; below three interviews of a type a unit takes its neighbours'' too', 1,
   '2008-07-06 00:00:00', '2008-07-20 00:00:00', 1, 2, 1, 1, 1, 1, 3, 2, 1, '2008-07-25 09:30:00');
INSERT INTO tblAreasInterestDefinitions (EstimateID, ManagementUnitID) VALUES (2, 1), (2, 2), (2, 3);
INSERT INTO tblSpeciesInterestDefinitions (EstimateID, SpeciesID) VALUES (2, 1), (2, 2);
INSERT INTO tblGearInterestDefinitions (EstimateID, GearTypeID) VALUES (2, 1), (2, 2);
INSERT INTO tblConfidenceIntervalOptions (EstimateID, NumBoot) VALUES (2, 20);

------------------------------------------------------------------------------------------------------
-- Tabulo: two saved queries and a report made of them: the catch from the top left corner of a blank
-- workbook, the gear counts beside it from column G.
------------------------------------------------------------------------------------------------------

INSERT INTO MSysQueries (Name, SQL) VALUES
  ('qryCatchBySpeciesAndWeek',
   'SELECT C.Week, S.Name AS Species, SUM(C.Catch) AS Kept, SUM(C.FishReleased) AS Released'
   || ' FROM tblCatchSurveys AS C INNER JOIN tblSpecies AS S ON S.SpeciesID = C.SpeciesID'
   || ' WHERE CAST(substr(C.FishingEndTime, 1, 4) AS INTEGER) = :Year'
   || ' GROUP BY C.Week, S.Name ORDER BY C.Week, S.Name'),
  ('qryActiveGearByUnit',
   'SELECT M.Name AS ManagementUnit, G.TimeMUEntered, T.Name AS GearType, G.GearCount'
   || ' FROM tblGearCount AS G'
   || ' INNER JOIN tblManagementUnitDescriptions AS M ON M.ManagementUnitID = G.ManagementUnitID'
   || ' INNER JOIN tblGearTypeDescriptions AS T ON T.GearTypeID = G.GearTypeID'
   || ' WHERE G.GearActivityID = 1 AND G.Week BETWEEN :FirstWeek AND :LastWeek'
   || ' ORDER BY M.Name, G.TimeMUEntered, T.Name');
INSERT INTO MSysQueryParameters (QueryName, Position, Name, Type) VALUES
  ('qryCatchBySpeciesAndWeek', 0, 'Year', 'Integer'),
  ('qryActiveGearByUnit', 0, 'FirstWeek', 'Integer'),
  ('qryActiveGearByUnit', 1, 'LastWeek', 'Integer');

INSERT INTO tblUserQueries (QueryID, QueryName, Author, ExcelTemplate, ExcelSheetName, ExcelTargetRow,
    ExcelTargetColumn, ExcelMacros, DefaultQueryParameters) VALUES
  (1, 'qryCatchBySpeciesAndWeek', 'demo', NULL, NULL, NULL, NULL, NULL, '2008'),
  (2, 'qryActiveGearByUnit', 'demo', '', '', 1, 7, '', '27/29');
INSERT INTO tblExportableResults (OutputID, Abbreviation, Description, DateCreated, Author) VALUES
  (1, 'Weekly summary', 'Kept catch by species and week, and the active gear counted from the air',
   '2008-07-25 00:00:00', 'demo');
INSERT INTO tblExportableResults_UserQueries (OutputID, QueryID) VALUES (1, 1), (1, 2);

------------------------------------------------------------------------------------------------------
-- Tabulo: "Catch estimate", the estimate summaries of estimate 1 side by side in a blank workbook: the
-- catch per species from column A, the catch per stratum from column L, the CPUE per stratum from
-- column X. They list rows once the estimate has been run.
------------------------------------------------------------------------------------------------------

INSERT INTO tblUserQueries (QueryID, QueryName, Author, ExcelTemplate, ExcelSheetName, ExcelTargetRow,
    ExcelTargetColumn, ExcelMacros, DefaultQueryParameters) VALUES
  (3, 'sqryEstimateCatchTotals', 'demo', '', '', 1, 1, '', '1'),
  (4, 'sqryEstimateCatchByStratum', 'demo', '', '', 1, 12, '', '1'),
  (5, 'sqryEstimateCpueByStratum', 'demo', '', '', 1, 24, '', '1');
INSERT INTO tblExportableResults (OutputID, Abbreviation, Description, DateCreated, Author) VALUES
  (2, 'Catch estimate',
   'Estimate 1: the catch per species, and the catch and CPUE per stratum, each with its bootstrap standard '
   || 'error and 95 % percentile interval. A species total sums the strata that have an estimate; those '
   || 'without one are listed in tblOUTPUT_SpecialCasesToReview',
   '2008-07-25 00:00:00', 'demo');
INSERT INTO tblExportableResults_UserQueries (OutputID, QueryID) VALUES (2, 3), (2, 4), (2, 5);
