#include "frmEditScenarios.h"

#include "AppGlobals.h"
#include "MInterfaceLists.h"
#include "ScenarioStore.h"
#include "SetupEditorSupport.h"
#include "basEditScenarios.h"
#include "ui_frmEditScenarios.h"

#include <QKeyEvent>
#include <QStyle>

frmEditScenarios::frmEditScenarios(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmEditScenarios>()) {
    ui->setupUi(this);
    using SetupEditorSupport::KeyDiscard;
    // Both combos complete only names of their lists; the Delete key would empty their text.
    ComboTypeAhead::install(ui->cboScenListID);
    KeyDiscard::install(ui->cboScenListID->lineEdit(), {Qt::Key_Delete});
    ComboTypeAhead::install(ui->cboChooseBox);
    KeyDiscard::install(ui->cboChooseBox->lineEdit(), {Qt::Key_Delete, Qt::Key_Space, Qt::Key_Period});
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));

    connect(ui->cboScenListID, &QComboBox::currentIndexChanged, this, &frmEditScenarios::cboScenListID_Click);
    connect(ui->cboChooseBox, &QComboBox::currentIndexChanged, this, &frmEditScenarios::cboChooseBox_Click);
    connect(ui->lstAll, &QListWidget::itemSelectionChanged, this, &frmEditScenarios::lstAll_Click);
    connect(ui->lstSelected, &QListWidget::itemSelectionChanged, this, &frmEditScenarios::lstSelected_Click);
    connect(ui->lstAll, &QListWidget::itemDoubleClicked, this, &frmEditScenarios::cmdSelect_Click);
    connect(ui->lstSelected, &QListWidget::itemDoubleClicked, this, &frmEditScenarios::cmdDeselect_Click);
    ui->lstAll->installEventFilter(this);
    ui->lstSelected->installEventFilter(this);
    connect(ui->cmdSelect, &QPushButton::clicked, this, &frmEditScenarios::cmdSelect_Click);
    connect(ui->cmdDeselect, &QPushButton::clicked, this, &frmEditScenarios::cmdDeselect_Click);
    connect(ui->cmdNew, &QPushButton::clicked, this, &frmEditScenarios::cmdNew_Click);
    connect(ui->cmdEdit, &QPushButton::clicked, this, &frmEditScenarios::cmdEdit_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmEditScenarios::cmdDelete_Click);
    connect(ui->cmdApply, &QPushButton::clicked, this, &frmEditScenarios::cmdApply_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmEditScenarios::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmEditScenarios::cmdCancel_Click);
}

frmEditScenarios::~frmEditScenarios() = default;

void frmEditScenarios::setNames(const ScenarioNames& names) {
    m_names = names;
    setWindowTitle(names.windowCaption);
    ui->lblScenTitle->setText(names.scenTitle);
    ui->lblSelectorTitle->setText(names.selectorTitle);
    ui->lblAllSites->setText(names.allTitle);
    ui->lblSelectedSites->setText(names.selectedTitle);
    ui->lblInstructions->setText(names.instructions());
}

bool frmEditScenarios::eventFilter(QObject* watched, QEvent* event) {
    // Enter or Space on a list with an entry selected moves it, as the buttons do; the list still
    // handles the key as it always does.
    if (event->type() == QEvent::KeyPress && (watched == ui->lstAll || watched == ui->lstSelected)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            auto* list = static_cast<QListWidget*>(watched);
            if (MInterface::CountSelectedItems(list) > 0) {
                if (list == ui->lstAll)
                    cmdSelect_Click();
                else
                    cmdDeselect_Click();
            }
            return key != Qt::Key_Space; // Enter means nothing more to a list; never to the dialog
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmEditScenarios::cboScenListID_Click() {
    basEditScenarios::frmEditScenarios_cboScenarioID_OnMove();
    basEditScenarios::frmEditScenarios_Description_OnMove();
}

void frmEditScenarios::cboChooseBox_Click() {
    if (browseMode()) {
        basEditScenarios::frmEditScenarios_cboScenarioID_OnMove();
    } else {
        int position = ui->cboChooseBox->currentIndex();
        basEditScenarios::frmEditScenarios_Move_Memory(position);
    }
}

void frmEditScenarios::lstAll_Click() {
    basEditScenarios::frmEditScenarios_SetSelectButtons();
}
void frmEditScenarios::lstSelected_Click() {
    basEditScenarios::frmEditScenarios_SetSelectButtons();
}

void frmEditScenarios::cmdSelect_Click() {
    basEditScenarios::frmEditScenarios_OnSelect();
    basEditScenarios::frmEditScenarios_SetSelectButtons();
}

void frmEditScenarios::cmdDeselect_Click() {
    basEditScenarios::frmEditScenarios_OnDeselect();
    basEditScenarios::frmEditScenarios_SetSelectButtons();
}

void frmEditScenarios::cmdNew_Click() {
    basEditScenarios::frmEditScenarios_OnNew();
    setModes(false, true);
    ui->txtNewScenName->setFocus();
}

namespace {
// The scenario selected in the list, when it is free to change: nullopt when none is selected,
// when an estimate definition names it (refused here) or when that could not be read (reported).
std::optional<qint32> freeScenario(QComboBox* cbo, const ScenarioNames& names, bool forDelete) {
    qint32 id = 0;
    if (!SetupEditorSupport::selectedId(cbo, id)) return std::nullopt; // nothing to act on
    try {
        if (!ScenarioStore(g_oDatabase, names).namedByEstimate(id)) return id;
        SetupEditorSupport::refuseIntegrity(forDelete);
    } catch (const AppError& e) {
        SetupEditorSupport::reportTrapped(
            QStringLiteral("<Name>"),
            QStringLiteral("A database error occurred while reading from the table 'tblESTIMATE_DEFINITION'. "
                           "Error number = "),
            QString(), QStringLiteral("Database Error"), e);
    }
    return std::nullopt;
}
} // namespace

void frmEditScenarios::cmdEdit_Click() {
    if (!freeScenario(ui->cboScenListID, m_names, false)) return;
    if (basEditScenarios::frmEditScenarios_OnEdit()) setModes(true, false);
}

void frmEditScenarios::cmdDelete_Click() {
    setModes(false, false);
    if (!freeScenario(ui->cboScenListID, m_names, true)) return;
    if (SetupEditorSupport::confirmDelete(SetupEditorSupport::confirmDeleteText()))
        basEditScenarios::frmEditScenarios_OnDelete();
}

void frmEditScenarios::cmdApply_Click() {
    bool edit = m_bEditMode;
    // A refused Apply keeps New or Edit, so that a second Apply does what the first one meant.
    if (basEditScenarios::frmEditScenarios_OnApply(edit)) setModes(false, false);
}

void frmEditScenarios::cmdOK_Click() {
    m_cancel = false;
    if (ui->cmdApply->isEnabled()) {
        bool edit = m_bEditMode;
        basEditScenarios::frmEditScenarios_OnApply(edit); // a refusal has shown its message; OK goes on
    }
    // Taken after the pending Apply, which leaves the list on the scenario it stored.
    m_selectedScenListIndex = SetupEditorSupport::chosenIndex(ui->cboScenListID);
    setModes(false, false);
    basEditScenarios::frmEditScenarios_Unload();
}

void frmEditScenarios::cmdCancel_Click() {
    m_cancel = true;
    basEditScenarios::frmEditScenarios_OnCancel();
    setModes(false, false);
    unload();
}

void frmEditScenarios::reject() {
    cmdCancel_Click();
}
