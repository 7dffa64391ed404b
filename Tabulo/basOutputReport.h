#pragma once

#include <QString>

class frmOutputReport;

// The report details editor's procedures: every read and write goes through the Export
// Assistant's report store.
namespace basOutputReport {

// -9999: the dialog in new-report mode, not shown (the caller shows it with ShowDialog()); any
// other OutputID: the report list filled with that report chosen, then the dialog shown modally
// (an open dialog stays open as it is). Returns when the dialog has closed.
void frmOutputReport_OnShow(qint32 outputID);
void ShowDialog();
// The chosen report's ID, date, author, description and queries.
void frmOutputReport_cboScenName_OnClick();
void frmOutputReport_OnNew();
// Asks, and deletes the report on Yes; true when it deleted.
bool frmOutputReport_OnDelete(qint32 outputID, const QString& reportName);
// New report: adds it (a taken name is told, and the dialog stays in new-report mode with what
// was typed); else saves the chosen report's description. True when it was saved.
bool frmOutputReport_cmdOK_OnClick(bool newReport);

// The dialog while it is loaded, else null.
frmOutputReport* dialog();

QString propertiesSentence();

} // namespace basOutputReport
