// The CPUE estimator editor worked through its controls with scripted boxes: what it shows, New
// with its refusals, Edit with a new identifier and the scenarios re-pointed, Delete naming the
// scenarios that lose the estimator, and the failures that must leave the window as it was.

#include "ModalDriver.h"
#include "ScenariosTestKit.h"
#include "basEditCpueEstimators.h"
#include "frmEditCpueEstimators.h"
#include "ui_frmEditCpueEstimators.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace scenarios_test;
using namespace basEditCpueEstimators;

namespace {

using Script = std::function<void(frmEditCpueEstimators&)>;

// The script is registered before frmEditCpueEstimators_Show and removed as soon as it returns, so
// it drives only this one showing of the window; cleanup resets the driver as well.
void show(Script script) {
    ModalDriver<frmEditCpueEstimators>::set(std::move(script));
    frmEditCpueEstimators_Show();
    ModalDriver<frmEditCpueEstimators>::reset();
}

// Every entry of the combo in its own order, so a test can compare the whole list, sorting
// included, in one QCOMPARE.
QStringList texts(const QComboBox* cbo) {
    QStringList out;
    for (int i = 0; i < cbo->count(); ++i)
        out << cbo->itemText(i);
    return out;
}
// The texts of the selected items in list order; the tests treat a selected item as a marked type,
// so one entry means exactly one type is marked and an empty list means none.
QStringList markedTypes(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out << list->item(i)->text();
    return out;
}
// findText returns -1 when no entry matches; QVERIFY2 then records the failure with the missing
// text and leaves this helper before the combo is touched.
void choose(QComboBox* cbo, const QString& text) {
    const int i = cbo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    cbo->setCurrentIndex(i);
}
// A click on a type toggles its mark.
void click(QListWidget* list, const QString& text) {
    // value(0) yields a null pointer when nothing matches, where first() would assert, so a
    // missing type is reported by the QVERIFY2 below instead of stopping the run.
    QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
    QVERIFY2(item, qPrintable(text));
    // NoUpdate moves the current item without touching the selection, so the toggle on the next
    // line is the only selection change this helper makes: a marked type becomes unmarked and an
    // unmarked one becomes marked.
    list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    item->setSelected(!item->isSelected());
}

// The browse state as these tests define it. isHidden tests each widget's own hidden flag, so the
// check does not depend on whether the window itself is on screen; Cancel is not part of it.
bool inBrowse(frmEditCpueEstimators& f) {
    auto& u = f.controls();
    return !u.cboCpueEstimatorID->isHidden() && u.txtNewCpueEstimatorID->isHidden() &&
           !u.lstCpueEstimators->isEnabled() && !u.cmdApply->isEnabled() &&
           !u.txtExcludeLessThan->isEnabled() && u.cmdNew->isEnabled() && u.cmdEdit->isEnabled() &&
           u.cmdDelete->isEnabled() && u.cmdOK->isEnabled();
}

// One "id|name|type|minutes" text per estimator in identifier order, e.g. "1|Short trips|0|30"; in
// these tests type 0 goes with Ratio of Means and 1 with Mean of Ratios.
QStringList estimators() {
    return rows(QStringLiteral("SELECT CpueEstimatorID, Name, CpueEstimatorType, TripDurationExcluded FROM "
                               "tblCpueEstimatorDescriptions ORDER BY 1"));
}
// One "scenario|mode|estimator" text per definition row, ordered by scenario and then mode, so the
// re-pointing done by Edit and the rows removed by Delete can be compared exactly.
QStringList scenarioRows() {
    return rows(QStringLiteral(
        "SELECT Cpue_ContactMethodEstimatorScenarioID, ObservationModeID, CpueEstimatorID FROM "
        "tblContactMethodEstimatorScenarioDefinitions ORDER BY 1, 2"));
}

} // namespace

