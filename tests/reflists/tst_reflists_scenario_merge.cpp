// Replace of an item that estimation scenarios or estimate definitions name, worked through the shown
// list editor with real keys and clicks on the demo database: the scenarios follow the item (the twin
// rule where a scenario already names the new one), the question and the audit entry name them, an
// estimate still runs to its end afterwards; and a scenario or a scope row (unit, species, gear type) of
// an estimate that has output refuses the merge, before the question and again inside the write.
// Delete of such an item is refused in the same way, also where the rows go with another item that the
// delete takes along (the access sites of a unit).

#include "AppGlobals.h"
#include "EditModeFlags.h"
#include "ListItemMerger.h"
#include "LookupTable.h"
#include "MAINCODE.h"
#include "ModalDriver.h"
#include "ReferenceListCatalogue.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "basEditAccessSite.h"
#include "basEditItem.h"
#include "basEditManagementUnit.h"
#include "basEditPassword.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "frmEditAccessSite.h"
#include "frmEditItem.h"
#include "frmEditManagementUnit.h"
#include "system/EventLog.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

const QString kPassword = QStringLiteral("Secret1");

QVariant scalar(const QString& sql, const QVariantList& params = {}) {
    const dao::Recordset rs = g_oDatabase.OpenRecordset(sql, params);
    return rs.isEOF() ? QVariant() : rs.Fields(0);
}

