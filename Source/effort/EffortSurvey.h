#pragma once

#include "GearCountFlight.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// One 24-hour effort survey as typed values: what the effort survey window builds once from its
// controls and hands to CEditor_Efforts. The "|" record strings of the editor's text entry
// (AddRecord) are read into these types through the record-string codec.

// The three key columns shared by the three tables of a survey.
struct EffortSurveyKey {
    qint32 accessSiteID = 0;
    QDateTime surveyStartDate; // on the hour
    qint32 primaryObserverID = 0;

    // "5|05-Jul-2004 06:00|7", English month names.
    QString toRecordKey() const;
    // Reads a record key: fewer than three parts fail with 9, a part that does not read as its type
    // with 13. Parts after the third are ignored.
    static EffortSurveyKey fromRecordKey(const QString& recordKey, const QString& source = QString());
    // As bound to "AccessSiteID=? AND SurveyStartDate=? AND PrimaryObserverID=?".
    QVariantList params() const;

    bool operator==(const EffortSurveyKey&) const = default;
};

// The day row (table code 1).
struct EffortDayRow {
    QString paperSheetID;
    std::optional<qint32> observationConditionsID;
    bool possibleErrors = false;
    QString notes;

    // Record string values: sheet, conditions, possible errors, notes.
    static EffortDayRow fromRecord(const QStringList& values, const QString& source = QString());
    QStringList toRecord() const;

    bool operator==(const EffortDayRow&) const = default;
};

// One count row (table code 2): the units of one gear type seen in one activity in one hour.
struct EffortCountRow {
    qint32 gearTypeID = 0;
    qint32 gearActivityID = GearActivity::Active;
    qint32 timeBlockID = 0;       // hour of the day, 0 to 23
    qint32 observerGearCount = 0; // 0 to 32,767: the estimation reads it as 16-bit
    qint32 week = 0;
    qint32 observationModeID = 0;

    // Record string values: gear type, activity, hour, count, week, observation mode. A count outside
    // 0 to 32,767 fails with 6 "Overflow", an hour outside 0 to 23 with 5.
    static EffortCountRow fromRecord(const QStringList& values, const QString& source = QString());
    QStringList toRecord() const;

    bool operator==(const EffortCountRow&) const = default;
};

// A whole survey in the order its rows are written: the day row first (so that a duplicate key
// fails before any child row), the count rows gear by gear and hour by hour from the start hour
// (active before inactive), the other observers in list order.
struct EffortSurvey {
    EffortSurveyKey key;
    EffortDayRow day;
    QList<EffortCountRow> counts;
    QList<qint32> otherObservers;
};
