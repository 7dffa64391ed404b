#pragma once

#include <QString>

class QWidget;

// The system password: one per user, asked before destructive actions (renaming, deleting and
// merging list items, opening the estimation users). It is stored as a salted one-way hash in
// section "Settings", value "PWD"; the program never keeps or logs the password itself.
//
// The master pass phrase, accepted wherever the password is, is a setting too: value
// "MasterPWD" of section "Settings" when the user's settings hold one, else the same value in
// Vostra.ini beside the program. Both hold the phrase hashed the same way.

extern QString g_sSystemPassword;   // stored form of the password, held while the program runs
extern bool g_bSystemPasswordGiven; // the password was given for the users window in this run

struct InitialPasswordResult {
    bool OK = false;
    QString Password;
};

namespace basEditPassword {

// Loads the stored password, or makes the user set one. False when the user refused: the
// message has been shown and the program must end at once.
bool InitialisePassword();

// Shows the prompt with the caller's text; true when the password (or the master pass phrase)
// was verified, false when the user cancelled.
bool frmEditPassword_Show(const QString& sPrompt);
// The prompt's OK: true when verified (the dialog may close).
bool frmEditPassword_OnOK(const QString& typed);

// Shows the change dialog modally (Edit > General > Password).
void frmChangePassword_Show(QWidget* parent = nullptr);
// The change dialog's OK: true when the new password is in force (the dialog may close).
bool frmChangePassword_OnOK(const QString& oldPassword, const QString& newPassword,
                            const QString& confirmPassword);

InitialPasswordResult frmSetInitialPassword_Show();
// The first-run dialog's OK: true when the entries pass (the dialog may close).
bool frmSetInitialPassword_OnOK(const QString& password, const QString& confirmPassword,
                                InitialPasswordResult& result);

// The stored form of a password: "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in
// base64. Every call draws a new salt.
QString HashPassword(const QString& password);
bool VerifyPassword(const QString& typed, const QString& storedForm);

// Makes a password the system password: stored first, then in force. False (and the old one
// stays in force) when it could not be stored.
bool StorePassword(const QString& password);

// The stored form of the master pass phrase, or "" when no setting holds one.
QString MasterPassPhrase();

// The prompt's key filter: a key typed while the box holds more than 30 characters is dropped.
inline constexpr int kPromptTypingLimit = 30;

} // namespace basEditPassword
