/*
 * Checks the survey database that SurveySchema builds, by opening the created SQLite file through
 * a small wrapper and querying it directly. Each test asks newDatabase for a new file under one
 * temporary folder, optionally loaded with a fixture script, then checks the table list, fixed
 * rows, case-insensitive names, cascading deletes and updates, saved parameterised queries and a
 * demo database. Results come back as text rows with columns joined by "|", which the tests
 * compare or split again. The last test checks that creation throws std::runtime_error and leaves
 * no file behind when it cannot finish.
 */
#include "SurveySchema.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cmath>
#include <stdexcept>

namespace {

// A plain sqlite3 connection with foreign keys on, as every connection of the programs has.
class Db {
public:
    // Opens read-write without the create flag, so the file must already exist. A failure calls
    // qFatal, which ends the whole test run rather than only the current test.
    explicit Db(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        // Extended codes let the tests tell a UNIQUE violation (SQLITE_CONSTRAINT_UNIQUE) from
        // other constraint failures.
        sqlite3_extended_result_codes(m_db, 1);
        // SQLite enforces foreign keys per connection and leaves them off by default, so without
        // this the cascade and foreign_key_check tests would pass or fail for the wrong reason.
        exec("PRAGMA foreign_keys = ON");
    }
    // The wrapper owns the handle and closes it once, when it goes out of scope at the end of a
    // test.
    ~Db() { sqlite3_close(m_db); }
    // Copying is deleted because two copies would close the same handle twice.
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Raw handle for the test that prepares and binds a statement itself.
    sqlite3* handle() const { return m_db; }

    // Runs one statement; answers its (extended) result code, SQLITE_OK when it succeeded.
    int exec(const QString& sql) {
        // The error text is freed straight away; callers see only the numeric code.
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        sqlite3_free(error);
        // On failure the plain code from sqlite3_exec is replaced by the extended one, e.g. 2067
        // (SQLITE_CONSTRAINT_UNIQUE) instead of 19 (SQLITE_CONSTRAINT).
        return rc == SQLITE_OK ? rc : sqlite3_extended_errcode(m_db);
    }

    // Every row of a query, its columns joined with "|"; a Null shows as "NULL".
    QStringList rows(const QString& sql) {
        sqlite3_stmt* statement = nullptr;
        // A query that does not compile is a broken test, so it aborts the run instead of
        // returning an empty list.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            qFatal("cannot prepare %s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
        // Rows are read through the same formatter the bound-statement test uses, so both produce
        // identical text.
        QStringList result = collect(statement);
        sqlite3_finalize(statement);
        return result;
    }

    // First row only; when the query yields no rows, QStringList::value gives an empty string.
    QString value(const QString& sql) { return rows(sql).value(0); }
    // `from` is pasted after "FROM", so it may carry a WHERE clause or be a parenthesised
    // subquery, as the tests use it. An empty answer would convert to 0.
    qint64 count(const QString& from) {
        return value(QStringLiteral("SELECT count(*) FROM ") + from).toLongLong();
    }

    // Steps until anything but SQLITE_ROW, so both the end of the rows and an error just end the
    // list.
    static QStringList collect(sqlite3_stmt* statement) {
        QStringList result;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                // sqlite3_column_text gives a null pointer for a NULL value, which becomes the
                // text "NULL" below.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                columns << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            // Columns are joined with "|", so a two-column row reads like "0|30" and the tests
            // split it on the same character.
            result << columns.join(QLatin1Char('|'));
        }
        return result;
    }

private:
    // Null until the constructor opens the file.
    sqlite3* m_db = nullptr;
};

