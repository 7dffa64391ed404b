// The Ibar scenario editor worked through its controls with scripted boxes: what it shows, the
// position it returns, New, Edit and Delete with the integrity check, the selection after Apply,
// and the failures that must leave the window and the database as they were.

#include "IbarUsersTestKit.h"
#include "ModalDriver.h"
#include "basIbarScenarios.h"
#include "frmIbarScenarios.h"
#include "ui_frmIbarScenarios.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace ibar_users_test;
using namespace basIbarScenarios;

namespace {

using Script = std::function<void(frmIbarScenarios&)>;

// The script runs against the modal window while frmIbarScenarios_Show has it open. The driver is
// reset before the result is returned, so no script is left behind for a later opening. The
// position goes in through a local variable, so the caller's value never changes.
int show(int position, Script script) {
    ModalDriver<frmIbarScenarios>::set(std::move(script));
    int p = position;
    const int result = frmIbarScenarios_Show(p);
    ModalDriver<frmIbarScenarios>::reset();
    return result;
}

// Gives the item texts in display order, so a comparison checks both which items are present and
// how they are sorted.
QStringList texts(const QComboBox* cbo) {
    QStringList out;
    for (int i = 0; i < cbo->count(); ++i)
        out << cbo->itemText(i);
    return out;
}
QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}
// Gives the selected entries in list order, not in the order they were clicked: toggling Shore and
// then Landing reads back as Landing, Shore.
QStringList marked(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out << list->item(i)->text();
    return out;
}
void choose(QComboBox* cbo, const QString& text) {
    // A missing text records a failure with that text as the message and returns before the index
    // is set. Setting the index fires the combo's change, so the window reloads the marked modes
    // just as a user's pick would.
    const int i = cbo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    cbo->setCurrentIndex(i);
}
// A click on each entry toggles it, as in the list itself (with the mouse when the window shows).
void toggle(QListWidget* list, const QStringList& names) {
    for (const QString& n : names) {
        const QList<QListWidgetItem*> found = list->findItems(n, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(n));
        // On screen, a real click at the item's centre lets the list's own selection rules decide
        // the toggle. A hidden list takes no mouse clicks, so the selection is flipped directly
        // instead. Either way, naming an entry twice leaves it as it was.
        if (list->isVisible())
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(found.first()).center());
        else
            found.first()->setSelected(!found.first()->isSelected());
    }
}

void showOnScreen(QDialog& f) {
    f.show();
    // Clicks, key presses and focus only reach the widgets once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
}

// Browse means the name box is hidden, the combo is enabled, the list and Apply, Add All and Clear
// are disabled, and Edit, Delete, New, OK and Cancel are all enabled.
bool inBrowse(frmIbarScenarios& f) {
    auto& u = f.controls();
    return u.txtNewInstEff_ObservationModeScenarioID->isHidden() &&
           u.cboInstEff_ObservationModeScenID->isEnabled() && !u.cmdApply->isEnabled() &&
           !u.cmdAddAll->isEnabled() && !u.cmdClear->isEnabled() &&
           !u.lstIbarScenarioDefinitions->isEnabled() && u.cmdEdit->isEnabled() && u.cmdDelete->isEnabled() &&
           u.cmdNew->isEnabled() && u.cmdOK->isEnabled() && u.cmdCancel->isEnabled();
}
bool inEntry(frmIbarScenarios& f) {
    auto& u = f.controls();
    // The combo and the name box are not checked, so the same test fits both New and Edit; callers
    // tell them apart with editMode().
    return u.lstIbarScenarioDefinitions->isEnabled() && u.cmdApply->isEnabled() && u.cmdAddAll->isEnabled() &&
           u.cmdClear->isEnabled() && !u.cmdEdit->isEnabled() && !u.cmdDelete->isEnabled();
}

