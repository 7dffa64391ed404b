/*
 * Builds the About dialog from the application object's title and version, with buttons that close
 * it or start the system information program.
 */
#include "frmAbout.h"

#include "AppGlobals.h"
#include "MInterfaceSystem.h"
#include "forms/ShellIcons.h"
#include "ui_frmAbout.h"

#include <QVersionNumber>

frmAbout::frmAbout(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmAbout>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    ui->picIcon->setPixmap(ShellIcons::applicationIcon().pixmap(48, 48));
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(ui->cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    Form_Load();
}

frmAbout::~frmAbout() = default;

QString frmAbout::versionText() {
    const QVersionNumber v = QVersionNumber::fromString(g_oApp.Version());
    return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

void frmAbout::Form_Load() {
    setWindowTitle(QStringLiteral("About ") + g_oApp.Title());
    ui->lblVersion->setText(QStringLiteral("Version ") + versionText());
    ui->lblTitle->setText(g_oApp.Title());
}

void frmAbout::cmdOK_Click() {
    accept();
}

void frmAbout::cmdSysInfo_Click() {
    MInterface::StartSysInfo();
}
