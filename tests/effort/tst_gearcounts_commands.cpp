// The gear-count window's commands on the demo database: validation, Add, OK, Update and Delete
// with their messages and audit entries, both duplicate-question paths, locks held by a real
// second process, and what the database refuses otherwise.

#include "AppGlobals.h"
#include "CError.h"
#include "EffortTestKit.h"
#include "GearCountCheck.h"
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
#include "frmEditObservers.h"
#include "frmGearCounts2002.h"
#include "system/EventLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

using efforttest::entriesOfType;
using efforttest::keyParams;
using efforttest::prompts;

// A stored flight of the demo database (unit A1a, led by Ada Fenwick, Marcus Tell in the crew,
// set and drift nets with both activities) and the flight the tests type (unit A2b, 9 July 2008,
// week 28, led by Rosa Inglund).
const QString kStoredKey = QStringLiteral("1|02-Jul-2008 10:05|1");
// Flight keys join ManagementUnitID, TimeMUEntered and PrimaryObserverID with bars, in the order
// of the three placeholders in rowsOf. This key matches what typeFlight selects: unit 2, entry
// time 09-07-2008 14:00 and primary observer 3.
const QString kTypedKey = QStringLiteral("2|09-Jul-2008 14:00|3");
// The question must match word for word, line breaks and doubled apostrophes included, because
// prompts are compared whole.
const QString kDuplicateQuestion = QStringLiteral(
    "The record already exists. Would you like to edit it?\r\n\r\n(IF species specific fishery "
    "regulations are in effect\r\nyou will need to artificially increment the ''Date/Time Survey "
    "Enters MU''.\r\nThis is most easily done by adding 1 (or more) minutes to the time).");

// Returns the chosen columns of every row of the table that belongs to the flight key. Ordering by
// rowid gives insertion order, so each expected list in the tests must follow the order in which
// the window stores its rows.
QList<QVariantList> rowsOf(const QString& table, const QString& columns, const QString& key) {
    dao::Recordset rs =
        g_oDatabase.OpenRecordset(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table +
                                      QStringLiteral(" WHERE ManagementUnitID=? AND TimeMUEntered=? "
                                                     "AND PrimaryObserverID=? ORDER BY rowid"),
                                  keyParams(key));
    QList<QVariantList> out;
    // Each row is copied into a QVariantList so that it compares directly with the brace-written
    // expectations.
    for (const auto& row : rs.rows())
        out << QVariantList(row.begin(), row.end());
    return out;
}

// How many rows the flight has in each of its three tables.
QList<int> countsOf(const QString& key) {
    QList<int> out;
    // Only the number of rows matters, so the constant 1 is selected. The tables come in the order
    // of every expected triple: {1, 4, 0} means one flight, four gear counts and no other
    // observers.
    for (const char* table : {"tblGearCount_Flight", "tblGearCount", "tblObserver_GearCount"})
        out << int(rowsOf(QLatin1String(table), QStringLiteral("1"), key).size());
    return out;
}

} // namespace

