// The estimate window: browsing the definitions, New, Edit, Delete with their refusals and
// confirmations, the week entry through the calendar, the bootstrap dialog, a failed Apply, and
// the run command up to "Available" in the status panel.

#include "BootOptionsResult.h"
#include "EstimateRunStatus.h"
#include "EstimateTestKit.h"
#include "EstimationRunLink.h"
#include "KeyboardTestKit.h"
#include "MainFormSurface.h"
#include "ModalDriver.h"
#include "ScreenPointer.h"
#include "WindowHooks.h"
#include "basBootOptions.h"
#include "basEstimateID.h"
#include "forms/KeyboardReturn.h"
#include "forms/MessageService.h"
#include "forms/WidgetMessagePresenter.h"
#include "frmBootOptions.h"
#include "frmCalendar2002.h"
#include "frmEstimateID.h"
#include "system/EventLog.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <csignal>
#include <iostream>
#include <optional>
#include <sqlite3.h>
#include <string>

using namespace estimate_test;

namespace {

// Flag with which main runs this executable as a child that holds the run mark of one estimate
// until a line or end of input arrives on its stdin.
constexpr const char* kHoldMarkArgument = "--hold-run-mark";

// Said after what an unfinished estimate is, when it is chosen.
const QString kRemoveItsOutputFirst = QStringLiteral(
    "  Its output must be removed before the estimate can be changed or run again: Perform Catch "
    "Calculations offers to remove it and run the estimate again, and deleting the estimate configuration "
    "removes it with the configuration.");
// Flag with which main runs this executable as removeInWindow: the survey path follows, then
// "clear" or another word for a delete.
constexpr const char* kRemoveArgument = "--remove-in-window";

// Output of the estimate "Beta run" (2) big enough that its removal takes several transactions: 30,000
// replicates of 20 strata in tblOUTPUT_CATCH and tblOUTPUT_Cpue.
void writeBigOutput() {
    // Replicates 0 to 29999 in each of 20 weeks (31 to 50) give 600,000 catch rows; the CPUE table
    // copies all but replicate 0, 29,999 × 20 = 599,980 rows, so estimate 2 holds 1,199,980 rows
    // in the two tables.
    g_oDatabase.Execute(QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r "
                                       "WHERE n < 29999), s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s "
                                       "WHERE k < 20) INSERT INTO tblOUTPUT_CATCH SELECT 2, n, 2008, 30 + k, "
                                       "3, 1, 1, n FROM r, s"));
    g_oDatabase.Execute(QStringLiteral("INSERT INTO tblOUTPUT_Cpue SELECT EstimateID, Replicate, Year, Week, "
                                       "ManagementUnitID, GearTypeID, SpeciesID, 0.5 FROM tblOUTPUT_CATCH "
                                       "WHERE EstimateID = 2 AND Replicate > 0"));
}

// The rows of "Beta run" in its two biggest output tables that another program sees committed, read
// on a plain connection of SQLite's; -1 when they cannot be read now.
qint64 committedOutputRows(const QString& path) {
    // A connection of its own, opened read-only, sees only what other connections have committed;
    // if the open, the prepare or the step fails, rows stays -1. finalize and close run in every
    // case and both accept a null handle.
    sqlite3* look = nullptr;
    qint64 rows = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &look, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(look,
                               "SELECT (SELECT COUNT(*) FROM tblOUTPUT_CATCH WHERE EstimateID = 2) + (SELECT "
                               "COUNT(*) FROM tblOUTPUT_Cpue WHERE EstimateID = 2)",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(look);
    return rows;
}

// The child: the estimate window of the program on the survey file `path`, in which "Beta run" is
// deleted (or, with `clear`, the output of its unfinished run removed before it is run again) by real
// clicks, every question answered Yes; prints the share done that the window's progress bar shows, a
// line each time it changes. Once part of the output is gone for good (committed), it says "stopped"
// and stays there, the window still showing the removal going on, until it is killed.
int removeInWindow(int argc, char** argv, const QString& path, bool clear) {
    // The child has no test harness: it makes its own application, opens the survey itself, and
    // installs a runner that does nothing, so a clear's rerun returns at once.
    QApplication app(argc, argv);
    g_oWorkspace = dao::DBEngine::CreateWorkspace();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    EstimationRunLink::setRunner([](qint32, const std::function<void()>&) {});
    frmEstimateID window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 2;
    auto* definitions = window.findChild<QComboBox*>(QStringLiteral("cboEstimateDefinitionName"));
    definitions->setCurrentIndex(definitions->findText(QStringLiteral("Beta run")));
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("prgProgress"));
    // The committed count before the click, so the timer can tell when the first part of the
    // removal has been committed.
    const qint64 before = committedOutputRows(path);
    int shown = -1;
    QTimer watch;
    watch.setInterval(1);
    // Every 1 ms while the bar shows: a changed value is printed, then the committed count is
    // read; a -1 is skipped, and once the count falls below the start the child prints "stopped"
    // and blocks in getline until stdin closes, freezing its event loop mid-removal until it is
    // killed.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!bar->isVisible()) return;
        if (bar->value() != shown) {
            shown = bar->value();
            std::cout << shown << std::endl;
        }
        // Looked at whenever the window paints, between the removal's transactions too: inside one the
        // file may be locked to readers.
        const qint64 rows = committedOutputRows(path);
        if (rows < 0 || rows >= before) return;
        std::cout << "stopped" << std::endl;
        for (std::string line; std::getline(std::cin, line);) {
        }
    });
    watch.start();
    // Every question the click brings is answered from these two queued Yes answers, as the parent
    // tests queue for the same clicks.
    for (int i = 0; i < 2; ++i)
        MessageService::queueAnswer(vb::Yes);
    // mouseClick returns only after the click's handler has returned, so "done" is printed only if
    // the removal ran to its end without the timer freezing the child.
    QTest::mouseClick(window.findChild<QPushButton*>(QLatin1String(clear ? "cmdRun" : "cmdDelete")),
                      Qt::LeftButton);
    std::cout << "done" << std::endl;
    return 0;
}

// Main form for the tests: panel texts are kept in a map that tests read back, e.g.
// panels["Status"]; every other call is ignored, and yieldToEvents does nothing.
struct FakeMainForm : MainFormSurface {
    QMap<QString, QString> panels;
    QString panelText(const QString& key) const override { return panels.value(key); }
    void setCaption(const QString&) override {}
    void setDatabaseMenusEnabled(bool) override {}
    void setMRUItem(int, const QString&, bool) override {}
    void setMRUSeparatorVisible(bool) override {}
    void setPanelText(const QString& key, const QString& text) override { panels[key] = text; }
    void setProgressVisible(bool) override {}
    void setProgressRange(int, int) override {}
    void setProgressValue(int) override {}
    void yieldToEvents() override {}
};

// Every prompt shown, of any kind, in the order shown; an empty list means no box or notice
// appeared.
QStringList prompts() {
    QStringList out;
    for (const auto& s : MessageService::shown())
        out << s.prompt;
    return out;
}

// The texts of the error entries of the event log; tests read last() for what the latest failure
// wrote.
QStringList errorLog() {
    QStringList out;
    for (const auto& e : EventLog::readAll())
        if (e.type == EventLog::Error) out << e.text;
    return out;
}

} // namespace

