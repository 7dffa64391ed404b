// The editors behind the Export Assistant's commands; they come with the next version.
#include "basQueryDestination.h"
#include "basQueryParameters.h"
#include "forms/MessageService.h"

namespace {
void notAvailable() {
    MessageService::MsgBox(QStringLiteral("This editor is not available in this version of Tabulo."),
                           vb::Information);
}
} // namespace

void basQueryDestination::frmQueryDestination_OnShow(qint32) {
    notAvailable();
}
void basQueryParameters::frmQueryParameters_OnShow(qint32) {
    notAvailable();
}
