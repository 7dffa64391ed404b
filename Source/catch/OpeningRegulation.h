#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The weekly fishery regulations as typed values: what the openings window builds once from its
// controls and hands to the record editor (CEditor_Openings::setKey, addOpening). The "|" record
// strings of the editor's text entries are read into these types by one codec (RecordString).

// An opening period: all rows with the same start and end.
struct OpeningKey {
    QDateTime start;
    QDateTime end;

    // "25-Jun-2008 08:00|27-Jun-2008 20:00", English month names.
    QString toRecordKey() const;
    // Fewer than two parts fail with 9, a part that is no key date with 13; later parts are ignored.
    static OpeningKey fromRecordKey(const QString& recordKey, const QString& source = QString());
    QVariantList params() const { return {start, end}; }

    bool operator==(const OpeningKey&) const = default;
};

// One tblAreaOpenings row of the period.
struct OpeningRow {
    qint64 managementUnitID = 0;
    qint64 gearTypeID = 0;
    qint64 speciesID = 0;
    qint64 year = 0;
    qint64 week = 0;
    double daysOpen = 1;

    // Record string values: unit, gear type, species, year, week, days open (decimal point), and
    // an empty seventh; at least six, else 9; a value that does not read, 13.
    static OpeningRow fromRecord(const QStringList& values, const QString& source = QString());
    QStringList toRecord() const;

    bool operator==(const OpeningRow&) const = default;
};

// A whole regulation: one row per species x gear type x management unit ticked.
struct OpeningRegulation {
    OpeningKey key;
    QList<OpeningRow> rows;
};
