/*
 * Runs the dialog that edits the stored parameter values of queries, with all decisions left to
 * basQueryParameters. The combo box, grid and buttons are wired in the constructor. A QuerySwitch
 * stands between the combo box and those calls. Its first callback stores the grid into the query
 * shown, and its second runs cboQueryName_Click. Grid edits call typed() on the switch, and
 * leaving a cell calls kept() before the grid's values are stored, so the switch knows whether the
 * shown query has edits.
 */
#include "frmQueryParameters.h"

#include "CFlexGrid.h"
#include "FlexGrid.h"
#include "QueryEditorSupport.h"
#include "basQueryParameters.h"
#include "ui_frmQueryParameters.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>

frmQueryParameters::frmQueryParameters(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmQueryParameters>()) {
    m_ui->setupUi(this);
    // Only the arrow keys and the mouse choose a query: typed characters are dropped.
    m_ui->cboQueryName->installEventFilter(this);
    m_switch = new QueryEditorSupport::QuerySwitch(
        m_ui->cboQueryName, [this](int shown) { basQueryParameters::frmQueryParameters_UpdateUDT(shown); },
        [this](int) { cboQueryName_Click(); });
    FlexGrid* grid = m_ui->msflxQueryParameters;
    QueryEditorSupport::keepColumnShares(grid, 0.65);
    // The grid passes keys by pointer, and each handler receives that pointer.
    connect(grid, &FlexGrid::KeyDown, this, [this](int* key) { msflxQueryParameters_KeyDown(key); });
    connect(grid, &FlexGrid::KeyPress, this, [this](int* key) { msflxQueryParameters_KeyPress(key); });
    connect(grid, &FlexGrid::LeaveCell, this, [this] { msflxQueryParameters_Leave(); });
    connect(grid, &FlexGrid::LostFocus, this, [this] {
        // Losing focus stores the grid's values only when QueryEditorSupport::focusStaysIn accepts
        // this dialog.
        if (QueryEditorSupport::focusStaysIn(this)) msflxQueryParameters_Leave();
    });
    connect(m_ui->cmdParameterEquivalence, &QPushButton::clicked, this,
            [this] { cmdParameterEquivalence_Click(); });
    connect(m_ui->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmQueryParameters::~frmQueryParameters() = default;

QComboBox* frmQueryParameters::cboQueryName() const {
    return m_ui->cboQueryName;
}
QLabel* frmQueryParameters::lblQueryID() const {
    return m_ui->lblQueryID;
}
QLabel* frmQueryParameters::lblAuthor() const {
    return m_ui->lblAuthor;
}
FlexGrid* frmQueryParameters::msflxQueryParameters() const {
    return m_ui->msflxQueryParameters;
}
QPushButton* frmQueryParameters::button(const QString& name) const {
    return findChild<QPushButton*>(name);
}

bool frmQueryParameters::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == m_ui->cboQueryName) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key whose text starts with a printable character is swallowed. Typing "a" is dropped,
        // while the Down arrow has empty text and passes on to the combo box.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmQueryParameters::cboQueryName_Click() {
    basQueryParameters::frmQueryParameters_cboQueryName_OnClick(m_ui->cboQueryName->currentIndex());
}

void frmQueryParameters::msflxQueryParameters_KeyDown(int* keyCode) {
    if (*keyCode == FlexGrid::KeyDelete) {
        // The switch is told of the edit before the cell is cleared.
        m_switch->typed();
        m_ui->msflxQueryParameters->setText(QString());
    }
}

void frmQueryParameters::msflxQueryParameters_KeyPress(int* keyAscii) {
    FlexGrid& grid = *m_ui->msflxQueryParameters;
    m_switch->typed();
    // The key goes to CFlexGrid with the cell's text from when the cell was entered.
    CFlexGrid().FreeInCellEdit(grid, grid.textOnEntry(), *keyAscii);
}

void frmQueryParameters::msflxQueryParameters_Leave() {
    // kept() comes before the store, so the switch has settled before basQueryParameters reads the
    // index.
    m_switch->kept();
    basQueryParameters::frmQueryParameters_UpdateUDT(m_ui->cboQueryName->currentIndex());
}

void frmQueryParameters::cmdParameterEquivalence_Click() {
    basQueryParameters::frmQueryParameters_cmdParameterEquivalence_OnClick(
        m_ui->cboQueryName->currentText().trimmed());
}

void frmQueryParameters::cmdOK_Click() {
    // OK pressed from the keyboard leaves the focus where it was: the values typed last count.
    if (m_ui->msflxQueryParameters->hasFocus()) msflxQueryParameters_Leave();
    // When basQueryParameters refuses, the dialog stays open with its edits, and nothing is
    // refreshed.
    if (!basQueryParameters::frmQueryParameters_cmdOK_OnClick()) return;
    QueryEditorSupport::refreshQuerySetting();
    accept();
}

void frmQueryParameters::cmdCancel_Click() {
    reject();
}
