#pragma once

#include "CDAODT.h"
#include "EffortSurvey.h"
#include "dao/Recordset.h"

#include <QString>
#include <optional>

// The record editor of 24-hour effort surveys: all SQL of the three tables of a survey
// (tblEffortProfiles_Day and, keyed by the same three columns, tblEffortProfiles and
// tblObservers_EffortProfiles).
//
// The window hands it typed values (EffortSurvey and its parts); AddRecord and setRecKey take the
// "|" record strings and keys of older callers and read them into the same types. The editor
// never begins, commits or rolls back a transaction. Every value is bound. It logs nothing and
// shows nothing; every error reaches the caller with its number and description and the program's
// name as its source.
class CEditor_Efforts {
public:
    // Table parts: what AddRecord writes (1, 2, 5) and GetRecords answers (1 to 4).
    enum TablePart {
        tpDay = 1,           // the day row
        tpCounts = 2,        // the count rows (read: GearTypeID, GearActivityID, TimeBlockID, Week,
                             // ObserverGearCount, ObservationModeID)
        tpSurveyValues = 3,  // week and observation mode of every count row (read only)
        tpOtherObservers = 4 // the other observers, with their names (read)
    };
    static constexpr int tpOtherObserverRow = 5; // what AddRecord writes for one other observer

    // A named list, field 0 the ID and field 1 the name: "Access", "ObservationModes", "GearTypes",
    // "TimeBlocks" (hours from sFilter on when it is given), "ObserverNames", "Conditions" and
    // "OtherObserverNames" (the observers whose IDs sFilter names, separated by commas).
    dao::Recordset GetDataList(const QString& sListName, const QString& sFilter);

    void AddRecord(const QString& sRecord, int iTable);
    // One part of the survey of the current key; count and observer rows in the order written.
    dao::Recordset GetRecords(int iPart);
    // Deletes the day row of the current key; its count and observer rows go with it by the
    // database's cascading deletes. Without a key it fails (5) and deletes nothing.
    void DeleteRecords();

    QString RecKey() const { return m_sRecKey; }
    void setRecKey(const QString& sKey);
    void setKey(const EffortSurveyKey& key);
    std::optional<EffortSurveyKey> key() const { return m_key; }

    // The typed entries.
    void addDay(const EffortDayRow& row);
    void addCount(const EffortCountRow& row);
    void addOtherObserver(qint32 observerID);
    // A whole survey under its own key: the day row, the count rows, the other observers.
    void add(const EffortSurvey& survey);

    QString listSQL() const { return m_sListSQL; }

private:
    const EffortSurveyKey& currentKey() const;
    void execute(const QString& sql, const QVariantList& params);
    dao::Recordset query(const QString& sql, const QVariantList& params);

    CDAODT m_oDataTools;
    QString m_sRecKey;
    std::optional<EffortSurveyKey> m_key;
    QString m_sListSQL;
};
