#pragma once

#include "dao/Database.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <sys/types.h>

struct sqlite3;

namespace testsupport {

// Creates a file that the database layer accepts as a survey database, holding only what the
// SQL script makes. For tests of the layer itself; program tests use the real schema.
void createBareDatabase(const QString& path, const QString& sqlScript);

// A file at `path` that no program can open as a survey database, of the kind named: "text" (a
// text file), "empty", "foreign" (an SQLite database of another program), "truncated" (the first
// half of a survey database), "damaged" (a page of one overwritten), "newer" (made by a newer
// version of the program) or "missing" (no file at all). Answers the path.
QString makeUnopenableFile(const QString& path, const QString& kind);

// Runs a script on a file through a connection of its own, outside the database layer (creating the
// file when there is none); throws std::runtime_error when it fails.
void runScriptOn(const QString& path, const QString& sqlScript);

#ifdef VOSTRA_TEST_FIXTURES
// A script of tests/fixtures: the frozen copies of an earlier version's schema and demo scripts.
inline QString fixtureScript(const QString& name) {
    QFile file(QStringLiteral(VOSTRA_TEST_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}
// What makes a demo survey file as the program of an earlier schema version made it.
inline QString earlierDemoScript(int version) {
    return fixtureScript(QStringLiteral("schema-v%1.sql").arg(version)) +
           fixtureScript(QStringLiteral("demo-v%1.sql").arg(version));
}
#endif

// Output of a finished estimate 1 as a run of an earlier version of the program leaves it (no stored
// summaries): `replicates` replicates of 40 strata of random catch and CPUE (some bootstrap values
// missing, some CPUE without a value), the three strata without a catch sent to review, and the
// estimate's status, finished. For a file of the demo data.
QString finishedOutputScript(int replicates);

// Adds to a file a user's table under a collation this program does not have (another program's,
// "usercoll"): my_list, of 20 rows, with an index on its collated column.
void addTableUnderOwnCollation(const QString& path);

// Adds to a file a user's table that only SQLite's own check can read (its columns take every name of
// the rowid): tblOdd, of `rows` rows (300,000 take SQLite's own check some tenths of a second), with an
// index.
void addWholeOnlyTable(const QString& path, int rows);

// Every row of a saved query of the database, its parameters set in order, each row's fields in order.
QList<QVariantList> savedQueryRows(const dao::Database& db, const QString& name,
                                   const QVariantList& parameters);

// A script making tables of every shape of key by which a listing may find a table's rows again,
// as a user can make them in a survey file: tables with rowids (the rowid named, aliased, or its
// every name taken by a column, with a primary key that holds Nulls and rows alike in it, or with
// none), tables without rowids (keys of text that is no valid UTF-8 or holds a zero byte, of blobs,
// numbers and types mixed in one column, composite, descending and case-folded keys). Each row is
// told from the others by its cells as they are shown, but for two rows alike in every cell.
QString rowKeyTablesScript();
QStringList rowKeyTables();

// Every row of a table as SQLite itself lists it, each row's cells as `text` shows them, joined;
// sorted.
QStringList storedRows(const dao::Database& db, const QString& table,
                       const std::function<QString(const QVariant&)>& text);

// The number of the AppError that f raises, or 0 when it raises none.
long errorOf(const std::function<void()>& f);

// Points settings, the event log and message boxes at test-owned places for the life of the
// object: settings and log in a temporary folder, message boxes scripted.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    QString path(const QString& name) const { return m_dir.filePath(name); }
    const QTemporaryDir& dir() const { return m_dir; }

private:
    QTemporaryDir m_dir;
};

// Another user's program holding a lock on a survey file, in a second process (this test program
// started again in its child mode), until commit() or destruction.
//   Write:     a pending write transaction (BEGIN IMMEDIATE, then `sql` when given); others can
//              read but not write.
//   Exclusive: BEGIN EXCLUSIVE; others can neither read nor write.
//   Log:       the file switched to a write-ahead log and kept open, idle, in that mode (as another
//              tool may keep it).
class OtherProcessLock {
public:
    enum class Kind { Write, Exclusive, Log };
    OtherProcessLock(const QString& path, Kind kind, const QString& sql = QString());
    ~OtherProcessLock();
    OtherProcessLock(const OtherProcessLock&) = delete;
    OtherProcessLock& operator=(const OtherProcessLock&) = delete;

    // Ends the other program's transaction with COMMIT; answers whether the commit succeeded.
    bool commit();

private:
    QProcess m_process;
    bool m_done = false;
};

// The system's monotonic clock in nanoseconds: one clock for every process of the machine, so that
// what another process tells can be set beside what this one saw.
qint64 monotonicNs();

// The machine's load averages over 1, 5 and 15 minutes, as the system tells them ("load 7.93 6.10
// 4.02"), for failure messages of tests that run beside other processes.
QString machineLoad();

// Another user's program that saves every `everyMs` into a survey file, each save a transaction of its
// own that waits for locks as a window does (`waitMs`), in a second process, until stop().
//   `sql`: the save, a write (its table must exist).
//   `holdMs`: a long save, which holds the write lock that long before it commits (others still
//   read meanwhile), or with `exclusive` the whole file (others can neither read nor write).
class OtherProcessSaver {
public:
    OtherProcessSaver(const QString& path, const QString& sql, int everyMs = 200, int waitMs = 2000,
                      int holdMs = 0, bool exclusive = false);
    ~OtherProcessSaver();
    OtherProcessSaver(const OtherProcessSaver&) = delete;
    OtherProcessSaver& operator=(const OtherProcessSaver&) = delete;

    // A save that did not go in: when it began and when it was given up (monotonicNs()), and what
    // SQLite answered (its extended code and message).
    struct Refusal {
        qint64 beganNs = 0;
        qint64 endedNs = 0;
        int code = 0;
        QString message;
    };
    struct Saves {
        int saved = -1; // -1: no answer
        int refused = -1;
        QList<Refusal> refusals;
        qint64 startedNs = 0;     // when the saver began saving
        qint64 stoppedNs = 0;     // when it was told to stop
        qint64 longestSaveMs = 0; // the longest that a save that went in took, lock waits included
        // What the saver did, each refusal with its time from `originNs` (0: from when the saver
        // began) and how long it waited, and the machine's load: for a failure message, so that a
        // refusal can be told from a machine too busy to let the saver run.
        QString told(qint64 originNs = 0) const;
    };
    // Waits until the first save has gone in (none is refused while nothing else holds the file);
    // false when the saver ended or answered otherwise (a refused save: see stop()).
    bool waitForFirstSave();
    // Ends the saving; answers how many saves went in and how many were refused, and when.
    Saves stop();

private:
    QProcess m_process;
    bool m_done = false;
    QByteArray m_early; // what the saver told before stop()
};

// The saves committed to a survey file while something runs, as a connection of its own sees them:
// each look() notes the file's data version, which every commit of another connection changes.
class CommitWatch {
public:
    explicit CommitWatch(const QString& path);
    ~CommitWatch();
    CommitWatch(const CommitWatch&) = delete;
    CommitWatch& operator=(const CommitWatch&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // Notes the data version now (nothing when it cannot be read: a look never waits for a lock).
    void look();
    // How many data versions the looks saw.
    int versions() const { return int(m_versions.size()); }

private:
    sqlite3* m_db = nullptr;
    QSet<qint64> m_versions;
};

// What a user's action (a click) does beside another program that saves into the survey file every
// `everyMs` with `saveSql`: what `status` said while the action ran (looked at every millisecond
// the program lets its timers run), how many data versions of the file a connection of its own saw
// meanwhile (-1 when it could not open the file), and the other program's saves.
// The action begins once the other program's first save has gone in, so that the saves beside it
// are those of a program already at work.
struct BesideSaves {
    QStringList said;
    int versions = -1;
    OtherProcessSaver::Saves saves;
    qint64 actionBeganNs = 0; // monotonicNs() around the action
    qint64 actionEndedNs = 0;
    // The action's length and the other program's saves (each refusal timed from the action's
    // start) with the machine's load, for a failure message.
    QString told() const;
};
BesideSaves besideSaves(const QString& path, const QString& saveSql, const std::function<QString()>& status,
                        const std::function<void()>& action, int everyMs = 5, int holdMs = 0,
                        bool exclusive = false);

// For the life of the object, a file's check for damage is made as a big file's is: in the background
// after the open, and every table by its rows.
class CheckAsOnABigFile {
public:
    CheckAsOnABigFile();
    ~CheckAsOnABigFile();
    CheckAsOnABigFile(const CheckAsOnABigFile&) = delete;
    CheckAsOnABigFile& operator=(const CheckAsOnABigFile&) = delete;

private:
    qint64 m_foreground;
    qint64 m_wholeTable;
};

// For the life of the object, the reads of the connections opened meanwhile take longer, as those of
// a big file on a busy machine: each row that a connection opened on the main thread (the windows')
// is given by a statement whose text holds `rowsOf` (any, when empty) costs `rowUs`, and each piece
// (read transaction) of a connection opened on another (a background check's) `checkPieceUs` more,
// while it holds the file. A test can so overlap them with other work whatever the machine's pace.
class SlowReads {
public:
    SlowReads(int rowUs, int checkPieceUs, const QByteArray& rowsOf = {});
    ~SlowReads();
    SlowReads(const SlowReads&) = delete;
    SlowReads& operator=(const SlowReads&) = delete;
};

// Another user's Vostra or Tabulo that has a survey file open through the database layer and does
// nothing with it (no transaction, no lock of SQLite's held), in a second process, until close() or
// destruction.
class OtherProgramOpen {
public:
    explicit OtherProgramOpen(const QString& path);
    ~OtherProgramOpen();
    OtherProgramOpen(const OtherProgramOpen&) = delete;
    OtherProgramOpen& operator=(const OtherProgramOpen&) = delete;

    // Closes the file and ends the program.
    void close();

private:
    QProcess m_process;
};

// Another user's program that compacts a survey file again and again (SQLite's own VACUUM, which
// gives the tables new pages and changes the file's layout version), `everyMs` apart, with a save
// (`sql`, a write) between two compactions, in a second process, until stop(). Each waits for locks
// as a window does (2 s).
class OtherProcessCompactor {
public:
    OtherProcessCompactor(const QString& path, const QString& sql, int everyMs = 0);
    ~OtherProcessCompactor();
    OtherProcessCompactor(const OtherProcessCompactor&) = delete;
    OtherProcessCompactor& operator=(const OtherProcessCompactor&) = delete;

    // Waits until the first compaction has gone through; false when the compactor ended first.
    bool waitForFirstCompaction();
    struct Counts {
        int compacted = -1; // -1: no answer
        int saved = -1;
        int refused = -1; // compactions and saves refused
    };
    // Ends the compacting; answers how many compactions and saves went through, and how many were
    // refused.
    Counts stop();

private:
    QProcess m_process;
    bool m_done = false;
};

// Another program that cuts a survey file short while this one has it open, heeding no lock (a backup or
// sync tool), in a second process: Kind::Emptied as a copy over the file begins (cp opens it emptied,
// then writes it), Kind::Halved as a tool that cuts the file in half and puts it back later. cut() has
// it cut the file and waits until it has; it puts the file back as it was at destruction.
class OtherProcessCutter {
public:
    enum class Kind { Emptied, Halved };
    OtherProcessCutter(const QString& path, Kind kind);
    ~OtherProcessCutter();
    OtherProcessCutter(const OtherProcessCutter&) = delete;
    OtherProcessCutter& operator=(const OtherProcessCutter&) = delete;

    // False when the other program did not answer that it cut the file.
    bool cut();

private:
    QProcess m_process;
};

// Accounts of the machine other than the one the tests run as (which becomeAccount() takes on): a
// stranger in no group of the survey files, and two accounts of the survey crew's group, the
// colleague's run going on beside the crew member's.
constexpr uid_t kStranger = 54321;
constexpr uid_t kCrewMember = 54322;
constexpr uid_t kColleague = 54323;
constexpr gid_t kCrew = 100;

// Takes on another user account of the machine: `uid`, with `gid` as its only group. For a child
// process that acts as another user; answers whether the system let it.
bool becomeAccount(uid_t uid, gid_t gid);

// Has the system refuse this process, and every thread it starts from now on, the system calls
// `calls` (EPERM), as some sandboxes do; false when the filter cannot be set up.
bool refuseSystemCalls(std::initializer_list<long> calls);

// A stranger to the survey files (another user account, `uid` and `gid`, in a second process) who
// makes a survey file's lock file `lockFile` (0644) before anybody else, as anyone may in a folder
// open to all, and holds the whole of it locked (an open file description lock) until destruction.
// holding() is false when the stranger could not make or lock it.
class StrangersLockFile {
public:
    StrangersLockFile(const QString& lockFile, uid_t uid, gid_t gid);
    ~StrangersLockFile();
    StrangersLockFile(const StrangersLockFile&) = delete;
    StrangersLockFile& operator=(const StrangersLockFile&) = delete;
    bool holding() const { return m_holding; }

private:
    QProcess m_process;
    bool m_holding = false;
};

// Makes a file read-only for the life of the object, also for a test run as root (where the
// file is then marked immutable). ok() is false when this file system cannot do that.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_immutable = false;
    bool m_ok = false;
};

// This test program started again with `arguments` (one of its own child modes), answering line by
// line. At destruction it is told "done" and given a minute to end, then killed.
class ChildOfThisProgram {
public:
    explicit ChildOfThisProgram(const QStringList& arguments);
    ~ChildOfThisProgram();
    ChildOfThisProgram(const ChildOfThisProgram&) = delete;
    ChildOfThisProgram& operator=(const ChildOfThisProgram&) = delete;

    // Its next line, trimmed; "no answer" when it gives none within a minute.
    QByteArray line();
    void send(const QByteArray& line);
    // SIGKILL, and nothing once it has ended.
    void kill();

private:
    QProcess m_process;
};

// Called first by the main() of a test program that uses OtherProcessLock (or OtherProcessSaver,
// OtherProgramOpen, OtherProcessCutter, StrangersLockFile): runs the child mode
// when this process was started as one and answers its exit code, otherwise -1.
int runChildMode(int argc, char** argv);

} // namespace testsupport
