// The scenario editor of the three kinds, worked through its controls with scripted boxes: what
// it shows, the position it returns, New with the per-chooser memory, Edit, Delete, the refusals,
// and the failures that must leave the window as it was.

#include "ModalDriver.h"
#include "ScenariosTestKit.h"
#include "SetupRefusals.h"
#include "basEditScenarios.h"
#include "frmEditScenarios.h"
#include "system/EventLog.h"
#include "ui_frmEditScenarios.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace scenarios_test;
using namespace basEditScenarios;

namespace {

using Script = std::function<void(frmEditScenarios&)>;

// Opens the editor of a kind at a position; the script works the window in place of the user.
int show(int kind, int position, Script script) {
    // The script is installed before the window opens and cleared once Show returns, so a later
    // opening in the same test does not run a stale script; cleanup clears it again as well.
    ModalDriver<frmEditScenarios>::set(std::move(script));
    // Show is handed its own local copies of kind and position, so whatever it does with its
    // arguments never reaches the caller's values.
    int k = kind, p = position;
    // The result is the scenario list position the editor returns: the position it was given on
    // Cancel or on the close box, and the selection on OK (see returnsAListPosition).
    const int result = frmEditScenarios_Show(k, p);
    ModalDriver<frmEditScenarios>::reset();
    return result;
}

// Items are collected in display order, so a comparison checks the list's sort order as well as
// its contents.
QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}
// The combo box counterpart of the list version; order counts here too, because the editor keeps
// its scenario names sorted.
QStringList texts(const QComboBox* cbo) {
    QStringList out;
    for (int i = 0; i < cbo->count(); ++i)
        out << cbo->itemText(i);
    return out;
}

// Setting the index emits the combo box's change signal, which makes the editor reload its lists;
// a missing text fails the test and leaves the current entry as it was.
void choose(QComboBox* cbo, const QString& text) {
    const int i = cbo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    cbo->setCurrentIndex(i);
}

// The selection is cleared first so that exactly one entry is marked, and it is made the current
// item too, because the key presses and double-click signals in entriesMoveByKeyAndDoubleClick act
// on currentItem().
void mark(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->clearSelection();
    list->setCurrentItem(found.first());
    found.first()->setSelected(true);
}

// Moves entries to the Selected list or back with the buttons, as a user would.
void add(frmEditScenarios& f, const QStringList& names) {
    // Names are moved one click at a time, so the memory receives them in the order given here,
    // even though both lists show them sorted by name.
    for (const QString& n : names) {
        mark(f.controls().lstAll, n);
        f.controls().cmdSelect->click();
    }
}
void remove(frmEditScenarios& f, const QStringList& names) {
    for (const QString& n : names) {
        mark(f.controls().lstSelected, n);
        f.controls().cmdDeselect->click();
    }
}

// The scenario column is quoted because its name starts with a digit. Each row reads "unit|site".
// For example, "2|1" is management unit 2 with access site 1, which is Lower Reach with Alpha Bar
// in this fixture.
QStringList pbarRows(qint32 scenario) {
    return rows(QStringLiteral("SELECT ManagementUnitID, AccessSiteID FROM tblPbarScenarioDefinitions "
                               "WHERE \"24hr_AggregationScenarioID\" = ? ORDER BY 1, 2"),
                {scenario});
}

// Browse mode is judged by the editor's own flag and by every control state together. A window
// left half in New or Edit after a refusal or failure makes at least one of these checks fail.
bool inBrowse(frmEditScenarios& f) {
    auto& u = f.controls();
    return f.browseMode() && u.txtNewScenName->isHidden() && !u.cmdApply->isEnabled() &&
           !u.lstAll->isEnabled() && !u.lstSelected->isEnabled() && u.cboScenListID->isEnabled() &&
           u.cmdEdit->isEnabled() && u.cmdDelete->isEnabled() && !u.txtScenarioDescriptions->isEnabled();
}

// Only Error entries are kept, so informational log lines do not change the counts compared in
// failedApplyKeepsNewOrEdit.
QStringList errorLogTexts() {
    QStringList out;
    for (const auto& e : EventLog::readAll())
        if (e.type == EventLog::Error) out << e.text;
    return out;
}

} // namespace

