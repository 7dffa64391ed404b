#include "QueryEditorSupport.h"

#include "forms/MessageService.h"
#include "frmExportAssistant.h"

#include <QApplication>
#include <QTreeWidget>

namespace QueryEditorSupport {

void showError(const AppError& error, const QString& title, const QString& sentence, int icon) {
    MessageService::MsgBox(QStringLiteral("Error: ") + error.description() + QStringLiteral("\r\n\r\n") +
                               sentence,
                           vb::OKOnly | icon, title);
}

namespace {
frmExportAssistant* loadedAssistant() {
    return frmExportAssistant::isLoaded() ? frmExportAssistant::instance() : nullptr;
}
} // namespace

void refreshReportQueries() {
    try {
        if (frmExportAssistant* assistant = loadedAssistant())
            if (QTreeWidgetItem* node = assistant->tvReports()->currentItem())
                assistant->tvReports_NodeClick(node);
    } catch (const std::exception&) {
        // The panes are only shown again; the save is done.
    }
}

void refreshQuerySetting() {
    try {
        if (frmExportAssistant* assistant = loadedAssistant())
            if (QTreeWidgetItem* node = assistant->tvUserQueries()->currentItem())
                assistant->tvUserQueries_NodeClick(node);
    } catch (const std::exception&) {
    }
}

bool focusStaysIn(const QWidget* window) {
    if (QApplication::activePopupWidget()) return false;
    const QWidget* active = QApplication::activeWindow();
    return !active || active == window;
}

} // namespace QueryEditorSupport
