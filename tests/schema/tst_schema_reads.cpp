// What the programs read from a survey database as its schema declares it: every stored date comes
// back as a date (so that it reaches a workbook as a date cell), and the estimate summaries among
// the saved queries (per stratum for catch and CPUE, and the estimate's catch per species, each with
// the point estimate, the bootstrap standard error and the 2.5 and 97.5 percentiles) give the
// figures of a small estimate worked out by hand, for output that an earlier version of the program
// stored and the upgrade summed up.

#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"

#include <QtTest>

#include <sqlite3.h>

namespace {

// Estimate 1 of the demo database, run with 41 bootstrap replicates (r = 1..41), stored in a
// shuffled order (17 r mod 41) so that nothing depends on the order of the rows:
//   week 27, A1a, Set net, Sockeye:   replicate 0 catch 120, replicate r catch 100 + r, CPUE 0.5 + r/100
//   week 28, A1a, Set net, Sockeye:   replicate 0 catch 5,   replicate r catch 2 r,     CPUE 0.02 r
//   week 27, A2b, Drift net, Chinook: replicate 0 only (catch 7, CPUE 0.25)
//   week 29, A1a, Set net, Sockeye:   no point estimate (sent to review), replicate r catch 1000
// and estimate 2 with rows of its own that must not count.
// By hand (r = 1..41 has mean 21 and sample standard deviation sqrt(41 * 42 / 12) = sqrt(143.5)):
//   nearest-rank percentiles of 41 values: 2.5 % is the ceil(1.025) = 2nd smallest, 97.5 % the
//   ceil(39.975) = 40th.
const char* kRun = R"(
WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 41),
shuffled(k) AS (SELECT (17 * n) % 41 + 1 FROM r)
INSERT INTO tblOUTPUT_CATCH (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Catch)
  SELECT 1, k, 2008, 27, 1, 1, 1, 100 + k FROM shuffled
  UNION ALL SELECT 1, k, 2008, 28, 1, 1, 1, 2 * k FROM shuffled
  UNION ALL SELECT 1, k, 2008, 29, 1, 1, 1, 1000 FROM shuffled
  UNION ALL SELECT 2, k, 2008, 27, 1, 1, 1, 1000 * k FROM shuffled;
INSERT INTO tblOUTPUT_SpecialCasesToReview (EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID)
  VALUES (1, 2008, 29, 1, 1, 1);
INSERT INTO tblOUTPUT_CATCH (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Catch) VALUES
  (1, 0, 2008, 27, 1, 1, 1, 120), (1, 0, 2008, 28, 1, 1, 1, 5), (1, 0, 2008, 27, 2, 2, 2, 7),
  (2, 0, 2008, 27, 1, 1, 1, 999);
WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 41),
shuffled(k) AS (SELECT (17 * n) % 41 + 1 FROM r)
INSERT INTO tblOUTPUT_Cpue (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Cpue)
  SELECT 1, k, 2008, 27, 1, 1, 1, 0.5 + k / 100.0 FROM shuffled
  UNION ALL SELECT 1, k, 2008, 28, 1, 1, 1, 0.02 * k FROM shuffled;
INSERT INTO tblOUTPUT_Cpue (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Cpue) VALUES
  (1, 0, 2008, 27, 1, 1, 1, 0.6), (1, 0, 2008, 28, 1, 1, 1, 0.04), (1, 0, 2008, 27, 2, 2, 2, 0.25);
INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, ReplicatesStored, RunFinished) VALUES
  (1, 42, 42, 1), (2, 42, 42, 1);
)";

const double kSd = std::sqrt(41.0 * 42.0 / 12.0);

using Row = QVariantList;

} // namespace

