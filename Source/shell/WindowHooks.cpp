/*
 * Holds the program's single table of window hooks, created on first use, and the message shown
 * when a hook is empty.
 */
#include "WindowHooks.h"

#include "AppGlobals.h"
#include "forms/MessageService.h"

WindowHooks& windowHooks() {
    static WindowHooks hooks;
    return hooks;
}

namespace WindowHooksSupport {

QString notAvailableText() {
    return QStringLiteral("This window is not available in this version of Vostra.");
}

void showNotAvailable() {
    MessageService::MsgBox(notAvailableText(), vb::Information | vb::OKOnly, g_oApp.Title());
}

} // namespace WindowHooksSupport
