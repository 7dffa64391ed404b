#include "ReportListView.h"

#include "ExplorerListModel.h"

#include <QApplication>
#include <QKeyEvent>

ReportListView::ReportListView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    // Rows are one line of text beside a small picture.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height(), 16) + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ReportListView::setModel(QAbstractItemModel* model) {
    QObject::disconnect(m_endShown);
    QObject::disconnect(m_reset);
    m_endPending = false;
    QTableView::setModel(model);
    m_list = qobject_cast<ExplorerListModel*>(model);
    if (!m_list) return;
    // Queued: the model tells of the end in the middle of its own work.
    m_endShown =
        connect(m_list, &ExplorerListModel::endShown, this, &ReportListView::endShown, Qt::QueuedConnection);
    // Another listing: an End pressed in the one before is no longer wanted.
    m_reset = connect(m_list, &QAbstractItemModel::modelReset, this, [this] { m_endPending = false; });
}

QModelIndex ReportListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (!model() || (action != MoveHome && action != MoveEnd))
        return QTableView::moveCursor(action, modifiers);
    if (action == MoveEnd && m_list) {
        // The model shows the end of a listing still being read first. When another program's
        // lock holds it back, the list stays where it is (a move to the last row known would only
        // ask for more rows, and wait for the lock again), and the key is carried out once the
        // model has the end.
        const Work showEnd = [list = m_list](const ExplorerListModel::LetPaint& letPaint) {
            return list && list->exposeAll(letPaint);
        };
        m_endPending = !(m_endReading ? m_endReading(showEnd) : showEnd({}));
        m_endModifiers = modifiers;
        if (m_endPending) return currentIndex();
    }
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0) return QModelIndex();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    return model()->index(action == MoveHome ? 0 : rows - 1, column, rootIndex());
}

void ReportListView::keyPressEvent(QKeyEvent* event) {
    // Another key is the user's next step: an End still waiting for the model is dropped. (A
    // modifier alone is no step: Ctrl may still be down from Ctrl+End.)
    switch (event->key()) {
    case Qt::Key_End:
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        break;
    default:
        m_endPending = false;
    }
    QTableView::keyPressEvent(event);
}

void ReportListView::mousePressEvent(QMouseEvent* event) {
    m_endPending = false;
    QTableView::mousePressEvent(event);
}

void ReportListView::endShown() {
    if (!m_endPending) return;
    m_endPending = false;
    // The key pressed again, as the user pressed it: what the window does on a key in the list
    // (the row's record key taken) follows this one too.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, m_endModifiers);
    QApplication::sendEvent(this, &press);
}
