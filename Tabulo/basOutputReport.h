#pragma once

#include <QString>

// The report details editor ("Output Report Details").
namespace basOutputReport {

// -9999: new-report mode, not shown (the caller then shows the dialog with ShowDialog()); any
// other OutputID: the dialog on that report, shown modally.
void frmOutputReport_OnShow(qint32 outputID);
void ShowDialog();
// Asks, and deletes the report on Yes; true when it deleted.
bool frmOutputReport_OnDelete(qint32 outputID, const QString& reportName);

} // namespace basOutputReport
