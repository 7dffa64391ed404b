#pragma once

#include "AppError.h"
#include "CEditor_CatchInterviews.h"
#include "CatchInterview.h"
#include "DataEntryDialog.h"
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
class frmCatchSurveys2002;
}

// "Data Entry - Catch Interviews": one catch interview from its paper form: when and where the
// fishing episode took place, who interviewed whom, the gear, and the catch per species in the
// grid vsDef. All SQL of the interview lives in the record editor m_oEditor; the window fills its
// lists from it and hands the typed interview (key and rows), built once from the controls, to the
// commands that write (DataEntryDialog).
class frmCatchSurveys2002 : public DataEntryDialog {
    Q_OBJECT

public:
    explicit frmCatchSurveys2002(QWidget* parent = nullptr);
    ~frmCatchSurveys2002() override;

    // The reset at load and by Clear All, and the display that prepares the next interview.
    void ClearAll() override;
    void DisplayDefault() override;
    // The lists and the species grid. LoadLists reads the lists as one round (ListLoader: a lock
    // asks Retry or Cancel) and answers whether every list was read; GridSettings likewise for the
    // grid's species names. A list that could not be read keeps the entries it had.
    bool LoadLists() override;
    void LoadSpecies();
    bool GridSettings() override;
    void AddNewRow(qint32 lSpeciesID);
    void AddSpeciesToGrid(int iButton); // 0 the selected species, 1 all species, 2 remove all rows
    void RemoveSpeciesFromGrid(int iRow);
    void giveBackSpecies(int row); // to the species list, before its row goes
    // The grid's field descriptions.
    void PrepDescrArray();
    void ShowFieldsDescr(int lCol);

    // Validation and save. IsValidSurvey runs the interview's checks on the entry read from the
    // controls (CatchInterviewCheck), paints what is wrong red with the reason in its tooltip,
    // removes unticked species rows and completes the optional lists; lRecordCount comes back 0
    // when the grid holds no species at all, 1 when the survey is invalid. The Prep builders read
    // the typed interview from the controls; AddCatchSurvey writes it inside the runner's
    // transaction and adds its step report to any error on the way out.
    bool IsValidSurvey(long& lRecordCount);
    CatchInterviewEntry entryFromControls() const;
    CatchInterviewKey PrepRecordKey();
    CatchEpisode PrepEpisode();
    CatchSpeciesCount PrepSpecies(int iRow);
    CatchInterview PrepInterview();
    void AddCatchSurvey(const CatchInterview& interview);

    // Find and display: FindRecord looks up the episode row of RecordKey; FindAndDisplay shows the
    // stored interview or reports that it is missing; DisplayRecord fills the window from it.
    bool FindRecord();
    void FindAndDisplay() override;
    void DisplayRecord();

    // The interview on screen, for the save and its checks: the other observers and harvesters, each
    // pair of arrays ending with one spare element (ID 0, empty name).
    const QVector<qint32>& otherObserverIDs() const { return m_alOtherObserverIDs; }
    const QStringList& otherObserverNames() const { return m_asOtherObserverNames; }
    const QVector<qint32>& otherHarvesterIDs() const { return m_alOtherHarvesterIDs; }
    const QStringList& otherHarvesterNames() const { return m_asOtherHarvesterNames; }
    CEditor_CatchInterviews& editor() { return *m_oEditor; }
    QString fieldDescription(int col) const { return m_avFieldDescr.value(col); }

    // Grid columns.
    enum GridColumn { colSpecies = 0, colRecord = 1, colCatch = 2, colRelease = 3, colMarked = 4 };

public slots:
    void cmdDetele_Click(); // the Delete command, under its button's name

private slots:
    void cmdClearAll_Click();
    void cmdCancel_Click();
    void cmdAdvanceTab_Click(int index);
    void cmdAddSpeciesToGrid_Click(int index);

