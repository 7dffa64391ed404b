/*
 * A cursor over rows held in memory. The position starts at the first row and runs from -1 (before
 * the first) to the row count (after the last). Every field read goes through current(), which
 * raises 3021 outside the rows.
 */
#include "dao/Recordset.h"

#include "AppError.h"
#include "dao/DaoErrors.h"

namespace dao {

namespace {
const QString kSource = QStringLiteral("Recordset");
}

Recordset::Recordset(QStringList names, QStringList declTypes, std::vector<std::vector<QVariant>> rows,
                     bool cutShort)
    : m_names(std::move(names)), m_declTypes(std::move(declTypes)), m_rows(std::move(rows)),
      m_cutShort(cutShort) {}

void Recordset::MoveFirst() {
    if (m_rows.empty())
        throw AppError(err::NoCurrentRecord, kSource + ".MoveFirst", QStringLiteral("No current record."));
    m_pos = 0;
}

void Recordset::MoveLast() {
    if (m_rows.empty())
        throw AppError(err::NoCurrentRecord, kSource + ".MoveLast", QStringLiteral("No current record."));
    m_pos = rowCount() - 1;
}

// From the last row this moves to EOF, where the position equals the row count; only a move from
// EOF itself, including on an empty recordset, raises.
void Recordset::MoveNext() {
    if (isEOF())
        throw AppError(err::NoCurrentRecord, kSource + ".MoveNext", QStringLiteral("No current record."));
    ++m_pos;
}

// From the first row this moves to -1 (BOF), and from EOF it moves back to the last row.
void Recordset::MovePrevious() {
    if (m_pos < 0 || m_rows.empty())
        throw AppError(err::NoCurrentRecord, kSource + ".MovePrevious", QStringLiteral("No current record."));
    --m_pos;
}

void Recordset::setAbsolutePosition(long pos) {
    if (pos < 0 || pos >= long(rowCount()))
        throw AppError(err::NoCurrentRecord, kSource + ".AbsolutePosition",
                       QStringLiteral("No current record."));
    m_pos = pos;
}

QString Recordset::fieldName(int index) const {
    // An index out of range gives an empty name instead of raising.
    return m_names.value(index);
}
QString Recordset::fieldDeclType(int index) const {
    return m_declTypes.value(index);
}

int Recordset::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const std::vector<QVariant>& Recordset::current(const char* what) const {
    // The m_pos check covers BOF after MovePrevious, a position that isEOF() alone would let
    // through.
    if (isEOF() || m_pos < 0)
        throw AppError(err::NoCurrentRecord, kSource + "." + what, QStringLiteral("No current record."));
    return m_rows[size_t(m_pos)];
}

QVariant Recordset::Fields(int index) const {
    const auto& row = current("Fields");
    if (index < 0 || index >= int(row.size()))
        throw AppError(err::ItemNotFound, kSource + ".Fields",
                       QStringLiteral("Item not found in this collection (field %1).").arg(index));
    return row[size_t(index)];
}

QVariant Recordset::Fields(const QString& name) const {
    const int i = fieldIndex(name);
    // The name is resolved before the current row is checked, so an unknown field raises 3265 even
    // when there is no current row.
    if (i < 0)
        throw AppError(err::ItemNotFound, kSource + ".Fields",
                       QStringLiteral("Item not found in this collection (field '%1').").arg(name));
    return Fields(i);
}

} // namespace dao
