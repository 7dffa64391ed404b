/*
 * Shows long work in the Status panel while the members' busy pointer and input filter are in
 * force, and puts the panel's earlier text back on destruction. step repaints at most every 50 ms.
 */
#include "WorkInProgress.h"

#include "AppGlobals.h"
#include "MainFormSurface.h"

#include <QCoreApplication>

namespace {
const QString kStatus = QStringLiteral("Status");
} // namespace

WorkInProgress::WorkInProgress(const QString& status, const QString& closeRefusal,
                               const QString& programCloseRefusal)
    : m_noInput(closeRefusal, programCloseRefusal) {
    if (g_oMainForm) m_before = g_oMainForm->panelText(kStatus);
    show(status);
}

WorkInProgress::~WorkInProgress() {
    if (g_oMainForm) g_oMainForm->setPanelText(kStatus, m_before);
}

void WorkInProgress::step(const QString& status) {
    // An invalid timer means nothing has painted yet; otherwise a call within 50 ms of the last
    // paint returns at once, and the status passed then is not shown.
    if (m_sincePaint.isValid() && m_sincePaint.elapsed() < kPaintMilliseconds) return;
    show(status);
}

void WorkInProgress::show(const QString& status) {
    if (g_oMainForm && !status.isEmpty()) g_oMainForm->setPanelText(kStatus, status);
    // The pointer, the panel and every window that needs it are drawn; input is dropped meanwhile.
    QCoreApplication::processEvents();
    m_sincePaint.start();
}
