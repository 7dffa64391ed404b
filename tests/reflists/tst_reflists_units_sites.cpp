// The management-unit and access-site editors: the unit name rule, the system records, the
// access site's unit and display name, and the merges of units and sites.

#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "RefListsTestKit.h"
#include "ReferenceListEntries.h"
#include "basEditAccessSite.h"
#include "basEditManagementUnit.h"
#include "frmEditAccessSite.h"
#include "frmEditManagementUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using namespace reflists_test;
using namespace basEditManagementUnit;
using namespace basEditAccessSite;

namespace {

// Shorthand for the management-unit form that the basEditManagementUnit functions drive, so each
// test can reach its widgets by object name.
frmEditManagementUnit* unitWin() {
    return frmEditManagementUnit_Window();
}
// Shorthand for the access-site form that the basEditAccessSite functions drive, used the same way
// as unitWin.
frmEditAccessSite* siteWin() {
    return frmEditAccessSite_Window();
}

// Switches the form to its Replace tab and picks the Replace-with entry whose text equals name;
// findText returns -1 when no entry matches, so the check below fails with the missing name as its
// message.
void choose(QWidget* w, const QString& name) {
    child<QTabWidget>(w, "tabDBAction")->setCurrentIndex(tabReplaceRecord);
    auto* cbo = child<QComboBox>(w, "cboReplaceWith");
    cbo->setCurrentIndex(cbo->findText(name));
    QVERIFY2(cbo->currentIndex() >= 0, qPrintable(name));
}

} // namespace

