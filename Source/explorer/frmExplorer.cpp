/*
 * Runs the explorer window: a tree built from CExplorer at its first showing, and a list (an
 * ExplorerListModel in a ReportListView) showing what the selected node names, either a database
 * table read only or a survey topic's rows, filtered or not. Every listing goes through
 * tvTreeView_NodeClick, which empties the list and asks CExplorer to fill it; the Use filter box,
 * Refresh, the filter command and edits made from the popup all run it again. Filter criteria come
 * from basFindItem's dialog and are handed to CExplorer's setters before the topic is listed
 * again. Form_Unload runs once however the window ends, saving its placement in twips.
 */
#include "frmExplorer.h"

#include "AppGlobals.h"
#include "CExplorer.h"
#include "ExplorerImages.h"
#include "ExplorerListModel.h"
#include "ExplorerTopic.h"
#include "ModalDriver.h"
#include "ScreenPointer.h"
#include "TopicQueries.h"
#include "WindowHooks.h"
#include "basFindItem.h"
#include "forms/InputDuringWork.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"
#include "ui_frmExplorer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The QPointer goes null when a shared window closes and deletes itself (WA_DeleteOnClose), so the
// next ShowShared builds a new one.
QPointer<frmExplorer>& sharedInstance() {
    static QPointer<frmExplorer> instance;
    return instance;
}

// Shows the list's popup and returns the chosen action or null; replaceable through
// setPopupRunner, whose empty runner restores this default.
frmExplorer::PopupRunner& popupRunner() {
    static frmExplorer::PopupRunner runner = [](QMenu& menu, const QPoint& at) { return menu.exec(at); };
    return runner;
}

// The window's placement is kept under the program's title with -Explorer appended, apart from the
// ViewMode setting, which Form_Unload saves under the plain title.
QString placementApp() {
    return g_oApp.Title() + QStringLiteral("-Explorer");
}

// Tells whether a change of the current row comes from a key the user pressed (and not from the
// view choosing a row of its own when it gets the focus).
class KeyPressFilter : public QObject {
public:
    using QObject::QObject;
    bool keyDown() const { return m_down; }

protected:
    // The flag is set at a key press and cleared by a zero-delay timer once control is back in the
    // event loop, so a current-item change that the key causes while being handled sees it set.
    // Returning false lets the view handle the key as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            m_down = true;
            QTimer::singleShot(0, this, [this] { m_down = false; });
        }
        return false;
    }

private:
    bool m_down = false;
};

// Records the button of every press in the list before the list reacts to it, and passes on its
// requests for the popup menu, telling the mouse's from the keyboard's.
class ListMouseFilter : public QObject {
public:
    ListMouseFilter(QObject* parent, std::function<void(int)> onPress,
                    std::function<void(QPoint, bool)> onMenu)
        : QObject(parent), m_onPress(std::move(onPress)), m_onMenu(std::move(onMenu)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* e = static_cast<QMouseEvent*>(event);
            // Right is 2 and middle 4; every other button counts as 1, so only a right press lets
            // lvListView_Click show the menu.
            m_onPress(e->button() == Qt::RightButton ? 2 : e->button() == Qt::MiddleButton ? 4 : 1);
        } else if (event->type() == QEvent::ContextMenu) {
            const auto* e = static_cast<QContextMenuEvent*>(event);
            m_onMenu(e->pos(), e->reason() == QContextMenuEvent::Mouse);
            // Consumed here so the view does no context-menu handling of its own.
            return true;
        }
        return false;
    }

private:
    std::function<void(int)> m_onPress;
    std::function<void(QPoint, bool)> m_onMenu;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Opening

frmExplorer* frmExplorer::shared() {
    return sharedInstance().data();
}

