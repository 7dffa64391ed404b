/*
 * Keeps a combo box of offered items in step with a grid: giveBack inserts an id once, in
 * case-insensitive name order, and leaveOut removes the ids the grid holds.
 */
#include "OfferedList.h"

#include "MInterfaceLists.h"

#include <QComboBox>

namespace OfferedList {

void giveBack(QComboBox* list, qint32 id, const QString& name) {
    if (MInterface::FindItemDataIndex(id, list) >= 0) return;
    int at = 0;
    // The item goes after every name that sorts equal or before it, so "Cod" into Bass, cod, Hake
    // lands at 2.
    while (at < list->count() && list->itemText(at).compare(name, Qt::CaseInsensitive) <= 0)
        ++at;
    const int current = list->currentIndex();
    list->insertItem(at, name, id);
    // Inserting into an empty combo selects the entry; a list not chosen from stays so.
    list->setCurrentIndex(current >= at ? current + 1 : current);
}

void leaveOut(QComboBox* list, const QList<qint32>& held) {
    bool removed = false;
    for (qint32 id : held) {
        const int index = MInterface::FindItemDataIndex(id, list);
        if (index < 0) continue;
        list->removeItem(index);
        removed = true;
    }
    if (removed) list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

} // namespace OfferedList
