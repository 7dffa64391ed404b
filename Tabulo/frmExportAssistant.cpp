/*
 * A single shared dialog that shows three rows of tree-and-list panes (report queries, query
 * settings, database tables), separated by a draggable vertical splitter, and starts report
 * exports to Excel. ShowExportAssistant installs a fresh CExportAssistant model, creates the
 * window on demand and runs it modally. Before each model call, the caller points the model at a
 * tree/list pair with SetNode. The PaneTree signals reach handlers that set the active-pane flags
 * and show, hide or enable the shared File and Edit menu items; the Edit and toolbar commands then
 * read those flags and the selected report node. Geometry is kept in twips: each placed control
 * stores its twips rectangle in a "twips" property, which the splitter drag reads back. Window
 * placement is saved and restored through SettingsStore.
 */
#include "frmExportAssistant.h"

#include "MMain.h"
#include "TableContentsModel.h"
#include "TabuloGlobals.h"
#include "basEditReportQueries.h"
#include "basExportAssistant.h"
#include "basExporter.h"
#include "basOutputReport.h"
#include "basQueryDestination.h"
#include "basQueryParameters.h"
#include "forms/InputDuringWork.h"
#include "forms/MessageService.h"
#include "forms/ModalDriver.h"
#include "forms/ScreenPointer.h"
#include "forms/ShellIcons.h"
#include "frmTabulo.h"
#include "system/ProgramDateFormat.h"
#include "system/SettingsStore.h"
#include "ui_frmExportAssistant.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

using NodeKind = CExportAssistant::NodeKind;

// Line separator used to join message-box lines and the tutorial text.
const QString kCrLf = QStringLiteral("\r\n");

// Designed geometry of the rows, in twips, from the top of the panes (below the toolbar).
constexpr int kTitleHeight = 300;
constexpr int kTopTreeTop = kTitleHeight;
constexpr int kTopTreeHeight = 3072;
// Each title strip sits 60 or 120 twips below the tree above it, and each tree sits one title
// height below its strip. The middle title is at 300 + 3072 + 60 = 3432 and the middle tree at
// 3732.
constexpr int kMiddleTitleTop = kTopTreeTop + kTopTreeHeight + 60;
constexpr int kMiddleTreeTop = kMiddleTitleTop + kTitleHeight;
constexpr int kMiddleTreeHeight = 972;
// The bottom title is at 3732 + 972 + 120 = 4824 and the bottom tree at 5124. The bottom tree's
// height is not a constant: SizeControls gives it whatever the panes leave below 5124.
constexpr int kBottomTitleTop = kMiddleTreeTop + kMiddleTreeHeight + 120;
constexpr int kBottomTreeTop = kBottomTitleTop + kTitleHeight;
// Width of the grab handle imgSplitter. The drag bar picSplitter shown during a drag is half of
// it, 30 twips.
constexpr int kSplitterWidth = 60;
// The tables row takes what the two rows above leave; the window is never so low that it has
// no room at all (the designed 6500 twips leave it almost none under this desktop's menus).
constexpr int kMinimumBottomRow = 1500;
// resizeEvent pushes the width back up to this value. At exactly 3000 twips, SizeControls's bounds
// of 1500 from either edge meet, so the splitter sits at 1500.
constexpr int kMinimumWidth = 3000;

// The QPointer turns null by itself when the window is deleted, so instance, loadedInstance and
// isLoaded all notice a window that is already gone.
QPointer<frmExportAssistant>& sharedInstance() {
    static QPointer<frmExportAssistant> instance;
    return instance;
}

// By default a popup menu runs modally at the given point. setPopupRunner can replace this
// function, and an empty function restores the default.
frmExportAssistant::PopupRunner& popupRunner() {
    static frmExportAssistant::PopupRunner runner = [](QMenu& menu, const QPoint& at) {
        return menu.exec(at);
    };
    return runner;
}

// Application name under which restorePlacement and savePlacement keep the window's edges and
// size: the program title followed by a fixed suffix.
QString placementApp() {
    return g_oApp.Title() + QStringLiteral("ExportAssistant");
}

// Twips to pixels, divided as a double and rounded to the nearest pixel. The reverse conversion
// elsewhere multiplies, so a twips value that does not divide evenly does not survive a round
// trip. This is why place keeps the exact twips in a property.
int px(int twips) {
    return qRound(twips / double(frmExportAssistant::kTwipsPerPixel));
}

