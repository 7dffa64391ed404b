#include "basEditPassword.h"

QString g_sSystemPassword;
bool g_bSystemPasswordGiven = false;

namespace basEditPassword {

// Being written: the dialogs and the stored form follow.
bool InitialisePassword() { return true; }
bool frmEditPassword_Show(const QString&) { return false; }
void frmChangePassword_Show(QWidget*) {}

} // namespace basEditPassword
