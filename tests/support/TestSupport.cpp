/*
 * Builds and shapes SQLite files for tests, and runs rival processes against them. Helpers write
 * test databases directly through SQLite: a bare survey file, scripted tables with awkward row
 * keys, output rows of a finished run, and files of given kinds for the program to open. Each
 * rival process is this same test program started again with a flag that runChildMode dispatches
 * to a child routine. The child and its parent-side class talk over stdin and stdout by lines such
 * as "locked", "saving <ns>" or "ready": the parent sends the next cue and reads back counts.
 * Guard objects change process-wide state for their lifetime and undo it when destroyed: sandboxed
 * settings and log, slowed reads, a read-only file, the file-check limits.
 */
#include "TestSupport.h"

#include "AppError.h"

#include "SurveySchema.h"
#include "dao/DBEngine.h"
#include "dao/check/FileCheck.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

void createBareDatabase(const QString& path, const QString& sqlScript) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create test db");
    const QByteArray sql =
        QStringLiteral("PRAGMA application_id = %1;\n").arg(dao::DBEngine::surveyApplicationId()).toUtf8() +
        sqlScript.toUtf8();
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg);
    // The message is copied before sqlite3_free releases it; a null message gives empty text.
    const std::string text = msg ? msg : "";
    sqlite3_free(msg);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("test db script failed: " + text);
}

// Like createBareDatabase, but without the application id stamp, for adding to a file that already
// exists. The connection is closed before any throw.
void runScriptOn(const QString& path, const QString& sqlScript) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sqlScript.toUtf8().constData(), nullptr, nullptr, &msg);
    const std::string text = msg ? msg : "";
    sqlite3_free(msg);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("script failed: " + text);
}

namespace {

// One table of the row-key set: its name, and the script that creates and fills it.
struct RowKeyTable {
    const char* name;
    const char* script;
};

// `x`: text of bytes that are no valid UTF-8 (ff and fe), or that hold a zero byte.
const RowKeyTable kRowKeyTables[] = {
    {"tblKeyPlain", "CREATE TABLE tblKeyPlain (Code TEXT PRIMARY KEY, Note TEXT);"
                    "INSERT INTO tblKeyPlain VALUES ('a', 'one'), (NULL, 'two'), (NULL, 'three'), "
                    "(CAST(x'ff61' AS TEXT), 'four'), (CAST(x'fe61' AS TEXT), 'five');"},
    {"tblKeyAliased",
     "CREATE TABLE tblKeyAliased (Id INTEGER PRIMARY KEY, Note TEXT);"
     "INSERT INTO tblKeyAliased VALUES (-7, 'one'), (3, 'two'), (9223372036854775807, 'three');"},
    // Every name of the rowid taken: an INTEGER PRIMARY KEY is still the rowid.
    {"tblKeyTakenAliased",
     "CREATE TABLE tblKeyTakenAliased (rowid TEXT, oid TEXT, _rowid_ TEXT, Id INTEGER PRIMARY KEY, Note "
     "TEXT);"
     "INSERT INTO tblKeyTakenAliased VALUES ('x', 'y', NULL, 5, 'one'), ('x', 'y', NULL, -2, 'two'), "
     "(NULL, NULL, NULL, NULL, 'three');"},
    // Any other primary key of a table with rowids may hold Nulls: 30 of 300 rows here, and two
    // rows alike in every cell.
    {"tblKeyTakenNulls",
     "CREATE TABLE tblKeyTakenNulls (rowid TEXT, oid TEXT, _rowid_ TEXT, Code TEXT PRIMARY KEY, Note TEXT);"
     "INSERT INTO tblKeyTakenNulls WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
     "WHERE i < 300) SELECT 'r' || i, 'o' || (i % 7), NULL, CASE WHEN i % 10 = 0 THEN NULL ELSE 'c' || i "
     "END, 'note ' || i FROM n;"
     "INSERT INTO tblKeyTakenNulls VALUES ('twin', 'twin', NULL, NULL, 'twin'), "
     "('twin', 'twin', NULL, NULL, 'twin'), ('r301', NULL, NULL, NULL, CAST(x'ff61' AS TEXT)), "
     "('r302', NULL, NULL, NULL, CAST(x'fe61' AS TEXT));"},
    // A composite key holding Nulls, its text folded: 'a' and 'A' are one key to it.
    {"tblKeyTakenPairs",
     "CREATE TABLE tblKeyTakenPairs (rowid TEXT, oid TEXT, _rowid_ TEXT, Grp TEXT COLLATE NOCASE, N, "
     "Note TEXT, PRIMARY KEY (Grp, N DESC));"
     "INSERT INTO tblKeyTakenPairs VALUES (NULL, NULL, NULL, 'a', NULL, 'one'), "
     "(NULL, NULL, NULL, 'A', NULL, 'two'), (NULL, NULL, NULL, NULL, 1, 'three'), "
     "(NULL, NULL, NULL, NULL, 1, 'four'), (NULL, NULL, NULL, NULL, 1.0, 'five'), "
     "(NULL, NULL, NULL, NULL, '1', 'six'), (NULL, NULL, NULL, 'a', 1, 'seven'), "
     "(NULL, NULL, NULL, 'b', 2, 'eight'), (NULL, NULL, NULL, NULL, NULL, 'nine');"},
    {"tblKeyTakenMixed",
     "CREATE TABLE tblKeyTakenMixed (rowid TEXT, oid TEXT, _rowid_ TEXT, K PRIMARY KEY, Note TEXT);"
     "INSERT INTO tblKeyTakenMixed VALUES (NULL, NULL, NULL, 1, 'one'), (NULL, NULL, NULL, 1.5, 'two'), "
     "(NULL, NULL, NULL, '1', 'three'), (NULL, NULL, NULL, x'31', 'four'), (NULL, NULL, NULL, '', 'five'), "
     "(NULL, NULL, NULL, x'', 'six'), (NULL, NULL, NULL, NULL, 'seven'), (NULL, NULL, NULL, NULL, 'eight'), "
     "(NULL, NULL, NULL, CAST(x'ff' AS TEXT), 'nine'), (NULL, NULL, NULL, x'ff', 'ten'), "
     "(NULL, NULL, NULL, CAST(x'610062' AS TEXT), 'eleven'), (NULL, NULL, NULL, CAST(x'6100' AS TEXT), "
     "'twelve');"},
    // Descending, an INTEGER PRIMARY KEY is no rowid.
    {"tblKeyTakenDesc",
     "CREATE TABLE tblKeyTakenDesc (rowid TEXT, oid TEXT, _rowid_ TEXT, Id INTEGER PRIMARY KEY DESC, "
     "Note TEXT);"
     "INSERT INTO tblKeyTakenDesc VALUES (NULL, NULL, NULL, 3, 'one'), (NULL, NULL, NULL, 1, 'two'), "
     "(NULL, NULL, NULL, NULL, 'three'), (NULL, NULL, NULL, NULL, 'four'), (NULL, NULL, NULL, 2, 'five');"},
    // No primary key at all (an output table with an index of its own is listed).
    {"tblOUTPUT_KeyTakenNone",
     "CREATE TABLE tblOUTPUT_KeyTakenNone (rowid TEXT, oid TEXT, _rowid_ TEXT, Note TEXT);"
     "CREATE INDEX idxKeyTakenNone ON tblOUTPUT_KeyTakenNone (Note);"
     "INSERT INTO tblOUTPUT_KeyTakenNone VALUES ('x', NULL, NULL, 'one'), ('x', NULL, NULL, 'one'), "
     "(NULL, NULL, NULL, 'two'), ('y', 'z', CAST(x'ff61' AS TEXT), 'three');"},
    {"tblKeyTakenText",
     "CREATE TABLE tblKeyTakenText (rowid TEXT, oid TEXT, _rowid_ TEXT, Code TEXT NOT NULL PRIMARY KEY, "
     "Note TEXT);"
     "INSERT INTO tblKeyTakenText VALUES (NULL, NULL, NULL, 'a', 'one'), "
     "(NULL, NULL, NULL, CAST(x'ff61' AS TEXT), 'two'), (NULL, NULL, NULL, CAST(x'fe61' AS TEXT), 'three'), "
     "(NULL, NULL, NULL, CAST(x'610062' AS TEXT), 'four'), (NULL, NULL, NULL, '', 'five');"},
    // Tables without rowids.
    {"tblKeyText", "CREATE TABLE tblKeyText (Code TEXT PRIMARY KEY, Note TEXT) WITHOUT ROWID;"
                   "INSERT INTO tblKeyText VALUES ('a', 'one'), (CAST(x'ff61' AS TEXT), 'two'), "
                   "(CAST(x'fe61' AS TEXT), 'three'), (CAST(x'610062' AS TEXT), 'four'), "
                   "(CAST(x'6100' AS TEXT), 'five'), ('', 'six');"},
    {"tblKeyMixed",
     "CREATE TABLE tblKeyMixed (K PRIMARY KEY, Note TEXT) WITHOUT ROWID;"
     "INSERT INTO tblKeyMixed VALUES (1, 'one'), (2.5, 'two'), (3.0, 'three'), ('1', 'four'), "
     "('3.0', 'five'), (x'31', 'six'), (x'', 'seven'), ('', 'eight'), (CAST(x'ff' AS TEXT), 'nine'), "
     "(x'ff', 'ten'), (-9223372036854775808, 'eleven'), (9223372036854775807, 'twelve'), (1e308, "
     "'thirteen');"},
    {"tblKeyNumbers",
     "CREATE TABLE tblKeyNumbers (I INTEGER, R REAL, Note TEXT, PRIMARY KEY (I, R)) WITHOUT ROWID;"
     "INSERT INTO tblKeyNumbers VALUES (1, 0.1, 'one'), (1, 0.30000000000000004, 'two'), (1, 0.3, 'three'), "
     "(2, 1e-300, 'four'), (-5, -0.5, 'five'), (2, 2, 'six');"},
    {"tblKeyBlobs", "CREATE TABLE tblKeyBlobs (B BLOB PRIMARY KEY, Note TEXT) WITHOUT ROWID;"
                    "INSERT INTO tblKeyBlobs VALUES (x'', 'one'), (x'00', 'two'), (x'0000', 'three'), "
                    "(x'ff', 'four'), (x'61', 'five');"},
    {"tblKeyFolded", "CREATE TABLE tblKeyFolded (Name TEXT, N INTEGER, Note TEXT, "
                     "PRIMARY KEY (Name COLLATE NOCASE DESC, N)) WITHOUT ROWID;"
                     "INSERT INTO tblKeyFolded VALUES ('Ab', 1, 'one'), ('aB', 2, 'two'), (CAST(x'41ff' AS "
                     "TEXT), 1, 'three'), "
                     "(CAST(x'41fe' AS TEXT), 1, 'four'), ('b', 1, 'five');"},
};

} // namespace

