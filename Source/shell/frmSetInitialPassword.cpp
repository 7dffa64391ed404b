/*
 * A dialog that asks for a password twice. OK passes both texts and the caller's result to
 * basEditPassword::frmSetInitialPassword_OnOK and accepts only when that returns true. Cancel
 * rejects without touching the result.
 */
#include "frmSetInitialPassword.h"

#include "basEditPassword.h"
#include "ui_frmSetInitialPassword.h"

frmSetInitialPassword::frmSetInitialPassword(InitialPasswordResult* result, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmSetInitialPassword>()), m_result(result) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmSetInitialPassword::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmSetInitialPassword::~frmSetInitialPassword() = default;

void frmSetInitialPassword::cmdOK_Click() {
    // On false the dialog stays open so the entries can be corrected; m_result must not be null
    // because it is dereferenced here.
    if (basEditPassword::frmSetInitialPassword_OnOK(ui->txtPassword->text(), ui->txtConfirmPassword->text(),
                                                    *m_result))
        accept();
}
