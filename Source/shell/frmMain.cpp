/*
 * Builds the application's main window and carries out its commands. The constructor assembles the
 * menus, toolbar, status bar panels and progress bar, naming each by object name or key so that
 * setDatabaseMenusEnabled, setCommandsBlocked, setPanelText and the toolbar handler can find them
 * later. It also registers the window as g_oMainForm, which the destructor clears. Handlers pass
 * most work to window hooks through call, to MInterface, or to the file, database and workspace
 * globals, inside runGuarded or their own try blocks, so errors are logged and shown rather than
 * escaping the slot. closeEvent refuses to close while either m_waitingForCompanion or
 * m_commandsBlocked is set. Form_Load is separate from the constructor and restores placement,
 * refreshes the MRU entries and opens the startup database.
 */
#include "frmMain.h"

#include "AppGlobals.h"
#include "DropUserInput.h"
#include "MInterface.h"
#include "MInterfaceSystem.h"
#include "MMain.h"
#include "WindowHooks.h"
#include "basEditPassword.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "forms/ScreenPointer.h"
#include "forms/ShellIcons.h"
#include "forms/UncheckedTablesNotice.h"
#include "frmAbout.h"
#include "frmCalendar2002.h"
#include "frmLocalDateFormat.h"
#include "system/EventLog.h"
#include "system/ProgramDateFormat.h"
#include "system/SettingsStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

using WindowHooksSupport::call;

namespace {

// CR LF pairs separate the lines of the message texts below.
const QString kCrLf = QStringLiteral("\r\n");
// Empty until setCompanionProgram is called. While empty, companionProgram() falls back to the
// file in the application's folder.
QString g_companionProgram;

// Key of the stretching status panel, used with setPanelText and panelText.
QString status() {
    return QStringLiteral("Status");
}
// Key of the panel that shows the user.
QString user() {
    return QStringLiteral("User");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction: menus, toolbar, status bar, progress bar and the grey working area.

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Vostra 3.0: [-database-]"));
    setWindowIcon(ShellIcons::applicationIcon());
    // Other code reaches the window through this global. The destructor clears it only if it still
    // points here.
    g_oMainForm = this;

    // The working area below the toolbar: a plain grey surface behind the modal windows.
    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("lblMDIsimulator"));
    m_background->setAutoFillBackground(true);
    QPalette pal = m_background->palette();
    // Mid grey, painted because autoFillBackground is on.
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    m_background->setPalette(pal);
    setCentralWidget(m_background);

    // The status bar must exist before the notice below is attached to it and before updateClock
    // looks up the Date and Time panels.
    buildMenus();
    buildToolbar();
    buildStatusBar();
    // What the check of the open file for damage has not checked is said beside the panels.
    new UncheckedTablesNotice(statusBar(), g_oApp.Title(), [] { return g_oDatabase; });

    // A child of the window, outside any layout. Form_Resize places it above the status bar and
    // stretches it.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgProgress"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    // y 0 and width 100 are only a starting point. The height converts 150 twips to pixels.
    m_progress->setGeometry(4, 0, 100, 150 / kTwipsPerPixel);

    // The clock ticks once a second. The first call fills the Date and Time panels at once instead
    // of a second later.
    connect(&m_clock, &QTimer::timeout, this, &frmMain::updateClock);
    m_clock.start(1000);
    updateClock();
}

frmMain::~frmMain() {
    // Checks identity so that a newer main window registered in the global is not cleared.
    if (g_oMainForm == this) g_oMainForm = nullptr;
}

QMenu* frmMain::addMenu(QMenu* parent, const char* name, const QString& caption) {
    // With no parent, the menu goes on the menu bar.
    QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    // The menu and its menu action share the name, so findChild<QMenu*> and findChild<QAction*>
    // both find it. setDatabaseMenusEnabled and setCommandsBlocked rely on this.
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

QAction* frmMain::addItem(QMenu* menu, const char* name, const QString& caption, void (frmMain::*slot)(),
                          const QKeySequence& shortcut) {
    // Parented to the window, so findChildren<QAction*> in setCommandsBlocked reaches every item.
    auto* item = new QAction(caption, this);
    item->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) item->setShortcut(shortcut);
    // A null slot leaves the item unconnected; such items are created disabled.
    if (slot) connect(item, &QAction::triggered, this, slot);
    menu->addAction(item);
    return item;
}

void frmMain::addSeparator(QMenu* menu, const char* name) {
    QAction* sep = menu->addSeparator();
    // Unnamed separators cannot be found by action().
    if (name) sep->setObjectName(QString::fromLatin1(name));
}

QAction* frmMain::action(const char* name) const {
    // Searches all descendants and returns the first match, or null if no object has that name.
    return findChild<QAction*>(QString::fromLatin1(name));
}

