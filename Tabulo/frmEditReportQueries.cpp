/*
 * Wires the report query editor's controls to basEditReportQueries. Select and Unselect, by button
 * or double-click, pass the chosen report's list position and the picked query's QueryID. Report
 * changes and OK go straight through, and Add closes the editor with a flag its caller reads.
 */
#include "frmEditReportQueries.h"

#include "EditorSupport.h"
#include "basEditReportQueries.h"
#include "forms/ItemList.h"
#include "ui_frmEditReportQueries.h"

#include <QListWidget>

namespace {

// The QueryID of the list's chosen entry, or nothing.
std::optional<qint32> chosenQuery(const QListWidget* list) {
    // An item can be current without being selected, so both are needed before the QueryID kept
    // under ItemList::ItemDataRole is returned.
    const QListWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected()) return std::nullopt;
    return item->data(ItemList::ItemDataRole).toInt();
}

} // namespace

frmEditReportQueries::frmEditReportQueries(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmEditReportQueries>()) {
    m_ui->setupUi(this);
    connect(m_ui->cboScenName, &QComboBox::currentIndexChanged, this,
            [] { basEditReportQueries::frmEditReportQueries_cboScenName_OnClick(); });
    connect(m_ui->cmdSelect, &QPushButton::clicked, this, &frmEditReportQueries::cmdSelect_Click);
    connect(m_ui->cmdUnselect, &QPushButton::clicked, this, &frmEditReportQueries::cmdUnselect_Click);
    connect(m_ui->lstAvailableUserQueries, &QListWidget::itemDoubleClicked, this,
            &frmEditReportQueries::cmdSelect_Click);
    connect(m_ui->lstSelectedQueries, &QListWidget::itemDoubleClicked, this,
            &frmEditReportQueries::cmdUnselect_Click);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmEditReportQueries::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &frmEditReportQueries::cmdCancel_Click);
    connect(m_ui->cmdAdd, &QPushButton::clicked, this, &frmEditReportQueries::cmdAdd_Click);
}

frmEditReportQueries::~frmEditReportQueries() = default;

int frmEditReportQueries::reportPosition() const {
    return m_ui->cboScenName->currentIndex();
}

void frmEditReportQueries::cmdSelect_Click() {
    const std::optional<qint32> query = chosenQuery(m_ui->lstAvailableUserQueries);
    // Nothing happens without a chosen report and a picked query.
    if (reportPosition() < 0 || !query) return;
    basEditReportQueries::frmEditReportQueries_cmdSelect_OnClick(reportPosition(), *query);
}

void frmEditReportQueries::cmdUnselect_Click() {
    const std::optional<qint32> query = chosenQuery(m_ui->lstSelectedQueries);
    if (reportPosition() < 0 || !query) return;
    basEditReportQueries::frmEditReportQueries_cmdUnselect_OnClick(reportPosition(), *query);
}

void frmEditReportQueries::cmdOK_Click() {
    basEditReportQueries::frmEditReportQueries_cmdOK_OnClick();
    // The report's queries in the Export Assistant again, whatever the save's outcome.
    try {
        // A failed refresh is dropped without a message.
        EditorSupport::refreshReportQueries();
    } catch (const AppError&) {
    }
}

void frmEditReportQueries::cmdCancel_Click() {
    reject();
}

void frmEditReportQueries::cmdAdd_Click() {
    // The unsaved choices go with this editor; the user query list opens once it has closed
    // (basEditReportQueries), and this editor does not come back afterwards.
    m_userQueryListNext = true;
    // Rejected rather than accepted, so nothing is saved; the flag alone tells the caller to open
    // the user query list.
    reject();
}
