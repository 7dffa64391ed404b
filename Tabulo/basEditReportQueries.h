#pragma once

#include <QtGlobal>

// The report query editor ("Report Query Editor").
namespace basEditReportQueries {

// The editor on one report, shown modally; returns when it has closed.
void frmEditReportQueries_OnShow(qint32 outputID);

} // namespace basEditReportQueries
