/*
 * The dialog wires its report list, name and description boxes and buttons to handlers that mostly
 * forward to basOutputReport, basEditReportQueries, basQueryDestination and basQueryParameters,
 * passing the report or query ID kept in the items' data under ItemList::ItemDataRole. New-report
 * mode is not a stored flag: it is read from New being disabled, so editMode, which enables New
 * again, is what ends it. After OK and after Delete, EditorSupport::refreshReports runs so the
 * other views follow the change.
 */
#include "frmOutputReport.h"

#include "AppGlobals.h"
#include "EditorSupport.h"
#include "basEditReportQueries.h"
#include "basOutputReport.h"
#include "basQueryDestination.h"
#include "basQueryParameters.h"
#include "forms/ItemList.h"
#include "forms/MessageService.h"
#include "ui_frmOutputReport.h"

#include <QApplication>

namespace {

// Starts from the application palette for the widget, so an invalid QColor, as the key handlers
// pass, drops an earlier Base colour such as the yellow mark and gives back the default; a valid
// colour replaces Base only.
void setBackground(QWidget* w, const QColor& colour) {
    QPalette p = QApplication::palette(w);
    if (colour.isValid()) p.setColor(QPalette::Base, colour);
    w->setPalette(p);
}

} // namespace

QString frmOutputReport::descriptionPlaceholder() {
    return QStringLiteral(
        "Enter meaningful description here...\n\n*After you have saved the new report, you can add "
        "queries and specify their settings using the query buttons.");
}

frmOutputReport::frmOutputReport(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmOutputReport>()) {
    m_ui->setupUi(this);
    // Hidden at construction so the dialog opens on the report list; editMode hides it again when
    // new-report mode ends.
    m_ui->txtNewReportName->hide();
    m_events = new EditorSupport::ControlEvents(this);
    // The first key in a box clears its yellow; in the name box it allows OK.
    m_events->onKey(m_ui->txtNewReportName, [this] {
        setBackground(m_ui->txtNewReportName, QColor());
        m_ui->cmdOK->setEnabled(true);
    });
    m_events->onKey(m_ui->txtDescription, [this] { setBackground(m_ui->txtDescription, QColor()); });

    // Every index change, including ones made in code, reaches the basOutputReport handler;
    // cmdDelete_Click blocks the combo's signals around its own changes for this reason.
    connect(m_ui->cboScenName, &QComboBox::currentIndexChanged, this,
            [] { basOutputReport::frmOutputReport_cboScenName_OnClick(); });
    connect(m_ui->cmdNew, &QPushButton::clicked, this, &frmOutputReport::cmdNew_Click);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmOutputReport::cmdOK_Click);
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &frmOutputReport::cmdDelete_Click);
    connect(m_ui->cmdAddQueries, &QPushButton::clicked, this, &frmOutputReport::cmdAddQueries_Click);
    connect(m_ui->cmdDestination, &QPushButton::clicked, this, &frmOutputReport::cmdDestination_Click);
    connect(m_ui->cmdParameters, &QPushButton::clicked, this, &frmOutputReport::cmdParameters_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &frmOutputReport::cmdCancel_Click);
}

frmOutputReport::~frmOutputReport() = default;

bool frmOutputReport::isNewReportMode() const {
    return !m_ui->cmdNew->isEnabled();
}

void frmOutputReport::cmdNew_Click() {
    basOutputReport::frmOutputReport_OnNew();
}

// Enabling New here also makes isNewReportMode false, since that reads New's enabled state; the
// query list is emptied and loses any background colour.
void frmOutputReport::editMode() {
    m_ui->txtNewReportName->hide();
    m_ui->cboScenName->show();
    m_ui->lstReportQueries->clear();
    setBackground(m_ui->lstReportQueries, QColor());
    for (QPushButton* b :
         {m_ui->cmdAddQueries, m_ui->cmdDestination, m_ui->cmdParameters, m_ui->cmdNew, m_ui->cmdDelete})
        b->setEnabled(true);
}

void frmOutputReport::cmdOK_Click() {
    try {
        // A new report switches back to the report list before basOutputReport saves it with true,
        // and the dialog stays open whatever the result; an existing report closes the dialog only
        // when the save answers true. The refresh runs in both branches.
        if (isNewReportMode()) {
            editMode();
            basOutputReport::frmOutputReport_cmdOK_OnClick(true);
        } else if (basOutputReport::frmOutputReport_cmdOK_OnClick(false)) {
            accept();
        }
        EditorSupport::refreshReports();
    } catch (const AppError& e) {
        g_oError.ErrorDisplay(QStringLiteral("Unexpected error in frmOutputReport::cmdOK::Click"),
                              vb::Exclamation, e);
    }
}

void frmOutputReport::cmdDelete_Click() {
    const int index = m_ui->cboScenName->currentIndex();
    // No chosen report means nothing to delete, but the refresh below still runs.
    if (index < 0) return;
    const qint32 outputID = m_ui->cboScenName->itemData(index, ItemList::ItemDataRole).toInt();
    if (basOutputReport::frmOutputReport_OnDelete(outputID, m_ui->cboScenName->itemText(index))) {
        // No report is chosen afterwards; the labels and queries of the deleted one stay in view.
        const QSignalBlocker quiet(m_ui->cboScenName);
        m_ui->cboScenName->removeItem(index);
        m_ui->cboScenName->setCurrentIndex(-1);
        m_ui->txtDescription->clear();
    }
    // Runs whether or not the delete went ahead; an AppError from the refresh is ignored here,
    // unlike in cmdOK_Click.
    try {
        EditorSupport::refreshReports();
    } catch (const AppError&) {
    }
}

void frmOutputReport::cmdAddQueries_Click() {
    const int index = m_ui->cboScenName->currentIndex();
    if (index < 0) return;
    basEditReportQueries::frmEditReportQueries_OnShow(
        m_ui->cboScenName->itemData(index, ItemList::ItemDataRole).toInt());
}

qint32 frmOutputReport::shownReportID() const {
    const int index = m_ui->cboScenName->currentIndex();
    // With no report chosen, ReportStore::NoID is returned instead of reading item data from index
    // -1.
    return index < 0 ? ReportStore::NoID
                     : qint32(m_ui->cboScenName->itemData(index, ItemList::ItemDataRole).toLongLong());
}

void frmOutputReport::cmdDestination_Click() {
    // Without a current query nothing opens; the query's ID comes from its list item's data and
    // goes with the shown report's ID.
    const QListWidgetItem* query = m_ui->lstReportQueries->currentItem();
    if (query)
        basQueryDestination::frmQueryDestination_OnShow(query->data(ItemList::ItemDataRole).toInt(),
                                                        shownReportID());
}

void frmOutputReport::cmdParameters_Click() {
    const QListWidgetItem* query = m_ui->lstReportQueries->currentItem();
    if (query)
        basQueryParameters::frmQueryParameters_OnShow(query->data(ItemList::ItemDataRole).toInt(),
                                                      shownReportID());
}

void frmOutputReport::cmdCancel_Click() {
    reject();
}
