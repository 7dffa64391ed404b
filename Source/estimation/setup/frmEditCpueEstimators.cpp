/*
 * Builds the CPUE estimator editor and sends its list moves and button clicks to the
 * basEditCpueEstimators procedures. The handlers do the checks before calling the module. Edit and
 * Delete first take the selected identity. They stop when none is selected or the database cannot
 * be read. They refuse when an estimate depends on the estimator. Delete also names the scenarios
 * that lose it before asking. The form keeps the New or Edit state and the identity being changed;
 * Apply and OK hand a copy of that state to the module's Apply.
 */
#include "frmEditCpueEstimators.h"

#include "AppGlobals.h"
#include "CpueEstimatorStore.h"
#include "MInterfaceLists.h"
#include "SetupEditorSupport.h"
#include "basEditCpueEstimators.h"
#include "forms/MessageService.h"
#include "ui_frmEditCpueEstimators.h"

frmEditCpueEstimators::frmEditCpueEstimators(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmEditCpueEstimators>()) {
    ui->setupUi(this);
    // The combo completes typed names from its list, and the Delete key is kept from its text box.
    ComboTypeAhead::install(ui->cboCpueEstimatorID);
    SetupEditorSupport::KeyDiscard::install(ui->cboCpueEstimatorID->lineEdit(), {Qt::Key_Delete});
    connect(ui->cboCpueEstimatorID, &QComboBox::currentIndexChanged, this,
            &frmEditCpueEstimators::cboCpueEstimatorID_Click);
    connect(ui->lstCpueEstimators, &QListWidget::itemSelectionChanged, this,
            &frmEditCpueEstimators::lstCpueEstimators_Click);
    connect(ui->cmdNew, &QPushButton::clicked, this, &frmEditCpueEstimators::cmdNew_Click);
    connect(ui->cmdEdit, &QPushButton::clicked, this, &frmEditCpueEstimators::cmdEdit_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmEditCpueEstimators::cmdDelete_Click);
    connect(ui->cmdApply, &QPushButton::clicked, this, &frmEditCpueEstimators::cmdApply_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmEditCpueEstimators::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmEditCpueEstimators::cmdCancel_Click);
}

frmEditCpueEstimators::~frmEditCpueEstimators() = default;

void frmEditCpueEstimators::cboCpueEstimatorID_Click() {
    basEditCpueEstimators::frmEditCpueEstimators_CpueEstimatorID_OnMove();
}

void frmEditCpueEstimators::lstCpueEstimators_Click() {
    // One type only: a second mark is taken back at once.
    QListWidget* list = ui->lstCpueEstimators;
    // Zero or one mark is allowed. A second mark makes the count 2, shows the message and unmarks
    // the clicked item. That fires this handler again, where the count is 1 and it returns.
    if (MInterface::CountSelectedItems(list) <= 1) return;
    MessageService::MsgBox(CpueEstimatorEntry::oneTypeText(), vb::Information | vb::OKOnly, g_oApp.Title());
    if (QListWidgetItem* clicked = list->currentItem()) clicked->setSelected(false);
}

namespace {
// The place that reportTrapped names for the reads made in this file.
const QString kAnyPlace = QStringLiteral("<Name>");

// Whether an estimate depends on the estimator; nullopt when that could not be read (reported).
std::optional<bool> usedByEstimate(qint32 id) {
    try {
        return CpueEstimatorStore(g_oDatabase).usedByEstimate(id);
    } catch (const AppError& e) {
        SetupEditorSupport::reportTrapped(
            kAnyPlace,
            QStringLiteral("A database error occurred while reading from the table "
                           "'tblContactMethodEstimatorScenarioDefinitions'. Error number = "),
            QString(), QStringLiteral("Database Error"), e);
        // Callers treat nullopt as a stop: Edit and Delete both return without acting, since the
        // message has already been shown.
        return std::nullopt;
    }
}
} // namespace

