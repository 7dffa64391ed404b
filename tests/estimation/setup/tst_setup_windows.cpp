// The set-up windows worked as a user works them, through the shown window with real keys and
// clicks: what the name box covers in New, numbers that are no numbers, entries with a blank name,
// what the estimate window selects after an editor of its "..." buttons, lists read while another
// user holds the file, and a change of a definition another user deleted meanwhile.

#include "BootOptionsResult.h"
#include "EstimateTestKit.h"
#include "EstimateViewEditors.h"
#include "ListLoader.h"
#include "MInterface.h"
#include "ModalDriver.h"
#include "RecordString.h"
#include "basEditCpueEstimators.h"
#include "basEditPassword.h"
#include "basEditScenarios.h"
#include "basIbarScenarios.h"
#include "basUserID.h"
#include "forms/MessageService.h"
#include "frmCalendar2002.h"
#include "frmEditCpueEstimators.h"
#include "frmEditScenarios.h"
#include "frmEstimateID.h"
#include "frmIbarScenarios.h"
#include "frmUserID.h"
#include "ui_frmEditCpueEstimators.h"
#include "ui_frmEditScenarios.h"
#include "ui_frmIbarScenarios.h"
#include "ui_frmUserID.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace estimate_test;

namespace {

void activate(QWidget* w) {
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void click(QWidget* w) {
    QVERIFY2(w->isVisible() && w->isEnabled(), qPrintable(w->objectName()));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// A button that opens a window is pressed from the keyboard: the window's own clicks must not
// meet the mouse grab of the press that opened it.
void pressButton(QPushButton* button) {
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(button->objectName()));
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
}

void clickItem(QListWidget* list, const QString& text) {
    QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
    QVERIFY2(item, qPrintable(text));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

void clickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

// The widget that has the keyboard focus: that of the modal dialog on top when there is one (a
// dialog opened from another window's key or click is not made the active window offscreen, but it
// takes the keys all the same).
QWidget* focused() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal->focusWidget();
    return QApplication::focusWidget();
}
void type(const QString& text) {
    QTest::keyClicks(focused(), text);
}
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focused(), key, modifiers);
}

// Tabs once round the window from where the focus is; where the focus stops on the covered list, an
// arrow key goes to it as a user's would. Answers whether the list was reached.
bool tabRound(QWidget* covered, int stops = 24) {
    bool reached = false;
    for (int i = 0; i < stops; ++i) {
        press(Qt::Key_Tab);
        QWidget* w = focused();
        if (w && (w == covered || covered->isAncestorOf(w))) {
            reached = true;
            press(Qt::Key_Down);
        }
    }
    return reached;
}

// Shows a dialog modally, as the program does, and works it from inside its own event loop; the
// steps end by closing it.
template <class Dialog> void runModal(Dialog& dialog, const std::function<void(Dialog&)>& steps) {
    QTimer::singleShot(0, &dialog, [&] {
        activate(&dialog);
        steps(dialog);
        if (dialog.isVisible()) dialog.reject(); // a failed step must not leave the loop waiting
    });
    dialog.exec();
}

const QString kLockTitle = QStringLiteral("Temporary edit lock");

// Answers the lock question of a list read and counts every box shown.
class LockPresenter : public MessageService::Presenter {
public:
    std::function<void()> release;
    int answer = vb::Retry;
    int lockBoxes = 0;
    QStringList prompts;
    int messageBox(const QString& prompt, int style, const QString& title) override {
        prompts << prompt;
        if (title != kLockTitle) return MessageService::defaultAnswer(style);
        ++lockBoxes;
        if (release) release();
        return answer;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override {
        return {};
    }
    QString fileDialog(bool, const FileDialogRequest&) override { return {}; }
};

} // namespace

class TestSetupWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<frmEstimateID> form;
    QString path;
    QStringList calendarPicks;

    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }

    void openWindow() {
        form = std::make_unique<frmEstimateID>();
        activate(form.get());
        MessageService::clear();
    }

    qlonglong count(const QString& sql) { return estimate_test::count(sql); }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        path = openSurvey(*box,
                          QStringLiteral("UPDATE tblUserIDs SET email = '', "
                                         "PrimaryPhoneNumber = '(___)-___-____';"
                                         "UPDATE tblCpueContactMethodEstimatorScenarios SET Description = '';"
                                         "UPDATE tblIbarScenarios SET Name = Name;"));
        g_tBootOptions = BootOptionsResult{};
        EstimateViewEditors::install();
        g_bSystemPasswordGiven = true;
        calendarPicks.clear();
        ModalDriver<frmCalendar2002>::set(
            [this](frmCalendar2002& c) { c.setFullDate(calendarPicks.takeFirst()); });
    }
    void cleanup() {
        form.reset();
        ModalDriver<frmCalendar2002>::reset();
        ModalDriver<frmEditScenarios>::reset();
        ModalDriver<frmEditCpueEstimators>::reset();
        ModalDriver<frmIbarScenarios>::reset();
        ModalDriver<frmUserID>::reset();
        EstimateViewButtons::setHandler(nullptr);
        g_bSystemPasswordGiven = false;
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        closeSurvey();
        box.reset();
    }

    // In New the name box covers the list of the editor: no key or click reaches that list, so what
    // was typed and picked is what Apply stores.
    void newKeepsTheCoveredListOutOfReach_data() {
        QTest::addColumn<QString>("editor");
        QTest::newRow("contact method scenarios") << "scenarios";
        QTest::newRow("CPUE estimators") << "estimators";
    }
    void newKeepsTheCoveredListOutOfReach() {
        QFETCH(QString, editor);
        bool reached = false;
        if (editor == "scenarios") {
            ModalDriver<frmEditScenarios>::set([&](frmEditScenarios& f) {
                activate(&f);
                auto& u = f.controls();
                click(u.cmdNew);
                QCOMPARE(focused(), u.txtNewScenName);
                type("Typed");
                click(u.txtScenarioDescriptions->viewport());
                type("My words");
                clickItem(u.lstAll, "MoR 60");
                click(u.cmdSelect);
                click(u.txtNewScenName);
                reached = tabRound(u.cboScenListID);
                click(u.cmdApply);
            });
            int kind = 2, position = 0;
            basEditScenarios::frmEditScenarios_Show(kind, position);
            const qint32 id = qint32(scalar("SELECT Cpue_ContactMethodEstimatorScenarioID FROM "
                                            "tblCpueContactMethodEstimatorScenarios WHERE Name = 'Typed'")
                                         .toLongLong());
            QCOMPARE(scalar("SELECT Description FROM tblCpueContactMethodEstimatorScenarios WHERE "
                            "Cpue_ContactMethodEstimatorScenarioID = ?",
                            {id})
                         .toString(),
                     QString("My words"));
            QCOMPARE(column("SELECT ObservationModeID || '|' || CpueEstimatorID FROM "
                            "tblContactMethodEstimatorScenarioDefinitions WHERE "
                            "Cpue_ContactMethodEstimatorScenarioID = ?",
                            {id}),
                     QStringList{"6|2"}); // the first contact method (the 24-hour survey): MoR 60
        } else {
            ModalDriver<frmEditCpueEstimators>::set([&](frmEditCpueEstimators& f) {
                activate(&f);
                auto& u = f.controls();
                click(u.cmdNew);
                click(u.txtNewCpueEstimatorID);
                type("Typed");
                clickItem(u.lstCpueEstimators, "Mean of Ratios");
                click(u.txtExcludeLessThan);
                press(Qt::Key_A, Qt::ControlModifier);
                type("45");
                click(u.txtNewCpueEstimatorID);
                reached = tabRound(u.cboCpueEstimatorID);
                click(u.cmdApply);
            });
            basEditCpueEstimators::frmEditCpueEstimators_Show();
            QCOMPARE(column("SELECT Name || '|' || CpueEstimatorType || '|' || TripDurationExcluded FROM "
                            "tblCpueEstimatorDescriptions WHERE CpueEstimatorID > 2"),
                     QStringList{"Typed|1|45"});
        }
        QVERIFY(!reached);
    }

    // A number box holding what reads as a number but is none ("NaN", "inf") refuses it as it refuses
    // "abc", instead of storing a number the user never typed.
    void numberBoxesRefuseWhatIsNoFiniteNumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("NaN") << "NaN";
        QTest::newRow("nan") << "nan";
        QTest::newRow("inf") << "inf";
        QTest::newRow("-inf") << "-inf";
    }
    void numberBoxesRefuseWhatIsNoFiniteNumber() {
        QFETCH(QString, typed);
        QCOMPARE(testsupport::errorOf([&] { MInterface::NullableInteger(typed); }), 13L);
        QCOMPARE(testsupport::errorOf([&] { RecordValues::toNumber(typed); }), 13L);

        openWindow();
        click(child<QPushButton>("cmdNew"));
        type("Theta");
        calendarPicks = {"06-Jul-2008", "13-Jul-2008"};
        clickTab(child<QTabWidget>("sstAOIdefinition"), 3);
        click(child<QPushButton>("cmdCalendarWeekStart"));
        click(child<QPushButton>("cmdCalendarWeekEnd"));
        clickTab(child<QTabWidget>("sstSurveyComponents"), 1);
        click(child<QRadioButton>("optCpuePoolingOverride_1"));
        click(child<QLineEdit>("txtSampleSizesOver"));
        press(Qt::Key_A, Qt::ControlModifier);
        type(typed);
        const qlonglong before = count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION");
        click(child<QPushButton>("cmdApply"));
        QCOMPARE(MessageService::lastShown().title, QString("Database Error"));
        QVERIFY2(MessageService::lastShown().prompt.contains(
                     "Error number = 13, Error Description: Type mismatch"),
                 qPrintable(MessageService::lastShown().prompt));
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION"), before);
        QCOMPARE(form->state(), frmEstimateID::State::NewEntry);
    }

    // An entry whose name is blank is chosen like any other: Edit and Delete act on it.
    void aBlankNameIsStillASelection_data() {
        QTest::addColumn<QString>("editor");
        QTest::newRow("Pbar scenarios") << "scenarios";
        QTest::newRow("CPUE estimators") << "estimators";
    }
    void aBlankNameIsStillASelection() {
        QFETCH(QString, editor);
        const bool scenarios = editor == "scenarios";
        g_oDatabase.Execute(scenarios ? "INSERT INTO tblPbarScenarios (\"24hr_AggregationScenarioID\", Name) "
                                        "VALUES (9, '  ')"
                                      : "INSERT INTO tblCpueEstimatorDescriptions (CpueEstimatorID, Name, "
                                        "CpueEstimatorType, TripDurationExcluded) VALUES (9, '', 0, 10)");
        const QString left =
            scenarios ? "SELECT COUNT(*) FROM tblPbarScenarios WHERE \"24hr_AggregationScenarioID\" = 9"
                      : "SELECT COUNT(*) FROM tblCpueEstimatorDescriptions WHERE CpueEstimatorID = 9";
        // The blank name sorts first: the editor opens on it. Edit, then (another opening) Delete.
        for (const QString command : {"cmdEdit", "cmdDelete"}) {
            bool editing = false;
            if (command == QLatin1String("cmdDelete")) MessageService::queueAnswer(vb::Yes);
            if (scenarios) {
                ModalDriver<frmEditScenarios>::set([&](frmEditScenarios& f) {
                    activate(&f);
                    QCOMPARE(f.controls().cboScenListID->currentText().trimmed(), QString());
                    click(f.findChild<QPushButton*>(command));
                    editing = f.editMode() && f.controls().txtNewScenName->isVisible();
                    if (f.isVisible()) click(f.controls().cmdCancel);
                });
                int kind = 0, position = 0;
                basEditScenarios::frmEditScenarios_Show(kind, position);
            } else {
                ModalDriver<frmEditCpueEstimators>::set([&](frmEditCpueEstimators& f) {
                    activate(&f);
                    QCOMPARE(f.controls().cboCpueEstimatorID->currentText(), QString());
                    click(f.findChild<QPushButton*>(command));
                    editing =
                        f.controls().txtNewCpueEstimatorID->isVisible() && f.controls().cmdApply->isEnabled();
                    if (f.isVisible()) click(f.controls().cmdCancel);
                });
                basEditCpueEstimators::frmEditCpueEstimators_Show();
            }
            if (command == QLatin1String("cmdEdit")) {
                QVERIFY(editing);
            } else {
                QCOMPARE(MessageService::lastShown().title, QString("Confirm Delete"));
                QCOMPARE(count(left), 0LL);
            }
        }
    }

    // After an editor of a "..." button added or changed an item, the estimate window shows that
    // item; the scenario editors' own list shows it after Apply.
    void theItemAnEditorAddedIsSelected_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("tab"); // of the survey components
        QTest::newRow("Pbar") << "cmdView24hrAggregationScenarios"
                              << "cbo24hr_AggregationScenarioID" << 0;
        QTest::newRow("CPUE aggregation") << "cmdViewCatchInterviewAggregationScenarios"
                                          << "cboCpue_AggregationScenarioID" << 1;
        QTest::newRow("contact method") << "cmdViewContactMethodEstimatorDefinitions"
                                        << "cboCpueContactMethodEstimatorScenID" << 1;
        QTest::newRow("Ibar") << "cmdViewInstObsModes"
                              << "cboInstEff_ObservationModeScenID" << 0;
        QTest::newRow("users") << "cmdViewUserIDs"
                               << "cboUserID" << 0;
    }
    void theItemAnEditorAddedIsSelected() {
        QFETCH(QString, button);
        QFETCH(QString, list);
        QFETCH(int, tab);
        openWindow();
        click(child<QPushButton>("cmdEdit"));
        clickTab(child<QTabWidget>("sstSurveyComponents"), tab);
        QComboBox* combo = child<QComboBox>(qPrintable(list));
        const QString before = combo->currentText();
        QVERIFY(!before.isEmpty());
        QString listAfterApply;
        ModalDriver<frmEditScenarios>::set([&](frmEditScenarios& d) {
            runModal<frmEditScenarios>(d, [&](frmEditScenarios& f) {
                click(f.controls().cmdNew);
                type("Zander");
                click(f.controls().cmdApply);
                listAfterApply = f.controls().cboScenListID->currentText();
                click(f.controls().cmdOK);
            });
        });
        ModalDriver<frmIbarScenarios>::set([&](frmIbarScenarios& d) {
            runModal<frmIbarScenarios>(d, [&](frmIbarScenarios& f) {
                click(f.controls().cmdNew);
                type("Zander");
                click(f.controls().cmdApply);
                listAfterApply = f.controls().cboInstEff_ObservationModeScenID->currentText();
                click(f.controls().cmdOK);
            });
        });
        ModalDriver<frmUserID>::set([&](frmUserID& d) {
            runModal<frmUserID>(d, [&](frmUserID& f) {
                click(f.controls().cmdNew);
                type("Zander");
                click(f.controls().cmdOK);
            });
        });
        pressButton(child<QPushButton>(qPrintable(button)));
        if (list != "cboUserID") QCOMPARE(listAfterApply, QString("Zander"));
        QCOMPARE(combo->currentText(), QString("Zander"));

        // Closed without adding or changing anything, the window shows again what it showed.
        click(child<QPushButton>("cmdCancel"));
        openWindow();
        click(child<QPushButton>("cmdEdit"));
        clickTab(child<QTabWidget>("sstSurveyComponents"), tab);
        combo = child<QComboBox>(qPrintable(list));
        const QString shown = combo->currentText();
        ModalDriver<frmEditScenarios>::set([&](frmEditScenarios& d) {
            runModal<frmEditScenarios>(d, [&](frmEditScenarios& f) {
                click(f.controls().cmdNew);
                type("Zebra");
                click(f.controls().cmdCancel);
            });
        });
        ModalDriver<frmIbarScenarios>::set([&](frmIbarScenarios& d) {
            runModal<frmIbarScenarios>(d, [&](frmIbarScenarios& f) { click(f.controls().cmdCancel); });
        });
        ModalDriver<frmUserID>::set([&](frmUserID& d) {
            runModal<frmUserID>(d, [&](frmUserID& f) { click(f.controls().cmdCancel); });
        });
        pressButton(child<QPushButton>(qPrintable(button)));
        QCOMPARE(combo->currentText(), shown);
    }

    // Another user holds the whole file while the estimate window or an editor reads its lists: one
    // question for all of them; Cancel closes the window saying why, Retry reads them once the other
    // user is done.
    void listsReadUnderALock_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("answer");
        QTest::newRow("estimate window, Cancel") << "estimate" << int(vb::Cancel);
        QTest::newRow("estimate window, Retry") << "estimate" << int(vb::Retry);
        QTest::newRow("scenario editor, Cancel") << "scenarios" << int(vb::Cancel);
        QTest::newRow("scenario editor, Retry") << "scenarios" << int(vb::Retry);
        QTest::newRow("Ibar editor, Cancel") << "ibar" << int(vb::Cancel);
        QTest::newRow("users editor, Cancel") << "users" << int(vb::Cancel);
        QTest::newRow("estimator editor, Cancel") << "estimators" << int(vb::Cancel);
    }
    void listsReadUnderALock() {
        QFETCH(QString, window);
        QFETCH(int, answer);
        std::optional<testsupport::OtherProcessLock> other;
        other.emplace(path, testsupport::OtherProcessLock::Kind::Exclusive);
        LockPresenter presenter;
        presenter.answer = answer;
        presenter.release = [&] { other.reset(); };
        MessageService::clear();
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        bool opened = false;
        int scenarios = -1;
        if (window == "estimate") {
            form = std::make_unique<frmEstimateID>();
            form->show();
        } else if (window == "scenarios") {
            ModalDriver<frmEditScenarios>::set([&](frmEditScenarios& f) {
                opened = true;
                scenarios = f.controls().cboScenListID->count();
            });
            int kind = 0, position = 0;
            basEditScenarios::frmEditScenarios_Show(kind, position);
        } else if (window == "ibar") {
            ModalDriver<frmIbarScenarios>::set([&](frmIbarScenarios&) { opened = true; });
            int position = 0;
            basIbarScenarios::frmIbarScenarios_Show(position);
        } else if (window == "users") {
            ModalDriver<frmUserID>::set([&](frmUserID&) { opened = true; });
            int position = 0;
            basUserID::frmUserID_Show(position);
        } else {
            ModalDriver<frmEditCpueEstimators>::set([&](frmEditCpueEstimators&) { opened = true; });
            basEditCpueEstimators::frmEditCpueEstimators_Show();
        }
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        QCOMPARE(presenter.lockBoxes, 1);
        if (answer == vb::Retry) {
            QCOMPARE(presenter.prompts.size(), 1);
            if (window == "estimate") {
                QVERIFY(form->isVisible());
                QCOMPARE(child<QComboBox>("cboEstimateDefinitionName")->count(), 3);
                QCOMPARE(child<QComboBox>("cboCpue_AggregationScenarioID")->count(), 2);
                QCOMPARE(child<QComboBox>("cboEstimateDefinitionName")->currentText(),
                         QString("Alpha season"));
            } else {
                QVERIFY(opened);
                QCOMPARE(scenarios, 2);
            }
            return;
        }
        QCOMPARE(presenter.prompts.size(), 2);
        QCOMPARE(presenter.prompts.last(), ListLoader::abandonText());
        if (window == "estimate") {
            QTRY_VERIFY(!form->isVisible());
        } else {
            QVERIFY(!opened);
        }
    }

    // Cancel at the lock question of a "..." editor that cannot read its lists: the editor never opens
    // and says why, and the estimate window's own list is not read again (which would ask a second
    // time): it shows what it showed.
    void anEditorThatNeverOpenedLeavesTheListAlone_data() { theItemAnEditorAddedIsSelected_data(); }
    void anEditorThatNeverOpenedLeavesTheListAlone() {
        QFETCH(QString, button);
        QFETCH(QString, list);
        QFETCH(int, tab);
        openWindow();
        click(child<QPushButton>("cmdEdit"));
        clickTab(child<QTabWidget>("sstSurveyComponents"), tab);
        QComboBox* combo = child<QComboBox>(qPrintable(list));
        const QString shown = combo->currentText();
        const int entries = combo->count();
        QVERIFY(!shown.isEmpty());
        bool opened = false;
        ModalDriver<frmEditScenarios>::set([&](frmEditScenarios&) { opened = true; });
        ModalDriver<frmIbarScenarios>::set([&](frmIbarScenarios&) { opened = true; });
        ModalDriver<frmUserID>::set([&](frmUserID&) { opened = true; });
        testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Exclusive);
        LockPresenter presenter;
        presenter.answer = vb::Cancel;
        MessageService::clear();
        MessageService::setScripted(false);
        MessageService::setPresenter(&presenter);
        pressButton(child<QPushButton>(qPrintable(button)));
        MessageService::setPresenter(nullptr);
        MessageService::setScripted(true);
        QVERIFY(!opened);
        QCOMPARE(presenter.lockBoxes, 1);
        QCOMPARE(presenter.prompts.size(), 2);
        QCOMPARE(presenter.prompts.last(), ListLoader::abandonText());
        QCOMPARE(combo->count(), entries);
        QCOMPARE(combo->currentText(), shown);
        QCOMPARE(form->state(), frmEstimateID::State::Change);
    }

    // Apply of a change to a definition another user deleted meanwhile does not bring it back.
    void aChangeToADefinitionDeletedMeanwhileIsRefused() {
        openWindow();
        click(child<QPushButton>("cmdEdit"));
        QCOMPARE(form->state(), frmEstimateID::State::Change);
        {
            testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Write,
                                                "DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = 1");
            QVERIFY(other.commit());
        }
        click(child<QPushButton>("cmdApply"));
        QCOMPARE(MessageService::lastShown().title, QString("Database Error"));
        QVERIFY2(MessageService::lastShown().prompt.contains("Error number = 3021"),
                 qPrintable(MessageService::lastShown().prompt));
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION WHERE Name = 'Alpha season'"), 0LL);
        QCOMPARE(count("SELECT COUNT(*) FROM tblESTIMATE_DEFINITION"), 2LL);
        QCOMPARE(form->state(), frmEstimateID::State::Change);
    }
};

int main(int argc, char** argv) {
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    QApplication app(argc, argv);
    TestSetupWindows t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_setup_windows.moc"
