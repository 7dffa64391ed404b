/*
 * Runs a two-list picker. wireLists connects the lists and buttons. loadPersons fills the left
 * list from a table, without the lead, and moves the current selection to the right. The select
 * and deselect commands move the highlighted entry across, and chosenPersons reads the right list
 * back as the answer. Both lists stay in name order through insertSorted rather than widget
 * sorting, and each entry carries its ID under ItemDataRole. wireLists has to run first, because
 * every other member uses the list and button pointers it stores.
 */
#include "PersonPickerWindow.h"

#include "AppGlobals.h"
#include "LookupTable.h"
#include "MInterfaceLists.h"

#include <QListWidget>
#include <QPushButton>

namespace {

using MInterface::ItemDataRole;

// Adds an entry at its place by name, letter case aside, as the database sorts names.
void insertSorted(QListWidget* list, const QString& text, qint32 id) {
    // Steps past every entry that sorts before or equal to the new name, so the new one goes after
    // its equals. Inserting "bob" into "Ann", "Bob", "Cy" lands at row 2.
    int row = 0;
    while (row < list->count() && QString::compare(list->item(row)->text(), text, Qt::CaseInsensitive) <= 0)
        ++row;
    auto* entry = new QListWidgetItem(text);
    entry->setData(ItemDataRole, id);
    list->insertItem(row, entry);
}

qint32 idAt(QListWidget* list, int row) {
    return MInterface::ItemData(list, row);
}

// Gives -1 when nothing is highlighted; single selection allows at most one.
int highlightedRow(QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

} // namespace

PersonPickerWindow::PersonPickerWindow(QWidget* parent) : QDialog(parent) {}

void PersonPickerWindow::wireLists(QListWidget* all, QListWidget* chosen, QPushButton* select,
                                   QPushButton* deselect) {
    m_all = all;
    m_chosen = chosen;
    m_select = select;
    m_deselect = deselect;
    // Every change of highlight in either list re-runs SetButtons, which enables each button only
    // when its source list has a highlighted entry.
    for (QListWidget* list : {all, chosen}) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSortingEnabled(false); // kept in order by insertSorted
        connect(list, &QListWidget::itemSelectionChanged, this, &PersonPickerWindow::SetButtons);
    }
    connect(all, &QListWidget::itemDoubleClicked, this, &PersonPickerWindow::cmdSelect_Click);
    connect(chosen, &QListWidget::itemDoubleClicked, this, &PersonPickerWindow::cmdDeselect_Click);
    connect(select, &QPushButton::clicked, this, &PersonPickerWindow::cmdSelect_Click);
    connect(deselect, &QPushButton::clicked, this, &PersonPickerWindow::cmdDeselect_Click);
}

void PersonPickerWindow::loadPersons(const QString& table, const QString& idColumn, qint32 leadId,
                                     const QVector<qint32>& current) {
    m_leadId = leadId;
    m_all->clear();
    m_chosen->clear();
    const dao::Recordset rs =
        g_oDatabase.OpenRecordset(QStringLiteral("SELECT %1, Name FROM %2 ORDER BY Name")
                                      .arg(LookupTable::quoted(idColumn), LookupTable::quoted(table)));
    for (const auto& row : rs.rows()) {
        // Column 0 is the ID and column 1 the name; names are trimmed before they are shown and
        // sorted.
        const qint32 id = qint32(row[0].toLongLong());
        if (id != leadId) insertSorted(m_all, row[1].toString().trimmed(), id);
    }
    // Stops one short of the end so the spare last element is not read. An empty vector reads
    // nothing.
    for (qsizetype i = 0; i + 1 < current.size(); ++i) {
        const int row = MInterface::FindListIndex(m_all, QVariant(current[i]));
        if (row < 0) continue;
        // takeItem hands the item to the caller, so it is deleted once its text and ID have been
        // copied into the new entry.
        QListWidgetItem* entry = m_all->takeItem(row);
        insertSorted(m_chosen, entry->text(), qint32(entry->data(ItemDataRole).toLongLong()));
        delete entry;
    }
    // Leaves nothing highlighted in either list after the moves.
    m_all->clearSelection();
    m_chosen->clearSelection();
}

void PersonPickerWindow::moveHighlighted(QListWidget* from, QListWidget* to) {
    const int row = highlightedRow(from);
    if (row < 0) return;
    QListWidgetItem* entry = from->takeItem(row);
    insertSorted(to, entry->text(), qint32(entry->data(ItemDataRole).toLongLong()));
    delete entry;
    // Clears the leftover highlight in the source list; the caller then resets the buttons.
    from->clearSelection();
}

void PersonPickerWindow::cmdSelect_Click() {
    moveHighlighted(m_all, m_chosen);
    SetButtons();
}

void PersonPickerWindow::cmdDeselect_Click() {
    moveHighlighted(m_chosen, m_all);
    SetButtons();
}

void PersonPickerWindow::SetButtons() {
    m_select->setEnabled(highlightedRow(m_all) >= 0);
    m_deselect->setEnabled(highlightedRow(m_chosen) >= 0);
}

PersonPickResult PersonPickerWindow::chosenPersons() const {
    PersonPickResult result;
    result.OK = true;
    const int n = m_chosen->count();
    result.NoneSelected = n == 0;
    // Example: two chosen persons give IDs {a, b, 0} and Names {name a, name b, ""}. With none
    // chosen the answer is {0} and {""}, with NoneSelected true.
    result.IDs = QVector<qint32>(n + 1, 0);
    result.Names = QStringList(n + 1, QString());
    for (int i = 0; i < n; ++i) {
        result.Names[i] = m_chosen->item(i)->text();
        result.IDs[i] = idAt(m_chosen, i);
    }
    return result;
}

void PersonPickerWindow::tidyAfterEdit() {
    QVector<qint32> chosenIds;
    for (int i = 0; i < m_chosen->count(); ++i)
        chosenIds << idAt(m_chosen, i);
    // Each chosen ID that the refill brought back into the left list is removed there. If its
    // refreshed name differs, the right-hand entry is replaced under the new name so the right
    // list stays sorted.
    for (qint32 id : chosenIds) {
        const int row = MInterface::FindListIndex(m_all, QVariant(id));
        if (row < 0) continue;
        const QString name = m_all->item(row)->text();
        delete m_all->takeItem(row);
        const int at = MInterface::FindListIndex(m_chosen, QVariant(id));
        if (m_chosen->item(at)->text() != name) {
            delete m_chosen->takeItem(at);
            insertSorted(m_chosen, name, id);
        }
    }
    // The refill also brings back the lead, who is removed here. SetButtons then follows the
    // removals, which may have taken away a highlighted entry.
    const int lead = MInterface::FindListIndex(m_all, QVariant(m_leadId));
    if (lead >= 0) delete m_all->takeItem(lead);
    SetButtons();
}