QStringList rows(const QString& sql) {
    const dao::Recordset rs = g_oDatabase.OpenRecordset(sql);
    QStringList out;
    for (const auto& row : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << v.toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

template <class T> T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

void click(QWidget* w) {
    QVERIFY2(w->isVisible() && w->isEnabled(), qPrintable(w->objectName()));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Shows a list editor, active, and clicks the tab of an action.
void showOnTab(QWidget* f, int tab) {
    f->show();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    auto* tabs = child<QTabWidget>(f, "tabDBAction");
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
    QCOMPARE(tabs->currentIndex(), tab);
}

// Opens the editor of a list on an item and replaces it with another as a user does: the Replace tab,
// the new item chosen in its list with the arrow keys, the Replace button.
template <class Form> void replaceIn(const QString& newName, const std::function<void()>& open) {
    ModalDriver<Form>::set([newName](Form& f) {
        showOnTab(&f, tabReplaceRecord);
        if (QTest::currentTestFailed()) return;
        auto* with = child<QComboBox>(&f, "cboReplaceWith");
        with->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 6 && with->currentText() != newName; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(with->currentText(), newName);
        click(child<QPushButton>(&f, "cmdReplace"));
    });
    open();
    ModalDriver<Form>::reset();
}

void replaceItem(int kind, const QString& oldName, qint32 oldId, const QString& newName) {
    if (kind == ListKind::ManagementUnits) {
        replaceIn<frmEditManagementUnit>(newName, [&] {
            basEditManagementUnit::frmEditManagementUnit_Setup(emAll, oldId, true);
            basEditManagementUnit::frmEditManagementUnit_Show();
        });
        return;
    }
    replaceIn<frmEditItem>(newName, [&] {
        basEditItem::frmEditItem_Setup(kind, emAll, oldName, oldId, true);
        basEditItem::frmEditItem_Show();
    });
}

// Opens the editor of a list on an item and deletes it as a user does: the Delete tab, then the Delete
// button pressed with the space bar.
template <class Form> void deleteIn(const std::function<void()>& open) {
    ModalDriver<Form>::set([](Form& f) {
        showOnTab(&f, tabDeleteRecord);
        if (QTest::currentTestFailed()) return;
        auto* button = child<QPushButton>(&f, "cmdDelete");
        button->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    });
    open();
    ModalDriver<Form>::reset();
}

void deleteItem(int kind, const QString& name, qint32 id) {
    if (kind == ListKind::ManagementUnits) {
        deleteIn<frmEditManagementUnit>([&] {
            basEditManagementUnit::frmEditManagementUnit_Setup(emAll, id, true);
            basEditManagementUnit::frmEditManagementUnit_Show();
        });
    } else if (kind == ListKind::AccessSites) {
        deleteIn<frmEditAccessSite>([&] {
            basEditAccessSite::frmEditAccessSite_Setup(emAll, name, id, true);
            basEditAccessSite::frmEditAccessSite_Show();
        });
    } else {
        deleteIn<frmEditItem>([&] {
            basEditItem::frmEditItem_Setup(kind, emAll, name, id, true);
            basEditItem::frmEditItem_Show();
        });
    }
}

qint64 itemRows(int kind, qint32 id) {
    const ReferenceListDef& list = ReferenceListCatalogue::of(ListKind::Kind(kind));
    return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(list.table, list.idColumn), {id})
        .toLongLong();
}

// Every row of the estimate definitions and of the scenarios they name: what a delete must leave as it
// is when it touches an estimate with output.
QStringList definitionRows() {
    QStringList all;
    for (const char* table :
         {"tblAreasInterestDefinitions", "tblSpeciesInterestDefinitions", "tblGearInterestDefinitions",
          "tblIbarScenarioDefinitions", "tblContactMethodEstimatorScenarioDefinitions",
          "tblPbarScenarioDefinitions", "tblCpueAggregationScenarioDefinitions"}) {
        QStringList tableRows = rows(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        tableRows.sort();
        all << QLatin1String(table) + QStringLiteral(": ") + tableRows.join(QLatin1Char(' '));
    }
    return all;
}

void replaceAerialWithBoat() {
    replaceItem(ListKind::ObservationModes, QStringLiteral("Aerial count"), 3, QStringLiteral("Boat count"));
}

} // namespace

class TestScenarioMerge : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        QVERIFY(basEditPassword::StorePassword(kPassword));
        const QString path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::CreateWorkspace();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        MessageService::clear();
    }
    void cleanup() {
        ModalDriver<frmEditItem>::reset();
        basEditItem::frmEditItem_Unload();
        basEditManagementUnit::frmEditManagementUnit_Unload();
        basEditAccessSite::frmEditAccessSite_Unload();
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        g_oDatabase.Close();
        g_oDatabase = dao::Database();
        g_oWorkspace = dao::Workspace();
        box.reset();
    }

    void scenariosFollowTheMergedItemAndTheEstimateStillRuns() {
        MessageService::queueForm({kPassword});
        MessageService::queueAnswer(vb::Yes); // the twin of scenario 2 goes: No is the default
        replaceAerialWithBoat();

        // Scenario 1 counted aerial flights only; it now counts the boat counts they became. Scenario 2
        // named both: its aerial row is the twin of its boat row and goes.
        QCOMPARE(rows("SELECT ObservationModeScenarioID, ObservationModeID FROM tblIbarScenarioDefinitions "
                      "ORDER BY 1, 2"),
                 (QStringList{"1|4", "2|4"}));
        QCOMPARE(
            scalar("SELECT COUNT(*) FROM tblObservationModeDescriptions WHERE ObservationModeID = 3").toInt(),
            0);

        const QList<MessageService::Shown> shown = MessageService::shown();
        QString question;
        for (const auto& s : shown)
            if (s.title == QLatin1String("Confirm Record Replacement")) question = s.prompt;
        QVERIFY2(question.contains(
                     "Estimation scenarios use 'Aerial count'; they will use 'Boat count' instead:\r\n"
                     "\t2 observation modes of Ibar scenarios: 'Aerial and boat counts', "
                     "'Aerial counts'\r\n"),
                 qPrintable(question));
        QVERIFY2(question.contains("\t1 observation mode of an Ibar scenario\r\n"), qPrintable(question));
        QString audit;
        for (const auto& e : EventLog::readAll())
            if (e.type == EventLog::Warning && e.text.contains(" REPLACED ")) audit = e.text;
        QVERIFY2(
            audit.contains("Estimation scenario records that named 'Aerial count' now name 'Boat count' (or "
                           "were deleted as duplicates): 2 observation modes of Ibar scenarios: 'Aerial and "
                           "boat counts', 'Aerial counts' (tblIbarScenarioDefinitions.ObservationModeID)."),
            qPrintable(audit));

        // The demo's first estimate names Ibar scenario 1: it still finds modes to count, and runs to the
        // end.
        MessageService::clear();
        QCOMPARE(MAINCODE::ESTIMATE(1), vostra::engine::RunOutcome::Completed);
        QVERIFY(MessageService::shown().value(0).prompt.startsWith(QStringLiteral("Estimates complete!")));
        QVERIFY(scalar("SELECT COUNT(*) FROM tblOUTPUT_Ibar WHERE EstimateID = 1").toInt() > 0);
    }

    void aScenarioOfAnEstimateWithOutputRefusesTheMerge() {
        g_oDatabase.Execute(QStringLiteral("INSERT INTO tblOUTPUT_Cpue (EstimateID, Replicate, Year, Week, "
                                           "ManagementUnitID, GearTypeID, SpeciesID, Cpue) "
                                           "VALUES (2, 0, 2008, 28, 1, 1, 1, 0.5)"));
        const QStringList before = rows("SELECT ObservationModeScenarioID, ObservationModeID FROM "
                                        "tblIbarScenarioDefinitions ORDER BY 1, 2");
        MessageService::queueForm({kPassword});
        replaceAerialWithBoat();
        const MessageService::Shown refusal = MessageService::lastShown();
        QCOMPARE(refusal.title, QStringLiteral("Integrity Violation"));
        QCOMPARE(
            refusal.prompt,
            QStringLiteral("The Observation Mode 'Aerial count' cannot be replaced: estimates with output in "
                           "the database use it, and their results would no longer match what they name:\r\n"
                           "\tIbar scenario 'Aerial counts', named by estimate 'Weeks 27-29 of 2008, "
                           "weighted weekly'\r\n\r\n"
                           "This output must be deleted (if appropriate) before the Observation Mode can be "
                           "replaced."));
        for (const auto& s : MessageService::shown())
            QVERIFY(s.title != QLatin1String("Confirm Record Replacement")); // refused before asking
        QCOMPARE(rows("SELECT ObservationModeScenarioID, ObservationModeID FROM tblIbarScenarioDefinitions "
                      "ORDER BY 1, 2"),
                 before);
        QCOMPARE(
            scalar("SELECT COUNT(*) FROM tblObservationModeDescriptions WHERE ObservationModeID = 3").toInt(),
            1);
    }

    // The demo's first estimate, run for real, covers units 1 to 3, species 1 and 2 and gear types 1 and 2.
    // A species, unit or gear type of its scope cannot be merged into another: its results name them.
    // Nothing changes, and the question is never asked.
    void aScopeRowOfAnEstimateWithOutputRefusesTheMerge_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<int>("oldId");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("use");
        // Scenario rows that also name the item, taken away after the run so that only the scope is left.
        QTest::addColumn<QString>("unlinked");
        const QString estimate = QStringLiteral("estimate 'Weeks 27-29 of 2008, weekly', among its ");
        QTest::newRow("species") << int(ListKind::Species) << "Chinook salmon" << 2 << "Sockeye salmon"
                                 << estimate + "species" << QString();
        QTest::newRow("unit")
            << int(ListKind::ManagementUnits) << "B1c:   Falls Canyon to Upper Forks" << 3
            << "Upriver test reach" << estimate + "management units"
            << "DELETE FROM tblPbarScenarioDefinitions WHERE ManagementUnitID = 3; DELETE FROM "
               "tblCpueAggregationScenarioDefinitions WHERE ManagementUnitID = 3 OR "
               "UseInterviewsFromMU = 3";
        QTest::newRow("gear type") << int(ListKind::GearTypes) << "Drift net" << 2 << "Set net"
                                   << estimate + "gear types" << QString();
    }
    void aScopeRowOfAnEstimateWithOutputRefusesTheMerge() {
        QFETCH(int, kind);
        QFETCH(QString, oldName);
        QFETCH(int, oldId);
        QFETCH(QString, newName);
        QFETCH(QString, use);
        QFETCH(QString, unlinked);
        g_oDatabase.Execute(QStringLiteral("INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, "
                                           "Name) VALUES (4, 'Upriver test reach')"));
        QCOMPARE(MAINCODE::ESTIMATE(1), vostra::engine::RunOutcome::Completed);
        MessageService::clear();
        for (const QString& statement : unlinked.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            g_oDatabase.Execute(statement);
        const auto scope = [] {
            return rows(
                "SELECT 'A', ManagementUnitID FROM tblAreasInterestDefinitions WHERE EstimateID = 1 UNION "
                "ALL SELECT 'S', SpeciesID FROM tblSpeciesInterestDefinitions WHERE EstimateID = 1 UNION "
                "ALL SELECT 'G', GearTypeID FROM tblGearInterestDefinitions WHERE EstimateID = 1");
        };
        const QStringList before = scope();
        const int namedCatch =
            scalar("SELECT count(*) FROM tblOUTPUT_CATCH AS C INNER JOIN tblSpecies AS S ON "
                   "S.SpeciesID = C.SpeciesID WHERE C.EstimateID = 1")
                .toInt();
        MessageService::queueForm({kPassword});
        replaceItem(kind, oldName, oldId, newName);
        const MessageService::Shown refusal = MessageService::lastShown();
        QCOMPARE(refusal.title, QStringLiteral("Integrity Violation"));
        QVERIFY2(refusal.prompt.contains(QLatin1Char('\t') + use + QStringLiteral("\r\n")),
                 qPrintable(refusal.prompt));
        QVERIFY2(refusal.prompt.startsWith(QStringLiteral("The ")), qPrintable(refusal.prompt));
        for (const auto& s : MessageService::shown())
            QVERIFY(s.title != QLatin1String("Confirm Record Replacement"));
        QCOMPARE(scope(), before);
        const ReferenceListDef& list = ReferenceListCatalogue::of(ListKind::Kind(kind));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = %3")
                            .arg(list.table, list.idColumn)
                            .arg(oldId))
                     .toInt(),
                 1);
        QCOMPARE(
            scalar("SELECT count(*) FROM tblOUTPUT_CATCH AS C INNER JOIN tblSpecies AS S ON S.SpeciesID = "
                   "C.SpeciesID WHERE C.EstimateID = 1")
                .toInt(),
            namedCatch);

        // An estimate that gains output after the question was answered: the write refuses again.
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = 1"));
        g_oDatabase.Execute(QStringLiteral("INSERT INTO tblOUTPUT_Cpue (EstimateID, Replicate, Year, Week, "
                                           "ManagementUnitID, GearTypeID, SpeciesID, "
                                           "Cpue) VALUES (2, 0, 2008, 28, 1, 1, 1, 0.5)"));
        g_oWorkspace.BeginTrans();
        const long refused = testsupport::errorOf([&] {
            ListItemMerger::merge(g_oDatabase, list, oldId, kind == int(ListKind::ManagementUnits) ? 4 : 1);
        });
        g_oWorkspace.Rollback();
        QCOMPARE(refused, ListItemMerger::kScenarioOfPerformedEstimate);
    }

    // Without output the scope rows follow the merged item, and the question says so among the rows it
    // changes (here the twin: the estimates that already name the new species keep one row of it).
    void theScopeOfAnEstimateWithoutOutputFollowsTheMerge() {
        MessageService::queueForm({kPassword});
        MessageService::queueAnswer(vb::Yes);
        replaceItem(ListKind::Species, QStringLiteral("Chinook salmon"), 2, QStringLiteral("Sockeye salmon"));
        QCOMPARE(rows("SELECT EstimateID, SpeciesID FROM tblSpeciesInterestDefinitions ORDER BY 1, 2"),
                 (QStringList{"1|1", "2|1"}));
        QCOMPARE(scalar("SELECT count(*) FROM tblSpecies WHERE SpeciesID = 2").toInt(), 0);
        QString question;
        for (const auto& s : MessageService::shown())
            if (s.title == QLatin1String("Confirm Record Replacement")) question = s.prompt;
        QVERIFY2(question.contains("\t2 species of estimate definitions\r\n"), qPrintable(question));
    }

    // After a real run of the demo's first estimate, every list item whose delete would take rows of its
    // definition (scope) or of a scenario it names is refused with the merge's reason, naming the estimate,
    // before the question; nothing changes. The unit case with its own rows taken away after the run is
    // refused through the access site that its delete would take along.
    void aDeleteThatWouldChangeAnEstimateWithOutputIsRefused_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("prepare"); // run after the estimate
        QTest::addColumn<QStringList>("uses");
        const QString weekly = QStringLiteral("estimate 'Weeks 27-29 of 2008, weekly'");
        QTest::newRow("species") << int(ListKind::Species) << "Chinook salmon" << 2 << QString()
                                 << QStringList{weekly + ", among its species"};
        QTest::newRow("gear type") << int(ListKind::GearTypes) << "Drift net" << 2 << QString()
                                   << QStringList{weekly + ", among its gear types"};
        QTest::newRow("observation mode, Ibar")
            << int(ListKind::ObservationModes) << "Aerial count" << 3 << QString()
            << QStringList{"Ibar scenario 'Aerial counts', named by " + weekly};
        QTest::newRow("observation mode, contact method")
            << int(ListKind::ObservationModes) << "Roving interview" << 2 << QString()
            << QStringList{"contact method - Cpue estimator scenario 'Standard contact methods', named by " +
                           weekly};
        QTest::newRow("unit")
            << int(ListKind::ManagementUnits) << "B1c:   Falls Canyon to Upper Forks" << 3 << QString()
            << QStringList{weekly + ", among its management units",
                           "Pbar aggregation scenario 'Sites within each unit', named by " + weekly,
                           "Cpue aggregation scenario 'Neighbouring units pooled', named by " + weekly};
        QTest::newRow("access site") << int(ListKind::AccessSites) << "Upper Forks Camp" << 4 << QString()
                                     << QStringList{"Pbar aggregation scenario 'Sites within each unit', "
                                                    "named by " +
                                                    weekly};
        QTest::newRow("unit, through its access site")
            << int(ListKind::ManagementUnits) << "C3d:   Above the Forks" << 4
            << "INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name) VALUES (4, 'C3d:   Above "
               "the Forks'); UPDATE tblAccessSiteDescriptions SET ManagementUnitID = 4 WHERE AccessSiteID = 4"
            << QStringList{"Pbar aggregation scenario 'Sites within each unit', named by " + weekly +
                           " (through its Access Site 'Upper Forks Camp')"};
    }
    void aDeleteThatWouldChangeAnEstimateWithOutputIsRefused() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(int, id);
        QFETCH(QString, prepare);
        QFETCH(QStringList, uses);
        QCOMPARE(MAINCODE::ESTIMATE(1), vostra::engine::RunOutcome::Completed);
        for (const QString& statement : prepare.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            g_oDatabase.Execute(statement);
        MessageService::clear();
        const QStringList before = definitionRows();
        const qint64 catchRows =
            scalar("SELECT count(*) FROM tblOUTPUT_CATCH AS C INNER JOIN tblSpecies AS S "
                   "ON S.SpeciesID = C.SpeciesID WHERE C.EstimateID = 1")
                .toLongLong();
        const ReferenceListDef& list = ReferenceListCatalogue::of(ListKind::Kind(kind));

        MessageService::queueForm({kPassword});
        deleteItem(kind, name, id);
        const MessageService::Shown refusal = MessageService::lastShown();
        QCOMPARE(refusal.title, QStringLiteral("Integrity Violation"));
        QString expected =
            QStringLiteral("The ") + list.itemName + QStringLiteral(" '") + name +
            QStringLiteral("' cannot be deleted: estimates with output in the database use it, "
                           "and their results would no longer match what they name:\r\n");
        for (const QString& use : uses)
            expected += QLatin1Char('\t') + use + QStringLiteral("\r\n");
        expected += QStringLiteral("\r\nThis output must be deleted (if appropriate) before the ") +
                    list.itemName + QStringLiteral(" can be deleted.");
        QCOMPARE(refusal.prompt, expected);
        for (const auto& s : MessageService::shown())
            QVERIFY(s.title != QLatin1String("Confirm Multiple Record Deletion")); // refused before asking
        QCOMPARE(itemRows(kind, id), 1);
        QCOMPARE(definitionRows(), before);
        QCOMPARE(scalar("SELECT count(*) FROM tblOUTPUT_CATCH AS C INNER JOIN tblSpecies AS S ON S.SpeciesID "
                        "= C.SpeciesID WHERE C.EstimateID = 1")
                     .toLongLong(),
                 catchRows);

        // An estimate that gains output after the question was answered: the write refuses again.
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = 1"));
        QCOMPARE(ListItemMerger::usesByPerformedEstimatesOfDelete(g_oDatabase, list, id), QStringList());
        g_oDatabase.Execute(QStringLiteral("INSERT INTO tblOUTPUT_Cpue (EstimateID, Replicate, Year, Week, "
                                           "ManagementUnitID, GearTypeID, SpeciesID, Cpue) "
                                           "VALUES (2, 0, 2008, 28, 1, 1, 1, 0.5)"));
        g_oWorkspace.BeginTrans();
        const long refused = testsupport::errorOf([&] { LookupTable(g_oDatabase, list).remove(id); });
        g_oWorkspace.Rollback();
        QCOMPARE(refused, ListItemMerger::kScenarioOfPerformedEstimate);
        QCOMPARE(itemRows(kind, id), 1);
    }

    // Deletes that touch no estimate with output go as before: the question (Yes its default), then the
    // item and the rows that refer to it, scope and scenario rows of estimates without output included.
    void aDeleteThatTouchesNoEstimateWithOutputGoesAsBefore_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("run");
        QTest::addColumn<QString>("gone"); // rows that went with the item
        QTest::newRow("species outside the scope, after the run")
            << int(ListKind::Species) << "Coho salmon" << 3 << true << QString();
        QTest::newRow("species in the scope, nothing run")
            << int(ListKind::Species) << "Chinook salmon" << 2 << false
            << "SELECT count(*) FROM tblSpeciesInterestDefinitions WHERE SpeciesID = 2";
        QTest::newRow("observation mode, nothing run")
            << int(ListKind::ObservationModes) << "Aerial count" << 3 << false
            << "SELECT count(*) FROM tblIbarScenarioDefinitions WHERE ObservationModeID = 3";
        QTest::newRow("unit, nothing run")
            << int(ListKind::ManagementUnits) << "B1c:   Falls Canyon to Upper Forks" << 3 << false
            << "SELECT count(*) FROM tblPbarScenarioDefinitions WHERE AccessSiteID = 4";
    }
    void aDeleteThatTouchesNoEstimateWithOutputGoesAsBefore() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(int, id);
        QFETCH(bool, run);
        QFETCH(QString, gone);
        if (run) QCOMPARE(MAINCODE::ESTIMATE(1), vostra::engine::RunOutcome::Completed);
        if (!gone.isEmpty()) QVERIFY(scalar(gone).toInt() > 0);
        MessageService::clear();
        MessageService::queueForm({kPassword});
        deleteItem(kind, name, id); // the question takes its default
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Confirm Multiple Record Deletion"));
        QCOMPARE(MessageService::lastShown().answer, int(vb::Yes));
        QCOMPARE(itemRows(kind, id), 0);
        if (!gone.isEmpty()) QCOMPARE(scalar(gone).toInt(), 0);
    }
};

QTEST_MAIN(TestScenarioMerge)
#include "tst_reflists_scenario_merge.moc"
