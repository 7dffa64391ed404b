// Survey times are wall-clock times: the gear-count and effort windows, run in a time zone whose
// clocks skip an hour in spring and repeat one in autumn, take, round, store and show again the
// times of those hours like any others.

#include "AppGlobals.h"
#include "EffortTestKit.h"
#include "MInterface.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "frmEffortProfile2002.h"
#include "frmGearCounts2002.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <ctime>

namespace {

// Stored text of a query's first row, whatever the column's type.
QStringList storedText(const QString& sql) {
    // Reads only the row the recordset is on once opened, so later rows are never compared.
    // Callers append `|| ''` in their SQL so each column arrives as the stored text rather than as
    // a converted date.
    dao::Recordset rs = g_oDatabase.OpenRecordset(sql);
    QStringList out;
    // No row gives an empty list, so a comparison with a one-element list fails instead of reading
    // past the end.
    if (rs.isEOF()) return out;
    for (int i = 0; i < rs.fieldCount(); ++i)
        out << rs.Fields(i).toString();
    return out;
}

} // namespace

class TestWallClock : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Holds the single window under test. cleanup() resets it before closing the database, so no
    // window outlives the database it reads.
    std::unique_ptr<QDialog> form;

    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        // qFatal stops the whole run and names the missing control, rather than letting a null
        // pointer be used later.
        if (!w) qFatal("no control %s", name);
        return w;
    }
    // An empty key opens a blank window for adding. A key such as "3|08-Mar-2026 02:00|4" opens
    // that record for editing. QObject::setProperty returns true only for a declared property, so
    // a misspelt name fails here. A failing QVERIFY in a helper only leaves the helper; the
    // calling test goes on and fails at its next check.
    template <class Window> void openWindow(const QString& recordKey = QString()) {
        form = std::make_unique<Window>();
        if (!recordKey.isEmpty()) {
            QVERIFY(form->setProperty("IsFindAndEdit", true));
            QVERIFY(form->setProperty("RecordKey", recordKey));
        }
        form->show();
        form->activateWindow(); // focus moves only in the active window
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        MessageService::clear();
    }
    void focus(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        // Focus changes arrive through the event loop, so QTRY_COMPARE keeps processing events
        // until the focus reaches w or the wait times out.
        QTRY_COMPARE(QApplication::focusWidget(), w);
    }
    // Types into the focused widget, as a keyboard does.
    void typeInto(QWidget* w, const QString& text) {
        focus(w);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    void choose(const char* list, const QString& firstLetters) {
        typeInto(child<QComboBox>(list), firstLetters);
        // Typing first letters selects by keyboard search. An index of -1 means no item began with
        // them, and the failure then names the list.
        QVERIFY2(child<QComboBox>(list)->currentIndex() >= 0, list);
    }
    // Types a date box's digits from its first place, then leaves it with Tab.
    void typeDate(const char* name, const QString& digits) {
        auto* b = child<MaskedDateEdit>(name);
        focus(b);
        // Home puts the cursor on the mask's first place, so the digits fill day, month, year,
        // hour and minute in turn: "080320260230" is 08-03-2026 02:30.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTest::keyClicks(QApplication::focusWidget(), digits);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The checks that follow read the box only after Tab has really moved the focus away from
        // it.
        QTRY_VERIFY(!b->hasFocus());
    }
    // QAbstractButton covers both push and tool buttons.
    void click(const char* button) { QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton); }
    void addGear(const QString& firstLetters) {
        choose("cboGearType", firstLetters);
        click("cmdAddGearToGrid_0");
    }

