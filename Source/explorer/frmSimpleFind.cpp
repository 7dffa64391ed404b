/*
 * Wires the Filter dialog's buttons and All boxes to basFindItem, which does the collecting,
 * clearing, selecting and cancelling of criteria. Each button handler catches AppError and passes
 * it to trap, which logs and then shows one message naming the control. Find Now first checks that
 * the lists have selections; the observer list counts only while its All box is enabled, and the
 * same test guards that box's handler.
 */
#include "frmSimpleFind.h"

#include "AppGlobals.h"
#include "MInterfaceLists.h"
#include "basFindItem.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "ui_frmSimpleFind.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

frmSimpleFind::frmSimpleFind(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::frmSimpleFind>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("frmSimpleFind"));
    // Both date boxes take a day-month-year mask for typing and show the month by name.
    for (MaskedDateEdit* box : {m_ui->txtInterviewStartDate, m_ui->txtInterviewEndDate}) {
        box->setMaskPattern(QStringLiteral("99-99-9999"));
        box->setDisplayFormat(QStringLiteral("dd-MMM-yyyy"));
    }
    m_ui->cmdFind->setDefault(true);
    connect(m_ui->cmdFind, &QPushButton::clicked, this, &frmSimpleFind::cmdFind_Click);
    connect(m_ui->cmdClearAll, &QPushButton::clicked, this, &frmSimpleFind::cmdClearAll_Click);
    connect(m_ui->cmdSelectAll, &QPushButton::clicked, this, &frmSimpleFind::cmdSelectAll_Click);
    connect(m_ui->cmdClose, &QPushButton::clicked, this, &frmSimpleFind::cmdClose_Click);
    connect(m_ui->chkAllLOCATIONS, &QCheckBox::toggled, this, &frmSimpleFind::chkAllLOCATIONS_Click);
    connect(m_ui->chkAllGearTypes, &QCheckBox::toggled, this, &frmSimpleFind::chkAllGearTypes_Click);
    connect(m_ui->chkAllObservers, &QCheckBox::toggled, this, &frmSimpleFind::chkAllObservers_Click);
}

frmSimpleFind::~frmSimpleFind() = default;

void frmSimpleFind::trap(const char* control, const AppError& e) {
    // For control "cmdFind" the text ends with "frmSimpleFind::cmdFind::Click", so each handler's
    // errors can be told apart in the log.
    const QString text = QStringLiteral("Unexpected error during: \r\n frmSimpleFind::") +
                         QString::fromLatin1(control) + QStringLiteral("::Click");
    g_oError.ErrorLog(text, EventLog::Error, QString(), e);
    g_oError.ErrorDisplay(text, vb::Critical, QString(), e);
}

void frmSimpleFind::cmdFind_Click() {
    try {
        // On a failed check only the message is shown; CollectFindCriteria is not called and the
        // dialog stays as it was.
        if (!ListsHaveSelections()) {
            MessageService::MsgBox(QStringLiteral("For each list, at least one item must be chosen"),
                                   vb::Information | vb::OKOnly, QStringLiteral("Filter"));
            return;
        }
        basFindItem::CollectFindCriteria();
    } catch (const AppError& e) {
        trap("cmdFind", e);
    }
}

void frmSimpleFind::cmdClearAll_Click() {
    try {
        basFindItem::ClearFindCriteria();
    } catch (const AppError& e) {
        trap("cmdClearAll", e);
    }
}

void frmSimpleFind::cmdSelectAll_Click() {
    try {
        basFindItem::SelectAllFindCriteria();
    } catch (const AppError& e) {
        trap("cmdSelectAll", e);
    }
}

void frmSimpleFind::cmdClose_Click() {
    try {
        basFindItem::CancelFind();
    } catch (const AppError& e) {
        trap("cmdClose", e);
    }
}

void frmSimpleFind::reject() {
    // The base QDialog::reject is never called here, so what happens to the window is left to
    // CancelFind.
    cmdClose_Click();
}

namespace {
// An All box takes the whole of its list and locks it; untaken, the list is free again.
void applyAllBox(QCheckBox* box, QListWidget* list) {
    if (box->isChecked()) {
        // Ticking selects every item before disabling the list, so ListsHaveSelections passes
        // while the list is locked.
        MInterface::SelectAllListItems(list);
        list->setEnabled(false);
        basFindItem::paintSwitched(list, false);
    } else {
        list->setEnabled(true);
        basFindItem::paintSwitched(list, true);
    }
}
} // namespace

void frmSimpleFind::chkAllLOCATIONS_Click() {
    applyAllBox(m_ui->chkAllLOCATIONS, m_ui->lstLOCATION);
}
void frmSimpleFind::chkAllGearTypes_Click() {
    applyAllBox(m_ui->chkAllGearTypes, m_ui->lstGearType);
}
void frmSimpleFind::chkAllObservers_Click() {
    // While the observer All box is disabled its changes do nothing, leaving the observer list as
    // it is.
    if (m_ui->chkAllObservers->isEnabled()) applyAllBox(m_ui->chkAllObservers, m_ui->lstPrimaryObserver);
}

bool frmSimpleFind::ListsHaveSelections() const {
    if (MInterface::CountSelectedItems(m_ui->lstLOCATION) < 1) return false;
    if (MInterface::CountSelectedItems(m_ui->lstGearType) < 1) return false;
    // A disabled observer All box exempts the observer list, so an empty selection there still
    // passes.
    if (m_ui->chkAllObservers->isEnabled() && MInterface::CountSelectedItems(m_ui->lstPrimaryObserver) < 1)
        return false;
    return true;
}
