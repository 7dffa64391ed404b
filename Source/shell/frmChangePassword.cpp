/*
 * A modal dialog for changing the password. OK passes the old, new and confirmation entries to
 * basEditPassword::frmChangePassword_OnOK and accepts only when that returns true, so a refused
 * change leaves the dialog open for another try. Cancel rejects.
 */
#include "frmChangePassword.h"

#include "basEditPassword.h"
#include "ui_frmChangePassword.h"

frmChangePassword::frmChangePassword(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmChangePassword>()) {
    ui->setupUi(this);
    // A fixed-size dialog with only a title and a close box, so there are no minimize or maximize
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmChangePassword::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // No default button, but Enter in the confirmation box runs OK.
    connect(ui->txtConfirmPassword, &QLineEdit::returnPressed, this, &frmChangePassword::cmdOK_Click);
}

frmChangePassword::~frmChangePassword() = default;

void frmChangePassword::cmdOK_Click() {
    // The password module checks the three entries and reports any problem itself; this dialog
    // only decides whether to close.
    if (basEditPassword::frmChangePassword_OnOK(ui->txtOldPassword->text(), ui->txtNewPassword->text(),
                                                ui->txtConfirmPassword->text()))
        accept();
}
