/*
 * Converts effort survey keys and rows between "|" record fields and typed values, and gives the
 * key's three bound values. Parsing reads fields by 1-based position, and each toRecord writes its
 * fields in those same positions.
 */
#include "EffortSurvey.h"

#include "AppError.h"
#include "RecordFields.h"
#include "WholeNumber.h"

QString EffortSurveyKey::toRecordKey() const {
    // The parts are joined in the order fromRecordKey reads them: site, start date, observer.
    return RecordString::join({QString::number(accessSiteID), RecordFields::fromKeyDate(surveyStartDate),
                               QString::number(primaryObserverID)});
}

EffortSurveyKey EffortSurveyKey::fromRecordKey(const QString& recordKey, const QString& source) {
    const RecordValues v = RecordValues::fromRecord(recordKey, source);
    // Reading the field just past the end fails through RecordValues, so a short key never reaches
    // the conversions.
    if (v.size() < 3) v.text(v.size() + 1); // too few parts: 9
    EffortSurveyKey key;
    key.accessSiteID = RecordFields::longAt(v, 1, source);
    key.surveyStartDate = v.keyDate(2);
    key.primaryObserverID = RecordFields::longAt(v, 3, source);
    return key;
}

QVariantList EffortSurveyKey::params() const {
    // Same order as kKeyColumns in the editor, against which these values are bound.
    return {accessSiteID, surveyStartDate, primaryObserverID};
}

EffortDayRow EffortDayRow::fromRecord(const QStringList& values, const QString& source) {
    const RecordValues v(values, source);
    EffortDayRow row;
    row.paperSheetID = v.text(1);
    row.observationConditionsID = RecordFields::optionalLongAt(v, 2, source);
    row.possibleErrors = v.yesNo(3);
    row.notes = v.text(4);
    return row;
}

QStringList EffortDayRow::toRecord() const {
    // A missing conditions ID becomes an empty field.
    return {paperSheetID, observationConditionsID ? QString::number(*observationConditionsID) : QString(),
            RecordValues::fromYesNo(possibleErrors), notes};
}

EffortCountRow EffortCountRow::fromRecord(const QStringList& values, const QString& source) {
    const RecordValues v(values, source);
    EffortCountRow row;
    row.gearTypeID = RecordFields::longAt(v, 1, source);
    row.gearActivityID = RecordFields::longAt(v, 2, source);
    row.timeBlockID = RecordFields::longAt(v, 3, source);
    // Time blocks are hours 0 to 23; for example, 24 fails with 5 before the count is read.
    if (row.timeBlockID < 0 || row.timeBlockID > 23)
        throw AppError(5, source, QStringLiteral("Invalid procedure call or argument"));
    const qint64 count = v.whole(4);
    // The count is checked as a 64-bit number before it is narrowed to qint32, so an oversized
    // count fails instead of being cut.
    WholeNumber::require(count, WholeNumberRange::count16(), source);
    row.observerGearCount = qint32(count);
    row.week = RecordFields::longAt(v, 5, source);
    row.observationModeID = RecordFields::longAt(v, 6, source);
    return row;
}

QStringList EffortCountRow::toRecord() const {
    // Fields are written in the positions fromRecord reads, 1 to 6.
    return {QString::number(gearTypeID),  QString::number(gearActivityID),
            QString::number(timeBlockID), QString::number(observerGearCount),
            QString::number(week),        QString::number(observationModeID)};
}
