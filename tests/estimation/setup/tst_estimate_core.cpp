// Estimate definitions without windows: what is stored and read back, a changed definition's new
// identifier, the refusal to replace a performed one, the cascade of a delete, the definitions that
// name an item, the bootstrap count and the week rule.

#include "BootOptionsResult.h"
#include "EstimateDefinitionStore.h"
#include "EstimateTestKit.h"
#include "WeekEndingRule.h"
#include "dao/TransactionScope.h"

#include <QtTest>

using namespace estimate_test;

namespace {

// A bootstrap definition with description an empty text and gears an empty list, naming fixture
// items: user 2, ibar scenario 2, pbar 1, CPUE aggregation 2, contact method 1, approach 1, areas
// 1 and 3, species 2, and 500 replicates; the creation stamp is never set here.
EstimateDefinition sample() {
    EstimateDefinition d;
    d.name = QStringLiteral("Delta's weeks");
    d.description = QString(); // typed as nothing
    d.userId = 2;
    d.dateStart = QDate(2009, 7, 5);
    d.dateEnd = QDate(2009, 7, 26);
    d.weeklyEstimates = false;
    d.estimateTypeId = EstimateDefinition::kBootstrapType;
    d.ibarScenarioId = 2;
    d.pbarScenarioId = 1;
    d.cpueAggregationScenarioId = 2;
    d.contactMethodScenarioId = 1;
    d.approachId = 1;
    d.preferRatioOfMeans = false;
    d.areas = {1, 3};
    d.species = {2};
    d.gears = {};
    d.numBoot = 500;
    return d;
}

} // namespace