// Joins the scripts in table order with nothing between them. Each script ends in a semicolon, so
// the result runs as one batch, and rowKeyTables lists the names in the same order.
QString rowKeyTablesScript() {
    QString script;
    for (const RowKeyTable& t : kRowKeyTables)
        script += QString::fromLatin1(t.script);
    return script;
}

QStringList rowKeyTables() {
    QStringList names;
    for (const RowKeyTable& t : kRowKeyTables)
        names << QString::fromLatin1(t.name);
    return names;
}

// Returns every row of the table as one string: each cell goes through `text` and the cells are
// joined by '|'. The rows are sorted so that two stores of the same rows compare equal, whatever
// order SELECT * returns them in. For example, with a `text` that writes Null as "null", cells 1,
// Null and 'a' give "1|null|a".
QStringList storedRows(const dao::Database& db, const QString& table,
                       const std::function<QString(const QVariant&)>& text) {
    QStringList rows;
    db.ForEachRow(QStringLiteral("SELECT * FROM \"%1\"").arg(table), {}, [&](const dao::RowReader& r) {
        QStringList cells;
        for (int c = 0; c < r.columnCount(); ++c)
            cells << text(r.value(c));
        rows << cells.join(QLatin1Char('|'));
        return true;
    });
    rows.sort();
    return rows;
}

