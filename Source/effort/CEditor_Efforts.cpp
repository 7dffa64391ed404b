/*
 * Builds and runs every SQL statement for one 24-hour effort survey, spread over a day table, a
 * count table and an observer link table, all bound to the key held in m_key. setRecKey or setKey
 * must come first, because currentKey refuses reads, deletes and inserts without a key; add sets
 * the key itself from the survey. AddRecord parses "|" strings into the typed rows that addDay,
 * addCount and addOtherObserver insert. Every database call passes through query or execute, which
 * re-throw any AppError with the program's title as its source.
 */
#include "CEditor_Efforts.h"

#include "AppGlobals.h"
#include "RecordFields.h"
#include "WholeNumber.h"

namespace {

// Inserts bind key.params() against these columns, so the order must match
// EffortSurveyKey::params: access site, start date, primary observer.
const QString kKeyColumns = QStringLiteral("AccessSiteID, SurveyStartDate, PrimaryObserverID");

// An empty table name gives bare columns, and a name qualifies each one, e.g.
// "tblObservers_EffortProfiles.AccessSiteID=?". The result always has three placeholders in key
// order.
QString where(const QString& table = QString()) {
    const QString t = table.isEmpty() ? QString() : table + QLatin1Char('.');
    return QStringLiteral(" WHERE ") + t + QStringLiteral("AccessSiteID=? AND ") + t +
           QStringLiteral("SurveyStartDate=? AND ") + t + QStringLiteral("PrimaryObserverID=?");
}

QString source() {
    return g_oApp.Title();
}

// Errors leave the editor with the program's name as their source.
[[noreturn]] void passOn(const AppError& e) {
    throw AppError(e.number(), source(), e.description());
}

AppError invalidCall() {
    return AppError(5, source(), QStringLiteral("Invalid procedure call or argument"));
}

} // namespace

const EffortSurveyKey& CEditor_Efforts::currentKey() const {
    // Without a key a statement would reach every survey, or none: refused before the database.
    if (!m_key) throw invalidCall();
    return *m_key;
}

// passOn never returns, so the catch branch needs no return; only AppError is re-sourced.
dao::Recordset CEditor_Efforts::query(const QString& sql, const QVariantList& params) {
    try {
        return m_oDataTools.DoReturnRS(sql, params);
    } catch (const AppError& e) {
        passOn(e);
    }
}

void CEditor_Efforts::execute(const QString& sql, const QVariantList& params) {
    try {
        m_oDataTools.DoExecute(sql, params);
    } catch (const AppError& e) {
        passOn(e);
    }
}

// Names match exactly, case included. m_sListSQL is set before each query, so listSQL() shows the
// statement even when the query throws.
dao::Recordset CEditor_Efforts::GetDataList(const QString& sListName, const QString& sFilter) {
    static const struct {
        const char* name;
        const char* sql;
    } kLists[] = {
        {"Access", "SELECT AccessSiteID, Name From tblAccessSiteDescriptions ORDER BY Name;"},
        {"ObservationModes",
         "SELECT ObservationModeID, Name FROM tblObservationModeDescriptions ORDER BY Name;"},
        {"GearTypes", "SELECT GearTypeID, Name FROM tblGearTypeDescriptions ORDER BY Name;"},
        {"ObserverNames", "SELECT ObserverID, Name From tblObserverNames ORDER BY Name;"},
        {"Conditions",
         "SELECT ObservationConditionsID, Name From tblObservationConditionsDescriptions ORDER BY Name;"},
    };
    for (const auto& list : kLists) {
        if (sListName == QLatin1String(list.name)) {
            m_sListSQL = QString::fromLatin1(list.sql);
            return query(m_sListSQL, {});
        }
    }
    QVariantList params;
    // A non-blank filter becomes a bound lower bound: "6" gives " WHERE TimeBlockID >= ? ORDER BY
    // TimeBlockID" with 6 bound. A blank filter lists every block.
    if (sListName == QLatin1String("TimeBlocks")) {
        m_sListSQL =
            QStringLiteral("SELECT TimeBlockID, HourBlockName AS Name FROM tblTimeBlockDescriptions");
        if (!sFilter.trimmed().isEmpty()) {
            m_sListSQL += QStringLiteral(" WHERE TimeBlockID >= ?");
            params << RecordFields::toLong(sFilter, source());
        }
        m_sListSQL += QStringLiteral(" ORDER BY TimeBlockID");
        return query(m_sListSQL, params);
    }
    // Each comma-separated ID binds one placeholder: "3,7" gives " Where ObserverID IN (?, ?)". A
    // blank filter lists every observer, unordered.
    if (sListName == QLatin1String("OtherObserverNames")) {
        m_sListSQL = QStringLiteral("SELECT ObserverID, Name From tblObserverNames");
        if (!sFilter.trimmed().isEmpty()) {
            QStringList marks;
            for (const QString& id : sFilter.split(QLatin1Char(','))) {
                params << RecordFields::toLong(id, source());
                marks << QStringLiteral("?");
            }
            m_sListSQL += QStringLiteral(" Where ObserverID IN (") + marks.join(QStringLiteral(", ")) +
                          QLatin1Char(')');
        }
        return query(m_sListSQL, params);
    }
    // An unknown name fails with 5 and leaves m_sListSQL as it was.
    throw invalidCall();
}