// The column captions that sort as numbers and as dates in the table contents.
const QStringList& numberCaptions() {
    // Matched against the exact header caption in lvTopLevelTables_ColumnClick. A caption found in
    // neither list, nor equal to "Time Block", sorts as text.
    static const QStringList captions = {
        QStringLiteral("Record Num"),      QStringLiteral("ManagementUnitID"),
        QStringLiteral("EstimateID"),      QStringLiteral("UserID"),
        QStringLiteral("GearTypeID"),      QStringLiteral("Week"),
        QStringLiteral("Catch"),           QStringLiteral("UnitsOfGear"),
        QStringLiteral("FishReleased"),    QStringLiteral("TimeBlockID"),
        QStringLiteral("NumberMarked"),    QStringLiteral("PrimaryObserverID"),
        QStringLiteral("Soak Time (hrs)"), QStringLiteral("Gear Count"),
        QStringLiteral("Total Count"),     QStringLiteral("Year"),
        QStringLiteral("NumberDaysOpen"),  QStringLiteral("ObserverGearCount"),
        QStringLiteral("AccessSiteID"),    QStringLiteral("NumberWithClips")};
    return captions;
}
const QStringList& dateCaptions() {
    // Captions that sort as dates. "Time Block" is checked separately in
    // lvTopLevelTables_ColumnClick and sorts as a date too.
    static const QStringList captions = {QStringLiteral("InterviewDate"),  QStringLiteral("FishingStartTime"),
                                         QStringLiteral("FishingEndTime"), QStringLiteral("Time In MU"),
                                         QStringLiteral("StartOpening"),   QStringLiteral("EndOpening"),
                                         QStringLiteral("SurveyStartDate")};
    return captions;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The one window

void frmExportAssistant::ShowExportAssistant() {
    // The pointer shows the hourglass while the model reads the current file's reports and tables.
    ScreenPointer::hourglass();
    try {
        // Each show installs a new CExportAssistant, so nothing from an earlier session's model
        // carries over.
        basExportAssistant::setModel(std::make_unique<CExportAssistant>());
        // Creating the window runs Form_Load, so the saved placement and the first layout are
        // already in place before the model fills the trees.
        frmExportAssistant* window = instance();
        CExportAssistant& model = basExportAssistant::model();
        // The model acts on the pair named by the last SetNode, so each Initialize call must
        // follow the SetNode for its own tree and list.
        model.SetNode(window->tvReports(), window->lvReports());
        model.InitializeReportNode(g_oFile.CurrentFile());
        model.SetNode(window->tvTopLevelTables(), window->lvTopLevelTables());
        model.InitializeTopLevelTableNode(g_oFile.CurrentFile());
        // The user works in the window with the normal pointer.
        ScreenPointer::normal();
        // Blocks until the dialog finishes, for example through done() in mnuFileExit_Click.
        ModalDriver<frmExportAssistant>::run(*window);
    } catch (const AppError& e) {
        ScreenPointer::normal();
        MessageService::MsgBox(e.description(), vb::OKOnly, g_oApp.Title());
    }
    ScreenPointer::normal();
    // The window is deleted after every session, so the next ShowExportAssistant builds a new one.
    unload();
}

frmExportAssistant* frmExportAssistant::instance() {
    QPointer<frmExportAssistant>& shared = sharedInstance();
    // The main window is the parent, so the assistant stays tied to it.
    if (!shared) shared = new frmExportAssistant(MMain::mainWindow());
    return shared.data();
}

frmExportAssistant* frmExportAssistant::loadedInstance() {
    // Unlike instance, this returns null instead of creating a window.
    return sharedInstance().data();
}

bool frmExportAssistant::isLoaded() {
    return !sharedInstance().isNull();
}

void frmExportAssistant::unload() {
    QPointer<frmExportAssistant>& shared = sharedInstance();
    if (!shared) return;
    frmExportAssistant* window = shared.data();
    // The shared pointer is cleared before the delete, so code running during destruction already
    // sees no loaded window.
    shared = nullptr;
    window->hide();
    delete window;
}

void frmExportAssistant::registerWithTabulo() {
    // Hands over three callbacks (show, is-loaded, unload), through which basExportAssistant
    // reaches this form without calling it directly.
    basExportAssistant::setEntries(
        {[] { ShowExportAssistant(); }, [] { return isLoaded(); }, [] { unload(); }});
}

void frmExportAssistant::setPopupRunner(PopupRunner runner) {
    // An empty runner falls back to the default, modal QMenu::exec.
    popupRunner() = runner ? std::move(runner) : [](QMenu& menu, const QPoint& at) { return menu.exec(at); };
}

frmExportAssistant::frmExportAssistant(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmExportAssistant>()) {
    m_ui->setupUi(this);
    // Adds minimize and maximize buttons, which a QDialog does not have by default.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setMinimumWidth(px(kMinimumWidth));

    // The table contents use a model/view (TableContentsModel), while the reports and
    // query-settings lists are QTreeWidgets filled item by item.
    m_tableContents = new TableContentsModel(this);
    QTreeView* contents = m_ui->lvTopLevelTables;
    contents->setModel(m_tableContents);
    contents->header()->setSectionsClickable(true);
    // The view's own sort indicator stays hidden: header clicks reach
    // lvTopLevelTables_ColumnClick, which sorts through the model.
    contents->header()->setSortIndicatorShown(false);
    contents->header()->setStretchLastSection(false);
    contents->header()->setDefaultSectionSize(100);
    for (QTreeWidget* list : {m_ui->lvReports, m_ui->lvUserQueries}) {
        // The two lists start with no columns.
        list->setColumnCount(0);
        list->header()->setSectionsClickable(true);
        list->header()->setStretchLastSection(false);
        list->header()->setDefaultSectionSize(110);
        list->setUniformRowHeights(true);
    }
    // The panes widget takes all extra height in the layout; SizeControls reads that height to
    // size the bottom row.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(m_ui->panes, 1);
    m_ui->panes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The filter sends the handle's mouse events to the imgSplitter_* handlers.
    m_ui->imgSplitter->installEventFilter(this);
    m_ui->imgSplitter->setAttribute(Qt::WA_NoSystemBackground);

    // Status, date and time.
    m_statusPanel = new QLabel(welcomeText(), this);
    m_statusPanel->setObjectName(QStringLiteral("Status"));
    m_statusPanel->setToolTip(welcomeText());
    m_datePanel = new QLabel(this);
    m_datePanel->setObjectName(QStringLiteral("Date"));
    m_timePanel = new QLabel(this);
    m_timePanel->setObjectName(QStringLiteral("Time"));
    // The status text stretches over the free width; the date and time stay at the right end.
    m_ui->sbStatusBar->addWidget(m_statusPanel, 1);
    m_ui->sbStatusBar->addPermanentWidget(m_datePanel);
    m_ui->sbStatusBar->addPermanentWidget(m_timePanel);
    // Fills the date and time panels. It runs once at once, so they are never empty, then every
    // 10000 ms, so the minute shown lags by at most ten seconds.
    auto tick = [this] {
        const QDateTime now = QDateTime::currentDateTime();
        m_datePanel->setText(ProgramDateFormat::formatDate(now.date()));
        m_timePanel->setText(now.toString(QStringLiteral("HH:mm")));
    };
    tick();
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, tick);
    clock->start(10000);

    // Must come before the minimum height below, which reads the size hints of the menu bar and
    // toolbar built here.
    buildMenusAndToolbar();
    connectControls();
    // Chrome heights plus 5124 + 1500 = 6624 twips, so the tables row keeps at least 1500 twips of
    // height.
    setMinimumHeight(m_menuBar->sizeHint().height() + tbToolBar->sizeHint().height() +
                     m_ui->sbStatusBar->sizeHint().height() + px(kBottomTreeTop + kMinimumBottomRow));
    // Registers this window as the one the export run reaches, for example for the status text,
    // repaint and the AutoFit option.
    ExportAssistantLink::setInstance(this);
    // Runs last, after the menus exist, because laying out the controls needs the finished layout.
    Form_Load();
}

frmExportAssistant::~frmExportAssistant() {
    // Clears the link only if it still points here, so a newer window's registration is left
    // alone.
    if (&ExportAssistantLink::instance() == this) ExportAssistantLink::setInstance(nullptr);
}

