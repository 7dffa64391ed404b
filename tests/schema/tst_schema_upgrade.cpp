// A survey file made by an earlier version of the program (schema version 1, 2 or 3, with the demo data of
// that version) is brought up to date at its first read-write open: afterwards its layout equals a
// new file's, table for table, and every row it held is still there.
#include "AppError.h"
#include "DatabaseOpenFailure.h"
#include "EstimateRunStatus.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "dao/Workspace.h"
#include "dao/check/FileCheck.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <iostream>
#include <string>
#include <thread>

using namespace dao;
using testsupport::errorOf;

namespace {

using Child = testsupport::ChildOfThisProgram;

QString fixture(const QString& name) {
    QFile file(QStringLiteral(VOSTRA_TEST_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// A plain connection of our own, outside the database layer, to look at a file as it is.
class Raw {
public:
    explicit Raw(const QString& path, bool create = false) {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~Raw() { sqlite3_close(m_db); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    void exec(const QString& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error ? error : "");
            sqlite3_free(error);
            qFatal("script failed: %s", qPrintable(text));
        }
    }

    // Every row of a query, its columns joined with "|"; Null shows as "NULL".
    QStringList rows(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("cannot prepare %s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
        QStringList result;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                columns << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            result << columns.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        return result;
    }
    QString value(const QString& sql) { return rows(sql).value(0); }

private:
    sqlite3* m_db = nullptr;
};

// The statement that made a table or index, without comments, quotes, blanks or letter case: a
// table rebuilt and renamed by the upgrade is stored as CREATE TABLE "x" (...).
QString normalised(QString sql) {
    static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    sql.remove(comment);
    sql.remove(blanks);
    sql.remove(QLatin1Char('"'));
    return sql.toLower();
}

// Everything that makes up a file's layout, one line per item, in a fixed order.
QStringList layout(Raw& db) {
    QStringList result;
    for (const QString& row :
         db.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE "
                                "'sqlite_%' ORDER BY type, name"))) {
        const QStringList parts = row.split(QLatin1Char('|'));
        const QString sql = row.section(QLatin1Char('|'), 3);
        result << parts.value(0) + QLatin1Char(' ') + parts.value(1) + QLatin1Char(' ') + normalised(sql);
        if (parts.value(0) != QLatin1String("table")) continue;
        const QString table = parts.value(1);
        for (const QString& column : db.rows(QStringLiteral("PRAGMA table_xinfo(\"%1\")").arg(table)))
            result << QStringLiteral("column %1 %2").arg(table, column);
        for (const QString& key : db.rows(QStringLiteral("PRAGMA foreign_key_list(\"%1\")").arg(table)))
            result << QStringLiteral("foreign key %1 %2").arg(table, key);
    }
    result << db.rows(QStringLiteral("SELECT 'query ' || Name || ' ' || SQL FROM MSysQueries ORDER BY Name"));
    result << db.rows(QStringLiteral("SELECT 'parameter ' || QueryName || ' ' || Position || ' ' || Name || "
                                     "' ' || Type FROM MSysQueryParameters ORDER BY QueryName, Position"));
    result << db.rows(QStringLiteral("PRAGMA application_id"));
    result << db.rows(QStringLiteral("PRAGMA user_version"));
    return result;
}

// The rows of every table of the file, each table's rows sorted, keyed by table, over the columns
// `columnsOf` gives for it.
QMap<QString, QStringList> contents(Raw& db, const QMap<QString, QStringList>& columnsOf) {
    QMap<QString, QStringList> result;
    for (auto it = columnsOf.cbegin(); it != columnsOf.cend(); ++it) {
        QStringList quoted;
        for (const QString& column : it.value())
            quoted << QLatin1Char('"') + column + QLatin1Char('"');
        QStringList rows =
            db.rows(QStringLiteral("SELECT %1 FROM \"%2\"").arg(quoted.join(QLatin1Char(',')), it.key()));
        rows.sort();
        result.insert(it.key(), rows);
    }
    return result;
}

QMap<QString, QStringList> columnsOfEveryTable(Raw& db) {
    QMap<QString, QStringList> result;
    for (const QString& table : db.rows(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")))
        for (const QString& column :
             db.rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
            result[table] << column;
    return result;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr const char* kHoldMarkArgument = "--hold-run-mark";
constexpr const char* kOpenArgument = "--open-telling-progress";

// The child: another user's run of an estimate of the file, holding its mark until told to let go.
int holdMark(const QString& path, int estimateId) {
    const EstimateRunStatus::RunMark mark(path, estimateId);
    std::cout << (mark.held() ? "held" : "not held") << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

// The child: opens the file read-write, printing each notice of its progress, and dwelling on each a
// moment, so that it can be killed at a given one.
int openTellingProgress(const QString& path) {
    DBEngine::setUpdateNotice([](const DBEngine::UpdateProgress& p) {
        std::cout << "at " << p.percent << (p.done ? " done" : "") << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    DBEngine::CreateWorkspace().OpenDatabase(path).Close();
    std::cout << "opened" << std::endl;
    return 0;
}

QStringList summaryRows(Raw& db) {
    QStringList rows;
    for (const char* table : {"tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary", "tblOUTPUT_CatchTotals"})
        for (const QString& row :
             db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4, 5, 6").arg(QLatin1String(table))))
            rows << QLatin1String(table) + QLatin1Char('|') + row;
    return rows;
}

} // namespace

class tst_schema_upgrade : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    // A file as an earlier version of the program made it, with that version's demo data (and
    // `extraSql`, run with foreign keys off).
    QString previousVersionFile(const QString& extraSql = QString(), int version = 1) {
        const QString path = m_dir.filePath(QStringLiteral("v%1-%2.db3").arg(version).arg(++m_files));
        Raw db(path, true);
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON; BEGIN;") +
                fixture(QStringLiteral("schema-v%1.sql").arg(version)) +
                fixture(QStringLiteral("demo-v%1.sql").arg(version)) + QStringLiteral("COMMIT;"));
        if (!extraSql.isEmpty()) db.exec(QStringLiteral("PRAGMA foreign_keys = OFF;") + extraSql);
        return path;
    }

    // The rows of the demo's reports (over the columns of an old file) as a new demo file of that
    // version holds them.
    QMap<QString, QStringList> demoReportRows(int version, const QMap<QString, QStringList>& columnsOf) {
        const QString path = m_dir.filePath(QStringLiteral("demo-v%1-%2.db3").arg(version).arg(++m_files));
        if (version == SurveySchema::schemaVersion()) {
            SurveySchema::createDemoDatabase(path);
        } else {
            Raw db(path, true);
            db.exec(QStringLiteral("BEGIN;") + fixture(QStringLiteral("schema-v%1.sql").arg(version)) +
                    fixture(QStringLiteral("demo-v%1.sql").arg(version)) + QStringLiteral("COMMIT;"));
        }
        Raw db(path);
        QMap<QString, QStringList> reports;
        for (const char* table : {"tblUserQueries", "tblExportableResults"})
            reports.insert(QLatin1String(table), columnsOf.value(QLatin1String(table)));
        return contents(db, reports);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(SurveySchema::schemaVersion() > 1);
    }

    void firstReadWriteOpenBringsAPreviousVersionFileUpToDate_data() {
        QTest::addColumn<int>("version");
        for (int version = 1; version < SurveySchema::schemaVersion(); ++version)
            QTest::addRow("version %d", version) << version;
    }
    void firstReadWriteOpenBringsAPreviousVersionFileUpToDate() {
        QFETCH(int, version);
        const QString path = previousVersionFile(QString(), version);
        QMap<QString, QStringList> before;
        QMap<QString, QStringList> columns;
        QStringList usersQueries;
        {
            Raw old(path);
            QCOMPARE(old.value(QStringLiteral("PRAGMA user_version")), QString::number(version));
            columns = columnsOfEveryTable(old);
            before = contents(old, columns);
            // The saved queries users registered are their data, not part of the layout.
            for (const QString& line : layout(old))
                if (line.startsWith(QLatin1String("query ")) || line.startsWith(QLatin1String("parameter ")))
                    usersQueries << line;
        }

        // A read-only open reads the file as it is and changes nothing.
        const QByteArray untouched = bytesOf(path);
        DBEngine::CreateWorkspace().OpenDatabase(path, false, true).Close();
        QCOMPARE(bytesOf(path), untouched);

        Database opened = DBEngine::CreateWorkspace().OpenDatabase(path);
        QCOMPARE(opened.OpenRecordset(QStringLiteral("PRAGMA user_version")).Fields(0).toInt(),
                 SurveySchema::schemaVersion());
        QCOMPARE(opened.OpenRecordset(QStringLiteral("PRAGMA foreign_keys")).Fields(0).toInt(), 1);
        opened.Close();

        const QString fresh = m_dir.filePath(QStringLiteral("new-%1.db3").arg(++m_files));
        SurveySchema::createSurveyDatabase(fresh);
        Raw upgraded(path);
        Raw made(fresh);
        const QStringList expected = layout(made);
        const QStringList actual = layout(upgraded);
        for (const QString& line : expected)
            QVERIFY2(actual.contains(line), qPrintable(QStringLiteral("missing after the upgrade: ") + line));
        for (const QString& line : actual)
            QVERIFY2(expected.contains(line) || usersQueries.contains(line),
                     qPrintable(QStringLiteral("not in a new file: ") + line));

        // Every row the file held is still there, with the values it had.
        const QMap<QString, QStringList> after = contents(upgraded, columns);
        // The demo's own report rows, where the file still holds them as that version's demo made
        // them, are brought up to today's demo.
        const QMap<QString, QStringList> demoThen = demoReportRows(version, columns);
        const QMap<QString, QStringList> demoNow = demoReportRows(SurveySchema::schemaVersion(), columns);
        // The saved-query catalogue gains the program's new queries (compared with a new file's
        // above); every other table holds exactly what it held.
        const QStringList catalogue{QStringLiteral("MSysQueries"), QStringLiteral("MSysQueryParameters")};
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!catalogue.contains(it.key())) {
                QStringList expected = it.value();
                const QStringList then = demoThen.value(it.key());
                const QStringList now = demoNow.value(it.key());
                for (QString& row : expected) {
                    const qsizetype at = then.indexOf(row);
                    if (at < 0) continue;
                    const QString id = row.section(QLatin1Char('|'), 0, 0);
                    for (const QString& changed : now)
                        if (changed.section(QLatin1Char('|'), 0, 0) == id) row = changed;
                }
                expected.sort();
                QVERIFY2(after.value(it.key()) == expected, qPrintable(it.key()));
                continue;
            }
            // The program's own queries may be rewritten (their new text is compared above).
            const QStringList programs = made.rows(QStringLiteral("SELECT Name FROM MSysQueries"));
            for (const QString& row : it.value())
                QVERIFY2(after.value(it.key()).contains(row) ||
                             programs.contains(row.section(QLatin1Char('|'), 0, 0)),
                         qPrintable(it.key() + QStringLiteral(": ") + row));
        }
        QVERIFY(before.value(QStringLiteral("tblCatchSurveys_Episode")).size() > 0);

        // Opening it again finds nothing left to do.
        const QByteArray done = bytesOf(path);
        DBEngine::CreateWorkspace().OpenDatabase(path).Close();
        QCOMPARE(bytesOf(path), done);
    }

    // While another user holds the file the upgrade cannot run: the open is refused with the lock
    // error, and the file is left as the previous version wrote it.
    void anotherUsersLockRefusesTheOpenAndChangesNothing() {
        const QString path = previousVersionFile();
        DBEngine::setDefaultLockTimeout(200);
        {
            testsupport::OtherProcessLock lock(path, testsupport::OtherProcessLock::Kind::Write);
            const QByteArray held = bytesOf(path);
            QString description;
            try {
                DBEngine::CreateWorkspace().OpenDatabase(path);
            } catch (const AppError& e) {
                QCOMPARE(e.number(), err::ReadLock);
                description = e.description();
            }
            QVERIFY2(description.contains(QLatin1String("another user or program")), qPrintable(description));
            QCOMPARE(bytesOf(path), held);
        }
        DBEngine::setDefaultLockTimeout(2000);
        Raw db(path);
        QCOMPARE(db.value(QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
        // Once the other user is gone the open goes through.
        QCOMPARE(errorOf([&] { DBEngine::CreateWorkspace().OpenDatabase(path).Close(); }), 0L);
        QCOMPARE(db.value(QStringLiteral("PRAGMA user_version")),
                 QString::number(SurveySchema::schemaVersion()));
    }

    // While an estimate is being run on the file (another program holds the run's mark, as an earlier
    // version of the program does), the layout is not brought up to date: the run would finish into
    // the new layout without the summaries it keeps. The open is refused, saying so, and the file is
    // left as it was; once the run is over the open goes through.
    void anUpgradeWaitsWhileAnEstimateIsBeingRun() {
        const QString path = previousVersionFile(QString(), 2);
        DBEngine::setRunMarkTest(&EstimateRunStatus::anyRunInProgress);
        auto forget = qScopeGuard([] { DBEngine::setRunMarkTest({}); });
        const QByteArray before = bytesOf(path);
        {
            Child run({QString::fromLatin1(kHoldMarkArgument), path, QStringLiteral("7")});
            QCOMPARE(run.line(), QByteArray("held"));
            AppError refusal;
            try {
                DBEngine::CreateWorkspace().OpenDatabase(path);
            } catch (const AppError& e) {
                refusal = e;
            }
            QCOMPARE(refusal.number(), err::RunInProgress);
            QVERIFY2(refusal.description().contains(
                         QLatin1String("an estimate is being run on it by another user or program")),
                     qPrintable(refusal.description()));
            // What the program tells its user.
            const QString said = DatabaseOpenFailure::text(path, refusal, QStringLiteral("Vostra"));
            QVERIFY2(
                said.contains(QLatin1String(
                    "The database must be brought up to date for this version of Vostra, but an estimate "
                    "is being run on it by another user or program.  Please wait until that run has "
                    "finished, then open the database again.  It was left as it was.")),
                qPrintable(said));
            QCOMPARE(bytesOf(path), before);
            // A read-only open reads it as it is.
            QCOMPARE(errorOf([&] { DBEngine::CreateWorkspace().OpenDatabase(path, false, true).Close(); }),
                     0L);
        }
        QCOMPARE(errorOf([&] { DBEngine::CreateWorkspace().OpenDatabase(path).Close(); }), 0L);
        Raw db(path);
        QCOMPARE(db.value(QStringLiteral("PRAGMA user_version")),
                 QString::number(SurveySchema::schemaVersion()));
    }

    // A program killed while it brings a file up to date leaves a whole file, still of the previous
    // version or of the new one; the summaries of finished estimates that it had not stored yet are
    // worked out at the next read-write open, the same as an open that was never cut short.
    void aKilledUpgradeLeavesAWholeFile_data() {
        QTest::addColumn<int>("killedAt");
        QTest::addColumn<QString>("version");
        QTest::newRow("before the layout changes") << 1 << QStringLiteral("2");
        QTest::newRow("while the summaries are worked out")
            << 3 << QString::number(SurveySchema::schemaVersion());
    }
    void aKilledUpgradeLeavesAWholeFile() {
        QFETCH(int, killedAt);
        QFETCH(QString, version);
        const QString path = previousVersionFile(testsupport::finishedOutputScript(2000), 2);
        const QString whole = m_dir.filePath(QStringLiteral("whole-%1.db3").arg(++m_files));
        QVERIFY(QFile::copy(path, whole));
        DBEngine::CreateWorkspace().OpenDatabase(whole).Close();
        Raw reference(whole);
        const QStringList expected = summaryRows(reference);
        QVERIFY(expected.size() > 40);

        {
            Child opening({QString::fromLatin1(kOpenArgument), path});
            for (int i = 0; i < killedAt; ++i)
                QVERIFY(opening.line().startsWith("at "));
            opening.kill();
        }
        {
            Raw left(path);
            QCOMPARE(left.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            QCOMPARE(left.value(QStringLiteral("PRAGMA user_version")), version);
            if (version != QLatin1String("2")) QVERIFY(summaryRows(left).isEmpty());
        }
        DBEngine::CreateWorkspace().OpenDatabase(path).Close();
        Raw done(path);
        QCOMPARE(done.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(summaryRows(done), expected);
    }

    // Output already in a previous version's file gets its run status: finished when every planned
    // replicate has rows, otherwise unfinished with the replicates found; an estimate without output
    // gets none.
    void outputOfThePreviousVersionGetsItsRunStatus() {
        const QString path = previousVersionFile(
            QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r WHERE n < 19) "
                           "INSERT INTO tblOUTPUT_Cpue SELECT 1, n, 2008, 28, 1, 1, 1, 0.5 FROM r;"
                           "WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r WHERE n < 6) "
                           "INSERT INTO tblOUTPUT_CATCH SELECT 2, n, 2008, 28, 1, 1, 1, 40 FROM r;"));
        DBEngine::CreateWorkspace().OpenDatabase(path).Close();
        Raw db(path);
        QCOMPARE(
            db.rows(QStringLiteral("SELECT EstimateID || ' ' || ReplicatesPlanned || ' ' || ReplicatesStored "
                                   "|| ' ' || RunFinished FROM tblEstimateRunStatus ORDER BY EstimateID")),
            (QStringList{"1 20 20 1", "2 20 7 0"}));
    }

    // The upgrade writes, so it waits for the check of the file: a damaged file (here an index
    // that disagrees with its table, which the pages alone do not show) is refused unchanged,
    // whether the check runs at open or in the background.
    void aDamagedFileIsNotUpgraded_data() {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("checked at open") << false;
        QTest::newRow("checked in the background") << true;
    }
    void aDamagedFileIsNotUpgraded() {
        QFETCH(bool, inBackground);
        const QString path = previousVersionFile(
            QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE INDEX "
                           "idx_tblCatchSurveys_SpeciesID ON tblCatchSurveys (Catch)' WHERE name = "
                           "'idx_tblCatchSurveys_SpeciesID';"));
        const QByteArray before = bytesOf(path);
        const qint64 limit = dao::detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { dao::detail::FileCheck::setForegroundLimit(limit); });
        dao::detail::FileCheck::setForegroundLimit(inBackground ? 0 : limit);
        QString description;
        try {
            DBEngine::CreateWorkspace().OpenDatabase(path);
        } catch (const AppError& e) {
            QCOMPARE(e.number(), err::Corrupt);
            description = e.description();
        }
        QVERIFY2(description.contains(QLatin1String("idx_tblCatchSurveys_SpeciesID")),
                 qPrintable(description));
        QCOMPARE(bytesOf(path), before);
    }

    // A file the upgrade cannot finish is refused whole, saying what failed: a row that refers to a
    // missing one, or the statement of the script that failed (not the comments before it).
    void aFailedUpgradeLeavesTheFileAsItWas_data() {
        QTest::addColumn<QString>("extraSql");
        QTest::addColumn<QString>("said");
        QTest::newRow("a row refers to a missing one")
            << "INSERT INTO tblAccessSiteDescriptions (AccessSiteID, Name, Description, ManagementUnitID) "
               "VALUES (777, 'Orphan site', 'x', 4242);"
            << "a row of tblAccessSiteDescriptions refers to a missing row";
        QTest::newRow("a statement of the script fails")
            << "CREATE TABLE tblCatchSurveys_new (x INTEGER);"
            << "The upgrade to version 2 failed at \"CREATE TABLE tblCatchSurveys_new (\": table "
               "tblCatchSurveys_new already exists";
    }
    void aFailedUpgradeLeavesTheFileAsItWas() {
        QFETCH(QString, extraSql);
        QFETCH(QString, said);
        const QString path = previousVersionFile(extraSql);
        const QByteArray before = bytesOf(path);
        QString description;
        try {
            DBEngine::CreateWorkspace().OpenDatabase(path);
        } catch (const AppError& e) {
            description = e.description();
        }
        QVERIFY2(description.contains(QLatin1String("could not be brought up to date")),
                 qPrintable(description));
        QVERIFY2(description.contains(said), qPrintable(description));
        QVERIFY2(!description.contains(QLatin1String("--")), qPrintable(description));
        QCOMPARE(bytesOf(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    }
};

int main(int argc, char** argv) {
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    if (argc == 4 && std::string(argv[1]) == kHoldMarkArgument)
        return holdMark(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc == 3 && std::string(argv[1]) == kOpenArgument)
        return openTellingProgress(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    tst_schema_upgrade t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_schema_upgrade.moc"
