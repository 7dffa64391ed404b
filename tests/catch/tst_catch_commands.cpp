// The catch-interview window's commands on the demo database: validation, Add, OK, Update and
// Delete with their messages and audit entries, the duplicate and lock questions, and opening a
// stored interview by its record key.

#include "AppGlobals.h"
#include "CEditor_CatchInterviews.h"
#include "ListLoader.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "WholeNumber.h"
#include "dao/DBEngine.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "frmCatchSurveys2002.h"
#include "frmEditHarvesters.h"
#include "frmEditObservers.h"
#include "system/EventLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace {

// A stored interview of the demo database: two species, one other observer (Ada Fenwick), two
// other harvesters (Lena Park, Mae Fuller).
const QString kStoredKey = QStringLiteral("2|2|01-Jul-2008 14:55|01-Jul-2008 08:45|01-Jul-2008 14:45|4");
// The interview that the tests type: Set net in A1a, led by Rosa Inglund.
const QString kTypedKey = QStringLiteral("1|1|05-Aug-2008 14:00|05-Aug-2008 08:00|05-Aug-2008 13:30|3");

// Title by which a lock box is recognised, both by LockPresenter and when the tests search the
// shown boxes. A box with any other title is not counted as a lock box.
const QString kLockTitle = QStringLiteral("Temporary edit lock");

// The key columns of a record key, bound as the database stores them.
QVariantList keyParams(const QString& key) {
    // Only parts 0 to 5 are read, so a seventh part such as "|extra" has no effect on the bound
    // values. The six parts are, in order: unit, gear type, interview time, start time, end time
    // and lead observer.
    const QStringList p = key.split(QLatin1Char('|'));
    // Each key date is rewritten in the stored form. If ParseKeyDate yields 1 July 2008 14:55 for
    // "01-Jul-2008 14:55", the bound text is "2008-07-01 14:55:00".
    const auto iso = [](const QString& d) {
        return CEditor_CatchInterviews::ParseKeyDate(d).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // The order of these values matches the six placeholders of the WHERE clause in rowsOf, one
    // for one.
    return {p[0].toInt(), p[1].toInt(), iso(p[2]), iso(p[3]), iso(p[4]), p[5].toInt()};
}

// Every row of one table of an interview, its columns after the key, in the table's own order.
QList<QVariantList> rowsOf(const QString& table, const QString& columns, const QString& key) {
    // Table and columns are joined into the statement as text, while the key values are bound.
    // ORDER BY rowid returns rows in the order they were written, so species rows come back in
    // grid order.
    dao::Recordset rs = g_oDatabase.OpenRecordset(
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table +
            QStringLiteral(
                " WHERE ManagementUnitID=? AND GearTypeID=? AND InterviewDate=? AND FishingStartTime=? "
                "AND FishingEndTime=? AND PrimaryObserverID=? ORDER BY rowid"),
        keyParams(key));
    // Each row is copied into a QVariantList, so a whole result can be compared with a literal
    // list such as {{1, 21}, {2, 4}}.
    QList<QVariantList> out;
    for (const auto& row : rs.rows())
        out << QVariantList(row.begin(), row.end());
    return out;
}

// How many rows the interview has in each of its four tables.
QList<int> countsOf(const QString& key) {
    // Selecting the constant 1 counts rows without reading any column. Expected lists read in
    // table order, so {1, 2, 1, 2} means one episode, two species rows, one other observer and two
    // other harvesters.
    QList<int> out;
    for (const char* table : {"tblCatchSurveys_Episode", "tblCatchSurveys", "tblObserver_CatchSurveys",
                              "tblHarvesters_CatchSurveys"})
        out << int(rowsOf(QLatin1String(table), QStringLiteral("1"), key).size());
    return out;
}

// Collects the prompts of every box since the last MessageService::clear, in the order shown.
// Tests compare the whole list, so an extra box fails them as surely as a missing one.
QStringList prompts() {
    QStringList out;
    for (const auto& s : MessageService::shown())
        out << s.prompt;
    return out;
}

// Filters the event log by entry type. The tests use Warning for audit entries, Error for
// unexpected failures and Information for the lock report.
QList<EventLog::Entry> entriesOfType(int type) {
    QList<EventLog::Entry> out;
    for (const auto& e : EventLog::readAll())
        if (e.type == type) out << e;
    return out;
}

// Answers the boxes of a lock: before answering it lets the other user finish, so that Retry
// finds the file free.
class LockPresenter : public MessageService::Presenter {
public:
    // Run before each lock box is answered, so the other holder can let go first and Retry finds
    // the file free. It is left empty when the answer is Cancel.
    std::function<void()> release;
    // The answer given to every lock box. Other boxes are not affected by it.
    int answer = vb::Retry;
    // Counts only boxes titled kLockTitle. Tests expect 1, which shows that a Retry did not meet
    // the lock a second time.
    int lockBoxes = 0;
    int messageBox(const QString&, int style, const QString& title) override {
        // Boxes other than the lock box get the default answer for their style, so success and
        // error reports pass without stopping the test.
        if (title != kLockTitle) return MessageService::defaultAnswer(style);
        ++lockBoxes;
        if (release) release();
        return answer;
    }
    // No input box is answered: an empty optional is returned for every input box.
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override {
        return {};
    }
    // File dialogs return an empty path.
    QString fileDialog(bool, const FileDialogRequest&) override { return {}; }
};

} // namespace

