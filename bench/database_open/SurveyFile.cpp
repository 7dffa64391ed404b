/*
 * Builds a survey file of a chosen size for benchmarks. SurveySchema first creates the demo
 * database. Catch-interview blocks are then appended until the file on disk reaches the size asked
 * for. Any SQLite error prints its message and ends the process with code 1.
 */
#include "SurveyFile.h"

#include "SurveySchema.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace SurveyFile {

namespace {

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    // On failure the process exits at once, so callers never see an error.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", message ? message : "SQLite error");
        std::exit(1);
    }
}

// The template's %1 and %2 are the first and last i of a block. Each i gives one episode, three
// catch rows (one for each of the first three species above 0) and one observer row. Times step 7
// minutes per i, and every tenth episode has a note.
const char* kBlock = R"(
BEGIN;
CREATE TEMP TABLE n AS WITH RECURSIVE k(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM k WHERE i < %2)
  SELECT i, datetime('2010-01-01', '+' || (i * 7) || ' minutes') AS d FROM k;
INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime,
    FishingEndTime, PrimaryObserverID, PaperSheetID, CompletedEpisode, ObservationMethodID,
    PrimaryHarvesterID, PermitID, BandID, MarkedForPossibleErrors, Notes)
  SELECT 1 + i % 3, 1 + i % 2, d, d, d, 3 + i % 2, 'CI-' || i, 1, 1, 1 + i % 5, 1 + i % 4, 1 + i % 2, 0,
    CASE WHEN i % 10 = 0 THEN 'Fished the back eddy; catch count checked with the crew' ELSE '' END
  FROM n;
INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
    PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips)
  SELECT 1 + i % 3, 1 + i % 2, d, d, d, 3 + i % 2, s.SpeciesID, 27, 1, i % 40, i % 3, 1 + i % 2, 0
  FROM n, (SELECT SpeciesID FROM tblSpecies WHERE SpeciesID > 0 ORDER BY SpeciesID LIMIT 3) s;
INSERT INTO tblObserver_CatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime,
    FishingEndTime, PrimaryObserverID, ObserverID)
  SELECT 1 + i % 3, 1 + i % 2, d, d, d, 3 + i % 2, 1 FROM n;
DROP TABLE n;
COMMIT;
)";

// Catch interviews of a season, each with three species rows and one other observer, in blocks
// of 2,000 until the file has the size asked for.
void fill(const QString& path, qint64 bytes) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // With foreign keys on, rows whose keys lack a parent make exec end the process.
    exec(db, "PRAGMA foreign_keys = ON");
    // The size is checked after each block commits, so the file can overshoot by up to one block.
    // A file already at the size gets no block.
    for (int block = 0; QFileInfo(path).size() < bytes; ++block) {
        const QByteArray sql =
            QString::fromLatin1(kBlock).arg(block * 2000 + 1000000).arg(block * 2000 + 1001999).toUtf8();
        exec(db, sql.constData());
    }
    sqlite3_close(db);
}

} // namespace

void make(const QString& path, qint64 bytes) {
    // The schema must exist before fill inserts into its tables.
    SurveySchema::createDemoDatabase(path);
    fill(path, bytes);
}

} // namespace SurveyFile
