#pragma once

#include <QString>
#include <QtGlobal>

// What a list editor hands back to its caller when it closes: the item the caller should now
// select, whether the database changed, and the item that a Delete or Replace took away.
//   Add      new ID, new name, Changed, AffectedOldID -1
//   Update   current ID, new name, Changed, AffectedOldID 0 (generic editor) or -1
//   Delete   -1, "", Changed, the deleted ID
//   Replace  the surviving ID and name, Changed, the merged-away ID
//   Cancel   0, "", not changed
//   closed by its frame or after a failure: as set up (-1, name untouched, not changed, -1)
struct EditItemResult {
    qint32 ItemID = -1;
    QString ItemName;
    bool Changed = false;
    qint32 AffectedOldID = -1;
};
