// The pickers of other harvesters and other observers: what they list, the moves, the result
// records, and the reference-list editor opened from them.

#include "MInterface.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "RefListsTestKit.h"
#include "basEditHarvesters.h"
#include "basEditItem.h"
#include "basEditObservers.h"
#include "frmEditHarvesters.h"
#include "frmEditItem.h"
#include "frmEditObservers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using namespace reflists_test;

namespace {

// Collects the text of every row in display order, so the comparisons below check both which names
// a list holds and the order the picker sorts them into.
QStringList texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Fails the running test, naming the missing entry, when no row matches exactly; QVERIFY2 then
// returns only from this helper, so the calling script goes on against an unchanged highlight.
void highlight(QListWidget* list, const QString& name) {
    const auto found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    list->setCurrentItem(found.first());
}

// Passed in as the observer picker's prompt and compared against its label, so the label must show
// the caller's text unchanged.
const QString kPrompt =
    QStringLiteral("Select the Observers for this Catch Survey record, by choosing Observer Names from "
                   "the list on the left and double-clicking them or pressing the 'Add' button.");

} // namespace

// Each slot gets its own sandbox, a stored system password and a freshly built survey database, so
// no test sees rows another one added, renamed or merged.
class TestPickers : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    // The sandbox must exist before openSurvey places the database file in it, and the password is
    // stored first so the scripted password prompts have something to match.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        QVERIFY(basEditPassword::StorePassword(kPassword));
        openSurvey(*box);
    }
    // Clearing all three drivers stops a script from one test answering a dialog in the next; the
    // database is closed before the sandbox that holds its file goes away.
    void cleanup() {
        ModalDriver<frmEditHarvesters>::reset();
        ModalDriver<frmEditObservers>::reset();
        ModalDriver<frmEditItem>::reset();
        closeSurvey();
        box.reset();
    }

    void harvesterPickerNeverOffersTheLead() {
        // Set inside the script, so the test also proves the dialog was really shown rather than
        // skipped.
        bool seen = false;
        ModalDriver<frmEditHarvesters>::set([&](frmEditHarvesters& f) {
            seen = true;
            QCOMPARE(f.windowTitle(), QString("Edit catch interview harvester names"));
            QCOMPARE(child<QLabel>(&f, "lblSelected")->text(), QString("Selected Harvesters"));
            // The lead (Hal) stands nowhere, also when the caller's selection names him.
            QCOMPARE(texts(child<QListWidget>(&f, "lstAllHarvesters")), (QStringList{"Ida", "Not Provided"}));
            QCOMPARE(texts(child<QListWidget>(&f, "lstSelectedHarvesters")), QStringList{"Jon"});
            QVERIFY(!child<QPushButton>(&f, "cmdSelect")->isEnabled());
            QVERIFY(!child<QPushButton>(&f, "cmdDeselect")->isEnabled());
            // With nothing highlighted both move buttons are disabled, so the script can only
            // confirm.
            child<QPushButton>(&f, "cmdOK")->click();
        });
        // The last element of the caller's selection is spare and never read.
        const HarvesterPickResult r = basEditHarvesters::frmEditHarvesters_Show(1, {1, 3, 2});
        QVERIFY(seen);
        QVERIFY(r.OK);
        QVERIFY(!r.NoneSelected);
        // Of {1, 3, 2} only 1 and 3 are read; 1 is the lead and is dropped, leaving Jon (3)
        // chosen, and the result ends with a 0 ID and an empty name after the last real entry.
        QCOMPARE(r.IDs, (QVector<qint32>{3, 0}));
        QCOMPARE(r.Names, (QStringList{"Jon", ""}));
        // Once Show returns no picker window is left open.
        QCOMPARE(basEditHarvesters::frmEditHarvesters_Window(), nullptr);
    }

    // Starts with lead 1 and only Cid (3) chosen; Dee and Bob are added in that order, yet the
    // chosen list and the result come out sorted by name.
    void observerPickerChoosesThreeInNameOrder() {
        ModalDriver<frmEditObservers>::set([](frmEditObservers& f) {
            QCOMPARE(f.windowTitle(), QString("Edit Observers for the current Catch Survey"));
            QCOMPARE(child<QLabel>(&f, "lblPrompt")->text(), kPrompt);
            auto* all = child<QListWidget>(&f, "lstAllObservers");
            auto* chosen = child<QListWidget>(&f, "lstSelectedObservers");
            QCOMPARE(texts(chosen), QStringList{"Cid"}); // first in the caller's selection and by name
            // Each highlight must enable the Select button before it is pressed.
            for (const char* name : {"Dee", "Bob"}) {
                highlight(all, name);
                QVERIFY(child<QPushButton>(&f, "cmdSelect")->isEnabled());
                child<QPushButton>(&f, "cmdSelect")->click();
            }
            QCOMPARE(texts(chosen), (QStringList{"Bob", "Cid", "Dee"}));
            QCOMPARE(texts(all), QStringList{"Not Provided"});
            child<QPushButton>(&f, "cmdOK")->click();
        });
        const ObserverPickResult r =
            basEditObservers::frmEditObservers_Show(kPrompt, "Catch Survey", 1, {3, 0});
        QVERIFY(r.OK);
        // Bob 2, Cid 3 and Dee 4 in name order, followed by the 0 terminator.
        QCOMPARE(r.IDs, (QVector<qint32>{2, 3, 4, 0}));
        QCOMPARE(r.Names, (QStringList{"Bob", "Cid", "Dee", ""}));
        // The trailing empty name adds no extra separator to the joined text.
        QCOMPARE(MInterface::JoinStrings(r.Names), QString("Bob, Cid, Dee"));
    }

    // A move leaves nothing highlighted, so the second Select press must do nothing and the button
    // turns disabled.
    void onePressMovesOnePerson() {
        ModalDriver<frmEditObservers>::set([](frmEditObservers& f) {
            auto* all = child<QListWidget>(&f, "lstAllObservers");
            auto* chosen = child<QListWidget>(&f, "lstSelectedObservers");
            highlight(all, "Bob");
            child<QPushButton>(&f, "cmdSelect")->click();
            child<QPushButton>(&f, "cmdSelect")->click(); // nothing highlighted any more
            QCOMPARE(texts(chosen), (QStringList{"Bob", "Cid"}));
            QVERIFY(!child<QPushButton>(&f, "cmdSelect")->isEnabled());
            // A double-click moves the entry back.
            highlight(chosen, "Cid");
            QVERIFY(child<QPushButton>(&f, "cmdDeselect")->isEnabled());
            emit chosen->itemDoubleClicked(chosen->currentItem());
            QCOMPARE(texts(chosen), QStringList{"Bob"});
            // The name returned to the left list is placed in sorted order, not at the end.
            QCOMPARE(texts(all), (QStringList{"Cid", "Dee", "Not Provided"}));
            highlight(all, "Dee");
            emit all->itemDoubleClicked(all->currentItem());
            QCOMPARE(texts(chosen), (QStringList{"Bob", "Dee"}));
            child<QPushButton>(&f, "cmdOK")->click();
        });
        // Only Bob (2) and Dee (4) remain chosen after the moves.
        QCOMPARE(basEditObservers::frmEditObservers_Show(kPrompt, "Catch Survey", 1, {3, 0}).IDs,
                 (QVector<qint32>{2, 4, 0}));
    }

    // Removing the single chosen observer still confirms: OK is set together with NoneSelected,
    // and the lists hold only the terminator.
    void noneChosenAndCancel() {
        ModalDriver<frmEditObservers>::set([](frmEditObservers& f) {
            auto* chosen = child<QListWidget>(&f, "lstSelectedObservers");
            highlight(chosen, "Dee");
            child<QPushButton>(&f, "cmdDeselect")->click();
            child<QPushButton>(&f, "cmdOK")->click();
        });
        const ObserverPickResult none =
            basEditObservers::frmEditObservers_Show(kPrompt, "Catch Survey", 1, {4, 0});
        QVERIFY(none.OK);
        QVERIFY(none.NoneSelected);
        QCOMPARE(none.IDs, QVector<qint32>{0});
        QCOMPARE(none.Names, QStringList{""});
        QCOMPARE(MInterface::JoinStrings(none.Names), QString());

        // Pressing Cancel and closing through reject() must both report not OK.
        ModalDriver<frmEditObservers>::set(
            [](frmEditObservers& f) { child<QPushButton>(&f, "cmdCancel")->click(); });
        QVERIFY(!basEditObservers::frmEditObservers_Show(kPrompt, "Catch Survey", 1, {4, 0}).OK);
        ModalDriver<frmEditObservers>::set([](frmEditObservers& f) { f.reject(); }); // closed by its frame
        QVERIFY(!basEditObservers::frmEditObservers_Show(kPrompt, "Catch Survey", 1, {4, 0}).OK);
    }

    // The lead is 70000 and the selection is just the terminator, so the confirmed result is
    // NoneSelected.
    void observerIdsBeyondSixteenBits() {
        g_oDatabase.Execute(
            "INSERT INTO tblObserverNames (ObserverID, Name) VALUES (70000, 'Eve'), (4464, 'Fay')");
        ModalDriver<frmEditObservers>::set([](frmEditObservers& f) {
            // 70000 is not 4464 (its low 16 bits): Fay is listed, the lead Eve is not.
            QCOMPARE(texts(child<QListWidget>(&f, "lstAllObservers")).contains("Fay"), true);
            QCOMPARE(texts(child<QListWidget>(&f, "lstAllObservers")).contains("Eve"), false);
            child<QPushButton>(&f, "cmdOK")->click();
        });
        // Nothing was chosen, so OK returns an empty selection.
        QVERIFY(basEditObservers::frmEditObservers_Show(kPrompt, "Catch Survey", 70000, {0}).NoneSelected);
    }

    // Pressing Edit with nothing highlighted opens the item editor in add mode; after Kim is added
    // the picker reloads its left list.
    void editingTheListFromThePicker() {
        ModalDriver<frmEditItem>::set([](frmEditItem& f) {
            QCOMPARE(f.windowTitle(), QString("Edit Harvester"));
            QCOMPARE(f.EditMode(), int(emAdd)); // nothing highlighted: Add alone
            child<QLineEdit>(&f, "txtAddName")->setText("Kim");
            child<QPushButton>(&f, "cmdAdd")->click();
        });
        ModalDriver<frmEditHarvesters>::set([](frmEditHarvesters& f) {
            QCOMPARE(child<QPushButton>(&f, "cmdEdit")->toolTip(), QString("Edit Harvesters..."));
            child<QPushButton>(&f, "cmdEdit")->click();
            auto* all = child<QListWidget>(&f, "lstAllHarvesters");
            // The new person stands highlighted; the lead and the chosen are still not offered.
            QCOMPARE(texts(all), (QStringList{"Jon", "Kim", "Not Provided"}));
            QCOMPARE(all->selectedItems().value(0)->text(), QString("Kim"));
            QVERIFY(child<QPushButton>(&f, "cmdSelect")->isEnabled());
            child<QPushButton>(&f, "cmdSelect")->click();
            child<QPushButton>(&f, "cmdOK")->click();
        });
        const HarvesterPickResult r = basEditHarvesters::frmEditHarvesters_Show(1, {2, 0});
        QCOMPARE(r.Names, (QStringList{"Ida", "Kim", ""}));
        // Ida (2) and Kim (4) in name order, then the terminator.
        QCOMPARE(r.IDs, (QVector<qint32>{2, 4, 0}));
    }

    void renamingFromThePickerReachesTheChosenList() {
        // Bob renamed by merging him into Cid, who is already chosen: Cid keeps his place once.
        answerPassword();
        ModalDriver<frmEditItem>::set([](frmEditItem& f) {
            // The editor opens on the name highlighted in the picker.
            QCOMPARE(f.CurrentItemName(), QString("Bob"));
            child<QTabWidget>(&f, "tabDBAction")->setCurrentIndex(tabReplaceRecord);
            auto* cbo = child<QComboBox>(&f, "cboReplaceWith");
            cbo->setCurrentIndex(cbo->findText("Cid"));
            child<QPushButton>(&f, "cmdReplace")->click();
        });
        ModalDriver<frmEditObservers>::set([](frmEditObservers& f) {
            highlight(child<QListWidget>(&f, "lstAllObservers"), "Bob");
            child<QPushButton>(&f, "cmdEdit")->click();
            // After the merge the picker reloads: Bob has vanished from the offered names and Cid
            // still appears exactly once among the chosen.
            QCOMPARE(texts(child<QListWidget>(&f, "lstAllObservers")), (QStringList{"Dee", "Not Provided"}));
            QCOMPARE(texts(child<QListWidget>(&f, "lstSelectedObservers")), QStringList{"Cid"});
            child<QPushButton>(&f, "cmdOK")->click();
        });
        const ObserverPickResult r =
            basEditObservers::frmEditObservers_Show(kPrompt, "Catch Survey", 1, {3, 0});
        QCOMPARE(r.IDs, (QVector<qint32>{3, 0}));
        // The merge removed Bob's row from the observer table.
        QCOMPARE(count("SELECT COUNT(*) FROM tblObserverNames WHERE ObserverID = 2"), 0);
    }

    // Renaming the table away makes the picker fail while loading its names; the harvester picker
    // then shows exactly one error box and writes an error entry to the event log.
    void harvesterPickerReportsAFailedOpening() {
        g_oDatabase.Execute("ALTER TABLE tblHarvesters RENAME TO tblHarvestersGone");
        const HarvesterPickResult r = basEditHarvesters::frmEditHarvesters_Show(1, {0});
        QVERIFY(!r.OK);
        QCOMPARE(titlesShown(), QStringList{"Database Error"});
        QVERIFY(MessageService::lastShown().prompt.startsWith(
            "A database error occurred while attempting to add a new Harvester Name to 'tblHarvester'. "
            "(Error number = "));
        // The style value is compared exactly as the picker passes it.
        QCOMPARE(MessageService::lastShown().style, 16);
        QVERIFY(errorEntries().value(0).text.contains("Vostra Application Error::<Name>.  Error: "));

        // The observer picker answers the same without a word.
        MessageService::clear();
        g_oDatabase.Execute("ALTER TABLE tblObserverNames RENAME TO tblObserversGone");
        QVERIFY(!basEditObservers::frmEditObservers_Show(kPrompt, "Catch Survey", 1, {0}).OK);
        QVERIFY(MessageService::shown().isEmpty());
    }
};

// Runs every private slot in order, with init before and cleanup after each; the moc include is
// needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
