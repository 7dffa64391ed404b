-- Turns a survey database of version 3 into version 4. Runs once, at the first read-write open of a
-- version-3 file (after the earlier scripts for an older file), in one transaction with foreign keys
-- on; the program then writes user_version 4. It only changes the layout, so that the transaction is
-- short whatever the size of the file. Every change here is made in schema.sql (or demo.sql) as well,
-- so that an upgraded file and a new one are alike (the schema tests compare them).
--
-- Each change is a section of its own; a later change of version 4 is added as a new section at the
-- end.


-- The survey file's own random identifier (as in schema.sql), which names the marks that earlier
-- versions of the programs leave of their use of the file in the machine's shared folder.

CREATE TABLE tblSurveyFile (
  SurveyFileID INTEGER PRIMARY KEY CHECK (SurveyFileID = 1),
  Identifier   BLOB NOT NULL CHECK (length(Identifier) = 16)
);
INSERT INTO tblSurveyFile (SurveyFileID, Identifier) VALUES (1, randomblob(16));


-- The status row of an estimate tells a removal of its output (its delete, or the clear of its
-- unfinished run) that stopped part-way from a run that did not finish (as in schema.sql). Programs
-- of version 3 and earlier do not open a file of version 4; to them such an estimate was an unfinished
-- run in any case (RunFinished 0), never a finished one.

ALTER TABLE tblEstimateRunStatus ADD COLUMN
  Removal           INTEGER NOT NULL DEFAULT 0 CHECK (Removal IN (0, 1, 2));