// Builds the script for a finished estimate run with R replicates, numbered 0 to R-1, each with
// steps k = 0 to 39. The catch table gets only k ≥ 3, so 37 rows per replicate; from replicate 1
// on, random() drops about one row in 50. Cpue gets all 40 rows, about one value in 20 Null. For
// example, replicates 3 sets %1 to 2 (n = 0, 1, 2), and the run status records 3 planned, 3
// stored, finished. The column 27 + k/4 runs from 27 to 36. Because of random(), two runs differ
// in values and row counts.
QString finishedOutputScript(int replicates) {
    return QStringLiteral(
               "WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r WHERE n < %1), "
               "s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s WHERE k < 39) "
               "INSERT INTO tblOUTPUT_CATCH SELECT 1, n, 2008, 27 + k / 4, 1 + k % 2, 1, 1 + (k / 2) % 2, "
               "abs(random()) % 1000 FROM r, s WHERE k >= 3 AND (n = 0 OR abs(random()) % 50 > 0);"
               "WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r WHERE n < %1), "
               "s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s WHERE k < 39) "
               "INSERT INTO tblOUTPUT_Cpue SELECT 1, n, 2008, 27 + k / 4, 1 + k % 2, 1, 1 + (k / 2) % 2, "
               "CASE WHEN abs(random()) % 20 = 0 THEN NULL ELSE (abs(random()) % 100000) / 997.0 END FROM r, "
               "s;"
               "INSERT INTO tblOUTPUT_SpecialCasesToReview (EstimateID, Year, Week, ManagementUnitID, "
               "GearTypeID, "
               "SpeciesID) VALUES (1, 2008, 27, 1, 1, 1), (1, 2008, 27, 2, 1, 1), (1, 2008, 27, 1, 1, 2);"
               "INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, ReplicatesStored, "
               "RunFinished) VALUES (1, %2, %2, 1);")
        .arg(replicates - 1)
        .arg(replicates);
}

// Opens the stored query by name and sets its parameters by position, 0, 1 and so on, from the
// list. It then reads every field of every row, one list per row, in recordset order.
QList<QVariantList> savedQueryRows(const dao::Database& db, const QString& name,
                                   const QVariantList& parameters) {
    dao::QueryDef saved = db.QueryDefs(name);
    for (int i = 0; i < parameters.size(); ++i)
        saved.setParameter(i, parameters[i]);
    QList<QVariantList> rows;
    for (dao::Recordset rs = saved.OpenRecordset(); !rs.isEOF(); rs.MoveNext()) {
        QVariantList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << rs.Fields(i);
        rows << row;
    }
    return rows;
}

// Leaves a file of the given kind at path. "missing" leaves no file, "text" a line of plain text,
// "empty" a zero-length file, and "foreign" an SQLite file with one unrelated table. Every other
// kind starts from a demo survey built beside the path and then copied over it.
QString makeUnopenableFile(const QString& path, const QString& kind) {
    QFile::remove(path);
    if (kind == QLatin1String("missing")) return path;
    QByteArray bytes;
    if (kind == QLatin1String("text")) {
        bytes = "Species counts for the week, typed into a text file.\n";
    } else if (kind == QLatin1String("foreign")) {
        sqlite3* db = nullptr;
        // The SQLite return codes are not checked here; the path is returned whatever happened.
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(
            db, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x');",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return path;
    } else if (kind != QLatin1String("empty")) {
        const QString copy = path + QStringLiteral(".source");
        QFile::remove(copy);
        SurveySchema::createDemoDatabase(copy);
        // "newer" sets user_version one past the survey schema version that the database engine
        // reports.
        if (kind == QLatin1String("newer")) {
            dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(copy);
            db.Execute(
                QStringLiteral("PRAGMA user_version = %1").arg(dao::DBEngine::surveySchemaVersion() + 1));
        }
        QFile f(copy);
        // If the copy cannot be read back, the result is an empty string rather than the path.
        if (!f.open(QIODevice::ReadOnly)) return QString();
        bytes = f.readAll();
        f.close();
        QFile::remove(copy);
        const int page = 4096;
        // The middle is rounded down to a page boundary. Example: 40960 bytes (10 pages) gives 5
        // pages, that is 20480. "truncated" keeps the first 20480 bytes, and "damaged" overwrites
        // bytes 20480 to 24575 with a filler byte. Any other kind, "newer" included, is written
        // unchanged.
        const int middle = int(bytes.size() / page / 2 * page);
        if (kind == QLatin1String("truncated")) bytes.truncate(middle);
        if (kind == QLatin1String("damaged")) bytes.replace(middle, page, QByteArray(page, '\xA5'));
    }
    QFile f(path);
    // For "empty", the empty write leaves a zero-length file. A path that cannot be opened for
    // writing is still returned.
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

// Returns the number of the AppError that f throws, or 0 if f returns normally. Any other
// exception passes through to the caller.
long errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}

// Points the settings directory and the event log file inside the sandbox directory. It also
// switches the message service to scripted answers and clears its record, so each test's boxes and
// log start empty.
Sandbox::Sandbox() {
    SettingsStore::setConfigDir(m_dir.filePath(QStringLiteral("config")));
    EventLog::setFilePath(m_dir.filePath(QStringLiteral("events.log")));
    MessageService::setScripted(true);
    MessageService::clear();
}

// Clears the shown-box record and the two paths that the constructor set.
Sandbox::~Sandbox() {
    MessageService::clear();
    SettingsStore::setConfigDir(QString());
    EventLog::setFilePath(QString());
}

// Adds my_list, whose name column and index use usercoll, a collation registered only on this
// connection. It compares bytes with memcmp over the shorter length, and a shorter string sorts
// first on a tie. Example: "item 10" sorts before "item 2" because they differ at the sixth byte
// and '1' is below '2'; "item 1" sorts before "item 10" by length. Other connections that open the
// file have not registered usercoll.
void addTableUnderOwnCollation(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    sqlite3_create_collation(db, "usercoll", SQLITE_UTF8, nullptr,
                             [](void*, int n1, const void* a, int n2, const void* b) {
                                 const int c = std::memcmp(a, b, std::size_t(std::min(n1, n2)));
                                 return c != 0 ? c : n1 - n2;
                             });
    char* msg = nullptr;
    const int rc =
        sqlite3_exec(db,
                     "CREATE TABLE my_list (id INTEGER PRIMARY KEY, name TEXT COLLATE usercoll); "
                     "CREATE INDEX idxMyListName ON my_list (name); "
                     "INSERT INTO my_list (name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                     "i + 1 FROM n WHERE i < 20) SELECT printf('item %d', i) FROM n;",
                     nullptr, nullptr, &msg);
    const std::string text = msg ? msg : "";
    sqlite3_free(msg);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("script failed: " + text);
}

