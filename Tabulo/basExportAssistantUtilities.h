#pragma once

#include "ReportStore.h"
#include "forms/ItemList.h"

#include <QList>
#include <QString>
#include <QVariant>

// Tabulo's list procedures: a list box or combo box filled from the open database or from the
// report store, and the search for an entry.
namespace basExportAssistantUtilities {

// Empties the list and adds one entry per row of the table, text the trimmed name and item value
// the ID, in name order. A failure is shown ("A database error occurred in 'FillListFromDB'...");
// the entries added so far stay. Table and column names come from the program.
void FillListFromDB(const ItemList& list, const QString& table, const QString& idColumn,
                    const QString& nameColumn);

// Empties the list, adds the entries and, when a value is given, chooses the entry that
// FindListIndex finds for it, as a user's choice would (the list's signals follow). Otherwise
// no entry is chosen, and filling itself sends no signal.
void FillList(const ItemList& list, const QList<ReportListEntry>& entries,
              const QVariant& select = QVariant());

// The first entry whose trimmed text equals the trimmed text given, letter case aside, or whose
// item value equals the number given; -1 when there is none.
int FindListIndex(const ItemList& list, const QVariant& value);

} // namespace basExportAssistantUtilities
