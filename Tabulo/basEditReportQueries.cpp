/*
 * Keeps, for each report in the editor's combo box, a working pair of query ID lists (selected and
 * available) in s_selections, at the same positions as the combo's entries. Opening loads the
 * dialog, fills the combo, builds every pair from the report store, runs the dialog modally and
 * then unloads it. Combo clicks show a report's details and lists, Select and Unselect move one
 * query between a pair, and OK writes every report's selected list in one store call. The working
 * lists outlive the dialog until the next opening, and after the modal run the editor may hand
 * over to the user query list editor.
 */
#include "basEditReportQueries.h"

#include "CExportAssistant.h"
#include "EditorSupport.h"
#include "MMain.h"
#include "ReportStore.h"
#include "basEditUserQueryList.h"
#include "basExportAssistant.h"
#include "basExportAssistantUtilities.h"
#include "basOutputReport.h"
#include "dao/DaoErrors.h"
#include "forms/ItemList.h"
#include "forms/ModalDriver.h"
#include "frmEditReportQueries.h"
#include "frmTabulo.h"
#include "ui_frmEditReportQueries.h"

#include <QApplication>
#include <QPointer>
#include <QSet>

namespace basEditReportQueries {

namespace {

// A QPointer becomes null when the dialog is deleted by any route, so load() and dialog() never
// see a dangling editor.
QPointer<frmEditReportQueries> s_dialog;
// Entry i belongs to combo entry i; it stays empty while the combo is being filled, so it can be
// shorter than the combo.
QList<ReportQuerySelection> s_selections;

const QString kModule = QStringLiteral("basEditReportQueries::");
const QString kPropertiesSentence =
    QStringLiteral("Required User Report properties could not be found or read from the database.");

// Goes through model(), so it raises 91 while the assistant has no model.
ReportStore& store() {
    return basExportAssistant::model().store();
}

// The active modal widget is the parent when there is one, so the editor stacks above the
// assistant's window; otherwise the main window is. A loaded editor is reused.
frmEditReportQueries& load() {
    if (!s_dialog) {
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent) parent = MMain::mainWindow();
        s_dialog = new frmEditReportQueries(parent);
    }
    return *s_dialog;
}

void unload() {
    delete s_dialog.data();
    s_dialog = nullptr;
}

// Reads the first field of each record as an ID and consumes the recordset to its end; no records
// give an empty list.
QList<qint32> ids(dao::Recordset rs) {
    QList<qint32> out;
    for (; !rs.isEOF(); rs.MoveNext())
        out << qint32(rs.Fields(0).toLongLong());
    return out;
}

// The ID that FillList stored as the item data of that combo entry.
qint32 outputIDAt(const frmEditReportQueries& f, int position) {
    return f.ui()->cboScenName->itemData(position, ItemList::ItemDataRole).toInt();
}

// The working record of a position of the editor's report list; 9 when there is none.
ReportQuerySelection& selectionAt(int position) {
    // Checks against both the combo and the working lists; with 3 reports, position 3 raises 9. It
    // is called before move()'s try, so this error is not told.
    if (!s_dialog || position < 0 || position >= s_dialog->ui()->cboScenName->count() ||
        position >= s_selections.size())
        throw AppError(9, QStringLiteral("basEditReportQueries"), QStringLiteral("Subscript out of range"));
    return s_selections[position];
}

// Both list boxes from the working record of the chosen report.
void showLists(const ReportQuerySelection& selection) {
    Ui::frmEditReportQueries* ui = s_dialog->ui();
    basExportAssistantUtilities::FillList(
        ui->lstSelectedQueries, store().ShowSelectedReportQueries(selection.SelectedQueryIDs, 1, 0));
    basExportAssistantUtilities::FillList(ui->lstAvailableUserQueries,
                                          store().ShowAvailableReportQueries(selection.AvailableQueryIDs));
}

// Moves one query: it joins the end of one list, and the other is read again as every registered
// query outside the first.
void move(int position, qint32 queryID, bool select, const QString& procedure, const QString& sentence) {
    ReportQuerySelection& selection = selectionAt(position);
    try {
        // With selected [4,7], selecting 9 makes grown [4,7,9], and the available list becomes
        // every registered query outside it. A query already in the list is not added twice.
        QList<qint32> grown = select ? selection.SelectedQueryIDs : selection.AvailableQueryIDs;
        if (!grown.contains(queryID)) grown << queryID;
        // Read before either list is assigned, so a failing store call leaves both working lists
        // as they were.
        const QList<qint32> rest = ids(store().AvailableReportQueries(grown));
        (select ? selection.SelectedQueryIDs : selection.AvailableQueryIDs) = grown;
        (select ? selection.AvailableQueryIDs : selection.SelectedQueryIDs) = rest;
        showLists(selection);
    } catch (const AppError& e) {
        EditorSupport::showError(e, kModule + procedure, sentence);
    }
}

// After a save refused because a query or report is gone (another user removed it): the working
// lists keep only what still exists, so that what the lists show is what OK writes.
void dropWhatIsGone() {
    // The IDs of every user query still registered.
    QSet<qint32> registered;
    for (const ReportListEntry& q : store().UserQueries())
        registered.insert(q.id);
    for (ReportQuerySelection& selection : s_selections) {
        // The selected list keeps its order without the gone IDs, and the available list is read
        // again from it.
        selection.SelectedQueryIDs.removeIf([&](qint32 id) { return !registered.contains(id); });
        selection.AvailableQueryIDs = ids(store().AvailableReportQueries(selection.SelectedQueryIDs));
    }
    // Only the report shown is redrawn; the other reports' lists change silently.
    const int position = s_dialog->reportPosition();
    if (position >= 0 && position < s_selections.size()) showLists(s_selections[position]);
}

} // namespace

