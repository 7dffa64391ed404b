// The system password: its stored form, the first-run dialog, the prompt, the change dialog and
// the master pass phrase.

#include "AppGlobals.h"
#include "CRegistry.h"
#include "TestSupport.h"
#include "basEditPassword.h"
#include "forms/MessageService.h"
#include "frmEditPassword.h"
#include "frmSetInitialPassword.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

using namespace basEditPassword;

namespace {
// Reads the password as it sits in the settings under the program's main key, not through
// g_sSystemPassword, so the tests see what was really written; after a refused first run it reads
// back as an empty string.
QString storedPwd() {
    CRegistry r;
    r.setRegMainKey(CRegistry::mainKey());
    return r.ReadRegistry("Settings", "PWD");
}

// Settings that cannot be written: the settings file's name is taken by a folder.
void breakSettings() {
    // The file that holds the settings for the main key; with the file removed and a folder made
    // in its place, later attempts to store a password there fail.
    const QString file = SettingsStore::registryFile(CRegistry::mainKey());
    QFile::remove(file);
    QDir().mkpath(file);
}
} // namespace

class TestPassword : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    // Each test starts in a new sandbox with the global password emptied, so no test sees the
    // password the one before it set.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        g_sSystemPassword.clear();
    }
    // Dropping the sandbox at the end of each test lets the next init build a fresh one.
    void cleanup() { box.reset(); }

    // Two hashes of one password differ yet both verify, so each stored form carries its own salt,
    // and the plain text never appears in it; a value that is no hash of the password, and an
    // empty stored value, never verify.
    void storedFormIsASaltedHash() {
        const QString a = HashPassword("Sockeye5"), b = HashPassword("Sockeye5");
        QVERIFY(a != b);
        QVERIFY(!a.contains("Sockeye5"));
        QVERIFY(VerifyPassword("Sockeye5", a));
        QVERIFY(VerifyPassword("Sockeye5", b));
        QVERIFY(!VerifyPassword("sockeye5", a)); // case counts
        QVERIFY(!VerifyPassword("Sockeye5", "AB1F2C"));
        QVERIFY(!VerifyPassword("", ""));
        // 5000 copies of U+00E9 check that a long password and characters outside ASCII come
        // through hashing unharmed.
        const QString longOne(5000, QChar(0x00e9)); // any length and any character
        QVERIFY(VerifyPassword(longOne, HashPassword(longOne)));
        QVERIFY(VerifyPassword("", HashPassword("")));
    }

    // The Vostra.ini shipped in the build's bin folder must hold a hash that verifies the master
    // phrase only in its exact case.
    void shippedMasterPassPhrase() {
        QSettings shipped(VOSTRA_BIN_DIR "/Vostra.ini", QSettings::IniFormat);
        const QString stored = shipped.value("Settings/MasterPWD").toString();
        QVERIFY(VerifyPassword("Granular Thunderstorms", stored));
        QVERIFY(!VerifyPassword("granular thunderstorms", stored));
    }

    // With a password already stored, InitialisePassword loads that stored form into
    // g_sSystemPassword and shows neither the dialog nor any message.
    void firstRunWithAStoredPasswordAsksNothing() {
        QVERIFY(StorePassword("Chinook1"));
        const QString stored = g_sSystemPassword;
        g_sSystemPassword.clear();
        QVERIFY(InitialisePassword());
        QCOMPARE(g_sSystemPassword, stored);
        QVERIFY(MessageService::shown().isEmpty());
    }

    // The queued cancel closes the first-run dialog, so the program is told to exit and nothing is
    // stored.
    void firstRunRefusedEndsTheProgram() {
        MessageService::queueFormCancel();
        QVERIFY(!InitialisePassword());
        const auto last = MessageService::lastShown();
        QCOMPARE(last.prompt,
                 QStringLiteral(
                     "Vostra cannot continue without a password being selected. The program will now exit."));
        QCOMPARE(last.title, QStringLiteral("Password Initialisation Failed"));
        QCOMPARE(last.style, 16);
        QCOMPARE(storedPwd(), QString());
    }

    // Each queued answer fills one showing of the form, and a rejected answer brings a message and
    // the form again. "ab"/"cd" is both mismatched and short, yet gets the mismatch message, so
    // the match is checked first.
    void firstRunChecksInOrder() {
        MessageService::queueForm({"ab", "cd"});       // mismatch reported before length
        MessageService::queueForm({"abcd", "abcd"});   // too short
        MessageService::queueForm({"abcde", "abcde"}); // accepted
        QVERIFY(InitialisePassword());
        const auto shown = MessageService::shown();
        QCOMPARE(shown.size(), 5); // form, message, form, message, form
        QCOMPARE(shown[1].prompt,
                 QStringLiteral(
                     "The password entered as confirmation does not match the password. Please re-enter."));
        QCOMPARE(shown[1].title, QStringLiteral("Password Initialisation Error"));
        QCOMPARE(shown[1].style, 64);
        QCOMPARE(shown[3].prompt,
                 QStringLiteral("The password entered is not long enough. Please ensure that the password "
                                "contains 5 or more characters."));
        // The global holds the same salted form that was stored, not the typed text.
        QVERIFY(VerifyPassword("abcde", storedPwd()));
        QCOMPARE(g_sSystemPassword, storedPwd());
    }

    // The first answer passes its checks but cannot be stored, so the error is the second thing
    // shown; the queued cancel then ends the dialog, InitialisePassword returns false and the
    // global stays empty.
    void firstRunThatCannotBeStoredIsReported() {
        breakSettings();
        MessageService::queueForm({"abcde", "abcde"});
        MessageService::queueFormCancel();
        QVERIFY(!InitialisePassword());
        const auto shown = MessageService::shown();
        QVERIFY(shown[1].prompt.startsWith("The password could not be saved in "));
        QCOMPARE(shown[1].title, QStringLiteral("Password Initialisation Error"));
        QCOMPARE(g_sSystemPassword, QString());
    }

    // Return typed in either box of the first-run dialog presses OK, as the user expects.
    void firstRunReturnPressesOK_data() {
        QTest::addColumn<bool>("inConfirmation");
        QTest::newRow("in the confirmation box") << true;
        QTest::newRow("in the password box") << false;
    }
    // The password is typed, Tab moves to the confirmation box, and for the second row Backtab
    // moves back before Return; either way the dialog closes accepted and hands back the typed
    // password.
    void firstRunReturnPressesOK() {
        QFETCH(bool, inConfirmation);
        InitialPasswordResult result;
        frmSetInitialPassword dlg(&result);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto* password = dlg.findChild<QLineEdit*>("txtPassword");
        auto* confirm = dlg.findChild<QLineEdit*>("txtConfirmPassword");
        password->setFocus();
        // Focus arrives through the event loop, so the comparison is retried until it holds.
        QTRY_COMPARE(QApplication::focusWidget(), password);
        QTest::keyClicks(QApplication::focusWidget(), "Steel1");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), confirm);
        QTest::keyClicks(QApplication::focusWidget(), "Steel1");
        if (!inConfirmation) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(result.OK);
        QCOMPARE(result.Password, QStringLiteral("Steel1"));
    }

    // The caller's reason is shown as the form's prompt. A wrong entry brings "Invalid password"
    // and the form again, and the right one writes exactly one event-log record of type 2 that
    // does not contain the password.
    void promptVerifiesAndLogs() {
        QVERIFY(StorePassword("Chinook1"));
        MessageService::queueForm({"chinook1"}); // wrong case
        MessageService::queueForm({"Chinook1"});
        QVERIFY(frmEditPassword_Show("A password is required in order to Delete a Management Unit"));
        const auto shown = MessageService::shown();
        QCOMPARE(shown[0].prompt,
                 QStringLiteral("A password is required in order to Delete a Management Unit"));
        QCOMPARE(shown[1].prompt, QStringLiteral("Invalid password, try again."));
        QCOMPARE(shown[1].title, QStringLiteral("Password"));
        QCOMPARE(shown[1].style, 16);
        const auto log = EventLog::readAll();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].type, 2);
        QVERIFY(log[0].text.endsWith(
            "\tUser has successfully entered a system password and is in a position to delete or "
            "update records"));
        QVERIFY(!log[0].text.contains("Chinook1"));

        // A wrong entry followed by a cancel returns false rather than asking again.
        MessageService::queueForm({"nope"});
        MessageService::queueFormCancel();
        QVERIFY(!frmEditPassword_Show("x"));
        QVERIFY(!frmEditPassword_Show("x")); // nothing typed at all
    }

    // The master phrase opens the prompt only once a hash of it is written under
    // Settings/MasterPWD for the main key.
    void masterPassPhraseFromTheSettings() {
        QVERIFY(StorePassword("Chinook1"));
        MessageService::queueForm({"Granular Thunderstorms"});
        QVERIFY(!frmEditPassword_Show("x")); // no setting holds a master phrase here
        SettingsStore::writeValue(CRegistry::mainKey() + "Settings", "MasterPWD",
                                  HashPassword("Granular Thunderstorms"));
        MessageService::queueForm({"Granular Thunderstorms"});
        QVERIFY(frmEditPassword_Show("x"));
    }

    // Each row holds the current password, the new one and its confirmation, in the order the
    // change dialog asks for them, and the message the first failed check gives. The first row is
    // wrong in every entry, so only the current password's message shows that this check comes
    // first. The last row shows that the master phrase passes as the current password but the new
    // one must still have five characters.
    void changeChecksInOrder_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong current before anything else")
            << QStringList{"Wrong1", "ab", "cd"} << "The value entered for the current password is incorrect";
        QTest::newRow("confirmation")
            << QStringList{"Chinook1", "Sockeye1", "Sockeye2"}
            << "The password entered as confirmation does not match the new password";
        QTest::newRow("length")
            << QStringList{"Chinook1", "Coho", "Coho"}
            << "The new password entered is not long enough. Please ensure that the password "
               "contains 5 or more characters.";
        QTest::newRow("master phrase still needs a sound new password")
            << QStringList{"Granular Thunderstorms", "", ""}
            << "The new password entered is not long enough. Please ensure that the password contains 5 or "
               "more characters.";
    }
    // After the rejection the queued cancel closes the dialog, so exactly one error is shown and
    // both the stored form and the global keep the old password.
    void changeChecksInOrder() {
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        SettingsStore::writeValue(CRegistry::mainKey() + "Settings", "MasterPWD",
                                  HashPassword("Granular Thunderstorms"));
        QVERIFY(StorePassword("Chinook1"));
        const QString before = storedPwd();
        MessageService::queueForm(entries);
        MessageService::queueFormCancel();
        frmChangePassword_Show();
        const auto shown = MessageService::shown();
        QCOMPARE(shown[1].prompt, message + ". The current password has NOT been changed.");
        QCOMPARE(shown[1].title, QStringLiteral("Password Change Error"));
        QCOMPARE(shown[1].style, 48);
        QCOMPARE(storedPwd(), before);
        QVERIFY(VerifyPassword("Chinook1", g_sSystemPassword));
    }

    // A good change stores a new salted hash and the global follows it; the master phrase then
    // allows a second change without the current password.
    void changeSucceeds() {
        SettingsStore::writeValue(CRegistry::mainKey() + "Settings", "MasterPWD",
                                  HashPassword("Granular Thunderstorms"));
        QVERIFY(StorePassword("Chinook1"));
        MessageService::queueForm({"Chinook1", "Sockeye1", "Sockeye1"});
        frmChangePassword_Show();
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("The password has been successfully changed."));
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Password Changed"));
        QCOMPARE(MessageService::lastShown().style, 64);
        QVERIFY(VerifyPassword("Sockeye1", storedPwd()));
        QCOMPARE(g_sSystemPassword, storedPwd());

        MessageService::queueForm({"Granular Thunderstorms", "Chum12", "Chum12"});
        frmChangePassword_Show();
        QVERIFY(VerifyPassword("Chum12", g_sSystemPassword));
    }

    // The settings file is now a folder, so the new password cannot be written; the error carries
    // the not-changed suffix and the global still verifies the old password.
    void changeThatCannotBeStoredKeepsTheOldPassword() {
        QVERIFY(StorePassword("Chinook1"));
        breakSettings();
        MessageService::queueForm({"Chinook1", "Sockeye1", "Sockeye1"});
        MessageService::queueFormCancel();
        frmChangePassword_Show();
        const auto shown = MessageService::shown();
        QVERIFY2(shown.size() > 1 && shown[1].prompt.endsWith(". The current password has NOT been changed."),
                 qPrintable(shown.value(1).prompt));
        QVERIFY(VerifyPassword("Chinook1", g_sSystemPassword));
    }

    // The prompt's box stops at 31 characters, so four of the 35 typed are dropped; deleting at
    // the cursor then brings it to 30.
    void promptStopsTypingAfter31Characters() {
        frmEditPassword dlg("x");
        dlg.show();
        auto* box = dlg.findChild<QLineEdit*>("txtPassword");
        QTest::keyClicks(box, QString(35, 'a'));
        QCOMPARE(box->text().size(), 31);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text().size(), 31);
        QTest::keyClick(box, Qt::Key_Left);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->text().size(), 30);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Permission"));
    }
};

// QTEST_MAIN makes the application object and runs each private slot as a test, with init before
// and cleanup after each one.
QTEST_MAIN(TestPassword)
#include "tst_password.moc"
