/*
 * Holds the one program-wide bootstrap count record and turns typed text into a replication count,
 * refusing blank, non-numeric or infinite text and any value outside 1 to the qint32 maximum.
 */
#include "BootOptionsResult.h"

#include <QLocale>
#include <cmath>
#include <limits>

BootOptionsResult g_tBootOptions;

namespace BootCount {

std::optional<qint32> parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    // With the default rounding mode a half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4,
    // and 0.5 gives 0, which the next check refuses.
    const double whole = std::nearbyint(value); // half to even
    if (whole < 1 || whole > double(std::numeric_limits<qint32>::max())) return std::nullopt;
    return qint32(whole);
}

QString refusalText() {
    return QStringLiteral(
        "The number of bootstrap replications must be a whole number from 1 to 2147483647.");
}

} // namespace BootCount
