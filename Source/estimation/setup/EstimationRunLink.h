#pragma once

#include <QtGlobal>
#include <functional>

// The one road from the estimate window's run command to the estimation engine. The program
// connects the engine at start; the window knows only this entry.
namespace EstimationRunLink {

// Runs the catch estimation of a stored definition and returns when the run is over, whatever its
// outcome (the engine reports its own halts and errors). The engine calls hideEstimateWindow once
// it has read the definition, so that the main window with the run's progress is usable.
using Runner = std::function<void(qint32 estimateId, const std::function<void()>& hideEstimateWindow)>;

void setRunner(Runner runner);
bool isConnected();

// Runs the connected engine; fails (error 30000) while no engine is connected.
void run(qint32 estimateId, const std::function<void()>& hideEstimateWindow);

} // namespace EstimationRunLink