// tblOdd has its rowid, _rowid_ and oid names all taken by ordinary text columns, no primary key,
// and an index on Code. Rows are numbered 1 to `rows`. Each Code ends with its number zero-padded
// to eight digits, so row 42 ends in "00000042".
void addWholeOnlyTable(const QString& path, int rows) {
    runScriptOn(path, QStringLiteral(
                          "CREATE TABLE tblOdd (rowid TEXT, _rowid_ TEXT, oid TEXT, Code TEXT NOT NULL); "
                          "CREATE INDEX idxOddCode ON tblOdd (Code); "
                          "INSERT INTO tblOdd WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                          "n WHERE i < %1) SELECT 'r' || i, 'u' || i, 'o' || i, printf('%.30c%08d', 'c', "
                          "i) FROM n;")
                          .arg(rows));
}

namespace {

// Flags that make this program run one of the child routines below instead of its tests;
// runChildMode matches them.
const char* kHoldLockArgument = "--hold-lock-for-test";
const char* kSaveLoopArgument = "--save-loop-for-test";
const char* kOpenIdleArgument = "--open-idle-for-test";

// The child side of OtherProcessLock: plain SQLite, as any other program would hold the file.
int holdLock(const char* kind, const char* path, const char* sql) {
    // A file it cannot open gives exit 2 with nothing printed. Otherwise it prints "locked" once
    // the begin and the script have run, or "failed <message>" with exit 3. It then waits for one
    // line: "commit" commits and prints "committed" or "failed"; any other line, or end of input,
    // rolls back.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
    // It waits up to 5 s for a lock that someone else already holds before giving up.
    sqlite3_busy_timeout(db, 5000);
    const bool exclusive = std::strcmp(kind, "exclusive") == 0;
    // In a write-ahead log, a program keeps the log open from its first read on.
    const char* begin = std::strcmp(kind, "log") == 0
                            ? "PRAGMA journal_mode = WAL; SELECT count(*) FROM sqlite_master"
                        : exclusive ? "BEGIN EXCLUSIVE"
                                    : "BEGIN IMMEDIATE";
    // An empty sql runs nothing beyond the begin step.
    if (sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK ||
        (*sql && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)) {
        std::cout << "failed " << sqlite3_errmsg(db) << std::endl;
        sqlite3_close(db);
        return 3;
    }
    // std::endl flushes, so a parent waiting on canReadLine sees the line at once rather than when
    // the child exits.
    std::cout << "locked" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    if (line == "commit") {
        const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        std::cout << (rc == SQLITE_OK ? "committed" : "failed") << std::endl;
    } else {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return 0;
}

} // namespace

// Starts this test program again with the hold-lock flag, kind and script, then blocks until the
// child says "locked". Any other answer throws with the child's text. Once constructed, the file
// is held until commit() or destruction.
OtherProcessLock::OtherProcessLock(const QString& path, Kind kind, const QString& sql) {
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kHoldLockArgument),
                     kind == Kind::Exclusive ? QStringLiteral("exclusive")
                     : kind == Kind::Log     ? QStringLiteral("log")
                                             : QStringLiteral("write"),
                     path, sql});
    // However long a busy machine takes to start it: the holder either answers or ends.
    if (!m_process.waitForStarted(-1)) throw std::runtime_error("the lock-holding process did not start");
    // Output may arrive in pieces, so this loops until a whole line is there. waitForReadyRead
    // fails once the child has ended without writing more.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(-1))
            throw std::runtime_error("the lock-holding process did not answer");
    const QByteArray answer = m_process.readLine().trimmed();
    if (answer != "locked")
        throw std::runtime_error("the lock-holding process could not lock: " + answer.toStdString());
}

// Runs this program with the given arguments. If it has not started within 60 s, the test aborts
// through qFatal.
ChildOfThisProgram::ChildOfThisProgram(const QStringList& arguments) {
    m_process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!m_process.waitForStarted(60000)) qFatal("the second process did not start");
}

// A child that is still running is told "done" and has its input closed. It gets 60 s to end
// before it is killed.
ChildOfThisProgram::~ChildOfThisProgram() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.write("done\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(60000)) m_process.kill();
    m_process.waitForFinished(60000);
}

// Returns the next line, trimmed, or "no answer" after 60 s without a complete line.
QByteArray ChildOfThisProgram::line() {
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(60000)) return QByteArray("no answer");
    return m_process.readLine().trimmed();
}

// Adds the newline that the children read their lines by.
void ChildOfThisProgram::send(const QByteArray& line) {
    m_process.write(line + '\n');
}

void ChildOfThisProgram::kill() {
    m_process.kill();
    m_process.waitForFinished(60000);
}

// Without an earlier commit(), this sends "rollback" (any line other than "commit" rolls back) and
// closes the input. It then waits without limit for the child to end.
OtherProcessLock::~OtherProcessLock() {
    if (!m_done) {
        m_process.write("rollback\n");
        m_process.closeWriteChannel();
    }
    // It ends once its rollback has ended.
    m_process.waitForFinished(-1);
}

// Sets m_done so the destructor sends nothing more. Returns true only when the child answers
// "committed".
bool OtherProcessLock::commit() {
    m_done = true;
    m_process.write("commit\n");
    m_process.closeWriteChannel();
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(-1)) return false;
    return m_process.readLine().trimmed() == "committed";
}

namespace {
// Microseconds spun for each row read on a main-thread connection; g_slowPieceUs is the spin for
// each check piece on other threads. They are atomic because the callbacks run on whichever thread
// uses the connection.
std::atomic<int> g_slowRowUs{0};
// A main-thread statement's SQL must contain this substring for its rows to be slowed; empty slows
// every row.
QByteArray g_slowRowsOf; // set while no connection is traced
std::atomic<int> g_slowPieceUs{0};

// Busy-waits rather than sleeping, so the thread stays occupied for the whole time; 500 us means
// waiting until 500000 ns have passed.
void spin(qint64 us) {
    QElapsedTimer spun;
    spun.start();
    while (spun.nsecsElapsed() < us * 1000) {
    }
}

int slowly(unsigned type, void*, void* statement, void*) {
    if (type == SQLITE_TRACE_ROW) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (g_slowRowsOf.isEmpty() || (sql && std::strstr(sql, g_slowRowsOf.constData())))
            spin(g_slowRowUs.load());
        return 0;
    }
    // Each piece of a check begins by reading the file's data version, holding the file from then on.
    if (qstrcmp(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)), "PRAGMA data_version") == 0)
        spin(g_slowPieceUs.load());
    return 0;
}

