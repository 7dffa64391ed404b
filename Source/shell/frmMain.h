#pragma once

#include "AppError.h"
#include "MainFormSurface.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;

// Vostra's main window: its menus and toolbar open every other window and run the database,
// maintenance and companion commands; its status bar and progress bar are where other parts
// report what they are doing (through g_oMainForm). Closing it ends the program.
class frmMain : public QMainWindow, public MainFormSurface {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load steps: the password flag cleared, placement restored, progress bar hidden, recent
    // files listed and the start-up database opened (or asked for). A stored placement that is
    // not a number raises AppError 13.
    void Form_Load();
    // Repaints the window at once.
    void Refresh();
    // Restores the window when minimised and brings it to the front.
    void bringToFront();

    // --- MainFormSurface ---
    void setCaption(const QString& caption) override;
    void setDatabaseMenusEnabled(bool enabled) override;
    void setMRUItem(int index, const QString& caption, bool visible) override;
    void setMRUSeparatorVisible(bool visible) override;
    void setPanelText(const QString& key, const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgressRange(int minimum, int maximum) override;
    void setProgressValue(int value) override;
    void yieldToEvents() override;
    void setCommandsBlocked(bool blocked) override;
    void setWaitPointer(bool on) override;
    void refresh() override { Refresh(); }
    bool areCommandsBlocked() const { return m_commandsBlocked; }

    // --- what other windows and tests read ---
    QString panelText(const QString& key) const override;
    QAction* mnuFileMRU(int index) const;
    QAction* toolbarButton(const QString& key) const;
    QProgressBar* prgProgress() const { return m_progress; }
    QToolBar* tbToolbar() const { return m_toolbar; }
    bool isWaitingForCompanion() const { return m_waitingForCompanion; }

    // The companion program: "Tabulo" in the program's own folder unless set otherwise.
    static QString companionProgram();
    static void setCompanionProgram(const QString& path); // "" = beside the program

    // Twips per pixel of the placement store (the store keeps twips, 15 to a pixel at 96 dpi).
    static constexpr int kTwipsPerPixel = 15;

    // Texts of the commands, shared with tests.
    static QString exitQuestion() { return QStringLiteral("End your Vostra session?"); }
    static QString compactQuestion();
    static QString noTransactionText();
    static QString locksClearedText();
    static QString companionErrorText();
    static QString companionWaitText() { return QStringLiteral("Waiting for Tabulo to close..."); }
    // What a close of the window is answered with while a run, or the companion, goes on.
    static QString runCloseText() {
        return QStringLiteral("An estimate is being run.  Vostra can be closed when the run has ended.");
    }
    static QString companionCloseText() {
        return QStringLiteral("Vostra is waiting for Tabulo to close.  Vostra can be closed when Tabulo has "
                              "closed.");
    }
    static QString helpContentsText();

public slots:
    // File
    void mnuFileOpen_Click();
    void mnuFileSaveAs_Click();
    void mnuFileSave_Click();
    void mnuFileImport_Click() {}
    void mnuFileExport_Click() {}
    void mnuFileMRU_Click(int Index);
    void mnuFileExit_Click();
    // Edit > Data Entry
    void mnuEditDataCPUE_Click();
    void mnuEditDataEffort_Click();
    void mnuEditDataEffortProfile_Click();
    void mnuEditDataOpenings_Click();
    // Edit > Estimation
    void mnuEditEstimationCpueAggregationScenarios_Click();
    void mnuEditEstimationContactMethodEstimatorDefinitions_Click();
    void mnuEditEstimationCpueDefinitions_Click();
    void mnuEditEstimationPbarAggregationScenarios_Click();
    void mnuEditEstimationIbarObservationModes_Click();
    // Edit > General
    void mnuEditGeneralSpecies_Click();
    void mnuEditGeneralManagementUnits_Click();
    void mnuEditGeneralAccessSites_Click();
    void mnuEditGeneralGearTypes_Click();
    void mnuEditGeneralObservationModes_Click();
    void mnuEditGeneralObservationMethods_Click();
    void mnuEditGeneralHarvesters_Click();
    void mnuEditGeneralNativeBands_Click();
    void mnuEditGeneralPermitNumbers_Click();
    void mnuEditGeneralObservers_Click();
    void mnuEditBGeneralObservationConditions_Click();
    void mnuEditGeneralPassword_Click();
    // Run
    void mnuRunEstimate2_Click();
    // View
    void mnuViewExplore_Click();
    void mnuViewTabulo_Click();
    void mnuViewToolbar_Click();
    void mnuViewStatusBar_Click();
    // Tools
    void mnuToolsAdministrativeLocalDateFormat_Click();
    void mnuToolsForceRollback_Click();
    void mnuToolsAdministrativeToolsDeleteALL_Click();
    void mnuToolsAdministrativeSystemInfo_Click();
    void mnuEditEstimationUser_Click();
    void mnuToolsCompactDatabase_Click();
    void mnuToolsDatabaseMaintenanceDeleteALLBootstrap_Click();
    void mnuToolsCalendar_Click();
    // Help
    void mnuHelpContents_Click();
    void mnuHelpAbout_Click();
    // Toolbar, by the button's key
    void tbToolbar_ButtonClick(const QString& key);

protected:
    void closeEvent(QCloseEvent* event) override;   // Form_QueryUnload
    void resizeEvent(QResizeEvent* event) override; // Form_Resize

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    QMenu* addMenu(QMenu* parent, const char* name, const QString& caption);
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, void (frmMain::*slot)(),
                     const QKeySequence& shortcut = {});
    void addSeparator(QMenu* menu, const char* name = nullptr);
    QAction* action(const char* name) const;

    void Form_Resize();
    void restorePlacement();
    void savePlacement();
    void updateClock();

    // The main window's ways of opening other windows.
    void openDataEntryWindow(const std::function<void()>& hook);
    void openListEditor(int kind);
    void runGuarded(const QString& place, const std::function<void()>& work);
    void reportFileCommandError(const QString& place, const AppError& error);

    QToolBar* m_toolbar = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_background = nullptr;
    QHash<QString, QLabel*> m_panels;
    QHash<QString, QAction*> m_toolbarButtons;
    QAction* m_mru[4] = {};
    QAction* m_mruSeparator = nullptr;
    QTimer m_clock;
    bool m_waitingForCompanion = false;
    // While commands are blocked: the actions and other windows that were enabled before.
    bool m_commandsBlocked = false;
    QList<QPointer<QAction>> m_blockedActions;
    QList<QPointer<QWidget>> m_blockedWindows;
};