void frmExportAssistant::buildMenusAndToolbar() {
    m_menuBar = new QMenuBar(this);
    auto add = [this](QMenu* menu, const char* name, const QString& caption,
                      void (frmExportAssistant::*slot)()) {
        // Each action gets an object name, because menuItem and the handlers find menu items by
        // these names.
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mnuFile = m_menuBar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    add(mnuFile, "mnuFileNew", QStringLiteral("&New..."), &frmExportAssistant::mnuFileNew_Click);
    // The separator is named so that showFileExit can hide it together with Exit.
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileSep"));
    add(mnuFile, "mnuFileExit", QStringLiteral("&Exit"), &frmExportAssistant::mnuFileExit_Click);

    mnuEdit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    // Hidden at first; reportsTreeMenuState shows it when a report node is selected.
    add(mnuEdit, "mnuEditNew", QStringLiteral("&New..."), &frmExportAssistant::mnuEditNew_Click)
        ->setVisible(false);
    add(mnuEdit, "mnuEditAdd", QStringLiteral("&Add..."), &frmExportAssistant::mnuEditAdd_Click);
    add(mnuEdit, "mnuEditEdit", QStringLiteral("Edi&t..."), &frmExportAssistant::mnuEditEdit_Click);
    mnuEdit->addSeparator()->setObjectName(QStringLiteral("mnuEditSep"));
    add(mnuEdit, "mnuEditDelete", QStringLiteral("&Delete"), &frmExportAssistant::mnuEditDelete_Click);

    QMenu* options = m_menuBar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    QAction* autoFit = add(options, "mnuOptionsAutoFitExcelColumns", QStringLiteral("AutoFit Excel Columns"),
                           &frmExportAssistant::mnuOptionsAutoFitExcelColumns_Click);
    // Checked by default; autoFitExcelColumns reports this state to the exporter.
    autoFit->setCheckable(true);
    autoFit->setChecked(true);

    QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    add(help, "mnuHelpWhatsThis", QStringLiteral("&What's This?"),
        &frmExportAssistant::mnuHelpWhatsThis_Click);
    // The menu bar sits above the layout's widgets.
    layout()->setMenuBar(m_menuBar);

    tbToolBar = new QToolBar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setIconSize(QSize(24, 24));
    QAction* xl = tbToolBar->addAction(ShellIcons::picture(QStringLiteral("Excel1")), QStringLiteral("xl"));
    xl->setObjectName(QStringLiteral("xl"));
    xl->setToolTip(QStringLiteral("Run selected report (export results to Excel)"));
    connect(xl, &QAction::triggered, this, [this] { tbToolBar_ButtonClick(QStringLiteral("xl")); });
    // Index 0 puts the toolbar above the panes, under the menu bar.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, tbToolBar);
}

void frmExportAssistant::connectControls() {
    // The designer widgets are used as PaneTree to reach its KeyboardMove, MouseDown and MouseUp
    // signals. Each mouse handler stores the point first, so popup() opens the menu there.
    auto* reports = static_cast<PaneTree*>(m_ui->tvReports);
    connect(reports, &QTreeWidget::itemExpanded, this, &frmExportAssistant::tvReports_Expand);
    connect(reports, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { tvReports_NodeClick(node); });
    // A keyboard move does the work of a mouse press and a click together: it sets the pane,
    // refreshes the lists and sets the menu state.
    connect(reports, &PaneTree::KeyboardMove, this, [this](QTreeWidgetItem* node) {
        setPane(Pane::ReportsTree);
        tvReports_NodeClick(node);
        reportsTreeMenuState();
    });
    connect(reports, &PaneTree::MouseDown, this, [this](int button, QPoint at) {
        m_popupAt = at;
        tvReports_MouseDown(button);
    });
    connect(reports, &PaneTree::MouseUp, this, [this](int button, QPoint at) {
        m_popupAt = at;
        tvReports_MouseUp(button);
    });

    auto* reportQueries = static_cast<PaneTree*>(m_ui->lvReports);
    connect(reportQueries, &QTreeWidget::itemClicked, this, [this] { lvReports_ItemClick(); });
    connect(reportQueries, &PaneTree::KeyboardMove, this, [this] {
        setPane(Pane::ReportQueries);
        lvReports_ItemClick();
    });
    connect(reportQueries, &PaneTree::MouseDown, this, [this](int button, QPoint at) {
        m_popupAt = at;
        lvReports_MouseDown(button);
    });
    connect(reportQueries, &PaneTree::MouseUp, this, [this](int button, QPoint at) {
        m_popupAt = at;
        lvReports_MouseUp(button);
    });
    // Sorting errors in this list are dropped without a message.
    connect(reportQueries->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        try {
            basExportAssistant::SortColumn(m_ui->lvReports, section);
        } catch (const AppError&) {
        }
    });

    auto* query = static_cast<PaneTree*>(m_ui->tvUserQueries);
    connect(query, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { tvUserQueries_NodeClick(node); });
    connect(query, &PaneTree::KeyboardMove, this, [this](QTreeWidgetItem* node) {
        setPane(Pane::QueryTree);
        tvUserQueries_NodeClick(node);
    });
    connect(query, &PaneTree::MouseDown, this, [this](int button, QPoint at) {
        m_popupAt = at;
        tvUserQueries_MouseDown(button);
    });
    connect(query, &PaneTree::MouseUp, this, [this](int button, QPoint at) {
        m_popupAt = at;
        tvUserQueries_MouseUp(button);
    });

    auto* settings = static_cast<PaneTree*>(m_ui->lvUserQueries);
    connect(settings, &QTreeWidget::itemClicked, this, [this] { lvUserQueries_ItemClick(); });
    connect(settings->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        try {
            basExportAssistant::SortColumn(m_ui->lvUserQueries, section);
        } catch (const AppError&) {
        }
    });

    auto* tables = static_cast<PaneTree*>(m_ui->tvTopLevelTables);
    connect(tables, &QTreeWidget::itemExpanded, this, &frmExportAssistant::tvTopLevelTables_Expand);
    connect(tables, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { tvTopLevelTables_NodeClick(node); });
    connect(tables, &PaneTree::KeyboardMove, this,
            [this](QTreeWidgetItem* node) { tvTopLevelTables_NodeClick(node); });

    QTreeView* contents = m_ui->lvTopLevelTables;
    // The handler counts columns from 1, so the 0-based section is shifted here and back by one
    // there.
    connect(contents->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { lvTopLevelTables_ColumnClick(section + 1); });
    connect(contents, &QTreeView::clicked, this, [this] { lvTopLevelTables_ItemClick(); });
    connect(m_tableContents, &TableContentsModel::readFailed, this,
            [this](const AppError& e) { genericMessage(ReportStore::withContactLine(e)); });
}

