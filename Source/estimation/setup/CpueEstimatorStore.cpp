/*
 * Reads and writes CPUE estimator rows of tblCpueEstimatorDescriptions and answers which
 * contact-method scenarios and estimate definitions depend on an estimator. The lookups are single
 * parameterised queries. replace and remove first call refuseWhenUsed, which throws AppError when
 * an estimate definition reaches the estimator through a scenario, so a refusal comes before
 * anything is written. replace inserts the new row with add, points the scenario rows at its
 * identifier and only then deletes the old row.
 */
#include "CpueEstimatorStore.h"

#include "AppError.h"
#include "SetupRefusals.h"
#include "dao/DaoErrors.h"

CpueEstimatorStore::CpueEstimatorStore(dao::Database database) : m_db(std::move(database)) {}

std::optional<CpueEstimatorStore::Stored> CpueEstimatorStore::find(qint32 estimatorId) const {
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral("SELECT tblCpueEstimatorDescriptions.* FROM tblCpueEstimatorDescriptions "
                       "WHERE tblCpueEstimatorDescriptions.CpueEstimatorID = ?;"),
        {estimatorId});
    // An empty recordset means no row has that identifier, so the caller can tell a vanished
    // definition from a stored one.
    if (rs.isEOF()) return std::nullopt;
    // Type and minutes are passed on as the raw field variants, so a Null column stays an invalid
    // QVariant.
    return Stored{estimatorId, rs.Fields(QStringLiteral("Name")).toString(),
                  rs.Fields(QStringLiteral("CpueEstimatorType")),
                  rs.Fields(QStringLiteral("TripDurationExcluded"))};
}

QVector<qint32> CpueEstimatorStore::scenariosUsing(qint32 estimatorId) const {
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral("SELECT DISTINCT Cpue_ContactMethodEstimatorScenarioID "
                       "FROM tblContactMethodEstimatorScenarioDefinitions WHERE CpueEstimatorID = ? "
                       "ORDER BY Cpue_ContactMethodEstimatorScenarioID;"),
        {estimatorId});
    QVector<qint32> ids;
    // Column 0 holds the scenario identifier; DISTINCT keeps a scenario that uses the estimator in
    // several rows to one entry, so rows for scenarios 7, 7 and 9 give [7, 9].
    for (const auto& row : rs.rows())
        ids.append(qint32(row[0].toLongLong()));
    return ids;
}

QStringList CpueEstimatorStore::scenarioNamesUsing(qint32 estimatorId) const {
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral(
            "SELECT S.Name FROM tblCpueContactMethodEstimatorScenarios AS S "
            "WHERE EXISTS (SELECT 1 FROM tblContactMethodEstimatorScenarioDefinitions AS D "
            "WHERE D.Cpue_ContactMethodEstimatorScenarioID = S.Cpue_ContactMethodEstimatorScenarioID "
            "AND D.CpueEstimatorID = ?) ORDER BY S.Name;"),
        {estimatorId});
    QStringList names;
    // EXISTS yields each scenario once however many of its rows use the estimator; the names come
    // back trimmed and in name order.
    for (const auto& row : rs.rows())
        names << row[0].toString().trimmed();
    return names;
}

bool CpueEstimatorStore::usedByEstimate(qint32 estimatorId) const {
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral(
            "SELECT 1 FROM tblContactMethodEstimatorScenarioDefinitions AS D "
            "WHERE D.CpueEstimatorID = ? AND EXISTS (SELECT 1 FROM tblESTIMATE_DEFINITION AS E "
            "WHERE E.Cpue_ContactMethodEstimatorScenarioID = D.Cpue_ContactMethodEstimatorScenarioID) "
            "LIMIT 1;"),
        {estimatorId});
    // LIMIT 1 stops at the first dependent row; any row at all counts as used.
    return !rs.isEOF();
}

void CpueEstimatorStore::refuseWhenUsed(qint32 estimatorId, const QString& source) const {
    // Asked again inside the write: an estimate may have come to depend on the estimator since the
    // editor's own check, while a question waited.
    if (usedByEstimate(estimatorId))
        throw AppError(SetupRefusals::kUsedByEstimate, source,
                       QStringLiteral("An estimate definition uses this estimator through its scenario."));
}

qint32 CpueEstimatorStore::add(const CpueEstimatorValue& value) {
    m_db.Execute(
        QStringLiteral(
            "INSERT INTO tblCpueEstimatorDescriptions (Name, CpueEstimatorType, TripDurationExcluded) "
            "VALUES (?, ?, ?);"),
        {value.name, value.type, value.minutesExcluded});
    return qint32(m_db.lastInsertId());
}

qint32 CpueEstimatorStore::replace(qint32 estimatorId, const CpueEstimatorValue& value) {
    const QString source = QStringLiteral("CpueEstimatorStore::replace");
    refuseWhenUsed(estimatorId, source);
    // Checked after the dependency test and before the insert, so a definition already deleted by
    // another user is not recreated under a new identifier.
    if (!find(estimatorId))
        throw AppError(dao::err::NoCurrentRecord, source,
                       QStringLiteral("The estimator definition is no longer in the database."));
    // The new row must exist first so that its identifier can be written into the scenario rows
    // below.
    const qint32 newId = add(value);
    // The old row's delete cascades to the scenario rows: they must point at the new one first.
    m_db.Execute(QStringLiteral("UPDATE tblContactMethodEstimatorScenarioDefinitions SET CpueEstimatorID = ? "
                                "WHERE CpueEstimatorID = ?;"),
                 {newId, estimatorId});
    // By now no scenario row points at the old identifier, so its cascade takes none of them.
    m_db.Execute(QStringLiteral("DELETE FROM tblCpueEstimatorDescriptions WHERE CpueEstimatorID = ?;"),
                 {estimatorId});
    return newId;
}

void CpueEstimatorStore::remove(qint32 estimatorId) {
    // Without this refusal the delete would cascade into scenario rows that an estimate definition
    // still reaches.
    refuseWhenUsed(estimatorId, QStringLiteral("CpueEstimatorStore::remove"));
    m_db.Execute(QStringLiteral("DELETE FROM tblCpueEstimatorDescriptions WHERE CpueEstimatorID = ?;"),
                 {estimatorId});
}
