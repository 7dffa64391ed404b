/*
 * Maps EstimateDefinition values to and from tblESTIMATE_DEFINITION, its three scope tables and
 * tblConfidenceIntervalOptions. The helpers in the unnamed namespace turn an empty optional into
 * an invalid QVariant, written as Null, and turn Null back into an empty optional. load reads the
 * master row, then the scope lists and the bootstrap count. insert writes the master row, takes
 * its identifier from lastInsertId and keys the child rows with it. replace refuses a performed
 * definition, deletes the old row, stops when that delete touched nothing, then inserts. Only the
 * caller's transaction makes these steps all-or-nothing.
 */
#include "EstimateDefinitionStore.h"

#include "dao/DaoErrors.h"
#include "system/WallClock.h"

#include <QTime>

namespace {

// replace throws with this source and isPerformedRefusal compares against it, so both use the same
// text.
const QString kReplaceSource = QStringLiteral("EstimateDefinitionStore::replace");

// An empty text is stored as an empty text, not as Null: a name or description typed as nothing
// reads back as nothing.
QVariant textValue(const QString& s) {
    return QVariant(s.isNull() ? QString(QLatin1String("")) : s);
}
QVariant textValue(const std::optional<QString>& s) {
    // Unlike an empty text, an absent optional text is written as Null.
    return s ? textValue(*s) : QVariant();
}

template <class T> QVariant optionalValue(const std::optional<T>& v) {
    return v ? QVariant::fromValue(*v) : QVariant();
}
QVariant dateValue(const std::optional<QDate>& d) {
    return d ? QVariant(WallClock::at(*d)) : QVariant();
}

std::optional<qint32> optionalId(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    // Any stored numeric representation is read through toLongLong and narrowed to qint32.
    return qint32(v.toLongLong());
}
std::optional<bool> optionalBool(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    // Reading -1 as true keeps such rows from reading as False.
    return v.toLongLong() != 0; // any non-zero is True, as other programs may have written -1
}
std::optional<QDate> optionalDate(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    const QDateTime dt = v.toDateTime();
    // A non-Null value that converts to no valid date-time raises error 13 instead of giving an
    // empty date, so a bad column is not mistaken for an unset one.
    if (!dt.isValid())
        throw AppError(13, QStringLiteral("EstimateDefinitionStore::load"), QStringLiteral("Type mismatch"));
    return dt.date();
}

QVector<qint32> ids(const dao::Recordset& rs) {
    QVector<qint32> out;
    for (const auto& row : rs.rows())
        out << qint32(row.at(0).toLongLong());
    return out;
}

void insertScope(dao::Database& db, const QString& table, const QString& column, qint32 estimateId,
                 const QVector<qint32>& items) {
    // Table and column names come from this file only.
    const QString sql = QStringLiteral("INSERT INTO %1 (EstimateID, %2) VALUES (?, ?)").arg(table, column);
    for (qint32 item : items)
        db.Execute(sql, {estimateId, item});
}

} // namespace

EstimateDefinitionStore::EstimateDefinitionStore(dao::Database database) : m_db(std::move(database)) {}

// EstimateID after Name gives definitions that share a name a fixed order.
QString EstimateDefinitionStore::listSql() {
    return QStringLiteral("SELECT tblESTIMATE_DEFINITION.EstimateID, tblESTIMATE_DEFINITION.Name "
                          "From tblESTIMATE_DEFINITION "
                          "ORDER BY tblESTIMATE_DEFINITION.Name, tblESTIMATE_DEFINITION.EstimateID;");
}

