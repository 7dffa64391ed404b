#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// One over-flight's total gear count as typed values: what the gear-count window builds once from
// its controls and hands to CEditor_GearCounts. The "|" record strings of the editor's text entry
// (AddRecord) are read into these types through the record-string codec.

// The gear activities of tblGearActivityDescriptions.
namespace GearActivity {
inline constexpr qint32 Active = 1;
inline constexpr qint32 Inactive = 2;
} // namespace GearActivity

// The three key columns shared by the three tables of a flight.
struct GearCountKey {
    qint32 managementUnitID = 0;
    QDateTime timeMUEntered; // to the minute
    qint32 primaryObserverID = 0;

    // "12|05-Jul-2004 14:30|7", English month names.
    QString toRecordKey() const;
    // Reads a record key: fewer than three parts fail with 9, a part that does not read as its type
    // with 13. Parts after the third are ignored.
    static GearCountKey fromRecordKey(const QString& recordKey, const QString& source = QString());
    // The three values as bound to "ManagementUnitID=? AND TimeMUEntered=? AND PrimaryObserverID=?".
    QVariantList params() const;

    bool operator==(const GearCountKey&) const = default;
};

// The flight row (table code 1).
struct GearCountFlightRow {
    QString paperSheetID;
    QDateTime surveyStart; // invalid: not given; the end is stored only together with the start
    QDateTime surveyEnd;
    std::optional<qint32> observationConditionsID;
    bool possibleErrors = false;
    QString notes;

    // Record string values: sheet, start, end, conditions, possible errors, notes.
    static GearCountFlightRow fromRecord(const QStringList& values, const QString& source = QString());
    QStringList toRecord() const;

    bool operator==(const GearCountFlightRow&) const = default;
};

// One count row (table code 3): the units of one gear type seen in one activity.
struct GearCountRow {
    qint32 gearTypeID = 0;
    qint32 gearActivityID = GearActivity::Active;
    qint32 gearCount = 0; // 0 to 32,767: the estimation reads gear counts as 16-bit
    qint32 observationModeID = 0;
    qint32 week = 0;

    // Record string values: gear type, activity, count, observation mode, week. A count outside
    // 0 to 32,767 fails with 6 "Overflow".
    static GearCountRow fromRecord(const QStringList& values, const QString& source = QString());
    QStringList toRecord() const;

    bool operator==(const GearCountRow&) const = default;
};

// A whole flight, in the order its rows are written: the flight row first (so that a duplicate
// key fails before any child row), the count rows in grid order (per gear, active before
// inactive), the other observers in list order.
struct GearCountFlight {
    GearCountKey key;
    GearCountFlightRow flight;
    QList<GearCountRow> counts;
    QList<qint32> otherObservers;
};
