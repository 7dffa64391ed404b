#pragma once

#include <QString>

class frmFisheryOpenings2002;

// Opening the weekly fishery regulations window. Every opening makes a new window and shows it
// modally; the caller goes on when it closes. Nothing is returned.
namespace basFisheryOpenings {

// For a new entry (Edit > Data Entry, the gear-count reminder).
void frmFisheryOpenings2002_Show();
// On a stored period, as the explorer opens it: the window's IsFindAndEdit and RecordKey are set
// by name before it is shown ("25-Jun-2008 08:00|27-Jun-2008 20:00", further parts ignored).
void frmFisheryOpenings2002_ShowRecord(const QString& recordKey);

} // namespace basFisheryOpenings
