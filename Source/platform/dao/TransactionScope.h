#pragma once

#include "dao/Workspace.h"

// A transaction on a workspace for the life of the object: begun by the constructor, rolled back
// by the destructor unless commit() was called. A failure thus leaves nothing pending while the
// user reads the error message. Only its own level is rolled back: when something else already
// ended it, a transaction of an outer caller stays as it was.
class TransactionScope {
public:
    explicit TransactionScope(dao::Workspace workspace);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    void commit();
    // True while this transaction is begun and neither committed nor ended elsewhere.
    bool pending() const;

private:
    dao::Workspace m_workspace;
    int m_level = 0; // the workspace's level with this transaction open
    bool m_open = false;
};
