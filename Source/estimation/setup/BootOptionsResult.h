#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The bootstrap replication count at hand for the next Apply of a bootstrap definition. One record
// for the whole program: the bootstrap dialog sets it, and so does showing a bootstrap definition
// in the estimate window; Apply writes its count.
struct BootOptionsResult {
    bool OK = false;    // a count is at hand
    qint32 NumBoot = 0; // the count
};

extern BootOptionsResult g_tBootOptions;

namespace BootCount {

// The count proposed when a definition has none.
constexpr qint32 kDefault = 1000;

// A typed count: a number rounded to the nearest whole number (a half to the even one), which must
// then lie between 1 and 2147483647. None for anything else.
std::optional<qint32> parse(const QString& text);

// Whether a stored count can be run as it is; a smaller one is not a count of replicates.
inline bool isUsable(qint32 count) {
    return count >= 1;
}

// The message of a refused count.
QString refusalText();

} // namespace BootCount
