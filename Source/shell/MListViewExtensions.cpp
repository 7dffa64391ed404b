/*
 * Reorders the top-level rows of a tree widget by a numeric key read from one column's text. Each
 * public function passes sortBy a key function: dates become fractional days and numbers become
 * rounded values. sortBy takes every row out, sorts the rows by their keys and puts them back.
 */
#include "MListViewExtensions.h"

#include "system/ProgramDateFormat.h"
#include "system/WallClock.h"

#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace MListViewExtensions {

namespace {

// Cells have always been read through a 32-character buffer, so only the first 31 count.
QString cellText(QTreeWidgetItem* item, int column) {
    return item->text(column).left(31);
}

double dateKey(const QString& text) {
    const QDateTime dt = ProgramDateFormat::parse(text);
    if (!dt.isValid()) return 0.0; // the zero date sorts before every real one
    static const QDateTime zero = WallClock::at(QDate(1899, 12, 30));
    // Seconds from the zero instant divided by 86400, so a time 36 hours later gives 1.5.
    return double(zero.secsTo(dt)) / 86400.0;
}

double numberKey(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return 0.0;
    // Rounds half to even and clamps to the 32-bit signed range: "2.5" gives 2 and "1e12" gives
    // 2147483647.
    return std::clamp(std::nearbyint(d), -2147483648.0, 2147483647.0);
}

void sortBy(QTreeWidget* lv, int iColumn, int iOrder, double (*key)(const QString&)) {
    if (!lv || iColumn < 1) return;
    // Sorting stays off so the widget does not reorder the rows as they are added back.
    lv->setSortingEnabled(false);
    const int column = iColumn - 1;
    std::vector<std::pair<double, QTreeWidgetItem*>> rows;
    while (lv->topLevelItemCount() > 0) {
        QTreeWidgetItem* item = lv->takeTopLevelItem(0);
        rows.emplace_back(key(cellText(item, column)), item);
    }
    // stable_sort keeps rows with equal keys in their earlier order, in both directions.
    std::stable_sort(rows.begin(), rows.end(), [iOrder](const auto& a, const auto& b) {
        return iOrder == 0 ? a.first < b.first : a.first > b.first;
    });
    for (const auto& r : rows)
        lv->addTopLevelItem(r.second);
}

} // namespace

void SortListViewByDate(QTreeWidget* lv, int iColumn, int iOrder) {
    sortBy(lv, iColumn, iOrder, dateKey);
}
void SortListViewByTime(QTreeWidget* lv, int iColumn, int iOrder) {
    sortBy(lv, iColumn, iOrder, dateKey);
}
void SortListViewByNumber(QTreeWidget* lv, int iColumn, int iOrder) {
    sortBy(lv, iColumn, iOrder, numberKey);
}

} // namespace MListViewExtensions