const QList<ReportQuerySelection>& selections() {
    return s_selections;
}

frmEditReportQueries* dialog() {
    return s_dialog.data();
}

void frmEditReportQueries_OnShow(qint32 outputID) {
    frmEditReportQueries& f = load();
    try {
        // Emptied before the combo is filled, because choosing the report runs the combo click
        // handler, which must find no stale lists.
        s_selections.clear();
        // Choosing the report shows its details; its lists follow once the working lists exist.
        basExportAssistantUtilities::FillList(f.ui()->cboScenName, store().OutputReports(),
                                              QVariant(outputID));
        const int count = f.ui()->cboScenName->count();
        // Two passes: first every selected list, then every available list read from it.
        QList<ReportQuerySelection> built(count);
        for (int i = 0; i < count; ++i)
            built[i].SelectedQueryIDs = ids(store().InitSelectedReportQueries(outputIDAt(f, i)));
        for (int i = 0; i < count; ++i)
            built[i].AvailableQueryIDs = ids(store().AvailableReportQueries(built[i].SelectedQueryIDs));
        // Assigned only when every read succeeded; a failure leaves the working lists empty.
        s_selections = built;
        // Needed here because the combo click fired during filling skipped the lists.
        if (f.reportPosition() >= 0) showLists(s_selections[f.reportPosition()]);
    } catch (const AppError& e) {
        EditorSupport::showError(e, kModule + QStringLiteral("frmEditReportQueries_OnShow"),
                                 kPropertiesSentence);
        unload();
        return;
    }
    ModalDriver<frmEditReportQueries>::run(f);
    // Read before unload() deletes the dialog; s_dialog is null if the dialog was deleted during
    // the run.
    const bool userQueryListNext = s_dialog && s_dialog->userQueryListNext();
    unload();
    // Opened only after this editor is unloaded, so the two editors are never open together.
    if (userQueryListNext) basEditUserQueryList::frmEditUserQueryList_OnShow();
}

void frmEditReportQueries_cboScenName_OnClick() {
    frmEditReportQueries* f = dialog();
    if (!f) return;
    Ui::frmEditReportQueries* ui = f->ui();
    const int position = f->reportPosition();
    if (position < 0) return;
    const qint32 outputID = outputIDAt(*f, position);
    try {
        const dao::Recordset report = store().ChangeReport(outputID);
        ui->lblOutputID->setText(QString::number(outputID));
        // A Null shows as empty, never as the previous report's text.
        const bool found = !report.isEOF();
        ui->lblCreateDate->setText(found ? EditorSupport::text(report.Fields(0)) : QString());
        ui->lblAuthor->setText(found ? EditorSupport::text(report.Fields(1)) : QString());
        ui->txtDescription->setPlainText(found ? EditorSupport::text(report.Fields(2)) : QString());
        // The labels are cleared before the throw, so a missing record never leaves the previous
        // report's details on screen.
        if (!found)
            throw AppError(dao::err::NoCurrentRecord, QStringLiteral("basEditReportQueries"),
                           QStringLiteral("No current record."));
        // While the first opening chooses its report the working lists do not exist yet.
        if (position < s_selections.size()) showLists(s_selections[position]);
    } catch (const AppError& e) {
        EditorSupport::showError(e, kModule + QStringLiteral("frmEditReportQueries_cboScenName_OnClick"),
                                 kPropertiesSentence);
    }
}

void frmEditReportQueries_cmdSelect_OnClick(int position, qint32 queryID) {
    move(position, queryID, true, QStringLiteral("frmEditReportQueries_cmdSelect_OnClick"),
         QStringLiteral("Error adding available query to list of selected queries for this user report."));
}

void frmEditReportQueries_cmdUnselect_OnClick(int position, qint32 queryID) {
    move(position, queryID, false, QStringLiteral("frmEditReportQueries_cmdUnselect_OnClick"),
         QStringLiteral(
             "Error adding selected query back to list of available queries for this user report."));
}

bool frmEditReportQueries_cmdOK_OnClick() {
    frmEditReportQueries* f = dialog();
    // Pairs of report ID and selected query IDs, limited by both the combo's count and the working
    // lists' size.
    QList<std::pair<qint32, QList<qint32>>> reports;
    if (f)
        for (int i = 0; i < f->ui()->cboScenName->count() && i < s_selections.size(); ++i)
            reports.append({outputIDAt(*f, i), s_selections[i].SelectedQueryIDs});
    try {
        // Every listed report is rewritten, as one write: all of them or none.
        store().ReplaceReportUserQueries(reports);
    } catch (const AppError& e) {
        EditorSupport::showError(e, kModule + QStringLiteral("frmEditReportQueries_cmdOK_OnClick"),
                                 QStringLiteral("Error editing user query information.  Update aborted."));
        // Only a missing related record trims the working lists. A failure while trimming is
        // swallowed because the save's error has already been told.
        if (f && e.number() == dao::err::RelatedRecordRequired) {
            try {
                dropWhatIsGone();
            } catch (const AppError&) {
            }
        }
        return false;
    }
    // The report details dialog is refreshed before this editor closes.
    basOutputReport::frmOutputReport_cboScenName_OnClick();
    if (f) f->accept();
    return true;
}

} // namespace basEditReportQueries
