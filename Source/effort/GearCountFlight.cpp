/*
 * Converts a flight's key and rows to and from the "|" record strings of the editor's text entry.
 * Positions are counted from 1; each fromRecord reads its parts through RecordValues, and toRecord
 * writes them back in the order fromRecord reads them. Key dates go through the key-date text, and
 * a blank optional part stands for no value.
 */
#include "GearCountFlight.h"

#include "AppError.h"
#include "RecordFields.h"
#include "WholeNumber.h"

using RecordFields::fromKeyDate;

QString GearCountKey::toRecordKey() const {
    return RecordString::join(
        {QString::number(managementUnitID), fromKeyDate(timeMUEntered), QString::number(primaryObserverID)});
}

GearCountKey GearCountKey::fromRecordKey(const QString& recordKey, const QString& source) {
    const RecordValues v = RecordValues::fromRecord(recordKey, source);
    // Reading the position one past the end raises the short-record error before any part is
    // parsed, so a two-part key fails even when both of its parts are good.
    if (v.size() < 3) v.text(v.size() + 1); // too few parts: 9
    GearCountKey key;
    key.managementUnitID = RecordFields::longAt(v, 1, source);
    // The key date is required here, unlike the flight row's optional start.
    key.timeMUEntered = v.keyDate(2);
    key.primaryObserverID = RecordFields::longAt(v, 3, source);
    return key;
}

QVariantList GearCountKey::params() const {
    return {managementUnitID, timeMUEntered, primaryObserverID};
}

GearCountFlightRow GearCountFlightRow::fromRecord(const QStringList& values, const QString& source) {
    const RecordValues v(values, source);
    GearCountFlightRow row;
    row.paperSheetID = v.text(1);
    // The start alone decides whether both survey dates are stored.
    row.surveyStart = RecordFields::optionalKeyDateAt(v, 2);
    // With a blank start, position 3 is never read, so an end without a start is dropped; with a
    // start, the end must read as a key date.
    if (row.surveyStart.isValid()) row.surveyEnd = v.keyDate(3);
    // A blank conditions part reads as no value.
    row.observationConditionsID = RecordFields::optionalLongAt(v, 4, source);
    row.possibleErrors = v.yesNo(5);
    row.notes = v.text(6);
    return row;
}

QStringList GearCountFlightRow::toRecord() const {
    // The end is written only with a valid start, as fromRecord reads it; an invalid start and a
    // missing conditions ID become empty parts.
    return {paperSheetID,
            fromKeyDate(surveyStart),
            surveyStart.isValid() ? fromKeyDate(surveyEnd) : QString(),
            observationConditionsID ? QString::number(*observationConditionsID) : QString(),
            RecordValues::fromYesNo(possibleErrors),
            notes};
}

GearCountRow GearCountRow::fromRecord(const QStringList& values, const QString& source) {
    const RecordValues v(values, source);
    GearCountRow row;
    row.gearTypeID = RecordFields::longAt(v, 1, source);
    row.gearActivityID = RecordFields::longAt(v, 2, source);
    // The count is read wide and range-checked before it is narrowed, so 40000 fails instead of
    // being stored.
    const qint64 count = v.whole(3);
    WholeNumber::require(count, WholeNumberRange::count16(), source);
    row.gearCount = qint32(count);
    row.observationModeID = RecordFields::longAt(v, 4, source);
    row.week = RecordFields::longAt(v, 5, source);
    return row;
}

QStringList GearCountRow::toRecord() const {
    // Count, then observation mode, then week: the order fromRecord reads them in.
    return {QString::number(gearTypeID), QString::number(gearActivityID), QString::number(gearCount),
            QString::number(observationModeID), QString::number(week)};
}
