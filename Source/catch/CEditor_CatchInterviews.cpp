/*
 * Builds and runs the parameterized SQL that reads, inserts and deletes the rows of one catch
 * interview across its four tables, each statement going through the CDAODT member. A key is set
 * either typed through setKey or as text through setRecKey; both leave the key's text parts, a
 * WHERE clause with six placeholders and its six bound values, which GetRecords and DeleteRecords
 * use as they stand. Inserts take the six key values from insertKey and append the row's values,
 * so a key must be set before any AddRecord or add call. Each caught AppError leaves with its
 * number and description and the program's title as source, and insert failures are logged to the
 * event log first.
 */
#include "CEditor_CatchInterviews.h"

#include "AppGlobals.h"
#include "MInterface.h"
#include "RecordString.h"
#include "WholeNumber.h"
#include "system/EventLog.h"
#include "system/ProgramDateFormat.h"

#include <functional>

namespace {

// The six key columns, in key order.
const QString kKeyColumns = QStringLiteral(
    "ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID");

// Errors leave the editor with the program's name as their source.
[[noreturn]] void passOn(const AppError& e) {
    // A new AppError is thrown rather than the caught one rethrown so that only the source
    // changes; e.g. error 13 keeps its number and description and takes the program's title.
    throw AppError(e.number(), g_oApp.Title(), e.description());
}

// The column list is the six key columns followed by columns, which must start with a comma;
// values counts every column, key ones included, so it must match the total or the statement fails
// when run.
QString insertInto(const char* table, const char* columns, int values) {
    return QStringLiteral("INSERT INTO ") + QLatin1String(table) + QStringLiteral(" (") + kKeyColumns +
           QLatin1String(columns) + QStringLiteral(") VALUES (") +
           QStringList(values, QStringLiteral("?")).join(QStringLiteral(", ")) + QStringLiteral(");");
}

// 6 key columns plus 8 episode columns gives 14 placeholders; addEpisode binds its values in this
// same column order.
const QString kEpisodeSql = insertInto("tblCatchSurveys_Episode",
                                       ", PaperSheetID, CompletedEpisode, ObservationMethodID, "
                                       "PrimaryHarvesterID, PermitID, BandID, MarkedForPossibleErrors, Notes",
                                       14);
// 6 key columns plus 7 species-row columns gives 13.
const QString kSpeciesSql =
    insertInto("tblCatchSurveys",
               ", SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, "
               "NumberWithClips",
               13);
// 6 key columns plus the one ID column gives 7; the harvester table has the same shape.
const QString kObserverSql = insertInto("tblObserver_CatchSurveys", ", ObserverID", 7);
const QString kHarvesterSql = insertInto("tblHarvesters_CatchSurveys", ", HarvesterID", 7);

} // namespace

CEditor_CatchInterviews::CEditor_CatchInterviews(dao::Database database)
    : m_oDataTools(std::move(database)) {}

QString CEditor_CatchInterviews::FormatKeyDate(const QDateTime& value) {
    return MInterface::FormatKeyDate(value);
}

QDateTime CEditor_CatchInterviews::ParseKeyDate(const QString& text) {
    return MInterface::ParseKeyDate(text);
}

// Goes through the same CatchInterviewKey text form as setKey, so both produce key text the same
// way.
QString CEditor_CatchInterviews::MakeRecordKey(qint32 managementUnitID, qint32 gearTypeID,
                                               const QDateTime& interview, const QDateTime& fishingStart,
                                               const QDateTime& fishingEnd, qint32 primaryObserverID) {
    return CatchInterviewKey{managementUnitID, gearTypeID, interview,
                             fishingStart,     fishingEnd, primaryObserverID}
        .toRecordKey();
}