// ---------------------------------------------------------------------------------------------
// Loading, placement and layout

void frmExportAssistant::Form_Load() {
    // Placement is restored first, so the width below is already the saved one.
    restorePlacement();
    m_bMoving = m_bReportsTreeActive = m_bReportQueriesActive = m_bQueryTreeActive = false;
    // The splitter starts at 40% of the width in twips. For a window 6500 twips wide, X = 2600.
    int X = int(0.4 * width() * kTwipsPerPixel);
    SizeControls(X);
}

void frmExportAssistant::restorePlacement() {
    // A value that cannot be read leaves that edge or size as designed; the others are still read.
    const QString app = placementApp();
    // Missing keys fall back to 1000 twips for the edges and 6500 twips for the size. Surrounding
    // spaces are trimmed before parsing. A stored "6500" becomes 6500 / kTwipsPerPixel rounded to
    // pixels.
    auto read = [&app](const char* key, const char* fallback, int& target) {
        bool ok = false;
        const float value = SettingsStore::getSetting(app, QStringLiteral("Settings"),
                                                      QString::fromLatin1(key), QString::fromLatin1(fallback))
                                .trimmed()
                                .toFloat(&ok);
        if (ok) target = qRound(value / kTwipsPerPixel);
    };
    // The current geometry is the default for any value that cannot be parsed.
    int left = x(), top = y(), w = width(), h = height();
    read("MainLeft", "1000", left);
    read("MainTop", "1000", top);
    read("MainWidth", "6500", w);
    read("MainHeight", "6500", h);
    move(left, top);
    resize(w, h);
}

bool frmExportAssistant::savePlacement() {
    // Stores the edges and size in twips, the same unit restorePlacement divides back into pixels.
    const QString app = placementApp();
    const QString section = QStringLiteral("Settings");
    // The first value that cannot be written ends the writing.
    return SettingsStore::saveSetting(app, section, QStringLiteral("MainLeft"),
                                      QString::number(x() * kTwipsPerPixel)) &&
           SettingsStore::saveSetting(app, section, QStringLiteral("MainTop"),
                                      QString::number(y() * kTwipsPerPixel)) &&
           SettingsStore::saveSetting(app, section, QStringLiteral("MainWidth"),
                                      QString::number(width() * kTwipsPerPixel)) &&
           SettingsStore::saveSetting(app, section, QStringLiteral("MainHeight"),
                                      QString::number(height() * kTwipsPerPixel));
}

void frmExportAssistant::place(QWidget* widget, int left, int top, int width, int height) {
    // Negative sizes, for example when the window is very short, are clamped to zero pixels. The
    // property keeps the unclamped twips rectangle.
    widget->setGeometry(px(left), px(top), std::max(0, px(width)), std::max(0, px(height)));
    widget->setProperty("twips", QRect(left, top, width, height));
}

QRect frmExportAssistant::twipsGeometry(const QString& controlName) const {
    // A control that is missing or was never placed gives a null rectangle.
    const QWidget* widget = findChild<QWidget*>(controlName);
    return widget ? widget->property("twips").toRect() : QRect();
}

void frmExportAssistant::SizeControls(int& X) {
    // X is clamped to at least 1500 twips from each edge. With W = 8000, X = 7000 becomes 6500.
    // With W = 2800, X first rises to 1500 and then drops to 1300.
    const int W = width() * kTwipsPerPixel;
    if (X < 1500) X = 1500;
    if (X > W - 1500) X = W - 1500; // on a window narrower than 3000 this bound wins
    m_ui->picSplitter->raise();

    // Applies pending layout changes, so the panes height read next matches the current window
    // size.
    layout()->activate();
    const int panesHeight = m_ui->panes->height() * kTwipsPerPixel;
    const int treeWidth = X;
    const int listLeft = X + 40;
    // The list starts 40 twips right of X and ends 100 twips short of the right edge: X + 40 + (W
    // − X − 140) = W − 100.
    const int listWidth = W - (treeWidth + 140);
    // The bottom tree gets what remains below 5124 twips, and never a negative height.
    const int bottomHeight = std::max(0, panesHeight - kBottomTreeTop);
    // Kept so that resizeEvent can lay out again with the same splitter position.
    m_splitterLeft = X;

    struct Row {
        QWidget* strip;
        QLabel* title0;
        QLabel* title1;
        QWidget* tree;
        QWidget* list;
        int stripTop;
        int treeTop;
        int height;
    };
    // Titles are placed at top 0 within their strip. Trees and lists are placed at the row's tree
    // top within the panes. The second title is indented 20 twips and narrowed by 40.
    const Row rows[] = {
        {m_ui->picTitles, m_ui->lblTitleMain_0, m_ui->lblTitleMain_1, m_ui->tvReports, m_ui->lvReports, 0,
         kTopTreeTop, kTopTreeHeight},
        {m_ui->Picture1, m_ui->lblTitleQueries_0, m_ui->lblTitleQueries_1, m_ui->tvUserQueries,
         m_ui->lvUserQueries, kMiddleTitleTop, kMiddleTreeTop, kMiddleTreeHeight},
        {m_ui->Picture2, m_ui->lblTitleTopTables_0, m_ui->lblTitleTopTables_1, m_ui->tvTopLevelTables,
         m_ui->lvTopLevelTables, kBottomTitleTop, kBottomTreeTop, bottomHeight},
    };
    for (const Row& row : rows) {
        place(row.strip, 0, row.stripTop, W, kTitleHeight);
        place(row.title0, 0, 0, treeWidth, kTitleHeight);
        place(row.title1, listLeft + 20, 0, listWidth - 40, kTitleHeight);
        place(row.tree, 0, row.treeTop, treeWidth, row.height);
        place(row.list, listLeft, row.treeTop, listWidth, row.height);
    }
    // The handle runs from the top tree to the bottom of the bottom tree: kBottomTreeTop +
    // bottomHeight − 300 twips tall.
    place(m_ui->imgSplitter, X, kTopTreeTop, kSplitterWidth, kBottomTreeTop + bottomHeight - kTopTreeTop);
    m_ui->imgSplitter->raise();
    // During a drag, the drag bar must stay above the relaid controls and the handle.
    if (m_bMoving) m_ui->picSplitter->raise();
}

