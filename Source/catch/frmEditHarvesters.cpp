/*
 * Sets up the harvester picker. The base class wires the all and selected lists to the select and
 * deselect buttons. Edit opens the item editor on the all-harvesters list, and OK and Cancel pass
 * straight to the basEditHarvesters module.
 */
#include "frmEditHarvesters.h"

#include "basEditHarvesters.h"
#include "basEditItem.h"
#include "ui_frmEditHarvesters.h"

frmEditHarvesters::frmEditHarvesters(QWidget* parent)
    : PersonPickerWindow(parent), ui(std::make_unique<Ui::frmEditHarvesters>()) {
    ui->setupUi(this);
    wireLists(ui->lstAllHarvesters, ui->lstSelectedHarvesters, ui->cmdSelect, ui->cmdDeselect);
    connect(ui->cmdEdit, &QPushButton::clicked, this, &frmEditHarvesters::cmdEdit_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmEditHarvesters::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmEditHarvesters::cmdCancel_Click);
}

frmEditHarvesters::~frmEditHarvesters() = default;

void frmEditHarvesters::cmdEdit_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::Harvesters, ui->lstAllHarvesters);
    // Runs only once the editor has returned, so it works on the list as the editor left it.
    tidyAfterEdit();
}

void frmEditHarvesters::cmdOK_Click() {
    basEditHarvesters::frmEditHarvesters_OnOK();
}
void frmEditHarvesters::cmdCancel_Click() {
    basEditHarvesters::frmEditHarvesters_OnCancel();
}
