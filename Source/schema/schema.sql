PRAGMA application_id = 1448301650;
PRAGMA user_version = 4;

-- Survey database of Vostra and Tabulo, schema version 4.
--
-- Storage habits, the same in every table:
--   * identifiers are INTEGER; a lookup ID is given by the list editors (highest ID plus 1), so it is a
--     plain INTEGER PRIMARY KEY; the tables whose key the database assigns (AutoNumber) use
--     AUTOINCREMENT, so that an identifier is never handed out twice;
--   * date-times are ISO text 'yyyy-MM-dd HH:mm:ss' (compared as text), checked by the pattern below, in
--     columns declared DATETIME, which the database layer reads back as dates;
--   * Yes/No is INTEGER 0/1 (read any non-zero as true: imported data may hold -1);
--   * names the program compares or sorts without regard to case are COLLATE NOCASE; lookup names are
--     unique in that sense ("abc" duplicates "ABC");
--   * deleting a parent row removes its child rows through ON DELETE CASCADE, and the program relies on
--     it; where a merge of list items re-points a header's key column, ON UPDATE CASCADE carries the
--     header's child rows along. Foreign keys are switched on for every connection.
--   * every child key column that does not lead an index already gets one.
--
-- The identifier 24hr_AggregationScenarioID begins with a digit: SQL must quote it, "..." or [...].

------------------------------------------------------------------------------------------------------
-- Lookup tables (reference lists). Row -9999 "Not Provided" of each is a system row.
------------------------------------------------------------------------------------------------------

CREATE TABLE tblManagementUnitDescriptions (
  ManagementUnitID INTEGER PRIMARY KEY,
  Name             TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Description      TEXT
);

