/*
 * Shows the weekly regulations window modally as a local object, either for a new entry or on a
 * stored period, and puts the screen pointer back to normal once the modal run returns.
 */
#include "basFisheryOpenings.h"

#include "ModalDriver.h"
#include "ScreenPointer.h"
#include "frmFisheryOpenings2002.h"

namespace basFisheryOpenings {

namespace {
void showModal(frmFisheryOpenings2002& window) {
    ModalDriver<frmFisheryOpenings2002>::run(window);
    // This runs only after the modal run has ended, so the pointer is reset whichever way the
    // window was closed.
    ScreenPointer::normal();
}
} // namespace

void frmFisheryOpenings2002_Show() {
    frmFisheryOpenings2002 window;
    showModal(window);
}

void frmFisheryOpenings2002_ShowRecord(const QString& recordKey) {
    frmFisheryOpenings2002 window;
    window.setProperty("IsFindAndEdit", true);
    window.setProperty("RecordKey", recordKey);
    showModal(window);
}

} // namespace basFisheryOpenings
