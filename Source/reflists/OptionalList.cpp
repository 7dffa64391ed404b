/*
 * Finds, raises and selects a combo box's Not Provided entry by its item data, not by its text.
 */
#include "OptionalList.h"

#include "MInterfaceLists.h"
#include "ReferenceListCatalogue.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace OptionalList {

int notProvidedIndex(const QComboBox* list) {
    for (int i = 0; i < list->count(); ++i)
        if (list->itemData(i, MInterface::ItemDataRole).toLongLong() == ReferenceListDef::notProvidedID)
            return i;
    return -1;
}

void putNotProvidedFirst(QComboBox* list) {
    const int at = notProvidedIndex(list);
    // At 0 the entry is already first; at -1 the list has none.
    if (at <= 0) return;
    const int selected = list->currentIndex();
    const QVariant selectedId =
        selected >= 0 ? list->itemData(selected, MInterface::ItemDataRole) : QVariant();
    const QString text = list->itemText(at);
    const QVariant id = list->itemData(at, MInterface::ItemDataRole);
    {
        // Blocked so that the move emits no selection changes; the reselection below still
        // signals.
        const QSignalBlocker quiet(list);
        list->removeItem(at);
        list->insertItem(0, text, id);
    }
    // Reselects by ID because the indices have shifted; a list with nothing selected before stays
    // unselected.
    list->setCurrentIndex(selectedId.isValid() ? list->findData(selectedId, MInterface::ItemDataRole) : -1);
}

bool selectNotProvided(QComboBox* list) {
    const int at = notProvidedIndex(list);
    list->setCurrentIndex(at);
    return at >= 0;
}

} // namespace OptionalList
