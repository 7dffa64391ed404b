// The 24-hour effort survey window's commands on the demo database: validation, Add, OK, Update
// and Delete with their messages and audit entries, the duplicate question, the week rule as
// stored, locks held by a real second process, and what the database refuses otherwise.

#include "AppGlobals.h"
#include "CError.h"
#include "EffortStart.h"
#include "EffortTestKit.h"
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
#include "frmEffortProfile2002.h"
#include "system/EventLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

using efforttest::entriesOfType;
using efforttest::keyParams;
using efforttest::prompts;

// A stored survey of the demo database (Mouth Boat Launch, 2 July 2008 06:00, Rosa Inglund leads,
// Tom Birch in the crew, set and drift nets with both activities) and the survey the tests type
// (Canyon Road Pullout, Wednesday 23 July 2008 06:00, week 30, led by Tom Birch).
const QString kStoredKey = QStringLiteral("1|02-Jul-2008 06:00|3");
// Each key is the site ID, the start as "dd-MMM-yyyy HH:mm" and the lead observer's ID, separated
// by "|". rowsOf binds them in that order to AccessSiteID, SurveyStartDate and PrimaryObserverID.
// This key matches what typeSurvey chooses: site 3, lead 4 and the start 23-07-2008 06:00.
const QString kTypedKey = QStringLiteral("3|23-Jul-2008 06:00|4");

// Only the key is bound as parameters; table and columns are pasted into the SQL text as given.
// Ordering by rowid returns rows in the order they were inserted, so first() is the first row the
// save wrote.
QList<QVariantList> rowsOf(const QString& table, const QString& columns, const QString& key) {
    dao::Recordset rs =
        g_oDatabase.OpenRecordset(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table +
                                      QStringLiteral(" WHERE AccessSiteID=? AND SurveyStartDate=? AND "
                                                     "PrimaryObserverID=? ORDER BY rowid"),
                                  keyParams(key));
    QList<QVariantList> out;
    for (const auto& row : rs.rows())
        out << QVariantList(row.begin(), row.end());
    return out;
}

// Selects the constant 1 from the day, count and other-observer tables, in that order, so only row
// counts matter. For example {1, 48, 0} means one day row, 48 count rows and no other observers.
QList<int> countsOf(const QString& key) {
    QList<int> out;
    for (const char* table : {"tblEffortProfiles_Day", "tblEffortProfiles", "tblObservers_EffortProfiles"})
        out << int(rowsOf(QLatin1String(table), QStringLiteral("1"), key).size());
    return out;
}

} // namespace