class TestSchemaReads : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    dao::Database db;

    QList<Row> run(const QString& query, qint32 estimateID) {
        dao::QueryDef saved = db.QueryDefs(query);
        if (saved.parameterCount() != 1 || saved.Parameters(0).name != QLatin1String("EstimateID"))
            qFatal("%s: unexpected parameters", qPrintable(query));
        return testsupport::savedQueryRows(db, query, {estimateID});
    }

    static void compareRow(const Row& got, const Row& expected) {
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            if (expected[i].isNull()) {
                QVERIFY2(got[i].isNull(),
                         qPrintable(QStringLiteral("column %1: %2").arg(i).arg(got[i].toString())));
            } else if (expected[i].typeId() == QMetaType::Double) {
                QVERIFY2(!got[i].isNull(), qPrintable(QStringLiteral("column %1 is Null").arg(i)));
                QVERIFY2(std::abs(got[i].toDouble() - expected[i].toDouble()) < 1e-9,
                         qPrintable(QStringLiteral("column %1: %2, not %3")
                                        .arg(i)
                                        .arg(got[i].toDouble(), 0, 'g', 17)
                                        .arg(expected[i].toDouble(), 0, 'g', 17)));
            } else {
                QCOMPARE(got[i].toString(), expected[i].toString());
            }
        }
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        // The output as the version-2 program stored it: replicates only, no summaries; the first
        // read-write open works them out.
        const QString path = box->path(QStringLiteral("survey.db3"));
        testsupport::runScriptOn(path, QStringLiteral("BEGIN;") + testsupport::earlierDemoScript(2) +
                                           QString::fromLatin1(kRun) + QStringLiteral("COMMIT;"));
        db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
    }
    void cleanup() {
        db.Close();
        box.reset();
    }

    void everyStoredDateReadsBackAsADate() {
        // Every column of the demo database that holds a date-time (the text the program stores
        // for one) reads back as a date, child tables' copies of their header's keys included.
        const QString iso =
            QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
        QStringList checked;
        QStringList asText;
        for (dao::Recordset tables =
                 db.OpenRecordset(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                 "name NOT LIKE 'sqlite%' ORDER BY name"));
             !tables.isEOF(); tables.MoveNext()) {
            const QString table = tables.Fields(0).toString();
            for (dao::Recordset columns =
                     db.OpenRecordset(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
                 !columns.isEOF(); columns.MoveNext()) {
                const QString column = columns.Fields(0).toString();
                const dao::Recordset value =
                    db.OpenRecordset(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%1\" GLOB ? LIMIT 1")
                                         .arg(column, table),
                                     {iso});
                if (value.isEOF()) continue;
                checked << table + QLatin1Char('.') + column;
                if (value.Fields(0).typeId() != QMetaType::QDateTime) asText << checked.last();
            }
        }
        QVERIFY(checked.contains(QStringLiteral("tblGearCount.TimeMUEntered")));
        QVERIFY(checked.size() >= 20);
        QCOMPARE(asText, QStringList());
        // The demo's own "Weekly summary" lists the gear counts' times.
        dao::QueryDef gear = db.QueryDefs(QStringLiteral("qryActiveGearByUnit"));
        gear.setParameter(0, 27);
        gear.setParameter(1, 29);
        const dao::Recordset rs = gear.OpenRecordset();
        QVERIFY(!rs.isEOF());
        QCOMPARE(rs.Fields(QStringLiteral("TimeMUEntered")).typeId(), QMetaType::QDateTime);
    }

    // The summaries find their rows by key, whatever the number of replicates: the point estimates
    // (replicate 0) and the stored summaries of one estimate, never a pass over an output table.
    void summariesFindTheirRowsByKey() {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(box->path(QStringLiteral("survey.db3")).toUtf8().constData(), &raw,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        const auto plan = [&](const QString& sql) {
            QStringList lines;
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(raw, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &st,
                                   nullptr) != SQLITE_OK)
                return QStringList{QString::fromUtf8(sqlite3_errmsg(raw))};
            while (sqlite3_step(st) == SQLITE_ROW)
                lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
            sqlite3_finalize(st);
            return lines;
        };
        for (const char* query :
             {"sqryEstimateCatchTotals", "sqryEstimateCatchByStratum", "sqryEstimateCpueByStratum"}) {
            const QString sql = db.QueryDefs(QLatin1String(query)).SQL();
            const QStringList lines = plan(sql);
            int output = 0;
            for (const QString& line : lines) {
                if (!line.contains(QLatin1String("tblOUTPUT_"))) continue;
                ++output;
                QVERIFY2(line.startsWith(QLatin1String("SEARCH")) &&
                             line.contains(QLatin1String("EstimateID=?")),
                         qPrintable(QLatin1String(query) + QStringLiteral(": ") +
                                    lines.join(QStringLiteral("; "))));
            }
            QVERIFY2(output > 0, qPrintable(lines.join(QStringLiteral("; "))));
        }
        sqlite3_close(raw);
    }

    void summaries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<Row>>("expected");
        const QString estimate = QStringLiteral("Weeks 27-29 of 2008, weekly");
        const QString a1a = QStringLiteral("A1a:   River mouth to Rock Bridge");
        const QString a2b = QStringLiteral("A2b:   Rock Bridge to Falls Canyon");
        const QVariant none;
        // Estimate, Year, Week, unit, gear, species, point estimate, standard error, 2.5 %, 97.5 %,
        // bootstrap replicates.
        QTest::newRow("catch by stratum")
            << QStringLiteral("sqryEstimateCatchByStratum")
            << QList<Row>{{estimate, 2008, 27, a1a, "Set net", "Sockeye salmon", 120, kSd, 102, 140, 41},
                          {estimate, 2008, 27, a2b, "Drift net", "Chinook salmon", 7, none, none, none, 0},
                          {estimate, 2008, 28, a1a, "Set net", "Sockeye salmon", 5, 2 * kSd, 4, 80, 41}};
        QTest::newRow("CPUE by stratum")
            << QStringLiteral("sqryEstimateCpueByStratum")
            << QList<Row>{
                   {estimate, 2008, 27, a1a, "Set net", "Sockeye salmon", 0.6, kSd / 100, 0.52, 0.9, 41},
                   {estimate, 2008, 27, a2b, "Drift net", "Chinook salmon", 0.25, none, none, none, 0},
                   {estimate, 2008, 28, a1a, "Set net", "Sockeye salmon", 0.04, 0.02 * kSd, 0.04, 0.8, 41}};
        // Per species over the strata with a point estimate: replicate r of Sockeye is (100 + r) + 2 r =
        // 100 + 3 r (week 29 has no point estimate: it is not summed in any replicate, and counted as a
        // stratum without an estimate). Chinook's one stratum has no bootstrap replicate: all 41 are
        // left out. Then: replicates, left out, strata summed, strata without an estimate.
        QTest::newRow("catch totals")
            << QStringLiteral("sqryEstimateCatchTotals")
            << QList<Row>{{estimate, "Chinook salmon", 7, none, none, none, 0, 41, 1, 0},
                          {estimate, "Sockeye salmon", 125, 3 * kSd, 106, 220, 41, 0, 2, 1}};
    }
    void summaries() {
        QFETCH(QString, query);
        QFETCH(QList<Row>, expected);
        const QList<Row> got = run(query, 1);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            compareRow(got[i], expected[i]);
        // An estimate that was never run has nothing to summarise, nor has one whose last run
        // did not finish.
        QVERIFY(run(query, 99).isEmpty());
        db.Execute(QStringLiteral("UPDATE tblEstimateRunStatus SET RunFinished = 0 WHERE EstimateID = 1"));
        QVERIFY(run(query, 1).isEmpty());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestSchemaReads t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_schema_reads.moc"
