// The database layer: opening, statements, errors, recordsets, transactions, locks between
// users, saved queries, table definitions and compaction.

#include "AppError.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "dao/PreparedStatement.h"
#include "dao/SqliteConnection.h"
#include "dao/check/FileCheck.h"
#include "dao/marks/FileLocks.h"
#include "dao/marks/MarkFile.h"
#include "dao/reads/RowPages.h"
#include "dao/reads/SharedPauses.h"
#include "dao/reads/TableRowKey.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <utime.h>

using namespace dao;
using testsupport::errorOf;
using testsupport::machineLoad;
using testsupport::monotonicNs;

namespace {

const char* kScript = R"(
CREATE TABLE tblUnit (UnitID INTEGER PRIMARY KEY, Name TEXT NOT NULL COLLATE NOCASE UNIQUE);
CREATE TABLE tblCount (UnitID INTEGER NOT NULL REFERENCES tblUnit(UnitID) ON DELETE CASCADE,
                       Seen DATETIME NOT NULL, Gear TEXT NOT NULL, N INTEGER CHECK (N >= 0), Note TEXT,
                       PRIMARY KEY (Gear, UnitID, Seen));
CREATE TABLE MSysQueries (Name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, SQL TEXT NOT NULL);
CREATE TABLE MSysQueryParameters (QueryName TEXT NOT NULL COLLATE NOCASE REFERENCES MSysQueries(Name)
  ON DELETE CASCADE ON UPDATE CASCADE, Position INTEGER NOT NULL, Name TEXT NOT NULL, Type TEXT NOT NULL,
  PRIMARY KEY (QueryName, Position));
INSERT INTO tblUnit VALUES (1, 'Lower River'), (2, 'Upper River');
INSERT INTO tblCount VALUES (1, '2009-03-05 14:30:00', 'Net', 4, NULL), (1, '2009-03-06 08:00:00', 'Net', 2, '');
INSERT INTO MSysQueries VALUES ('sqryCountsOf', 'SELECT N FROM tblCount WHERE UnitID = :Unit AND Seen >= :Since ORDER BY Seen');
INSERT INTO MSysQueryParameters VALUES ('sqryCountsOf', 0, 'Unit', 'Integer'), ('sqryCountsOf', 1, 'Since', 'Date');
INSERT INTO MSysQueries VALUES ('aFirst', 'SELECT 1');
)";

// Child mode of this test program: holds a write lock on a file until told to let go.
int holdLock(const char* path) {
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO tblUnit VALUES (50, 'Held');", nullptr, nullptr, nullptr);
    std::cout << "locked" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// Child mode: one write of its own with a short wait for locks; prints SQLite's result code.
int writeOnce(const char* path) {
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    sqlite3_busy_timeout(db, 200);
    const int rc = sqlite3_exec(db, "INSERT INTO tblUnit VALUES (60, 'Other')", nullptr, nullptr, nullptr);
    std::cout << rc << std::endl;
    sqlite3_close(db);
    return 0;
}

// Child mode: another program whose saves hold the file a while each, one right after another
// (BEGIN EXCLUSIVE for 150 ms, then the file free for 20 ms), until told to stop; prints how many
// saves went in and how many were refused.
int busySaves(const char* path) {
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    sqlite3_busy_timeout(db, 2000);
    std::cout << "saving" << std::endl;
    int saved = 0, refused = 0;
    pollfd input{0, POLLIN, 0};
    while (::poll(&input, 1, 20) == 0) {
        bool ok = sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE tblUnit SET Name = Name WHERE UnitID = 1",
                               nullptr, nullptr, nullptr) == SQLITE_OK;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        ++(ok ? saved : refused);
    }
    std::cout << saved << ' ' << refused << std::endl;
    sqlite3_close(db);
    return 0;
}

// Child mode: another program that switches the file to a write-ahead log and saves into it: some
// saves written back into the file, the later ones (a new table among them) only in the log. Then it
// holds the file open until told to go, or until it is killed, which leaves the log beside the file.
int logWriter(const char* path) {
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    const char* saves = "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                        "INSERT INTO tblUnit (UnitID, Name) WITH RECURSIVE n(i) AS (SELECT 5000 UNION ALL "
                        "SELECT i + 1 FROM n "
                        "WHERE i < 6000) SELECT i, printf('Unit %d logged and written back', i) FROM n; "
                        "PRAGMA wal_checkpoint(PASSIVE); "
                        "CREATE TABLE tblLogged (LoggedID INTEGER PRIMARY KEY, Note TEXT NOT NULL); "
                        "CREATE INDEX idxLoggedNote ON tblLogged (Note); "
                        "INSERT INTO tblLogged WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                        "n WHERE i < 2000) "
                        "SELECT i, printf('only in the log %d', i) FROM n; "
                        "DELETE FROM tblUnit WHERE UnitID BETWEEN 100 AND 1500;";
    if (sqlite3_exec(db, saves, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::cout << "failed " << sqlite3_errmsg(db) << std::endl;
        return 3;
    }
    std::cout << "logged" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    sqlite3_close(db);
    return 0;
}

// Child mode: a program that opens a survey file as the programs do (the connection kept in an object
// that lives until the program's end), reads a piece of it as a window does, and ends at once, while
// the open's check of the file still reads in the background. Prints whether the check was reading.
int openAndEnd(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    static Database opened;
    opened = DBEngine::CreateWorkspace().OpenDatabase(QString::fromLocal8Bit(argv[2]));
    {
        const detail::SharedPauses pauses(opened.connection()->handle());
        const detail::SharedPauses::Piece piece(pauses);
        opened.OpenRecordset("SELECT count(*) FROM sqlite_master");
    }
    const auto check = detail::FileCheck::of(QString::fromLocal8Bit(argv[2]), true);
    std::cout << (check->state() == detail::FileCheck::State::Running ? "reading" : "done") << std::endl;
    return 0;
}

// Set-up of damaged files, before any connection has the file open: a page as bytes, and one
// value a query gives on a connection of its own.
QByteArray pageOf(const QString& path, quint32 page) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(qint64(page - 1) * 4096)) return {};
    return f.read(4096);
}
void putPage(const QString& path, quint32 page, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * 4096)) f.write(bytes);
}
quint32 get4(const QByteArray& b, int at) {
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8 |
           quint32(quint8(b[at + 3]));
}
void put4(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}
quint32 numberOn(const QString& path, const QString& sql) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st, nullptr);
    const quint32 value = sqlite3_step(st) == SQLITE_ROW ? quint32(sqlite3_column_int64(st, 0)) : 0;
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return value;
}

// What a check made other programs' saves wait for, said beside their refusals so that a refusal the
// check caused can be told from a machine too busy to let either program run: the check's read that
// kept a save waiting longest, what it read and when it ended (from `began`), and the machine's load.
QString refusalsBeside(const detail::FileCheck& check, const testsupport::OtherProcessSaver::Saves& saves,
                       qint64 began) {
    return QStringLiteral(
               "%1 of %2 saves refused; the check's longest read that a save could have waited for: "
               "%3 ms (%4), which ended %5 s after the colleague began; its longest read %6 ms; %7")
        .arg(saves.refused)
        .arg(saves.refused + saves.saved)
        .arg(check.longestWaitMs())
        .arg(check.longestWaitWhat())
        .arg(double(check.longestWaitEndedNs() - began) / 1e9, 0, 'f', 3)
        .arg(check.longestPieceMs())
        .arg(machineLoad());
}

// Damage of one index entry, written straight into the index's own pages through a table that SQLite
// lays over them for this connection only: the entry at three fifths of the index goes ("missing"),
// gets a copy under another first key ("extra"), or both ("moved"). The table and its other indexes
// stay as they were.
void damageIndex(const QString& path, const QString& index, const QString& kind) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    auto closeDb = qScopeGuard([db] { sqlite3_close(db); });
    const auto exec = [db](const QString& sql) {
        QVERIFY2(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
                 sqlite3_errmsg(db));
    };
    sqlite3_stmt* st = nullptr;
    const QByteArray name = index.toUtf8();
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_STATIC);
    const int root = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    QStringList columns, key, same;
    sqlite3_prepare_v2(db, "SELECT desc, coll FROM pragma_index_xinfo(?1)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString c = QStringLiteral("c%1").arg(columns.size() + 1);
        same << QStringLiteral("%1 IS ?%2").arg(c).arg(columns.size() + 1);
        columns << c;
        key << QStringLiteral("%1 COLLATE \"%2\"%3")
                   .arg(c, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                        sqlite3_column_int(st, 0) ? QStringLiteral(" DESC") : QString());
    }
    sqlite3_finalize(st);
    QVERIFY(root > 0 && !columns.isEmpty());
    sqlite3_test_control(SQLITE_TESTCTRL_IMPOSTER, db, "main", 1, root);
    exec(QStringLiteral("CREATE TABLE imposter (%1, PRIMARY KEY (%2)) WITHOUT ROWID")
             .arg(columns.join(QStringLiteral(", ")), key.join(QStringLiteral(", "))));
    sqlite3_test_control(SQLITE_TESTCTRL_IMPOSTER, db, "main", 0, 0);
    const QString pick =
        QStringLiteral("SELECT %1 FROM imposter LIMIT 1 OFFSET (SELECT count(*) * 3 / 5 FROM imposter)")
            .arg(columns.join(QStringLiteral(", ")));
    exec(QStringLiteral("BEGIN"));
    if (kind != QLatin1String("extra")) {
        sqlite3_stmt* entry = nullptr;
        sqlite3_prepare_v2(db, pick.toUtf8().constData(), -1, &entry, nullptr);
        QCOMPARE(sqlite3_step(entry), SQLITE_ROW);
        sqlite3_prepare_v2(
            db, (QStringLiteral("DELETE FROM imposter WHERE ") + same.join(QStringLiteral(" AND "))).toUtf8(),
            -1, &st, nullptr);
        for (int i = 0; i < columns.size(); ++i)
            sqlite3_bind_value(st, i + 1, sqlite3_column_value(entry, i));
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (kind == QLatin1String("moved")) {
            // The same entry again under another first key.
            QStringList values = columns;
            values[0] =
                QStringLiteral("CASE typeof(?1) WHEN 'integer' THEN ?1 + 7777777 WHEN 'real' THEN ?1 + "
                               "0.25 WHEN 'text' THEN ?1 || 'x' WHEN 'blob' THEN ?1 || x'00' ELSE "
                               "'moved' END");
            for (int i = 1; i < columns.size(); ++i)
                values[i] = QStringLiteral("?%1").arg(i + 1);
            sqlite3_prepare_v2(db,
                               QStringLiteral("INSERT INTO imposter VALUES (%1)")
                                   .arg(values.join(QStringLiteral(", ")))
                                   .toUtf8(),
                               -1, &st, nullptr);
            for (int i = 0; i < columns.size(); ++i)
                sqlite3_bind_value(st, i + 1, sqlite3_column_value(entry, i));
            QCOMPARE(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
        }
        sqlite3_finalize(entry);
        QCOMPARE(rc, SQLITE_DONE);
    } else {
        exec(QStringLiteral("INSERT INTO imposter SELECT CASE typeof(c1) WHEN 'integer' THEN c1 + 7777777 "
                            "WHEN 'real' THEN c1 + 0.25 WHEN 'text' THEN c1 || 'x' WHEN 'blob' THEN c1 || "
                            "x'00' ELSE 'extra' END%1 FROM (%2)")
                 .arg(columns.size() > 1 ? QStringLiteral(", ") + columns.mid(1).join(QStringLiteral(", "))
                                         : QString(),
                      pick));
    }
    exec(QStringLiteral("COMMIT"));
}

// A file with a table that only SQLite's own check can read (its columns take every name of the
// rowid), of `rows` rows, with one entry too many in its index when `damaged` (which SQLite's own check
// finds only once it has read every row); and a table for saves, with one row (1, 5).
void makeWholeOnlyFile(const QString& path, int rows, bool damaged) {
    QFile::remove(path);
    testsupport::createBareDatabase(path, "CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY, N INTEGER); "
                                          "INSERT INTO tblSaves VALUES (1, 5);");
    testsupport::addWholeOnlyTable(path, rows);
    if (damaged) damageIndex(path, QStringLiteral("idxOddCode"), QStringLiteral("extra"));
}