// Every connection opened while the object lives: those of the windows (the main thread) read each
// row slowly, those of the background checks (the only connections the program opens off its main
// thread) each piece.
int slowOnOpen(sqlite3* db, char**, const void*) {
    // The thread is judged by comparing it with the application object's thread. A trace is
    // installed only when the figure for that kind of thread is above zero, so connections opened
    // while both figures are zero are never traced.
    const bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
    if (main ? g_slowRowUs.load() > 0 : g_slowPieceUs.load() > 0)
        sqlite3_trace_v2(db, main ? SQLITE_TRACE_ROW : SQLITE_TRACE_PROFILE, &slowly, nullptr);
    return SQLITE_OK;
}
} // namespace

// The figures are set before registering, so the first connection opened already sees them. From
// then on, sqlite3_auto_extension passes every new connection in the process through slowOnOpen;
// connections opened earlier are not slowed.
SlowReads::SlowReads(int rowUs, int checkPieceUs, const QByteArray& rowsOf) {
    g_slowRowsOf = rowsOf;
    g_slowRowUs = rowUs;
    g_slowPieceUs = checkPieceUs;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&slowOnOpen));
}

// Stops tracing new connections and zeroes the figures. Connections that are already traced still
// call slowly, but spin(0) returns at once.
SlowReads::~SlowReads() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&slowOnOpen));
    g_slowRowUs = 0;
    g_slowPieceUs = 0;
}

namespace {
// The child side of OtherProcessSaver: plain SQLite with a busy timeout, as a window saves. It tells
// when it began and when its first save went in as they happen, and the rest once told to stop:
//   saving <ns> / first <ns> / stopped <ns> / saved <saved> <refused> <longest ms> /
//   refusal <began ns> <ended ns> <code> <message> (one line each) / done
// A long save (`holdMs`) holds the write lock, or with `exclusive` the whole file, that long before it
// commits; the time it holds is not counted in its length.
int saveLoop(const char* path, const char* sql, int everyMs, int waitMs, int holdMs, bool exclusive) {
    // A file it cannot open gives exit 2 before any line is printed, which the parent reports as
    // not opening.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
    // Extended result codes let each refusal report which kind of busy or locked error it met.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, waitMs);
    // `save` is one whole transaction per round. `hold` begins the transaction and runs the sql,
    // with COMMIT sent after holdMs.
    const std::string save = std::string("BEGIN; ") + sql + "; COMMIT;";
    const std::string hold = std::string(exclusive ? "BEGIN EXCLUSIVE; " : "BEGIN IMMEDIATE; ") + sql;
    std::cout << "saving " << monotonicNs() << std::endl;
    int saved = 0;
    qint64 longestNs = 0;
    struct Refused {
        qint64 began, ended;
        int code;
        std::string message;
    };
    std::vector<Refused> refused;
    // Watches standard input. poll returns 0 when everyMs pass with no input, and each such
    // timeout is one round. Any input, end of input or poll error ends the loop, so rounds come
    // about every everyMs plus the time each save takes.
    pollfd input{0, POLLIN, 0};
    while (::poll(&input, 1, everyMs) == 0) {
        const qint64 began = monotonicNs();
        bool ok = false;
        if (holdMs <= 0) {
            ok = sqlite3_exec(db, save.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        } else if (sqlite3_exec(db, hold.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        if (ok) {
            // The hold is left out of a save's length. Example: with holdMs 300, a save that
            // finished 320 ms after it began counts as 20 ms. The longest is kept in ns and
            // printed in ms.
            longestNs = std::max(longestNs, monotonicNs() - began - qint64(std::max(holdMs, 0)) * 1000000);
            // The first success is reported at once, so waitForFirstSave can return while the loop
            // goes on.
            if (++saved == 1) std::cout << "first " << monotonicNs() << std::endl;
        } else {
            // Taken before the rollback, which resets them.
            const int code = sqlite3_extended_errcode(db);
            std::string message = sqlite3_errmsg(db);
            const qint64 ended = monotonicNs();
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            // A newline inside the message would split the refusal across lines, and the parent
            // splits its input on '\n'.
            std::replace(message.begin(), message.end(), '\n', ' ');
            refused.push_back({began, ended, code, message});
        }
    }
    // These '\n' lines stay buffered until the std::endl after "done" flushes them all together.
    std::cout << "stopped " << monotonicNs() << '\n'
              << "saved " << saved << ' ' << refused.size() << ' ' << longestNs / 1000000 << '\n';
    for (const Refused& r : refused)
        std::cout << "refusal " << r.began << ' ' << r.ended << ' ' << r.code << ' ' << r.message << '\n';
    std::cout << "done" << std::endl;
    sqlite3_close(db);
    return 0;
}
} // namespace

// CLOCK_MONOTONIC is one clock shared by every process on the machine, so times printed by the
// children compare directly with the parent's.
qint64 monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Reads the first three fields of /proc/loadavg, the 1, 5 and 15 minute load averages, to attach
// to reports. An unreadable or short file gives "load unknown".
QString machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("load unknown");
    const QList<QByteArray> parts = file.readAll().split(' ');
    return parts.size() >= 3 ? QStringLiteral("load %1 %2 %3")
                                   .arg(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1]),
                                        QString::fromLatin1(parts[2]))
                             : QStringLiteral("load unknown");
}

// Starts the save-loop child with its figures and blocks until it prints "saving <ns>". That line
// is kept in m_early for stop() to parse. It throws if the child does not start, ends without a
// line (for example exit 2), or answers anything else.
OtherProcessSaver::OtherProcessSaver(const QString& path, const QString& sql, int everyMs, int waitMs,
                                     int holdMs, bool exclusive) {
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kSaveLoopArgument), path, sql, QString::number(everyMs),
                     QString::number(waitMs), QString::number(holdMs),
                     exclusive ? QStringLiteral("exclusive") : QStringLiteral("write")});
    // However long a busy machine takes to start it: the saver either answers or ends.
    if (!m_process.waitForStarted(-1)) throw std::runtime_error("the saving process did not start");
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(-1)) throw std::runtime_error("the saving process did not answer");
    const QByteArray answer = m_process.readLine();
    if (!answer.startsWith("saving ")) throw std::runtime_error("the saving process could not open");
    m_early += answer;
}

