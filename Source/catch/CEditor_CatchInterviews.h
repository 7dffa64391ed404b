#pragma once

#include "AppError.h"
#include "CDAODT.h"
#include "CatchInterview.h"
#include "WholeNumber.h"
#include "dao/Database.h"
#include "dao/Recordset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The record editor of catch interviews: all SQL of the four tables of an interview
// (tblCatchSurveys_Episode and, keyed by the same six columns, tblCatchSurveys,
// tblObserver_CatchSurveys and tblHarvesters_CatchSurveys).
//
// The window hands it a typed key and typed rows (CatchInterview.h); the text entries AddRecord and
// setRecKey read record strings into those types through the one codec (RecordString) and go the
// same way. The caller runs the editor's writes through the write runner, which owns the
// transaction; the editor never begins, commits or rolls back one. Every value is bound. Every
// error reaches the caller with its number and description unchanged and the program's name as
// its source; a failed insert writes an error entry to the event log first.
//
// Record key: management unit, gear type, interview date-time, fishing start, fishing end, lead
// observer, joined with "|"; date-times as "25-Jun-2008 14:30" with English month names whatever
// the desktop's language.
class CEditor_CatchInterviews {
public:
    explicit CEditor_CatchInterviews(dao::Database database);

    // Table parts: what AddRecord writes and GetRecords answers.
    enum EditorTablePart {
        tpEpisode = 1,         // the episode row
        tpInterviewValues = 2, // week, observation mode and units of gear per species row (read only)
        tpSpecies = 3,         // the species rows
        tpOtherObservers = 4,  // the other observers, with their names
        tpOtherHarvesters = 5  // the other harvesters, with their names
    };

    // A named lookup list, field 0 the ID and field 1 the name, ordered by name: "ManagementUnits",
    // "GearTypes", "ObserverNames", "Species", "GearOperators", "ObservationModes",
    // "ObservationMethods", "Band", "PermitNumbers". sIDList is not used by any of these lists.
    dao::Recordset GetDataList(const QString& sListName, const QString& sIDList);

    // Inserts one row of table part iTable for the current key. The record string's values:
    //   tpEpisode: paper sheet ID, completed (True/False), observation method ID, primary harvester ID,
    //           permit ID, band ID (-9999 for none), marked for possible errors (True/False), notes;
    //   tpSpecies: species ID, catch, released, number marked, units of gear, week, observation mode ID;
    //   tpOtherObservers, tpOtherHarvesters: the observer or harvester ID alone.
    void AddRecord(const QString& sRecord, int iTable);
    // The same with the values already apart.
    void AddRecord(const QStringList& values, int iTable);

    // The typed entries: the key of the interview, then its rows in the order they are written.
    void setKey(const CatchInterviewKey& key);
    void addEpisode(const CatchEpisode& episode);
    void addSpecies(const CatchSpeciesCount& species);
    void addOtherObserver(qint32 observerID);
    void addOtherHarvester(qint32 harvesterID);

    dao::Recordset GetRecords(int iPart);
    // Deletes the episode row of the current key; its species, observer and harvester rows go with
    // it by the database's cascading deletes.
    void DeleteRecords();

    QString RecKey() const;
    // Splits the key into its parts; a key of fewer than six parts fails (error 9) and leaves the
    // current key as it was. Parts beyond the sixth are kept but not used.
    void setRecKey(const QString& sKey);

    QString listSQL() const { return m_sListSQL; }

    // The date-time form of record keys, and reading it back (invalid when the text is no date).
    static QString FormatKeyDate(const QDateTime& value);
    static QDateTime ParseKeyDate(const QString& text);
    static QString MakeRecordKey(qint32 managementUnitID, qint32 gearTypeID, const QDateTime& interview,
                                 const QDateTime& fishingStart, const QDateTime& fishingEnd,
                                 qint32 primaryObserverID);

private:
    void requireFits(const QList<QPair<qint64, WholeNumberRange>>& values);
    void PrepWhereClause();
    // The key's six values for an insert: 9 when no key was set, 13 when the key set as text
    // does not read as its types.
    QVariantList insertKey() const;
    void insert(const QString& sql, const QVariantList& values);
    [[noreturn]] void logAndPassOn(const QString& sql, const AppError& error);

    QString m_sListSQL;
    CDAODT m_oDataTools;
    QStringList m_vKeyParts;
    std::optional<CatchInterviewKey> m_key; // the current key, when it reads as its types
    QString m_sWhereClause;
    QVariantList m_whereParams;
};