void frmEditCpueEstimators::cmdNew_Click() {
    basEditCpueEstimators::frmEditCpueEstimators_OnNew();
    // Set after the module has entered New, so that the next Apply adds a definition instead of
    // replacing one.
    m_bEditMode = false;
}

void frmEditCpueEstimators::cmdEdit_Click() {
    qint32 id = 0;
    if (!SetupEditorSupport::selectedId(ui->cboCpueEstimatorID, id)) return; // nothing to change
    // Order of checks: no selection or an unreadable database ends quietly here, and a dependent
    // estimate is refused with the integrity message.
    const std::optional<bool> used = usedByEstimate(id);
    if (!used) return;
    if (*used) {
        SetupEditorSupport::refuseIntegrity(false);
        return;
    }
    // Recorded before the module enters Edit, so that the later Apply has the definition being
    // changed.
    m_editedEstimatorId = id;
    basEditCpueEstimators::frmEditCpueEstimators_OnEdit();
    m_bEditMode = true;
}

void frmEditCpueEstimators::cmdDelete_Click() {
    qint32 id = 0;
    if (!SetupEditorSupport::selectedId(ui->cboCpueEstimatorID, id)) return; // nothing to delete
    const std::optional<bool> used = usedByEstimate(id);
    if (!used) return;
    if (*used) {
        SetupEditorSupport::refuseIntegrity(true);
        return;
    }
    QString prompt = SetupEditorSupport::confirmDeleteText();
    // If the scenario names cannot be read, the delete is given up without asking, so the user
    // never confirms a prompt that leaves out scenarios.
    try {
        // The scenario rows that use the estimator go with it: say which scenarios lose one.
        const QStringList scenarios = CpueEstimatorStore(g_oDatabase).scenarioNamesUsing(id);
        if (!scenarios.isEmpty())
            prompt +=
                QStringLiteral("\r\n\r\nThese contact method - Cpue estimator scenarios use this estimator "
                               "and lose it with the delete: ") +
                scenarios.join(QStringLiteral(", ")) + QLatin1Char('.');
    } catch (const AppError& e) {
        SetupEditorSupport::reportTrapped(
            kAnyPlace,
            QStringLiteral("A database error occurred while reading from the table "
                           "'tblCpueContactMethodEstimatorScenarios'. Error number = "),
            QString(), QStringLiteral("Database Error"), e);
        return;
    }
    if (!SetupEditorSupport::confirmDelete(prompt)) return;
    basEditCpueEstimators::frmEditCpueEstimators_OnDelete();
}

void frmEditCpueEstimators::cmdApply_Click() {
    // A copy is passed because OnApply takes the flag by reference; only a Stored outcome clears
    // the form's mode.
    bool edit = m_bEditMode;
    // A refused Apply keeps New or Edit, so that a second Apply does what the first one meant.
    if (basEditCpueEstimators::frmEditCpueEstimators_OnApply(edit) ==
        basEditCpueEstimators::ApplyOutcome::Stored)
        m_bEditMode = false;
}

void frmEditCpueEstimators::cmdOK_Click() {
    // An enabled Apply means a New or Edit is pending, so OK stores it first.
    if (ui->cmdApply->isEnabled()) {
        bool edit = m_bEditMode;
        // An entry refused before writing stays open to be put right; a database failure has shown
        // its message and OK goes on.
        if (basEditCpueEstimators::frmEditCpueEstimators_OnApply(edit) ==
            basEditCpueEstimators::ApplyOutcome::Refused)
            return;
    }
    m_bEditMode = false;
    basEditCpueEstimators::frmEditCpueEstimators_Unload();
}

void frmEditCpueEstimators::cmdCancel_Click() {
    basEditCpueEstimators::frmEditCpueEstimators_OnCancel();
    unload();
}

void frmEditCpueEstimators::reject() {
    // Escape and the close box run the same path as the Cancel button, so the module's cancel
    // always runs before the dialog ends.
    cmdCancel_Click();
}
