// Replace of an item that estimation scenarios name, worked through the shown list editor with real
// keys and clicks on the demo database: the scenarios follow the item (the twin rule where a scenario
// already names the new one), the question and the audit entry name them, an estimate still runs to
// its end afterwards, and a scenario of an estimate that has output refuses the merge.

#include "AppGlobals.h"
#include "EditModeFlags.h"
#include "MAINCODE.h"
#include "ModalDriver.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "basEditItem.h"
#include "basEditPassword.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "frmEditItem.h"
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

// Opens the observation-mode editor on "Aerial count" and replaces it with "Boat count" as a user
// does: the Replace tab, the new item chosen in its list with the arrow keys, the Replace button.
void replaceAerialWithBoat() {
    ModalDriver<frmEditItem>::set([](frmEditItem& f) {
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto* tabs = child<QTabWidget>(&f, "tabDBAction");
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tabReplaceRecord).center());
        QCOMPARE(tabs->currentIndex(), int(tabReplaceRecord));
        auto* with = child<QComboBox>(&f, "cboReplaceWith");
        with->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 6 && with->currentText() != QLatin1String("Boat count"); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(with->currentText(), QStringLiteral("Boat count"));
        click(child<QPushButton>(&f, "cmdReplace"));
    });
    basEditItem::frmEditItem_Setup(ListKind::ObservationModes, emAll, QStringLiteral("Aerial count"), 3,
                                   true);
    basEditItem::frmEditItem_Show();
    ModalDriver<frmEditItem>::reset();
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
        QCOMPARE(MessageService::shown().value(0).prompt, QStringLiteral("Estimates complete!"));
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
        QCOMPARE(refusal.prompt,
                 QStringLiteral(
                     "The Observation Mode 'Aerial count' cannot be replaced: estimation scenarios that "
                     "use it would change, and estimates with output in the database name them:\r\n"
                     "\tIbar scenario 'Aerial counts', named by estimate 'Weeks 27-29 of 2008, "
                     "weighted weekly'\r\n\r\n"
                     "This output must be deleted (if appropriate) before these scenarios can be "
                     "updated."));
        for (const auto& s : MessageService::shown())
            QVERIFY(s.title != QLatin1String("Confirm Record Replacement")); // refused before asking
        QCOMPARE(rows("SELECT ObservationModeScenarioID, ObservationModeID FROM tblIbarScenarioDefinitions "
                      "ORDER BY 1, 2"),
                 before);
        QCOMPARE(
            scalar("SELECT COUNT(*) FROM tblObservationModeDescriptions WHERE ObservationModeID = 3").toInt(),
            1);
    }
};

QTEST_MAIN(TestScenarioMerge)
#include "tst_reflists_scenario_merge.moc"
