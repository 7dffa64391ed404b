#pragma once

#include "AppError.h"

#include <QString>

// Refusals raised by the set-up's record operations inside a write. They travel as AppError like
// the database's own refusals, so that a refused write is rolled back on the same road; the
// editors tell them apart by number and show their own texts.
namespace SetupRefusals {

// Input the operation will not store (a value it cannot hold).
inline constexpr long kRefusedInput = 30000;
// An estimate definition names the item (or a scenario that uses it): changing or deleting it would
// change or break that estimate.
inline constexpr long kUsedByEstimate = 30001;

// The engine holds scenario identifiers as 16-bit signed integers.
inline constexpr qint64 kLargestScenarioId = 32767;

// Refuses (kRefusedInput) a new scenario whose identifier is beyond what an estimate can hold.
inline void refuseScenarioIdBeyondLimit(qint64 id, const QString& source) {
    if (id > kLargestScenarioId)
        throw AppError(kRefusedInput, source,
                       QStringLiteral("The scenario cannot be stored: its number would be %1, and estimates "
                                      "can use scenario numbers up to %2 only.")
                           .arg(id)
                           .arg(kLargestScenarioId));
}

} // namespace SetupRefusals
