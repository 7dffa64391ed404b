/*
 * Reads and writes the Ibar scenarios: a master row in tblIbarScenarios and one row per
 * observation mode in tblIbarScenarioDefinitions. add() inserts the master row, checks the
 * identifier the database gave it, then writes the modes. changeModes() and remove() first ask,
 * through EstimateDefinitionStore, whether an estimate definition names the scenario and throw
 * AppError if so. Nothing here opens or ends a transaction, so a throw part-way through leaves the
 * rollback to the caller.
 */
#include "IbarScenarioStore.h"

#include "AppError.h"
#include "EstimateDefinitionStore.h"
#include "SetupRefusals.h"
#include "dao/DaoErrors.h"

IbarScenarioStore::IbarScenarioStore(dao::Database database) : m_db(std::move(database)) {}

// Rows come back sorted by mode identifier, not in the order the editor wrote them.
QVector<qint32> IbarScenarioStore::modes(qint32 scenarioId) const {
    const dao::Recordset rs =
        m_db.OpenRecordset(QStringLiteral("SELECT ObservationModeID FROM tblIbarScenarioDefinitions "
                                          "WHERE ObservationModeScenarioID = ? ORDER BY ObservationModeID;"),
                           {scenarioId});
    QVector<qint32> ids;
    for (const auto& row : rs.rows())
        ids.append(qint32(row[0].toLongLong()));
    return ids;
}

bool IbarScenarioStore::namedByEstimate(qint32 scenarioId) const {
    return !EstimateDefinitionStore(m_db)
                .definitionsNaming(EstimateDefinitionStore::Reference::IbarScenario, scenarioId)
                .isEmpty();
}

void IbarScenarioStore::refuseWhenNamed(qint32 scenarioId, const QString& source) const {
    // Asked again inside the write: an estimate may have come to name the scenario since the
    // editor's own check, while the question waited.
    if (namedByEstimate(scenarioId))
        throw AppError(SetupRefusals::kUsedByEstimate, source,
                       QStringLiteral("An estimate definition names this scenario."));
}

// One INSERT per mode, in the order given; duplicates are not filtered here.
void IbarScenarioStore::writeModes(qint32 scenarioId, const QVector<qint32>& modes) {
    for (qint32 mode : modes)
        m_db.Execute(QStringLiteral("INSERT INTO tblIbarScenarioDefinitions (ObservationModeScenarioID, "
                                    "ObservationModeID) VALUES (?, ?);"),
                     {scenarioId, mode});
}

qint32 IbarScenarioStore::add(const IbarScenarioValue& value) {
    // The name is stored as typed (an empty box as the empty text, never Null).
    m_db.Execute(QStringLiteral("INSERT INTO tblIbarScenarios (Name) VALUES (?);"),
                 {value.name.isNull() ? QStringLiteral("") : value.name});
    const qint64 id = m_db.lastInsertId();
    // The master row is already inserted when this throws, so only the caller's rollback removes
    // it.
    SetupRefusals::refuseScenarioIdBeyondLimit(id, QStringLiteral("IbarScenarioStore::add"));
    writeModes(qint32(id), value.modes);
    return qint32(id);
}

void IbarScenarioStore::changeModes(qint32 scenarioId, const QVector<qint32>& modes) {
    const QString source = QStringLiteral("IbarScenarioStore::changeModes");
    refuseWhenNamed(scenarioId, source);
    // Run after the estimate check and before the DELETE, so a scenario that is gone is refused
    // before any mode rows are touched.
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral("SELECT 1 FROM tblIbarScenarios WHERE InstEff_ObservationModeScenarioID = ?;"),
        {scenarioId});
    if (rs.isEOF())
        throw AppError(dao::err::NoCurrentRecord, source,
                       QStringLiteral("The scenario is no longer in the database."));
    // Old modes are deleted, then the new list is inserted, so the result is exactly the list
    // passed in.
    m_db.Execute(
        QStringLiteral("DELETE FROM tblIbarScenarioDefinitions WHERE ObservationModeScenarioID = ?;"),
        {scenarioId});
    writeModes(scenarioId, modes);
}

// Only the master row is deleted here.
void IbarScenarioStore::remove(qint32 scenarioId) {
    refuseWhenNamed(scenarioId, QStringLiteral("IbarScenarioStore::remove"));
    m_db.Execute(QStringLiteral("DELETE FROM tblIbarScenarios WHERE InstEff_ObservationModeScenarioID = ?;"),
                 {scenarioId});
}
