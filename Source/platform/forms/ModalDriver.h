#pragma once

#include "forms/MessageService.h"

#include <QDialog>
#include <functional>

// How the editors and pickers show their windows modally. The program runs the window's own
// event loop; a test installs a script that works the window's controls and handlers directly
// and returns, so that nothing waits on a user. In scripted message mode a window without a
// script is treated as closed by its frame at once: a test can never hang on it.
template <class Dialog> class ModalDriver {
public:
    using Script = std::function<void(Dialog&)>;

    static void set(Script script) { slot() = std::move(script); }
    static void reset() { slot() = nullptr; }

    static void run(Dialog& dialog) {
        if (const Script& script = slot()) {
            script(dialog);
            return;
        }
        if (MessageService::isScripted()) return;
        dialog.exec();
    }

private:
    static Script& slot() {
        static Script script;
        return script;
    }
};
