// The estimate window's five "..." buttons and the main window's entries of the Ibar scenario and
// user editors: each opens its editor on the list's item, refills the list in name order
// afterwards and selects the item the editor answered; the users dialog asks the system
// password once per run, before it opens.

#include "EstimateTestKit.h"
#include "EstimateViewEditors.h"
#include "ModalDriver.h"
#include "WindowHooks.h"
#include "basEditPassword.h"
#include "basIbarScenarios.h"
#include "basUserID.h"
#include "forms/MessageService.h"
#include "frmEditScenarios.h"
#include "frmEstimateID.h"
#include "frmIbarScenarios.h"
#include "frmMain.h"
#include "frmUserID.h"
#include "ui_frmEditScenarios.h"
#include "ui_frmIbarScenarios.h"
#include "ui_frmUserID.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace estimate_test;

namespace {

// Collects the item texts in list order, so comparing against a QStringList checks both the
// contents and their sorting.
QStringList texts(const QComboBox* cbo) {
    QStringList out;
    for (int i = 0; i < cbo->count(); ++i)
        out << cbo->itemText(i);
    return out;
}
// QVERIFY2 records the failure and returns from this helper only, so the calling test carries on
// after a missing item.
void choose(QComboBox* cbo, const QString& text) {
    const int i = cbo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    cbo->setCurrentIndex(i);
}

// The users' details can be shown (the estimate fixture leaves them Null).
const QString kContacts =
    QStringLiteral("UPDATE tblUserIDs SET email = '', PrimaryPhoneNumber = '(___)-___-____';");
// Hashed into the system password by init and queued as the typed answer in the password tests, so
// a typed match against this text is what the code accepts.
const QString kPassword = QStringLiteral("river-pass");
// The prompt text expected on each password form; passwordPrompts() returning it twice means the
// user was asked twice.
const QString kUsersPrompt = QStringLiteral("A password is required to view or edit user information.");

// Keeps only the prompts of frmEditPassword forms from everything MessageService recorded, so its
// size counts how often the system password was asked for.
QStringList passwordPrompts() {
    QStringList out;
    for (const auto& s : MessageService::shown())
        if (s.kind == QLatin1String("form") && s.title == QLatin1String("frmEditPassword")) out << s.prompt;
    return out;
}

} // namespace

// Each test gets a fresh sandboxed survey and, once openWindow runs, its own estimate window;
// ModalDriver lambdas stand in for the user inside each modal editor and are cleared in cleanup.
class TestEstimateViewButtons : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Created by openWindow, so tests that never call it, such as mainWindowEntries, leave it
    // null.
    std::unique_ptr<frmEstimateID> form;

    // qFatal stops the whole run on a wrong object name rather than letting a null pointer reach
    // the test.
    QComboBox* combo(const char* name) {
        auto* c = form->findChild<QComboBox*>(QLatin1String(name));
        if (!c) qFatal("no combo %s", name);
        return c;
    }
    void press(const char* button) {
        auto* b = form->findChild<QPushButton*>(QLatin1String(button));
        if (!b) qFatal("no button %s", button);
        b->click();
    }

    // The window on its first definition, in Edit: the view buttons serve the entry states only.
    void openWindow() {
        // A new frmEstimateID per call; the previous window, if any, is destroyed by the
        // assignment.
        form = std::make_unique<frmEstimateID>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The view buttons only act in the entry states, so the window is put in Edit before any
        // is pressed.
        press("cmdEdit");
        // Clearing here leaves only the messages raised by the button press for the later shown()
        // checks.
        MessageService::clear();
    }

