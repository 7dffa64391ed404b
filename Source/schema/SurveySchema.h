#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

struct sqlite3;

// The survey database file: the schema every survey database is made from, the marks in its file
// header, and the demo database.
//
// Every database the programs or the tests open must come from createSurveyDatabase() (or
// createDemoDatabase()): the database layer refuses at open any file whose header does not carry
// applicationId(), and that is how a file that is not a survey database is recognised.
namespace SurveySchema {

// PRAGMA application_id of every survey database: 'VSTR'.
inline constexpr std::int32_t kApplicationId = 0x56535452; // 1448301650
// PRAGMA user_version written by this schema. A file of an older version is brought up to this one
// by upgradeDatabase() at its first read-write open.
inline constexpr int kSchemaVersion = 4;

std::int32_t applicationId();
int schemaVersion();

// The schema script: header marks, every table with its keys, relationships and indexes, the fixed
// rows and the saved queries of the CPUE gathering.
QString schemaSql();

// The demo script, applied after the schema: a few weeks of survey data for three management units
// with everything an estimate needs.
QString demoSql();

// Creates a new, empty survey database file at `path`. Refuses a file that already exists. Throws
// std::runtime_error with a message naming the file and the cause; on failure no file is left behind.
void createSurveyDatabase(const QString& path);

// As above, then runs `fixtureSql` (a test's fixture script) in the same transaction, with foreign keys
// on; the file is made only when the script succeeds and leaves no foreign-key violation.
void createSurveyDatabase(const QString& path, const QString& fixtureSql);

// Creates the demo survey database at `path`: the schema followed by the demo script.
void createDemoDatabase(const QString& path);

// Why an upgrade did not happen. `sqliteCode` is SQLite's (extended) result code of the statement
// that failed, so that a caller can tell another user's lock (SQLITE_BUSY) from a fault.
class UpgradeError : public std::runtime_error {
public:
    UpgradeError(int sqliteCode, const QString& message);
    int sqliteCode() const { return m_sqliteCode; }

private:
    int m_sqliteCode;
};

// The script that turns a file of version `toVersion - 1` into version `toVersion`.
QString upgradeSql(int toVersion);

// Brings the layout of the open survey database `db` (PRAGMA user_version `fromVersion`, older than
// schemaVersion()) up to schemaVersion(): every upgrade script in turn, in one transaction taken
// with BEGIN IMMEDIATE. From version 1, foreign keys are off while the scripts rebuild tables and
// checked with foreign_key_check before the commit; from version 2 on, they are on. Nothing is
// changed when it fails (UpgradeError); another connection that upgraded the file first is no
// failure. Foreign keys may be left off: the caller switches them on as it does for every
// connection. Must not be called inside a transaction. The summaries of estimates that finished
// before version 3 are not part of it: the caller works them out afterwards (StoredSummaries), a
// part at a time.
void upgradeDatabase(sqlite3* db, int fromVersion);

} // namespace SurveySchema
