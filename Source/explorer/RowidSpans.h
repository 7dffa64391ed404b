#pragma once

#include "dao/Database.h"

#include <QString>
#include <functional>

// Walks the rowids of a table from the lowest to the highest in spans, a statement of `piece` for
// each (it returns false to stop), so that no statement holds the file for long whatever the
// table's size: each span is as long as the time of the one before allows. `done` is the share of
// the rowids walked once the span is.
void forEachRowidSpan(const dao::Database& db, const QString& table,
                      const std::function<bool(qint64 from, qint64 to, double done)>& piece);

// For tests: spans of no more than `rowids` row ids (0: as their time allows), so that a small
// table is walked in many spans.
void setMostRowidsPerSpan(qint64 rowids);
