/*
 * Keeps the system password as a PBKDF2-SHA256 stored form: it hashes and verifies passwords,
 * loads or asks for the first one at start, and serves the prompt and change dialogs. Each Show
 * function either feeds scripted entries from MessageService to its OnOK handler until one passes
 * or the script runs out, or runs the real dialog. The prompt's answer travels through
 * g_promptVerified, the first run's through an InitialPasswordResult. A new password reaches
 * g_sSystemPassword only after storeOrThrow has written it.
 */
#include "basEditPassword.h"

#include "AppError.h"
#include "AppGlobals.h"
#include "CRegistry.h"
#include "MInterface.h"
#include "forms/MessageService.h"
#include "forms/ScreenPointer.h"
#include "frmChangePassword.h"
#include "frmEditPassword.h"
#include "frmSetInitialPassword.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QCoreApplication>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>

// Empty until a stored form is loaded or written; VerifyPassword against an empty form returns
// false.
QString g_sSystemPassword;
bool g_bSystemPasswordGiven = false;

namespace basEditPassword {

namespace {

// Written into each stored form, so changing it affects only new hashes; VerifyPassword uses the
// count stored with each hash.
constexpr int kIterations = 60000;
// Length of the derived key; 32 bytes base64-encode to 44 characters.
constexpr int kHashBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

// The answer of the prompt now showing.
bool g_promptVerified = false;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kHashBytes);
}

CRegistry settings() {
    CRegistry r;
    r.setRegMainKey(CRegistry::mainKey());
    return r;
}

// Fills the shared message globals before showing, so whatever reads them afterwards sees this
// message; the style is the icon plus the OK-only button set.
void show(const QString& prompt, int icon, const QString& title) {
    g_sMsgPrompt = prompt;
    g_vMsgButtonSet = vb::OKOnly;
    g_vMsgStyle = icon + vb::OKOnly;
    g_sMsgTitle = title;
    MInterface::ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
}

// Every change of password goes through the same checks, whoever asks.
void checkNewPassword(const QString& source, const QString& password, const QString& confirmation,
                      const QString& mismatch, const QString& tooShort) {
    // The confirmation is compared first, so two different short entries report the mismatch; the
    // length counts UTF-16 units, so "abcd" fails and "abcde" passes.
    if (password != confirmation) throw AppError(30000, source, mismatch);
    if (password.size() < 5) throw AppError(30000, source, tooShort);
}

QString storeOrThrow(const QString& source, const QString& password) {
    // The hash is made before the write, and callers get it only when the write succeeded, so a
    // failed save leaves g_sSystemPassword untouched.
    const QString stored = HashPassword(password);
    if (!settings().TryWriteRegistry(QStringLiteral("Settings"), QStringLiteral("PWD"), stored))
        throw AppError(
            30000, source,
            QStringLiteral("The password could not be saved in %1. Please make sure that this file can be "
                           "written")
                .arg(SettingsStore::registryFile(CRegistry::mainKey())));
    return stored;
}

} // namespace

QString HashPassword(const QString& password) {
    // 16 bytes of salt, filled as four 32-bit words from the system generator; the result reads
    // pbkdf2-sha256$60000$ then 24 base64 characters of salt, $, and 44 of hash.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return kScheme + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(password, salt, kIterations).toBase64());
}

bool VerifyPassword(const QString& typed, const QString& storedForm) {
    const QStringList parts = storedForm.split(QLatin1Char('$'));
    // Any form that is not four $-separated parts under this scheme fails, an empty one included.
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A zero, negative or unreadable iteration count fails before any key is derived.
    if (!ok || iterations < 1) return false;
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray actual = derive(typed, QByteArray::fromBase64(parts[2].toLatin1()), iterations);
    // A stored hash of another length, or none at all, fails before any byte is compared.
    if (expected.size() != actual.size() || expected.isEmpty()) return false;
    unsigned char diff = 0; // compare every byte, whatever the first difference
    for (qsizetype i = 0; i < actual.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ actual[i]);
    return diff == 0;
}

QString MasterPassPhrase() {
    // The user's own setting wins; the file beside the program is read only when that is empty.
    const QString own =
        settings().ReadRegistry(QStringLiteral("Settings"), QStringLiteral("MasterPWD"), QString());
    if (!own.isEmpty()) return own;
    QSettings beside(QCoreApplication::applicationDirPath() + QStringLiteral("/Vostra.ini"),
                     QSettings::IniFormat);
    // A missing file or key gives an empty text, which the callers here take as no master phrase.
    return beside.value(QStringLiteral("Settings/MasterPWD")).toString();
}