private slots:
    void init() {
        // The sandbox must exist before openSurvey; kContacts is run on the opened survey so the
        // users' details can be displayed.
        box = std::make_unique<testsupport::Sandbox>();
        openSurvey(*box, kContacts);
        EstimateViewEditors::install();
        // Storing the hash and marking it given lets most tests press the users button without a
        // password form; only the password tests clear the flag.
        g_sSystemPassword = basEditPassword::HashPassword(kPassword);
        g_bSystemPasswordGiven = true; // the password tests clear it
    }
    void cleanup() {
        // The window goes before the survey is closed.
        form.reset();
        // The driver lambdas capture locals of the finished test by reference, so they are reset
        // before the next test could open an editor.
        ModalDriver<frmEditScenarios>::reset();
        ModalDriver<frmIbarScenarios>::reset();
        ModalDriver<frmUserID>::reset();
        EstimateViewButtons::setHandler(nullptr);
        windowHooks() = WindowHooks{};
        g_bSystemPasswordGiven = false;
        // Fails the test if a button left a database transaction open.
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        closeSurvey();
        box.reset();
    }

    // --- the three kinds of aggregation scenario ---

    void scenarioButtons_data() {
        // Each row names the button, its list, the item shown on opening and the full list
        // expected after "Aaa added" is created.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("shownBefore");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("Pbar") << "cmdView24hrAggregationScenarios"
                              << "cbo24hr_AggregationScenarioID"
                              << "Own sites" << QStringList{"Aaa added", "Lower sites", "Own sites"};
        QTest::newRow("CPUE aggregation")
            << "cmdViewCatchInterviewAggregationScenarios"
            << "cboCpue_AggregationScenarioID"
            << "Neighbours" << QStringList{"Aaa added", "Neighbours", "Whole river"};
        QTest::newRow("contact method")
            << "cmdViewContactMethodEstimatorDefinitions"
            << "cboCpueContactMethodEstimatorScenID"
            << "Standard" << QStringList{"Aaa added", "RoM throughout", "Standard"};
    }
    // "Aaa added" sorts before every fixture name, so it lands first in each refilled list, e.g.
    // ahead of "Lower sites" and "Own sites" in the Pbar row.
    void scenarioButtons() {
        QFETCH(QString, button);
        QFETCH(QString, list);
        QFETCH(QString, shownBefore);
        QFETCH(QStringList, after);
        openWindow();
        QComboBox* cbo = combo(qPrintable(list));
        QCOMPARE(cbo->currentText(), shownBefore);
        int opened = 0;
        // Adds the new scenario, selects it and closes with OK, so the editor answers with the
        // item just created.
        ModalDriver<frmEditScenarios>::set([&](frmEditScenarios& f) {
            ++opened;
            auto& u = f.controls();
            QCOMPARE(u.cboScenListID->currentText(), shownBefore); // the same item in both lists
            u.cmdNew->click();
            u.txtNewScenName->setText(QStringLiteral("Aaa added"));
            u.cmdApply->click();
            choose(u.cboScenListID, QStringLiteral("Aaa added"));
            u.cmdOK->click();
        });
        // The editor runs modally inside the click, so the counter is already 1 when the press
        // returns.
        press(qPrintable(button));
        QCOMPARE(opened, 1);
        QCOMPARE(texts(cbo), after); // read again, in name order
        QCOMPARE(cbo->currentText(), QStringLiteral("Aaa added"));
        // A successful round trip shows no message at all.
        QVERIFY(MessageService::shown().isEmpty());
    }

    // --- Ibar scenarios ---

    void ibarButton() {
        // Starts from a chosen item so the editor can be checked to open on that same item.
        openWindow();
        QComboBox* cbo = combo("cboInstEff_ObservationModeScenID");
        choose(cbo, QStringLiteral("All counts"));
        ModalDriver<frmIbarScenarios>::set([&](frmIbarScenarios& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboInstEff_ObservationModeScenID->currentText(), QStringLiteral("All counts"));
            u.cmdNew->click();
            u.txtNewInstEff_ObservationModeScenarioID->setText(QStringLiteral("Boat counts"));
            u.cmdApply->click();
            choose(u.cboInstEff_ObservationModeScenID, QStringLiteral("Boat counts"));
            u.cmdOK->click();
        });
        press("cmdViewInstObsModes");
        // The new name is read back in name order: "Boat counts" falls after "All counts".
        QCOMPARE(texts(cbo), (QStringList{"Aerial counts", "All counts", "Boat counts"}));
        QCOMPARE(cbo->currentText(), QStringLiteral("Boat counts"));

        // Closed with Cancel the editor hands back the position it was given: the same item.
        ModalDriver<frmIbarScenarios>::set([&](frmIbarScenarios& f) {
            // Another item is chosen in the editor before Cancel, so the answer must ignore that
            // choice.
            choose(f.controls().cboInstEff_ObservationModeScenID, QStringLiteral("Aerial counts"));
            f.controls().cmdCancel->click();
        });
        press("cmdViewInstObsModes");
        // The list keeps the item it had before the editor opened.
        QCOMPARE(cbo->currentText(), QStringLiteral("Boat counts"));

        // Nothing chosen: the editor opens on nothing and the list stays without a choice.
        cbo->setCurrentIndex(-1);
        ModalDriver<frmIbarScenarios>::set([&](frmIbarScenarios& f) {
            // An empty choice in the window reaches the editor as index -1.
            QCOMPARE(f.controls().cboInstEff_ObservationModeScenID->currentIndex(), -1);
            f.controls().cmdOK->click();
        });
        press("cmdViewInstObsModes");
        QCOMPARE(cbo->currentIndex(), -1);
        // OK without changes neither adds nor drops an item.
        QCOMPARE(cbo->count(), 3);
    }

    // --- users ---

    void usersButton() {
        // The flag set in init means no password form comes before the editor.
        openWindow();
        QComboBox* cbo = combo("cboUserID");
        choose(cbo, QStringLiteral("Bo Biologist"));
        ModalDriver<frmUserID>::set([&](frmUserID& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboUserID->currentText(), QStringLiteral("Bo Biologist"));
            u.cmdNew->click();
            u.txtNewUserEditor->setText(QStringLiteral("Al Author"));
            u.cmdOK->click();
        });
        press("cmdViewUserIDs");
        // The user just added is shown, wherever its name puts it in the list read again.
        QCOMPARE(texts(cbo), (QStringList{"Al Author", "Ann Analyst", "Bo Biologist"}));
        QCOMPARE(cbo->currentText(), QStringLiteral("Al Author"));
        QVERIFY(passwordPrompts().isEmpty()); // given before in this run
    }

    // Starts with the password not given, so the first press must ask before the editor can open.
    void usersPasswordIsAskedOncePerRun() {
        g_bSystemPasswordGiven = false;
        openWindow();
        QComboBox* cbo = combo("cboUserID");
        int opened = 0;
        ModalDriver<frmUserID>::set([&](frmUserID& f) {
            ++opened;
            f.controls().cmdCancel->click();
        });

        // A wrong password, then Cancel: nothing opens and the list is not touched.
        MessageService::queueForm({QStringLiteral("guess")});
        const QStringList before = texts(cbo);
        press("cmdViewUserIDs");
        QCOMPARE(opened, 0);
        QCOMPARE(passwordPrompts(), (QStringList{kUsersPrompt, kUsersPrompt}));
        QVERIFY(!g_bSystemPasswordGiven);
        // "Ann Analyst" is the item the fresh window shows; a refused password leaves it as it
        // was.
        QCOMPARE(cbo->currentText(), QStringLiteral("Ann Analyst"));

        MessageService::clear();
        // The correct password is accepted on the first form, so exactly one prompt is recorded
        // and the flag becomes set.
        MessageService::queueForm({kPassword});
        press("cmdViewUserIDs");
        QCOMPARE(opened, 1);
        QCOMPARE(passwordPrompts(), QStringList{kUsersPrompt});
        QVERIFY(g_bSystemPasswordGiven);
        // The editor was closed with Cancel, so the list read back matches the one taken before.
        QCOMPARE(texts(cbo), before);
        QCOMPARE(cbo->currentText(), QStringLiteral("Ann Analyst"));

        MessageService::clear();
        // With the flag now set, a third press opens the editor without any prompt.
        press("cmdViewUserIDs");
        QCOMPARE(opened, 2);
        QVERIFY(passwordPrompts().isEmpty());
    }

    // --- the main window's entries ---

    void mainWindowEntries() {
        // As the program registers them.
        windowHooks().frmIbarScenarios_Show = [](int index) {
            return basIbarScenarios::frmIbarScenarios_Show(index);
        };
        windowHooks().frmUserID_Show = [](int index) { return basUserID::frmUserID_Show(index); };
        frmMain main;
        // init marked the password given; clearing it makes the users entry ask again.
        g_bSystemPasswordGiven = false;
        QStringList opened;
        ModalDriver<frmIbarScenarios>::set([&](frmIbarScenarios& f) {
            opened << f.controls().cboInstEff_ObservationModeScenID->currentText();
            f.controls().cmdOK->click();
        });
        ModalDriver<frmUserID>::set([&](frmUserID& f) {
            opened << f.controls().cboUserID->currentText();
            f.controls().cmdOK->click();
        });
        // The Ibar entry needs no password and opens its editor on "Aerial counts".
        main.findChild<QAction*>(QStringLiteral("mnuEditEstimationIbarObservationModes"))->trigger();
        QCOMPARE(opened, QStringList{"Aerial counts"});
        QVERIFY(passwordPrompts().isEmpty());

        QAction* users = main.findChild<QAction*>(QStringLiteral("mnuEditEstimationUser"));
        // Nothing is queued, so the single prompt ends unanswered and no editor opens.
        users->trigger(); // no password typed: nothing opens
        QCOMPARE(opened.size(), 1);
        QCOMPARE(passwordPrompts(), QStringList{kUsersPrompt});
        MessageService::queueForm({kPassword});
        // This trigger takes the queued password; the next one finds the flag set and skips the
        // prompt, so the total stays at two prompts.
        users->trigger();
        users->trigger();
        QCOMPARE(opened, (QStringList{"Aerial counts", "Ann Analyst", "Ann Analyst"}));
        QCOMPARE(passwordPrompts().size(), 2); // asked once more, then never again
        QVERIFY(g_bSystemPasswordGiven);
    }
};

// Builds the application object and runs every private slot of the class as a test.
QTEST_MAIN(TestEstimateViewButtons)
#include "tst_estimate_view_buttons.moc"
