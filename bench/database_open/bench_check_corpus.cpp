// bench_check_corpus [rows] [folder] [shape]
//
// Judges the open's check for damage against SQLite's own `PRAGMA integrity_check` on the shapes a
// user may give a table and its indexes in another tool (directions, collations, parts of the rows,
// expressions, generated columns, tables without rowids, indexes holding the whole primary key,
// values of every type, NULLs where a column may hold them), each with `rows` rows (100,000 unless
// told): a sound file, and copies in which one entry of one index is missing, one too many, or
// moved to another key (written straight into the index's b-tree, as damage leaves it). Each file
// is checked by rows with the indexes counted, and by rows with every index checked entry by entry
// (as when another program's saves keep cutting the counts). Prints each file's verdicts, SQLite's
// first line, how long each check took and what it left out, then how many verdicts agree. Files
// are made in `folder` (a temporary one unless told) and kept there when it is given; only the
// shapes whose name contains `shape` are judged when it is given.

#include "AppError.h"
#include "dao/DaoErrors.h"
#include "dao/check/FileCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdio>
#include <utime.h>
#include <vector>

namespace {

// One case of the corpus: `script` builds the table, fills it and makes its indexes in one
// sqlite3_exec run, and `index` names the index whose b-tree damage() changes. The name is looked
// up in sqlite_master, so the automatic index of a primary key is given by its sqlite_autoindex
// name.
struct Shape {
    const char* name;
    const char* script; // @ROWS@: the rows
    const char* index;  // the index that takes the damage
};

// `v` of the mixed shapes: integers, reals, text, blobs and NULLs in one column.
#define MIXED                                                                                                \
    "CASE i % 6 WHEN 0 THEN i WHEN 1 THEN i + 0.5 WHEN 2 THEN printf('t%07d', i) WHEN 3 THEN "               \
    "CAST(printf('%07d', i) AS BLOB) WHEN 4 THEN NULL ELSE -i END"
// Spliced between "INSERT INTO t" and a SELECT, it gives that SELECT a counter n.i. Before the
// script runs, main replaces @ROWS@ with the row count, so rows 100000 makes i run from 1 to
// 100000.
#define ROWS " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @ROWS@) "

// Each shape gets its own file, named by its position in this array and the row count. Inserting
// or reordering entries therefore changes which existing file in a kept folder is reused for a
// shape.
const Shape kShapes[] = {
    {"text index with NULLs",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER); CREATE INDEX ix ON t (a); INSERT INTO "
     "t" ROWS "SELECT i, CASE WHEN i % 7 THEN printf('a%06d', i % 5000) END, i % 13 FROM n;",
     "ix"},
    {"DESC on a NOT NULL column",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, d TEXT NOT NULL, c INTEGER); CREATE INDEX ix ON t (d DESC); "
     "INSERT INTO t" ROWS "SELECT i, datetime('2010-01-01', '+' || (i * 7) || ' minutes'), i % 5 FROM n;",
     "ix"},
    {"partial DESC on a NOT NULL column",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, d TEXT NOT NULL, c INTEGER); CREATE INDEX ix ON t (d DESC) "
     "WHERE c > 0; INSERT INTO t" ROWS
     "SELECT i, datetime('2010-01-01', '+' || (i * 7) || ' minutes'), i % 5 FROM n;",
     "ix"},
    {"two DESC columns, NULLs in the first",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, d INTEGER NOT NULL); CREATE INDEX ix ON t (a DESC, d "
     "DESC); INSERT INTO t" ROWS
     "SELECT i, CASE WHEN i % 5 THEN printf('a%04d', i % 700) END, i % 97 FROM n;",
     "ix"},
    {"COLLATE NOCASE",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, n TEXT); CREATE INDEX ix ON t (n COLLATE NOCASE); INSERT INTO "
     "t" ROWS
     "SELECT i, CASE WHEN i % 2 THEN printf('Name%05d', i % 30000) ELSE printf('NAME%05d', i % 30000) "
     "END FROM n;",
     "ix"},
    {"unique COLLATE NOCASE DESC",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, n TEXT NOT NULL); CREATE UNIQUE INDEX ix ON t (n COLLATE "
     "NOCASE DESC); INSERT INTO t" ROWS "SELECT i, printf('Holder %07d', i) FROM n;",
     "ix"},
    {"a column's own collation",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, n TEXT COLLATE NOCASE, m TEXT COLLATE RTRIM); CREATE INDEX ix "
     "ON t (n, m); INSERT INTO t" ROWS
     "SELECT i, printf('Unit%04d', i % 3000), 'm' || (i % 11) || substr('   ', 1, i % 3) FROM n;",
     "ix"},
    {"expression",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT); CREATE INDEX ix ON t (lower(a)); INSERT INTO t" ROWS
     "SELECT i, CASE WHEN i % 9 THEN printf('Sheet-%06d', i) END FROM n;",
     "ix"},
    {"partial expression",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, Notes TEXT); CREATE INDEX ix ON t (substr(Notes, 1, 10)) WHERE "
     "Notes <> ''; INSERT INTO t" ROWS
     "SELECT i, CASE WHEN i % 10 = 0 THEN printf('Fished the back eddy %d', i) ELSE '' END FROM n;",
     "ix"},
    {"expressions, one DESC",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, d TEXT NOT NULL, c INTEGER); CREATE INDEX ix ON t (substr(d, "
     "1, 4), c * 2 DESC); INSERT INTO t" ROWS "SELECT i, datetime('2010-01-01', '+' || (i * 7) || ' "
     "minutes'), CASE WHEN i % 4 THEN i % 50 END FROM n;",
     "ix"},
    {"expression DESC with NULLs",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT); CREATE INDEX ix ON t (nullif(a, '') DESC); INSERT "
     "INTO t" ROWS "SELECT i, CASE WHEN i % 3 THEN printf('a%05d', i % 20000) ELSE '' END FROM n;",
     "ix"},
    {"partial DESC expression on a NOT NULL column",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, d TEXT NOT NULL, c INTEGER); CREATE INDEX ix ON t (substr(d, "
     "1, 7) DESC) WHERE c > 0; INSERT INTO t" ROWS
     "SELECT i, datetime('2010-01-01', '+' || (i * 7) || ' minutes'), i % 5 FROM n;",
     "ix"},
    {"an expression of text affinity, values of every type",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, v); CREATE INDEX ix ON t (CAST(v AS TEXT)); INSERT INTO t" ROWS
     "SELECT i, " MIXED " FROM n;",
     "ix"},
    {"values of every type",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, v); CREATE INDEX ix ON t (v); INSERT INTO t" ROWS
     "SELECT i, " MIXED " FROM n;",
     "ix"},
    {"values of every type, DESC",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, v); CREATE INDEX ix ON t (v DESC); INSERT INTO t" ROWS
     "SELECT i, " MIXED " FROM n;",
     "ix"},
    {"expression of values of every type",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, v); CREATE INDEX ix ON t (coalesce(v, -1) DESC, +v); INSERT "
     "INTO t" ROWS "SELECT i, " MIXED " FROM n;",
     "ix"},
    {"generated columns",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, kept INTEGER, released INTEGER, total INTEGER AS (kept + "
     "released), twice INTEGER AS (kept * 2) STORED); CREATE INDEX ix ON t (total); CREATE INDEX ix2 ON t "
     "(twice DESC); INSERT INTO t (id, kept, released)" ROWS "SELECT i, i % 9, i % 4 + 1 FROM n;",
     "ix"},
    {"stored generated column, DESC",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, kept INTEGER, twice INTEGER AS (kept * 2) STORED NOT NULL); "
     "CREATE INDEX ix ON t (twice DESC); INSERT INTO t (id, kept)" ROWS "SELECT i, i % 900 FROM n;",
     "ix"},
    {"text primary key of a table with rowids, NULLs in it",
     "CREATE TABLE t (code TEXT PRIMARY KEY, note TEXT); INSERT INTO t" ROWS
     "SELECT CASE WHEN i % 50 THEN printf('C%07d', i) END, 'n' || i FROM n;",
     "sqlite_autoindex_t_1"},
    {"INTEGER PRIMARY KEY DESC (not the rowid)",
     "CREATE TABLE t (id INTEGER PRIMARY KEY DESC, x TEXT); INSERT INTO t" ROWS
     "SELECT i * 3, 'x' || i FROM n;",
     "sqlite_autoindex_t_1"},
    {"unique index with NULLs",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, b TEXT); CREATE UNIQUE INDEX ix ON t (a, b); INSERT "
     "INTO t" ROWS "SELECT i, CASE WHEN i % 3 THEN i / 3 END, CASE WHEN i % 3 = 1 THEN 'b' END FROM n;",
     "ix"},
    {"index ending with the rowid's own column",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT); CREATE INDEX ix ON t (a, id DESC); INSERT INTO t" ROWS
     "SELECT i, printf('a%d', i % 1000) FROM n;",
     "ix"},
    {"a NOT NULL column added later",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT); INSERT INTO t" ROWS
     "SELECT i, 'a' || i FROM n; ALTER TABLE t ADD COLUMN k TEXT NOT NULL DEFAULT 'net'; UPDATE t SET k = "
     "'trap' WHERE id % 3 = 0; CREATE INDEX ix ON t (k DESC);",
     "ix"},
    {"without rowid, partial index holding the whole key",
     "CREATE TABLE w (k1 INT, k2 TEXT, v INT, PRIMARY KEY (k1, k2)) WITHOUT ROWID; CREATE INDEX ix ON w (k2, "
     "k1) WHERE v > 3; INSERT INTO w" ROWS "SELECT i / 10, printf('k%d', i % 10), i % 7 FROM n;",
     "ix"},
    {"without rowid, index holding the whole key",
     "CREATE TABLE w (k1 INT, k2 TEXT, v INT, PRIMARY KEY (k1, k2)) WITHOUT ROWID; CREATE INDEX ix ON w (k2, "
     "k1); CREATE INDEX ix2 ON w (v, k1, k2); INSERT INTO w" ROWS
     "SELECT i / 10, printf('k%d', i % 10), i % 7 FROM n;",
     "ix2"},
    {"without rowid, unique index holding the whole key",
     "CREATE TABLE w (k1 INT, k2 TEXT, v INT, PRIMARY KEY (k1, k2)) WITHOUT ROWID; CREATE UNIQUE INDEX ix ON "
     "w (k2, k1 DESC); INSERT INTO w" ROWS "SELECT i / 10, printf('k%d', i % 10), i % 7 FROM n;",
     "ix"},
    {"without rowid, INTEGER PRIMARY KEY DESC",
     "CREATE TABLE w (k INTEGER PRIMARY KEY DESC, v TEXT) WITHOUT ROWID; CREATE INDEX ix ON w (v); INSERT "
     "INTO "
     "w" ROWS "SELECT i * 2, CASE WHEN i % 4 THEN printf('v%d', i % 999) END FROM n;",
     "ix"},
    {"without rowid, TEXT COLLATE NOCASE PRIMARY KEY DESC",
     "CREATE TABLE w (k TEXT COLLATE NOCASE PRIMARY KEY DESC, v INTEGER) WITHOUT ROWID; CREATE INDEX ix ON w "
     "(v); INSERT INTO w" ROWS
     "SELECT CASE WHEN i % 2 THEN printf('Key%07d', i) ELSE printf('KEY%07d', i) END, i % 31 FROM n;",
     "ix"},
    {"without rowid, PRIMARY KEY (a, b DESC)",
     "CREATE TABLE w (a TEXT, b INTEGER, c TEXT, PRIMARY KEY (a, b DESC)) WITHOUT ROWID; CREATE INDEX ix ON "
     "w "
     "(c DESC); INSERT INTO w" ROWS "SELECT printf('a%d', i % 100), i, CASE WHEN i % 3 THEN 'c' || (i % 77) "
     "END FROM n;",
     "ix"},
    {"without rowid, expression index",
     "CREATE TABLE w (k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID; CREATE INDEX ix ON w (lower(v), length(k)); "
     "INSERT INTO w" ROWS
     "SELECT printf('k%07d', i), CASE WHEN i % 5 THEN printf('V%d', i % 777) END FROM n;",
     "ix"},
    {"without rowid, key column under another collation",
     "CREATE TABLE w (k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID; CREATE INDEX ix ON w (k COLLATE NOCASE "
     "DESC, v); INSERT INTO w" ROWS
     "SELECT CASE WHEN i % 2 THEN printf('k%07d', i) ELSE printf('K%07d', i) END, i % 3 FROM n;",
     "ix"},
    {"without rowid, values of every type in the key",
     "CREATE TABLE w (k PRIMARY KEY, v INTEGER) WITHOUT ROWID; CREATE INDEX ix ON w (v, k DESC); INSERT INTO "
     "w" ROWS "SELECT coalesce(" MIXED ", 'null ' || i), i % 17 FROM n;",
     "ix"},
    {"every name of the rowid taken",
     "CREATE TABLE t (rowid TEXT, _rowid_ TEXT, oid TEXT, x TEXT); CREATE INDEX ix ON t (x); INSERT INTO "
     "t" ROWS "SELECT 'r' || i, 'u' || i, 'o' || i, printf('x%d', i % 4000) FROM n;",
     "ix"},
};

