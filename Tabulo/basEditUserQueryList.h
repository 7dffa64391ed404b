#pragma once

#include <QString>
#include <QStringList>

class frmEditUserQueryList;

// The user query list editor ("User Query Editor"): registers saved queries of the database as
// user queries and removes user queries.
namespace basEditUserQueryList {

// An entry of the user query list added since the editor opened, registered only at OK.
inline constexpr qint32 PendingEntry = -9999;

// Fills both lists and opens the editor modally; returns when it has closed. A failure to read
// the lists is told and the editor does not open.
void frmEditUserQueryList_OnShow();
// Adds the saved query to the user queries as a pending entry, unless a user query has that name
// already (registered, letter case aside, or added since the editor opened, exactly).
void frmEditUserQueryList_cmdSelect_OnClick(const QString& queryName);
// Removes the chosen user query: a pending entry at once; a registered query after a question
// naming the reports that use it, from the database at once (its place in those reports goes
// with it).
void frmEditUserQueryList_OnDelete();
// Registers every pending entry, in the order added, as one write; false (after telling) when it
// could not, and then none was registered.
bool frmEditUserQueryList_cmdOK_OnClick();

// The names of the pending entries, in list order.
QStringList pendingQueryNames();
// Whether a registered query was removed while the editor was open.
bool removedAny();
// The editor while it is open, else null.
frmEditUserQueryList* dialog();

} // namespace basEditUserQueryList