// Each test gets a fresh demo database in its own sandbox, opens the window and drives it by the
// object names of its controls, as a user would.
class TestEffortCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<frmEffortProfile2002> form;
    QString path;

    // qFatal stops the whole test program when a control is not found, so a renamed control shows
    // up at once instead of as a null pointer later.
    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    DataGrid* grid() { return child<DataGrid>("vsDef"); }
    QComboBox* list(const char* name) { return child<QComboBox>(name); }
    // Chooses the entry whose item data is the given ID, rather than its row, so the tests do not
    // depend on the order of the list.
    void selectID(const char* name, qint32 id) {
        list(name)->setCurrentIndex(MInterface::FindItemDataIndex(id, list(name)));
    }
    void click(const char* button) { child<QPushButton>(button)->click(); }
    // The two properties are set before show() so the window loads the stored survey of that key.
    // QObject::setProperty returns true only for declared properties, so the checks fail if either
    // name is not one. The message record is cleared after showing, so messages from loading are
    // not counted.
    void openWindow(const QString& recordKey = QString()) {
        form = std::make_unique<frmEffortProfile2002>();
        if (!recordKey.isEmpty()) {
            QVERIFY(form->setProperty("IsFindAndEdit", true));
            QVERIFY(form->setProperty("RecordKey", recordKey));
        }
        form->show();
        form->activateWindow(); // focus moves only in the active window
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        MessageService::clear();
    }
    // The survey of kTypedKey: set and drift nets; the set nets' active count of each hour is the
    // hour plus 1, everything else 0. The start is typed and left as a user does.
    void typeSurvey(bool activeOnly = true, const QString& start = QStringLiteral("230720080600")) {
        // Site 3 and lead 4 make kTypedKey. The start is typed as digits DDMMYYYYHHMM after
        // home(false) puts the cursor at the first position. Moving focus to the sheet box then
        // leaves the start box, which applies the start.
        selectID("cboAccessPointLocation", 3);
        selectID("cboPrimaryObserver", 4);
        child<QLineEdit>("txtPaperSheetID")->setText(QStringLiteral("EP-08-100"));
        // Gear 1 and then gear 2 are each added as columns through the first add button.
        for (qint32 gear : {1, 2}) {
            selectID("cboGearType", gear);
            child<QToolButton>("cmdAddGearToGrid_0")->click();
        }
        child<QCheckBox>("chkActiveOnly")->setChecked(activeOnly);
        auto* box = child<MaskedDateEdit>("txtSurveyStartDate");
        box->setFocus();
        box->home(false);
        QTest::keyClicks(box, start);
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        // Rows 0 to 2 are fixed rows and each later row is one hour, with the hour in column 0.
        // Column 1 gets the hour plus 1: the 06 row gets 7, and row 26, hour 05 after midnight,
        // gets 6.
        for (int r = 3; r < grid()->Rows(); ++r)
            grid()->setTextMatrix(r, 1, QString::number(grid()->TextMatrix(r, 0).toInt() + 1));
        // Clears the record here so each test's checks see only the messages of its own command.
        MessageService::clear();
    }

