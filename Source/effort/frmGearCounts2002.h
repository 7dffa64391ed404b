#pragma once

#include "AppError.h"
#include "CEditor_GearCounts.h"
#include "DataEntryDialog.h"
#include "GearCountCheck.h"
#include "GearCountFlight.h"
#include "ListLoader.h"
#include "dao/Recordset.h"

#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;

namespace Ui {
class frmGearCounts2002;
}

// "Data Entry - Total Gear Counts": one over-flight of one management unit from its paper form:
// when the flight entered the unit, who observed, the conditions and, per gear type, the units of
// gear counted active and inactive in the grid vsDef, with a reminder when the week's fishery
// regulations are missing or differ by species. All SQL of the flight lives in the record editor;
// the window builds the typed flight once from its controls and hands it to the commands that
// write (DataEntryDialog).
class frmGearCounts2002 : public DataEntryDialog {
    Q_OBJECT

public:
    explicit frmGearCounts2002(QWidget* parent = nullptr);
    ~frmGearCounts2002() override;

    // The full reset (load, Clear All) and the reset for the next flight of the same survey after
    // a save (the observation mode and the gear rows stay, the counts go back to "0").
    void ClearAll() override;
    void DisplayDefault() override;
    // The lists, read in one round; false when not all could be read (Part's list loaders each).
    bool LoadLists() override;

    // The grid: one row per gear type, its ID in column 0 (shown as its name), the tick that keeps
    // it, the active and the inactive count. A gear type is either a grid row or an entry of the
    // gear-type list.
    enum GridColumn { colGear = 0, colRecord = 1, colActive = 2, colInactive = 3 };
    bool GridSettings() override;  // false when the gear types could not be read
    void AddGearToGrid(int Index); // 0 the selected gear type, 1 all of the list, 2 remove every row
    void AddNewRow(qint32 lGearTypeID, const QString& sGearName);
    void RemovegearsFromGrid(int Row);
    void giveBackGear(int row); // to the gear list, before its row goes
    void LoadGears();

    // Validation: false with the reason 0 (no gear rows), 1 (fields painted red with the cause in
    // their tooltips) or 2 (the reminder opened the regulations window, so regulations may have been
    // added since the screen was filled).
    bool IsValidGearCount(long& lReason);
    GearCountEntry entryFromControls() const;
    // The regulation reminder over the grid's gear rows; true when it ended with the regulations
    // window having been opened. Runs only with a unit, gear rows and an entry time.
    bool CheckFisheryRegulations(bool bNoPrompt);

    // The flight of the controls, built once before a save, and its writing (inside the runner's
    // transaction; it passes every error on).
    GearCountKey PrepRecordKey();
    GearCountFlightRow PrepFlight() const;
    GearCountFlight PrepGearCountSurvey();
    void AddGearCountSurvey(const GearCountFlight& flight);

    // Find and display: FindRecord looks up the flight row of RecordKey; FindAndDisplay shows the
    // stored flight or says that it is gone; DisplayRecord fills the window from it.
    bool FindRecord();
    void FindAndDisplay() override;
    void DisplayRecord();

    const QVector<qint32>& otherObserverIDs() const { return m_alOtherObserverIDs; }
    const QStringList& otherObserverNames() const { return m_asOtherObserverNames; }
    CEditor_GearCounts& editor() { return *m_oEditor; }

private slots:
    void cmdClearAll_Click();
    void cmdCancel_Click();
    void cmdAdvanceTab_Click(int Index);
    void cmdEditManagementUnit_Click();
    void cmdEditObserver_Click();
    void cmdEditObservationMode_Click();
    void cmdEditGearType_Click();
    void cmdEditObservationConditions_Click();
    void cmdEditOtherObservers_Click();
    void mnuViewExplore_Click();

    void cboManagementLocation_LostFocus();
    void txtInterviewDate_LostFocus();
    void chkActiveOnly_Click();

    void vsDef_Click();
    void vsDef_EnterCell();
    void vsDef_GotFocus();
    void vsDef_KeyDown(int* keyCode, Qt::KeyboardModifiers shift);
    void vsDef_KeyPressEdit(int row, int col, int* keyAscii);
    void vsDef_LeaveCell();
    void vsDef_SelChange();
    void vsDef_AfterEdit(int row, int col);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The commands' part that is this window's: the check (with its reminder), the flight and the
    // refresh after a chosen item is gone.
    bool checkScreen(Refusal& refusal) override;
    void buildRecord() override;
    void writeRecord() override;
    void deleteShownRecord() override;
    void refreshListsKeepingChoices() override;

private:
    void Form_Load();
    void LoadManagementUnits();
    void LoadPrimaryObserver();
    void LoadObservMode();
    void LoadWeatherCond();
    void loadList(QComboBox* list, const QString& listName, const QString& procedure);
    // Reads one list through the round under way (or one of its own): a lock asks Retry or Cancel,
    // another error goes to the procedure's trap; false when the list was not read.
    bool readList(const std::function<void()>& read, const QString& procedure);
    // The load could not read every list: the window says so and closes without offering a save.
    void abandonLoad();
    void connectControls();
    void buildMenu();
    void paintOtherDatesNormal(const QObject* changed);
    void emptyCountToZero(int row, int col);
    void setLastRowTab();
    void resetOtherObservers();
    void showStatisticalWeek();
    void highlightReminders(bool bOpened);
    void normalReminderTitle();
    bool reminderApplies() const;

    std::unique_ptr<Ui::frmGearCounts2002> ui;

    QMenuBar* m_menuBar = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuViewExplore = nullptr;

    std::unique_ptr<CEditor_GearCounts> m_oEditor;
    std::optional<dao::Recordset> m_rsFlight;
    QVector<qint32> m_alOtherObserverIDs{0};
    QStringList m_asOtherObserverNames{QString()};
    bool m_bSpeciesReminder = false;
    GearCountFlight m_flight; // built from the controls for the write under way

    // The key of the stored flight on show, as it was found. Update, OK in find-and-edit mode and
    // Delete remove this flight, whatever a failed save left behind.
    std::optional<GearCountKey> m_shownKey;

    bool m_bLoaded = false;
    bool m_bOnlyNumbers = false; // the last refused check found only counts that do not fit
};
