#include "QueryEditorSupport.h"

#include "frmExportAssistant.h"

#include <QApplication>
#include <QTreeWidget>

namespace QueryEditorSupport {

void refreshQuerySetting() {
    frmExportAssistant* assistant = frmExportAssistant::loadedInstance();
    if (!assistant) return;
    if (QTreeWidgetItem* node = assistant->tvUserQueries()->currentItem())
        assistant->tvUserQueries_NodeClick(node);
}

bool focusStaysIn(const QWidget* window) {
    if (QApplication::activePopupWidget()) return false;
    const QWidget* active = QApplication::activeWindow();
    return !active || active == window;
}

} // namespace QueryEditorSupport
