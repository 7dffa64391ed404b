#pragma once

#include <QString>
#include <QtGlobal>

// The access-site editor's result: as EditItemResult, plus the display name "<first five
// characters of the unit's name> <site name>" after Add, Update and Replace.
struct AccessSiteEditResult {
    qint32 ItemID = -1;
    QString ItemName;
    bool Changed = false;
    QString DisplayName;
    qint32 AffectedOldID = -1;
};
