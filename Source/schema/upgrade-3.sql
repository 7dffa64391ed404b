-- Turns a survey database of version 2 into version 3. Runs once, at the first read-write open of a
-- version-2 file (after upgrade-2.sql for a version-1 file), in one transaction with foreign keys off
-- (checked with foreign_key_check before the commit); the program then writes user_version 3. Every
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

-- The same summaries of the runs that finished before the run stored them, worked out from their
-- replicates: a row for every stratum with a replicate-0 row; the spread over the bootstrap replicates
-- that have a value (sample standard deviation, n - 1; nearest-rank percentiles, the k-th smallest
-- with k = ceiling(p * n / 100), written (p * 10 * n + 999) / 1000 in whole numbers).

CREATE TEMP TABLE upgrade3_finished AS
  SELECT EstimateID, ReplicatesStored FROM tblEstimateRunStatus
  WHERE RunFinished = 1 AND EstimateID IN (SELECT EstimateID FROM tblESTIMATE_DEFINITION);

INSERT INTO tblOUTPUT_CatchSummary (EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID,
    Replicates, StandardError, Percentile2_5, Percentile97_5)
  WITH boot AS (
    SELECT EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Catch AS v,
           AVG(Catch) OVER s AS m, COUNT(*) OVER s AS n, ROW_NUMBER() OVER (s ORDER BY Catch) AS r
    FROM tblOUTPUT_CATCH
    WHERE Replicate > 0 AND Catch IS NOT NULL AND EstimateID IN (SELECT EstimateID FROM upgrade3_finished)
    WINDOW s AS (PARTITION BY EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)),
  spread AS (
    SELECT EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, MAX(n) AS n,
           CASE WHEN MAX(n) > 1 THEN sqrt(SUM((v - m) * (v - m)) / (MAX(n) - 1)) END AS se,
           MAX(CASE WHEN r = (25 * n + 999) / 1000 THEN v END) AS lo,
           MAX(CASE WHEN r = (975 * n + 999) / 1000 THEN v END) AS hi
    FROM boot GROUP BY EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)
  SELECT P.EstimateID, P.Year, P.Week, P.ManagementUnitID, P.GearTypeID, P.SpeciesID, COALESCE(B.n, 0),
         B.se, B.lo, B.hi
  FROM tblOUTPUT_CATCH AS P
  LEFT JOIN spread AS B ON B.EstimateID = P.EstimateID AND B.Year = P.Year AND B.Week = P.Week
    AND B.ManagementUnitID = P.ManagementUnitID AND B.GearTypeID = P.GearTypeID AND B.SpeciesID = P.SpeciesID
  WHERE P.Replicate = 0 AND P.EstimateID IN (SELECT EstimateID FROM upgrade3_finished);

INSERT INTO tblOUTPUT_CpueSummary (EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID,
    Replicates, StandardError, Percentile2_5, Percentile97_5)
  WITH boot AS (
    SELECT EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Cpue AS v,
           AVG(Cpue) OVER s AS m, COUNT(*) OVER s AS n, ROW_NUMBER() OVER (s ORDER BY Cpue) AS r
    FROM tblOUTPUT_Cpue
    WHERE Replicate > 0 AND Cpue IS NOT NULL AND EstimateID IN (SELECT EstimateID FROM upgrade3_finished)
    WINDOW s AS (PARTITION BY EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)),
  spread AS (
    SELECT EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, MAX(n) AS n,
           CASE WHEN MAX(n) > 1 THEN sqrt(SUM((v - m) * (v - m)) / (MAX(n) - 1)) END AS se,
           MAX(CASE WHEN r = (25 * n + 999) / 1000 THEN v END) AS lo,
           MAX(CASE WHEN r = (975 * n + 999) / 1000 THEN v END) AS hi
    FROM boot GROUP BY EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)
  SELECT P.EstimateID, P.Year, P.Week, P.ManagementUnitID, P.GearTypeID, P.SpeciesID, COALESCE(B.n, 0),
         B.se, B.lo, B.hi
  FROM tblOUTPUT_Cpue AS P
  LEFT JOIN spread AS B ON B.EstimateID = P.EstimateID AND B.Year = P.Year AND B.Week = P.Week
    AND B.ManagementUnitID = P.ManagementUnitID AND B.GearTypeID = P.GearTypeID AND B.SpeciesID = P.SpeciesID
  WHERE P.Replicate = 0 AND P.EstimateID IN (SELECT EstimateID FROM upgrade3_finished);

