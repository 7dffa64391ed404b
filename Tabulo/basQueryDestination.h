#pragma once

#include <QtGlobal>

// The query destination editor ("Query Destination").
namespace basQueryDestination {

// The dialog with that user query chosen, shown modally; returns when it has closed.
void frmQueryDestination_OnShow(qint32 queryID);

} // namespace basQueryDestination