// Each test function, and each data row, starts from a fresh sandbox and a new demo database built
// in init. The window is rebuilt by every openWindow call.
class TestCatchCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Owned here; assigning a new window in openWindow destroys the one shown before.
    std::unique_ptr<frmCatchSurveys2002> form;
    // The demo database file inside the sandbox. The second workspaces and the other-process locks
    // open this same file.
    QString path;

    // Looks a control up by object name. qFatal stops the whole run when the name is absent, so a
    // renamed control fails loudly instead of returning a null pointer.
    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    DataGrid* grid() { return child<DataGrid>("vsDef"); }
    MaskedDateEdit* dateBox(const char* name) { return child<MaskedDateEdit>(name); }
    QComboBox* list(const char* name) { return child<QComboBox>(name); }
    // Chooses the entry whose item data is id. When FindItemDataIndex finds nothing it returns -1,
    // as the deleted-item test compares, and setting index -1 leaves the list with nothing chosen.
    void selectID(const char* name, qint32 id) {
        list(name)->setCurrentIndex(MInterface::FindItemDataIndex(id, list(name)));
    }
    // Reads the item data of the current entry. Tests that expect a cleared list compare
    // currentIndex with -1 instead of calling this.
    qint32 selectedID(const char* name) {
        return MInterface::ItemData(list(name), list(name)->currentIndex());
    }
    // Reads the first five columns as text. The checkbox in column 1 becomes "0" or "1", so row 1
    // of the stored interview reads {"1", "1", "19", "1", "0"}: ticked, catch 19, released 1,
    // marked 0.
    QStringList gridRow(int r) {
        QStringList out;
        for (int c = 0; c < 5; ++c)
            out << (c == 1 ? QString::number(grid()->isChecked(r, 1)) : grid()->TextMatrix(r, c));
        return out;
    }

    // With an empty key the window opens for a new interview; with a key it opens in find-and-edit
    // mode on that key.
    void openWindow(const QString& recordKey = QString()) {
        form = std::make_unique<frmCatchSurveys2002>();
        if (!recordKey.isEmpty()) {
            // As the explorer does it: both properties by name, before the window is shown.
            QVERIFY(form->setProperty("IsFindAndEdit", true));
            // setProperty returns true only for a property the class declares, so QVERIFY also
            // catches a misspelt property name. A misspelt name would otherwise just become a
            // dynamic property.
            QVERIFY(form->setProperty("RecordKey", recordKey));
        }
        // The properties are read when the window is shown, which is why both are set before show.
        form->show();
    }

    // The interview of kTypedKey: Sockeye (5 kept, 2 released, 1 marked) and Chinook (all 0).
    void typeInterview() {
        // The IDs and dates typed here are the six parts of kTypedKey in its own order: unit 1,
        // gear type 1, interview 14:00, start 08:00, end 13:30, lead observer 3.
        selectID("cboManagementLocation", 1);
        selectID("cboPrimaryObserver", 3);
        selectID("cboGearType", 1);
        selectID("cboObservationMode", 1);
        // Masked text holds the day-month-year date, three spaces and the time. The half-typed
        // case in validationRules leaves "_" placeholders in this mask.
        dateBox("txtInterviewDate")->setMaskedText(QStringLiteral("05-08-2008   14:00"));
        dateBox("txtEpisodeStartDate")->setMaskedText(QStringLiteral("05-08-2008   08:00"));
        dateBox("txtEpisodeEndDate")->setMaskedText(QStringLiteral("05-08-2008   13:30"));
        child<QLineEdit>("txtPaperSheetID")->setText(QStringLiteral("CI-08-200"));
        child<QLineEdit>("txtGearUnits")->setText(QStringLiteral("2"));
        // Each species is chosen and then added. Species 1 becomes grid row 1 and species 2
        // becomes row 2; row 0 is the fixed header, so the grid then has 3 rows.
        for (qint32 species : {1, 2}) {
            selectID("cboSpecies", species);
            form->AddSpeciesToGrid(0);
        }
        // Row 1, the first species added, gets catch 5, released 2 and marked 1. Row 2 keeps the
        // zeros it was added with.
        grid()->setTextMatrix(1, 2, QStringLiteral("5"));
        grid()->setTextMatrix(1, 3, QStringLiteral("2"));
        grid()->setTextMatrix(1, 4, QStringLiteral("1"));
    }

    // The same script serves both people dialogs because it only needs a QDialog. Whichever dialog
    // the button opens runs it: each name is made current in the first list, moved across with
    // cmdSelect, and cmdOK then closes the dialog.
    void pickPeople(const char* button, const QStringList& names) {
        const auto pick = [names](QDialog& f) {
            auto* all = f.findChildren<QListWidget*>().value(0);
            for (const QString& name : names) {
                all->setCurrentItem(all->findItems(name, Qt::MatchExactly).value(0));
                f.findChild<QPushButton*>(QStringLiteral("cmdSelect"))->click();
            }
            f.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        };
        // Both drivers are set, because the one script may serve either dialog. cleanup resets
        // both, so a script never leaks into the next test.
        ModalDriver<frmEditObservers>::set(pick);
        ModalDriver<frmEditHarvesters>::set(pick);
        child<QPushButton>(button)->click();
    }

