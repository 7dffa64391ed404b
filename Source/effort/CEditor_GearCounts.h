#pragma once

#include "CDAODT.h"
#include "GearCountFlight.h"
#include "dao/Recordset.h"

#include <QString>
#include <optional>

// The record editor of gear-count flights: all SQL of the three tables of a flight
// (tblGearCount_Flight and, keyed by the same three columns, tblGearCount and
// tblObserver_GearCount), and the look-up of the weekly fishery regulations that the window's
// reminder uses.
//
// The window hands it typed values (GearCountFlight and its parts); AddRecord and setRecKey take
// the "|" record strings and keys of older callers and read them into the same types. The editor
// never begins, commits or rolls back a transaction: every statement runs inside whatever its
// caller holds. Every value is bound. It logs nothing and shows nothing; every error reaches the
// caller with its number and description and the program's name as its source.
class CEditor_GearCounts {
public:
    // Table parts: what AddRecord writes (1, 3, 4) and GetRecords answers (1 to 4).
    enum TablePart {
        tpFlight = 1,        // the flight row
        tpFlightValues = 2,  // observation mode and week of every count row (read only)
        tpCounts = 3,        // the count rows
        tpOtherObservers = 4 // the other observers, with their names
    };

    // The distinct weekly regulations of one management unit, gear type, year and week:
    // NumberDaysOpen, SpeciesID, ManagementUnitID, GearTypeID, Year, Week.
    dao::Recordset GetReminderRecords(qint32 managementUnitID, qint32 gearTypeID, int year, int week);
    // The same with the four values as decimal texts.
    dao::Recordset GetReminderRecords(const QString& unit, const QString& gearType, const QString& year,
                                      const QString& week);

    // The key of the flight that GetRecords and DeleteRecords work on. setRecKey reads a record key
    // (fewer than three parts fail with 9, a part of the wrong type with 13; the key is then left as
    // it was); RecKey gives back the text as it was set, parts after the third included.
    QString RecKey() const { return m_sRecKey; }
    void setRecKey(const QString& sKey);
    void setKey(const GearCountKey& key);
    std::optional<GearCountKey> key() const { return m_key; }

    // A named list, field 0 the ID and field 1 the name: "ManagementUnits", "ObserverNames",
    // "ObservationModes", "GearTypes", "Conditions" and "OtherObserverNames" (the observers whose IDs
    // sIDList names, separated by commas; every observer when it is empty).
    dao::Recordset GetDataList(const QString& sListName, const QString& sIDList);

    // Deletes the flight row of the current key; its count and observer rows go with it by the
    // database's cascading deletes. Without a key it fails (5) and deletes nothing.
    void DeleteRecords();

    // One part of the flight of the current key (see TablePart). Count and observer rows come in
    // the order they were written.
    dao::Recordset GetRecords(int iPart);

    // Writes one row of the current key: table code 1 (flight), 3 (count) or 4 (other observer).
    void AddRecord(const QString& sRecord, int iTable);

    // The typed entries.
    void addFlight(const GearCountFlightRow& row);
    void addCount(const GearCountRow& row);
    void addOtherObserver(qint32 observerID);
    // A whole flight under its own key: the flight row, the count rows, the other observers.
    void add(const GearCountFlight& flight);

    QString listSQL() const { return m_sListSQL; }
    QString reminderSQL() const { return m_sReminderSQL; }

private:
    const GearCountKey& currentKey() const;
    void execute(const QString& sql, const QVariantList& params);
    dao::Recordset query(const QString& sql, const QVariantList& params);

    CDAODT m_oDataTools;
    QString m_sRecKey;
    std::optional<GearCountKey> m_key;
    QString m_sListSQL;
    QString m_sReminderSQL;
};
