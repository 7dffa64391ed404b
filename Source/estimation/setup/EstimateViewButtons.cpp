/*
 * Keeps one handler for the estimate window's editor buttons in a function-local static, and sends
 * each press to it.
 */
#include "EstimateViewButtons.h"

#include "WindowHooks.h"

namespace EstimateViewButtons {

namespace {
Handler& handler() {
    static Handler h;
    return h;
}
} // namespace

void setHandler(Handler h) {
    handler() = std::move(h);
}

void press(EstimateViewButton button, QComboBox* combo) {
    if (!handler()) {
        WindowHooksSupport::showNotAvailable();
        return;
    }
    handler()(button, combo);
}

} // namespace EstimateViewButtons
