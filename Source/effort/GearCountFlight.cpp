#include "GearCountFlight.h"

#include "AppError.h"
#include "RecordFields.h"
#include "RecordString.h"

using namespace RecordFields;

QString GearCountKey::toRecordKey() const {
    return RecordString::join(
        {QString::number(managementUnitID), fromKeyDate(timeMUEntered), QString::number(primaryObserverID)});
}

GearCountKey GearCountKey::fromRecordKey(const QString& recordKey, const QString& source) {
    const QStringList parts = RecordString::split(recordKey);
    GearCountKey key;
    key.managementUnitID = longAt(parts, 1, source);
    key.timeMUEntered = keyDateAt(parts, 2, source);
    key.primaryObserverID = longAt(parts, 3, source);
    return key;
}

QVariantList GearCountKey::params() const {
    return {managementUnitID, timeMUEntered, primaryObserverID};
}

GearCountFlightRow GearCountFlightRow::fromRecord(const QStringList& values, const QString& source) {
    GearCountFlightRow row;
    row.paperSheetID = text(values, 1, source);
    // The start alone decides whether both survey dates are stored.
    row.surveyStart = optionalKeyDateAt(values, 2, source);
    if (row.surveyStart.isValid()) row.surveyEnd = keyDateAt(values, 3, source);
    row.observationConditionsID = optionalLongAt(values, 4, source);
    row.possibleErrors = yesNoAt(values, 5, source);
    row.notes = text(values, 6, source);
    return row;
}

QStringList GearCountFlightRow::toRecord() const {
    return {paperSheetID,
            fromKeyDate(surveyStart),
            surveyStart.isValid() ? fromKeyDate(surveyEnd) : QString(),
            observationConditionsID ? QString::number(*observationConditionsID) : QString(),
            fromYesNo(possibleErrors),
            notes};
}

GearCountRow GearCountRow::fromRecord(const QStringList& values, const QString& source) {
    GearCountRow row;
    row.gearTypeID = longAt(values, 1, source);
    row.gearActivityID = longAt(values, 2, source);
    const qint32 count = longAt(values, 3, source);
    if (count < 0 || count > kLargestGearCount) throw AppError(6, source, QStringLiteral("Overflow"));
    row.gearCount = count;
    row.observationModeID = longAt(values, 4, source);
    row.week = longAt(values, 5, source);
    return row;
}

QStringList GearCountRow::toRecord() const {
    return {QString::number(gearTypeID), QString::number(gearActivityID), QString::number(gearCount),
            QString::number(observationModeID), QString::number(week)};
}
