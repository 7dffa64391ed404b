/*
 * Connects the user query editor's buttons and list double-clicks to basEditUserQueryList, and
 * exposes both lists and the buttons for that code to fill and enable. OK closes the dialog only
 * when the procedure reports success; Cancel rejects it.
 */
#include "frmEditUserQueryList.h"

#include "basEditUserQueryList.h"
#include "ui_frmEditUserQueryList.h"

#include <QListWidget>

frmEditUserQueryList::frmEditUserQueryList(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmEditUserQueryList>()) {
    m_ui->setupUi(this);
    connect(m_ui->cmdSelect, &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
    // A double-click on a saved query adds it; on a user query it removes it (there is no edit).
    connect(m_ui->lstQueryDefs, &QListWidget::itemDoubleClicked, this, [this] { cmdSelect_Click(); });
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(m_ui->lstAvailableUserQueries, &QListWidget::itemDoubleClicked, this,
            [this] { cmdDelete_Click(); });
    connect(m_ui->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmEditUserQueryList::~frmEditUserQueryList() = default;

QListWidget* frmEditUserQueryList::lstAvailableUserQueries() const {
    return m_ui->lstAvailableUserQueries;
}
QListWidget* frmEditUserQueryList::lstQueryDefs() const {
    return m_ui->lstQueryDefs;
}
QPushButton* frmEditUserQueryList::button(const QString& name) const {
    // Finds a push button by object name; null when there is none.
    return findChild<QPushButton*>(name);
}

void frmEditUserQueryList::cmdSelect_Click() {
    const QListWidgetItem* chosen = m_ui->lstQueryDefs->currentItem();
    // Needs a current, selected saved query; its shown name is what is passed on to be added.
    if (!chosen || !chosen->isSelected()) return;
    basEditUserQueryList::frmEditUserQueryList_cmdSelect_OnClick(chosen->text());
}

void frmEditUserQueryList::cmdDelete_Click() {
    basEditUserQueryList::frmEditUserQueryList_OnDelete();
}

void frmEditUserQueryList::cmdOK_Click() {
    // When saving fails, the dialog stays open with its choices intact.
    if (!basEditUserQueryList::frmEditUserQueryList_cmdOK_OnClick()) return;
    accept();
}

void frmEditUserQueryList::cmdCancel_Click() {
    reject();
}