// Each test works on a fresh sandbox survey opened in init, so the rows written by one test are
// never seen by another.
class TestScenariosGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        openSurvey(*box);
    }
    void cleanup() {
        // The driver is reset again in case a test left through a failed check before show could
        // clear it.
        ModalDriver<frmEditScenarios>::reset();
        // A zero transaction level shows that no Apply, Delete or refused write left a transaction
        // open behind the window.
        QVERIFY(!frmEditScenarios_Window()); // every opening unloads its window
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        closeSurvey();
        box.reset();
    }

    // --- opening ---

    void opensEachKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("captions"); // window, five labels
        QTest::addColumn<QStringList>("scenarios");
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("description");
        // Pbar opens at position 0 on "Pbar free" (scenario 2). For Lower Reach it holds Beta
        // Landing and Gamma Rock, so only Alpha Bar and Not Provided remain in the All list.
        QTest::newRow("Pbar")
            << 0
            << QStringList{"Pbar aggregation scenarios",
                           "24-hour access site aggregation scenario:",
                           "Management Unit (MU):",
                           "All Access site names:",
                           "Selected Access sites:",
                           "Select the Access sites used to estimate the Management Unit's estimate "
                           "of Pbar, by choosing Access site names from the list on the left and "
                           "double-clicking them or pressing the 'Add' button."}
            << QStringList{"Pbar free", "Pbar held"} << "Lower Reach"
            << QStringList{"Alpha Bar", "Not Provided"} << QStringList{"Beta Landing", "Gamma Rock"}
            << "own sites";
        // Names are sorted, so position 0 is "Agg held". It holds nothing for Lower Reach, so all
        // four units stay in the All list, and its description is empty.
        QTest::newRow("CPUE aggregation")
            << 1
            << QStringList{"Cpue aggregation scenarios",
                           "Cpue aggregation scenario:",
                           "Management Unit (MU):",
                           "All management unit names:",
                           "Selected management units:",
                           "Select the management units (MUs) used to estimate the management unit's "
                           "estimate of "
                           "Cpue, by choosing MU names from the list on the left and double-clicking them or "
                           "pressing the 'Add' button."}
            << QStringList{"Agg held", "Pool all"} << "Lower Reach"
            << QStringList{"Lower Reach", "Mission", "Not Provided", "Upper Reach"} << QStringList{} << "";
        // The chooser here lists contact methods rather than units. "CM free" has no estimator for
        // the first contact method, so every estimator is offered.
        QTest::newRow("contact method") << 2
                                        << QStringList{"Contact method - Cpue estimator definitions",
                                                       "Contact method - Cpue scenario:",
                                                       "Interview contact method:",
                                                       "All estimators:",
                                                       "Selected estimators:",
                                                       "Select the Cpue estimator used to estimate the Cpue "
                                                       "for a particular contact method, by "
                                                       "choosing estimator names from the list on the left "
                                                       "and double-clicking them or pressing "
                                                       "the 'Add' button."}
                                        << QStringList{"CM free", "CM held"} << "24-hour effort survey"
                                        << QStringList{"Long trips", "Short trips", "Unused"} << QStringList{}
                                        << "boats long, shore short";
    }
    void opensEachKind() {
        QFETCH(int, kind);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, scenarios);
        QFETCH(QString, chooser);
        QFETCH(QStringList, all);
        QFETCH(QStringList, selected);
        QFETCH(QString, description);
        // The flag proves that the script actually ran; otherwise the checks inside it could be
        // skipped without any failure.
        bool ran = false;
        show(kind, 0, [&](frmEditScenarios& f) {
            ran = true;
            auto& u = f.controls();
            QCOMPARE(
                (QStringList{f.windowTitle(), u.lblScenTitle->text(), u.lblSelectorTitle->text(),
                             u.lblAllSites->text(), u.lblSelectedSites->text(), u.lblInstructions->text()}),
                captions);
            QCOMPARE(texts(u.cboScenListID), scenarios);
            QCOMPARE(u.cboScenListID->currentIndex(), 0);
            QCOMPARE(u.cboChooseBox->currentText(), chooser);
            QCOMPARE(texts(u.lstAll), all);
            QCOMPARE(texts(u.lstSelected), selected);
            QCOMPARE(u.txtScenarioDescriptions->toPlainText(), description);
            QVERIFY(inBrowse(f));
            QVERIFY(!u.cmdSelect->isEnabled() && !u.cmdDeselect->isEnabled());
            // The memory holds one element per chooser entry, sized when the window loads.
            QCOMPARE(frmEditScenarios_Memory().size(), u.cboChooseBox->count());
        });
        QVERIFY(ran);
        QVERIFY(messages().isEmpty());
    }

    // Pbar position 1 is "Pbar held" (scenario 1), whose only row is Upper Reach with Alpha Bar.
    // The Selected list follows both combo boxes: changing the scenario keeps the chooser entry
    // and reloads that entry's sites.
    void browseShowsTheStoredSelection() {
        show(0, 1, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboScenListID->currentText(), QStringLiteral("Pbar held"));
            QCOMPARE(u.txtScenarioDescriptions->toPlainText(), QStringLiteral("named by an estimate"));
            QVERIFY(texts(u.lstSelected).isEmpty()); // Lower Reach has no sites in it
            choose(u.cboChooseBox, QStringLiteral("Upper Reach"));
            QCOMPARE(texts(u.lstSelected), QStringList{QStringLiteral("Alpha Bar")});
            // Switching to "Pbar free" keeps Upper Reach chosen; that scenario also holds Alpha
            // Bar for Upper Reach (row "1|1"), so the list looks unchanged.
            choose(u.cboScenListID, QStringLiteral("Pbar free"));
            QCOMPARE(texts(u.lstSelected), QStringList{QStringLiteral("Alpha Bar")});
            QCOMPARE(u.txtScenarioDescriptions->toPlainText(), QStringLiteral("own sites"));
            choose(u.cboChooseBox, QStringLiteral("Lower Reach"));
            QCOMPARE(texts(u.lstSelected), (QStringList{"Beta Landing", "Gamma Rock"}));
            QCOMPARE(texts(u.lstAll), (QStringList{"Alpha Bar", "Not Provided"}));
        });
    }

    void returnsAListPosition_data() {
        QTest::addColumn<int>("given");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("selectedAtOpening");
        QTest::addColumn<int>("returned");
        QTest::newRow("cancel returns what was given") << 1 << "pick 0, cancel" << 1 << 1;
        QTest::newRow("close box is cancel") << 0 << "pick 1, close" << 0 << 0;
        QTest::newRow("OK returns the selection") << 0 << "pick 1, ok" << 0 << 1;
        QTest::newRow("nothing chosen") << -1 << "ok" << -1 << -1;
        // Position 5 is past the two scenarios, so nothing is selected at opening; Cancel still
        // hands back the 5 it was given.
        QTest::newRow("past the end selects nothing") << 5 << "cancel" << -1 << 5;
        // "Aardvark" sorts before "Pbar free", so once stored it is at position 0, and that is
        // what OK returns.
        QTest::newRow("OK after New: the new scenario's position") << 1 << "new, ok" << 1 << 0;
    }
    void returnsAListPosition() {
        QFETCH(int, given);
        QFETCH(QString, action);
        QFETCH(int, selectedAtOpening);
        QFETCH(int, returned);
        const int result = show(0, given, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboScenListID->currentIndex(), selectedAtOpening);
            // The digit follows "pick " at offset 5. For example, "pick 1, ok" gives mid(5, 1) =
            // "1".
            if (action.startsWith(QLatin1String("pick")))
                u.cboScenListID->setCurrentIndex(action.mid(5, 1).toInt());
            if (action.startsWith(QLatin1String("new"))) {
                u.cmdNew->click();
                u.txtNewScenName->setText(QStringLiteral("Aardvark")); // sorts first once stored
            }
            if (action.endsWith(QLatin1String("cancel"))) u.cmdCancel->click();
            // reject() stands for the window's close box, which the editor treats as Cancel.
            if (action.endsWith(QLatin1String("close"))) f.reject();
            if (action.endsWith(QLatin1String("ok"))) u.cmdOK->click();
            QVERIFY(f.browseMode());
        });
        QCOMPARE(result, returned);
        // Only the New case writes anything. OK with a pending New both stores the scenario and
        // returns its position.
        if (action == QLatin1String("new, ok")) // OK applied the pending New
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblPbarScenarios WHERE Name = 'Aardvark'"))
                         .toInt(),
                     1);
    }

    // --- New and the selection memory ---

    void newRemembersEachChooserEntry() {
        show(0, 0, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            u.cmdNew->click();
            QVERIFY(f.newMode() && !f.editMode());
            // isVisible() depends on the window itself being shown, so !isHidden() is accepted as
            // proof that the editor unhid the name box.
            QVERIFY(u.txtNewScenName->isVisible() || !u.txtNewScenName->isHidden());
            QVERIFY(u.txtNewScenName->text().isEmpty() && u.txtScenarioDescriptions->toPlainText().isEmpty());
            QVERIFY(u.lstAll->isEnabled() && u.cmdApply->isEnabled() && !u.cmdEdit->isEnabled());
            QVERIFY(texts(u.lstSelected).isEmpty());
            // New starts with nothing selected, so the All list offers every access site for the
            // chosen unit.
            QCOMPARE(texts(u.lstAll),
                     (QStringList{"Alpha Bar", "Beta Landing", "Gamma Rock", "Not Provided"}));

            choose(u.cboChooseBox, QStringLiteral("Lower Reach"));
            add(f, {QStringLiteral("Gamma Rock"), QStringLiteral("Alpha Bar")});
            // Gamma Rock was added before Alpha Bar, but the list is sorted; the memory element
            // keeps the adding order.
            QCOMPARE(texts(u.lstSelected), (QStringList{"Alpha Bar", "Gamma Rock"})); // kept in name order
            choose(u.cboChooseBox, QStringLiteral("Upper Reach"));
            QVERIFY(texts(u.lstSelected).isEmpty());
            add(f, {QStringLiteral("Beta Landing")});
            choose(u.cboChooseBox, QStringLiteral("Mission"));
            // The system entry stays in the memory and in the list, but rows() skips values that
            // are not positive, so it is never written.
            add(f, {QStringLiteral("Not Provided")}); // a system entry: shown, never written
            choose(u.cboChooseBox, QStringLiteral("Lower Reach"));
            QCOMPARE(texts(u.lstSelected), (QStringList{"Alpha Bar", "Gamma Rock"}));
            QCOMPARE(texts(u.lstAll), (QStringList{"Beta Landing", "Not Provided"}));
            remove(f, {QStringLiteral("Gamma Rock")});
            choose(u.cboChooseBox, QStringLiteral("Upper Reach"));
            QCOMPARE(texts(u.lstSelected), QStringList{QStringLiteral("Beta Landing")});
            // Removing the last entry turns the element into the emptied marker rather than fresh,
            // so Upper Reach gets no row even though it had an entry earlier.
            remove(f, {QStringLiteral("Beta Landing")}); // the last one: this unit gets no row
            QCOMPARE(frmEditScenarios_Memory().element(u.cboChooseBox->currentIndex()),
                     QVector<qint32>{ScenarioSelectionMemory::kEmptied});

            u.txtNewScenName->setText(QStringLiteral("Joe's sites"));
            u.txtScenarioDescriptions->setPlainText(QStringLiteral("don't pool; \"two\" lines\nhere"));
            // Apply writes only Lower Reach with Alpha Bar (row "2|1"). Upper Reach is emptied and
            // Mission holds only the system entry, so neither produces a row.
            u.cmdApply->click();
            QVERIFY(inBrowse(f));
            QCOMPARE(u.cboScenListID->currentText(), QStringLiteral("Joe's sites")); // the stored one shown
            QCOMPARE(texts(u.cboScenListID), (QStringList{"Joe's sites", "Pbar free", "Pbar held"}));

            // New again starts every chooser entry afresh.
            u.cmdNew->click();
            // Every element is fresh again after the second New, so nothing chosen for "Joe's
            // sites" carries over into the next scenario.
            for (int i = 0; i < frmEditScenarios_Memory().size(); ++i)
                QCOMPARE(frmEditScenarios_Memory().element(i),
                         QVector<qint32>{ScenarioSelectionMemory::kFresh});
            QVERIFY(texts(u.lstSelected).isEmpty());
            u.cmdCancel->click();
        });
        // The new scenario gets identifier 3 because the fixture already uses 1 and 2. The quotes
        // and the line break in the name and description are stored exactly as typed.
        QCOMPARE(rows(QStringLiteral(
                     "SELECT \"24hr_AggregationScenarioID\", Name, Description FROM tblPbarScenarios "
                     "WHERE \"24hr_AggregationScenarioID\" > 2")),
                 QStringList{QStringLiteral("3|Joe's sites|don't pool; \"two\" lines\nhere")});
        QCOMPARE(pbarRows(3), QStringList{QStringLiteral("2|1")}); // Lower Reach: Alpha Bar only
        QVERIFY(messages().isEmpty());
    }

    void entriesMoveByKeyAndDoubleClick() {
        show(1, 0, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            u.cmdNew->click();
            mark(u.lstAll, QStringLiteral("Mission"));
            // Return, Space, Enter and a double-click each move the current entry, just as the Add
            // and Remove buttons do.
            QTest::keyClick(u.lstAll, Qt::Key_Return);
            mark(u.lstAll, QStringLiteral("Upper Reach"));
            QTest::keyClick(u.lstAll, Qt::Key_Space);
            mark(u.lstAll, QStringLiteral("Lower Reach"));
            emit u.lstAll->itemDoubleClicked(u.lstAll->currentItem());
            QCOMPARE(texts(u.lstSelected), (QStringList{"Lower Reach", "Mission", "Upper Reach"}));
            mark(u.lstSelected, QStringLiteral("Mission"));
            QTest::keyClick(u.lstSelected, Qt::Key_Enter);
            mark(u.lstSelected, QStringLiteral("Lower Reach"));
            emit u.lstSelected->itemDoubleClicked(u.lstSelected->currentItem());
            // Each entry in exactly one list, both in name order.
            QCOMPARE(texts(u.lstAll), (QStringList{"Lower Reach", "Mission", "Not Provided"}));
            QCOMPARE(texts(u.lstSelected), QStringList{QStringLiteral("Upper Reach")});
            // A Remove replaces the element with the Selected list as it now stands. After three
            // adds and two removes only Upper Reach is left, which is unit 1.
            QCOMPARE(frmEditScenarios_Memory().element(u.cboChooseBox->currentIndex()), QVector<qint32>{1});
            u.cmdCancel->click();
        });
        // The fixture holds two aggregation scenarios, and Cancel after New leaves that count
        // unchanged.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblCpueAggregationScenarios")).toInt(),
                 2); // Cancel wrote nothing
    }

    void oneEstimatorPerContactMethod() {
        show(2, 0, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            u.cmdNew->click();
            choose(u.cboChooseBox, QStringLiteral("Boat"));
            add(f, {QStringLiteral("Long trips")});
            // The second Add for the same contact method is refused with a message and leaves the
            // Selected list as it was.
            add(f, {QStringLiteral("Short trips")}); // refused: one estimator per contact method
            QCOMPARE(texts(u.lstSelected), QStringList{QStringLiteral("Long trips")});
            const MessageService::Shown refusal = MessageService::lastShown();
            QCOMPARE(refusal.title, QStringLiteral("Invalid"));
            QCOMPARE(refusal.style, int(vb::Information));
            QCOMPARE(refusal.prompt,
                     QStringLiteral("Only one estimator can be chosen for a given mode of contact.  To "
                                    "change your selection, please remove the selected estimator, and "
                                    "replace it with the preferred one."));
            remove(f, {QStringLiteral("Long trips")});
            add(f, {QStringLiteral("Short trips")});
            choose(u.cboChooseBox, QStringLiteral("Shore"));
            // Each contact method keeps its own memory element, so the Long trips estimator
            // removed from Boat may be chosen again for Shore.
            add(f, {QStringLiteral("Long trips")}); // another contact method takes its own
            u.txtNewScenName->setText(QStringLiteral("Mixed"));
            u.cmdOK->click();
        });
        // The new scenario is number 3 and has exactly one estimator row per contact method.
        QCOMPARE(rows(QStringLiteral("SELECT ObservationModeID, CpueEstimatorID FROM "
                                     "tblContactMethodEstimatorScenarioDefinitions WHERE "
                                     "Cpue_ContactMethodEstimatorScenarioID = 3 ORDER BY 1")),
                 (QStringList{"1|1", "2|2"}));
    }

    // --- Edit ---

    void editKeepsTheIdentifier() {
        show(1, 1, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboScenListID->currentText(), QStringLiteral("Pool all"));
            u.cmdEdit->click();
            QVERIFY(f.editMode() && !f.newMode());
            // Edit fills the name box with the current name, so Apply keeps that name unless it is
            // changed.
            QCOMPARE(u.txtNewScenName->text(), QStringLiteral("Pool all"));
            // The scenario combo box is locked while editing, so the memory cannot be switched to
            // another scenario halfway through.
            QVERIFY(!u.cboScenListID->isEnabled() && u.txtScenarioDescriptions->isEnabled());
            QCOMPARE(texts(u.lstSelected), (QStringList{"Lower Reach", "Mission", "Upper Reach"}));
            remove(f, {QStringLiteral("Mission")});
            choose(u.cboChooseBox, QStringLiteral("Mission"));
            QVERIFY(texts(u.lstSelected).isEmpty());
            add(f, {QStringLiteral("Mission")}); // a unit may list itself
            choose(u.cboChooseBox, QStringLiteral("Lower Reach"));
            QCOMPARE(texts(u.lstSelected), (QStringList{"Lower Reach", "Upper Reach"}));
            u.txtNewScenName->setText(QStringLiteral("Pool 'most'"));
            u.txtScenarioDescriptions->setPlainText(QString());
            u.cmdApply->click();
            QVERIFY(inBrowse(f));
            QCOMPARE(u.cboScenListID->currentText(), QStringLiteral("Pool 'most'")); // the stored one
            u.cmdOK->click();
        });
        // Edit keeps identifier 1 and only renames it. The cleared description is stored as empty
        // text, not Null.
        QCOMPARE(rows(QStringLiteral("SELECT Cpue_AggregationScenarioID, Name, Description FROM "
                                     "tblCpueAggregationScenarios ORDER BY 1")),
                 (QStringList{"1|Pool 'most'|", "2|Agg held|"}));
        // Upper Reach (unit 1) keeps the stored units 1, 2 and 3, Lower Reach (unit 2) loses
        // Mission and keeps 1 and 2, and Mission (unit 3) now lists only itself.
        QCOMPARE(
            rows(QStringLiteral("SELECT ManagementUnitID, UseInterviewsFromMU FROM "
                                "tblCpueAggregationScenarioDefinitions WHERE Cpue_AggregationScenarioID = 1 "
                                "ORDER BY 1, 2")),
            (QStringList{"1|1", "1|2", "1|3", "2|1", "2|2", "3|3"}));
    }

    // Edit loads the memory from the stored rows, so an Apply without changes deletes and rewrites
    // the same rows, and the snapshot comes out equal.
    void editWithoutChangesRewritesTheSameRows() {
        const QStringList before = snapshot();
        show(1, 1, [&](frmEditScenarios& f) {
            f.controls().cmdEdit->click();
            f.controls().cmdApply->click();
            f.controls().cmdCancel->click();
        });
        QCOMPARE(snapshot(), before);
    }

    void scenarioNamedByAnEstimateIsRefused() {
        const QStringList before = snapshot();
        show(0, 1, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboScenListID->currentText(), QStringLiteral("Pbar held"));
            u.cmdEdit->click();
            QVERIFY(inBrowse(f));
            // Only the two refusal messages appear (see the count below), so the delete refusal is
            // shown before any confirmation would be asked.
            MessageService::queueAnswer(vb::Yes); // would confirm a delete; the refusal comes first
            u.cmdDelete->click();
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        const QList<MessageService::Shown> shown = messages();
        QCOMPARE(shown.size(), 2);
        const QString start =
            QStringLiteral("There is output associated with this scenario in the database.  This "
                           "output must be deleted (if appropriate) before this ");
        QCOMPARE(shown[0].prompt, start + QStringLiteral("scenario can be updated."));
        QCOMPARE(shown[1].prompt, start + QStringLiteral("scenario can be removed from your system."));
        for (const auto& s : shown) {
            QCOMPARE(s.title, QStringLiteral("Integrity Violation"));
            QCOMPARE(s.style, int(vb::Critical));
        }
        QCOMPARE(snapshot(), before);
    }

    void estimateNamingTheScenarioMeanwhileStopsApply() {
        // An estimate may come to name the scenario while it is being changed (another user, the
        // other program): Apply asks again inside its write.
        const QStringList before = snapshot();
        show(0, 0, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            u.cmdEdit->click();
            QVERIFY(f.editMode());
            // The inserted estimate names scenario 2, which is "Pbar free" at position 0. It is
            // added after Edit began, so only the check inside Apply's write can catch it.
            exec(QStringLiteral("INSERT INTO tblESTIMATE_DEFINITION (Name, \"24hr_AggregationScenarioID\") "
                                "VALUES ('late', 2)"));
            remove(f, {QStringLiteral("Beta Landing")});
            u.cmdApply->click();
            QCOMPARE(MessageService::lastShown().title, QStringLiteral("Integrity Violation"));
            QVERIFY(f.editMode() && u.cmdApply->isEnabled()); // still in Edit
            u.cmdCancel->click();
        });
        // The late estimate is removed before the comparison; the snapshot then shows that Apply
        // stored nothing.
        exec(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE Name = 'late'"));
        QCOMPARE(snapshot(), before);
    }

    // --- Delete ---

    void deleteAsksThenTakesTheRows() {
        show(0, 0, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            const QStringList shownSites = texts(u.lstSelected);
            // Answering No leaves the scenario in place, as the count of two names shows.
            MessageService::queueAnswer(vb::No);
            u.cmdDelete->click();
            QCOMPARE(texts(u.cboScenListID).size(), 2);
            const MessageService::Shown ask = MessageService::lastShown();
            QCOMPARE(ask.title, QStringLiteral("Confirm Delete"));
            QCOMPARE(ask.style, int(vb::YesNo + vb::Exclamation));
            QCOMPARE(ask.prompt,
                     QStringLiteral("Delete this scenario from your system.  This action is irreversible. "
                                    "Delete the scenario?"));
            MessageService::queueAnswer(vb::Yes);
            u.cmdDelete->click();
            QCOMPARE(texts(u.cboScenListID), QStringList{QStringLiteral("Pbar held")});
            // After the delete nothing is selected in the scenario list, while both site lists
            // still show what they held before.
            QCOMPARE(u.cboScenListID->currentIndex(), -1);
            QCOMPARE(texts(u.lstSelected), shownSites); // the lists keep what they showed
            // With nothing selected, Edit and Delete have nothing to act on.
            MessageService::clear();
            u.cmdEdit->click();
            u.cmdDelete->click();
            QVERIFY(messages().isEmpty());
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        // The deleted scenario's definition rows go with its master row, while scenario 1 keeps
        // its row "1|1".
        QVERIFY(
            rows(QStringLiteral("SELECT * FROM tblPbarScenarios WHERE \"24hr_AggregationScenarioID\" = 2"))
                .isEmpty());
        QVERIFY(pbarRows(2).isEmpty());
        QCOMPARE(pbarRows(1), QStringList{QStringLiteral("1|1")});
    }

    // --- failures ---

    void failedApplyKeepsNewOrEdit() {
        // RAISE(ABORT) makes every insert into the master table fail, standing for a database
        // failure during New. The update trigger below does the same for Edit.
        exec(QStringLiteral("CREATE TRIGGER refuse_new BEFORE INSERT ON tblPbarScenarios "
                            "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
        exec(QStringLiteral("CREATE TRIGGER refuse_change BEFORE UPDATE ON tblPbarScenarios "
                            "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
        const QStringList before = snapshot();
        show(0, 0, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            u.cmdNew->click();
            u.txtNewScenName->setText(QStringLiteral("Second try"));
            add(f, {QStringLiteral("Alpha Bar")});
            u.cmdApply->click();
            const MessageService::Shown failure = MessageService::lastShown();
            QCOMPARE(failure.title, QStringLiteral("Database Error"));
            QVERIFY(failure.prompt.startsWith(QStringLiteral(
                "A database error occurred writing to the table 'tblPbarScenarios'. Error number = ")));
            QVERIFY(failure.prompt.contains(QStringLiteral(", Error Description: ")));
            QVERIFY(failure.prompt.endsWith(QStringLiteral("  Changes not made.")));
            // The failed write was rolled back whole: no master row and no definition row remain.
            QCOMPARE(snapshot(), before);
            QVERIFY(f.newMode() && u.cmdApply->isEnabled() &&
                    u.txtNewScenName->text() == QLatin1String("Second try"));
            // The memory still serves the chooser as in New.
            choose(u.cboChooseBox, QStringLiteral("Upper Reach"));
            choose(u.cboChooseBox, QStringLiteral("Lower Reach"));
            QCOMPARE(texts(u.lstSelected), QStringList{QStringLiteral("Alpha Bar")});
            exec(QStringLiteral("DROP TRIGGER refuse_new"));
            // With the insert trigger dropped, the retry stores "Second try" as scenario 3 with
            // row "2|1".
            u.cmdApply->click();
            QVERIFY(inBrowse(f));

            choose(u.cboScenListID, QStringLiteral("Pbar free"));
            u.cmdEdit->click();
            u.txtNewScenName->setText(QStringLiteral("Pbar changed"));
            u.cmdApply->click();
            QVERIFY(f.editMode() && u.cmdApply->isEnabled());
            exec(QStringLiteral("DROP TRIGGER refuse_change"));
            // The retry after a failed Edit updates scenario 2 again. The final list has exactly
            // three scenarios, so no extra scenario was inserted.
            u.cmdApply->click(); // the second Apply changes the same scenario, adds none
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        QCOMPARE(rows(QStringLiteral(
                     "SELECT \"24hr_AggregationScenarioID\", Name FROM tblPbarScenarios ORDER BY 1")),
                 (QStringList{"1|Pbar held", "2|Pbar changed", "3|Second try"}));
        QCOMPARE(pbarRows(3), QStringList{QStringLiteral("2|1")});
        const QStringList log = errorLogTexts();
        // One error entry is logged for each failed Apply: the New and the Edit.
        QCOMPARE(log.filter(QStringLiteral("Vostra Application Error::<Name>.  Error: ")).size(), 2);
    }

    void failedMemoryLoadStaysInBrowse() {
        show(0, 0, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            // Renaming the definitions table makes the read of stored selections fail when Edit
            // loads the memory.
            exec(QStringLiteral("ALTER TABLE tblPbarScenarioDefinitions RENAME TO tblAside"));
            u.cmdEdit->click();
            const MessageService::Shown failure = MessageService::lastShown();
            QCOMPARE(failure.title, QStringLiteral("Database Error"));
            QVERIFY(failure.prompt.startsWith(
                QStringLiteral("A database error occurred while reading from the table "
                               "'tblPbarScenarioDefinitions'. Error number = ")));
            QVERIFY(inBrowse(f)); // Apply could otherwise replace the rows by half a memory
            exec(QStringLiteral("ALTER TABLE tblAside RENAME TO tblPbarScenarioDefinitions"));
            u.cmdOK->click();
        });
        // Scenario 2 still has its three rows, so the failed load changed nothing before OK closed
        // the window.
        QCOMPARE(pbarRows(2), (QStringList{"1|1", "2|2", "2|3"}));
    }

    // --- a new survey database ---

    void opensOnEmptyTables() {
        closeSurvey();
        // The survey is reopened with false, and the checks below show that it holds no
        // aggregation scenarios.
        openSurvey(*box, false);
        const int result = show(1, 0, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboScenListID->count(), 0);
            QCOMPARE(u.cboScenListID->currentIndex(), -1);
            QVERIFY(inBrowse(f));
            u.cmdEdit->click(); // nothing to change or delete
            u.cmdDelete->click();
            QVERIFY(messages().isEmpty());
            u.cmdNew->click();
            // Not Provided is a system entry: it is shown as selected but never written, so the
            // definitions table stays empty.
            add(f, {QStringLiteral("Not Provided")});
            u.txtNewScenName->setText(QStringLiteral("First"));
            u.cmdApply->click();
            QCOMPARE(texts(u.cboScenListID), QStringList{QStringLiteral("First")});
            // The position is selected explicitly before OK, so the returned 0 can be compared.
            u.cboScenListID->setCurrentIndex(0);
            u.cmdOK->click();
        });
        QCOMPARE(result, 0);
        QCOMPARE(
            rows(QStringLiteral("SELECT Cpue_AggregationScenarioID, Name FROM tblCpueAggregationScenarios")),
            QStringList{QStringLiteral("1|First")});
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblCpueAggregationScenarioDefinitions")).toInt(),
                 0);

        // Without any chooser item the scenario is saved as its master row alone.
        exec(QStringLiteral("DELETE FROM tblObservationModeDescriptions"));
        show(2, 0, [&](frmEditScenarios& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboChooseBox->count(), 0);
            u.cmdNew->click();
            u.txtNewScenName->setText(QStringLiteral("Nobody yet"));
            u.cmdOK->click();
        });
        QCOMPARE(rows(QStringLiteral("SELECT Name FROM tblCpueContactMethodEstimatorScenarios")),
                 QStringList{QStringLiteral("Nobody yet")});
        QVERIFY(messages().isEmpty());
    }
};

// QTEST_MAIN is used here, unlike the windowless tests, because the editor's widgets need a
// QApplication.
QTEST_MAIN(TestScenariosGui)
#include "tst_scenarios_gui.moc"
