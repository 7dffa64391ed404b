#include "CEditor_CatchInterviews.h"

#include "AppGlobals.h"
#include "MInterface.h"
#include "RecordString.h"
#include "system/EventLog.h"
#include "system/ProgramDateFormat.h"

#include <QLocale>

namespace {


// The six key columns, in key order.
const QString kKeyColumns = QStringLiteral(
    "ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime, PrimaryObserverID");

AppError subscriptError() {
    return AppError(9, QString(), QStringLiteral("Subscript out of range"));
}
AppError typeMismatch() {
    return AppError(13, QString(), QStringLiteral("Type mismatch"));
}

// Errors leave the editor with the program's name as their source.
[[noreturn]] void passOn(const AppError& e) {
    throw AppError(e.number(), g_oApp.Title(), e.description());
}

qint64 toWhole(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) throw typeMismatch();
    return v;
}

bool toYesNo(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    return toWhole(t) != 0;
}

QDateTime toKeyDate(const QString& text) {
    const QDateTime v = CEditor_CatchInterviews::ParseKeyDate(text);
    if (!v.isValid()) throw typeMismatch();
    return v;
}

const QString& valueAt(const QStringList& values, int position) {
    if (position < 1 || position > values.size()) throw subscriptError();
    return values.at(position - 1);
}

} // namespace

QString CEditor_CatchInterviews::FormatKeyDate(const QDateTime& value) { return MInterface::FormatKeyDate(value); }

QDateTime CEditor_CatchInterviews::ParseKeyDate(const QString& text) { return MInterface::ParseKeyDate(text); }

QString CEditor_CatchInterviews::MakeRecordKey(qint32 managementUnitID, qint32 gearTypeID,
                                               const QDateTime& interview, const QDateTime& fishingStart,
                                               const QDateTime& fishingEnd, qint32 primaryObserverID) {
    return RecordString::join({QString::number(managementUnitID), QString::number(gearTypeID),
                               FormatKeyDate(interview), FormatKeyDate(fishingStart),
                               FormatKeyDate(fishingEnd), QString::number(primaryObserverID)});
}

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

void CEditor_CatchInterviews::AddRecord(const QStringList& values, int iTable) {
    QString sql;
    try {
        // The key: identifiers and the three date-times.
        const QVariantList key = {toWhole(valueAt(m_vKeyParts, 1)),   toWhole(valueAt(m_vKeyParts, 2)),
                                  toKeyDate(valueAt(m_vKeyParts, 3)), toKeyDate(valueAt(m_vKeyParts, 4)),
                                  toKeyDate(valueAt(m_vKeyParts, 5)), toWhole(valueAt(m_vKeyParts, 6))};
        QVariantList params = key;
        QString statement;
        switch (iTable) {
        case tpEpisode:
            params << valueAt(values, 1) << toYesNo(valueAt(values, 2)) << toWhole(valueAt(values, 3))
                   << toWhole(valueAt(values, 4)) << toWhole(valueAt(values, 5))
                   << toWhole(valueAt(values, 6)) << toYesNo(valueAt(values, 7)) << valueAt(values, 8);
            statement =
                QStringLiteral("INSERT INTO tblCatchSurveys_Episode (") + kKeyColumns +
                QStringLiteral(", PaperSheetID, CompletedEpisode, ObservationMethodID, PrimaryHarvesterID, "
                               "PermitID, BandID, MarkedForPossibleErrors, Notes) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
            break;
        case tpSpecies:
            // Species, week, observation mode, catch, released, units of gear, marked.
            for (int position : {1, 6, 7, 2, 3, 5, 4})
                params << toWhole(valueAt(values, position));
            statement =
                QStringLiteral("INSERT INTO tblCatchSurveys (") + kKeyColumns +
                QStringLiteral(", SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, "
                               "NumberWithClips) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
            break;
        case tpOtherObservers:
            params << toWhole(valueAt(values, 1));
            statement = QStringLiteral("INSERT INTO tblObserver_CatchSurveys (") + kKeyColumns +
                        QStringLiteral(", ObserverID) VALUES (?, ?, ?, ?, ?, ?, ?);");
            break;
        case tpOtherHarvesters:
            params << toWhole(valueAt(values, 1));
            statement = QStringLiteral("INSERT INTO tblHarvesters_CatchSurveys (") + kKeyColumns +
                        QStringLiteral(", HarvesterID) VALUES (?, ?, ?, ?, ?, ?, ?);");
            break;
        default: // no table: the empty statement is refused by the database
            params.clear();
            break;
        }
        sql = statement;
        m_oDataTools.DoExecute(sql, params);
    } catch (const AppError& e) {
        g_oError.ErrorLog(QStringLiteral("CEditor_CatchInterviews.AddRecord(), SQL=") + sql +
                              QStringLiteral(", Err.Description=") + e.description(),
                          EventLog::Error, QString(), e);
        passOn(e);
    }
}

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

QString CEditor_CatchInterviews::RecKey() const {
    return RecordString::join(m_vKeyParts);
}

void CEditor_CatchInterviews::setRecKey(const QString& sKey) {
    const QStringList parts = RecordString::split(sKey);
    if (parts.size() < 6) throw AppError(9, g_oApp.Title(), QStringLiteral("Subscript out of range"));
    m_vKeyParts = parts;
    PrepWhereClause();
}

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