// Stops a saver that was not stopped already, then kills the child if it is still running.
OtherProcessSaver::~OtherProcessSaver() {
    if (!m_done) stop();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
}

// Reads lines until "first <ns>", keeping each in m_early so stop() still sees them. Returns false
// if the child ends before that line. While no save succeeds, it waits without limit.
bool OtherProcessSaver::waitForFirstSave() {
    for (;;) {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(-1)) return false;
        const QByteArray line = m_process.readLine();
        m_early += line;
        if (line.startsWith("first ")) return true;
    }
}

// Tells the child to stop, waits for it to end, and parses both the early lines and everything
// printed after them. Example: "saved 12 2 40" gives 12 saved, 2 refused, and 40 ms longest. If
// there is no "done" line, saved and refused are set to -1, which told() reports as no answer.
OtherProcessSaver::Saves OtherProcessSaver::stop() {
    m_done = true;
    m_process.write("stop\n");
    m_process.closeWriteChannel();
    Saves saves;
    // The saver ends once its save under way has ended: at most its lock wait, however busy the
    // machine; a saver that never ends is the test's hang to see, not a figure to guess.
    m_process.waitForFinished(-1);
    const QByteArray told = m_early + m_process.readAll();
    m_early.clear();
    bool done = false;
    // An empty line still splits into one empty part, so parts[0] always exists.
    for (const QByteArray& line : told.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts[0] == "saving" && parts.size() == 2) saves.startedNs = parts[1].toLongLong();
        if (parts[0] == "stopped" && parts.size() == 2) saves.stoppedNs = parts[1].toLongLong();
        if (parts[0] == "saved" && parts.size() == 4) {
            saves.saved = parts[1].toInt();
            saves.refused = parts[2].toInt();
            saves.longestSaveMs = parts[3].toLongLong();
        }
        if (parts[0] == "refusal" && parts.size() >= 4)
            saves.refusals << Refusal{parts[1].toLongLong(), parts[2].toLongLong(), parts[3].toInt(),
                                      QString::fromUtf8(parts.mid(4).join(' '))};
        if (parts[0] == "done") done = true;
    }
    if (!done) saves.saved = saves.refused = -1;
    return saves;
}

// Builds the report for a failing test: the counts, each refusal in ms since the origin, and when
// saving ran. An originNs of 0 measures from the saver's own start. Example: with the origin at
// 1000000000 ns, a refusal begun at 1250000000 and given up at 1450000000 reads "one begun at 250
// ms given up at 450 ms (200 ms)".
QString OtherProcessSaver::Saves::told(qint64 originNs) const {
    if (saved < 0) return QStringLiteral("the saver gave no answer; ") + machineLoad();
    const qint64 origin = originNs ? originNs : startedNs;
    const auto ms = [origin](qint64 ns) { return QString::number((ns - origin) / 1000000); };
    QString text = QStringLiteral("%1 saves in, the longest taking %2 ms; %3 refused")
                       .arg(saved)
                       .arg(longestSaveMs)
                       .arg(refused);
    QStringList each;
    for (const Refusal& r : refusals)
        each << QStringLiteral("one begun at %1 ms given up at %2 ms (%3 ms): %4 (%5)")
                    .arg(ms(r.beganNs), ms(r.endedNs), QString::number((r.endedNs - r.beganNs) / 1000000),
                         r.message, QString::number(r.code));
    if (!each.isEmpty()) text += QStringLiteral(": ") + each.join(QStringLiteral("; "));
    return text + QStringLiteral("; saving from %1 ms to %2 ms; ").arg(ms(startedNs), ms(stoppedNs)) +
           machineLoad();
}

namespace {
// The child side of OtherProgramOpen: the file open through the database layer, as the programs open
// it, and nothing done with it.
int openIdle(const char* path) {
    // If the database layer refuses the file, it prints "failed <description>" and exits with 3.
    // Otherwise it prints "open", holds the file until any line or end of input, and closes it
    // through the layer.
    dao::Database db;
    try {
        db = dao::DBEngine::CreateWorkspace().OpenDatabase(QString::fromLocal8Bit(path));
    } catch (const AppError& e) {
        std::cout << "failed " << e.description().toStdString() << std::endl;
        return 3;
    }
    std::cout << "open" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    db.Close();
    return 0;
}
} // namespace

// Uses its own read-only connection. A file that cannot be opened leaves m_db null, and no
// versions are ever collected.
CommitWatch::CommitWatch(const QString& path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // A look never waits for the file: it is taken on the window's thread, between the window's own
    // work, and waiting there would hold up what is watched (a look that meets a lock sees nothing).
    sqlite3_busy_timeout(m_db, 0);
}

CommitWatch::~CommitWatch() {
    sqlite3_close(m_db);
}

// data_version takes a new value after another connection commits, so the distinct values
// collected show how many separate committed states the looks met. A look that meets a lock adds
// nothing.
void CommitWatch::look() {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        m_versions.insert(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
}

// First sets up the watch and a 1 ms timer, then starts a saver with a 2000 ms lock wait, and
// waits for its first save so the action runs beside a saver that is already saving. The action is
// timed. Timer ticks arrive only while the action lets events through, and each tick records
// status() and takes a look. Afterwards the saver is stopped and its report kept. versions is -1
// when the watch could not open the file.
BesideSaves besideSaves(const QString& path, const QString& saveSql, const std::function<QString()>& status,
                        const std::function<void()>& action, int everyMs, int holdMs, bool exclusive) {
    BesideSaves out;
    CommitWatch watch(path);
    bool acting = false;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!acting) return;
        out.said << status();
        watch.look();
    });
    look.start();
    OtherProcessSaver other(path, saveSql, everyMs, 2000, holdMs, exclusive);
    // A saver that could not save even once before the action is told by its answer below.
    other.waitForFirstSave();
    acting = true;
    out.actionBeganNs = monotonicNs();
    action();
    out.actionEndedNs = monotonicNs();
    acting = false;
    out.saves = other.stop();
    look.stop();
    out.versions = watch.isOpen() ? watch.versions() : -1;
    return out;
}

