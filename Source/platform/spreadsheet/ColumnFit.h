#pragma once

#include "SpreadsheetApp.h"

#include <QDateTime>
#include <vector>

namespace sheet {

// The rows of a block that can hold the widest cell of their column as the office shows it, so
// that the office fitting a column over these rows alone gives the width it gives over all of
// them. Fitting is measured cell by cell, and a long report has thousands of cells per distinct
// width: the values are reduced to how they show (numbers as the general format writes them,
// dates as their format, every digit alike, since the office's fonts draw all digits equally
// wide), and for each column the rows of the few widest kinds are kept, with a margin wide enough
// for the difference between the estimate below and the real font. Indexes into the block, in
// ascending order.
std::vector<size_t> widestRows(const Block& block);

// How much of a date and time its cell shows: the day alone, to the minute, or to the second, as the
// value needs. The cell's number format and the column's fitting both follow it.
enum class DateDetail { Day, Minute, Second };
DateDetail dateDetail(const QDateTime& value);

// How wide a text shows, roughly, in thousandths of the font's size (the usual sans-serif widths).
int estimatedWidth(const QString& text);

} // namespace sheet