// Each test case works on its own Sandbox, built in init and released in cleanup, so the row IDs,
// counts and names asserted below always start from the same survey data.
class TestUnitsAndSites : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    // The password is stored before the survey opens; the tests then use answerPassword to answer
    // the password prompt of each Update, Delete or Replace.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        QVERIFY(basEditPassword::StorePassword(kPassword));
        openSurvey(*box);
    }
    // The modal handlers are reset first so a handler set by one test cannot run in the next; the
    // transaction level must be back at 0, so an edit that leaves a transaction open fails here;
    // the survey is closed before the sandbox is released, the reverse of init's order.
    void cleanup() {
        ModalDriver<frmEditManagementUnit>::reset();
        ModalDriver<frmEditAccessSite>::reset();
        frmEditManagementUnit_Unload();
        frmEditAccessSite_Unload();
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        closeSurvey();
        box.reset();
    }

    // --- management units ---

    void unitNameRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        // Valid names are a capital letter, one or two digits, a small letter, a colon, then three
        // or more blanks before the text.
        QTest::newRow("one digit") << "D2a:   Mission Bridge to Hope" << true;
        QTest::newRow("two digits") << "F12c:   Below the falls" << true;
        QTest::newRow("more blanks") << "D2a:     x" << true;
        // Three digits break the one-or-two-digit rule even though the rest of the name is well
        // formed.
        QTest::newRow("three digits") << "D123a:   x" << false;
        QTest::newRow("capital after the digits") << "D2A:   x" << false;
        QTest::newRow("small first letter") << "d2a:   x" << false;
        // Only two blanks follow the colon, one short of the three the rule needs; the more-blanks
        // row shows that extra blanks are accepted.
        QTest::newRow("two blanks after the colon") << "D2a:  x" << false;
        // The format message gives "D2" as its example, yet without the small letter after the
        // digits the name is refused.
        QTest::newRow("the format message's own example") << "D2:   x" << false;
        QTest::newRow("no colon") << "D2a   x" << false;
    }
    // A valid name shows no message at all, and an invalid one shows exactly one Format Error box
    // with style 64 and the format text, so the rule check itself does the reporting.
    void unitNameRule() {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(IsValidManagementUnitName(name), valid);
        QCOMPARE(MessageService::shown().size(), valid ? 0 : 1);
        if (!valid) {
            const auto box = MessageService::lastShown();
            QCOMPARE(box.title, QString("Format Error"));
            QCOMPARE(box.style, 64);
            QVERIFY(box.prompt.startsWith(
                "New Management units must follow the following format:\r\n Management Unit "
                "(e.g. D2) followed by a '':'', followed by 3 spaces"));
        }
    }

    // Add trims the name first and writes the trimmed text back to the box, then tests for blank,
    // then applies the format rule, then checks for duplicates.
    void unitAddTrimsThenAppliesTheRule() {
        // Trailing blanks are trimmed away before the rule: nothing is left after the colon.
        frmEditManagementUnit_Setup(emAdd, 0, true);
        // "E5b:   " trims to "E5b:", which has no blanks or text after the colon and so fails the
        // rule.
        child<QLineEdit>(unitWin(), "txtAddName")->setText("E5b:   ");
        frmEditManagementUnit_OnAdd();
        QCOMPARE(titlesShown(), QStringList{"Format Error"}); // and nothing else
        QVERIFY(errorEntries().isEmpty());
        QCOMPARE(child<QLineEdit>(unitWin(), "txtAddName")->text(), QString("E5b:"));
        QVERIFY(!frmEditManagementUnit_Result().Changed);
        // A refused Add leaves the form open (result 0), so the user can correct the name and try
        // again.
        QCOMPARE(unitWin()->result(), 0); // still open

        // A blank name is refused before the rule is tried.
        MessageService::clear();
        // Three blanks trim to an empty name, which is reported as a Database Error rather than a
        // Format Error.
        child<QLineEdit>(unitWin(), "txtAddName")->setText("   ");
        frmEditManagementUnit_OnAdd();
        QCOMPARE(titlesShown(), QStringList{"Database Error"});
        QVERIFY(MessageService::lastShown().prompt.contains("the Name cannot be blank."));

        // A valid name is added with the next ID, without a password.
        child<QLineEdit>(unitWin(), "txtAddName")->setText(" E5b:   Estuary ");
        // The leading and trailing blanks are trimmed, but the three inner blanks are kept, giving
        // "E5b:   Estuary".
        frmEditManagementUnit_OnAdd();
        const EditItemResult r = frmEditManagementUnit_Result();
        QVERIFY(r.Changed);
        // The sandbox holds units -9999, 1, 2 and 3, so the new unit gets ID 4, one more than the
        // largest.
        QCOMPARE(r.ItemID, 4);
        QCOMPARE(r.ItemName, QString("E5b:   Estuary"));
        // Adding a unit asks for no password, unlike Update, Delete and Replace.
        QCOMPARE(passwordPrompts(), 0);

        // The same name in other letters is a duplicate.
        frmEditManagementUnit_Setup(emAdd, 0, true);
        // "ESTUARY" differs from "Estuary" only in case, and the duplicate check ignores case.
        child<QLineEdit>(unitWin(), "txtAddName")->setText("E5b:   ESTUARY");
        frmEditManagementUnit_OnAdd();
        QVERIFY(MessageService::lastShown().prompt.contains(
            "The Management Unit record could not be added because a record with the same name already "
            "exists"));
        // The count is five: the four starting units plus Estuary, so the refused duplicate left
        // no row.
        QCOMPARE(count("SELECT COUNT(*) FROM tblManagementUnitDescriptions"), 5);
    }

    // The two ID-3 rows show that a name is protected only when "Not Provided" appears in exactly
    // this capitalisation, so that check is case-sensitive.
    void unitDeleteSystemRecords_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("protected_");
        QTest::newRow("-9999") << -9999 << "Not Provided" << true;
        QTest::newRow("words in this capitalisation") << 3 << "D3b:   Not Provided" << true;
        QTest::newRow("words in capitals") << 3 << "D3b:   NOT PROVIDED" << false;
    }
    void unitDeleteSystemRecords() {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(bool, protected_);
        // The test writes the name into the table rather than passing it in, because the unit form
        // reads the name of the record from the table.
        g_oDatabase.Execute("UPDATE tblManagementUnitDescriptions SET Name = ? WHERE ManagementUnitID = ?",
                            {name, id});
        answerPassword();
        frmEditManagementUnit_Setup(emAll, id, true);
        QCOMPARE(unitWin()->CurrentItemName(), name); // taken from the table
        QCOMPARE(child<QLabel>(unitWin(), "lblNameToDelete")->text(), name);
        frmEditManagementUnit_OnDelete();
        // A protected record is kept without asking for a password; any other record needs the
        // password and is deleted.
        QCOMPARE(frmEditManagementUnit_Result().Changed, !protected_);
        QCOMPARE(count("SELECT COUNT(*) FROM tblManagementUnitDescriptions WHERE ManagementUnitID = ?", {id}),
                 protected_ ? 1 : 0);
        QCOMPARE(passwordPrompts(), protected_ ? 0 : 1);
        if (!protected_) {
            QCOMPARE(shownOf("form").value(0).prompt,
                     QString("A password is required in order to Delete a Management Unit"));
            // Deleting unit 3 also removes the CPUE aggregation definitions that name it.
            QCOMPARE(
                count(
                    "SELECT COUNT(*) FROM tblCpueAggregationScenarioDefinitions WHERE ManagementUnitID = 3"),
                0);
        }
    }

    // Renaming unit 1 to the name it already has, "D1a:   Upper Reach", is refused as a name in
    // use by another unit, and nothing is changed.
    void unitUpdate() {
        answerPassword();
        frmEditManagementUnit_Setup(emAll, 1, true);
        child<QLineEdit>(unitWin(), "txtUpdatedName")->setText("D1a:   Upper Reach");
        child<QLineEdit>(unitWin(), "txtUpdateDescr")->setText("only the description");
        frmEditManagementUnit_OnUpdate();
        QVERIFY(MessageService::lastShown().prompt.contains(
            "Unable to update the Management Unit name to 'D1a:   Upper Reach' because this name is already "
            "used by "
            "another Management Unit. Please select a different name"));
        QVERIFY(!frmEditManagementUnit_Result().Changed);

        // A second password is queued for the retry; the retry renames the unit, and the
        // confirmation names both the old and the new name.
        answerPassword();
        child<QLineEdit>(unitWin(), "txtUpdatedName")->setText("D1a:   Canyon");
        frmEditManagementUnit_OnUpdate();
        const EditItemResult r = frmEditManagementUnit_Result();
        QVERIFY(r.Changed);
        QCOMPARE(r.ItemID, 1);
        // An Update keeps the same ID, so no old ID is affected and the value is -1.
        QCOMPARE(r.AffectedOldID, -1);
        QVERIFY(shownOf("message").last().prompt.startsWith(
            "You are about to update all occurrences of Management Unit 'D1a:   Upper Reach' to 'D1a:   "
            "Canyon'"));
        // The description typed into the box is saved together with the new name.
        QCOMPARE(scalar("SELECT Description FROM tblManagementUnitDescriptions WHERE ManagementUnitID = 1")
                     .toString(),
                 QString("only the description"));
    }

    // Replacing unit 1 with unit 2 moves every record that names unit 1 to unit 2, drops rows that
    // become twins of unit 2's own rows, and then deletes unit 1.
    void unitReplaceMovesSitesSurveysAndSetUp() {
        // A scenario whose unit 3 pools the interviews of unit 1 alone.
        g_oDatabase.Execute("INSERT INTO tblCpueAggregationScenarios (Cpue_AggregationScenarioID, Name) "
                            "VALUES (2, 'From the mouth')");
        // The row's columns are scenario 2, unit 3 and UseInterviewsFromMU 1, so the pooling
        // column, not only the unit column, names the unit that is replaced.
        g_oDatabase.Execute("INSERT INTO tblCpueAggregationScenarioDefinitions VALUES (2, 3, 1)");
        answerPassword();
        MessageService::queueAnswer(vb::Yes); // records are deleted: No is the default
        frmEditManagementUnit_Setup(emAll, 1, true);
        choose(unitWin(), "D2a:   Mission Bridge to Hope");
        frmEditManagementUnit_OnReplace();
        const EditItemResult r = frmEditManagementUnit_Result();
        QVERIFY(r.Changed);
        // ItemID is the unit that was kept (2) and AffectedOldID is the unit that was removed (1).
        QCOMPARE(r.ItemID, 2);
        QCOMPARE(r.AffectedOldID, 1);
        QCOMPARE(count("SELECT COUNT(*) FROM tblManagementUnitDescriptions WHERE ManagementUnitID = 1"), 0);
        // The sites of unit 1 move, none is deleted; their effort surveys stay with them.
        QCOMPARE(count("SELECT ManagementUnitID FROM tblAccessSiteDescriptions WHERE AccessSiteID = 1"), 2);
        // All four sites remain, which shows that a unit Replace moves sites and deletes none of
        // them.
        QCOMPARE(count("SELECT COUNT(*) FROM tblAccessSiteDescriptions"), 4);
        QCOMPARE(count("SELECT COUNT(*) FROM tblEffortProfiles_Day"), 3);
        QCOMPARE(count("SELECT COUNT(*) FROM tblCatchSurveys_Episode WHERE ManagementUnitID = 2"), 3);
        QCOMPARE(count("SELECT COUNT(*) FROM tblCatchSurveys WHERE ManagementUnitID = 2"), 4);
        QCOMPARE(count("SELECT COUNT(*) FROM tblGearCount WHERE ManagementUnitID = 2"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM tblAreaOpenings WHERE ManagementUnitID = 2"), 3);
        // Once they are re-pointed, two area-of-interest definitions become identical, and only
        // one of the pair is kept.
        QCOMPARE(count("SELECT COUNT(*) FROM tblAreasInterestDefinitions"), 1); // twins
        QCOMPARE(count("SELECT COUNT(*) FROM tblPbarScenarioDefinitions WHERE ManagementUnitID = 2"), 2);
        // Both columns of the CPUE pooling are re-pointed: unit 3 of "From the mouth" now pools unit 2;
        // "Own unit" of unit 1 becomes the twin of unit 2's own row and goes.
        QCOMPARE(
            count("SELECT COUNT(*) FROM tblCpueAggregationScenarioDefinitions WHERE ManagementUnitID = 1 OR "
                  "UseInterviewsFromMU = 1"),
            0);
        // Each row reads scenario|unit|UseInterviewsFromMU: (2,3,1) became 2|3|2, and scenario 1's
        // row for unit 1 became a twin of 1|2|2 and was dropped.
        QCOMPARE(tableRows("tblCpueAggregationScenarioDefinitions"),
                 (QStringList{"1|2|2", "1|3|2", "2|3|2"}));
        // The first message is the confirmation; it lists each re-pointed use by count and
        // scenario name, with the unit column and the pooling column counted separately.
        const QString question = shownOf("message").value(0).prompt;
        QVERIFY2(question.contains(
                     "they will use 'D2a:   Mission Bridge to Hope' instead:\r\n"
                     "\t1 access site of a Pbar scenario: 'All sites'\r\n"
                     "\t1 pooled unit of a CPUE aggregation scenario: 'Own unit'\r\n"
                     "\t2 pooled units of CPUE aggregation scenarios: 'From the mouth', 'Own unit'\r\n"),
                 qPrintable(question));
    }

    // EditManagementUnits opens the form empty in Add mode with a password required; the handler
    // checks that state and cancels, and seen proves the handler ran.
    void unitEntriesAndEditFromList() {
        bool seen = false;
        ModalDriver<frmEditManagementUnit>::set([&](frmEditManagementUnit& f) {
            seen = true;
            QCOMPARE(f.windowTitle(), QString("Edit Management Units"));
            QCOMPARE(f.EditMode(), int(emAdd));
            QVERIFY(f.PasswordRequired());
            QCOMPARE(f.CurrentItemName(), QString());
            QCOMPARE(child<QListWidget>(&f, "lstExisting")->count(), 4);
            // With no current unit there is nothing to replace, so the Replace tab is disabled.
            QVERIFY(!child<QTabWidget>(&f, "tabDBAction")->isTabEnabled(tabReplaceRecord));
            f.reject();
        });
        ReferenceListEntries::EditManagementUnits();
        QVERIFY(seen);

        // From a caller's list: the updated unit is selected again, the system unit is not.
        QComboBox callerList;
        // The caller's combo is filled from the same table, so its texts match the unit names.
        MInterface::FillListFromDB(&callerList, "tblManagementUnitDescriptions", "ManagementUnitID", "Name");
        callerList.setCurrentIndex(callerList.findText("D3b:   Lower Reach"));
        ModalDriver<frmEditManagementUnit>::set([](frmEditManagementUnit& f) {
            child<QLineEdit>(&f, "txtUpdatedName")->setText("D3b:   Delta");
            child<QPushButton>(&f, "cmdUpdate")->click();
        });
        answerPassword();
        // After the update, EditFromList refills the caller's list and selects the renamed entry
        // by its new text.
        frmEditManagementUnit_EditFromList(&callerList);
        QCOMPARE(callerList.currentText(), QString("D3b:   Delta"));

        // The system unit "Not Provided" is renamed too, and Changed reports it, but the caller's
        // list ends with nothing selected even though the new name is in it.
        callerList.setCurrentIndex(callerList.findText("Not Provided"));
        ModalDriver<frmEditManagementUnit>::set([](frmEditManagementUnit& f) {
            child<QLineEdit>(&f, "txtUpdatedName")->setText("Z9z:   Unknown");
            child<QPushButton>(&f, "cmdUpdate")->click();
        });
        answerPassword();
        QVERIFY(frmEditManagementUnit_EditFromList(&callerList).Changed);
        QCOMPARE(callerList.currentIndex(), -1);
        QVERIFY(callerList.findText("Z9z:   Unknown") >= 0);
    }

    // --- access sites ---

    void siteAddNeedsAUnitFirst() {
        // With every unit deleted, the Add tab's unit combo is empty.
        g_oDatabase.Execute("DELETE FROM tblManagementUnitDescriptions");
        frmEditAccessSite_Setup(emAdd, QString(), 0, true);
        QCOMPARE(child<QComboBox>(siteWin(), "cboManagementUnit")->count(), 0);
        // The name is blank as well, yet the message is about the unit, so the unit check comes
        // before the blank-name check; the failure is also written to the error log under the
        // function's name.
        frmEditAccessSite_OnAdd(); // the name is blank too
        QVERIFY(MessageService::lastShown().prompt.contains(
            "The record could not be added because a Management Unit has not been selected"));
        QVERIFY(
            errorEntries().value(0).text.contains("basEditAccessSite::frmEditAccessSite_OnAdd.  Error: "));
    }

    void siteAddAndDisplayName() {
        frmEditAccessSite_Setup(emAdd, QString(), 0, true);
        auto* unit = child<QComboBox>(siteWin(), "cboManagementUnit");
        // Add starts on the first unit in the order the combo was filled.
        QCOMPARE(unit->currentIndex(), 0); // the first unit, as filled
        unit->setCurrentIndex(unit->findText("D2a:   Mission Bridge to Hope"));
        child<QLineEdit>(siteWin(), "txtAddName")->setText(" Delta Point, north ");
        frmEditAccessSite_OnAdd();
        const AccessSiteEditResult r = frmEditAccessSite_Result();
        QVERIFY(r.Changed);
        QCOMPARE(r.ItemID, 4);
        QCOMPARE(r.ItemName, QString("Delta Point, north"));
        // The display name is the unit's code up to and including the colon, two blanks, then the
        // trimmed site name: "D2a:" + "  " + "Delta Point, north".
        QCOMPARE(r.DisplayName, QString("D2a:  Delta Point, north"));
        // The site is stored under the chosen unit, 2, and not under the default first unit.
        QCOMPARE(count("SELECT ManagementUnitID FROM tblAccessSiteDescriptions WHERE AccessSiteID = 4"), 2);

        frmEditAccessSite_Setup(emAdd, QString(), 0, true);
        // "ALPHA BAR" matches the existing "Alpha Bar" apart from case, so it counts as a
        // duplicate and nothing is added.
        child<QLineEdit>(siteWin(), "txtAddName")->setText("ALPHA BAR");
        frmEditAccessSite_OnAdd();
        QVERIFY(MessageService::lastShown().prompt.contains(
            "The Access Site record could not be added because a record with the same name already exists"));
        QVERIFY(!frmEditAccessSite_Result().Changed);
    }

    // The rows cover a site with a unit, the system site, an ID that has no row, and a site whose
    // unit is NULL.
    void siteUpdateOpensOnTheSitesUnit_data() {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("shownUnit");
        QTest::newRow("its unit") << 3 << QString() << "D2a:   Mission Bridge to Hope";
        QTest::newRow("the system unit") << -9999 << QString() << "Not Provided";
        QTest::newRow("row not found") << 77 << QString() << "D1a:   Upper Reach";
        QTest::newRow("unit unknown") << 3
                                      << "UPDATE tblAccessSiteDescriptions SET ManagementUnitID = NULL "
                                         "WHERE AccessSiteID = 3"
                                      << "";
    }
    // The unit shown on the Update tab comes from the site's row, found by ID (the name passed in
    // is "Gamma Rock" for every row). A missing row falls back to the first unit, and a NULL unit
    // shows an empty combo. The Add tab's combo stays on its first entry in all four cases.
    void siteUpdateOpensOnTheSitesUnit() {
        QFETCH(int, site);
        QFETCH(QString, prepare);
        QFETCH(QString, shownUnit);
        // Only the unit-unknown row has a statement to run before the form opens.
        if (!prepare.isEmpty()) g_oDatabase.Execute(prepare);
        frmEditAccessSite_Setup(emAll, "Gamma Rock", site, true);
        QCOMPARE(child<QComboBox>(siteWin(), "cboUpdManagementUnit")->currentText(), shownUnit);
        QCOMPARE(child<QComboBox>(siteWin(), "cboManagementUnit")->currentIndex(), 0);
    }

    void siteUpdate() {
        answerPassword();
        frmEditAccessSite_Setup(emAll, "Gamma Rock", 3, true);
        auto* unit = child<QComboBox>(siteWin(), "cboUpdManagementUnit");
        unit->setCurrentIndex(unit->findText("D3b:   Lower Reach"));
        child<QLineEdit>(siteWin(), "txtUpdatedName")->setText("Gamma Rocks");
        frmEditAccessSite_OnUpdate();
        const AccessSiteEditResult r = frmEditAccessSite_Result();
        QVERIFY(r.Changed);
        QCOMPARE(r.ItemID, 3);
        // The display name follows the newly chosen unit, D3b, and not the site's old unit.
        QCOMPARE(r.DisplayName, QString("D3b:  Gamma Rocks"));
        QCOMPARE(r.AffectedOldID, -1);
        QCOMPARE(shownOf("form").value(0).prompt,
                 QString("A password is required in order to Update an Access Site"));
        // Each row reads id|name|description|unit; the NULL description shows as <null> and the
        // unit is now 3.
        QCOMPARE(tableRows("tblAccessSiteDescriptions").filter("Gamma").value(0),
                 QString("3|Gamma Rocks|<null>|3"));

        // Without a unit chosen Update is refused with the text of Add.
        answerPassword();
        frmEditAccessSite_Setup(emAll, "Beta Landing", 2, true);
        // Clearing the combo leaves no unit chosen, so Update is refused and the stored name stays
        // "Beta Landing".
        child<QComboBox>(siteWin(), "cboUpdManagementUnit")->setCurrentIndex(-1);
        child<QLineEdit>(siteWin(), "txtUpdatedName")->setText("Beta");
        frmEditAccessSite_OnUpdate();
        QVERIFY(MessageService::lastShown().prompt.contains("a Management Unit has not been selected"));
        QCOMPARE(scalar("SELECT Name FROM tblAccessSiteDescriptions WHERE AccessSiteID = 2").toString(),
                 QString("Beta Landing"));
    }

    // As with units, -9999 and a name with these words in exactly this capitalisation are
    // protected, and the capitals version is not.
    void siteDeleteSystemRecords_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("protected_");
        QTest::newRow("-9999") << -9999 << "Not Provided" << true;
        QTest::newRow("words in this capitalisation") << 1 << "Site Not Provided" << true;
        QTest::newRow("words in capitals") << 1 << "SITE NOT PROVIDED" << false;
    }
    void siteDeleteSystemRecords() {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(bool, protected_);
        answerPassword();
        // Here the name comes from the caller: site 1 is stored as "Alpha Bar", yet the name
        // passed in decides whether the site is protected.
        frmEditAccessSite_Setup(emAll, name, id, true);
        frmEditAccessSite_OnDelete();
        QCOMPARE(count("SELECT COUNT(*) FROM tblAccessSiteDescriptions WHERE AccessSiteID = ?", {id}),
                 protected_ ? 1 : 0);
        QCOMPARE(passwordPrompts(), protected_ ? 0 : 1);
        if (protected_) {
            // A protected site shows only this one message: no password prompt and no
            // confirmation.
            QCOMPARE(titlesShown(), QStringList{"Can't Delete System Record"});
            return;
        }
        QVERIFY(shownOf("message").value(0).prompt.contains("ALL related Effort Profile data."));
        // Deleting site 1 reports 1 as the affected old ID, so callers can drop references to it.
        QCOMPARE(frmEditAccessSite_Result().AffectedOldID, 1);
        // The site's effort surveys go with it; the other site's stay.
        QCOMPARE(count("SELECT COUNT(*) FROM tblEffortProfiles_Day"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM tblEffortProfiles"), 1);
        // The observer links of the deleted site's surveys go as well, leaving none.
        QCOMPARE(count("SELECT COUNT(*) FROM tblObservers_EffortProfiles"), 0);
    }

    // Replacing site 1 with site 2 moves site 1's effort surveys, counts and crew to site 2, drops
    // surveys that duplicate a day site 2 already has, and deletes site 1.
    void siteReplace() {
        answerPassword();
        MessageService::queueAnswer(vb::Yes); // records are deleted: No is the default
        frmEditAccessSite_Setup(emAll, "Alpha Bar", 1, true);
        choose(siteWin(), "Beta Landing");
        frmEditAccessSite_OnReplace();
        const AccessSiteEditResult r = frmEditAccessSite_Result();
        QVERIFY(r.Changed);
        QCOMPARE(r.ItemID, 2);
        QCOMPARE(r.ItemName, QString("Beta Landing"));
        // The display name is built from Beta Landing's own unit, D2a.
        QCOMPARE(r.DisplayName, QString("D2a:  Beta Landing"));
        QCOMPARE(r.AffectedOldID, 1);
        QCOMPARE(shownOf("form").value(0).prompt,
                 QString("A password is required in order to Replace an Access Site"));
        QVERIFY(shownOf("message").value(0).prompt.contains("DELETED, and only those of 'Beta Landing' "
                                                            "kept:\r\n\t1 24-hour effort survey\r\n"));
        // The day at site 1 on 3 June is a twin of site 2's and goes; the day of 4 June moves with
        // its counts and crew.
        QCOMPARE(count("SELECT COUNT(*) FROM tblEffortProfiles_Day WHERE AccessSiteID = 2"), 2);
        // The 3 June survey that remains is site 2's, so its gear count is 8; site 1's twin of
        // that day was the one deleted.
        QCOMPARE(count("SELECT ObserverGearCount FROM tblEffortProfiles WHERE SurveyStartDate = '2005-06-03 "
                       "00:00:00'"),
                 8);
        QCOMPARE(count("SELECT COUNT(*) FROM tblEffortProfiles WHERE AccessSiteID = 2"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM tblObservers_EffortProfiles WHERE AccessSiteID = 2"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM tblAccessSiteDescriptions WHERE AccessSiteID = 1"), 0);
        // The Pbar scenario that used site 1 for unit 1 uses site 2 there now.
        QCOMPARE(tableRows("tblPbarScenarioDefinitions"), (QStringList{"1|1|2", "1|2|2"}));
        QVERIFY(shownOf("message").value(0).prompt.contains(
            "\t1 access site of a Pbar scenario: 'All sites'\r\n"));
    }

    // The target site has no unit, so Replace stops before it changes anything: the survey
    // snapshot taken before is unchanged, Changed is false, and the failure is shown and written
    // to the error log.
    void siteReplaceIntoASiteWithoutUnit() {
        g_oDatabase.Execute(
            "UPDATE tblAccessSiteDescriptions SET ManagementUnitID = NULL WHERE AccessSiteID = 2");
        const QStringList before = surveySnapshot();
        answerPassword();
        MessageService::queueAnswer(vb::Yes); // records are deleted: No is the default
        frmEditAccessSite_Setup(emAll, "Alpha Bar", 1, true);
        choose(siteWin(), "Beta Landing");
        frmEditAccessSite_OnReplace();
        QCOMPARE(surveySnapshot(), before);
        QVERIFY(!frmEditAccessSite_Result().Changed);
        QVERIFY(MessageService::lastShown().prompt.contains(
            "Failed to find the management unit for Access Site Beta Landing"));
        QVERIFY(errorEntries().value(0).text.contains("Error Source: frmEditAccessSite_OnReplace."));
    }

    // EditAccessSites opens the form empty in Add mode with a password required; the handler
    // cancels it at once.
    void siteEntriesAndEditFromList() {
        bool seen = false;
        ModalDriver<frmEditAccessSite>::set([&](frmEditAccessSite& f) {
            seen = true;
            QCOMPARE(f.windowTitle(), QString("Edit Access Site Locations"));
            QCOMPARE(f.EditMode(), int(emAdd));
            QVERIFY(f.PasswordRequired());
            f.reject();
        });
        ReferenceListEntries::EditAccessSites();
        QVERIFY(seen);

        QListWidget callerList;
        MInterface::FillListFromDB(&callerList, "tblAccessSiteDescriptions", "AccessSiteID", "Name");
        // With nothing selected in the caller's list the form has no current site (ID -1), so the
        // Update tab is disabled.
        callerList.clearSelection();
        ModalDriver<frmEditAccessSite>::set([](frmEditAccessSite& f) {
            QCOMPARE(f.CurrentItemID(), -1);
            QVERIFY(!child<QTabWidget>(&f, "tabDBAction")->isTabEnabled(tabUpdateRecord));
            child<QLineEdit>(&f, "txtAddName")->setText("Epsilon Eddy");
            child<QPushButton>(&f, "cmdAdd")->click();
        });
        const AccessSiteEditResult r = frmEditAccessSite_EditFromList(&callerList);
        // No unit was picked, so the new site takes the first unit, D1a, and the caller's list
        // then selects the new entry. No password is asked because this is an Add.
        QCOMPARE(r.DisplayName, QString("D1a:  Epsilon Eddy"));
        QCOMPARE(callerList.selectedItems().value(0)->text(), QString("Epsilon Eddy"));
        QCOMPARE(passwordPrompts(), 0);
    }

    // The window is shown and exposed so that real key events reach its widgets; the queued
    // password is used by the Update that Enter runs at the end.
    void keysOfTheSiteWindow() {
        answerPassword();
        frmEditAccessSite_Setup(emAll, "Gamma Rock", 3, true);
        siteWin()->show();
        QVERIFY(QTest::qWaitForWindowExposed(siteWin()));
        // Enter in the Add tab's unit combo does nothing.
        QTest::keyClick(child<QComboBox>(siteWin(), "cboManagementUnit")->lineEdit(), Qt::Key_Return);
        QCOMPARE(titlesShown(), QStringList());
        QCOMPARE(siteWin()->result(), 0);
        // On the Update tab the keys alone do it: the name, Tab over the description to the unit
        // combo (its text all selected), type-ahead to the unit, Enter runs Update.
        child<QTabWidget>(siteWin(), "tabDBAction")->setCurrentIndex(tabUpdateRecord);
        auto* name = child<QLineEdit>(siteWin(), "txtUpdatedName");
        name->setFocus();
        QTest::keyClicks(name, "Gamma Reef");
        // The first Tab goes from the name box to the description, and the second goes on to the
        // unit combo.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* unitCombo = child<QComboBox>(siteWin(), "cboUpdManagementUnit");
        QCOMPARE(QApplication::focusWidget(), unitCombo);
        QLineEdit* unit = unitCombo->lineEdit();
        // The combo's whole text is selected when it gets focus, so typing replaces the text
        // instead of adding to it.
        QCOMPARE(unit->selectedText(), QString("D2a:   Mission Bridge to Hope"));
        // Typing "d3" completes to "D3b:   Lower Reach", so the type-ahead ignores case.
        QTest::keyClicks(unit, "d3");
        QCOMPARE(unit->text(), QString("D3b:   Lower Reach"));
        QTest::keyClick(unit, Qt::Key_Return);
        QVERIFY(frmEditAccessSite_Result().Changed);
        // Return ran Update, and site 3 is now stored under unit 3.
        QCOMPARE(count("SELECT ManagementUnitID FROM tblAccessSiteDescriptions WHERE AccessSiteID = 3"), 3);
    }
};

// QTEST_MAIN gives the test a main function with a QApplication, which the widget and keyboard
// tests need.
QTEST_MAIN(TestUnitsAndSites)
#include "tst_reflists_units_sites.moc"
