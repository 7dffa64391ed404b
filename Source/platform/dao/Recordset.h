#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace dao {

// The rows of one query, read in full when the recordset is opened. Holding no statement open
// means a recordset never keeps a read lock on the shared file between user actions.
// A field value is an invalid QVariant for Null, which stays distinct from an empty text.
class Recordset {
public:
    Recordset() = default;
    Recordset(QStringList names, QStringList declTypes, std::vector<std::vector<QVariant>> rows,
              bool cutShort = false);

    bool isEOF() const { return m_pos >= rowCount(); }
    bool isBOF() const { return m_pos < 0 || rowCount() == 0; }
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    long RecordCount() const { return long(rowCount()); }
    // The query has more rows than were read: its reading stopped at a limit the caller set, and
    // RecordCount() is the rows read, not the rows there are.
    bool isCutShort() const { return m_cutShort; }
    long AbsolutePosition() const { return isEOF() || isBOF() ? -1 : long(m_pos); }
    void setAbsolutePosition(long pos);

    int fieldCount() const { return int(m_names.size()); }
    QString fieldName(int index) const;
    QString fieldDeclType(int index) const;
    int fieldIndex(const QString& name) const; // -1 when there is no such field; case-insensitive

    // Value of the current row; raises 3021 without a current row and 3265 for an unknown field.
    QVariant Fields(int index) const;
    QVariant Fields(const QString& name) const;
    bool isNull(const QString& name) const { return !Fields(name).isValid(); }

    const std::vector<std::vector<QVariant>>& rows() const { return m_rows; }

private:
    qsizetype rowCount() const { return qsizetype(m_rows.size()); }
    const std::vector<QVariant>& current(const char* what) const;

    QStringList m_names;
    QStringList m_declTypes;
    std::vector<std::vector<QVariant>> m_rows;
    qsizetype m_pos = 0;
    bool m_cutShort = false;
};

// Null test for field values.
inline bool isNull(const QVariant& v) {
    return !v.isValid();
}

} // namespace dao
