#include "CEditor_Openings.h"

#include "AppError.h"
#include "OpeningPeriod.h"

#include <QLocale>

namespace {

const QString kSource = QStringLiteral("CEditor_Openings");

AppError subscriptError() {
    return AppError(9, kSource, QStringLiteral("Subscript out of range"));
}
AppError typeMismatch() {
    return AppError(13, kSource, QStringLiteral("Type mismatch"));
}

qint64 toWhole(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) throw typeMismatch();
    return v;
}

double toNumber(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) throw typeMismatch();
    return v;
}

QDateTime toKeyDate(const QString& text) {
    const QDateTime v = OpeningPeriod::parseKeyDate(text);
    if (!v.isValid()) throw typeMismatch();
    return v;
}

} // namespace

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
    const QStringList values = sRecord.split(QLatin1Char('|'));
    if (values.size() < 6) throw subscriptError();
    const QVariantList params = {toKeyDate(m_vKeyParts.at(0)), toKeyDate(m_vKeyParts.at(1)),
                                 toWhole(values.at(0)),        toWhole(values.at(1)),
                                 toWhole(values.at(2)),        toWhole(values.at(3)),
                                 toWhole(values.at(4)),        toNumber(values.at(5))};
    m_oDataTools.DoExecute(
        QStringLiteral("INSERT INTO tblAreaOpenings ( StartOpening, EndOpening, ManagementUnitID, "
                       "GearTypeID, SpeciesID, Year, Week, NumberDaysOpen) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        params);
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

void CEditor_Openings::setRecKey(const QString& sKey) {
    const QStringList parts = sKey.split(QLatin1Char('|'));
    if (parts.size() < 2) throw subscriptError();
    m_vKeyParts = parts;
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
