#pragma once

#include "Workspace.h"

#include <QString>

namespace dao {

// Entry point of the database layer.
class DBEngine {
public:
    // The default workspace, the same one at every call.
    static Workspace Workspaces0();
    // A workspace of its own: separate connections and transactions, as another user would have.
    static Workspace CreateWorkspace();

    // Writes a compacted, consistent copy of the database at source into target. The target must
    // not exist (3204); the copy is checked before this returns, and removed when it fails.
    static void CompactDatabase(const QString& source, const QString& target);

    // Replaces the contents of the survey database at target by those of source in one
    // transaction of the target file, so that the target is either wholly replaced or left as it
    // was, and programs that have it open see the new contents. Waits for, then reports, a lock.
    static void CopyDatabaseInto(const QString& source, const QString& target);

    // Every survey database carries this number in its file header; others are refused at open.
    static quint32 surveyApplicationId() { return 0x56535452u; }

    static int defaultLockTimeout();
    static void setDefaultLockTimeout(int milliseconds);
};

} // namespace dao
