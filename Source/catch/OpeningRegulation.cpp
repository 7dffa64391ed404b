/*
 * Converts opening keys and rows to and from "|" record strings through RecordString and
 * RecordValues. OpeningPeriod supplies the key dates and the days-open text.
 */
#include "OpeningRegulation.h"

#include "OpeningPeriod.h"
#include "RecordString.h"

QString OpeningKey::toRecordKey() const {
    return RecordString::join({OpeningPeriod::formatKeyDate(start), OpeningPeriod::formatKeyDate(end)});
}

OpeningKey OpeningKey::fromRecordKey(const QString& recordKey, const QString& source) {
    const RecordValues v = RecordValues::fromRecord(recordKey, source);
    // Reading the first absent part makes the read fail with 9. Its value is never used.
    if (v.size() < 2) v.text(v.size() + 1); // too few parts: 9
    return {v.keyDate(1), v.keyDate(2)};
}

OpeningRow OpeningRow::fromRecord(const QStringList& values, const QString& source) {
    const RecordValues v(values, source);
    if (v.size() < 6) v.text(v.size() + 1); // too few values: 9
    return {v.whole(1), v.whole(2), v.whole(3), v.whole(4), v.whole(5), v.number(6)};
}

QStringList OpeningRow::toRecord() const {
    // Writes seven values, the last one empty; fromRecord reads only the first six.
    return {QString::number(managementUnitID),
            QString::number(gearTypeID),
            QString::number(speciesID),
            QString::number(year),
            QString::number(week),
            OpeningPeriod::daysText(daysOpen),
            QString()};
}
