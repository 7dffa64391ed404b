#include "CEditor_Openings.h"

#include "AppError.h"
#include "OpeningPeriod.h"

#include "RecordString.h"
#include "WholeNumber.h"

namespace {

const QString kSource = QStringLiteral("CEditor_Openings");

const QString kInsertSql = QStringLiteral(
    "INSERT INTO tblAreaOpenings ( StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, "
    "Week, NumberDaysOpen) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

} // namespace

CEditor_Openings::CEditor_Openings(dao::Database database) : m_oDataTools(std::move(database)) {}

dao::Recordset CEditor_Openings::GetDataList(const QString& sListName, const QString& /*sIDList*/) {
    if (sListName == QLatin1String("ManagementUnits"))
        m_sListSQL =
            QStringLiteral("SELECT ManagementUnitID, Name FROM tblManagementUnitDescriptions ORDER BY Name;");
    else if (sListName == QLatin1String("GearTypes"))
        m_sListSQL = QStringLiteral("SELECT GearTypeID, Name FROM tblGearTypeDescriptions ORDER BY Name;");
    else if (sListName == QLatin1String("Species"))
        m_sListSQL = QStringLiteral("SELECT SpeciesID, Name From tblSpecies ORDER BY Name;");
    return m_oDataTools.DoReturnRS(m_sListSQL);
}

void CEditor_Openings::AddRecord(const QString& sRecord, int iTable) {
    if (iTable != tpOpenings) {
        m_oDataTools.DoExecute(QString()); // no such table part: the database refuses the empty statement
        return;
    }
    requireKey();
    addOpening(OpeningRow::fromRecord(RecordString::split(sRecord), kSource));
}

void CEditor_Openings::setKey(const OpeningKey& key) {
    m_key = key;
    m_vKeyParts = RecordString::split(key.toRecordKey());
    m_sWhereClause = QStringLiteral(" WHERE StartOpening=? AND EndOpening=? ");
    m_whereParams = key.params();
}

void CEditor_Openings::addOpening(const OpeningRow& row) {
    requireKey();
    // A key set as text that is no pair of dates fails here, before any SQL.
    const OpeningKey key =
        m_key ? *m_key : OpeningKey::fromRecordKey(RecordString::join(m_vKeyParts), kSource);
    // Nothing is stored that could not be read back in the column's type (6, overflow).
    for (const auto& [value, range] :
         {std::pair{row.managementUnitID, WholeNumberRange::wholeNumber()},
          std::pair{row.gearTypeID, WholeNumberRange::wholeNumber()},
          std::pair{row.speciesID, WholeNumberRange::wholeNumber()},
          std::pair{row.year, WholeNumberRange::integer()}, std::pair{row.week, WholeNumberRange::integer()}})
        WholeNumber::require(value, range, kSource);
    m_oDataTools.DoExecute(kInsertSql, {key.start, key.end, row.managementUnitID, row.gearTypeID,
                                        row.speciesID, row.year, row.week, row.daysOpen});
}

dao::Recordset CEditor_Openings::GetRecords(int iPart) {
    requireKey();
    QString select;
    if (iPart == tpOpenings)
        select = QStringLiteral("SELECT ManagementUnitID, GearTypeID, SpeciesID FROM tblAreaOpenings");
    else if (iPart == tpPeriodValues)
        select = QStringLiteral("SELECT Year, Week, NumberDaysOpen, Notes FROM tblAreaOpenings");
    // Any other part sends the WHERE clause alone, which the database refuses.
    return m_oDataTools.DoReturnRS(select + m_sWhereClause, m_whereParams);
}

void CEditor_Openings::DeleteRecords() {
    requireKey(); // without a key the statement would empty the whole table
    m_oDataTools.DoExecute(QStringLiteral("DELETE FROM tblAreaOpenings ") + m_sWhereClause, m_whereParams);
}

QString CEditor_Openings::RecKey() const {
    return RecordString::join(m_vKeyParts);
}

void CEditor_Openings::setRecKey(const QString& sKey) {
    const QStringList parts = RecordString::split(sKey);
    if (parts.size() < 2) throw AppError(9, kSource, QStringLiteral("Subscript out of range"));
    m_vKeyParts = parts;
    try {
        m_key = OpeningKey::fromRecordKey(sKey, kSource);
    } catch (const AppError&) {
        m_key.reset(); // an insert under this key fails; a look-up finds nothing
    }
    PrepWhereClause();
}

void CEditor_Openings::PrepWhereClause() {
    m_sWhereClause = QStringLiteral(" WHERE StartOpening=? AND EndOpening=? ");
    // A part that does not read as a date is bound as it stands and matches no row.
    const auto date = [](const QString& text) -> QVariant {
        const QDateTime v = OpeningPeriod::parseKeyDate(text);
        return v.isValid() ? QVariant(v) : QVariant(text);
    };
    m_whereParams = {date(m_vKeyParts.at(0)), date(m_vKeyParts.at(1))};
}

void CEditor_Openings::requireKey() const {
    if (m_sWhereClause.isEmpty())
        throw AppError(5, kSource, QStringLiteral("Invalid procedure call or argument"));
}