// Each test runs on a fresh sandbox and a survey opened with the fixture, which holds definitions
// 1 to 3; writes go through a TransactionScope and count only once committed.
class TestEstimateCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        openSurvey(*box);
    }
    void cleanup() {
        closeSurvey();
        box.reset();
    }

    void insertStoresWhatLoadReadsBack() {
        const EstimateDefinitionStore store(g_oDatabase);
        // One second of slack below the current time, so the stamp written by insert still passes
        // the range check if it is stored to whole seconds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        TransactionScope t(g_oWorkspace);
        const qint32 id = store.insert(sample());
        t.commit();
        // insert returns the new identifier, which must be above the fixture's 1 to 3.
        QVERIFY(id > 3);

        const EstimateDefinition d = store.load(id);
        QCOMPARE(d.name, QString("Delta's weeks"));
        QCOMPARE(
            count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = ? AND Description = ''",
                  {id}),
            1LL); // typed as nothing: an empty text, not Null
        QCOMPARE(d.userId, std::optional<qint32>(2));
        QCOMPARE(d.dateStart, std::optional<QDate>(QDate(2009, 7, 5)));
        QCOMPARE(d.dateEnd, std::optional<QDate>(QDate(2009, 7, 26)));
        QCOMPARE(d.weeklyEstimates, std::optional<bool>(false));
        QCOMPARE(d.ibarScenarioId, std::optional<qint32>(2));
        QCOMPARE(d.pbarScenarioId, std::optional<qint32>(1));
        QCOMPARE(d.cpueAggregationScenarioId, std::optional<qint32>(2));
        QCOMPARE(d.contactMethodScenarioId, std::optional<qint32>(1));
        QVERIFY(!d.poolingOverrideNum); // the override off is Null, not 0
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = ? AND "
                       "Cpue_PoolingOverrideNum IS NULL",
                       {id}),
                 1LL);
        QCOMPARE(d.preferRatioOfMeans, std::optional<bool>(false));
        // sample() never sets the stamp, so the time found here was set by insert, between the
        // start of the test and now.
        QVERIFY(d.dateEstimate && *d.dateEstimate >= before &&
                *d.dateEstimate <= QDateTime::currentDateTime());
        QCOMPARE(d.areas, (QVector<qint32>{1, 3}));
        QCOMPARE(d.species, (QVector<qint32>{2}));
        QVERIFY(d.gears.isEmpty());
        QCOMPARE(d.numBoot, std::optional<qint32>(500));

        // A point estimate has no bootstrap row, whatever count travels with it.
        EstimateDefinition point = sample();
        // Type 1 is a point estimate: it keeps sample()'s 500 replicates yet storedNumBoot finds
        // no count, while its pooling override of 12 is stored and read back.
        point.estimateTypeId = 1;
        point.poolingOverrideNum = 12;
        TransactionScope t2(g_oWorkspace);
        const qint32 pointId = store.insert(point);
        t2.commit();
        QVERIFY(!store.storedNumBoot(pointId));
        QCOMPARE(store.load(pointId).poolingOverrideNum, std::optional<int>(12));

        // Two definitions may share a name: both are listed.
        QStringList listed;
        // listSql carries the name in column 1; both "Delta's weeks" rows appear, so the list does
        // not merge equal names.
        const dao::Recordset list = g_oDatabase.OpenRecordset(EstimateDefinitionStore::listSql());
        for (const auto& row : list.rows())
            listed << row.at(1).toString();
        QCOMPARE(listed.count("Delta's weeks"), 2);
    }

    void loadOfAMissingDefinitionFails() {
        // Definition 99 is not in the fixture: load throws, and errorOf returns the thrown error's
        // number, 3021.
        QCOMPARE(testsupport::errorOf([] { EstimateDefinitionStore(g_oDatabase).load(99); }), 3021L);
    }

    // Definition 1 is loaded and changed, then replaced: areas {3}, gears {3} and 40 replicates
    // come from the change, while the name and species {1} come from what load returned, all under
    // a new identifier.
    void replaceGivesANewIdentifierAndRewritesTheChildRows() {
        const EstimateDefinitionStore store(g_oDatabase);
        EstimateDefinition changed = store.load(1);
        changed.areas = {3};
        changed.gears = {3};
        changed.numBoot = 40;
        TransactionScope t(g_oWorkspace);
        const qint32 id = store.replace(1, changed);
        t.commit();

        QVERIFY(id != 1);
        QCOMPARE(rowsOf(1), 0LL); // no row of any table keeps the old identifier
        const EstimateDefinition d = store.load(id);
        QCOMPARE(d.name, QString("Alpha season"));
        QCOMPARE(d.areas, (QVector<qint32>{3}));
        QCOMPARE(d.species, (QVector<qint32>{1}));
        QCOMPARE(d.gears, (QVector<qint32>{3}));
        QCOMPARE(d.numBoot, std::optional<qint32>(40));
        // Exactly one confidence interval row for the new identifier: the count is written once.
        QCOMPARE(count("SELECT COUNT(*) FROM tblConfidenceIntervalOptions WHERE EstimateID = ?", {id}), 1LL);
    }

    // Definition 2 has results. replace throws inside the scope, which is left without commit;
    // isPerformedRefusal recognises the error, and the rows of definition 2 and the count of three
    // definitions stay.
    void replaceRefusesAPerformedDefinition() {
        const EstimateDefinitionStore store(g_oDatabase);
        const qlonglong before = rowsOf(2);
        AppError refusal;
        {
            TransactionScope t(g_oWorkspace);
            try {
                store.replace(2, sample());
                QFAIL("replaced a performed definition");
            } catch (const AppError& e) {
                refusal = e;
            }
        }
        QVERIFY(EstimateDefinitionStore::isPerformedRefusal(refusal));
        QCOMPARE(rowsOf(2), before);
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION"), 3LL);
    }

    void removeTakesScopeBootstrapAndOutputAlong() {
        // writeOutput gives definition 1 output rows, so hasOutput is true and remove has output
        // tables to clear as well.
        writeOutput(1);
        QCOMPARE(rowsOf(1), 18LL); // master, 2 units, 1 species, 2 gears, bootstrap, 11 output rows
        const EstimateDefinitionStore store(g_oDatabase);
        QVERIFY(store.hasOutput(1));
        TransactionScope t(g_oWorkspace);
        store.remove(1);
        t.commit();
        QCOMPARE(rowsOf(1), 0LL);
        QVERIFY(rowsOf(2) > 0); // the others stay
    }

    // Each row is a reference kind, an item identifier and the names of the definitions that name
    // it, in the order definitionsNaming returns them; estimator rows reach the definitions
    // through the contact method scenarios that use the estimator.
    void definitionsNamingAnItem_data() {
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("names");
        using R = EstimateDefinitionStore::Reference;
        QTest::newRow("user 1") << int(R::User) << 1 << QStringList{"Alpha season", "Gamma"};
        QTest::newRow("unused user") << int(R::User) << 7 << QStringList{};
        QTest::newRow("ibar 2") << int(R::IbarScenario) << 2 << QStringList{"Beta run"};
        QTest::newRow("pbar 1") << int(R::PbarScenario) << 1 << QStringList{"Alpha season", "Gamma"};
        QTest::newRow("cpue aggregation 2")
            << int(R::CpueAggregationScenario) << 2 << QStringList{"Beta run"};
        QTest::newRow("contact method 1")
            << int(R::ContactMethodScenario) << 1 << QStringList{"Alpha season", "Gamma"};
        QTest::newRow("estimator 1 via scenario 2") << int(R::CpueEstimator) << 1 << QStringList{"Beta run"};
        QTest::newRow("estimator 2 via scenario 1")
            << int(R::CpueEstimator) << 2 << QStringList{"Alpha season", "Gamma"};
    }
    void definitionsNamingAnItem() {
        QFETCH(int, reference);
        QFETCH(int, id);
        QFETCH(QStringList, names);
        QCOMPARE(EstimateDefinitionStore(g_oDatabase)
                     .definitionsNaming(EstimateDefinitionStore::Reference(reference), id),
                 names);
    }

    void bootCount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("count"); // 0: refused
        QTest::newRow("whole") << "300" << 300;
        QTest::newRow("blanks around") << "  42 " << 42;
        // Halves round to even: 12.5 becomes 12 and 13.5 becomes 14; 0.5 rounds down to 0, which
        // is refused, while 0.5000001 rounds to 1.
        QTest::newRow("half to even down") << "12.5" << 12;
        QTest::newRow("half to even up") << "13.5" << 14;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        QTest::newRow("rounds to one") << "0.5000001" << 1;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("rounds to zero") << "0.5" << 0;
        QTest::newRow("negative") << "-3" << 0;
        // 2147483647 is the largest qint32; 2147483648, typed or reached by rounding 2147483647.5
        // to even, is refused.
        QTest::newRow("too large") << "2147483648" << 0;
        QTest::newRow("rounds past the largest") << "2147483647.5" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("letters") << "many" << 0;
        // The whole trimmed text must be a number: trailing letters, "nan" and "inf" are refused.
        QTest::newRow("number then letters") << "12x" << 0;
        QTest::newRow("not a number") << "nan" << 0;
        QTest::newRow("infinite") << "inf" << 0;
    }
    void bootCount() {
        QFETCH(QString, typed);
        QFETCH(int, count);
        const std::optional<qint32> parsed = BootCount::parse(typed);
        // value_or(0) lets refused cases be written as 0 in the data table, so "0" typed and a
        // refusal compare alike.
        QCOMPARE(parsed.value_or(0), count);
    }

    // Each row: the date picked, whether it is for the first week, the other week's date if any,
    // and the refusal text expected, empty when the pick is accepted.
    void weekRule_data() {
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<bool>("first");
        QTest::addColumn<QDate>("other"); // invalid: the other week is empty
        QTest::addColumn<QString>("refusal");
        const QString sunday = WeekEndingRule::notSundayText();
        const QString years = WeekEndingRule::spansYearsText();
        const QString order = WeekEndingRule::endBeforeStartText();
        // 5 July 2008 is a Saturday and is refused whichever week it is for; 6 July 2008 is a
        // Sunday and is accepted alone.
        QTest::newRow("saturday first") << QDate(2008, 7, 5) << true << QDate() << sunday;
        QTest::newRow("saturday last") << QDate(2008, 7, 5) << false << QDate(2008, 6, 1) << sunday;
        QTest::newRow("sunday alone") << QDate(2008, 7, 6) << true << QDate() << QString();
        // A first week of 4 January 2009 against a last of 28 December 2008 is also out of order,
        // yet the refusal is the one about years, so years are checked before order.
        QTest::newRow("across the new year") << QDate(2009, 1, 4) << true << QDate(2008, 12, 28) << years;
        QTest::newRow("same week") << QDate(2008, 7, 6) << false << QDate(2008, 7, 6) << QString();
        QTest::newRow("last before first") << QDate(2008, 6, 29) << false << QDate(2008, 7, 6) << order;
        QTest::newRow("first after last") << QDate(2008, 7, 13) << true << QDate(2008, 7, 6) << order;
        QTest::newRow("in order") << QDate(2008, 7, 20) << false << QDate(2008, 7, 6) << QString();
    }
    void weekRule() {
        QFETCH(QDate, picked);
        QFETCH(bool, first);
        QFETCH(QDate, other);
        QFETCH(QString, refusal);
        // check returns the refusal text, empty when accepted, so both outcomes compare against
        // one column.
        QCOMPARE(WeekEndingRule::check(picked, first,
                                       other.isValid() ? std::optional<QDate>(other) : std::nullopt),
                 refusal);
    }
};

QTEST_MAIN(TestEstimateCore)
#include "tst_estimate_core.moc"
