-- Turns a survey database of version 1 into version 2. Runs once, at the first read-write open of a
-- version-1 file, in one transaction with foreign keys off (checked with foreign_key_check before the
-- commit); the program then writes user_version 2. Every change here is made in schema.sql as well,
-- so that an upgraded file and a new one are alike (the schema tests compare them).
--
-- A table whose columns change is rebuilt: CREATE TABLE x_new (as in schema.sql), INSERT INTO x_new
-- SELECT ... FROM x, DROP TABLE x, ALTER TABLE x_new RENAME TO x, then its indexes again. References
-- of other tables to x keep their text and find the rebuilt table by its name.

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
