/*
 * Builds and runs every SQL statement for one gear-count flight, spread over a flight table, a
 * count table and an observer link table, all bound to the key held in m_key. It also runs the
 * regulation look-up behind the reminder. A key from setRecKey or setKey must be set before
 * GetRecords, DeleteRecords or any add; add sets the key from the flight itself. AddRecord parses
 * "|" strings into the typed rows that addFlight, addCount and addOtherObserver insert. Keyed and
 * list statements go through query or execute, which re-throw an AppError with the program's title
 * as its source.
 */
#include "CEditor_GearCounts.h"

#include "AppGlobals.h"
#include "RecordFields.h"
#include "RecordString.h"
#include "WholeNumber.h"

namespace {

// Every insert binds key.params() against these three columns, so the two must list the key parts
// in the same order.
const QString kKeyColumns = QStringLiteral("ManagementUnitID, TimeMUEntered, PrimaryObserverID");
// Uses bare column names; the observer join in GetRecords replaces this clause with columns
// qualified by the link table.
const QString kWhere =
    QStringLiteral(" WHERE ManagementUnitID=? AND TimeMUEntered=? AND PrimaryObserverID=?");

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

// Needs no current key. m_sReminderSQL is stored before the call, so reminderSQL() shows it. The
// call goes straight to DoReturnRS rather than through query, so its errors keep whatever source
// DoReturnRS gave them.
dao::Recordset CEditor_GearCounts::GetReminderRecords(qint32 managementUnitID, qint32 gearTypeID, int year,
                                                      int week) {
    m_sReminderSQL = QStringLiteral(
        "SELECT DISTINCT tblAreaOpenings.NumberDaysOpen, tblAreaOpenings.SpeciesID, "
        "tblAreaOpenings.ManagementUnitID, tblAreaOpenings.GearTypeID, tblAreaOpenings.Year, "
        "tblAreaOpenings.Week From tblAreaOpenings WHERE tblAreaOpenings.ManagementUnitID=? AND "
        "tblAreaOpenings.GearTypeID=? AND tblAreaOpenings.Year=? AND tblAreaOpenings.Week=?;");
    return m_oDataTools.DoReturnRS(m_sReminderSQL, {managementUnitID, gearTypeID, year, week});
}

// Every text is converted by RecordFields::toLong before the query runs; any one that fails ends
// the call with no query.
dao::Recordset CEditor_GearCounts::GetReminderRecords(const QString& unit, const QString& gearType,
                                                      const QString& year, const QString& week) {
    const QString src = source();
    return GetReminderRecords(RecordFields::toLong(unit, src), RecordFields::toLong(gearType, src),
                              RecordFields::toLong(year, src), RecordFields::toLong(week, src));
}

// The key is parsed into a local first, so a failing key leaves m_key and m_sRecKey unchanged.
// m_sRecKey keeps the text as given.
void CEditor_GearCounts::setRecKey(const QString& sKey) {
    const GearCountKey key = GearCountKey::fromRecordKey(sKey, source());
    m_key = key;
    m_sRecKey = sKey;
}

void CEditor_GearCounts::setKey(const GearCountKey& key) {
    m_key = key;
    m_sRecKey = key.toRecordKey();
}

const GearCountKey& CEditor_GearCounts::currentKey() const {
    // Without a key a statement would reach every flight, or none: refused before the database.
    if (!m_key) throw invalidCall();
    return *m_key;
}

// passOn never returns, so the catch branch needs no return; only AppError is re-sourced.
dao::Recordset CEditor_GearCounts::query(const QString& sql, const QVariantList& params) {
    try {
        return m_oDataTools.DoReturnRS(sql, params);
    } catch (const AppError& e) {
        passOn(e);
    }
}

void CEditor_GearCounts::execute(const QString& sql, const QVariantList& params) {
    try {
        m_oDataTools.DoExecute(sql, params);
    } catch (const AppError& e) {
        passOn(e);
    }
}

// m_sListSQL is set before each query, so listSQL() shows the statement even when the query
// throws. Unknown names fail with 5.
dao::Recordset CEditor_GearCounts::GetDataList(const QString& sListName, const QString& sIDList) {
    static const struct {
        const char* name;
        const char* sql;
    } kLists[] = {
        {"ManagementUnits",
         "SELECT ManagementUnitID, Name FROM tblManagementUnitDescriptions ORDER BY Name;"},
        {"ObserverNames", "SELECT ObserverID, Name From tblObserverNames ORDER BY Name;"},
        {"ObservationModes",
         "SELECT ObservationModeID, Name FROM tblObservationModeDescriptions ORDER BY Name;"},
        {"GearTypes", "SELECT GearTypeID, Name FROM tblGearTypeDescriptions ORDER BY Name;"},
        {"Conditions",
         "SELECT ObservationConditionsID, Name From tblObservationConditionsDescriptions ORDER BY Name;"},
    };
    for (const auto& list : kLists) {
        if (sListName == QLatin1String(list.name)) {
            m_sListSQL = QString::fromLatin1(list.sql);
            return query(m_sListSQL, {});
        }
    }
    // Each comma-separated ID binds one placeholder: "3,7" gives " Where ObserverID IN (?, ?)". A
    // blank list gives every observer, unordered.
    if (sListName == QLatin1String("OtherObserverNames")) {
        m_sListSQL = QStringLiteral("SELECT ObserverID, Name From tblObserverNames");
        QVariantList params;
        if (!sIDList.trimmed().isEmpty()) {
            QStringList marks;
            for (const QString& id : sIDList.split(QLatin1Char(','))) {
                params << RecordFields::toLong(id, source());
                marks << QStringLiteral("?");
            }
            m_sListSQL += QStringLiteral(" Where ObserverID IN (") + marks.join(QStringLiteral(", ")) +
                          QLatin1Char(')');
        }
        return query(m_sListSQL, params);
    }
    throw invalidCall();
}

// Only the flight table is named here; the count and observer rows depend on the database
// cascading the delete.
void CEditor_GearCounts::DeleteRecords() {
    const GearCountKey& key = currentKey();
    execute(QStringLiteral("DELETE FROM tblGearCount_Flight") + kWhere, key.params());
}

// The key is checked first. Part 1 uses kWhere unchanged. Parts 2 and 3 append ORDER BY rowid to
// get insertion order. Part 4 swaps in a qualified clause that already ends in the link table's
// ordering.
dao::Recordset CEditor_GearCounts::GetRecords(int iPart) {
    const GearCountKey& key = currentKey();
    QString select;
    QString where = kWhere;
    switch (iPart) {
    case tpFlight:
        select = QStringLiteral("SELECT PaperSheetID, SurveyStart, SurveyEnd, ObservationConditionsID, "
                                "MarkedForPossibleErrors, Notes From tblGearCount_Flight");
        break;
    case tpFlightValues:
        select = QStringLiteral("SELECT ObservationModeID, Week FROM tblGearCount");
        where += QStringLiteral(" ORDER BY rowid");
        break;
    case tpCounts:
        select = QStringLiteral("SELECT GearTypeID, GearActivityID, GearCount FROM tblGearCount");
        where += QStringLiteral(" ORDER BY rowid");
        break;
    case tpOtherObservers:
        select = QStringLiteral(
            "SELECT tblObserver_GearCount.ObserverID, tblObserverNames.Name FROM tblObserverNames "
            "INNER JOIN tblObserver_GearCount ON tblObserverNames.ObserverID = "
            "tblObserver_GearCount.ObserverID");
        where = QStringLiteral(
            " WHERE tblObserver_GearCount.ManagementUnitID=? AND "
            "tblObserver_GearCount.TimeMUEntered=? AND tblObserver_GearCount.PrimaryObserverID=? "
            "ORDER BY tblObserver_GearCount.rowid");
        break;
    default:
        throw invalidCall();
    }
    return query(select + where, key.params());
}

// Here code 4 writes an other observer, and code 2 is read-only and fails with 5. The record is
// parsed before the key is checked, and an observer's ID is its first field.
void CEditor_GearCounts::AddRecord(const QString& sRecord, int iTable) {
    const QStringList values = RecordString::split(sRecord);
    switch (iTable) {
    case tpFlight:
        addFlight(GearCountFlightRow::fromRecord(values, source()));
        break;
    case tpCounts:
        addCount(GearCountRow::fromRecord(values, source()));
        break;
    case tpOtherObservers:
        addOtherObserver(RecordFields::longAt(RecordValues(values, source()), 1, source()));
        break;
    default:
        throw invalidCall();
    }
}

// Columns and params grow together, and one "?" is made per param. With every optional value, 3
// key values + sheet + start + end + conditions + flag + notes give 9 placeholders; with none of
// them there are 6.
void CEditor_GearCounts::addFlight(const GearCountFlightRow& row) {
    const GearCountKey& key = currentKey();
    QString columns = kKeyColumns + QStringLiteral(", PaperSheetID");
    QVariantList params = key.params();
    params << row.paperSheetID;
    // Optional columns without a value stay out of the insert: the database stores Null.
    if (row.surveyStart.isValid()) {
        // The survey's start and end are stored together or not at all.
        if (!row.surveyEnd.isValid()) throw AppError(94, source(), QStringLiteral("Invalid use of Null"));
        // This is reached only when both times are valid; an end given without a start is left out
        // along with it.
        columns += QStringLiteral(", SurveyStart, SurveyEnd");
        params << row.surveyStart << row.surveyEnd;
    }
    if (row.observationConditionsID) {
        columns += QStringLiteral(", ObservationConditionsID");
        params << *row.observationConditionsID;
    }
    columns += QStringLiteral(", MarkedForPossibleErrors, Notes");
    params << row.possibleErrors << row.notes;
    QStringList marks;
    for (qsizetype i = 0; i < params.size(); ++i)
        marks << QStringLiteral("?");
    execute(QStringLiteral("INSERT INTO tblGearCount_Flight (") + columns + QStringLiteral(") VALUES (") +
                marks.join(QStringLiteral(", ")) + QStringLiteral(");"),
            params);
}

void CEditor_GearCounts::addCount(const GearCountRow& row) {
    const GearCountKey& key = currentKey();
    // The count is range-checked here because typed rows reach this method directly. There are
    // eight placeholders: the key, then GearTypeID, GearActivityID, GearCount, ObservationModeID
    // and Week, matching the params order.
    WholeNumber::require(row.gearCount, WholeNumberRange::count16(), source());
    QVariantList params = key.params();
    params << row.gearTypeID << row.gearActivityID << row.gearCount << row.observationModeID << row.week;
    execute(QStringLiteral("INSERT INTO tblGearCount (") + kKeyColumns +
                QStringLiteral(", GearTypeID, GearActivityID, GearCount, ObservationModeID, Week) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            params);
}

// Key values are bound first and the observer ID last, matching the column list; there are four
// placeholders.
void CEditor_GearCounts::addOtherObserver(qint32 observerID) {
    const GearCountKey& key = currentKey();
    QVariantList params = key.params();
    params << observerID;
    execute(QStringLiteral("INSERT INTO tblObserver_GearCount (") + kKeyColumns +
                QStringLiteral(", ObserverID) VALUES (?, ?, ?, ?)"),
            params);
}

// setKey replaces the editor's key, which stays the flight's key afterwards. Nothing here removes
// rows already written when a later insert fails.
void CEditor_GearCounts::add(const GearCountFlight& flight) {
    setKey(flight.key);
    addFlight(flight.flight);
    for (const GearCountRow& row : flight.counts)
        addCount(row);
    for (qint32 observer : flight.otherObservers)
        addOtherObserver(observer);
}
