#pragma once

#include <QString>
#include <QVariant>

class QComboBox;
class QListWidget;
class QWidget;

// A list box or a combo box seen as one kind of list: entries of a text and an item value (the
// ID of the row the entry came from, kept in Qt::UserRole). The programs' list procedures take
// either control and work through this.
class ItemList {
public:
    static constexpr int ItemDataRole = Qt::UserRole;

    ItemList(QListWidget* list) : m_list(list) {}  // NOLINT: either control converts
    ItemList(QComboBox* combo) : m_combo(combo) {} // NOLINT

    int count() const;
    void clear() const;
    QString text(int index) const;
    QVariant data(int index) const;
    void add(const QString& text, const QVariant& value) const;
    // Makes the entry the chosen one, as a user's choice would: the control's signals follow.
    void select(int index) const;
    int currentIndex() const;
    // The control itself (to hold back its signals while it is filled).
    QWidget* control() const;

    // The first entry that matches, or -1: a text key matches the entry's trimmed text ignoring
    // case; any other key matches the entry's item value.
    int find(const QVariant& key) const;

private:
    QListWidget* m_list = nullptr;
    QComboBox* m_combo = nullptr;
};
