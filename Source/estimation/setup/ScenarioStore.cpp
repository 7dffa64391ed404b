/*
 * Reads and writes one scenario kind's master and definition tables. Every table and field name
 * comes from the ScenarioNames copy the store holds; values are bound as parameters. change() and
 * remove() refuse when an estimate definition names the scenario. None of the writes opens or ends
 * a transaction, so a refusal raised part-way leaves the rollback to the caller.
 */
#include "ScenarioStore.h"

#include "AppError.h"
#include "SetupRefusals.h"
#include "dao/DaoErrors.h"

namespace {
// An empty box is stored as the empty text, never as Null.
QString typed(const QString& text) {
    // A null QString becomes the empty text, so the column never receives Null from an untouched
    // box.
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

ScenarioStore::ScenarioStore(dao::Database database, const ScenarioNames& names)
    : m_db(std::move(database)), m_names(names) {}

std::optional<QString> ScenarioStore::description(qint32 scenarioId) const {
    const dao::Recordset rs =
        m_db.OpenRecordset(QStringLiteral("SELECT DISTINCT %1.Description FROM %1 WHERE %1.[%2] = ?;")
                               .arg(m_names.TableScen, m_names.ScenIDfield),
                           {scenarioId});
    // No row means the scenario is not there; only the first row's value is returned.
    if (rs.isEOF()) return std::nullopt;
    const QVariant v = rs.Fields(0);
    // A Null description is refused with error 94 rather than shown as the empty text.
    if (dao::isNull(v))
        throw AppError(94, QStringLiteral("ScenarioStore::description"),
                       QStringLiteral("Invalid use of Null"));
    return v.toString();
}

QVector<qint32> ScenarioStore::storedSelection(qint32 scenarioId, qint32 chooserId) const {
    // Filters on ChooseBox, the field as read, which for kinds 0 and 2 is a literal rather than
    // the catalogue column that writeRows() uses.
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral("SELECT DISTINCT %1.[%2] FROM %1 WHERE %1.[%3] = ? AND %1.[%4] = ?;")
            .arg(m_names.TableDef, m_names.SelectedID, m_names.ScenIDfield, m_names.ChooseBox),
        {scenarioId, chooserId});
    QVector<qint32> ids;
    for (const auto& row : rs.rows())
        ids.append(qint32(row[0].toLongLong()));
    return ids;
}

// Relies on tblESTIMATE_DEFINITION having a column named exactly ScenIDfield for each kind.
bool ScenarioStore::namedByEstimate(qint32 scenarioId) const {
    // The estimate definition names each kind's scenario in a field of the same name.
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral("SELECT DISTINCT tblESTIMATE_DEFINITION.[%1] FROM tblESTIMATE_DEFINITION "
                       "WHERE tblESTIMATE_DEFINITION.[%1] = ?;")
            .arg(m_names.ScenIDfield),
        {scenarioId});
    return !rs.isEOF();
}

void ScenarioStore::refuseWhenNamed(qint32 scenarioId, const QString& source) const {
    // Asked again inside the write: an estimate may have come to name the scenario since the
    // editor's own check, while a question waited.
    if (namedByEstimate(scenarioId))
        throw AppError(SetupRefusals::kUsedByEstimate, source,
                       QStringLiteral("An estimate definition names this scenario."));
}

void ScenarioStore::writeRows(qint32 scenarioId, const ScenarioDefinitionRows& rows) {
    // Built once, and every row is inserted with the same statement.
    const QString sql =
        QStringLiteral("INSERT INTO %1 ([%2], [%3], [%4]) VALUES (?, ?, ?);")
            .arg(m_names.TableDef, m_names.ScenIDfield, m_names.ChooseIDfld, m_names.SelectedID);
    for (const ScenarioDefinitionRow& row : rows)
        m_db.Execute(sql, {scenarioId, row.chooserId, row.selectedId});
}

qint32 ScenarioStore::add(const ScenarioValue& value) {
    m_db.Execute(QStringLiteral("INSERT INTO %1 (Name, Description) VALUES (?, ?);").arg(m_names.TableScen),
                 {typed(value.name), typed(value.description)});
    const qint64 id = m_db.lastInsertId();
    // The master row already exists when this throws; the caller's rollback removes it.
    SetupRefusals::refuseScenarioIdBeyondLimit(id, QStringLiteral("ScenarioStore::add"));
    writeRows(qint32(id), value.rows);
    return qint32(id);
}

void ScenarioStore::change(qint32 scenarioId, const ScenarioValue& value) {
    const QString source = QStringLiteral("ScenarioStore::change");
    refuseWhenNamed(scenarioId, source);
    // The definitions are deleted before the master row is checked, so when the UPDATE then finds
    // no row and throws, only the caller's rollback restores them.
    m_db.Execute(
        QStringLiteral("DELETE FROM %1 WHERE %1.[%2] = ?;").arg(m_names.TableDef, m_names.ScenIDfield),
        {scenarioId});
    m_db.Execute(QStringLiteral("UPDATE %1 SET Name = ?, Description = ? WHERE %1.[%2] = ?;")
                     .arg(m_names.TableScen, m_names.ScenIDfield),
                 {typed(value.name), typed(value.description), scenarioId});
    // Zero affected rows means no master row has that identifier.
    if (m_db.RecordsAffected() == 0)
        throw AppError(dao::err::NoCurrentRecord, source,
                       QStringLiteral("The scenario is no longer in the database."));
    writeRows(scenarioId, value.rows);
}

void ScenarioStore::remove(qint32 scenarioId) {
    refuseWhenNamed(scenarioId, QStringLiteral("ScenarioStore::remove"));
    // Only the master row is deleted here.
    m_db.Execute(
        QStringLiteral("DELETE FROM %1 WHERE %1.[%2] = ?;").arg(m_names.TableScen, m_names.ScenIDfield),
        {scenarioId});
}
