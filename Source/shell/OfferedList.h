#pragma once

#include <QList>
#include <QString>

class QComboBox;

// The list beside a data-entry grid (species, gear types) offers the items the grid does not hold
// yet: an item chosen goes from the list into the grid, an item taken out of the grid comes back.
// The list is read afresh after each change, but that read may meet another user's lock and be
// cancelled; so an item leaves the grid only once it is back in the list, and the items the grid
// holds leave the list whether or not the read succeeded. Each item is then offered exactly once.
namespace OfferedList {

// Puts an item taken out of the grid back into the list, in name order (once).
void giveBack(QComboBox* list, qint32 id, const QString& name);
// Takes the items the grid holds out of the list; the first entry left is selected.
void leaveOut(QComboBox* list, const QList<qint32>& held);

} // namespace OfferedList
