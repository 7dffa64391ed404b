#pragma once

#include "dao/Workspace.h"

// A transaction on a workspace for the life of the object: begun by the constructor, rolled back
// by the destructor unless commit() was called. A failure thus leaves nothing pending while the
// user reads the error message.
class TransactionScope {
public:
    explicit TransactionScope(dao::Workspace workspace);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    void commit();

private:
    dao::Workspace m_workspace;
    bool m_open = false;
};
