/*
 * Shows Tabulo's About box from its designer form with a 48-pixel Excel icon; OK accepts it.
 */
#include "frmAboutEEA.h"

#include "forms/ShellIcons.h"
#include "ui_frmAboutEEA.h"

frmAboutEEA::frmAboutEEA(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmAboutEEA>()) {
    ui->setupUi(this);
    // A fixed-size dialog with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    ui->picIcon->setPixmap(ShellIcons::picture(QStringLiteral("Excel1")).pixmap(48, 48));
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmAboutEEA::cmdOK_Click);
}

frmAboutEEA::~frmAboutEEA() = default;

void frmAboutEEA::cmdOK_Click() {
    accept();
}