void frmMain::buildMenus() {
    QMenu* file = addMenu(nullptr, "mnuFile", QStringLiteral("&File"));
    addItem(file, "mnuFileOpen", QStringLiteral("&Open Database"), &frmMain::mnuFileOpen_Click,
            QKeySequence(Qt::CTRL | Qt::Key_O));
    addSeparator(file, "mnuFileBar1");
    addItem(file, "mnuFileSaveAs", QStringLiteral("Save &As..."), &frmMain::mnuFileSaveAs_Click);
    QAction* import = addItem(file, "mnuFileImport", QStringLiteral("&Import..."),
                              &frmMain::mnuFileImport_Click, QKeySequence(Qt::CTRL | Qt::Key_I));
    QAction* exportItem = addItem(file, "mnuFileExport", QStringLiteral("&Export..."),
                                  &frmMain::mnuFileExport_Click, QKeySequence(Qt::CTRL | Qt::Key_P));
    // Both items exist with their shortcuts but start invisible and disabled.
    // setDatabaseMenusEnabled can enable them later, but it never makes them visible.
    for (QAction* hidden : {import, exportItem}) {
        hidden->setVisible(false);
        hidden->setEnabled(false);
    }
    addSeparator(file, "mnuFileBar4");
    for (int i = 0; i < 4; ++i) {
        // Four placeholder entries with captions MRU1 to MRU4 and object names mnuFileMRU_0 to
        // mnuFileMRU_3. setMRUItem gives them real captions or hides them.
        m_mru[i] = new QAction(QStringLiteral("MRU%1").arg(i + 1), this);
        m_mru[i]->setObjectName(QStringLiteral("mnuFileMRU_%1").arg(i));
        m_mru[i]->setProperty("Index", i);
        // The index is captured by value, so each entry opens its own slot of the recent-file
        // list.
        connect(m_mru[i], &QAction::triggered, this, [this, i] { mnuFileMRU_Click(i); });
        file->addAction(m_mru[i]);
    }
    // Kept so that setMRUSeparatorVisible can hide it along with the entries.
    m_mruSeparator = file->addSeparator();
    m_mruSeparator->setObjectName(QStringLiteral("mnuFileMRUSeparator"));
    addItem(file, "mnuFileExit", QStringLiteral("E&xit"), &frmMain::mnuFileExit_Click);

    QMenu* edit = addMenu(nullptr, "mnuEdit", QStringLiteral("&Edit"));
    QMenu* dataEntry = addMenu(edit, "mnuEditDataEntry", QStringLiteral("&Data Entry"));
    addItem(dataEntry, "mnuEditDataCPUE", QStringLiteral("&Catch Interviews..."),
            &frmMain::mnuEditDataCPUE_Click, QKeySequence(Qt::CTRL | Qt::Key_C));
    addSeparator(dataEntry, "mnuEditDataEntrySep1");
    addItem(dataEntry, "mnuEditDataEffort", QStringLiteral("&Total Gear Surveys..."),
            &frmMain::mnuEditDataEffort_Click, QKeySequence(Qt::CTRL | Qt::Key_G));
    addItem(dataEntry, "mnuEditDataEffortProfile", QStringLiteral("24hr Effort S&urveys..."),
            &frmMain::mnuEditDataEffortProfile_Click, QKeySequence(Qt::CTRL | Qt::Key_U));
    addSeparator(dataEntry, "mnuEditDataEntrySep2");
    addItem(dataEntry, "mnuEditDataOpenings", QStringLiteral("&Fishery Openings..."),
            &frmMain::mnuEditDataOpenings_Click, QKeySequence(Qt::CTRL | Qt::Key_F));

    QMenu* estimation = addMenu(edit, "mnuEditEstimation", QStringLiteral("&Estimation"));
    QMenu* catchRate =
        addMenu(estimation, "mnuEditEstimationCatchRate", QStringLiteral("&Catch Rate (CPUE)"));
    addItem(catchRate, "mnuEditEstimationCpueAggregationScenarios",
            QStringLiteral("Cpue Aggregation &Scenarios..."),
            &frmMain::mnuEditEstimationCpueAggregationScenarios_Click);
    addItem(catchRate, "mnuEditEstimationContactMethodEstimatorDefinitions",
            QStringLiteral("Contact Method - Cpue Estimator &Definitions..."),
            &frmMain::mnuEditEstimationContactMethodEstimatorDefinitions_Click);
    addSeparator(catchRate, "mnuEditEstimationCPUESep1");
    addItem(catchRate, "mnuEditEstimationCpueDefinitions", QStringLiteral("Cpue &Estimator Definitions..."),
            &frmMain::mnuEditEstimationCpueDefinitions_Click);
    addSeparator(estimation);
    QMenu* effort = addMenu(estimation, "mnuEditEstimationEffort", QStringLiteral("&Effort"));
    addItem(effort, "mnuEditEstimationPbarAggregationScenarios",
            QStringLiteral("Pbar &Aggregation Scenarios..."),
            &frmMain::mnuEditEstimationPbarAggregationScenarios_Click);
    addItem(effort, "mnuEditEstimationIbarObservationModes",
            QStringLiteral("Ibar &Observation Mode Scenarios..."),
            &frmMain::mnuEditEstimationIbarObservationModes_Click);
    addSeparator(estimation);
    // No slot, and disabled from the start.
    addItem(estimation, "mnuEditEstimationConfidenceIntervals", QStringLiteral("&Confidence Intervals..."),
            nullptr)
        ->setEnabled(false);
    addSeparator(edit, "mnuEditseparatorbar");
    QMenu* general = addMenu(edit, "mnuEditGeneral", QStringLiteral("&General"));
    addItem(general, "mnuEditGeneralSpecies", QStringLiteral("&Species..."),
            &frmMain::mnuEditGeneralSpecies_Click);
    addSeparator(general, "mnuEditGeneralSep");
    addItem(general, "mnuEditGeneralManagementUnits", QStringLiteral("&Management Units..."),
            &frmMain::mnuEditGeneralManagementUnits_Click);
    addItem(general, "mnuEditGeneralAccessSites", QStringLiteral("24hr &Access Sites..."),
            &frmMain::mnuEditGeneralAccessSites_Click);
    addItem(general, "mnuEditGeneralGearTypes", QStringLiteral("&Gear Types..."),
            &frmMain::mnuEditGeneralGearTypes_Click);
    addSeparator(general);
    addItem(general, "mnuEditGeneralObservationModes", QStringLiteral("Observation &Modes..."),
            &frmMain::mnuEditGeneralObservationModes_Click);
    addItem(general, "mnuEditGeneralObservationMethods", QStringLiteral("&Observation Methods..."),
            &frmMain::mnuEditGeneralObservationMethods_Click);
    addSeparator(general);
    addItem(general, "mnuEditGeneralHarvesters", QStringLiteral("&Harvesters..."),
            &frmMain::mnuEditGeneralHarvesters_Click);
    addItem(general, "mnuEditGeneralNativeBands", QStringLiteral("Native &Bands..."),
            &frmMain::mnuEditGeneralNativeBands_Click);
    addItem(general, "mnuEditGeneralPermitNumbers", QStringLiteral("&Permit Numbers..."),
            &frmMain::mnuEditGeneralPermitNumbers_Click);
    addSeparator(general);
    addItem(general, "mnuEditGeneralObservers", QStringLiteral("O&bservers..."),
            &frmMain::mnuEditGeneralObservers_Click);
    addSeparator(general);
    addItem(general, "mnuEditBGeneralObservationConditions", QStringLiteral("Observation &Conditions..."),
            &frmMain::mnuEditBGeneralObservationConditions_Click);
    addSeparator(general);
    addItem(general, "mnuEditGeneralPassword", QStringLiteral("&Password..."),
            &frmMain::mnuEditGeneralPassword_Click);

    QMenu* run = addMenu(nullptr, "mnuRun", QStringLiteral("&Run"));
    addItem(run, "mnuRunEstimate2", QStringLiteral("Estimate..."), &frmMain::mnuRunEstimate2_Click,
            QKeySequence(Qt::Key_F5));

    QMenu* view = addMenu(nullptr, "mnuView", QStringLiteral("&View"));
    addItem(view, "mnuViewExplore", QStringLiteral("Explo&re and Find..."), &frmMain::mnuViewExplore_Click);
    addSeparator(view, "mnuViewAnotherSeparator");
    // No slot, and disabled from the start.
    addItem(view, "mnuViewOutputGraphs", QStringLiteral("Output &Graphs..."), nullptr,
            QKeySequence(Qt::Key_F11))
        ->setEnabled(false);
    addItem(view, "mnuViewTabulo", QStringLiteral("Tab&ulo..."), &frmMain::mnuViewTabulo_Click,
            QKeySequence(Qt::Key_F12));
    addSeparator(view, "mnuViewBar1");
    // Both items start checked because the toolbar and status bar start visible. The two handlers
    // keep the check marks in step.
    for (const char* name : {"mnuViewToolbar", "mnuViewStatusBar"}) {
        const bool toolbar = qstrcmp(name, "mnuViewToolbar") == 0;
        QAction* item =
            addItem(view, name, toolbar ? QStringLiteral("&Toolbar") : QStringLiteral("Status &Bar"),
                    toolbar ? &frmMain::mnuViewToolbar_Click : &frmMain::mnuViewStatusBar_Click);
        item->setCheckable(true);
        item->setChecked(true);
    }

    QMenu* tools = addMenu(nullptr, "mnuTools", QStringLiteral("&Tools"));
    QMenu* admin = addMenu(tools, "mnuToolsAdministrativeTools", QStringLiteral("&Administrative"));
    addItem(admin, "mnuToolsAdministrativeLocalDateFormat", QStringLiteral("Change computer date &format..."),
            &frmMain::mnuToolsAdministrativeLocalDateFormat_Click);
    addSeparator(admin);
    addItem(admin, "mnuToolsForceRollback", QStringLiteral("Clear persistent unwanted table &locks"),
            &frmMain::mnuToolsForceRollback_Click);
    addSeparator(admin, "mnuToolsAdministrativeToolsSep1");
    addItem(admin, "mnuToolsAdministrativeToolsDeleteALL",
            QStringLiteral("&Delete ALL survey data (excluding base lists)"),
            &frmMain::mnuToolsAdministrativeToolsDeleteALL_Click);
    addSeparator(admin);
    addItem(admin, "mnuToolsAdministrativeSystemInfo", QStringLiteral("System Information"),
            &frmMain::mnuToolsAdministrativeSystemInfo_Click);
    addSeparator(admin, "mnuToolsAdminstrativeToolsSep2");
    addItem(admin, "mnuEditEstimationUser", QStringLiteral("&Users..."),
            &frmMain::mnuEditEstimationUser_Click);
    addSeparator(tools, "mnuToolsSeparatorBar");
    QMenu* maintenance =
        addMenu(tools, "mnuToolsDatabaseMaintenance", QStringLiteral("Database Maintenance"));
    addItem(maintenance, "mnuToolsCompactDatabase", QStringLiteral("&Compact database"),
            &frmMain::mnuToolsCompactDatabase_Click);
    addItem(maintenance, "mnuToolsDatabaseMaintenanceDeleteALLBootstrap",
            QStringLiteral("Delete &bootstrap replications..."),
            &frmMain::mnuToolsDatabaseMaintenanceDeleteALLBootstrap_Click);
    addSeparator(tools);
    addItem(tools, "mnuToolsCalendar", QStringLiteral("Calendar"), &frmMain::mnuToolsCalendar_Click);

    QMenu* help = addMenu(nullptr, "mnuHelp", QStringLiteral("&Help"));
    addItem(help, "mnuHelpContents", QStringLiteral("&Contents"), &frmMain::mnuHelpContents_Click);
    addSeparator(help, "mnuHelpBar1");
    addItem(help, "mnuHelpAbout", QStringLiteral("&About Vostra..."), &frmMain::mnuHelpAbout_Click);
}

