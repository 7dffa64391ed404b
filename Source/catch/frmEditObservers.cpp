/*
 * Sets up the observer picker the same way as the harvester picker. The base class wires the two
 * lists and their select buttons, Edit opens the item editor on the all-observers list, and OK and
 * Cancel go to basEditObservers. The caller sets the prompt label and the caption through the two
 * setters.
 */
#include "frmEditObservers.h"

#include "basEditItem.h"
#include "basEditObservers.h"
#include "ui_frmEditObservers.h"

frmEditObservers::frmEditObservers(QWidget* parent)
    : PersonPickerWindow(parent), ui(std::make_unique<Ui::frmEditObservers>()) {
    ui->setupUi(this);
    wireLists(ui->lstAllObservers, ui->lstSelectedObservers, ui->cmdSelect, ui->cmdDeselect);
    connect(ui->cmdEdit, &QPushButton::clicked, this, &frmEditObservers::cmdEdit_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmEditObservers::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmEditObservers::cmdCancel_Click);
}

frmEditObservers::~frmEditObservers() = default;

void frmEditObservers::setPrompt(const QString& prompt) {
    ui->lblPrompt->setText(prompt);
}

void frmEditObservers::setEditItemName(const QString& recordKind) {
    setWindowTitle(QStringLiteral("Edit Observers for the current ") + recordKind);
}

void frmEditObservers::cmdEdit_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::Observers, ui->lstAllObservers);
    // Called only after the editor returns, so it tidies the list the editor may have changed.
    tidyAfterEdit();
}

void frmEditObservers::cmdOK_Click() {
    // The window itself does nothing on OK or Cancel; basEditObservers reads the lists and closes
    // it.
    basEditObservers::frmEditObservers_OnOK();
}
void frmEditObservers::cmdCancel_Click() {
    basEditObservers::frmEditObservers_OnCancel();
}
