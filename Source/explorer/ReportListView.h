#pragma once

#include "ExplorerListModel.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <functional>

// The explorer's list of rows, shown as a report list: whole rows are chosen, Home and End go to
// the first and the last row, and Tab leaves the list. It keeps nothing for each row it knows of
// (a tree view keeps an item for every one, which for millions of rows costs more than the
// listing itself).
//
// End goes to the real last row of a listing still being read (its model reads the end first).
// When another program holds the file so long that the end cannot be read, the list stays where
// it is, and the key is pressed again once the end has been read (the user's next key or click
// drops it).
class ReportListView : public QTableView {
    Q_OBJECT
public:
    explicit ReportListView(QWidget* parent = nullptr);

    // Reading the end of a long listing takes a while: the window runs that work (`work`, given
    // what lets the window paint between its pieces), saying what it does. Without, the end is
    // read without painting.
    using Work = std::function<bool(const ExplorerListModel::LetPaint& letPaint)>;
    using PaintingWork = std::function<bool(const Work& work)>;
    void setEndReading(PaintingWork runner) { m_endReading = std::move(runner); }

    // The column headers.
    QHeaderView* header() const { return horizontalHeader(); }

    void setModel(QAbstractItemModel* model) override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void endShown();

    QPointer<ExplorerListModel> m_list;
    PaintingWork m_endReading;
    QMetaObject::Connection m_endShown;
    QMetaObject::Connection m_reset;
    bool m_endPending = false; // an End that the model could not carry out yet
    Qt::KeyboardModifiers m_endModifiers;
};
