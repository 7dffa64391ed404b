-- Turns a survey database of version 1 into version 2. Runs once, at the first read-write open of a
-- version-1 file, in one transaction with foreign keys off (checked with foreign_key_check before the
-- commit); the program then writes user_version 2. Every change here is made in schema.sql as well,
-- so that an upgraded file and a new one are alike (the schema tests compare them).
--
-- A table whose columns change is rebuilt: CREATE TABLE x_new (as in schema.sql), INSERT INTO x_new
-- SELECT ... FROM x, DROP TABLE x, ALTER TABLE x_new RENAME TO x, then its indexes again. References
-- of other tables to x keep their text and find the rebuilt table by its name.


-- Child rows of catch interviews, gear-count flights and 24-hour effort surveys: their copies of the
-- header's date keys are declared DATETIME like the header's own, so that they read back as dates.

CREATE TABLE tblCatchSurveys_new (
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
INSERT INTO tblCatchSurveys_new (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips)
  SELECT ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips FROM tblCatchSurveys;
DROP TABLE tblCatchSurveys;
ALTER TABLE tblCatchSurveys_new RENAME TO tblCatchSurveys;
CREATE INDEX idx_tblCatchSurveys_SpeciesID ON tblCatchSurveys (SpeciesID);
CREATE INDEX idx_tblCatchSurveys_ObservationModeID ON tblCatchSurveys (ObservationModeID);

CREATE TABLE tblObserver_CatchSurveys_new (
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
INSERT INTO tblObserver_CatchSurveys_new (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID, ObserverID)
  SELECT ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID, ObserverID FROM tblObserver_CatchSurveys;
DROP TABLE tblObserver_CatchSurveys;
ALTER TABLE tblObserver_CatchSurveys_new RENAME TO tblObserver_CatchSurveys;
CREATE INDEX idx_tblObserver_CatchSurveys_ObserverID ON tblObserver_CatchSurveys (ObserverID);

CREATE TABLE tblHarvesters_CatchSurveys_new (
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
INSERT INTO tblHarvesters_CatchSurveys_new (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID, HarvesterID)
  SELECT ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID, HarvesterID FROM tblHarvesters_CatchSurveys;
DROP TABLE tblHarvesters_CatchSurveys;
ALTER TABLE tblHarvesters_CatchSurveys_new RENAME TO tblHarvesters_CatchSurveys;
CREATE INDEX idx_tblHarvesters_CatchSurveys_HarvesterID ON tblHarvesters_CatchSurveys (HarvesterID);

CREATE TABLE tblGearCount_new (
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
INSERT INTO tblGearCount_new (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, GearActivityID, GearCount, ObservationModeID, Week)
  SELECT ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, GearActivityID, GearCount, ObservationModeID, Week FROM tblGearCount;
DROP TABLE tblGearCount;
ALTER TABLE tblGearCount_new RENAME TO tblGearCount;
CREATE INDEX idx_tblGearCount_GearTypeID ON tblGearCount (GearTypeID);
CREATE INDEX idx_tblGearCount_GearActivityID ON tblGearCount (GearActivityID);
CREATE INDEX idx_tblGearCount_ObservationModeID ON tblGearCount (ObservationModeID);

CREATE TABLE tblObserver_GearCount_new (
  ManagementUnitID  INTEGER NOT NULL,
  TimeMUEntered     DATETIME NOT NULL,
  PrimaryObserverID INTEGER NOT NULL,
  ObserverID        INTEGER NOT NULL REFERENCES tblObserverNames (ObserverID) ON DELETE CASCADE ON UPDATE CASCADE,
  PRIMARY KEY (ManagementUnitID, TimeMUEntered, PrimaryObserverID, ObserverID),
  FOREIGN KEY (ManagementUnitID, TimeMUEntered, PrimaryObserverID)
    REFERENCES tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
INSERT INTO tblObserver_GearCount_new (ManagementUnitID, TimeMUEntered, PrimaryObserverID, ObserverID)
  SELECT ManagementUnitID, TimeMUEntered, PrimaryObserverID, ObserverID FROM tblObserver_GearCount;
DROP TABLE tblObserver_GearCount;
ALTER TABLE tblObserver_GearCount_new RENAME TO tblObserver_GearCount;
CREATE INDEX idx_tblObserver_GearCount_ObserverID ON tblObserver_GearCount (ObserverID);

CREATE TABLE tblEffortProfiles_new (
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
INSERT INTO tblEffortProfiles_new (AccessSiteID, SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID, TimeBlockID, ObserverGearCount, Week, ObservationModeID)
  SELECT AccessSiteID, SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID, TimeBlockID, ObserverGearCount, Week, ObservationModeID FROM tblEffortProfiles;
DROP TABLE tblEffortProfiles;
ALTER TABLE tblEffortProfiles_new RENAME TO tblEffortProfiles;
CREATE INDEX idx_tblEffortProfiles_GearTypeID ON tblEffortProfiles (GearTypeID);
CREATE INDEX idx_tblEffortProfiles_GearActivityID ON tblEffortProfiles (GearActivityID);
CREATE INDEX idx_tblEffortProfiles_TimeBlockID ON tblEffortProfiles (TimeBlockID);
CREATE INDEX idx_tblEffortProfiles_ObservationModeID ON tblEffortProfiles (ObservationModeID);

CREATE TABLE tblObservers_EffortProfiles_new (
  ObserverID        INTEGER NOT NULL REFERENCES tblObserverNames (ObserverID) ON DELETE CASCADE ON UPDATE CASCADE,
  AccessSiteID      INTEGER NOT NULL,
  SurveyStartDate   DATETIME NOT NULL,
  PrimaryObserverID INTEGER NOT NULL,
  PRIMARY KEY (AccessSiteID, SurveyStartDate, PrimaryObserverID, ObserverID),
  FOREIGN KEY (AccessSiteID, SurveyStartDate, PrimaryObserverID)
    REFERENCES tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, PrimaryObserverID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
INSERT INTO tblObservers_EffortProfiles_new (ObserverID, AccessSiteID, SurveyStartDate, PrimaryObserverID)
  SELECT ObserverID, AccessSiteID, SurveyStartDate, PrimaryObserverID FROM tblObservers_EffortProfiles;
DROP TABLE tblObservers_EffortProfiles;
ALTER TABLE tblObservers_EffortProfiles_new RENAME TO tblObservers_EffortProfiles;
CREATE INDEX idx_tblObservers_EffortProfiles_ObserverID ON tblObservers_EffortProfiles (ObserverID);

-- The estimate summaries, as every new survey database has them.
INSERT INTO MSysQueries (Name, SQL) VALUES
  ('sqryEstimateCatchByStratum',
   'WITH boot AS ('
   || ' SELECT Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Catch AS v, AVG(Catch) OVER s AS m,'
   || ' COUNT(*) OVER s AS n, ROW_NUMBER() OVER (s ORDER BY Catch) AS r'
   || ' FROM tblOUTPUT_CATCH WHERE EstimateID = :EstimateID AND Replicate > 0 AND Catch IS NOT NULL'
   || ' WINDOW s AS (PARTITION BY Year, Week, ManagementUnitID, GearTypeID, SpeciesID)),'
   || ' spread AS ('
   || ' SELECT Year, Week, ManagementUnitID, GearTypeID, SpeciesID, MAX(n) AS n,'
   || ' sqrt(SUM((v - m) * (v - m)) / (MAX(n) - 1)) AS se,'
   || ' MAX(CASE WHEN r = (25 * n + 999) / 1000 THEN v END) AS lo,'
   || ' MAX(CASE WHEN r = (975 * n + 999) / 1000 THEN v END) AS hi'
   || ' FROM boot GROUP BY Year, Week, ManagementUnitID, GearTypeID, SpeciesID)'
   || ' SELECT E.Name AS Estimate, P.Year, P.Week, M.Name AS ManagementUnit, G.Name AS GearType,'
   || ' S.Name AS Species, P.Catch AS Catch, B.se AS StandardError, B.lo AS Percentile2_5,'
   || ' B.hi AS Percentile97_5, B.n AS Replicates'
   || ' FROM tblOUTPUT_CATCH AS P'
   || ' INNER JOIN tblESTIMATE_DEFINITION AS E ON E.EstimateID = P.EstimateID'
   || ' INNER JOIN tblManagementUnitDescriptions AS M ON M.ManagementUnitID = P.ManagementUnitID'
   || ' INNER JOIN tblGearTypeDescriptions AS G ON G.GearTypeID = P.GearTypeID'
   || ' INNER JOIN tblSpecies AS S ON S.SpeciesID = P.SpeciesID'
   || ' LEFT JOIN spread AS B ON B.Year = P.Year AND B.Week = P.Week'
   || ' AND B.ManagementUnitID = P.ManagementUnitID AND B.GearTypeID = P.GearTypeID AND B.SpeciesID = P.SpeciesID'
   || ' WHERE P.EstimateID = :EstimateID AND P.Replicate = 0 AND EXISTS (SELECT 1 FROM tblEstimateRunStatus AS F'
   || ' WHERE F.EstimateID = P.EstimateID AND F.RunFinished = 1)'
   || ' ORDER BY P.Year, P.Week, M.Name, G.Name, S.Name'),
  ('sqryEstimateCpueByStratum',
   'WITH boot AS ('
   || ' SELECT Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Cpue AS v, AVG(Cpue) OVER s AS m,'
   || ' COUNT(*) OVER s AS n, ROW_NUMBER() OVER (s ORDER BY Cpue) AS r'
   || ' FROM tblOUTPUT_Cpue WHERE EstimateID = :EstimateID AND Replicate > 0 AND Cpue IS NOT NULL'
   || ' WINDOW s AS (PARTITION BY Year, Week, ManagementUnitID, GearTypeID, SpeciesID)),'
   || ' spread AS ('
   || ' SELECT Year, Week, ManagementUnitID, GearTypeID, SpeciesID, MAX(n) AS n,'
   || ' sqrt(SUM((v - m) * (v - m)) / (MAX(n) - 1)) AS se,'
   || ' MAX(CASE WHEN r = (25 * n + 999) / 1000 THEN v END) AS lo,'
   || ' MAX(CASE WHEN r = (975 * n + 999) / 1000 THEN v END) AS hi'
   || ' FROM boot GROUP BY Year, Week, ManagementUnitID, GearTypeID, SpeciesID)'
   || ' SELECT E.Name AS Estimate, P.Year, P.Week, M.Name AS ManagementUnit, G.Name AS GearType,'
   || ' S.Name AS Species, P.Cpue AS Cpue, B.se AS StandardError, B.lo AS Percentile2_5,'
   || ' B.hi AS Percentile97_5, B.n AS Replicates'
   || ' FROM tblOUTPUT_Cpue AS P'
   || ' INNER JOIN tblESTIMATE_DEFINITION AS E ON E.EstimateID = P.EstimateID'
   || ' INNER JOIN tblManagementUnitDescriptions AS M ON M.ManagementUnitID = P.ManagementUnitID'
   || ' INNER JOIN tblGearTypeDescriptions AS G ON G.GearTypeID = P.GearTypeID'
   || ' INNER JOIN tblSpecies AS S ON S.SpeciesID = P.SpeciesID'
   || ' LEFT JOIN spread AS B ON B.Year = P.Year AND B.Week = P.Week'
   || ' AND B.ManagementUnitID = P.ManagementUnitID AND B.GearTypeID = P.GearTypeID AND B.SpeciesID = P.SpeciesID'
   || ' WHERE P.EstimateID = :EstimateID AND P.Replicate = 0 AND EXISTS (SELECT 1 FROM tblEstimateRunStatus AS F'
   || ' WHERE F.EstimateID = P.EstimateID AND F.RunFinished = 1)'
   || ' ORDER BY P.Year, P.Week, M.Name, G.Name, S.Name'),
  ('sqryEstimateCatchTotals',
   'WITH totals AS ('
   || ' SELECT Replicate, SpeciesID, SUM(Catch) AS v FROM tblOUTPUT_CATCH WHERE EstimateID = :EstimateID'
   || ' GROUP BY Replicate, SpeciesID),'
   || ' boot AS ('
   || ' SELECT SpeciesID, v, AVG(v) OVER s AS m, COUNT(*) OVER s AS n, ROW_NUMBER() OVER (s ORDER BY v) AS r'
   || ' FROM totals WHERE Replicate > 0 AND v IS NOT NULL WINDOW s AS (PARTITION BY SpeciesID)),'
   || ' spread AS ('
   || ' SELECT SpeciesID, MAX(n) AS n, sqrt(SUM((v - m) * (v - m)) / (MAX(n) - 1)) AS se,'
   || ' MAX(CASE WHEN r = (25 * n + 999) / 1000 THEN v END) AS lo,'
   || ' MAX(CASE WHEN r = (975 * n + 999) / 1000 THEN v END) AS hi'
   || ' FROM boot GROUP BY SpeciesID)'
   || ' SELECT E.Name AS Estimate, S.Name AS Species, P.v AS Catch, B.se AS StandardError,'
   || ' B.lo AS Percentile2_5, B.hi AS Percentile97_5, B.n AS Replicates'
   || ' FROM totals AS P'
   || ' INNER JOIN tblESTIMATE_DEFINITION AS E ON E.EstimateID = :EstimateID'
   || ' INNER JOIN tblSpecies AS S ON S.SpeciesID = P.SpeciesID'
   || ' LEFT JOIN spread AS B ON B.SpeciesID = P.SpeciesID'
   || ' WHERE P.Replicate = 0 AND EXISTS (SELECT 1 FROM tblEstimateRunStatus AS F'
   || ' WHERE F.EstimateID = :EstimateID AND F.RunFinished = 1)'
   || ' ORDER BY S.Name');
INSERT INTO MSysQueryParameters (QueryName, Position, Name, Type) VALUES
  ('sqryEstimateCatchByStratum', 0, 'EstimateID', 'Long'),
  ('sqryEstimateCpueByStratum', 0, 'EstimateID', 'Long'),
  ('sqryEstimateCatchTotals', 0, 'EstimateID', 'Long');

-- Explorer: the survey topics are listed latest first; these indexes give the first screen at once.
CREATE INDEX idx_tblCatchSurveys_InterviewDate ON tblCatchSurveys (InterviewDate);
CREATE INDEX idx_tblGearCount_TimeMUEntered ON tblGearCount (TimeMUEntered);
CREATE INDEX idx_tblEffortProfiles_SurveyStartDate ON tblEffortProfiles (SurveyStartDate);

-- Run status of the estimates. Output made before runs were recorded counts as finished when every
-- planned replicate (NumBoot, 1 without a count or below 1) has rows; otherwise its estimate is shown
-- as unfinished with the replicates found.
CREATE TABLE tblEstimateRunStatus (
  EstimateID        INTEGER NOT NULL PRIMARY KEY REFERENCES tblESTIMATE_DEFINITION (EstimateID)
                      ON DELETE CASCADE ON UPDATE CASCADE,
  ReplicatesPlanned INTEGER NOT NULL,
  ReplicatesStored  INTEGER NOT NULL,
  RunFinished       INTEGER NOT NULL DEFAULT 0 CHECK (RunFinished IN (0, 1))
);
INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, ReplicatesStored, RunFinished)
  SELECT EstimateID, planned, stored, CASE WHEN stored >= planned THEN 1 ELSE 0 END
  FROM (SELECT o.EstimateID AS EstimateID,
               (SELECT CASE WHEN max(c.NumBoot) >= 1 THEN max(c.NumBoot) ELSE 1 END
                  FROM tblConfidenceIntervalOptions AS c WHERE c.EstimateID = o.EstimateID) AS planned,
               max(o.Replicate) + 1 AS stored
          FROM (SELECT EstimateID, Replicate FROM tblOUTPUT_Cpue
                UNION ALL SELECT EstimateID, Replicate FROM tblOUTPUT_Ibar
                UNION ALL SELECT EstimateID, Replicate FROM tblOUTPUT_Pbar
                UNION ALL SELECT EstimateID, Replicate FROM tblOUTPUT_CATCH) AS o
          WHERE o.EstimateID IN (SELECT EstimateID FROM tblESTIMATE_DEFINITION)
          GROUP BY o.EstimateID);