EstimateDefinition EstimateDefinitionStore::load(qint32 estimateId) const {
    dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral(
            "SELECT EstimateID, Name, Description, UserID, DateStart, DateEnd, WeeklyEstimates, "
            "EstimateTypeID, InstEff_ObservationModeScenarioID, [24hr_AggregationScenarioID], "
            "Cpue_AggregationScenarioID, Cpue_ContactMethodEstimatorScenarioID, Cpue_PoolingOverrideNum, "
            "MultiCpueEstimatorApproachID, PreferRatioofMeans, DateEstimate "
            "FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"),
        {estimateId});
    EstimateDefinition d;
    d.estimateId = qint32(rs.Fields(QStringLiteral("EstimateID")).toLongLong()); // 3021 when the row is gone
    d.name = rs.Fields(QStringLiteral("Name")).toString();
    const QVariant description = rs.Fields(QStringLiteral("Description"));
    // Null and empty text stay apart: Null leaves description empty, "" sets it to an empty text.
    if (description.isValid()) d.description = description.toString();
    d.userId = optionalId(rs.Fields(QStringLiteral("UserID")));
    d.dateStart = optionalDate(rs.Fields(QStringLiteral("DateStart")));
    d.dateEnd = optionalDate(rs.Fields(QStringLiteral("DateEnd")));
    d.weeklyEstimates = optionalBool(rs.Fields(QStringLiteral("WeeklyEstimates")));
    d.estimateTypeId = optionalId(rs.Fields(QStringLiteral("EstimateTypeID")));
    d.ibarScenarioId = optionalId(rs.Fields(QStringLiteral("InstEff_ObservationModeScenarioID")));
    d.pbarScenarioId = optionalId(rs.Fields(QStringLiteral("24hr_AggregationScenarioID")));
    d.cpueAggregationScenarioId = optionalId(rs.Fields(QStringLiteral("Cpue_AggregationScenarioID")));
    d.contactMethodScenarioId =
        optionalId(rs.Fields(QStringLiteral("Cpue_ContactMethodEstimatorScenarioID")));
    const QVariant pooling = rs.Fields(QStringLiteral("Cpue_PoolingOverrideNum"));
    // A Null override leaves poolingOverrideNum empty, which the struct reads as the override
    // being off.
    if (pooling.isValid()) d.poolingOverrideNum = int(pooling.toLongLong());
    d.approachId = optionalId(rs.Fields(QStringLiteral("MultiCpueEstimatorApproachID")));
    d.preferRatioOfMeans = optionalBool(rs.Fields(QStringLiteral("PreferRatioofMeans")));
    const QVariant created = rs.Fields(QStringLiteral("DateEstimate"));
    if (created.isValid()) d.dateEstimate = created.toDateTime();

    // Each scope list comes back sorted by identifier, whatever order insert wrote it in.
    d.areas =
        ids(m_db.OpenRecordset(QStringLiteral("SELECT ManagementUnitID FROM tblAreasInterestDefinitions "
                                              "WHERE EstimateID = ? ORDER BY ManagementUnitID"),
                               {estimateId}));
    d.species = ids(m_db.OpenRecordset(
        QStringLiteral(
            "SELECT SpeciesID FROM tblSpeciesInterestDefinitions WHERE EstimateID = ? ORDER BY SpeciesID"),
        {estimateId}));
    d.gears = ids(m_db.OpenRecordset(
        QStringLiteral(
            "SELECT GearTypeID FROM tblGearInterestDefinitions WHERE EstimateID = ? ORDER BY GearTypeID"),
        {estimateId}));
    // Read for every estimate type; it is empty when there is no bootstrap row or its NumBoot is
    // Null.
    d.numBoot = storedNumBoot(estimateId);
    return d;
}

bool EstimateDefinitionStore::hasOutput(qint32 estimateId) const {
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral("SELECT DISTINCT EstimateID FROM tblOUTPUT_Cpue WHERE EstimateID = ?"), {estimateId});
    // DISTINCT collapses the output rows to at most one, so any count above zero means output
    // exists.
    return rs.RecordCount() > 0;
}

std::optional<qint32> EstimateDefinitionStore::storedNumBoot(qint32 estimateId) const {
    const dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral("SELECT NumBoot FROM tblConfidenceIntervalOptions WHERE EstimateID = ?"),
        {estimateId});
    // No row means the definition never had a bootstrap count.
    if (rs.RecordCount() == 0) return std::nullopt;
    const QVariant v = rs.Fields(0);
    // A row without a count is as good as none.
    if (!v.isValid()) return std::nullopt;
    return qint32(v.toLongLong());
}

