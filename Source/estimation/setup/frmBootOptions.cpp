/*
 * Builds the bootstrap replications dialog from its designer layout and passes its OK and Cancel
 * clicks straight to the basBootOptions procedures, which keep the count; the class adds no logic
 * of its own.
 */
#include "frmBootOptions.h"
#include "ui_frmBootOptions.h"

#include "basBootOptions.h"

frmBootOptions::frmBootOptions(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmBootOptions>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmBootOptions"));
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmBootOptions::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmBootOptions::cmdCancel_Click);
}

frmBootOptions::~frmBootOptions() = default;

void frmBootOptions::cmdOK_Click() {
    basBootOptions::frmBootOptions_OnOK();
}

void frmBootOptions::cmdCancel_Click() {
    basBootOptions::frmBootOptions_OnCancel();
}
