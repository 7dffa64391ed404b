/*
 * Runs the generic list editor window, which has no fixed table. setUp copies the table and column
 * names from a ReferenceListDef into the window's fields, sets the caption and labels from the
 * list's item name, and every later database call uses those fields. setUp must therefore run
 * before the window is shown. The buttons forward to the basEditItem module, which reads the
 * entered texts and the chosen replacement through the ListEditorView getters.
 */
#include "frmEditItem.h"

#include "EditModeFlags.h"
#include "EnterKeyAction.h"
#include "ListEditorSupport.h"
#include "MInterfaceLists.h"
#include "basEditItem.h"
#include "ui_frmEditItem.h"

#include <QRegularExpressionValidator>

frmEditItem::frmEditItem(QWidget* parent)
    : ListEditorWindow(parent), ui(std::make_unique<Ui::frmEditItem>()) {
    ui->setupUi(this);
    // A comma typed into a new name is dropped without a sound.
    ui->txtAddName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,]*")), this));
    ComboTypeAhead::install(ui->cboReplaceWith);
    EnterKeyAction::install(ui->cboReplaceWith, [this] { cmdReplace_Click(); });
    connect(ui->cmdAdd, &QPushButton::clicked, this, &frmEditItem::cmdAdd_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmEditItem::cmdDelete_Click);
    connect(ui->cmdUpdate, &QPushButton::clicked, this, &frmEditItem::cmdUpdate_Click);
    connect(ui->cmdReplace, &QPushButton::clicked, this, &frmEditItem::cmdReplace_Click);
    wireTabs(ui->tabDBAction, {ui->cmdAdd, ui->cmdDelete, ui->cmdUpdate, ui->cmdReplace},
             {ui->cmdCancel_0, ui->cmdCancel_1, ui->cmdCancel_2, ui->cmdCancel_3});
}

frmEditItem::~frmEditItem() = default;

void frmEditItem::setEditMode(int v) {
    m_editMode = v;
    setTabsAvailable(v);
}

void frmEditItem::setEditItemName(const QString& v) {
    m_editItemName = v;
    // The caption follows the item name, so a list whose item name is "Species" opens as "Edit
    // Species".
    setWindowTitle(QStringLiteral("Edit ") + v);
}

void frmEditItem::setUp(const ReferenceListDef& list, int mode, const QString& currentName, qint32 currentId,
                        bool passwordRequired) {
    const QString itemName = list.itemName;
    setTableName(list.table);
    setIDColumn(list.idColumn);
    setNameColumn(list.nameColumn);
    setDescrColumn(list.descrColumn);
    setEditMode(mode);
    setEditItemName(itemName);
    setCurrentItemName(currentName);
    setCurrentItemID(currentId);
    setPasswordRequired(passwordRequired);

    // Each tab is labelled only when its flag is in the mode, tested bit by bit. A mode holding
    // both emDelete and emReplace labels just those two tabs and leaves the Add and Update labels
    // as designed. Only the Add tab loads rows from the database.
    if (mode & emAdd) {
        // With the item name "Species" the labels read "Species Name:" and "Existing Species
        // Names:".
        ui->lblAddName->setText(itemName + QStringLiteral(" Name:"));
        ui->lblAddDescr->setText(QStringLiteral("Description:"));
        ui->lblAddExistingList->setText(QStringLiteral("Existing ") + itemName + QStringLiteral(" Names:"));
        // Uses the table and columns just stored by the setters above, so those calls must come
        // first.
        MInterface::FillListFromDB(ui->lstExistingNames, TableName(), IDColumn(), NameColumn());
    }
    if (mode & emDelete) {
        ui->lblDeleteName->setText(itemName + QStringLiteral(" Name To Delete:"));
        ui->lblNameToDelete->setText(currentName);
    }
    if (mode & emUpdate) {
        ui->lblUpdateFromName->setText(itemName + QStringLiteral(" Name To Update:"));
        ui->lblNameToUpdate->setText(currentName);
        ui->lblUpdateToName->setText(QStringLiteral("New ") + itemName + QStringLiteral(" Name:"));
        ui->lblUpdateDescr->setText(QStringLiteral("Description:"));
    }
    if (mode & emReplace) {
        ui->lblReplaceName->setText(QStringLiteral("Replace ") + itemName + QStringLiteral(" Name:"));
        ui->lblNameToReplace->setText(currentName);
        ui->lblReplaceWith->setText(QStringLiteral("With ") + itemName + QStringLiteral(" Name:"));
    }
}

QString frmEditItem::addName() const {
    return ui->txtAddName->text();
}
QString frmEditItem::addDescription() const {
    return ui->txtAddDescr->text();
}
void frmEditItem::setAddTexts(const QString& name, const QString& description) {
    ui->txtAddName->setText(name);
    ui->txtAddDescr->setText(description);
}
QString frmEditItem::updateName() const {
    return ui->txtUpdatedName->text();
}
QString frmEditItem::updateDescription() const {
    return ui->txtUpdateDescr->text();
}
std::optional<ListChoice> frmEditItem::replacement() const {
    // No chosen index gives no replacement; otherwise the result is the entry's stored ID and its
    // shown text.
    const int chosen = ListEditorSupport::chosenIndex(ui->cboReplaceWith);
    if (chosen < 0) return std::nullopt;
    return ListChoice{MInterface::ItemData(ui->cboReplaceWith, chosen), ui->cboReplaceWith->itemText(chosen)};
}
void frmEditItem::refillAfterFailedAdd() {
    // Reloads the existing names so the list shows the table as it now stands, then clears the
    // Replace combo so it is rebuilt.
    MInterface::FillListFromDB(ui->lstExistingNames, TableName(), IDColumn(), NameColumn());
    ui->cboReplaceWith->clear();
}

// Each button handler only forwards to basEditItem, which works on the window through
// ListEditorView and so handles every list the same way.
void frmEditItem::cmdAdd_Click() {
    basEditItem::frmEditItem_OnAdd();
}
void frmEditItem::cmdDelete_Click() {
    basEditItem::frmEditItem_OnDelete();
}
void frmEditItem::cmdUpdate_Click() {
    basEditItem::frmEditItem_OnUpdate();
}
void frmEditItem::cmdReplace_Click() {
    basEditItem::frmEditItem_OnReplace();
}
void frmEditItem::cmdCancel_Click() {
    basEditItem::frmEditItem_OnCancel();
}

void frmEditItem::tabDBAction_Click(int tab) {
    // Filled once per opening; an Add failure empties it so that the next visit refills it.
    if (tab == tabReplaceRecord && ui->cboReplaceWith->count() == 0)
        ListEditorSupport::fillReplaceCombo(ui->cboReplaceWith, m_tableName, m_idColumn, m_nameColumn,
                                            m_currentItemName, m_currentItemID);
}
