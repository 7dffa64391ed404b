/*
 * Helpers shared by the destination and parameters editors. They list and choose registered
 * queries in a combo box, tell whether focus stayed inside the editor, ask before saving a change
 * that other reports share, and refresh the Export Assistant afterwards. QuerySwitch watches the
 * query list and lets the query shown so far keep what was typed before the next one is shown.
 * keepColumnShares splits a grid's width between its two columns on every resize.
 */
#include "QueryEditorSupport.h"

#include "FlexGrid.h"
#include "QueryEditorStore.h"
#include "ReportStore.h"
#include "TabuloGlobals.h"
#include "basExportAssistantUtilities.h"
#include "forms/MessageService.h"
#include "frmExportAssistant.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QTreeWidget>
#include <cmath>

namespace QueryEditorSupport {

void refreshQuerySetting() {
    frmExportAssistant* assistant = frmExportAssistant::loadedInstance();
    if (!assistant) return;
    // Replaying the click on the current node lists its setting again from the stored values.
    if (QTreeWidgetItem* node = assistant->tvUserQueries()->currentItem())
        assistant->tvUserQueries_NodeClick(node);
}

QList<qint32> listQueries(QComboBox* list, const ReportStore& store) {
    const QList<ReportListEntry> queries = store.UserQueries();
    basExportAssistantUtilities::FillList(list, queries);
    QList<qint32> ids;
    for (const ReportListEntry& q : queries)
        ids << q.id;
    return ids;
}

bool chooseQuery(QComboBox* list, qint32 queryID) {
    const int index = basExportAssistantUtilities::FindListIndex(list, QVariant(queryID));
    if (index < 0) return false;
    list->setCurrentIndex(index);
    return true;
}

bool focusStaysIn(const QWidget* window) {
    // An open popup, such as a combo's list or a menu, means the focus left for it.
    if (QApplication::activePopupWidget()) return false;
    const QWidget* active = QApplication::activeWindow();
    // With no active window at all, the focus counts as staying.
    return !active || active == window;
}

bool confirmSharedChanges(const ReportStore& store, const QList<ChangedQuery>& changed, qint32 reportID) {
    QStringList told;
    for (const ChangedQuery& query : changed) {
        // For a query held by reports A and B: opened for A, others is [B] and the query is named;
        // opened for no report, others is [A, B], which meets the threshold of two.
        const QStringList others = QueryEditorStore::reportsUsing(store, query.queryID, reportID);
        // Opened for no report in particular, the query is shared when two or more reports hold it.
        if (others.size() < (reportID == ReportStore::NoID ? 2 : 1)) continue;
        told << query.queryName + QStringLiteral("\r\n") + QStringLiteral("This query is also used by: ") +
                    others.join(QStringLiteral(", "));
    }
    if (told.isEmpty()) return true;
    const QString prompt =
        told.join(QStringLiteral("\r\n\r\n")) + QStringLiteral("\r\n\r\n") +
        QStringLiteral("A query's settings are the same in every report that uses it, so the change "
                       "applies to those reports too.  Save the changes?");
    // No is the default button, so pressing Enter alone does not save.
    return MessageService::MsgBox(prompt, vb::YesNo | vb::Exclamation | vb::DefaultButton2,
                                  Tabulo::Title()) == vb::Yes;
}

QuerySwitch::QuerySwitch(QComboBox* list, std::function<void(int)> keep, std::function<void(int)> show)
    : QObject(list), m_keep(std::move(keep)), m_show(std::move(show)) {
    connect(list, &QComboBox::currentIndexChanged, this, &QuerySwitch::changeTo);
}

void QuerySwitch::changeTo(int index) {
    // The old query keeps its typing only when a query was shown, something was typed, and the
    // index really changes.
    if (m_typed && m_shown >= 0 && m_shown != index) {
        // Cleared before keep runs, so a switch set off while keeping does not keep a second time.
        m_typed = false;
        m_keep(m_shown);
    }
    m_shown = index;
    m_show(index);
    // Cleared again after show, so filling the controls for the new query does not count as
    // typing.
    m_typed = false;
}

namespace {
class ColumnShares : public QObject {
public:
    // Parented to the grid, so it is deleted along with it.
    ColumnShares(FlexGrid* grid, double labelShare) : QObject(grid), m_grid(grid), m_share(labelShare) {}
    void apply() const {
        const int width = m_grid->viewport()->width();
        // For example, width 400 and share 0.3 give the label column 120 and the value column 280.
        m_grid->setColWidth(0, int(std::lround(width * m_share)));
        m_grid->setColWidth(1, int(std::lround(width * (1.0 - m_share))));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Applied only once the grid has both columns; the event is always passed on.
        if (event->type() == QEvent::Resize && m_grid->Cols() >= 2) apply();
        return QObject::eventFilter(watched, event);
    }

private:
    FlexGrid* m_grid;
    double m_share;
};
} // namespace

void keepColumnShares(FlexGrid* grid, double labelShare) {
    auto* shares = new ColumnShares(grid, labelShare);
    // The filter watches the viewport, whose width is the one shared out; nothing is applied until
    // the first resize.
    grid->viewport()->installEventFilter(shares);
}

} // namespace QueryEditorSupport