    void cmdEditManagementUnit_Click();
    void cmdEditObservationMode_Click();
    void cmdEditHarvester_Click();
    void cmdEditNativeBand_Click();
    void cmdEditObserver_Click();
    void cmdEditObservationMethod_Click();
    void cmdEditPermitNumber_Click();
    void cmdEditGearType_Click();
    void cmdEditSpecies_Click();
    void cmdEditOtherObservers_Click();
    void cmdEditOtherHarvesters_Click();
    void mnuViewExplore_Click();

    void txtInterviewDate_Change();
    void txtEpisodeStartDate_Change();
    void txtEpisodeEndDate_Change();
    void txtEpisodeDate_LostFocus();
    void updGearUnits_Change(int step);

    void vsDef_Click();
    void vsDef_EnterCell();
    void vsDef_GotFocus();
    void vsDef_KeyDown(int* keyCode, Qt::KeyboardModifiers shift);
    void vsDef_KeyPressEdit(int row, int col, int* keyAscii);
    void vsDef_LeaveCell();
    void vsDef_LostFocus();
    void vsDef_SelChange();
    void vsDef_AfterEdit(int row, int col);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The commands' part that is this window's: the check, the interview, the refresh after a
    // chosen item is gone, the lock's log entry, and Update's report of the step it failed at.
    bool checkScreen(Refusal& refusal) override;
    void buildRecord() override;
    void writeRecord() override;
    void deleteShownRecord() override;
    void refreshListsKeepingChoices() override;
    void logLock(const QString& place, const AppError& error, int answer, const QString& shown) override;
    void saveRefused(Command command, Stage stage, AppError& error) override;

private:
    void Form_Load();
    void LoadManagementUnits();
    void LoadPrimaryObserver();
    void LoadGearType();
    void LoadPrimaryGearOperator();
    void LoadObservMode();
    void LoadObservMethod();
    void LoadNativeBand();
    void LoadPermitNumbers();
    void loadList(QComboBox* list, const QString& listName, const QString& procedure);
    // Reads one list through the loader of the round under way (or a round of its own); errors
    // other than locks go to the window's trap with the procedure's name.
    bool readList(const std::function<void()>& read, const QString& procedure);
    // The lists a paper form may leave blank: a blank one saves Not Provided.
    bool isOptionalList(const QComboBox* list) const;
    // The lists could not all be read at the load: no saving is offered and the window closes.
    void abandonLoad();
    // A save refused because a chosen item no longer exists (a foreign key, 3201): the command
    // says so itself, so the write's own reports are logged, not shown. A lock gets its box alone.
    static bool isItemGone(const AppError& error);
    void paintOtherDatesNormal(const QObject* changed);
    void resetOtherPeople();
    void emptyCountToZero(int row, int col);
    void connectControls();
    void buildMenu();
    void buildSpinner();
    void guardPastes();

    // The window's error trap: releases the episode recordset (unless told not to), logs the text
    // as an error entry and shows it. Never called inside a write: writes add reports to their
    // errors instead, which the write runner shows after its rollback.
    void trap(const QString& text, const AppError& error, bool releaseEpisode = true);

    std::unique_ptr<Ui::frmCatchSurveys2002> ui;

    QMenuBar* m_menuBar = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuViewExplore = nullptr;

    std::unique_ptr<CEditor_CatchInterviews> m_oEditor;
    bool m_bInvalid = false;
    std::optional<dao::Recordset> m_rsEpisode;
    QVector<qint32> m_alOtherObserverIDs{0};
    QStringList m_asOtherObserverNames{QString()};
    QVector<qint32> m_alOtherHarvesterIDs{0};
    QStringList m_asOtherHarvesterNames{QString()};
    QStringList m_avFieldDescr;

    // The key of the stored interview on show, as it was found. Update, OK in find-and-edit mode and
    // Delete remove this interview, whatever key a failed save left in the editor.
    std::optional<CatchInterviewKey> m_shownKey;
    CatchInterview m_interview; // built from the controls for the write under way

    bool m_bLoaded = false;
    QString m_sValidationSummary; // what IsValidSurvey's refusal says (empty: the standard text)
    QString m_sLastPaperSheetID;  // the last text the key filter let through
    QString m_sLastGearUnits;
};
