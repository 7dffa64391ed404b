#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class frmEditReportQueries;

// The report query editor's procedures: the working lists of every report in the editor's list,
// the moves between them and the save, all through the Export Assistant's report store.
namespace basEditReportQueries {

// The queries of one report as the editor holds them until OK; an empty list is none.
struct ReportQuerySelection {
    QList<qint32> SelectedQueryIDs;
    QList<qint32> AvailableQueryIDs;
};

// Builds the working lists of every report, shows the given report and opens the editor
// modally; returns when it has closed. A failure is told and the editor does not open.
void frmEditReportQueries_OnShow(qint32 outputID);
// The chosen report's details and its two lists.
void frmEditReportQueries_cboScenName_OnClick();
// Moves a query of the report at that position of the list into its selected or its available
// queries. A position that is not in the editor's list raises 9 (nothing is told).
void frmEditReportQueries_cmdSelect_OnClick(int position, qint32 queryID);
void frmEditReportQueries_cmdUnselect_OnClick(int position, qint32 queryID);
// Writes the queries of every listed report as one write, refreshes the report details dialog
// and closes the editor; true when written. A failure is told and the editor stays open with
// its lists.
bool frmEditReportQueries_cmdOK_OnClick();

// The working lists, at the positions of the editor's report list (kept until the next opening).
const QList<ReportQuerySelection>& selections();
// The editor while it is loaded, else null.
frmEditReportQueries* dialog();

} // namespace basEditReportQueries
