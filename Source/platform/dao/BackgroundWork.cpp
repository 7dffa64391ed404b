#include "dao/BackgroundWork.h"

#include "dao/check/FileCheck.h"
#include "dao/marks/OpenMark.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace dao::detail {

namespace {

std::atomic<bool> g_ended{false};
std::atomic<bool> g_withApplication{false};

void endWork() {
    BackgroundWork::end();
}

} // namespace

bool BackgroundWork::starting() {
    if (g_ended.load()) return false;
    // Again at every start: what exists by now goes only after this end (see the header).
    std::atexit(&endWork);
    // The program's windows and its application object go before the static objects: the work ends
    // with the latter, on the thread that owns it.
    if (const QCoreApplication* app = QCoreApplication::instance();
        app && QThread::currentThread() == app->thread() && !g_withApplication.exchange(true))
        qAddPostRoutine(&endWork);
    return true;
}

void BackgroundWork::end() {
    // Never destroyed: the end may come from the exit's handlers.
    static auto* ending = new std::mutex;
    std::lock_guard lock(*ending);
    if (g_ended.exchange(true)) return;
    // The checks first: they read the file through SQLite, beside the program's other readers; the
    // marks' watch serves every connection of the process until then.
    FileCheck::endAll();
    OpenMark::endWatch();
}

bool BackgroundWork::ended() {
    return g_ended.load();
}

} // namespace dao::detail