// Only an exact, case-sensitive match of sListName selects a statement; m_sListSQL is set before
// the query runs, so listSQL shows it even when the query failed. An unknown name leaves
// m_sListSQL as it was and fails with error 5 from the loop's end.
dao::Recordset CEditor_CatchInterviews::GetDataList(const QString& sListName, const QString& /*sIDList*/) {
    static const struct {
        const char* name;
        const char* sql;
    } kLists[] = {
        {"ManagementUnits",
         "SELECT ManagementUnitID, Name FROM tblManagementUnitDescriptions ORDER BY Name;"},
        {"GearTypes", "SELECT GearTypeID, Name FROM tblGearTypeDescriptions ORDER BY Name;"},
        {"ObserverNames", "SELECT ObserverID, Name  From tblObserverNames ORDER BY Name;"},
        {"Species", "SELECT SpeciesID, Name From tblSpecies ORDER BY Name;"},
        {"GearOperators", "SELECT HarvesterID, Name From tblHarvesters ORDER BY Name;"},
        {"ObservationModes",
         "SELECT ObservationModeID, Name FROM tblObservationModeDescriptions ORDER BY Name;"},
        {"ObservationMethods",
         "SELECT ObservationMethodID, Name From tblObservationTechnique ORDER BY Name;"},
        {"Band", "SELECT BandAffiliationID, Name From tblNativeBands ORDER BY Name;"},
        {"PermitNumbers",
         "SELECT PermitID, Name From tblPermitDescriptions ORDER BY tblPermitDescriptions.Name;"},
    };
    for (const auto& list : kLists) {
        if (sListName == QLatin1String(list.name)) {
            m_sListSQL = QString::fromLatin1(list.sql);
            try {
                return m_oDataTools.DoReturnRS(m_sListSQL);
            } catch (const AppError& e) {
                passOn(e);
            }
        }
    }
    throw AppError(5, g_oApp.Title(), QStringLiteral("Invalid procedure call or argument"));
}

void CEditor_CatchInterviews::AddRecord(const QString& sRecord, int iTable) {
    AddRecord(RecordString::split(sRecord), iTable);
}

// insertKey runs first only as a check, its values discarded, so a missing or unreadable key (9 or
// 13) fails before the row is parsed. A parse error is logged with an empty SQL. write runs
// outside the try because the add methods log their own failures; inside it, their rethrown error
// would be caught and logged a second time.
void CEditor_CatchInterviews::AddRecord(const QStringList& values, int iTable) {
    // The text entry: the record string is read into its typed row, which is then written as the
    // window's typed rows are. A key or value that does not read fails before any SQL.
    std::function<void()> write;
    try {
        insertKey();
        switch (iTable) {
        case tpEpisode:
            write = [this, row = CatchEpisode::fromRecord(values)] { addEpisode(row); };
            break;
        case tpSpecies:
            write = [this, row = CatchSpeciesCount::fromRecord(values)] { addSpecies(row); };
            break;
        case tpOtherObservers:
            // Only the first field is read; any further fields are not read.
            write = [this, id = qint32(RecordValues(values).whole(1))] { addOtherObserver(id); };
            break;
        case tpOtherHarvesters:
            write = [this, id = qint32(RecordValues(values).whole(1))] { addOtherHarvester(id); };
            break;
        default: // no table: the empty statement is refused by the database
            m_oDataTools.DoExecute(QString());
            return;
        }
    } catch (const AppError& e) {
        logAndPassOn(QString(), e);
    }
    write();
}

// Keeping the typed key lets insertKey bind its values directly, without reading the text parts
// again.
void CEditor_CatchInterviews::setKey(const CatchInterviewKey& key) {
    m_key = key;
    m_vKeyParts = RecordString::split(key.toRecordKey());
    m_sWhereClause = QStringLiteral(" WHERE ManagementUnitID=? AND GearTypeID=? AND InterviewDate=? AND "
                                    "FishingStartTime=? AND FishingEndTime=? AND PrimaryObserverID=?");
    m_whereParams = key.params();
}

