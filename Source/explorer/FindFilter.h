#pragma once

#include <QString>

// What the filter dialog returns: after Find Now the dialog's criteria, after Close only Cancel.
struct FindFilter {
    QString PaperSheetID;         // "*" + the paper sheet text + "*"
    QString MarkedPossibleErrors; // "True" or "False"
    QString DateStart;
    QString DateEnd;
    QString MinCatch;     // catch interviews
    QString MinGearCount; // 24-hour effort surveys and gear counts
    QString MinDaysOpen;  // openings
    QString ManagementUnitIDsInClause;
    QString AccessSiteIDsInClause;
    QString GearTypesIDInClause;
    QString PrimaryObserversInClause;
    bool Cancel = false;
};
