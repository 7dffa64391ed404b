#pragma once

#include "EstimateViewButtons.h"

class QComboBox;

// What the estimate window's five "..." buttons open: the editor of the items the combo box beside
// the button lists. The editor starts at the combo box's selected position (-1 when none); when it
// has closed the combo box is filled again from its table in name order (the editor may have added,
// changed or deleted items) and the position the editor returned is selected. The users dialog
// asks for the system password first, once per run.
namespace EstimateViewEditors {

void open(EstimateViewButton button, QComboBox* combo);

// Makes open() the handler of the estimate window's buttons.
void install();

} // namespace EstimateViewEditors