// Works the estimate window through its controls; each test gets a fresh sandbox and fixture
// survey, the fake main form, a calendar that answers from calendarPicks, no bootstrap script and
// an empty boot-options result.
class TestEstimateGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<frmEstimateID> form;
    FakeMainForm mainForm;

    // qFatal stops the whole run on a missing control name, since every later step would use the
    // null pointer.
    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QComboBox* combo(const char* name) { return child<QComboBox>(name); }
    QComboBox* definitions() { return combo("cboEstimateDefinitionName"); }
    QString label(const char* name) { return child<QLabel>(name)->text(); }
    void click(const char* name) { child<QPushButton>(name)->click(); }

    // A new window each call, shown and exposed before any click; messages shown while it opened
    // are cleared, so checks see only what later steps bring.
    void openWindow() {
        form = std::make_unique<frmEstimateID>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        MessageService::clear();
    }

    void choose(const char* comboName, const QString& text) {
        QComboBox* c = combo(comboName);
        const int i = c->findText(text);
        if (i < 0) qFatal("no entry %s", qPrintable(text));
        c->setCurrentIndex(i);
    }

    // Sorted, so the comparison does not depend on list order or on the order items were selected.
    QStringList selected(const char* listName) {
        QStringList out;
        for (QListWidgetItem* item : child<QListWidget>(listName)->selectedItems())
            out << item->text();
        out.sort();
        return out;
    }
    // Replaces the selection with exactly these names; first() asserts if a name is not in the
    // list.
    void select(const char* listName, const QStringList& names) {
        auto* list = child<QListWidget>(listName);
        list->clearSelection();
        for (const QString& n : names)
            list->findItems(n, Qt::MatchExactly).first()->setSelected(true);
    }

    // The calendar returns these dates, one per opening.
    QStringList calendarPicks;
    // The calendar script set in init takes one date per opening, so the start week gets the first
    // date and the end week the second.
    void pickWeeks(const QString& first, const QString& last) {
        calendarPicks = {first, last};
        click("cmdCalendarWeekStart");
        click("cmdCalendarWeekEnd");
    }

    // The dialog answers: the count seen, then what is typed and pressed.
    QStringList bootSeen;
    // The count the dialog proposes is recorded, then each typed text is tried with OK, or with
    // Cancel, until the dialog is accepted; with no texts, or none accepted, the script returns
    // with the dialog not accepted.
    void scriptBootDialog(const QStringList& typed, bool ok = true) {
        ModalDriver<frmBootOptions>::set([this, typed, ok](frmBootOptions& d) {
            auto* box = d.findChild<QLineEdit*>(QStringLiteral("txtNumBoot"));
            bootSeen << box->text();
            for (const QString& t : typed) {
                box->setText(t);
                if (ok)
                    d.cmdOK_Click();
                else
                    d.cmdCancel_Click();
                if (d.result() == QDialog::Accepted) return;
            }
        });
    }

    // What a new definition starts from: the entry of every list and the choice of every option.
    QStringList choices() {
        QStringList out;
        for (const char* name : {"cboUserID", "cboEstimateTypeID", "cboInstEff_ObservationModeScenID",
                                 "cbo24hr_AggregationScenarioID", "cboMultiCpueEstimatorApproachID",
                                 "cboCpue_AggregationScenarioID", "cboCpueContactMethodEstimatorScenID"})
            out << QString::fromLatin1(name) + QLatin1Char('=') + combo(name)->currentText();
        for (const char* name :
             {"optTemporalAggregation_0", "optPreferRatioMeans_0", "optCpuePoolingOverride_1"})
            out << QString::fromLatin1(name) + QLatin1Char('=') +
                       (child<QRadioButton>(name)->isChecked() ? QStringLiteral("on")
                                                               : QStringLiteral("off"));
        out << QStringLiteral("txtSampleSizesOver=") + child<QLineEdit>("txtSampleSizesOver")->text();
        return out;
    }
    void press(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    // Names may repeat, so the largest identifier with that name is taken.
    qint32 idNamed(const QString& name) {
        return qint32(
            scalar("SELECT MAX(EstimateID) FROM tblESTIMATE_DEFINITION WHERE Name = ?", {name}).toLongLong());
    }

private slots:
    // A date must be queued in calendarPicks for each opening of the calendar, since the script
    // takes the first one each time. The bootstrap dialog starts unscripted and g_tBootOptions
    // empty, so nothing carries over from the previous test.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        openSurvey(*box);
        g_tBootOptions = BootOptionsResult{};
        g_oMainForm = &mainForm;
        mainForm.panels.clear();
        calendarPicks.clear();
        bootSeen.clear();
        ModalDriver<frmCalendar2002>::set(
            [this](frmCalendar2002& c) { c.setFullDate(calendarPicks.takeFirst()); });
        ModalDriver<frmBootOptions>::reset();
    }
    // The window goes first, while the fake main form and the database still exist; then every
    // driver and the runner are cleared, and scripted boxes are switched back on because one test
    // shows real ones.
    void cleanup() {
        form.reset();
        g_oMainForm = nullptr;
        ModalDriver<frmCalendar2002>::reset();
        ModalDriver<frmBootOptions>::reset();
        ModalDriver<frmEstimateID>::reset();
        EstimationRunLink::setRunner(nullptr);
        MessageService::setScripted(true);
        closeSurvey();
        box.reset();
    }

    void opensFromTheRunMenuWithTheFirstDefinitionShown() {
        // What the program registers for Run > "Estimate...".
        windowHooks().frmEstimateID_Show = [] { basEstimateID::ShowEstimateWindow(); };
        QString shown;
        // The driver shows the window and reads which definition it chose; the hooks are reset at
        // the end so no later test reaches this lambda.
        ModalDriver<frmEstimateID>::set([&](frmEstimateID& w) {
            w.show();
            shown = w.findChild<QComboBox*>(QStringLiteral("cboEstimateDefinitionName"))->currentText();
        });
        WindowHooksSupport::call(windowHooks().frmEstimateID_Show);
        QCOMPARE(shown, QString("Alpha season"));
        windowHooks() = WindowHooks{};
    }

    void browseShowsTheSelectedDefinition() {
        // A stale result, not OK with 7, is set first: opening on the bootstrap definition Alpha
        // season must replace it with OK and its stored 250.
        g_tBootOptions = {false, 7};
        openWindow();
        QCOMPARE(form->windowTitle(), QString("Vostra - Estimation Assumptions"));
        QCOMPARE(form->state(), frmEstimateID::State::Browse);
        QCOMPARE(definitions()->count(), 3);
        QCOMPARE(definitions()->itemText(1), QString("Beta run"));
        QCOMPARE(definitions()->currentText(), QString("Alpha season"));
        QCOMPARE(child<QPlainTextEdit>("txtEstimateDefinitionDescription")->toPlainText(), QString("First"));
        QCOMPARE(label("lblCreatedDate"), QString("25-07-2008 09:30:00"));
        QCOMPARE(label("lblWeekStart"), QString("06-Jul-2008"));
        QCOMPARE(label("lblWeekEnd"), QString("20-Jul-2008"));
        QCOMPARE(label("lblYear"), QString("2008"));
        QVERIFY(child<QRadioButton>("optTemporalAggregation_0")->isChecked());
        QVERIFY(child<QRadioButton>("optPreferRatioMeans_0")->isChecked());
        QVERIFY(child<QRadioButton>("optCpuePoolingOverride_0")->isChecked());
        // With the override off its count box is hidden; Beta run below, with it on, shows the box
        // with 30.
        QVERIFY(child<QLineEdit>("txtSampleSizesOver")->isHidden());
        QCOMPARE(combo("cboUserID")->currentText(), QString("Ann Analyst"));
        QCOMPARE(combo("cboEstimateTypeID")->currentText(), QString("Bootstrap"));
        QCOMPARE(combo("cbo24hr_AggregationScenarioID")->currentText(), QString("Own sites"));
        QCOMPARE(combo("cboMultiCpueEstimatorApproachID")->currentText(), QString("Hierarchical approach"));
        QCOMPARE(selected("lstAreasInterest"), (QStringList{"Canyon", "Mouth"}));
        QCOMPARE(selected("lstGearInterest"), (QStringList{"Drift net", "Set net"}));
        QCOMPARE(selected("lstSpeciesInterest"), (QStringList{"Sockeye"}));
        QVERIFY(g_tBootOptions.OK); // a bootstrap definition's count is at hand
        QCOMPARE(g_tBootOptions.NumBoot, 250);

        // Browse state: exactly these are usable.
        for (const char* on :
             {"cboEstimateDefinitionName", "cmdNew", "cmdEdit", "cmdDelete", "cmdCancel", "cmdRun",
              "lstAreasInterest", "lstGearInterest", "lstSpeciesInterest", "lblGeneral_0"})
            QVERIFY2(child<QWidget>(on)->isEnabled(), on);
        // Controls that edit the definition, Apply and the two view buttons among them, must be
        // disabled while browsing.
        for (const char* off :
             {"cmdApply", "cboUserID", "cboEstimateTypeID", "txtEstimateDefinitionDescription",
              "cmdCalendarWeekStart", "cmdAddAll_0", "cmdClear_1", "cmdAdvanceTab1_0",
              "optTemporalAggregation_1", "cmdViewBootDef", "cmdViewUserIDs", "txtSampleSizesOver"})
            QVERIFY2(!child<QWidget>(off)->isEnabled(), off);
        // Both tab controls stay enabled, so their pages can be turned while browsing.
        QVERIFY(child<QTabWidget>("sstAOIdefinition")->isEnabled());
        QVERIFY(child<QTabWidget>("sstSurveyComponents")->isEnabled());

        // A point estimate with the override on, no gear rows.
        choose("cboEstimateDefinitionName", "Beta run");
        QVERIFY(child<QRadioButton>("optCpuePoolingOverride_1")->isChecked());
        QCOMPARE(child<QLineEdit>("txtSampleSizesOver")->text(), QString("30"));
        QVERIFY(!child<QLineEdit>("txtSampleSizesOver")->isHidden());
        QVERIFY(child<QRadioButton>("optTemporalAggregation_1")->isChecked());
        QVERIFY(child<QRadioButton>("optPreferRatioMeans_1")->isChecked());
        QCOMPARE(label("lblCreatedDate"), QString("20-08-2008")); // midnight: no time
        QVERIFY(selected("lstGearInterest").isEmpty());
        QCOMPARE(selected("lstAreasInterest"), (QStringList{"Forks"}));
        QCOMPARE(g_tBootOptions.NumBoot, 250); // left as the bootstrap one set it

        // A bootstrap definition without a replication row.
        choose("cboEstimateDefinitionName", "Gamma");
        // Gamma is a bootstrap definition without a replication row, so the count at hand becomes
        // 1000 with OK set.
        QVERIFY(g_tBootOptions.OK);
        QCOMPARE(g_tBootOptions.NumBoot, 1000);
        QVERIFY(selected("lstAreasInterest").isEmpty());
        QVERIFY(prompts().isEmpty());
    }

    // Scenario 9 is not in the fixture: its combo is left with nothing chosen and the load goes on
    // to the other fields without a box.
    void aScenarioDeletedOutsideLeavesItsComboUnselected() {
        g_oDatabase.Execute(
            "UPDATE tblESTIMATE_DEFINITION SET Cpue_AggregationScenarioID = 9 WHERE EstimateID = 1");
        openWindow();
        QCOMPARE(combo("cboCpue_AggregationScenarioID")->currentIndex(), -1);
        QCOMPARE(combo("cboUserID")->currentText(), QString("Ann Analyst")); // the load went on
        QVERIFY(prompts().isEmpty());
    }

    // The row goes after the window has listed it; choosing it makes the read fail with 3021,
    // which is shown and logged, and the fields keep what Alpha season put there because the load
    // stops at the failure.
    void aDefinitionGoneMeanwhileIsReportedAndTheLoadStops() {
        openWindow();
        g_oDatabase.Execute("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = 2");
        choose("cboEstimateDefinitionName", "Beta run");
        QCOMPARE(MessageService::lastShown().title, QString("Database Error"));
        QVERIFY(MessageService::lastShown().prompt.startsWith(
            "A database error occurred while reading from the table 'tblESTIMATE_DEFINITION'. Error number = "
            "3021"));
        QVERIFY(errorLog().last().contains(
            "Vostra Application Error::basEstimateID::_EstimateID_OnMove.  Error: "));
        QCOMPARE(child<QPlainTextEdit>("txtEstimateDefinitionDescription")->toPlainText(), QString("First"));
    }

    // Reopened with no definitions: the window comes up in browse with nothing chosen and no box,
    // while the type combo still lists its two entries with none chosen.
    void anEmptyDatabaseOpensInBrowseWithNothingSelected() {
        closeSurvey();
        openSurvey(*box, QString(), true);
        openWindow();
        QCOMPARE(definitions()->count(), 0);
        QCOMPARE(definitions()->currentIndex(), -1);
        QCOMPARE(form->state(), frmEstimateID::State::Browse);
        QVERIFY(prompts().isEmpty());
        QCOMPARE(combo("cboEstimateTypeID")->count(), 2);
        QCOMPARE(combo("cboEstimateTypeID")->currentIndex(), -1);
    }

    void newStoresADefinitionFromTheShownOne() {
        openWindow();
        // New clears the weeks, year, created date and areas but keeps the combos as the shown
        // definition had them.
        click("cmdNew");
        QCOMPARE(form->state(), frmEstimateID::State::NewEntry);
        QVERIFY(!form->EditMode());
        QVERIFY(definitions()->isHidden());
        QVERIFY(!child<QLineEdit>("txtNewEstimateDefinitionName")->isHidden());
        QVERIFY(label("lblWeekStart").isEmpty() && label("lblYear").isEmpty() &&
                label("lblCreatedDate").isEmpty());
        QVERIFY(selected("lstAreasInterest").isEmpty());
        QCOMPARE(combo("cboUserID")->currentText(), QString("Ann Analyst")); // kept from the definition shown
        QVERIFY(child<QPushButton>("cmdApply")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdRun")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdNew")->isEnabled());

        child<QLineEdit>("txtNewEstimateDefinitionName")->setText("Alpha season"); // a name may repeat
        child<QPlainTextEdit>("txtEstimateDefinitionDescription")->setPlainText("Season's second look");
        choose("cboUserID", "Bo Biologist");
        pickWeeks("13-Jul-2008", "27-Jul-2008");
        select("lstAreasInterest", {"Forks"});
        select("lstGearInterest", {"Dip net"});
        child<QRadioButton>("optCpuePoolingOverride_1")->setChecked(true);
        child<QLineEdit>("txtSampleSizesOver")->setText("12");
        // 400 would be typed only if Apply asked for a count; the stored 250 shows it did not.
        scriptBootDialog({"400"});
        click("cmdApply");

        QCOMPARE(bootSeen, QStringList()); // the shown bootstrap definition's 250 was at hand
        const qint32 id = idNamed("Alpha season");
        QVERIFY(id > 3);
        QCOMPARE(form->state(), frmEstimateID::State::Browse);
        // The combo entry's data holds the identifier, so the new definition is the one selected.
        QCOMPARE(definitions()->currentData().toInt(), id);
        QCOMPARE(column("SELECT Name FROM tblESTIMATE_DEFINITION WHERE Name = 'Alpha season'").size(), 2);
        QCOMPARE(
            scalar("SELECT Description FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?", {id}).toString(),
            QString("Season's second look"));
        QCOMPARE(scalar("SELECT UserID FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?", {id}).toInt(), 2);
        QCOMPARE(
            scalar("SELECT DateStart FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?", {id}).toDateTime(),
            QDateTime(QDate(2008, 7, 13), QTime(0, 0)));
        QCOMPARE(
            scalar("SELECT Cpue_PoolingOverrideNum FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?", {id})
                .toInt(),
            12);
        // Only Forks and Dip net are stored; New cleared the species and none was chosen, so no
        // species row is written.
        QCOMPARE(
            column("SELECT ManagementUnitID FROM tblAreasInterestDefinitions WHERE EstimateID = ?", {id}),
            QStringList{"3"});
        QCOMPARE(column("SELECT GearTypeID FROM tblGearInterestDefinitions WHERE EstimateID = ?", {id}),
                 QStringList{"3"});
        QCOMPARE(column("SELECT SpeciesID FROM tblSpeciesInterestDefinitions WHERE EstimateID = ?", {id}),
                 QStringList());
        QCOMPARE(column("SELECT NumBoot FROM tblConfidenceIntervalOptions WHERE EstimateID = ?", {id}),
                 QStringList{"250"});
        QVERIFY(prompts().isEmpty());
    }

    // Beta run, a point estimate, is shown and the boot options reset, so when the new entry
    // switches to Bootstrap no count is at hand: Apply opens the dialog with 1000, and its Cancel
    // still lets 1000 be stored.
    void aBootstrapWithoutACountAtHandAsksAndCancelStillStoresTheProposal() {
        openWindow();
        choose("cboEstimateDefinitionName", "Beta run");
        g_tBootOptions = BootOptionsResult{}; // as if no bootstrap definition had been shown since the start
        click("cmdNew");
        child<QLineEdit>("txtNewEstimateDefinitionName")->setText("Epsilon");
        pickWeeks("03-Aug-2008", "03-Aug-2008"); // one week
        choose("cboEstimateTypeID", "Bootstrap");
        scriptBootDialog({"300"}, false);
        click("cmdApply");
        QCOMPARE(bootSeen, QStringList{"1000"});
        const qint32 id = idNamed("Epsilon");
        QCOMPARE(column("SELECT NumBoot FROM tblConfidenceIntervalOptions WHERE EstimateID = ?", {id}),
                 QStringList{"1000"});
        QCOMPARE(g_tBootOptions.NumBoot, 1000);

        // A point estimate never asks and stores no count.
        click("cmdNew");
        child<QLineEdit>("txtNewEstimateDefinitionName")->setText("Zeta");
        pickWeeks("03-Aug-2008", "10-Aug-2008");
        choose("cboEstimateTypeID", "Point estimate");
        bootSeen.clear();
        click("cmdApply");
        QCOMPARE(bootSeen, QStringList());
        QCOMPARE(count("SELECT COUNT(*) FROM tblConfidenceIntervalOptions WHERE EstimateID = ?",
                       {idNamed("Zeta")}),
                 0LL);
    }

    void editGivesANewIdentifierAndRewritesScopeAndCount() {
        openWindow();
        // Edit keeps the definition combo usable; Clear_0 and the selection leave Forks alone in
        // the areas, Add All_2 marks every species, and Apply writes it all under a new identifier
        // with the count 250 carried over.
        click("cmdEdit");
        QCOMPARE(form->state(), frmEstimateID::State::Change);
        QVERIFY(form->EditMode());
        QVERIFY(definitions()->isEnabled() && !definitions()->isHidden());
        click("cmdClear_0");
        select("lstAreasInterest", {"Forks"});
        click("cmdAddAll_2");
        click("cmdApply");

        QVERIFY(!form->EditMode());
        QCOMPARE(rowsOf(1), 0LL);
        const qint32 id = idNamed("Alpha season");
        QVERIFY(id > 3);
        QCOMPARE(definitions()->currentText(), QString("Alpha season"));
        QCOMPARE(definitions()->currentData().toInt(), id);
        QCOMPARE(definitions()->count(), 3);
        QCOMPARE(
            column("SELECT ManagementUnitID FROM tblAreasInterestDefinitions WHERE EstimateID = ?", {id}),
            QStringList{"3"});
        QCOMPARE(column("SELECT SpeciesID FROM tblSpeciesInterestDefinitions WHERE EstimateID = ? ORDER BY 1",
                        {id}),
                 (QStringList{"-9999", "1", "2"})); // Add All takes the system row too
        QCOMPARE(
            column("SELECT GearTypeID FROM tblGearInterestDefinitions WHERE EstimateID = ? ORDER BY 1", {id}),
            (QStringList{"1", "2"}));
        QCOMPARE(column("SELECT NumBoot FROM tblConfidenceIntervalOptions WHERE EstimateID = ?", {id}),
                 QStringList{"250"});
        QCOMPARE(selected("lstSpeciesInterest"), (QStringList{"Chinook", "Not Provided", "Sockeye"}));
    }

    void performedDefinitionsCannotBeEditedEvenWhenChosenDuringAChange() {
        openWindow();
        // Edit of Beta run, which has results, is refused at once and the window stays in browse.
        choose("cboEstimateDefinitionName", "Beta run");
        click("cmdEdit");
        QCOMPARE(MessageService::lastShown().title, QString("Integrity Violation"));
        QVERIFY(MessageService::lastShown().prompt.startsWith(
            "There are results associated with this estimate configuration in the database. To preserve the "
            "integrity of these results, editing the estimate configuration is not permitted."));
        QCOMPARE(form->state(), frmEstimateID::State::Browse);
        QVERIFY(!form->EditMode());

        // Edit a definition without results, then pick the performed one in the list: Apply refuses it
        // inside its write, and nothing of it goes.
        choose("cboEstimateDefinitionName", "Alpha season");
        click("cmdEdit");
        QCOMPARE(form->state(), frmEstimateID::State::Change);
        // Choosing Beta run while in change keeps the change state; the refusal comes only when
        // Apply tries to replace it, and state and edit mode stay.
        choose("cboEstimateDefinitionName", "Beta run");
        MessageService::clear();
        const qlonglong before = rowsOf(2);
        click("cmdApply");
        QCOMPARE(MessageService::lastShown().title, QString("Integrity Violation"));
        QCOMPARE(rowsOf(2), before);
        QCOMPARE(count("SELECT COUNT(*) FROM tblOUTPUT_Cpue WHERE EstimateID = 2"), 1LL);
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION"), 3LL);
        QCOMPARE(form->state(), frmEstimateID::State::Change);
        QVERIFY(form->EditMode());
    }

    void aFailedApplyKeepsTheChangeSoTheNextApplyReplaces() {
        openWindow();
        click("cmdEdit");
        // With no user chosen Apply fails with 381 and writes nothing, definition 1 keeping its 7
        // rows, and the window stays in change, so the next Apply, once a user is chosen, replaces
        // definition 1 once.
        combo("cboUserID")->setCurrentIndex(-1);
        click("cmdApply");
        QCOMPARE(MessageService::lastShown().title, QString("Database Error"));
        QCOMPARE(
            MessageService::lastShown().prompt,
            QString("A database error occurred writing to the table 'tblESTIMATE_DEFINITION'. Error number = "
                    "381, Error Description: Invalid property array index  Changes not made."));
        QVERIFY(errorLog().last().contains(
            "Vostra Application Error::basEstimateID::_OnApply.  Error: Invalid property array index."));
        QCOMPARE(form->state(), frmEstimateID::State::Change);
        QVERIFY(form->EditMode());
        QCOMPARE(rowsOf(1), 7LL); // still there under its old identifier

        choose("cboUserID", "Bo Biologist");
        click("cmdApply");
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION"), 3LL); // replaced, no second copy
        QCOMPARE(rowsOf(1), 0LL);
        QCOMPARE(scalar("SELECT UserID FROM tblESTIMATE_DEFINITION WHERE Name = 'Alpha season'").toInt(), 2);

        // A new definition without weeks fails the same way and stays in its entry.
        click("cmdNew");
        child<QLineEdit>("txtNewEstimateDefinitionName")->setText("Theta");
        MessageService::clear();
        // Without weeks the write fails with 13 and the window stays in new entry.
        click("cmdApply");
        QVERIFY(MessageService::lastShown().prompt.contains(
            "Error number = 13, Error Description: Type mismatch"));
        QCOMPARE(form->state(), frmEstimateID::State::NewEntry);
        QVERIFY(!form->EditMode());
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION"), 3LL);

        // A pooling count beyond 16 bits is refused as well.
        pickWeeks("06-Jul-2008", "13-Jul-2008");
        child<QRadioButton>("optCpuePoolingOverride_1")->setChecked(true);
        // 40000 is above 32767, the largest 16-bit signed value, so the write fails with 6 and no
        // definition is added.
        child<QLineEdit>("txtSampleSizesOver")->setText("40000");
        click("cmdApply");
        QVERIFY(MessageService::lastShown().prompt.contains("Error number = 6, Error Description: Overflow"));
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION"), 3LL);
    }

    void cancelClosesInAnyState() {
        openWindow();
        click("cmdEdit");
        // Cancel from change hides the window and puts it back in browse without writing.
        click("cmdCancel");
        QCOMPARE(form->state(), frmEstimateID::State::Browse);
        QVERIFY(!form->EditMode());
        QVERIFY(form->isHidden());
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION"), 3LL);
    }

    void deleteAsksAndTakesEverythingOfTheDefinitionAlong() {
        // Definition 2 gets output so it counts as performed; definition 1 has none.
        writeOutput(2);
        openWindow();
        // A definition without results: one question.
        MessageService::queueAnswer(vb::No);
        click("cmdDelete");
        QCOMPARE(MessageService::lastShown().title, QString("Confirm Delete"));
        QCOMPARE(MessageService::lastShown().prompt,
                 QString("Delete this estimate configuration from your system.  This action is irreversible. "
                         "Delete the scenario?"));
        QCOMPARE(rowsOf(1), 7LL);
        MessageService::queueAnswer(vb::Yes);
        click("cmdDelete");
        QCOMPARE(rowsOf(1), 0LL);
        QCOMPARE(definitions()->count(), 2);
        QCOMPARE(definitions()->currentIndex(), -1);
        QCOMPARE(form->state(), frmEstimateID::State::Browse);

        // A performed one: the warning first; No leaves everything.
        choose("cboEstimateDefinitionName", "Beta run");
        MessageService::clear();
        // The warning is the only box before the No: shown() holds one entry, with the second
        // button, No, as default.
        MessageService::queueAnswer(vb::No);
        click("cmdDelete");
        QCOMPARE(MessageService::shown().size(), 1);
        QCOMPARE(MessageService::lastShown().title, QString("Warning"));
        QCOMPARE(MessageService::lastShown().style, vb::YesNo + vb::Critical + vb::DefaultButton2);
        QVERIFY(rowsOf(2) > 8);
        // Two Yes answers, for the warning and for the question after it.
        MessageService::queueAnswer(vb::Yes);
        MessageService::queueAnswer(vb::Yes);
        click("cmdDelete");
        QCOMPARE(rowsOf(2), 0LL); // output of all eight tables with it

        // Deleting the last one leaves an empty list.
        choose("cboEstimateDefinitionName", "Gamma");
        MessageService::queueAnswer(vb::Yes);
        click("cmdDelete");
        QCOMPARE(definitions()->count(), 0);
        // With nothing selected Edit and Delete report and change nothing.
        MessageService::clear();
        // With the list empty, Edit and Delete each show an error ending in a hint to select a
        // scenario first, log it, and leave the window in browse.
        click("cmdEdit");
        QVERIFY(MessageService::lastShown().prompt.endsWith(
            "  Navigation cancelled.  Please ensure that you have selected a valid scenario before "
            "attempting to edit."));
        QVERIFY(
            errorLog().last().contains("Vostra Application Error::frmEstimateID::cmdEdit::Click.  Error: "));
        click("cmdDelete");
        QVERIFY(MessageService::lastShown().prompt.endsWith("before attempting to delete."));
        QCOMPARE(form->state(), frmEstimateID::State::Browse);
    }

    // New right after a Delete starts from the same choices as New in a freshly opened window, every
    // list chosen, and Apply stores the new definition with them. Worked with clicks and keys.
    void newAfterADeleteStartsAsInAFreshWindow() {
        openWindow();
        QCOMPARE(definitions()->currentText(), QStringLiteral("Alpha season"));
        MessageService::queueAnswer(vb::Yes); // "Delete this estimate configuration ..."
        press("cmdDelete");
        QCOMPARE(definitions()->count(), 2);
        QCOMPARE(definitions()->currentIndex(), -1);
        press("cmdNew");
        QCOMPARE(form->state(), frmEstimateID::State::NewEntry);
        const QStringList afterDelete = choices();

        // New in a window opened now.
        std::unique_ptr<frmEstimateID> deletedIn = std::move(form);
        openWindow();
        press("cmdNew");
        QCOMPARE(afterDelete, choices());
        for (const QString& choice : afterDelete.mid(0, 7))
            QVERIFY2(!choice.endsWith(QLatin1Char('=')), qPrintable(choice));
        form = std::move(deletedIn);

        MessageService::clear();
        // The first window must be active for the real click and key clicks below to reach it.
        form->activateWindow(); // the window the user goes back to
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::mouseClick(child<QLineEdit>("txtNewEstimateDefinitionName"), Qt::LeftButton);
        // Keys go to whatever has focus after the click, so a click that did not focus the name
        // box shows up as a definition never stored.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Delta"));
        calendarPicks = {QStringLiteral("13-Jul-2008"), QStringLiteral("27-Jul-2008")};
        press("cmdCalendarWeekStart");
        press("cmdCalendarWeekEnd");
        press("cmdApply");
        QVERIFY2(prompts().isEmpty(), qPrintable(prompts().join(QStringLiteral(" | "))));
        QCOMPARE(form->state(), frmEstimateID::State::Browse);
        const qint32 id = idNamed(QStringLiteral("Delta"));
        QVERIFY(id > 3);
        QCOMPARE(definitions()->currentData().toInt(), id);
        // The choices of "Beta run", the first definition now, as a fresh window shows it.
        QCOMPARE(
            column(
                "SELECT UserID || ' ' || EstimateTypeID || ' ' || InstEff_ObservationModeScenarioID || ' ' "
                "|| \"24hr_AggregationScenarioID\" || ' ' || Cpue_AggregationScenarioID || ' ' || "
                "Cpue_ContactMethodEstimatorScenarioID || ' ' || Cpue_PoolingOverrideNum || ' ' || "
                "MultiCpueEstimatorApproachID || ' ' || PreferRatioofMeans || ' ' || WeeklyEstimates "
                "FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?",
                {id}),
            QStringList{"2 1 2 2 2 2 30 2 0 0"});
    }

    // Run hides the estimate window while the engine works, and the run's last box comes over the
    // window the user opened it from: once that box is answered with a key, that window has the
    // keyboard again, and the user's next keys land there.
    void afterARunTheKeyboardIsBackWhereTheUserWas() {
        // Installed before the windows are made; the runner hides the estimate window and shows a
        // final box, as a run ends.
        KeyboardReturn::install();
        testsupport::WindowTheUserIsIn from;
        QVERIFY(from.ready());
        EstimationRunLink::setRunner([](qint32, const std::function<void()>& hide) {
            hide();
            MessageService::MsgBox(QStringLiteral("The estimate has been run."), vb::Information);
        });
        openWindow();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Real boxes are shown through the widget presenter for this test; ModalAnswers answers
        // the one that appears with a key, and its scope ends before the keyboard is checked.
        WidgetMessagePresenter shown;
        const testsupport::RealBoxes real(shown);
        {
            testsupport::ModalAnswers answers;
            press("cmdRun");
            QCOMPARE(answers.answered, 1);
        }
        // The run unloads and hides the estimate window.
        QVERIFY(form->isUnloaded());
        QVERIFY(!form->isVisible());
        QWidget* keyboard = testsupport::whereTheKeyboardIs();
        QVERIFY2(keyboard, "the keyboard went nowhere");
        QTest::keyClicks(keyboard, QStringLiteral("next"));
        QCOMPARE(from.note->text(), QStringLiteral("next"));
    }

    // After a delete nothing is selected, and nothing of the definition that is gone stays shown; Run
    // then starts nothing.
    void aDeletedDefinitionIsNoLongerShown() {
        // Beta run gets output, so its delete asks twice and removes output as well.
        writeOutput(2);
        QList<qint32> runs;
        EstimationRunLink::setRunner([&](qint32 id, const std::function<void()>&) { runs << id; });
        openWindow();
        choose("cboEstimateDefinitionName", "Beta run");
        QCOMPARE(child<QPlainTextEdit>("txtEstimateDefinitionDescription")->toPlainText(), QString("Second"));
        MessageService::queueAnswer(vb::Yes);
        MessageService::queueAnswer(vb::Yes);
        click("cmdDelete");
        QCOMPARE(rowsOf(2), 0LL);
        QCOMPARE(definitions()->currentIndex(), -1);
        QCOMPARE(child<QPlainTextEdit>("txtEstimateDefinitionDescription")->toPlainText(), QString());
        for (const char* name : {"lblCreatedDate", "lblWeekStart", "lblWeekEnd", "lblYear"})
            QVERIFY2(label(name).isEmpty(), name);
        for (const char* name : {"lstAreasInterest", "lstSpeciesInterest", "lstGearInterest"})
            QVERIFY2(selected(name).isEmpty(), name);
        for (const char* name : {"cboUserID", "cboEstimateTypeID", "cboInstEff_ObservationModeScenID",
                                 "cbo24hr_AggregationScenarioID", "cboMultiCpueEstimatorApproachID",
                                 "cboCpue_AggregationScenarioID", "cboCpueContactMethodEstimatorScenID"})
            QVERIFY2(combo(name)->currentIndex() == -1, name);
        MessageService::clear();
        // Run with nothing chosen fails with 381 before the runner is called, and the window
        // stays.
        QTest::mouseClick(child<QPushButton>("cmdRun"), Qt::LeftButton);
        QVERIFY(runs.isEmpty());
        QVERIFY(form->isVisible());
        QVERIFY(MessageService::lastShown().prompt.startsWith(
            "An error occurred trying to execute the catch estimation algorithm. Error number = 381"));
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION"), 2LL);
    }

    // Deleting a big estimate, or clearing the output of its unfinished run, takes a while: meanwhile
    // the pointer is busy, the estimate window itself (which covers the main window's status panel)
    // shows what goes on and how far in its progress bar, the bar is painted, and a click is dropped
    // rather than carried out afterwards. Started with a real click, the questions answered Yes.
    void aLongDeleteShowsItsProgressInTheEstimateWindow_data() {
        QTest::addColumn<bool>("clear");
        QTest::newRow("delete") << false;
        QTest::newRow("clear of an unfinished run") << true;
    }
    void aLongDeleteShowsItsProgressInTheEstimateWindow() {
        QFETCH(bool, clear);
        // 15,000 replicates × 20 weeks = 300,000 catch rows, and 299,980 CPUE rows without
        // replicate 0, enough that the probe can watch the removal going on.
        g_oDatabase.Execute(QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r "
                                           "WHERE n < 14999), s(k) AS (SELECT 1 "
                                           "UNION ALL SELECT k + 1 FROM s WHERE k < 20) INSERT INTO "
                                           "tblOUTPUT_CATCH SELECT 2, n, 2008, 30 + k, 3, "
                                           "1, 1, n FROM r, s"));
        g_oDatabase.Execute(
            QStringLiteral("INSERT INTO tblOUTPUT_Cpue SELECT EstimateID, Replicate, Year, Week, "
                           "ManagementUnitID, GearTypeID, SpeciesID, 0.5 FROM tblOUTPUT_CATCH "
                           "WHERE EstimateID = 2 AND Replicate > 0"));
        // For the clear case Beta run is marked unfinished, 15,000 of 20,000 replicates stored, so
        // Run offers to remove its output.
        if (clear)
            g_oDatabase.Execute("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                                "ReplicatesStored, RunFinished) VALUES (2, 20000, 15000, 0)");
        EstimationRunLink::setRunner([](qint32, const std::function<void()>&) {});
        // Status starts as Ready so the end can show which path touched it.
        mainForm.panels["Status"] = QStringLiteral("Ready");
        openWindow();
        choose("cboEstimateDefinitionName", "Beta run");
        MessageService::clear();
        auto* bar = child<QProgressBar>("prgProgress");
        QVERIFY(!bar->isVisible());

        const QString working = clear
                                    ? QStringLiteral("Removing the output of the unfinished run: ")
                                    : QStringLiteral("Deleting the estimate configuration and its results: ");
        int ticks = 0, paints = 0;
        bool busy = true;
        QStringList said;
        // Counts paint events of the progress bar, to show the bar was painted during the removal.
        struct PaintCount : QObject {
            int* paints;
            explicit PaintCount(int* p) : paints(p) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) ++*paints;
                return false;
            }
        } counter(&paints);
        QTimer probe;
        probe.setInterval(1);
        // On each tick while the bar shows: its text is kept, the pointer must still be the
        // hourglass, Cancel is clicked, and on the first tick the window system is asked to close
        // the window.
        connect(&probe, &QTimer::timeout, this, [&] {
            if (!bar->isVisible()) return;
            ++ticks;
            said << bar->text();
            busy = busy && ScreenPointer::isHourglass();
            // A click meanwhile (here on Cancel) is dropped: the window stays. So does a close by the
            // window system (its close box), which is answered.
            QTest::mouseClick(child<QPushButton>("cmdCancel"), Qt::LeftButton);
            if (ticks == 1) form->windowHandle()->close();
        });
        bar->installEventFilter(&counter);
        probe.start();
        MessageService::queueAnswer(vb::Yes);
        MessageService::queueAnswer(vb::Yes);
        QTest::mouseClick(child<QPushButton>(clear ? "cmdRun" : "cmdDelete"), Qt::LeftButton);
        probe.stop();
        bar->removeEventFilter(&counter);

        QCOMPARE(count("SELECT COUNT(*) FROM tblOUTPUT_CATCH WHERE EstimateID = 2"), 0LL);
        // The probe saw the bar at two moments at least.
        QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
        QList<MessageService::Shown> notices;
        for (const MessageService::Shown& shown : MessageService::shown())
            if (shown.kind == QLatin1String("notice")) notices << shown;
        // The close request is answered with exactly one notice, whose text depends on which
        // removal runs.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].prompt,
                 clear
                     ? QStringLiteral("The output of the unfinished run is being removed.  The window can be "
                                      "closed when the removal has ended.")
                     : QStringLiteral("The estimate configuration and its results are being deleted.  The "
                                      "window can be closed when the delete has ended."));
        QVERIFY(busy);
        QVERIFY(paints > 0);
        for (const QString& text : said)
            QVERIFY2(text.startsWith(working) && text.endsWith(QLatin1String(" %...")), qPrintable(text));
        QVERIFY2(said.first() != said.last(), qPrintable(said.join(" / "))); // it says how far it is
        QVERIFY(!bar->isVisible());
        // The clear's rerun sets Status to Available; the delete leaves Ready and the window open.
        QCOMPARE(mainForm.panels.value("Status"), clear ? QString("Available") : QString("Ready"));
        if (!clear) QVERIFY(form->isVisible());
        QVERIFY(!ScreenPointer::isHourglass());
    }

    void weekEntryThroughTheCalendar() {
        openWindow();
        click("cmdNew");
        const QString sunday = "Please select a day ending on Sunday";
        const QString years = "Estimates may not span years.  Please select the appropriate dates.";
        const QString order =
            "The end date must be greater than the start date.  Please select the appropriate dates.";

        calendarPicks = {"05-Jul-2008"}; // a Saturday
        click("cmdCalendarWeekStart");
        QCOMPARE(MessageService::lastShown().prompt, sunday);
        QCOMPARE(MessageService::lastShown().style, vb::OKOnly + vb::Exclamation);
        QVERIFY(label("lblWeekStart").isEmpty());

        // The end week picked first fixes the year to 2008; a start in 2009 is then refused as
        // spanning years, and end and year stay.
        calendarPicks = {"28-Dec-2008"};
        click("cmdCalendarWeekEnd");
        QCOMPARE(label("lblWeekEnd"), QString("28-Dec-2008"));
        QCOMPARE(label("lblYear"), QString("2008"));
        calendarPicks = {"04-Jan-2009"};
        click("cmdCalendarWeekStart");
        QCOMPARE(MessageService::lastShown().prompt, years);
        QVERIFY(label("lblWeekStart").isEmpty());
        QCOMPARE(label("lblWeekEnd"), QString("28-Dec-2008"));
        QCOMPARE(label("lblYear"), QString("2008"));

        // 30 November is before the start week of 7 December, so it is refused and the end label
        // stays empty.
        calendarPicks = {"07-Dec-2008"};
        click("cmdCalendarWeekStart");
        QCOMPARE(label("lblWeekStart"), QString("07-Dec-2008"));
        calendarPicks = {"30-Nov-2008"}; // before the first week
        click("cmdCalendarWeekEnd");
        QCOMPARE(MessageService::lastShown().prompt, order);
        QVERIFY(label("lblWeekEnd").isEmpty());
        QCOMPARE(label("lblWeekStart"), QString("07-Dec-2008"));

        // The year follows the week picked last.
        MessageService::clear();
        // Picking a start in 2009 changes the year at once, before an end is picked.
        calendarPicks = {"05-Jul-2009"};
        click("cmdCalendarWeekStart");
        QCOMPARE(label("lblYear"), QString("2009"));
        calendarPicks = {"05-Jul-2009"};
        click("cmdCalendarWeekEnd");
        QCOMPARE(label("lblWeekEnd"), QString("05-Jul-2009"));
        QVERIFY(prompts().isEmpty());
    }

    void bootstrapDialogProposesConfirmsAndRefuses() {
        // The stored count, or 1000 when there is none.
        const struct {
            qint32 id;
            // Definition 1 stores 250; definition 3 has no row and ids 0 and -1 name none, so 1000
            // is proposed for them.
            QString shown;
        } cases[] = {{1, "250"}, {3, "1000"}, {0, "1000"}, {-1, "1000"}};
        for (const auto& c : cases) {
            bootSeen.clear();
            // An empty script closes the dialog without OK or Cancel; the result is not OK, yet
            // g_tBootOptions already holds the count proposed.
            scriptBootDialog({}, true);
            const BootOptionsResult r = basBootOptions::frmBootOptions_Show(c.id);
            QCOMPARE(bootSeen, QStringList{c.shown});
            QVERIFY(!r.OK); // closed without a button, as after Cancel
            QCOMPARE(g_tBootOptions.NumBoot, c.shown.toInt());
        }

        scriptBootDialog({"300"});
        BootOptionsResult r = basBootOptions::frmBootOptions_Show(1);
        QVERIFY(r.OK && g_tBootOptions.OK);
        QCOMPARE(g_tBootOptions.NumBoot, 300);

        scriptBootDialog({"300"}, false);
        basBootOptions::frmBootOptions_Show(1);
        QVERIFY(!g_tBootOptions.OK);
        QCOMPARE(g_tBootOptions.NumBoot, 250); // the count proposed when it opened

        // 12.5 is accepted and rounded half to even, to 12.
        scriptBootDialog({"12.5"});
        basBootOptions::frmBootOptions_Show(1);
        QCOMPARE(g_tBootOptions.NumBoot, 12);

        // Anything but a whole number of at least 1 keeps the dialog open with a message.
        MessageService::clear();
        // "0", "-4", "lots", an empty text and "2147483648" are each refused with a box, five in
        // all; "7" is accepted.
        scriptBootDialog({"0", "-4", "lots", "", "2147483648", "7"});
        r = basBootOptions::frmBootOptions_Show(1);
        QCOMPARE(MessageService::shown().size(), 5);
        QCOMPARE(MessageService::lastShown().prompt, BootCount::refusalText());
        QVERIFY(r.OK);
        QCOMPARE(r.NumBoot, 7);

        // A failed read: reported, the dialog is not shown.
        MessageService::clear();
        bootSeen.clear();
        // Without the table the read fails: the dialog never opens, the result is empty, and
        // g_tBootOptions keeps the 7 last accepted.
        g_oDatabase.Execute("DROP TABLE tblConfidenceIntervalOptions");
        r = basBootOptions::frmBootOptions_Show(1);
        QCOMPARE(bootSeen, QStringList());
        QVERIFY(!r.OK);
        QCOMPARE(r.NumBoot, 0);
        QCOMPARE(g_tBootOptions.NumBoot, 7);
        QCOMPARE(MessageService::lastShown().title, QString("Navigation Error"));
        QVERIFY(MessageService::lastShown().prompt.startsWith(
            "A database error occurred while reading from the table 'tblConfidenceIntervalOptions'. Error "
            "number = "));
        QVERIFY(MessageService::lastShown().prompt.endsWith("  Navigation cancelled."));
        QVERIFY(errorLog().last().contains("Vostra Application Error::basBootOptions::_Show.  Error: "));
    }

    void bootstrapViewButton() {
        openWindow();
        click("cmdEdit");
        scriptBootDialog({"75"});
        // In change, View opens the dialog with the stored 250; the 75 accepted there is what
        // Apply stores for the new definition.
        click("cmdViewBootDef");
        QCOMPARE(bootSeen, QStringList{"250"});
        click("cmdApply");
        QCOMPARE(column("SELECT NumBoot FROM tblConfidenceIntervalOptions WHERE EstimateID = ?",
                        {idNamed("Alpha season")}),
                 QStringList{"75"});

        choose("cboEstimateDefinitionName", "Gamma");
        click("cmdEdit");
        MessageService::clear();
        // Once the type is switched to point estimate, View shows a Not Applicable box instead of
        // the dialog.
        choose("cboEstimateTypeID", "Point estimate");
        bootSeen.clear();
        click("cmdViewBootDef");
        QCOMPARE(bootSeen, QStringList());
        QCOMPARE(MessageService::lastShown().title, QString("Not Applicable"));
        QCOMPARE(MessageService::lastShown().prompt,
                 QString("Confidence intervals are not provided under the point estimate option. "));
    }

    void aStoredCountBelowOneIsNeverTakenAsACount() {
        // A stored count of 0 is not taken: the window opens with no count at hand, and Apply asks
        // with 1000.
        g_oDatabase.Execute("UPDATE tblConfidenceIntervalOptions SET NumBoot = 0 WHERE EstimateID = 1");
        openWindow();
        QVERIFY(!g_tBootOptions.OK);
        click("cmdEdit");
        scriptBootDialog({"500"});
        click("cmdApply");
        QCOMPARE(bootSeen, QStringList{"1000"});
        QCOMPARE(column("SELECT NumBoot FROM tblConfidenceIntervalOptions WHERE EstimateID = ?",
                        {idNamed("Alpha season")}),
                 QStringList{"500"});
    }

    void spaceAndDeleteDoNothingInTheCombos() {
        openWindow();
        click("cmdEdit");
        QComboBox* user = combo("cboUserID");
        user->lineEdit()->setFocus();
        // Space and Delete in the user combo's edit box leave both the chosen entry and its text
        // unchanged.
        QTest::keyClick(user->lineEdit(), Qt::Key_Space);
        QTest::keyClick(user->lineEdit(), Qt::Key_Delete);
        QCOMPARE(user->currentText(), QString("Ann Analyst"));
        QCOMPARE(user->lineEdit()->text(), QString("Ann Analyst"));
    }

    void runRefusesAPerformedDefinition() {
        QList<qint32> runs;
        EstimationRunLink::setRunner([&](qint32 id, const std::function<void()>&) { runs << id; });
        openWindow();
        choose("cboEstimateDefinitionName", "Beta run");
        // Beta run has results: Run refuses with the integrity box, the runner is not called, the
        // window stays and no panel text is set.
        click("cmdRun");
        QCOMPARE(MessageService::lastShown().title, QString("Integrity Violation"));
        QCOMPARE(
            MessageService::lastShown().prompt,
            QString("There are results associated with this estimate configuration in the database. Editing "
                    "the estimate configuration is therefore invalid."));
        QVERIFY(runs.isEmpty());
        QVERIFY(form->isVisible());
        QVERIFY(mainForm.panels.isEmpty());
    }

    // Choosing the definition whose last run did not finish says so; Run offers to remove that run's
    // output (No keeps it and runs nothing; Yes removes every output row of that estimate and its
    // status, nothing of any other estimate) and runs the estimate again.
    void anUnfinishedRunIsSaidAndRunOffersToClearIt() {
        // Estimates 2 and 3 both get output; 2's last run is marked unfinished with 3 of 10
        // replicates, 3's as finished.
        writeOutput(2);
        writeOutput(3);
        g_oDatabase.Execute("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                            "ReplicatesStored, RunFinished) VALUES (2, 10, 3, 0), (3, 1, 1, 1)");
        QList<qint32> runs;
        EstimationRunLink::setRunner([&](qint32 id, const std::function<void()>&) { runs << id; });
        openWindow();
        choose("cboEstimateDefinitionName", "Beta run");
        const QString said =
            QStringLiteral("The last run of this estimate did not finish: 3 of 10 replicates were stored.");
        // Choosing it says what must be done before it can be changed or run again.
        QCOMPARE(MessageService::lastShown().prompt, said + kRemoveItsOutputFirst);
        MessageService::clear();
        click("cmdEdit");
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Integrity Violation"));

        MessageService::clear();
        // No: the question is the only prompt, its default is the second button, and nothing runs
        // or is removed.
        MessageService::queueAnswer(vb::No);
        QTest::mouseClick(child<QPushButton>("cmdRun"), Qt::LeftButton);
        QCOMPARE(prompts(),
                 QStringList{said + "\r\n\r\nRemove the output of that run and run the estimate again?"});
        QCOMPARE(MessageService::lastShown().style, vb::YesNo + vb::Question + vb::DefaultButton2);
        QVERIFY(runs.isEmpty());
        QCOMPARE(count("SELECT COUNT(*) FROM tblOUTPUT_CATCH WHERE EstimateID = 2"), 1LL);

        // Yes removes every output row and the status row of estimate 2 only, then runs it once;
        // estimate 3's rows and status row stay.
        const qlonglong otherRows = rowsOf(3);
        MessageService::queueAnswer(vb::Yes);
        QTest::mouseClick(child<QPushButton>("cmdRun"), Qt::LeftButton);
        QCOMPARE(runs, QList<qint32>{2});
        for (const QString& t : kOutputTables)
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EstimateID = 2").arg(t)), 0LL);
        QCOMPARE(count("SELECT COUNT(*) FROM tblEstimateRunStatus"), 1LL);
        QCOMPARE(rowsOf(3), otherRows);
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = 2"), 1LL);
    }

    // The chosen estimate's unfinished run is still going on: another user's run of it (a second
    // process holds its mark), also where a link planted at the lock file's name keeps the lock file
    // from being used: the marks in the survey file show the run. Run says so and offers nothing;
    // nothing of the estimate is touched.
    void anUnfinishedRunThatGoesOnIsLeftAlone_data() {
        QTest::addColumn<bool>("linkAtTheLockFile");
        QTest::newRow("another user's run goes on") << false;
        QTest::newRow("another user's run goes on, a link at the lock file's name") << true;
    }
    void anUnfinishedRunThatGoesOnIsLeftAlone() {
        QFETCH(bool, linkAtTheLockFile);
        writeOutput(2);
        g_oDatabase.Execute("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                            "ReplicatesStored, RunFinished) VALUES (2, 10, 3, 0)");
        const qlonglong before = rowsOf(2);
        QList<qint32> runs;
        EstimationRunLink::setRunner([&](qint32 id, const std::function<void()>&) { runs << id; });
        const QString lockFile = EstimateRunStatus::lockFilePath(g_oDatabase.Name());
        // In the link case the lock file the open made is removed and a link to a path in the
        // sandbox is put at its name.
        if (linkAtTheLockFile) {
            // The lock file that the program's open made is replaced by the link.
            QFile::remove(lockFile);
            QVERIFY(QFile::link(box->path("elsewhere"), lockFile));
        }
        QProcess holder;
        // The child holds estimate 2's run mark and prints "held" once it has it; each wait for it
        // is bounded at a minute.
        holder.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(kHoldMarkArgument), g_oDatabase.Name(), QStringLiteral("2")});
        QVERIFY(holder.waitForStarted(60000) && holder.waitForReadyRead(60000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        const QString said = EstimateRunStatus::runningElsewhereText();
        openWindow();
        choose("cboEstimateDefinitionName", "Beta run");
        // Choosing the estimate brings no box; only Run speaks of the run going on.
        QCOMPARE(prompts(), QStringList());

        MessageService::clear();
        QTest::mouseClick(child<QPushButton>("cmdRun"), Qt::LeftButton);
        QCOMPARE(prompts(), QStringList{said});
        QCOMPARE(MessageService::lastShown().style, vb::OKOnly + vb::Exclamation);
        QVERIFY(runs.isEmpty());
        QVERIFY(form->isVisible());
        QCOMPARE(rowsOf(2), before);
        QCOMPARE(count("SELECT ReplicatesStored FROM tblEstimateRunStatus WHERE EstimateID = 2"), 3LL);
        // A line on stdin lets the child return; closing the channel also ends its getline if the
        // line is not read.
        holder.write("done\n");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(60000));
    }

    // Another user's run of the chosen estimate goes on (a second process holds its mark): Delete,
    // though confirmed, removes nothing of it and says why.
    void aDefinitionBeingRunElsewhereIsNotDeleted() {
        // The Delete is confirmed twice yet cancelled while the mark is held; once the holder has
        // exited, the same two answers let it go through.
        writeOutput(2);
        g_oDatabase.Execute("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                            "ReplicatesStored, RunFinished) VALUES (2, 10, 3, 0)");
        const qlonglong before = rowsOf(2);
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(kHoldMarkArgument), g_oDatabase.Name(), QStringLiteral("2")});
        QVERIFY(holder.waitForStarted(60000) && holder.waitForReadyRead(60000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        openWindow();
        choose("cboEstimateDefinitionName", "Beta run");
        MessageService::clear();
        MessageService::queueAnswer(vb::Yes);
        MessageService::queueAnswer(vb::Yes);
        QTest::mouseClick(child<QPushButton>("cmdDelete"), Qt::LeftButton);
        QCOMPARE(MessageService::lastShown().prompt,
                 EstimateRunStatus::runningElsewhereText() + QStringLiteral("  Delete cancelled."));
        QCOMPARE(rowsOf(2), before);
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = 2"), 1LL);
        QCOMPARE(count("SELECT ReplicatesStored FROM tblEstimateRunStatus WHERE EstimateID = 2"), 3LL);
        holder.write("done\n");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(60000));

        // Once that run has ended, the same Delete goes through.
        MessageService::queueAnswer(vb::Yes);
        MessageService::queueAnswer(vb::Yes);
        QTest::mouseClick(child<QPushButton>("cmdDelete"), Qt::LeftButton);
        QCOMPARE(rowsOf(2), 0LL);
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = 2"), 0LL);
    }

    // The program is killed (kill -9) part-way through the delete of a big estimate in its estimate
    // window, or through the removal of the output of its unfinished run. In a later session the
    // estimate's status says which of the two stopped, and so does the window: choosing the estimate,
    // and Run, which runs nothing after a stopped delete and offers to go on with a stopped clear. The
    // delete, or the clear, made again removes the rest.
    void aRemovalKilledPartWayIsToldInTheNextSession_data() {
        QTest::addColumn<bool>("clear");
        QTest::newRow("delete") << false;
        QTest::newRow("clear of an unfinished run") << true;
    }
    void aRemovalKilledPartWayIsToldInTheNextSession() {
        QFETCH(bool, clear);
        using Removal = EstimateRunStatus::Status::Removal;
        // Big output for estimate 2, so the child has removal left to do when it is killed.
        writeBigOutput();
        // Clear case: 12,000 of 30,000 replicates stored and unfinished; delete case: all stored
        // and finished.
        g_oDatabase.Execute(QStringLiteral("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                                           "ReplicatesStored, RunFinished) VALUES (2, 30000, ?, ?)"),
                            {clear ? 12000 : 30000, clear ? 0 : 1});
        const QString outputRows = QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM tblOUTPUT_CATCH WHERE EstimateID = 2) + (SELECT COUNT(*) FROM "
            "tblOUTPUT_Cpue WHERE EstimateID = 2)");
        const qlonglong before = count(outputRows);
        const QString path = g_oDatabase.Name();

        QProcess program;
        // The child is this executable again, started as removeInWindow on the same survey file.
        program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kRemoveArgument), path,
                                                                clear ? QStringLiteral("clear") : "delete"});
        QVERIFY(program.waitForStarted(60000));
        // Killed once a part of the output is gone for good (committed), where it stays, the window still
        // showing the removal going on.
        QList<QByteArray> shown;
        // Lines are read until "stopped" arrives or the child ends; each wait is bounded at a
        // minute.
        while (!shown.contains("stopped") && program.state() == QProcess::Running)
            if (program.canReadLine() || program.waitForReadyRead(60000))
                shown << program.readLine().trimmed();
        // A SIGKILL takes effect once a write to the disk under way has ended: on a busy disk a while.
        if (program.state() != QProcess::NotRunning) {
            // On Unix kill sends SIGKILL, so the child runs no code of its own after this.
            program.kill();
            QVERIFY(program.waitForFinished(60000));
        }
        // Output still buffered is read after the exit, so a "done" printed late would be caught
        // as well.
        shown << program.readAllStandardOutput().trimmed().split('\n');
        QVERIFY2(shown.contains("stopped") && !shown.contains("done"), shown.join(" ").constData());
        // CrashExit shows the child ended by the signal and did not return.
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        const qlonglong left = count(outputRows);

        // The next session.
        closeSurvey();
        // A new workspace and connection on the same file, as the next session would open it.
        g_oWorkspace = dao::DBEngine::CreateWorkspace();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        // The file must be consistent after the kill, and the committed count must be unchanged:
        // some output removed, not all.
        QCOMPARE(scalar("PRAGMA integrity_check").toString(), QString("ok"));
        QCOMPARE(count(outputRows), left);
        QVERIFY2(left > 0 && left < before, qPrintable(QString::number(left)));
        // The status row tells which removal stopped: Clear for the clear of the unfinished run,
        // Delete for the delete.
        const std::optional<EstimateRunStatus::Status> status = EstimateRunStatus::read(g_oDatabase, 2);
        QVERIFY(status && !status->finished);
        QCOMPARE(status->removal, clear ? Removal::Clear : Removal::Delete);
        const QString said =
            clear
                ? QStringLiteral("The output of this estimate's unfinished run was only partly removed: the "
                                 "rest is still in the database, and the estimate still counts as one whose "
                                 "last run did not finish.")
                : QStringLiteral(
                      "The delete stopped before it was done: part of the estimate's results has "
                      "been removed, and the rest is still in the database.  The estimate can no "
                      "longer be run; delete the estimate configuration again to remove the rest.");
        QList<qint32> runs;
        EstimationRunLink::setRunner([&](qint32 id, const std::function<void()>&) { runs << id; });
        openWindow();
        choose("cboEstimateDefinitionName", "Beta run");
        QCOMPARE(prompts(), QStringList{clear ? said + kRemoveItsOutputFirst : said});
        QCOMPARE(MessageService::lastShown().style, vb::OKOnly + vb::Exclamation);

        MessageService::clear();
        MessageService::queueAnswer(vb::Yes);
        QTest::mouseClick(child<QPushButton>("cmdRun"), Qt::LeftButton);
        if (clear) {
            // Run offers to remove the rest and run the estimate again.
            QCOMPARE(prompts(),
                     QStringList{said + "\r\n\r\nRemove the output of that run and run the estimate "
                                        "again?"});
            QCOMPARE(runs, QList<qint32>{2});
        } else {
            // Run runs nothing and removes nothing; Delete removes the rest.
            QCOMPARE(prompts(), QStringList{said});
            QVERIFY(runs.isEmpty());
            QCOMPARE(count(outputRows), left);
            MessageService::clear();
            MessageService::queueAnswer(vb::Yes);
            MessageService::queueAnswer(vb::Yes);
            QTest::mouseClick(child<QPushButton>("cmdDelete"), Qt::LeftButton);
            QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION WHERE EstimateID = 2"), 0LL);
        }
        for (const QString& t : kOutputTables)
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EstimateID = 2").arg(t)), 0LL);
        QCOMPARE(count("SELECT COUNT(*) FROM tblEstimateRunStatus WHERE EstimateID = 2"), 0LL);
    }

    void runHandsTheSelectedIdentifierToTheEngineAndCloses() {
        QList<qint32> runs;
        bool hiddenDuringRun = false;
        // The runner records the identifier, hides the window and writes a CPUE row; during the
        // run the window must be hidden but not yet unloaded.
        EstimationRunLink::setRunner([&](qint32 id, const std::function<void()>& hide) {
            runs << id;
            hide();
            hiddenDuringRun = !form->isVisible() && !form->isUnloaded();
            // The engine writes its output as it goes.
            g_oDatabase.Execute("INSERT INTO tblOUTPUT_Cpue VALUES (?, 0, 2008, 28, 1, 1, 1, 0.1)", {id});
        });
        openWindow();
        select("lstAreasInterest", {"Forks"}); // shown, not stored: the engine reads the stored definition
        click("cmdRun");
        QCOMPARE(runs, QList<qint32>{1});
        QVERIFY(hiddenDuringRun);
        QVERIFY(form->isUnloaded());
        QVERIFY(!form->isVisible());
        // After the run the window is unloaded and the status panel reads Available.
        QCOMPARE(mainForm.panels.value("Status"), QString("Available"));
        QVERIFY(prompts().isEmpty());

        // Reopened, the same definition is now refused.
        openWindow();
        // The row the runner wrote makes definition 1 performed, so the second Run is refused and
        // the runner is not called again.
        click("cmdRun");
        QCOMPARE(MessageService::lastShown().title, QString("Integrity Violation"));
        QCOMPARE(runs.size(), 1);
    }

    void runFailuresKeepTheWindowOpen() {
        // No engine connected.
        openWindow();
        // With no runner set Run fails with 30000 and logs it; later, on an empty database, it
        // fails with 381 before the runner, whose QFAIL would catch a call.
        click("cmdRun");
        QVERIFY(MessageService::lastShown().prompt.startsWith(
            "An error occurred trying to execute the catch estimation algorithm. Error number = 30000"));
        QVERIFY(MessageService::lastShown().prompt.endsWith(
            "  Event cancelled.  Please ensure that you have selected a valid scenario."));
        QCOMPARE(MessageService::lastShown().style, vb::OKOnly + vb::Critical);
        QVERIFY(errorLog().last().contains("Unexpected error during: \r\n frmEstimateID::cmdRun::Click"));
        QVERIFY(form->isVisible());

        // No definition selected.
        EstimationRunLink::setRunner([](qint32, const std::function<void()>&) { QFAIL("ran"); });
        closeSurvey();
        openSurvey(*box, QString(), true);
        openWindow();
        click("cmdRun");
        QVERIFY(MessageService::lastShown().prompt.startsWith(
            "An error occurred trying to execute the catch estimation algorithm. Error number = 381"));
        QVERIFY(form->isVisible());
        QVERIFY(mainForm.panels.isEmpty());
    }

    // Pictures of the window for people to look at: every tab of both tab controls, in the change
    // state where every control is usable, and the bootstrap dialog.
    void picturesOfEveryTab() {
        openWindow();
        click("cmdEdit");
        auto* scope = child<QTabWidget>("sstAOIdefinition");
        auto* survey = child<QTabWidget>("sstSurveyComponents");
        for (int i = 0; i < scope->count(); ++i) {
            scope->setCurrentIndex(i);
            // The survey tab control may have fewer pages, so its index wraps with the modulo.
            survey->setCurrentIndex(i % survey->count());
            QCoreApplication::processEvents();
            QVERIFY(form->grab().save(QStringLiteral(VOSTRA_BUILD_DIR "/screenshot-estimate-%1.png").arg(i)));
        }
        // The bootstrap dialog is grabbed from inside its driver after it is shown and has
        // processed its events, so the picture is of the open dialog.
        ModalDriver<frmBootOptions>::set([](frmBootOptions& d) {
            d.show();
            QCoreApplication::processEvents();
            d.grab().save(QStringLiteral(VOSTRA_BUILD_DIR "/screenshot-estimate-bootstrap.png"));
        });
        click("cmdViewBootDef");
    }
};

int main(int argc, char** argv) {
    // The two child modes are checked before any test setup, so a child never runs the test class:
    // the remove flag runs removeInWindow, the hold flag takes the run mark, and anything else
    // runs the tests.
    if (argc == 4 && std::string(argv[1]) == kRemoveArgument)
        return removeInWindow(argc, argv, QString::fromLocal8Bit(argv[2]), std::string(argv[3]) == "clear");
    // The child: another user's run of an estimate, holding its mark until told to let go.
    if (argc == 4 && std::string(argv[1]) == kHoldMarkArgument) {
        // The mark object lives until main returns after the getline below, so the parent decides
        // how long the other run lasts; "not held" makes the parent's check fail.
        const EstimateRunStatus::RunMark mark(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
        std::cout << (mark.held() ? "held" : "not held") << std::endl;
        std::string line;
        std::getline(std::cin, line);
        return 0;
    }
    QTEST_MAIN_SETUP()
    TestEstimateGui t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_estimate_gui.moc"
