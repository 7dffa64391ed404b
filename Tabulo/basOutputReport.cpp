/*
 * Runs the User Report dialog and answers its events: the report combo box, new, delete and OK.
 * One dialog at a time is made by load() and destroyed by unload() once its modal run ends.
 * s_running tells whether that run is under way, so a later opening, such as one after a new
 * report is saved, only refills the open dialog instead of starting a second run. Every read and
 * write goes through the Export Assistant model's report store, and its errors are shown here
 * rather than passed on.
 */
#include "basOutputReport.h"

#include "CExportAssistant.h"
#include "EditorSupport.h"
#include "MMain.h"
#include "ReportStore.h"
#include "basExportAssistant.h"
#include "basExportAssistantUtilities.h"
#include "basExporter.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "forms/ModalDriver.h"
#include "frmOutputReport.h"
#include "frmTabulo.h"
#include "system/ProgramDateFormat.h"
#include "ui_frmOutputReport.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>

namespace basOutputReport {

namespace {

// QPointer turns null by itself when the dialog is deleted, so a destroyed dialog is never handed
// out again.
QPointer<frmOutputReport> s_dialog;

// Makes the dialog on first use, parented to the modal window that is active at that moment, or
// else to the main window; later calls return the same dialog.
frmOutputReport& load() {
    if (!s_dialog) {
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent) parent = MMain::mainWindow();
        s_dialog = new frmOutputReport(parent);
    }
    return *s_dialog;
}

// Deleting through data() and then nulling the pointer also works when no dialog exists.
void unload() {
    delete s_dialog.data();
    s_dialog = nullptr;
}

// While the dialog is up, an opening (a new report saved) only refills it.
bool s_running = false;

// Destroys the dialog once the modal run ends, so the next showing starts from a freshly made one.
void run(frmOutputReport& dialog) {
    s_running = true;
    ModalDriver<frmOutputReport>::run(dialog);
    s_running = false;
    unload();
}

// Starts from the application's palette for the widget, so an invalid colour puts back the default
// background instead of keeping an earlier mark.
void setBackground(QWidget* w, const QColor& colour) {
    QPalette p = QApplication::palette(w);
    if (colour.isValid()) p.setColor(QPalette::Base, colour);
    w->setPalette(p);
}

ReportStore& store() {
    return basExportAssistant::model().store();
}

} // namespace

frmOutputReport* dialog() {
    return s_dialog.data();
}

QString propertiesSentence() {
    return QStringLiteral("Required User Report properties could not be found or read from the database.");
}

void frmOutputReport_OnShow(qint32 outputID) {
    frmOutputReport& f = load();
    // With NoID the dialog is only put into new-report mode; the modal run is not started here.
    if (outputID == ReportStore::NoID) {
        f.cmdNew_Click();
        return;
    }
    try {
        // Selecting the report sends the list's signals as a user's choice would, so whatever is
        // connected to them loads that report's details.
        basExportAssistantUtilities::FillList(f.ui()->cboScenName, store().OutputReports(),
                                              QVariant(outputID));
    } catch (const AppError& e) {
        EditorSupport::showError(e, QStringLiteral("basOutputReport::frmOutputReport_OnShow"),
                                 propertiesSentence());
        // A dialog that was loaded for this opening and never ran is destroyed again; an open one
        // stays as it is.
        if (!s_running) unload();
        return;
    }
    if (!s_running) run(f);
}

void ShowDialog() {
    frmOutputReport& f = load();
    if (!s_running) run(f);
}

void frmOutputReport_cboScenName_OnClick() {
    frmOutputReport* f = dialog();
    if (!f) return;
    Ui::frmOutputReport* ui = f->ui();
    const int index = ui->cboScenName->currentIndex();
    // An index of -1 means the combo box is empty or nothing is chosen, so there is no report to
    // load.
    if (index < 0) return;
    const qint32 outputID = ui->cboScenName->itemData(index, ItemList::ItemDataRole).toInt();
    try {
        const dao::Recordset report = store().ChangeReport(outputID);
        ui->lblOutputID->setText(QString::number(outputID));
        // A Null shows as empty, never as the previous report's text (which OK would otherwise
        // save into this report). A report that is gone shows nothing of another one either.
        const bool found = !report.isEOF();
        // Fields are read by position, in the order create date, author, description.
        ui->lblCreateDate->setText(found ? EditorSupport::text(report.Fields(0)) : QString());
        ui->lblAuthor->setText(found ? EditorSupport::text(report.Fields(1)) : QString());
        ui->txtDescription->setPlainText(found ? EditorSupport::text(report.Fields(2)) : QString());
        if (!found) {
            ui->lstReportQueries->clear();
            // Thrown after the fields are cleared, so the catch below shows the error against an
            // empty form.
            throw AppError(dao::err::NoCurrentRecord, QStringLiteral("basOutputReport"),
                           QStringLiteral("No current record."));
        }
        basExportAssistantUtilities::FillList(ui->lstReportQueries,
                                              store().ShowSelectedReportQueries({}, 0, outputID));
    } catch (const AppError& e) {
        EditorSupport::showError(e, QStringLiteral("frmOutputReport::cboScenName::Click"),
                                 propertiesSentence());
    }
}