void frmMain::buildToolbar() {
    m_toolbar = addToolBar(QStringLiteral("Toolbar"));
    m_toolbar->setObjectName(QStringLiteral("tbToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    // The toolbar's own toggle is hidden and the window has no context menu, so only the View menu
    // can show or hide the toolbar.
    m_toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    struct Button {
        const char* key;
        const char* picture;
        const char* tooltip;
        bool separatorAfter;
    };
    // The key is the button text, its data, the suffix of its object name and its key in
    // m_toolbarButtons. The picture names an icon known to ShellIcons. A separator follows Save
    // and Tabulo.
    static const Button buttons[] = {
        {"Open", "Open", "Open", false},
        {"Save", "SaveAs", "Save As...", true},
        {"Explore", "Explorer1", "Explore | Find...", false},
        {"Channel", "Channel", "Channel", false},
        {"Tabulo", "Excel1", "Reports in Excel...", true},
        {"Exit", "Exit", "Exit the Application", false},
    };
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* button = m_toolbar->addAction(ShellIcons::picture(QString::fromLatin1(b.picture)), key);
        button->setObjectName(QStringLiteral("tbToolbar_") + key);
        button->setToolTip(QString::fromLatin1(b.tooltip));
        button->setData(key);
        // Every button goes through tbToolbar_ButtonClick, which chooses the action by key.
        connect(button, &QAction::triggered, this, [this, key] { tbToolbar_ButtonClick(key); });
        m_toolbarButtons.insert(key, button);
        if (b.separatorAfter) m_toolbar->addSeparator();
    }
}

void frmMain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbStatusBar"));
    bar->setSizeGripEnabled(true);
    // Permanent panels sit at the right end. Only the Status panel stretches, with factor 1. Each
    // panel's tooltip keeps its first text and does not follow setPanelText.
    auto panel = [this, bar](const QString& key, const QString& text, int stretch, bool permanent) {
        auto* label = new QLabel(text, bar);
        label->setObjectName(QStringLiteral("sbStatusBar_") + key);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        label->setToolTip(text);
        if (permanent)
            bar->addPermanentWidget(label, stretch);
        else
            bar->addWidget(label, stretch);
        m_panels.insert(key, label);
    };
    panel(status(), QStringLiteral("Available"), 1, false);
    panel(user(), QStringLiteral("User:"), 0, true);
    // Date and Time start empty; the constructor's first updateClock fills them.
    panel(QStringLiteral("Date"), QString(), 0, true);
    panel(QStringLiteral("Time"), QString(), 0, true);
}