// A visible window is only brought to the front; a hidden one is shown modally through ModalDriver
// or left modeless. The new window's parent is whichever window was active then.
void frmExplorer::ShowShared(bool modal) {
    QPointer<frmExplorer>& instance = sharedInstance();
    if (!instance) {
        instance = new frmExplorer(QApplication::activeWindow());
        instance->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (instance->isVisible()) {
        instance->raise();
        instance->activateWindow();
        return;
    }
    if (modal) {
        ModalDriver<frmExplorer>::run(*instance);
    } else {
        instance->show();
        instance->raise();
        instance->activateWindow();
    }
}

// A window of its own on the stack, apart from the shared one; the topic is set before it is
// shown, so Form_Load selects and lists that node.
void frmExplorer::OpenOnTopic(QWidget* parent, const QString& topic) {
    frmExplorer explorer(parent);
    explorer.setLoadTopicIs(topic);
    ModalDriver<frmExplorer>::run(explorer);
}

void frmExplorer::setPopupRunner(PopupRunner runner) {
    popupRunner() = runner ? std::move(runner) : [](QMenu& menu, const QPoint& at) { return menu.exec(at); };
}

// ---------------------------------------------------------------------------------------------
// The window

frmExplorer::frmExplorer(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmExplorer>()), m_oExplorer(std::make_unique<CExplorer>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("frmExplorer"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(false);
    // Neither pane may come nearer than 1500 twips to the window's edge; the window is at least 3000 wide.
    setMinimumWidth(3000 / kTwipsPerPixel);
    m_ui->picTitles_0->setMinimumWidth(1500 / kTwipsPerPixel);
    m_ui->picTitles_1->setMinimumWidth(1500 / kTwipsPerPixel);
    // The right pane, the list, takes any width the window gains.
    m_ui->imgSplitter->setStretchFactor(1, 1);
    m_ui->layMain->setStretchFactor(m_ui->imgSplitter, 1);

    m_list = new ExplorerListModel(this);
    m_ui->lvListView->setModel(m_list);
    m_ui->lvListView->header()->setSectionsClickable(true);
    // Hidden until sortByHeader completes a sort; each new listing hides it again.
    m_ui->lvListView->header()->setSortIndicatorShown(false);
    m_ui->lvListView->header()->setStretchLastSection(false);
    m_ui->lvListView->header()->setDefaultSectionSize(110);

    m_statusPanel = new QLabel(this);
    m_statusPanel->setObjectName(QStringLiteral("sbStatusBar_Panel1"));
    m_ui->sbStatusBar->addWidget(m_statusPanel, 1);

    buildMenusAndToolbar();
    connectControls();
}

frmExplorer::~frmExplorer() {
    // The filter dialog goes with the explorer, however it ends.
    basFindItem::Unload();
}

void frmExplorer::buildMenusAndToolbar() {
    m_menuBar = new QMenuBar(this);
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
    QAction* close = file->addAction(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("mnuFileClose"));
    connect(close, &QAction::triggered, this, &frmExplorer::mnuFileClose_Click);
    QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    QAction* find = edit->addAction(QStringLiteral("&Find/Filter..."));
    find->setObjectName(QStringLiteral("mnuEditFind"));
    connect(find, &QAction::triggered, this, &frmExplorer::mnuEditFind_Click);
    QMenu* view = m_menuBar->addMenu(QStringLiteral("&View"));
    QAction* refresh = view->addAction(QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("mnuViewRefresh"));
    connect(refresh, &QAction::triggered, this, &frmExplorer::mnuViewRefresh_Click);
    layout()->setMenuBar(m_menuBar);

    // The list's popup: item 0 is the topic's name, the others are added for each showing.
    mnuHiddenPop = new QMenu(QStringLiteral("HiddenPopUp"), this);
    mnuHiddenPop->setObjectName(QStringLiteral("mnuHiddenPop"));
    mnuPopUp0 = mnuHiddenPop->addAction(QStringLiteral("RunTimeCaptions"));
    mnuPopUp0->setObjectName(QStringLiteral("mnuPopUp_0"));

    tbToolbar = new QToolBar(this);
    tbToolbar->setObjectName(QStringLiteral("tbToolbar"));
    tbToolbar->setIconSize(QSize(16, 16));
    struct Button {
        const char* key;
        const char* tip;
        const char* image;
    };
    // Each button passes its key to tbToolbar_ButtonClick; the image is looked up by its own name,
    // which differs from the key for Refresh.
    for (const Button& b :
         {Button{"Find", "Find record(s) using a filter...", "Find"},
          Button{"Refresh", "Refresh record display", "Sort2"}, Button{"Exit", "Close Explorer", "Exit"}}) {
        QAction* a = tbToolbar->addAction(ExplorerImages::image(QString::fromLatin1(b.image)),
                                          QString::fromLatin1(b.key));
        a->setObjectName(QStringLiteral("tbToolbar_") + QString::fromLatin1(b.key));
        a->setToolTip(QString::fromLatin1(b.tip));
        const QString key = QString::fromLatin1(b.key);
        connect(a, &QAction::triggered, this, [this, key] { tbToolbar_ButtonClick(key); });
    }
    tbToolbar->addSeparator();
    // Off until a survey topic is listed; tvTreeView_NodeClick switches it on for those only.
    chkUseFilter = new QCheckBox(QStringLiteral("&Use filter"), tbToolbar);
    chkUseFilter->setObjectName(QStringLiteral("chkUseFilter"));
    chkUseFilter->setEnabled(false);
    tbToolbar->addWidget(chkUseFilter);
    // Assumes the form's layout is a vertical box, so the toolbar lands above everything it holds.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, tbToolbar);
}

void frmExplorer::connectControls() {
    QTreeWidget* tv = m_ui->tvTreeView;
    ReportListView* lv = m_ui->lvListView;
    // A click lists the node, even the node already selected; so does a move with the keyboard.
    auto* treeKeys = new KeyPressFilter(this);
    tv->installEventFilter(treeKeys);
    connect(tv, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { tvTreeView_NodeClick(item); });
    // A mouse click also changes the current item, but with no key down it is left to itemClicked,
    // so the node is listed once.
    connect(tv, &QTreeWidget::currentItemChanged, this, [this, treeKeys](QTreeWidgetItem* current) {
        if (current && treeKeys->keyDown()) tvTreeView_NodeClick(current);
    });
    connect(chkUseFilter, &QCheckBox::toggled, this, &frmExplorer::chkUseFilter_Click);
    connect(lv->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { lvListView_ColumnClick(section + 1); });
    connect(lv, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { lvListView_ItemClick(index.row()); });
    auto* listKeys = new KeyPressFilter(this);
    lv->installEventFilter(listKeys);
    connect(lv->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, listKeys](const QModelIndex& current) {
                if (current.isValid() && listKeys->keyDown()) lvListView_ItemClick(current.row());
            });
    // Both ways make the pointed row current and resolve its key before the menu shows; m_iButton
    // is forced to 2 so the keyboard's request opens it too. Over an empty area the menu still
    // opens at the pointer, and the key keeps its earlier value.
    auto menuRequest = [this, lv](QPoint pos, bool byMouse) {
        // The mouse names the row under it; the keyboard's menu key the current row.
        const QModelIndex index = byMouse ? lv->indexAt(pos) : lv->currentIndex();
        if (index.isValid()) {
            lv->setCurrentIndex(index);
            lvListView_ItemClick(index.row());
            if (!byMouse) pos = lv->visualRect(index).center();
        }
        m_iButton = 2;
        m_popupAt = lv->viewport()->mapToGlobal(pos);
        lvListView_Click();
    };
    lv->viewport()->installEventFilter(new ListMouseFilter(
        this, [this](int button) { lvListView_MouseDown(button); }, menuRequest));
    // A ReportListView reading to the end of a long listing runs its work through readTheEnd.
    lv->setEndReading([this](const ReportListView::Work& work) { return readTheEnd(work); });
    connect(m_oExplorer.get(), &CExplorer::KillFilter, this, &frmExplorer::m_oExplorer_KillFilter);
    connect(m_oExplorer.get(), &CExplorer::PercentDoneOrStatusMessage, this,
            &frmExplorer::m_oExplorer_PercentDoneOrStatusMessage);
    connect(m_list, &ExplorerListModel::readFailed, this, [this](const AppError& e) {
        report(QStringLiteral("Unexpected error in frmExplorer::lvListView::Paint"), e);
    });
}

// Logged first, then shown; title may be empty.
void frmExplorer::report(const QString& text, const AppError& e, const QString& title) {
    g_oError.ErrorLog(text, EventLog::Error, QString(), e);
    g_oError.ErrorDisplay(text, vb::Critical, title, e);
}

QString frmExplorer::statusText() const {
    return m_statusPanel->text();
}

QTreeWidgetItem* frmExplorer::selectedNode() const {
    return m_ui->tvTreeView->currentItem();
}

// Negative for a node that is no survey topic, including a table or no node at all; callers treat
// that as no topic.
long frmExplorer::selectedTopic() const {
    return ExplorerTopics::fromTreeKey(CExplorer::nodeKey(selectedNode()));
}

// The first selected row, or -1 with none.
int frmExplorer::selectedRow() const {
    const QModelIndexList rows = m_ui->lvListView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Mode 0 words the title and mode 1 the status line; any other mode gives an empty string.
QString frmExplorer::FilterCaptionText(long lMode, bool bFilter) const {
    if (lMode == 0)
        return bFilter ? QStringLiteral("applying user defined filter")
                       : QStringLiteral("without use of a filter");
    if (lMode == 1)
        return bFilter ? QStringLiteral("using current filter criteria")
                       : QStringLiteral("without use of a filter");
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Loading, layout and closing

void frmExplorer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Form_Load runs at the first showing only, so a window hidden and shown again keeps its tree.
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
}

// The settings hold twips; with none saved the window sits at 1000,1000 twips and is 6500 twips
// square. A stored value that is no number throws error 13, which Form_Load reports, leaving the
// rest of the load undone.
void frmExplorer::restorePlacement() {
    const QString app = placementApp();
    auto twips = [&app](const char* key, const char* fallback) {
        bool ok = false;
        const double value =
            SettingsStore::getSetting(app, QStringLiteral("Settings"), QString::fromLatin1(key),
                                      QString::fromLatin1(fallback))
                .trimmed()
                .toDouble(&ok);
        if (!ok) throw AppError(13, QStringLiteral("frmExplorer"), QStringLiteral("Type mismatch"));
        return qRound(value / kTwipsPerPixel);
    };
    move(twips("MainLeft", "1000"), twips("MainTop", "1000"));
    resize(twips("MainWidth", "6500"), twips("MainHeight", "6500"));
}

// Pixels are multiplied back into twips, the unit restorePlacement reads.
void frmExplorer::savePlacement() {
    const QString app = placementApp();
    const QString section = QStringLiteral("Settings");
    SettingsStore::saveSetting(app, section, QStringLiteral("MainLeft"),
                               QString::number(x() * kTwipsPerPixel));
    SettingsStore::saveSetting(app, section, QStringLiteral("MainTop"),
                               QString::number(y() * kTwipsPerPixel));
    SettingsStore::saveSetting(app, section, QStringLiteral("MainWidth"),
                               QString::number(width() * kTwipsPerPixel));
    SettingsStore::saveSetting(app, section, QStringLiteral("MainHeight"),
                               QString::number(height() * kTwipsPerPixel));
}

void frmExplorer::Form_Load() {
    ScreenPointer::hourglass();
    try {
        restorePlacement();
        // The splitter starts a third of the way across, within SizeControls' limits.
        SizeControls(width() * kTwipsPerPixel / 3);
        m_oExplorer->InitBODT();
        QTreeWidget* tv = m_ui->tvTreeView;
        const long n = m_oExplorer->Count();
        // RetrieveTreeViewNodes is called once for each of the Count nodes, and the node's name,
        // key, level and parent are read after each call.
        for (long i = 0; i < n; ++i) {
            m_oExplorer->RetrieveTreeViewNodes(false);
            const long level = m_oExplorer->HierarchyPosition();
            QIcon icon;
            if (level == 1)
                icon = ExplorerImages::nodeIcon(QStringLiteral("TopSelected"), QStringLiteral("TopSelected"));
            else if (level == 2)
                icon = ExplorerImages::nodeIcon(QStringLiteral("LightOff"), QStringLiteral("LightOn"));
            else if (level == 3)
                icon = ExplorerImages::nodeIcon(QStringLiteral("FolderClosed"), QStringLiteral("FolderView"));
            else
                icon = ExplorerImages::nodeIcon(QStringLiteral("EmptyDot"), QStringLiteral("OnDot"));
            QTreeWidgetItem* node = nullptr;
            // A child's parent must already be in the tree, so nodes have to come parents first;
            // otherwise error 35601 ends the load.
            if (m_oExplorer->IsChild()) {
                QTreeWidgetItem* parent =
                    CExplorer::findNode(tv, m_oExplorer->RetrieveParentNode(m_oExplorer->NodeID()));
                if (!parent)
                    throw AppError(35601, QStringLiteral("frmExplorer"), QStringLiteral("Element not found"));
                node = new QTreeWidgetItem(parent, {m_oExplorer->NodeName()});
            } else {
                node = new QTreeWidgetItem(tv, {m_oExplorer->NodeName()});
            }
            node->setData(0, CExplorer::NodeKeyRole, m_oExplorer->NodeKey());
            node->setData(0, CExplorer::NodeTagRole, m_oExplorer->NodeKey());
            node->setIcon(0, icon);
            // Top-level nodes and level-2 nodes start expanded; deeper ones start closed.
            if (!m_oExplorer->IsChild() || level == 2) node->setExpanded(true);
        }
        // Parents are expanded before their children exist; expand them again now that they have some.
        for (int i = 0; i < tv->topLevelItemCount(); ++i)
            tv->topLevelItem(i)->setExpanded(true);
        m_ui->lblTitle_0->setText(g_oFile.CurrentFile());
        // The topic given to OpenOnTopic is selected and listed once, then cleared; a key not in
        // the tree fails the load with 35601.
        if (!m_sLoadTopicIs.trimmed().isEmpty()) {
            QTreeWidgetItem* node = CExplorer::findNode(tv, m_sLoadTopicIs);
            if (!node)
                throw AppError(35601, QStringLiteral("frmExplorer"), QStringLiteral("Element not found"));
            tv->setCurrentItem(node);
            tvTreeView_NodeClick(selectedNode());
            m_sLoadTopicIs.clear();
        }
        ScreenPointer::normal();
        update();
    } catch (const AppError& e) {
        // The hourglass stays until the next command.
        report(QStringLiteral("Unexpected error in frmExplorer::Load"), e);
    }
}

// X is in twips. Clamped to 1500 less than the width first and to 1500 last, so on a window 6000
// twips wide an X of 5000 becomes 4500 and 1000 becomes 1500; on a window narrower than 3000 twips
// the 1500 floor wins.
void frmExplorer::SizeControls(int X) {
    const int width = this->width() * kTwipsPerPixel;
    if (X > width - 1500) X = width - 1500;
    if (X < 1500) X = 1500;
    const int left = X / kTwipsPerPixel;
    // The right pane gets whatever is left, never a negative width.
    m_ui->imgSplitter->setSizes({left, std::max(0, this->width() - left)});
}

void frmExplorer::closeEvent(QCloseEvent* event) {
    // m_unloaded makes Form_Unload run once, whether the window ends by a close event, by done or
    // by both.
    if (!m_unloaded) Form_Unload();
    QDialog::closeEvent(event);
}

void frmExplorer::done(int result) {
    // Escape ends the dialog without a close event; it unloads the window all the same.
    if (!m_unloaded) Form_Unload();
    QDialog::done(result);
}

void frmExplorer::Form_Unload() {
    m_unloaded = true;
    basFindItem::Unload();
    // A minimized window keeps its last saved placement rather than the minimized one.
    if (!isMinimized()) savePlacement();
    // The list is always in report view (3).
    SettingsStore::saveSetting(g_oApp.Title(), QStringLiteral("Settings"), QStringLiteral("ViewMode"),
                               QStringLiteral("3"));
}

void frmExplorer::mnuFileClose_Click() {
    close();
}

// ---------------------------------------------------------------------------------------------
// The tree

void frmExplorer::tvTreeView_NodeClick(QTreeWidgetItem* node) {
    ScreenPointer::hourglass();
    try {
        // Everything is reset before listing, so an early return or an error leaves an empty list
        // with this status text.
        m_statusPanel->setText(QStringLiteral("No records available"));
        m_list->clear();
        m_ui->lvListView->header()->setSortIndicatorShown(false);
        m_ui->lblTitle_1->clear();
        chkUseFilter->setEnabled(false);
        if (node) {
            const QString key = CExplorer::nodeKey(node);
            const QString parentKey = CExplorer::nodeKey(node->parent());
            // The database node gets its tables as children on its first click, and a table node
            // gets its fields, each only while it has no children.
            if (key == ExplorerTopics::databaseKey() && node->childCount() == 0) {
                m_oExplorer->RetrieveTopLevelTables(m_ui->tvTreeView, m_ui->lvListView, 95, 97);
                node->setExpanded(true);
            } else if (parentKey == ExplorerTopics::databaseKey() && node->childCount() == 0) {
                m_oExplorer->RetreiveTopTableFields(m_ui->tvTreeView, node->text(0), 95, 82);
            }
            // A node without a parent lists nothing.
            if (node->parent()) {
                if (parentKey == ExplorerTopics::databaseKey()) {
                    m_ui->lblTitle_1->setText(QStringLiteral("Contents of - ") + node->text(0) +
                                              QStringLiteral(" (Read Only)"));
                    m_oExplorer->SetNode(m_ui->tvTreeView, m_ui->lvListView);
                    m_oExplorer->ListProperties(node, false);
                    m_statusPanel->setText(
                        QString::number(m_list->totalRows()) +
                        QStringLiteral(" record(s) currently in database for the selected table"));
                } else if (parentKey == ExplorerTopics::surveyDataKey()) {
                    chkUseFilter->setEnabled(true);
                    // The title follows the box as it was, the status text as the listing left it.
                    m_ui->lblTitle_1->setText(QStringLiteral("Contents of - ''") + node->text(0) +
                                              QStringLiteral("'' ") +
                                              FilterCaptionText(0, chkUseFilter->isChecked()));
                    m_oExplorer->SetNode(m_ui->tvTreeView, m_ui->lvListView);
                    m_oExplorer->ListProperties(node, chkUseFilter->isChecked());
                    // A long topic is still being read: its number of rows is told when known.
                    const QString filterText = FilterCaptionText(1, chkUseFilter->isChecked());
                    auto tellRows = [this, filterText] {
                        m_statusPanel->setText(QString::number(m_list->totalRows()) +
                                               QStringLiteral(" record(s) displayed ") + filterText);
                    };
                    // The previous listing's handlers are dropped so its late signals cannot
                    // overwrite this listing's status.
                    QObject::disconnect(m_rowsKnown);
                    QObject::disconnect(m_rowsStopped);
                    if (m_list->isComplete()) {
                        tellRows();
                    } else {
                        // Until the last key is read the listing says so, also while another
                        // program holds the file; a listing that could not be read to its end
                        // never shows its rows as all there are.
                        m_statusPanel->setText(QStringLiteral("Reading records..."));
                        // Each handler disconnects both, so whichever of complete and stopped
                        // comes first is the only one to write the status.
                        m_rowsKnown =
                            connect(m_list, &ExplorerListModel::listingComplete, this, [this, tellRows] {
                                QObject::disconnect(m_rowsKnown);
                                QObject::disconnect(m_rowsStopped);
                                tellRows();
                            });
                        m_rowsStopped =
                            connect(m_list, &ExplorerListModel::listingStopped, this, [this, filterText] {
                                QObject::disconnect(m_rowsKnown);
                                QObject::disconnect(m_rowsStopped);
                                m_statusPanel->setText(QString::number(m_list->rowCountRead()) +
                                                       QStringLiteral(" record(s) displayed ") + filterText +
                                                       QStringLiteral(" - the rest could not be read"));
                            });
                    }
                    // Every row carries its record key (ExplorerListModel::ItemKeyRole), however many.
                }
            }
        }
    } catch (const AppError& e) {
        // Errors 35600 and 91 are dropped silently; the hourglass is reset either way.
        if (e.number() != 35600 && e.number() != 91)
            report(QStringLiteral("Unexpected error in frmExplorer::tvTreeView::NodeClick"), e);
    }
    ScreenPointer::normal();
}

// The node is listed again and, if a column was sorted, sorted again the same way.
void frmExplorer::mnuViewRefresh_Click() {
    try {
        tvTreeView_NodeClick(selectedNode());
        if (m_iSortColumn > 0) ReApplyCurrentListViewSort();
    } catch (const AppError&) {
        // Refresh goes on regardless; the dispatch and the sort report their own errors.
    }
}

// Keys match the ones buildMenusAndToolbar gave the buttons; any other key does nothing.
void frmExplorer::tbToolbar_ButtonClick(const QString& key) {
    ScreenPointer::hourglass();
    try {
        if (key == QLatin1String("Find"))
            mnuEditFind_Click();
        else if (key == QLatin1String("Refresh"))
            mnuViewRefresh_Click();
        else if (key == QLatin1String("Exit"))
            close();
    } catch (const AppError& e) {
        report(QStringLiteral("Unexpected error in frmExplorer::tbToolbar::ButtonClick"), e);
    }
    ScreenPointer::normal();
}

// ---------------------------------------------------------------------------------------------
// The model's events and the filter box

void frmExplorer::m_oExplorer_PercentDoneOrStatusMessage(const QString& sMessage) {
    m_statusPanel->setText(sMessage);
}

void frmExplorer::m_oExplorer_KillFilter() {
    // Unticking emits toggled, which lists the topic again without the filter; an unticked box
    // needs nothing.
    if (chkUseFilter->isChecked()) chkUseFilter->setChecked(false); // runs the box's handling
}

// Runs on every toggle, ticked or not. When the listing found the filter empty, CExplorer's
// Cancel_Filter is set: the user is asked, may define a filter at once, and the flag is cleared
// either way.
void frmExplorer::chkUseFilter_Click() {
    try {
        tvTreeView_NodeClick(selectedNode());
        if (m_oExplorer->Cancel_Filter()) {
            const int answer = MessageService::MsgBox(
                QStringLiteral("No records exist for the current filter - displaying all records.\r\n\r\n"
                               "Would you like to define a valid filter now?"),
                vb::YesNo | vb::Question, QStringLiteral("Explorer"));
            if (answer == vb::Yes) mnuEditFind_Click();
            m_oExplorer->setCancel_Filter(false);
        }
    } catch (const AppError& e) {
        report(QStringLiteral("Unexpected error in frmExplorer::chkUseFilter::Click"), e);
    }
}

// ---------------------------------------------------------------------------------------------
// The list: sorting

void frmExplorer::sortByHeader(int iColumnHeader, bool reverseFlag) {
    // A click on the same column flips the direction and one on another column starts from false;
    // ReApplyCurrentListViewSort passes false to keep it. A first click on a date column gives
    // descending, the next ascending; on a text column the reverse.
    if (reverseFlag) m_bColumnFlag = iColumnHeader == m_lastColumnClicked ? !m_bColumnFlag : false;
    const SortKind kind = sortKindOfCaption(m_list->caption(iColumnHeader - 1));
    // Numbers and dates come latest first at the first click; text comes A to Z.
    const bool descending = kind == SortKind::Text ? m_bColumnFlag : !m_bColumnFlag;
    // A long list takes a while to sort: the window says so and goes on painting meanwhile. What
    // the user clicks or types meanwhile is dropped: it was meant for the rows as they stood.
    const QString sorting = QStringLiteral("Sorting records...");
    // told is what the status said before; the guard restores it only if the status still reads
    // the sorting text, leaving any newer message in place.
    QString told = m_statusPanel->text();
    InputDuringWork input;
    const auto tellAgain = qScopeGuard([&] {
        if (m_statusPanel->text() == sorting) m_statusPanel->setText(told);
    });
    // Called from within the sort; sets the sorting text once, lets the window paint, and always
    // returns true.
    const bool sorted = m_list->sortByColumn(iColumnHeader - 1, kind, descending, [&] {
        if (m_statusPanel->text() != sorting) {
            // What the listing said meanwhile (its end read) is said again afterwards.
            told = m_statusPanel->text();
            m_statusPanel->setText(sorting);
        }
        input.letPaint();
        return true;
    });
    // A sort that did not finish leaves the indicator and the remembered column and direction as
    // they were.
    if (!sorted) return;
    QHeaderView* header = m_ui->lvListView->header();
    header->setSortIndicator(iColumnHeader - 1, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    m_lastColumnClicked = iColumnHeader;
    m_iSortOrder = m_bColumnFlag;
    m_iSortColumn = iColumnHeader;
}

bool frmExplorer::readTheEnd(const std::function<bool(const std::function<bool()>& letPaint)>& work) {
    // The end of a long list not read yet (End, Ctrl+End) takes a while to read: the window says
    // so and goes on painting meanwhile, as during a sort. What the user clicks or types meanwhile
    // is dropped: it was meant for the list as it stood.
    const QString reading = QStringLiteral("Reading the last records...");
    // told and the guard work as in sortByHeader, with the reading text.
    QString told = m_statusPanel->text();
    InputDuringWork input;
    const auto tellAgain = qScopeGuard([&] {
        if (m_statusPanel->text() == reading) m_statusPanel->setText(told);
    });
    return work([&] {
        if (m_statusPanel->text() != reading) {
            // What the listing said meanwhile (its last row read) is said again afterwards.
            told = m_statusPanel->text();
            m_statusPanel->setText(reading);
        }
        input.letPaint();
        return true;
    });
}

void frmExplorer::lvListView_ColumnClick(int iColumnHeader) {
    WaitCursor wait;
    try {
        sortByHeader(iColumnHeader, true);
    } catch (const AppError& e) {
        // Error 91 is dropped silently; others are reported with the program's title.
        if (e.number() != 91)
            report(QStringLiteral("Unexpected error during: \r\n frmExplorer::lvListView::ColumnClick"), e,
                   g_oApp.Title());
    }
}

void frmExplorer::ReApplyCurrentListViewSort() {
    // The same column in the same direction again (two clicks on it, in one sort).
    WaitCursor wait;
    try {
        // A remembered column outside the current listing's columns throws 35600, caught and
        // reported here.
        if (m_iSortColumn < 1 || m_iSortColumn > m_list->columnCount())
            throw AppError(35600, QStringLiteral("frmExplorer"), QStringLiteral("Index out of bounds"));
        sortByHeader(m_iSortColumn, false);
    } catch (const AppError& e) {
        report(QStringLiteral("Unexpected error during: \r\n frmExplorer::ReApplyCurrentListViewSort"), e,
               g_oApp.Title());
    }
}

// ---------------------------------------------------------------------------------------------
// The list: rows and the popup

void frmExplorer::lvListView_MouseDown(int button) {
    m_iButton = button;
}

void frmExplorer::lvListView_ItemClick(int row) {
    try {
        // Cleared first, so a click on a table's row or an error leaves no key for the Edit
        // command.
        m_sFindEditModeKey.clear();
        const long topic = selectedTopic();
        if (topic >= 0 && row >= 0)
            m_sFindEditModeKey = m_oExplorer->ResolveFindEditModeKey(topic, row, false);
        ScreenPointer::normal();
    } catch (const AppError& e) {
        report(QStringLiteral("Unexpected error in frmExplorer::lvListView::ItemClick"), e);
    }
}

void frmExplorer::lvListView_Click() {
    // Only a right button, or the keyboard's menu key, opens the menu; any other click just resets
    // the pointer.
    if (m_iButton != 2) {
        ScreenPointer::normal();
        return;
    }
    if (selectedTopic() < 0) return; // no menu over a table's rows

    struct Item {
        const char* caption;
        bool enabled;
    };
    // Index 1 is the first entry after mnuPopUp0; mnuPopUp_Click acts on 2 (Add New), 4 and 5
    // (Delete Record and Edit Record, which both open the record), and on nothing else.
    const Item items[] = {
        {"-", true}, {"&Add New", true}, {"-", true}, {"&Delete Record", true}, {"&Edit Record", true},
        {"-", true}, {"&Cancel", true}};
    // Item 0 is a checked, disabled title giving the topic's name.
    mnuPopUp0->setText(selectedNode()->text(0));
    mnuPopUp0->setEnabled(false);
    mnuPopUp0->setCheckable(true);
    mnuPopUp0->setChecked(true);
    mnuPopUp0->setVisible(true);
    QList<QAction*> loaded;
    for (int i = 0; i < 7; ++i) {
        QAction* a = QString::fromLatin1(items[i].caption) == QLatin1String("-")
                         ? mnuHiddenPop->addSeparator()
                         : mnuHiddenPop->addAction(QString::fromLatin1(items[i].caption));
        a->setObjectName(QStringLiteral("mnuPopUp_%1").arg(i + 1));
        a->setEnabled(items[i].enabled);
        loaded << a;
    }
    mnuHiddenPop->setDefaultAction(mnuPopUp0);
    QAction* chosen = popupRunner()(*mnuHiddenPop, m_popupAt);
    // mnuPopUp0 gives 0 and the others their place plus one, so Edit Record gives 5; with nothing
    // chosen the result is unused.
    const int index = chosen == mnuPopUp0 ? 0 : int(loaded.indexOf(chosen)) + 1;
    // Removed and deleted last first, and item 0 put back to normal, so the next showing builds
    // the same menu afresh.
    for (int i = int(loaded.size()) - 1; i >= 0; --i) {
        mnuHiddenPop->removeAction(loaded[i]);
        delete loaded[i];
    }
    mnuPopUp0->setEnabled(true);
    mnuPopUp0->setChecked(false);
    mnuPopUp0->setCheckable(false);
    if (chosen) mnuPopUp_Click(index);
}

bool frmExplorer::showDataEntryWindow(long topic, bool findAndEdit) {
    // The window is looked up by the topic's data-entry name; with none registered the user is
    // told it is not available and false returned.
    const DataEntryWindowFactory factory =
        windowHooks().dataEntryWindows.value(ExplorerTopics::dataEntryWindow(topic));
    if (!factory) {
        WindowHooksSupport::showNotAvailable();
        return false;
    }
    // Owned here and deleted when the modal run ends.
    std::unique_ptr<QDialog> window(factory(this));
    if (!window) return false;
    if (findAndEdit) {
        // Every data-entry window answers to these two names; one that does not cannot be opened on a record.
        if (!window->setProperty("IsFindAndEdit", true) ||
            !window->setProperty("RecordKey", m_sFindEditModeKey))
            throw AppError(438, QStringLiteral("frmExplorer"),
                           QStringLiteral("Object doesn't support this property or method"));
    }
    ScreenPointer::normal();
    ModalDriver<QDialog>::run(*window);
    return true;
}

void frmExplorer::mnuPopUp_Click(int index) {
    try {
        const long topic = selectedTopic();
        if (topic < 0) return;
        if (index == 2) {
            // The topic is listed again only when the window was actually shown.
            if (showDataEntryWindow(topic, false)) tvTreeView_NodeClick(selectedNode());
        } else if (index == 4 || index == 5) {
            // The parts that tell this row from the other rows of its record.
            QString parts;
            const int row = selectedRow();
            // Read before the window opens and the list is redone. With a plain key of K and a
            // full key of K|2, the mid after the plain key and its separator gives 2.
            if (row >= 0) {
                const QString withExtra = m_oExplorer->ResolveFindEditModeKey(topic, row, true);
                const QString plain = m_oExplorer->ResolveFindEditModeKey(topic, row, false);
                parts = withExtra.mid(plain.size() + 1);
            }
            // No record key from the last row click means no window.
            if (m_sFindEditModeKey.trimmed().isEmpty()) return;
            if (!showDataEntryWindow(topic, true)) return;
            tvTreeView_NodeClick(selectedNode());
            if (m_iSortColumn > 0) ReApplyCurrentListViewSort();
            QString key = m_sFindEditModeKey;
            if (!parts.trimmed().isEmpty()) key += QLatin1Char('|') + parts;
            // Finds the edited record's row again in the new listing, counted from 1, with the
            // row's own parts added so that the same row of its record is found.
            const long found = m_oExplorer->DoListViewKeyMatch(key, m_ui->lvListView);
            if (found == -9999) return; // the record is gone or has another key now
            // A row of a long listing may not be read yet, so it is exposed before it is marked,
            // scrolled to and left unselected.
            m_list->exposeUpTo(found - 1);
            m_list->markRow(found - 1);
            m_ui->lvListView->scrollTo(m_list->index(int(found - 1), 0));
            m_ui->lvListView->clearSelection();
        }
        ScreenPointer::normal();
    } catch (const AppError& e) {
        // Error 35600 is dropped silently; others are reported.
        if (e.number() != 35600)
            report(QStringLiteral("Unexpected error in frmExplorer::mnuPopUp::Click"), e);
    }
}

// ---------------------------------------------------------------------------------------------
// The filter command

void frmExplorer::mnuEditFind_Click() {
    try {
        ScreenPointer::normal();
        const long topic = selectedTopic();
        // The filter only fits a survey topic; for any other node the user is told and nothing
        // changes.
        if (topic < 0) {
            MessageService::MsgBox(QStringLiteral("Please select one of the ") +
                                       ExplorerTopics::surveyDataKey() +
                                       QStringLiteral(" items to provide context for the filter"),
                                   vb::Information | vb::OKOnly, QStringLiteral("Explorer"));
            return;
        }
        const FindFilter f = basFindItem::ShowFind(topic);
        // Closing the dialog without finding drops CExplorer's filter altogether.
        if (f.Cancel) {
            m_oExplorer->ClearFilter();
            return;
        }
        CExplorer& x = *m_oExplorer;
        // Openings take only the gear types of the survey criteria, as the dialog switched the
        // others off for them.
        if (topic != etFisheryOpenings) {
            x.setFilter_PaperSheetID(f.PaperSheetID);
            x.setFilter_MarkedPossibleErrors(f.MarkedPossibleErrors);
            x.setFilter_GearTypesIDInClause(f.GearTypesIDInClause);
            x.setFilter_PrimaryObserversInClause(f.PrimaryObserversInClause);
        } else {
            x.setFilter_GearTypesIDInClause(f.GearTypesIDInClause);
        }
        switch (topic) {
        case etCatchInterviews:
            x.setFilter_ManagementUnitIDsInClause(f.ManagementUnitIDsInClause);
            x.setFilter_MinCatch(f.MinCatch);
            break;
        case etEffortSurveys:
            x.setFilter_AccessSiteIDsInClause(f.AccessSiteIDsInClause);
            x.setFilter_MinGearCount(f.MinGearCount);
            break;
        case etGearCounts:
            x.setFilter_ManagementUnitIDsInClause(f.ManagementUnitIDsInClause);
            x.setFilter_MinGearCount(f.MinGearCount);
            break;
        // Openings, and any topic not named above, take management units and a minimum number of
        // days open.
        default:
            x.setFilter_ManagementUnitIDsInClause(f.ManagementUnitIDsInClause);
            x.setFilter_MinDaysOpen(f.MinDaysOpen);
            break;
        }
        // Every topic takes the date range.
        x.setFilter_DateStart(f.DateStart);
        x.setFilter_DateEnd(f.DateEnd);
        // Ticking the box lists the topic with the filter; a box already ticked needs the listing here.
        if (chkUseFilter->isChecked())
            tvTreeView_NodeClick(selectedNode());
        else
            chkUseFilter->setChecked(true);
    } catch (const AppError& e) {
        report(QStringLiteral("Unexpected error in frmExplorer::mnuEditFind::Click"), e);
    }
}