qint32 EstimateDefinitionStore::insert(const EstimateDefinition& d) const {
    dao::Database db = m_db;
    QDateTime now = QDateTime::currentDateTime();
    // Dropping the milliseconds stores whole seconds: 10:15:30.742 becomes 10:15:30.
    now = now.addMSecs(-now.time().msec());
    db.Execute(
        QStringLiteral("INSERT INTO tblESTIMATE_DEFINITION (Name, Description, UserID, DateStart, DateEnd, "
                       "WeeklyEstimates, EstimateTypeID, InstEff_ObservationModeScenarioID, "
                       "[24hr_AggregationScenarioID], Cpue_AggregationScenarioID, "
                       "Cpue_ContactMethodEstimatorScenarioID, Cpue_PoolingOverrideNum, "
                       "MultiCpueEstimatorApproachID, PreferRatioofMeans, DateEstimate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {textValue(d.name), textValue(d.description), optionalValue(d.userId), dateValue(d.dateStart),
         dateValue(d.dateEnd), optionalValue(d.weeklyEstimates), optionalValue(d.estimateTypeId),
         optionalValue(d.ibarScenarioId), optionalValue(d.pbarScenarioId),
         optionalValue(d.cpueAggregationScenarioId), optionalValue(d.contactMethodScenarioId),
         optionalValue(d.poolingOverrideNum), optionalValue(d.approachId),
         optionalValue(d.preferRatioOfMeans), QVariant(now)});
    // Taken right after the master insert; every scope and bootstrap row below is keyed by it.
    const qint32 id = qint32(db.lastInsertId());
    insertScope(db, QStringLiteral("tblAreasInterestDefinitions"), QStringLiteral("ManagementUnitID"), id,
                d.areas);
    insertScope(db, QStringLiteral("tblSpeciesInterestDefinitions"), QStringLiteral("SpeciesID"), id,
                d.species);
    insertScope(db, QStringLiteral("tblGearInterestDefinitions"), QStringLiteral("GearTypeID"), id, d.gears);
    // Only a definition of type kBootstrapType gets a bootstrap row; an empty numBoot writes Null,
    // which storedNumBoot reads back as none.
    if (d.isBootstrap())
        db.Execute(
            QStringLiteral("INSERT INTO tblConfidenceIntervalOptions (EstimateID, NumBoot) VALUES (?, ?)"),
            {id, optionalValue(d.numBoot)});
    return id;
}

qint32 EstimateDefinitionStore::replace(qint32 oldEstimateId, const EstimateDefinition& definition) const {
    // Checked inside the caller's transaction, right before the delete whose cascade would take
    // the results along.
    if (hasOutput(oldEstimateId))
        throw AppError(
            kPerformedRefusal, kReplaceSource,
            QStringLiteral("There are results associated with this estimate configuration in the database."));
    // Runs only after the output check has passed; the schema's cascade removes the old scope and
    // bootstrap rows with it.
    remove(oldEstimateId);
    // Another user deleted it meanwhile: storing the change would bring it back under a new
    // identifier, as if it had never gone.
    if (m_db.RecordsAffected() == 0)
        throw AppError(dao::err::NoCurrentRecord, kReplaceSource,
                       QStringLiteral("The estimate definition is no longer in the database."));
    // The caller gets the new identifier; the old one no longer exists once this returns.
    return insert(definition);
}

void EstimateDefinitionStore::remove(qint32 estimateId) const {
    dao::Database db = m_db;
    db.Execute(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"), {estimateId});
}

// Each case fills one WHERE clause with a single placeholder, so the same bound id serves every
// reference kind.
QStringList EstimateDefinitionStore::definitionsNaming(Reference reference, qint32 id) const {
    QString where;
    switch (reference) {
    case Reference::User:
        where = QStringLiteral("E.UserID = ?");
        break;
    case Reference::IbarScenario:
        where = QStringLiteral("E.InstEff_ObservationModeScenarioID = ?");
        break;
    case Reference::PbarScenario:
        where = QStringLiteral("E.[24hr_AggregationScenarioID] = ?");
        break;
    case Reference::CpueAggregationScenario:
        where = QStringLiteral("E.Cpue_AggregationScenarioID = ?");
        break;
    case Reference::ContactMethodScenario:
        where = QStringLiteral("E.Cpue_ContactMethodEstimatorScenarioID = ?");
        break;
    // A definition counts as naming the estimator when its contact-method scenario has any row
    // that uses that estimator.
    case Reference::CpueEstimator:
        where = QStringLiteral("E.Cpue_ContactMethodEstimatorScenarioID IN (SELECT "
                               "Cpue_ContactMethodEstimatorScenarioID FROM "
                               "tblContactMethodEstimatorScenarioDefinitions WHERE CpueEstimatorID = ?)");
        break;
    }
    const dao::Recordset rs =
        m_db.OpenRecordset(QStringLiteral("SELECT E.Name FROM tblESTIMATE_DEFINITION AS E WHERE ") + where +
                               QStringLiteral(" ORDER BY E.Name, E.EstimateID"),
                           {id});
    QStringList names;
    for (const auto& row : rs.rows())
        names << row.at(0).toString();
    return names;
}

bool EstimateDefinitionStore::isPerformedRefusal(const AppError& error) {
    // Number and source must both match, so the number-30000 error that EstimationRunLink raises
    // with its own source is not taken for this refusal.
    return error.number() == kPerformedRefusal && error.source() == kReplaceSource;
}
