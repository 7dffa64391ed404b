#pragma once

#include "EstimationHost.h"

#include <QElapsedTimer>
#include <functional>

namespace vostra::engine {

// The program's surroundings of an estimation run: the error service's event log, the message
// service, the main window's "Status" panel, progress bar and pointer (g_oMainForm), and the
// database compaction. A run reports three yields and a status text for every stratum pass; the
// window is brought up to date and given the event loop at most every few hundredths of a second,
// always with the latest text and progress, which keeps a season's run from spending its time on
// painting.
class ProgramEstimationHost : public EstimationHost {
public:
    explicit ProgramEstimationHost(std::function<void()> hideEstimateWindow = {});

    void logError(const QString& message) override;
    QString logInformation(const QString& message) override;
    int showMessage(const QString& prompt, const QString& title, int buttonSet, int style) override;
    QString programTitle() const override;

    void runStarted() override;
    void runFinished() override;
    void hideEstimateWindow() override;

    void setStatusText(const QString& text) override;
    void showProgress(int maximum) override;
    void setProgressValue(int value) override;
    void hideProgress() override;
    void setHourglass(bool on) override;
    void yieldToEvents() override;
    void yieldWhileWaiting() override { yieldToEvents(); }
    void repaintMainWindow() override;
    void compactDatabase() override;

    // How often the window is brought up to date during a run.
    static constexpr int kRefreshMilliseconds = 40;
    // Test seam: another interval (0 = at every yield); a negative value restores the default.
    static void setRefreshMilliseconds(int milliseconds);

private:
    void flush();
    bool due() const;

    std::function<void()> m_hideEstimateWindow;
    QElapsedTimer m_sinceRefresh;
    bool m_refreshed = false;
    QString m_status;
    bool m_statusPending = false;
    int m_progress = 0;
    bool m_progressPending = false;
    bool m_repaintPending = false;
};

} // namespace vostra::engine