// Gives the action's time, the number of looks and the data versions seen, followed by the saver's
// report timed from the start of the action.
QString BesideSaves::told() const {
    return QStringLiteral("the action took %1 ms, %2 looks, %3 data versions seen; the other program: ")
               .arg((actionEndedNs - actionBeganNs) / 1000000)
               .arg(said.size())
               .arg(versions) +
           saves.told(actionBeganNs);
}

// Starts the open-idle child and blocks until it says "open". Any other answer, such as "failed
// <description>", throws with that text.
OtherProgramOpen::OtherProgramOpen(const QString& path) {
    m_process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kOpenIdleArgument), path});
    // However long a busy machine takes to start it and open the file: it either answers or ends.
    if (!m_process.waitForStarted(-1)) throw std::runtime_error("the other program did not start");
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(-1)) throw std::runtime_error("the other program did not answer");
    const QByteArray answer = m_process.readLine().trimmed();
    if (answer != "open")
        throw std::runtime_error("the other program could not open: " + answer.toStdString());
}

OtherProgramOpen::~OtherProgramOpen() {
    close();
}

// Does nothing once the child has ended, so calling close() and then the destructor is harmless.
// Any line ends the child.
void OtherProgramOpen::close() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.write("close\n");
    m_process.closeWriteChannel();
    // Killed, it would leave its marks of the file behind: it is let close the file, however long
    // a busy machine takes.
    m_process.waitForFinished(-1);
}

namespace {
const char* kCompactLoopArgument = "--compact-loop-for-test";

// The child side of OtherProcessCompactor: plain SQLite with a busy timeout. It says "compacting"
// once it has the file open and "compacted" after its first compaction, and its counts once told to
// stop.
int compactLoop(const char* path, const char* sql, int everyMs) {
    // A file it cannot open gives exit 2; otherwise it waits up to 2000 ms for locks.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
    sqlite3_busy_timeout(db, 2000);
    const std::string save = std::string("BEGIN; ") + sql + "; COMMIT;";
    std::cout << "compacting" << std::endl;
    int compacted = 0, saved = 0, refused = 0;
    pollfd input{0, POLLIN, 0};
    // Each round runs VACUUM and then one save. A refusal of either adds to refused, so one round
    // can add 2. The final line is "compacted saved refused", for example "5 5 1".
    while (::poll(&input, 1, everyMs) == 0) {
        if (sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK) {
            if (++compacted == 1) std::cout << "compacted" << std::endl;
        } else {
            ++refused;
        }
        if (sqlite3_exec(db, save.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
            ++saved;
        } else {
            ++refused;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    std::cout << compacted << ' ' << saved << ' ' << refused << std::endl;
    sqlite3_close(db);
    return 0;
}
} // namespace

// Starts the compactor child and blocks until it says "compacting"; anything else throws.
OtherProcessCompactor::OtherProcessCompactor(const QString& path, const QString& sql, int everyMs) {
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kCompactLoopArgument), path, sql, QString::number(everyMs)});
    // However long a busy machine takes to start it: the compactor either answers or ends.
    if (!m_process.waitForStarted(-1)) throw std::runtime_error("the compacting process did not start");
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(-1))
            throw std::runtime_error("the compacting process did not answer");
    if (m_process.readLine().trimmed() != "compacting")
        throw std::runtime_error("the compacting process could not open");
}

OtherProcessCompactor::~OtherProcessCompactor() {
    if (!m_done) stop();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
}

// Reads only the next line. The child prints nothing more until its first VACUUM succeeds, so this
// waits as long as none does. Returns false if the child ends first.
bool OtherProcessCompactor::waitForFirstCompaction() {
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(-1)) return false;
    return m_process.readLine().trimmed() == "compacted";
}

// Takes the counts from the last output line. A child that did not end, or printed no line of
// three numbers, leaves Counts at its defaults.
OtherProcessCompactor::Counts OtherProcessCompactor::stop() {
    m_done = true;
    m_process.write("stop\n");
    m_process.closeWriteChannel();
    Counts counts;
    if (!m_process.waitForFinished(-1)) return counts;
    QList<QByteArray> lines = m_process.readAll().trimmed().split('\n');
    const QList<QByteArray> numbers = lines.isEmpty() ? QList<QByteArray>() : lines.last().split(' ');
    if (numbers.size() == 3) counts = {numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt()};
    return counts;
}

namespace {
// Sets or clears the immutable attribute through FS_IOC_GETFLAGS and FS_IOC_SETFLAGS and keeps the
// other flags. Returns false if the file cannot be opened or either ioctl fails; changing this
// attribute normally needs CAP_LINUX_IMMUTABLE.
bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
} // namespace

// Removes every write bit. For an ordinary account, access() then refuses writing, and that is
// enough. An account that can still write despite the bits, such as root, gets the immutable
// attribute instead, and m_ok is true only if writing is then refused.
ReadOnlyFile::ReadOnlyFile(const QString& path) : m_path(path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), W_OK) != 0) {
        m_ok = true;
        return;
    }
    m_immutable = setImmutable(path, true);
    m_ok = m_immutable && ::access(name.constData(), W_OK) != 0;
}

// Sets owner read-write and read for group and others, a fixed set rather than whatever the file
// had before.
ReadOnlyFile::~ReadOnlyFile() {
    if (m_immutable) setImmutable(m_path, false);
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

namespace {
const char* kCutFileArgument = "--cut-file-for-test";

// The child side of OtherProcessCutter: plain reads and writes of the file, as any tool makes them.
int cutFile(const char* path, const char* kind) {
    // The whole file is read into memory before "ready" so it can be written back later. An
    // unreadable file gives exit 2.
    std::vector<char> contents;
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 2;
        char block[1 << 16];
        for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
            contents.insert(contents.end(), block, block + n);
        ::close(fd);
    }
    std::cout << "ready" << std::endl;
    std::string line;
    // The first line, whatever its text, is the cue to cut. If input ends before any line, it
    // exits with 0 and the file untouched.
    if (!std::getline(std::cin, line)) return 0;
    const bool emptied = std::strcmp(kind, "emptied") == 0;
    int fd = ::open(path, O_WRONLY | O_CLOEXEC | (emptied ? O_TRUNC : 0));
    // "emptied" truncates to zero length when opening; "halved" cuts to half, for example 8192
    // bytes to 4096. Failure gives exit 3.
    if (fd < 0 || (!emptied && ::ftruncate(fd, off_t(contents.size() / 2)) != 0)) return 3;
    ::close(fd);
    std::cout << "cut" << std::endl;
    // The next line, or end of input, is the cue to write the contents back.
    std::getline(std::cin, line);
    fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return 4;
    // Writes the original bytes at their original offsets and continues after partial writes, so
    // the file returns to its old length and contents. A write that fails or writes nothing gives
    // exit 5.
    for (std::size_t at = 0; at < contents.size();) {
        const ssize_t n = ::pwrite(fd, contents.data() + at, contents.size() - at, off_t(at));
        if (n <= 0) return 5;
        at += std::size_t(n);
    }
    ::close(fd);
    return 0;
}
} // namespace

