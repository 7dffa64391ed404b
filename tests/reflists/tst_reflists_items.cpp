// The generic list editor: add, delete, update, replace (the merge of one item into another) and
// the edit-from-list entry, driven through the module's procedures and the window's controls
// with scripted boxes and a scripted password prompt.

#include "ListItemMerger.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "RefListsTestKit.h"
#include "ReferenceListCatalogue.h"
#include "ReferenceListEntries.h"
#include "basEditItem.h"
#include "frmEditItem.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace reflists_test;
using namespace basEditItem;

namespace {

// Drives the reference-list editor window end to end. Each test opens it on one list kind, either
// through frmEditItem_Setup or through the edit-from-list and main-window entries. It fills the
// window's controls, fires Add, Delete, Update or Replace, and then checks several things: the
// returned EditItemResult, whether the dialog was accepted, the rows left in the survey database,
// the scripted boxes and password prompts shown, and the error and event log entries. init builds
// a fresh sandbox, stores the password and opens the survey before every test function and data
// row. cleanup clears the modal driver, unloads the window, checks that no transaction is still
// open and closes the survey. The helpers reach the single window through frmEditItem_Window, so
// they only work while a window is set up.
frmEditItem* win() {
    return frmEditItem_Window();
}
// Finds a named QLineEdit among the current window's children, so tests type into the same
// controls a user would.
QLineEdit* edit(const char* name) {
    return child<QLineEdit>(win(), name);
}
// The Replace tab's combo. It is only filled once that tab has been shown (see
// replaceComboListsEveryItemButTheCurrent), so counts are read after switching tabs.
QComboBox* replaceCombo() {
    return child<QComboBox>(win(), "cboReplaceWith");
}

// Opens the editor on one item with all four actions behind the password.
void openOn(int kind, const QString& name, qint32 id) {
    // The last argument, true, makes every action but Add ask for the password, which is why
    // callers script an answer before acting. The direct frmEditItem_Setup calls elsewhere pass
    // false, and the one in aTwinAddedWhileTheQuestionIsUpStopsTheReplace relies on that to skip
    // the prompt.
    frmEditItem_Setup(kind, emAll, name, id, true);
}

void chooseReplacement(const QString& name) {
    // Showing the Replace tab is what fills the combo, so it has to come before findText. QVERIFY2
    // reports the name that could not be found.
    child<QTabWidget>(win(), "tabDBAction")->setCurrentIndex(tabReplaceRecord);
    const int i = replaceCombo()->findText(name);
    QVERIFY2(i >= 0, qPrintable(name));
    replaceCombo()->setCurrentIndex(i);
}

bool closed() {
    // An accepted dialog is the sign that an action succeeded and closed the window. Refused and
    // failed actions leave it open, and a null window reads as not closed.
    return win() && win()->result() == QDialog::Accepted;
}

} // namespace

