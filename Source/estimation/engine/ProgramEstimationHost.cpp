/*
 * Routes the engine's host calls to the program's globals: logging to g_oErrorOnDemand, OK-only
 * boxes to the MInterface message procedure, and window updates to g_oMainForm. Status text,
 * progress value and repaint requests are only recorded as pending. flush writes them out.
 * yieldToEvents calls it when the refresh interval is due, and so does every call that shows a box
 * or changes the window directly. Those calls therefore always draw over current state. Each
 * window call is skipped while g_oMainForm is null.
 */
#include "ProgramEstimationHost.h"

#include "AppGlobals.h"
#include "MInterface.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

namespace vostra::engine {

ProgramEstimationHost::ProgramEstimationHost(std::function<void()> hideEstimateWindow)
    : m_hideEstimateWindow(std::move(hideEstimateWindow)) {}

void ProgramEstimationHost::logError(const QString& message) {
    g_oErrorOnDemand.ErrorLog(message, EventLog::Error, QString());
}

QString ProgramEstimationHost::logInformation(const QString& message) {
    // The log file's path comes back only when ErrorLog reports success; otherwise the result is
    // an empty string.
    return g_oErrorOnDemand.ErrorLog(message, EventLog::Information, QString()) ? EventLog::filePath()
                                                                                : QString();
}

int ProgramEstimationHost::showMessage(const QString& prompt, const QString& title, int buttonSet,
                                       int style) {
    // Written out first so that the window behind the box shows the latest status and progress.
    flush();
    if (buttonSet == vb::OKOnly) {
        // The engine's boxes go through the message procedure and its globals.
        g_sMsgPrompt = prompt;
        g_vMsgStyle = style;
        g_vMsgButtonSet = buttonSet;
        g_sMsgTitle = title;
        MInterface::ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
        // An OK-only box has a single answer, so OK is returned without asking the procedure.
        return vb::OK;
    }
    return MessageService::MsgBox(prompt, style, title);
}

QString ProgramEstimationHost::programTitle() const {
    return g_oApp.Title();
}

void ProgramEstimationHost::runStarted() {
    if (g_oMainForm) g_oMainForm->setCommandsBlocked(true);
}

void ProgramEstimationHost::runFinished() {
    flush();
    if (g_oMainForm) g_oMainForm->setCommandsBlocked(false);
}

void ProgramEstimationHost::hideEstimateWindow() {
    if (m_hideEstimateWindow) m_hideEstimateWindow();
}

namespace {
// One interval for the whole program, not per host object, so setRefreshMilliseconds changes every
// host at once.
int g_refreshMilliseconds = ProgramEstimationHost::kRefreshMilliseconds;
} // namespace

void ProgramEstimationHost::setRefreshMilliseconds(int milliseconds) {
    g_refreshMilliseconds = milliseconds < 0 ? kRefreshMilliseconds : milliseconds;
}

bool ProgramEstimationHost::due() const {
    // The first yield is always due: m_refreshed stays false, and the timer unstarted, until a
    // yield has run.
    return !m_refreshed || m_sinceRefresh.elapsed() >= g_refreshMilliseconds;
}

void ProgramEstimationHost::flush() {
    if (g_oMainForm) {
        if (m_statusPending) g_oMainForm->setPanelText(QStringLiteral("Status"), m_status);
        if (m_progressPending) g_oMainForm->setProgressValue(m_progress);
        if (m_repaintPending) g_oMainForm->refresh();
    }
    // The flags are cleared even without a main form, so updates made while no window exists are
    // dropped, not held back.
    m_statusPending = m_progressPending = m_repaintPending = false;
}

void ProgramEstimationHost::setStatusText(const QString& text) {
    m_status = text;
    m_statusPending = true;
}

void ProgramEstimationHost::showProgress(int maximum) {
    flush();
    if (!g_oMainForm) return;
    g_oMainForm->setProgressRange(0, maximum);
    // Set directly; any pending value was already written by the flush above and is overwritten
    // here.
    g_oMainForm->setProgressValue(0);
    g_oMainForm->setProgressVisible(true);
}

void ProgramEstimationHost::setProgressValue(int value) {
    m_progress = value;
    m_progressPending = true;
}

void ProgramEstimationHost::hideProgress() {
    flush();
    if (g_oMainForm) g_oMainForm->setProgressVisible(false);
}

void ProgramEstimationHost::setHourglass(bool on) {
    flush();
    if (g_oMainForm) g_oMainForm->setWaitPointer(on);
}

void ProgramEstimationHost::yieldToEvents() {
    if (!due()) return;
    flush();
    if (g_oMainForm) g_oMainForm->yieldToEvents();
    // The timer restarts after the window has handled its events, so the interval counts from the
    // end of that work.
    m_sinceRefresh.start();
    m_refreshed = true;
}

void ProgramEstimationHost::repaintMainWindow() {
    m_repaintPending = true;
}

void ProgramEstimationHost::compactDatabase() {
    flush();
    if (g_oMainForm) g_oMainForm->refresh();
    MInterface::subCompactDatabase(false);
}

} // namespace vostra::engine