// Nothing is stored that the program and the estimation could not read back in the column's type:
// a number that does not fit fails as an overflow (6), logged like any failure of a row.
void CEditor_CatchInterviews::requireFits(const QList<QPair<qint64, WholeNumberRange>>& values) {
    // Values are checked in list order; the first that fails is logged with an empty SQL and stops
    // the method, so nothing is inserted.
    try {
        for (const auto& [value, range] : values)
            WholeNumber::require(value, range, QStringLiteral("CEditor_CatchInterviews"));
    } catch (const AppError& e) {
        logAndPassOn(QString(), e);
    }
}

void CEditor_CatchInterviews::addEpisode(const CatchEpisode& e) {
    const WholeNumberRange id = WholeNumberRange::wholeNumber();
    // Only the four IDs are range-checked; the sheet ID, both flags and the notes go to the insert
    // as they are.
    requireFits({{e.observationMethodID, id}, {e.primaryHarvesterID, id}, {e.permitID, id}, {e.bandID, id}});
    insert(kEpisodeSql, {e.paperSheetID, e.completedTrip, e.observationMethodID, e.primaryHarvesterID,
                         e.permitID, e.bandID, e.possibleErrors, e.notes});
}

void CEditor_CatchInterviews::addSpecies(const CatchSpeciesCount& s) {
    const WholeNumberRange id = WholeNumberRange::wholeNumber();
    const WholeNumberRange count = WholeNumberRange::count();
    // Week is checked against the integer range and units of gear against count16; the insert
    // binds in kSpeciesSql's column order, which differs from the record string's field order.
    requireFits({{s.speciesID, id},
                 {s.observationModeID, id},
                 {s.week, WholeNumberRange::integer()},
                 {s.caught, count},
                 {s.released, count},
                 {s.marked, count},
                 {s.unitsOfGear, WholeNumberRange::count16()}});
    insert(kSpeciesSql,
           {s.speciesID, s.week, s.observationModeID, s.caught, s.released, s.unitsOfGear, s.marked});
}

void CEditor_CatchInterviews::addOtherObserver(qint32 observerID) {
    insert(kObserverSql, {qint64(observerID)});
}

void CEditor_CatchInterviews::addOtherHarvester(qint32 harvesterID) {
    insert(kHarvesterSql, {qint64(harvesterID)});
}

// Without a typed key and with no text parts it fails with 9. With parts but no typed key,
// setRecKey could not read them, so reading the text again raises that read error.
QVariantList CEditor_CatchInterviews::insertKey() const {
    if (m_key) return m_key->params();
    if (m_vKeyParts.isEmpty()) throw AppError(9, QString(), QStringLiteral("Subscript out of range"));
    return CatchInterviewKey::fromRecordKey(RecordString::join(m_vKeyParts)).params(); // 13
}

// The key values are fetched for each insert, so every row of an interview gets the same six. A
// key failure is logged with an empty SQL, a failed statement with its SQL; logAndPassOn never
// returns, so params is only used once filled.
void CEditor_CatchInterviews::insert(const QString& sql, const QVariantList& values) {
    QVariantList params;
    try {
        params = insertKey();
    } catch (const AppError& e) {
        logAndPassOn(QString(), e);
    }
    params += values;
    try {
        m_oDataTools.DoExecute(sql, params);
    } catch (const AppError& e) {
        logAndPassOn(sql, e);
    }
}

// The description and the caught error are logged at error level before the error is thrown on
// through passOn.
void CEditor_CatchInterviews::logAndPassOn(const QString& sql, const AppError& e) {
    g_oError.ErrorLog(QStringLiteral("CEditor_CatchInterviews.AddRecord(), SQL=") + sql +
                          QStringLiteral(", Err.Description=") + e.description(),
                      EventLog::Error, QString(), e);
    passOn(e);
}