// QtTest object whose slots run in declaration order. box owns the per-test sandbox: it is created
// first in init and destroyed last in cleanup, after the survey is closed.
class TestRefListItems : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    void init() {
        // init runs before every test function and every data row, so each row starts from the
        // same survey data and log state.
        box = std::make_unique<testsupport::Sandbox>();
        // Stores kPassword as the editor's password. Scripted prompts answered with kPassword
        // pass, and any other text, such as "guess" in refusedPasswordOrNoWritesNothing, fails.
        QVERIFY(basEditPassword::StorePassword(kPassword));
        openSurvey(*box);
    }
    void cleanup() {
        // Clears the scripted modal handler before the window is unloaded. Several handlers
        // capture locals of the test by reference, and a stale one must not run in the next test.
        ModalDriver<frmEditItem>::reset();
        frmEditItem_Unload();
        QCOMPARE(g_oWorkspace.transactionLevel(), 0); // no action leaves a transaction behind
        // The survey is closed before the sandbox is released, so the database is no longer open
        // when the sandbox goes.
        closeSurvey();
        box.reset();
    }

    // --- Add ---

    void addGivesTheNextId_data() {
        // prepare is optional SQL run before the window opens. expectedId is the ID the Add must
        // give the new band.
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<int>("expectedId");
        // The rows fit the rule "highest ID plus one". With only the -9999 system row left, the
        // next ID is -9998, and an empty table starts at 1 rather than at the system row's value.
        QTest::newRow("after the highest") << QString() << 3;
        QTest::newRow("only the system row")
            << "DELETE FROM tblNativeBands WHERE BandAffiliationID > 0" << -9998;
        QTest::newRow("empty table") << "DELETE FROM tblNativeBands" << 1;
    }
    void addGivesTheNextId() {
        QFETCH(QString, prepare);
        QFETCH(int, expectedId);
        // Shapes the table before the window reads IDs. An empty prepare leaves the fixture as it
        // is.
        if (!prepare.isEmpty()) g_oDatabase.Execute(prepare);
        // Opened for Add alone and without a password, as the main-window entries do (see
        // mainWindowEntriesOpenForAddingOnly).
        frmEditItem_Setup(ListKind::NativeBands, emAdd, QString(), 0, false);
        // The blanks around the name are expected to be trimmed, giving "Band C". A description of
        // blanks alone is expected to be stored as no value, which scalar reads back as invalid.
        edit("txtAddName")->setText("  Band C ");
        edit("txtAddDescr")->setText("   ");
        frmEditItem_OnAdd();
        const EditItemResult r = frmEditItem_Result();
        QVERIFY(r.Changed);
        QCOMPARE(r.ItemID, expectedId);
        QCOMPARE(r.ItemName, QString("Band C"));
        // AffectedOldID tells the caller which old ID an action retired: -1 for Add, the deleted
        // ID for Delete (2 in deleteTakesTheRowsThatReferToTheItem), 0 for Update, and the old ID
        // for Replace.
        QCOMPARE(r.AffectedOldID, -1);
        QVERIFY(closed());
        QCOMPARE(
            scalar("SELECT Name FROM tblNativeBands WHERE BandAffiliationID = ?", {expectedId}).toString(),
            QString("Band C"));
        // Reads the stored description; an invalid QVariant means no value was written for a blank
        // one.
        QVERIFY(!scalar("SELECT Description FROM tblNativeBands WHERE BandAffiliationID = ?", {expectedId})
                     .isValid());
        QCOMPARE(passwordPrompts(), 0); // Add never asks
        QVERIFY(MessageService::shown().isEmpty());
    }

    void addRefusesBlankAndDuplicateNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<QString>("description");
        // trimmed is what the Add box must hold after the refusal: the text is written back
        // trimmed even though nothing is added. description is the reason expected in the box and
        // the log.
        QTest::newRow("blanks only") << "    "
                                     << ""
                                     << "The record could not be added because the Name cannot be blank.";
        // Names compare without case: " chinook " is refused because Chinook is already a species.
        QTest::newRow("same name in other case") << " chinook "
                                                 << "chinook"
                                                 << "The record could not be added because a record with the "
                                                    "same name already exists in the database";
    }
    void addRefusesBlankAndDuplicateNames() {
        QFETCH(QString, typed);
        QFETCH(QString, trimmed);
        QFETCH(QString, description);
        // A snapshot of the whole species table, compared afterwards to show the refusal wrote
        // nothing.
        const QStringList before = tableRows("tblSpecies");
        openOn(ListKind::Species, "Coho", 2);
        child<QTabWidget>(win(), "tabDBAction")->setCurrentIndex(tabReplaceRecord); // fills the Replace combo
        // The combo is filled first, so that emptying it on failure can be seen below.
        QVERIFY(replaceCombo()->count() > 0);
        edit("txtAddName")->setText(typed);
        frmEditItem_OnAdd();

        // The table is unchanged, no change is reported, and the window stays open for another
        // try.
        QCOMPARE(tableRows("tblSpecies"), before);
        QVERIFY(!frmEditItem_Result().Changed);
        QVERIFY(!closed());
        QCOMPARE(edit("txtAddName")->text(), trimmed);
        QCOMPARE(replaceCombo()->count(), 0); // refilled on the next visit
        // Exactly one box, titled as a database error. Its prompt names the list (Species) in the
        // first sentence and carries the reason after it.
        QCOMPARE(titlesShown(), QStringList{"Database Error"});
        QVERIFY(MessageService::lastShown().prompt.contains(
            "A database error occurred while attempting to add a Species"));
        QVERIFY(MessageService::lastShown().prompt.contains(description));
        // Exactly one error log entry. It holds the procedure name, the same reason text as the
        // box, and "frmEditItem_Add()" as its source, so the message is reused word for word in
        // the log.
        const auto errors = errorEntries();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].text.contains("Vostra Application Error::basEditItem::frmEditItem_OnAdd.  Error: " +
                                        description + ".  Error Source: frmEditItem_Add()."));
    }

    void addMeetsADuplicateKeyWithTheNextId() {
        // Another user added the next ID between reading and writing: the add takes the one after.
        g_oDatabase.Execute("CREATE TRIGGER other_user BEFORE INSERT ON tblSpecies WHEN NEW.SpeciesID = 4 "
                            "BEGIN INSERT INTO tblSpecies (SpeciesID, Name) VALUES (4, 'Pink'); END");
        // With the trigger above, inserting ID 4 first makes the trigger add Pink as 4, so the
        // editor's own row collides. The expected ItemID 5, and Chum stored at 5, mean the add
        // took the next ID after the collision instead of failing.
        frmEditItem_Setup(ListKind::Species, emAdd, QString(), 0, false);
        edit("txtAddName")->setText("Chum");
        frmEditItem_OnAdd();
        QCOMPARE(frmEditItem_Result().ItemID, 5);
        QCOMPARE(scalar("SELECT Name FROM tblSpecies WHERE SpeciesID = 5").toString(), QString("Chum"));
    }

    // --- Delete ---

    void deleteRefusesSystemRecordsWithoutAskingThePassword_data() {
        // Each row names a list kind, an item ID and the name the window is opened with.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        // Three ways an item counts as a system record: ID -9999 whatever its name, a Species name
        // containing "not provided" in any case, and observation mode 6 with its 24-hour effort
        // name. catalogueMatchesTheSchema checks the same isSystemRow rule.
        QTest::newRow("-9999") << int(ListKind::Species) << -9999 << "Renamed system row";
        QTest::newRow("not provided anywhere, any case")
            << int(ListKind::Species) << 3 << "Fish nOt PrOvIdEd yet";
        QTest::newRow("24-hour effort mode")
            << int(ListKind::ObservationModes) << 6 << "24-hour effort survey";
    }
    void deleteRefusesSystemRecordsWithoutAskingThePassword() {
        QFETCH(int, kind);
        QFETCH(int, id);
        QFETCH(QString, name);
        const QStringList before = surveySnapshot();
        // A password is scripted, but passwordPrompts() stays 0. This shows the system-record
        // check comes before the prompt, so a system row never costs the user a password.
        answerPassword();
        openOn(kind, name, id);
        frmEditItem_OnDelete();
        QCOMPARE(passwordPrompts(), 0);
        // A single box, with no database error and no log entry, is the only reaction to a system
        // row.
        QCOMPARE(titlesShown(), QStringList{"Can't Delete System Record"});
        QCOMPARE(MessageService::lastShown().prompt,
                 QString("You cannot delete this item because it is a system record"));
        QCOMPARE(MessageService::lastShown().style, 0);
        // The whole survey is compared, so no dependent rows were touched either.
        QCOMPARE(surveySnapshot(), before);
        QVERIFY(!closed());
    }

    void deleteTakesTheRowsThatReferToTheItem() {
        answerPassword();
        // No answer is queued for the deletion question, yet the delete goes through. The scripted
        // default for that box therefore lets it pass, while refusedPasswordOrNoWritesNothing
        // queues No to stop it.
        openOn(ListKind::Species, "Coho", 2);
        frmEditItem_OnDelete();
        const EditItemResult r = frmEditItem_Result();
        QVERIFY(r.Changed);
        QCOMPARE(r.ItemID, -1);
        QCOMPARE(r.ItemName, QString());
        QCOMPARE(r.AffectedOldID, 2);
        QVERIFY(closed());
        // shownOf separates the password form from message boxes. The first form shown is the
        // password prompt naming the action and the list.
        QCOMPARE(shownOf("form").value(0).prompt,
                 QString("A password is required in order to Delete Species"));
        // The first message box is the multiple-deletion warning, which says that related catch
        // and effort data go with the species.
        const auto question = shownOf("message").value(0);
        QCOMPARE(question.title, QString("Confirm Multiple Record Deletion"));
        QCOMPARE(question.style, 36);
        QVERIFY(question.prompt.startsWith(
            "WARNING: Deleting this Species record will potentially delete ALL related "
            "Catch Survey and/or 24 hour Effort Profile data."));
        // The species row and every catch survey and area opening naming species 2 are gone. The
        // totals below show that only those rows went.
        QCOMPARE(count("SELECT COUNT(*) FROM tblSpecies WHERE SpeciesID = 2"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM tblCatchSurveys WHERE SpeciesID = 2"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM tblAreaOpenings WHERE SpeciesID = 2"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM tblCatchSurveys"), 3); // the other species' rows stay
        QCOMPARE(count("SELECT COUNT(*) FROM tblAreaOpenings"), 2);
    }

    // --- what guards the destructive actions ---

    void refusedPasswordOrNoWritesNothing_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("passwordRight");
        // Two rows per destructive action: a wrong password, and the right password followed by No
        // to the confirmation.
        for (const char* action : {"delete", "update", "replace"}) {
            QTest::addRow("%s, wrong password", action) << QString(action) << false;
            QTest::addRow("%s, answered No", action) << QString(action) << true;
        }
    }
    void refusedPasswordOrNoWritesNothing() {
        QFETCH(QString, action);
        QFETCH(bool, passwordRight);
        // A snapshot of the whole survey, so any write by the refused action, in any table, would
        // show.
        const QStringList before = surveySnapshot();
        answerPassword(passwordRight ? kPassword : QStringLiteral("guess"));
        MessageService::queueAnswer(vb::No);
        // One setup serves all three actions. A new name for Update and a Replace choice of Bob
        // are both prepared, and only the action in the row fires.
        openOn(ListKind::Observers, "Ann", 1);
        edit("txtUpdatedName")->setText("Anne");
        chooseReplacement("Bob");
        if (action == "delete")
            frmEditItem_OnDelete();
        else if (action == "update")
            frmEditItem_OnUpdate();
        else
            frmEditItem_OnReplace();

        // A refusal writes nothing, reports no change, keeps the window open and leaves no error
        // in the log or as a box.
        QCOMPARE(surveySnapshot(), before);
        QVERIFY(!frmEditItem_Result().Changed);
        QVERIFY(!closed());
        QVERIFY(errorEntries().isEmpty());
        QCOMPARE(titlesShown().contains("Database Error"), false);
        // Nothing is left pending: the next write of any window commits normally.
        g_oWorkspace.BeginTrans();
        g_oDatabase.Execute("UPDATE tblObserverNames SET Details = 'x' WHERE ObserverID = 4");
        g_oWorkspace.CommitTrans();
    }

    // --- Update ---

    void updateRenamesAndRewritesTheDescription() {
        // Gives gear type 2 a description, so that the blank one typed below can be seen to clear
        // it.
        g_oDatabase.Execute("UPDATE tblGearTypeDescriptions SET Description = 'old' WHERE GearTypeID = 2");
        answerPassword();
        openOn(ListKind::GearTypes, "Set Net", 2);
        // The blanks around the new name are trimmed. A description of blanks alone replaces "old"
        // with no value.
        edit("txtUpdatedName")->setText(" Set Net, anchored ");
        edit("txtUpdateDescr")->setText("  ");
        frmEditItem_OnUpdate();
        const EditItemResult r = frmEditItem_Result();
        QVERIFY(r.Changed);
        // Update keeps the item's ID and returns the trimmed name. AffectedOldID 0 marks that no
        // old ID was retired.
        QCOMPARE(r.ItemID, 2);
        QCOMPARE(r.ItemName, QString("Set Net, anchored"));
        QCOMPARE(r.AffectedOldID, 0);
        // The prompt is built from "Update a" and the list's display name, so "a Gear Types" is
        // expected as it stands.
        QCOMPARE(shownOf("form").value(0).prompt,
                 QString("A password is required in order to Update a Gear Types"));
        const auto question = MessageService::lastShown();
        QCOMPARE(question.title, QString("Confirm Record Update"));
        // The question quotes the old name and the new trimmed name, and warns that related data
        // changes too.
        QVERIFY(question.prompt.startsWith(
            "You are about to update all occurrences of Gear Types 'Set Net' to 'Set Net, "
            "anchored' in this record AND in all related data."));
        QCOMPARE(scalar("SELECT Name FROM tblGearTypeDescriptions WHERE GearTypeID = 2").toString(),
                 QString("Set Net, anchored"));
        QVERIFY(!scalar("SELECT Description FROM tblGearTypeDescriptions WHERE GearTypeID = 2").isValid());
    }

    void updateRefusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("description");
        // Each row gives the typed new name and the reason that must appear in the box and in the
        // log.
        QTest::newRow("blank") << "  "
                               << "The new Observer cannot be blank. Please enter a name to update to";
        // Renaming Ann to ANN is refused like taking Bob's name. Names compare without case, and
        // the item's own row is not set aside from the check.
        QTest::newRow("its own name in other case")
            << "ANN"
            << "Unable to update the Observer name to 'ANN' because this name is already used by another "
               "Observer. Please select a different name";
        QTest::newRow("another's name")
            << "Bob"
            << "Unable to update the Observer name to 'Bob' because this name is already "
               "used by another Observer. Please select a different name";
    }
    void updateRefusals() {
        QFETCH(QString, typed);
        QFETCH(QString, description);
        const QStringList before = tableRows("tblObserverNames");
        answerPassword();
        openOn(ListKind::Observers, "Ann", 1);
        edit("txtUpdatedName")->setText(typed);
        // A description is typed as well, to show that a refused name blocks the description
        // change too. The whole table is compared below.
        edit("txtUpdateDescr")->setText("only the description");
        frmEditItem_OnUpdate();
        QCOMPARE(tableRows("tblObserverNames"), before);
        QVERIFY(!closed());
        // The refusal goes through the database error path: one box, and a log entry naming
        // frmEditItem_OnUpdate with "Update" as its source.
        QCOMPARE(titlesShown(), QStringList{"Database Error"});
        QVERIFY(MessageService::lastShown().prompt.contains(description));
        QVERIFY(errorEntries().value(0).text.contains(
            "basEditItem::frmEditItem_OnUpdate.  Error: " + description + ".  Error Source: Update."));
    }

    // --- Replace ---

    void replaceComboListsEveryItemButTheCurrent() {
        openOn(ListKind::Species, "coho", 2); // the caller's text in another case
        // The combo stays empty until the Replace tab is shown.
        QCOMPARE(replaceCombo()->count(), 0);
        child<QTabWidget>(win(), "tabDBAction")->setCurrentIndex(tabReplaceRecord);
        QStringList texts;
        for (int i = 0; i < replaceCombo()->count(); ++i)
            texts << replaceCombo()->itemText(i);
        // Listed in sorted order and without Coho, even though the caller passed "coho". The
        // system row Not Provided is offered as a target.
        QCOMPARE(texts, (QStringList{"Chinook", "Not Provided", "Sockeye"}));
        // Nothing is preselected, so a Replace without a choice has no target until the user picks
        // one.
        QCOMPARE(replaceCombo()->currentIndex(), -1);
        QCOMPARE(replaceCombo()->currentText(), QString());

        // A table of one item leaves the combo empty, and Replace then fails without a change.
        g_oDatabase.Execute("DELETE FROM tblPermitDescriptions WHERE PermitID <> 1");
        // The snapshot is taken after the other permits were removed, so it compares only what
        // Replace itself might write.
        const QStringList before = surveySnapshot();
        answerPassword();
        openOn(ListKind::PermitNumbers, "P-100", 1);
        child<QTabWidget>(win(), "tabDBAction")->setCurrentIndex(tabReplaceRecord);
        QCOMPARE(replaceCombo()->count(), 0);
        // With an empty combo, Replace reports a database error naming the Permit Number list
        // instead of writing.
        frmEditItem_OnReplace();
        QCOMPARE(surveySnapshot(), before);
        QVERIFY(!frmEditItem_Result().Changed);
        QCOMPARE(titlesShown(), QStringList{"Database Error"});
        QVERIFY(MessageService::lastShown().prompt.contains("while attempting to replace a Permit Number"));
    }

    void replaceMovesTheRowsOfTheOldItem_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<int>("oldId");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<int>("newId");
        QTest::addColumn<QStringList>("checks"); // "<query> => <number>"
        // e1 is the date filter shared by the observer and species rows to pick out the interview
        // of 2005-06-01.
        const QString e1 = "InterviewDate = '2005-06-01 00:00:00'";
        QTest::newRow("observers, lead and other")
            << int(ListKind::Observers) << "Ann" << 1 << "Bob" << 2
            << QStringList{
                   // E1 is a twin of E2 and goes with its rows; E2 stays as it was
                   "SELECT COUNT(*) FROM tblCatchSurveys_Episode WHERE " + e1 + " => 1",
                   "SELECT Catch FROM tblCatchSurveys WHERE " + e1 + " AND PrimaryObserverID = 2 => 7",
                   "SELECT COUNT(*) FROM tblCatchSurveys WHERE " + e1 + " => 1",
                   "SELECT BandID FROM tblCatchSurveys_Episode WHERE " + e1 + " => 2",
                   // E3 moves, its species and crew rows follow
                   "SELECT COUNT(*) FROM tblCatchSurveys_Episode WHERE ManagementUnitID = 2 AND "
                   "PrimaryObserverID = 2 => 1",
                   "SELECT Catch FROM tblCatchSurveys WHERE ManagementUnitID = 2 AND PrimaryObserverID = 2 "
                   "=> 9",
                   "SELECT COUNT(*) FROM tblObserver_CatchSurveys WHERE PrimaryObserverID = 2 => 2",
                   "SELECT COUNT(*) FROM tblHarvesters_CatchSurveys WHERE PrimaryObserverID = 2 => 1",
                   // the flight and both effort days move with their counts
                   "SELECT COUNT(*) FROM tblGearCount WHERE PrimaryObserverID = 2 => 2",
                   "SELECT COUNT(*) FROM tblObserver_GearCount WHERE PrimaryObserverID = 2 AND ObserverID = "
                   "3 => 1",
                   "SELECT COUNT(*) FROM tblEffortProfiles_Day WHERE PrimaryObserverID = 2 => 2",
                   "SELECT SUM(ObserverGearCount) FROM tblEffortProfiles WHERE PrimaryObserverID = 2 => 12",
                   "SELECT COUNT(*) FROM tblEffortProfiles => 4",
                   "SELECT COUNT(*) FROM tblObservers_EffortProfiles WHERE ObserverID = 2 => 1"};
        // Cid (3) appears only as an other observer. After the merge, the single remaining crew
        // row of catch interviews and the gear count crew row name Dee (4), and Dee's effort day,
        // effort row and effort crew row each exist once.
        QTest::newRow("observers, other observer with a twin")
            << int(ListKind::Observers) << "Cid" << 3 << "Dee" << 4
            << QStringList{
                   "SELECT COUNT(*) FROM tblObserver_CatchSurveys => 1",
                   "SELECT ObserverID FROM tblObserver_CatchSurveys => 4",
                   "SELECT ObserverID FROM tblObserver_GearCount => 4",
                   "SELECT COUNT(*) FROM tblEffortProfiles_Day WHERE PrimaryObserverID = 4 => 1",
                   "SELECT COUNT(*) FROM tblEffortProfiles WHERE PrimaryObserverID = 4 => 1",
                   "SELECT COUNT(*) FROM tblObservers_EffortProfiles WHERE PrimaryObserverID = 4 => 1"};
        // Jon (3) merged into Ida (2). Two other-harvester rows remain, both Ida's, and Ida leads
        // one interview.
        QTest::newRow("harvesters, other harvester with a twin")
            << int(ListKind::Harvesters) << "Jon" << 3 << "Ida" << 2
            << QStringList{"SELECT COUNT(*) FROM tblHarvesters_CatchSurveys => 2",
                           "SELECT COUNT(*) FROM tblHarvesters_CatchSurveys WHERE HarvesterID = 2 => 2",
                           "SELECT COUNT(*) FROM tblCatchSurveys_Episode WHERE PrimaryHarvesterID = 2 => 1"};
        // Ida as a lead harvester merged into Hal (1). Hal then leads all three interviews and
        // keeps one other-harvester row, out of three in all.
        QTest::newRow("harvesters, lead harvester")
            << int(ListKind::Harvesters) << "Ida" << 2 << "Hal" << 1
            << QStringList{"SELECT COUNT(*) FROM tblCatchSurveys_Episode WHERE PrimaryHarvesterID = 1 => 3",
                           "SELECT COUNT(*) FROM tblHarvesters_CatchSurveys WHERE HarvesterID = 1 => 1",
                           "SELECT COUNT(*) FROM tblHarvesters_CatchSurveys => 3"};
        // Native bands have one dependent column here: all three interviews end up under band 2.
        QTest::newRow("native bands")
            << int(ListKind::NativeBands) << "Band A" << 1 << "Band B" << 2
            << QStringList{"SELECT COUNT(*) FROM tblCatchSurveys_Episode WHERE BandID = 2 => 3"};
        // Every gear column ends up under Set Net. One gear count remains, with the value 2, and
        // the estimate definition keeps a single gear row where both gear types were listed.
        QTest::newRow("gear types")
            << int(ListKind::GearTypes) << "Drift Net" << 1 << "Set Net" << 2
            << QStringList{"SELECT COUNT(*) FROM tblAreaOpenings => 2",
                           "SELECT COUNT(*) FROM tblAreaOpenings WHERE GearTypeID = 2 => 2",
                           "SELECT COUNT(*) FROM tblCatchSurveys_Episode WHERE GearTypeID = 2 => 3",
                           "SELECT COUNT(*) FROM tblCatchSurveys WHERE GearTypeID = 2 => 4",
                           "SELECT COUNT(*) FROM tblHarvesters_CatchSurveys WHERE GearTypeID = 2 => 3",
                           "SELECT GearCount FROM tblGearCount => 2",
                           "SELECT COUNT(*) FROM tblEffortProfiles WHERE GearTypeID = 2 => 4",
                           "SELECT COUNT(*) FROM tblGearInterestDefinitions => 1"};
        // Chinook (1) merged into Coho (2). The e1 interview keeps a catch of 3 under lead
        // observer 1, and the species interest definition now names 2.
        QTest::newRow("species") << int(ListKind::Species) << "Chinook" << 1 << "Coho" << 2
                                 << QStringList{
                                        "SELECT COUNT(*) FROM tblCatchSurveys => 3",
                                        "SELECT Catch FROM tblCatchSurveys WHERE " + e1 +
                                            " AND PrimaryObserverID = 1 => 3",
                                        "SELECT COUNT(*) FROM tblCatchSurveys WHERE SpeciesID = 2 => 3",
                                        "SELECT COUNT(*) FROM tblAreaOpenings WHERE SpeciesID = 2 => 3",
                                        "SELECT SpeciesID FROM tblSpeciesInterestDefinitions => 2"};
        // Boat (1) merged into Shore (2). The effort rows are checked under mode 6, the 24-hour
        // effort mode, which the merge must leave as it was.
        QTest::newRow("observation modes")
            << int(ListKind::ObservationModes) << "Boat" << 1 << "Shore" << 2
            << QStringList{"SELECT COUNT(*) FROM tblCatchSurveys WHERE ObservationModeID = 2 => 4",
                           "SELECT COUNT(*) FROM tblGearCount WHERE ObservationModeID = 2 => 2",
                           "SELECT COUNT(*) FROM tblEffortProfiles WHERE ObservationModeID = 6 => 4"};
        // Observed (2) merged into Interview (1): all three interviews end up under method 1.
        QTest::newRow("observation methods")
            << int(ListKind::ObservationMethods) << "Observed" << 2 << "Interview" << 1
            << QStringList{"SELECT COUNT(*) FROM tblCatchSurveys_Episode WHERE ObservationMethodID = 1 => 3"};
        // P-200 merged into P-100: all three interviews end up under permit 1, and the four catch
        // rows stay.
        QTest::newRow("permits")
            << int(ListKind::PermitNumbers) << "P-200" << 2 << "P-100" << 1
            << QStringList{"SELECT COUNT(*) FROM tblCatchSurveys_Episode WHERE PermitID = 1 => 3",
                           "SELECT COUNT(*) FROM tblCatchSurveys => 4"};
        // Fog merged into Clear: the three effort days and the one flight end up under condition
        // 1.
        QTest::newRow("observation conditions")
            << int(ListKind::ObservationConditions) << "Fog" << 2 << "Clear" << 1
            << QStringList{
                   "SELECT COUNT(*) FROM tblEffortProfiles_Day WHERE ObservationConditionsID = 1 => 3",
                   "SELECT COUNT(*) FROM tblGearCount_Flight WHERE ObservationConditionsID = 1 => 1"};
        // Sockeye is referred to nowhere. The totals stay, and only Sockeye's own row goes.
        QTest::newRow("an item nothing refers to")
            << int(ListKind::Species) << "Sockeye" << 3 << "Coho" << 2
            << QStringList{"SELECT COUNT(*) FROM tblCatchSurveys => 4",
                           "SELECT COUNT(*) FROM tblAreaOpenings => 3"};
        // The system row can be a Replace source although Delete refuses it. Not Provided (-9999)
        // merges into Band A, leaving two band rows.
        QTest::newRow("the system row") << int(ListKind::NativeBands) << "Not Provided" << -9999 << "Band A"
                                        << 1 << QStringList{"SELECT COUNT(*) FROM tblNativeBands => 2"};
    }
    void replaceMovesTheRowsOfTheOldItem() {
        QFETCH(int, kind);
        QFETCH(QString, oldName);
        QFETCH(int, oldId);
        QFETCH(QString, newName);
        QFETCH(int, newId);
        QFETCH(QStringList, checks);
        // The password and a Yes for the confirmation are queued before opening. The confirmation
        // must be the only message box shown.
        answerPassword();
        MessageService::queueAnswer(vb::Yes);
        openOn(kind, oldName, oldId);
        chooseReplacement(newName);
        frmEditItem_OnReplace();

        QCOMPARE(titlesShown(), QStringList{"Confirm Record Replacement"});
        // Replace returns the surviving item's ID and name, and the old ID as AffectedOldID, so
        // the caller can re-point its own list.
        const EditItemResult r = frmEditItem_Result();
        QVERIFY(r.Changed);
        QCOMPARE(r.ItemID, newId);
        QCOMPARE(r.ItemName, newName);
        QCOMPARE(r.AffectedOldID, oldId);
        QVERIFY(closed());
        // The table and key column come from the window itself, so the same checks serve every
        // list kind.
        const QString table = win()->TableName(), id = win()->IDColumn();
        QCOMPARE(count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, id), {oldId}), 0);
        QCOMPARE(count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, id), {newId}), 1);
        // For every dependent table the module lists, no row may still carry the old ID in that
        // table's column for this key, whatever the row-specific checks say.
        for (const QString& table : DependentTables()) {
            const QString column = GetDependentColumn(table, id);
            QCOMPARE(count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column), {oldId}), 0);
        }
        for (const QString& check : checks) {
            // Each check is split at " => " into a query and an expected value compared as text,
            // so a COUNT, a SUM and an ID compare alike. The failure message shows the value
            // found.
            const QStringList parts = check.split(" => ");
            QVERIFY2(scalar(parts[0]).toString() == parts[1],
                     qPrintable(check + ", found " + scalar(parts[0]).toString()));
        }
    }

    void replaceConfirmationNamesBothItems() {
        answerPassword();
        openOn(ListKind::Observers, "Dee", 4); // no record of Dee's has a twin under Ann
        chooseReplacement("Ann");
        frmEditItem_OnReplace();
        // Only a password form precedes the question, and its prompt names the Replace action and
        // the list.
        QCOMPARE(shownOf("form").value(0).prompt,
                 QString("A password is required in order to Replace a Observer"));
        const auto question = MessageService::lastShown();
        // Compared in full, including ".This" joined without a space. Since no record of Dee's has
        // a twin under Ann, no deletion list appears in the text.
        QCOMPARE(
            question.prompt,
            QString(
                "You are about to replace all occurrences of Observer 'Dee' with 'Ann'.This may require a "
                "long "
                "period of time to complete, and is irreversible. Are you certain you wish to continue with "
                "the replacement?"));
        // With no twins, the question keeps the same style as the other confirmations, with no
        // default-button flag.
        QCOMPARE(question.style, 36);
    }

    // A name holding "%s" is shown as it stands in the questions of Update and Replace, asked through
    // the shown window by mouse and keyboard.
    void questionsShowNamesAsTheyStand_data() {
        // tab is the page to click, box the control that takes the new name, and expected the
        // start of the question.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Update") << int(tabUpdateRecord) << "txtUpdatedName"
                                << "Pink %s"
                                << "You are about to update all occurrences of Species 'Coho %s run' to "
                                   "'Pink %s' in this record";
        QTest::newRow("Replace") << int(tabReplaceRecord) << "cboReplaceWith"
                                 << "Chinook %s"
                                 << "You are about to replace all occurrences of Species 'Coho %s run' with "
                                    "'Chinook %s'.This may require";
    }
    void questionsShowNamesAsTheyStand() {
        QFETCH(int, tab);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // Both names hold %s, so a formatting step that treated the names as placeholders would
        // visibly change the quoted text.
        g_oDatabase.Execute("INSERT INTO tblSpecies (SpeciesID, Name) VALUES (50, 'Coho %s run'), "
                            "(51, 'Chinook %s')");
        answerPassword();
        // No is queued for the question, so the action stops after asking and Coho %s run stays in
        // the table.
        MessageService::queueAnswer(vb::No);
        openOn(ListKind::Species, "Coho %s run", 50);
        // Shown and made active because the mouse and key events below are only delivered as for a
        // user once the window is active.
        win()->show();
        win()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win()));
        auto* tabs = child<QTabWidget>(win(), "tabDBAction");
        // Clicks the tab's own rectangle on the tab bar instead of setting the index, so the
        // tab-change handling runs as it would for a user.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
        QCOMPARE(tabs->currentIndex(), tab);
        QWidget* target = child<QWidget>(win(), qPrintable(box));
        auto* combo = qobject_cast<QComboBox*>(target);
        // For the Replace row the box is the editable combo, so the click lands on its line edit.
        QTest::mouseClick(combo ? combo->lineEdit() : target, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), target); // a combo takes the focus of its text
        // Types into whatever has focus, then presses Return there. Return in the name box fires
        // the tab's action.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const auto question = MessageService::lastShown();
        QVERIFY2(question.prompt.startsWith(expected), qPrintable(question.prompt));
        QCOMPARE(count("SELECT COUNT(*) FROM tblSpecies WHERE Name = 'Coho %s run'"), 1); // answered No
    }

    void replaceFailureRollsEverythingBack() {
        // The old item cannot be deleted at the end: every statement before it is undone too.
        g_oDatabase.Execute(
            "CREATE TRIGGER keep_ann BEFORE DELETE ON tblObserverNames WHEN OLD.ObserverID = 1 "
            "BEGIN SELECT RAISE(ABORT, 'Ann is still needed'); END");
        // The snapshot is taken after the trigger exists, so only Replace's writes could make a
        // difference.
        const QStringList before = surveySnapshot();
        answerPassword();
        // Yes is queued, so the merge runs as far as the delete of Ann, which the trigger aborts.
        MessageService::queueAnswer(vb::Yes);
        openOn(ListKind::Observers, "Ann", 1);
        chooseReplacement("Bob");
        frmEditItem_OnReplace();
        // The whole survey matches the snapshot: the re-pointed rows written before the failing
        // delete were rolled back with it.
        QCOMPARE(surveySnapshot(), before);
        QVERIFY(!frmEditItem_Result().Changed);
        QVERIFY(!closed());
        // Both boxes, in order: the confirmation answered Yes, then the error. The error carries
        // the trigger's message, and the log names frmEditItem_OnReplace.
        QCOMPARE(titlesShown(), (QStringList{"Confirm Record Replacement", "Database Error"}));
        QVERIFY(MessageService::lastShown().prompt.contains("Ann is still needed"));
        QVERIFY(errorEntries().value(0).text.contains("basEditItem::frmEditItem_OnReplace.  Error: "));
    }

    // Replace deletes the records of the old item that the new item already has (twins). They are
    // counted before anything is written and listed, kind by kind, in the question, whose default
    // is then No; No changes nothing, Yes merges and logs what was deleted.
    void replaceSaysWhatItDeletesBeforeAsking_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<int>("oldId");
        QTest::addColumn<QString>("newName");
        // deleted lists the lines expected in the question, one per kind of twin record, each with
        // its count.
        QTest::addColumn<QStringList>("deleted");
        QTest::newRow("observers: an interview that only the lead tells apart")
            << int(ListKind::Observers) << "Ann" << 1 << "Bob" << QStringList{"1 catch interview"};
        QTest::newRow("gear types") << int(ListKind::GearTypes) << "Drift Net" << 1 << "Set Net"
                                    << QStringList{"1 fishery regulation row", "1 gear count",
                                                   "1 gear type of an estimate definition"};
        QTest::newRow("species") << int(ListKind::Species) << "Chinook" << 1 << "Coho"
                                 << QStringList{"1 species catch of a catch interview"};
        QTest::newRow("harvesters") << int(ListKind::Harvesters) << "Jon" << 3 << "Ida"
                                    << QStringList{"1 other harvester of a catch interview"};
        QTest::newRow("no twins") << int(ListKind::NativeBands) << "Band A" << 1 << "Band B" << QStringList();
    }
    void replaceSaysWhatItDeletesBeforeAsking() {
        QFETCH(int, kind);
        QFETCH(QString, oldName);
        QFETCH(int, oldId);
        QFETCH(QString, newName);
        QFETCH(QStringList, deleted);
        // The first pass answers No, to check the question and that nothing is written. The second
        // pass answers Yes on the same open window.
        const QStringList before = surveySnapshot();
        answerPassword();
        MessageService::queueAnswer(vb::No);
        openOn(kind, oldName, oldId);
        chooseReplacement(newName);
        frmEditItem_OnReplace();
        const auto question = MessageService::lastShown();
        QCOMPARE(question.title, QString("Confirm Record Replacement"));
        QCOMPARE(surveySnapshot(), before);
        QVERIFY(!closed());
        // Without twins the plain question is used. With twins, the list sits between its heading
        // and the final question, each line preceded by CR LF and a tab and the list followed by a
        // blank line.
        if (deleted.isEmpty()) {
            QVERIFY(!question.prompt.contains("DELETED"));
            QCOMPARE(question.style, 36);
        } else {
            QVERIFY(question.prompt.contains("'" + newName +
                                             "' already has records equal to these records of '" + oldName +
                                             "'. They will be DELETED, and only those of '" + newName +
                                             "' kept:\r\n\t" + deleted.join("\r\n\t") + "\r\n\r\n"));
            QVERIFY(question.prompt.endsWith("Are you certain you wish to continue with the replacement?"));
            QCOMPARE(question.style, 36 | 256); // No is the default
        }

        // The password is asked again on the second try, so it is scripted again.
        answerPassword();
        MessageService::queueAnswer(vb::Yes);
        frmEditItem_OnReplace();
        QVERIFY(closed());
        QCOMPARE(
            count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(win()->TableName(), win()->IDColumn()),
                  {oldId}),
            0);
        QList<EventLog::Entry> audits;
        // Only warning entries that mention " REPLACED " count as audit lines, and exactly one is
        // expected after the Yes.
        for (const auto& e : EventLog::readAll())
            if (e.type == EventLog::Warning && e.text.contains(" REPLACED ")) audits << e;
        QCOMPARE(audits.size(), 1);
        // The audit line names the user, the list and both items.
        const QString head = "User: " + g_oApp.UserName() + " REPLACED " + win()->EditItemName() + " '" +
                             oldName + "' with '" + newName + "'. ";
        QVERIFY2(audits.first().text.contains(head), qPrintable(audits.first().text));
        // It either ends with the no-duplicates sentence or, after the head, names the first kind
        // deleted, followed by an opening parenthesis.
        if (deleted.isEmpty())
            QVERIFY(audits.first().text.endsWith(head + "No records were deleted as duplicates."));
        else
            QVERIFY2(audits.first().text.contains("Deleted as duplicates of records of '" + newName +
                                                  "': " + deleted.first() + " ("),
                     qPrintable(audits.first().text));
    }

    // Another user adds a twin while the question is up: the merge would delete more than the
    // user was told, so it stops and nothing is replaced.
    void aTwinAddedWhileTheQuestionIsUpStopsTheReplace() {
        // The database path lets the presenter open a second connection, as another process would.
        const QString path = g_oDatabase.Name();
        // A presenter for this test only. When the replacement question appears, it commits from
        // another process a second estimate definition listing both gear types, then answers Yes.
        // The new row is a twin of Drift Net's row that was not counted in the question. Other
        // boxes get their default answer, and input boxes and file dialogs are cancelled.
        struct AddTwinThenYes : MessageService::Presenter {
            QString path;
            int messageBox(const QString&, int style, const QString& title) override {
                if (title != QLatin1String("Confirm Record Replacement"))
                    return MessageService::defaultAnswer(style);
                testsupport::OtherProcessLock other(
                    path, testsupport::OtherProcessLock::Kind::Write,
                    "INSERT INTO tblESTIMATE_DEFINITION (EstimateID, Name) VALUES (2, 'Season 2006'); "
                    "INSERT INTO tblGearInterestDefinitions (EstimateID, GearTypeID) VALUES (2, 1), (2, 2)");
                other.commit();
                return vb::Yes;
            }
            std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override {
                return std::nullopt;
            }
            QString fileDialog(bool, const FileDialogRequest&) override { return {}; }
        } presenter;
        presenter.path = path;
        MessageService::setPresenter(&presenter);
        // Scripting is turned off so that boxes go to the presenter. Both settings are restored
        // straight after the call, before any check can fail and leave them set.
        MessageService::setScripted(false);
        // Opened without a password, so the presenter only ever sees the replacement question and
        // the error.
        frmEditItem_Setup(ListKind::GearTypes, emAll, "Drift Net", 1, false); // no password prompt
        chooseReplacement("Set Net");
        frmEditItem_OnReplace();
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        // The editor notices the extra twin, stops with a database error and stays open.
        QVERIFY(!closed());
        QCOMPARE(titlesShown().last(), QString("Database Error"));
        QVERIFY(MessageService::lastShown().prompt.contains("Another user has changed records of this item"));
        // Drift Net keeps its own row, both interest definitions naming it, and its gear count:
        // nothing of the merge was kept.
        QCOMPARE(count("SELECT COUNT(*) FROM tblGearTypeDescriptions WHERE GearTypeID = 1"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM tblGearInterestDefinitions WHERE GearTypeID = 1"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM tblGearCount WHERE GearTypeID = 1"), 1);
    }

    void lockedTableGetsTheLockMessage() {
        const QString path = g_oDatabase.Name();
        // A short lock timeout makes the blocked write give up quickly instead of waiting.
        g_oWorkspace.setLockTimeout(50);
        // A second workspace opens the same file and holds an uncommitted update of Sockeye, so
        // the tables stay locked while the editor deletes Coho.
        dao::Workspace other = dao::DBEngine::CreateWorkspace();
        dao::Database otherDb = other.OpenDatabase(path);
        other.BeginTrans();
        otherDb.Execute("UPDATE tblSpecies SET Description = 'busy' WHERE SpeciesID = 3");
        answerPassword();
        openOn(ListKind::Species, "Coho", 2);
        frmEditItem_OnDelete();
        // The other transaction is rolled back only after the delete has returned, so the delete
        // met the lock throughout.
        other.Rollback();
        QVERIFY(!frmEditItem_Result().Changed);
        // The lock is reported under its own title, not as a database error, and Coho is still
        // there.
        QCOMPARE(titlesShown().last(), QString("Locking Error"));
        QCOMPARE(count("SELECT COUNT(*) FROM tblSpecies WHERE SpeciesID = 2"), 1);
    }

    void mergeRefusesToMergeAnItemIntoItself() {
        const QStringList before = surveySnapshot();
        try {
            // Merging ID 3 into itself must throw AppError number 30000 before touching any table.
            // The snapshot below confirms nothing changed.
            ListItemMerger::merge(g_oDatabase, "tblObserverNames", "ObserverID",
                                  {{"tblObserver_CatchSurveys", "ObserverID"}}, 3, 3);
            QFAIL("merged");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), 30000L);
        }
        QCOMPARE(surveySnapshot(), before);
    }

    void mergeReadsTheKeyFromTheTableDefinition() {
        // keyFields reads the primary key columns from the table definition, in order. For the
        // crew table these are the six columns naming the interview, without the ObserverID column
        // itself.
        QCOMPARE(ListItemMerger::keyFields(g_oDatabase, {"tblObserver_CatchSurveys", "ObserverID"}),
                 (QStringList{"ManagementUnitID", "GearTypeID", "InterviewDate", "FishingStartTime",
                              "FishingEndTime", "PrimaryObserverID"}));
        // The episode key has six columns as well.
        QCOMPARE(
            ListItemMerger::keyFields(g_oDatabase, {"tblCatchSurveys_Episode", "PrimaryHarvesterID"}).size(),
            6);
        // A table with no primary index makes keyFields throw rather than return an empty key.
        g_oDatabase.Execute("CREATE TABLE tblNoKey (SpeciesID INTEGER, Note TEXT)");
        QVERIFY_THROWS_EXCEPTION(AppError, ListItemMerger::keyFields(g_oDatabase, {"tblNoKey", "SpeciesID"}));
    }

    // Every list of the catalogue names columns the survey database has, and every table a Replace
    // re-points holds the dependent column and a primary index (without one a merge would delete
    // every row of the old item).
    void catalogueMatchesTheSchema() {
        // Lower-cases the column names, so the catalogue's spelling is compared without case.
        const auto columnsOf = [](const QString& table) {
            QStringList names;
            for (const auto& f : g_oDatabase.TableDefs(table).fields)
                names << f.name.toLower();
            return names;
        };
        // Eleven lists. For each, find must return the catalogue's own entry, not a copy.
        QCOMPARE(ReferenceListCatalogue::all().size(), 11);
        for (const ReferenceListDef& list : ReferenceListCatalogue::all()) {
            QCOMPARE(ReferenceListCatalogue::find(list.kind), &list);
            const QStringList own = columnsOf(list.table);
            for (const QString& column : {list.idColumn, list.nameColumn, list.descrColumn})
                QVERIFY2(own.contains(column.toLower()), qPrintable(list.table + "." + column));
            // The unit column is checked only for lists that name one.
            if (!list.unitColumn.isEmpty()) QVERIFY(own.contains(list.unitColumn.toLower()));
            // Every list treats ID -9999 as a system row, whatever the name.
            QVERIFY(list.isSystemRow(-9999, "x"));
            // Each list has at least one dependent table, and each dependent must hold its column
            // and a primary key.
            QVERIFY(!list.dependents.isEmpty());
            for (const DependentColumn& d : list.dependents) {
                QVERIFY2(columnsOf(d.table).contains(d.column.toLower()),
                         qPrintable(d.table + "." + d.column));
                QVERIFY2(!g_oDatabase.TableDefs(d.table).primaryKey.isEmpty(), qPrintable(d.table));
            }
        }
        // The per-list system rules: mode 6 with its 24-hour name, and Species names containing
        // "not provided". The same name is no system row for access sites.
        QVERIFY(
            ReferenceListCatalogue::of(ListKind::ObservationModes).isSystemRow(6, "24-hour effort survey"));
        QVERIFY(ReferenceListCatalogue::of(ListKind::Species).isSystemRow(3, "not provided (old)"));
        QVERIFY(!ReferenceListCatalogue::of(ListKind::AccessSites).isSystemRow(3, "not provided (old)"));
        // A kind outside the catalogue gives null rather than throwing.
        QCOMPARE(ReferenceListCatalogue::find(11), nullptr);
    }

    // --- opening and the caller's list ---

    void editFromListWithASelectedEntry() {
        QComboBox callerList;
        // Fills the caller's combo from the observer table, storing each ID as item data, and
        // selects Cid.
        MInterface::FillListFromDB(&callerList, "tblObserverNames", "ObserverID", "Name");
        callerList.setCurrentIndex(callerList.findText("Cid"));
        answerPassword();
        bool seen = false;
        // The driver runs this lambda while the window is modal, standing in for the user. It
        // checks the window was opened on Cid (ID 3) for every action behind the password, renames
        // Cid to Cyd and clicks Update.
        ModalDriver<frmEditItem>::set([&](frmEditItem& f) {
            seen = true;
            QCOMPARE(f.EditMode(), int(emAll));
            QVERIFY(f.PasswordRequired());
            QCOMPARE(f.CurrentItemID(), 3);
            QCOMPARE(f.windowTitle(), QString("Edit Observer"));
            QCOMPARE(child<QLabel>(&f, "lblNameToUpdate")->text(), QString("Cid"));
            child<QLineEdit>(&f, "txtUpdatedName")->setText("Cyd");
            child<QPushButton>(&f, "cmdUpdate")->click();
        });
        const EditItemResult r = frmEditItem_EditFromList(ListKind::Observers, &callerList);
        QVERIFY(seen);
        QVERIFY(r.Changed);
        // After the edit, the caller's list is read again, and its selection follows the renamed
        // item by the same ID 3.
        QCOMPARE(callerList.currentText(), QString("Cyd"));
        QCOMPARE(MInterface::ItemData(&callerList, callerList.currentIndex()), 3);
        // Once closed, the window is unloaded, so frmEditItem_Window returns null.
        QCOMPARE(frmEditItem_Window(), nullptr); // unloaded once closed
    }

    void editFromListWithoutSelectionOffersAddAlone() {
        QListWidget callerList;
        MInterface::FillListFromDB(&callerList, "tblHarvesters", "HarvesterID", "Name");
        // With nothing selected, only the Add tab is enabled and no password is needed.
        callerList.clearSelection();
        ModalDriver<frmEditItem>::set([](frmEditItem& f) {
            const auto* tabs = child<QTabWidget>(&f, "tabDBAction");
            QVERIFY(tabs->isTabEnabled(0));
            QVERIFY(!tabs->isTabEnabled(1) && !tabs->isTabEnabled(2) && !tabs->isTabEnabled(3));
            QCOMPARE(child<QLabel>(&f, "lblAddName")->text(), QString("Harvester Name:"));
            QCOMPARE(child<QLabel>(&f, "lblAddExistingList")->text(), QString("Existing Harvester Names:"));
            // The window lists the four existing harvesters. After Kim is added, at ID 4, the
            // caller's list has five and selects her.
            QCOMPARE(child<QListWidget>(&f, "lstExistingNames")->count(), 4);
            child<QLineEdit>(&f, "txtAddName")->setText("Kim");
            child<QPushButton>(&f, "cmdAdd")->click();
        });
        const EditItemResult r = frmEditItem_EditFromList(ListKind::Harvesters, &callerList);
        QCOMPARE(r.ItemID, 4);
        QCOMPARE(callerList.count(), 5);
        QCOMPARE(callerList.selectedItems().value(0)->text(), QString("Kim"));
        QCOMPARE(passwordPrompts(), 0);
    }

    // The caller's list is read again after the edit while another program holds the file: the
    // lock is said with Retry or Cancel, and Cancel leaves the list as it was, not emptied.
    void editFromListRefillMeetsALock_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Retry") << int(vb::Retry);
        QTest::newRow("Cancel") << int(vb::Cancel);
    }
    void editFromListRefillMeetsALock() {
        QFETCH(int, answer);
        const QString path = g_oDatabase.Name();
        g_oWorkspace.setLockTimeout(50);
        QListWidget callerList;
        MInterface::FillListFromDB(&callerList, "tblHarvesters", "HarvesterID", "Name");
        // Optional, so the lock can be taken inside the modal lambda after the add and dropped
        // from the presenter.
        std::optional<testsupport::OtherProcessLock> other;
        ModalDriver<frmEditItem>::set([&](frmEditItem& f) {
            child<QLineEdit>(&f, "txtAddName")->setText("Kim");
            child<QPushButton>(&f, "cmdAdd")->click();
            other.emplace(path, testsupport::OtherProcessLock::Kind::Exclusive); // before the refill
        });
        // Records every box title. For the lock box it releases the other process's lock and then
        // gives the row's answer. Other boxes get their default answer.
        struct Answer : MessageService::Presenter {
            std::function<void()> release;
            int answer = vb::Cancel;
            QStringList titles;
            int messageBox(const QString&, int style, const QString& title) override {
                titles << title;
                if (title != QLatin1String("Temporary edit lock"))
                    return MessageService::defaultAnswer(style);
                release();
                return answer;
            }
            std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override {
                return std::nullopt;
            }
            QString fileDialog(bool, const FileDialogRequest&) override { return {}; }
        } presenter;
        presenter.answer = answer;
        // The lock is released before answering, so Retry finds the file free and the refill
        // succeeds.
        presenter.release = [&] { other.reset(); };
        MessageService::setPresenter(&presenter);
        MessageService::setScripted(false);
        const EditItemResult r = frmEditItem_EditFromList(ListKind::Harvesters, &callerList);
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        // Kim is stored in both rows: the lock only affected the refill of the caller's list, not
        // the add. Cancel leaves the four entries read earlier.
        QVERIFY(r.Changed);
        QCOMPARE(presenter.titles, QStringList{"Temporary edit lock"});
        QCOMPARE(callerList.count(), answer == vb::Retry ? 5 : 4); // read again, or as it was
        QCOMPARE(count("SELECT COUNT(*) FROM tblHarvesters WHERE Name = 'Kim'"), 1);
    }

    void editFromListAfterDeleteAndCancel() {
        QListWidget callerList;
        MInterface::FillListFromDB(&callerList, "tblPermitDescriptions", "PermitID", "Name");
        // Selects permit 2 by its stored ID rather than by its row.
        callerList.setCurrentRow(MInterface::FindListIndex(&callerList, QVariant(2)));
        answerPassword();
        ModalDriver<frmEditItem>::set([](frmEditItem& f) { child<QPushButton>(&f, "cmdDelete")->click(); });
        frmEditItem_EditFromList(ListKind::PermitNumbers, &callerList);
        // Two permits remain, and no row is selected once the deleted item has gone.
        QCOMPARE(callerList.count(), 2);
        QVERIFY(callerList.selectedItems().isEmpty());

        // Cancel changes nothing and leaves the caller's list as it was.
        callerList.addItem("not in the table");
        // The entry added only to the list would vanish if the list were read again, so its
        // survival shows that Cancel does not refill.
        callerList.setCurrentRow(0);
        ModalDriver<frmEditItem>::set([](frmEditItem& f) { child<QPushButton>(&f, "cmdCancel_1")->click(); });
        const EditItemResult r = frmEditItem_EditFromList(ListKind::PermitNumbers, &callerList);
        QCOMPARE(r.Changed, false);
        QCOMPARE(r.ItemID, 0);
        QCOMPARE(callerList.count(), 3);
        // Closed by its frame: the result as set up.
        ModalDriver<frmEditItem>::set([](frmEditItem& f) { f.reject(); });
        const EditItemResult closedByFrame = frmEditItem_EditFromList(ListKind::PermitNumbers, &callerList);
        // Closed by the frame, ItemID and AffectedOldID keep the -1 set up on opening, whereas
        // Cancel gave ItemID 0.
        QCOMPARE(closedByFrame.ItemID, -1);
        QCOMPARE(closedByFrame.AffectedOldID, -1);
        QVERIFY(!closedByFrame.Changed);
    }

    void mainWindowEntriesOpenForAddingOnly_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("caption");
        // The captions follow the order of the entry table in mainWindowEntriesOpenForAddingOnly.
        // The row index links the two.
        const char* captions[] = {"Edit Species",
                                  "Edit Gear Types",
                                  "Edit Observation Mode",
                                  "Edit Observation Method",
                                  "Edit Harvester",
                                  "Edit Native Band",
                                  "Edit Permit Number",
                                  "Edit Observer",
                                  "Edit Observation Conditions"};
        // Nine entries, so the loop index doubles as the index into entries in the test function.
        for (int i = 0; i < 9; ++i)
            QTest::newRow(captions[i]) << i << QString(captions[i]);
    }
    void mainWindowEntriesOpenForAddingOnly() {
        QFETCH(int, entry);
        QFETCH(QString, caption);
        // Function pointers in the same order as the captions.
        void (*entries[])() = {ReferenceListEntries::EditSpecies,
                               ReferenceListEntries::EditGearTypes,
                               ReferenceListEntries::EditObservationModes,
                               ReferenceListEntries::EditObservationMethods,
                               ReferenceListEntries::EditHarvesters,
                               ReferenceListEntries::EditNativeBands,
                               ReferenceListEntries::EditPermitNumbers,
                               ReferenceListEntries::EditObservers,
                               ReferenceListEntries::EditObservationConditions};
        bool seen = false;
        // Each entry must open for Add alone, with no password and no current item, and with the
        // Delete tab disabled. The window is then rejected.
        ModalDriver<frmEditItem>::set([&](frmEditItem& f) {
            seen = true;
            QCOMPARE(f.windowTitle(), caption);
            QCOMPARE(f.EditMode(), int(emAdd));
            QVERIFY(!f.PasswordRequired());
            QCOMPARE(f.CurrentItemID(), 0);
            QVERIFY(!child<QTabWidget>(&f, "tabDBAction")->isTabEnabled(tabDeleteRecord));
            f.reject();
        });
        entries[entry]();
        QVERIFY(seen);
    }

    // --- keys ---

    void keysOfTheWindow() {
        // Three passes on fresh windows. Each action closes the window, so the editor is reopened
        // and the password scripted again each time.
        answerPassword();
        openOn(ListKind::Species, "Coho", 2);
        win()->show();
        QVERIFY(QTest::qWaitForWindowExposed(win()));
        QTest::keyClicks(edit("txtAddName"), "Pink, Humpy");
        QCOMPARE(edit("txtAddName")->text(), QString("Pink Humpy")); // a comma is dropped
        // Return in the description box fires Add, which returns the name without its comma.
        QTest::keyClick(edit("txtAddDescr"), Qt::Key_Return);
        QCOMPARE(frmEditItem_Result().ItemName, QString("Pink Humpy"));

        answerPassword();
        openOn(ListKind::Species, "Coho", 2);
        win()->show();
        child<QTabWidget>(win(), "tabDBAction")->setCurrentIndex(tabUpdateRecord);
        QTest::keyClicks(edit("txtUpdatedName"), "Coho, silver");
        QCOMPARE(edit("txtUpdatedName")->text(), QString("Coho, silver")); // accepted here
        // Keypad Enter works like Return and fires Update with the comma kept.
        QTest::keyClick(edit("txtUpdateDescr"), Qt::Key_Enter);
        QCOMPARE(frmEditItem_Result().ItemName, QString("Coho, silver"));

        answerPassword();
        // Reopened under the name Update has just given, so the combo lists the other species.
        openOn(ListKind::Species, "Coho, silver", 2);
        win()->show();
        child<QTabWidget>(win(), "tabDBAction")->setCurrentIndex(tabReplaceRecord);
        QLineEdit* typed = replaceCombo()->lineEdit();
        QTest::keyClicks(typed, "so");
        QCOMPARE(replaceCombo()->currentText(), QString("Sockeye")); // type-ahead
        // Return in the combo's line edit fires Replace, merging Coho into Sockeye (ID 3) and
        // removing ID 2.
        QTest::keyClick(typed, Qt::Key_Return);
        QCOMPARE(frmEditItem_Result().ItemID, 3);
        QCOMPARE(count("SELECT COUNT(*) FROM tblSpecies WHERE SpeciesID = 2"), 0);
    }
};

int main(int argc, char** argv) {
    // When the program starts in child mode, it returns that mode's code instead of running the
    // tests. A negative value means a normal test run.
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_MAIN_SETUP()
    TestRefListItems t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_reflists_items.moc"
