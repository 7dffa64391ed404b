#pragma once

#include <QDateTime>
#include <QDialog>
#include <QTimer>
#include <memory>

namespace Ui {
class frmSplash;
}

// Set False by start-up before the splash box shows; True once the box has closed itself or
// was dismissed. Start-up's wait ends on it.
extern bool g_bSplashClosed;

// The start-up splash box. A click on the product texts or the logo, any key, or its own timer
// (after about 7 seconds) closes it; start-up removes it once the main window has loaded.
class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    static int closeAfterSeconds() { return 7; }

signals:
    void splashClosed();

private slots:
    void cmdClose_Click();
    void Timer1_Timer();

protected:
    void keyPressEvent(QKeyEvent* event) override; // Form_KeyPress
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void closeSplash();

    std::unique_ptr<Ui::frmSplash> ui;
    QTimer m_timer1;
    qint64 m_firstTickSecond = 0;
    long m_ticks = 0;
};