void frmMain::updateClock() {
    const QDateTime now = QDateTime::currentDateTime();
    // The date uses the program's own date format; the time uses the default locale's short
    // format.
    m_panels.value(QStringLiteral("Date"))->setText(ProgramDateFormat::formatDate(now.date()));
    m_panels.value(QStringLiteral("Time"))->setText(QLocale().toString(now.time(), QLocale::ShortFormat));
}

// ---------------------------------------------------------------------------------------------
// Load, resize and unload.

void frmMain::Form_Load() {
    // Resetting the flag makes the Users window ask for the password again in this session.
    g_bSystemPasswordGiven = false;
    restorePlacement();
    m_progress->hide();
    // The MRU entries are refreshed before the startup database is opened.
    MInterface::RefreshMRUMenu();
    MInterface::OpenStartupDatabase();
}

void frmMain::restorePlacement() {
    const QString title = g_oApp.Title();
    // Reads one stored value as a number of twips, using the fallback when it is missing, and
    // returns it rounded to pixels. Text that is not a number throws AppError 13, which ends the
    // restore with the earlier values already applied.
    auto twips = [&title](const char* key, const char* fallback) {
        const QString text = SettingsStore::getSetting(
            title, QStringLiteral("Settings"), QString::fromLatin1(key), QString::fromLatin1(fallback));
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok) throw AppError(13, QStringLiteral("frmMain"), QStringLiteral("Type mismatch"));
        return qRound(value / kTwipsPerPixel);
    };
    // Read and applied in this order, as the window has always done.
    move(twips("MainLeft", "1000"), y());
    move(x(), twips("MainTop", "1000"));
    resize(twips("MainWidth", "6500"), height());
    resize(width(), twips("MainHeight", "6500"));
}

// Stores pixels times kTwipsPerPixel. Because restorePlacement rounds on the way back, a round
// trip can drift by a pixel.
void frmMain::savePlacement() {
    const QString title = g_oApp.Title();
    const QString section = QStringLiteral("Settings");
    SettingsStore::saveSetting(title, section, QStringLiteral("MainLeft"),
                               QString::number(x() * kTwipsPerPixel));
    SettingsStore::saveSetting(title, section, QStringLiteral("MainTop"),
                               QString::number(y() * kTwipsPerPixel));
    SettingsStore::saveSetting(title, section, QStringLiteral("MainWidth"),
                               QString::number(width() * kTwipsPerPixel));
    SettingsStore::saveSetting(title, section, QStringLiteral("MainHeight"),
                               QString::number(height() * kTwipsPerPixel));
}

void frmMain::closeEvent(QCloseEvent* event) {
    // While the companion runs the window takes nothing, not even its close box; nor while a run
    // goes on: the exit question would open (and wait for the user) in the middle of the run's
    // work, where it lets the windows paint, with the survey file perhaps held for its read. The
    // user is told why nothing closes, in a box that lets the run go on meanwhile.
    if (m_waitingForCompanion || m_commandsBlocked) {
        // The close is refused before the placement is saved or the exit question is asked.
        event->ignore();
        MessageService::Notice(m_commandsBlocked ? runCloseText() : companionCloseText(), vb::Information,
                               g_oApp.Title());
        return;
    }
    // The placement is kept even when the user then stays.
    if (!isMinimized()) savePlacement();
    // ShowMessage leaves the answer in g_sMsgAnswer as text, so it is compared with "Yes" and not
    // with a button code.
    MInterface::ShowMessage(exitQuestion(), vb::YesNo | vb::Question | vb::DefaultButton2, vb::YesNo,
                            g_oApp.Title());
    if (g_sMsgAnswer == QLatin1String("Yes")) {
        g_oErrorOnDemand.ErrorLog(QStringLiteral("Vostra application terminated by user"),
                                  EventLog::Information, g_oApp.UserName());
        event->accept();
        // The exit is logged under the user's name before the program ends.
        MMain::EndProgram(0);
    } else {
        event->ignore();
    }
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The progress bar is repositioned after every resize.
    Form_Resize();
}

void frmMain::Form_Resize() {
    // A resize can arrive before the constructor has created the progress bar.
    if (!m_progress) return;
    QStatusBar* bar = statusBar();
    // One status-bar height above the status bar's top. For a 22-pixel bar at top 578, the
    // progress bar starts at 556.
    const int top = bar->geometry().top() - bar->height();
    // Width is 98% of the window: 800 pixels give 784.
    m_progress->setGeometry(m_progress->x(), top, int(width() * 0.98), m_progress->height());
    // Keeps the bar above the grey central label it overlaps.
    m_progress->raise();
}

// ---------------------------------------------------------------------------------------------
// The surface other parts drive.

void frmMain::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

void frmMain::setDatabaseMenusEnabled(bool enabled) {
    // The file items, including Open, follow the database state, while the File menu itself and
    // Help stay usable.
    for (const char* name : {"mnuFileOpen", "mnuFileSaveAs", "mnuFileImport", "mnuFileExport"})
        if (QAction* a = action(name)) a->setEnabled(enabled);
    for (const char* name : {"mnuEdit", "mnuView", "mnuRun", "mnuTools"})
        if (QMenu* m = findChild<QMenu*>(QString::fromLatin1(name))) m->menuAction()->setEnabled(enabled);
}

void frmMain::setMRUItem(int index, const QString& caption, bool visible) {
    // Indexes outside 0 to 3 are ignored.
    if (index < 0 || index >= 4) return;
    // A hidden entry keeps its old caption; the caption is set only when the entry is shown.
    if (visible) m_mru[index]->setText(caption);
    m_mru[index]->setVisible(visible);
}

void frmMain::setMRUSeparatorVisible(bool visible) {
    m_mruSeparator->setVisible(visible);
}

void frmMain::setPanelText(const QString& key, const QString& text) {
    // An unknown key does nothing. panelText returns an empty string for an unknown key.
    if (QLabel* label = m_panels.value(key)) label->setText(text);
}

QString frmMain::panelText(const QString& key) const {
    const QLabel* label = m_panels.value(key);
    return label ? label->text() : QString();
}

