#pragma once

#include <QtGlobal>

class frmEditCpueEstimators;

// The procedures of the CPUE estimator editor, opened from the main window's menu:
//   basEditCpueEstimators::frmEditCpueEstimators_Show();
namespace basEditCpueEstimators {

void frmEditCpueEstimators_Show();

// Shows the definition selected in the combo box.
void frmEditCpueEstimators_CpueEstimatorID_OnMove();
void frmEditCpueEstimators_OnNew();
void frmEditCpueEstimators_OnEdit();
void frmEditCpueEstimators_OnDelete();

enum class ApplyOutcome {
    Stored,  // written; the window is back in browse
    Refused, // the entry was refused before anything was written (no single type, no whole minutes)
    Failed   // the database refused it; nothing written, the window keeps New or Edit
};
ApplyOutcome frmEditCpueEstimators_OnApply(bool& bEdit);
void frmEditCpueEstimators_OnCancel();
void frmEditCpueEstimators_Unload();

// The window while it is loaded (null otherwise): for its own handlers and for tests.
frmEditCpueEstimators* frmEditCpueEstimators_Window();

} // namespace basEditCpueEstimators