// Starts the cutter and blocks up to 60 s for "ready"; otherwise it throws.
OtherProcessCutter::OtherProcessCutter(const QString& path, Kind kind) {
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kCutFileArgument), path,
                     kind == Kind::Emptied ? QStringLiteral("emptied") : QStringLiteral("halved")});
    if (!m_process.waitForStarted(60000)) throw std::runtime_error("the cutting process did not start");
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(60000))
            throw std::runtime_error("the cutting process did not answer");
    if (m_process.readLine().trimmed() != "ready") throw std::runtime_error("the cutting process failed");
}

// Sends "back" and closes the input. Without an earlier cut(), the child takes "back" as its cue
// to cut and the closed input as its cue to restore, so the file ends with its old contents either
// way. After 60 s the child is killed.
OtherProcessCutter::~OtherProcessCutter() {
    m_process.write("back\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(60000)) {
        m_process.kill();
        m_process.waitForFinished(60000);
    }
}

// Any line cues the cut. Returns true only when the child answers "cut" within 60 s.
bool OtherProcessCutter::cut() {
    m_process.write("cut\n");
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(60000)) return false;
    return m_process.readLine().trimmed() == "cut";
}

// Installs a seccomp filter on the calling thread. The listed calls then fail with EPERM and all
// others go through; once set, the filter stays for the thread and is inherited by children.
// Example with two calls: the load is at index 0 and the comparisons at 1 and 2 jump 2 and 1, both
// landing on index 4, the refusal; a call that matches neither falls through to the allowance at
// index 3. Setting no-new-privs first lets an unprivileged process install the filter.
bool refuseSystemCalls(std::initializer_list<long> calls) {
    // The call's number, compared with each refused one: a match jumps to the refusal, past the
    // allowance that the last comparison falls through to.
    std::vector<sock_filter> filter;
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)));
    const auto n = static_cast<unsigned char>(calls.size());
    unsigned char k = 1;
    for (const long call : calls) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call),
                                  static_cast<unsigned char>(n + 1 - k), 0));
        ++k;
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)));
    sock_fprog program{};
    program.len = static_cast<unsigned short>(filter.size());
    program.filter = filter.data();
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Sets the groups, then the group, then the user. Once setuid gives up root, the process could no
// longer change its groups. It stops at the first call that fails.
bool becomeAccount(uid_t uid, gid_t gid) {
    return ::setgroups(1, &gid) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

namespace {
const char* kHoldLockFileArgument = "--hold-lock-file-as";

// The child side of StrangersLockFile: says "holding" (or "not holding"), and lets go when its input
// ends or says anything.
int holdLockFile(const char* name, uid_t uid, gid_t gid) {
    // Failing to become the account gives exit 2. With umask 022 and mode 0644, the file is
    // created rw-r--r-- and owned by that account. O_EXCL makes an existing file a "not holding".
    // The zeroed start and length make the open-file-description write lock cover the whole file,
    // and it lasts until the process exits and its descriptor closes.
    if (!becomeAccount(uid, gid)) return 2;
    ::umask(022);
    const int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool held = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
    std::cout << (held ? "holding" : "not holding") << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
} // namespace

// Starts the holder child with the account numbers and throws if it has not started within 60 s.
// If no answer comes within 60 s, m_holding stays false.
StrangersLockFile::StrangersLockFile(const QString& lockFile, uid_t uid, gid_t gid) {
    m_process.start(
        QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(kHoldLockFileArgument), lockFile, QString::number(uid), QString::number(gid)});
    if (!m_process.waitForStarted(60000)) throw std::runtime_error("the stranger's process did not start");
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(60000)) return;
    m_holding = m_process.readLine().trimmed() == "holding";
}

StrangersLockFile::~StrangersLockFile() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.write("done\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(60000)) {
        m_process.kill();
        m_process.waitForFinished(60000);
    }
}

// Dispatches on the first argument and the exact argument count. The hold-lock mode takes an
// optional script, which is empty when absent. Returns -1 when no child mode matches.
int runChildMode(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kCutFileArgument) == 0) return cutFile(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], kHoldLockArgument) == 0)
        return holdLock(argv[2], argv[3], argc >= 5 ? argv[4] : "");
    if (argc == 8 && std::strcmp(argv[1], kSaveLoopArgument) == 0)
        return saveLoop(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                        std::strcmp(argv[7], "exclusive") == 0);
    if (argc == 3 && std::strcmp(argv[1], kOpenIdleArgument) == 0) return openIdle(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], kHoldLockFileArgument) == 0)
        return holdLockFile(argv[2], uid_t(std::atoi(argv[3])), gid_t(std::atoi(argv[4])));
    if (argc == 5 && std::strcmp(argv[1], kCompactLoopArgument) == 0)
        return compactLoop(argv[2], argv[3], std::atoi(argv[4]));
    return -1;
}

// Saves both FileCheck limits and sets both to 0 while the object lives; the destructor puts the
// saved values back.
CheckAsOnABigFile::CheckAsOnABigFile()
    : m_foreground(dao::detail::FileCheck::foregroundLimit()),
      m_wholeTable(dao::detail::FileCheck::wholeTableLimit()) {
    dao::detail::FileCheck::setForegroundLimit(0);
    dao::detail::FileCheck::setWholeTableLimit(0);
}

CheckAsOnABigFile::~CheckAsOnABigFile() {
    dao::detail::FileCheck::setForegroundLimit(m_foreground);
    dao::detail::FileCheck::setWholeTableLimit(m_wholeTable);
}

} // namespace testsupport
