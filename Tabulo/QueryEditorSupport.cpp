#include "QueryEditorSupport.h"

#include "FlexGrid.h"
#include "ReportStore.h"
#include "basExportAssistantUtilities.h"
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
    if (QApplication::activePopupWidget()) return false;
    const QWidget* active = QApplication::activeWindow();
    return !active || active == window;
}

namespace {
class ColumnShares : public QObject {
public:
    ColumnShares(FlexGrid* grid, double labelShare) : QObject(grid), m_grid(grid), m_share(labelShare) {}
    void apply() const {
        const int width = m_grid->viewport()->width();
        m_grid->setColWidth(0, int(std::lround(width * m_share)));
        m_grid->setColWidth(1, int(std::lround(width * (1.0 - m_share))));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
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
    grid->viewport()->installEventFilter(shares);
}

} // namespace QueryEditorSupport