CREATE TABLE tblAccessSiteDescriptions (
  AccessSiteID     INTEGER PRIMARY KEY,
  Name             TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Description      TEXT,
  ManagementUnitID INTEGER REFERENCES tblManagementUnitDescriptions (ManagementUnitID)
                     ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX idx_tblAccessSiteDescriptions_ManagementUnitID ON tblAccessSiteDescriptions (ManagementUnitID);

CREATE TABLE tblGearTypeDescriptions (
  GearTypeID  INTEGER PRIMARY KEY,
  Name        TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Description TEXT
);

CREATE TABLE tblSpecies (
  SpeciesID   INTEGER PRIMARY KEY,
  Name        TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Description TEXT
);

CREATE TABLE tblObserverNames (
  ObserverID INTEGER PRIMARY KEY,
  Name       TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Details    TEXT
);

CREATE TABLE tblHarvesters (
  HarvesterID INTEGER PRIMARY KEY,
  Name        TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Description TEXT
);

CREATE TABLE tblNativeBands (
  BandAffiliationID INTEGER PRIMARY KEY,
  Name              TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Description       TEXT
);

CREATE TABLE tblPermitDescriptions (
  PermitID    INTEGER PRIMARY KEY,
  Name        TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Description TEXT
);

CREATE TABLE tblObservationModeDescriptions (
  ObservationModeID INTEGER PRIMARY KEY,
  Name              TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Description       TEXT
);

CREATE TABLE tblObservationTechnique (
  ObservationMethodID INTEGER PRIMARY KEY,
  Name                TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Description         TEXT
);

CREATE TABLE tblObservationConditionsDescriptions (
  ObservationConditionsID INTEGER PRIMARY KEY,
  Name                    TEXT NOT NULL COLLATE NOCASE UNIQUE,
  Description             TEXT
);

-- Fixed lookups that ship with the database; nothing in the program writes them.
CREATE TABLE tblTimeBlockDescriptions (
  TimeBlockID   INTEGER PRIMARY KEY CHECK (TimeBlockID BETWEEN 0 AND 23),
  HourBlockName TEXT NOT NULL COLLATE NOCASE
);

CREATE TABLE tblGearActivityDescriptions (
  GearActivityID INTEGER PRIMARY KEY,
  Name           TEXT NOT NULL COLLATE NOCASE
);

------------------------------------------------------------------------------------------------------
-- Catch interviews: the episode header and its species, other-observer and other-harvester rows, keyed
-- by management unit, gear type, interview date, fishing start, fishing end and lead observer.
------------------------------------------------------------------------------------------------------

CREATE TABLE tblCatchSurveys_Episode (
  ManagementUnitID        INTEGER NOT NULL REFERENCES tblManagementUnitDescriptions (ManagementUnitID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  GearTypeID              INTEGER NOT NULL REFERENCES tblGearTypeDescriptions (GearTypeID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  InterviewDate           DATETIME NOT NULL
                            CHECK (InterviewDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  FishingStartTime        DATETIME NOT NULL
                            CHECK (FishingStartTime GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  FishingEndTime          DATETIME NOT NULL
                            CHECK (FishingEndTime GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  PrimaryObserverID       INTEGER NOT NULL REFERENCES tblObserverNames (ObserverID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  PaperSheetID            TEXT,
  CompletedEpisode        INTEGER NOT NULL DEFAULT 0,
  ObservationMethodID     INTEGER REFERENCES tblObservationTechnique (ObservationMethodID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  PrimaryHarvesterID      INTEGER REFERENCES tblHarvesters (HarvesterID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  PermitID                INTEGER REFERENCES tblPermitDescriptions (PermitID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  BandID                  INTEGER REFERENCES tblNativeBands (BandAffiliationID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  MarkedForPossibleErrors INTEGER NOT NULL DEFAULT 0,
  Notes                   TEXT,
  PRIMARY KEY (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID)
);
CREATE INDEX idx_tblCatchSurveys_Episode_GearTypeID ON tblCatchSurveys_Episode (GearTypeID);
CREATE INDEX idx_tblCatchSurveys_Episode_PrimaryObserverID ON tblCatchSurveys_Episode (PrimaryObserverID);
CREATE INDEX idx_tblCatchSurveys_Episode_ObservationMethodID ON tblCatchSurveys_Episode (ObservationMethodID);
CREATE INDEX idx_tblCatchSurveys_Episode_PrimaryHarvesterID ON tblCatchSurveys_Episode (PrimaryHarvesterID);
CREATE INDEX idx_tblCatchSurveys_Episode_PermitID ON tblCatchSurveys_Episode (PermitID);
CREATE INDEX idx_tblCatchSurveys_Episode_BandID ON tblCatchSurveys_Episode (BandID);

CREATE TABLE tblCatchSurveys (
  ManagementUnitID  INTEGER NOT NULL,
  GearTypeID        INTEGER NOT NULL,
  InterviewDate     DATETIME NOT NULL,
  FishingStartTime  DATETIME NOT NULL,
  FishingEndTime    DATETIME NOT NULL,
  PrimaryObserverID INTEGER NOT NULL,
  SpeciesID         INTEGER NOT NULL REFERENCES tblSpecies (SpeciesID) ON DELETE CASCADE ON UPDATE CASCADE,
  Week              INTEGER,
  ObservationModeID INTEGER REFERENCES tblObservationModeDescriptions (ObservationModeID)
                      ON DELETE CASCADE ON UPDATE CASCADE,
  Catch             INTEGER,
  FishReleased      INTEGER,
  UnitsOfGear       INTEGER,
  NumberWithClips   INTEGER,
  PRIMARY KEY (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID,
               SpeciesID),
  FOREIGN KEY (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID)
    REFERENCES tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime,
                                        FishingEndTime, PrimaryObserverID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX idx_tblCatchSurveys_SpeciesID ON tblCatchSurveys (SpeciesID);
CREATE INDEX idx_tblCatchSurveys_ObservationModeID ON tblCatchSurveys (ObservationModeID);
-- The explorer lists interviews latest first: the date index hands it the first screen at once.
CREATE INDEX idx_tblCatchSurveys_InterviewDate ON tblCatchSurveys (InterviewDate);

CREATE TABLE tblObserver_CatchSurveys (
  ManagementUnitID  INTEGER NOT NULL,
  GearTypeID        INTEGER NOT NULL,
  InterviewDate     DATETIME NOT NULL,
  FishingStartTime  DATETIME NOT NULL,
  FishingEndTime    DATETIME NOT NULL,
  PrimaryObserverID INTEGER NOT NULL,
  ObserverID        INTEGER NOT NULL REFERENCES tblObserverNames (ObserverID) ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID,
               ObserverID),
  FOREIGN KEY (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID)
    REFERENCES tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime,
                                        FishingEndTime, PrimaryObserverID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX idx_tblObserver_CatchSurveys_ObserverID ON tblObserver_CatchSurveys (ObserverID);

CREATE TABLE tblHarvesters_CatchSurveys (
  ManagementUnitID  INTEGER NOT NULL,
  GearTypeID        INTEGER NOT NULL,
  InterviewDate     DATETIME NOT NULL,
  FishingStartTime  DATETIME NOT NULL,
  FishingEndTime    DATETIME NOT NULL,
  PrimaryObserverID INTEGER NOT NULL,
  HarvesterID       INTEGER NOT NULL REFERENCES tblHarvesters (HarvesterID) ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID,
               HarvesterID),
  FOREIGN KEY (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID)
    REFERENCES tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime,
                                        FishingEndTime, PrimaryObserverID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX idx_tblHarvesters_CatchSurveys_HarvesterID ON tblHarvesters_CatchSurveys (HarvesterID);

------------------------------------------------------------------------------------------------------
-- Weekly fishery openings: one row per management unit, gear type and species of an opening period.
------------------------------------------------------------------------------------------------------

CREATE TABLE tblAreaOpenings (
  StartOpening     DATETIME NOT NULL
                     CHECK (StartOpening GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  EndOpening       DATETIME NOT NULL
                     CHECK (EndOpening GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  ManagementUnitID INTEGER NOT NULL REFERENCES tblManagementUnitDescriptions (ManagementUnitID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  GearTypeID       INTEGER NOT NULL REFERENCES tblGearTypeDescriptions (GearTypeID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  SpeciesID        INTEGER NOT NULL REFERENCES tblSpecies (SpeciesID) ON DELETE CASCADE ON UPDATE CASCADE,
  Year             INTEGER,
  Week             INTEGER,
  NumberDaysOpen   REAL,
  Notes            TEXT,
  PRIMARY KEY (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID)
);
-- The reminder and the catch expansion look openings up by unit, gear, species, year and week.
CREATE INDEX idx_tblAreaOpenings_Stratum ON tblAreaOpenings (ManagementUnitID, GearTypeID, SpeciesID, Year, Week);
CREATE INDEX idx_tblAreaOpenings_GearTypeID ON tblAreaOpenings (GearTypeID);
CREATE INDEX idx_tblAreaOpenings_SpeciesID ON tblAreaOpenings (SpeciesID);

------------------------------------------------------------------------------------------------------
-- Over-flight gear counts: the flight header, its counts and its other observers, keyed by management
-- unit, time the unit was entered and lead observer.
------------------------------------------------------------------------------------------------------

CREATE TABLE tblGearCount_Flight (
  ManagementUnitID        INTEGER NOT NULL REFERENCES tblManagementUnitDescriptions (ManagementUnitID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  TimeMUEntered           DATETIME NOT NULL
                            CHECK (TimeMUEntered GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  PrimaryObserverID       INTEGER NOT NULL REFERENCES tblObserverNames (ObserverID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  PaperSheetID            TEXT,
  SurveyStart             DATETIME
                            CHECK (SurveyStart GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  SurveyEnd               DATETIME
                            CHECK (SurveyEnd GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  ObservationConditionsID INTEGER REFERENCES tblObservationConditionsDescriptions (ObservationConditionsID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  MarkedForPossibleErrors INTEGER NOT NULL DEFAULT 0,
  Notes                   TEXT,
  PRIMARY KEY (ManagementUnitID, TimeMUEntered, PrimaryObserverID)
);
CREATE INDEX idx_tblGearCount_Flight_PrimaryObserverID ON tblGearCount_Flight (PrimaryObserverID);
CREATE INDEX idx_tblGearCount_Flight_ObservationConditionsID ON tblGearCount_Flight (ObservationConditionsID);

CREATE TABLE tblGearCount (
  ManagementUnitID  INTEGER NOT NULL,
  TimeMUEntered     DATETIME NOT NULL,
  PrimaryObserverID INTEGER NOT NULL,
  GearTypeID        INTEGER NOT NULL REFERENCES tblGearTypeDescriptions (GearTypeID)
                      ON DELETE CASCADE ON UPDATE CASCADE,
  GearActivityID    INTEGER NOT NULL REFERENCES tblGearActivityDescriptions (GearActivityID)
                      ON DELETE CASCADE ON UPDATE CASCADE,
  GearCount         INTEGER,
  ObservationModeID INTEGER REFERENCES tblObservationModeDescriptions (ObservationModeID)
                      ON DELETE CASCADE ON UPDATE CASCADE,
  Week              INTEGER,
  PRIMARY KEY (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, GearActivityID),
  FOREIGN KEY (ManagementUnitID, TimeMUEntered, PrimaryObserverID)
    REFERENCES tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX idx_tblGearCount_GearTypeID ON tblGearCount (GearTypeID);
CREATE INDEX idx_tblGearCount_GearActivityID ON tblGearCount (GearActivityID);
CREATE INDEX idx_tblGearCount_ObservationModeID ON tblGearCount (ObservationModeID);
CREATE INDEX idx_tblGearCount_TimeMUEntered ON tblGearCount (TimeMUEntered);

CREATE TABLE tblObserver_GearCount (
  ManagementUnitID  INTEGER NOT NULL,
  TimeMUEntered     DATETIME NOT NULL,
  PrimaryObserverID INTEGER NOT NULL,
  ObserverID        INTEGER NOT NULL REFERENCES tblObserverNames (ObserverID) ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (ManagementUnitID, TimeMUEntered, PrimaryObserverID, ObserverID),
  FOREIGN KEY (ManagementUnitID, TimeMUEntered, PrimaryObserverID)
    REFERENCES tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX idx_tblObserver_GearCount_ObserverID ON tblObserver_GearCount (ObserverID);

------------------------------------------------------------------------------------------------------
-- 24-hour effort surveys: the day header, its hourly counts and its other observers, keyed by access
-- site, survey start and lead observer.
------------------------------------------------------------------------------------------------------

CREATE TABLE tblEffortProfiles_Day (
  AccessSiteID            INTEGER NOT NULL REFERENCES tblAccessSiteDescriptions (AccessSiteID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  SurveyStartDate         DATETIME NOT NULL
                            CHECK (SurveyStartDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  PrimaryObserverID       INTEGER NOT NULL REFERENCES tblObserverNames (ObserverID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  PaperSheetID            TEXT,
  ObservationConditionsID INTEGER REFERENCES tblObservationConditionsDescriptions (ObservationConditionsID)
                            ON DELETE CASCADE ON UPDATE CASCADE,
  MarkedForPossibleErrors INTEGER NOT NULL DEFAULT 0,
  Notes                   TEXT,
  PRIMARY KEY (AccessSiteID, SurveyStartDate, PrimaryObserverID)
);
CREATE INDEX idx_tblEffortProfiles_Day_PrimaryObserverID ON tblEffortProfiles_Day (PrimaryObserverID);
CREATE INDEX idx_tblEffortProfiles_Day_ObservationConditionsID ON tblEffortProfiles_Day (ObservationConditionsID);

CREATE TABLE tblEffortProfiles (
  AccessSiteID      INTEGER NOT NULL,
  SurveyStartDate   DATETIME NOT NULL,
  PrimaryObserverID INTEGER NOT NULL,
  GearTypeID        INTEGER NOT NULL REFERENCES tblGearTypeDescriptions (GearTypeID)
                      ON DELETE CASCADE ON UPDATE CASCADE,
  GearActivityID    INTEGER NOT NULL REFERENCES tblGearActivityDescriptions (GearActivityID)
                      ON DELETE CASCADE ON UPDATE CASCADE,
  TimeBlockID       INTEGER NOT NULL REFERENCES tblTimeBlockDescriptions (TimeBlockID)
                      ON DELETE CASCADE ON UPDATE CASCADE,
  ObserverGearCount INTEGER,
  Week              INTEGER,
  ObservationModeID INTEGER REFERENCES tblObservationModeDescriptions (ObservationModeID)
                      ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (AccessSiteID, SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID, TimeBlockID),
  FOREIGN KEY (AccessSiteID, SurveyStartDate, PrimaryObserverID)
    REFERENCES tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, PrimaryObserverID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX idx_tblEffortProfiles_GearTypeID ON tblEffortProfiles (GearTypeID);
CREATE INDEX idx_tblEffortProfiles_GearActivityID ON tblEffortProfiles (GearActivityID);
CREATE INDEX idx_tblEffortProfiles_TimeBlockID ON tblEffortProfiles (TimeBlockID);
CREATE INDEX idx_tblEffortProfiles_ObservationModeID ON tblEffortProfiles (ObservationModeID);
CREATE INDEX idx_tblEffortProfiles_SurveyStartDate ON tblEffortProfiles (SurveyStartDate);

CREATE TABLE tblObservers_EffortProfiles (
  ObserverID        INTEGER NOT NULL REFERENCES tblObserverNames (ObserverID) ON DELETE CASCADE ON UPDATE CASCADE,
  AccessSiteID      INTEGER NOT NULL,
  SurveyStartDate   DATETIME NOT NULL,
  PrimaryObserverID INTEGER NOT NULL,
  PRIMARY KEY (AccessSiteID, SurveyStartDate, PrimaryObserverID, ObserverID),
  FOREIGN KEY (AccessSiteID, SurveyStartDate, PrimaryObserverID)
    REFERENCES tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, PrimaryObserverID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX idx_tblObservers_EffortProfiles_ObserverID ON tblObservers_EffortProfiles (ObserverID);

------------------------------------------------------------------------------------------------------
-- Estimation set-up: users, estimator types and definitions, scenarios, estimate definitions.
-- Scenario and approach identifiers must stay within 1..32767 (the engine holds them as 16-bit).
------------------------------------------------------------------------------------------------------

CREATE TABLE tblUserIDs (
  UserID               INTEGER PRIMARY KEY AUTOINCREMENT,
  Name                 TEXT COLLATE NOCASE,
  email                TEXT,
  PrimaryPhoneNumber   TEXT,
  SecondaryPhoneNumber TEXT,
  FaxNumber            TEXT
);

CREATE TABLE tblCpueEstimatorType (
  CpueEstimatorType INTEGER PRIMARY KEY,
  Name              TEXT NOT NULL COLLATE NOCASE
);

CREATE TABLE tblEstimateType (
  EstimateTypeID INTEGER PRIMARY KEY,
  Name           TEXT NOT NULL COLLATE NOCASE
);

CREATE TABLE tblCpueMultiEstimatorScenarios (
  MultiCpueEstimatorApproachID INTEGER PRIMARY KEY,
  Name                         TEXT NOT NULL COLLATE NOCASE
);

-- The minutes are written from the text of the editor's box; a text that is no number is refused here,
-- as the editor expects of the database.
CREATE TABLE tblCpueEstimatorDescriptions (
  CpueEstimatorID      INTEGER PRIMARY KEY AUTOINCREMENT,
  Name                 TEXT COLLATE NOCASE,
  CpueEstimatorType    INTEGER REFERENCES tblCpueEstimatorType (CpueEstimatorType)
                         ON DELETE CASCADE ON UPDATE CASCADE,
  TripDurationExcluded NUMERIC NOT NULL CHECK (typeof(TripDurationExcluded) IN ('integer', 'real'))
);
CREATE INDEX idx_tblCpueEstimatorDescriptions_CpueEstimatorType ON tblCpueEstimatorDescriptions (CpueEstimatorType);

-- Pbar (24-hour access-site) aggregation scenarios.
CREATE TABLE tblPbarScenarios (
  "24hr_AggregationScenarioID" INTEGER PRIMARY KEY AUTOINCREMENT,
  Name                         TEXT COLLATE NOCASE,
  Description                  TEXT NOT NULL DEFAULT ''
);

CREATE TABLE tblPbarScenarioDefinitions (
  "24hr_AggregationScenarioID" INTEGER NOT NULL REFERENCES tblPbarScenarios ("24hr_AggregationScenarioID")
                                 ON DELETE CASCADE ON UPDATE CASCADE,
  ManagementUnitID             INTEGER NOT NULL REFERENCES tblManagementUnitDescriptions (ManagementUnitID)
                                 ON DELETE CASCADE ON UPDATE CASCADE,
  AccessSiteID                 INTEGER NOT NULL REFERENCES tblAccessSiteDescriptions (AccessSiteID)
                                 ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY ("24hr_AggregationScenarioID", ManagementUnitID, AccessSiteID)
);
CREATE INDEX idx_tblPbarScenarioDefinitions_ManagementUnitID ON tblPbarScenarioDefinitions (ManagementUnitID);
CREATE INDEX idx_tblPbarScenarioDefinitions_AccessSiteID ON tblPbarScenarioDefinitions (AccessSiteID);

-- CPUE aggregation scenarios: which units' interviews are pooled for a unit.
CREATE TABLE tblCpueAggregationScenarios (
  Cpue_AggregationScenarioID INTEGER PRIMARY KEY AUTOINCREMENT,
  Name                       TEXT COLLATE NOCASE,
  Description                TEXT NOT NULL DEFAULT ''
);

CREATE TABLE tblCpueAggregationScenarioDefinitions (
  Cpue_AggregationScenarioID INTEGER NOT NULL REFERENCES tblCpueAggregationScenarios (Cpue_AggregationScenarioID)
                               ON DELETE CASCADE ON UPDATE CASCADE,
  ManagementUnitID           INTEGER NOT NULL REFERENCES tblManagementUnitDescriptions (ManagementUnitID)
                               ON DELETE CASCADE ON UPDATE CASCADE,
  UseInterviewsFromMU        INTEGER NOT NULL REFERENCES tblManagementUnitDescriptions (ManagementUnitID)
                               ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (Cpue_AggregationScenarioID, ManagementUnitID, UseInterviewsFromMU)
);
CREATE INDEX idx_tblCpueAggregationScenarioDefinitions_ManagementUnitID
  ON tblCpueAggregationScenarioDefinitions (ManagementUnitID);
CREATE INDEX idx_tblCpueAggregationScenarioDefinitions_UseInterviewsFromMU
  ON tblCpueAggregationScenarioDefinitions (UseInterviewsFromMU);

-- Contact method (observation mode) to CPUE estimator scenarios: one estimator per contact method.
CREATE TABLE tblCpueContactMethodEstimatorScenarios (
  Cpue_ContactMethodEstimatorScenarioID INTEGER PRIMARY KEY AUTOINCREMENT,
  Name                                  TEXT COLLATE NOCASE,
  Description                           TEXT NOT NULL DEFAULT ''
);

CREATE TABLE tblContactMethodEstimatorScenarioDefinitions (
  Cpue_ContactMethodEstimatorScenarioID INTEGER NOT NULL
    REFERENCES tblCpueContactMethodEstimatorScenarios (Cpue_ContactMethodEstimatorScenarioID)
    ON DELETE CASCADE ON UPDATE CASCADE,
  ObservationModeID                     INTEGER NOT NULL
    REFERENCES tblObservationModeDescriptions (ObservationModeID) ON DELETE CASCADE ON UPDATE CASCADE,
  CpueEstimatorID                       INTEGER NOT NULL
    REFERENCES tblCpueEstimatorDescriptions (CpueEstimatorID) ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (Cpue_ContactMethodEstimatorScenarioID, ObservationModeID)
);
CREATE INDEX idx_tblContactMethodEstimatorScenarioDefinitions_ObservationModeID
  ON tblContactMethodEstimatorScenarioDefinitions (ObservationModeID);
CREATE INDEX idx_tblContactMethodEstimatorScenarioDefinitions_CpueEstimatorID
  ON tblContactMethodEstimatorScenarioDefinitions (CpueEstimatorID);

-- Ibar scenarios: the observation modes whose over-flight counts give the instantaneous effort.
CREATE TABLE tblIbarScenarios (
  InstEff_ObservationModeScenarioID INTEGER PRIMARY KEY AUTOINCREMENT,
  Name                              TEXT COLLATE NOCASE
);

CREATE TABLE tblIbarScenarioDefinitions (
  ObservationModeScenarioID INTEGER NOT NULL REFERENCES tblIbarScenarios (InstEff_ObservationModeScenarioID)
                              ON DELETE CASCADE ON UPDATE CASCADE,
  ObservationModeID         INTEGER NOT NULL REFERENCES tblObservationModeDescriptions (ObservationModeID)
                              ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (ObservationModeScenarioID, ObservationModeID)
);
CREATE INDEX idx_tblIbarScenarioDefinitions_ObservationModeID ON tblIbarScenarioDefinitions (ObservationModeID);

-- Estimate definitions. The author, the four scenarios, the estimate type and the approach are plain
-- numbers here: their editors refuse to change or delete an item that a definition names, and a
-- cascade from them would silently take definitions and their results away.
CREATE TABLE tblESTIMATE_DEFINITION (
  EstimateID                            INTEGER PRIMARY KEY AUTOINCREMENT,
  Name                                  TEXT COLLATE NOCASE,
  Description                           TEXT,
  UserID                                INTEGER,
  DateStart                             DATETIME
    CHECK (DateStart GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  DateEnd                               DATETIME
    CHECK (DateEnd GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  WeeklyEstimates                       INTEGER NOT NULL DEFAULT 0,
  EstimateTypeID                        INTEGER,
  InstEff_ObservationModeScenarioID     INTEGER,
  "24hr_AggregationScenarioID"          INTEGER,
  Cpue_AggregationScenarioID            INTEGER,
  Cpue_ContactMethodEstimatorScenarioID INTEGER,
  Cpue_PoolingOverrideNum               INTEGER,
  MultiCpueEstimatorApproachID          INTEGER,
  PreferRatioofMeans                    INTEGER NOT NULL DEFAULT 0,
  DateEstimate                          DATETIME
    CHECK (DateEstimate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]')
);
CREATE INDEX idx_tblESTIMATE_DEFINITION_UserID ON tblESTIMATE_DEFINITION (UserID);

CREATE TABLE tblAreasInterestDefinitions (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  ManagementUnitID INTEGER NOT NULL REFERENCES tblManagementUnitDescriptions (ManagementUnitID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (EstimateID, ManagementUnitID)
);
CREATE INDEX idx_tblAreasInterestDefinitions_ManagementUnitID ON tblAreasInterestDefinitions (ManagementUnitID);

CREATE TABLE tblSpeciesInterestDefinitions (
  EstimateID INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID) ON DELETE CASCADE ON UPDATE CASCADE,
  SpeciesID  INTEGER NOT NULL REFERENCES tblSpecies (SpeciesID) ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (EstimateID, SpeciesID)
);
CREATE INDEX idx_tblSpeciesInterestDefinitions_SpeciesID ON tblSpeciesInterestDefinitions (SpeciesID);

CREATE TABLE tblGearInterestDefinitions (
  EstimateID INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID) ON DELETE CASCADE ON UPDATE CASCADE,
  GearTypeID INTEGER NOT NULL REFERENCES tblGearTypeDescriptions (GearTypeID) ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (EstimateID, GearTypeID)
);
CREATE INDEX idx_tblGearInterestDefinitions_GearTypeID ON tblGearInterestDefinitions (GearTypeID);

-- At most one bootstrap option per definition.
CREATE TABLE tblConfidenceIntervalOptions (
  EstimateID INTEGER NOT NULL PRIMARY KEY REFERENCES tblESTIMATE_DEFINITION (EstimateID)
               ON DELETE CASCADE ON UPDATE CASCADE,
  NumBoot    INTEGER
);

------------------------------------------------------------------------------------------------------
-- Estimation output, written by column position. Week is -9999 for a whole-period estimate. The keys
-- hold one row per stratum (and replicate where the table has one): the Ibar and Pbar writers are offered
-- the same row once per species, and the first one offered is kept; a stratum reviewed in several
-- replicates keeps the first review row.
------------------------------------------------------------------------------------------------------

CREATE TABLE tblOUTPUT_Cpue (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  Replicate        INTEGER NOT NULL,
  Year             INTEGER NOT NULL,
  Week             INTEGER NOT NULL,
  ManagementUnitID INTEGER NOT NULL,
  GearTypeID       INTEGER NOT NULL,
  SpeciesID        INTEGER NOT NULL,
  Cpue             REAL,
  PRIMARY KEY (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)
);

CREATE TABLE tblOUTPUTCpueSE (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  Year             INTEGER NOT NULL,
  Week             INTEGER NOT NULL,
  ManagementUnitID INTEGER NOT NULL,
  GearTypeID       INTEGER NOT NULL,
  SpeciesID        INTEGER NOT NULL,
  SampleSize       INTEGER,
  Pooled           INTEGER,
  PRIMARY KEY (EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)
);

CREATE TABLE tblOUTPUT_Ibar (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  Replicate        INTEGER NOT NULL,
  Year             INTEGER NOT NULL,
  Week             INTEGER NOT NULL,
  ManagementUnitID INTEGER NOT NULL,
  GearTypeID       INTEGER NOT NULL,
  Ibar             REAL,
  PRIMARY KEY (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID)
);

CREATE TABLE tblOUTPUTIbarSE (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  Year             INTEGER NOT NULL,
  Week             INTEGER NOT NULL,
  ManagementUnitID INTEGER NOT NULL,
  GearTypeID       INTEGER NOT NULL,
  SampleSize       INTEGER,
  PRIMARY KEY (EstimateID, Year, Week, ManagementUnitID, GearTypeID)
);

CREATE TABLE tblOUTPUT_Pbar (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  Replicate        INTEGER NOT NULL,
  Year             INTEGER NOT NULL,
  Week             INTEGER NOT NULL,
  ManagementUnitID INTEGER NOT NULL,
  GearTypeID       INTEGER NOT NULL,
  Pbar             REAL,
  Pbar2            REAL,
  PRIMARY KEY (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID)
);

CREATE TABLE tblOUTPUTPbarSE (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  Year             INTEGER NOT NULL,
  Week             INTEGER NOT NULL,
  ManagementUnitID INTEGER NOT NULL,
  GearTypeID       INTEGER NOT NULL,
  SampleSize       INTEGER,
  PRIMARY KEY (EstimateID, Year, Week, ManagementUnitID, GearTypeID)
);

CREATE TABLE tblOUTPUT_CATCH (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  Replicate        INTEGER NOT NULL,
  Year             INTEGER NOT NULL,
  Week             INTEGER NOT NULL,
  ManagementUnitID INTEGER NOT NULL,
  GearTypeID       INTEGER NOT NULL,
  SpeciesID        INTEGER NOT NULL,
  Catch            INTEGER,
  PRIMARY KEY (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)
);

CREATE TABLE tblOUTPUT_SpecialCasesToReview (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  Year             INTEGER NOT NULL,
  Week             INTEGER NOT NULL,
  ManagementUnitID INTEGER NOT NULL,
  GearTypeID       INTEGER NOT NULL,
  SpeciesID        INTEGER NOT NULL,
  NumberDaysOpen   REAL,
  Ibar             REAL,
  Pbar             REAL,
  Pbar2            REAL,
  Cpue             REAL,
  PRIMARY KEY (EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)
);

-- The survey file itself: a random identifier made with the file, which no other file has (a copy
-- keeps it). Earlier versions of the programs name the marks they leave of their use of the file in
-- the machine's shared folder after it; this one marks in the file itself, and keeps the identifier
-- for them. One row.
CREATE TABLE tblSurveyFile (
  SurveyFileID INTEGER PRIMARY KEY CHECK (SurveyFileID = 1),
  Identifier   BLOB NOT NULL CHECK (length(Identifier) = 16)
);
INSERT INTO tblSurveyFile (SurveyFileID, Identifier) VALUES (1, randomblob(16));

-- Whether the last run of each estimate finished: the replicates it planned and stored (whole ones,
-- committed with their output rows). Output of an estimate whose row says RunFinished 0 is not an
-- estimate: the run was killed, halted or stopped by a lock, or is in progress.
-- Removal: whether the output is being removed (in several transactions), or its removal stopped
-- part-way: 0 no, 1 the delete of the estimate, 2 the clear of its unfinished run (RunFinished is then
-- 0 as well). Added in version 4.
CREATE TABLE tblEstimateRunStatus (
  EstimateID        INTEGER NOT NULL PRIMARY KEY REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                      ON DELETE CASCADE ON UPDATE CASCADE,
  ReplicatesPlanned INTEGER NOT NULL,
  ReplicatesStored  INTEGER NOT NULL,
  RunFinished       INTEGER NOT NULL DEFAULT 0 CHECK (RunFinished IN (0, 1)),
  Removal           INTEGER NOT NULL DEFAULT 0 CHECK (Removal IN (0, 1, 2))
);

-- What a finished run's replicates say, summed up by the run itself as it writes them and stored with
-- its last commit, so that a report reads a few rows instead of every replicate. The point estimate is
-- replicate 0 (its own row in tblOUTPUT_CATCH or tblOUTPUT_Cpue); the other replicates are the
-- bootstrap: Replicates counts those that have a value, StandardError is their sample standard
-- deviation (n - 1; Null below two), and the percentiles are nearest-rank: the k-th smallest value
-- with k = ceiling(p * n / 100).
CREATE TABLE tblOUTPUT_CatchSummary (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  Year             INTEGER NOT NULL,
  Week             INTEGER NOT NULL,
  ManagementUnitID INTEGER NOT NULL,
  GearTypeID       INTEGER NOT NULL,
  SpeciesID        INTEGER NOT NULL,
  Replicates       INTEGER NOT NULL,
  StandardError    REAL,
  Percentile2_5    INTEGER,
  Percentile97_5   INTEGER,
  PRIMARY KEY (EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)
);

CREATE TABLE tblOUTPUT_CpueSummary (
  EstimateID       INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                     ON DELETE CASCADE ON UPDATE CASCADE,
  Year             INTEGER NOT NULL,
  Week             INTEGER NOT NULL,
  ManagementUnitID INTEGER NOT NULL,
  GearTypeID       INTEGER NOT NULL,
  SpeciesID        INTEGER NOT NULL,
  Replicates       INTEGER NOT NULL,
  StandardError    REAL,
  Percentile2_5    REAL,
  Percentile97_5   REAL,
  PRIMARY KEY (EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)
);

-- The catch of each species over the estimate's strata. A total sums the same strata in every
-- replicate: those with a point estimate (StrataSummed); the estimate's other strata of the species
-- went to review (StrataWithoutEstimate, listed in tblOUTPUT_SpecialCasesToReview). A bootstrap
-- replicate that lacks one of the summed strata has no total: it is left out of the spread and
-- counted in ReplicatesLeftOut. A species without any summed stratum has no catch.
CREATE TABLE tblOUTPUT_CatchTotals (
  EstimateID            INTEGER NOT NULL REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                          ON DELETE CASCADE ON UPDATE CASCADE,
  SpeciesID             INTEGER NOT NULL,
  Catch                 INTEGER,
  StrataSummed          INTEGER NOT NULL,
  StrataWithoutEstimate INTEGER NOT NULL,
  Replicates            INTEGER NOT NULL,
  ReplicatesLeftOut     INTEGER NOT NULL,
  StandardError         REAL,
  Percentile2_5         INTEGER,
  Percentile97_5        INTEGER,
  PRIMARY KEY (EstimateID, SpeciesID)
);

------------------------------------------------------------------------------------------------------
-- Data explorer tree (read only; parents before children, keys unlike any table name).
------------------------------------------------------------------------------------------------------

CREATE TABLE tblExplorerContent (
  NodeID            INTEGER PRIMARY KEY,
  NodeName          TEXT,
  NodeKey           TEXT NOT NULL UNIQUE,
  IsChild           INTEGER NOT NULL DEFAULT 0,
  ParentNodeID      INTEGER,
  HierarchyPosition INTEGER
);

------------------------------------------------------------------------------------------------------
-- Tabulo's user reports: a report is a set of registered saved queries.
------------------------------------------------------------------------------------------------------

CREATE TABLE tblExportableResults (
  OutputID     INTEGER PRIMARY KEY AUTOINCREMENT,
  Abbreviation TEXT COLLATE NOCASE,
  Description  TEXT,
  DateCreated  DATETIME
    CHECK (DateCreated GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  Author       TEXT
);

CREATE TABLE tblUserQueries (
  QueryID                INTEGER PRIMARY KEY AUTOINCREMENT,
  QueryName              TEXT COLLATE NOCASE,
  Author                 TEXT,
  ExcelTemplate          TEXT,
  ExcelSheetName         TEXT,
  ExcelTargetRow         INTEGER,
  ExcelTargetColumn      INTEGER,
  ExcelMacros            TEXT,
  DefaultQueryParameters TEXT
);

CREATE TABLE tblExportableResults_UserQueries (
  OutputID INTEGER NOT NULL REFERENCES tblExportableResults (OutputID) ON DELETE CASCADE ON UPDATE CASCADE,
  QueryID  INTEGER NOT NULL REFERENCES tblUserQueries (QueryID) ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (OutputID, QueryID)
);
CREATE INDEX idx_tblExportableResults_UserQueries_QueryID ON tblExportableResults_UserQueries (QueryID);

------------------------------------------------------------------------------------------------------
-- Saved-query catalogue (read by the database layer; not user tables).
------------------------------------------------------------------------------------------------------

CREATE TABLE MSysQueries (
  Name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  SQL  TEXT NOT NULL
);
CREATE TABLE MSysQueryParameters (
  QueryName TEXT NOT NULL COLLATE NOCASE REFERENCES MSysQueries(Name) ON DELETE CASCADE ON UPDATE CASCADE,
  Position  INTEGER NOT NULL,  -- 0-based; callers bind values by this position
  Name      TEXT NOT NULL,     -- the parameter's name as written in SQL after its ':' prefix
  Type      TEXT NOT NULL,     -- Integer (16-bit), Long, Single, Double, Currency, Text, Date or Boolean
  PRIMARY KEY (QueryName, Position)
);

------------------------------------------------------------------------------------------------------
-- Fixed rows.
------------------------------------------------------------------------------------------------------

-- The system rows of the reference lists. Delete refuses them; survey rows use them where nothing was
-- recorded (a catch interview without a native band holds band -9999).
INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name, Description) VALUES (-9999, 'Not Provided', NULL);
INSERT INTO tblAccessSiteDescriptions (AccessSiteID, Name, Description, ManagementUnitID)
  VALUES (-9999, 'Not Provided', NULL, -9999);
INSERT INTO tblGearTypeDescriptions (GearTypeID, Name, Description) VALUES (-9999, 'Not Provided', NULL);
INSERT INTO tblSpecies (SpeciesID, Name, Description) VALUES (-9999, 'Not Provided', NULL);
INSERT INTO tblObserverNames (ObserverID, Name, Details) VALUES (-9999, 'Not Provided', NULL);
INSERT INTO tblHarvesters (HarvesterID, Name, Description) VALUES (-9999, 'Not Provided', NULL);
INSERT INTO tblNativeBands (BandAffiliationID, Name, Description) VALUES (-9999, 'Not Provided', NULL);
INSERT INTO tblPermitDescriptions (PermitID, Name, Description) VALUES (-9999, 'Not Provided', NULL);
INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name, Description) VALUES (-9999, 'Not Provided', NULL);
INSERT INTO tblObservationTechnique (ObservationMethodID, Name, Description) VALUES (-9999, 'Not Provided', NULL);
INSERT INTO tblObservationConditionsDescriptions (ObservationConditionsID, Name, Description)
  VALUES (-9999, 'Not Provided', NULL);

-- Observation mode 6 is the mode of every 24-hour effort survey count.
INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name, Description)
  VALUES (6, '24-hour effort survey', 'Hourly gear counts at an access site over 24 hours');

-- Time blocks: the hour of the day at which the block begins.
INSERT INTO tblTimeBlockDescriptions (TimeBlockID, HourBlockName)
  WITH RECURSIVE hour(h) AS (SELECT 0 UNION ALL SELECT h + 1 FROM hour WHERE h < 23)
  SELECT h, printf('%02d:00-%02d:00', h, (h + 1) % 24) FROM hour;

INSERT INTO tblGearActivityDescriptions (GearActivityID, Name) VALUES (1, 'Active'), (2, 'Inactive');

INSERT INTO tblCpueEstimatorType (CpueEstimatorType, Name) VALUES (0, 'Ratio of Means'), (1, 'Mean of Ratios');

-- The estimate window recognises the bootstrap by the name's first word.
INSERT INTO tblEstimateType (EstimateTypeID, Name) VALUES (1, 'Point estimate'), (2, 'Bootstrap');

INSERT INTO tblCpueMultiEstimatorScenarios (MultiCpueEstimatorApproachID, Name)
  VALUES (1, 'Hierarchical approach'), (2, 'Weighted approach');

INSERT INTO tblExplorerContent (NodeID, NodeName, NodeKey, IsChild, ParentNodeID, HierarchyPosition) VALUES
  (1, 'Survey database tables', 'Vostra_Database', 0, 0, 1),
  (2, 'Survey data', 'Survey_Data', 0, 0, 1),
  (3, 'Catch interviews', 'frmCatchSurveys2002', 1, 2, 2),
  (4, '24-hour effort surveys', 'frmEffortProfiles2002', 1, 2, 2),
  (5, 'Total gear counts', 'frmGearCounts2002', 1, 2, 2),
  (6, 'Weekly fishery openings', 'frmAreaOpenings2002', 1, 2, 2);

-- Saved queries of the CPUE sample gathering; callers set the two parameters by position.
INSERT INTO MSysQueries (Name, SQL) VALUES
  ('sqryInterviewMuPooler',
   'SELECT UseInterviewsFromMU FROM tblCpueAggregationScenarioDefinitions'
   || ' WHERE Cpue_AggregationScenarioID = :AggregationScenarioID AND ManagementUnitID = :ManagementUnitID'
   || ' ORDER BY UseInterviewsFromMU'),
  ('sqryCpueEstimatorLookup',
   'SELECT E.CpueEstimatorType, E.TripDurationExcluded'
   || ' FROM tblContactMethodEstimatorScenarioDefinitions AS D'
   || ' INNER JOIN tblCpueEstimatorDescriptions AS E ON E.CpueEstimatorID = D.CpueEstimatorID'
   || ' WHERE D.Cpue_ContactMethodEstimatorScenarioID = :ContactMethodScenarioID'
   || ' AND D.ObservationModeID = :ObservationModeID');

INSERT INTO MSysQueryParameters (QueryName, Position, Name, Type) VALUES
  ('sqryInterviewMuPooler', 0, 'AggregationScenarioID', 'Integer'),
  ('sqryInterviewMuPooler', 1, 'ManagementUnitID', 'Long'),
  ('sqryCpueEstimatorLookup', 0, 'ContactMethodScenarioID', 'Integer'),
  ('sqryCpueEstimatorLookup', 1, 'ObservationModeID', 'Long');

-- Read-only summaries of an estimate's output, for Tabulo's reports: per stratum (catch, CPUE) the
-- point estimate (replicate 0) with the spread of its bootstrap replicates, and the estimate's catch
-- per species. The spreads and totals are those the run stored (tblOUTPUT_CatchSummary,
-- tblOUTPUT_CpueSummary, tblOUTPUT_CatchTotals), so a report reads a few rows whatever the number of
-- replicates. Only an estimate whose last run finished (tblEstimateRunStatus) is summarised: the output
-- of a run that was stopped is not an estimate.
INSERT INTO MSysQueries (Name, SQL) VALUES
  ('sqryEstimateCatchByStratum',
   'SELECT E.Name AS Estimate, P.Year, P.Week, M.Name AS ManagementUnit, G.Name AS GearType,'
   || ' S.Name AS Species, P.Catch AS Catch, B.StandardError, B.Percentile2_5, B.Percentile97_5,'
   || ' B.Replicates'
   || ' FROM tblOUTPUT_CATCH AS P'
   || ' INNER JOIN tblESTIMATE_DEFINITION AS E ON E.EstimateID = P.EstimateID'
   || ' INNER JOIN tblManagementUnitDescriptions AS M ON M.ManagementUnitID = P.ManagementUnitID'
   || ' INNER JOIN tblGearTypeDescriptions AS G ON G.GearTypeID = P.GearTypeID'
   || ' INNER JOIN tblSpecies AS S ON S.SpeciesID = P.SpeciesID'
   || ' LEFT JOIN tblOUTPUT_CatchSummary AS B ON B.EstimateID = P.EstimateID AND B.Year = P.Year'
   || ' AND B.Week = P.Week AND B.ManagementUnitID = P.ManagementUnitID AND B.GearTypeID = P.GearTypeID'
   || ' AND B.SpeciesID = P.SpeciesID'
   || ' WHERE P.EstimateID = :EstimateID AND P.Replicate = 0 AND EXISTS (SELECT 1 FROM tblEstimateRunStatus AS F'
   || ' WHERE F.EstimateID = P.EstimateID AND F.RunFinished = 1)'
   || ' ORDER BY P.Year, P.Week, M.Name, G.Name, S.Name'),
  ('sqryEstimateCpueByStratum',
   'SELECT E.Name AS Estimate, P.Year, P.Week, M.Name AS ManagementUnit, G.Name AS GearType,'
   || ' S.Name AS Species, P.Cpue AS Cpue, B.StandardError, B.Percentile2_5, B.Percentile97_5,'
   || ' B.Replicates'
   || ' FROM tblOUTPUT_Cpue AS P'
   || ' INNER JOIN tblESTIMATE_DEFINITION AS E ON E.EstimateID = P.EstimateID'
   || ' INNER JOIN tblManagementUnitDescriptions AS M ON M.ManagementUnitID = P.ManagementUnitID'
   || ' INNER JOIN tblGearTypeDescriptions AS G ON G.GearTypeID = P.GearTypeID'
   || ' INNER JOIN tblSpecies AS S ON S.SpeciesID = P.SpeciesID'
   || ' LEFT JOIN tblOUTPUT_CpueSummary AS B ON B.EstimateID = P.EstimateID AND B.Year = P.Year'
   || ' AND B.Week = P.Week AND B.ManagementUnitID = P.ManagementUnitID AND B.GearTypeID = P.GearTypeID'
   || ' AND B.SpeciesID = P.SpeciesID'
   || ' WHERE P.EstimateID = :EstimateID AND P.Replicate = 0 AND EXISTS (SELECT 1 FROM tblEstimateRunStatus AS F'
   || ' WHERE F.EstimateID = P.EstimateID AND F.RunFinished = 1)'
   || ' ORDER BY P.Year, P.Week, M.Name, G.Name, S.Name'),
  ('sqryEstimateCatchTotals',
   'SELECT E.Name AS Estimate, S.Name AS Species, T.Catch, T.StandardError, T.Percentile2_5,'
   || ' T.Percentile97_5, T.Replicates, T.ReplicatesLeftOut, T.StrataSummed, T.StrataWithoutEstimate'
   || ' FROM tblOUTPUT_CatchTotals AS T'
   || ' INNER JOIN tblESTIMATE_DEFINITION AS E ON E.EstimateID = T.EstimateID'
   || ' INNER JOIN tblSpecies AS S ON S.SpeciesID = T.SpeciesID'
   || ' WHERE T.EstimateID = :EstimateID AND EXISTS (SELECT 1 FROM tblEstimateRunStatus AS F'
   || ' WHERE F.EstimateID = T.EstimateID AND F.RunFinished = 1)'
   || ' ORDER BY S.Name');
INSERT INTO MSysQueryParameters (QueryName, Position, Name, Type) VALUES
  ('sqryEstimateCatchByStratum', 0, 'EstimateID', 'Long'),
  ('sqryEstimateCpueByStratum', 0, 'EstimateID', 'Long'),
  ('sqryEstimateCatchTotals', 0, 'EstimateID', 'Long');
