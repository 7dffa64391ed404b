#pragma once

#include <QString>
#include <QtGlobal>

class QComboBox;
class QListWidget;

// A caller's list as the edit-from-list entries use it: its selected entry, the entries' texts and
// IDs, and a refill from a lookup table. A list box and a combo box serve alike.
class ListControl {
public:
    ListControl(QListWidget* list) : m_list(list) {}
    ListControl(QComboBox* combo) : m_combo(combo) {}

    int listIndex() const; // -1 when no entry is selected
    QString text(int index) const;
    qint32 itemData(int index) const;

    // Refills the list from table.[idColumn], nameColumn (sorted by name), nothing selected.
    void refill(const QString& table, const QString& idColumn, const QString& nameColumn);
    // Selects the entry whose ID is id; nothing when there is none.
    void selectById(qint32 id);
    void select(int index); // -1 selects nothing

private:
    QListWidget* m_list = nullptr;
    QComboBox* m_combo = nullptr;
};
