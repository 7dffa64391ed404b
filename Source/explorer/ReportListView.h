#pragma once

#include <QHeaderView>
#include <QTableView>

// The explorer's list of rows, shown as a report list: whole rows are chosen, Home and End go to
// the first and the last row, and Tab leaves the list. It keeps nothing for each row it knows of
// (a tree view keeps an item for every one, which for millions of rows costs more than the
// listing itself).
class ReportListView : public QTableView {
    Q_OBJECT
public:
    explicit ReportListView(QWidget* parent = nullptr);

    // The column headers.
    QHeaderView* header() const { return horizontalHeader(); }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};
