#include "frmTabulo.h"

#include "CExcelExporter.h"
#include "CWindows.h"
#include "DatabaseOpenFailure.h"
#include "LockFileNotice.h"
#include "MMain.h"
#include "TabuloGlobals.h"
#include "basExportAssistant.h"
#include "basExportAssistantUtilities.h"
#include "basExporter.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "forms/ScreenPointer.h"
#include "forms/ShellIcons.h"
#include "forms/UncheckedTablesNotice.h"
#include "frmAboutEEA.h"
#include "system/SettingsStore.h"
#include "ui_frmTabulo.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QToolBar>

namespace {

constexpr int kTwipsPerPixel = 15;
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

frmTabulo::frmTabulo(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::frmTabulo>()) {
    ui->setupUi(this);

    // The toolbar's one button, and the note beside it.
    QAction* xl = ui->tbToolBar->addAction(ShellIcons::picture(QStringLiteral("Excel1")), QString());
    xl->setObjectName(QStringLiteral("xl"));
    xl->setToolTip(QStringLiteral("Edit and build reports with Export Assistant..."));
    m_lblQueryList = new QLabel(
        QStringLiteral("<<< Click to edit parameters, destination settings, execute/create new reports."),
        this);
    m_lblQueryList->setObjectName(QStringLiteral("lblQueryList"));
    ui->tbToolBar->addWidget(m_lblQueryList);
    ui->tbToolBar->setIconSize(QSize(24, 24));
    connect(ui->tbToolBar, &QToolBar::actionTriggered, this, &frmTabulo::tbToolBar_ButtonClick);

    ui->Image2->setPixmap(ShellIcons::picture(QStringLiteral("Excel1")).pixmap(48, 48));

    for (const char* key : {"Source", "User"}) {
        auto* panel = new QLabel(QString::fromLatin1(key) + QLatin1Char(':'), this);
        panel->setObjectName(QString::fromLatin1(key));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        // A panel's text is cut at its edge: a long path of the survey file must not keep the user
        // from making the window narrower than the path.
        panel->setMinimumWidth(1);
        ui->sbExcelExporter->addWidget(panel, QString::fromLatin1(key) == QLatin1String("Source") ? 3 : 1);
        m_panels.insert(QString::fromLatin1(key), panel);
    }
    // What the check of the open file for damage has not checked is said beside the panels.
    new UncheckedTablesNotice(ui->sbExcelExporter, Tabulo::Title(), [] { return g_oDatabase; });

    // The reports take the keys from the start; Enter on one does what a double-click does.
    ui->lstAvailableQueries->setFocus();
    connect(ui->lstAvailableQueries, &QListWidget::activated, this, &frmTabulo::lstAvailableQueries_DblClick);
    connect(ui->mnuFileOpen, &QAction::triggered, this, &frmTabulo::mnuFileOpen_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmTabulo::mnuFileExit_Click);
    connect(ui->mnuEditExcelTemplates, &QAction::triggered, this, &frmTabulo::mnuEditExcelTemplates_Click);
    connect(ui->mnuHelpAbout, &QAction::triggered, this, &frmTabulo::mnuHelpAbout_Click);
}

frmTabulo::~frmTabulo() = default;

QListWidget* frmTabulo::reportList() const {
    return ui->lstAvailableQueries;
}

QString frmTabulo::panelText(const QString& key) const {
    const QLabel* panel = m_panels.value(key);
    return panel ? panel->text() : QString();
}

QAction* frmTabulo::toolbarButton(const QString& key) const {
    for (QAction* button : ui->tbToolBar->actions())
        if (button->objectName() == key) return button;
    return nullptr;
}

QString frmTabulo::runQuestion() {
    return QStringLiteral(
               "The selected report will be run with the currently defined parameters (if needed) and "
               "destination settings.") +
           kCrLf + kCrLf +
           QStringLiteral("*Use the Tabulo Export Assistant to find and change report parameters.") + kCrLf +
           kCrLf + QStringLiteral("Run the report now?");
}

QString frmTabulo::openErrorText() {
    return QStringLiteral(
        "Unexpected error accessing the database.  Contact system provider if you are unable to "
        "resolve this problem.  Operation cancelled.");
}

QString frmTabulo::openFailureText(const QString& path, const AppError& error) {
    return DatabaseOpenFailure::text(path, error, Tabulo::Title());
}

// ---------------------------------------------------------------------------------------------
// Load and unload.

frmTabulo::LoadResult frmTabulo::Form_Load() {
    // No office has been started by this run of the program yet.
    CExcelExporter::setNewExcelInstance(true);

    const QString stored = Tabulo::Registry().ReadRegistry(
        QStringLiteral("StartUp"), QStringLiteral("DatabasePath"), QStringLiteral(""));
    g_oFile.setCurrentFile(stored);
    g_oFile.setCurrentPath(CFile::FilePath(stored));

    QString path = stored;
    if (stored.size() <= 2) {
        // Nothing to open: ask until a file is chosen or the user leaves.
        path = g_oFile.FileOpen(QStringLiteral("Location of database"), Tabulo::SurveyDatabaseFilter(),
                                stored, exitQuestion(), QString());
        if (path.isEmpty()) return LoadResult::Ended;
        if (path.size() < 3) {
            MessageService::MsgBox(QStringLiteral("Please locate a valid Access database"), vb::Exclamation,
                                   Tabulo::Title());
            return LoadResult::Loaded;
        }
    }
    // A database that cannot be opened ends the start (the error goes to start-up).
    openDatabase(path);
    return LoadResult::Loaded;
}

void frmTabulo::openDatabase(const QString& path, bool* openingFailed) {
    // Opened before anything changes, so that a file that cannot be opened leaves the program's
    // database as it was.
    dao::Workspace workspace = dao::DBEngine::Workspaces0();
    if (openingFailed) *openingFailed = true;
    dao::Database database = workspace.OpenDatabase(path);
    if (openingFailed) *openingFailed = false;
    g_oFile.setCurrentFile(path);
    g_oWorkspace = workspace;
    g_oDatabase = database;
    fillReportList();
    showStatusPanels();
    LockFileNotice::tellOnce(path, Tabulo::Title());
}

void frmTabulo::fillReportList() {
    basExportAssistantUtilities::FillListFromDB(ui->lstAvailableQueries,
                                                QStringLiteral("tblExportableResults"),
                                                QStringLiteral("OutputID"), QStringLiteral("Abbreviation"));
}

void frmTabulo::showStatusPanels() {
    m_panels.value(QStringLiteral("Source"))
        ->setText(QStringLiteral("Source: ") + g_oFile.CurrentFile().trimmed());
    m_panels.value(QStringLiteral("User"))
        ->setText(QStringLiteral("User: ") + CWindows().UserName().trimmed());
    ui->sbExcelExporter->repaint();
}

void frmTabulo::Form_Unload() {
    if (isMinimized()) return;
    const QString title = Tabulo::Title();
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

void frmTabulo::Form_Terminate() {
    // A report run may have loaded the assistant unseen; it must not keep the program alive,
    // since Vostra waits for it to end.
    try {
        basExportAssistant::Unload();
    } catch (...) {
    }
    MMain::EndProgram(0);
}

void frmTabulo::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
    Form_Terminate();
}

// ---------------------------------------------------------------------------------------------
// The report list.

void frmTabulo::lstAvailableQueries_DblClick() {
    QListWidgetItem* chosen = ui->lstAvailableQueries->currentItem();
    if (!chosen) return;
    const int answer = MessageService::MsgBox(runQuestion(), vb::YesNo | vb::Question, Tabulo::Title());
    if (answer == vb::Yes) {
        ScreenPointer::hourglass();
        basExporter::RunExport(chosen->text(), qint32(chosen->data(ItemList::ItemDataRole).toLongLong()));
        ScreenPointer::normal();
    } else {
        mnuEditExcelTemplates_Click();
    }
}

// ---------------------------------------------------------------------------------------------
// The Export Assistant.

bool frmTabulo::showExportAssistant() {
    try {
        return basExportAssistant::ShowExportAssistant();
    } catch (const AppError& e) {
        MessageService::MsgBox(QStringLiteral("Unexpected error: ") + e.description() + kCrLf + kCrLf +
                                   QStringLiteral("Source: ") + e.source(),
                               vb::Information, messageTitle());
    } catch (const std::exception& e) {
        MessageService::MsgBox(QStringLiteral("Unexpected error: ") + QString::fromLocal8Bit(e.what()) +
                                   kCrLf + kCrLf + QStringLiteral("Source: ") + Tabulo::Title(),
                               vb::Information, messageTitle());
    }
    return false;
}

void frmTabulo::tbToolBar_ButtonClick(QAction* button) {
    if (button && button->objectName() == QLatin1String("xl")) mnuEditExcelTemplates_Click();
}

void frmTabulo::mnuEditExcelTemplates_Click() {
    if (!showExportAssistant()) return;
    // The assistant has closed: so does Tabulo.
    Form_Unload();
    MMain::EndProgram(0);
}

// ---------------------------------------------------------------------------------------------
// File and Help.

void frmTabulo::mnuFileOpen_Click() {
    QString chosen;
    bool openingFailed = false;
    try {
        basExportAssistant::Unload();
        FileDialogRequest request;
        request.title = QStringLiteral("Location of Database");
        request.filter = Tabulo::SurveyDatabaseFilter();
        request.initialDir = Tabulo::Registry().ReadRegistry(
            QStringLiteral("File"), QStringLiteral("LatestDatabasePath"), QStringLiteral(""));
        chosen = MessageService::GetOpenFileName(request);
        if (chosen.isEmpty()) {
            if (MessageService::MsgBox(closeQuestion(), vb::YesNo | vb::Question | vb::DefaultButton2,
                                       QStringLiteral("Close?")) == vb::Yes)
                MMain::EndProgram(0);
            return;
        }
        if (chosen.size() <= 2) return;
        // A file that cannot be opened leaves the open database current, listed and named in the
        // status bar.
        openDatabase(chosen, &openingFailed);
    } catch (const AppError& e) {
        // A file that cannot be opened is told with its reason; anything else stays unexpected.
        MessageService::MsgBox(openingFailed ? openFailureText(chosen, e) : openErrorText(), vb::Critical,
                               messageTitle());
    }
}

void frmTabulo::mnuFileExit_Click() {
    MMain::EndProgram(0);
}

void frmTabulo::mnuHelpAbout_Click() {
    frmAboutEEA about(this);
    about.exec();
}