// Reads a fixture script as UTF-8 text; a missing file aborts the run.
QString fixture(const QString& name) {
    // VOSTRA_TEST_FIXTURES must expand to a string literal, since it is joined to "/" by literal
    // concatenation.
    QFile file(QStringLiteral(VOSTRA_TEST_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// The statistical week: Monday first, the week holding 1 January is week 1, within the calendar year.
int statisticalWeek(const QDate& date) {
    // dayOfWeek counts Monday as 1 and Sunday as 7, so offset is the number of days of week 1 that
    // fall before 1 January.
    const int offset = QDate(date.year(), 1, 1).dayOfWeek() - 1;
    // If 1 January is a Wednesday, offset is 2: 5 January, a Sunday, gives (4 + 2) / 7 + 1 = 1,
    // and 6 January, a Monday, gives (5 + 2) / 7 + 1 = 2. Weeks never cross into the next year;
    // late December just gets a high number.
    return (date.dayOfYear() - 1 + offset) / 7 + 1;
}

// Parses the text form the database stores. Any other format yields an invalid QDateTime, which
// the opening check tests with isValid.
QDateTime stored(const QString& text) {
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Runs `create` and answers the message of the std::runtime_error it throws ("" when it throws none).
template <typename F> QString failureOf(F create) {
    // Only std::runtime_error is caught; any other exception leaves this helper and fails the
    // test.
    try {
        create();
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Each entry is "table|key column", split on "|" by the data functions; they all share a reserved
// -9999 row and a unique Name.
const QStringList kLookupTables = {
    QStringLiteral("tblManagementUnitDescriptions|ManagementUnitID"),
    QStringLiteral("tblAccessSiteDescriptions|AccessSiteID"),
    QStringLiteral("tblGearTypeDescriptions|GearTypeID"),
    QStringLiteral("tblSpecies|SpeciesID"),
    QStringLiteral("tblObserverNames|ObserverID"),
    QStringLiteral("tblHarvesters|HarvesterID"),
    QStringLiteral("tblNativeBands|BandAffiliationID"),
    QStringLiteral("tblPermitDescriptions|PermitID"),
    QStringLiteral("tblObservationModeDescriptions|ObservationModeID"),
    QStringLiteral("tblObservationTechnique|ObservationMethodID"),
    QStringLiteral("tblObservationConditionsDescriptions|ObservationConditionsID"),
};

} // namespace

// Qt Test class whose private slots run as tests; a slot named X_data supplies the rows for slot
// X.
class tst_SurveySchema : public QObject {
    Q_OBJECT

private:
    // Created with the test object and removed with it, so every database made here is deleted
    // after the run.
    QTemporaryDir m_dir;
    // Counter that makes each path unique within a run.
    int m_files = 0;

    // Pre-increment names the first file survey1.db; a fresh name matters because creation refuses
    // a path that already exists.
    QString newPath() { return m_dir.filePath(QStringLiteral("survey%1.db").arg(++m_files)); }

    // Creates a new database and answers its path, so each test starts from a fresh file.
    QString newDatabase(const QString& fixtureSql = {}) {
        const QString path = newPath();
        // An empty script selects the one-argument overload, so the plain schema is built without
        // any fixture.
        if (fixtureSql.isEmpty())
            SurveySchema::createSurveyDatabase(path);
        else
            SurveySchema::createSurveyDatabase(path, fixtureSql);
        return path;
    }

private slots:
    // Every path below lives in this folder; if it could not be made, nothing else can run.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Checks the header identifiers and that the table set matches the expected list exactly.
    void createsEveryTableWithItsKey() {
        Db db(newDatabase());
        // The stored application_id must equal both this value and what
        // SurveySchema::applicationId answers, so the header and the file agree.
        QCOMPARE(db.value(QStringLiteral("PRAGMA application_id")).toLongLong(), 1448301650LL);
        QCOMPARE(SurveySchema::applicationId(), 1448301650);
        // user_version carries the schema version, and must match what the code reports.
        QCOMPARE(db.value(QStringLiteral("PRAGMA user_version")).toInt(), SurveySchema::schemaVersion());

        QStringList expected = {
            // reference lists and fixed lookups
            "tblManagementUnitDescriptions", "tblAccessSiteDescriptions", "tblGearTypeDescriptions",
            "tblSpecies", "tblObserverNames", "tblHarvesters", "tblNativeBands", "tblPermitDescriptions",
            "tblObservationModeDescriptions", "tblObservationTechnique",
            "tblObservationConditionsDescriptions", "tblTimeBlockDescriptions", "tblGearActivityDescriptions",
            // survey records
            "tblCatchSurveys_Episode", "tblCatchSurveys", "tblObserver_CatchSurveys",
            "tblHarvesters_CatchSurveys", "tblAreaOpenings", "tblGearCount_Flight", "tblGearCount",
            "tblObserver_GearCount", "tblEffortProfiles_Day", "tblEffortProfiles",
            "tblObservers_EffortProfiles",
            // estimation set-up
            "tblUserIDs", "tblCpueEstimatorType", "tblEstimateType", "tblCpueMultiEstimatorScenarios",
            "tblCpueEstimatorDescriptions", "tblPbarScenarios", "tblPbarScenarioDefinitions",
            "tblCpueAggregationScenarios", "tblCpueAggregationScenarioDefinitions",
            "tblCpueContactMethodEstimatorScenarios", "tblContactMethodEstimatorScenarioDefinitions",
            "tblIbarScenarios", "tblIbarScenarioDefinitions", "tblESTIMATE_DEFINITION",
            "tblAreasInterestDefinitions", "tblSpeciesInterestDefinitions", "tblGearInterestDefinitions",
            "tblConfidenceIntervalOptions",
            // estimation output
            "tblOUTPUT_Cpue", "tblOUTPUTCpueSE", "tblOUTPUT_Ibar", "tblOUTPUTIbarSE", "tblOUTPUT_Pbar",
            "tblOUTPUTPbarSE", "tblOUTPUT_CATCH", "tblOUTPUT_SpecialCasesToReview", "tblEstimateRunStatus",
            "tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary", "tblOUTPUT_CatchTotals",
            // explorer, reports, saved queries
            "tblExplorerContent", "tblExportableResults", "tblUserQueries",
            "tblExportableResults_UserQueries", "MSysQueries", "MSysQueryParameters",
            // the file's own identifier
            "tblSurveyFile"};
        // Sorted so the list can be compared with the ORDER BY name result below.
        expected.sort();
        // NOT LIKE 'sqlite%' drops SQLite's own tables such as sqlite_sequence; any other extra or
        // missing table fails the exact comparison.
        const QStringList actual = db.rows(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
        // A failure here names the table that differs.
        QCOMPARE(actual, expected);

        // A merge of list items reads a table's key fields from its primary key, so every table has one.
        for (const QString& table : expected)
            QVERIFY2(db.count(QStringLiteral("pragma_table_info('%1') WHERE pk > 0").arg(table)) > 0,
                     qPrintable(table));
    }

    // One row per lookup table for its reserved -9999 entry, plus rows for the other values every
    // new file must hold.
    void fixedRows_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        // Row names include the table name so a failure shows which lookup lacks its reserved
        // entry.
        for (const QString& lookup : kLookupTables) {
            const QStringList fields = lookup.split(QLatin1Char('|'));
            QTest::addRow("%s -9999", qPrintable(fields[0]))
                << QStringLiteral("SELECT Name FROM %1 WHERE %2 = -9999").arg(fields[0], fields[1])
                << QStringLiteral("Not Provided");
        }
        // Exactly one row with ID 6 must exist.
        QTest::newRow("observation mode 6")
            << "SELECT count(*) FROM tblObservationModeDescriptions WHERE ObservationModeID = 6"
            << "1";
        // The || concatenation folds count, min and max into one string: 24 named rows with IDs
        // from 0 to 23 give "24 0-23".
        QTest::newRow("time blocks 0-23") << "SELECT count(*) || ' ' || min(TimeBlockID) || '-' || "
                                             "max(TimeBlockID) FROM tblTimeBlockDescriptions"
                                             " WHERE HourBlockName <> ''"
                                          << "24 0-23";
        // group_concat over an ordered subquery gives a stable string such as "1 Active, 2
        // Inactive".
        QTest::newRow("gear activities")
            << "SELECT group_concat(GearActivityID || ' ' || Name, ', ') FROM"
               " (SELECT * FROM tblGearActivityDescriptions ORDER BY GearActivityID)"
            << "1 Active, 2 Inactive";
        QTest::newRow("estimator types") << "SELECT group_concat(CpueEstimatorType || ' ' || Name, ', ') FROM"
                                            " (SELECT * FROM tblCpueEstimatorType ORDER BY CpueEstimatorType)"
                                         << "0 Ratio of Means, 1 Mean of Ratios";
        // Only the first nine characters are compared, so the rest of the name may vary.
        QTest::newRow("estimate type 2 is the bootstrap")
            << "SELECT substr(Name, 1, 9) FROM tblEstimateType WHERE EstimateTypeID = 2"
            << "Bootstrap";
        QTest::newRow("a point estimate type")
            << "SELECT count(*) FROM tblEstimateType WHERE EstimateTypeID <> 2"
            << "1";
        // group_concat with its default comma separator; exactly IDs 1 and 2 must exist.
        QTest::newRow("approaches 1 hierarchical and another")
            << "SELECT group_concat(MultiCpueEstimatorApproachID) FROM tblCpueMultiEstimatorScenarios"
            << "1,2";
        // Node keys in NodeID order, space separated; the order is part of the expectation.
        QTest::newRow("explorer nodes")
            << "SELECT group_concat(NodeKey, ' ') FROM (SELECT NodeKey FROM tblExplorerContent ORDER BY "
               "NodeID)"
            << "Vostra_Database Survey_Data frmCatchSurveys2002 frmEffortProfiles2002 frmGearCounts2002 "
               "frmAreaOpenings2002";
        // Counts child rows whose parent is Survey_Data and whose parent has the lower NodeID, so
        // each topic comes after its parent: four must qualify.
        QTest::newRow("explorer topics under Survey_Data, after their parent")
            << "SELECT count(*) FROM tblExplorerContent AS c JOIN tblExplorerContent AS p ON p.NodeID = "
               "c.ParentNodeID"
               " WHERE c.IsChild <> 0 AND p.NodeKey = 'Survey_Data' AND p.NodeID < c.NodeID"
            << "4";
        // Parameters sorted by query and Position; each item reads "query position name type".
        QTest::newRow("saved query parameters")
            << "SELECT group_concat(QueryName || ' ' || Position || ' ' || Name || ' ' || Type, ', ') FROM"
               " (SELECT * FROM MSysQueryParameters ORDER BY QueryName, Position)"
            << "sqryCpueEstimatorLookup 0 ContactMethodScenarioID Integer, "
               "sqryCpueEstimatorLookup 1 ObservationModeID Long, "
               "sqryEstimateCatchByStratum 0 EstimateID Long, sqryEstimateCatchTotals 0 EstimateID Long, "
               "sqryEstimateCpueByStratum 0 EstimateID Long, "
               "sqryInterviewMuPooler 0 AggregationScenarioID Integer, sqryInterviewMuPooler 1 "
               "ManagementUnitID Long";
    }

    // Runs one query against a fresh database and compares its first row with the expected text.
    void fixedRows() {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        // A new database per row, so no row depends on another.
        Db db(newDatabase());
        QCOMPARE(db.value(query), expected);
    }

    // One row per lookup table, passing its name and key column to the test below.
    void lookupNamesAreUniqueWithoutRegardToCase_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("idColumn");
        for (const QString& lookup : kLookupTables) {
            const QStringList fields = lookup.split(QLatin1Char('|'));
            QTest::newRow(qPrintable(fields[0])) << fields[0] << fields[1];
        }
    }

    // Requires each lookup Name to compare and sort without regard to case.
    void lookupNamesAreUniqueWithoutRegardToCase() {
        QFETCH(QString, table);
        QFETCH(QString, idColumn);
        Db db(newDatabase());
        // A first name goes in normally.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO %1 (%2, Name) VALUES (1, 'ABC')").arg(table, idColumn)),
                 SQLITE_OK);
        // 'abc' clashes with 'ABC' only if Name ignores case.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO %1 (%2, Name) VALUES (2, 'abc')").arg(table, idColumn)),
                 SQLITE_CONSTRAINT_UNIQUE);
        // 'not provided' clashes with the reserved -9999 row named "Not Provided".
        QCOMPARE(
            db.exec(
                QStringLiteral("INSERT INTO %1 (%2, Name) VALUES (2, 'not provided')").arg(table, idColumn)),
            SQLITE_CONSTRAINT_UNIQUE);
        // The editors find an existing name whatever its case, and lists sort as a user reads them.
        QCOMPARE(db.value(QStringLiteral("SELECT %1 FROM %2 WHERE Name = 'aBc'").arg(idColumn, table)),
                 QStringLiteral("1"));
        // Two more names added to show how ORDER BY sorts mixed case.
        QCOMPARE(
            db.exec(
                QStringLiteral("INSERT INTO %1 (%2, Name) VALUES (3, 'C'), (4, 'b')").arg(table, idColumn)),
            SQLITE_OK);
        // A case-sensitive sort would give ABC, C, b; a case-insensitive one gives ABC, b, C. The
        // -9999 row is kept out by the ID range.
        QCOMPARE(db.rows(QStringLiteral("SELECT Name FROM %1 WHERE %2 BETWEEN 1 AND 4 ORDER BY Name")
                             .arg(table, idColumn)),
                 QStringList({"ABC", "b", "C"}));
    }

    // Deleting a parent row (a survey header, a lookup item, a definition) removes every row that refers to
    // it, and only those.
    void deletingRowRemovesItsDependents_data() {
        // Each gone or kept entry is a row set: text after FROM, optionally with a WHERE clause,
        // passed to Db::count.
        QTest::addColumn<QString>("deletion");
        QTest::addColumn<QStringList>("gone"); // row sets that hold rows before and none after
        QTest::addColumn<QStringList>("kept"); // row sets that hold rows before and after

        // Picks one interview header by its date, so only that header and its rows are removed.
        const QString episode =
            QStringLiteral("tblCatchSurveys_Episode WHERE InterviewDate = '2008-07-01 12:00:00'");
        // Species and observer rows the interview refers to must survive its deletion.
        QTest::newRow("catch interview")
            << "DELETE FROM " + episode
            << QStringList{"tblCatchSurveys", "tblObserver_CatchSurveys", "tblHarvesters_CatchSurveys"}
            << QStringList{"tblSpecies WHERE SpeciesID = 1", "tblObserverNames WHERE ObserverID = 2"};
        // The deletion removes every flight; interview headers are unrelated and must stay.
        QTest::newRow("flight") << "DELETE FROM tblGearCount_Flight"
                                << QStringList{"tblGearCount", "tblObserver_GearCount"}
                                << QStringList{"tblCatchSurveys_Episode"};
        QTest::newRow("effort survey day") << "DELETE FROM tblEffortProfiles_Day"
                                           << QStringList{"tblEffortProfiles", "tblObservers_EffortProfiles"}
                                           << QStringList{"tblAccessSiteDescriptions WHERE AccessSiteID = 1"};
        QTest::newRow("estimate definition") << "DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = 1"
                                             << QStringList{"tblAreasInterestDefinitions",
                                                            "tblSpeciesInterestDefinitions",
                                                            "tblGearInterestDefinitions",
                                                            "tblConfidenceIntervalOptions",
                                                            "tblOUTPUT_Cpue",
                                                            "tblOUTPUTCpueSE",
                                                            "tblOUTPUT_Ibar",
                                                            "tblOUTPUTIbarSE",
                                                            "tblOUTPUT_Pbar",
                                                            "tblOUTPUTPbarSE",
                                                            "tblOUTPUT_CATCH",
                                                            "tblOUTPUT_SpecialCasesToReview"}
                                             << QStringList{"tblUserIDs", "tblPbarScenarios"};
        // Scenario rows go, while the access sites their definitions point to stay.
        QTest::newRow("Pbar scenario")
            << "DELETE FROM tblPbarScenarios" << QStringList{"tblPbarScenarioDefinitions"}
            << QStringList{"tblAccessSiteDescriptions WHERE AccessSiteID > 0"};
        QTest::newRow("CPUE aggregation scenario")
            << "DELETE FROM tblCpueAggregationScenarios"
            << QStringList{"tblCpueAggregationScenarioDefinitions"} << QStringList{};
        QTest::newRow("contact-method scenario")
            << "DELETE FROM tblCpueContactMethodEstimatorScenarios"
            << QStringList{"tblContactMethodEstimatorScenarioDefinitions"}
            << QStringList{"tblCpueEstimatorDescriptions"};
        QTest::newRow("Ibar scenario")
            << "DELETE FROM tblIbarScenarios" << QStringList{"tblIbarScenarioDefinitions"}
            << QStringList{"tblObservationModeDescriptions WHERE ObservationModeID = 3"};
        QTest::newRow("report") << "DELETE FROM tblExportableResults"
                                << QStringList{"tblExportableResults_UserQueries"}
                                << QStringList{"tblUserQueries"};
        QTest::newRow("registered query")
            << "DELETE FROM tblUserQueries" << QStringList{"tblExportableResults_UserQueries"}
            << QStringList{"tblExportableResults"};
        // The upper-case name still removes the parameters of qrySpecies, so the link between the
        // two tables ignores case; the non-empty kept set shows other queries' parameters remain.
        QTest::newRow("saved query") << "DELETE FROM MSysQueries WHERE Name = 'QRYSPECIES'"
                                     << QStringList{"MSysQueryParameters WHERE QueryName = 'qrySpecies'"}
                                     << QStringList{"MSysQueryParameters"};

        // Lookup items: the survey, opening, scope and scenario rows that use them go with them.
        QTest::newRow("management unit")
            << "DELETE FROM tblManagementUnitDescriptions WHERE ManagementUnitID = 1"
            << QStringList{"tblCatchSurveys_Episode",
                           "tblCatchSurveys",
                           "tblAreaOpenings",
                           "tblGearCount_Flight",
                           "tblGearCount",
                           "tblAccessSiteDescriptions WHERE ManagementUnitID = 1",
                           "tblEffortProfiles_Day",
                           "tblEffortProfiles",
                           "tblAreasInterestDefinitions",
                           "tblPbarScenarioDefinitions WHERE ManagementUnitID = 1",
                           "tblCpueAggregationScenarioDefinitions WHERE 1 IN (ManagementUnitID, "
                           "UseInterviewsFromMU)"}
            << QStringList{"tblAccessSiteDescriptions WHERE AccessSiteID = 2",
                           "tblPbarScenarioDefinitions WHERE ManagementUnitID = 2",
                           "tblCpueAggregationScenarioDefinitions WHERE ManagementUnitID = 2",
                           "tblESTIMATE_DEFINITION"};
        // Site 1's effort surveys and scope rows go; site 2's scope rows stay.
        QTest::newRow("access site") << "DELETE FROM tblAccessSiteDescriptions WHERE AccessSiteID = 1"
                                     << QStringList{"tblEffortProfiles_Day", "tblEffortProfiles",
                                                    "tblObservers_EffortProfiles",
                                                    "tblPbarScenarioDefinitions WHERE AccessSiteID = 1"}
                                     << QStringList{"tblPbarScenarioDefinitions WHERE AccessSiteID = 2"};
        // Only rows of gear type 1 go; those of gear type 2 are kept.
        QTest::newRow("gear type") << "DELETE FROM tblGearTypeDescriptions WHERE GearTypeID = 1"
                                   << QStringList{"tblCatchSurveys_Episode",
                                                  "tblGearCount WHERE GearTypeID = 1",
                                                  "tblEffortProfiles WHERE GearTypeID = 1",
                                                  "tblAreaOpenings WHERE GearTypeID = 1",
                                                  "tblGearInterestDefinitions"}
                                   << QStringList{"tblGearCount WHERE GearTypeID = 2",
                                                  "tblEffortProfiles WHERE GearTypeID = 2",
                                                  "tblAreaOpenings WHERE GearTypeID = 2"};
        // Catch rows of species 1 go but their interview headers stay, since a header may still
        // hold other species.
        QTest::newRow("species") << "DELETE FROM tblSpecies WHERE SpeciesID = 1"
                                 << QStringList{"tblCatchSurveys WHERE SpeciesID = 1",
                                                "tblAreaOpenings WHERE SpeciesID = 1",
                                                "tblSpeciesInterestDefinitions"}
                                 << QStringList{"tblCatchSurveys_Episode",
                                                "tblCatchSurveys WHERE SpeciesID = 2",
                                                "tblAreaOpenings WHERE SpeciesID = 2"};
        // Deleting the lead observer removes the headers that name it and, with them, their child
        // rows.
        QTest::newRow("lead observer")
            << "DELETE FROM tblObserverNames WHERE ObserverID = 1"
            << QStringList{"tblCatchSurveys_Episode", "tblObserver_CatchSurveys", "tblGearCount_Flight",
                           "tblGearCount", "tblEffortProfiles_Day"}
            << QStringList{"tblAreaOpenings"};
        // A crew observer only removes its own link rows; the headers stay.
        QTest::newRow("crew observer") << "DELETE FROM tblObserverNames WHERE ObserverID = 2"
                                       << QStringList{"tblObserver_CatchSurveys", "tblObserver_GearCount"}
                                       << QStringList{"tblCatchSurveys_Episode", "tblGearCount_Flight"};
        // The primary harvester is referred to by the interview header, so the header goes with
        // it.
        QTest::newRow("primary harvester")
            << "DELETE FROM tblHarvesters WHERE HarvesterID = 1"
            << QStringList{"tblCatchSurveys_Episode", "tblHarvesters_CatchSurveys"}
            << QStringList{"tblGearCount_Flight"};
        // A group harvester only appears in the link table, so only those rows go.
        QTest::newRow("group harvester")
            << "DELETE FROM tblHarvesters WHERE HarvesterID = 2" << QStringList{"tblHarvesters_CatchSurveys"}
            << QStringList{"tblCatchSurveys_Episode"};
        QTest::newRow("native band") << "DELETE FROM tblNativeBands WHERE BandAffiliationID = 1"
                                     << QStringList{"tblCatchSurveys_Episode", "tblCatchSurveys"}
                                     << QStringList{};
        QTest::newRow("permit") << "DELETE FROM tblPermitDescriptions WHERE PermitID = 1"
                                << QStringList{"tblCatchSurveys_Episode", "tblCatchSurveys"} << QStringList{};
        QTest::newRow("observation method")
            << "DELETE FROM tblObservationTechnique WHERE ObservationMethodID = 1"
            << QStringList{"tblCatchSurveys_Episode"} << QStringList{};
        // Contact mode 1 removes catch rows and scope rows that use it, while mode 3 rows stay.
        QTest::newRow("interview contact method")
            << "DELETE FROM tblObservationModeDescriptions WHERE ObservationModeID = 1"
            << QStringList{"tblCatchSurveys",
                           "tblContactMethodEstimatorScenarioDefinitions WHERE ObservationModeID = 1"}
            << QStringList{"tblCatchSurveys_Episode", "tblGearCount",
                           "tblContactMethodEstimatorScenarioDefinitions WHERE ObservationModeID = 3"};
        // Mode 3 is the count mode of the gear counts here, so counts and Ibar definitions go
        // while flights stay.
        QTest::newRow("count mode")
            << "DELETE FROM tblObservationModeDescriptions WHERE ObservationModeID = 3"
            << QStringList{"tblGearCount", "tblIbarScenarioDefinitions"}
            << QStringList{"tblGearCount_Flight", "tblCatchSurveys"};
        QTest::newRow("observation conditions")
            << "DELETE FROM tblObservationConditionsDescriptions WHERE ObservationConditionsID = 1"
            << QStringList{"tblGearCount_Flight", "tblEffortProfiles_Day"}
            << QStringList{"tblCatchSurveys_Episode"};
        QTest::newRow("CPUE estimator")
            << "DELETE FROM tblCpueEstimatorDescriptions WHERE CpueEstimatorID = 1"
            << QStringList{"tblContactMethodEstimatorScenarioDefinitions WHERE CpueEstimatorID = 1"}
            << QStringList{"tblContactMethodEstimatorScenarioDefinitions WHERE CpueEstimatorID = 2"};
    }

    // Checks one deletion from the table above.
    void deletingRowRemovesItsDependents() {
        QFETCH(QString, deletion);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, kept);
        // Every row uses the relations fixture, loaded into a fresh database.
        Db db(newDatabase(fixture(QStringLiteral("schema_relations.sql"))));
        // Every named row set must hold rows before the deletion; otherwise "gone" would pass
        // without proving anything.
        for (const QString& rows : gone + kept)
            QVERIFY2(db.count(rows) > 0, qPrintable("the fixture lacks " + rows));

        // The deletion itself must succeed; a RESTRICT rule would make it fail here.
        QCOMPARE(db.exec(deletion), SQLITE_OK);
        for (const QString& rows : gone)
            QVERIFY2(db.count(rows) == 0, qPrintable("left behind: " + rows));
        for (const QString& rows : kept)
            QVERIFY2(db.count(rows) > 0, qPrintable("removed as well: " + rows));
        // foreign_key_check answers no rows only when no row points to a missing parent.
        QVERIFY(db.rows(QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
    }

    // A merge of list items re-points a header's key column; the header's child rows must follow it.
    void repointingHeaderKeyCarriesItsChildren_data() {
        // Each row gives the update, the child tables, the shared key column and the value the
        // children must take.
        QTest::addColumn<QString>("update");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("newValue");

        // Child tables of the three header kinds, each carrying the header's key columns.
        const QStringList interview = {"tblCatchSurveys", "tblObserver_CatchSurveys",
                                       "tblHarvesters_CatchSurveys"};
        const QStringList flight = {"tblGearCount", "tblObserver_GearCount"};
        const QStringList day = {"tblEffortProfiles", "tblObservers_EffortProfiles"};
        // Moves headers from unit 1 to unit 2; their children must follow.
        QTest::newRow("interview management unit")
            << "UPDATE tblCatchSurveys_Episode SET ManagementUnitID = 2 WHERE ManagementUnitID = 1"
            << interview << "ManagementUnitID" << 2;
        QTest::newRow("interview gear type")
            << "UPDATE tblCatchSurveys_Episode SET GearTypeID = 2 WHERE GearTypeID = 1" << interview
            << "GearTypeID" << 2;
        QTest::newRow("interview lead observer")
            << "UPDATE tblCatchSurveys_Episode SET PrimaryObserverID = 3 WHERE PrimaryObserverID = 1"
            << interview << "PrimaryObserverID" << 3;
        QTest::newRow("flight management unit")
            << "UPDATE tblGearCount_Flight SET ManagementUnitID = 2 WHERE ManagementUnitID = 1" << flight
            << "ManagementUnitID" << 2;
        QTest::newRow("flight lead observer")
            << "UPDATE tblGearCount_Flight SET PrimaryObserverID = 3 WHERE PrimaryObserverID = 1" << flight
            << "PrimaryObserverID" << 3;
        QTest::newRow("effort survey access site")
            << "UPDATE tblEffortProfiles_Day SET AccessSiteID = 2 WHERE AccessSiteID = 1" << day
            << "AccessSiteID" << 2;
        QTest::newRow("effort survey lead observer")
            << "UPDATE tblEffortProfiles_Day SET PrimaryObserverID = 3 WHERE PrimaryObserverID = 1" << day
            << "PrimaryObserverID" << 3;
    }

    // Checks that updating a header key updates the same column in its child rows.
    void repointingHeaderKeyCarriesItsChildren() {
        QFETCH(QString, update);
        QFETCH(QStringList, children);
        QFETCH(QString, column);
        QFETCH(int, newValue);
        // Same relations fixture as the deletion test.
        Db db(newDatabase(fixture(QStringLiteral("schema_relations.sql"))));
        // Full row count of each child table before the update, which must be above zero.
        QList<qint64> before;
        for (const QString& child : children) {
            before << db.count(child);
            QVERIFY2(before.last() > 0, qPrintable(child));
        }

        // The update must succeed rather than be refused by a foreign key.
        QCOMPARE(db.exec(update), SQLITE_OK);
        // After the update, the count of rows holding the new value must equal the full count
        // before, so every child row now carries it and none was lost.
        for (qsizetype i = 0; i < children.size(); ++i)
            QCOMPARE(db.count(QStringLiteral("%1 WHERE %2 = %3").arg(children[i], column).arg(newValue)),
                     before[i]);
        // Nothing may point to the old key value after the update.
        QVERIFY(db.rows(QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
    }

    // The CPUE gathering runs the two saved queries with two values set by position.
    void savedQueriesAnswerByPosition_data() {
        // Each row names a saved query, the two values bound by position and the rows it must
        // answer.
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QStringList>("expected");
        // Scenario 1 pools unit 1 with units 1 and 2 but unit 2 only with itself.
        QTest::newRow("pooled units of unit 1") << "sqryInterviewMuPooler" << 1 << 1 << QStringList{"1", "2"};
        QTest::newRow("pooled units of unit 2") << "sqryInterviewMuPooler" << 1 << 2 << QStringList{"2"};
        QTest::newRow("unit without pooling group") << "sqryInterviewMuPooler" << 2 << 1 << QStringList{};
        // Each answer has two columns, joined by "|", such as "0|30".
        QTest::newRow("estimator of contact method 1")
            << "sqryCpueEstimatorLookup" << 1 << 1 << QStringList{"0|30"};
        QTest::newRow("estimator of contact method 3")
            << "sqryCpueEstimatorLookup" << 1 << 3 << QStringList{"1|60"};
        QTest::newRow("contact method without estimator")
            << "sqryCpueEstimatorLookup" << 1 << 6 << QStringList{};
        // An unknown scenario gives no rows.
        QTest::newRow("scenario without rows") << "sqryCpueEstimatorLookup" << 2 << 1 << QStringList{};
    }

    // Runs a saved query as the program would: SQL from MSysQueries, parameters bound in Position
    // order.
    void savedQueriesAnswerByPosition() {
        QFETCH(QString, query);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QStringList, expected);
        Db db(newDatabase(fixture(QStringLiteral("schema_relations.sql"))));
        // A missing query would give an empty string and fail at prepare.
        const QString sql =
            db.value(QStringLiteral("SELECT SQL FROM MSysQueries WHERE Name = '%1'").arg(query));
        // Parameter names in Position order, so index 0 receives `first`.
        const QStringList parameters = db.rows(
            QStringLiteral("SELECT Name FROM MSysQueryParameters WHERE QueryName = '%1' ORDER BY Position")
                .arg(query));
        // Both queries take exactly two parameters.
        QCOMPARE(parameters.size(), 2);

        sqlite3_stmt* statement = nullptr;
        // The stored SQL must compile against the schema.
        QCOMPARE(sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &statement, nullptr),
                 SQLITE_OK);
        // The SQL must hold exactly two placeholders, matching the two stored parameters.
        QCOMPARE(sqlite3_bind_parameter_count(statement), 2);
        // Values in Position order, matching `parameters`.
        const int values[] = {first, second};
        for (int position = 0; position < 2; ++position) {
            // Placeholders are named ":" plus the stored name; index 0 means no such placeholder,
            // and the test fails naming it.
            const int index =
                sqlite3_bind_parameter_index(statement, (":" + parameters[position]).toUtf8().constData());
            QVERIFY2(index > 0, qPrintable(parameters[position]));
            sqlite3_bind_int(statement, index, values[position]);
        }
        // Reuses Db's formatter, so rows look the same as Db::rows output.
        const QStringList actual = Db::collect(statement);
        sqlite3_finalize(statement);
        QCOMPARE(actual, expected);
    }

    // Builds the demo database and checks its header, integrity and the rules its sample data must
    // follow.
    void demoDatabaseIsConsistent() {
        const QString path = newPath();
        // The demo creator takes only a path.
        SurveySchema::createDemoDatabase(path);
        Db db(path);
        QCOMPARE(db.value(QStringLiteral("PRAGMA application_id")).toLongLong(), 1448301650LL);
        // An empty list means every foreign key resolves.
        QCOMPARE(db.rows(QStringLiteral("PRAGMA foreign_key_check")), QStringList());
        // integrity_check answers one row, "ok", when it finds no problem.
        QCOMPARE(db.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});

        // Each of these tables must hold at least one row, so the demo exercises every relation.
        for (const char* table : {"tblCatchSurveys_Episode",
                                  "tblCatchSurveys",
                                  "tblObserver_CatchSurveys",
                                  "tblHarvesters_CatchSurveys",
                                  "tblGearCount_Flight",
                                  "tblGearCount",
                                  "tblObserver_GearCount",
                                  "tblEffortProfiles_Day",
                                  "tblEffortProfiles",
                                  "tblObservers_EffortProfiles",
                                  "tblAreaOpenings",
                                  "tblCpueEstimatorDescriptions",
                                  "tblPbarScenarioDefinitions",
                                  "tblCpueAggregationScenarioDefinitions",
                                  "tblContactMethodEstimatorScenarioDefinitions",
                                  "tblIbarScenarioDefinitions",
                                  "tblUserIDs",
                                  "tblAreasInterestDefinitions",
                                  "tblSpeciesInterestDefinitions",
                                  "tblGearInterestDefinitions",
                                  "tblConfidenceIntervalOptions",
                                  "tblExportableResults_UserQueries"})
            QVERIFY2(db.count(QLatin1String(table)) > 0, table);
        // Three real management units besides the -9999 entry.
        QCOMPARE(db.count(QStringLiteral("tblManagementUnitDescriptions WHERE ManagementUnitID > 0")), 3);
        // Every effort profile uses observation mode 6.
        QCOMPARE(db.count(QStringLiteral("tblEffortProfiles WHERE ObservationModeID <> 6")), 0);
        // Two estimate definitions, and no output yet since nothing has been estimated.
        QCOMPARE(db.count(QStringLiteral("tblESTIMATE_DEFINITION")), 2);
        QCOMPARE(db.count(QStringLiteral("tblOUTPUT_Cpue")), 0);

        // Openings: year and week of the end, days open to three decimals and never below one day.
        for (const QString& row : db.rows(QStringLiteral(
                 "SELECT StartOpening, EndOpening, Year, Week, NumberDaysOpen FROM tblAreaOpenings"))) {
            // Columns: start, end, year, week and days open.
            const QStringList f = row.split(QLatin1Char('|'));
            // Both ends must parse in the stored format.
            const QDateTime start = stored(f[0]), end = stored(f[1]);
            QVERIFY2(start.isValid() && end.isValid() && start < end, qPrintable(row));
            QCOMPARE(f[2].toInt(), end.date().year());
            QCOMPARE(f[3].toInt(), statisticalWeek(end.date()));
            // Seconds to minutes to days, rounded to three decimals: 36 hours give 129600 / 60 /
            // 1440 = 1.5.
            const double days = std::round(start.secsTo(end) / 60.0 / 1440.0 * 1000.0) / 1000.0;
            // A 12-hour opening gives 0.5 days, which the floor raises to 1.0.
            QCOMPARE(f[4].toDouble(), std::max(1.0, days));
        }
        // Interviews carry the week of the fishing end, flights the week of the flight.
        for (const QString& row : db.rows(QStringLiteral(
                 "SELECT FishingStartTime, FishingEndTime, InterviewDate, Week FROM tblCatchSurveys"))) {
            // Columns: fishing start, fishing end, interview time and week.
            const QStringList f = row.split(QLatin1Char('|'));
            // Fishing must end after it starts and no later than the interview.
            QVERIFY2(stored(f[0]) < stored(f[1]) && stored(f[1]) <= stored(f[2]), qPrintable(row));
            // The week comes from the fishing end, not from the interview date.
            QCOMPARE(f[3].toInt(), statisticalWeek(stored(f[1]).date()));
        }
        // section(1) gives the text after the first "|", the week; section(0, 0) gives the time.
        for (const QString& row : db.rows(QStringLiteral("SELECT TimeMUEntered, Week FROM tblGearCount")))
            QCOMPARE(row.section(QLatin1Char('|'), 1).toInt(),
                     statisticalWeek(stored(row.section(QLatin1Char('|'), 0, 0)).date()));
        // A full 24 hours per gear type and activity of every effort survey.
        QCOMPARE(db.count(QStringLiteral(
                     "(SELECT count(*) AS n FROM tblEffortProfiles GROUP BY AccessSiteID, "
                     "SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID) WHERE n <> 24")),
                 0);

        // The estimates cover whole statistical weeks of one year, ending on Sundays.
        for (const QString& row :
             db.rows(QStringLiteral("SELECT DateStart, DateEnd FROM tblESTIMATE_DEFINITION"))) {
            // Columns: period start and period end.
            const QStringList period = row.split(QLatin1Char('|'));
            // dayOfWeek 7 is Sunday; both the start and the end must be Sundays.
            QCOMPARE(stored(period[0]).date().dayOfWeek(), 7);
            QCOMPARE(stored(period[1]).date().dayOfWeek(), 7);
            // Start and end in the same calendar year, so weeks do not straddle two numberings.
            QCOMPARE(stored(period[0]).date().year(), stored(period[1]).date().year());
        }
    }

    // Creation must refuse an existing file, fail on a missing folder, and leave no database or
    // journal after a failing script.
    void creationRefusesAnExistingFileAndLeavesNothingOnFailure() {
        // An existing file is neither replaced nor touched.
        const QString existing = newPath();
        {
            // Scoped so the file is closed before creation is tried on it.
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a survey database");
        }
        // The survey creator's message must say the file already exists.
        QVERIFY(failureOf([&] {
                    SurveySchema::createSurveyDatabase(existing);
                }).contains(QStringLiteral("already exists")));
        // The demo creator must fail too; only the presence of a message is checked.
        QVERIFY(!failureOf([&] { SurveySchema::createDemoDatabase(existing); }).isEmpty());
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must still hold exactly the bytes written above.
        QCOMPARE(file.readAll(), QByteArray("not a survey database"));

        // A folder that does not exist.
        const QString nowhere = m_dir.filePath(QStringLiteral("missing/survey.db"));
        // The folder is not created, so creation must fail.
        QVERIFY(!failureOf([&] { SurveySchema::createSurveyDatabase(nowhere); }).isEmpty());
        // Nothing may appear at that path.
        QVERIFY(!QFile::exists(nowhere));

        // A script that fails half-way leaves no half-made database behind.
        const QString broken = newPath();
        // 'COHO' repeats 'Coho' under case-insensitive Name, so the second insert fails after the
        // schema and first row were written.
        const QString message = failureOf([&] {
            SurveySchema::createSurveyDatabase(
                broken, QStringLiteral("INSERT INTO tblSpecies (SpeciesID, Name) VALUES (1, 'Coho');\n"
                                       "INSERT INTO tblSpecies (SpeciesID, Name) VALUES (2, 'COHO');"));
        });
        // The message must name the file and SQLite's UNIQUE error, so a user can tell which file
        // failed and why.
        QVERIFY2(message.contains(broken) && message.contains(QStringLiteral("UNIQUE")), qPrintable(message));
        QVERIFY(!QFile::exists(broken));
        // No rollback journal may be left beside the deleted file either.
        QVERIFY(!QFile::exists(broken + QStringLiteral("-journal")));
    }
};

// Runs the tests under a QCoreApplication; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_SurveySchema)
#include "tst_SurveySchema.moc"
