#pragma once

#include <QtGlobal>

// The query parameters editor ("Query Parameters").
namespace basQueryParameters {

// The dialog with that user query chosen, shown modally; returns when it has closed.
void frmQueryParameters_OnShow(qint32 queryID);

} // namespace basQueryParameters