// Codes 1, 2 and 5 write; the read-only parts 3 and 4 fail with 5. The record is parsed before the
// key is checked, and an other observer's ID is its first field.
void CEditor_Efforts::AddRecord(const QString& sRecord, int iTable) {
    const QStringList values = RecordString::split(sRecord);
    switch (iTable) {
    case tpDay:
        addDay(EffortDayRow::fromRecord(values, source()));
        break;
    case tpCounts:
        addCount(EffortCountRow::fromRecord(values, source()));
        break;
    case tpOtherObserverRow:
        addOtherObserver(RecordFields::longAt(RecordValues(values, source()), 1, source()));
        break;
    default:
        throw invalidCall();
    }
}

// Count rows come ordered by rowid, which is insertion order. The observer join qualifies the key
// columns with the link table and orders by that table's rowid.
dao::Recordset CEditor_Efforts::GetRecords(int iPart) {
    const EffortSurveyKey& key = currentKey();
    switch (iPart) {
    case tpDay:
        return query(
            QStringLiteral("SELECT PaperSheetID, ObservationConditionsID, MarkedForPossibleErrors, Notes "
                           "FROM tblEffortProfiles_Day") +
                where(),
            key.params());
    case tpCounts:
        return query(
            QStringLiteral("SELECT GearTypeID, GearActivityID, TimeBlockID, Week, ObserverGearCount, "
                           "ObservationModeID FROM tblEffortProfiles") +
                where() + QStringLiteral(" ORDER BY rowid"),
            key.params());
    case tpSurveyValues:
        return query(QStringLiteral("SELECT Week, ObservationModeID FROM tblEffortProfiles") + where() +
                         QStringLiteral(" ORDER BY rowid"),
                     key.params());
    case tpOtherObservers:
        return query(
            QStringLiteral("SELECT tblObserverNames.ObserverID, tblObserverNames.Name FROM tblObserverNames "
                           "INNER JOIN tblObservers_EffortProfiles ON tblObserverNames.ObserverID = "
                           "tblObservers_EffortProfiles.ObserverID") +
                where(QStringLiteral("tblObservers_EffortProfiles")) +
                QStringLiteral(" ORDER BY tblObservers_EffortProfiles.rowid"),
            key.params());
    default:
        throw invalidCall();
    }
}

// Only the day table is named here; the count and observer rows depend on the database cascading
// the delete.
void CEditor_Efforts::DeleteRecords() {
    const EffortSurveyKey& key = currentKey();
    execute(QStringLiteral("DELETE FROM tblEffortProfiles_Day") + where(), key.params());
}

// The key is parsed into a local first, so a failing key leaves m_key and m_sRecKey unchanged.
// m_sRecKey keeps the text exactly as given.
void CEditor_Efforts::setRecKey(const QString& sKey) {
    const EffortSurveyKey key = EffortSurveyKey::fromRecordKey(sKey, source());
    m_key = key;
    m_sRecKey = sKey;
}

// The text is rebuilt by toRecordKey, so RecKey() and key() name the same survey.
void CEditor_Efforts::setKey(const EffortSurveyKey& key) {
    m_key = key;
    m_sRecKey = key.toRecordKey();
}

// Columns and params grow together, and one "?" is made per param. With conditions, 3 key values +
// sheet + conditions + flag + notes give 7 placeholders; without conditions there are 6.
void CEditor_Efforts::addDay(const EffortDayRow& row) {
    const EffortSurveyKey& key = currentKey();
    QString columns = kKeyColumns + QStringLiteral(", PaperSheetID");
    QVariantList params = key.params();
    params << row.paperSheetID;
    // Without conditions the column stays out of the insert: the database stores Null.
    if (row.observationConditionsID) {
        columns += QStringLiteral(", ObservationConditionsID");
        params << *row.observationConditionsID;
    }
    columns += QStringLiteral(", MarkedForPossibleErrors, Notes");
    params << row.possibleErrors << row.notes;
    QStringList marks;
    for (qsizetype i = 0; i < params.size(); ++i)
        marks << QStringLiteral("?");
    execute(QStringLiteral("INSERT INTO tblEffortProfiles_Day (") + columns + QStringLiteral(") VALUES (") +
                marks.join(QStringLiteral(", ")) + QStringLiteral(");"),
            params);
}

void CEditor_Efforts::addCount(const EffortCountRow& row) {
    const EffortSurveyKey& key = currentKey();
    // The count is range-checked again because typed rows reach this method directly. There are
    // nine placeholders: the key, then the six values, with ObserverGearCount before Week as in
    // the column list.
    WholeNumber::require(row.observerGearCount, WholeNumberRange::count16(), source());
    QVariantList params = key.params();
    params << row.gearTypeID << row.gearActivityID << row.timeBlockID << row.observerGearCount << row.week
           << row.observationModeID;
    execute(QStringLiteral("INSERT INTO tblEffortProfiles (") + kKeyColumns +
                QStringLiteral(", GearTypeID, GearActivityID, TimeBlockID, ObserverGearCount, Week, "
                               "ObservationModeID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            params);
}

// The ID is bound first because ObserverID comes before the key columns in the column list.
void CEditor_Efforts::addOtherObserver(qint32 observerID) {
    const EffortSurveyKey& key = currentKey();
    QVariantList params{observerID};
    params << key.params();
    execute(QStringLiteral("INSERT INTO tblObservers_EffortProfiles (ObserverID, ") + kKeyColumns +
                QStringLiteral(") VALUES (?, ?, ?, ?)"),
            params);
}

// setKey replaces the editor's key, which stays this survey's key afterwards. Nothing here removes
// rows already written when a later insert fails.
void CEditor_Efforts::add(const EffortSurvey& survey) {
    setKey(survey.key);
    addDay(survey.day);
    for (const EffortCountRow& row : survey.counts)
        addCount(row);
    for (qint32 observer : survey.otherObservers)
        addOtherObserver(observer);
}