private slots:
    // The user name set here is the one the audit entries are checked for ("User: tester ...").
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        g_oApp.setUserName(QStringLiteral("tester"));
        path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        g_oWorkspace.setLockTimeout(100);
    }
    // The form is destroyed before the transaction level is checked, so a command that leaves a
    // transaction open fails the test. The database is closed before the sandbox that holds its
    // file is removed.
    void cleanup() {
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        ModalDriver<frmEditObservers>::reset();
        form.reset();
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        g_oDatabase.Close();
        box.reset();
    }

    // Two gears, with and without "Record active only": every hour from the start hour once per gear
    // and activity, the week and mode in every row; shown again the survey reads back the same.
    void addWritesTheWholeSurvey_data() {
        QTest::addColumn<bool>("activeOnly");
        QTest::newRow("both activities") << false;
        QTest::newRow("active only") << true;
    }
    void addWritesTheWholeSurvey() {
        QFETCH(bool, activeOnly);
        openWindow();
        typeSurvey(activeOnly);
        // Lead 3 is chosen first and Tom Birch (4) only after the other observers are picked. The
        // save then has to drop Tom from the crew, leaving only Ada Fenwick (ID 1).
        selectID("cboPrimaryObserver", 3);
        // The callback drives the observers dialog when cmdEditOtherObservers opens it. Each name
        // is picked in the first list and moved over with cmdSelect, then the dialog is closed
        // with OK.
        ModalDriver<frmEditObservers>::set([](QDialog& f) {
            auto* all = f.findChildren<QListWidget*>().value(0);
            for (const char* name : {"Ada Fenwick", "Tom Birch"}) {
                all->setCurrentItem(all->findItems(QLatin1String(name), Qt::MatchExactly).value(0));
                f.findChild<QPushButton*>(QStringLiteral("cmdSelect"))->click();
            }
            f.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        click("cmdEditOtherObservers"); // Tom leads again below: he is stored once, as lead
        selectID("cboPrimaryObserver", 4);
        selectID("cboObservationConditions", 3);
        child<QPlainTextEdit>("rchEffortNotes")->setPlainText(QStringLiteral("Rain from 14:00"));
        MessageService::clear();

        click("cmdAdd");
        QCOMPARE(prompts(), QStringList({"24-hour effort survey successfully added"}));
        QCOMPARE(rowsOf("tblEffortProfiles_Day",
                        "PaperSheetID, ObservationConditionsID, MarkedForPossibleErrors, Notes", kTypedKey),
                 QList<QVariantList>({{"EP-08-100", 3, 0, "Rain from 14:00"}}));
        const QList<QVariantList> counts = rowsOf(
            "tblEffortProfiles",
            "GearTypeID, GearActivityID, TimeBlockID, ObserverGearCount, Week, ObservationModeID", kTypedKey);
        // Twenty-four hours times two gears gives 48 rows with one activity, or 96 with both.
        QCOMPARE(counts.size(), activeOnly ? 48 : 96);
        // The first row written is gear 1, activity 1, hour 6 (the 06:00 start), count 7 (6 plus
        // 1), week 30 and observation mode 6.
        QCOMPARE(counts.first(), QVariantList({1, 1, 6, 7, 30, 6}));
        QSet<QString> seen;
        for (const QVariantList& row : counts) {
            QVERIFY(!activeOnly || row[1].toInt() == 1);
            QCOMPARE(row[4].toInt(), 30);
            seen.insert(
                QStringLiteral("%1/%2/%3").arg(row[0].toInt()).arg(row[1].toInt()).arg(row[2].toInt()));
            // Only gear 1's activity 1 column was typed with hour-plus-1 counts; the other counts
            // are not checked.
            if (row[0].toInt() == 1 && row[1].toInt() == 1) QCOMPARE(row[3].toInt(), row[2].toInt() + 1);
        }
        // Because every row adds its own gear/activity/hour string, a repeated row would leave the
        // set smaller than the row count.
        QCOMPARE(seen.size(), counts.size()); // each gear, activity and hour once
        QCOMPARE(rowsOf("tblObservers_EffortProfiles", "ObserverID", kTypedKey), QList<QVariantList>({{1}}));
        QVERIFY(entriesOfType(EventLog::Warning).isEmpty());

        // The screen is cleared; the mode stays and "Record active only" is ticked again.
        QVERIFY(form->isVisible());
        // After Add the grid is back to its single hour column and three fixed rows.
        QCOMPARE(grid()->Cols(), 1);
        QCOMPARE(grid()->Rows(), 3);
        QVERIFY(child<QCheckBox>("chkActiveOnly")->isChecked());
        QCOMPARE(list("cboObservationMode")->currentData().toInt(), 6);
        QCOMPARE(list("cboAccessPointLocation")->currentIndex(), -1);
        QVERIFY(child<MaskedDateEdit>("txtSurveyStartDate")->isEmpty());

        // The window is opened again on the stored key to check that the survey reads back as
        // typed.
        form.reset();
        openWindow(kTypedKey);
        QCOMPARE(child<QCheckBox>("chkActiveOnly")->isChecked(), activeOnly);
        QCOMPARE(grid()->TextMatrix(3, 1), QStringLiteral("7"));
        // Row 26 is the 24th hour row, hour 05 the next morning, stored as 5 plus 1.
        QCOMPARE(grid()->TextMatrix(26, 1), QStringLiteral("6"));
        QCOMPARE(child<QLabel>("lblOtherObserverNames")->text(), QStringLiteral("Ada Fenwick"));
        QCOMPARE(child<QPlainTextEdit>("rchEffortNotes")->toPlainText(), QStringLiteral("Rain from 14:00"));
    }

    // A Sunday-afternoon survey is stored in the following week, also a Sunday 31 December (week 1 of
    // the next year, its start still in December); shown again, the label shows the stored week.
    void sundayAfternoonSurveysGoToTheNextWeek_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("week");
        // The rows show how the start is rounded: 13:10 and 12:30 go down to the hour, while 23:45
        // and 06:40 go up. 31 December 2006 is in week 53 up to 12:00 and in week 1 from 13:00.
        QTest::newRow("Sunday 20 July 2008 13:10") << "200720081310"
                                                   << "3|20-Jul-2008 13:00|4" << 30;
        QTest::newRow("Sunday 31 December 2006 13:00") << "311220061300"
                                                       << "3|31-Dec-2006 13:00|4" << 1;
        QTest::newRow("Sunday 31 December 2006 12:30") << "311220061230"
                                                       << "3|31-Dec-2006 12:00|4" << 53;
        // 23:45 on Saturday rounds up to Sunday 00:00, which is a morning start and keeps week 53.
        QTest::newRow("Saturday 30 December 2006 23:45") << "301220062345"
                                                         << "3|31-Dec-2006 00:00|4" << 53;
    }
    void sundayAfternoonSurveysGoToTheNextWeek() {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(int, week);
        openWindow();
        typeSurvey(true, typed);
        click("cmdAdd");
        QCOMPARE(prompts(), QStringList({"24-hour effort survey successfully added"}));
        // DISTINCT returns a single row when every count row of the survey holds the same week.
        const QList<QVariantList> weeks = rowsOf("tblEffortProfiles", "DISTINCT Week", key);
        QCOMPARE(weeks, QList<QVariantList>({{week}}));
        form.reset();
        openWindow(key);
        QCOMPARE(child<QLabel>("lblStatisticalWeek")->text(), QString::number(week));
    }

    // A count still in its cell editor when a command comes by its access key (the button takes no
    // focus) or by a tool button is stored as typed, as it is after a click on the button.
    void aCountBeingTypedIsSavedByTheAccessKey_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Alt+A") << int(Qt::Key_A);
        QTest::newRow("Alt+O") << int(Qt::Key_O);
    }
    void aCountBeingTypedIsSavedByTheAccessKey() {
        QFETCH(int, key);
        openWindow();
        typeSurvey();
        // visualRect takes model rows, which leave out the fixed rows that TextMatrix counts.
        // Subtracting FixedRows gives grid row 3, the first hour row. The click opens the cell
        // editor.
        const QRect cell = grid()->visualRect(grid()->model()->index(3 - grid()->FixedRows(), 1));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(grid()->isEditing());
        // Ctrl+A selects the 7 already typed, so "12" replaces it rather than being added to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
        // QTRY_COMPARE polls until the message shows, so a command that runs after the key event
        // returns is still checked.
        QTRY_COMPARE(prompts(), QStringList({"24-hour effort survey successfully added"}));
        const QList<QVariantList> first =
            rowsOf("tblEffortProfiles", "TimeBlockID, ObserverGearCount", kTypedKey).mid(0, 1);
        QCOMPARE(first, QList<QVariantList>({{6, 12}}));
    }

    void refusedSaves_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("button");
        // "numbers" stands for WholeNumber's summary text. The red column names the one control
        // expected to be marked invalid, or none when empty.
        QTest::addColumn<QString>("message"); // "" the default text
        QTest::addColumn<QString>("red");
        // No gear and no date together show that the no-gear message wins and that the date is not
        // marked.
        QTest::newRow("no gear, Add") << "nogears;nodate"
                                      << "cmdAdd"
                                      << "There are no records to add!"
                                      << "";
        QTest::newRow("no gear, Update") << "nogears"
                                         << "cmdUpdate"
                                         << "There are no records to add!"
                                         << "";
        QTest::newRow("no gear, OK") << "nogears"
                                     << "cmdOK"
                                     << "Discard what you have entered on this form?"
                                     << "";
        QTest::newRow("no date") << "nodate"
                                 << "cmdAdd"
                                 << ""
                                 << "txtSurveyStartDate";
        QTest::newRow("no site") << "nosite"
                                 << "cmdOK"
                                 << ""
                                 << "cboAccessPointLocation";
        QTest::newRow("no lead") << "nolead"
                                 << "cmdAdd"
                                 << ""
                                 << "cboPrimaryObserver";
        // 32768 is one more than the 32,767 the cell's tooltip gives as the largest value.
        QTest::newRow("count of 32768") << "count"
                                        << "cmdAdd"
                                        << "numbers"
                                        << "vsDef";
    }
    void refusedSaves() {
        QFETCH(QString, change);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(QString, red);
        openWindow();
        typeSurvey();
        // The "nogears" change clicks this button to leave the grid without gear columns, as the
        // no-records messages expected for those rows show.
        if (change.contains("nogears")) child<QToolButton>("cmdAddGearToGrid_2")->click();
        if (change.contains("nodate")) child<MaskedDateEdit>("txtSurveyStartDate")->setMaskedText(QString());
        if (change.contains("nosite")) list("cboAccessPointLocation")->setCurrentIndex(-1);
        if (change.contains("nolead")) list("cboPrimaryObserver")->setCurrentIndex(-1);
        if (change.contains("count")) grid()->setTextMatrix(5, 3, QStringLiteral("32768"));
        MessageService::clear();
        if (button == "cmdUpdate")
            form->cmdUpdate_Click(); // its button waits for a stored survey
        else
            click(qPrintable(button));
        // The expected message is WholeNumber's summary for "numbers", CError's default validation
        // text for an empty message, and otherwise the message as given.
        const QString expected = message == "numbers" ? WholeNumber::summaryText()
                                 : message.isEmpty()  ? CError::defaultValidationText()
                                                      : message;
        QCOMPARE(prompts(), QStringList({expected}));
        QVERIFY(form->isVisible());
        // A screen without gear columns shows no red mark, whatever else is wrong.
        QCOMPARE(FieldMarks::isPaintedInvalid(child<MaskedDateEdit>("txtSurveyStartDate")),
                 red == "txtSurveyStartDate");
        if (red == "vsDef") {
            QCOMPARE(grid()->CellBackColor(5, 3), FieldMarks::invalidColor());
            QCOMPARE(
                grid()->CellToolTip(5, 3),
                QStringLiteral("This number is too large: the largest number this field holds is 32,767."));
        } else if (!red.isEmpty()) {
            auto* control = child<QWidget>(qPrintable(red));
            QVERIFY(FieldMarks::isPaintedInvalid(control));
        }
        // A refused save writes nothing to any of the three tables.
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0}));
    }

    // A start typed and saved at once by the command's shortcut (never left) is rounded and given its
    // hour rows before it is saved.
    void aStartNeverLeftIsAppliedBeforeTheSave() {
        openWindow();
        typeSurvey();
        // The gears of typeSurvey are cleared and gear 1 alone is added again, so one gear with
        // active rows only gives 24 count rows.
        child<QToolButton>("cmdAddGearToGrid_2")->click();
        selectID("cboGearType", 1);
        child<QToolButton>("cmdAddGearToGrid_0")->click();
        // setMaskedText puts the start in without the box ever losing focus. The save has to round
        // 06:40 to 07:00 itself, which makes the key 07:00 and the first hour 7.
        child<MaskedDateEdit>("txtSurveyStartDate")->setMaskedText(QStringLiteral("24-07-2008   06:40"));
        click("cmdAdd");
        QCOMPARE(prompts(), QStringList({"24-hour effort survey successfully added"}));
        const QString key = QStringLiteral("3|24-Jul-2008 07:00|4");
        QCOMPARE(countsOf(key), QList<int>({1, 24, 0}));
        QCOMPARE(rowsOf("tblEffortProfiles", "TimeBlockID", key).first(), QVariantList({7}));
    }

    void okAndUpdateReplaceTheShownSurvey_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("OK") << "cmdOK";
        QTest::newRow("Update") << "cmdUpdate";
    }
    void okAndUpdateReplaceTheShownSurvey() {
        QFETCH(QString, button);
        openWindow(kStoredKey);
        // The stored survey has both activities (96 rows). Ticking "Record active only" should
        // leave 48 rows after the save, with the new first count 42.
        grid()->setTextMatrix(3, 1, QStringLiteral("42"));
        child<QCheckBox>("chkActiveOnly")->setChecked(true);
        click(qPrintable(button));
        QCOMPARE(prompts(), QStringList({"24-hour effort survey successfully updated"}));
        QVERIFY(!form->isVisible());
        QCOMPARE(countsOf(kStoredKey), QList<int>({1, 48, 1}));
        QCOMPARE(rowsOf("tblEffortProfiles", "ObserverGearCount", kStoredKey).first(), QVariantList({42}));
        const auto audits = entriesOfType(EventLog::Warning);
        // Only Update writes a Warning audit entry; OK writes none.
        if (button == "cmdUpdate") {
            QCOMPARE(audits.size(), 1);
            QVERIFY(audits[0].text.contains(
                QStringLiteral("User: tester UPDATED a 24 hour effort profile record.")));
        } else {
            QVERIFY(audits.isEmpty());
        }
    }

    void deleteAsksFirst() {
        openWindow(kStoredKey);
        // No leaves every row of the stored survey in place.
        MessageService::queueAnswer(vb::No);
        click("cmdDelete");
        QCOMPARE(countsOf(kStoredKey), QList<int>({1, 96, 1}));
        MessageService::clear();
        // Yes removes the survey from all three tables, closes the window and writes one Warning
        // audit entry.
        MessageService::queueAnswer(vb::Yes);
        click("cmdDelete");
        QCOMPARE(prompts().last(), QStringLiteral("24-hour effort survey record successfully deleted"));
        QCOMPARE(countsOf(kStoredKey), QList<int>({0, 0, 0}));
        QVERIFY(!form->isVisible());
        const auto audits = entriesOfType(EventLog::Warning);
        QCOMPARE(audits.size(), 1);
        QVERIFY(
            audits[0].text.contains(QStringLiteral("User: tester DELETED a 24-hour effort survey record.")));
    }

    // A survey typed again under a stored key: No clears the screen, Yes shows the stored survey.
    void duplicateKey() {
        openWindow();
        typeSurvey();
        // The first Add stores the survey. Typing it again and pressing Add meets the stored key
        // and asks the question.
        click("cmdAdd");
        typeSurvey();
        MessageService::queueAnswer(vb::No);
        click("cmdAdd");
        QCOMPARE(prompts(), QStringList({"The record already exists. Would you like to edit it?"}));
        QCOMPARE(MessageService::lastShown().style, int(vb::YesNo | vb::Exclamation));
        // After No the screen is cleared and stays in add mode, and the stored survey is
        // unchanged.
        QCOMPARE(grid()->Cols(), 1);
        QVERIFY(!form->IsFindAndEdit());
        QCOMPARE(countsOf(kTypedKey), QList<int>({1, 48, 0}));

        typeSurvey();
        MessageService::queueAnswer(vb::Yes);
        // After Yes the stored survey is shown for editing, with Update enabled and its gear
        // columns back in the grid.
        click("cmdAdd");
        QVERIFY(form->IsFindAndEdit());
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("EP-08-100"));
        QVERIFY(child<QPushButton>("cmdUpdate")->isEnabled());
        QCOMPARE(grid()->Cols(), 5);
    }

    // Another process holds the file: Retry runs the whole save again (the delete of an Update
    // included) and stores the survey once; Cancel stores nothing and keeps the screen.
    void lockedFile_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        // The holder that writes makes the first write fail; the holder that reads lets every row
        // be written and makes the commit fail. Update is tried only with Retry.
        for (const char* holder : {"write", "read"}) {
            QTest::addRow("%s lock, Add, Retry", holder) << holder << "cmdAdd" << int(vb::Retry);
            QTest::addRow("%s lock, Add, Cancel", holder) << holder << "cmdAdd" << int(vb::Cancel);
            QTest::addRow("%s lock, Update, Retry", holder) << holder << "cmdUpdate" << int(vb::Retry);
        }
        QTest::addRow("read lock, OK, Cancel") << "read"
                                               << "cmdOK" << int(vb::Cancel);
    }
    void lockedFile() {
        QFETCH(QString, holder);
        QFETCH(QString, button);
        QFETCH(int, answer);
        const bool update = button == "cmdUpdate";
        // Update works on the stored survey with a changed count; Add and OK work on the typed
        // survey.
        openWindow(update ? kStoredKey : QString());
        if (update)
            grid()->setTextMatrix(3, 1, QStringLiteral("42"));
        else
            typeSurvey();
        QProcess other;
        // The other process is this program started again with --hold (see main). It keeps its
        // hold until it reads "go".
        QVERIFY(efforttest::startHolder(other, qPrintable(holder), path));
        bool held = true;
        efforttest::LockPresenter presenter;
        presenter.answer = answer;
        if (answer == vb::Retry)
            presenter.release = [&] {
                efforttest::releaseHolder(other);
                held = false;
            };
        // The presenter answers the boxes only for the click; scripted boxes are restored before
        // any check runs.
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        click(qPrintable(button));
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        if (held) QVERIFY(efforttest::releaseHolder(other));

        QCOMPARE(presenter.lockBoxes, 1);
        // Exactly one Information entry is expected in the log after the lock.
        QCOMPARE(entriesOfType(EventLog::Information).size(), 1);
        const QString key = update ? kStoredKey : kTypedKey;
        if (answer == vb::Retry) {
            // Retry runs the whole save again. An Update still ends with one day row, 96 count
            // rows and one observer, not twice as many, and its first count is the new 42.
            QCOMPARE(countsOf(key), update ? QList<int>({1, 96, 1}) : QList<int>({1, 48, 0}));
            if (update)
                QCOMPARE(rowsOf("tblEffortProfiles", "ObserverGearCount", key).first(), QVariantList({42}));
        } else {
            // Cancel stores nothing. In the Cancel rows the button is Add or OK, so the key
            // checked is the typed one.
            QCOMPARE(countsOf(key), QList<int>({0, 0, 0}));
            QVERIFY(form->isVisible()); // OK too keeps what was typed, to be pressed again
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
        typeSurvey();
        // The trigger makes every insert into the count table fail with an error that is neither
        // validation, duplicate nor lock.
        g_oDatabase.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblEffortProfiles "
                                           "BEGIN SELECT RAISE(ABORT, 'not today'); END"));
        MessageService::clear();
        click(qPrintable(button));
        QCOMPARE(prompts().size(), 1);
        // The message names the form and the button, for example
        // "frmEffortProfile2002::cmdAdd::Click".
        QVERIFY(
            prompts()[0].startsWith(QStringLiteral("Unexpected error during: \r\n frmEffortProfile2002::") +
                                    button + QStringLiteral("::Click  Please try again.")));
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0}));
        QVERIFY(form->isVisible());
    }

    // An item chosen on the form was deleted by another user before the save: one message, the
    // lists read again, what was typed kept, what is gone red (OK stays open too); chosen again,
    // the survey saves.
    void anItemDeletedByAnotherUser_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("gone");
        QTest::newRow("OK, conditions") << "cmdOK"
                                        << "DELETE FROM tblObservationConditionsDescriptions WHERE "
                                           "ObservationConditionsID = 4";
        QTest::newRow("Add, gear type") << "cmdAdd"
                                        << "DELETE FROM tblGearTypeDescriptions WHERE GearTypeID = 2";
        QTest::newRow("Add, other observer") << "cmdAdd"
                                             << "DELETE FROM tblObserverNames WHERE ObserverID = 2";
    }
    void anItemDeletedByAnotherUser() {
        QFETCH(QString, button);
        QFETCH(QString, gone);
        openWindow();
        typeSurvey();
        // Conditions 4, Marcus Tell (ID 2) and Ada Fenwick (ID 1) are each the item one of the
        // rows deletes.
        selectID("cboObservationConditions", 4);
        ModalDriver<frmEditObservers>::set([](QDialog& f) {
            auto* all = f.findChildren<QListWidget*>().value(0);
            for (const char* name : {"Marcus Tell", "Ada Fenwick"}) {
                all->setCurrentItem(all->findItems(QLatin1String(name), Qt::MatchExactly).value(0));
                f.findChild<QPushButton*>(QStringLiteral("cmdSelect"))->click();
            }
            f.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        click("cmdEditOtherObservers");
        {
            // The delete is run and committed by a write hold in another process. The hold ends at
            // the closing brace, before the command is clicked.
            testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Write, gone);
            QVERIFY(other.commit());
        }
        MessageService::clear();
        click(qPrintable(button));
        QCOMPARE(prompts().size(), 1);
        QVERIFY(prompts().first().startsWith(
            "An item chosen on this form no longer exists: another user may have "
            "deleted it. The survey was not saved."));
        QCOMPARE(countsOf(kTypedKey), QList<int>({0, 0, 0}));
        QVERIFY(form->isVisible());
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("EP-08-100"));
        QCOMPARE(grid()->TextMatrix(3, 1), QStringLiteral("7"));
        QCOMPARE(list("cboAccessPointLocation")->currentData().toInt(), 3);
        // The text of the delete decides the case: "Conditions" for the conditions list and
        // "GearType" for the gear type; anything else is the observer.
        if (gone.contains("Conditions")) {
            QVERIFY(FieldMarks::isPaintedInvalid(list("cboObservationConditions")));
            selectID("cboObservationConditions", 1);
        } else if (gone.contains("GearType")) {
            // Row 2 of the deleted gear's column is marked, not its hour cells. Unticking it and
            // removing its columns leaves gear 1 alone.
            QCOMPARE(grid()->CellBackColor(2, 3), FieldMarks::invalidColor());
            grid()->setChecked(2, 3, false);
            form->RemoveGearsFromGrid(3); // as unticking its box does
        } else {
            // The deleted observer's place becomes 0 and Ada Fenwick (1) is kept; the second save
            // then goes through without re-choosing.
            QCOMPARE(form->otherObserverIDs(), QVector<qint32>({1, 0}));
            QVERIFY(FieldMarks::isPaintedInvalid(child<QLabel>("lblOtherObserverNames")));
        }
        MessageService::clear();
        click(qPrintable(button));
        QCOMPARE(prompts(), QStringList({"24-hour effort survey successfully added"}));
        QCOMPARE(countsOf(kTypedKey).value(0), 1);
    }

    // Another user holds the whole file while the window reads its lists: Retry reads them once the
    // other user is done; Cancel closes the window without offering a save.
    void listsLockedAtLoad_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Retry") << int(vb::Retry);
        QTest::newRow("Cancel") << int(vb::Cancel);
    }
    void listsLockedAtLoad() {
        QFETCH(int, answer);
        std::optional<testsupport::OtherProcessLock> other;
        // The exclusive hold is in place before the window is made, so the window's list loading
        // in show() meets it.
        other.emplace(path, testsupport::OtherProcessLock::Kind::Exclusive);
        efforttest::LockPresenter presenter;
        presenter.answer = answer;
        // Destroying the lock object from inside the lock box lets the other process go before the
        // answer is returned.
        presenter.release = [&] { other.reset(); };
        MessageService::clear();
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        form = std::make_unique<frmEffortProfile2002>();
        form->show();
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        QCOMPARE(presenter.lockBoxes, 1);
        if (answer == vb::Retry) {
            QVERIFY(form->isVisible());
            // After Retry the lists are full: five sites and 24 hour choices in the grid's first
            // column.
            QCOMPARE(list("cboAccessPointLocation")->count(), 5);
            QCOMPARE(grid()->ColComboList(0).size(), 24);
            return;
        }
        // After Cancel the window shows the abandon text, disables Add and closes. QTRY_VERIFY
        // waits for the close, which comes after show() returns.
        QCOMPARE(MessageService::lastShown().prompt, ListLoader::abandonText());
        QVERIFY(!child<QPushButton>("cmdAdd")->isEnabled());
        QTRY_VERIFY(!form->isVisible());
    }
};

int main(int argc, char** argv) {
    // With exactly three arguments after the program name and --hold first, the program acts only
    // as the file holder of the lock tests.
    if (argc == 4 && std::string(argv[1]) == "--hold") return efforttest::holdFile(argv[2], argv[3]);
    // A negative result means no child mode was asked for, and the tests run.
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    QApplication app(argc, argv);
    TestEffortCommands t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_effort_commands.moc"