void frmExportAssistant::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Any width below the minimum is pushed back up before the controls are laid out.
    if (width() * kTwipsPerPixel < kMinimumWidth) resize(px(kMinimumWidth), height());
    m_ui->imgSplitter->raise();
    // Lays out again at the last splitter position. SizeControls clamps it again for the new
    // width, which can move it.
    int X = m_splitterLeft;
    SizeControls(X);
}

void frmExportAssistant::imgSplitter_MouseDown() {
    // The handle's twips rectangle comes from the property stored by place, not from its pixel
    // geometry.
    const QRect handle = twipsGeometry(QStringLiteral("imgSplitter"));
    // Starting from the handle's position, a release without any move leaves the splitter where it
    // was.
    m_barLeft = handle.left();
    m_ui->picSplitter->raise();
    place(m_ui->picSplitter, handle.left(), handle.top(), handle.width() / 2, handle.height() - 20);
    m_ui->picSplitter->show();
    m_bMoving = true;
}

void frmExportAssistant::imgSplitter_MouseMove(int x) {
    if (!m_bMoving) return;
    const int W = width() * kTwipsPerPixel;
    // The mouse x is relative to the handle and already in twips. Adding the handle's left edge
    // gives a window position.
    int pos = twipsGeometry(QStringLiteral("imgSplitter")).left() + x;
    if (pos < 500) pos = 500;
    // These bounds (500) are looser than SizeControls's (1500), so the position is clamped again
    // on release. With W = 6000 and pos = 300, the bar shows at 500 and the splitter settles at
    // 1500.
    if (pos > W - 500) pos = W - 500;
    m_barLeft = pos;
    const QRect bar = twipsGeometry(QStringLiteral("picSplitter"));
    place(m_ui->picSplitter, pos, bar.top(), bar.width(), bar.height());
    m_ui->picSplitter->raise();
}

void frmExportAssistant::imgSplitter_MouseUp() {
    // A release without a drag in progress does nothing.
    if (!m_bMoving) return;
    int X = m_barLeft;
    SizeControls(X);
    m_ui->picSplitter->hide();
    m_bMoving = false;
}

