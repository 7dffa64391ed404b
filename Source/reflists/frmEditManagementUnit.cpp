/*
 * Runs the management-unit editor window, whose table and columns come from the catalogue entry
 * for management units. Its setUp receives only the current unit's ID. It reads the unit's name
 * from the existing-units list it has just loaded, so that list is filled whatever the mode. The
 * buttons forward to the basEditManagementUnit module, which reads the window through
 * ListEditorView. The Replace combo is loaded on the first visit to its tab.
 */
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

void frmEditManagementUnit::setUp(int mode, qint32 currentId, bool passwordRequired) {
    // Must come before the lookup below, which finds the current unit among these rows; without it
    // the name would stay blank.
    MInterface::FillListFromDB(ui->lstExisting, TableName(), IDColumn(), NameColumn());
    const int index = MInterface::FindListIndex(ui->lstExisting, QVariant(currentId));
    // An ID with no row in the table gives an empty name, so the three name labels below show
    // nothing.
    const QString currentName = index >= 0 ? ui->lstExisting->item(index)->text() : QString();
    setEditMode(mode);
    setCurrentItemName(currentName);
    setCurrentItemID(currentId);
    setPasswordRequired(passwordRequired);
    ui->lblNameToUpdate->setText(currentName);
    ui->lblNameToDelete->setText(currentName);
    ui->lblNameToReplace->setText(currentName);
}

QString frmEditManagementUnit::addName() const {
    return ui->txtAddName->text();
}
QString frmEditManagementUnit::addDescription() const {
    return ui->txtAddDescr->text();
}
void frmEditManagementUnit::setAddTexts(const QString& name, const QString& description) {
    ui->txtAddName->setText(name);
    ui->txtAddDescr->setText(description);
}
QString frmEditManagementUnit::updateName() const {
    return ui->txtUpdatedName->text();
}
QString frmEditManagementUnit::updateDescription() const {
    return ui->txtUpdateDescr->text();
}
std::optional<ListChoice> frmEditManagementUnit::replacement() const {
    const int chosen = ListEditorSupport::chosenIndex(ui->cboReplaceWith);
    if (chosen < 0) return std::nullopt;
    return ListChoice{MInterface::ItemData(ui->cboReplaceWith, chosen), ui->cboReplaceWith->itemText(chosen)};
}
void frmEditManagementUnit::refillAfterFailedAdd() {
    // Reloads the units so the list shows the table as it now stands, and empties the Replace
    // combo so its next visit reloads it.
    MInterface::FillListFromDB(ui->lstExisting, TableName(), IDColumn(), NameColumn());
    ui->cboReplaceWith->clear();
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
    // Loads only while the combo is empty, passing the current unit's name and ID.
    if (tab == tabReplaceRecord && ui->cboReplaceWith->count() == 0)
        ListEditorSupport::fillReplaceCombo(ui->cboReplaceWith, TableName(), IDColumn(), NameColumn(),
                                            m_currentItemName, m_currentItemID);
}
