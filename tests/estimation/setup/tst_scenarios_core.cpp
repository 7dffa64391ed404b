// The scenario and estimator records without windows: the selection memory, the writes of the
// three scenario kinds and of the estimator definitions, their refusals, and the saved queries
// of the CPUE gathering reading what the writes stored.

#include "CpueEstimatorStore.h"
#include "ScenarioSelectionMemory.h"
#include "ScenarioStore.h"
#include "ScenariosTestKit.h"
#include "SetupRefusals.h"
#include "WriteRunner.h"

using namespace scenarios_test;
using testsupport::errorOf;

namespace {

using Ids = QVector<qint32>;

// Runs a write as the editors do; answers the refusal's number (0 when stored).
long written(const std::function<void()>& write) {
    WriteRunner::setReportPresenter([](const ErrorReport&, const AppError&) {});
    WriteRequest request;
    request.write = write;
    const WriteResult r = WriteRunner(g_oWorkspace).run(request);
    WriteRunner::setReportPresenter(nullptr);
    return r.error.number();
}

ScenarioStore storeOf(int kind) {
    return ScenarioStore(g_oDatabase, *ScenarioNames::of(kind));
}

QStringList definitionRows(int kind, qint32 scenario) {
    const ScenarioNames& n = *ScenarioNames::of(kind);
    return rows(QStringLiteral("SELECT [%2], [%3] FROM %1 WHERE [%4] = ? ORDER BY 1, 2")
                    .arg(n.TableDef, n.ChooseIDfld, n.SelectedID, n.ScenIDfield),
                {scenario});
}

QString masterRow(int kind, qint32 scenario) {
    const ScenarioNames& n = *ScenarioNames::of(kind);
    return rows(QStringLiteral("SELECT Name, Description FROM %1 WHERE [%2] = ?")
                    .arg(n.TableScen, n.ScenIDfield),
                {scenario})
        .join(QLatin1Char(';'));
}

// One free scenario per kind in the fixture, and one that an estimate names.
qint32 freeScenario(int kind) {
    return kind == 1 ? 1 : 2;
}
qint32 heldScenario(int kind) {
    return kind == 1 ? 2 : 1;
}
// A chooser item and two candidates that exist for each kind.
ScenarioDefinitionRows twoRows(int kind) {
    if (kind == 2) return {{1, 3}, {2, 2}};
    return {{1, 2}, {3, kind == 0 ? 3 : 1}};
}

} // namespace

class TestScenariosCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        openSurvey(*box);
    }
    void cleanup() {
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        closeSurvey();
        box.reset();
    }

    // --- the selection memory ---

    void memoryFollowsAddRemoveAndMarkers() {
        ScenarioSelectionMemory m;
        m.init(3);
        QCOMPARE(m.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m.element(i), Ids{ScenarioSelectionMemory::kFresh});

        m.add(0, 1, 7); // the first Add replaces the fresh marker
        m.add(0, 2, 5); // values follow the order of adding
        QCOMPARE(m.element(0), (Ids{7, 5}));
        m.refresh(0, {5}); // a Remove: the Selected list as it now stands
        QCOMPARE(m.element(0), Ids{5});
        m.refresh(0, {}); // the last entry removed
        QCOMPARE(m.element(0), Ids{ScenarioSelectionMemory::kEmptied});
        m.add(0, 1, 9); // and an Add replaces the emptied marker
        QCOMPARE(m.element(0), Ids{9});

        m.add(1, 3, 4); // a short element grows to the list's size
        QCOMPARE(m.element(1), (Ids{0, 0, 4}));
        m.load(2, {}); // a chooser item without rows stays fresh
        QCOMPARE(m.element(2), Ids{ScenarioSelectionMemory::kFresh});

        // Positions outside the memory (no chooser entry selected) are passed over.
        m.add(-1, 1, 3);
        m.refresh(3, {3});
        m.load(5, {3});
        QCOMPARE(m.size(), 3);
        QVERIFY(m.element(-1).isEmpty());

        m.reset();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m.element(i), Ids{ScenarioSelectionMemory::kFresh});
    }

    void memoryWritesOnlyPositiveValuesOnce() {
        ScenarioSelectionMemory m;
        m.init(4);
        m.load(0, {2, -9999, 3, 2}); // a system entry may be selected, but is never written
        m.refresh(1, {});            // emptied
        m.add(2, 2, 6);              // {0, 6}: the grown fresh slot is not written
        // position 3 stays fresh
        const ScenarioDefinitionRows expected{{10, 2}, {10, 3}, {30, 6}};
        QCOMPARE(m.rows({10, 20, 30, 40}), expected);
    }

    // --- the three scenario kinds ---

    void kindsNameTheirTables_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("tables"); // master, definitions, candidates, chooser
        QTest::addColumn<QStringList>(
            "fields"); // scenario, candidate id, selected, chooser (read), chooser id
        QTest::newRow("Pbar") << 0 << "Pbar aggregation scenarios"
                              << QStringList{"tblPbarScenarios", "tblPbarScenarioDefinitions",
                                             "tblAccessSiteDescriptions", "tblManagementUnitDescriptions"}
                              << QStringList{"24hr_AggregationScenarioID", "AccessSiteID", "AccessSiteID",
                                             "ManagementUnitID", "ManagementUnitID"};
        QTest::newRow("CPUE aggregation")
            << 1 << "Cpue aggregation scenarios"
            << QStringList{"tblCpueAggregationScenarios", "tblCpueAggregationScenarioDefinitions",
                           "tblManagementUnitDescriptions", "tblManagementUnitDescriptions"}
            << QStringList{"Cpue_AggregationScenarioID", "ManagementUnitID", "UseInterviewsFromMU",
                           "ManagementUnitID", "ManagementUnitID"};
        QTest::newRow("contact method")
            << 2 << "Contact method - Cpue estimator definitions"
            << QStringList{"tblCpueContactMethodEstimatorScenarios",
                           "tblContactMethodEstimatorScenarioDefinitions", "tblCpueEstimatorDescriptions",
                           "tblObservationModeDescriptions"}
            << QStringList{"Cpue_ContactMethodEstimatorScenarioID", "CpueEstimatorID", "CpueEstimatorID",
                           "ObservationModeID", "ObservationModeID"};
    }
    void kindsNameTheirTables() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QStringList, tables);
        QFETCH(QStringList, fields);
        const ScenarioNames& n = *ScenarioNames::of(kind);
        QCOMPARE(n.windowCaption, caption);
        QCOMPARE((QStringList{n.TableScen, n.TableDef, n.SelectTable, n.ChooseTableNme}), tables);
        QCOMPARE((QStringList{n.ScenIDfield, n.SelectTblID, n.SelectedID, n.ChooseBox, n.ChooseIDfld}),
                 fields);
        QVERIFY(n.instructions().endsWith(
            QLatin1String("names from the list on the left and double-clicking them or "
                          "pressing the 'Add' button.")));
        QCOMPARE(n.singleSelection(), kind == 2);
        QVERIFY(!ScenarioNames::of(3));
    }

    void addChangeRemove_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("Pbar") << 0;
        QTest::newRow("CPUE aggregation") << 1;
        QTest::newRow("contact method") << 2;
    }
    void addChangeRemove() {
        QFETCH(int, kind);
        ScenarioStore store = storeOf(kind);

        // New: the master row with the name and description as typed, and its rows.
        qint32 id = 0;
        const QString name = QStringLiteral("O'Brien's  \"pool\" '); DROP TABLE x; --");
        QCOMPARE(written([&] {
                     id = store.add({name, QStringLiteral("it's\nmultiline"), twoRows(kind)});
                 }),
                 0L);
        QCOMPARE(id, 3);
        QCOMPARE(masterRow(kind, id), name + QStringLiteral("|it's\nmultiline"));
        QCOMPARE(definitionRows(kind, id).size(), 2);

        // Change: the same identifier, new name and description, the rows rewritten.
        const ScenarioDefinitionRows one{twoRows(kind).first()};
        QCOMPARE(written([&] { store.change(id, {QStringLiteral("Renamed"), QString(), one}); }), 0L);
        QCOMPARE(masterRow(kind, id), QStringLiteral("Renamed|")); // an empty box stores the empty text
        QCOMPARE(definitionRows(kind, id),
                 QStringList{QStringLiteral("%1|%2").arg(one[0].chooserId).arg(one[0].selectedId)});

        // Saved with nothing selected: the master row alone.
        QCOMPARE(written([&] { store.change(id, {QStringLiteral("Bare"), QString(), {}}); }), 0L);
        QVERIFY(definitionRows(kind, id).isEmpty());

        // Delete: the database takes the rows with the master row.
        QCOMPARE(written([&] { store.change(id, {QStringLiteral("Bare"), QString(), twoRows(kind)}); }), 0L);
        QCOMPARE(written([&] { store.remove(id); }), 0L);
        QVERIFY(masterRow(kind, id).isEmpty());
        QVERIFY(definitionRows(kind, id).isEmpty());
        // The other scenarios keep theirs.
        QVERIFY(!definitionRows(kind, freeScenario(kind)).isEmpty());
    }

    void scenarioNamedByAnEstimateIsRefusedInsideTheWrite_data() { addChangeRemove_data(); }
    void scenarioNamedByAnEstimateIsRefusedInsideTheWrite() {
        QFETCH(int, kind);
        ScenarioStore store = storeOf(kind);
        QVERIFY(store.namedByEstimate(heldScenario(kind)));
        QVERIFY(!store.namedByEstimate(freeScenario(kind)));
        const QStringList before = snapshot();
        QCOMPARE(written([&] {
                     store.change(heldScenario(kind), {QStringLiteral("x"), QString(), {}});
                 }),
                 SetupRefusals::kUsedByEstimate);
        QCOMPARE(written([&] { store.remove(heldScenario(kind)); }), SetupRefusals::kUsedByEstimate);
        QCOMPARE(snapshot(), before);
    }

    void changeOfAVanishedScenarioFails() {
        ScenarioStore store = storeOf(0);
        const QStringList before = snapshot();
        QCOMPARE(written([&] { store.change(99, {QStringLiteral("x"), QString(), {}}); }), 3021L);
        QCOMPARE(snapshot(), before);
    }

    void refusalsLeaveNothing() {
        ScenarioStore pbar = storeOf(0);
        const QStringList before = snapshot();
        // A row the schema refuses (an access site that does not exist) takes the master row back too.
        QVERIFY(written([&] { pbar.add({QStringLiteral("bad"), QString(), {{1, 1}, {1, 77}}}); }) != 0);
        // Kind 2 holds one estimator per contact method.
        ScenarioStore cm = storeOf(2);
        QCOMPARE(written([&] { cm.add({QStringLiteral("two"), QString(), {{1, 1}, {1, 2}}}); }), 3022L);
        QCOMPARE(snapshot(), before);
    }

    void scenarioNumbersStayWithinSixteenBits() {
        // The engine reads scenario numbers as 16-bit integers: the one that would not fit is refused.
        exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 32766 WHERE name = 'tblPbarScenarios'"));
        ScenarioStore store = storeOf(0);
        qint32 id = 0;
        QCOMPARE(written([&] { id = store.add({QStringLiteral("last"), QString(), {}}); }), 0L);
        QCOMPARE(id, 32767);
        const QStringList before = snapshot();
        QCOMPARE(written([&] {
                     store.add({QStringLiteral("one too many"), QString(), twoRows(0)});
                 }),
                 SetupRefusals::kRefusedInput);
        QCOMPARE(snapshot(), before);
    }

    void nullDescriptionCannotBeShown() {
        ScenarioStore store = storeOf(1);
        QCOMPARE(store.description(1).value(), QStringLiteral("every unit from every unit"));
        QVERIFY(!store.description(99).has_value());
        // The schema refuses a Null description; a table of some other program may hold one.
        ScenarioNames odd = *ScenarioNames::of(1);
        odd.TableScen = QStringLiteral("tblLoose");
        exec(QStringLiteral(
            "CREATE TABLE tblLoose (Cpue_AggregationScenarioID INTEGER PRIMARY KEY, Name TEXT, "
            "Description TEXT)"));
        exec(QStringLiteral("INSERT INTO tblLoose VALUES (1, 'n', NULL)"));
        QCOMPARE(errorOf([&] { ScenarioStore(g_oDatabase, odd).description(1); }), 94L);
    }

    void storedSelectionReadsOneChooserItem() {
        ScenarioStore store = storeOf(1);
        Ids pooled = store.storedSelection(1, 2);
        std::sort(pooled.begin(), pooled.end());
        QCOMPARE(pooled, (Ids{1, 2, 3}));
        QVERIFY(store.storedSelection(1, 3).isEmpty());
    }

    void savedQueriesReadWhatTheEditorWrote() {
        // The CPUE gathering reads the scenarios through two saved queries of the database.
        qint32 agg = 0, cm = 0;
        QCOMPARE(written([&] {
                     agg = storeOf(1).add({QStringLiteral("only others"), QString(), {{1, 2}, {1, 3}}});
                     cm = storeOf(2).add({QStringLiteral("boat"), QString(), {{1, 2}}});
                 }),
                 0L);
        dao::QueryDef pooler = g_oDatabase.QueryDefs(QStringLiteral("sqryInterviewMuPooler"));
        pooler.setParameter(0, agg);
        pooler.setParameter(1, 1);
        const dao::Recordset pooled = pooler.OpenRecordset();
        QStringList units;
        for (const auto& row : pooled.rows())
            units << row[0].toString();
        QCOMPARE(units, (QStringList{"2", "3"})); // a unit that lists only others gets none of its own

        dao::QueryDef lookup = g_oDatabase.QueryDefs(QStringLiteral("sqryCpueEstimatorLookup"));
        lookup.setParameter(0, cm);
        lookup.setParameter(1, 1);
        const dao::Recordset rs = lookup.OpenRecordset();
        QCOMPARE(rs.RecordCount(), 1L);
        QCOMPARE(rs.Fields(0).toInt(), 1);  // Long trips: mean of ratios
        QCOMPARE(rs.Fields(1).toInt(), 60); // its minutes
        lookup.setParameter(1, 2);          // a contact method without a row contributes nothing
        QCOMPARE(lookup.OpenRecordset().RecordCount(), 0L);
    }

    // --- CPUE estimator definitions ---

    void entryNeedsOneTypeAndWholeMinutes_data() {
        QTest::addColumn<Ids>("types");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<int>("expected"); // -1: refused
        QTest::newRow("one type, minutes") << Ids{1} << "45" << 45;
        QTest::newRow("blanks around") << Ids{0} << " 0 " << 0;
        QTest::newRow("no type") << Ids{} << "45" << -1;
        QTest::newRow("two types") << Ids{0, 1} << "45" << -1;
        QTest::newRow("empty minutes") << Ids{1} << "" << -1;
        QTest::newRow("fraction") << Ids{1} << "1.5" << -1;
        QTest::newRow("negative") << Ids{1} << "-5" << -1;
        QTest::newRow("text") << Ids{1} << "ten" << -1;
        QTest::newRow("too large") << Ids{1} << "2147483648" << -1;
    }
    void entryNeedsOneTypeAndWholeMinutes() {
        QFETCH(Ids, types);
        QFETCH(QString, minutes);
        QFETCH(int, expected);
        const CpueEstimatorEntry::Checked c = CpueEstimatorEntry{QStringLiteral("n"), types, minutes}.check();
        QCOMPARE(c.value.has_value(), expected >= 0);
        if (expected >= 0) {
            QCOMPARE(c.value->minutesExcluded, expected);
            QCOMPARE(c.value->type, types.first());
            QVERIFY(c.refusal.isEmpty());
        } else {
            QCOMPARE(c.refusal, types.size() == 1
                                    ? CpueEstimatorEntry::wholeMinutesText()
                                    : QStringLiteral("Please select one CPUE estimator from the list"));
        }
    }

    void estimatorEditGetsANewIdAndKeepsItsScenarios() {
        CpueEstimatorStore store(g_oDatabase);
        QCOMPARE(store.scenariosUsing(2), Ids{2});
        QVERIFY(!store.usedByEstimate(2));
        qint32 newId = 0;
        QCOMPARE(written([&] { newId = store.replace(2, {QStringLiteral("Long 'trips'"), 0, 90}); }), 0L);
        QCOMPARE(newId, 4);
        QVERIFY(!store.find(2));
        QCOMPARE(rows(QStringLiteral("SELECT Name, CpueEstimatorType, TripDurationExcluded FROM "
                                     "tblCpueEstimatorDescriptions WHERE CpueEstimatorID = 4")),
                 QStringList{QStringLiteral("Long 'trips'|0|90")});
        // The scenario that used the old definition uses the new one; nothing else moved.
        QCOMPARE(rows(QStringLiteral(
                     "SELECT Cpue_ContactMethodEstimatorScenarioID, ObservationModeID, CpueEstimatorID "
                     "FROM tblContactMethodEstimatorScenarioDefinitions ORDER BY 1, 2")),
                 (QStringList{"1|1|1", "2|1|4", "2|2|1"}));
    }

    void estimatorDeleteTakesItsScenarioRows() {
        CpueEstimatorStore store(g_oDatabase);
        QCOMPARE(store.scenarioNamesUsing(2), QStringList{QStringLiteral("CM free")});
        QCOMPARE(written([&] { store.remove(2); }), 0L);
        QVERIFY(!store.find(2));
        QCOMPARE(rows(QStringLiteral(
                     "SELECT Cpue_ContactMethodEstimatorScenarioID, ObservationModeID, CpueEstimatorID "
                     "FROM tblContactMethodEstimatorScenarioDefinitions ORDER BY 1, 2")),
                 (QStringList{"1|1|1", "2|2|1"}));
    }

    void estimatorUsedByAnEstimateIsRefusedInsideTheWrite() {
        CpueEstimatorStore store(g_oDatabase);
        QVERIFY(store.usedByEstimate(1)); // through scenario 1, which estimate 1 names
        QCOMPARE(store.scenarioNamesUsing(1), (QStringList{"CM free", "CM held"}));
        const QStringList before = snapshot();
        QCOMPARE(written([&] {
                     store.replace(1, {QStringLiteral("x"), 0, 1});
                 }),
                 SetupRefusals::kUsedByEstimate);
        QCOMPARE(written([&] { store.remove(1); }), SetupRefusals::kUsedByEstimate);
        QCOMPARE(written([&] { store.replace(99, {QStringLiteral("x"), 0, 1}); }), 3021L);
        QCOMPARE(snapshot(), before);
    }
};

QTEST_GUILESS_MAIN(TestScenariosCore)
#include "tst_scenarios_core.moc"
