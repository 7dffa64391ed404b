/*
 * Each call builds a new EstimationRun on the global workspace and database, with its own host;
 * the options given to setRunOptions reach only the runs ESTIMATE makes.
 */
#include "MAINCODE.h"

#include "AppGlobals.h"
#include "ProgramEstimationHost.h"

namespace MAINCODE {

namespace {
vostra::engine::RunOptions g_runOptions;
} // namespace

void setRunOptions(const vostra::engine::RunOptions& options) {
    g_runOptions = options;
}

vostra::engine::RunOutcome ESTIMATE(std::int32_t EstimateID,
                                    const std::function<void()>& hideEstimateWindow) {
    vostra::engine::ProgramEstimationHost host(hideEstimateWindow);
    vostra::engine::EstimationRun run(g_oWorkspace, g_oDatabase, host, g_runOptions);
    return run.ESTIMATE(EstimateID);
}

vostra::engine::TaggedValue GetNumBoot(std::int32_t EstimateID) {
    vostra::engine::ProgramEstimationHost host;
    // g_runOptions is not passed here, so this run takes the default options.
    vostra::engine::EstimationRun run(g_oWorkspace, g_oDatabase, host);
    return run.GetNumBoot(EstimateID);
}

} // namespace MAINCODE
