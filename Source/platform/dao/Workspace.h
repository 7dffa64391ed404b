#pragma once

#include "dao/Database.h"

#include <QString>
#include <memory>

namespace dao {

// A session of the database engine: it opens databases and runs transactions over all of them.
// Copies refer to the same workspace.
class Workspace {
public:
    Workspace();

    // Opens a survey file shared and read-write (or read-only). Opening a file the workspace
    // already has open shares its connection. A file that is not a survey database fails here.
    // Exclusive opens are not offered: survey files are always shared with the companion program.
    Database OpenDatabase(const QString& path, bool exclusive = false, bool readOnly = false);

    // Waits for the check for damage of every file the workspace has open that is still running in
    // the background (the program is told how far it has got), so that a save does not wait for it
    // unseen inside SQLite. Never throws: what a check found, the save meets.
    void AwaitChecks() const;
    // Waits as AwaitChecks does, then throws why the check of a file the workspace has open did not
    // pass: the damage it found (err::Corrupt), or why it could not finish even when made again
    // (another user or program kept the file locked, or kept changing its tables).
    void AwaitChecksPassed() const;

    void BeginTrans();
    void CommitTrans(); // 3034 without a transaction; a lock at commit leaves it pending
    void Rollback();    // 3034 without a transaction
    int transactionLevel() const;

    // How long a write waits for another user's lock before it reports one.
    void setLockTimeout(int milliseconds);
    int lockTimeout() const;

    bool operator==(const Workspace& other) const { return d == other.d; }

    struct Private;

private:
    std::shared_ptr<Private> d;
};

} // namespace dao