// Each part's SELECT is followed by the current WHERE clause and its six bound values;
// tpInterviewValues and tpSpecies both read tblCatchSurveys, one row per species entry. With no
// key set the clause is empty and nothing is bound.
dao::Recordset CEditor_CatchInterviews::GetRecords(int iPart) {
    QString select;
    switch (iPart) {
    case tpEpisode:
        select =
            QStringLiteral("SELECT PaperSheetID, CompletedEpisode,  ObservationMethodID, PrimaryHarvesterID, "
                           "PermitID, BandID,  MarkedForPossibleErrors, Notes FROM tblCatchSurveys_Episode");
        break;
    case tpInterviewValues:
        select = QStringLiteral("SELECT  Week,   ObservationModeID, UnitsOfGear FROM tblCatchSurveys");
        break;
    case tpSpecies:
        select =
            QStringLiteral("SELECT SpeciesID, Catch, FishReleased, NumberWithClips FROM tblCatchSurveys");
        break;
    case tpOtherObservers:
        select = QStringLiteral("SELECT tblObserver_CatchSurveys.ObserverID, tblObserverNames.Name FROM "
                                "tblObserverNames INNER JOIN "
                                "tblObserver_CatchSurveys ON  (tblObserverNames.ObserverID = "
                                "tblObserver_CatchSurveys.ObserverID)");
        break;
    case tpOtherHarvesters:
        select = QStringLiteral(
            "SELECT tblHarvesters_CatchSurveys.HarvesterID, tblHarvesters.Name FROM tblHarvesters INNER JOIN "
            "tblHarvesters_CatchSurveys ON  (tblHarvesters.HarvesterID = "
            "tblHarvesters_CatchSurveys.HarvesterID)");
        break;
    default:
        break; // only the WHERE clause, which the database refuses
    }
    try {
        return m_oDataTools.DoReturnRS(select + m_sWhereClause, m_whereParams);
    } catch (const AppError& e) {
        passOn(e);
    }
}

void CEditor_CatchInterviews::DeleteRecords() {
    // Without a key the statement would empty the whole table.
    if (m_sWhereClause.isEmpty())
        throw AppError(5, g_oApp.Title(), QStringLiteral("Invalid procedure call or argument"));
    try {
        m_oDataTools.DoExecute(QStringLiteral("DELETE FROM tblCatchSurveys_Episode ") + m_sWhereClause,
                               m_whereParams);
    } catch (const AppError& e) {
        passOn(e);
    }
}

// Joins every kept part, including any beyond the sixth.
QString CEditor_CatchInterviews::RecKey() const {
    return RecordString::join(m_vKeyParts);
}

// The part count is checked before anything changes, so a short key leaves parts, clause and
// values as they were. A key that splits into enough parts but does not read as its types is still
// taken, with m_key cleared.
void CEditor_CatchInterviews::setRecKey(const QString& sKey) {
    const QStringList parts = RecordString::split(sKey);
    if (parts.size() < 6) throw AppError(9, g_oApp.Title(), QStringLiteral("Subscript out of range"));
    m_vKeyParts = parts;
    try {
        m_key = CatchInterviewKey::fromRecordKey(sKey);
    } catch (const AppError&) {
        m_key.reset(); // an insert under this key fails; a look-up finds nothing
    }
    PrepWhereClause();
}

// The clause is rebuilt from the text parts rather than from m_key, so it works when the typed key
// could not be read. Example: parts "3" and " 2" bind 3 and 2 as numbers, while "x" is bound as
// the text "x".
void CEditor_CatchInterviews::PrepWhereClause() {
    m_sWhereClause = QStringLiteral(" WHERE ManagementUnitID=? AND GearTypeID=? AND InterviewDate=? AND "
                                    "FishingStartTime=? AND FishingEndTime=? AND PrimaryObserverID=?");
    // A part that does not read as its type is bound as it stands and simply matches nothing.
    const auto whole = [](const QString& text) -> QVariant {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(text);
    };
    const auto date = [](const QString& text) -> QVariant {
        const QDateTime v = ParseKeyDate(text);
        return v.isValid() ? QVariant(v) : QVariant(text);
    };
    m_whereParams = {whole(m_vKeyParts[0]), whole(m_vKeyParts[1]), date(m_vKeyParts[2]),
                     date(m_vKeyParts[3]),  date(m_vKeyParts[4]),  whole(m_vKeyParts[5])};
}
