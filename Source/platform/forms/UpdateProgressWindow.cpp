#include "UpdateProgressWindow.h"

#include "ScreenPointer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace {

QPointer<UpdateProgressWindow> g_window;
std::unique_ptr<WaitCursor> g_pointer;
QElapsedTimer g_sincePaint;

} // namespace

UpdateProgressWindow::UpdateProgressWindow(const QString& program)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_program(program) {
    setObjectName(QStringLiteral("UpdateProgressWindow"));
    setWindowTitle(program);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblUpdate"));
    m_text->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("prgUpdate"));
    m_bar->setRange(0, 100);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    setMinimumWidth(420);
    qApp->installEventFilter(this);
}

void UpdateProgressWindow::install(const QString& program) {
    dao::DBEngine::setUpdateNotice(
        [program](const dao::DBEngine::UpdateProgress& progress) { notice(program, progress); });
}

UpdateProgressWindow* UpdateProgressWindow::shown() {
    return g_window && g_window->isVisible() ? g_window.data() : nullptr;
}

QString UpdateProgressWindow::text() const {
    return m_text->text();
}

int UpdateProgressWindow::percent() const {
    return m_bar->value();
}

UpdateProgressWindow::~UpdateProgressWindow() {
    qApp->removeEventFilter(this);
}

void UpdateProgressWindow::closeEvent(QCloseEvent* event) {
    // The work goes on until it is done; only the work itself closes the window.
    event->ignore();
}

bool UpdateProgressWindow::eventFilter(QObject* watched, QEvent* event) {
    // The windows paint while the work waits, but none closes under it (the window it was started
    // from least of all): the window system's close of any of them is refused, and this window, which
    // says what is being waited for, comes to the front.
    if (event->type() == QEvent::Close && event->spontaneous() && watched != this &&
        watched != windowHandle()) {
        event->ignore();
        raise();
        activateWindow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void UpdateProgressWindow::notice(const QString& program, const dao::DBEngine::UpdateProgress& progress) {
    // Windows live on the program's own thread; work elsewhere goes untold.
    if (!qApp || QThread::currentThread() != qApp->thread()) return;
    if (progress.done) {
        // (The window the user was in has the keyboard again: KeyboardReturn.)
        delete g_window.data();
        g_pointer.reset();
        return;
    }
    const bool first = !g_window;
    if (first) {
        g_window = new UpdateProgressWindow(program);
        g_pointer = std::make_unique<WaitCursor>();
    }
    using Work = dao::DBEngine::UpdateProgress::Work;
    QString what;
    switch (progress.work) {
    case Work::Check:
        what =
            QStringLiteral("Checking the survey database for damage before its first save.  Please wait...");
        break;
    case Work::CheckBeforeUpdate:
        what =
            QStringLiteral("Checking the survey database for damage before bringing it up to date for this "
                           "version of %1.  Please wait...")
                .arg(program);
        break;
    case Work::CheckBeforeCompact:
        what =
            QStringLiteral("Checking the survey database for damage before compacting it.  Please wait...");
        break;
    case Work::CheckBeforeRun:
        what = QStringLiteral(
            "Checking the survey database for damage before the estimate is run.  Please wait...");
        break;
    case Work::CheckBeforeSave:
        what = QStringLiteral("Checking the survey database for damage before this save.  Please wait...");
        break;
    case Work::Compact:
        what = QStringLiteral("Compacting database.  Please wait...");
        break;
    case Work::Update:
        what =
            QStringLiteral("Bringing the survey database up to date for this version of %1.  Please wait...")
                .arg(program);
        break;
    }
    g_window->m_text->setText(what + QStringLiteral("\n\n") + progress.path);
    // How far a compaction, or SQLite's own check of a table, has got cannot be told: the bar shows
    // that it is at work.
    if (progress.work == Work::Compact || progress.work == Work::CheckBeforeSave)
        g_window->m_bar->setRange(0, 0);
    else
        g_window->m_bar->setValue(progress.percent);
    if (first) {
        g_window->show();
        g_window->raise();
    } else if (g_sincePaint.isValid() && g_sincePaint.elapsed() < kPaintMilliseconds) {
        return;
    }
    QCoreApplication::processEvents();
    g_sincePaint.start();
}
