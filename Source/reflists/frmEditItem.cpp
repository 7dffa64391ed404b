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
    setWindowTitle(QStringLiteral("Edit ") + v);
}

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
