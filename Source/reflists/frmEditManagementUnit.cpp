#include "frmEditManagementUnit.h"

#include "EditModeFlags.h"
#include "EnterKeyAction.h"
#include "ListEditorSupport.h"
#include "MInterfaceLists.h"
#include "basEditManagementUnit.h"
#include "ui_frmEditManagementUnit.h"

frmEditManagementUnit::frmEditManagementUnit(QWidget* parent)
    : ListEditorWindow(parent), ui(std::make_unique<Ui::frmEditManagementUnit>()) {
    ui->setupUi(this);
    ComboTypeAhead::install(ui->cboReplaceWith);
    EnterKeyAction::install(ui->cboReplaceWith, [this] { cmdReplace_Click(); });
    connect(ui->cmdAdd, &QPushButton::clicked, this, &frmEditManagementUnit::cmdAdd_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmEditManagementUnit::cmdDelete_Click);
    connect(ui->cmdUpdate, &QPushButton::clicked, this, &frmEditManagementUnit::cmdUpdate_Click);
    connect(ui->cmdReplace, &QPushButton::clicked, this, &frmEditManagementUnit::cmdReplace_Click);
    wireTabs(ui->tabDBAction, {ui->cmdAdd, ui->cmdDelete, ui->cmdUpdate, ui->cmdReplace},
             {ui->cmdCancel_0, ui->cmdCancel_1, ui->cmdCancel_2, ui->cmdCancel_3});
}

frmEditManagementUnit::~frmEditManagementUnit() = default;

void frmEditManagementUnit::setEditMode(int v) {
    m_editMode = v;
    setTabsAvailable(v);
}

void frmEditManagementUnit::cmdAdd_Click() {
    basEditManagementUnit::frmEditManagementUnit_OnAdd();
}
void frmEditManagementUnit::cmdDelete_Click() {
    basEditManagementUnit::frmEditManagementUnit_OnDelete();
}
void frmEditManagementUnit::cmdUpdate_Click() {
    basEditManagementUnit::frmEditManagementUnit_OnUpdate();
}
void frmEditManagementUnit::cmdReplace_Click() {
    basEditManagementUnit::frmEditManagementUnit_OnReplace();
}
void frmEditManagementUnit::cmdCancel_Click() {
    basEditManagementUnit::frmEditManagementUnit_OnCancel();
}

void frmEditManagementUnit::tabDBAction_Click(int tab) {
    if (tab == tabReplaceRecord && ui->cboReplaceWith->count() == 0)
        ListEditorSupport::fillReplaceCombo(ui->cboReplaceWith, TableName(), IDColumn(), NameColumn(),
                                            m_currentItemName, m_currentItemID);
}
