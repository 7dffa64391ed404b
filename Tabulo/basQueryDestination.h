#pragma once

#include "QueryEditorStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class frmQueryDestination;

// The query destination editor's procedures. The working records (one per listed query, in list
// order) live here from one opening to the next; nothing reaches the database before OK.
namespace basQueryDestination {

// Lists every registered query, reads their records, chooses the given query and shows the
// dialog modally; returns when it has closed. A failure is told and the dialog does not open.
// reportID is the report the user is working on, if any: OK names the other reports that share a
// changed query before it writes.
void frmQueryDestination_OnShow(qint32 queryID, qint32 reportID = ReportStore::NoID);
// Shows record listIndex (nothing when there is no such record).
void frmQueryDestination_cboQueryName_OnClick(int listIndex);
// Copies the dialog into record listIndex: template, sheet, target row, target column, macros.
// A value that cannot be taken is told and leaves it and the later fields as they were; false then.
bool frmQueryDestination_UpdateUDT(int listIndex);
void UpdateContentsMacroGrid(const QStringList& macros);
// The template chosen in the open dialog (its folder is remembered for the next time), or the
// empty text when the user cancelled.
QString frmQueryDestination_cmdTemplate_OnClick(const QString& queryName, const QString& kindName,
                                                const QString& extension);
// Writes every record as one write; false (after telling) when it could not, and then nothing
// was written. False too when a changed query is shared with other reports and the user goes
// back to the dialog.
bool frmQueryDestination_cmdOK_OnClick();

const QList<QueryDestination>& records();
// The dialog while it is open, else null.
frmQueryDestination* dialog();

} // namespace basQueryDestination
