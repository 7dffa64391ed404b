#include "MAINCODE.h"

#include "AppGlobals.h"
#include "ProgramEstimationHost.h"

namespace MAINCODE {

vostra::engine::RunOutcome ESTIMATE(std::int32_t EstimateID,
                                    const std::function<void()>& hideEstimateWindow) {
    vostra::engine::ProgramEstimationHost host(hideEstimateWindow);
    vostra::engine::EstimationRun run(g_oWorkspace, g_oDatabase, host);
    return run.ESTIMATE(EstimateID);
}

vostra::engine::TaggedValue GetNumBoot(std::int32_t EstimateID) {
    vostra::engine::ProgramEstimationHost host;
    vostra::engine::EstimationRun run(g_oWorkspace, g_oDatabase, host);
    return run.GetNumBoot(EstimateID);
}

} // namespace MAINCODE
