// The weekly fishery regulations window: adding periods, the computed week and days open, the
// validation rules and their messages, finding, updating and deleting a period with its audit
// entries, the duplicate and lock questions, and the buttons beside the lists.

#include "AppGlobals.h"
#include "EditModeFlags.h"
#include "ExplorerLink.h"
#include "ListLoader.h"
#include "ModalDriver.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "basEditPassword.h"
#include "dao/DBEngine.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "frmCalendar2002.h"
#include "frmEditItem.h"
#include "frmFisheryOpenings2002.h"
#include "system/EventLog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

namespace {

// Species, gear types and units (besides the schema's "Not Provided" rows), and one stored period:
// 1-3 July 2008, units 1 and 2, set net, sockeye; and a second period a week later.
const char* const kFixture = R"SQL(
INSERT INTO tblSpecies (SpeciesID, Name) VALUES (1, 'Sockeye'), (2, 'Chinook'), (5, 'Coho');
INSERT INTO tblGearTypeDescriptions (GearTypeID, Name) VALUES (1, 'Set net'), (2, 'Drift net'), (3, 'Dip net');
INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name) VALUES
  (1, 'A1a:   Mouth'), (2, 'A2b:   Canyon'), (3, 'B1c:   Forks');
INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, Week, NumberDaysOpen)
VALUES ('2008-07-01 08:00:00', '2008-07-03 20:00:00', 1, 1, 1, 2008, 27, 2.5),
       ('2008-07-01 08:00:00', '2008-07-03 20:00:00', 2, 1, 1, 2008, 27, 2.5),
       ('2008-07-08 08:00:00', '2008-07-10 20:00:00', 1, 1, 1, 2008, 28, 2.5);
)SQL";

// Record key of the first stored period, in the window's form "dd-MMM-yyyy HH:mm|dd-MMM-yyyy
// HH:mm". It matches the first two fixture rows (units 1 and 2) and not the third, whose start is
// a week later, so opening on it shows one period with two units.
const QString kStoredKey = QStringLiteral("01-Jul-2008 08:00|03-Jul-2008 20:00");
// Stored as the edit password by init and typed into the editor's password prompt through
// queueForm when an item is edited.
const QString kPassword = QStringLiteral("Secret1");

// Answers the lock question through a presenter, so that the other program can let go of the file
// at the moment the user answers; every other box takes its default button.
struct LockAnswering : MessageService::Presenter {
    // The answer given to the lock question; each lock test sets it from its data row before the
    // save.
    int answer = vb::Retry;
    // Run while the lock question is up and before the answer is returned, so a test can release
    // the other holder of the file at exactly that moment.
    std::function<void()> onLock;
    // Counts lock questions; tests expect 1, so a retry that met the lock again would show up as
    // 2.
    int locks = 0;
    int messageBox(const QString& prompt, int style, const QString& title) override {
        // The delete confirmation gets Yes, so a delete under lock goes on to the write that meets
        // the lock.
        if (prompt.startsWith(QLatin1String("This action is irreversible."))) return vb::Yes;
        // Any box other than the lock question gets the default button for its style, as in
        // scripted mode.
        if (title != QLatin1String("Temporary edit lock")) return MessageService::defaultAnswer(style);
        ++locks;
        if (onLock) onLock();
        return answer;
    }
    // Every input box is answered with no value.
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    QString fileDialog(bool, const FileDialogRequest&) override { return {}; }
};

// Texts of all boxes MessageService recorded since the last clear, in the order they were shown.
QStringList prompts() {
    QStringList out;
    for (const auto& s : MessageService::shown())
        out << s.prompt;
    return out;
}

// Event log entries of one type (Warning for audit entries, Information, Error), in log order.
QStringList logTexts(int type) {
    QStringList out;
    for (const auto& e : EventLog::readAll())
        if (e.type == type) out << e.text;
    return out;
}

} // namespace