private slots:
    // Local 02:30 on 8 March 2026 is invalid only when the zone skips that hour, so the run fails
    // here if the TZ set in main() did not take effect.
    void initTestCase() {
        // Without the zone's rules the tests below would prove nothing.
        QVERIFY(!QDateTime(QDate(2026, 3, 8), QTime(2, 30)).isValid());
    }
    // Each test gets a new demo database in a new sandbox and points the globals at it, so rows
    // added by one test never reach the next.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        g_oApp.setUserName(QStringLiteral("tester"));
        const QString path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
    }
    void cleanup() {
        form.reset();
        // Checked after the window is destroyed: a level above 0 means a transaction was left
        // open.
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        g_oDatabase.Close();
        // The sandbox goes last because the database file lives inside it and must be closed
        // first.
        box.reset();
    }

    // An effort survey's start is rounded to its hour on the calendar, stored and shown again, also
    // in the hour the clocks skip (8 March 2026) and the one they repeat (1 November 2026).
    void effortStartInTheHoursTheClocksChange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("key");
        // By these rows the start goes to the nearest hour, with exactly half past going down:
        // 02:30 and 01:45 both become 02:00, and 01:10 becomes 01:00. The stored text keeps 02:00
        // even though that local time does not exist.
        QTest::newRow("02:30, the skipped hour") << "080320260230"
                                                 << "08-03-2026   02:00"
                                                 << "2026-03-08 02:00:00"
                                                 << "3|08-Mar-2026 02:00|4";
        QTest::newRow("01:45, rounded into the skipped hour") << "080320260145"
                                                              << "08-03-2026   02:00"
                                                              << "2026-03-08 02:00:00"
                                                              << "3|08-Mar-2026 02:00|4";
        QTest::newRow("01:10, the repeated hour") << "011120260110"
                                                  << "01-11-2026   01:00"
                                                  << "2026-11-01 01:00:00"
                                                  << "3|01-Nov-2026 01:00|4";
    }
    void effortStartInTheHoursTheClocksChange() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QString, key);
        openWindow<frmEffortProfile2002>();
        choose("cboAccessPointLocation", "Canyon");
        choose("cboPrimaryObserver", "Tom");
        typeInto(child<QLineEdit>("txtPaperSheetID"), "EP-26-1");
        addGear("Set");
        typeDate("txtSurveyStartDate", typed);
        auto* start = child<MaskedDateEdit>("txtSurveyStartDate");
        QVERIFY(!FieldMarks::isPaintedInvalid(start));
        QCOMPARE(start->maskedText(), shown);
        // Both 8 March and 1 November 2026 fall on a Sunday, so one expected label serves every
        // row.
        QCOMPARE(child<QLabel>("lblDayOfWeekSurveyStart")->text(), QStringLiteral("Sunday"));
        DataGrid* grid = child<DataGrid>("vsDef");
        // For "08-03-2026   02:00", right(5) is "02:00", left(2) is "02", and the result is 2.
        const int firstHour = shown.right(5).left(2).toInt();
        QCOMPARE(grid->TextMatrix(3, 0).toInt(), firstHour);

        click("cmdAdd");
        QCOMPARE(efforttest::prompts(), QStringList({"24-hour effort survey successfully added"}));
        QCOMPARE(
            storedText(
                "SELECT SurveyStartDate || '' FROM tblEffortProfiles_Day WHERE PaperSheetID = 'EP-26-1'"),
            QStringList({stored}));
        // The first effort row stored for this survey, by rowid, must carry the start hour as its
        // TimeBlockID, e.g. 2.
        QCOMPARE(storedText("SELECT TimeBlockID FROM tblEffortProfiles WHERE SurveyStartDate IN (SELECT "
                            "SurveyStartDate FROM tblEffortProfiles_Day WHERE PaperSheetID = 'EP-26-1') "
                            "ORDER BY rowid LIMIT 1"),
                 QStringList({QString::number(firstHour)}));

        form.reset();
        // Reopening by key reads the record back from the database, so the same text proves the
        // store-and-load round trip.
        openWindow<frmEffortProfile2002>(key);
        QCOMPARE(child<MaskedDateEdit>("txtSurveyStartDate")->maskedText(), shown);
        QCOMPARE(child<DataGrid>("vsDef")->TextMatrix(3, 0).toInt(), firstHour);
    }

    // A flight's times in the skipped hour are taken, stored as typed and shown again.
    void gearCountTimesInTheSkippedHour() {
        openWindow<frmGearCounts2002>();
        choose("cboManagementLocation", "A2b");
        choose("cboPrimaryObserver", "Rosa");
        choose("cboObservationMode", "Aerial");
        typeInto(child<QLineEdit>("txtPaperSheetID"), "GC-26-1");
        // All three times fall inside the hour skipped on 8 March: 02:05, 02:15 and 02:50.
        typeDate("txtInterviewDate", "080320260215");
        typeDate("txtEpisodeStartDate", "080320260205");
        typeDate("txtEpisodeEndDate", "080320260250");
        addGear("Set");
        for (const char* name : {"txtInterviewDate", "txtEpisodeStartDate", "txtEpisodeEndDate"})
            QVERIFY2(!FieldMarks::isPaintedInvalid(child<MaskedDateEdit>(name)), name);
        QCOMPARE(child<QLabel>("lblStatisticalWeek")->text(),
                 QString::number(MInterface::StatisticalWeek(QDate(2026, 3, 8))));

        // The answer is queued before the click, because the question is asked while the click is
        // being handled.
        MessageService::queueAnswer(vb::No); // no regulations for that week: go on without
        click("cmdAdd");
        // Other prompts may come as well, so only this one is required; on failure, all the
        // prompts are printed.
        QVERIFY2(efforttest::prompts().contains("Instantaneous total gear count survey successfully added"),
                 qPrintable(efforttest::prompts().join(" / ")));
        // The times are stored as typed, not moved on to 03:xx.
        QCOMPARE(storedText("SELECT TimeMUEntered || '', SurveyStart || '', SurveyEnd || '' "
                            "FROM tblGearCount_Flight WHERE PaperSheetID = 'GC-26-1'"),
                 QStringList({"2026-03-08 02:15:00", "2026-03-08 02:05:00", "2026-03-08 02:50:00"}));

        form.reset();
        openWindow<frmGearCounts2002>(QStringLiteral("2|08-Mar-2026 02:15|3"));
        QCOMPARE(child<MaskedDateEdit>("txtInterviewDate")->maskedText(),
                 QStringLiteral("08-03-2026   02:15"));
        QCOMPARE(child<MaskedDateEdit>("txtEpisodeStartDate")->maskedText(),
                 QStringLiteral("08-03-2026   02:05"));
    }
};

int main(int argc, char** argv) {
    // A zone with daylight saving, set before anything reads the local time.
    qputenv("TZ", "America/Vancouver");
    // tzset makes the C library read the new TZ now, before any local time has been computed.
    tzset();
    // The application object is created only after the zone is set.
    QTEST_MAIN_SETUP()
    TestWallClock t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_wall_clock.moc"
