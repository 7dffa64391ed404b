#pragma once

#include "AppError.h"
#include "CEditor_Openings.h"
#include "DataEntrySave.h"
#include "ListLoader.h"
#include "OpeningRegulation.h"
#include "WriteRunner.h"
#include "dao/Recordset.h"

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class MaskedDateEdit;
struct EditItemResult;

class EntryFormGuard;

namespace Ui {
class frmFisheryOpenings2002;
}

// "Data Entry - Weekly Fishery Regulations": the user gives an opening period (start and end date
// and time) and ticks the species, gear types and management units the regulation covers; the
// window works out the days open and the statistical week and writes one tblAreaOpenings row per
// species x gear type x unit through its record editor. Shown on a stored period (find and edit),
// it updates or deletes that period.
//
// Openers set IsFindAndEdit and RecordKey (by name, as the explorer does) before showing the window;
// the window reads them when it loads, at its first showing.
class frmFisheryOpenings2002 : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool IsFindAndEdit READ IsFindAndEdit WRITE setIsFindAndEdit)
    Q_PROPERTY(QString RecordKey READ RecordKey WRITE setRecordKey)

public:
    explicit frmFisheryOpenings2002(QWidget* parent = nullptr);
    ~frmFisheryOpenings2002() override;

    bool IsFindAndEdit() const { return m_bIsFindAndEdit; }
    void setIsFindAndEdit(bool value) { m_bIsFindAndEdit = value; }
    QString RecordKey() const { return m_sRecordKey; }
    void setRecordKey(const QString& value) { m_sRecordKey = value; }

    // Reasons a save is refused (IsValidSurvey).
    enum RefusalReason { rrInvalidEntries = 1, rrNoSpecies = 2, rrNoGearType = 3, rrNoManagementUnit = 4 };

    void ClearAll();
    void DisplayDefault() { ClearAll(); }
    // Reads the three lists as one round (ListLoader: a lock asks Retry or Cancel); true when
    // every list was read. A list that could not be read keeps the entries it had.
    bool LoadLists();
    void FindAndDisplay();
    // True when the screen may be saved; otherwise iReason says why and the invalid entries are red.
    bool IsValidSurvey(int& iReason);
    // The period of the two date boxes (also kept as RecordKey), and the whole regulation of the
    // screen, built once before a save.
    OpeningKey PrepRecordKey();
    OpeningRegulation PrepRegulation();
    // Writes a regulation's rows under its key (inside the write runner's transaction).
    void AddRegulations(const OpeningRegulation& regulation);

    CEditor_Openings& editor() { return *m_oEditor; }

    // The tooltip of a list whose edit button is disabled.
    static QString multipleItemsText(bool managementUnits);
    static QString lessThanADayText();

public slots:
    void cmdAdd_Click();
    void cmdOK_Click();
    void cmdUpdate_Click();
    void cmdDetele_Click();
    void cmdCancel_Click();
    void cmdClearAll_Click();
    void cmdFindDate_Click(int index);
    void cmdEditSpecies_Click();
    void cmdEditGearType_Click();
    void cmdEditManagementUnit_Click();
    void mnuViewExploreFind_Click();

private slots:
    void txtOpeningStartDate_Change();
    void txtOpeningEndDate_Change();
    void txtOpeningEndDate_GotFocus();
    void txtOpeningDate_LostFocus();
    void list_ItemCheck(QListWidget* list);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What a write command offers for each outcome of the write runner.
    struct SaveCommand {
        QString button;                     // "cmdAdd", ... for the error texts
        int action = 0;                     // DbActionCode of the lock question
        bool duplicatePath = true;          // 3022 offers the stored period (else it is unexpected)
        bool passOverNoTransaction = false; // 3034 at the commit counts as done
    };
    using SaveEnd = DataEntrySave::End;
    SaveEnd save(const SaveCommand& command, const std::function<void()>& write);
    // A save refused because a ticked item no longer exists (another user deleted it): the lists
    // are read again, the ticks still possible are kept, and a list that lost a ticked item is red.
    void reportItemGone(const QString& button, const AppError& error);
    void refreshListsKeepingTicks();
    bool buildRegulation(const QString& button, OpeningRegulation& regulation);
    void offerDuplicate();
    void showRefusal(int iReason);
    void deleteShownPeriod();

    void Form_Load();
    void LoadSpecies();
    void LoadGears();
    void LoadManagementUnits();
    // Reads one list through the round under way; errors other than locks go to trap.
    void loadList(QListWidget* list, const QString& listName,
                  const std::function<void(const AppError&)>& trap);
    // The lists could not all be read at the load: no saving is offered and the window closes.
    void abandonLoad();
    bool FindRecord();
    void DisplayRecord();
    // Days open and week from the two dates, or both empty when either date is not valid.
    void UpdateOpeningLabels();
    void editFromList(QListWidget* list, const std::function<EditItemResult()>& edit);
    void updateEditButton(QListWidget* list);
    void buildMenu();
    void connectControls();

    static bool holdsCompleteDate(const MaskedDateEdit* box);
    static QList<qint32> tickedIDs(const QListWidget* list);
    static int tickedCount(const QListWidget* list);

    // Logs "Unexpected error in frmFisheryOpenings2002::<procedure>" and shows it.
    void trap(const QString& procedure, const AppError& error);
    // Logs and shows a text as it stands.
    void report(const QString& text, const AppError& error);

    std::unique_ptr<Ui::frmFisheryOpenings2002> ui;

    EntryFormGuard* m_formGuard = nullptr; // asks before Escape or the close box drops typing
    QMenuBar* m_menuBar = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuViewExploreFind = nullptr;

    bool m_bIsFindAndEdit = false;
    QString m_sRecordKey;
    // The key of the period on display: what Update, OK (when editing) and Delete remove.
    std::optional<OpeningKey> m_shownKey;
    std::unique_ptr<CEditor_Openings> m_oEditor;
    bool m_bInvalid = false;
    std::optional<dao::Recordset> m_rsRows;
    bool m_bLoaded = false;
    std::optional<ListLoader> m_listRound; // the round of list reads under way
};
