#pragma once

#include "AppError.h"
#include "CExportAssistant.h"
#include "ExportAssistantLink.h"

#include <QDialog>
#include <QPoint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TableContentsModel;

namespace Ui {
class frmExportAssistant;
}

// "Tabulo - Export Assistant": the workbench of user reports. Three rows, each a tree with a
// list beside it, share one vertical splitter:
//   top     the reports (the database, "Output Report", one node per report) and the queries
//           of the chosen report;
//   middle  the query chosen in the top list, with its "Destination" and "Parameters", and
//           the settings of the chosen one;
//   bottom  the database's tables and their fields, and every row of the chosen table.
// From its menus the user opens the editors of reports, queries, destinations and parameters;
// the toolbar runs the chosen report. Tabulo's main window opens it modally and ends when it
// closes. What the panes show is built by the model (CExportAssistant), which the editors share.
//
// There is one window, which a report run may also load without showing it, to write its
// progress into the "Status" panel and read the "AutoFit Excel Columns" option.
class frmExportAssistant : public QDialog, public ExportAssistantLink {
    Q_OBJECT
public:
    // Placement is stored in twips, 15 to a pixel.
    static constexpr int kTwipsPerPixel = 15;

    // Builds the model on the open database and shows the window modally; returns when it has
    // closed. A failure shows its description and returns.
    static void ShowExportAssistant();
    // The one window, loaded (not shown) when it does not exist yet.
    static frmExportAssistant* instance();
    static bool isLoaded();
    // The window when it is loaded, else null (the editors refresh it only then).
    static frmExportAssistant* loadedInstance();
    static void unload();
    // Tabulo's main window reaches the assistant through these.
    static void registerWithTabulo();

    // How a popup menu is shown: it answers the item chosen, or nullptr. Tests choose an item
    // (or look at the menu) instead of showing it.
    using PopupRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
    static void setPopupRunner(PopupRunner runner);

    ~frmExportAssistant() override;

    // --- layout (positions in twips) ---
    void SizeControls(int& X);
    int splitterLeft() const { return m_splitterLeft; }
    void imgSplitter_MouseDown();
    void imgSplitter_MouseMove(int x); // x within the handle, in twips
    void imgSplitter_MouseUp();
    int splitterBarLeft() const { return m_barLeft; }
    bool isMoving() const { return m_bMoving; }

    // --- the panes (the editors call the first three to refresh the window) ---
    void tvReports_Expand(QTreeWidgetItem* node);
    void tvReports_NodeClick(QTreeWidgetItem* node);
    void tvUserQueries_NodeClick(QTreeWidgetItem* node);
    void lvReports_ItemClick();
    void lvUserQueries_ItemClick();
    void tvTopLevelTables_Expand(QTreeWidgetItem* node);
    void tvTopLevelTables_NodeClick(QTreeWidgetItem* node);
    void lvTopLevelTables_ColumnClick(int columnHeader); // from 1
    void lvTopLevelTables_ItemClick();
    // Mouse buttons: 1 left, 2 right.
    void tvReports_MouseDown(int button);
    void tvReports_MouseUp(int button);
    void lvReports_MouseDown(int button);
    void lvReports_MouseUp(int button);
    void tvUserQueries_MouseDown(int button);
    void tvUserQueries_MouseUp(int button);

    // --- commands ---
    void mnuFileNew_Click();
    void mnuEditNew_Click();
    void mnuEditAdd_Click();
    void mnuEditEdit_Click();
    void mnuEditDelete_Click();
    void mnuFileExit_Click();
    void mnuOptionsAutoFitExcelColumns_Click();
    void mnuHelpWhatsThis_Click();
    void tbToolBar_ButtonClick(const QString& key);

    // --- the pane last pressed ---
    enum class Pane { None, ReportsTree, ReportQueries, QueryTree };
    Pane activePane() const;

    // --- what the run and the exporter reach ---
    void setStatusText(const QString& text) override;
    QString statusText() const override;
    void refresh() override;
    bool autoFitExcelColumns() const override;

    // --- controls ---
    QTreeWidget* tvReports() const;
    QTreeWidget* lvReports() const;
    QTreeWidget* tvUserQueries() const;
    QTreeWidget* lvUserQueries() const;
    QTreeWidget* tvTopLevelTables() const;
    QTreeView* lvTopLevelTables() const;
    TableContentsModel* tableContents() const { return m_tableContents; }
    QAction* menuItem(const QString& name) const;
    QMenu* menu(const QString& name) const;
    QString title(const QString& labelName) const;
    // Geometry of a control in twips, as the layout placed it.
    QRect twipsGeometry(const QString& controlName) const;

    static QString whatsThisText();
    static QString refusalText();
    static QString welcomeText();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit frmExportAssistant(QWidget* parent = nullptr);
    void buildMenusAndToolbar();
    void connectControls();
    void Form_Load();
    void restorePlacement();
    bool savePlacement();
    void place(QWidget* widget, int left, int top, int width, int height);
    void showFileExit(bool shown);
    void setPane(Pane pane);
    void reportsTreeMenuState();
    void popup(QMenu* menu);
    void genericMessage(const AppError& e);
    QTreeWidgetItem* selectedReportNode() const;
    CExportAssistant& model() const;

    std::unique_ptr<Ui::frmExportAssistant> m_ui;
    TableContentsModel* m_tableContents = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QToolBar* tbToolBar = nullptr;
    QLabel* m_statusPanel = nullptr;
    QLabel* m_datePanel = nullptr;
    QLabel* m_timePanel = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;

    bool m_bMoving = false;
    bool m_bReportsTreeActive = false;
    bool m_bReportQueriesActive = false;
    bool m_bQueryTreeActive = false;
    int m_splitterLeft = 0; // twips
    int m_barLeft = 0;      // twips
    QPoint m_popupAt;
    // Which setting the middle list shows, so that choosing another query keeps showing it.
    CExportAssistant::NodeKind m_middleShows = CExportAssistant::NodeKind::None;
    // The table contents' column clicks: the last column clicked and its direction flag.
    int m_lastColumnClicked = 0;
    bool m_bColumnFlag = false;
};
