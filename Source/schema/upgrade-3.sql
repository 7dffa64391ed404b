-- Turns a survey database of version 2 into version 3. Runs once, at the first read-write open of a
-- version-2 file (after upgrade-2.sql for a version-1 file), in one transaction with foreign keys off
-- (checked with foreign_key_check before the commit); the program then writes user_version 3. It only
-- changes the layout, so that the transaction is short whatever the size of the file. Every
-- change here is made in schema.sql (or demo.sql) as well, so that an upgraded file and a new one are
-- alike (the schema tests compare them).
--
-- Each change is a section of its own; a later change of version 3 is added as a new section at the
-- end.


-- The summaries a finished run stores beside its replicates (as in schema.sql).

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

-- The same summaries of the runs that finished before are not worked out here: that reads every
-- replicate of every finished estimate, far too long to keep the file from its other users. Once this
-- script is committed the program works them out from the replicates, an estimate at a time, reading
-- a few replicates at a time (StoredSummaries), as it does at every read-write open for a finished run
-- that stored none.

-- The estimate summary queries read those summaries (as in schema.sql).

UPDATE MSysQueries SET SQL =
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
   || ' ORDER BY P.Year, P.Week, M.Name, G.Name, S.Name'
  WHERE Name = 'sqryEstimateCatchByStratum';
UPDATE MSysQueries SET SQL =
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
   || ' ORDER BY P.Year, P.Week, M.Name, G.Name, S.Name'
  WHERE Name = 'sqryEstimateCpueByStratum';
UPDATE MSysQueries SET SQL =
   'SELECT E.Name AS Estimate, S.Name AS Species, T.Catch, T.StandardError, T.Percentile2_5,'
   || ' T.Percentile97_5, T.Replicates, T.ReplicatesLeftOut, T.StrataSummed, T.StrataWithoutEstimate'
   || ' FROM tblOUTPUT_CatchTotals AS T'
   || ' INNER JOIN tblESTIMATE_DEFINITION AS E ON E.EstimateID = T.EstimateID'
   || ' INNER JOIN tblSpecies AS S ON S.SpeciesID = T.SpeciesID'
   || ' WHERE T.EstimateID = :EstimateID AND EXISTS (SELECT 1 FROM tblEstimateRunStatus AS F'
   || ' WHERE F.EstimateID = T.EstimateID AND F.RunFinished = 1)'
   || ' ORDER BY S.Name'
  WHERE Name = 'sqryEstimateCatchTotals';

-- The demo report "Catch estimate", where it is still as the demo made it: the catch per species now
-- fills columns A to J, so the two per-stratum summaries move right (as in demo.sql).

UPDATE tblUserQueries SET ExcelTargetColumn = 12
  WHERE QueryID = 4 AND QueryName = 'sqryEstimateCatchByStratum' AND ExcelTargetColumn = 9
    AND ExcelTargetRow = 1 AND ExcelTemplate = '' AND ExcelSheetName = ''
    AND EXISTS (SELECT 1 FROM tblExportableResults_UserQueries WHERE OutputID = 2 AND QueryID = 4)
    AND EXISTS (SELECT 1 FROM tblUserQueries WHERE QueryID = 3 AND QueryName = 'sqryEstimateCatchTotals'
                AND ExcelTargetColumn = 1 AND ExcelTargetRow = 1);
UPDATE tblUserQueries SET ExcelTargetColumn = 24
  WHERE QueryID = 5 AND QueryName = 'sqryEstimateCpueByStratum' AND ExcelTargetColumn = 21
    AND ExcelTargetRow = 1 AND ExcelTemplate = '' AND ExcelSheetName = ''
    AND EXISTS (SELECT 1 FROM tblExportableResults_UserQueries WHERE OutputID = 2 AND QueryID = 5)
    AND EXISTS (SELECT 1 FROM tblUserQueries WHERE QueryID = 4 AND ExcelTargetColumn = 12);
UPDATE tblExportableResults SET Description =
   'Estimate 1: the catch per species, and the catch and CPUE per stratum, each with its bootstrap standard '
   || 'error and 95 % percentile interval. A species total sums the strata that have an estimate; those '
   || 'without one are listed in tblOUTPUT_SpecialCasesToReview'
  WHERE OutputID = 2 AND Abbreviation = 'Catch estimate'
    AND Description = 'Estimate 1: the catch per species, and the catch and CPUE per stratum, each with its '
                      || 'bootstrap standard error and 95 % percentile interval';
