#pragma once

#include <functional>

class QComboBox;

// The five "..." buttons of the estimate window that open the editor of what a combo box lists:
// the three kinds of aggregation scenario, the Ibar scenarios and the estimation users.
enum class EstimateViewButton {
    PbarScenarios,
    CpueAggregationScenarios,
    ContactMethodScenarios,
    IbarScenarios,
    Users
};

namespace EstimateViewButtons {

// Opens the button's editor for the combo box's selected entry, then refills the combo box and
// selects what the editor returned. Set once at start by the part of the program that has the
// editors.
using Handler = std::function<void(EstimateViewButton button, QComboBox* combo)>;
void setHandler(Handler handler);

// Runs the handler; while none is set the user is told the window is not available.
void press(EstimateViewButton button, QComboBox* combo);

} // namespace EstimateViewButtons