bool frmExportAssistant::eventFilter(QObject* watched, QEvent* event) {
    // Press, move and release on the handle are all consumed. Only a left press starts a drag;
    // moves before that are ignored because m_bMoving is false.
    if (watched == m_ui->imgSplitter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) imgSplitter_MouseDown();
            return true;
        case QEvent::MouseMove:
            imgSplitter_MouseMove(int(static_cast<QMouseEvent*>(event)->position().x()) * kTwipsPerPixel);
            return true;
        case QEvent::MouseButtonRelease:
            imgSplitter_MouseUp();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmExportAssistant::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the assistant: closing it ends Tabulo.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Controls, texts and small helpers

QTreeWidget* frmExportAssistant::tvReports() const {
    // Accessors through which the model is pointed at each tree/list pair.
    return m_ui->tvReports;
}
QTreeWidget* frmExportAssistant::lvReports() const {
    return m_ui->lvReports;
}
QTreeWidget* frmExportAssistant::tvUserQueries() const {
    return m_ui->tvUserQueries;
}
QTreeWidget* frmExportAssistant::lvUserQueries() const {
    return m_ui->lvUserQueries;
}
QTreeWidget* frmExportAssistant::tvTopLevelTables() const {
    return m_ui->tvTopLevelTables;
}
QTreeView* frmExportAssistant::lvTopLevelTables() const {
    return m_ui->lvTopLevelTables;
}

QAction* frmExportAssistant::menuItem(const QString& name) const {
    // Looks up an action anywhere among the window's children by object name; an unknown name
    // gives null.
    return findChild<QAction*>(name);
}

QMenu* frmExportAssistant::menu(const QString& name) const {
    return findChild<QMenu*>(name);
}

QString frmExportAssistant::title(const QString& labelName) const {
    // Text of the named label, or an empty string if there is no such label.
    const QLabel* label = findChild<QLabel*>(labelName);
    return label ? label->text() : QString();
}

QString frmExportAssistant::welcomeText() {
    // Shown in the status panel and its tooltip when the window opens.
    return QStringLiteral(
        "Welcome to Excel Export Assistant!  Use me to find and set parameters for custom reports.");
}

QString frmExportAssistant::refusalText() {
    // Shown when the Excel button is pressed while the selected node is not a report.
    return QStringLiteral(
        "You must select a valid user report to export to Excel.  Please try again after selecting a valid "
        "report.");
}

QString frmExportAssistant::whatsThisText() {
    // The tutorial lines are joined with CRLF, and the empty entries make blank lines.
    return QStringList{
        QStringLiteral("Quick Tutorial: ''How to use Tabulo Export Assistant's multi-pane interface''"),
        QString(),
        QStringLiteral(
            "Top-Left: Displays current list of Tabulo reports.  Use this pane to select, and edit "
            "reports."),
        QStringLiteral("Top-Right: Displays the list of Access queries associated with the selected Tabulo "
                       "report.  Use this pane to select component queries, and view their parameter and "
                       "destination settings."),
        QString(),
        QStringLiteral(
            "Middle-Left (static): Indicates whether the selected Access query contains parameters "
            "together with its required destination settings.  Click to show parameters or "
            "destination settings for the selected query."),
        QStringLiteral("Middle-Right: Shows currently defined parameters and destination settings."),
        QString(),
        QStringLiteral("Bottom-Left: Lists all underlying database tables."),
        QStringLiteral("\t>>> Use this pane to look up the tables containing specific numeric IDs/parameters "
                       "needed by a particular query"),
        QStringLiteral(
            "Bottom-Right: Shows the underlying contents of the selected database table.  Use this "
            "to find the meaning of a numeric ID for a specific parameter. (Read only)."),
    }
        .join(kCrLf);
}

CExportAssistant& frmExportAssistant::model() const {
    // The model belongs to basExportAssistant, not to the window, and ShowExportAssistant replaces
    // it on every show.
    return basExportAssistant::model();
}

void frmExportAssistant::genericMessage(const AppError& e) {
    // The pointer is reset before the box, so no wait cursor stays behind it.
    ScreenPointer::normal();
    MessageService::MsgBox(QStringLiteral("Error: ") + QString::number(e.number()) + kCrLf + e.description(),
                           vb::OKOnly, g_oApp.Title());
}

void frmExportAssistant::showFileExit(bool shown) {
    // Exit and its separator are always shown or hidden together.
    menuItem(QStringLiteral("mnuFileSep"))->setVisible(shown);
    menuItem(QStringLiteral("mnuFileExit"))->setVisible(shown);
}

void frmExportAssistant::setPane(Pane pane) {
    // Sets at most one of the three flags; Pane::None clears all of them.
    m_bReportsTreeActive = pane == Pane::ReportsTree;
    m_bReportQueriesActive = pane == Pane::ReportQueries;
    m_bQueryTreeActive = pane == Pane::QueryTree;
}

frmExportAssistant::Pane frmExportAssistant::activePane() const {
    // The flags are read in this order, but setPane never leaves more than one of them set.
    if (m_bReportsTreeActive) return Pane::ReportsTree;
    if (m_bReportQueriesActive) return Pane::ReportQueries;
    if (m_bQueryTreeActive) return Pane::QueryTree;
    return Pane::None;
}

void frmExportAssistant::popup(QMenu* menu) {
    // Opens the menu at the point stored by the last PaneTree mouse signal.
    popupRunner()(*menu, m_popupAt);
}

QTreeWidgetItem* frmExportAssistant::selectedReportNode() const {
    // The current item of the reports tree, which can be null.
    return m_ui->tvReports->currentItem();
}

// ---------------------------------------------------------------------------------------------
// What the run and the exporter reach

void frmExportAssistant::setStatusText(const QString& text) {
    // Status text set by the export run; the sort in lvTopLevelTables_ColumnClick also swaps it
    // for a while.
    m_statusPanel->setText(text);
}

QString frmExportAssistant::statusText() const {
    return m_statusPanel->text();
}

void frmExportAssistant::refresh() {
    // Paints at once instead of waiting for the event loop, and only while the window is visible.
    if (isVisible()) repaint();
}

bool frmExportAssistant::autoFitExcelColumns() const {
    // Read by the exporter to decide whether Excel columns are auto-fitted.
    return menuItem(QStringLiteral("mnuOptionsAutoFitExcelColumns"))->isChecked();
}

// ---------------------------------------------------------------------------------------------
// The reports row

void frmExportAssistant::tvReports_Expand(QTreeWidgetItem* node) {
    // The model is pointed at the reports pair first, because ExpandNode works on the pair last
    // set.
    WaitCursor wait;
    try {
        model().SetNode(m_ui->tvReports, m_ui->lvReports);
        model().ExpandNode(node);
    } catch (const AppError& e) {
        genericMessage(e);
    }
}

void frmExportAssistant::tvReports_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    WaitCursor wait;
    try {
        // Clicking a report node turns Add, Edit and Delete back on; other handlers disable them.
        showFileExit(true);
        for (const char* name : {"mnuEditAdd", "mnuEditEdit", "mnuEditDelete"})
            menuItem(QString::fromLatin1(name))->setEnabled(true);
        model().SetNode(m_ui->tvReports, m_ui->lvReports);
        // Choosing another node empties the query settings row. Resetting m_middleShows stops
        // lvReports_ItemClick from reopening a setting kind.
        CExportAssistant::ClearNode(m_ui->tvUserQueries, m_ui->lvUserQueries);
        m_middleShows = NodeKind::None;
        m_ui->lblTitleQueries_0->setText(QStringLiteral("Query"));
        m_ui->lblTitleMain_0->setText(QStringLiteral("Report - ") + node->text(0));
        if (CExportAssistant::kindOf(node) == NodeKind::OutputReport)
            m_ui->lvReports->clear(); // the items go, the column headers stay
        else
            model().ListProperties(m_ui->tvReports, node);
    } catch (const AppError& e) {
        genericMessage(e);
    }
}

void frmExportAssistant::reportsTreeMenuState() {
    // Menu state depends on the kind of node selected in the reports tree; node kinds not listed
    // here leave the menus as they are.
    auto item = [this](const char* name) { return menuItem(QString::fromLatin1(name)); };
    switch (CExportAssistant::kindOf(selectedReportNode())) {
    case NodeKind::Report:
        item("mnuEditNew")->setVisible(true);
        item("mnuEditNew")->setEnabled(true);
        item("mnuEditAdd")->setVisible(false);
        item("mnuEditEdit")->setVisible(true);
        item("mnuEditDelete")->setVisible(true);
        break;
    case NodeKind::OutputReport:
        item("mnuFileNew")->setEnabled(true);
        showFileExit(false);
        item("mnuEditNew")->setEnabled(true);
        item("mnuEditEdit")->setEnabled(false);
        item("mnuEditDelete")->setEnabled(false);
        break;
    case NodeKind::ReportsRoot:
        item("mnuFileNew")->setEnabled(false);
        item("mnuEditNew")->setEnabled(false);
        item("mnuEditEdit")->setEnabled(false);
        item("mnuEditDelete")->setEnabled(false);
        break;
    default:
        break;
    }
}

void frmExportAssistant::tvReports_MouseDown(int /*button*/) {
    // The mouse button is ignored; any press makes the reports tree the active pane for later Edit
    // commands.
    setPane(Pane::ReportsTree);
    reportsTreeMenuState();
}

void frmExportAssistant::tvReports_MouseUp(int button) {
    // The state is set again on release, and only release with button 2 opens a menu. A Report
    // node gets the Edit menu and an OutputReport node the File menu.
    reportsTreeMenuState();
    if (button != 2) return;
    switch (CExportAssistant::kindOf(selectedReportNode())) {
    case NodeKind::Report:
        popup(mnuEdit);
        break;
    case NodeKind::OutputReport:
        popup(mnuFile);
        break;
    default:
        break;
    }
}

void frmExportAssistant::lvReports_MouseDown(int /*button*/) {
    // Marks the query list as the pane that Add and Delete act on.
    setPane(Pane::ReportQueries);
}

