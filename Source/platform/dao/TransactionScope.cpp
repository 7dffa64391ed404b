#include "TransactionScope.h"

#include "AppError.h"

TransactionScope::TransactionScope(dao::Workspace workspace) : m_workspace(std::move(workspace)) {
    m_workspace.BeginTrans();
    m_open = true;
}

TransactionScope::~TransactionScope() {
    if (!m_open) return;
    try {
        m_workspace.Rollback();
    } catch (const AppError&) {
        // Already ended elsewhere; nothing is pending.
    }
}

void TransactionScope::commit() {
    m_workspace.CommitTrans();
    m_open = false;
}
