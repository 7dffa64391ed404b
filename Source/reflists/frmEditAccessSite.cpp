/*
 * Runs the access-site editor window. The constructor wires type-ahead and Enter keys on the unit
 * and replacement combos, and connects the action buttons to the basEditAccessSite module's
 * handlers. setUp must run first: it stores the mode and current site, labels the tabs and loads
 * both unit combos. After that the module may call showSiteUnit to move the Update tab onto the
 * site's own unit, and it reads the entered texts and chosen units back through the ListEditorView
 * getters.
 */
#include "frmEditAccessSite.h"

#include "EditModeFlags.h"
#include "EnterKeyAction.h"
#include "ListEditorSupport.h"
#include "MInterfaceLists.h"
#include "basEditAccessSite.h"
#include "ui_frmEditAccessSite.h"

frmEditAccessSite::frmEditAccessSite(QWidget* parent)
    : ListEditorWindow(parent), ui(std::make_unique<Ui::frmEditAccessSite>()) {
    ui->setupUi(this);
    // Enter in the Add tab's unit combo does nothing (the type-ahead swallows it); in the Update
    // tab's unit combo it runs Update, in the Replace combo Replace.
    ComboTypeAhead::install(ui->cboManagementUnit);
    ComboTypeAhead::install(ui->cboUpdManagementUnit);
    ComboTypeAhead::install(ui->cboReplaceWith);
    EnterKeyAction::install(ui->cboUpdManagementUnit, [this] { cmdUpdate_Click(); });
    EnterKeyAction::install(ui->cboReplaceWith, [this] { cmdReplace_Click(); });
    connect(ui->cmdAdd, &QPushButton::clicked, this, &frmEditAccessSite::cmdAdd_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmEditAccessSite::cmdDelete_Click);
    connect(ui->cmdUpdate, &QPushButton::clicked, this, &frmEditAccessSite::cmdUpdate_Click);
    connect(ui->cmdReplace, &QPushButton::clicked, this, &frmEditAccessSite::cmdReplace_Click);
    wireTabs(ui->tabDBAction, {ui->cmdAdd, ui->cmdDelete, ui->cmdUpdate, ui->cmdReplace},
             {ui->cmdCancel_0, ui->cmdCancel_1, ui->cmdCancel_2, ui->cmdCancel_3});
}

frmEditAccessSite::~frmEditAccessSite() = default;

void frmEditAccessSite::setEditMode(int v) {
    m_editMode = v;
    // The mode is a set of flags, such as emAdd, tested bit by bit in setUp and passed whole to
    // setTabsAvailable.
    setTabsAvailable(v);
}

void frmEditAccessSite::setUp(int mode, const QString& currentName, qint32 currentId, bool passwordRequired) {
    setEditMode(mode);
    setCurrentItemName(currentName);
    setCurrentItemID(currentId);
    setPasswordRequired(passwordRequired);
    ui->lblNameToUpdate->setText(currentName);
    ui->lblNameToDelete->setText(currentName);
    ui->lblNameToReplace->setText(currentName);
    // The existing-sites list is read from the database only when the Add flag is set; in other
    // modes it stays empty.
    if (mode & emAdd) MInterface::FillListFromDB(ui->lstExisting, TableName(), IDColumn(), NameColumn());

    const ReferenceListDef& units = ReferenceListCatalogue::of(ListKind::ManagementUnits);
    MInterface::FillListFromDB(ui->cboManagementUnit, units.table, units.idColumn, units.nameColumn);
    // The first unit is chosen when the table gave any rows; an empty table leaves no unit chosen.
    ui->cboManagementUnit->setCurrentIndex(ui->cboManagementUnit->count() > 0 ? 0 : -1);
    // The Update combo takes its items from the Add combo, not from the table, so this must follow
    // the fill above.
    MInterface::CopyListItems(ui->cboManagementUnit, ui->cboUpdManagementUnit);
    ui->cboUpdManagementUnit->setCurrentIndex(ui->cboUpdManagementUnit->count() > 0 ? 0 : -1);
}

void frmEditAccessSite::showSiteUnit(bool siteFound, bool unitIsNull) {
    // Without a found site, the Update combo keeps the first unit that setUp chose. A null unit
    // clears the choice. Otherwise the combo moves to the entry whose data matches CurrentMUID,
    // which must be set before this call.
    if (!siteFound) return;
    ui->cboUpdManagementUnit->setCurrentIndex(
        unitIsNull ? -1 : MInterface::FindListIndex(ui->cboUpdManagementUnit, QVariant(CurrentMUID())));
}

namespace {

// Shared by the three unit getters: a negative chosen index gives no choice, otherwise the entry's
// stored ID and its shown text.
std::optional<ListChoice> choiceOf(QComboBox* combo) {
    const int chosen = ListEditorSupport::chosenIndex(combo);
    if (chosen < 0) return std::nullopt;
    return ListChoice{MInterface::ItemData(combo, chosen), combo->itemText(chosen)};
}

} // namespace

QString frmEditAccessSite::addName() const {
    return ui->txtAddName->text();
}
QString frmEditAccessSite::addDescription() const {
    return ui->txtAddDescr->text();
}
void frmEditAccessSite::setAddTexts(const QString& name, const QString& description) {
    ui->txtAddName->setText(name);
    ui->txtAddDescr->setText(description);
}
QString frmEditAccessSite::updateName() const {
    return ui->txtUpdatedName->text();
}
QString frmEditAccessSite::updateDescription() const {
    return ui->txtUpdateDescr->text();
}
std::optional<ListChoice> frmEditAccessSite::addUnit() const {
    return choiceOf(ui->cboManagementUnit);
}
std::optional<ListChoice> frmEditAccessSite::updateUnit() const {
    return choiceOf(ui->cboUpdManagementUnit);
}
std::optional<ListChoice> frmEditAccessSite::replacement() const {
    return choiceOf(ui->cboReplaceWith);
}
void frmEditAccessSite::refillAfterFailedAdd() {
    MInterface::FillListFromDB(ui->lstExisting, TableName(), IDColumn(), NameColumn());
    // Emptying the Replace combo makes tabDBAction_Click load it again on the next visit to that
    // tab.
    ui->cboReplaceWith->clear();
}

void frmEditAccessSite::cmdAdd_Click() {
    basEditAccessSite::frmEditAccessSite_OnAdd();
}
void frmEditAccessSite::cmdDelete_Click() {
    basEditAccessSite::frmEditAccessSite_OnDelete();
}
void frmEditAccessSite::cmdUpdate_Click() {
    basEditAccessSite::frmEditAccessSite_OnUpdate();
}
void frmEditAccessSite::cmdReplace_Click() {
    basEditAccessSite::frmEditAccessSite_OnReplace();
}
void frmEditAccessSite::cmdCancel_Click() {
    basEditAccessSite::frmEditAccessSite_OnCancel();
}

void frmEditAccessSite::tabDBAction_Click(int tab) {
    // Loads only while the combo is empty, passing the current site's name and ID along with the
    // access-site table and columns.
    if (tab == tabReplaceRecord && ui->cboReplaceWith->count() == 0)
        ListEditorSupport::fillReplaceCombo(ui->cboReplaceWith, TableName(), IDColumn(), NameColumn(),
                                            m_currentItemName, m_currentItemID);
}