// Each test gets its own sandbox and a fresh survey with this folder's fixture, so no test sees
// another's writes.
class TestCpueEstimatorsGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        openSurvey(*box);
    }
    // Every test must end with the editor closed and the workspace's transaction level back at 0:
    // a window left open or a transaction left running by a failed write fails here, before the
    // database is closed.
    void cleanup() {
        ModalDriver<frmEditCpueEstimators>::reset();
        QVERIFY(!frmEditCpueEstimators_Window());
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        closeSurvey();
        box.reset();
    }

    // The fixture's three estimators are listed by name; the first, Long trips, is shown on
    // opening with Mean of Ratios marked and 60 minutes, and choosing Short trips reloads both the
    // mark and the minutes.
    void opensOnTheFirstDefinition() {
        bool ran = false;
        show([&](frmEditCpueEstimators& f) {
            ran = true;
            auto& u = f.controls();
            QCOMPARE(f.windowTitle(), QStringLiteral("Cpue estimator scenarios"));
            QCOMPARE(texts(u.cboCpueEstimatorID), (QStringList{"Long trips", "Short trips", "Unused"}));
            QCOMPARE(u.cboCpueEstimatorID->currentIndex(), 0);
            QCOMPARE(u.lstCpueEstimators->count(), 2);
            QCOMPARE(markedTypes(u.lstCpueEstimators), QStringList{QStringLiteral("Mean of Ratios")});
            QCOMPARE(u.txtExcludeLessThan->text(), QStringLiteral("60"));
            QVERIFY(inBrowse(f));
            choose(u.cboCpueEstimatorID, QStringLiteral("Short trips"));
            QCOMPARE(markedTypes(u.lstCpueEstimators), QStringList{QStringLiteral("Ratio of Means")});
            QCOMPARE(u.txtExcludeLessThan->text(), QStringLiteral("30"));
            u.cmdCancel->click();
        });
        QVERIFY(ran);
        QVERIFY(messages().isEmpty());
    }

    void newNeedsOneTypeAndWholeMinutes() {
        closeSurvey();
        // Reopened without the fixture, so the New path starts from an empty estimator table and
        // an empty combo.
        openSurvey(*box, false); // a new survey database: no definition yet
        show([&](frmEditCpueEstimators& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboCpueEstimatorID->count(), 0);
            QVERIFY(inBrowse(f));
            // With the combo empty, Edit and Delete return without a box: messages() must still be
            // empty after both.
            u.cmdEdit->click(); // nothing selected: nothing to change or delete
            u.cmdDelete->click();
            QVERIFY(messages().isEmpty());

            u.cmdNew->click();
            QVERIFY(!u.txtNewCpueEstimatorID->isHidden() && u.cmdApply->isEnabled() &&
                    !u.cmdEdit->isEnabled());
            // The name carries an apostrophe and two trailing blanks: the combo lists it trimmed
            // as "Bob's", while the stored row keeps the blanks, as the last check of this test
            // shows.
            u.txtNewCpueEstimatorID->setText(QStringLiteral("Bob's  "));
            u.cmdApply->click(); // no type
            QCOMPARE(MessageService::lastShown().prompt,
                     QStringLiteral("Please select one CPUE estimator from the list"));
            QCOMPARE(MessageService::lastShown().style, int(vb::Information));
            click(u.lstCpueEstimators, QStringLiteral("Ratio of Means"));
            // Marking a second type is refused: the window repeats the one-type message and Ratio
            // of Means stays the only marked type.
            click(u.lstCpueEstimators, QStringLiteral("Mean of Ratios")); // a second type is taken back
            QCOMPARE(MessageService::lastShown().prompt,
                     QStringLiteral("Please select one CPUE estimator from the list"));
            QCOMPARE(markedTypes(u.lstCpueEstimators), QStringList{QStringLiteral("Ratio of Means")});
            // An empty text, a fraction, a negative and a word are each refused by OK before
            // anything is written; the dialog result never becomes Accepted, so the window stays
            // open for the next try and the table stays empty.
            for (const QString& bad :
                 {QString(), QStringLiteral("1.5"), QStringLiteral("-3"), QStringLiteral("ten")}) {
                u.txtExcludeLessThan->setText(bad);
                u.cmdOK->click(); // refused before writing: the window stays open
                QCOMPARE(MessageService::lastShown().prompt,
                         QStringLiteral("Please enter the soak time excluded as a "
                                        "whole number of minutes (0 or more)."));
                QVERIFY(f.result() != QDialog::Accepted);
            }
            QVERIFY(estimators().isEmpty());
            u.txtExcludeLessThan->setText(QStringLiteral("15"));
            u.cmdApply->click();
            QVERIFY(inBrowse(f));
            QCOMPARE(texts(u.cboCpueEstimatorID), QStringList{QStringLiteral("Bob's")});
            QCOMPARE(u.cboCpueEstimatorID->currentIndex(), -1); // nothing selected after Apply
            u.cmdOK->click();
        });
        // Stored as id 1 with type 0 for Ratio of Means and 15 minutes.
        QCOMPARE(estimators(), QStringList{QStringLiteral("1|Bob's  |0|15")}); // the name as typed
    }

    // New keeps the minutes of the definition shown (60 from Long trips) but clears the marks; OK
    // with the entry pending stores it as estimator 4, after the fixture's 1 to 3, with type 1 for
    // Mean of Ratios.
    void newStartsFromTheShownMinutes() {
        show([&](frmEditCpueEstimators& f) {
            auto& u = f.controls();
            u.cmdNew->click();
            QVERIFY(markedTypes(u.lstCpueEstimators).isEmpty());
            QCOMPARE(u.txtExcludeLessThan->text(), QStringLiteral("60"));
            u.txtNewCpueEstimatorID->setText(QStringLiteral("Copy"));
            click(u.lstCpueEstimators, QStringLiteral("Mean of Ratios"));
            u.cmdOK->click(); // applies what is pending
        });
        QCOMPARE(estimators().last(), QStringLiteral("4|Copy|1|60"));
    }

    // Edit of Long trips (id 2) removes that row and stores the change under a new id, 4; the
    // scenario row that used it, scenario 2 mode 1, now reads "2|1|4", while the rows of Short
    // trips stay.
    void editGivesANewIdAndKeepsTheScenarios() {
        show([&](frmEditCpueEstimators& f) {
            auto& u = f.controls();
            choose(u.cboCpueEstimatorID, QStringLiteral("Long trips"));
            u.cmdEdit->click();
            QVERIFY(f.editMode());
            QVERIFY(u.cboCpueEstimatorID->isHidden() && !u.cmdNew->isEnabled());
            QCOMPARE(u.txtNewCpueEstimatorID->text(), QStringLiteral("Long trips"));
            u.txtNewCpueEstimatorID->setText(QStringLiteral("Long 'trips'"));
            // The first click unmarks the current type and the second marks the new one, so
            // exactly one type is marked when Apply runs.
            click(u.lstCpueEstimators, QStringLiteral("Mean of Ratios"));
            click(u.lstCpueEstimators, QStringLiteral("Ratio of Means"));
            u.txtExcludeLessThan->setText(QStringLiteral("90"));
            u.cmdApply->click();
            QVERIFY(inBrowse(f) && !f.editMode());
            QCOMPARE(u.cboCpueEstimatorID->currentIndex(), -1);
            u.cmdOK->click();
        });
        QCOMPARE(estimators(), (QStringList{"1|Short trips|0|30", "3|Unused|0|0", "4|Long 'trips'|0|90"}));
        QCOMPARE(scenarioRows(), (QStringList{"1|1|1", "2|1|4", "2|2|1"}));
    }

    // Short trips is the estimator of the rows "1|1|1" and "2|2|1"; Edit is refused and leaves the
    // window in browse, Delete is refused too, each with an Integrity Violation box, and the
    // snapshot of every table shows nothing was written.
    void estimatorOfANamedScenarioIsRefused() {
        const QStringList before = snapshot();
        show([&](frmEditCpueEstimators& f) {
            auto& u = f.controls();
            choose(u.cboCpueEstimatorID, QStringLiteral("Short trips"));
            u.cmdEdit->click();
            QVERIFY(inBrowse(f) && !f.editMode());
            u.cmdDelete->click();
            u.cmdCancel->click();
        });
        const QList<MessageService::Shown> shown = messages();
        QCOMPARE(titlesShown(), (QStringList{"Integrity Violation", "Integrity Violation"}));
        QVERIFY(shown[0].prompt.endsWith(QStringLiteral("scenario can be updated.")));
        QVERIFY(shown[1].prompt.endsWith(QStringLiteral("scenario can be removed from your system.")));
        QCOMPARE(snapshot(), before);
    }

    // Delete answered No keeps all three estimators; answered Yes, it removes Long trips and its
    // scenario row, and the question names the scenario that loses it, here "CM free".
    void deleteNamesTheScenariosThatLoseIt() {
        show([&](frmEditCpueEstimators& f) {
            auto& u = f.controls();
            choose(u.cboCpueEstimatorID, QStringLiteral("Unused"));
            MessageService::queueAnswer(vb::No);
            u.cmdDelete->click();
            QCOMPARE(MessageService::lastShown().prompt,
                     QStringLiteral("Delete this scenario from your system.  This "
                                    "action is irreversible. Delete the scenario?"));
            QCOMPARE(MessageService::lastShown().title, QStringLiteral("Confirm Delete"));
            QCOMPARE(u.cboCpueEstimatorID->count(), 3);

            choose(u.cboCpueEstimatorID, QStringLiteral("Long trips"));
            MessageService::queueAnswer(vb::Yes);
            u.cmdDelete->click();
            QVERIFY(MessageService::lastShown().prompt.endsWith(QStringLiteral(
                "These contact method - Cpue estimator scenarios use this estimator and lose it with "
                "the delete: CM free.")));
            // The combo keeps the other two entries in order and selects none of them.
            QCOMPARE(texts(u.cboCpueEstimatorID), (QStringList{"Short trips", "Unused"}));
            QCOMPARE(u.cboCpueEstimatorID->currentIndex(), -1);
            QCOMPARE(u.txtExcludeLessThan->text(), QStringLiteral("60")); // the minutes box keeps its text
            u.cmdCancel->click();
        });
        QCOMPARE(estimators(), (QStringList{"1|Short trips|0|30", "3|Unused|0|0"}));
        QCOMPARE(scenarioRows(), (QStringList{"1|1|1", "2|2|1"}));
    }

    // The trigger makes each insert into the estimator table fail, so the replacing write of Edit
    // fails part-way; the snapshot taken before shows that the removal of the old row and of its
    // scenario rows was undone too.
    void failedApplyKeepsEdit() {
        exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblCpueEstimatorDescriptions "
                            "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
        const QStringList before = snapshot();
        show([&](frmEditCpueEstimators& f) {
            auto& u = f.controls();
            u.cmdEdit->click(); // Long trips
            u.txtExcludeLessThan->setText(QStringLiteral("45"));
            u.cmdApply->click();
            const MessageService::Shown failure = MessageService::lastShown();
            QCOMPARE(failure.title, QStringLiteral("Database Error"));
            QVERIFY(
                failure.prompt.startsWith(QStringLiteral("A database error occurred writing to the table "
                                                         "'tblCpueEstimatorDescriptions'. Error number = ")));
            QVERIFY(failure.prompt.endsWith(QStringLiteral("  Changes not made.")));
            QCOMPARE(snapshot(), before); // the old definition and its scenario rows stay
            // The window stays in edit with Apply enabled, so the same pending change can be
            // applied again once the trigger is gone; that Apply stores Long trips once, as id 4
            // with type 1 and 45 minutes, and re-points its scenario row.
            QVERIFY(f.editMode() && u.cmdApply->isEnabled());
            exec(QStringLiteral("DROP TRIGGER refuse"));
            u.cmdApply->click(); // replaces the same definition; no copy beside it
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        QCOMPARE(estimators(), (QStringList{"1|Short trips|0|30", "3|Unused|0|0", "4|Long trips|1|45"}));
        QCOMPARE(scenarioRows(), (QStringList{"1|1|1", "2|1|4", "2|2|1"}));
    }
};

QTEST_MAIN(TestCpueEstimatorsGui)
#include "tst_cpue_estimators_gui.moc"