-- A species total sums the strata with a point estimate in every replicate; a bootstrap replicate
-- without all of them is left out. A stratum of the estimate without a point estimate went to review.
INSERT INTO tblOUTPUT_CatchTotals (EstimateID, SpeciesID, Catch, StrataSummed, StrataWithoutEstimate,
    Replicates, ReplicatesLeftOut, StandardError, Percentile2_5, Percentile97_5)
  WITH point AS (
    SELECT EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Catch FROM tblOUTPUT_CATCH
    WHERE Replicate = 0 AND Catch IS NOT NULL AND EstimateID IN (SELECT EstimateID FROM upgrade3_finished)),
  pointTotal AS (
    SELECT EstimateID, SpeciesID, SUM(Catch) AS v, COUNT(*) AS k FROM point GROUP BY EstimateID, SpeciesID),
  replicateTotal AS (
    SELECT C.EstimateID, C.Replicate, C.SpeciesID, SUM(C.Catch) AS v, COUNT(*) AS k
    FROM tblOUTPUT_CATCH AS C
    INNER JOIN point AS P ON P.EstimateID = C.EstimateID AND P.Year = C.Year AND P.Week = C.Week
      AND P.ManagementUnitID = C.ManagementUnitID AND P.GearTypeID = C.GearTypeID AND P.SpeciesID = C.SpeciesID
    WHERE C.Replicate > 0 AND C.Catch IS NOT NULL
    GROUP BY C.EstimateID, C.Replicate, C.SpeciesID),
  whole AS (
    SELECT R.EstimateID, R.SpeciesID, R.v FROM replicateTotal AS R
    INNER JOIN pointTotal AS T ON T.EstimateID = R.EstimateID AND T.SpeciesID = R.SpeciesID AND R.k = T.k),
  boot AS (
    SELECT EstimateID, SpeciesID, v, AVG(v) OVER s AS m, COUNT(*) OVER s AS n,
           ROW_NUMBER() OVER (s ORDER BY v) AS r
    FROM whole WINDOW s AS (PARTITION BY EstimateID, SpeciesID)),
  spread AS (
    SELECT EstimateID, SpeciesID, MAX(n) AS n,
           CASE WHEN MAX(n) > 1 THEN sqrt(SUM((v - m) * (v - m)) / (MAX(n) - 1)) END AS se,
           MAX(CASE WHEN r = (25 * n + 999) / 1000 THEN v END) AS lo,
           MAX(CASE WHEN r = (975 * n + 999) / 1000 THEN v END) AS hi
    FROM boot GROUP BY EstimateID, SpeciesID),
  review AS (
    SELECT V.EstimateID, V.SpeciesID, COUNT(*) AS k FROM tblOUTPUT_SpecialCasesToReview AS V
    WHERE V.EstimateID IN (SELECT EstimateID FROM upgrade3_finished)
      AND NOT EXISTS (SELECT 1 FROM point AS P WHERE P.EstimateID = V.EstimateID AND P.Year = V.Year
        AND P.Week = V.Week AND P.ManagementUnitID = V.ManagementUnitID AND P.GearTypeID = V.GearTypeID
        AND P.SpeciesID = V.SpeciesID)
    GROUP BY V.EstimateID, V.SpeciesID),
  species AS (
    SELECT EstimateID, SpeciesID FROM pointTotal UNION SELECT EstimateID, SpeciesID FROM review)
  SELECT X.EstimateID, X.SpeciesID, T.v, COALESCE(T.k, 0), COALESCE(V.k, 0), COALESCE(B.n, 0),
         CASE WHEN T.k IS NULL OR F.ReplicatesStored < 2 THEN 0 ELSE F.ReplicatesStored - 1 - COALESCE(B.n, 0) END,
         B.se, B.lo, B.hi
  FROM species AS X
  INNER JOIN upgrade3_finished AS F ON F.EstimateID = X.EstimateID
  LEFT JOIN pointTotal AS T ON T.EstimateID = X.EstimateID AND T.SpeciesID = X.SpeciesID
  LEFT JOIN spread AS B ON B.EstimateID = X.EstimateID AND B.SpeciesID = X.SpeciesID
  LEFT JOIN review AS V ON V.EstimateID = X.EstimateID AND V.SpeciesID = X.SpeciesID;

DROP TABLE upgrade3_finished;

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
