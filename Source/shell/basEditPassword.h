#pragma once

#include <QString>

class QWidget;

// The system password: one per user, asked before destructive actions (renaming, deleting and
// merging list items, opening the estimation users). It is stored as a salted one-way hash.

extern QString g_sSystemPassword;  // stored form of the password, held while the program runs
extern bool g_bSystemPasswordGiven; // the password was given for the users window in this run

namespace basEditPassword {

// Loads the stored password, or makes the user set one. False when the user refused: the
// message has been shown and the program must end at once.
bool InitialisePassword();

// Shows the prompt with the caller's text; true when the password (or the master pass phrase)
// was verified, false when the user cancelled.
bool frmEditPassword_Show(const QString& sPrompt);

// Shows the change dialog modally (Edit > General > Password).
void frmChangePassword_Show(QWidget* parent = nullptr);

} // namespace basEditPassword