// init gives each test function and each data row its own sandbox copy of the demo database.
// cleanup puts the message service and the modal driver back, so no state carries over into the
// next row.
class TestGearCountsCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // The window under test is recreated by openWindow and destroyed in cleanup before the
    // database closes.
    std::unique_ptr<frmGearCounts2002> form;
    // Path of the sandbox database; the lock-holding processes and connections are also given this
    // path.
    QString path;

    // Looks a control up by object name. qFatal stops the whole run with the missing name, instead
    // of letting a null pointer crash somewhere later.
    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    DataGrid* grid() { return child<DataGrid>("vsDef"); }
    MaskedDateEdit* dateBox(const char* name) { return child<MaskedDateEdit>(name); }
    QComboBox* list(const char* name) { return child<QComboBox>(name); }
    // Selects the list item whose item data equals id. MInterface::FindItemDataIndex translates
    // the ID into a list index, because list positions and IDs differ.
    void selectID(const char* name, qint32 id) {
        list(name)->setCurrentIndex(MInterface::FindItemDataIndex(id, list(name)));
    }
    void click(const char* button) { child<QPushButton>(button)->click(); }

    void openWindow(const QString& recordKey = QString()) {
        form = std::make_unique<frmGearCounts2002>();
        if (!recordKey.isEmpty()) {
            // setProperty returns true only for properties the class declares. These checks
            // therefore fail if the window stops declaring IsFindAndEdit or RecordKey, instead of
            // passing silently on a dynamic property.
            QVERIFY(form->setProperty("IsFindAndEdit", true));
            QVERIFY(form->setProperty("RecordKey", recordKey));
        }
        form->show();
        // Messages shown while the window opens are dropped, so prompts() afterwards holds only
        // what the command under test shows.
        MessageService::clear();
    }

    // The flight of kTypedKey: set nets 12 active and 3 inactive, drift nets 5 and 0, aerial count.
    void typeFlight() {
        // These three IDs, with the entry time below, form kTypedKey together with the observation
        // mode stored on every count row.
        selectID("cboManagementLocation", 2);
        selectID("cboPrimaryObserver", 3);
        selectID("cboObservationMode", 3);
        // The masked text is day-month-year, then three spaces, then the time; 14:00 becomes the
        // TimeMUEntered of kTypedKey.
        dateBox("txtInterviewDate")->setMaskedText(QStringLiteral("09-07-2008   14:00"));
        dateBox("txtEpisodeStartDate")->setMaskedText(QStringLiteral("09-07-2008   13:00"));
        dateBox("txtEpisodeEndDate")->setMaskedText(QStringLiteral("09-07-2008   16:45"));
        child<QLineEdit>("txtPaperSheetID")->setText(QStringLiteral("GC-08-200"));
        // Gear 1, then gear 2, become grid rows 1 and 2 below the fixed row.
        for (qint32 gear : {1, 2}) {
            selectID("cboGearType", gear);
            child<QToolButton>("cmdAddGearToGrid_0")->click();
        }
        // With Active only unticked, column 3 holds the inactive counts beside the active ones in
        // column 2. The flight therefore stores 12 and 3 for gear 1, and 5 and 0 for gear 2; the 0
        // comes from the untouched cell.
        child<QCheckBox>("chkActiveOnly")->setChecked(false);
        grid()->setTextMatrix(1, 2, QStringLiteral("12"));
        grid()->setTextMatrix(1, 3, QStringLiteral("3"));
        grid()->setTextMatrix(2, 2, QStringLiteral("5"));
    }

    // The driver for the modal crew dialog is installed before the click that opens it. The click
    // returns only once cmdOK has closed the dialog.
    void pickObservers(const QStringList& names) {
        ModalDriver<frmEditObservers>::set([names](QDialog& f) {
            // The first list widget found is taken as the list of all observers; each name is made
            // current and then moved across with cmdSelect.
            auto* all = f.findChildren<QListWidget*>().value(0);
            for (const QString& name : names) {
                all->setCurrentItem(all->findItems(name, Qt::MatchExactly).value(0));
                f.findChild<QPushButton*>(QStringLiteral("cmdSelect"))->click();
            }
            f.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        click("cmdEditOtherObservers");
    }

private slots:
    // init runs before every test function and data row. It gives each one a fresh demo database
    // and the user name tester, which the audit texts quote.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        g_oApp.setUserName(QStringLiteral("tester"));
        path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        g_oWorkspace.setLockTimeout(100);
    }
    // A failed QVERIFY returns from a test early and skips its own restoring lines, so the
    // presenter, scripting and modal driver are reset here regardless.
    void cleanup() {
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        ModalDriver<frmEditObservers>::reset();
        form.reset();
        // This check runs after every test and fails if any command left a transaction open.
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        g_oDatabase.Close();
        box.reset();
    }

    void addWritesTheWholeFlightAndPreparesTheNext() {
        openWindow();
        typeFlight();
        // Rosa leads; she and Tom were chosen as the crew while Ada led.
        selectID("cboPrimaryObserver", 1);
        // The crew is chosen while observer 1 leads and includes observer 3, who then becomes
        // primary. Only observer 4 is stored below, so the primary observer is not stored as a
        // crew member.
        pickObservers({"Tom Birch", "Rosa Inglund"});
        selectID("cboPrimaryObserver", 3);
        // Conditions ID 2 reads back as Overcast when the flight is reopened.
        selectID("cboObservationConditions", 2);
        child<QCheckBox>("chkPossibleErrors")->setChecked(true);
        // Notes are stored as typed: a bar, an apostrophe and a quote included.
        const QString notes = QStringLiteral("pilot's note | \"low\" cloud");
        child<QPlainTextEdit>("rchGearNotes")->setPlainText(notes);
        // Clears whatever the crew dialog and the selections showed, so only Add's messages are
        // compared.
        MessageService::clear();

        click("cmdAdd");
        QCOMPARE(prompts(), QStringList({"Instantaneous total gear count survey successfully added"}));
        QCOMPARE(MessageService::lastShown().style, int(vb::Information));
        // The ticked Possible errors box is stored as 1, and the survey start and end come back as
        // date-times on 9 July 2008.
        QCOMPARE(rowsOf("tblGearCount_Flight",
                        "PaperSheetID, SurveyStart, SurveyEnd, ObservationConditionsID, "
                        "MarkedForPossibleErrors, Notes",
                        kTypedKey),
                 QList<QVariantList>({{"GC-08-200", QDateTime(QDate(2008, 7, 9), QTime(13, 0)),
                                       QDateTime(QDate(2008, 7, 9), QTime(16, 45)), 2, 1, notes}}));
        // One row per gear and activity, each carrying observation mode 3 and week 28.
        QCOMPARE(
            rowsOf("tblGearCount", "GearTypeID, GearActivityID, GearCount, ObservationModeID, Week",
                   kTypedKey),
            QList<QVariantList>({{1, 1, 12, 3, 28}, {1, 2, 3, 3, 28}, {2, 1, 5, 3, 28}, {2, 2, 0, 3, 28}}));
        QCOMPARE(rowsOf("tblObserver_GearCount", "ObserverID", kTypedKey), QList<QVariantList>({{4}}));
        QVERIFY(entriesOfType(EventLog::Warning).isEmpty()); // Add writes no audit entry

        // Ready for the next flight of the same survey.
        QVERIFY(form->isVisible());
        // The observation mode and the two gear rows survive Add for the next flight, while the
        // key fields, dates, notes and crew are emptied.
        QCOMPARE(list("cboObservationMode")->currentData().toInt(), 3);
        // Three rows are the fixed row plus the two gears, with their counts set back to "0".
        QCOMPARE(grid()->Rows(), 3);
        for (int r : {1, 2})
            for (int c : {2, 3})
                QCOMPARE(grid()->TextMatrix(r, c), QStringLiteral("0"));
        QVERIFY(!child<QCheckBox>("chkActiveOnly")->isChecked());
        for (const char* name : {"cboManagementLocation", "cboPrimaryObserver"})
            QCOMPARE(list(name)->currentIndex(), -1);
        // Conditions return to the Not Provided item rather than to no selection.
        QCOMPARE(list("cboObservationConditions")->currentText(), QStringLiteral("Not Provided"));
        for (const char* name : {"txtInterviewDate", "txtEpisodeStartDate", "txtEpisodeEndDate"})
            QVERIFY(dateBox(name)->isEmpty());
        QVERIFY(child<QLineEdit>("txtPaperSheetID")->text().isEmpty());
        QVERIFY(child<QPlainTextEdit>("rchGearNotes")->toPlainText().isEmpty());
        QVERIFY(child<QLabel>("lblOtherObserverNames")->text().isEmpty());
        QVERIFY(!child<QCheckBox>("chkPossibleErrors")->isChecked());
        // The emptied crew list holds a single 0.
        QCOMPARE(form->otherObserverIDs(), QVector<qint32>({0}));

        // Shown again, the flight reads back as it was typed.
        form.reset();
        // Reopening by key reads the flight from the database, so these checks show what Add
        // stored rather than what the form remembered.
        openWindow(kTypedKey);
        QCOMPARE(child<QPlainTextEdit>("rchGearNotes")->toPlainText(), notes);
        QCOMPARE(list("cboObservationConditions")->currentText(), QStringLiteral("Overcast"));
        // The crew label names only the other observer, and the week label shows 28 for 9 July
        // 2008.
        QCOMPARE(child<QLabel>("lblOtherObserverNames")->text(), QStringLiteral("Tom Birch"));
        QCOMPARE(child<QLabel>("lblStatisticalWeek")->text(), QStringLiteral("28"));
    }

    // A count still in its cell editor when Add comes by its access key (the button takes no focus)
    // is stored as typed.
    void aCountBeingTypedIsSavedByTheAccessKey() {
        openWindow();
        // The window must be active for the key events and the access key to reach it;
        // qWaitForWindowActive waits for the window system to activate it.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        typeFlight();
        // Grid row 1 becomes a model row once the fixed rows are subtracted; clicking its
        // active-count cell opens the cell editor.
        const QRect cell = grid()->visualRect(grid()->model()->index(1 - grid()->FixedRows(), 2));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(grid()->isEditing());
        // Ctrl+A selects the 12 already in the editor, so typing replaces it with 17 instead of
        // appending.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("17"));
        MessageService::clear();
        // Alt+A triggers Add by its access key while the editor is still open, so the save itself
        // must take the editor's text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        // QTRY_COMPARE runs the event loop until the prompt arrives. The first stored row is gear
        // 1's active count, which is now 17.
        QTRY_COMPARE(prompts(), QStringList({"Instantaneous total gear count survey successfully added"}));
        QCOMPARE(rowsOf("tblGearCount", "GearCount", kTypedKey).value(0), QVariantList({17}));
    }

    // Active only stores active rows alone; no conditions and no survey dates store Nulls.
    void activeOnlyAndOptionalFields() {
        openWindow();
        typeFlight();
        child<QCheckBox>("chkActiveOnly")->setChecked(true);
        // Index -1 leaves conditions unselected. Emptying both survey dates together passes
        // validation, unlike one without the other in refusedSaves.
        list("cboObservationConditions")->setCurrentIndex(-1);
        dateBox("txtEpisodeStartDate")->setMaskedText(QString());
        dateBox("txtEpisodeEndDate")->setMaskedText(QString());
        click("cmdAdd");
        // The inactive 3 typed for gear 1 is not stored, and no inactive row is stored at all.
        QCOMPARE(rowsOf("tblGearCount", "GearTypeID, GearActivityID, GearCount", kTypedKey),
                 QList<QVariantList>({{1, 1, 12}, {2, 1, 5}}));
        const QVariantList flight =
            rowsOf("tblGearCount_Flight", "SurveyStart, SurveyEnd, ObservationConditionsID", kTypedKey)
                .value(0);
        // dao::isNull tells a stored Null apart from an empty or zero value.
        QVERIFY(dao::isNull(flight.value(0)) && dao::isNull(flight.value(1)) && dao::isNull(flight.value(2)));
    }

    // change is "nogears", "lists" or a name=value pair applied after typeFlight. red lists each
    // control expected to be painted invalid as "name: tooltip", or vsDef for the refused grid
    // cell.
    void refusedSaves_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message"); // "" the default text; "numbers" the summary of numbers that do
                                              // not fit
        QTest::addColumn<QStringList>("red"); // control: tooltip
        // In these rows cmdAddGearToGrid_2 leaves the grid empty: Add refuses outright, while OK
        // asks whether to discard.
        QTest::newRow("empty grid, Add") << "nogears"
                                         << "cmdAdd"
                                         << "There are no records to add!" << QStringList();
        QTest::newRow("empty grid, OK") << "nogears"
                                        << "cmdOK"
                                        << "Discard what you have entered on this form?" << QStringList();
        // Day 32 and month 13 make no date, even though the time part is filled.
        QTest::newRow("entry time no date")
            << "entered=32-13-2026   10:00"
            << "cmdAdd"
            << "" << QStringList({"txtInterviewDate: Enter a valid date here"});
        // Only one date of the pair that typeFlight filled is emptied.
        QTest::newRow("start without end")
            << "end="
            << "cmdOK"
            << "" << QStringList({"txtEpisodeEndDate: Enter a valid date here"});
        QTest::newRow("end without start")
            << "start="
            << "cmdAdd"
            << "" << QStringList({"txtEpisodeStartDate: Enter a valid date here"});
        // All three key lists are emptied; each gets its own red mark and tooltip, but only one
        // message is shown.
        QTest::newRow("no lists") << "lists"
                                  << "cmdAdd"
                                  << ""
                                  << QStringList({"cboManagementLocation: Select an item from the list",
                                                  "cboPrimaryObserver: Select an item from the list",
                                                  "cboObservationMode: Select an item from the list"});
        // The value goes into grid row 2, column 2, the active count of gear 2, which is the cell
        // checked when vsDef is listed.
        QTest::newRow("count of 32768") << "count=32768"
                                        << "cmdAdd"
                                        << "numbers" << QStringList({"vsDef"});
        QTest::newRow("count of 30 digits") << "count=123456789012345678901234567890"
                                            << "cmdOK"
                                            << "numbers" << QStringList({"vsDef"});
    }
    void refusedSaves() {
        QFETCH(QString, change);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(QStringList, red);
        openWindow();
        typeFlight();
        // section('=', 1) returns everything after the first '='. For "end=" or "start=" it is
        // empty, which clears that date box.
        const QString value = change.section('=', 1);
        if (change == "nogears") child<QToolButton>("cmdAddGearToGrid_2")->click();
        if (change.startsWith("entered=")) dateBox("txtInterviewDate")->setMaskedText(value);
        if (change.startsWith("start=")) dateBox("txtEpisodeStartDate")->setMaskedText(value);
        if (change.startsWith("end=")) dateBox("txtEpisodeEndDate")->setMaskedText(value);
        if (change == "lists")
            for (const char* name : {"cboManagementLocation", "cboPrimaryObserver", "cboObservationMode"})
                list(name)->setCurrentIndex(-1);
        if (change.startsWith("count=")) grid()->setTextMatrix(2, 2, value);
        // Clears what the edits showed, so prompts() holds only the command's answer.
        MessageService::clear();

        click(qPrintable(button));
        // "numbers" maps to WholeNumber's summary and an empty message to CError's default
        // validation text; anything else is compared as written.
        const QString expected = message == "numbers" ? WholeNumber::summaryText()
                                 : message.isEmpty()  ? CError::defaultValidationText()
                                                      : message;
        QCOMPARE(prompts(), QStringList({expected}));
        // The discard text is a question, so it is exempt from the exclamation style the refusals
        // use.
        if (!message.startsWith(QLatin1String("Discard")))
            QCOMPARE(MessageService::lastShown().style, int(vb::Exclamation));
        QVERIFY(form->isVisible()); // an OK with nothing to add asks first: its No keeps the flight
        for (const QString& item : red) {
            if (item == "vsDef") {
                QCOMPARE(grid()->CellBackColor(2, 2), FieldMarks::invalidColor());
                QCOMPARE(grid()->CellToolTip(2, 2), GearCountCheck::countTooLarge());
                continue;
            }
            // Each item splits at ": " into the control's object name and its expected tooltip.
            auto* control = child<QWidget>(qPrintable(item.section(": ", 0, 0)));
            QVERIFY2(FieldMarks::isPaintedInvalid(control), qPrintable(item));
            QCOMPARE(control->toolTip(), item.section(": ", 1));
        }
        // Nothing of the flight reaches any of the three tables, whichever check refused it.
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0}));
        QVERIFY(entriesOfType(EventLog::Error).isEmpty()); // no unexpected error on the way
    }

    void okAddsAndCloses() {
        openWindow();
        typeFlight();
        click("cmdOK");
        QCOMPARE(prompts(), QStringList({"Instantaneous total gear count survey successfully added"}));
        // OK closes the window after adding. There are four counts because Active only is
        // unticked, and no crew because none was picked.
        QVERIFY(!form->isVisible());
        QCOMPARE(countsOf(kTypedKey), QList<int>({1, 4, 0}));
    }

    // OK and Update on a flight opened from the explorer replace the stored flight; moving the key
    // moves the flight. Update writes the audit entry, OK does not; both close the window.
    void okAndUpdateReplaceTheShownFlight_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("OK") << "cmdOK";
        QTest::newRow("Update") << "cmdUpdate";
    }
    void okAndUpdateReplaceTheShownFlight() {
        QFETCH(QString, button);
        // The stored flight opens with 20 as gear row 1's active count, as the Cancel rows of
        // lockedFile confirm; 21 replaces it.
        openWindow(kStoredKey);
        grid()->setTextMatrix(1, 2, QStringLiteral("21"));
        // One minute later is a new key, so the old key must end with no rows in any table.
        dateBox("txtInterviewDate")->setMaskedText(QStringLiteral("02-07-2008   10:06"));
        click(qPrintable(button));
        QCOMPARE(prompts(), QStringList({"Instantaneous total gear count survey successfully updated"}));
        QVERIFY(!form->isVisible());
        const QString moved = QStringLiteral("1|02-Jul-2008 10:06|1");
        QCOMPARE(countsOf(kStoredKey), QList<int>({0, 0, 0}));
        // The stored crew member moves to the new key with the flight.
        QCOMPARE(countsOf(moved), QList<int>({1, 4, 1}));
        QCOMPARE(rowsOf("tblGearCount", "GearCount", moved).value(0).value(0).toInt(), 21);
        // Warning entries serve as the audit trail: Update writes one naming the user set in init,
        // and OK writes none.
        const auto audits = entriesOfType(EventLog::Warning);
        if (button == "cmdUpdate") {
            QCOMPARE(audits.size(), 1);
            QVERIFY(audits[0].text.contains(QStringLiteral("User: tester UPDATED a gear count survey.")));
        } else {
            QVERIFY(audits.isEmpty());
        }
    }

    void deleteAsksFirst() {
        openWindow(kStoredKey);
        // The answer is queued before the click. DefaultButton2 in the style makes No the default
        // button of the confirmation.
        MessageService::queueAnswer(vb::No);
        click("cmdDelete");
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("This action is irreversible.\r\nDelete the record?"));
        QCOMPARE(MessageService::lastShown().style, int(vb::YesNo | vb::Exclamation | vb::DefaultButton2));
        // With No, every row and the window stay.
        QCOMPARE(countsOf(kStoredKey), QList<int>({1, 4, 1}));
        QVERIFY(form->isVisible());

        MessageService::clear();
        MessageService::queueAnswer(vb::Yes);
        click("cmdDelete");
        // The confirmation question comes first, so the success message is the last prompt.
        QCOMPARE(prompts().last(),
                 QStringLiteral("Instantaneous total gear count survey successfully deleted."));
        QCOMPARE(countsOf(kStoredKey), QList<int>({0, 0, 0}));
        QVERIFY(!form->isVisible());
        const auto audits = entriesOfType(EventLog::Warning);
        QCOMPARE(audits.size(), 1);
        QVERIFY(audits[0].text.contains(QStringLiteral("User: tester DELETED a gear count survey.")));
    }

    // A flight typed again under a stored key: No keeps every field, so that one minute more stores
    // a second flight; Yes shows the stored flight for editing.
    void duplicateOnAdd() {
        openWindow();
        typeFlight();
        // The first Add stores kTypedKey and empties the form, so typeFlight types the same key
        // again.
        click("cmdAdd");
        typeFlight();
        MessageService::clear();
        MessageService::queueAnswer(vb::No);
        click("cmdAdd");
        QCOMPARE(prompts(), QStringList({kDuplicateQuestion}));
        QCOMPARE(MessageService::lastShown().style, int(vb::YesNo | vb::Exclamation));
        // After No, the typed fields stay and the window remains in add mode.
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("GC-08-200"));
        QCOMPARE(grid()->TextMatrix(1, 2), QStringLiteral("12"));
        QVERIFY(!form->IsFindAndEdit());

        // One minute later forms a new key, which stores as a second flight.
        dateBox("txtInterviewDate")->setMaskedText(QStringLiteral("09-07-2008   14:01"));
        MessageService::clear();
        click("cmdAdd");
        QCOMPARE(prompts(), QStringList({"Instantaneous total gear count survey successfully added"}));
        QCOMPARE(countsOf(QStringLiteral("2|09-Jul-2008 14:01|3")), QList<int>({1, 4, 0}));

        typeFlight();
        // A different sheet ID reveals whether Yes loads the stored flight over what was typed.
        child<QLineEdit>("txtPaperSheetID")->setText(QStringLiteral("GC-other"));
        MessageService::queueAnswer(vb::Yes);
        click("cmdAdd");
        // Yes switches to editing the stored flight: its sheet ID replaces GC-other, Update is
        // enabled and Add disabled, and nothing new is written.
        QVERIFY(form->IsFindAndEdit());
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("GC-08-200"));
        QVERIFY(child<QPushButton>("cmdUpdate")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdAdd")->isEnabled());
        QCOMPARE(countsOf(kTypedKey), QList<int>({1, 4, 0}));

        // Update from there closes the window, as from the explorer.
        MessageService::clear();
        click("cmdUpdate");
        QCOMPARE(prompts(), QStringList({"Instantaneous total gear count survey successfully updated"}));
        QVERIFY(!form->isVisible());
    }

    // Update onto the key of another stored flight: the rollback leaves the shown flight stored; No
    // clears the screen.
    void duplicateOnUpdate() {
        openWindow(kStoredKey);
        // This time matches the key of another stored flight with unit 1 and observer 1.
        dateBox("txtInterviewDate")->setMaskedText(QStringLiteral("03-07-2008   15:00")); // GC-08-004's time
        // Both survey dates are cleared together, which validation accepts.
        dateBox("txtEpisodeStartDate")->setMaskedText(QString());
        dateBox("txtEpisodeEndDate")->setMaskedText(QString());
        MessageService::queueAnswer(vb::No);
        click("cmdUpdate");
        QCOMPARE(prompts(), QStringList({kDuplicateQuestion}));
        // After No, the shown flight still sits under its old key with all its rows, and the other
        // flight keeps its own sheet ID, so neither was overwritten.
        QCOMPARE(countsOf(kStoredKey), QList<int>({1, 4, 1}));
        QCOMPARE(rowsOf("tblGearCount_Flight", "PaperSheetID", QStringLiteral("1|03-Jul-2008 15:00|1")),
                 QList<QVariantList>({{"GC-08-004"}}));
        QVERIFY(form->isVisible());
        // The screen is reset to an empty add form: only the fixed grid row, no entry time and Add
        // enabled.
        QVERIFY(!form->IsFindAndEdit());
        QCOMPARE(grid()->Rows(), 1);
        QVERIFY(dateBox("txtInterviewDate")->isEmpty());
        QVERIFY(child<QPushButton>("cmdAdd")->isEnabled());
    }

    // Another process holds the file: a writer makes the first insert fail, a reader lets every row
    // be written and makes the commit fail. Retry runs the whole save again once the other user is
    // done and stores the flight once, complete; Cancel stores nothing and keeps what was typed.
    void lockedFile_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        for (const char* holder : {"write", "read"}) {
            QTest::addRow("%s lock, Add, Retry", holder) << holder << "cmdAdd" << int(vb::Retry);
            QTest::addRow("%s lock, Add, Cancel", holder) << holder << "cmdAdd" << int(vb::Cancel);
            QTest::addRow("%s lock, Update, Retry", holder) << holder << "cmdUpdate" << int(vb::Retry);
            QTest::addRow("%s lock, Update, Cancel", holder) << holder << "cmdUpdate" << int(vb::Cancel);
        }
    }
    void lockedFile() {
        QFETCH(QString, holder);
        QFETCH(QString, button);
        QFETCH(int, answer);
        // Update rows open the stored flight and change one count; Add rows type a new flight.
        const bool update = button == "cmdUpdate";
        openWindow(update ? kStoredKey : QString());
        if (update)
            grid()->setTextMatrix(1, 2, QStringLiteral("33"));
        else
            typeFlight();

        QProcess other;
        // A separate process takes a read or write lock on the sandbox file, so another connection
        // really holds the lock.
        QVERIFY(efforttest::startHolder(other, qPrintable(holder), path));
        // held records whether the holder still runs, so it is released exactly once whether or
        // not the presenter released it.
        bool held = true;
        efforttest::LockPresenter presenter;
        presenter.answer = answer;
        // Only on Retry does the presenter release the lock, from inside the lock box and before
        // the save runs again.
        if (answer == vb::Retry)
            presenter.release = [&] {
                efforttest::releaseHolder(other);
                held = false;
            };
        // With scripting off, message boxes go to the presenter, which counts lock boxes and
        // answers them.
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        click(qPrintable(button));
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        if (held) QVERIFY(efforttest::releaseHolder(other));

        // Exactly one lock box: the Retry answer saves on the second attempt, and Cancel ends the
        // save.
        QCOMPARE(presenter.lockBoxes, 1);
        const auto shown = MessageService::shown();
        const auto lockBox = std::find_if(shown.begin(), shown.end(), [](const MessageService::Shown& s) {
            return s.title == efforttest::kLockTitle;
        });
        QVERIFY(lockBox != shown.end());
        // The box names the command in doubled apostrophes.
        QVERIFY(lockBox->prompt.contains(update ? QStringLiteral("''UPDATE''") : QStringLiteral("''ADD''")));
        QCOMPARE(lockBox->style, int(vb::RetryCancel | vb::Information));
        // A retried save that met rows from its own first attempt would ask the duplicate
        // question; no such question was asked.
        QVERIFY(!prompts().contains(kDuplicateQuestion));
        // The lock is logged once, as an information entry.
        const auto information = entriesOfType(EventLog::Information);
        QCOMPARE(information.size(), 1);
        QVERIFY(information[0].text.contains(
            QStringLiteral("The table you are attempting to write to is temporarily locked")));

        const QString savedKey = update ? kStoredKey : kTypedKey;
        if (answer == vb::Retry) {
            QCOMPARE(MessageService::lastShown().prompt,
                     update ? QStringLiteral("Instantaneous total gear count survey successfully updated")
                            : QStringLiteral("Instantaneous total gear count survey successfully added"));
            // Retry stores the flight once and complete: 1, 4 and 0 for a new flight, and 1, 4 and
            // 1 with the count 33 for the updated one.
            QCOMPARE(countsOf(savedKey), update ? QList<int>({1, 4, 1}) : QList<int>({1, 4, 0}));
            if (update)
                QCOMPARE(rowsOf("tblGearCount", "GearCount", kStoredKey).value(0).value(0).toInt(), 33);
        } else {
            // Cancel leaves Update's stored count at 20 and stores nothing for Add, while the
            // typed count stays on screen.
            QCOMPARE(countsOf(savedKey), update ? QList<int>({1, 4, 1}) : QList<int>({0, 0, 0}));
            if (update)
                QCOMPARE(rowsOf("tblGearCount", "GearCount", kStoredKey).value(0).value(0).toInt(), 20);
            QVERIFY(form->isVisible());
            QCOMPARE(grid()->TextMatrix(1, 2), update ? QStringLiteral("33") : QStringLiteral("12"));
        }
    }

    // Anything else the database refuses is reported at the command's place; the window keeps what
    // was typed.
    void unexpectedErrors_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Add") << "cmdAdd";
        QTest::newRow("OK") << "cmdOK";
    }
    void unexpectedErrors() {
        QFETCH(QString, button);
        openWindow();
        typeFlight();
        // A rule of the database the window knows nothing of refuses the flight.
        g_oDatabase.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblGearCount_Flight "
                                           "BEGIN SELECT RAISE(ABORT, 'not today'); END"));
        // The trigger is created after the window has read its lists, so only the save runs into
        // it.
        MessageService::clear();

        click(qPrintable(button));
        const QStringList shown = prompts();
        QCOMPARE(shown.size(), 1);
        // The start of the message names the form, the command's button and Click; startsWith is
        // used because the database's details follow.
        QVERIFY(shown[0].startsWith(QStringLiteral("Unexpected error during: \r\n frmGearCounts2002::") +
                                    button + QStringLiteral("::Click  Please try again.")));
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0}));
        QVERIFY(form->isVisible());
        // The refusal is logged as exactly one error entry.
        QCOMPARE(entriesOfType(EventLog::Error).size(), 1);
    }

    // An item chosen on the form was deleted by another user before the save: one message says so,
    // the lists are read again, what was typed stays and what is gone is red (OK stays open too);
    // once chosen again the flight saves.
    void anItemDeletedByAnotherUser_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("gone"); // the other program's statement
        QTest::newRow("Add, conditions") << "cmdAdd"
                                         << "DELETE FROM tblObservationConditionsDescriptions WHERE "
                                            "ObservationConditionsID = 4";
        QTest::newRow("OK, gear type") << "cmdOK"
                                       << "DELETE FROM tblGearTypeDescriptions WHERE GearTypeID = 2";
        QTest::newRow("Add, other observer") << "cmdAdd"
                                             << "DELETE FROM tblObserverNames WHERE ObserverID = 2";
    }
    void anItemDeletedByAnotherUser() {
        QFETCH(QString, button);
        QFETCH(QString, gone);
        openWindow();
        typeFlight();
        // Conditions item 4 and crew member 2 are chosen here because two of the rows delete them.
        selectID("cboObservationConditions", 4);
        pickObservers({"Marcus Tell", "Ada Fenwick"});
        {
            // The deletion runs on a separate connection that holds a write lock and commits;
            // leaving the block drops that connection before the click.
            testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Write, gone);
            QVERIFY(other.commit());
        }
        MessageService::clear();

        click(qPrintable(button));
        // A single message reports the missing item, with no second error box after it.
        QCOMPARE(prompts().size(), 1);
        QVERIFY(prompts().first().startsWith(
            "An item chosen on this form no longer exists: another user may have "
            "deleted it. The flight was not saved."));
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0}));
        QVERIFY(form->isVisible());
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("GC-08-200"));
        QCOMPARE(grid()->TextMatrix(1, 2), QStringLiteral("12"));
        // Even after the lists are read again, the unit and primary observer selections survive.
        QCOMPARE(list("cboManagementLocation")->currentData().toInt(), 2);
        QCOMPARE(list("cboPrimaryObserver")->currentData().toInt(), 3);
        if (gone.contains("Conditions")) {
            // The deleted condition loses its selection and is painted red, with a tooltip naming
            // the item; choosing item 1 lets the save go through.
            QCOMPARE(list("cboObservationConditions")->currentIndex(), -1);
            QVERIFY(FieldMarks::isPaintedInvalid(list("cboObservationConditions")));
            QVERIFY(list("cboObservationConditions")->toolTip().startsWith("'Strong wind' no longer exists"));
            selectID("cboObservationConditions", 1);
        } else if (gone.contains("GearType")) {
            // For the deleted gear type, the name cell of its grid row is painted red.
            QCOMPARE(grid()->CellBackColor(2, 0), FieldMarks::invalidColor());
            // Unticking row 2 and removing it, as its box's handler would, leaves only gear 1 in
            // the flight.
            grid()->setChecked(2, 1, false);
            form->RemovegearsFromGrid(2); // as unticking its box does
        } else {
            // Observer 2 is gone; observer 1 remains, followed by the 0.
            QCOMPARE(form->otherObserverIDs(), QVector<qint32>({1, 0}));
            QCOMPARE(child<QLabel>("lblOtherObserverNames")->text(), QStringLiteral("Ada Fenwick"));
            QVERIFY(FieldMarks::isPaintedInvalid(child<QLabel>("lblOtherObserverNames")));
        }
        MessageService::clear();
        click(qPrintable(button));
        QCOMPARE(prompts(), QStringList({"Instantaneous total gear count survey successfully added"}));
        // Only the flight row is checked, since the gears and crew stored differ from row to row.
        QCOMPARE(countsOf(kTypedKey).value(0), 1);
    }

    // Another user holds the whole file while the window reads its lists: Retry reads them once the
    // other user is done; Cancel closes the window, which never offers a save with lists half read.
    void listsLockedAtLoad_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Retry") << int(vb::Retry);
        QTest::newRow("Cancel") << int(vb::Cancel);
    }
    void listsLockedAtLoad() {
        QFETCH(int, answer);
        // The lock is held in an optional so the presenter's release callback can drop it while
        // the window is still being built; otherwise it is dropped when the function returns.
        std::optional<testsupport::OtherProcessLock> other;
        // The exclusive lock is taken before the window exists, so the window's first read of its
        // lists runs into it.
        other.emplace(path, testsupport::OtherProcessLock::Kind::Exclusive);
        efforttest::LockPresenter presenter;
        presenter.answer = answer;
        presenter.release = [&] { other.reset(); };
        MessageService::clear();
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        // The window is built and shown while the presenter answers message boxes, since its lists
        // are read during that time.
        form = std::make_unique<frmGearCounts2002>();
        form->show();
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        QCOMPARE(presenter.lockBoxes, 1);
        // The first message shown is the lock box for the lists.
        QVERIFY(MessageService::shown().first().prompt.startsWith(
            "The lists of this window cannot be read: the survey database is temporarily locked by another "
            "user:"));
        if (answer == vb::Retry) {
            QVERIFY(form->isVisible());
            // After Retry, both lists hold their four items and a normal Add succeeds.
            QCOMPARE(list("cboManagementLocation")->count(), 4);
            QCOMPARE(list("cboGearType")->count(), 4);
            typeFlight();
            MessageService::clear();
            click("cmdAdd");
            QCOMPARE(prompts(), QStringList({"Instantaneous total gear count survey successfully added"}));
            return;
        }
        // After Cancel, the abandon text is shown last and every save command is disabled;
        // QTRY_VERIFY runs the event loop until the window has closed.
        QCOMPARE(MessageService::lastShown().prompt, ListLoader::abandonText());
        for (const char* button : {"cmdAdd", "cmdOK", "cmdUpdate", "cmdDelete"})
            QVERIFY(!child<QPushButton>(button)->isEnabled());
        QTRY_VERIFY(!form->isVisible());
    }
};

int main(int argc, char** argv) {
    // With --hold and two more arguments, the executable only runs efforttest::holdFile on them
    // and exits with its result, starting neither QApplication nor the tests.
    if (argc == 4 && std::string(argv[1]) == "--hold") return efforttest::holdFile(argv[2], argv[3]);
    // runChildMode returns a negative value when the arguments name none of its modes; otherwise
    // its result is the exit code.
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    // QApplication is created only when the tests run, after both child modes have been ruled out.
    QApplication app(argc, argv);
    TestGearCountsCommands t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_gearcounts_commands.moc"