QStringList scenarios() {
    // Each row reads as "id|name" in id order, as compared after the writes below.
    return rows(
        QStringLiteral("SELECT InstEff_ObservationModeScenarioID, Name FROM tblIbarScenarios ORDER BY 1"));
}
QStringList modeRows(qint32 scenario) {
    // Gives the mode ids of one scenario as text, in ascending order; an empty list means the
    // scenario has no modes.
    return rows(QStringLiteral("SELECT ObservationModeID FROM tblIbarScenarioDefinitions "
                               "WHERE ObservationModeScenarioID = ? ORDER BY 1"),
                {scenario});
}

// Both integrity messages begin with this text, which ends in "this ", so the tests append
// "scenario can be updated." or "scenario can be removed from your system."
const QString kIntegrityStart =
    QStringLiteral("There is output associated with this scenario in the database.  "
                   "This output must be deleted (if appropriate) before this ");

} // namespace

// Each test gets a fresh sandbox with a survey opened in init. Cleanup then checks that the window
// was unloaded and that no transaction was left open.
class TestIbarScenariosGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        openSurvey(*box);
    }
    void cleanup() {
        // Clears any script a test left installed, so it cannot run against a later opening.
        ModalDriver<frmIbarScenarios>::reset();
        QVERIFY(!frmIbarScenarios_Window()); // every opening unloads its window
        // A level of 0 means every write, failed ones included, was committed or rolled back.
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        // The survey is closed before the sandbox that holds it is destroyed.
        closeSurvey();
        box.reset();
    }

    // --- opening and browsing ---

    void opensAtThePositionGiven_data() {
        // Positions -1 and 3 lie outside the three scenarios, so nothing is shown in the combo and
        // no mode is marked.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("modes");
        QTest::newRow("first, as from the menu") << 0 << "Aerial counts" << QStringList{"Aerial"};
        QTest::newRow("second") << 1 << "Boats only" << QStringList{"boat"};
        QTest::newRow("nothing chosen in the estimate window") << -1 << "" << QStringList{};
        QTest::newRow("past the end") << 3 << "" << QStringList{};
    }
    void opensAtThePositionGiven() {
        QFETCH(int, position);
        QFETCH(QString, shown);
        QFETCH(QStringList, modes);
        show(position, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            QCOMPARE(f.windowTitle(), QStringLiteral("Observation modes used to estimate Ibar"));
            QCOMPARE(f.findChild<QLabel*>("lblScenarios")->text(),
                     QStringLiteral("&Instantaneous observation mode scenarios:"));
            // With the label as buddy, the ampersand in its text gives the combo a keyboard
            // mnemonic.
            QCOMPARE(f.findChild<QLabel*>("lblScenarios")->buddy(), u.cboInstEff_ObservationModeScenID);
            QCOMPARE(f.findChild<QLabel*>("lblModes")->text(), QStringLiteral("Observation modes used:"));
            QCOMPARE(texts(u.cboInstEff_ObservationModeScenID),
                     (QStringList{"Aerial counts", "Boats only", "No modes"}));
            // Every mode by name, letters compared without regard to case.
            QCOMPARE(
                texts(u.lstIbarScenarioDefinitions),
                (QStringList{"24-hour effort survey", "Aerial", "boat", "Landing", "Not Provided", "Shore"}));
            QCOMPARE(u.cboInstEff_ObservationModeScenID->currentText(), shown);
            QCOMPARE(marked(u.lstIbarScenarioDefinitions), modes);
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        // No message appears for any position, even one out of range.
        QVERIFY(messages().isEmpty());
    }

    void browsingShowsEachScenariosModes() {
        show(0, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            // Each pick reloads the marked modes; "No modes" leaves none selected.
            choose(u.cboInstEff_ObservationModeScenID, QStringLiteral("Boats only"));
            QCOMPARE(marked(u.lstIbarScenarioDefinitions), QStringList{"boat"});
            choose(u.cboInstEff_ObservationModeScenID, QStringLiteral("No modes"));
            QVERIFY(marked(u.lstIbarScenarioDefinitions).isEmpty());
            showOnScreen(f);
            // Type-ahead completes names of the list only; Space and Delete do nothing.
            QComboBox* cbo = u.cboInstEff_ObservationModeScenID;
            cbo->setFocus();
            cbo->lineEdit()->selectAll(); // as a click or Tab leaves it
            // Typing replaces the selected text. "Boats only" is the only name starting with b, so
            // it is completed.
            QTest::keyClick(cbo->lineEdit(), Qt::Key_B);
            QCOMPARE(cbo->currentText(), QStringLiteral("Boats only"));
            QTest::keyClick(cbo->lineEdit(), Qt::Key_Space);
            QTest::keyClick(cbo->lineEdit(), Qt::Key_Delete);
            QCOMPARE(cbo->currentText(), QStringLiteral("Boats only"));
            QTest::keyClick(cbo->lineEdit(), Qt::Key_X); // no name goes on with an x
            QCOMPARE(cbo->currentText(), QStringLiteral("Boats only"));
            u.cmdCancel->click();
        });
    }

    // OK returns the position chosen at the time; every other way of closing returns the position
    // given.
    void resultIsTheOkPositionOrThePositionGiven_data() {
        QTest::addColumn<QString>("close"); // how the window closes
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "OK" << 2;
        QTest::newRow("Cancel") << "Cancel" << 1;
        QTest::newRow("Escape") << "Escape" << 1;
        QTest::newRow("close box") << "close" << 1;
    }
    void resultIsTheOkPositionOrThePositionGiven() {
        QFETCH(QString, close);
        QFETCH(int, result);
        const int returned = show(1, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            // The window must be on screen for the Escape key to reach the dialog.
            showOnScreen(f);
            choose(u.cboInstEff_ObservationModeScenID, QStringLiteral("No modes"));
            if (close == "OK") u.cmdOK->click();
            if (close == "Cancel") u.cmdCancel->click();
            if (close == "Escape") QTest::keyClick(&f, Qt::Key_Escape);
            if (close == "close") f.close();
        });
        QCOMPARE(returned, result);
    }

    // --- New ---

    void newScenarioIsStoredAndShown() {
        show(1, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            showOnScreen(f);
            // The window has to be active before the focus check on the name box can pass.
            f.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f));
            u.cmdNew->click();
            QVERIFY(inEntry(f));
            QVERIFY(u.txtNewInstEff_ObservationModeScenarioID->isVisible());
            QVERIFY(u.txtNewInstEff_ObservationModeScenarioID->hasFocus());
            QVERIFY(
                u.cboInstEff_ObservationModeScenID->isHidden()); // under the name box, out of the tab chain
            QVERIFY(marked(u.lstIbarScenarioDefinitions).isEmpty());
            QVERIFY(!f.editMode());
            // The trailing space is kept in the table ("4|Shore and landing ") but not in the
            // combo's text.
            u.txtNewInstEff_ObservationModeScenarioID->setText(QStringLiteral("Shore and landing "));
            // Aerial is toggled twice and so ends up unselected.
            toggle(u.lstIbarScenarioDefinitions, {"Shore", "Landing", "Aerial", "Aerial"});
            QCOMPARE(marked(u.lstIbarScenarioDefinitions), (QStringList{"Landing", "Shore"}));
            u.cmdApply->click();
            QVERIFY(inBrowse(f));
            QVERIFY(!f.editMode());
            // The list is read again and shows the scenario just stored.
            QCOMPARE(texts(u.cboInstEff_ObservationModeScenID),
                     (QStringList{"Aerial counts", "Boats only", "No modes", "Shore and landing"}));
            // After Apply, the new scenario is selected; it is fourth in name order.
            QCOMPARE(u.cboInstEff_ObservationModeScenID->currentIndex(), 3);
            QCOMPARE(marked(u.lstIbarScenarioDefinitions), (QStringList{"Landing", "Shore"}));

            // Add All and Clear; a scenario without modes is stored without rows.
            u.cmdNew->click();
            u.cmdAddAll->click();
            // Add All selects all six modes.
            QCOMPARE(marked(u.lstIbarScenarioDefinitions).size(), 6);
            u.cmdClear->click();
            QVERIFY(marked(u.lstIbarScenarioDefinitions).isEmpty());
            u.txtNewInstEff_ObservationModeScenarioID->setText(QStringLiteral("Nothing yet"));
            u.cmdApply->click();
            // Cancel after an Apply does not undo the stored rows, as the check after the window
            // closes shows.
            u.cmdCancel->click();
        });
        QCOMPARE(scenarios(), (QStringList{"1|Aerial counts", "2|Boats only", "3|No modes",
                                           "4|Shore and landing ", "5|Nothing yet"}));
        QCOMPARE(modeRows(4), (QStringList{"1", "5"}));
        QVERIFY(modeRows(5).isEmpty());
        QVERIFY(messages().isEmpty());
    }

    void newThenOkStoresAndReturnsTheNewScenariosPosition() {
        // OK while New is pending applies it, then returns the new scenario's position in name
        // order. The new row takes id 4, the next after 3.
        const int returned = show(2, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            u.cmdNew->click();
            u.txtNewInstEff_ObservationModeScenarioID->setText(QStringLiteral("All boats"));
            toggle(u.lstIbarScenarioDefinitions, {"boat"});
            u.cmdOK->click();
        });
        QCOMPARE(returned, 1); // "All boats", in name order
        QCOMPARE(scenarios().last(), QStringLiteral("4|All boats"));
        QCOMPARE(modeRows(4), QStringList{"4"});
    }

    // --- Edit ---

    void editChangesTheModesOnly() {
        show(1, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            // Edit disables the combo and keeps the name box hidden, so only the modes can change.
            u.cmdEdit->click();
            QVERIFY(inEntry(f) && f.editMode());
            QVERIFY(!u.cboInstEff_ObservationModeScenID->isEnabled());
            QVERIFY(u.txtNewInstEff_ObservationModeScenarioID->isHidden());
            QCOMPARE(marked(u.lstIbarScenarioDefinitions), QStringList{"boat"}); // kept for changing
            // Boat goes off and Shore and Landing go on, giving modes 1 and 5.
            toggle(u.lstIbarScenarioDefinitions, {"boat", "Shore", "Landing"});
            u.cmdApply->click();
            QVERIFY(inBrowse(f) && !f.editMode());
            QCOMPARE(u.cboInstEff_ObservationModeScenID->currentText(), QStringLiteral("Boats only"));
            u.cmdCancel->click();
        });
        // The names and ids are unchanged; only the mode rows of scenario 2 differ.
        QCOMPARE(scenarios(), (QStringList{"1|Aerial counts", "2|Boats only", "3|No modes"}));
        QCOMPARE(modeRows(2), (QStringList{"1", "5"}));
    }

    void editWithoutChangesRewritesTheSameRows() {
        // The snapshot comparison shows that rewriting unchanged modes leaves the database content
        // as it was.
        const QStringList before = snapshot();
        show(1, [&](frmIbarScenarios& f) {
            f.controls().cmdEdit->click();
            f.controls().cmdOK->click(); // Apply is pending, so OK applies it
        });
        QCOMPARE(snapshot(), before);
    }

    void newDuringEditMakesANewScenario() {
        show(1, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            u.cmdEdit->click();
            // New during Edit leaves edit mode, so the Apply below adds a scenario rather than
            // changing scenario 2.
            u.cmdNew->click();
            QVERIFY(!f.editMode());
            QVERIFY(!u.cboInstEff_ObservationModeScenID->isEnabled()); // until the next Apply
            u.txtNewInstEff_ObservationModeScenarioID->setText(QStringLiteral("Copy"));
            toggle(u.lstIbarScenarioDefinitions, {"Aerial"});
            u.cmdApply->click();
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        QCOMPARE(scenarios().size(), 4);
        // Scenario 2 keeps boat (4), and the new scenario 4 gets Aerial (3).
        QCOMPARE(modeRows(2), QStringList{"4"});
        QCOMPARE(modeRows(4), QStringList{"3"});
    }

    void scenarioNamedByAnEstimateIsRefused() {
        const QStringList before = snapshot();
        // Position 0 is "Aerial counts", which an estimate names, so Edit is refused and the
        // window stays in browse.
        show(0, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            u.cmdEdit->click();
            QVERIFY(inBrowse(f));
            MessageService::queueAnswer(vb::Yes); // would confirm a delete; the refusal comes first
            u.cmdDelete->click();
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        const QList<MessageService::Shown> shown = messages();
        // Exactly two messages appear, one per refusal, and neither is the delete confirmation.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].prompt, kIntegrityStart + QStringLiteral("scenario can be updated."));
        QCOMPARE(shown[1].prompt,
                 kIntegrityStart + QStringLiteral("scenario can be removed from your system."));
        for (const auto& s : shown) {
            QCOMPARE(s.title, QStringLiteral("Integrity Violation"));
            // The style is the sum of the two flags, as the message service records it.
            QCOMPARE(s.style, int(vb::Critical + vb::OKOnly));
        }
        QCOMPARE(snapshot(), before);
    }

    void estimateNamingTheScenarioMeanwhileStopsApply() {
        // An estimate may come to name the scenario while it is being changed (another user, the
        // other program): Apply asks again inside its write.
        const QStringList before = snapshot();
        show(1, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            u.cmdEdit->click();
            // The estimate is inserted after Edit's own check has passed, so only the check Apply
            // makes inside its write can see it.
            exec(
                QStringLiteral("INSERT INTO tblESTIMATE_DEFINITION (Name, InstEff_ObservationModeScenarioID) "
                               "VALUES ('late', 2)"));
            toggle(u.lstIbarScenarioDefinitions, {"Shore"});
            u.cmdApply->click();
            QCOMPARE(MessageService::lastShown().prompt,
                     kIntegrityStart + QStringLiteral("scenario can be updated."));
            // The refusal keeps the window in Edit with its selections, so the user can try again
            // or cancel.
            QVERIFY(f.editMode() && inEntry(f)); // still in Edit
            u.cmdCancel->click();
        });
        // The inserted estimate is removed so the snapshot can be compared with the one taken
        // before it.
        exec(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE Name = 'late'"));
        QCOMPARE(snapshot(), before);
    }

    // --- Delete ---

    void deleteAsksThenTakesTheScenarioAndItsModes() {
        show(1, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            // Answering No leaves all three scenarios, which is checked before the second Delete.
            MessageService::queueAnswer(vb::No);
            u.cmdDelete->click();
            const MessageService::Shown ask = MessageService::lastShown();
            QCOMPARE(ask.title, QStringLiteral("Confirm Delete"));
            QCOMPARE(ask.style, int(vb::YesNo + vb::Exclamation));
            QCOMPARE(ask.prompt, QStringLiteral("Delete this scenario from your system.  This action is "
                                                "irreversible. Delete the scenario?"));
            QCOMPARE(scenarios().size(), 3);
            MessageService::queueAnswer(vb::Yes);
            u.cmdDelete->click();
            // After the delete, the combo is read again and the first scenario is selected, so its
            // mode, Aerial, is marked.
            QCOMPARE(texts(u.cboInstEff_ObservationModeScenID), (QStringList{"Aerial counts", "No modes"}));
            QCOMPARE(u.cboInstEff_ObservationModeScenID->currentIndex(), 0);
            QCOMPARE(marked(u.lstIbarScenarioDefinitions), QStringList{"Aerial"});
            u.cmdCancel->click();
        });
        QCOMPARE(scenarios(), (QStringList{"1|Aerial counts", "3|No modes"}));
        QVERIFY(modeRows(2).isEmpty());
    }

    void lastScenarioCanBeDeleted() {
        // The estimates are cleared and every scenario except 2 is removed, so the window opens
        // with exactly one scenario.
        exec(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION"));
        exec(QStringLiteral("DELETE FROM tblIbarScenarios WHERE InstEff_ObservationModeScenarioID <> 2"));
        show(0, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            MessageService::queueAnswer(vb::Yes);
            u.cmdDelete->click();
            QCOMPARE(u.cboInstEff_ObservationModeScenID->count(), 0);
            // Deleting the last scenario leaves an empty combo with index -1.
            QCOMPARE(u.cboInstEff_ObservationModeScenID->currentIndex(), -1);
            QVERIFY(marked(u.lstIbarScenarioDefinitions).isEmpty());
            QVERIFY(inBrowse(f));
            // With nothing selected, Edit and Delete have nothing to act on.
            MessageService::clear();
            u.cmdEdit->click();
            u.cmdDelete->click();
            QVERIFY(messages().isEmpty());
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        QVERIFY(scenarios().isEmpty());
        QVERIFY(rows(QStringLiteral("SELECT * FROM tblIbarScenarioDefinitions")).isEmpty());
    }

    // --- a new survey database ---

    void opensOnAnEmptyTableAndMakesTheFirstScenario() {
        closeSurvey();
        // Reopened with true, this gives the empty scenario table checked below.
        openSurvey(*box, true);
        const int result = show(0, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboInstEff_ObservationModeScenID->count(), 0);
            QVERIFY(inBrowse(f));
            u.cmdNew->click();
            u.txtNewInstEff_ObservationModeScenarioID->setText(QStringLiteral("Effort survey counts"));
            toggle(u.lstIbarScenarioDefinitions, {"24-hour effort survey"});
            u.cmdOK->click();
        });
        // Zero is the position of the only scenario, the one OK stored.
        QCOMPARE(result, 0); // the scenario OK stored
        QVERIFY(messages().isEmpty());
        QCOMPARE(scenarios(), QStringList{"1|Effort survey counts"});
        QCOMPARE(modeRows(1), QStringList{"6"});
    }

    // --- failures ---

    void failedApplyKeepsNewOrEdit() {
        // refuse_new aborts every insert into the scenario table. refuse_modes aborts only mode 5
        // (Shore), so the first Apply fails on the scenario row and the first Edit fails on a mode
        // row.
        exec(QStringLiteral("CREATE TRIGGER refuse_new BEFORE INSERT ON tblIbarScenarios "
                            "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
        exec(QStringLiteral(
            "CREATE TRIGGER refuse_modes BEFORE INSERT ON tblIbarScenarioDefinitions "
            "WHEN NEW.ObservationModeID = 5 BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
        const QStringList before = snapshot();
        show(0, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            u.cmdNew->click();
            u.txtNewInstEff_ObservationModeScenarioID->setText(QStringLiteral("Second try"));
            toggle(u.lstIbarScenarioDefinitions, {"Landing"});
            u.cmdApply->click();
            const MessageService::Shown failure = MessageService::lastShown();
            QCOMPARE(failure.title, QStringLiteral("Database Error"));
            QCOMPARE(failure.style, int(vb::Critical));
            QVERIFY(failure.prompt.startsWith(QStringLiteral(
                "A database error occurred writing to the table 'tblIbarScenarios'. Error number = ")));
            QVERIFY(failure.prompt.contains(QStringLiteral(", Error Description: ")));
            QVERIFY(failure.prompt.endsWith(QStringLiteral("  Changes not made.")));
            // An unchanged snapshot means the failed write was rolled back as a whole, scenario
            // row and modes together.
            QCOMPARE(snapshot(), before);
            QVERIFY(inEntry(f) && !f.editMode());
            QCOMPARE(u.txtNewInstEff_ObservationModeScenarioID->text(), QStringLiteral("Second try"));
            exec(QStringLiteral("DROP TRIGGER refuse_new"));
            // The check after the window closes shows exactly one "Second try" row, with Landing
            // (1) as its only mode.
            u.cmdApply->click(); // the second Apply stores it once
            QVERIFY(inBrowse(f));

            choose(u.cboInstEff_ObservationModeScenID, QStringLiteral("Boats only"));
            u.cmdEdit->click();
            toggle(u.lstIbarScenarioDefinitions, {"Shore"});
            u.cmdApply->click();
            QVERIFY(inEntry(f) && f.editMode()); // the next Apply still changes, never adds
            // Shore is taken off again and Landing added, so scenario 2 ends with modes 1 and 4.
            toggle(u.lstIbarScenarioDefinitions, {"Shore", "Landing"});
            u.cmdApply->click();
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        QCOMPARE(scenarios(), (QStringList{"1|Aerial counts", "2|Boats only", "3|No modes", "4|Second try"}));
        QCOMPARE(modeRows(4), QStringList{"1"});
        QCOMPARE(modeRows(2), (QStringList{"1", "4"}));
        // Two log entries are expected, one for each failed Apply.
        QCOMPARE(errorLogTexts()
                     .filter(QStringLiteral("Vostra Application Error::basIbarScenarios::_OnApply.  Error: "))
                     .size(),
                 2);
    }

    void failedDeleteKeepsTheScenario() {
        exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON tblIbarScenarios "
                            "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
        const QStringList before = snapshot();
        // Position 2 is "No modes"; the trigger makes the confirmed delete fail.
        show(2, [&](frmIbarScenarios& f) {
            MessageService::queueAnswer(vb::Yes);
            f.controls().cmdDelete->click();
            f.controls().cmdCancel->click();
        });
        const MessageService::Shown failure = messages().last();
        QVERIFY(failure.prompt.startsWith(QStringLiteral(
            "A database error occurred while deleting from the table 'tblIbarScenarios'. Error "
            "number = ")));
        QVERIFY(failure.prompt.endsWith(QStringLiteral("  Delete cancelled.")));
        QCOMPARE(snapshot(), before);
        // A single log entry is written for the failed delete.
        QCOMPARE(errorLogTexts()
                     .filter(QStringLiteral("Vostra Application Error::basIbarScenarios::_OnDelete.  "))
                     .size(),
                 1);
    }

    void unreadableModesAreReportedAndNoneShown() {
        show(0, [&](frmIbarScenarios& f) {
            auto& u = f.controls();
            // The table is renamed after the window has loaded, so only the read made when the
            // selection moves fails.
            exec(QStringLiteral("ALTER TABLE tblIbarScenarioDefinitions RENAME TO tblAside"));
            choose(u.cboInstEff_ObservationModeScenID, QStringLiteral("Boats only"));
            const MessageService::Shown failure = MessageService::lastShown();
            QCOMPARE(failure.title, QStringLiteral("Database Error"));
            QVERIFY(failure.prompt.startsWith(
                QStringLiteral("A database error occurred while reading from the table "
                               "'tblIbarScenarioDefinitions'. Error number = ")));
            QVERIFY(marked(u.lstIbarScenarioDefinitions).isEmpty()); // not the first scenario's
            // The table is renamed back before the window closes.
            exec(QStringLiteral("ALTER TABLE tblAside RENAME TO tblIbarScenarioDefinitions"));
            u.cmdCancel->click();
        });
        QCOMPARE(
            errorLogTexts()
                .filter(QStringLiteral(
                    "Vostra Application Error::basIbarScenarios::_ObservationModeScenID_OnMove.  Error: "))
                .size(),
            1);
    }
};

// QTEST_MAIN creates the application object the widgets need. The moc include is required because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestIbarScenariosGui)
#include "tst_ibar_scenarios_gui.moc"
