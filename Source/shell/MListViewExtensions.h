#pragma once

class QTreeWidget;

// Sorting a report-style list by a date or a number column, which sorting by text gets wrong.
// iColumn is 1-based (the column header's index); iOrder 0 sorts ascending, any other value
// descending. Cells that do not read as a date or number count as the zero date or 0.
namespace MListViewExtensions {
void SortListViewByDate(QTreeWidget* lv, int iColumn, int iOrder);
void SortListViewByTime(QTreeWidget* lv, int iColumn, int iOrder);
void SortListViewByNumber(QTreeWidget* lv, int iColumn, int iOrder);
} // namespace MListViewExtensions
