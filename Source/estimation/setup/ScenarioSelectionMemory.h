#pragma once

#include "ScenarioDefinitionRow.h"

#include <QVector>
#include <QtGlobal>

// While a new or changed scenario is entered one chooser item at a time, this keeps what is
// selected for every chooser item, so that switching items restores their selections and Apply
// writes all of them. Elements are addressed by the chooser's list position, which holds while the
// editor is open.
//
// An element is fresh (the single value 0), holding identifiers, or emptied (the single value
// kEmptied, after its last entry was removed). Only values above 0 are ever written, so neither
// marker gives a row, and neither matches a candidate.
class ScenarioSelectionMemory {
public:
    static constexpr qint32 kFresh = 0;
    static constexpr qint32 kEmptied = -9547823;

    // One fresh element per chooser entry.
    void init(int chooserCount);
    // Every element fresh again, the size kept.
    void reset();
    int size() const { return int(m_elements.size()); }
    bool contains(int position) const { return position >= 0 && position < size(); }

    // The values of one element (empty for a position outside the memory).
    QVector<qint32> element(int position) const;

    // Load: the stored values of one chooser entry, in the order read; none leaves it fresh.
    void load(int position, const QVector<qint32>& storedIds);
    // Add: the Selected list now holds selectedCount entries, the last added having addedId. The
    // value at index selectedCount - 1 becomes addedId; a shorter element first grows to that size.
    void add(int position, int selectedCount, qint32 addedId);
    // Refresh after a Remove: the element becomes the Selected list's identifiers in list order,
    // or emptied when the list is empty.
    void refresh(int position, const QVector<qint32>& selectedIds);

    // The rows Apply writes: for every position in order, each of its values above 0, paired with
    // that position's chooser identifier. A pair met twice is written once.
    ScenarioDefinitionRows rows(const QVector<qint32>& chooserIds) const;

private:
    QVector<QVector<qint32>> m_elements;
};
