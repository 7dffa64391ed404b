#include "frmIbarScenarios.h"

#include "AppGlobals.h"
#include "IbarScenarioStore.h"
#include "MInterfaceLists.h"
#include "SetupEditorSupport.h"
#include "basIbarScenarios.h"
#include "ui_frmIbarScenarios.h"

#include <optional>

frmIbarScenarios::frmIbarScenarios(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmIbarScenarios>()) {
    ui->setupUi(this);
    // The combo completes only names of its list; Space and Delete would change its text.
    ComboTypeAhead::install(ui->cboInstEff_ObservationModeScenID);
    SetupEditorSupport::KeyDiscard::install(ui->cboInstEff_ObservationModeScenID->lineEdit(),
                                            {Qt::Key_Space, Qt::Key_Delete});
    ui->txtNewInstEff_ObservationModeScenarioID->hide();

    connect(ui->cboInstEff_ObservationModeScenID, &QComboBox::currentIndexChanged, this,
            &frmIbarScenarios::cboInstEff_ObservationModeScenID_Click);
    connect(ui->cmdAddAll, &QPushButton::clicked, this, &frmIbarScenarios::cmdAddAll_Click);
    connect(ui->cmdClear, &QPushButton::clicked, this, &frmIbarScenarios::cmdClear_Click);
    connect(ui->cmdNew, &QPushButton::clicked, this, &frmIbarScenarios::cmdNew_Click);
    connect(ui->cmdEdit, &QPushButton::clicked, this, &frmIbarScenarios::cmdEdit_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmIbarScenarios::cmdDelete_Click);
    connect(ui->cmdApply, &QPushButton::clicked, this, &frmIbarScenarios::cmdApply_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmIbarScenarios::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmIbarScenarios::cmdCancel_Click);
}

frmIbarScenarios::~frmIbarScenarios() = default;

void frmIbarScenarios::cboInstEff_ObservationModeScenID_Click() {
    basIbarScenarios::frmIbarScenarios_ObservationModeScenID_OnMove();
}

void frmIbarScenarios::cmdAddAll_Click() {
    MInterface::SelectAllListItems(ui->lstIbarScenarioDefinitions);
}

void frmIbarScenarios::cmdClear_Click() {
    MInterface::ClearListSelection(ui->lstIbarScenarioDefinitions);
}

void frmIbarScenarios::cmdNew_Click() {
    basIbarScenarios::frmIbarScenarios_OnNew();
    m_bEditMode = false;
    ui->txtNewInstEff_ObservationModeScenarioID->setFocus();
}

namespace {
// The scenario selected in the list, when it is free to change: nullopt when none is selected,
// when an estimate definition names it (refused here) or when that could not be read (reported).
std::optional<qint32> freeScenario(QComboBox* cbo, bool forDelete) {
    const int i = SetupEditorSupport::chosenIndex(cbo);
    if (i < 0) return std::nullopt; // nothing to act on
    const qint32 id = MInterface::ItemData(cbo, i);
    try {
        if (!IbarScenarioStore(g_oDatabase).namedByEstimate(id)) return id;
        SetupEditorSupport::refuseIntegrity(forDelete);
    } catch (const AppError& e) {
        SetupEditorSupport::reportTrapped(
            forDelete ? QStringLiteral("frmIbarScenarios::cmdDelete_Click")
                      : QStringLiteral("frmIbarScenarios::cmdEdit_Click"),
            QStringLiteral("A database error occurred while reading from the table 'tblESTIMATE_DEFINITION'. "
                           "Error number = "),
            QString(), QStringLiteral("Database Error"), e);
    }
    return std::nullopt;
}
} // namespace

void frmIbarScenarios::cmdEdit_Click() {
    const std::optional<qint32> id = freeScenario(ui->cboInstEff_ObservationModeScenID, false);
    if (!id) return;
    m_editedScenarioId = *id;
    basIbarScenarios::frmIbarScenarios_OnEdit();
    m_bEditMode = true;
}

void frmIbarScenarios::cmdDelete_Click() {
    const std::optional<qint32> id = freeScenario(ui->cboInstEff_ObservationModeScenID, true);
    if (!id) return;
    if (SetupEditorSupport::confirmDelete(SetupEditorSupport::confirmDeleteText()))
        basIbarScenarios::frmIbarScenarios_OnDelete(*id);
}

void frmIbarScenarios::cmdApply_Click() {
    bool edit = m_bEditMode;
    // A refused Apply keeps New or Edit, so that a second Apply does what the first one meant.
    if (basIbarScenarios::frmIbarScenarios_OnApply(edit)) m_bEditMode = false;
}

void frmIbarScenarios::cmdOK_Click() {
    m_cancel = false;
    if (ui->cmdApply->isEnabled()) {
        bool edit = m_bEditMode;
        basIbarScenarios::frmIbarScenarios_OnApply(edit); // a refusal has shown its message; OK goes on
    }
    // Taken after the pending Apply, which leaves the list on the scenario it stored.
    m_selectedScenListIndex = SetupEditorSupport::chosenIndex(ui->cboInstEff_ObservationModeScenID);
    m_bEditMode = false;
    basIbarScenarios::frmIbarScenarios_Unload();
}

void frmIbarScenarios::cmdCancel_Click() {
    m_cancel = true;
    basIbarScenarios::frmIbarScenarios_OnCancel();
    unload();
}

void frmIbarScenarios::reject() {
    cmdCancel_Click();
}