void frmOutputReport_OnNew() {
    frmOutputReport* f = dialog();
    if (!f) return;
    Ui::frmOutputReport* ui = f->ui();
    ui->txtNewReportName->show();
    ui->cboScenName->hide();
    ui->txtNewReportName->setText(frmOutputReport::namePlaceholder());
    ui->txtDescription->setPlainText(frmOutputReport::descriptionPlaceholder());
    setBackground(ui->txtNewReportName, frmOutputReport::markColour());
    setBackground(ui->txtDescription, frmOutputReport::markColour());
    ui->lstReportQueries->clear();
    setBackground(ui->lstReportQueries, frmOutputReport::inactiveListColour());
    // Only the name and description can be edited until OK is enabled again elsewhere.
    for (QPushButton* b :
         {ui->cmdAddQueries, ui->cmdDestination, ui->cmdParameters, ui->cmdNew, ui->cmdOK, ui->cmdDelete})
        b->setEnabled(false);
    ui->lblOutputID->clear();
    ui->lblAuthor->setText(basExporter::GetWindowsUserName().trimmed());
    // The fixed "dd-MMM-yyyy" pattern renders the date the same way on every system locale.
    ui->lblCreateDate->setText(
        ProgramDateFormat::formatFixed(QDateTime::currentDateTime(), QStringLiteral("dd-MMM-yyyy")));
    ui->txtNewReportName->setFocus();
    ui->txtNewReportName->selectAll();
}

bool frmOutputReport_OnDelete(qint32 outputID, const QString& reportName) {
    try {
        // No is the default button, so pressing Enter does not delete anything.
        const int answer =
            MessageService::MsgBox(QStringLiteral("This action is irreversible.\r\n\r\nPermanently delete "
                                                  "the '") +
                                       reportName + QStringLiteral("' report?"),
                                   vb::YesNo | vb::Question | vb::DefaultButton2, QStringLiteral("Delete?"));
        // The return value is true only when the report was actually deleted.
        if (answer != vb::Yes) return false;
        store().DeleteReport(outputID);
        return true;
    } catch (const AppError& e) {
        EditorSupport::showError(e, QStringLiteral("basOutputReport::frmOutputReport_OnDelete"),
                                 QStringLiteral("Required User Report not deleted from the database."));
        return false;
    }
}

bool frmOutputReport_cmdOK_OnClick(bool newReport) {
    frmOutputReport* f = dialog();
    if (!f) return false;
    Ui::frmOutputReport* ui = f->ui();
    const QString title = QStringLiteral("basOutputReport::frmOutputReport_cmdOK_OnClick");
    const QString sentence =
        QStringLiteral("Unable to update description field for the selected user report.");
    if (newReport) {
        const QString name = ui->txtNewReportName->text().trimmed();
        const QString description = ui->txtDescription->toPlainText().trimmed();
        // A report not added leaves the dialog in new-report mode with what was typed, the name
        // marked, to be put right (the placeholders would throw the typing away).
        auto typedAgain = [&] {
            // The reset clears the form, so the text the user typed is restored after it; the
            // description loses its mark and OK is enabled again, so the user can simply retry.
            f->cmdNew_Click();
            ui->txtNewReportName->setText(name);
            ui->txtDescription->setPlainText(description);
            setBackground(ui->txtDescription, QColor());
            ui->cmdOK->setEnabled(true);
        };
        try {
            // The date is stored at midnight of today, while the form shows the date alone.
            const qint32 added =
                store().AddNewReport(name, QDateTime(QDate::currentDate(), QTime(0, 0)),
                                     basExporter::GetWindowsUserName().trimmed(), description);
            if (added == ReportStore::DuplicateName) {
                MessageService::MsgBox(ReportStore::duplicateReportText(name), vb::Exclamation,
                                       ReportStore::duplicateReportTitle());
                typedAgain();
                return false;
            }
            // s_running is still set while the dialog is open, so this only refills the combo box
            // and selects the new report.
            frmOutputReport_OnShow(added);
            return true;
        } catch (const AppError& e) {
            EditorSupport::showError(e, title, sentence);
            typedAgain();
            return false;
        }
    }
    try {
        const int index = ui->cboScenName->currentIndex();
        // Thrown as error 91 so that a missing selection is reported through the same error path
        // as a failed update.
        if (index < 0)
            throw AppError(91, QStringLiteral("basOutputReport"),
                           QStringLiteral("No report has been chosen."));
        store().UpdateReportDescription(ui->cboScenName->itemData(index, ItemList::ItemDataRole).toInt(),
                                        ui->txtDescription->toPlainText().trimmed());
        return true;
    } catch (const AppError& e) {
        EditorSupport::showError(e, title, sentence);
        return false;
    }
}

} // namespace basOutputReport