// Holds back the writes of a survey file (and its journal) through SQLite once `limit` of them have
// been made since the program was last told that the work goes on, until it is told again, so that
// how often the program is told is counted in pages written, whatever the machine's speed. Installed
// as SQLite's default file system for the life of the object, for the files whose name ends with
// `name` (with or without the journal's ending).
class WritesHeldUntilTold {
public:
    WritesHeldUntilTold(const QByteArray& name, int limit) : m_name(name), m_limit(limit) {
        g_self = this;
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs = *m_real;
        m_vfs.zName = "held until told";
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.pNext = nullptr;
        m_vfs.xOpen = &WritesHeldUntilTold::open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~WritesHeldUntilTold() {
        sqlite3_vfs_register(m_real, 1);
        sqlite3_vfs_unregister(&m_vfs);
        g_self = nullptr;
    }
    WritesHeldUntilTold(const WritesHeldUntilTold&) = delete;
    WritesHeldUntilTold& operator=(const WritesHeldUntilTold&) = delete;

    void told() {
        {
            std::lock_guard lock(m_mutex);
            m_sinceTold = 0;
            ++m_told;
        }
        m_wake.notify_all();
    }
    struct Counts {
        int writes = 0;   // of the file and its journal
        int told = 0;     // times the program was told
        int mostHeld = 0; // the most writes in a row the program was not told of
        bool stuck = false;
    };
    Counts counts() {
        std::lock_guard lock(m_mutex);
        return {m_writes, m_told, m_mostHeld, m_stuck};
    }

private:
    struct File {
        sqlite3_file base;
        bool held;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real(); }

    void beforeWrite() {
        std::unique_lock lock(m_mutex);
        // Not told within a minute is never told: the writes go on, and the test fails.
        if (m_sinceTold >= m_limit && !m_stuck &&
            !m_wake.wait_for(lock, std::chrono::minutes(1), [this] { return m_sinceTold < m_limit; })) {
            m_stuck = true;
        }
        ++m_writes;
        m_mostHeld = std::max(m_mostHeld, ++m_sinceTold);
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        const int rc = g_self->m_real->xOpen(g_self->m_real, name, file->real(), flags, outFlags);
        file->base.pMethods = file->real()->pMethods ? &g_methods : nullptr;
        QByteArray n(name ? name : "");
        if (n.endsWith("-journal")) n.chop(8);
        file->held = n.endsWith(g_self->m_name);
        return rc;
    }
    static int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
    static int read(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
        return real(f)->pMethods->xRead(real(f), b, n, at);
    }
    static int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
        if (reinterpret_cast<File*>(f)->held && g_self) g_self->beforeWrite();
        return real(f)->pMethods->xWrite(real(f), b, n, at);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        return real(f)->pMethods->xTruncate(real(f), size);
    }
    static int sync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) {
        return real(f)->pMethods->xFileSize(real(f), size);
    }
    static int lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
    static int unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
    static int reserved(sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
    }
    static int control(sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
    }
    static int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int characteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
    static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
    static int shmUnmap(sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); }
    static int fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return real(f)->pMethods->xFetch(real(f), at, n, out);
    }
    static int unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), at, p);
    }

    static inline WritesHeldUntilTold* g_self = nullptr;
    static inline const sqlite3_io_methods g_methods = {
        3,         &close,    &read,    &write,      &truncate,        &sync,   &fileSize, &lock,
        &unlock,   &reserved, &control, &sectorSize, &characteristics, &shmMap, &shmLock,  &shmBarrier,
        &shmUnmap, &fetch,    &unfetch};

    QByteArray m_name;
    int m_limit;
    sqlite3_vfs* m_real = nullptr;
    sqlite3_vfs m_vfs{};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_sinceTold = 0;
    int m_writes = 0;
    int m_told = 0;
    int m_mostHeld = 0;
    bool m_stuck = false;
};

} // namespace

class TestDao : public QObject {
    Q_OBJECT
    testsupport::Sandbox box;
    QString file;
    Workspace ws;
    Database db;

    long count(const QString& sql) { return db.OpenRecordset(sql).Fields(0).toLongLong(); }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init() {
        file = box.path(QStringLiteral("survey-%1.db3").arg(QTest::currentTestFunction()));
        QFile::remove(file);
        testsupport::createBareDatabase(file, QString::fromUtf8(kScript));
        ws = DBEngine::CreateWorkspace();
        ws.setLockTimeout(100);
        db = ws.OpenDatabase(file);
    }
    void cleanup() { db.Close(); }

