/*
 * Holds one vector of identifiers per chooser position. Each element starts as {kFresh}, gains
 * values through add() and refresh(), and is read back by element() and rows(). Every mutator
 * ignores a position outside the memory.
 */
#include "ScenarioSelectionMemory.h"

#include <QSet>

void ScenarioSelectionMemory::init(int chooserCount) {
    // qMax keeps a negative count from building a vector of negative size; the memory is then
    // empty.
    m_elements = QVector<QVector<qint32>>(qMax(0, chooserCount), QVector<qint32>{kFresh});
}

void ScenarioSelectionMemory::reset() {
    for (QVector<qint32>& e : m_elements)
        e = {kFresh};
}

QVector<qint32> ScenarioSelectionMemory::element(int position) const {
    return contains(position) ? m_elements[position] : QVector<qint32>();
}

void ScenarioSelectionMemory::load(int position, const QVector<qint32>& storedIds) {
    if (!contains(position)) return;
    // An empty read leaves the element fresh, not emptied, so it reads as never touched.
    m_elements[position] = storedIds.isEmpty() ? QVector<qint32>{kFresh} : storedIds;
}

void ScenarioSelectionMemory::add(int position, int selectedCount, qint32 addedId) {
    if (!contains(position) || selectedCount < 1) return;
    QVector<qint32>& e = m_elements[position];
    // Example: {0} with selectedCount 2 and addedId 5 grows to {0, 0}, then becomes {0, 5}. With
    // selectedCount 1 the marker itself is overwritten.
    if (e.size() < selectedCount) e.resize(selectedCount, kFresh);
    e[selectedCount - 1] = addedId;
}

void ScenarioSelectionMemory::refresh(int position, const QVector<qint32>& selectedIds) {
    if (!contains(position)) return;
    // The whole element is replaced; an empty list gives {kEmptied}, not {kFresh}.
    m_elements[position] = selectedIds.isEmpty() ? QVector<qint32>{kEmptied} : selectedIds;
}

ScenarioDefinitionRows ScenarioSelectionMemory::rows(const QVector<qint32>& chooserIds) const {
    ScenarioDefinitionRows out;
    QSet<quint64> seen;
    // Chooser identifiers beyond the memory, or elements beyond the identifiers, are ignored.
    const int n = qMin(size(), int(chooserIds.size()));
    for (int i = 0; i < n; ++i) {
        for (qint32 v : m_elements[i]) {
            // Skips both markers, 0 and kEmptied.
            if (v <= 0) continue;
            // Packs chooser id into the high 32 bits and value into the low 32. Example: elements
            // [{3, 3, 4}] with chooserIds [10] give rows (10, 3) and (10, 4).
            const quint64 key = (quint64(quint32(chooserIds[i])) << 32) | quint32(v);
            if (seen.contains(key)) continue;
            seen.insert(key);
            out.append({chooserIds[i], v});
        }
    }
    return out;
}