private slots:
    void init() {
        // A new sandbox and database for every test keeps rows written by one test out of the next
        // test's counts.
        box = std::make_unique<testsupport::Sandbox>();
        // This user name appears in the audit texts that the Update and Delete tests check with
        // endsWith.
        g_oApp.setUserName(QStringLiteral("tester"));
        path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        // Keeps the wait on a held lock short, so the lock tests reach the lock box quickly.
        g_oWorkspace.setLockTimeout(100);
    }
    void cleanup() {
        // The lock tests switch the service to a presenter and unscripted mode. Both are restored
        // here so later tests answer boxes from the queue again.
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        ModalDriver<frmEditObservers>::reset();
        ModalDriver<frmEditHarvesters>::reset();
        // The window is destroyed before the database closes.
        form.reset();
        // Checks that no command, even a failed or cancelled one, left a transaction open on the
        // shared workspace.
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        g_oDatabase.Close();
        box.reset();
    }

    // A catch still in its cell editor when Add comes by its access key (the button takes no focus)
    // is stored as typed.
    void aCatchBeingTypedIsSavedByTheAccessKey() {
        openWindow();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        typeInterview();
        // Grid rows include the fixed header row and model rows do not, so grid row 1 is model row
        // 1 - FixedRows(). The click opens the catch cell of the first species.
        const QRect cell = grid()->visualRect(grid()->model()->index(1 - grid()->FixedRows(), 2));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(grid()->isEditing());
        // Ctrl+A selects the "5" already in the editor, so typing "12" replaces it instead of
        // giving "512".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
        MessageService::clear();
        // Add is reached by its access key while the cell editor is still open. Because the button
        // takes no focus, the editor is never closed by a change of focus, and the save must still
        // read 12.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        // Waits until the report appears, because the save may complete only after queued events
        // are processed.
        QTRY_COMPARE(prompts(), QStringList({"Catch interview successfully added"}));
        QCOMPARE(rowsOf("tblCatchSurveys", "SpeciesID, Catch", kTypedKey).value(0), QVariantList({1, 12}));
    }

    void addWritesTheWholeInterviewAndPreparesTheNext() {
        openWindow();
        typeInterview();
        // Rosa leads, and Tom and Rosa were chosen as other observers while Ada led.
        selectID("cboPrimaryObserver", 1);
        pickPeople("cmdEditOtherObservers", {"Tom Birch", "Rosa Inglund"});
        selectID("cboPrimaryObserver", 3);
        // Gear operator 1 is stored as PrimaryHarvesterID 1. Sam Okada is expected back as
        // HarvesterID 5.
        selectID("cboPrimaryGearOperator", 1);
        pickPeople("cmdEditOtherHarvesters", {"Sam Okada"});
        // Texts are stored as typed, bars and apostrophes included.
        child<QPlainTextEdit>("rchCatchNotes")->setPlainText(QStringLiteral("it's | \"odd\""));
        child<QCheckBox>("chkPossibleErrors")->setChecked(true);
        selectID("cboNativeBand", 2);
        // Method and permit left as they start: on Not Provided, their lists' first entries.
        MessageService::clear();

        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(prompts(), QStringList({"Catch interview successfully added"}));
        // A successful Add reports itself with the Information style.
        QCOMPARE(MessageService::lastShown().style, int(vb::Information));

        QCOMPARE(
            rowsOf(
                "tblCatchSurveys_Episode",
                "PaperSheetID, CompletedEpisode, ObservationMethodID, PrimaryHarvesterID, PermitID, BandID, "
                "MarkedForPossibleErrors, Notes",
                kTypedKey),
            QList<QVariantList>({{"CI-08-200", 1, -9999, 1, -9999, 2, 1, "it's | \"odd\""}}));
        // 5 August 2008 falls in week 32 (weeks begin on Monday; week 1 holds 1 January).
        QCOMPARE(
            rowsOf("tblCatchSurveys",
                   "SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips",
                   kTypedKey),
            QList<QVariantList>({{1, 32, 1, 5, 2, 2, 1}, {2, 32, 1, 0, 0, 2, 0}}));
        // The lead observer is stored once, as lead.
        QCOMPARE(rowsOf("tblObserver_CatchSurveys", "ObserverID", kTypedKey), QList<QVariantList>({{4}}));
        QCOMPARE(rowsOf("tblHarvesters_CatchSurveys", "HarvesterID", kTypedKey), QList<QVariantList>({{5}}));
        QVERIFY(entriesOfType(EventLog::Warning).isEmpty()); // Add writes no audit entry

        // Ready for the next interview of the same kind.
        QVERIFY(form->isVisible());
        // After Add, gear type and observation mode stay as they were. Unit, lead observer and end
        // date are cleared for the next interview.
        QCOMPARE(selectedID("cboGearType"), 1);
        QCOMPARE(selectedID("cboObservationMode"), 1);
        QCOMPARE(list("cboManagementLocation")->currentIndex(), -1);
        QCOMPARE(list("cboPrimaryObserver")->currentIndex(), -1);
        // The gear operator returns to index 0, its Not Provided entry (-9999), not to a blank
        // list.
        QCOMPARE(list("cboPrimaryGearOperator")->currentIndex(), 0);
        QCOMPARE(selectedID("cboPrimaryGearOperator"), -9999);
        QVERIFY(dateBox("txtEpisodeEndDate")->isEmpty());
        // Header plus both species: the rows stay, ticked, with their counts back to zero.
        QCOMPARE(grid()->Rows(), 3);
        QCOMPARE(gridRow(1), QStringList({"1", "1", "0", "0", "0"}));
        // Every ID list compared in these tests ends with a 0, so {0} is an empty list of other
        // observers.
        QCOMPARE(form->otherObserverIDs(), QVector<qint32>({0}));
    }

    void okAddsAndCloses() {
        openWindow();
        typeInterview();
        MessageService::clear();
        child<QPushButton>("cmdOK")->click();
        QCOMPARE(prompts(), QStringList({"Catch interview successfully added"}));
        // Nothing was picked in the people dialogs, so OK writes one episode and two species rows,
        // and no other observers or harvesters.
        QCOMPARE(countsOf(kTypedKey), QList<int>({1, 2, 0, 0}));
        QVERIFY(!form->isVisible());

        // With no species at all there is nothing to add: OK closes without a word, Add says so.
        openWindow();
        MessageService::clear();
        child<QPushButton>("cmdAdd")->click();
        // With no species in the grid, Add stops at this message before any field is validated.
        // That is why the interview date is not painted red even though it is empty.
        QCOMPARE(prompts(), QStringList({"There are no records to add!"}));
        QCOMPARE(MessageService::lastShown().style, int(vb::Exclamation));
        QVERIFY(!FieldMarks::isPaintedInvalid(dateBox("txtInterviewDate")));
        child<QPushButton>("cmdOK")->click();
        // Only the earlier Add message is on record: OK with nothing to add shows no box of its
        // own.
        QCOMPARE(MessageService::shown().size(), 1);
        QVERIFY(!form->isVisible());
    }

    void validationRules_data() {
        // "change" is "name=value" for a date, the marked cell or units, "untick" to clear every
        // tick, or otherwise the name of a list to clear.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("control"); // empty: the survey passes
        // When the tip is empty, the tooltip text is not compared.
        QTest::addColumn<QString>("tip");
        const QString validDate = QStringLiteral("Enter a valid date here");
        const QString pickOne = QStringLiteral("Select an item from the list");
        QTest::newRow("no interview date") << "interview="
                                           << "txtInterviewDate" << validDate;
        // The underscores are unfilled places of the date mask, so the start time is incomplete.
        QTest::newRow("half-typed start") << "start=05-08-2008   08:__"
                                          << "txtEpisodeStartDate" << validDate;
        QTest::newRow("no end") << "end="
                                << "txtEpisodeEndDate" << validDate;
        // A start equal to the interview time is refused, so the start must be strictly earlier.
        // Tips are compared exactly, trailing space included.
        QTest::newRow("start at the interview")
            << "start=05-08-2008   14:00"
            << "txtEpisodeStartDate"
            << "The 'Fishing Episode Start Date' cannot be later than 'Date/Time Interview' date ";
        QTest::newRow("end at the interview")
            << "end=05-08-2008   14:00"
            << "txtEpisodeEndDate"
            << "The 'Fishing Episode End Date' must be earlier than 'Date/Time Interview' date ";
        // An end equal to the start is refused; the end must be strictly later than the start.
        QTest::newRow("end at the start")
            << "end=05-08-2008   08:00"
            << "txtEpisodeEndDate"
            << "The 'Fishing EpisodeEnd Date' must be later than 'Fishing Episode Start Date'";
        // 8 marked exceeds 5 caught plus 2 released, which is 7. The next row shows that 7 marked,
        // equal to the sum, passes.
        QTest::newRow("more marked than caught and released")
            << "marked=8"
            << "vsDef"
            << "The 'Number Marked' Field cannot be greater than the sum of 'Catch' and 'Release'";
        QTest::newRow("marked equal to caught and released") << "marked=7"
                                                             << ""
                                                             << "";
        // With no species ticked, cboSpecies is the control at fault, and its tooltip is not
        // checked.
        QTest::newRow("no species ticked") << "untick"
                                           << "cboSpecies"
                                           << "";
        QTest::newRow("no management unit") << "cboManagementLocation"
                                            << "cboManagementLocation" << pickOne;
        QTest::newRow("no lead observer") << "cboPrimaryObserver"
                                          << "cboPrimaryObserver" << pickOne;
        QTest::newRow("no gear type") << "cboGearType"
                                      << "cboGearType" << pickOne;
        QTest::newRow("no observation mode") << "cboObservationMode"
                                             << "cboObservationMode" << pickOne;
        // Units of gear typed as 0 are saved as 1, and the row counts as passing.
        QTest::newRow("units of gear 0 become 1") << "units=0"
                                                  << ""
                                                  << "";
    }
    void validationRules() {
        QFETCH(QString, change);
        QFETCH(QString, control);
        QFETCH(QString, tip);
        openWindow();
        typeInterview();
        // The text after '=' is the value. For "untick" and plain list names it is empty and not
        // used.
        const QString value = change.section(QLatin1Char('='), 1);
        if (change.startsWith(QLatin1String("interview=")))
            dateBox("txtInterviewDate")->setMaskedText(value);
        else if (change.startsWith(QLatin1String("start=")))
            dateBox("txtEpisodeStartDate")->setMaskedText(value);
        else if (change.startsWith(QLatin1String("end=")))
            dateBox("txtEpisodeEndDate")->setMaskedText(value);
        else if (change.startsWith(QLatin1String("marked=")))
            grid()->setTextMatrix(1, 4, value);
        else if (change.startsWith(QLatin1String("units=")))
            child<QLineEdit>("txtGearUnits")->setText(value);
        else if (change == QLatin1String("untick"))
            for (int r = 1; r < grid()->Rows(); ++r)
                grid()->setChecked(r, 1, false);
        else
            list(qPrintable(change))->setCurrentIndex(-1);
        MessageService::clear();

        // Add alone is clicked, so one message is expected whichever way validation goes.
        child<QPushButton>("cmdAdd")->click();
        if (control.isEmpty()) {
            QCOMPARE(prompts(), QStringList({"Catch interview successfully added"}));
            // Passing rows expect units 1 for "units=0" and the typed 2 otherwise, and marked 7
            // for "marked=7" and the typed 1 otherwise.
            QCOMPARE(rowsOf("tblCatchSurveys", "UnitsOfGear, NumberWithClips", kTypedKey).value(0),
                     QVariantList({change == "units=0" ? 1 : 2, change == "marked=7" ? 7 : 1}));
            return;
        }
        // Every refusal shows the same default validation text and writes to none of the four
        // tables.
        QCOMPARE(prompts(), QStringList({CError::defaultValidationText()}));
        QCOMPARE(MessageService::lastShown().style, int(vb::Exclamation));
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0, 0}));

        // Only the control at fault is red.
        QList<QWidget*> painted;
        // Every widget on the window is scanned, so exactly one must carry the invalid paint.
        for (QWidget* w : form->findChildren<QWidget*>())
            if (FieldMarks::isPaintedInvalid(w)) painted << w;
        // A grid fault paints no widget. It colours only the offending cell and sets the grid
        // tooltip; row 2's marked cell keeps no colour, so its QColor is invalid.
        if (control == QLatin1String("vsDef")) {
            QVERIFY(painted.isEmpty());
            QCOMPARE(grid()->toolTip(), tip);
            QCOMPARE(grid()->CellBackColor(1, 4), FieldMarks::invalidColor());
            QVERIFY(!grid()->CellBackColor(2, 4).isValid());
            return;
        }
        QCOMPARE(painted.size(), 1);
        QCOMPARE(painted.first()->objectName(), control);
        if (!tip.isEmpty()) QCOMPARE(painted.first()->toolTip(), tip);
        // The refused save still removes the unticked rows, leaving only the header.
        if (change == QLatin1String("untick")) QCOMPARE(grid()->Rows(), 1); // unticked rows go, even so
    }

    void findAndEditShowsTheStoredInterview_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("six parts") << kStoredKey;
        // keyParams reads only six parts, so this key opens the same interview.
        QTest::newRow("a seventh part is ignored") << kStoredKey + QStringLiteral("|extra");
    }
    void findAndEditShowsTheStoredInterview() {
        QFETCH(QString, key);
        openWindow(key);
        // A key that is found keeps the window in find-and-edit mode.
        QVERIFY(form->IsFindAndEdit());
        QCOMPARE(selectedID("cboManagementLocation"), 2);
        QCOMPARE(selectedID("cboPrimaryObserver"), 4);
        QCOMPARE(selectedID("cboGearType"), 2);
        QCOMPARE(dateBox("txtInterviewDate")->maskedText(), QStringLiteral("01-07-2008   14:55"));
        QCOMPARE(dateBox("txtEpisodeStartDate")->maskedText(), QStringLiteral("01-07-2008   08:45"));
        QCOMPARE(dateBox("txtEpisodeEndDate")->maskedText(), QStringLiteral("01-07-2008   14:45"));
        // Start 08:45 to end 14:45 is six hours, shown as "6".
        QCOMPARE(child<QLabel>("lblHoursFished")->text(), QStringLiteral("6"));
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("CI-08-106"));
        QVERIFY(!child<QCheckBox>("chkCompletedTrip")->isChecked());
        QCOMPARE(selectedID("cboObservationMethod"), 2);
        QCOMPARE(selectedID("cboPrimaryGearOperator"), 1);
        QCOMPARE(selectedID("cboPermitNumber"), 3);
        QCOMPARE(selectedID("cboNativeBand"), 2);
        QCOMPARE(selectedID("cboObservationMode"), 1);
        QCOMPARE(child<QLineEdit>("txtGearUnits")->text(), QStringLiteral("1"));
        QCOMPARE(grid()->Rows(), 3);
        QCOMPARE(gridRow(1), QStringList({"1", "1", "19", "1", "0"}));
        QCOMPARE(gridRow(2), QStringList({"2", "1", "4", "2", "1"}));
        // The demo has four species (see listsLockedAtLoad). With two of them in the grid, the
        // list offers the remaining two.
        QCOMPARE(list("cboSpecies")->count(), 2); // the species not in the grid
        QCOMPARE(child<QLabel>("lblOtherObserverNames")->text(), QStringLiteral("Ada Fenwick"));
        QCOMPARE(child<QLabel>("lblOtherHarvesterNames")->text(), QStringLiteral("Lena Park, Mae Fuller"));
        // Lena Park and Mae Fuller, followed by the closing 0.
        QCOMPARE(form->otherHarvesterIDs(), QVector<qint32>({2, 4, 0}));
        // Find-and-edit mode offers Update and Delete; Add and Clear All are disabled.
        QVERIFY(!child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdClearAll")->isEnabled());
        QVERIFY(child<QPushButton>("cmdUpdate")->isEnabled());
        QVERIFY(child<QPushButton>("cmdDetele")->isEnabled());
        // Opening a stored interview shows no box at all.
        QVERIFY(MessageService::shown().isEmpty());
    }

    void aMissingInterviewIsReported() {
        // This key differs from kStoredKey only in the interview minute (14:56 against 14:55), so
        // no interview matches it.
        openWindow(QStringLiteral("2|2|01-Jul-2008 14:56|01-Jul-2008 08:45|01-Jul-2008 14:45|4"));
        QCOMPARE(prompts(),
                 QStringList({"Record Not Found\r\n(Another user may have recently deleted this record)"}));
        QCOMPARE(MessageService::lastShown().style, int(vb::Critical));
        // After the report the window falls back to entering a new interview: nothing is filled,
        // Add is on and Update is off.
        QVERIFY(!form->IsFindAndEdit());
        QCOMPARE(list("cboManagementLocation")->currentIndex(), -1);
        QVERIFY(child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdUpdate")->isEnabled());
    }

    // Update and OK in find-and-edit mode put the window's interview in place of the stored one,
    // even when a key field changed; Update alone writes an audit entry.
    void updateReplacesTheStoredInterview_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("audited");
        QTest::newRow("Update") << "cmdUpdate" << true;
        QTest::newRow("OK") << "cmdOK" << false;
    }
    void updateReplacesTheStoredInterview() {
        QFETCH(QString, button);
        QFETCH(bool, audited);
        openWindow(kStoredKey);
        // The end time is a key part, so the replacement goes under a new key; catch 21 checks
        // that grid edits are stored too.
        dateBox("txtEpisodeEndDate")->setMaskedText(QStringLiteral("01-07-2008   14:30"));
        grid()->setTextMatrix(1, 2, QStringLiteral("21"));
        MessageService::clear();

        child<QPushButton>(qPrintable(button))->click();
        QCOMPARE(prompts(), QStringList({"Catch interview successfully updated"}));
        QVERIFY(!form->isVisible());
        // The old key is empty in all four tables, not just in the episode table.
        QCOMPARE(countsOf(kStoredKey), QList<int>({0, 0, 0, 0}));
        const QString newKey = QStringLiteral("2|2|01-Jul-2008 14:55|01-Jul-2008 08:45|01-Jul-2008 14:30|4");
        // The new key differs from kStoredKey only in the end time. The others, species 2's catch
        // 4 and the paper sheet are all carried over.
        QCOMPARE(countsOf(newKey), QList<int>({1, 2, 1, 2}));
        QCOMPARE(rowsOf("tblCatchSurveys", "SpeciesID, Catch", newKey),
                 QList<QVariantList>({{1, 21}, {2, 4}}));
        QCOMPARE(rowsOf("tblCatchSurveys_Episode", "PaperSheetID", newKey),
                 QList<QVariantList>({{"CI-08-106"}}));

        const auto audits = entriesOfType(EventLog::Warning);
        // Update writes one Warning entry and OK writes none.
        QCOMPARE(audits.size(), audited ? 1 : 0);
        if (audited)
            QVERIFY(audits.first().text.endsWith(
                QStringLiteral("\tUser: tester UPDATED a catch interview record.")));
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << int(vb::No);
        QTest::newRow("Yes") << int(vb::Yes);
    }
    void deleteAsksFirst() {
        QFETCH(int, answer);
        openWindow(kStoredKey);
        // The queued answer replies to the question box raised by cmdDetele.
        MessageService::queueAnswer(answer);
        child<QPushButton>("cmdDetele")->click();
        QCOMPARE(MessageService::shown().first().prompt,
                 QStringLiteral("This action is irreversible.\r\nDelete the record?"));
        // DefaultButton2 makes No the default answer of the question.
        QCOMPARE(MessageService::shown().first().style,
                 int(vb::YesNo | vb::Exclamation | vb::DefaultButton2));
        // No leaves the interview stored, shows no second box and keeps the window open.
        if (answer == vb::No) {
            QCOMPARE(MessageService::shown().size(), 1);
            QCOMPARE(countsOf(kStoredKey), QList<int>({1, 2, 1, 2}));
            QVERIFY(form->isVisible());
            return;
        }
        // Yes removes the rows from all four tables, reports success, closes the window and writes
        // one audit entry.
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("Catch interview record successlfully deleted."));
        QCOMPARE(countsOf(kStoredKey), QList<int>({0, 0, 0, 0}));
        QVERIFY(!form->isVisible());
        const auto audits = entriesOfType(EventLog::Warning);
        QCOMPARE(audits.size(), 1);
        QVERIFY(
            audits.first().text.endsWith(QStringLiteral("\tUser: tester DELETED a catch interview record.")));
    }

    // The key typed is that of a stored interview: nothing is written, and Yes opens the stored
    // interview for editing while No clears the window.
    void duplicateKeyOffersTheStoredInterview_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(vb::Yes);
        QTest::newRow("No") << int(vb::No);
    }
    void duplicateKeyOffersTheStoredInterview() {
        QFETCH(int, answer);
        openWindow();
        typeInterview();
        // The key fields are moved onto kStoredKey's values, while the paper sheet and the grid
        // keep typeInterview's values.
        selectID("cboManagementLocation", 2);
        selectID("cboGearType", 2);
        selectID("cboPrimaryObserver", 4);
        dateBox("txtInterviewDate")->setMaskedText(QStringLiteral("01-07-2008   14:55"));
        dateBox("txtEpisodeStartDate")->setMaskedText(QStringLiteral("01-07-2008   08:45"));
        dateBox("txtEpisodeEndDate")->setMaskedText(QStringLiteral("01-07-2008   14:45"));
        MessageService::clear();
        MessageService::queueAnswer(vb::OK); // the save's own report
        // The second queued answer replies to the question whether to edit the stored record.
        MessageService::queueAnswer(answer);

        child<QPushButton>("cmdAdd")->click();
        const auto shown = MessageService::shown();
        QCOMPARE(shown.size(), 2);
        // The failed insert is reported first, naming the step and row, before the question is
        // asked.
        QVERIFY(shown[0].prompt.startsWith(
            QStringLiteral("frmCatchSurveys2002::AddCatchSurvey(), nStep=3, i=0")));
        QCOMPARE(shown[1].prompt, QStringLiteral("The record already exists. Would you like to edit it?"));
        QCOMPARE(shown[1].style, int(vb::YesNo | vb::Exclamation));
        // The stored catches 19 and 4 are untouched by the typed 5 and 0.
        QCOMPARE(rowsOf("tblCatchSurveys", "SpeciesID, Catch", kStoredKey),
                 QList<QVariantList>({{1, 19}, {2, 4}}));
        QVERIFY(form->isVisible());
        if (answer == vb::Yes) {
            // Yes loads the stored interview, so the paper sheet and grid show its values and
            // Update is enabled.
            QVERIFY(form->IsFindAndEdit());
            QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("CI-08-106"));
            QCOMPARE(gridRow(1), QStringList({"1", "1", "19", "1", "0"}));
            QVERIFY(child<QPushButton>("cmdUpdate")->isEnabled());
        } else {
            // No clears the window back to a new, empty interview.
            QVERIFY(!form->IsFindAndEdit());
            QVERIFY(child<QLineEdit>("txtPaperSheetID")->text().isEmpty());
            QCOMPARE(grid()->Rows(), 1);
            QCOMPARE(list("cboGearType")->currentIndex(), -1);
        }
    }

    // Update onto the key of another stored interview: both interviews stay as they were.
    void updateOntoAnotherKeyKeepsBoth() {
        openWindow(kStoredKey);
        // The key of another interview already in the demo database, with one species and no other
        // people stored.
        const QString otherKey =
            QStringLiteral("2|2|01-Jul-2008 15:35|01-Jul-2008 09:15|01-Jul-2008 15:15|4");
        dateBox("txtInterviewDate")->setMaskedText(QStringLiteral("01-07-2008   15:35"));
        dateBox("txtEpisodeStartDate")->setMaskedText(QStringLiteral("01-07-2008   09:15"));
        dateBox("txtEpisodeEndDate")->setMaskedText(QStringLiteral("01-07-2008   15:15"));
        // Three boxes are queued, in the order they appear: the save's error report, the Update's
        // own report, and Yes to the question that follows.
        MessageService::queueAnswer(vb::OK);
        MessageService::queueAnswer(vb::OK);
        MessageService::queueAnswer(vb::Yes);
        child<QPushButton>("cmdUpdate")->click();
        const QStringList shown = prompts();
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown[0].startsWith(QStringLiteral("frmCatchSurveys2002::AddCatchSurvey(), nStep=3")));
        QVERIFY(shown[1].startsWith(
            QStringLiteral("frmCatchSurveys2002::cmdUpdate::Click, nStep=3, Err.Description=")));
        QCOMPARE(shown[2], QStringLiteral("The record already exists. Would you like to edit it?"));
        // Neither interview changed: kStoredKey keeps all its rows, and otherKey keeps its single
        // species.
        QCOMPARE(countsOf(kStoredKey), QList<int>({1, 2, 1, 2}));
        QCOMPARE(countsOf(otherKey), QList<int>({1, 1, 0, 0}));
        // Yes opened the other interview, so its paper sheet CI-08-104 is now on show.
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("CI-08-104")); // the other one
        QVERIFY(entriesOfType(EventLog::Warning).isEmpty());

        // A second Update from there removes the interview now on show, not the first one.
        grid()->setTextMatrix(1, 2, QStringLiteral("15"));
        MessageService::clear();
        child<QPushButton>("cmdUpdate")->click();
        QCOMPARE(prompts(), QStringList({"Catch interview successfully updated"}));
        QCOMPARE(countsOf(kStoredKey), QList<int>({1, 2, 1, 2}));
        // The other interview's one species now carries the edited catch of 15.
        QCOMPARE(rowsOf("tblCatchSurveys", "Catch", otherKey), QList<QVariantList>({{15}}));
    }

    // Another user holds the file: a writer makes the first insert wait and fail; a reader lets
    // every row be written and makes the commit fail. Retry starts the save afresh once the other
    // user is done and stores the interview once, complete; Cancel stores nothing and keeps what
    // was typed.
    void lockedFile_data() {
        QTest::addColumn<bool>("writer");
        QTest::addColumn<int>("answer");
        QTest::newRow("writer, Retry") << true << int(vb::Retry);
        QTest::newRow("writer, Cancel") << true << int(vb::Cancel);
        QTest::newRow("reader, Retry") << false << int(vb::Retry);
        QTest::newRow("reader, Cancel") << false << int(vb::Cancel);
    }
    void lockedFile() {
        QFETCH(bool, writer);
        QFETCH(int, answer);
        openWindow();
        typeInterview();

        // A second workspace on the same file plays the other user. Its open transaction holds a
        // write lock after the UPDATE, or a read lock after the SELECT.
        dao::Workspace other = dao::DBEngine::CreateWorkspace();
        dao::Database otherDb = other.OpenDatabase(path);
        other.BeginTrans();
        if (writer)
            otherDb.Execute(QStringLiteral("UPDATE tblSpecies SET Description = 'held' WHERE SpeciesID = 3"));
        else
            otherDb.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM tblSpecies"));
        // Records whether the other transaction is still open, so that Rollback runs only once. It
        // runs in release for Retry, or after the click for Cancel.
        bool held = true;
        LockPresenter presenter;
        presenter.answer = answer;
        // With Cancel, no release is set, so the lock is held through the whole click.
        if (answer == vb::Retry)
            presenter.release = [&] {
                if (held) other.Rollback();
                held = false;
            };
        // Unscripted mode sends boxes to the presenter instead of to queued answers, so the lock
        // box can release the lock before it is answered.
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);

        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(presenter.lockBoxes, 1);
        const auto shown = MessageService::shown();
        const auto lockBox = std::find_if(
            shown.begin(), shown.end(), [](const MessageService::Shown& s) { return s.title == kLockTitle; });
        // The lock box must be the first box shown, with no report of the failed statement before
        // it.
        QCOMPARE(lockBox, shown.begin()); // the lock box alone, no report of the failed statement first
        // The command name appears in the prompt between doubled quotes.
        QVERIFY(lockBox->prompt.contains(QStringLiteral("''ADD''")));
        QCOMPARE(lockBox->style, int(vb::RetryCancel | vb::Information));
        QVERIFY(!prompts().contains(QStringLiteral("The record already exists. Would you like to edit it?")));
        // Meeting the lock writes exactly one Information entry.
        QCOMPARE(entriesOfType(EventLog::Information).size(), 1);
        if (held) other.Rollback();

        // Retry reports success and stores the interview exactly once, with one episode and both
        // species.
        if (answer == vb::Retry) {
            QCOMPARE(MessageService::lastShown().prompt,
                     QStringLiteral("Catch interview successfully added"));
            QCOMPARE(countsOf(kTypedKey), QList<int>({1, 2, 0, 0}));
        } else {
            // Cancel leaves all four tables empty and keeps the typed values in the window.
            QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0, 0}));
            QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("CI-08-200"));
            QCOMPARE(grid()->TextMatrix(1, 2), QStringLiteral("5"));
        }
        otherDb.Close();
    }

    // A cancelled Update leaves the stored interview in place; the next Update still replaces that
    // interview, though the failed one had got as far as writing the new key.
    void updateAfterACancelledLockReplacesTheShownInterview() {
        // Only the end time changes, so a completed Update would move the interview to newKey.
        openWindow(kStoredKey);
        dateBox("txtEpisodeEndDate")->setMaskedText(QStringLiteral("01-07-2008   14:30"));
        const QString newKey = QStringLiteral("2|2|01-Jul-2008 14:55|01-Jul-2008 08:45|01-Jul-2008 14:30|4");
        dao::Workspace other = dao::DBEngine::CreateWorkspace();
        dao::Database otherDb = other.OpenDatabase(path);
        other.BeginTrans();
        // Holding a read lock leaves the writes possible but blocks the commit.
        otherDb.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM tblSpecies")); // holds the commit back
        // Under a lock the lock box is the only box, so one queued Cancel answers all of it.
        MessageService::queueAnswer(vb::Cancel); // the lock box, the only box of a lock
        child<QPushButton>("cmdUpdate")->click();
        // The lock is dropped only after the click, so the Update met the lock and was cancelled.
        other.Rollback();
        otherDb.Close();
        // Exactly one box was shown, and it is the lock box.
        QCOMPARE(MessageService::shown().size(), 1);
        QCOMPARE(MessageService::lastShown().title, kLockTitle);
        // The cancelled Update stored nothing under newKey and left the interview under kStoredKey
        // in place.
        QCOMPARE(countsOf(kStoredKey), QList<int>({1, 2, 1, 2}));
        QCOMPARE(countsOf(newKey), QList<int>({0, 0, 0, 0}));
        QVERIFY(form->isVisible());

        MessageService::clear();
        // The lock is gone, so this Update completes.
        child<QPushButton>("cmdUpdate")->click();
        QCOMPARE(prompts(), QStringList({"Catch interview successfully updated"}));
        // The interview under kStoredKey, the one shown, is the one replaced: its rows move to
        // newKey.
        QCOMPARE(countsOf(kStoredKey), QList<int>({0, 0, 0, 0}));
        QCOMPARE(countsOf(newKey), QList<int>({1, 2, 1, 2}));
    }

    // Anything else the database refuses is reported; the window keeps what was typed.
    void unexpectedErrors_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Add") << "cmdAdd";
        QTest::newRow("OK") << "cmdOK";
    }
    void unexpectedErrors() {
        QFETCH(QString, button);
        openWindow();
        typeInterview();
        // A rule of the database the window knows nothing of refuses the interview.
        g_oDatabase.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblCatchSurveys_Episode "
                                           "BEGIN SELECT RAISE(ABORT, 'not today'); END"));
        MessageService::clear();

        child<QPushButton>(qPrintable(button))->click();
        const QStringList shown = prompts();
        QCOMPARE(shown.size(), 2);
        // Two reports appear: first the save's own, for step 3 and row 0, then the command's
        // "Unexpected error" naming the button that ran.
        QVERIFY(shown[0].startsWith(QStringLiteral("frmCatchSurveys2002::AddCatchSurvey(), nStep=3, i=0")));
        // The command name in the report follows the button that was clicked.
        const QString place = button == "cmdAdd" ? QStringLiteral("cmdAdd") : QStringLiteral("cmdOK");
        QVERIFY(shown[1].startsWith(QStringLiteral("Unexpected error during: \r\n frmCatchSurveys2002::") +
                                    place + QStringLiteral("::Click  Please try again.")));
        // No table gets a row, and the window stays open with the typed values.
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0, 0}));
        QVERIFY(form->isVisible());
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("CI-08-200"));
        QCOMPARE(entriesOfType(EventLog::Error).size(), 3); // the editor, the save and the command
    }

    // --- Optional lists, numbers, lists under a lock, items gone ---

    // An optional list left blank saves its Not Provided entry, which every optional list offers
    // first; the default display after a save shows it, not the first person by name.
    void optionalListsLeftBlankSaveNotProvided() {
        openWindow();
        // In each optional list, index 0 holds the Not Provided entry, -9999.
        for (const char* name :
             {"cboPrimaryGearOperator", "cboObservationMethod", "cboNativeBand", "cboPermitNumber"})
            QCOMPARE(MInterface::ItemData(list(name), 0), -9999);
        QCOMPARE(selectedID("cboObservationMethod"), -9999);
        QCOMPARE(selectedID("cboNativeBand"), -9999);
        QCOMPARE(selectedID("cboPermitNumber"), -9999);
        typeInterview();
        // The gear operator list starts blank, unlike the other three, which start on Not
        // Provided.
        QCOMPARE(list("cboPrimaryGearOperator")->currentIndex(), -1); // "(Optional)" and left blank
        // The band list is blanked too, so both a blank list and a list on Not Provided are shown
        // to store -9999.
        list("cboNativeBand")->setCurrentIndex(-1);
        MessageService::clear();
        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(prompts(), QStringList({"Catch interview successfully added"}));
        // Method and permit were left on Not Provided, and gear operator and band were blank; all
        // four store -9999.
        QCOMPARE(rowsOf("tblCatchSurveys_Episode",
                        "ObservationMethodID, PrimaryHarvesterID, PermitID, BandID", kTypedKey),
                 QList<QVariantList>({{-9999, -9999, -9999, -9999}}));
        // After the save, every optional list shows Not Provided.
        for (const char* name :
             {"cboPrimaryGearOperator", "cboObservationMethod", "cboNativeBand", "cboPermitNumber"})
            QCOMPARE(selectedID(name), -9999);
    }

    // An optional list whose Not Provided entry was merged away asks for a real choice instead of
    // saving whatever comes first.
    void anOptionalListWithoutNotProvidedAsksForAChoice() {
        // Removes the permit list's Not Provided entry before the window reads its lists.
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblPermitDescriptions WHERE PermitID = -9999"));
        openWindow();
        // With no Not Provided entry to fall back on, the permit list starts blank.
        QCOMPARE(list("cboPermitNumber")->currentIndex(), -1);
        typeInterview();
        MessageService::clear();
        child<QPushButton>("cmdAdd")->click();
        // Add is refused, the permit list is painted red, and nothing is written.
        QCOMPARE(prompts(), QStringList({CError::defaultValidationText()}));
        QVERIFY(FieldMarks::isPaintedInvalid(list("cboPermitNumber")));
        QCOMPARE(list("cboPermitNumber")->toolTip(),
                 QStringLiteral("This list has no 'Not Provided' entry: select an item from the list"));
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0, 0}));
        // Choosing a real permit lets the same interview save.
        selectID("cboPermitNumber", 2);
        MessageService::clear();
        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(prompts(), QStringList({"Catch interview successfully added"}));
    }

    // A number its column cannot hold is refused before anything is written: the cell or box is
    // red with the largest number it holds, and one summary says so.
    void numbersTooLargeForTheirColumns_data() {
        // Grid cells sit in row 1: catch in column 2, release in 3, marked in 4. "units" is the
        // text box instead.
        QTest::addColumn<QString>("cell"); // "catch", "release", "marked" (row 1) or "units"
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("largest"); // empty: the value fits and is saved
        // 2,147,483,647 is the largest signed 32-bit integer, the limit of the grid columns.
        QTest::newRow("catch of 11 digits") << "catch"
                                            << "99999999999"
                                            << "2,147,483,647";
        QTest::newRow("release of 30 digits")
            << "release" << QString(30, QLatin1Char('9')) << "2,147,483,647";
        // 2147483648 is one above that limit, so it is refused.
        QTest::newRow("marked one above a whole number") << "marked"
                                                         << "2147483648"
                                                         << "2,147,483,647";
        QTest::newRow("largest catch") << "catch"
                                       << "2147483647"
                                       << "";
        // 32,767 is the largest signed 16-bit integer, the limit of units of gear.
        QTest::newRow("units of gear of 14 digits") << "units"
                                                    << "12345678901234"
                                                    << "32,767";
        QTest::newRow("units of gear one above an Integer") << "units"
                                                            << "32768"
                                                            << "32,767";
        QTest::newRow("largest units of gear") << "units"
                                               << "32767"
                                               << "";
    }
    void numbersTooLargeForTheirColumns() {
        QFETCH(QString, cell);
        QFETCH(QString, value);
        QFETCH(QString, largest);
        openWindow();
        typeInterview();
        // Chooses the grid column for the cell under test. For "units" the column is not used.
        const int column = cell == "catch" ? 2 : cell == "release" ? 3 : 4;
        if (cell == "units")
            child<QLineEdit>("txtGearUnits")->setText(value);
        else
            grid()->setTextMatrix(1, column, value);
        MessageService::clear();
        child<QPushButton>("cmdAdd")->click();
        if (largest.isEmpty()) {
            QCOMPARE(prompts(), QStringList({"Catch interview successfully added"}));
            // Fitting rows check Catch for the largest catch, or UnitsOfGear for the largest
            // units. toLongLong turns the typed 2147483647 or 32767 into the number expected.
            QCOMPARE(rowsOf("tblCatchSurveys", cell == "units" ? "UnitsOfGear" : "Catch", kTypedKey).value(0),
                     QVariantList({value.toLongLong()}));
            return;
        }
        // A value that is too large shows one summary box and writes nothing.
        QCOMPARE(prompts(), QStringList({WholeNumber::summaryText()}));
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0, 0}));
        // The tip names the largest value with thousands separators, such as "2,147,483,647".
        const QString reason =
            QStringLiteral("This number is too large: the largest number this field holds is ") + largest +
            ".";
        // A too-large unit count paints the text box. A too-large grid value colours its cell and
        // sets the grid tooltip.
        if (cell == "units") {
            QVERIFY(FieldMarks::isPaintedInvalid(child<QLineEdit>("txtGearUnits")));
            QCOMPARE(child<QLineEdit>("txtGearUnits")->toolTip(), reason);
        } else {
            QCOMPARE(grid()->CellBackColor(1, column), FieldMarks::invalidColor());
            QCOMPARE(grid()->toolTip(), reason);
        }
        // The refusal writes nothing to the event log.
        QVERIFY(EventLog::readAll().isEmpty()); // no "Type mismatch" or "Overflow" on the way

        // Mended, the same interview saves, and the cell is normal again.
        if (cell == "units")
            child<QLineEdit>("txtGearUnits")->setText("2");
        else
            grid()->setTextMatrix(1, column, "7");
        MessageService::clear();
        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(prompts(), QStringList({"Catch interview successfully added"}));
    }

    // Another program holds the file while the window reads its lists: the window says so and
    // offers Retry or Cancel; Retry reads every list once the file is free, Cancel closes the
    // window without ever offering a save with lists half read.
    void listsLockedAtLoad_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Retry") << int(vb::Retry);
        QTest::newRow("Cancel") << int(vb::Cancel);
    }
    void listsLockedAtLoad() {
        QFETCH(int, answer);
        // An optional holds the lock so that release can drop it by resetting.
        std::optional<testsupport::OtherProcessLock> other;
        // The exclusive lock is taken before the window opens, so reading the window's lists meets
        // it.
        other.emplace(path, testsupport::OtherProcessLock::Kind::Exclusive);
        LockPresenter presenter;
        presenter.answer = answer;
        // Release is set for both answers, so the lock is dropped once the lock box has been
        // answered.
        presenter.release = [&] { other.reset(); };
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);

        openWindow();
        // One lock box is shown, with the load's own wording and Retry and Cancel buttons.
        QCOMPARE(presenter.lockBoxes, 1);
        const auto lockBox = std::find_if(MessageService::shown().cbegin(), MessageService::shown().cend(),
                                          [](const auto& s) { return s.title == kLockTitle; });
        QVERIFY(lockBox->prompt.startsWith("The lists of this window cannot be read: the survey database is "
                                           "temporarily locked by another user:"));
        QCOMPARE(lockBox->style, int(vb::RetryCancel | vb::Information));
        if (answer == vb::Retry) {
            QVERIFY(form->isVisible());
            // After Retry every list is complete: 4 units, 4 species and 5 permits, with the
            // permit list on Not Provided.
            QCOMPARE(list("cboManagementLocation")->count(), 4);
            QCOMPARE(list("cboSpecies")->count(), 4);
            QCOMPARE(list("cboPermitNumber")->count(), 5);
            QCOMPARE(selectedID("cboPermitNumber"), -9999);
            QVERIFY(child<QPushButton>("cmdAdd")->isEnabled());
            typeInterview();
            MessageService::clear();
            child<QPushButton>("cmdAdd")->click();
            QCOMPARE(MessageService::lastShown().prompt,
                     QStringLiteral("Catch interview successfully added"));
            return;
        }
        // After Cancel, the last box shown is the abandon text.
        QCOMPARE(MessageService::lastShown().prompt, ListLoader::abandonText());
        // All four commands are disabled, so no save can be offered with the lists only half read.
        for (const char* button : {"cmdAdd", "cmdOK", "cmdUpdate", "cmdDetele"})
            QVERIFY(!child<QPushButton>(button)->isEnabled());
        // The window closes only after further events are processed, hence the waiting check.
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0, 0}));
    }

    // An item chosen on the form was deleted by another user before the save: one message says so,
    // the lists are read again, what was typed stays, and what is gone is red; once chosen again
    // the interview saves.
    void anItemDeletedByAnotherUser_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("gone"); // the other program's statement
        QTest::newRow("Add, gear operator") << "cmdAdd"
                                            << "DELETE FROM tblHarvesters WHERE HarvesterID = 4";
        QTest::newRow("OK, gear operator") << "cmdOK"
                                           << "DELETE FROM tblHarvesters WHERE HarvesterID = 4";
        QTest::newRow("Add, species") << "cmdAdd"
                                      << "DELETE FROM tblSpecies WHERE SpeciesID = 2";
        QTest::newRow("Add, other observer") << "cmdAdd"
                                             << "DELETE FROM tblObserverNames WHERE ObserverID = 4";
    }
    void anItemDeletedByAnotherUser() {
        QFETCH(QString, button);
        QFETCH(QString, gone);
        openWindow();
        typeInterview();
        // Gear operator 4 and other observers Tom Birch and Ada Fenwick are chosen before any row
        // of theirs is removed.
        selectID("cboPrimaryGearOperator", 4);
        pickPeople("cmdEditOtherObservers", {"Tom Birch", "Ada Fenwick"});
        {
            // The other process runs the delete and commits it. Leaving the block releases the
            // file before the click.
            testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Write, gone);
            QVERIFY(other.commit());
        }
        MessageService::clear();

        child<QPushButton>(qPrintable(button))->click();
        // A single box explains the missing item, and no table gets a row.
        QCOMPARE(prompts().size(), 1);
        QVERIFY(prompts().first().startsWith("An item chosen on this form no longer exists: another user may "
                                             "have deleted it."));
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0, 0}));
        QVERIFY(form->isVisible());
        // What was typed, chosen and dated stays as it was.
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("CI-08-200"));
        QCOMPARE(grid()->TextMatrix(1, 2), QStringLiteral("5"));
        QCOMPARE(selectedID("cboManagementLocation"), 1);
        QCOMPARE(selectedID("cboPrimaryObserver"), 3);
        QCOMPARE(dateBox("txtEpisodeEndDate")->maskedText(), QStringLiteral("05-08-2008   13:30"));

        if (gone.contains("tblHarvesters")) {
            // The gear operator list is read again without person 4, left blank, painted red, and
            // names the person in its tooltip.
            QCOMPARE(MInterface::FindItemDataIndex(4, list("cboPrimaryGearOperator")), -1); // read again
            QCOMPARE(list("cboPrimaryGearOperator")->currentIndex(), -1);
            QVERIFY(FieldMarks::isPaintedInvalid(list("cboPrimaryGearOperator")));
            QVERIFY(list("cboPrimaryGearOperator")->toolTip().startsWith("'Mae Fuller' no longer exists"));
            selectID("cboPrimaryGearOperator", 1);
        } else if (gone.contains("tblSpecies")) {
            // The deleted species is marked in grid row 2, column 0, and it is not offered in the
            // species list.
            QCOMPARE(grid()->CellBackColor(2, 0), FieldMarks::invalidColor());
            QCOMPARE(MInterface::FindItemDataIndex(2, list("cboSpecies")), -1);
            // Unticking row 2 takes that species out of the save.
            grid()->setChecked(2, 1, false); // taken out by unticking
        } else {
            // Tom (4) drops out of the other observers, leaving Ada (1) and the closing 0. The
            // label is painted red.
            QCOMPARE(form->otherObserverIDs(), QVector<qint32>({1, 0}));
            QCOMPARE(child<QLabel>("lblOtherObserverNames")->text(), QStringLiteral("Ada Fenwick"));
            QVERIFY(FieldMarks::isPaintedInvalid(child<QLabel>("lblOtherObserverNames")));
        }
        MessageService::clear();
        // The same button is clicked again, so the OK case saves and closes just as Add saves.
        child<QPushButton>(qPrintable(button))->click();
        QCOMPARE(prompts(), QStringList({"Catch interview successfully added"}));
        QCOMPARE(countsOf(kTypedKey).value(0), 1);
    }
};

int main(int argc, char** argv) {
    // A result of zero or more means this run served as a child process, and that result becomes
    // the exit code. Otherwise the tests run as normal.
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_MAIN_SETUP()
    TestCatchCommands t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_catch_commands.moc"
