#include "dao/TransactionScope.h"

#include "AppError.h"

TransactionScope::TransactionScope(dao::Workspace workspace) : m_workspace(std::move(workspace)) {
    m_workspace.BeginTrans();
    m_level = m_workspace.transactionLevel();
    m_open = true;
}

TransactionScope::~TransactionScope() {
    if (!m_open) return;
    // Levels a failed write left open inside this one go with it.
    while (m_workspace.transactionLevel() >= m_level) {
        try {
            m_workspace.Rollback();
        } catch (const AppError&) {
            break; // the engine ended it with the failure; nothing is pending
        }
    }
}

void TransactionScope::commit() {
    m_workspace.CommitTrans();
    m_open = false;
}

bool TransactionScope::pending() const {
    return m_open && m_workspace.transactionLevel() >= m_level;
}