bool StorePassword(const QString& password) {
    try {
        // A failed write becomes false with nothing shown, and the old stored form stays in force.
        g_sSystemPassword = storeOrThrow(QStringLiteral("StorePassword"), password);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool InitialisePassword() {
    const QString stored =
        settings().ReadRegistry(QStringLiteral("Settings"), QStringLiteral("PWD"), QString());
    // A stored form is taken as it is; its format is checked only when a password is verified
    // against it.
    if (!stored.isEmpty()) {
        g_sSystemPassword = stored;
        return true;
    }
    // Loops until a password is stored or the user cancels; a failed write shows its reason and
    // opens the dialog again.
    for (;;) {
        const InitialPasswordResult result = frmSetInitialPassword_Show();
        if (!result.OK) {
            show(QStringLiteral(
                     "Vostra cannot continue without a password being selected. The program will now exit."),
                 vb::Critical, QStringLiteral("Password Initialisation Failed"));
            return false;
        }
        try {
            g_sSystemPassword = storeOrThrow(QStringLiteral("SetInitialPassword"), result.Password);
            return true;
        } catch (const AppError& e) {
            // Nothing was stored: say so and ask again rather than run without a password.
            show(e.description() + QLatin1Char('.'), vb::Information,
                 QStringLiteral("Password Initialisation Error"));
        }
    }
}

bool frmSetInitialPassword_OnOK(const QString& password, const QString& confirmPassword,
                                InitialPasswordResult& result) {
    try {
        checkNewPassword(
            QStringLiteral("SetInitialPassword"), password, confirmPassword,
            QStringLiteral("The password entered as confirmation does not match the password. Please "
                           "re-enter."),
            QStringLiteral("The password entered is not long enough. Please ensure that the password "
                           "contains 5 or more characters."));
    } catch (const AppError& e) {
        show(e.description(), vb::Information, QStringLiteral("Password Initialisation Error"));
        return false;
    }
    // The result is filled only after both checks pass, so a rejected entry leaves OK false.
    result.OK = true;
    result.Password = password;
    return true;
}

InitialPasswordResult frmSetInitialPassword_Show() {
    ScreenPointer::normal();
    InitialPasswordResult result;
    // Scripted entries are tried in turn, stopping at the first that passes; if the script runs
    // out first, OK stays false.
    if (MessageService::isScripted()) {
        while (const auto values =
                   MessageService::nextForm(QStringLiteral("frmSetInitialPassword"), QString())) {
            if (frmSetInitialPassword_OnOK(values->value(0), values->value(1), result)) break;
        }
        return result;
    }
    frmSetInitialPassword dlg(&result);
    dlg.exec();
    return result;
}

bool frmEditPassword_OnOK(const QString& typed) {
    const QString master = MasterPassPhrase();
    // The system password is tried first, the master phrase only when a setting holds one.
    const bool verified =
        VerifyPassword(typed, g_sSystemPassword) || (!master.isEmpty() && VerifyPassword(typed, master));
    if (!verified) {
        show(QStringLiteral("Invalid password, try again."), vb::Critical, QStringLiteral("Password"));
        return false;
    }
    g_promptVerified = true;
    g_oErrorOnDemand.ErrorLog(
        QStringLiteral("User has successfully entered a system password and is in a position to "
                       "delete or update records"),
        EventLog::Warning, QString());
    return true;
}

bool frmEditPassword_Show(const QString& sPrompt) {
    // Reset before every prompt so an earlier success cannot answer this one.
    g_promptVerified = false;
    ScreenPointer::normal();
    if (MessageService::isScripted()) {
        while (const auto values = MessageService::nextForm(QStringLiteral("frmEditPassword"), sPrompt)) {
            if (frmEditPassword_OnOK(values->value(0))) break;
        }
        return g_promptVerified;
    }
    frmEditPassword dlg(sPrompt);
    // The answer comes from g_promptVerified, not from exec's result, so however the dialog
    // closes, only a verified OK returns true.
    dlg.exec();
    return g_promptVerified;
}

bool frmChangePassword_OnOK(const QString& oldPassword, const QString& newPassword,
                            const QString& confirmPassword) {
    const QString source = QStringLiteral("Change Password");
    try {
        const QString master = MasterPassPhrase();
        // Knowing the master phrase lets the user replace the password without the current one.
        const bool isMaster = !master.isEmpty() && VerifyPassword(oldPassword, master);
        if (!isMaster && !VerifyPassword(oldPassword, g_sSystemPassword))
            throw AppError(30000, source,
                           QStringLiteral("The value entered for the current password is incorrect"));
        checkNewPassword(
            source, newPassword, confirmPassword,
            QStringLiteral("The password entered as confirmation does not match the new password"),
            QStringLiteral("The new password entered is not long enough. Please ensure that the password "
                           "contains 5 or more characters."));
        // Reached only after both checks; a failed write throws into the handler below, and the
        // old password stays in force.
        g_sSystemPassword = storeOrThrow(source, newPassword);
    } catch (const AppError& e) {
        // Every failure, whether wrong current password, failed check or failed write, ends with
        // the same note that nothing changed.
        show(e.description() + QStringLiteral(". The current password has NOT been changed."),
             vb::Exclamation, QStringLiteral("Password Change Error"));
        return false;
    }
    return true;
}

void frmChangePassword_Show(QWidget* parent) {
    bool changed = false;
    if (MessageService::isScripted()) {
        while (const auto values = MessageService::nextForm(QStringLiteral("frmChangePassword"), QString())) {
            // The assignment keeps the last try's answer, so a script that runs out without a pass
            // leaves changed false.
            if ((changed = frmChangePassword_OnOK(values->value(0), values->value(1), values->value(2))))
                break;
        }
    } else {
        frmChangePassword dlg(parent);
        // The dialog counts as a change only when it was accepted.
        changed = dlg.exec() == QDialog::Accepted;
    }
    if (changed)
        show(QStringLiteral("The password has been successfully changed."), vb::Information,
             QStringLiteral("Password Changed"));
}

} // namespace basEditPassword
