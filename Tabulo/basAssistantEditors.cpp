// The editors behind the Export Assistant's commands; they come with the next version.
#include "basEditReportQueries.h"
#include "basOutputReport.h"
#include "basQueryDestination.h"
#include "basQueryParameters.h"
#include "forms/MessageService.h"

namespace {
void notAvailable() {
    MessageService::MsgBox(QStringLiteral("This editor is not available in this version of Tabulo."),
                           vb::Information);
}
} // namespace

void basOutputReport::frmOutputReport_OnShow(qint32 outputID) {
    if (outputID != -9999) notAvailable();
}
void basOutputReport::ShowDialog() {
    notAvailable();
}
bool basOutputReport::frmOutputReport_OnDelete(qint32, const QString&) {
    notAvailable();
    return false;
}
void basEditReportQueries::frmEditReportQueries_OnShow(qint32) {
    notAvailable();
}
void basQueryDestination::frmQueryDestination_OnShow(qint32) {
    notAvailable();
}
void basQueryParameters::frmQueryParameters_OnShow(qint32) {
    notAvailable();
}
