/*
 * Holds one engine runner in a function-local static: setRunner sets it, isConnected tests it, and
 * run forwards the identifier and the hide callback, or throws AppError 30000 while none is set.
 */
#include "EstimationRunLink.h"

#include "AppError.h"

namespace EstimationRunLink {

namespace {
Runner& runner() {
    static Runner r;
    return r;
}
} // namespace

void setRunner(Runner r) {
    runner() = std::move(r);
}

bool isConnected() {
    return bool(runner());
}

void run(qint32 estimateId, const std::function<void()>& hideEstimateWindow) {
    if (!runner())
        throw AppError(30000, QStringLiteral("EstimationRunLink"),
                       QStringLiteral("The catch estimation is not available in this version of Vostra."));
    runner()(estimateId, hideEstimateWindow);
}

} // namespace EstimationRunLink