// The folder every file is made in. main sets it once, before any file is named.
QString g_folder;

// Runs one or more statements. On failure it prints SQLite's message with the first 300 bytes of
// the SQL and returns false, so callers can skip the file rather than stop.
bool exec(sqlite3* db, const QByteArray& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::fprintf(stderr, "  %s\n    in %s\n", message ? message : "SQLite error", sql.left(300).constData());
    sqlite3_free(message);
    return false;
}

QString integrityCheck(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QString first;
    int lines = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Only the first line is kept, but every row is stepped through so that the count of
            // lines is complete.
            if (lines++ == 0)
                first = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return lines > 1 ? first + QStringLiteral(" (+%1)").arg(lines - 1) : first;
}

// The order matches damageNames in main, which casts its loop index 1..3 to a Damage, so None
// never reaches damage().
enum class Damage { None, Missing, Extra, Moved };

// One entry of the index, a little past the middle, changed as `damage` says, through a table that
// SQLite lays over the index's own b-tree (it lives in this connection only).
bool damage(const QString& path, const char* index, Damage kind) {
    // Every failure below closes the connection and returns false, and main then reports the copy
    // as not damaged.
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const auto closeDb = [&] { sqlite3_close(db); };
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, index, -1, SQLITE_STATIC);
    // 0 when the name is not in sqlite_master; that ends the attempt a few lines on.
    const int root = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    QStringList columns, key;
    sqlite3_prepare_v2(db, "SELECT desc, coll FROM pragma_index_xinfo(?1)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, index, -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Columns are named c1, c2, ... in index order, so c1 is always the index's first key
        // column.
        const QString c = QStringLiteral("c%1").arg(columns.size() + 1);
        columns << c;
        // Each column enters the imposter's primary key with the index's own collation and
        // direction, so the imposter's b-tree compares as the index does. An index on (d DESC)
        // plus the rowid gives `c1 COLLATE "BINARY" DESC, c2 COLLATE "BINARY"`.
        key << c +
                   QStringLiteral(" COLLATE \"%1\"")
                       .arg(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) +
                   (sqlite3_column_int(st, 0) ? QStringLiteral(" DESC") : QString());
    }
    sqlite3_finalize(st);
    if (!root || columns.isEmpty()) {
        closeDb();
        return false;
    }
    // Between these two calls the next CREATE TABLE takes the index's root page instead of a new
    // one. Turning the mode off right after keeps this connection's later statements ordinary.
    sqlite3_test_control(SQLITE_TESTCTRL_IMPOSTER, db, "main", 1, root);
    // WITHOUT ROWID with every column in the primary key makes the table's rows exactly the
    // index's entries. INSERT and DELETE on it then write index entries without touching the table
    // they point to.
    const bool made = exec(db, QStringLiteral("CREATE TABLE imposter (%1, PRIMARY KEY (%2)) WITHOUT ROWID")
                                   .arg(columns.join(QStringLiteral(", ")), key.join(QStringLiteral(", ")))
                                   .toUtf8());
    sqlite3_test_control(SQLITE_TESTCTRL_IMPOSTER, db, "main", 0, 0);
    if (!made) {
        closeDb();
        return false;
    }
    // The entry: its values, and the same with the first key changed.
    const QString changed =
        QStringLiteral("CASE typeof(c1) WHEN 'integer' THEN c1 + 7777777 WHEN 'real' THEN c1 + 0.25 WHEN "
                       "'text' THEN c1 || 'x' WHEN 'blob' THEN c1 || x'00' ELSE 'extra' END");
    // One "cN IS ?N" term per column. IS is used rather than = so that a NULL in the entry still
    // matches itself in the DELETE below.
    QStringList same;
    for (int i = 0; i < columns.size(); ++i)
        same << QStringLiteral("%1 IS ?%2").arg(columns[i]).arg(i + 1);
    // Picks the entry at three fifths of the index's count. With 100,000 entries the OFFSET is
    // 60000, which picks the 60,001st entry in the index's order.
    const QString pick =
        QStringLiteral("SELECT %1 FROM imposter LIMIT 1 OFFSET (SELECT count(*) * 3 / 5 FROM "
                       "imposter)")
            .arg(columns.join(QStringLiteral(", ")));
    // All changes go in one transaction. If any step fails, ok stays false and no COMMIT runs, so
    // closing the connection rolls the copy back to how it was.
    bool ok = exec(db, "BEGIN");
    // Extra adds a new entry whose first key is changed and whose other columns are copied. An
    // integer key k becomes k + 7777777 and a NULL becomes the text 'extra', so the new entry
    // points at an existing row under a key that row does not have.
    if (kind == Damage::Extra) {
        ok = ok && exec(db, QStringLiteral("INSERT INTO imposter SELECT %1%2 FROM (%3)")
                                .arg(changed,
                                     columns.size() > 1
                                         ? QStringLiteral(", ") + columns.mid(1).join(QStringLiteral(", "))
                                         : QString(),
                                     pick)
                                .toUtf8());
    } else {
        // The entry goes; a moved one comes back under another first key.
        sqlite3_prepare_v2(db, pick.toUtf8().constData(), -1, &st, nullptr);
        // The picked entry must exist. Its values are read from `st` and bound to the DELETE and
        // to the INSERT below, so `st` is finalized only after both.
        ok = ok && sqlite3_step(st) == SQLITE_ROW;
        sqlite3_stmt* del = nullptr;
        sqlite3_prepare_v2(
            db,
            (QStringLiteral("DELETE FROM imposter WHERE ") + same.join(QStringLiteral(" AND ")))
                .toUtf8()
                .constData(),
            -1, &del, nullptr);
        for (int i = 0; ok && i < columns.size(); ++i)
            sqlite3_bind_value(del, i + 1, sqlite3_column_value(st, i));
        // Exactly one entry must go; any other count fails the damage.
        ok = ok && sqlite3_step(del) == SQLITE_DONE && sqlite3_changes(db) == 1;
        sqlite3_finalize(del);
        // Moved puts the same entry back with only its first key changed. The index keeps its
        // count while one entry sits under a key its row does not have.
        if (ok && kind == Damage::Moved) {
            QStringList values;
            for (int i = 0; i < columns.size(); ++i)
                values << QStringLiteral("?%1").arg(i + 1);
            // The first value uses the same CASE as Extra, but reads the bound ?1 instead of the
            // column: copying `changed` and replacing "c1" turns "c1 + 7777777" into "?1 +
            // 7777777".
            values[0] = QString(changed).replace(QStringLiteral("c1"), QStringLiteral("?1"));
            sqlite3_stmt* add = nullptr;
            sqlite3_prepare_v2(db,
                               QStringLiteral("INSERT INTO imposter VALUES (%1)")
                                   .arg(values.join(QStringLiteral(", ")))
                                   .toUtf8()
                                   .constData(),
                               -1, &add, nullptr);
            for (int i = 0; i < columns.size(); ++i)
                sqlite3_bind_value(add, i + 1, sqlite3_column_value(st, i));
            // A plain assignment is enough here, since this branch runs only when ok was already
            // true.
            ok = sqlite3_step(add) == SQLITE_DONE;
            sqlite3_finalize(add);
        }
        sqlite3_finalize(st);
    }
    ok = ok && exec(db, "COMMIT");
    closeDb();
    return ok;
}