void frmMain::setProgressVisible(bool visible) {
    m_progress->setVisible(visible);
    // Raised so that it shows above the central label.
    if (visible) m_progress->raise();
}

void frmMain::setProgressRange(int minimum, int maximum) {
    m_progress->setRange(minimum, maximum);
}
void frmMain::setProgressValue(int value) {
    m_progress->setValue(value);
}
void frmMain::yieldToEvents() {
    // Lets repaints, progress updates and timers run during long work on this thread.
    QCoreApplication::processEvents();
}

void frmMain::setCommandsBlocked(bool blocked) {
    // A repeated call with the same value does nothing, so the saved lists are never overwritten.
    if (blocked == m_commandsBlocked) return;
    m_commandsBlocked = blocked;
    if (blocked) {
        // Every menu item, toolbar button and shortcut, and every other window: the run's events still
        // arrive (repaint, progress) but no command can start, and no window can swap the database.
        // Exit stays, in the File menu and on the toolbar, so that closing by menu or access key is
        // answered as the close box is.
        const QList<QAction*> closing = {action("mnuFileExit"),
                                         m_toolbarButtons.value(QStringLiteral("Exit")),
                                         findChild<QMenu*>(QStringLiteral("mnuFile"))->menuAction()};
        // Only items that are enabled now are recorded and disabled, so unblocking re-enables just
        // these. Items already disabled stay disabled.
        for (QAction* a : findChildren<QAction*>()) {
            if (!a->isEnabled() || closing.contains(a)) continue;
            m_blockedActions << a;
            a->setEnabled(false);
        }
        // Other visible, enabled top-level windows are disabled too. The QPointer entries let
        // unblocking skip any window deleted meanwhile.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == this || !w->isVisible() || !w->isEnabled()) continue;
            m_blockedWindows << w;
            w->setEnabled(false);
        }
        return;
    }
    // Deleted actions or windows have null QPointers and are skipped.
    for (const QPointer<QAction>& a : std::as_const(m_blockedActions))
        if (a) a->setEnabled(true);
    for (const QPointer<QWidget>& w : std::as_const(m_blockedWindows))
        if (w) w->setEnabled(true);
    // The lists are emptied so the next block starts fresh.
    m_blockedActions.clear();
    m_blockedWindows.clear();
    // The window can be closed now: a notice that said it could not goes.
    MessageService::EndNotice(runCloseText());
}

void frmMain::setWaitPointer(bool on) {
    // The hourglass and the normal pointer are set through ScreenPointer.
    if (on)
        ScreenPointer::hourglass();
    else
        ScreenPointer::normal();
}

QAction* frmMain::mnuFileMRU(int index) const {
    // Returns null for an index outside 0 to 3.
    return index >= 0 && index < 4 ? m_mru[index] : nullptr;
}
QAction* frmMain::toolbarButton(const QString& key) const {
    // Returns null for an unknown key.
    return m_toolbarButtons.value(key);
}

void frmMain::Refresh() {
    // Paints at once instead of waiting for the event loop.
    repaint();
}

