#pragma once

#include "QueryEditorStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class frmQueryParameters;

// The query parameters editor's procedures. The working records (one per listed query, in list
// order) live here from one opening to the next; nothing reaches the database before OK.
namespace basQueryParameters {

// Lists every registered query, reads their records, chooses the given query and shows the
// dialog modally; returns when it has closed. A failure is told and the dialog does not open.
// reportID is the report the user is working on, if any: OK names the other reports that share a
// changed query before it writes.
void frmQueryParameters_OnShow(qint32 queryID, qint32 reportID = ReportStore::NoID);
// Shows record listIndex (nothing when there is no such record).
void frmQueryParameters_cboQueryName_OnClick(int listIndex);
// Copies the grid's values into record listIndex; false (after telling) when it could not.
bool frmQueryParameters_UpdateUDT(int listIndex);
// One row per parameter of the saved query (its name beside the value) or per value, whichever
// are more. A saved query that is gone is told and the grid stays empty.
void UpdateContentsParameterGrid(const QStringList& values, const QString& queryName);
// Gives the shown values of the named query to every listed query that has a parameter of the
// same name (letter case counts), at that query's position of the parameter. Nothing is written.
void frmQueryParameters_cmdParameterEquivalence_OnClick(const QString& queryName);
// Writes every record as one write; false (after telling) when it could not, and then nothing
// was written. False too when a changed query is shared with other reports and the user goes
// back to the dialog.
bool frmQueryParameters_cmdOK_OnClick();

const QList<QueryParameterSet>& records();
// The dialog while it is open, else null.
frmQueryParameters* dialog();

} // namespace basQueryParameters
