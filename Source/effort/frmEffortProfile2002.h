#pragma once

#include "AppError.h"
#include "CEditor_Efforts.h"
#include "DataEntryDialog.h"
#include "EffortCheck.h"
#include "EffortSurvey.h"
#include "ListLoader.h"
#include "dao/Recordset.h"

#include <QDateTime>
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
class frmEffortProfile2002;
}

// "Data Entry - 24hr Effort Survey": one 24-hour effort survey at an access site from its paper
// form: when it started, who observed, and hour by hour the units of each gear type seen active and
// inactive in the grid vsDef. All SQL of the survey lives in the record editor; the window builds
// the typed survey once from its controls and hands it to the commands that write
// (DataEntryDialog).
class frmEffortProfile2002 : public DataEntryDialog {
    Q_OBJECT

public:
    explicit frmEffortProfile2002(QWidget* parent = nullptr);
    ~frmEffortProfile2002() override;

    void ClearAll() override;
    void DisplayDefault() override;
    bool LoadLists() override; // false when not all the lists could be read

    // The grid: two header rows (the gear's name; "Active" and "Inactive"), a row of the gears' tick
    // boxes (row 2), then the 24 hour rows from the start hour on (rows 3 to 26) once a start is
    // entered. Column 0 holds the hour (shown as its time block's name), then one pair of columns per
    // gear type, the Active column first (its column data is the gear type's ID).
    static constexpr int kTickRow = 2;
    static constexpr int kFirstHourRow = 3;
    bool GridSettings() override; // false when the time blocks could not be read
    void LoadGears();
    void AddGearToGrid(int Index); // 0 the selected gear type, 1 all of the list, 2 remove every pair
    void AddNewCol(qint32 lGearTypeID, const QString& sGearName);
    void RemoveGearsFromGrid(int Col);
    void giveBackGear(int col);                     // to the gear list, before its columns go
    void SetTimeBlocksInGrid(const QString& sTime); // "hh:mm"
    bool MoveStartInGrid(const QDateTime& from, const QDateTime& to);

    // Validation: false with hasGear false when the grid holds no gear column; otherwise the fields
    // that are wrong are painted red with the cause in their tooltips.
    bool IsValidEffortsProfile(bool& bHasGear);
    bool ValidateStartDate();
    EffortEntry entryFromControls() const;

    // The survey of the controls, built once before a save, and its writing (inside the runner's
    // transaction; it passes every error on).
    EffortSurveyKey PrepRecordKey();
    EffortDayRow PrepDay() const;
    EffortSurvey PrepEffortSurvey();
    void AddEffortSurvey(const EffortSurvey& survey);

    bool FindRecord();
    void FindAndDisplay() override;
    void DisplayRecord();

    const QVector<qint32>& otherObserverIDs() const { return m_alOtherObserverIDs; }
    CEditor_Efforts& editor() { return *m_oEditor; }

private slots:
    void cmdClearAll_Click();
    void cmdCancel_Click();
    void cmdAdvanceTab_Click(int Index);
    void cmdEditAccessPointLocation_Click();
    void cmdEditObserver_Click();
    void cmdEditObservationMode_Click();
    void cmdEditGearType_Click();
    void cmdEditObservationConditions_Click();
    void cmdEditOtherObservers_Click();
    void mnuViewExplore_Click();

    void txtSurveyStartDate_LostFocus();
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

    // The commands' part that is this window's: the check, the survey and the refresh after a
    // chosen item is gone.
    bool checkScreen(Refusal& refusal) override;
    void buildRecord() override;
    void writeRecord() override;
    void deleteShownRecord() override;
    void refreshListsKeepingChoices() override;

private:
    void Form_Load();
    void LoadAccessPointLocation();
    void LoadObservMode();
    void LoadPrimaryObserver();
    void LoadWeatherCond();
    void loadList(QComboBox* list, const QString& listName, const QString& procedure);
    // Reads one list through the round under way (or one of its own): a lock asks Retry or Cancel,
    // another error goes to the procedure's trap; false when the list was not read.
    bool readList(const std::function<void()>& read, const QString& procedure);
    // The load could not read every list: the window says so and closes without offering a save.
    void abandonLoad();
    void connectControls();
    void buildMenu();
    void guardNotes();
    // The start-date steps: rounding, weekday, week with the Sunday rule, the hour rows. False when
    // the box holds no date.
    bool applyStartDate();
    void emptyCountToZero(int row, int col);
    void setLastRowTab();
    void resetOtherObservers();
    bool hasHourRows() const;
    bool hasGearColumns() const;

    std::unique_ptr<Ui::frmEffortProfile2002> ui;

    QMenuBar* m_menuBar = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuViewExplore = nullptr;

    std::unique_ptr<CEditor_Efforts> m_oEditor;
    std::optional<dao::Recordset> m_rsDay;
    QVector<qint32> m_alOtherObserverIDs{0};
    QStringList m_asOtherObserverNames{QString()};
    std::optional<EffortSurveyKey> m_shownKey;
    EffortSurvey m_survey;     // built from the controls for the write under way
    QString m_sAppliedStart;   // the start box's text when its steps last ran
    QDateTime m_tAppliedStart; // the start the hour rows run from
    QString m_sLastNotes;      // the notes as they last passed the key rule
    bool m_bLoaded = false;
    bool m_bOnlyNumbers = false; // the last refused check found only counts that do not fit
};
