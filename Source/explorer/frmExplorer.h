#pragma once

#include "AppError.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class CExplorer;
class ExplorerListModel;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;
class QTreeWidgetItem;

namespace Ui {
class frmExplorer;
}

// "Vostra Data Explorer": a two-pane browser over the open survey database. The tree on the left
// holds the database's tables (with their fields) and the four survey topics; the list on the right
// shows what the chosen node holds: every row of a table, read only, or the rows of a topic,
// filtered on request. From a topic's list a record opens in its own data-entry window for editing
// (the explorer itself changes nothing). All database work is done by the model m_oExplorer.
//
// The main window shows one shared explorer; each data-entry window opens a new one on its own
// topic, modally, unless an explorer is already loaded.
class frmExplorer : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString LoadTopicIs READ LoadTopicIs WRITE setLoadTopicIs)
    Q_PROPERTY(QString FindEditModeKey READ FindEditModeKey WRITE setFindEditModeKey)

public:
    // Placement is stored in twips, 15 to a pixel.
    static constexpr int kTwipsPerPixel = 15;

    explicit frmExplorer(QWidget* parent = nullptr);
    ~frmExplorer() override;

    // The main window's explorer: one shared instance, modeless from the View menu, modal from the
    // toolbar. An explorer already on screen is brought to the front.
    static void ShowShared(bool modal);
    static frmExplorer* shared();
    // A data-entry window's View > Explore: a new explorer on that window's topic, modal.
    static void OpenOnTopic(QWidget* parent, const QString& topic);

    // How the list's popup menu is shown: it answers the item chosen, or nullptr. Tests choose
    // an item instead of showing the menu.
    using PopupRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
    static void setPopupRunner(PopupRunner runner);

    void SizeControls(int X); // the splitter's position in twips
    void mnuViewRefresh_Click();
    void lvListView_ColumnClick(int iColumnHeader); // the header's index, from 1
    void mnuEditFind_Click();
    void tvTreeView_NodeClick(QTreeWidgetItem* node);
    QString FindEditModeKey() const { return m_sFindEditModeKey; }
    void setFindEditModeKey(const QString& value) { m_sFindEditModeKey = value; }
    // The tree key of the node to list when the window loads; used once.
    QString LoadTopicIs() const { return m_sLoadTopicIs; }
    void setLoadTopicIs(const QString& value) { m_sLoadTopicIs = value; }

    void Form_Load();
    void Form_Unload();
    void lvListView_ItemClick(int row);
    void lvListView_MouseDown(int button);
    void lvListView_Click();
    void mnuPopUp_Click(int index);
    void chkUseFilter_Click();
    void tbToolbar_ButtonClick(const QString& key);
    void mnuFileClose_Click();
    void ReApplyCurrentListViewSort();

    CExplorer* explorer() const { return m_oExplorer.get(); }
    ExplorerListModel* listModel() const { return m_list; }
    QString statusText() const;
    int sortColumn() const { return m_iSortColumn; }
    bool sortOrder() const { return m_iSortOrder; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void buildMenusAndToolbar();
    void connectControls();
    void m_oExplorer_KillFilter();
    void m_oExplorer_PercentDoneOrStatusMessage(const QString& sMessage);
    QString FilterCaptionText(long lMode, bool bFilter) const;
    QTreeWidgetItem* selectedNode() const;
    long selectedTopic() const;
    int selectedRow() const;
    void restorePlacement();
    void savePlacement();
    void sortByHeader(int iColumnHeader, bool reverseFlag);
    // Runs the reading of the end of a long list for the End key, the window painting meanwhile.
    // (The work is given what lets the window paint between its pieces.)
    bool readTheEnd(const std::function<bool(const std::function<bool()>& letPaint)>& work);
    // Opens the topic's data-entry window modally, on the record of FindEditModeKey when asked;
    // false when the window is not part of this version.
    bool showDataEntryWindow(long topic, bool findAndEdit);
    void report(const QString& text, const AppError& e, const QString& title = QString());

    std::unique_ptr<Ui::frmExplorer> m_ui;
    std::unique_ptr<CExplorer> m_oExplorer;
    ExplorerListModel* m_list = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QToolBar* tbToolbar = nullptr;
    QCheckBox* chkUseFilter = nullptr;
    QLabel* m_statusPanel = nullptr;
    QMetaObject::Connection m_rowsKnown;   // tells the number of rows of a long topic once read
    QMetaObject::Connection m_rowsStopped; // or that they could not all be read
    QMenu* mnuHiddenPop = nullptr;
    QAction* mnuPopUp0 = nullptr;

    bool m_loaded = false;
    bool m_unloaded = false;
    QString m_sFindEditModeKey;
    QString m_sLoadTopicIs;
    int m_iSortColumn = 0;
    bool m_iSortOrder = false;
    int m_iButton = 0;
    // The column click's own memory: the last column clicked and its direction flag.
    int m_lastColumnClicked = 0;
    bool m_bColumnFlag = false;
    QPoint m_popupAt;
};