// Each slot runs on a fresh sandbox and database built by init; cleanup undoes the global state a
// slot may change (drivers, presenter, locale, open transactions).
class TestOpeningsGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Replaced by each openWindow call, which destroys the previous window.
    std::unique_ptr<frmFisheryOpenings2002> form;
    QString dbPath;
    // Reassigned in init so that answers, counts and callbacks from one test do not carry into the
    // next.
    LockAnswering presenter;

    // Finds a control by object name; a missing one stops the whole run with qFatal instead of
    // crashing later on a null pointer.
    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    MaskedDateEdit* startBox() { return child<MaskedDateEdit>("txtOpeningStartDate"); }
    MaskedDateEdit* endBox() { return child<MaskedDateEdit>("txtOpeningEndDate"); }
    QString daysLabel() { return child<QLabel>("lblDaysOpen")->text(); }
    QString weekLabel() { return child<QLabel>("lblStatisticalWeek")->text(); }

    // An empty key opens the window for a new entry; any other key opens it in find-and-edit mode
    // on that period.
    void openWindow(const QString& recordKey = QString()) {
        form = std::make_unique<frmFisheryOpenings2002>();
        if (!recordKey.isEmpty()) {
            // As the explorer does it: by the properties' names, before the window is shown.
            QVERIFY(form->setProperty("IsFindAndEdit", true));
            QVERIFY(form->setProperty("RecordKey", recordKey));
        }
        form->show();
        form->activateWindow();
        // Later steps move focus and rely on lost-focus handling, which needs the window to be on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    // Matches whole entry texts, so unit names must include their inner spaces; anything other
    // than exactly one match stops the run.
    void tick(const char* listName, const QStringList& names, bool on = true) {
        auto* list = child<QListWidget>(listName);
        for (const QString& name : names) {
            const auto found = list->findItems(name, Qt::MatchExactly);
            if (found.size() != 1) qFatal("no entry %s", qPrintable(name));
            found.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Checked entries in list order, which is alphabetical here (Chinook before Sockeye).
    QStringList ticked(const char* listName) {
        auto* list = child<QListWidget>(listName);
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
        return out;
    }
    // Sets the masks directly without focus changes, so the week and days labels stay as they were
    // until a box loses focus or the screen is saved.
    void setDates(const QString& start, const QString& end) {
        startBox()->setMaskedText(start);
        endBox()->setMaskedText(end);
    }
    // The smallest valid screen: one species, one gear type and one unit, so an add writes exactly
    // one row.
    void fillScreen(const QString& start, const QString& end) {
        setDates(start, end);
        tick("lstSpecies", {"Sockeye"});
        tick("lstGearTypes", {"Set net"});
        tick("lstManagementLocations", {"A1a:   Mouth"});
    }

    // Rows of the table in the order they were written: start|end|unit|gear|species|year|week|days.
    QStringList rows(const QString& where = QStringLiteral("1=1")) {
        // The where text is pasted into the SQL as is. Sorting by rowid gives insert order, which
        // the tests use to check the order of writing.
        const dao::Recordset rs =
            g_oDatabase.OpenRecordset("SELECT StartOpening, EndOpening, ManagementUnitID, GearTypeID, "
                                      "SpeciesID, Year, Week, NumberDaysOpen "
                                      "FROM tblAreaOpenings WHERE " +
                                      where + " ORDER BY rowid");
        QStringList out;
        for (const auto& row : rs.rows()) {
            QStringList cells;
            // Date-times are cut to minutes so they compare with "yyyy-MM-dd HH:mm"; other values
            // go through toString, so 2.5 days reads "2.5" and a whole day reads "1".
            for (const QVariant& v : row)
                cells << (v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString("yyyy-MM-dd HH:mm")
                                                             : v.toString());
            out << cells.join('|');
        }
        return out;
    }
    // Appends the seconds so a minute-precision start matches the stored text: "2008-07-01 08:00"
    // becomes '2008-07-01 08:00:00', the fixture's form.
    QStringList period(const QString& start) { return rows("StartOpening = '" + start + ":00'"); }

private slots:
    // The order matters: the password and the database with its fixture exist before the globals
    // are opened, and the user name set here is the one the audit entries carry ("User: tester").
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        QVERIFY(basEditPassword::StorePassword(kPassword));
        dbPath = box->path(QStringLiteral("openings.db3"));
        SurveySchema::createSurveyDatabase(dbPath, QString::fromUtf8(kFixture));
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(dbPath);
        g_oApp.setUserName(QStringLiteral("tester"));
        presenter = LockAnswering();
    }
    void cleanup() {
        // The window goes first, while the database it uses is still open.
        form.reset();
        ModalDriver<frmCalendar2002>::reset();
        ModalDriver<frmEditItem>::reset();
        ExplorerLink::setOpener(nullptr);
        MessageService::setPresenter(nullptr);
        // Lock tests switch to a presenter and turn scripted mode off; both are restored for the
        // next test.
        MessageService::setScripted(true);
        QLocale::setDefault(QLocale::c());
        // A test that failed midway can leave a transaction open; rolling back every level lets
        // the database close with nothing pending.
        while (g_oWorkspace.transactionLevel() > 0)
            g_oWorkspace.Rollback();
        g_oDatabase.Close();
        g_oDatabase = dao::Database();
        box.reset();
    }

    // Escape and the close box ask before a typed period is thrown away (No keeps it); with nothing
    // typed the window closes at once.
    void closingAsksBeforeTypingIsLost() {
        // With nothing typed, Escape closes the window at once and no box is shown.
        openWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Clears the boxes from opening so only the closing prompt is compared.
        MessageService::clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QVERIFY(prompts().isEmpty());
        openWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        tick("lstSpecies", {"Sockeye"});
        MessageService::clear();
        // Closing through the window handle takes the same path as the close box; scripted mode
        // answers the default No, so the window stays open.
        form->windowHandle()->close(); // No, the default
        QCOMPARE(prompts(), QStringList({"Discard what you have entered on this form?"}));
        QVERIFY(form->isVisible());
        // The queued Yes is used by the next box, the discard question that Escape raises.
        MessageService::queueAnswer(vb::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    void startsEmptyForANewEntry() {
        // A new entry allows Add only; Update and delete need a stored period found first.
        openWindow();
        QCOMPARE(form->windowTitle(), QString("Data Entry - Weekly Fishery Regulations"));
        QCOMPARE(startBox()->maskedText(), QString("__-__-____   __:__"));
        QVERIFY(child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdUpdate")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdDetele")->isEnabled());
        // Three fixture species plus the schema's "Not Provided" row, sorted by name, so Chinook
        // comes first.
        QCOMPARE(child<QListWidget>("lstSpecies")->count(), 4);
        QCOMPARE(child<QListWidget>("lstSpecies")->item(0)->text(), QString("Chinook"));
        QVERIFY(child<QListWidget>("lstSpecies")->item(0)->flags() & Qt::ItemIsUserCheckable);
        QVERIFY(!form->IsFindAndEdit());
    }

    void addWritesOneRowPerSpeciesGearTypeAndUnit() {
        // 2 species × 2 gear types × 3 units give 12 rows. Week 26 and 2.5 days come from the
        // dates: 08:00 to 20:00 two days later is 60 hours, or 2.5 days.
        openWindow();
        setDates("25-06-2008   08:00", "27-06-2008   20:00");
        tick("lstSpecies", {"Sockeye", "Chinook"});
        tick("lstGearTypes", {"Set net", "Drift net"});
        tick("lstManagementLocations", {"A1a:   Mouth", "A2b:   Canyon", "B1c:   Forks"});
        form->cmdAdd_Click();

        // Species by species (in list order: Chinook 2, Sockeye 1), then gear type (Drift 2, Set 1),
        // then unit.
        QStringList expected;
        for (int species : {2, 1})
            for (int gear : {2, 1})
                for (int unit : {1, 2, 3})
                    expected << QString("2008-06-25 08:00|2008-06-27 20:00|%1|%2|%3|2008|26|2.5")
                                    .arg(unit)
                                    .arg(gear)
                                    .arg(species);
        QCOMPARE(period("2008-06-25 08:00"), expected);
        QCOMPARE(MessageService::lastShown().prompt, QString("Fishery regulations successfully added"));
        QCOMPARE(MessageService::lastShown().style, int(vb::Information));
        // The key of the period just added, in the same form the explorer passes in.
        QCOMPARE(form->RecordKey(), QString("25-Jun-2008 08:00|27-Jun-2008 20:00"));
        // The screen is ready for the next period.
        QVERIFY(startBox()->isEmpty());
        // After a successful add the dates, ticks and labels are cleared for the next period and
        // the window stays open.
        QVERIFY(ticked("lstSpecies").isEmpty() && ticked("lstManagementLocations").isEmpty());
        QCOMPARE(daysLabel(), QString());
        QVERIFY(form->isVisible());
    }

    void labelsFollowTheTypedDatesWhenABoxIsLeft() {
        openWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        startBox()->setFocus();
        startBox()->home(false);
        // Typed from the start of the mask, the digits fill day, month, year, hour and minute in
        // turn.
        QTest::keyClicks(startBox(), "250620080800");
        endBox()->setFocus();
        endBox()->home(false);
        QTest::keyClicks(endBox(), "250620081400");
        // Leaving the end box computes the labels: 08:00 to 14:00 is 6 hours, or 0.25 day, in week
        // 26.
        child<QListWidget>("lstSpecies")->setFocus();
        QCOMPARE(endBox()->maskedText(), QString("25-06-2008   14:00"));
        QCOMPARE(daysLabel(), QString("0.25"));
        QCOMPARE(weekLabel(), QString("26"));
        // Half a date empties both labels.
        endBox()->setFocus();
        // A date with blank digits leaves both labels empty once the box loses focus.
        endBox()->setMaskedText("25-06-20__   __:__");
        startBox()->setFocus();
        QCOMPARE(daysLabel(), QString());
        QCOMPARE(weekLabel(), QString());
    }

    void shortOpeningIsStoredAsOneDay() {
        // A 6-hour opening is shorter than a day: the window shows an Information notice first,
        // then the success box, and stores 1 day.
        openWindow();
        fillScreen("25-06-2008   08:00", "25-06-2008   14:00");
        form->cmdAdd_Click();
        const QStringList shown = prompts();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0), frmFisheryOpenings2002::lessThanADayText());
        QVERIFY(shown.at(0).startsWith(
            "While the specified opening length was less than a full day, Vostra\r\nmust set"));
        QCOMPARE(MessageService::shown().at(0).style, int(vb::Information));
        QCOMPARE(rows("Week = 26"), QStringList{"2008-06-25 08:00|2008-06-25 14:00|1|1|1|2008|26|1"});
    }

    // The week and the days open come from the dates at the save, also when the dates were picked
    // in the calendar and no box was ever left.
    void calendarDatesAreSavedWithTheirWeekAndLength() {
        openWindow();
        // Each calendar the window opens is given the next date from picks: the first for the
        // start box, the second for the end box.
        QStringList picks{"25-Jun-2008", "27-Jun-2008"};
        ModalDriver<frmCalendar2002>::set([&](frmCalendar2002& c) { c.setFullDate(picks.takeFirst()); });
        // The time typed before the pick stays.
        startBox()->setMaskedText("__-__-____   08:00");
        // The calendar replaces only the date part, so the typed times stay.
        endBox()->setMaskedText("__-__-____   20:00");
        form->cmdFindDate_Click(0);
        form->cmdFindDate_Click(1);
        QCOMPARE(startBox()->maskedText(), QString("25-06-2008   08:00"));
        QCOMPARE(endBox()->maskedText(), QString("27-06-2008   20:00"));
        tick("lstSpecies", {"Sockeye"});
        tick("lstGearTypes", {"Set net"});
        tick("lstManagementLocations", {"A1a:   Mouth"});
        form->cmdAdd_Click();
        // The 2.5 days and week 26 are computed at the save, although no date box ever lost focus.
        QCOMPARE(period("2008-06-25 08:00"),
                 QStringList{"2008-06-25 08:00|2008-06-27 20:00|1|1|1|2008|26|2.5"});

        // A later date picked over a stale label: the rows carry the length of the new dates.
        openWindow();
        // One pick left, used for the end box below.
        picks = QStringList{"29-Jun-2008"};
        fillScreen("28-06-2008   08:00", "28-06-2008   20:00");
        // Calls the lost-focus slot by name, as leaving a box would: 08:00 to 20:00 on one day
        // gives 0.5.
        QMetaObject::invokeMethod(form.get(), "txtOpeningDate_LostFocus");
        QCOMPARE(daysLabel(), QString("0.5"));
        form->cmdFindDate_Click(1);
        form->cmdAdd_Click();
        // The picked end is the next day, so 08:00 to 20:00 a day later is 36 hours: 1.5 is
        // stored, not the stale 0.5 on the label.
        QCOMPARE(period("2008-06-28 08:00"),
                 QStringList{"2008-06-28 08:00|2008-06-29 20:00|1|1|1|2008|26|1.5"});
    }

    void validation_data() {
        // Each row fills the screen, empties the listed lists, presses Add and checks either the
        // one row written or the refusal with its message and red boxes.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("untick"); // lists left empty
        QTest::addColumn<QString>("message");    // empty: the standard summary
        QTest::addColumn<QString>("startTip");   // empty: not red
        QTest::addColumn<QString>("endTip");
        QTest::addColumn<QString>("stored"); // the row written, empty for none

        const QString later =
            "The 'Fishing Opening End Date' must be later than 'Fishing Opening Start Date'";
        const QString sameWeek =
            "The 'Fishing Opening Start Date' and 'Fishing Opening End Date' must be in the same week";
        const QString validDate = "Enter a valid date here";
        // Both dates fall in week 26 by the window's rule; 36 hours gives 1.5 days and the row is
        // stored.
        QTest::newRow("into the next week, short") << "22-06-2008   18:00"
                                                   << "24-06-2008   06:00" << QStringList() << ""
                                                   << ""
                                                   << ""
                                                   << "2008-06-22 18:00|2008-06-24 06:00|1|1|1|2008|26|1.5";
        // Eight days reach into another week: both boxes are marked with the same-week tip and
        // nothing is stored.
        QTest::newRow("eight days over two weeks")
            << "20-06-2008   08:00"
            << "28-06-2008   08:00" << QStringList() << "" << sameWeek << sameWeek << "";
        // A matching week number is not enough when the years differ.
        QTest::newRow("same week number, next year")
            << "25-06-2007   08:00"
            << "25-06-2008   08:00" << QStringList() << "" << sameWeek << sameWeek << "";
        // A span of exactly seven days is accepted and stored as 7 days in week 26.
        QTest::newRow("seven days over two weeks") << "20-06-2008   08:00"
                                                   << "27-06-2008   08:00" << QStringList() << ""
                                                   << ""
                                                   << ""
                                                   << "2008-06-20 08:00|2008-06-27 08:00|1|1|1|2008|26|7";
        // Only the end box is marked; the start stays plain.
        QTest::newRow("end equal to start") << "25-06-2008   08:00"
                                            << "25-06-2008   08:00" << QStringList() << ""
                                            << "" << later << "";
        QTest::newRow("end before start") << "25-06-2008   08:00"
                                          << "24-06-2008   08:00" << QStringList() << ""
                                          << "" << later << "";
        // A day number that does not exist in the month marks only the start box as invalid.
        QTest::newRow("no such day") << "31-06-2008   08:00"
                                     << "27-06-2008   20:00" << QStringList() << "" << validDate << ""
                                     << "";
        // A blank time marks the end box as invalid, even though its date is complete.
        QTest::newRow("half a date") << "25-06-2008   08:00"
                                     << "27-06-2008   __:__" << QStringList() << ""
                                     << "" << validDate << "";
        // With a list empty, the list's own message is shown and neither date box is marked, even
        // with a blank start and an impossible end.
        QTest::newRow("no species, bad dates")
            << "__-__-____   __:__"
            << "99-99-9999   99:99" << QStringList{"lstSpecies"} << "At least one 'Species' must be selected!"
            << ""
            << ""
            << "";
        QTest::newRow("no gear type") << "25-06-2008   08:00"
                                      << "27-06-2008   20:00" << QStringList{"lstGearTypes"}
                                      << "At least one 'Gear Types' must be selected!"
                                      << ""
                                      << ""
                                      << "";
        QTest::newRow("no unit") << "25-06-2008   08:00"
                                 << "27-06-2008   20:00" << QStringList{"lstManagementLocations"}
                                 << "At least one 'Management Unit' must be selected!"
                                 << ""
                                 << ""
                                 << "";
    }
    void validation() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, untick);
        QFETCH(QString, message);
        QFETCH(QString, startTip);
        QFETCH(QString, endTip);
        QFETCH(QString, stored);
        openWindow();
        fillScreen(start, end);
        for (const QString& list : untick) {
            // Unchecks every entry of the named list, including any ticked by fillScreen.
            auto* l = child<QListWidget>(list.toLatin1().constData());
            for (int i = 0; i < l->count(); ++i)
                l->item(i)->setCheckState(Qt::Unchecked);
        }
        // Snapshot of all rows, so any write on a refused add would show.
        const QStringList before = rows();
        form->cmdAdd_Click();

        QCOMPARE(FieldMarks::isPaintedInvalid(startBox()), !startTip.isEmpty());
        QCOMPARE(FieldMarks::isPaintedInvalid(endBox()), !endTip.isEmpty());
        if (!startTip.isEmpty()) QCOMPARE(startBox()->toolTip(), startTip);
        if (!endTip.isEmpty()) QCOMPARE(endBox()->toolTip(), endTip);
        if (!stored.isEmpty()) {
            QCOMPARE(rows(), before + QStringList{stored});
            QCOMPARE(MessageService::lastShown().prompt, QString("Fishery regulations successfully added"));
            return;
        }
        // A refused add writes nothing and shows an Exclamation box; the default validation text
        // appears when the data row has no message.
        QCOMPARE(rows(), before);
        const auto last = MessageService::lastShown();
        QCOMPARE(last.prompt, message.isEmpty() ? CError::defaultValidationText() : message);
        QCOMPARE(last.style, int(vb::Exclamation));
        // The screen stays as it was for correcting.
        QCOMPARE(startBox()->maskedText(), start);
        QVERIFY(form->isVisible());
    }

    void endEqualToStartStillTellsOfTheShortOpening() {
        // With end equal to start, the short-opening notice still comes before the refusal, and
        // the days label reads 1 afterwards.
        openWindow();
        fillScreen("25-06-2008   08:00", "25-06-2008   08:00");
        form->cmdAdd_Click();
        QCOMPARE(prompts(),
                 (QStringList{frmFisheryOpenings2002::lessThanADayText(), CError::defaultValidationText()}));
        QCOMPARE(daysLabel(), QString("1"));
    }

    void okSavesAndCloses_data() {
        QTest::addColumn<bool>("noGearType");
        QTest::addColumn<bool>("badDate");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("added");
        // A valid screen: one row is added and the window closes.
        QTest::newRow("saved") << false << false << true << 1;
        // With no gear type nothing can be added, but dates were typed, so the discard question
        // comes up; the default No keeps the window open.
        QTest::newRow("no gear type: asks, stays, nothing saved") << true << false << false << 0;
        QTest::newRow("bad date: stays") << false << true << false << 0;
    }
    void okSavesAndCloses() {
        QFETCH(bool, noGearType);
        QFETCH(bool, badDate);
        QFETCH(bool, closes);
        QFETCH(int, added);
        openWindow();
        // The bad-date case uses a day that does not exist in the month for the end.
        fillScreen("25-06-2008   08:00", badDate ? "31-06-2008   20:00" : "27-06-2008   20:00");
        if (noGearType) tick("lstGearTypes", {"Set net"}, false);
        const qsizetype before = rows().size();
        // OK runs the same checks and save as Add, then closes only if the save succeeded.
        form->cmdOK_Click();
        QCOMPARE(rows().size(), before + added);
        QCOMPARE(form->isVisible(), !closes);
        // Nothing to add, but typed dates: asked first, No the default.
        if (noGearType) QCOMPARE(prompts(), QStringList({"Discard what you have entered on this form?"}));
        if (added)
            QCOMPARE(MessageService::lastShown().prompt, QString("Fishery regulations successfully added"));
        if (badDate) QCOMPARE(MessageService::lastShown().prompt, CError::defaultValidationText());
    }

    void findAndEditShowsTheStoredPeriod() {
        // The explorer appends the IDs of the row it was opened from; they change nothing.
        openWindow(kStoredKey + "|2|1|1");
        // The stored start and end come back in the masks, with 2.5 days and week 27 on the
        // labels.
        QCOMPARE(startBox()->maskedText(), QString("01-07-2008   08:00"));
        QCOMPARE(endBox()->maskedText(), QString("03-07-2008   20:00"));
        // Without focus the box displays the month name; the mask itself still holds digits.
        QCOMPARE(endBox()->text(), QString("03-Jul-2008   20:00")); // the display form
        QCOMPARE(daysLabel(), QString("2.5"));
        QCOMPARE(weekLabel(), QString("27"));
        QCOMPARE(ticked("lstSpecies"), QStringList{"Sockeye"});
        QCOMPARE(ticked("lstGearTypes"), QStringList{"Set net"});
        // Both stored units of the period are ticked.
        QCOMPARE(ticked("lstManagementLocations"), (QStringList{"A1a:   Mouth", "A2b:   Canyon"}));
        // In find-and-edit mode Add and Clear All are disabled and Update and delete are enabled;
        // finding the period shows no box.
        QVERIFY(!child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdClearAll")->isEnabled());
        QVERIFY(child<QPushButton>("cmdUpdate")->isEnabled());
        QVERIFY(child<QPushButton>("cmdDetele")->isEnabled());
        QVERIFY(form->IsFindAndEdit());
        QVERIFY(MessageService::shown().isEmpty());
    }

    void findOfAVanishedPeriodClearsTheScreen() {
        // The 09:00 start matches no stored row.
        openWindow("01-Jul-2008 09:00|03-Jul-2008 20:00");
        QCOMPARE(MessageService::lastShown().prompt,
                 QString("Record Not Found\r\n(Another user may have recently deleted this record)"));
        QCOMPARE(MessageService::lastShown().style, int(vb::Critical));
        // After the Critical box the window returns to new-entry mode with Add enabled.
        QVERIFY(!form->IsFindAndEdit());
        QVERIFY(child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdUpdate")->isEnabled());
    }

    void updateReplacesThePeriodAndLeavesAnAuditEntry() {
        // A row of the period that the screen does not show goes too.
        g_oDatabase.Execute(
            "INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, "
            "SpeciesID, Year, Week, NumberDaysOpen) VALUES (?, ?, 3, 2, 2, 2008, 27, 2.5)",
            {QDateTime(QDate(2008, 7, 1), QTime(8, 0)), QDateTime(QDate(2008, 7, 3), QTime(20, 0))});
        openWindow(kStoredKey);
        // With these unticked the screen is left with Set net, Sockeye and Mouth, and the end
        // moves a day earlier.
        tick("lstGearTypes", {"Drift net"}, false);
        tick("lstSpecies", {"Chinook"}, false);
        tick("lstManagementLocations", {"A2b:   Canyon", "B1c:   Forks"}, false);
        endBox()->setMaskedText("02-07-2008   20:00");
        form->cmdUpdate_Click();
        // Every row of the period is replaced by the screen's one combination, the extra row
        // included; 08:00 to 20:00 the next day is 36 hours, so 1.5 days.
        QCOMPARE(period("2008-07-01 08:00"),
                 QStringList{"2008-07-01 08:00|2008-07-02 20:00|1|1|1|2008|27|1.5"});
        QCOMPARE(period("2008-07-08 08:00").size(), 1); // other periods stay
        // Update writes an audit entry with the user name as a Warning, shows the success box and
        // closes the window.
        QVERIFY(logTexts(EventLog::Warning).value(0).contains("User: tester UPDATED fishery regulations."));
        QCOMPARE(MessageService::lastShown().prompt, QString("Fishery regulations successfully updated"));
        QVERIFY(!form->isVisible());
    }

    void okWhileEditingReplacesThePeriodWithoutAuditEntry() {
        // OK in find-and-edit mode replaces the period as well, here leaving only unit 1, but
        // writes no audit entry.
        openWindow(kStoredKey);
        tick("lstManagementLocations", {"A2b:   Canyon"}, false);
        form->cmdOK_Click();
        QCOMPARE(period("2008-07-01 08:00"),
                 QStringList{"2008-07-01 08:00|2008-07-03 20:00|1|1|1|2008|27|2.5"});
        QVERIFY(logTexts(EventLog::Warning).isEmpty());
        QCOMPARE(MessageService::lastShown().prompt, QString("Fishery regulations successfully updated"));
        QVERIFY(!form->isVisible());
    }

    void deleteAsksFirst() {
        openWindow(kStoredKey);
        // No keeps both rows of the period; the box is YesNo with the second button (No) as
        // default.
        MessageService::queueAnswer(vb::No);
        form->cmdDetele_Click();
        QCOMPARE(period("2008-07-01 08:00").size(), 2);
        QCOMPARE(MessageService::lastShown().prompt,
                 QString("This action is irreversible.\r\nDelete the record?"));
        QCOMPARE(MessageService::lastShown().style, int(vb::YesNo | vb::Exclamation | vb::DefaultButton2));
        QVERIFY(form->isVisible());

        MessageService::queueAnswer(vb::Yes);
        // Yes deletes both rows of this period only, writes an audit Warning and closes the
        // window.
        form->cmdDetele_Click();
        QVERIFY(period("2008-07-01 08:00").isEmpty());
        QCOMPARE(period("2008-07-08 08:00").size(), 1);
        QVERIFY(logTexts(EventLog::Warning).value(0).contains("User: tester DELETED fishery regulations."));
        QCOMPARE(MessageService::lastShown().prompt, QString("Fishery regulations successlfully deleted."));
        QVERIFY(!form->isVisible());
    }

    void duplicateIsRolledBackAndOffersTheStoredPeriod_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes: edit it") << int(vb::Yes);
        QTest::newRow("No: clear") << int(vb::No);
    }
    void duplicateIsRolledBackAndOffersTheStoredPeriod() {
        QFETCH(int, answer);
        openWindow();
        // Unit 1 is new for this period and written first; unit 2 then meets its stored row.
        setDates("01-07-2008   08:00", "03-07-2008   20:00");
        // Units 2 and 3 are ticked; unit 2's row for this period is already stored.
        tick("lstSpecies", {"Sockeye"});
        tick("lstGearTypes", {"Set net"});
        tick("lstManagementLocations", {"A2b:   Canyon", "B1c:   Forks"});
        const QStringList before = rows();
        MessageService::queueAnswer(answer);
        form->cmdAdd_Click();
        // No rows change: whatever was written before the clash is rolled back.
        QCOMPARE(rows(), before);
        QCOMPARE(MessageService::lastShown().prompt,
                 QString("The record already exists. Would you like to edit it?"));
        QCOMPARE(MessageService::lastShown().style, int(vb::YesNo | vb::Exclamation));
        // Yes loads the stored period, so the stored units Mouth and Canyon are shown instead of
        // the typed Forks; No clears the screen.
        QCOMPARE(form->IsFindAndEdit(), answer == vb::Yes);
        QVERIFY(form->isVisible());
        if (answer == vb::Yes) {
            QCOMPARE(ticked("lstManagementLocations"), (QStringList{"A1a:   Mouth", "A2b:   Canyon"}));
            QVERIFY(child<QPushButton>("cmdUpdate")->isEnabled());
            QCOMPARE(startBox()->maskedText(), QString("01-07-2008   08:00"));
        } else {
            QVERIFY(ticked("lstManagementLocations").isEmpty());
            QVERIFY(startBox()->isEmpty());
            QVERIFY(!child<QPushButton>("cmdUpdate")->isEnabled());
        }
    }

    // Another program holds the file while the window saves. Retry starts the whole save again on
    // a fresh transaction: the period is saved once and complete. Cancel leaves nothing stored.
    void lockIsRetriedOrCancelled_data() {
        // Each row runs one command while a second workspace holds a transaction on the file, and
        // answers the lock question once.
        QTest::addColumn<QString>("command");
        // With atCommit the other side only reads, so the window's inserts succeed and its commit
        // is refused; otherwise the other side writes, so the window's first write is refused.
        QTest::addColumn<bool>("atCommit"); // the other program reads (the save's rows are written
                                            // when its commit is refused) rather than writes
        QTest::addColumn<int>("answer");
        QTest::newRow("add, write lock, Retry") << "add" << false << int(vb::Retry);
        QTest::newRow("add, commit lock, Retry") << "add" << true << int(vb::Retry);
        QTest::newRow("add, write lock, Cancel") << "add" << false << int(vb::Cancel);
        QTest::newRow("update, commit lock, Retry") << "update" << true << int(vb::Retry);
        QTest::newRow("update, write lock, Retry") << "update" << false << int(vb::Retry);
        QTest::newRow("update, commit lock, Cancel") << "update" << true << int(vb::Cancel);
        QTest::newRow("delete, write lock, Retry") << "delete" << false << int(vb::Retry);
        QTest::newRow("ok, commit lock, Cancel") << "ok" << true << int(vb::Cancel);
    }
    void lockIsRetriedOrCancelled() {
        QFETCH(QString, command);
        QFETCH(bool, atCommit);
        QFETCH(int, answer);
        const bool editing = command == "update" || command == "delete";
        openWindow(editing ? kStoredKey : QString());
        // Editing adds Drift net and moves the end earlier; adding ticks 2 species × 1 gear type ×
        // 2 units, or 4 rows.
        if (editing) {
            tick("lstGearTypes", {"Drift net"});
            endBox()->setMaskedText("02-07-2008   20:00");
        } else {
            setDates("25-06-2008   08:00", "27-06-2008   20:00");
            tick("lstSpecies", {"Sockeye", "Chinook"});
            tick("lstGearTypes", {"Set net"});
            tick("lstManagementLocations", {"A1a:   Mouth", "A2b:   Canyon"});
        }
        const QStringList before = rows();

        // A short lock wait, so the refusal comes quickly.
        g_oWorkspace.setLockTimeout(20);
        dao::Workspace other = dao::DBEngine::CreateWorkspace();
        dao::Database otherDb = other.OpenDatabase(dbPath);
        other.BeginTrans();
        if (atCommit)
            otherDb.OpenRecordset("SELECT COUNT(*) FROM tblSpecies");
        else
            otherDb.Execute("UPDATE tblSpecies SET Description = 'busy' WHERE SpeciesID = 5");

        // Boxes now go to the presenter, which can release the other transaction while the
        // question is up.
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        presenter.answer = answer;
        presenter.onLock = [&] {
            // While the question is up, the window holds nothing of the file.
            QCOMPARE(g_oWorkspace.transactionLevel(), 0);
            if (answer == vb::Retry) other.Rollback();
        };
        if (command == "add")
            form->cmdAdd_Click();
        else if (command == "update")
            form->cmdUpdate_Click();
        else if (command == "delete")
            form->cmdDetele_Click();
        else
            form->cmdOK_Click();
        // On Cancel the other transaction is still open and is rolled back here.
        if (other.transactionLevel() > 0) other.Rollback();

        // One question only: the retry succeeded on its first try.
        QCOMPARE(presenter.locks, 1);
        // A retry that met rows from its own refused try would raise the duplicate question; it
        // must not appear.
        QVERIFY(!prompts().contains("The record already exists. Would you like to edit it?"));
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        const auto lockBox = std::find_if(MessageService::shown().cbegin(), MessageService::shown().cend(),
                                          [](const auto& s) { return s.title == "Temporary edit lock"; });
        QVERIFY(lockBox->prompt.startsWith("The table you are attempting to write to is temporarily locked"));
        QCOMPARE(lockBox->style, int(vb::RetryCancel | vb::Information));
        // The lock is written to the log once, as Information.
        QCOMPARE(logTexts(EventLog::Information).size(), 1);

        // Cancel leaves the rows and the typed screen as they were and keeps the window open, OK
        // included.
        if (answer == vb::Cancel) {
            QCOMPARE(rows(), before);
            QVERIFY(form->isVisible()); // OK too keeps what was typed, to be pressed again
            QCOMPARE(startBox()->maskedText(),
                     editing ? QString("01-07-2008   08:00") : QString("25-06-2008   08:00"));
            return;
        }
        if (command == "add") {
            QStringList expected;
            // Species 2 before 1 and unit 1 before 2, in list order: the four rows written once.
            for (int species : {2, 1})
                for (int unit : {1, 2})
                    expected << QString("2008-06-25 08:00|2008-06-27 20:00|%1|1|%2|2008|26|2.5")
                                    .arg(unit)
                                    .arg(species);
            QCOMPARE(period("2008-06-25 08:00"), expected);
            QCOMPARE(MessageService::lastShown().prompt, QString("Fishery regulations successfully added"));
        } else if (command == "update") {
            // Drift net (gear 2) is written before Set net (gear 1), following list order, each
            // for units 1 and 2, with 1.5 days from the earlier end.
            QCOMPARE(period("2008-07-01 08:00"),
                     (QStringList{"2008-07-01 08:00|2008-07-02 20:00|1|2|1|2008|27|1.5",
                                  "2008-07-01 08:00|2008-07-02 20:00|2|2|1|2008|27|1.5",
                                  "2008-07-01 08:00|2008-07-02 20:00|1|1|1|2008|27|1.5",
                                  "2008-07-01 08:00|2008-07-02 20:00|2|1|1|2008|27|1.5"}));
            QCOMPARE(logTexts(EventLog::Warning).size(), 1);
        } else {
            QVERIFY(period("2008-07-01 08:00").isEmpty());
            QCOMPARE(logTexts(EventLog::Warning).size(), 1);
        }
        // The other week's period is never touched.
        QCOMPARE(period("2008-07-08 08:00").size(), 1);
    }

    // A refusal that is neither a duplicate, a lock nor a missing item: a rule of the database that
    // the window knows nothing of refuses the coho row.
    void otherDatabaseErrorsAreReported_data() {
        // The trigger aborts only the Coho insert; the Chinook row, written earlier in list order,
        // must be rolled back with it.
        QTest::addColumn<bool>("ok");
        QTest::newRow("Add keeps the window") << false;
        QTest::newRow("OK keeps it too") << true;
    }
    void otherDatabaseErrorsAreReported() {
        QFETCH(bool, ok);
        openWindow();
        fillScreen("25-06-2008   08:00", "27-06-2008   20:00");
        tick("lstSpecies", {"Chinook", "Coho"});
        g_oDatabase.Execute("CREATE TRIGGER refuse BEFORE INSERT ON tblAreaOpenings WHEN NEW.SpeciesID = 5 "
                            "BEGIN SELECT RAISE(ABORT, 'not today'); END");
        const QStringList before = rows();
        if (ok)
            form->cmdOK_Click();
        else
            form->cmdAdd_Click();
        QCOMPARE(rows(), before); // the chinook row written first went with the rollback
        // The message names the command that failed; it is shown as Critical and logged as an
        // Error, the window stays open and no transaction is left.
        const QString place = QString("Unexpected error during: \r\n frmFisheryOpenings2002::%1::Click")
                                  .arg(ok ? "cmdOK" : "cmdAdd");
        QVERIFY(MessageService::lastShown().prompt.startsWith(place));
        QCOMPARE(MessageService::lastShown().style, int(vb::Critical));
        QVERIFY(logTexts(EventLog::Error).value(0).contains(place));
        QVERIFY(form->isVisible());
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
    }

    void editButtonsNeedExactlyOneTickedEntry() {
        // Each list's edit button is enabled only while exactly one of its entries is ticked; with
        // more, the list's tooltip says why, and it is cleared again at one.
        openWindow();
        auto* button = child<QPushButton>("cmdEditGearType");
        tick("lstGearTypes", {"Set net", "Drift net"});
        QVERIFY(!button->isEnabled());
        QCOMPARE(child<QListWidget>("lstGearTypes")->toolTip(),
                 QString("Multiple items selected.The editor will not know which item to set context on"));
        tick("lstGearTypes", {"Drift net"}, false);
        QVERIFY(button->isEnabled());
        QCOMPARE(child<QListWidget>("lstGearTypes")->toolTip(), QString());
        tick("lstManagementLocations", {"A1a:   Mouth", "A2b:   Canyon"});
        QVERIFY(!child<QPushButton>("cmdEditManagementUnit")->isEnabled());
        QCOMPARE(child<QListWidget>("lstManagementLocations")->toolTip(),
                 QString("Multiple items selected. The editor will not know which item to set context on"));
    }

    void editButtonOpensTheEditorOnTheEntryAndKeepsTheCheckBoxes() {
        openWindow();
        auto* list = child<QListWidget>("lstSpecies");
        // The editor opens on the ticked entry, here Coho.
        tick("lstSpecies", {"Coho"});
        list->setCurrentItem(list->findItems("Coho", Qt::MatchExactly).first());
        // Answers the password prompt that comes before the editor.
        MessageService::queueForm({kPassword});
        QString openedOn;
        // Records which item the editor opened on, then adds "Pink" through its own Add button.
        ModalDriver<frmEditItem>::set([&](frmEditItem& f) {
            openedOn = f.CurrentItemName();
            f.findChild<QLineEdit*>("txtAddName")->setText("Pink");
            f.findChild<QPushButton*>("cmdAdd")->click();
        });
        form->cmdEditSpecies_Click();
        QCOMPARE(openedOn, QString("Coho"));
        QVERIFY(!list->findItems("Pink", Qt::MatchExactly).isEmpty());
        // After the editor closes the list is read again with Pink in it; every entry stays
        // checkable and none is ticked.
        for (int i = 0; i < list->count(); ++i) {
            QVERIFY(list->item(i)->flags() & Qt::ItemIsUserCheckable);
            QCOMPARE(list->item(i)->checkState(), Qt::Unchecked);
        }
        // The new species can be ticked and saved at once.
        fillScreen("25-06-2008   08:00", "27-06-2008   20:00");
        // Pink, added only a moment ago, can be ticked and saved, giving one row.
        tick("lstSpecies", {"Sockeye"}, false);
        tick("lstSpecies", {"Pink"});
        form->cmdAdd_Click();
        QCOMPARE(rows("SpeciesID = (SELECT SpeciesID FROM tblSpecies WHERE Name = 'Pink')").size(), 1);
    }

    void explorerOpensOnlyOnce() {
        openWindow();
        bool opened = false;
        // The first request opens the explorer with no parent, on the topic shown.
        ExplorerLink::setOpener([&](QWidget* parent, const QString& topic) {
            opened = true;
            QCOMPARE(parent, nullptr);
            QCOMPARE(topic, QString("frmAreaOpenings2002"));
        });
        form->mnuViewExploreFind_Click();
        QVERIFY(opened);

        opened = false;
        // A visible top-level widget named frmExplorer counts as an open explorer: the opener is
        // not called, a box explains why, and the View menu is disabled.
        QWidget explorer;
        explorer.setObjectName("frmExplorer");
        explorer.show();
        form->mnuViewExploreFind_Click();
        QVERIFY(!opened);
        QVERIFY(MessageService::lastShown().prompt.startsWith(
            "Explorer is already open, or it is being used to open multiple instances of Vostra's data "
            "editing "
            "screens.\r\n\r\nPlease complete entries in the current screen and then close.\r\n\t(You will"));
        QVERIFY(!form->findChild<QMenu*>("mnuView")->isEnabled());
    }

    void recordKeyIsEnglishInAnyLanguage() {
        // With a German default locale the key still uses English month abbreviations ("Oct"),
        // which the explorer depends on.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        openWindow();
        fillScreen("25-10-2008   08:00", "27-10-2008   20:00");
        form->cmdAdd_Click();
        QCOMPARE(form->RecordKey(), QString("25-Oct-2008 08:00|27-Oct-2008 20:00"));
        QCOMPARE(period("2008-10-25 08:00").size(), 1);
    }

    void screenshotOfTheDemoPeriod() {
        // The demo database replaces the fixture; its stored period has three units.
        g_oDatabase.Close();
        const QString demo = box->path("demo.db3");
        SurveySchema::createDemoDatabase(demo);
        g_oDatabase = g_oWorkspace.OpenDatabase(demo);
        openWindow(kStoredKey);
        QCOMPARE(ticked("lstManagementLocations").size(), 3);
        // Moving focus to Update leaves both date boxes showing their display form before the
        // grab.
        child<QPushButton>("cmdUpdate")->setFocus(); // both dates in their display form
        form->grab().save(QStringLiteral(VOSTRA_BUILD_DIR "/screenshot-openings.png"));
    }
    // Another program holds the file while the window reads its lists: Retry reads them once it is
    // free, Cancel closes the window without offering a save with lists half read.
    void listsLockedAtLoad_data() {
        // The other process holds an exclusive lock before the window is built, so the lists
        // cannot be read when it is shown.
        QTest::addColumn<int>("answer");
        QTest::newRow("Retry") << int(vb::Retry);
        QTest::newRow("Cancel") << int(vb::Cancel);
    }
    void listsLockedAtLoad() {
        QFETCH(int, answer);
        g_oWorkspace.setLockTimeout(50);
        std::optional<testsupport::OtherProcessLock> other;
        other.emplace(dbPath, testsupport::OtherProcessLock::Kind::Exclusive);
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        presenter.answer = answer;
        // Releases the lock while the question is up, so the read after Retry succeeds.
        presenter.onLock = [&] { other.reset(); };
        form = std::make_unique<frmFisheryOpenings2002>();
        form->show();
        QCOMPARE(presenter.locks, 1);
        const auto lockBox = std::find_if(MessageService::shown().cbegin(), MessageService::shown().cend(),
                                          [](const auto& s) { return s.title == "Temporary edit lock"; });
        QVERIFY(lockBox->prompt.startsWith("The lists of this window cannot be read"));
        QVERIFY(lockBox->prompt.endsWith(ListLoader::loadCancelNote()));
        if (answer == vb::Retry) {
            // The lists are complete after Retry (three rows plus "Not Provided"), and an add
            // works.
            QCOMPARE(child<QListWidget>("lstSpecies")->count(), 4);
            QCOMPARE(child<QListWidget>("lstManagementLocations")->count(), 4);
            fillScreen("25-06-2008   08:00", "27-06-2008   20:00");
            form->cmdAdd_Click();
            QCOMPARE(period("2008-06-25 08:00").size(), 1);
            return;
        }
        // Cancel shows the abandon text, disables Add and OK, and closes the window a little
        // later, which QTRY waits for.
        QCOMPARE(MessageService::lastShown().prompt, ListLoader::abandonText());
        QVERIFY(!child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdOK")->isEnabled());
        QTRY_VERIFY(!form->isVisible());
    }

    // A ticked item deleted by another user before the save: one message, the lists read again
    // with the ticks still possible, the list that lost one red; nothing is written until the
    // screen is saved again.
    void aTickedItemDeletedByAnotherUser() {
        openWindow();
        setDates("25-06-2008   08:00", "27-06-2008   20:00");
        tick("lstSpecies", {"Sockeye", "Coho"});
        tick("lstGearTypes", {"Set net"});
        tick("lstManagementLocations", {"A1a:   Mouth", "A2b:   Canyon"});
        {
            // Another process deletes Coho and commits before the save.
            testsupport::OtherProcessLock other(dbPath, testsupport::OtherProcessLock::Kind::Write,
                                                "DELETE FROM tblSpecies WHERE SpeciesID = 5");
            QVERIFY(other.commit());
        }
        MessageService::clear();
        form->cmdAdd_Click();
        // One box only; nothing is written, the species list is read again without Coho, the other
        // ticks and the dates are kept, and the species list is marked with a tooltip ending in
        // the missing name.
        QCOMPARE(prompts().size(), 1);
        QVERIFY(prompts().first().startsWith(
            "An item chosen on this form no longer exists: another user may have deleted it."));
        QVERIFY(period("2008-06-25 08:00").isEmpty());
        QCOMPARE(child<QListWidget>("lstSpecies")->count(), 3);
        QCOMPARE(ticked("lstSpecies"), QStringList({"Sockeye"}));
        QCOMPARE(ticked("lstManagementLocations"), QStringList({"A1a:   Mouth", "A2b:   Canyon"}));
        QCOMPARE(startBox()->maskedText(), QString("25-06-2008   08:00"));
        QVERIFY(FieldMarks::isPaintedInvalid(child<QListWidget>("lstSpecies")));
        QVERIFY(child<QListWidget>("lstSpecies")->toolTip().endsWith("Coho"));

        MessageService::clear();
        // OK now saves Sockeye for the two units, 2 rows, and closes with only the success box.
        form->cmdOK_Click(); // OK saves what is left and closes
        QCOMPARE(prompts(), QStringList({"Fishery regulations successfully added"}));
        QCOMPARE(period("2008-06-25 08:00").size(), 2);
    }
};

int main(int argc, char** argv) {
    // A non-negative result means the executable ran as a helper process and ends with that code;
    // otherwise the tests run.
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_MAIN_SETUP()
    TestOpeningsGui t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_openings_gui.moc"
