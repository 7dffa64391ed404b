#pragma once

class frmEditUserQueryList;

// The user query list editor ("User Query Editor"): registers saved queries of the database as
// user queries and removes user queries.
namespace basEditUserQueryList {

// Fills both lists and opens the editor modally; returns when it has closed. A failure to read
// the lists is told and the editor does not open.
void frmEditUserQueryList_OnShow();

} // namespace basEditUserQueryList
