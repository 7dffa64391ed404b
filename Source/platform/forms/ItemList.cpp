/*
 * Puts a QListWidget and a QComboBox behind one set of calls. Each method works on m_list when it
 * is set and on m_combo otherwise, and item values are kept under ItemDataRole in either control.
 */
#include "forms/ItemList.h"

#include <QComboBox>
#include <QListWidget>

int ItemList::count() const {
    return m_list ? m_list->count() : m_combo->count();
}

void ItemList::clear() const {
    if (m_list)
        m_list->clear();
    else
        m_combo->clear();
}

QString ItemList::text(int index) const {
    return m_list ? m_list->item(index)->text() : m_combo->itemText(index);
}

QVariant ItemList::data(int index) const {
    return m_list ? m_list->item(index)->data(ItemDataRole) : m_combo->itemData(index, ItemDataRole);
}

void ItemList::add(const QString& text, const QVariant& value) const {
    if (m_list) {
        auto* item = new QListWidgetItem(text);
        item->setData(ItemDataRole, value);
        m_list->addItem(item);
        // When the list sorts itself, the new item is put in order at once, so indexes read after
        // add can move.
        if (m_list->isSortingEnabled()) m_list->sortItems();
    } else {
        m_combo->addItem(text, value);
    }
}

void ItemList::select(int index) const {
    if (m_list)
        m_list->setCurrentRow(index);
    else
        m_combo->setCurrentIndex(index);
}

QWidget* ItemList::control() const {
    if (m_list) return m_list;
    return m_combo;
}

int ItemList::currentIndex() const {
    return m_list ? m_list->currentRow() : m_combo->currentIndex();
}

int ItemList::find(const QVariant& key) const {
    // A string key is matched against item texts, trimmed and ignoring case; any other key is
    // compared as a number with each item's value.
    const bool isText = key.typeId() == QMetaType::QString;
    const QString wanted = key.toString().trimmed();
    for (int i = 0; i < count(); ++i) {
        if (isText ? text(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0
                   : data(i).toLongLong() == key.toLongLong())
            return i;
    }
    return -1;
}