// One run of the program's check on one file. `corrupt` is set only when the failure's number is
// dao::err::Corrupt. `leftOut` lists what the check did not get to, and main counts that against a
// sound file.
struct Verdict {
    QString said; // "passed", or the failure
    bool passed = false;
    bool corrupt = false;
    QStringList leftOut;
    double seconds = 0;
};

Verdict ourCheck(const QString& path, bool byEntries) {
    // A file of new contents to the program: checked anew.
    ::utime(QFile::encodeName(path).constData(), nullptr);
    // Both settings are static and outlast this call, so each run sets them anew. main runs the
    // counts and entries variants in turn on the same file.
    dao::detail::FileCheck::setWholeTableLimit(0);
    dao::detail::FileCheck::setIndexesByEntries(byEntries);
    QElapsedTimer timer;
    timer.start();
    const auto check = dao::detail::FileCheck::of(path, false);
    Verdict v;
    // wait() blocks until the check ends and tells whether it passed, so the time taken covers the
    // whole check.
    v.passed = check->wait();
    v.seconds = double(timer.nsecsElapsed()) / 1e9;
    v.leftOut = check->leftOut();
    if (v.passed) {
        v.said = QStringLiteral("passed");
        if (!check->checkedWhole().isEmpty())
            v.said +=
                QStringLiteral(" (read whole: %1)").arg(check->checkedWhole().join(QStringLiteral("; ")));
    } else {
        // The failure becomes an AppError, whose number and description make up the verdict's
        // text.
        const AppError e = check->failure(QStringLiteral("corpus"));
        v.corrupt = e.number() == dao::err::Corrupt;
        v.said = QStringLiteral("%1 %2").arg(e.number()).arg(e.description());
    }
    return v;
}

} // namespace

