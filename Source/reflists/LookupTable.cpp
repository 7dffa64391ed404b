/*
 * Turns the editors' add, rename, delete and existence checks on one catalogued lookup table into
 * parameterised SQL, with the table and column names taken from the list's definition and quoted.
 * Insert picks the ID itself unless the table's schema text declares AUTOINCREMENT, in which case
 * the database supplies it. Remove first asks ListItemMerger whether estimates with output would
 * change, and only then deletes.
 */
#include "LookupTable.h"

#include "AppError.h"
#include "ListItemMerger.h"
#include "dao/DaoErrors.h"

#include <QStringList>

// m_list keeps a reference, so the definition must outlive this object; the definitions handed out
// by ReferenceListCatalogue::all() live for the whole program.
LookupTable::LookupTable(dao::Database database, const ReferenceListDef& list)
    : m_db(std::move(database)), m_list(list), m_table(list.table), m_id(list.idColumn),
      m_name(list.nameColumn), m_descr(list.descrColumn) {}

// Wraps the name in double quotes and doubles any quote inside it, so a"b becomes "a""b".
QString LookupTable::quoted(const QString& identifier) {
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

bool LookupTable::nameExists(const QString& name) const {
    // The name column's own collation makes the comparison ignore case.
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(quoted(m_table), quoted(m_name)), {name});
    return !rs.isEOF();
}

qint32 LookupTable::nextId() const {
    const dao::Recordset rs =
        m_db.OpenRecordset(QStringLiteral("SELECT MAX(%2) FROM %1").arg(quoted(m_table), quoted(m_id)));
    const QVariant highest = rs.Fields(0);
    return dao::isNull(highest) ? 1 : qint32(highest.toLongLong() + 1);
}

bool LookupTable::idIsAutoIncrement() const {
    // Reads the table's CREATE statement from the schema, matching its name without regard to
    // case; a table that is not found counts as not auto-increment.
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        {m_table});
    return !rs.isEOF() &&
           rs.Fields(0).toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
}

qint32 LookupTable::insert(const QString& name, const QString& description, const Columns& more) const {
    QStringList columns{quoted(m_name), quoted(m_descr)};
    QVariantList values{name, textOrNull(description)};
    for (const auto& [column, value] : more) {
        columns << quoted(column);
        values << value;
    }
    const bool autoIncrement = idIsAutoIncrement();
    qint32 id = 0;
    // The ID goes first in both lists, so values[0] holds the ID that the duplicate-key retry
    // below bumps.
    if (!autoIncrement) {
        id = nextId();
        columns.prepend(quoted(m_id));
        values.prepend(id);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(m_table), columns.join(QStringLiteral(", ")),
                                 QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    try {
        m_db.Execute(sql, values);
    } catch (const AppError& e) {
        // Only an ID chosen here can collide. Any other error, or a duplicate on the retry itself,
        // propagates to the caller.
        if (e.number() != dao::err::DuplicateKey || autoIncrement) throw;
        values[0] = ++id;
        m_db.Execute(sql, values);
    }
    // With AUTOINCREMENT, the ID the database gave this insert is answered.
    return autoIncrement ? qint32(m_db.lastInsertId()) : id;
}

void LookupTable::update(qint32 id, const QString& name, const QString& description,
                         const Columns& more) const {
    QStringList sets{quoted(m_name) + QStringLiteral(" = ?"), quoted(m_descr) + QStringLiteral(" = ?")};
    QVariantList values{name, textOrNull(description)};
    for (const auto& [column, value] : more) {
        sets << quoted(column) + QStringLiteral(" = ?");
        values << value;
    }
    // The ID goes last, matching the WHERE placeholder that follows the SET placeholders.
    values << id;
    m_db.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                     .arg(quoted(m_table), sets.join(QStringLiteral(", ")), quoted(m_id)),
                 values);
}

void LookupTable::remove(qint32 id) const {
    // Asked again inside the write: an estimate may have been run since the user was asked.
    ListItemMerger::refusePerformedUses(ListItemMerger::usesByPerformedEstimatesOfDelete(m_db, m_list, id),
                                        QStringLiteral("this delete"));
    // Only the item's own row: the rows that refer to it go by the schema's cascading deletes.
    m_db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(m_table), quoted(m_id)), {id});
}