void frmMain::bringToFront() {
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Helpers of the handlers.

void frmMain::reportFileCommandError(const QString& place, const AppError& error) {
    // The place text follows a line break in the message. The error is logged, then shown with no
    // title.
    const QString text = QStringLiteral("Unexpected error during: ") + kCrLf + place;
    g_oError.ErrorLog(text, EventLog::Error, QString(), error);
    g_oError.ErrorDisplay(text, vb::Critical, QString(), error);
}

void frmMain::runGuarded(const QString& place, const std::function<void()>& work) {
    // The windows opened from here trap their own errors; whatever still escapes them is logged
    // and shown here rather than ending the program.
    try {
        // An AppError or std::exception is logged and shown under "Unexpected error in frmMain::"
        // plus the place. A std::exception becomes AppError number 0. Exceptions of other types
        // are not caught here.
        work();
    } catch (const AppError& e) {
        const QString text = QStringLiteral("Unexpected error in frmMain::") + place;
        g_oErrorOnDemand.ErrorLog(text, EventLog::Error, QString(), e);
        g_oErrorOnDemand.ErrorDisplay(text, vb::Critical, QString(), e);
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("Unexpected error in frmMain::") + place;
        const AppError error(0, QStringLiteral("frmMain"), QString::fromLocal8Bit(e.what()));
        g_oErrorOnDemand.ErrorLog(text, EventLog::Error, QString(), error);
        g_oErrorOnDemand.ErrorDisplay(text, vb::Critical, QString(), error);
    }
}

void frmMain::openDataEntryWindow(const std::function<void()>& hook) {
    // A data-entry window that fails to open or show is passed over.
    try {
        // Any exception from the hook is swallowed without a message.
        call(hook);
    } catch (...) {
    }
    // Reset whether or not the window opened.
    ScreenPointer::normal();
}

void frmMain::openListEditor(int kind) {
    runGuarded(QStringLiteral("mnuEditGeneral::Click"), [kind] {
        ListEditorCall editorCall;
        // The general lists open in edit mode 1 without a password; management units and access
        // sites set passwordRequired instead.
        editorCall.editMode = 1;
        editorCall.passwordRequired = false;
        call(windowHooks().frmEditItem_Show, kind, editorCall);
    });
}

// ---------------------------------------------------------------------------------------------
// File

void frmMain::mnuFileOpen_Click() {
    try {
        // The status panel is reset to Available before the file dialog opens.
        setPanelText(status(), QStringLiteral("Available"));
        const QString path =
            g_oFile.FileOpen(QStringLiteral("Location of Vostra database"),
                             MInterface::SurveyDatabaseFilter(), g_oFile.CurrentPath(), QString(), QString());
        // A cancelled or blank choice leaves everything as it was.
        if (path.trimmed().isEmpty()) return;
        const QString previous = g_oFile.CurrentFile();
        // The new file is made current before the open attempt and put back if the open fails.
        g_oFile.setCurrentFile(path);
        AppError failure;
        if (MInterface::OpenAccessDatabase(path, &failure)) {
            MInterface::SetDatabaseOpenState(true);
        } else {
            // The database that was open stays open, current and named in the caption.
            g_oFile.setCurrentFile(previous);
            MInterface::ReportOpenFailure(path, failure);
        }
    } catch (const AppError& e) {
        // Only AppError is caught; the leading space in the place is kept in the message.
        reportFileCommandError(QStringLiteral(" frmMain::mnuFileOpen::Click"), e);
    }
}

void frmMain::mnuFileSaveAs_Click() {
    // Save As and the toolbar's Save button both run the same copy-and-switch.
    mnuFileSave_Click();
}

void frmMain::mnuFileSave_Click() {
    try {
        const QString currentFile = g_oFile.CurrentFile();
        const QString newName = g_oFile.FileSaveAs(currentFile, QStringLiteral("Save Current Database As"),
                                                   MInterface::SurveyDatabaseFilter());
        // An empty name means the dialog was cancelled.
        if (!newName.isEmpty()) {
            ScreenPointer::hourglass();
            // A consistent copy of the open database, checked before it is used; nothing is
            // changed until it exists, and an existing file is never overwritten.
            const QString source = g_oDatabase.isOpen() ? g_oDatabase.Name() : currentFile;
            dao::DBEngine::CompactDatabase(source, newName);
            // Switching to the copy happens only after CompactDatabase returns. If it throws, the
            // current file is untouched.
            g_oFile.setCurrentFile(newName);
            if (MInterface::OpenAccessDatabase(newName)) {
                setCaption(g_oApp.Title() + QStringLiteral(": ") + newName);
                Refresh();
            } else {
                // The copy exists but will not open: go on working in the database that is open.
                g_oFile.setCurrentFile(currentFile);
                ScreenPointer::normal();
                MessageService::MsgBox(
                    QStringLiteral("The database was copied to:") + kCrLf + QLatin1Char('\t') + newName +
                        kCrLf + kCrLf +
                        QStringLiteral("but the copy could not be opened.  You are still working "
                                       "in:") +
                        kCrLf + QLatin1Char('\t') + currentFile,
                    vb::Exclamation | vb::OKOnly, g_oApp.Title());
            }
        }
    } catch (const AppError& e) {
        // The pointer is reset before the error box opens, and again at the end for every path.
        ScreenPointer::normal();
        reportFileCommandError(QStringLiteral(" frmMain::mnuFileSave::Click"), e);
    }
    ScreenPointer::normal();
}

void frmMain::mnuFileMRU_Click(int Index) {
    try {
        // The entry index 0 to 3 is passed as it is.
        MInterface::OpenMRUDatabase(Index);
    } catch (const AppError& e) {
        reportFileCommandError(QStringLiteral(" frmMain::mnuFileMRU::Click"), e);
    }
}

void frmMain::mnuFileExit_Click() {
    // close() goes through closeEvent, so the exit question and the blocking checks apply to the
    // menu too.
    close();
}

// ---------------------------------------------------------------------------------------------
// Edit

void frmMain::mnuEditDataCPUE_Click() {
    openDataEntryWindow(windowHooks().frmCatchSurveys2002_Show);
}
void frmMain::mnuEditDataEffort_Click() {
    openDataEntryWindow(windowHooks().frmGearCounts2002_Show);
}
void frmMain::mnuEditDataEffortProfile_Click() {
    openDataEntryWindow(windowHooks().frmEffortProfile2002_Show);
}
void frmMain::mnuEditDataOpenings_Click() {
    openDataEntryWindow(windowHooks().frmFisheryOpenings2002_Show);
}

void frmMain::mnuEditEstimationCpueAggregationScenarios_Click() {
    // The scenario window is chosen by the ScenarioKind value, with 0 as its second argument.
    runGuarded(QStringLiteral("mnuEditEstimationCpueAggregationScenarios::Click"),
               [] { call(windowHooks().frmEditScenarios_Show, int(ScenarioKind::CpueAggregation), 0); });
}

void frmMain::mnuEditEstimationContactMethodEstimatorDefinitions_Click() {
    runGuarded(QStringLiteral("mnuEditEstimationContactMethodEstimatorDefinitions::Click"), [] {
        call(windowHooks().frmEditScenarios_Show, int(ScenarioKind::ContactMethodEstimators), 0);
    });
}

void frmMain::mnuEditEstimationCpueDefinitions_Click() {
    runGuarded(QStringLiteral("mnuEditEstimationCpueDefinitions::Click"),
               [] { call(windowHooks().frmEditCpueEstimators_Show); });
}

void frmMain::mnuEditEstimationPbarAggregationScenarios_Click() {
    runGuarded(QStringLiteral("mnuEditEstimationPbarAggregationScenarios::Click"),
               [] { call(windowHooks().frmEditScenarios_Show, int(ScenarioKind::PbarAggregation), 0); });
}

void frmMain::mnuEditEstimationIbarObservationModes_Click() {
    runGuarded(QStringLiteral("mnuEditEstimationIbarObservationModes::Click"),
               [] { call(windowHooks().frmIbarScenarios_Show, 0); });
}

void frmMain::mnuEditGeneralSpecies_Click() {
    // Each general list differs only in its ListKind; openListEditor does the rest.
    openListEditor(ListKind::Species);
}
void frmMain::mnuEditGeneralGearTypes_Click() {
    openListEditor(ListKind::GearTypes);
}
void frmMain::mnuEditGeneralObservationModes_Click() {
    openListEditor(ListKind::ObservationModes);
}
void frmMain::mnuEditGeneralObservationMethods_Click() {
    openListEditor(ListKind::ObservationMethods);
}
void frmMain::mnuEditGeneralHarvesters_Click() {
    openListEditor(ListKind::Harvesters);
}
void frmMain::mnuEditGeneralNativeBands_Click() {
    openListEditor(ListKind::NativeBands);
}
void frmMain::mnuEditGeneralPermitNumbers_Click() {
    openListEditor(ListKind::PermitNumbers);
}
void frmMain::mnuEditGeneralObservers_Click() {
    openListEditor(ListKind::Observers);
}
void frmMain::mnuEditBGeneralObservationConditions_Click() {
    openListEditor(ListKind::ObservationConditions);
}

void frmMain::mnuEditGeneralManagementUnits_Click() {
    runGuarded(QStringLiteral("mnuEditGeneralManagementUnits::Click"), [] {
        ListEditorCall editorCall;
        // Unlike the general lists, these two editors ask for the password.
        editorCall.passwordRequired = true;
        call(windowHooks().frmEditManagementUnit_Show, editorCall);
    });
}

void frmMain::mnuEditGeneralAccessSites_Click() {
    runGuarded(QStringLiteral("mnuEditGeneralAccessSites::Click"), [] {
        ListEditorCall editorCall;
        editorCall.passwordRequired = true;
        call(windowHooks().frmEditAccessSite_Show, editorCall);
    });
}

void frmMain::mnuEditGeneralPassword_Click() {
    // The change-password dialog opens with this window as its parent.
    runGuarded(QStringLiteral("mnuEditGeneralPassword::Click"),
               [this] { basEditPassword::frmChangePassword_Show(this); });
}

// ---------------------------------------------------------------------------------------------
// Run and View

void frmMain::mnuRunEstimate2_Click() {
    runGuarded(QStringLiteral("mnuRunEstimate2::Click"), [] { call(windowHooks().frmEstimateID_Show); });
}

void frmMain::mnuViewExplore_Click() {
    // false here; the toolbar's Explore button passes true.
    runGuarded(QStringLiteral("mnuViewExplore::Click"), [] { call(windowHooks().frmExplorer_Show, false); });
}

QString frmMain::companionProgram() {
    // An empty override means the companion file in the application's folder.
    return g_companionProgram.isEmpty() ? g_oApp.Path() + QStringLiteral("/Tabulo") : g_companionProgram;
}

void frmMain::setCompanionProgram(const QString& path) {
    g_companionProgram = path;
}

QString frmMain::companionErrorText() {
    return QStringLiteral("Tabulo could not be loaded.") + kCrLf +
           QStringLiteral("Likely cause: the ''Tabulo'' file is not in the same folder as ") +
           QStringLiteral("''Vostra''.  Please locate Tabulo, and copy to the same folder ") +
           QStringLiteral("as the Vostra application.");
}

void frmMain::mnuViewTabulo_Click() {
    try {
        QProcess companion;
        companion.setProgram(companionProgram());
        // The companion writes to this program's own console channels.
        companion.setProcessChannelMode(QProcess::ForwardedChannels);
        companion.start();
        // waitForStarted waits up to Qt's default of 30 seconds. A start failure becomes AppError
        // 53, carrying the program path and Qt's error text.
        if (!companion.waitForStarted())
            throw AppError(53, QStringLiteral("frmMain.mnuViewTabulo_Click"),
                           QStringLiteral("File not found: ") + companion.program() + QStringLiteral(" (") +
                               companion.errorString() + QLatin1Char(')'));
        // The window takes no input until the companion ends, but it still paints and says why.
        m_waitingForCompanion = true;
        // The status text is saved so it can be put back once the companion ends.
        const QString statusBefore = panelText(status());
        setPanelText(status(), companionWaitText());
        {
            // The scope ends the input dropping before the status is restored.
            DropUserInput dropped(companionCloseText());
            QEventLoop wait;
            connect(&companion, &QProcess::finished, &wait, &QEventLoop::quit);
            // The state check keeps the loop from waiting forever for a companion that ended
            // before the connection was made.
            if (companion.state() != QProcess::NotRunning) wait.exec();
        }
        setPanelText(status(), statusBefore);
        m_waitingForCompanion = false;
        // Any notice shown by a refused close during the wait is removed.
        MessageService::EndNotice(companionCloseText());
        bringToFront();
        Refresh();
    } catch (const AppError& e) {
        // The flag is reset in case it had been set.
        m_waitingForCompanion = false;
        g_oErrorOnDemand.ErrorLog(
            QStringLiteral("g_oMainForm::mnuViewTabulo::Click.  There was an error attempting to "
                           "display the Tabulo companion application-") +
                kCrLf + QStringLiteral("***likely missing from App.Path***.  "),
            EventLog::Error, QString(), e);
        // The user sees the companion text, while the log keeps the longer message.
        g_oErrorOnDemand.ErrorDisplay(companionErrorText(), vb::Exclamation, QString(), e);
    }
}

void frmMain::mnuViewToolbar_Click() {
    // isVisibleTo(this) reads the toolbar's own state, so it is correct even when the main window
    // is hidden or minimized.
    const bool show = !m_toolbar->isVisibleTo(this);
    m_toolbar->setVisible(show);
    action("mnuViewToolbar")->setChecked(show);
}

void frmMain::mnuViewStatusBar_Click() {
    const bool show = !statusBar()->isVisibleTo(this);
    statusBar()->setVisible(show);
    action("mnuViewStatusBar")->setChecked(show);
    // The progress bar's place depends on the status bar, so it is recomputed.
    Form_Resize();
}

// ---------------------------------------------------------------------------------------------
// Tools

void frmMain::mnuToolsAdministrativeLocalDateFormat_Click() {
    try {
        // The dialog runs modally and is destroyed when this block ends. Any exception from it is
        // swallowed.
        frmLocalDateFormat window(this);
        window.exec();
    } catch (...) {
    }
    ScreenPointer::normal();
}

QString frmMain::noTransactionText() {
    return QStringLiteral("Your computer is not locking any database tables (no transactions pending).");
}

QString frmMain::locksClearedText() {
    return QStringLiteral("Pending transactions aborted and your database connection refreshed.");
}

void frmMain::mnuToolsForceRollback_Click() {
    try {
        // The first rollback tells whether any transaction exists. NoTransaction shows a message
        // and stops. Any other AppError is ignored, and the connection is still refreshed.
        g_oWorkspace.Rollback();
    } catch (const AppError& e) {
        if (e.number() == dao::err::NoTransaction) {
            MessageService::MsgBox(noTransactionText(), vb::Information | vb::OKOnly, g_oApp.Title());
            return;
        }
    }
    // Transactions begun inside the first one end with the connection as well.
    while (g_oWorkspace.transactionLevel() > 0) {
        try {
            g_oWorkspace.Rollback();
        } catch (const AppError&) {
        }
    }
    // The file name is taken before the close, because the reopen needs it.
    const QString file = g_oFile.CurrentFile();
    try {
        g_oDatabase.Close();
        // A new default workspace replaces the old one, and the same file is reopened in it.
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(file);
    } catch (const AppError& e) {
        // The connection is gone and did not come back: say so, and show that no database is
        // open rather than the name of one that is not.
        g_oDatabase = dao::Database();
        // Clearing the current file and the caption shows that no database is open.
        g_oFile.setCurrentFile(QString());
        setCaption(g_oApp.Title() + QStringLiteral(": "));
        const QString text =
            QStringLiteral("Pending transactions aborted, but your database could not be opened "
                           "again:") +
            kCrLf + QLatin1Char('\t') + file + kCrLf + kCrLf + e.description() + kCrLf + kCrLf +
            QStringLiteral("No database is open now.  Please open it from the File menu.");
        g_oErrorOnDemand.ErrorLog(
            QStringLiteral("Vostra Application Error::mnuToolsForceRollback::Click.  The "
                           "database could not be reopened: ") +
                file,
            EventLog::Error, QString(), e);
        MessageService::MsgBox(text, vb::Exclamation | vb::OKOnly, g_oApp.Title());
        return;
    }
    // Shown only when the database was reopened.
    MessageService::MsgBox(locksClearedText(), vb::Information | vb::OKOnly, g_oApp.Title());
}

void frmMain::mnuToolsAdministrativeToolsDeleteALL_Click() {
    MessageService::MsgBox(QStringLiteral("Deletion of all non-list, survey data not implemented.") + kCrLf +
                               QStringLiteral("This must be done manually by a systems administrator who") +
                               kCrLf + QStringLiteral("understands the database design."),
                           vb::OKOnly, g_oApp.Title());
}

void frmMain::mnuToolsAdministrativeSystemInfo_Click() {
    // The system information tool is started through MInterface.
    MInterface::StartSysInfo();
}

void frmMain::mnuEditEstimationUser_Click() {
    runGuarded(QStringLiteral("mnuEditEstimationUser::Click"), [] {
        // Once the password has been given, later calls in this session open the window directly,
        // until Form_Load clears the flag.
        if (g_bSystemPasswordGiven) {
            call(windowHooks().frmUserID_Show, 0);
        } else if (basEditPassword::frmEditPassword_Show(
                       QStringLiteral("A password is required to view or edit user information."))) {
            call(windowHooks().frmUserID_Show, 0);
            // The flag is set only after the window has been shown, so a hook that throws leaves
            // it unset.
            g_bSystemPasswordGiven = true;
        }
    });
}

QString frmMain::compactQuestion() {
    return QStringLiteral(
               "On large databases (e.g., >100MB), this operation is time consuming and may take from "
               "several minutes to an hour or more.") +
           kCrLf + kCrLf +
           QStringLiteral(
               "     > AS A REMINDER: serious errors (unrecoverable data loss) can occur if the operation "
               "is interrupted prior to completion.") +
           kCrLf +
           QStringLiteral(
               "     > You will know the compact was successful if after clicking ''Yes'' you obtain the "
               "following message:") +
           kCrLf + QStringLiteral("          ''Database compact completed successfully.''") + kCrLf + kCrLf +
           QStringLiteral("Compact the database now?");
}

void frmMain::mnuToolsCompactDatabase_Click() {
    // Only an explicit Yes goes on; No is the default button.
    if (MessageService::MsgBox(compactQuestion(), vb::YesNo | vb::Question | vb::DefaultButton2,
                               g_oApp.Title()) != vb::Yes)
        return;
    try {
        ScreenPointer::hourglass();
        MInterface::subCompactDatabase(true);
        // The pointer is reset on both the success and the error path.
        ScreenPointer::normal();
    } catch (const AppError& e) {
        // The log and the box carry the error's description and source.
        const QString text =
            QStringLiteral("Vostra Application Error::mnuToolsCompactDatabase::Click.  Error: ") +
            e.description() + QStringLiteral(".  Error Source: ") + e.source() + QLatin1Char('.');
        g_oErrorOnDemand.ErrorLog(text, EventLog::Error, QString(), e);
        ScreenPointer::normal();
        MessageService::MsgBox(text + QStringLiteral("  Compact Failed."), vb::Exclamation | vb::OKOnly,
                               QStringLiteral("Unexpected Error"));
    }
}

void frmMain::mnuToolsDatabaseMaintenanceDeleteALLBootstrap_Click() {
    MessageService::MsgBox(
        QStringLiteral("Batch deletion of bootstrap replications not implemented.") + kCrLf +
            QStringLiteral("This must be done manually by a systems administrator who understands "
                           "the database design."),
        vb::OKOnly, g_oApp.Title());
}

void frmMain::mnuToolsCalendar_Click() {
    // The calendar is shown modally; its chosen date is not read here.
    frmCalendar2002 calendar(this);
    calendar.exec();
    ScreenPointer::normal();
}

// ---------------------------------------------------------------------------------------------
// Help and toolbar

QString frmMain::helpContentsText() {
    return QStringLiteral(
               "On-line help was not part of the scope of work for the Vostra sofware development team.") +
           kCrLf +
           QStringLiteral(
               "Please consult the Vostra users guide, training course materials (''Vostra 101''), or your") +
           kCrLf + QStringLiteral("system support person for assistance.");
}

void frmMain::mnuHelpContents_Click() {
    MessageService::MsgBox(helpContentsText(), vb::Information | vb::OKOnly, g_oApp.Title());
}

void frmMain::mnuHelpAbout_Click() {
    frmAbout about(this);
    about.exec();
}

void frmMain::tbToolbar_ButtonClick(const QString& key) {
    try {
        if (key == QLatin1String("Explore")) {
            // Explore needs a current file; a blank name gets a message instead.
            if (g_oFile.CurrentFile().trimmed().isEmpty()) {
                MInterface::ShowMessage(
                    QStringLiteral("To explore the database it must first be opened from the File "
                                   "menu."),
                    vb::Information, vb::OKOnly, QStringLiteral("Open Database"));
            } else {
                call(windowHooks().frmExplorer_Show, true);
            }
        } else if (key == QLatin1String("Tabulo")) {
            mnuViewTabulo_Click();
        } else if (key == QLatin1String("Exit")) {
            mnuFileExit_Click();
        } else if (key == QLatin1String("Open")) {
            mnuFileOpen_Click();
        } else if (key == QLatin1String("Save")) {
            mnuFileSave_Click();
        }
        // "Channel" does nothing.
    } catch (const std::exception&) {
        // Any std::exception that escapes a button's handler gets this message.
        MInterface::ShowMessage(
            QStringLiteral("This function requires that the required files are opened from the "
                           "Open Session menu option within the File menu."),
            vb::Information, vb::OKOnly, QStringLiteral("File Required"));
    }
}
