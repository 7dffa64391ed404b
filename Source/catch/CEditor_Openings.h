#pragma once

#include "CDAODT.h"
#include "OpeningRegulation.h"
#include "dao/Database.h"
#include "dao/Recordset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// The record editor of the weekly fishery regulations (openings): every SQL statement of the
// regulations window, on the one table tblAreaOpenings.
//
// One record is an opening period: all rows with the same StartOpening and EndOpening, whatever
// management units, gear types and species they hold. Its record key is the two dates as
// "25-Jun-2008 08:00" joined with "|"; further parts (the explorer appends the IDs of the row it
// was opened from) are kept and not used. The window hands it typed values (OpeningRegulation.h);
// the text entries read record strings into those types through the one codec (RecordString).
// The caller's write runner owns the transaction; the editor never begins, commits or rolls back
// one, and it shows and logs nothing: every error reaches the caller with its number, source and
// description unchanged. Every value is bound.
class CEditor_Openings {
public:
    explicit CEditor_Openings(dao::Database database);

    enum EditorTablePart {
        tpOpenings = 1,    // AddRecord: one row; GetRecords: unit, gear type and species of each row
        tpPeriodValues = 2 // GetRecords: year, week, days open and notes of each row
    };

    // A named lookup list, field 0 the ID and field 1 the name, ordered by name: "ManagementUnits",
    // "GearTypes" or "Species" (the name compared exactly). Any other name runs the list asked for
    // last again. sIDList is not used.
    dao::Recordset GetDataList(const QString& sListName, const QString& sIDList);

    // Inserts one row of the current period. Record string of part 1: management unit ID, gear
    // type ID, species ID, year, week, days open (decimal point) and an empty seventh field, joined
    // with "|", e.g. "3|2|5|2008|26|2.5|". A row whose five key values exist fails with 3022.
    void AddRecord(const QString& sRecord, int iTable);

    // The typed entries: the period, then each of its rows.
    void setKey(const OpeningKey& key);
    void addOpening(const OpeningRow& row);

    dao::Recordset GetRecords(int iPart);
    // Deletes every row of the current period.
    void DeleteRecords();

    QString RecKey() const;
    // Splits the key; a key of fewer than two parts fails (error 9) and leaves the current key.
    void setRecKey(const QString& sKey);

    QString listSQL() const { return m_sListSQL; }
    // The WHERE clause of the current key, with its two bound dates.
    QString whereClause() const { return m_sWhereClause; }
    QVariantList whereParams() const { return m_whereParams; }

private:
    void PrepWhereClause();
    void requireKey() const;

    CDAODT m_oDataTools;
    QString m_sListSQL;
    QStringList m_vKeyParts;
    std::optional<OpeningKey> m_key; // the current period, when its key reads as two dates
    QString m_sWhereClause;
    QVariantList m_whereParams;
};
