#pragma once

#include "EstimationRun.h"

#include <cstdint>
#include <functional>

// The estimation engine's entry points for the rest of the program.
namespace MAINCODE {

// Runs the catch estimation of an estimate definition on the open database (g_oWorkspace,
// g_oDatabase), with its progress in the main window, and returns when the run has finished, has
// been halted or has failed; everything that happened has been shown to the user by then.
// `hideEstimateWindow` is called once the run has read the definition, as the estimate window
// expects; the caller closes that window afterwards and sets the "Status" panel to "Available".
vostra::engine::RunOutcome ESTIMATE(std::int32_t EstimateID,
                                    const std::function<void()>& hideEstimateWindow = {});

// The options of the runs ESTIMATE makes from now on (a test shortens their waits).
void setRunOptions(const vostra::engine::RunOptions& options);

// The number of bootstrap replicates of an estimate (1 without a bootstrap option).
vostra::engine::TaggedValue GetNumBoot(std::int32_t EstimateID);

} // namespace MAINCODE