    void openRefusesWhatIsNotASurveyDatabase_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<long>("number");
        QTest::newRow("missing") << QByteArray() << err::FileNotFound;
        QTest::newRow("text file") << QByteArray(
                                          "just some text that is long enough to be a header, surely...")
                                   << err::NotADatabase;
        QTest::newRow("other sqlite file") << QByteArray("sqlite") << err::NotADatabase;
    }
    void openRefusesWhatIsNotASurveyDatabase() {
        QFETCH(QByteArray, content);
        QFETCH(long, number);
        const QString path = box.path(QStringLiteral("other.db3"));
        QFile::remove(path);
        if (content == "sqlite") {
            sqlite3* raw = nullptr;
            sqlite3_open(path.toUtf8().constData(), &raw);
            sqlite3_exec(raw, "CREATE TABLE t(a)", nullptr, nullptr, nullptr);
            sqlite3_close(raw);
        } else if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.repeated(100));
        }
        QCOMPARE(errorOf([&] { DBEngine::CreateWorkspace().OpenDatabase(path); }), number);
    }

    // A damaged file is refused at open with a message that says so, and nothing is written
    // into it.
    void openRefusesADamagedFile_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a page overwritten") << "overwrite";
        QTest::newRow("a page zeroed") << "zero";
        QTest::newRow("truncated copy") << "truncate";
    }
    void openRefusesADamagedFile() {
        QFETCH(QString, damage);
        db.Execute("INSERT INTO tblUnit (UnitID, Name) WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i "
                   "+ 1 FROM n "
                   "WHERE i < 3000) SELECT i, printf('Unit %d with a long name to fill pages', i) FROM n");
        const int pageSize = int(count("PRAGMA page_size"));
        db.Close();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 middle = f.size() / pageSize / 2 * pageSize;
        if (damage == "truncate") {
            QVERIFY(f.resize(middle));
        } else {
            f.seek(middle);
            f.write(QByteArray(pageSize, damage == "zero" ? '\0' : '\xA5'));
        }
        f.close();
        const QByteArray before = contents(file);

        QString description;
        try {
            DBEngine::CreateWorkspace().OpenDatabase(file);
        } catch (const AppError& e) {
            QCOMPARE(e.number(), err::Corrupt);
            description = e.description();
        }
        QVERIFY2(description.contains("damaged"), qPrintable(description));
        QCOMPARE(contents(file), before);
        QVERIFY(!QFile::exists(file + "-journal"));
    }

    // An index that disagrees with its table passes SQLite's quick check and lets a save store a
    // second record under an existing key. The open's check finds it before anything is written:
    // at open for a small file, in the background for a big one (reads go on meanwhile, writes
    // wait for the check and are refused when it fails).
    void indexDamageIsFoundBeforeTheFirstWrite_data() {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("inBackground");
        QTest::addColumn<bool>("byRows");
        QTest::newRow("damaged, checked at open") << true << false << false;
        QTest::newRow("damaged, checked in the background") << true << true << false;
        QTest::newRow("damaged, checked in the background by rows") << true << true << true;
        QTest::newRow("sound, checked in the background") << false << true << false;
        QTest::newRow("sound, checked in the background by rows") << false << true << true;
    }
    void indexDamageIsFoundBeforeTheFirstWrite() {
        QFETCH(bool, damaged);
        QFETCH(bool, inBackground);
        QFETCH(bool, byRows);
        const qint64 wholeLimit = detail::FileCheck::wholeTableLimit();
        auto restoreWhole = qScopeGuard([wholeLimit] { detail::FileCheck::setWholeTableLimit(wholeLimit); });
        if (byRows) detail::FileCheck::setWholeTableLimit(0);
        const QString path = box.path(QStringLiteral("index-%1.db3").arg(QTest::currentDataTag()));
        QFile::remove(path);
        testsupport::createBareDatabase(
            path, "CREATE TABLE tblPermit (PermitID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Code TEXT NOT "
                  "NULL); CREATE UNIQUE INDEX idxPermitName ON tblPermit (Code); INSERT INTO tblPermit "
                  "VALUES (1, 'A1', 'X1'), (2, 'A2', 'X2');");
        if (damaged) {
            // The index is declared on Name but holds the codes: its pages are all sound.
            sqlite3* raw = nullptr;
            sqlite3_open(path.toUtf8().constData(), &raw);
            QCOMPARE(
                sqlite3_exec(raw,
                             "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE UNIQUE "
                             "INDEX idxPermitName ON tblPermit (Name)' WHERE name = 'idxPermitName';",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
            sqlite3_close(raw);
            sqlite3_open(path.toUtf8().constData(), &raw);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(raw, "PRAGMA quick_check", -1, &st, nullptr);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QByteArray("ok"));
            sqlite3_finalize(st);
            sqlite3_close(raw);
        }
        const QByteArray before = contents(path);
        const qint64 limit = detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { detail::FileCheck::setForegroundLimit(limit); });
        detail::FileCheck::setForegroundLimit(inBackground ? 0 : limit);

        if (damaged && !inBackground) {
            QCOMPARE(errorOf([&] { DBEngine::CreateWorkspace().OpenDatabase(path); }), err::Corrupt);
        } else {
            Workspace other = DBEngine::CreateWorkspace();
            Database opened;
            AppError failure;
            try {
                // The check of so small a file may be over before the open has finished: the open
                // then refuses the damaged file already.
                opened = other.OpenDatabase(path);
                QCOMPARE(opened.OpenRecordset("SELECT COUNT(*) FROM tblPermit").Fields(0).toLongLong(), 2LL);
                opened.Execute("INSERT INTO tblPermit VALUES (3, 'A1', 'X3')");
            } catch (const AppError& e) {
                failure = e;
            }
            if (damaged) {
                QCOMPARE(failure.number(), err::Corrupt);
                QVERIFY2(failure.description().contains("is damaged") &&
                             failure.description().contains(byRows ? "row 1 of tblPermit does not agree with "
                                                                     "index idxPermitName"
                                                                   : "idxPermitName"),
                         qPrintable(failure.description()));
            } else {
                // A sound file takes the write once the check has passed; the key still counts.
                QCOMPARE(failure.number(), 0L);
                QCOMPARE(errorOf([&] { opened.Execute("INSERT INTO tblPermit VALUES (4, 'A4', 'X1')"); }),
                         err::DuplicateKey);
            }
            opened.Close();
        }
        if (damaged) QCOMPARE(contents(path), before);
    }

    // A background check of a file (here every file is one: the size limit is set to 0) while this
    // program holds the file in a transaction: the check must not drop the program's own locks. A second
    // program that asks for the file to itself must wait or fail, and one that commits a save meanwhile
    // must be refused; our own save then goes in whole, and the file stays sound.
    void aBackgroundCheckKeepsTheProgramsLocks_data() {
        QTest::addColumn<bool>("otherCommits");
        QTest::newRow("another program takes the file to itself") << false;
        QTest::newRow("another program commits a save") << true;
    }
    void aBackgroundCheckKeepsTheProgramsLocks() {
        QFETCH(bool, otherCommits);
        const QString path = box.path(QStringLiteral("held-%1.db3").arg(QTest::currentDataTag()));
        QFile::remove(path);
        testsupport::createBareDatabase(path, kScript);
        const qint64 limit = detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { detail::FileCheck::setForegroundLimit(limit); });
        detail::FileCheck::setForegroundLimit(0);

        Workspace ours = DBEngine::CreateWorkspace();
        Database mine = ours.OpenDatabase(path);
        mine.Execute(
            "INSERT INTO tblUnit (UnitID, Name) WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 3000) SELECT i, printf('Unit %d with a long name to fill pages', i) FROM n");
        ours.BeginTrans();
        QCOMPARE(mine.OpenRecordset("SELECT COUNT(*) FROM tblUnit").Fields(0).toInt(), 2903);
        // Another window opens the file, now of other contents: its check runs while we hold the file.
        ::utime(QFile::encodeName(path).constData(), nullptr);
        Database second = DBEngine::CreateWorkspace().OpenDatabase(path);
        QVERIFY(detail::FileCheck::of(path, true)->wait());

        if (!otherCommits) {
            QString answer = QStringLiteral("locked");
            try {
                testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Exclusive);
            } catch (const std::runtime_error& e) {
                answer = QString::fromLocal8Bit(e.what());
            }
            QCOMPARE(answer,
                     QStringLiteral("the lock-holding process could not lock: failed database is locked"));
        } else {
            testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Write,
                                                "DELETE FROM tblUnit WHERE UnitID BETWEEN 100 AND 2000");
            QVERIFY2(!other.commit(), "another program committed while this one held the file");
        }
        mine.Execute("UPDATE tblUnit SET Name = Name || ' (seen)' WHERE UnitID BETWEEN 100 AND 3000");
        mine.Execute("INSERT INTO tblUnit VALUES (9000, 'Ours')");
        ours.CommitTrans();
        second.Close();
        mine.Close();

        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        auto closeRaw = qScopeGuard([raw] { sqlite3_close(raw); });
        const auto value = [raw](const char* sql) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
            const QString v =
                sqlite3_step(st) == SQLITE_ROW
                    ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                    : QString::fromUtf8(sqlite3_errmsg(raw));
            sqlite3_finalize(st);
            return v;
        };
        QCOMPARE(value("PRAGMA integrity_check"), QStringLiteral("ok"));
        QCOMPARE(value("SELECT COUNT(*) FROM tblUnit"), QStringLiteral("2904"));
        QCOMPARE(value("SELECT COUNT(*) FROM tblUnit WHERE Name LIKE '% (seen)'"), QStringLiteral("2901"));
    }

    // Damage is damage, however busy others keep the file: each piece of the check reads one state of
    // the file under SQLite's own locks. Beside another program that saves every 20 ms, the first save
    // after the open is refused as damaged, as it is on a quiet file, and names what was found.
    void damageFoundBesideAColleaguesSavesIsDamage() {
        const QString path = box.path(QStringLiteral("changing.db3"));
        QFile::remove(path);
        // Only the last record's index entry disagrees with its table once the index is relabelled
        // below, so the check reads the whole file, the colleague saving all the while, before it finds
        // the damage.
        testsupport::createBareDatabase(
            path, "CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY); CREATE TABLE tblPermit (PermitID "
                  "INTEGER PRIMARY KEY, Name TEXT NOT NULL, Code TEXT NOT NULL); CREATE UNIQUE INDEX "
                  "idxPermitName ON tblPermit (Code); INSERT INTO tblPermit WITH RECURSIVE n(i) AS (SELECT 1 "
                  "UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT i, printf('X%06d', i), "
                  "printf('X%06d', i) FROM n; UPDATE tblPermit SET Name = 'Y' WHERE PermitID = 100000;");
        testsupport::runScriptOn(path, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE "
                                       "UNIQUE INDEX idxPermitName ON tblPermit (Name)' WHERE name = "
                                       "'idxPermitName';");
        const qint64 limit = detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { detail::FileCheck::setForegroundLimit(limit); });
        detail::FileCheck::setForegroundLimit(0);

        testsupport::OtherProcessSaver saver(path, QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"), 20);
        AppError failure;
        try {
            Database opened = DBEngine::CreateWorkspace().OpenDatabase(path);
            opened.Execute("INSERT INTO tblPermit VALUES (100001, 'A3', 'X3')");
            opened.Close();
        } catch (const AppError& e) {
            failure = e;
        }
        const testsupport::OtherProcessSaver::Saves saves = saver.stop();
        QVERIFY2(saves.saved > 0, "the colleague saved nothing while the file was checked");
        QCOMPARE(failure.number(), err::Corrupt);
        QVERIFY2(
            failure.description().contains("is damaged (row 100000 of tblPermit does not agree with index "
                                           "idxPermitName)"),
            qPrintable(failure.description()));
    }

    // Another program that compacts the file again and again gives every table new pages each time:
    // the check of the file, begun at the open, cannot finish and says so. A save then checks it again,
    // told (the program says that the save waits for the check, and how far it has got), and is
    // refused, saying what happened, when the file keeps changing; once the other program has stopped,
    // the next save checks the file again and goes in.
    void aCheckThatCouldNotFinishIsMadeAgainTold() {
        const QString path = box.path(QStringLiteral("compacted.db3"));
        QFile::remove(path);
        testsupport::createBareDatabase(
            path,
            "CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY, Note TEXT); CREATE TABLE tblPermit "
            "(PermitID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Code TEXT NOT NULL); CREATE INDEX "
            "idxPermitName ON tblPermit (Name); CREATE INDEX idxPermitCode ON tblPermit (Code, Name); "
            "INSERT INTO tblPermit WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
            "i < 60000) SELECT i, printf('Holder %06d', i), printf('X%06d', i) FROM n;");
        const qint64 limit = detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] {
            detail::FileCheck::setForegroundLimit(limit);
            DBEngine::setUpdateNotice(nullptr);
        });
        detail::FileCheck::setForegroundLimit(0);
        std::vector<DBEngine::UpdateProgress> told;
        DBEngine::setUpdateNotice([&](const DBEngine::UpdateProgress& p) { told.push_back(p); });

        std::optional<testsupport::OtherProcessCompactor> compactor(
            std::in_place, path, QStringLiteral("INSERT INTO tblSaves (Note) VALUES ('theirs')"));
        QVERIFY(compactor->waitForFirstCompaction());
        // Compactions back to back may keep the open out for longer than it waits on a busy machine:
        // it is made again, as a user would, until it is in.
        Database opened;
        for (QDeadlineTimer openBy(std::chrono::minutes(2)); !opened.isOpen();) {
            try {
                opened = DBEngine::CreateWorkspace().OpenDatabase(path);
            } catch (const AppError& e) {
                if (!err::isLock(e.number()) || openBy.hasExpired()) throw;
            }
        }
        auto close = qScopeGuard([&] { opened.Close(); });
        const auto gaveUp = [&] { return opened.connection()->checkGaveUp(); };
        QDeadlineTimer deadline(std::chrono::minutes(2));
        while (!gaveUp() && !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY2(gaveUp(), "the check finished beside the compactions");
        told.clear();
        AppError refused;
        try {
            opened.Execute("INSERT INTO tblSaves (Note) VALUES ('ours')");
        } catch (const AppError& e) {
            refused = e;
        }
        QVERIFY2(!told.empty() && told.front().work == DBEngine::UpdateProgress::Work::Check,
                 "the save waited for the check again without a word");
        QVERIFY2(refused.number() == err::ReadLock &&
                     refused.description().contains("kept changing its tables"),
                 qPrintable(QStringLiteral("%1 %2").arg(refused.number()).arg(refused.description())));
        const testsupport::OtherProcessCompactor::Counts counts = compactor->stop();
        compactor.reset();
        QVERIFY2(counts.compacted > 5, qPrintable(QString::number(counts.compacted)));

        told.clear();
        opened.Execute("INSERT INTO tblSaves (Note) VALUES ('ours')");
        QVERIFY2(!told.empty(), "the save waited for the check again without a word");
        QCOMPARE(numberOn(path, "SELECT count(*) FROM tblSaves WHERE Note = 'ours'"), 1u);
    }
    // Damage of the pages that no table's rows show, and an index with entries of no row: the check
    // finds each whole (here every table is checked by rows, as a big one is), before anything is
    // written. A write into a page that is also free, or used by another tree, would spoil both.
    void damageOfThePagesIsFound_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("said");
        QTest::newRow("a page used by two indexes") << "shared"
                                                    << "used twice";
        QTest::newRow("a page both free and in use") << "free"
                                                     << "the free list";
        QTest::newRow("rowids out of order") << "order"
                                             << "out of order";
        QTest::newRow("an index with entries of no row")
            << "entries"
            << "index idxPermitCode holds 1200 entries for the 1000 rows";
    }
    void damageOfThePagesIsFound() {
        QFETCH(QString, damage);
        QFETCH(QString, said);
        const QString path = box.path(QStringLiteral("pages-%1.db3").arg(damage));
        QFile::remove(path);
        const QString rows = QStringLiteral(
            "INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
            "SELECT i, printf('X%06d', i) FROM n;");
        testsupport::createBareDatabase(
            path,
            "CREATE TABLE tblPermit (PermitID INTEGER PRIMARY KEY, Code TEXT NOT NULL); CREATE INDEX "
            "idxPermitCode ON tblPermit (Code); CREATE TABLE tblPermitOld (PermitID INTEGER PRIMARY KEY, "
            "Code TEXT NOT NULL); CREATE INDEX idxPermitOldCode ON tblPermitOld (Code);" +
                rows.arg("tblPermit").arg(damage == "entries" ? 1000 : 3000) +
                rows.arg("tblPermitOld").arg(damage == "entries" ? 1200 : 3000));
        const auto pageOfTree = [&](const char* tree, const char* kind) {
            return numberOn(path,
                            QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = '%2' "
                                           "ORDER BY pageno LIMIT 1")
                                .arg(tree, kind));
        };
        if (damage == "shared") {
            // The last child of one index's root is a leaf of the other index.
            const quint32 root =
                numberOn(path, "SELECT rootpage FROM sqlite_master WHERE name = 'idxPermitCode'");
            QByteArray page = pageOf(path, root);
            QCOMPARE(int(page[0]), 2);
            put4(page, 8, pageOfTree("idxPermitOldCode", "leaf"));
            putPage(path, root, page);
        } else if (damage == "free") {
            testsupport::runScriptOn(path, "DELETE FROM tblPermitOld");
            const quint32 trunk = get4(pageOf(path, 1), 32);
            QByteArray page = pageOf(path, trunk);
            QVERIFY(get4(page, 4) > 0);
            put4(page, 8, pageOfTree("tblPermit", "leaf"));
            putPage(path, trunk, page);
        } else if (damage == "order") {
            const quint32 leaf = pageOfTree("tblPermit", "leaf");
            QByteArray page = pageOf(path, leaf);
            QVERIFY(get4(page, 3) >> 16 > 1);
            std::swap(page[8], page[10]);
            std::swap(page[9], page[11]);
            putPage(path, leaf, page);
        } else {
            // The index of the first table takes the tree of the second, which has 200 rows more (and
            // the second the first's): every row of the first still finds its own entry.
            const quint32 mine =
                numberOn(path, "SELECT rootpage FROM sqlite_master WHERE name = 'idxPermitCode'");
            const quint32 other =
                numberOn(path, "SELECT rootpage FROM sqlite_master WHERE name = 'idxPermitOldCode'");
            testsupport::runScriptOn(path,
                                     QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET "
                                                    "rootpage = %1 WHERE name = 'idxPermitCode'; UPDATE "
                                                    "sqlite_master SET rootpage = %2 WHERE name = "
                                                    "'idxPermitOldCode';")
                                         .arg(other)
                                         .arg(mine));
        }
        const QByteArray before = contents(path);
        const qint64 limit = detail::FileCheck::wholeTableLimit();
        auto restore = qScopeGuard([limit] { detail::FileCheck::setWholeTableLimit(limit); });
        detail::FileCheck::setWholeTableLimit(0);

        AppError failure;
        try {
            DBEngine::CreateWorkspace().OpenDatabase(path);
        } catch (const AppError& e) {
            failure = e;
        }
        QCOMPARE(failure.number(), err::Corrupt);
        QVERIFY2(failure.description().contains("is damaged") && failure.description().contains(said),
                 qPrintable(failure.description()));
        QCOMPARE(contents(path), before);
    }

    // A file cut short, or with a damaged header, is damaged in the check's own verdict, not a file it
    // could not check (whatever the open's own reading of the header finds first).
    void aCutOrHeaderDamagedFileIsDamagedToTheCheck_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cut at the end of a page") << "cut" << -1 << QByteArray();
        QTest::newRow("cut inside a page") << "cut" << -2 << QByteArray();
        QTest::newRow("cut to its first page") << "cut" << 4096 << QByteArray();
        QTest::newRow("cut inside its header") << "cut" << 60 << QByteArray();
        QTest::newRow("the header's name") << "header" << 0 << QByteArray("SQLite format 2");
        QTest::newRow("the page size") << "header" << 16 << QByteArray("\x00\x03", 2);
        QTest::newRow("the payload fractions") << "header" << 21 << QByteArray("\x20\x20\x20", 3);
        QTest::newRow("the page count") << "header" << 28 << QByteArray("\x00\x10\x00\x00", 4);
        QTest::newRow("the layout's format") << "header" << 44 << QByteArray("\x00\x00\x00\x09", 4);
        QTest::newRow("the first page's kind") << "header" << 100 << QByteArray("\x07", 1);
    }
    void aCutOrHeaderDamagedFileIsDamagedToTheCheck() {
        QFETCH(QString, damage);
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        const QString path = box.path(QStringLiteral("cut-%1.db3").arg(QTest::currentDataTag()));
        QFile::remove(path);
        testsupport::createBareDatabase(
            path,
            QString::fromUtf8(kScript) +
                "INSERT INTO tblUnit (UnitID, Name) WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT "
                "i + 1 FROM n WHERE i < 3000) SELECT i, printf('Unit %d with a long name to fill pages', "
                "i) FROM n;");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (damage == "cut") {
            const qint64 middle = f.size() / 4096 / 2 * 4096;
            QVERIFY(f.resize(at == -1 ? middle : at == -2 ? middle + 1000 : at));
        } else {
            QVERIFY(f.seek(at));
            f.write(bytes);
        }
        f.close();

        const auto check = detail::FileCheck::of(path, false);
        QVERIFY(!check->wait());
        const AppError failure = check->failure(QStringLiteral("test"));
        QVERIFY2(failure.number() == err::Corrupt && failure.description().contains("is damaged"),
                 qPrintable(QStringLiteral("%1: %2").arg(failure.number()).arg(failure.description())));
    }

    // Another program's lock met by the check is a wait, never a verdict. A check in the background
    // waits as long as it takes; the check an open waits for waits as long as a lock is waited for,
    // getting in between another program's saves that hold the file one right after another, and only
    // a lock held longer refuses the file, as locked like any lock. The other program's saves all go
    // in meanwhile.
    void aLockMetByTheCheckIsAWait_data() {
        QTest::addColumn<bool>("inBackground");
        QTest::addColumn<QString>("other");
        QTest::newRow("in the background, a lock held 1.5 s") << true << "held a while";
        QTest::newRow("at the open, beside saves one after another") << false << "saving";
        QTest::newRow("at the open, a lock held past the wait") << false << "held past the wait";
    }
    void aLockMetByTheCheckIsAWait() {
        QFETCH(bool, inBackground);
        QFETCH(QString, other);
        db.Execute("INSERT INTO tblUnit (UnitID, Name) WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i "
                   "+ 1 FROM n WHERE i < 3000) SELECT i, printf('Unit %d with a long name to fill pages', i) "
                   "FROM n");
        db.Close();
        std::unique_ptr<testsupport::OtherProcessLock> lock;
        QProcess saver;
        if (other == "saving") {
            saver.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--busy-saves"), file});
            QVERIFY(saver.waitForReadyRead(10000));
            QCOMPARE(saver.readLine().trimmed(), QByteArray("saving"));
        } else {
            lock = std::make_unique<testsupport::OtherProcessLock>(
                file, testsupport::OtherProcessLock::Kind::Exclusive);
        }
        const auto check =
            detail::FileCheck::of(file, inBackground, other == "held past the wait" ? 300 : 2000);
        if (inBackground) {
            QTest::qWait(1500);
            lock.reset();
        }
        const bool passed = check->wait();
        const AppError failure = passed ? AppError() : check->failure(QStringLiteral("test"));
        if (other == "saving") {
            saver.write("stop\n");
            QVERIFY(saver.waitForFinished(10000));
            QCOMPARE(saver.readAll().trimmed().split(' ').value(1), QByteArray("0"));
        }
        if (other == "held past the wait") {
            QCOMPARE(failure.number(), err::ReadLock);
            QVERIFY2(failure.description().contains("locked"), qPrintable(failure.description()));
        } else {
            QVERIFY2(passed,
                     qPrintable(QStringLiteral("%1: %2").arg(failure.number()).arg(failure.description())));
        }
    }

    // A sound file that another program switched to a write-ahead log is no damage. While that program
    // has it open, an open to save says the file is in use by it, and an open only to read reads it as
    // SQLite does; once that program has stopped without closing the file, its log left beside it, the
    // open brings the file back to the rollback journal with everything the log held.
    void aFileInAWriteAheadLogIsNoDamage_data() {
        QTest::addColumn<bool>("killed");
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("held by the other program, checked at open") << false << false;
        QTest::newRow("held by the other program, checked in the background") << false << true;
        QTest::newRow("left by a killed program, checked at open") << true << false;
        QTest::newRow("left by a killed program, checked in the background") << true << true;
    }
    void aFileInAWriteAheadLogIsNoDamage() {
        QFETCH(bool, killed);
        QFETCH(bool, inBackground);
        const QString path = box.path(QStringLiteral("log-%1.db3").arg(QTest::currentDataTag()));
        for (const char* end : {"", "-wal", "-shm"})
            QFile::remove(path + end);
        testsupport::createBareDatabase(
            path,
            QString::fromUtf8(kScript) +
                "INSERT INTO tblUnit (UnitID, Name) WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT "
                "i + 1 FROM n WHERE i < 3000) SELECT i, printf('Unit %d with a long name to fill pages', "
                "i) FROM n;");
        const qint64 limit = detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { detail::FileCheck::setForegroundLimit(limit); });
        detail::FileCheck::setForegroundLimit(inBackground ? 0 : limit);

        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--log-writer"), path});
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("logged"));
        const auto countOf = [](const Database& d, const char* sql) {
            return d.OpenRecordset(QString::fromUtf8(sql)).Fields(0).toLongLong();
        };
        if (killed) {
            writer.kill();
            QVERIFY(writer.waitForFinished(10000));
            QVERIFY(QFile::exists(path + "-wal"));
        } else {
            AppError failure;
            try {
                DBEngine::CreateWorkspace().OpenDatabase(path);
            } catch (const AppError& e) {
                failure = e;
            }
            QVERIFY2(failure.number() == err::FileInUse &&
                         failure.description().contains("in use by another program"),
                     qPrintable(QStringLiteral("%1: %2").arg(failure.number()).arg(failure.description())));
            Database reading = DBEngine::CreateWorkspace().OpenDatabase(path, false, true);
            QVERIFY(detail::FileCheck::of(path, true)->wait());
            QCOMPARE(countOf(reading, "SELECT COUNT(*) FROM tblLogged"), 2000LL);
            reading.Close();
            writer.write("go\n");
            QVERIFY(writer.waitForFinished(10000));
        }

        Workspace ours = DBEngine::CreateWorkspace();
        Database opened = ours.OpenDatabase(path);
        QVERIFY(detail::FileCheck::of(path, true)->wait());
        QCOMPARE(opened.OpenRecordset("PRAGMA journal_mode").Fields(0).toString(), QStringLiteral("delete"));
        QVERIFY(!QFile::exists(path + "-wal"));
        QCOMPARE(countOf(opened, "SELECT COUNT(*) FROM tblLogged"), 2000LL);
        QCOMPARE(countOf(opened, "SELECT COUNT(*) FROM tblUnit"), 2 + 2901 + 1001 - 1401LL);
        opened.Execute("INSERT INTO tblLogged VALUES (2001, 'ours')");
        QCOMPARE(opened.OpenRecordset("PRAGMA integrity_check").Fields(0).toString(), QStringLiteral("ok"));
        opened.Close();
    }

    // A required column of a big table, checked by rows, with no value in one row is found, for every
    // kind of required column: SQLite answers "IS NULL" of such a column from its declaration, without
    // reading the row.
    void aNullInARequiredColumnOfABigTableIsFound_data() {
        QTest::addColumn<QString>("column");
        QTest::newRow("a text") << "Name";
        QTest::newRow("a key of a unique index") << "Code";
        QTest::newRow("one with a default") << "Kind";
        QTest::newRow("a number") << "Seats";
    }
    void aNullInARequiredColumnOfABigTableIsFound() {
        QFETCH(QString, column);
        const QString path = box.path(QStringLiteral("null-%1.db3").arg(column));
        QFile::remove(path);
        // Some 3 MB: more than a table SQLite's own check takes whole.
        testsupport::createBareDatabase(
            path,
            "CREATE TABLE tblPermit (PermitID INTEGER PRIMARY KEY, Name TEXT, Code TEXT, Kind TEXT "
            "DEFAULT 'A', Seats INTEGER); CREATE UNIQUE INDEX idxPermitCode ON tblPermit (Code); CREATE "
            "INDEX idxPermitKind ON tblPermit (Kind); INSERT INTO tblPermit WITH RECURSIVE n(i) AS "
            "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) SELECT i, printf('Permit holder "
            "%06d of the lower river', i), printf('X%06d', i), 'A', i % 7 FROM n;");
        testsupport::runScriptOn(
            path,
            QStringLiteral("UPDATE tblPermit SET %1 = NULL WHERE PermitID = 31234; PRAGMA writable_schema "
                           "= ON; UPDATE sqlite_master SET sql = 'CREATE TABLE tblPermit (PermitID INTEGER "
                           "PRIMARY KEY, Name TEXT NOT NULL, Code TEXT NOT NULL, Kind TEXT NOT NULL "
                           "DEFAULT ''A'', Seats INTEGER NOT NULL)' WHERE name = 'tblPermit';")
                .arg(column));
        QVERIFY(numberOn(path, "SELECT sum(pgsize) FROM dbstat WHERE name = 'tblPermit'") >
                detail::FileCheck::wholeTableLimit());
        const QByteArray before = contents(path);

        AppError failure;
        try {
            DBEngine::CreateWorkspace().OpenDatabase(path);
        } catch (const AppError& e) {
            failure = e;
        }
        QCOMPARE(failure.number(), err::Corrupt);
        QVERIFY2(
            failure.description().contains(
                QStringLiteral("row 31234 of tblPermit has no value in its required column %1").arg(column)),
            qPrintable(failure.description()));
        QCOMPARE(contents(path), before);
    }

    // The background check of a big file keeps nothing back: reads that SQLite prepares as writes of
    // its layout (json_each, the pragma functions) do not wait for it; another program saving every
    // 100 ms, waiting for locks the 2 s a window waits, gets every save in while it runs; and our
    // own first save goes in once it has passed.
    void aBackgroundCheckOfABigFileHoldsNothingBack() {
        const QString path = box.path(QStringLiteral("big.db3"));
        QFile::remove(path);
        // Some 100 MB with three unique indexes of long keys: the whole file's check takes seconds.
        testsupport::createBareDatabase(
            path,
            "CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY); CREATE TABLE tblPermit (PermitID INTEGER "
            "PRIMARY KEY, Name TEXT NOT NULL COLLATE NOCASE, Code TEXT NOT NULL COLLATE NOCASE, Holder "
            "TEXT NOT NULL COLLATE NOCASE); CREATE UNIQUE INDEX idxPermitName ON tblPermit (Name); CREATE "
            "UNIQUE INDEX idxPermitCode ON tblPermit (Code); CREATE UNIQUE INDEX idxPermitHolder ON "
            "tblPermit (Holder); INSERT INTO tblPermit WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i "
            "+ 1 FROM n WHERE i < 200000) SELECT i, printf('%.60c%08d', 'n', i), printf('%.60c%08d', 'c', "
            "i), printf('%.60c%08d', 'h', i) FROM n;");
        Workspace ours = DBEngine::CreateWorkspace();
        Database mine = ours.OpenDatabase(path);
        const auto check = detail::FileCheck::of(path, true);
        QCOMPARE(check->state(), detail::FileCheck::State::Running);
        QCOMPARE(mine.OpenRecordset("SELECT COUNT(*) FROM tblPermit WHERE PermitID IN (SELECT value FROM "
                                    "json_each(?))",
                                    {QStringLiteral("[1, 2, 3]")})
                     .Fields(0)
                     .toInt(),
                 3);
        QCOMPARE(mine.OpenRecordset("SELECT COUNT(*) FROM pragma_index_list('tblPermit')").Fields(0).toInt(),
                 3);
        QCOMPARE(check->state(), detail::FileCheck::State::Running);

        const qint64 began = monotonicNs();
        testsupport::OtherProcessSaver saver(path, QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"), 100,
                                             2000);
        QVERIFY(check->wait());
        const testsupport::OtherProcessSaver::Saves saves = saver.stop();
        QVERIFY2(saves.refused == 0, qPrintable(refusalsBeside(*check, saves, began)));
        QVERIFY2(saves.saved >= 3, qPrintable(QString::number(saves.saved)));
        mine.Execute("INSERT INTO tblPermit VALUES (200001, 'Ours', 'Ours', 'Ours')");
        QCOMPARE(mine.OpenRecordset("SELECT COUNT(*) FROM tblSaves").Fields(0).toInt(), saves.saved);
        mine.Close();
    }

    // Another program's saves cost the check of a big file little work: what the check read before a
    // save is not read again, work that a save would cut is let finish, and a table is counted once for
    // all its indexes in each state of the file. Beside a program that saves all the time, the check
    // reads the file's pages little more than twice as often as alone (once walking them, once counting
    // what others changed meanwhile; a table counted again for each of its four indexes makes it five
    // times), and every save goes in.
    void anotherProgramsSavesCostTheCheckLittle() {
        const QString path = box.path(QStringLiteral("busy.db3"));
        QFile::remove(path);
        testsupport::createBareDatabase(
            path,
            "CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY); CREATE TABLE tblPermit (PermitID INTEGER "
            "PRIMARY KEY, Note TEXT NOT NULL, Gear INTEGER, Unit INTEGER, Week INTEGER, Crew INTEGER); "
            "CREATE INDEX idxPermitGear ON tblPermit (Gear); CREATE INDEX idxPermitUnit ON tblPermit "
            "(Unit); CREATE INDEX idxPermitWeek ON tblPermit (Week); CREATE INDEX idxPermitCrew ON "
            "tblPermit (Crew); INSERT INTO tblPermit WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i "
            "+ 1 FROM n WHERE i < 50000) SELECT i, printf('%.300c', 'n'), i % 3, i % 5, i % 52, i % 7 "
            "FROM n;");
        std::shared_ptr<detail::FileCheck> check;
        const auto checked = [&] {
            ::utime(QFile::encodeName(path).constData(), nullptr);
            check = detail::FileCheck::of(path, true);
            return check->wait() ? check->pagesRead() : -1;
        };
        const qint64 alone = checked();
        QVERIFY(alone > 0);

        const qint64 began = monotonicNs();
        testsupport::OtherProcessSaver saver(path, QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"), 2,
                                             2000);
        const qint64 beside = checked();
        const testsupport::OtherProcessSaver::Saves saves = saver.stop();
        QVERIFY2(saves.refused == 0, qPrintable(refusalsBeside(*check, saves, began)));
        QVERIFY2(saves.saved >= 10, qPrintable(QString::number(saves.saved)));
        QVERIFY2(beside > 0 && beside <= 3 * alone,
                 qPrintable(QStringLiteral("%1 pages read beside %2 saves, %3 alone")
                                .arg(beside)
                                .arg(saves.saved)
                                .arg(alone)));
    }

    // Whatever a user adds to the file is checked by rows, in pieces, as the program's own tables are
    // (here every table is, as a big one would be): indexes on expressions, over part of the rows, with
    // collations and directions of their own, tables without rowids, tables whose columns take every
    // name of the rowid, generated columns, full-text indexes, CHECK constraints, a NOT NULL column
    // added later, views and triggers. None of it is damage; an index that disagrees with its rows is,
    // found by the rows or by the index's own entries.
    void aUsersOwnShapesAreCheckedByRows_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("said");
        const QString relabel = QStringLiteral(
            "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = '%1' WHERE name = '%2';");
        QTest::newRow("sound") << QString() << QString();
        QTest::newRow("an index on an expression")
            << relabel.arg("CREATE INDEX idxPermitLower ON tblPermit (upper(Name), Code DESC)",
                           "idxPermitLower")
            << "row 1 of tblPermit does not agree with index idxPermitLower";
        QTest::newRow("an index over part of the rows")
            << relabel.arg("CREATE INDEX idxPermitThird ON tblPermit (Code) WHERE PermitID % 6 = 0",
                           "idxPermitThird")
            << "index idxPermitThird holds an entry for row 21 of tblPermit that the row does not have";
        QTest::newRow("a table without rowids")
            << relabel.arg("CREATE INDEX idxCrewName ON tblCrew (upper(Name))", "idxCrewName")
            << "the row keyed Boat 0, 50 of tblCrew does not agree with index idxCrewName";
        QTest::newRow("a table whose columns take every name of the rowid")
            << relabel.arg("CREATE INDEX idxOddOid ON tblOdd (rowid)", "idxOddOid")
            << "row 1 of tblOdd does not agree with index idxOddOid";
        QTest::newRow("a generated column")
            << relabel.arg("CREATE INDEX idxCatchTotal ON tblCatch (Kept)", "idxCatchTotal")
            << "row 1 of tblCatch does not agree with index idxCatchTotal";
    }
    void aUsersOwnShapesAreCheckedByRows() {
        QFETCH(QString, damage);
        QFETCH(QString, said);
        const QString path = box.path(QStringLiteral("shapes-%1.db3").arg(QTest::currentDataTag()));
        QFile::remove(path);
        testsupport::createBareDatabase(
            path,
            "CREATE TABLE tblPermit (PermitID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Code TEXT); "
            "CREATE INDEX idxPermitLower ON tblPermit (lower(Name), Code DESC); "
            "CREATE INDEX idxPermitThird ON tblPermit (Code) WHERE PermitID % 3 = 0; "
            "CREATE UNIQUE INDEX idxPermitName ON tblPermit (Name COLLATE NOCASE DESC); "
            "INSERT INTO tblPermit WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "3000) "
            "SELECT i, printf('Permit %05d', i), CASE WHEN i % 7 THEN printf('X%06d', i) END FROM n; "
            "CREATE TABLE tblCrew (Boat TEXT NOT NULL COLLATE NOCASE, Seat INTEGER NOT NULL, Name TEXT, "
            "PRIMARY KEY (Boat, Seat)) WITHOUT ROWID; CREATE INDEX idxCrewName ON tblCrew (Name); "
            "CREATE UNIQUE INDEX idxCrewSeat ON tblCrew (Seat, Name); "
            "INSERT INTO tblCrew WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "2000) "
            "SELECT printf('Boat %d', i % 50), i, printf('Crew %d', i) FROM n; "
            "CREATE TABLE tblOdd (ID INTEGER PRIMARY KEY, rowid TEXT, _rowid_ TEXT, oid TEXT NOT NULL); "
            "CREATE INDEX idxOddOid ON tblOdd (oid); "
            "INSERT INTO tblOdd WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "2000) "
            "SELECT i, 'r' || i, 'u' || i, 'o' || i FROM n; "
            "CREATE TABLE tblCatch (CatchID INTEGER PRIMARY KEY, Kept INTEGER, Released INTEGER, "
            "Total INTEGER AS (Kept + Released), Twice INTEGER AS (Kept * 2) STORED); "
            "CREATE INDEX idxCatchTotal ON tblCatch (Total); CREATE INDEX idxCatchTwice ON tblCatch (Twice); "
            "INSERT INTO tblCatch (CatchID, Kept, Released) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
            "SELECT "
            "i + 1 FROM n WHERE i < 2000) SELECT i, i % 9, i % 4 + 1 FROM n; "
            "CREATE VIRTUAL TABLE tblNotes USING fts5(Body); "
            "INSERT INTO tblNotes WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "2000) "
            "SELECT printf('fished the back eddy %d times', i) FROM n; "
            "CREATE TABLE tblGear (GearID INTEGER PRIMARY KEY, Name TEXT CHECK (length(Name) > 0)); "
            "INSERT INTO tblGear WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "500) "
            "SELECT i, 'Gear ' || i FROM n; ALTER TABLE tblGear ADD COLUMN Kind TEXT NOT NULL DEFAULT 'net'; "
            "CREATE INDEX idxGearKind ON tblGear (Kind); CREATE VIEW vwGear AS SELECT Name FROM tblGear; "
            "CREATE TRIGGER trGear AFTER INSERT ON tblGear BEGIN UPDATE tblCatch SET Kept = Kept; END;");
        if (!damage.isEmpty()) testsupport::runScriptOn(path, damage);
        const qint64 limit = detail::FileCheck::wholeTableLimit();
        auto restore = qScopeGuard([limit] { detail::FileCheck::setWholeTableLimit(limit); });
        detail::FileCheck::setWholeTableLimit(0);

        const auto check = detail::FileCheck::of(path, false);
        const bool passed = check->wait();
        const AppError failure = passed ? AppError() : check->failure(QStringLiteral("test"));
        if (said.isEmpty()) {
            QVERIFY2(passed, qPrintable(failure.description()));
        } else {
            QCOMPARE(failure.number(), err::Corrupt);
            QVERIFY2(failure.description().contains(said), qPrintable(failure.description()));
        }
    }

    // The shapes a user may give a table and its indexes, each read in pieces (here every table is
    // checked by rows, as a big one is, and each index by its counts, or entry by entry as when other
    // programs' saves keep cutting the counts), sound and with one entry of an index missing, one too
    // many or one moved to another key, written straight into the index's pages. A sound file opens
    // and takes its first save, and no table of it had to be read whole; a damaged one is refused
    // before anything is written, as damaged.
    void aUsersOwnShapesAreReadInPiecesAtTheOpen_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("byEntries");
        const QString rows = QStringLiteral(
            " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) ");
        const QString wholeKey =
            "CREATE TABLE my_w (k1 INT, k2 TEXT, v INT, PRIMARY KEY (k1, k2)) WITHOUT ROWID; "
            "CREATE INDEX my_w_part ON my_w (k2, k1) WHERE v > 3; CREATE INDEX my_w_all ON my_w (v, k1, k2); "
            "INSERT INTO my_w" +
            rows + "SELECT i / 10, printf('k%d', i % 10), i % 7 FROM n;";
        const QString descKey = "CREATE TABLE my_d (k INTEGER PRIMARY KEY DESC, v TEXT) WITHOUT ROWID; "
                                "CREATE TABLE my_p (a TEXT, b INTEGER, c TEXT, PRIMARY KEY (a, b DESC)) "
                                "WITHOUT ROWID; CREATE INDEX my_p_c ON my_p (c DESC); INSERT INTO my_d" +
                                rows + "SELECT i * 2, 'v' || (i % 99) FROM n; INSERT INTO my_p" + rows +
                                "SELECT 'a' || (i % 10), i, CASE WHEN i % 3 THEN 'c' || (i % 77) END FROM n;";
        const QString descNotNull =
            "CREATE TABLE my_s (id INTEGER PRIMARY KEY, d TEXT NOT NULL, c INTEGER); "
            "CREATE INDEX my_recent ON my_s (d DESC) WHERE c > 0; CREATE INDEX my_day ON my_s (d DESC); "
            "INSERT INTO my_s" +
            rows + "SELECT i, datetime('2010-01-01', '+' || (i * 7) || ' minutes'), i % 5 FROM n;";
        const QString expression =
            "CREATE TABLE my_e (id INTEGER PRIMARY KEY, Notes TEXT, v); "
            "CREATE INDEX my_e_notes ON my_e (substr(Notes, 1, 10)) WHERE Notes <> ''; "
            "CREATE INDEX my_e_v ON my_e (nullif(v, '') DESC, lower(Notes)); "
            "CREATE INDEX my_e_text ON my_e (CAST(v AS TEXT) COLLATE NOCASE); INSERT INTO my_e" +
            rows +
            "SELECT i, CASE WHEN i % 10 = 0 THEN 'Fished the back eddy ' || i ELSE '' END, CASE i % 5 WHEN 0 "
            "THEN i WHEN 1 THEN i + 0.5 WHEN 2 THEN 'T' || i WHEN 3 THEN NULL ELSE '' END FROM n;";
        const QString collation =
            "CREATE TABLE my_c (id INTEGER PRIMARY KEY, n TEXT COLLATE NOCASE, m TEXT, x INTEGER AS (id % "
            "13), "
            "y INTEGER AS (id * 2) STORED); CREATE INDEX my_c_n ON my_c (n, m COLLATE RTRIM DESC); "
            "CREATE UNIQUE INDEX my_c_u ON my_c (m COLLATE NOCASE DESC); CREATE INDEX my_c_x ON my_c (x, y); "
            "INSERT INTO my_c (id, n, m)" +
            rows + "SELECT i, printf('Unit%d', i % 300), printf('Holder %05d', i) FROM n;";
        for (const bool byEntries : {false, true}) {
            const char* way = byEntries ? ", entry by entry" : ", counted";
            QTest::addRow("an index holding the whole key of a table without rowids%s", way)
                << wholeKey << "my_w_all"
                << "" << byEntries;
            QTest::addRow("DESC keys of tables without rowids%s", way) << descKey << "my_p_c"
                                                                       << "" << byEntries;
            QTest::addRow("DESC indexes on a NOT NULL column%s", way) << descNotNull << "my_recent"
                                                                      << "" << byEntries;
            QTest::addRow("expressions%s", way) << expression << "my_e_notes"
                                                << "" << byEntries;
            QTest::addRow("collations and generated columns%s", way) << collation << "my_c_u"
                                                                     << "" << byEntries;
        }
        QTest::newRow("an index holding the whole key, entry missing") << wholeKey << "my_w_part"
                                                                       << "missing" << false;
        QTest::newRow("an index holding the whole key, entry too many") << wholeKey << "my_w_all"
                                                                        << "extra" << true;
        QTest::newRow("DESC key of a table without rowids, entry moved") << descKey << "my_p_c"
                                                                         << "moved" << true;
        QTest::newRow("partial DESC index on a NOT NULL column, entry too many") << descNotNull << "my_recent"
                                                                                 << "extra" << false;
        QTest::newRow("DESC index on a NOT NULL column, entry moved") << descNotNull << "my_day"
                                                                      << "moved" << true;
        QTest::newRow("partial expression index, entry too many") << expression << "my_e_notes"
                                                                  << "extra" << false;
        QTest::newRow("expressions with NULLs, entry missing") << expression << "my_e_v"
                                                               << "missing" << true;
        QTest::newRow("an expression of text affinity, entry moved") << expression << "my_e_text"
                                                                     << "moved" << true;
        QTest::newRow("a unique index under its own collation, entry too many") << collation << "my_c_u"
                                                                                << "extra" << true;
        QTest::newRow("an index of generated columns, entry missing") << collation << "my_c_x"
                                                                      << "missing" << false;
    }
    void aUsersOwnShapesAreReadInPiecesAtTheOpen() {
        QFETCH(QString, script);
        QFETCH(QString, index);
        QFETCH(QString, damage);
        QFETCH(bool, byEntries);
        const QString path = box.path(QStringLiteral("pieces-%1.db3").arg(QTest::currentDataTag()));
        QFile::remove(path);
        testsupport::createBareDatabase(path,
                                        "CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY); " + script);
        if (!damage.isEmpty()) {
            damageIndex(path, index, damage);
            if (QTest::currentTestFailed()) return;
        }
        const QByteArray before = contents(path);
        const qint64 wholeLimit = detail::FileCheck::wholeTableLimit();
        auto restore = qScopeGuard([wholeLimit] {
            detail::FileCheck::setWholeTableLimit(wholeLimit);
            detail::FileCheck::setIndexesByEntries(false);
        });
        detail::FileCheck::setWholeTableLimit(0);
        detail::FileCheck::setIndexesByEntries(byEntries);

        AppError failure;
        QStringList whole;
        try {
            Database opened = DBEngine::CreateWorkspace().OpenDatabase(path);
            whole = detail::FileCheck::of(path, true)->checkedWhole();
            opened.Execute("INSERT INTO tblSaves DEFAULT VALUES");
            opened.Close();
        } catch (const AppError& e) {
            failure = e;
        }
        if (damage.isEmpty()) {
            QVERIFY2(failure.number() == 0, qPrintable(failure.description()));
            QVERIFY2(whole.isEmpty(), qPrintable(whole.join(QStringLiteral("; "))));
            QCOMPARE(numberOn(path, "SELECT count(*) FROM tblSaves"), 1u);
        } else {
            QVERIFY2(failure.number() == err::Corrupt && failure.description().contains("is damaged"),
                     qPrintable(QStringLiteral("%1 %2").arg(failure.number()).arg(failure.description())));
            QCOMPARE(contents(path), before);
        }
    }

    // A user's partial index over an expression on a big table, beside another program that saves
    // every 2 ms: the check reads it in pieces too, so that nothing of the file is left out however
    // busy the other program keeps it. Sound, the file takes its first save once the whole file has
    // been checked; with one entry of the index too many, the first save is refused as damaged.
    void aUsersExpressionIndexIsCheckedBesideAColleague_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("an entry too many") << true;
    }
    void aUsersExpressionIndexIsCheckedBesideAColleague() {
        QFETCH(bool, damaged);
        const QString path = box.path(QStringLiteral("episodes-%1.db3").arg(damaged));
        QFile::remove(path);
        // Some 12 MB: more than SQLite's own check of a table takes in one piece.
        testsupport::createBareDatabase(
            path,
            "CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY); "
            "CREATE TABLE tblEpisode (EpisodeID INTEGER PRIMARY KEY, Sheet TEXT NOT NULL, Notes TEXT); "
            "CREATE INDEX idxEpisodeNotes ON tblEpisode (substr(Notes, 1, 10)) WHERE Notes <> ''; "
            "CREATE INDEX idxEpisodeSheet ON tblEpisode (lower(Sheet) DESC); "
            "INSERT INTO tblEpisode WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "150000) SELECT i, printf('CI-%08d', i), CASE WHEN i % 10 = 0 THEN printf('Fished the back eddy "
            "%d', i) ELSE '' END FROM n;");
        if (damaged) {
            damageIndex(path, QStringLiteral("idxEpisodeNotes"), QStringLiteral("extra"));
            if (QTest::currentTestFailed()) return;
        }
        const qint64 limit = detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { detail::FileCheck::setForegroundLimit(limit); });
        detail::FileCheck::setForegroundLimit(0);

        testsupport::OtherProcessSaver saver(path, QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"), 2);
        AppError failure;
        std::shared_ptr<detail::FileCheck> check;
        try {
            Database opened = DBEngine::CreateWorkspace().OpenDatabase(path);
            check = detail::FileCheck::of(path, true);
            opened.Execute("INSERT INTO tblSaves VALUES (-1)");
            opened.Close();
        } catch (const AppError& e) {
            failure = e;
        }
        saver.stop();
        QVERIFY(check);
        const QString whole = check->checkedWhole().join(QStringLiteral("; "));
        QVERIFY2(whole.isEmpty(), qPrintable(whole));
        QVERIFY2(check->leftOut().isEmpty(), qPrintable(check->leftOut().join(QStringLiteral(", "))));
        if (!damaged) {
            QVERIFY2(failure.number() == 0, qPrintable(failure.description()));
        } else {
            QVERIFY2(failure.number() == err::Corrupt &&
                         failure.description().contains("index idxEpisodeNotes holds an entry for row"),
                     qPrintable(QStringLiteral("%1 %2").arg(failure.number()).arg(failure.description())));
            QCOMPARE(numberOn(path, "SELECT count(*) FROM tblSaves WHERE SaveID = -1"), 0u);
        }
    }

    // A table whose rows the check cannot read in pieces (its columns take every name of the rowid) is
    // checked whole by SQLite's own check while nobody waits for the file. Beside another program that
    // leaves no pause long enough for that, the check passes without it, so that the program's saves
    // do not wait for such a pause, and checks it later, while the file stays open: the damage there is
    // found once the other program lets it, and the saves after are refused.
    void aTableOnlyCheckedWholeIsCheckedWhileTheFileStaysOpen() {
        const QString path = box.path(QStringLiteral("whole.db3"));
        QFile::remove(path);
        testsupport::createBareDatabase(
            path,
            "CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY); "
            "CREATE TABLE tblOdd (rowid TEXT, _rowid_ TEXT, oid TEXT, Code TEXT NOT NULL); "
            "CREATE INDEX idxOddCode ON tblOdd (Code); "
            "INSERT INTO tblOdd WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "300000) SELECT 'r' || i, 'u' || i, 'o' || i, printf('%.30c%08d', 'c', i) FROM n;");
        damageIndex(path, QStringLiteral("idxOddCode"), QStringLiteral("moved"));
        if (QTest::currentTestFailed()) return;
        const qint64 limit = detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { detail::FileCheck::setForegroundLimit(limit); });
        detail::FileCheck::setForegroundLimit(0);

        Database opened = DBEngine::CreateWorkspace().OpenDatabase(path);
        auto close = qScopeGuard([&] { opened.Close(); });
        const auto check = detail::FileCheck::of(path, true);
        long first = 0;
        {
            testsupport::OtherProcessSaver saver(path, QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"),
                                                 1);
            first = errorOf([&] { opened.Execute("INSERT INTO tblSaves VALUES (-1)"); });
            saver.stop();
        }
        // Damage found before the first save if the other program happened to leave a pause long
        // enough; else once it has stopped. (The save may also get in before the check has come to
        // the table, or while the later check reads it: the program's saves take turns with it.)
        QVERIFY2(first == 0 || first == err::Corrupt, qPrintable(QString::number(first)));
        const QStringList left = check->leftOut();
        QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("tblOdd")},
                 qPrintable(left.join(QStringLiteral(", "))));
        // A check that passed named the table it left to be read whole later.
        if (!left.isEmpty())
            QVERIFY(check->checkedWhole().join(QString()).startsWith(QLatin1String("tblOdd")));
        QDeadlineTimer deadline(std::chrono::minutes(2));
        while (check->state() == detail::FileCheck::State::Passed && !deadline.hasExpired())
            QTest::qWait(50);
        QCOMPARE(check->failureNumber(), err::Corrupt);
        QVERIFY(check->leftOut().isEmpty());
        const AppError refused = [&] {
            try {
                opened.Execute("INSERT INTO tblSaves VALUES (-2)");
            } catch (const AppError& e) {
                return e;
            }
            return AppError();
        }();
        QCOMPARE(refused.number(), err::Corrupt);
        QVERIFY2(refused.description().contains("idxOddCode"), qPrintable(refused.description()));
    }

    // A program that ends while the check of a big file it opened still reads in the background: its
    // end stops the check and waits for it before anything the check uses goes, and the program ends
    // as it should. (Run with freed memory filled, so that a read of it is a crash rather than luck.)
    void theProgramsEndStopsTheCheckStillReading() {
        const QString path = box.path(QStringLiteral("ends-while-checked.db3"));
        QFile::remove(path);
        // Some 80 MB: more than is checked before the open returns.
        testsupport::createBareDatabase(
            path,
            "CREATE TABLE tblSheet (SheetID INTEGER PRIMARY KEY, Scan BLOB NOT NULL); "
            "INSERT INTO tblSheet (Scan) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 20000) SELECT randomblob(4000) FROM n;");
        QVERIFY(QFileInfo(path).size() > detail::FileCheck::foregroundLimit());
        // Out of the system's cache, as after a while: the check reads it for a while after the open.
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            ::posix_fadvise(f.handle(), 0, 0, POSIX_FADV_DONTNEED);
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
        env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-and-end"), path});
        const bool ended = child.waitForFinished(60000);
        if (!ended) {
            child.kill();
            child.waitForFinished(60000);
        }
        const QString told =
            QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
        QVERIFY2(ended, qPrintable(QStringLiteral("the program did not end: ") + told));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("exit status %1, code %2: %3")
                                .arg(int(child.exitStatus()))
                                .arg(child.exitCode())
                                .arg(told)));
        QVERIFY2(told.startsWith(QLatin1String("reading")), qPrintable(told));
    }

    // A table only SQLite's own check can read, left to be checked later while a colleague held the
    // write lock through the open's check, is checked while the program goes on saving: its own saves
    // wait for that check (none is refused for it), never end it, and once it has found the damage every
    // save is refused as damaged.
    void theProgramsOwnSavesLetTheLaterCheckThrough() {
        const QString path = box.path(QStringLiteral("saves-beside-later.db3"));
        makeWholeOnlyFile(path, 600000, true);
        if (QTest::currentTestFailed()) return;
        testsupport::CheckAsOnABigFile big;
        Database opened;
        std::shared_ptr<detail::FileCheck> check;
        {
            testsupport::OtherProcessLock colleague(path, testsupport::OtherProcessLock::Kind::Write,
                                                    "INSERT INTO tblSaves (N) VALUES (0)");
            opened = DBEngine::CreateWorkspace().OpenDatabase(path);
            check = detail::FileCheck::of(path, true);
            QVERIFY(check->wait());
            QCOMPARE(check->leftOut(), QStringList{QStringLiteral("tblOdd")});
            QVERIFY(colleague.commit());
        }
        auto close = qScopeGuard([&] { opened.Close(); });
        int saves = 0;
        long refused = 0;
        QDeadlineTimer deadline(std::chrono::minutes(1));
        while (check->state() == detail::FileCheck::State::Passed && !deadline.hasExpired()) {
            refused = errorOf([&] { opened.Execute("INSERT INTO tblSaves (N) VALUES (1)"); });
            if (refused != 0) break;
            ++saves;
            QTest::qWait(5);
        }
        QVERIFY2(check->failureNumber() == err::Corrupt,
                 qPrintable(QStringLiteral("%1 saves; the check: %2")
                                .arg(saves)
                                .arg(check->leftOut().join(QStringLiteral(", ")))));
        QVERIFY2(refused == 0 || refused == err::Corrupt, qPrintable(QString::number(refused)));
        QCOMPARE(errorOf([&] { opened.Execute("INSERT INTO tblSaves (N) VALUES (2)"); }), err::Corrupt);
    }

    // Once the later check has found damage, a statement prepared before (while the check had passed)
    // is asked again when it runs: it is refused as the damage, and nothing of it reaches the file.
    void damageFoundLaterStopsAStatementPreparedBefore() {
        const QString path = box.path(QStringLiteral("prepared-before.db3"));
        makeWholeOnlyFile(path, 600000, true);
        if (QTest::currentTestFailed()) return;
        testsupport::CheckAsOnABigFile big;
        Database opened;
        std::shared_ptr<detail::FileCheck> check;
        std::optional<PreparedStatement> update;
        {
            testsupport::OtherProcessLock colleague(path, testsupport::OtherProcessLock::Kind::Write,
                                                    "INSERT INTO tblSaves (N) VALUES (0)");
            opened = DBEngine::CreateWorkspace().OpenDatabase(path);
            check = detail::FileCheck::of(path, true);
            QVERIFY2(check->wait(), qPrintable(check->failure(QStringLiteral("test")).description()));
            QCOMPARE(check->leftOut(), QStringList{QStringLiteral("tblOdd")});
            update.emplace(opened, QStringLiteral("UPDATE tblSaves SET N = N + 1 WHERE SaveID = 1"));
            QVERIFY(colleague.commit());
        }
        auto close = qScopeGuard([&] {
            update.reset();
            opened.Close();
        });
        QDeadlineTimer deadline(std::chrono::minutes(1));
        while (check->state() == detail::FileCheck::State::Passed && !deadline.hasExpired())
            QTest::qWait(20);
        QCOMPARE(check->failureNumber(), err::Corrupt);
        for (int run = 0; run < 2; ++run)
            QCOMPARE(errorOf([&] { update->execute(); }), err::Corrupt);
        QCOMPARE(numberOn(path, "SELECT N FROM tblSaves WHERE SaveID = 1"), 5u);
    }

    // A user's table under a collation this program does not know cannot be checked by SQLite's own
    // check: the file opens all the same, checked otherwise, and the check names the table and why,
    // whether the file is checked before the open returns or in the background, by rows.
    void aTableUnderAnUnknownCollationIsNamedNotRefused_data() {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("checked at the open") << false;
        QTest::newRow("checked in the background") << true;
    }
    void aTableUnderAnUnknownCollationIsNamedNotRefused() {
        QFETCH(bool, inBackground);
        const QString path = box.path(QStringLiteral("collation-%1.db3").arg(inBackground));
        QFile::remove(path);
        testsupport::createBareDatabase(path, kScript);
        testsupport::addTableUnderOwnCollation(path);
        std::optional<testsupport::CheckAsOnABigFile> big;
        if (inBackground) big.emplace();
        Database opened = DBEngine::CreateWorkspace().OpenDatabase(path);
        auto close = qScopeGuard([&] { opened.Close(); });
        const auto check = detail::FileCheck::of(path, true);
        QVERIFY2(check->wait(), qPrintable(check->failure(QStringLiteral("test")).description()));
        const QStringList expected{QStringLiteral("my_list (no such collation sequence: usercoll)")};
        QCOMPARE(check->cannotCheck(), expected);
        QCOMPARE(opened.tablesNotCheckable(), expected);
        opened.Execute("INSERT INTO tblUnit VALUES (70, 'After the check')");
    }

    // A big table with a user's own indexes (on an expression, over part of the rows), and a big table
    // without rowids, keep no colleague waiting while the file is checked in the background: each is
    // checked in pieces that step aside, nothing is left out of the check, and every one of the saves
    // of another program that waits for locks the 2 s a window waits goes in. (A piece's read lock is
    // held for as long as the machine keeps its thread from running, however short the piece's work:
    // on a busy machine that is far longer than the piece, so a shorter wait would measure the machine.)
    void aUsersOwnIndexesKeepNoColleagueWaiting() {
        const QString path = box.path(QStringLiteral("users-indexes.db3"));
        QFile::remove(path);
        // Some 45 MB: SQLite's own check of the table with the user's indexes takes half a second or more.
        testsupport::createBareDatabase(
            path,
            "CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY); "
            "CREATE TABLE tblEpisode (EpisodeID INTEGER PRIMARY KEY, Sheet TEXT NOT NULL, Gear INTEGER, "
            "Notes TEXT); CREATE INDEX idxEpisodeSheet ON tblEpisode (lower(Sheet)); "
            "CREATE INDEX idxEpisodeGear ON tblEpisode (Gear, Sheet) WHERE Gear > 1; "
            "CREATE INDEX idxEpisodeYear ON tblEpisode (substr(Sheet, 4, 4), Gear * 2); "
            "CREATE INDEX idxEpisodeNotes ON tblEpisode (length(Notes), upper(Sheet)); "
            "INSERT INTO tblEpisode WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "250000) SELECT i, printf('CI-%08d', i), i % 4, printf('%.20c', 'n') FROM n; "
            "CREATE TABLE tblCrew (Boat TEXT NOT NULL, Seat INTEGER NOT NULL, Name TEXT NOT NULL, "
            "PRIMARY KEY (Boat, Seat)) WITHOUT ROWID; CREATE INDEX idxCrewName ON tblCrew (Name); "
            "INSERT INTO tblCrew WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "100000) SELECT printf('Boat %d', i % 500), i, printf('%.40c crew %d', 'c', i) FROM n;");
        const qint64 began = monotonicNs();
        testsupport::OtherProcessSaver saver(path, QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"), 20,
                                             2000);
        // The check begins once the colleague is at work: its first save has gone in.
        {
            testsupport::CommitWatch watch(path);
            QDeadlineTimer deadline(std::chrono::minutes(2));
            for (watch.look(); watch.versions() < 2 && !deadline.hasExpired(); watch.look())
                QTest::qWait(5);
            QVERIFY2(watch.versions() >= 2, "the colleague saved nothing");
        }
        const auto check = detail::FileCheck::of(path, true);
        const bool passed = check->wait();
        const testsupport::OtherProcessSaver::Saves saves = saver.stop();
        QVERIFY2(passed, qPrintable(check->failure(QStringLiteral("test")).description()));
        QVERIFY2(check->leftOut().isEmpty() && check->checkedWhole().isEmpty(),
                 qPrintable(check->leftOut().join(QStringLiteral(", ")) +
                            check->checkedWhole().join(QStringLiteral("; "))));
        QVERIFY2(saves.refused == 0, qPrintable(refusalsBeside(*check, saves, began)));
        QVERIFY2(saves.saved >= 10, qPrintable(QString::number(saves.saved)));
    }

    // Files of the program's own or an older layout open; one made by a newer version does not.
    void openRefusesAFileOfANewerVersion() {
        QCOMPARE(DBEngine::surveySchemaVersion(), SurveySchema::schemaVersion());
        db.Close();
        auto setVersion = [this](int version) {
            sqlite3* raw = nullptr;
            sqlite3_open(file.toUtf8().constData(), &raw);
            sqlite3_exec(raw, QStringLiteral("PRAGMA user_version = %1").arg(version).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
            sqlite3_close(raw);
        };
        setVersion(DBEngine::surveySchemaVersion() + 1);
        QCOMPARE(errorOf([&] { DBEngine::CreateWorkspace().OpenDatabase(file); }), err::NewerVersion);
        for (int version : {0, DBEngine::surveySchemaVersion()}) {
            setVersion(version);
            QCOMPARE(errorOf([&] { DBEngine::CreateWorkspace().OpenDatabase(file); }), 0L);
        }
    }

    // A file the program could not save into is refused at open, not at the first save.
    void openRefusesAReadOnlyFile() {
        db.Close();
        testsupport::ReadOnlyFile readOnly(file);
        if (!readOnly.ok()) QSKIP("this file system cannot make a file read-only for this user");
        QCOMPARE(errorOf([&] { DBEngine::CreateWorkspace().OpenDatabase(file); }), err::ReadOnly);
        QCOMPARE(errorOf([&] { DBEngine::CreateWorkspace().OpenDatabase(file, false, true); }), 0L);
    }

    void openSwitchesForeignKeysOnAndKeepsRollbackJournal() {
        QCOMPARE(count("PRAGMA foreign_keys"), 1L);
        QCOMPARE(db.OpenRecordset("PRAGMA journal_mode").Fields(0).toString(), QStringLiteral("delete"));
    }

    void statementErrorsCarryEngineNumbers_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<long>("number");
        QTest::newRow("duplicate primary key")
            << "INSERT INTO tblUnit VALUES (1, 'Third')" << err::DuplicateKey;
        QTest::newRow("duplicate name in other case")
            << "INSERT INTO tblUnit VALUES (3, 'LOWER RIVER')" << err::DuplicateKey;
        QTest::newRow("composite key")
            << "INSERT INTO tblCount VALUES (1, '2009-03-05 14:30:00', 'Net', 1, NULL)" << err::DuplicateKey;
        QTest::newRow("missing parent")
            << "INSERT INTO tblCount VALUES (9, '2009-03-05 14:30:00', 'Net', 1, NULL)"
            << err::RelatedRecordRequired;
        QTest::newRow("null in required field")
            << "INSERT INTO tblUnit VALUES (3, NULL)" << err::FieldRequired;
        QTest::newRow("check") << "UPDATE tblCount SET N = -1" << err::ValidationRule;
        QTest::newRow("no such table") << "DELETE FROM tblNothing" << err::NoSuchTable;
        QTest::newRow("unknown column") << "UPDATE tblUnit SET Nope = 1" << err::TooFewParameters;
        QTest::newRow("syntax") << "INSERT INTO tblUnit VALUE (3, 'x')" << err::SqlError;
        QTest::newRow("second statement")
            << "UPDATE tblUnit SET Name = 'x' WHERE UnitID = 1; DELETE FROM tblUnit" << err::SqlError;
    }
    void statementErrorsCarryEngineNumbers() {
        QFETCH(QString, sql);
        QFETCH(long, number);
        try {
            db.Execute(sql);
            QFAIL("no error raised");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), number);
            QVERIFY(!e.description().isEmpty());
            QCOMPARE(e.source(), QStringLiteral("Database.Execute"));
        }
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 2L);
        QCOMPARE(db.OpenRecordset("SELECT Name FROM tblUnit WHERE UnitID = 1").Fields(0).toString(),
                 QStringLiteral("Lower River"));
    }

    void failingStatementChangesNothing() {
        // The second row of the insert breaks the key: the first must not stay behind.
        QCOMPARE(errorOf([&] {
                     db.Execute("INSERT INTO tblUnit (UnitID, Name) SELECT UnitID + 10, 'New' FROM tblUnit "
                                "ORDER BY UnitID");
                 }),
                 err::DuplicateKey);
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 2L);
        // The same inside a transaction: the statement fails alone, earlier work stays pending.
        ws.BeginTrans();
        db.Execute("INSERT INTO tblUnit VALUES (?, ?)", {3, QStringLiteral("Delta")});
        QCOMPARE(errorOf([&] { db.Execute("UPDATE tblCount SET N = N - 3"); }), err::ValidationRule);
        ws.CommitTrans();
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 3L);
        QCOMPARE(count("SELECT SUM(N) FROM tblCount"), 6L);
    }

    void valuesAreBoundNotPasted() {
        const QString name = QStringLiteral("O'Brien's \"pool\" | 1; DROP TABLE tblUnit");
        db.Execute("INSERT INTO tblUnit VALUES (?, ?)", {7, name});
        QCOMPARE(db.RecordsAffected(), 1L);
        QCOMPARE(db.OpenRecordset("SELECT Name FROM tblUnit WHERE UnitID = ?", {7}).Fields("name").toString(),
                 name);
        QCOMPARE(errorOf([&] { db.Execute("DELETE FROM tblUnit WHERE UnitID = ?", {}); }),
                 err::TooFewParameters);
    }

    void recordsetKeepsNullApartFromEmpty() {
        Recordset rs = db.OpenRecordset("SELECT UnitID, Seen, Note, N FROM tblCount ORDER BY Seen");
        QCOMPARE(rs.RecordCount(), 2L);
        QVERIFY(!rs.isEOF());
        QVERIFY(isNull(rs.Fields("Note")));
        QCOMPARE(rs.Fields(1).toDateTime(), QDateTime(QDate(2009, 3, 5), QTime(14, 30)));
        rs.MoveNext();
        QVERIFY(!isNull(rs.Fields("NOTE")));
        QCOMPARE(rs.Fields("Note").toString(), QString());
        rs.MoveNext();
        QVERIFY(rs.isEOF());
        QCOMPARE(errorOf([&] { rs.Fields(0); }), err::NoCurrentRecord);
        QCOMPARE(errorOf([&] { rs.MoveNext(); }), err::NoCurrentRecord);
        rs.MoveLast();
        QCOMPARE(rs.Fields("N").toInt(), 2);
        rs.MoveFirst();
        QCOMPARE(rs.Fields("N").toInt(), 4);
        QCOMPARE(errorOf([&] { rs.Fields("Missing"); }), err::ItemNotFound);

        Recordset none = db.OpenRecordset("SELECT * FROM tblUnit WHERE UnitID < 0");
        QVERIFY(none.isEOF());
        QCOMPARE(none.RecordCount(), 0L);
        QCOMPARE(errorOf([&] { none.MoveFirst(); }), err::NoCurrentRecord);
    }

    void transactionsCommitAndRollBack() {
        QCOMPARE(errorOf([&] { ws.CommitTrans(); }), err::NoTransaction);
        QCOMPARE(errorOf([&] { ws.Rollback(); }), err::NoTransaction);

        ws.BeginTrans();
        db.Execute("INSERT INTO tblUnit VALUES (3, 'Gone')");
        ws.Rollback();
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 2L);

        // Nested: the inner level rolls back alone.
        ws.BeginTrans();
        db.Execute("INSERT INTO tblUnit VALUES (3, 'Kept')");
        ws.BeginTrans();
        db.Execute("INSERT INTO tblUnit VALUES (4, 'Dropped')");
        ws.Rollback();
        QCOMPARE(ws.transactionLevel(), 1);
        ws.CommitTrans();
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 3L);
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit WHERE UnitID = 4"), 0L);

        // A database opened twice in one workspace shares its connection and its transaction.
        Database again = ws.OpenDatabase(file);
        ws.BeginTrans();
        again.Execute("DELETE FROM tblUnit WHERE UnitID = 3");
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 2L);
        ws.Rollback();
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 3L);
    }

    void locksOfAnotherUserAreReported() {
        Workspace other = DBEngine::CreateWorkspace();
        other.setLockTimeout(100);
        Database theirs = other.OpenDatabase(file);
        other.BeginTrans();
        theirs.Execute("INSERT INTO tblUnit VALUES (20, 'Theirs')");

        // Writing waits briefly, then reports the lock; reading still works.
        QCOMPARE(errorOf([&] { db.Execute("INSERT INTO tblUnit VALUES (21, 'Mine')"); }), err::WriteLock);
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 2L);
        other.CommitTrans();
        db.Execute("INSERT INTO tblUnit VALUES (21, 'Mine')");

        // A reader holding its transaction open makes our commit meet a lock; the transaction
        // stays pending, so it can be committed once the reader is done.
        other.BeginTrans();
        theirs.OpenRecordset("SELECT COUNT(*) FROM tblUnit");
        ws.BeginTrans();
        db.Execute("INSERT INTO tblUnit VALUES (22, 'Later')");
        QCOMPARE(errorOf([&] { ws.CommitTrans(); }), err::ReservedLock);
        QCOMPARE(ws.transactionLevel(), 1);
        other.CommitTrans();
        ws.CommitTrans();
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 5L);
    }

    void lockHeldByAnotherProcess() {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), file});
        QVERIFY(child.waitForReadyRead(5000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("locked"));

        ws.BeginTrans();
        const long number = errorOf([&] { db.Execute("INSERT INTO tblUnit VALUES (30, 'Mine')"); });
        QVERIFY(err::isLock(number));
        ws.Rollback();

        child.write("go\n");
        QVERIFY(child.waitForFinished(5000));
        db.Execute("INSERT INTO tblUnit VALUES (30, 'Mine')");
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 4L); // theirs and mine
    }

    void streamedRowsHoldNoLockAfterwards() {
        auto otherProcessWrites = [this] {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-once"), file});
            child.waitForFinished(5000);
            return child.readAll().trimmed().toInt();
        };
        QStringList seen;
        int busyWhileReading = -1;
        db.ForEachRow("SELECT Seen, N, Note FROM tblCount WHERE UnitID = ? ORDER BY Seen", {1},
                      [&](const RowReader& r) {
                          seen << r.value(0).toDateTime().toString("yyyy-MM-dd HH:mm") +
                                      QStringLiteral(" %1 %2")
                                          .arg(r.integer(1))
                                          .arg(r.isNull(2) ? QStringLiteral("null") : r.value(2).toString());
                          busyWhileReading = otherProcessWrites(); // our statement is still reading
                          return false;                            // stop after the first row
                      });
        QCOMPARE(seen, QStringList({"2009-03-05 14:30 4 null"}));
        QCOMPARE(busyWhileReading, SQLITE_BUSY);
        QCOMPARE(otherProcessWrites(), SQLITE_OK);
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit WHERE UnitID = 60"), 1L);
        QCOMPARE(errorOf([&] {
                     db.ForEachRow("SELECT * FROM tblNothing", {}, [](const RowReader&) { return true; });
                 }),
                 err::NoSuchTable);
    }

    void savedQueriesAreFoundAndBound() {
        QCOMPARE(db.QueryDefNames(), QStringList({"aFirst", "sqryCountsOf"}));
        QCOMPARE(errorOf([&] { db.QueryDefs("sqryNothing"); }), err::ItemNotFound);

        QueryDef q = db.QueryDefs("SQRYCOUNTSOF");
        QCOMPARE(q.Name(), QStringLiteral("sqryCountsOf"));
        QCOMPARE(q.parameterCount(), 2);
        QCOMPARE(q.Parameters(1).name, QStringLiteral("Since"));
        QCOMPARE(errorOf([&] { q.OpenRecordset(); }), err::TooFewParameters);

        q.setParameter(0, QStringLiteral(" 1 ")); // text converts to the declared type
        q.setParameter(1, QStringLiteral("06-03-2009"));
        Recordset rs = q.OpenRecordset();
        QCOMPARE(rs.RecordCount(), 1L);
        QCOMPARE(rs.Fields(0).toInt(), 2);

        QCOMPARE(errorOf([&] { q.setParameter(0, QStringLiteral("one")); }), err::TypeMismatch);
        QCOMPARE(errorOf([&] { q.setParameter(0, 40000); }), err::TypeMismatch); // beyond 16 bits
        QCOMPARE(errorOf([&] { q.setParameter(1, QStringLiteral("31-02-2009")); }), err::TypeMismatch);
        QCOMPARE(errorOf([&] { q.setParameter(2, 1); }), err::ItemNotFound);
    }

    void tableDefinitionsGiveTheKeyInIndexOrder() {
        QCOMPARE(db.TableDefNames(), QStringList({"tblCount", "tblUnit"}));
        const TableDef def = db.TableDefs("TBLCOUNT");
        QCOMPARE(def.name, QStringLiteral("tblCount"));
        QCOMPARE(def.primaryKey, QStringList({"Gear", "UnitID", "Seen"}));
        QCOMPARE(int(def.fields.size()), 5);
        QCOMPARE(db.TableDefs("tblUnit").primaryKey, QStringList({"UnitID"}));
        QCOMPARE(errorOf([&] { db.TableDefs("tblNothing"); }), err::ItemNotFound);
    }

    // A table listed by the places of its rows (one without rowids, or whose columns take every name
    // of the rowid) shows every row with its cells in the order of its primary key as the table
    // declares it, also sorted by another column, and a page of its cells costs about what a page of
    // a table with rowids of the same size costs, wherever it lies: not a numbering of the table.
    void pagesOfTablesListedByPlaceCostTheirOwnRows() {
        const long rows = 20000;
        struct Case {
            const char* name;
            const char* create;
            const char* fill;  // from the numbers i of n
            const char* order; // the table's order, as plain SQL
        };
        const Case cases[] = {
            {"rowids", "CREATE TABLE t (Code TEXT NOT NULL, Year INTEGER NOT NULL, Note TEXT)",
             "SELECT 'c' || (i % 97), 2000 + i % 13, 'n' || (i * 7 % 101) FROM n", "rowid"},
            {"a composite key",
             "CREATE TABLE t (Code TEXT NOT NULL, Year INTEGER NOT NULL, Note TEXT, PRIMARY KEY (Code, "
             "Year)) "
             "WITHOUT ROWID",
             "SELECT 'c' || (i % 1601), 1000 + i, 'n' || (i * 7 % 101) FROM n", "Code, Year"},
            // Dates that are no dates of the program's form, numbers, reals, texts that look like
            // numbers and blobs in one key: each found again as it is stored.
            {"keys of mixed types",
             "CREATE TABLE t (Seen DATETIME NOT NULL, K NOT NULL, Note TEXT, PRIMARY KEY (Seen, K)) WITHOUT "
             "ROWID",
             "SELECT CASE i % 3 WHEN 0 THEN '2009-03-0' || (i % 9 + 1) WHEN 1 THEN '2009-03-05 14:30:00' "
             "ELSE i % 5 END, CASE i % 4 WHEN 0 THEN i WHEN 1 THEN i + 0.5 WHEN 2 THEN '' || i "
             "ELSE CAST('b' || i AS BLOB) END, 'n' || (i * 7 % 101) FROM n",
             "Seen, K"},
            {"a descending key in its own collation",
             "CREATE TABLE t (Name TEXT NOT NULL, N INTEGER NOT NULL, Note TEXT, "
             "PRIMARY KEY (Name COLLATE NOCASE DESC, N)) WITHOUT ROWID",
             "SELECT CASE i % 2 WHEN 0 THEN 'Name' || (i % 700) ELSE 'nAME' || (i % 700) || 'x' END, i, "
             "'n' || (i * 7 % 101) FROM n",
             "Name COLLATE NOCASE DESC, N"},
            {"a table whose columns take every name of the rowid",
             "CREATE TABLE t (rowid TEXT, _rowid_ TEXT, oid TEXT NOT NULL PRIMARY KEY, Note TEXT)",
             "SELECT 'r' || i, NULL, 'o' || (i * 7919 % 20011), 'n' || (i * 7 % 101) FROM n", "oid"},
            // Rows whose key holds a Null share it: each is found by its cells, among those rows
            // alone. (Those rows are in the order they were added, which `_rowid_` keeps here.)
            {"a key that holds Nulls in a table whose columns take every name of the rowid",
             "CREATE TABLE t (rowid TEXT, oid TEXT, _rowid_ INTEGER, Code TEXT PRIMARY KEY, Note TEXT)",
             "SELECT 'r' || i, NULL, i, CASE WHEN i % 1000 = 0 THEN NULL ELSE 'o' || (i * 7919 % 20011) END, "
             "'n' || (i * 7 % 101) FROM n",
             "Code, _rowid_"},
        };
        qint64 rowidPage = 0;
        for (const Case& c : cases) {
            db.Execute("DROP TABLE IF EXISTS t");
            db.Execute(QString::fromLatin1(c.create));
            db.Execute(QStringLiteral("INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                      "FROM n WHERE i < ?) ") +
                           QString::fromLatin1(c.fill),
                       {qlonglong(rows)});
            const TableDef def = db.TableDefs("t");
            const TableRowKey key = tableRowKey(db, def);
            QStringList cells;
            for (const FieldDef& f : def.fields)
                cells << "\"t\"." + quotedIdentifier(f.name);
            // The keys read as a listing reads them, in the table's order or another.
            auto readKeys = [&](const QString& order) {
                std::vector<qint64> keys;
                db.ForEachRow("SELECT " + key.key +
                                  (key.places ? ", " + key.places->keyColumns() : QString()) + " FROM " +
                                  key.from + " ORDER BY " + order,
                              {}, [&](const RowReader& r) {
                                  keys.push_back(r.integer(0));
                                  if (key.places) key.places->note(keys.back(), r, 1);
                                  return true;
                              });
                return keys;
            };
            auto pages = [&] {
                auto p =
                    std::make_unique<RowPages>([](const AppError& e) { QFAIL(qPrintable(e.description())); });
                p->setSource(
                    db, [&](int n) { return key.cellsSql(cells, n); }, int(cells.size()),
                    [&](qint64 k, QVariantList& params) { key.bindKey(k, params); });
                return p;
            };
            auto text = [](const QVariant& v) {
                return v.typeId() == QMetaType::QByteArray ? "blob:" + v.toString() : v.toString();
            };
            auto listed = [&](const std::vector<qint64>& keys) {
                const auto p = pages();
                QStringList out;
                for (long at = 0; at < long(keys.size()); ++at) {
                    QStringList row;
                    for (const QVariant& v : *p->row(keys, at))
                        row << text(v);
                    out << row.join('|');
                }
                return out;
            };
            auto plain = [&](const QString& order) {
                QStringList out;
                db.ForEachRow("SELECT * FROM t ORDER BY " + order, {}, [&](const RowReader& r) {
                    QStringList row;
                    for (int i = 0; i < r.columnCount(); ++i)
                        row << text(r.value(i));
                    out << row.join('|');
                    return true;
                });
                return out;
            };
            const std::vector<qint64> keys = readKeys(key.key);
            QCOMPARE(long(keys.size()), rows);
            QVERIFY2(listed(keys) == plain(QString::fromLatin1(c.order)), c.name);
            const std::vector<qint64> sorted = readKeys("\"t\".Note DESC, " + key.key);
            QVERIFY2(listed(sorted) == plain("Note DESC, " + QString::fromLatin1(c.order)), c.name);

            // The steps of SQLite's machine for one page, read afresh at the start, the middle and the end.
            struct Steps {
                static int onEnd(unsigned, void* all, void* statement, void*) {
                    *static_cast<qint64*>(all) += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement),
                                                                      SQLITE_STMTSTATUS_VM_STEP, 0);
                    return 0;
                }
            };
            qint64 most = 0;
            for (long at : {0L, rows / 2, rows - 1}) {
                const auto p = pages();
                qint64 steps = 0;
                sqlite3_trace_v2(db.connection()->handle(), SQLITE_TRACE_PROFILE, &Steps::onEnd, &steps);
                p->row(sorted, at);
                sqlite3_trace_v2(db.connection()->handle(), 0, nullptr, nullptr);
                most = std::max(most, steps);
            }
            if (!key.places) {
                rowidPage = most;
                continue;
            }
            QVERIFY2(most < 3 * rowidPage,
                     qPrintable(QStringLiteral("%1: %2 steps for a page, %3 with rowids")
                                    .arg(c.name)
                                    .arg(most)
                                    .arg(rowidPage)));
        }
        QVERIFY(rowidPage > 0);
    }

    void compactionMakesACheckedCopyAndNeverOverwrites() {
        db.Execute("INSERT INTO tblUnit (UnitID, Name) WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i "
                   "+ 1 FROM n "
                   "WHERE i < 5000) SELECT i, printf('Unit %d with a long name to fill pages', i) FROM n");
        db.Execute("DELETE FROM tblUnit WHERE UnitID >= 100");
        const QString target = box.path("compacted.db3");
        QFile::remove(target);
        DBEngine::CompactDatabase(file, target);
        QVERIFY(QFileInfo(target).size() < QFileInfo(file).size());
        Database copy = DBEngine::CreateWorkspace().OpenDatabase(target);
        QCOMPARE(copy.OpenRecordset("SELECT COUNT(*) FROM tblUnit").Fields(0).toInt(), 2);

        // An existing target is refused and left alone; a missing folder leaves no file.
        const qint64 size = QFileInfo(target).size();
        QCOMPARE(errorOf([&] { DBEngine::CompactDatabase(file, target); }), err::CompactTargetExists);
        QCOMPARE(QFileInfo(target).size(), size);
        const QString nowhere = box.path("no/such/folder/x.db3");
        QVERIFY(errorOf([&] { DBEngine::CompactDatabase(file, nowhere); }) != 0);
        QVERIFY(!QFile::exists(nowhere));
    }

    void surveyDatabaseOpensWithDatesAsDates() {
        const QString path = box.path("demo.db3");
        QFile::remove(path);
        SurveySchema::createDemoDatabase(path);
        Database demo = DBEngine::CreateWorkspace().OpenDatabase(path);
        const Recordset rs =
            demo.OpenRecordset("SELECT InterviewDate, ManagementUnitID FROM tblCatchSurveys_Episode");
        QVERIFY(rs.RecordCount() > 0);
        QCOMPARE(rs.Fields(0).typeId(), int(QMetaType::QDateTime));
        QVERIFY(rs.Fields(0).toDateTime().isValid());
        QVERIFY(demo.QueryDefNames().contains("sqryInterviewMuPooler"));
        QCOMPARE(demo.QueryDefs("sqryCpueEstimatorLookup").parameterCount(), 2);
        QVERIFY(!demo.TableDefNames().contains("MSysQueries"));
    }

    void compactionInPlaceKeepsEverythingButTheFreeSpace() {
        db.Execute(QStringLiteral("PRAGMA user_version = %1").arg(DBEngine::surveySchemaVersion()));
        db.Execute("INSERT INTO tblUnit (UnitID, Name) WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i "
                   "+ 1 FROM n "
                   "WHERE i < 5000) SELECT i, printf('Unit %d with a long name to fill pages', i) FROM n");
        db.Execute("DELETE FROM tblUnit WHERE UnitID >= 100");
        const qint64 before = QFileInfo(file).size();
        DBEngine::CompactDatabase(file);
        QVERIFY(QFileInfo(file).size() < before);
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 2L); // seen through the connection already open
        QCOMPARE(quint32(count("PRAGMA application_id")), DBEngine::surveyApplicationId());
        QCOMPARE(count("PRAGMA user_version"), long(DBEngine::surveySchemaVersion()));

        // Another user's pending write: the compaction meets the lock and changes nothing.
        Workspace other = DBEngine::CreateWorkspace();
        Database theirs = other.OpenDatabase(file);
        other.BeginTrans();
        theirs.Execute("INSERT INTO tblUnit VALUES (40, 'Pending')");
        const QByteArray held = contents(file);
        DBEngine::setDefaultLockTimeout(100);
        QVERIFY(err::isLock(errorOf([&] { DBEngine::CompactDatabase(file); })));
        DBEngine::setDefaultLockTimeout(2000);
        QCOMPARE(contents(file), held);
        other.CommitTrans();
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 3L);
    }

    // SQLite tells nothing while it copies the compacted pages back into the file and commits them;
    // the program is told that the compaction is at work all the same, at most a few dozen pages apart,
    // from the first page written to the last, however long the copy takes.
    void aCompactionTellsTheProgramWhileItWritesTheFileBack() {
        const QString path = box.path("told throughout.db3");
        QFile::remove(path);
        testsupport::createBareDatabase(path, QString::fromUtf8(kScript));
        {
            Database fill = DBEngine::CreateWorkspace().OpenDatabase(path);
            fill.Execute("CREATE TABLE tblFill (FillID INTEGER PRIMARY KEY, Filler TEXT)");
            fill.Execute("INSERT INTO tblFill WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 40000) SELECT i, printf('%0200d', i) FROM n");
            fill.Execute("DELETE FROM tblFill WHERE (FillID / 100) % 2 = 0");
        }
        const qint64 before = QFileInfo(path).size();
        constexpr int limit = 64;
        WritesHeldUntilTold writes("told throughout.db3", limit);
        DBEngine::setUpdateNotice([&writes](const DBEngine::UpdateProgress& p) {
            if (p.work == DBEngine::UpdateProgress::Work::Compact && !p.done) writes.told();
        });
        const auto untold = qScopeGuard([] { DBEngine::setUpdateNotice(nullptr); });
        DBEngine::CompactDatabase(path);

        const WritesHeldUntilTold::Counts c = writes.counts();
        const QString counted = QStringLiteral("%1 writes, told %2 times, at most %3 writes untold")
                                    .arg(c.writes)
                                    .arg(c.told)
                                    .arg(c.mostHeld);
        QVERIFY2(c.writes > 20 * limit, qPrintable(counted)); // a copy long enough to tell
        QVERIFY2(!c.stuck && c.mostHeld <= limit, qPrintable(counted));
        QVERIFY(QFileInfo(path).size() < before * 2 / 3);
        QCOMPARE(numberOn(path, "SELECT COUNT(*) FROM tblFill"), 20000u);
    }

    // The marks in the survey file itself are taken through descriptors of it that the program opens
    // and closes while SQLite holds locks on the file: none of that lets go of them. While a save of
    // this program is under way, marks are taken, tested and let go of, and the file is opened and let
    // go of by another connection: another program's saves are all refused meanwhile.
    void theMarksInTheSurveyFileLeaveSqlitesLocksAlone() {
        const QString path = box.path("held while marked.db3");
        QFile::remove(path);
        SurveySchema::createSurveyDatabase(path);
        Workspace ws = DBEngine::CreateWorkspace();
        Database db = ws.OpenDatabase(path);
        db.Execute(QStringLiteral("CREATE TABLE tblSaves (SaveID INTEGER PRIMARY KEY)"));
        ws.BeginTrans();
        db.Execute(QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"));

        const mark::SurveyFile survey = mark::surveyFileOf(path);
        for (int i = 0; i < 20; ++i) {
            const mark::FileLocks marking = mark::FileLocks::open(survey, mark::Access::Mark);
            QVERIFY2(marking.isOpen(), qPrintable(marking.why()));
            QVERIFY(marking.lock(mark::kRunBytes + i, 1, F_WRLCK));
            const mark::FileLocks testing = mark::FileLocks::open(survey, mark::Access::Test);
            bool held = false;
            QVERIFY(testing.test(mark::kRunBytes + i, 1, F_WRLCK, held) && held);
        }
        Database other = DBEngine::CreateWorkspace().OpenDatabase(path, false, true);
        other.Close();

        testsupport::OtherProcessSaver saver(path, QStringLiteral("INSERT INTO tblSaves DEFAULT VALUES"), 20,
                                             0);
        QTest::qWait(300);
        const testsupport::OtherProcessSaver::Saves saves = saver.stop();
        QCOMPARE(saves.saved, 0);
        QVERIFY(saves.refused > 0);
        ws.CommitTrans();
        db.Close();
        QCOMPARE(numberOn(path, "SELECT COUNT(*) FROM tblSaves"), 1u);
    }

    // Another program that has the survey file open, doing nothing with it, keeps a compaction from
    // being made through every name of the file, also once somebody removed the lock file in which it
    // marks so beside the file (it marks it anew); once it has closed the file the compaction is made.
    void aCompactionSeesEveryProgramThatHasTheFileOpen() {
        const QString path = box.path("open elsewhere.db3");
        QFile::remove(path);
        SurveySchema::createSurveyDatabase(path);
        QTemporaryDir elsewhere;
        const QString hardLink = elsewhere.filePath("other name.db3");
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()) == 0);
        const QString beside = mark::besidePath(path);
        // Whether another holds the mark of an open in the lock file at the name, or in the survey file.
        const auto markedOpen = [](const QString& lockFile) {
            const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) return false;
            bool held = false;
            const bool tested = mark::testRange(fd, mark::kOpenByte, 1, F_WRLCK, held);
            ::close(fd);
            return tested && held;
        };
        const auto markedInTheFile = [&] {
            const mark::FileLocks f = mark::FileLocks::open(mark::surveyFileOf(path), mark::Access::Test);
            bool held = false;
            return f.isOpen() && f.test(mark::kOpenByte, 1, F_WRLCK, held) && held;
        };

        testsupport::OtherProgramOpen other(path);
        QVERIFY(markedOpen(beside) && markedInTheFile());
        QCOMPARE(errorOf([&] { DBEngine::CompactDatabase(path); }), err::FileInUse);
        QCOMPARE(errorOf([&] { DBEngine::CompactDatabase(hardLink); }), err::FileInUse);
        QVERIFY(QFile::remove(beside));
        QTRY_VERIFY_WITH_TIMEOUT(markedOpen(beside), 10000);
        QCOMPARE(errorOf([&] { DBEngine::CompactDatabase(path); }), err::FileInUse);

        other.close();
        QCOMPARE(errorOf([&] { DBEngine::CompactDatabase(hardLink); }), 0L);
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--open-and-end") return openAndEnd(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--hold-lock") return holdLock(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--write-once") return writeOnce(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--busy-saves") return busySaves(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--log-writer") return logWriter(argv[2]);
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QCoreApplication app(argc, argv);
    TestDao t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dao.moc"
