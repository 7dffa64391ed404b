#pragma once

#include "EstimateViewButtons.h"

class QComboBox;

// What the estimate window's five "..." buttons open: the editor of the items the combo box beside
// the button lists. The editor starts on the combo box's selected item (none when none); when it
// has closed the combo box is filled again from its table in name order (the editor may have added,
// changed or deleted items) and the item the editor answered is selected: the one it added or
// changed, else the one chosen with OK, else the one shown before. The users dialog asks for the
// system password first, once per run.
namespace EstimateViewEditors {

void open(EstimateViewButton button, QComboBox* combo);

// Makes open() the handler of the estimate window's buttons.
void install();

} // namespace EstimateViewEditors