// A rows argument that is not a number gives 0 rows, since QByteArray::toInt returns 0 on failure.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    // Always made. When no folder is given, its path is used, and everything in it is removed when
    // it is destroyed at the end of main.
    QTemporaryDir temporary;
    g_folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    QDir().mkpath(g_folder);
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    // Set once for the whole run: qint64(1) << 40 is 1,099,511,627,776.
    dao::detail::FileCheck::setForegroundLimit(qint64(1) << 40);
    int files = 0, agree = 0;
    QStringList disagreements;
    const char* const damageNames[] = {"sound", "missing", "extra", "moved"};
    for (std::size_t s = 0; s < std::size(kShapes); ++s) {
        const Shape& shape = kShapes[s];
        if (!only.isEmpty() && !QString::fromUtf8(shape.name).contains(only)) continue;
        // The sound file is named by the shape's position and the row count; shape 3 with 100000
        // rows gives shape-3-100000.db3. It is reused when it already exists.
        const QString sound = QStringLiteral("%1/shape-%2-%3.db3").arg(g_folder).arg(s).arg(rows);
        if (!QFileInfo::exists(sound)) {
            sqlite3* db = nullptr;
            // The script runs against a ".part" file that is renamed only on success. A run broken
            // off midway thus never leaves a half-filled file under the sound name for a later run
            // to reuse.
            sqlite3_open(QFile::encodeName(sound + ".part").constData(), &db);
            const bool made = exec(db, QString::fromUtf8(shape.script)
                                           .replace(QStringLiteral("@ROWS@"), QString::number(rows))
                                           .toUtf8());
            sqlite3_close(db);
            if (!made || !QFile::rename(sound + ".part", sound)) {
                QFile::remove(sound + ".part");
                std::printf("%s: could not be made\n", shape.name);
                continue;
            }
        }
        std::printf("%s (%s, %.1f MB)\n", shape.name, shape.index, double(QFileInfo(sound).size()) / 1048576);
        // d is 0 for the sound file and 1 to 3 for the damaged copies, matching damageNames and
        // Damage.
        for (int d = 0; d < 4; ++d) {
            const QString path = d == 0 ? sound
                                        : QStringLiteral("%1/shape-%2-%3-%4.db3")
                                              .arg(g_folder)
                                              .arg(s)
                                              .arg(rows)
                                              .arg(damageNames[d]);
            if (d > 0) {
                // A copy left from an earlier run is removed first, because QFile::copy does not
                // overwrite an existing file.
                QFile::remove(path);
                if (!QFile::copy(sound, path) || !damage(path, shape.index, Damage(d))) {
                    std::printf("  %-8s could not be damaged\n", damageNames[d]);
                    continue;
                }
            }
            const QString own = integrityCheck(path);
            // SQLite's check counts as sound only when its single line is exactly "ok"; an
            // appended "(+n)" or an empty result is not.
            const bool sqliteSound = own == QLatin1String("ok");
            for (const bool byEntries : {false, true}) {
                const Verdict v = ourCheck(path, byEntries);
                // On a file SQLite finds sound, agreement needs a pass with nothing left out. On
                // any other file it needs a failure numbered as corruption, so a refusal for
                // another reason counts as a difference.
                const bool same = sqliteSound ? v.passed && v.leftOut.isEmpty() : v.corrupt;
                ++files;
                agree += same ? 1 : 0;
                std::printf("  %-8s %-8s %-5s %6.2f s  SQLite: %s\n      ours: %s%s\n", damageNames[d],
                            byEntries ? "entries" : "counts", same ? "agree" : "DIFFER", v.seconds,
                            qPrintable(own.left(100)), qPrintable(v.said.left(300)),
                            v.leftOut.isEmpty()
                                ? ""
                                : qPrintable(QStringLiteral(" (left out: %1)").arg(v.leftOut.join(", "))));
                if (!same)
                    disagreements << QStringLiteral("%1, %2, %3")
                                         .arg(QString::fromUtf8(shape.name),
                                              QString::fromLatin1(damageNames[d]),
                                              byEntries ? "entries" : "counts");
            }
            // Damaged copies are removed unless a folder was given (argc <= 2 means at most the
            // row count was given). Sound files stay for reuse.
            if (d > 0 && argc <= 2) QFile::remove(path);
        }
        std::fflush(stdout);
    }
    std::printf("\n%d of %d verdicts agree with SQLite's own check\n", agree, files);
    for (const QString& d : disagreements)
        std::printf("  differs: %s\n", qPrintable(d));
    // Exits with 0 also when no shape matched and nothing was judged, since agree and files are
    // then both 0.
    return agree == files ? 0 : 1;
}
