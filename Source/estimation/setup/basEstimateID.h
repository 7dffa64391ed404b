#pragma once

class frmEstimateID;

// The operations behind the estimate window: filling it, its states, loading the selected
// definition into it, and deleting and writing definitions. Apply and Delete each run as one write
// through the write runner; their failures are logged and shown here.
namespace basEstimateID {

// Fills every list and combo box, selects (and so loads) the first definition, browse state.
void frmEstimateID_Show(frmEstimateID& form);
// Empties what belongs to one definition only and enters the new-entry state.
void frmEstimateID_OnNew(frmEstimateID& form);
void frmEstimateID_OnEdit(frmEstimateID& form);
void frmEstimateID_OnCancel(frmEstimateID& form);
// Deletes the selected definition (its scope, bootstrap and output rows go with it). True when it
// is gone; on failure nothing is deleted and the failure has been reported.
bool frmEstimateID_OnDelete(frmEstimateID& form);
// Stores the definition the window shows: new (bEdit False) or in place of the selected one (True).
// True when it is stored and shown; on failure nothing is stored, the failure has been reported and
// the window keeps its state.
bool frmEstimateID_OnApply(frmEstimateID& form, const bool& bEdit);
// Loads the selected definition into the controls.
void frmEstimateID_EstimateID_OnMove(frmEstimateID& form);

// The main window's Run > "Estimate...": the estimate window, modal.
void ShowEstimateWindow();

} // namespace basEstimateID
