/*
 * Fills list controls, through ItemList, with text and ID pairs read either from a table or from
 * store entries, and finds an entry by its ID.
 */
#include "basExportAssistantUtilities.h"

#include "AppError.h"
#include "TabuloGlobals.h"
#include "forms/MessageService.h"

#include <QSignalBlocker>
#include <QWidget>

namespace basExportAssistantUtilities {

void FillListFromDB(const ItemList& list, const QString& table, const QString& idColumn,
                    const QString& nameColumn) {
    try {
        list.clear();
        // Ordered by the name column; each name is trimmed. A database error is shown in a message
        // box instead of being thrown, so the list may be partly filled.
        dao::Recordset rs =
            g_oDatabase.OpenRecordset(QStringLiteral("SELECT %1.[%2], %1.[%3] FROM %1 ORDER BY %1.[%3];")
                                          .arg(table, idColumn, nameColumn));
        for (; !rs.isEOF(); rs.MoveNext())
            list.add(rs.Fields(1).toString().trimmed(), QVariant(qint32(rs.Fields(0).toLongLong())));
    } catch (const AppError& e) {
        MessageService::MsgBox(
            QStringLiteral("A database error occurred in 'FillListFromDB'. Error number %1. Error "
                           "text: %2")
                .arg(e.number())
                .arg(e.description()),
            vb::OKOnly, g_oApp.Title());
    }
}

void FillList(const ItemList& list, const QList<ReportListEntry>& entries, const QVariant& select) {
    {
        // Filling is not choosing: a combo box would otherwise choose its first entry on its own.
        const QSignalBlocker quiet(list.control());
        list.clear();
        for (const ReportListEntry& entry : entries)
            list.add(entry.text, QVariant(entry.id));
        // Leaves nothing chosen, so a failed search below keeps the list unchosen.
        list.select(-1);
    }
    // The choice happens after the blocker has gone, so it emits signals. QVariant(5) reads as "5"
    // and is looked up, while an invalid or empty value chooses nothing.
    if (select.isValid() && !select.toString().isEmpty()) {
        const int index = FindListIndex(list, select);
        if (index >= 0) list.select(index);
    }
}

int FindListIndex(const ItemList& list, const QVariant& value) {
    return list.find(value);
}

} // namespace basExportAssistantUtilities
