/*
 * Helpers the editors share: the error box, the display text of a stored value, refreshing the
 * Export Assistant's reports pane after a write, and an event filter that calls a per-control
 * handler when a typing key is pressed.
 */
#include "EditorSupport.h"

#include "CExportAssistant.h"
#include "TableContentsModel.h"
#include "forms/MessageService.h"
#include "frmExportAssistant.h"

#include <QKeyEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace EditorSupport {

void showError(const AppError& error, const QString& title, const QString& sentence) {
    MessageService::MsgBox(QStringLiteral("Error: ") + error.description() + QStringLiteral("\r\n\r\n") +
                               sentence,
                           vb::Exclamation, title);
}

QString text(const QVariant& value) {
    return TableContentsModel::displayText(value);
}

void refreshReports() {
    frmExportAssistant* assistant = frmExportAssistant::loadedInstance();
    if (!assistant) return;
    QTreeWidgetItem* node = assistant->tvReports()->currentItem();
    // The "Output Report" node itself is chosen, so its reports are read again by expanding it.
    if (CExportAssistant::kindOf(node) == CExportAssistant::NodeKind::OutputReport) {
        assistant->tvReports_Expand(node);
    } else if (node && node->parent()) {
        // A report node: its parent is the node whose expansion lists the reports again.
        assistant->tvReports_Expand(node->parent());
    } else {
        // The database node or nothing chosen: the reports are under "Output Report" all the same.
        QTreeWidget* tree = assistant->tvReports();
        // Walks the whole tree depth first and expands only the first "Output Report" node it
        // meets.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (CExportAssistant::kindOf(*it) == CExportAssistant::NodeKind::OutputReport) {
                assistant->tvReports_Expand(*it);
                return;
            }
    }
}

void refreshReportQueries() {
    frmExportAssistant* assistant = frmExportAssistant::loadedInstance();
    // Handling a click on the current node again lists its queries anew.
    if (assistant) assistant->tvReports_NodeClick(assistant->tvReports()->currentItem());
}

void ControlEvents::onKey(QWidget* control, std::function<void()> handler) {
    control->installEventFilter(this);
    // QHash::insert replaces any handler already stored for the same control.
    m_keys.insert(control, std::move(handler));
}

bool ControlEvents::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // A key that types (letters, Backspace, Enter), as a text box's key press counts; Tab and
        // the arrows only move.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter carries text ("\r") and so counts as typing; Tab, Backtab and Escape carry text
        // but are left out.
        const bool types = !key->text().isEmpty() && key->key() != Qt::Key_Tab &&
                           key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Escape;
        if (types)
            if (auto it = m_keys.find(watched); it != m_keys.end()) it.value()();
    }
    // The filter never consumes the event, so the text box still receives the key after the
    // handler has run.
    return QObject::eventFilter(watched, event);
}

} // namespace EditorSupport
