// What the data-entry windows (catch interviews, gear counts, effort surveys, fishery openings) do
// alike, each tried through the shown window with keys and clicks: OK never throws away a typed
// record (a lock held by another program, a write the database refuses, a form with nothing to
// add), only what the user typed counts as unsaved (not a tab page looked at), a click into an
// empty date box starts the date at its first place, and a box shown while a control has the focus
// does not make the control's leave handler ask a question of its own.

#include "AppGlobals.h"
#include "EffortTestKit.h"
#include "KeyboardTestKit.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "basEditPassword.h"
#include "dao/DBEngine.h"
#include "forms/DataGrid.h"
#include "forms/KeyboardReturn.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "forms/WidgetMessagePresenter.h"
#include "frmCatchSurveys2002.h"
#include "frmEditItem.h"
#include "frmEffortProfile2002.h"
#include "frmFisheryOpenings2002.h"
#include "frmGearCounts2002.h"
#include "frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

using efforttest::prompts;

const QString kPassword = QStringLiteral("Secret1");
const QString kDiscard = QStringLiteral("Discard what you have entered on this form?");

// A stored record of each window in the demo database.
const QString kStoredFlight = QStringLiteral("1|02-Jul-2008 10:05|1");
const QString kStoredSurvey = QStringLiteral("1|02-Jul-2008 06:00|3");
const QString kStoredInterview =
    QStringLiteral("2|2|01-Jul-2008 14:55|01-Jul-2008 08:45|01-Jul-2008 14:45|4");
const QString kStoredPeriod = QStringLiteral("01-Jul-2008 08:00|03-Jul-2008 20:00");

// What each window types and where it lands: the window's record tables and the count of its rows
// the typed record makes.
struct Kind {
    const char* window;
    const char* table;   // the record's main table
    const char* where;   // the typed record in it
    const char* success; // the box after OK stored it
};
const Kind kGearCounts{"frmGearCounts2002", "tblGearCount_Flight", "PaperSheetID = 'GC-9'",
                       "Instantaneous total gear count survey successfully added"};
const Kind kEfforts{"frmEffortProfile2002", "tblEffortProfiles_Day", "PaperSheetID = 'EP-9'",
                    "24-hour effort survey successfully added"};
const Kind kCatch{"frmCatchSurveys2002", "tblCatchSurveys_Episode", "PaperSheetID = 'CI-9'",
                  "Catch interview successfully added"};
const Kind kOpenings{"frmFisheryOpenings2002", "tblAreaOpenings", "StartOpening = '2008-06-25 08:00:00'",
                     "Fishery regulations successfully added"};

// Shows every box as the program shows it, made active as a desktop makes a new box active, and
// answers it with Escape pressed in it (No, Cancel or OK), as a user would. The message service
// records each box.
class ShownBoxes : public WidgetMessagePresenter {
public:
    int messageBox(const QString& prompt, int style, const QString& title) override {
        auto* answer = new QTimer;
        answer->setInterval(10);
        auto tries = std::make_shared<int>(0);
        QObject::connect(answer, &QTimer::timeout, [answer, prompt, tries] {
            // A box shown on top of this one is answered first.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->text() != prompt) return;
            // (A box that never becomes active is answered all the same after a while.)
            if (!box->isActiveWindow() && ++*tries < 200) {
                box->activateWindow();
                return;
            }
            answer->stop();
            answer->deleteLater();
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        });
        answer->start();
        return WidgetMessagePresenter::messageBox(prompt, style, title);
    }
};

const Kind& kindOf(const QString& window) {
    if (window == QLatin1String(kGearCounts.window)) return kGearCounts;
    if (window == QLatin1String(kEfforts.window)) return kEfforts;
    if (window == QLatin1String(kOpenings.window)) return kOpenings;
    return kCatch;
}

} // namespace

class TestEntryWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<QDialog> form;
    QString path;

    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QWidget* focused() { return QApplication::focusWidget(); }

    void openWindow(const QString& window, const QString& recordKey = QString()) {
        if (window == QLatin1String(kGearCounts.window))
            form = std::make_unique<frmGearCounts2002>();
        else if (window == QLatin1String(kEfforts.window))
            form = std::make_unique<frmEffortProfile2002>();
        else if (window == QLatin1String(kCatch.window))
            form = std::make_unique<frmCatchSurveys2002>();
        else
            form = std::make_unique<frmFisheryOpenings2002>();
        if (!recordKey.isEmpty()) {
            QVERIFY(form->setProperty("IsFindAndEdit", true));
            QVERIFY(form->setProperty("RecordKey", recordKey));
        }
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        MessageService::clear();
    }

    // A click at the left end of a box or list, as a user puts the cursor there.
    void clickInto(QWidget* w) {
        QWidget* target = w;
        if (auto* list = qobject_cast<QComboBox*>(w); list && list->lineEdit()) target = list->lineEdit();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(3, target->height() / 2));
        QCOMPARE(focused(), w);
    }
    void type(const char* name, const QString& text) {
        clickInto(child<QWidget>(name));
        QTest::keyClicks(focused(), text);
    }
    // Chooses a list's entry by typing its first letters.
    void choose(const char* name, const QString& start) {
        type(name, start);
        QVERIFY2(child<QComboBox>(name)->currentIndex() >= 0, name);
    }
    // Ticks a list's entry by keyboard: a click makes it current, Space ticks it.
    void tick(const char* name, const QString& entry) {
        auto* list = child<QListWidget>(name);
        QListWidgetItem* item = list->findItems(entry, Qt::MatchExactly).value(0);
        QVERIFY2(item, qPrintable(entry));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QCOMPARE(list->currentItem(), item);
        QTest::keyClick(focused(), Qt::Key_Space);
        QCOMPARE(item->checkState(), Qt::Checked);
    }
    void clickCell(int row, int col, const QString& count) {
        auto* grid = child<DataGrid>("vsDef");
        const QRect cell = grid->visualRect(grid->model()->index(row - grid->FixedRows(), col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(grid->isEditing());
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), count);
    }
    void clickTab(int index) {
        QTabBar* tabs = child<QTabWidget>("sstTab")->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCOMPARE(child<QTabWidget>("sstTab")->currentIndex(), index);
    }
    void press(const char* button) {
        auto* b = child<QPushButton>(button);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    // The window's header fields, typed and chosen as a user does; no grid rows yet (no list
    // ticked).
    void typeHeader(const QString& window) {
        if (window == QLatin1String(kOpenings.window)) {
            type("txtOpeningStartDate", QStringLiteral("250620080800"));
            type("txtOpeningEndDate", QStringLiteral("270620082000"));
        } else if (window == QLatin1String(kGearCounts.window)) {
            type("txtPaperSheetID", QStringLiteral("GC-9"));
            choose("cboManagementLocation", QStringLiteral("A2"));
            type("txtInterviewDate", QStringLiteral("090720081400"));
            choose("cboPrimaryObserver", QStringLiteral("Ros"));
            choose("cboObservationMode", QStringLiteral("Aer"));
        } else if (window == QLatin1String(kEfforts.window)) {
            type("txtPaperSheetID", QStringLiteral("EP-9"));
            choose("cboAccessPointLocation", QStringLiteral("Can"));
            choose("cboPrimaryObserver", QStringLiteral("Tom"));
            type("txtSurveyStartDate", QStringLiteral("230720080600"));
            clickInto(child<QWidget>("txtPaperSheetID")); // leaves the start: the hour rows come
        } else {
            type("txtPaperSheetID", QStringLiteral("CI-9"));
            choose("cboManagementLocation", QStringLiteral("A1"));
            choose("cboPrimaryObserver", QStringLiteral("Ros"));
            type("txtInterviewDate", QStringLiteral("050820081400"));
            type("txtEpisodeStartDate", QStringLiteral("050820080800"));
            type("txtEpisodeEndDate", QStringLiteral("050820081330"));
            choose("cboGearType", QStringLiteral("Set"));
            choose("cboObservationMode", QStringLiteral("Int"));
        }
    }
    // The header, one grid row (Enter in the list beside the grid adds it) and one count.
    void typeRecord(const QString& window) {
        typeHeader(window);
        if (window == QLatin1String(kOpenings.window)) {
            tick("lstSpecies", QStringLiteral("Sockeye salmon"));
            tick("lstGearTypes", QStringLiteral("Set net"));
            tick("lstManagementLocations", QStringLiteral("A1a:   River mouth to Rock Bridge"));
        } else if (window == QLatin1String(kGearCounts.window)) {
            choose("cboGearType", QStringLiteral("Set"));
            QTest::keyClick(focused(), Qt::Key_Return);
            clickCell(1, 2, QStringLiteral("12"));
        } else if (window == QLatin1String(kEfforts.window)) {
            choose("cboGearType", QStringLiteral("Set"));
            QTest::keyClick(focused(), Qt::Key_Return);
            clickCell(3, 1, QStringLiteral("7"));
        } else {
            choose("cboSpecies", QStringLiteral("Soc"));
            QTest::keyClick(focused(), Qt::Key_Return);
            clickCell(1, 2, QStringLiteral("5"));
        }
    }
    // What the user sees of the typed record: the paper sheet, the first list and the count typed
    // (the period's dates and the ticked species).
    QStringList shownRecord(const QString& window) {
        if (window == QLatin1String(kOpenings.window)) {
            auto* species = child<QListWidget>("lstSpecies");
            QStringList ticked;
            for (int i = 0; i < species->count(); ++i)
                if (species->item(i)->checkState() == Qt::Checked) ticked << species->item(i)->text();
            return {child<MaskedDateEdit>("txtOpeningStartDate")->maskedText(),
                    child<MaskedDateEdit>("txtOpeningEndDate")->maskedText(), ticked.join(',')};
        }
        auto* grid = child<DataGrid>("vsDef");
        grid->commitEdit();
        const bool effort = window == QLatin1String(kEfforts.window);
        const char* firstList = effort ? "cboAccessPointLocation" : "cboManagementLocation";
        return {child<QLineEdit>("txtPaperSheetID")->text(), child<QComboBox>(firstList)->currentText(),
                effort ? grid->TextMatrix(3, 1) : grid->TextMatrix(1, 2)};
    }
    QStringList typedRecord(const QString& window) {
        if (window == QLatin1String(kOpenings.window))
            return {"25-06-2008   08:00", "27-06-2008   20:00", "Sockeye salmon"};
        if (window == QLatin1String(kGearCounts.window))
            return {"GC-9", "A2b:   Rock Bridge to Falls Canyon", "12"};
        if (window == QLatin1String(kEfforts.window)) return {"EP-9", "Canyon Road Pullout", "7"};
        return {"CI-9", "A1a:   River mouth to Rock Bridge", "5"};
    }
    int storedRecords(const QString& window) {
        const Kind& kind = kindOf(window);
        return g_oDatabase
            .OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(kind.table) +
                           QStringLiteral(" WHERE ") + QLatin1String(kind.where))
            .Fields(0)
            .toInt();
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        QVERIFY(basEditPassword::StorePassword(kPassword));
        g_oApp.setUserName(QStringLiteral("tester"));
        path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        g_oWorkspace.setLockTimeout(100);
        MessageService::clear();
    }
    void cleanup() {
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        ModalDriver<frmEditItem>::reset();
        form.reset();
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        g_oDatabase.Close();
        box.reset();
    }

    // OK while another program holds the whole file (BEGIN EXCLUSIVE), or while the database
    // refuses the write: the lock box (Cancel) or the error report, and the window stays open with
    // everything typed, so that OK can be pressed again once the file is free.
    void okKeepsTheRecordWhenTheWriteFails_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("lock"); // else a rule of the database refuses the write
        for (const char* window : {kGearCounts.window, kEfforts.window, kCatch.window, kOpenings.window}) {
            QTest::addRow("%s, lock", window) << QString::fromLatin1(window) << true;
            QTest::addRow("%s, refused write", window) << QString::fromLatin1(window) << false;
        }
    }
    void okKeepsTheRecordWhenTheWriteFails() {
        QFETCH(QString, window);
        QFETCH(bool, lock);
        openWindow(window);
        typeRecord(window);
        const Kind& kind = kindOf(window);
        std::optional<testsupport::OtherProcessLock> other;
        if (lock)
            other.emplace(path, testsupport::OtherProcessLock::Kind::Exclusive);
        else
            g_oDatabase.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ") +
                                QLatin1String(kind.table) +
                                QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        MessageService::clear();
        efforttest::LockPresenter presenter; // every lock box answered Cancel, the others by default
        presenter.answer = vb::Cancel;
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        press("cmdOK");
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);

        const QStringList shown = prompts();
        if (lock) {
            // The lock box alone: no report of the failed statement before it.
            QCOMPARE(shown.size(), 1);
            QCOMPARE(MessageService::lastShown().title, efforttest::kLockTitle);
            QVERIFY(shown[0].contains(QStringLiteral("If you Cancel, you MUST click the ''ADD'' button")));
        } else {
            QVERIFY(shown.last().startsWith(QStringLiteral("Unexpected error during: \r\n ") + window +
                                            QStringLiteral("::cmdOK::Click")));
        }
        QVERIFY(form->isVisible());
        QCOMPARE(shownRecord(window), typedRecord(window));
        other.reset();
        QCOMPARE(storedRecords(window), 0);

        // Pressed again once the file is free, OK stores the record and closes.
        if (!lock) g_oDatabase.Execute(QStringLiteral("DROP TRIGGER refuse"));
        MessageService::clear();
        press("cmdOK");
        QCOMPARE(prompts(), QStringList({QLatin1String(kind.success)}));
        QVERIFY(!form->isVisible());
        QCOMPARE(storedRecords(window), 1);
    }

    // OK stores the typed record, says so in its box (answered by a key) and closes the window: the
    // window the user opened it from has the keyboard again, and the user's next keys land there.
    void afterOkTheKeyboardIsBackWhereTheUserWas_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("gear counts") << QString::fromLatin1(kGearCounts.window);
        QTest::newRow("fishery openings") << QString::fromLatin1(kOpenings.window);
    }
    void afterOkTheKeyboardIsBackWhereTheUserWas() {
        QFETCH(QString, window);
        KeyboardReturn::install();
        testsupport::WindowTheUserIsIn from;
        QVERIFY(from.ready());
        openWindow(window);
        typeRecord(window);
        ShownBoxes boxes;
        MessageService::setScripted(false);
        MessageService::setPresenter(&boxes);
        press("cmdOK");
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        QCOMPARE(prompts(), QStringList({QLatin1String(kindOf(window).success)}));
        QVERIFY(!form->isVisible());
        QCOMPARE(storedRecords(window), 1);

        QWidget* keyboard = testsupport::whereTheKeyboardIs();
        QVERIFY2(keyboard, "the keyboard went nowhere");
        QTest::keyClicks(keyboard, QStringLiteral("next"));
        QCOMPARE(from.note->text(), QStringLiteral("next"));
    }

    // OK on a form with nothing to add (no grid rows, nothing ticked): with typed fields it asks as
    // Escape does (No, the default, keeps them); with nothing typed it closes at once.
    void okWithNothingToAdd_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("typed");
        for (const char* window : {kGearCounts.window, kEfforts.window, kCatch.window, kOpenings.window}) {
            QTest::addRow("%s, typed", window) << QString::fromLatin1(window) << true;
            QTest::addRow("%s, nothing typed", window) << QString::fromLatin1(window) << false;
        }
    }
    void okWithNothingToAdd() {
        QFETCH(QString, window);
        QFETCH(bool, typed);
        openWindow(window);
        if (typed) typeHeader(window);
        MessageService::clear();
        press("cmdOK"); // No, the default
        if (!typed) {
            QVERIFY(prompts().isEmpty());
            QVERIFY(!form->isVisible());
            return;
        }
        QCOMPARE(prompts(), QStringList({kDiscard}));
        QCOMPARE(MessageService::lastShown().style, int(vb::YesNo | vb::Question | vb::DefaultButton2));
        QVERIFY(form->isVisible());
        QCOMPARE(shownRecord(window).mid(0, 2), typedRecord(window).mid(0, 2));
        MessageService::queueAnswer(vb::Yes);
        press("cmdOK");
        QVERIFY(!form->isVisible());
    }

    // A form the user has not typed into never asks before it closes: not after the window's own
    // fills (the gear-count reminders of a week without regulations, a list refilled by its editor)
    // nor after moving through every control with Tab.
    void untouchedFormsCloseWithoutAsking_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("recordKey");
        QTest::addColumn<QString>("doing"); // "tab" through the controls, "rename" the chosen entry
        const QList<std::pair<const char*, QString>> windows = {{kGearCounts.window, kStoredFlight},
                                                                {kEfforts.window, kStoredSurvey},
                                                                {kCatch.window, kStoredInterview},
                                                                {"frmFisheryOpenings2002", kStoredPeriod}};
        for (const auto& [window, key] : windows) {
            QTest::addRow("%s, new, tab", window) << QString::fromLatin1(window) << QString() << "tab";
            QTest::addRow("%s, stored, tab", window) << QString::fromLatin1(window) << key << "tab";
        }
        QTest::addRow("gear counts, stored, no regulations")
            << QString::fromLatin1(kGearCounts.window) << kStoredFlight << "noregulations";
        QTest::addRow("gear counts, stored, observer renamed")
            << QString::fromLatin1(kGearCounts.window) << kStoredFlight << "rename";
        QTest::addRow("openings, species added by its editor")
            << QString::fromLatin1(kOpenings.window) << QString() << "addspecies";
        QTest::addRow("effort, duplicate declined")
            << QString::fromLatin1(kEfforts.window) << QString() << "duplicate";
        QTest::addRow("catch, duplicate declined")
            << QString::fromLatin1(kCatch.window) << QString() << "duplicate";
    }
    void untouchedFormsCloseWithoutAsking() {
        QFETCH(QString, window);
        QFETCH(QString, recordKey);
        QFETCH(QString, doing);
        if (doing == "noregulations") g_oDatabase.Execute(QStringLiteral("DELETE FROM tblAreaOpenings"));
        openWindow(window, recordKey);
        if (doing == "noregulations")
            QVERIFY(!child<QPlainTextEdit>("txtReminders")->toPlainText().isEmpty());
        if (doing == "tab") {
            for (int i = 0; i < 60; ++i)
                QTest::keyClick(focused(), Qt::Key_Tab);
            // Out of the grid, where Escape stays with the count being edited.
            const char* first =
                window == QLatin1String(kOpenings.window) ? "txtOpeningStartDate" : "txtPaperSheetID";
            clickInto(child<QWidget>(first));
        }
        if (doing == "rename") {
            MessageService::queueForm({kPassword});
            ModalDriver<frmEditItem>::set([](frmEditItem& f) {
                f.findChild<QTabWidget*>(QStringLiteral("tabDBAction"))->setCurrentIndex(2);
                f.findChild<QLineEdit*>(QStringLiteral("txtUpdatedName"))
                    ->setText(QStringLiteral("Ada Fenn"));
                f.findChild<QPushButton*>(QStringLiteral("cmdUpdate"))->click();
            });
            press("cmdEditObserver");
            QCOMPARE(child<QComboBox>("cboPrimaryObserver")->currentText(), QStringLiteral("Ada Fenn"));
        }
        if (doing == "duplicate") {
            // The stored record's key typed again and added: No to the offer to edit it clears the
            // window for a new record.
            if (window == QLatin1String(kEfforts.window)) {
                choose("cboAccessPointLocation", QStringLiteral("Mou"));
                choose("cboPrimaryObserver", QStringLiteral("Ros"));
                type("txtSurveyStartDate", QStringLiteral("020720080600"));
                choose("cboGearType", QStringLiteral("Set"));
            } else {
                choose("cboManagementLocation", QStringLiteral("A2"));
                choose("cboPrimaryObserver", QStringLiteral("Tom"));
                type("txtInterviewDate", QStringLiteral("010720081455"));
                type("txtEpisodeStartDate", QStringLiteral("010720080845"));
                type("txtEpisodeEndDate", QStringLiteral("010720081445"));
                choose("cboGearType", QStringLiteral("Dri"));
                choose("cboObservationMode", QStringLiteral("Int"));
                choose("cboSpecies", QStringLiteral("Soc"));
            }
            QTest::keyClick(focused(), Qt::Key_Return);
            if (window == QLatin1String(kCatch.window))
                MessageService::queueAnswer(vb::OK); // its save first reports the failed statement
            MessageService::queueAnswer(vb::No);
            press("cmdAdd");
            QCOMPARE(MessageService::lastShown().prompt,
                     QStringLiteral("The record already exists. Would you like to edit it?"));
            QVERIFY(child<QLineEdit>("txtPaperSheetID")->text().isEmpty());
        }
        if (doing == "addspecies") {
            ModalDriver<frmEditItem>::set([](frmEditItem& f) {
                f.findChild<QLineEdit*>(QStringLiteral("txtAddName"))->setText(QStringLiteral("Pink"));
                f.findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
            });
            press("cmdEditSpecies");
            QVERIFY(!child<QListWidget>("lstSpecies")->findItems("Pink", Qt::MatchExactly).isEmpty());
        }
        MessageService::clear();
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(!prompts().contains(kDiscard));
        QVERIFY(!form->isVisible());
    }

    // The "Secondary (Optional)" page looked at, on a new form and on a stored record opened as the
    // explorer opens it: Escape closes without asking. Typing on that page still asks.
    void lookingAtTheSecondPageIsNoTyping_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("recordKey");
        QTest::addColumn<QString>("notes"); // typed into the page's notes ("": nothing typed)
        const QList<std::pair<const char*, QString>> windows = {{kGearCounts.window, kStoredFlight},
                                                                {kEfforts.window, kStoredSurvey},
                                                                {kCatch.window, kStoredInterview}};
        for (const auto& [window, key] : windows) {
            QTest::addRow("%s, new", window) << QString::fromLatin1(window) << QString() << QString();
            QTest::addRow("%s, stored", window) << QString::fromLatin1(window) << key << QString();
            QTest::addRow("%s, new, notes typed", window) << QString::fromLatin1(window) << QString() << "x";
            QTest::addRow("%s, stored, notes typed", window) << QString::fromLatin1(window) << key << "x";
        }
    }
    void lookingAtTheSecondPageIsNoTyping() {
        QFETCH(QString, window);
        QFETCH(QString, recordKey);
        QFETCH(QString, notes);
        openWindow(window, recordKey);
        clickTab(1);
        if (!notes.isEmpty()) {
            const char* name = window == QLatin1String(kGearCounts.window) ? "rchGearNotes"
                               : window == QLatin1String(kEfforts.window)  ? "rchEffortNotes"
                                                                           : "rchCatchNotes";
            auto* box = child<QPlainTextEdit>(name);
            QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(focused(), box);
            QTest::keyClicks(focused(), notes);
        }
        MessageService::clear();
        QTest::keyClick(focused(), Qt::Key_Escape); // No, the default, when asked
        if (notes.isEmpty()) {
            QCOMPARE(prompts(), QStringList());
            QVERIFY(!form->isVisible());
        } else {
            QCOMPARE(prompts(), QStringList({kDiscard}));
            QVERIFY(form->isVisible());
        }
    }

    // A box the window shows while a date box has the focus (the discard question of Escape, the
    // question of a save by its access key, the main window's exit question) takes the keyboard
    // away from the window without the focus leaving the date box: the date box's leave handler
    // asks nothing on top of it. Leaving the box by Tab still runs its handler.
    void aBoxIsNoLeavingTheFocusedBox_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("doing");
        QTest::addColumn<QStringList>("asked"); // the beginnings of the boxes shown, in order
        const QString regulations = QStringLiteral("Vostra strongly recommends defining weekly fishery");
        const QString move = QStringLiteral("The new start leaves these hours out");
        QTest::newRow("gear counts, Escape")
            << QString::fromLatin1(kGearCounts.window) << "escape" << QStringList{kDiscard};
        QTest::newRow("gear counts, main window closed")
            << QString::fromLatin1(kGearCounts.window) << "exit" << QStringList{frmMain::exitQuestion()};
        QTest::newRow("gear counts, Tab")
            << QString::fromLatin1(kGearCounts.window) << "tab" << QStringList{regulations};
        QTest::newRow("effort, Alt+O") << QString::fromLatin1(kEfforts.window) << "alt+o"
                                       << QStringList{move, QString::fromLatin1(kEfforts.success)};
        QTest::newRow("effort, Tab") << QString::fromLatin1(kEfforts.window) << "tab" << QStringList{move};
    }
    void aBoxIsNoLeavingTheFocusedBox() {
        QFETCH(QString, window);
        QFETCH(QString, doing);
        QFETCH(QStringList, asked);
        const bool effort = window == QLatin1String(kEfforts.window);
        // A week without regulations: leaving the gear-count entry time asks to enter them.
        if (!effort) g_oDatabase.Execute(QStringLiteral("DELETE FROM tblAreaOpenings"));
        std::unique_ptr<frmMain> main;
        if (doing == "exit") {
            main = std::make_unique<frmMain>();
            main->show();
        }
        openWindow(window);
        typeRecord(window);
        // Back into the date box: a start that leaves out the hour with the count, or the entry time
        // as it was typed.
        const char* date = effort ? "txtSurveyStartDate" : "txtInterviewDate";
        clickInto(child<QWidget>(date));
        if (effort) {
            QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focused(), QStringLiteral("230720080900"));
        }
        MessageService::clear();
        ShownBoxes boxes;
        MessageService::setScripted(false);
        MessageService::setPresenter(&boxes);
        if (doing == "escape")
            QTest::keyClick(focused(), Qt::Key_Escape);
        else if (doing == "alt+o")
            QTest::keyClick(focused(), Qt::Key_O, Qt::AltModifier); // clicks OK a little later
        else if (doing == "tab")
            QTest::keyClick(focused(), Qt::Key_Tab);
        else
            main->windowHandle()->close();
        if (doing == "alt+o") QTRY_VERIFY(!form->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);

        const QStringList shown = prompts();
        QCOMPARE(shown.size(), asked.size());
        for (int i = 0; i < asked.size(); ++i)
            QVERIFY2(shown[i].startsWith(asked[i]), qPrintable(shown[i]));
        if (doing == "exit") QVERIFY(main->isVisible());
        // No kept the counts with the start they belong to, and OK stored them.
        if (doing == "alt+o") QCOMPARE(storedRecords(window), 1);
    }

    // A click anywhere into an empty date box starts the date at its first place; a click into a
    // filled box puts the cursor where it was clicked.
    void aClickIntoAnEmptyDateBoxStartsAtItsFirstPlace_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::newRow("gear counts") << QString::fromLatin1(kGearCounts.window) << "txtInterviewDate";
        QTest::newRow("effort") << QString::fromLatin1(kEfforts.window) << "txtSurveyStartDate";
        QTest::newRow("catch") << QString::fromLatin1(kCatch.window) << "txtEpisodeEndDate";
        QTest::newRow("openings") << "frmFisheryOpenings2002"
                                  << "txtOpeningStartDate";
    }
    void aClickIntoAnEmptyDateBoxStartsAtItsFirstPlace() {
        QFETCH(QString, window);
        QFETCH(QString, box);
        openWindow(window);
        auto* date = child<MaskedDateEdit>(qPrintable(box));
        QVERIFY(date->isEmpty());
        const QPoint middle = date->rect().center();
        QTest::mouseClick(date, Qt::LeftButton, {}, middle);
        QCOMPARE(focused(), date);
        QTest::keyClicks(focused(), QStringLiteral("160720081030"));
        QCOMPARE(date->maskedText(), QStringLiteral("16-07-2008   10:30"));

        // Filled, the box keeps the place clicked.
        QTest::mouseClick(date, Qt::LeftButton, {}, middle);
        const int clicked = date->cursorPosition();
        QVERIFY(clicked > 2);
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(middle.x() + 20, middle.y()));
        QVERIFY(date->cursorPosition() > clicked);
    }

    // A window destroyed while shown, its focus in a date box just typed into (the program ending
    // with the window open): the box loses its focus as the window goes, and the window must not
    // act on that any more (its controls are half gone). The effort window would tell about a
    // Sunday afternoon start then.
    void aWindowDestroyedWhileShownGoesQuietly_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("date");
        QTest::newRow("gear counts") << QString::fromLatin1(kGearCounts.window) << "txtInterviewDate"
                                     << "090720081400";
        QTest::newRow("effort") << QString::fromLatin1(kEfforts.window) << "txtSurveyStartDate"
                                << "200720081400";
        QTest::newRow("catch") << QString::fromLatin1(kCatch.window) << "txtEpisodeEndDate"
                               << "050820081330";
        QTest::newRow("openings") << QString::fromLatin1(kOpenings.window) << "txtOpeningEndDate"
                                  << "270620082000";
    }
    void aWindowDestroyedWhileShownGoesQuietly() {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(QString, date);
        openWindow(window);
        type(qPrintable(box), date);
        QVERIFY(form->isActiveWindow());
        form.reset();
        QCOMPARE(prompts(), QStringList());
    }
};

int main(int argc, char** argv) {
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    QApplication app(argc, argv);
    TestEntryWindows t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_entry_windows.moc"