void frmExportAssistant::lvReports_MouseUp(int button) {
    auto item = [this](const char* name) { return menuItem(QString::fromLatin1(name)); };
    // For the query list, Add and Delete are enabled, Edit is disabled and New is hidden. The menu
    // opens only on button 2.
    item("mnuEditNew")->setVisible(false);
    item("mnuEditAdd")->setVisible(true);
    item("mnuEditAdd")->setEnabled(true);
    item("mnuEditEdit")->setVisible(true);
    item("mnuEditEdit")->setEnabled(false);
    item("mnuEditDelete")->setVisible(true);
    item("mnuEditDelete")->setEnabled(true);
    if (button == 2) popup(mnuEdit);
}

void frmExportAssistant::lvReports_ItemClick() {
    // Column 0 holds the query name and column 1 its ID; text that is not a number gives an ID of
    // 0.
    WaitCursor wait;
    showFileExit(true);
    QTreeWidgetItem* chosen = m_ui->lvReports->currentItem();
    if (!chosen) return;
    try {
        model().SetNode(m_ui->tvUserQueries, m_ui->lvUserQueries);
        model().InitializeUserQueryNode(chosen->text(0), chosen->text(1).toInt());
        // The middle list keeps showing the same kind of setting, for the newly chosen query.
        QTreeWidgetItem* root = m_ui->tvUserQueries->topLevelItem(0);
        // When the middle list last showed destination or parameters, it shows the same kind for
        // the new query; a query without that node gets an empty list.
        if (root && (m_middleShows == NodeKind::Destination || m_middleShows == NodeKind::Parameters)) {
            QTreeWidgetItem* setting = CExportAssistant::childOfKind(root, m_middleShows);
            if (setting)
                model().ListProperties(m_ui->tvUserQueries, setting);
            else
                CExportAssistant::ClearNode(nullptr, m_ui->lvUserQueries); // this query has none
        }
    } catch (const AppError& e) {
        genericMessage(e);
    }
}

// ---------------------------------------------------------------------------------------------
// The query row

void frmExportAssistant::tvUserQueries_NodeClick(QTreeWidgetItem* node) {
    // The kind of the clicked node is kept, so choosing another query shows the same setting kind
    // again.
    if (!node) return;
    WaitCursor wait;
    try {
        showFileExit(true);
        model().SetNode(m_ui->tvUserQueries, m_ui->lvUserQueries);
        m_ui->lblTitleQueries_0->setText(QStringLiteral("Query - ") + node->text(0));
        m_middleShows = CExportAssistant::kindOf(node);
        model().ListProperties(m_ui->tvUserQueries, node);
    } catch (const AppError& e) {
        genericMessage(e);
    }
}

void frmExportAssistant::tvUserQueries_MouseDown(int /*button*/) {
    setPane(Pane::QueryTree);
}

void frmExportAssistant::tvUserQueries_MouseUp(int button) {
    // Only setting nodes and the query root change the menus. Edit is enabled for settings alone,
    // and only settings open the Edit menu, on button 2.
    const NodeKind kind = CExportAssistant::kindOf(m_ui->tvUserQueries->currentItem());
    const bool setting = kind == NodeKind::Destination || kind == NodeKind::Parameters;
    if (!setting && kind != NodeKind::QueryRoot) return;
    menuItem(QStringLiteral("mnuEditAdd"))->setEnabled(false);
    menuItem(QStringLiteral("mnuEditEdit"))->setEnabled(setting);
    menuItem(QStringLiteral("mnuEditDelete"))->setEnabled(false);
    if (setting && button == 2) popup(mnuEdit);
}

void frmExportAssistant::lvUserQueries_ItemClick() {
    // A click on a row shows Exit again, which an OutputReport selection may have hidden.
    showFileExit(true);
}

// ---------------------------------------------------------------------------------------------
// The tables row

void frmExportAssistant::tvTopLevelTables_Expand(QTreeWidgetItem* node) {
    // The model is pointed at the tables pair first, because ExpandNode works on the pair last
    // set.
    WaitCursor wait;
    try {
        showFileExit(true);
        model().SetNode(m_ui->tvTopLevelTables, m_ui->lvTopLevelTables);
        model().ExpandNode(node);
    } catch (const AppError& e) {
        genericMessage(e);
    }
}

void frmExportAssistant::tvTopLevelTables_NodeClick(QTreeWidgetItem* node) {
    // Add, Edit and Delete do not apply to tables. The sort state is reset, so the first header
    // click on new contents starts afresh.
    if (!node) return;
    WaitCursor wait;
    try {
        for (const char* name : {"mnuEditAdd", "mnuEditEdit", "mnuEditDelete"})
            menuItem(QString::fromLatin1(name))->setEnabled(false);
        model().SetNode(m_ui->tvTopLevelTables, m_ui->lvTopLevelTables);
        m_ui->lblTitleTopTables_1->setText(QStringLiteral("Contents - ") + node->text(0));
        model().ListProperties(m_ui->tvTopLevelTables, node);
        m_lastColumnClicked = 0;
        m_bColumnFlag = false;
    } catch (const AppError& e) {
        genericMessage(e);
    }
}

void frmExportAssistant::lvTopLevelTables_ColumnClick(int columnHeader) {
    WaitCursor wait;
    // A long table takes a while to sort: the window says so and goes on painting meanwhile. What
    // the user clicks or types meanwhile is dropped: it was meant for the rows as they stood.
    const QString sorting = QStringLiteral("Sorting records...");
    // Remembers the text that the sort message replaces. The guard puts it back only if the
    // message is still showing, so a status set during the sort is kept.
    QString told = m_statusPanel->text();
    InputDuringWork input;
    const auto tellAgain = qScopeGuard([&] {
        if (m_statusPanel->text() == sorting) m_statusPanel->setText(told);
    });
    const auto progress = [&] {
        if (m_statusPanel->text() != sorting) {
            told = m_statusPanel->text();
            m_statusPanel->setText(sorting);
        }
        input.letPaint();
        return true;
    };
    try {
        // A second click on the same column reverses it; another column starts afresh.
        m_bColumnFlag = columnHeader == m_lastColumnClicked ? !m_bColumnFlag : false;
        // A column index with no caption gives an empty string and sorts as text. Trace: a first
        // click on "Catch" passes true, a second click passes false, a third passes true again; a
        // first click on a text column passes false.
        const QString caption = m_tableContents->captions().value(columnHeader - 1);
        using Kind = TableContentsModel::SortKind;
        // Numbers and dates come largest first on the first click, texts from A.
        if (numberCaptions().contains(caption))
            m_tableContents->sortBy(columnHeader - 1, Kind::Number, !m_bColumnFlag, progress);
        else if (dateCaptions().contains(caption) || caption == QLatin1String("Time Block"))
            m_tableContents->sortBy(columnHeader - 1, Kind::Date, !m_bColumnFlag, progress);
        else
            m_tableContents->sortBy(columnHeader - 1, Kind::Text, m_bColumnFlag, progress);
        // Recorded only after a sort succeeds, so a failed sort does not count as the first click.
        m_lastColumnClicked = columnHeader;
    } catch (const AppError& e) {
        // An AppError numbered 91 ends the click silently; any other AppError shows a generic
        // message.
        if (e.number() == 91) return;
        MessageService::MsgBox(QStringLiteral("Unexpected error during: ") + kCrLf +
                                   QStringLiteral(" frmExportAssistant::lvTopLevelTables::ColumnClick"),
                               vb::Critical, g_oApp.Title());
    }
}

