/*
 * Shows a frameless, fixed-size splash dialog centred on the primary screen. It closes on the
 * Close button, any key, a mouse release on the frame, product labels or logo, or its own timer.
 * Every close path runs closeSplash, which sets the shared g_bSplashClosed flag, stops the timer,
 * hides the box and emits splashClosed. The event filter takes all mouse presses, releases and
 * double clicks on the filtered widgets.
 */
#include "frmSplash.h"

#include "AppGlobals.h"
#include "forms/ShellIcons.h"
#include "ui_frmSplash.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

// Starts false; closeSplash sets it true, and nothing in this file sets it back.
bool g_bSplashClosed = false;

namespace {

// Drawn here: two small river scenes beside the maker's address.
QPixmap decoration(bool flight) {
    QPixmap pm(64, 64);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 230, 245));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 6, 6);
    p.setBrush(QColor(50, 120, 200));
    QPainterPath river;
    river.moveTo(2, 40);
    river.cubicTo(20, 30, 40, 52, 62, 40);
    river.lineTo(62, 62);
    river.lineTo(2, 62);
    river.closeSubpath();
    p.drawPath(river);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    if (flight) {
        // an aircraft over the water
        p.drawLine(QPointF(16, 20), QPointF(48, 20));
        p.drawLine(QPointF(30, 12), QPointF(36, 28));
        p.drawLine(QPointF(16, 16), QPointF(16, 24));
    } else {
        // a net float line across the river
        p.setBrush(QColor(230, 90, 40));
        // Five floats at x = 10, 21, 32, 43, 54; x % 3 staggers their centres to y = 45, 44, 46,
        // 45, 44.
        for (int x = 10; x <= 54; x += 11)
            p.drawEllipse(QPointF(x, 44 + (x % 3)), 3, 3);
    }
    return pm;
}

} // namespace

frmSplash::frmSplash(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmSplash>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmSplash"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(size());
    ui->imgLogo->setPixmap(ShellIcons::applicationIcon().pixmap(96, 96));
    ui->Image3->setPixmap(decoration(true));
    ui->Image4->setPixmap(decoration(false));

    // Product texts and the logo close the box; the rest of its texts and pictures do not (they
    // swallow the click so that it does not reach the frame behind them).
    for (QWidget* w : {static_cast<QWidget*>(ui->fraMainFrame), static_cast<QWidget*>(ui->lblCompanyProduct),
                       static_cast<QWidget*>(ui->lblProductName), static_cast<QWidget*>(ui->lblLicenseTo),
                       static_cast<QWidget*>(ui->lblPlatform), static_cast<QWidget*>(ui->imgLogo),
                       static_cast<QWidget*>(ui->Label1), static_cast<QWidget*>(ui->lblCompany),
                       static_cast<QWidget*>(ui->Image3), static_cast<QWidget*>(ui->Image4)})
        w->installEventFilter(this);
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmSplash::cmdClose_Click);

    m_timer1.setInterval(10);
    connect(&m_timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);
    // Ticks every 10 ms. Timer1_Timer measures the close time in whole seconds of wall-clock time,
    // not by counting ticks.
    m_timer1.start();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Form_Load();
    ui->cmdClose->setFocus();
}

frmSplash::~frmSplash() = default;

void frmSplash::Form_Load() {
    // The company name comes from g_oApp; the rest of the text is fixed.
    ui->txtHalvard->setPlainText(g_oApp.Company() + QStringLiteral("\n12 Quay Street\nRiverton  R1V 2T3\n") +
                                 QStringLiteral("www.halvard-technologies.example"));
}

void frmSplash::closeSplash() {
    g_bSplashClosed = true;
    m_timer1.stop();
    hide();
    emit splashClosed();
}

void frmSplash::cmdClose_Click() {
    closeSplash();
}

// Any key closes the box. QDialog's handler is not called, so Escape does not reject the dialog.
void frmSplash::keyPressEvent(QKeyEvent*) {
    closeSplash();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return QDialog::eventFilter(watched, event);
    const bool closes = watched == ui->fraMainFrame || watched == ui->lblCompanyProduct ||
                        watched == ui->lblProductName || watched == ui->lblLicenseTo ||
                        watched == ui->lblPlatform || watched == ui->imgLogo;
    // Closing happens on the release, not the press, and the event is consumed either way by
    // returning true.
    if (closes && event->type() == QEvent::MouseButtonRelease) closeSplash();
    return true;
}

void frmSplash::Timer1_Timer() {
    // Whole seconds, so the box goes between 6 and 7 seconds after the first tick.
    const qint64 nowSecond = QDateTime::currentSecsSinceEpoch();
    // m_ticks is zero only on the first tick, so the start second is recorded once.
    if (m_ticks == 0) m_firstTickSecond = nowSecond;
    ++m_ticks;
    // With closeAfterSeconds() at 7, a first tick in second 100 leads to closing on the first tick
    // whose second reads 107.
    if (nowSecond - m_firstTickSecond >= closeAfterSeconds()) closeSplash();
}
