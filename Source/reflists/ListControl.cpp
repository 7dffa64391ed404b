#include "ListControl.h"

#include "AppGlobals.h"
#include "ListLoader.h"
#include "LookupTable.h"
#include "MInterfaceLists.h"
#include "forms/MessageService.h"

#include <QComboBox>
#include <QListWidget>

int ListControl::listIndex() const {
    if (m_list) {
        // The entry with the focus when it is selected (as a multi-select list answers), else the
        // first selected one.
        if (const QListWidgetItem* current = m_list->currentItem(); current && current->isSelected())
            return m_list->currentRow();
        const QList<QListWidgetItem*> chosen = m_list->selectedItems();
        return chosen.isEmpty() ? -1 : m_list->row(chosen.first());
    }
    return m_combo->currentIndex();
}

QString ListControl::text(int index) const {
    if (m_list) return m_list->item(index)->text();
    return m_combo->itemText(index);
}

qint32 ListControl::itemData(int index) const {
    return m_list ? MInterface::ItemData(m_list, index) : MInterface::ItemData(m_combo, index);
}

void ListControl::refill(const QString& table, const QString& idColumn, const QString& nameColumn) {
    // The list is read before it is emptied: when another user holds the file the user may try
    // again, and a Cancel leaves the list as it was rather than empty.
    ListLoader loader;
    loader.read(
        [&] {
            dao::Recordset rs =
                g_oDatabase.OpenRecordset(QStringLiteral("SELECT %1.%2, %1.%3 FROM %1 ORDER BY %1.%3")
                                              .arg(LookupTable::quoted(table), LookupTable::quoted(idColumn),
                                                   LookupTable::quoted(nameColumn)));
            if (m_list)
                MInterface::FillListWithRecordset(m_list, rs);
            else
                MInterface::FillListWithRecordset(m_combo, rs);
        },
        [](const AppError& e) {
            MessageService::MsgBox(
                QStringLiteral("A database error occurred in 'FillListFromDB'. Error number %1. "
                               "Error text: %2")
                    .arg(e.number())
                    .arg(e.description()),
                vb::OKOnly, g_oApp.Title());
        });
    select(-1);
}

void ListControl::selectById(qint32 id) {
    select(m_list ? MInterface::FindListIndex(m_list, QVariant(id))
                  : MInterface::FindListIndex(m_combo, QVariant(id)));
}

void ListControl::select(int index) {
    if (m_list) {
        if (index < 0) {
            m_list->clearSelection();
            m_list->setCurrentRow(-1);
        } else {
            m_list->setCurrentRow(index);
            m_list->item(index)->setSelected(true);
        }
    } else {
        // A combo picks its first entry by itself when it is filled; a refill selects nothing.
        m_combo->setCurrentIndex(index);
    }
}