void frmExportAssistant::lvTopLevelTables_ItemClick() {
    // A click in the contents shows Exit again.
    showFileExit(true);
}

// ---------------------------------------------------------------------------------------------
// Commands

void frmExportAssistant::mnuFileNew_Click() {
    // File New does the same as Edit New.
    mnuEditNew_Click();
}

void frmExportAssistant::mnuEditNew_Click() {
    // ReportStore::NoID opens the output report dialog for a new report.
    basOutputReport::frmOutputReport_OnShow(ReportStore::NoID);
    basOutputReport::ShowDialog();
}

void frmExportAssistant::mnuEditAdd_Click() {
    // Works only when the query list is the active pane. The editor and the refresh swallow their
    // errors separately, so the refresh runs even if the editor fails.
    if (!m_bReportQueriesActive) return;
    try {
        basEditReportQueries::frmEditReportQueries_OnShow(CExportAssistant::idOf(selectedReportNode()));
    } catch (...) {
    }
    try {
        tvReports_NodeClick(selectedReportNode());
    } catch (...) {
    }
}

void frmExportAssistant::mnuEditEdit_Click() {
    try {
        // In the query tree, a destination or parameters node opens its dialog with the query's ID
        // and, when the selected report node is a Report, that report's ID, otherwise NoID.
        if (m_bQueryTreeActive) {
            QTreeWidgetItem* node = m_ui->tvUserQueries->currentItem();
            const qint32 queryID = CExportAssistant::idOf(node);
            // The query was chosen among the chosen report's queries.
            const QTreeWidgetItem* report = selectedReportNode();
            const qint32 reportID = CExportAssistant::kindOf(report) == NodeKind::Report
                                        ? CExportAssistant::idOf(report)
                                        : ReportStore::NoID;
            switch (CExportAssistant::kindOf(node)) {
            case NodeKind::Destination:
                basQueryDestination::frmQueryDestination_OnShow(queryID, reportID);
                break;
            case NodeKind::Parameters:
                basQueryParameters::frmQueryParameters_OnShow(queryID, reportID);
                break;
            default:
                break; // the query itself has nothing to edit
            }
            return;
        }
        // From any other pane, Edit opens the output report dialog for the selected report node.
        basOutputReport::frmOutputReport_OnShow(CExportAssistant::idOf(selectedReportNode()));
    } catch (...) {
    }
}

void frmExportAssistant::mnuEditDelete_Click() {
    // In the reports tree, only Report nodes can be deleted; afterwards the parent of the current
    // node is expanded again to list the reports anew.
    if (m_bReportsTreeActive) {
        QTreeWidgetItem* node = selectedReportNode();
        try {
            if (CExportAssistant::kindOf(node) == NodeKind::Report)
                basOutputReport::frmOutputReport_OnDelete(CExportAssistant::idOf(node), node->text(0));
        } catch (...) {
        }
        // Whatever the answer, the reports are listed again.
        try {
            node = selectedReportNode();
            if (node && node->parent()) tvReports_Expand(node->parent());
        } catch (...) {
        }
    } else if (m_bReportQueriesActive) {
        // In the query list, Delete opens the same report queries editor as Add and then refreshes
        // the list.
        try {
            basEditReportQueries::frmEditReportQueries_OnShow(CExportAssistant::idOf(selectedReportNode()));
        } catch (...) {
        }
        try {
            tvReports_NodeClick(selectedReportNode());
        } catch (...) {
        }
    }
}

void frmExportAssistant::mnuFileExit_Click() {
    // The placement is not saved while minimized, so the stored edges and size are not those of
    // the minimized window.
    if (!isMinimized()) savePlacement();
    done(QDialog::Accepted);
}

void frmExportAssistant::mnuOptionsAutoFitExcelColumns_Click() {
    // The action checks itself when triggered from the menu; a call from code flips it here.
    QAction* autoFit = menuItem(QStringLiteral("mnuOptionsAutoFitExcelColumns"));
    if (sender() != autoFit) autoFit->setChecked(!autoFit->isChecked());
}

void frmExportAssistant::mnuHelpWhatsThis_Click() {
    // Shows the tutorial text under the program title.
    MessageService::MsgBox(whatsThisText(), vb::Information,
                           g_oApp.Title() + QStringLiteral(" - Export Assistant"));
}

void frmExportAssistant::tbToolBar_ButtonClick(const QString& key) {
    // Only the "xl" button is handled.
    if (key != QLatin1String("xl")) return;
    try {
        QTreeWidgetItem* node = selectedReportNode();
        // Anything but a Report node, including no selection, is refused with a message.
        if (CExportAssistant::kindOf(node) != NodeKind::Report) {
            MessageService::MsgBox(refusalText(), vb::Information, QStringLiteral("Excel Export Assistant"));
            return;
        }
        // Starts the export with the report's name and ID; an AppError from it is shown with its
        // source.
        basExporter::RunExport(node->text(0), CExportAssistant::idOf(node));
    } catch (const AppError& e) {
        MessageService::MsgBox(QStringLiteral("Unexpected error: ") + e.description() + kCrLf + kCrLf +
                                   QStringLiteral("Source: ") + e.source(),
                               vb::Information, QStringLiteral("Excel Export Assistant"));
    }
}
