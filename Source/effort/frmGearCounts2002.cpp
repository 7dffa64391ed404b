/*
 * Runs the entry window for an instantaneous total gear count survey: management unit, interview
 * and episode dates, observers, mode, conditions, notes and a grid with one row per gear type
 * holding its active and inactive counts. The first show runs Form_Load, which reads every list
 * and sets up the grid within one list round, closes the window if any list fails, and then shows
 * a stored survey or a blank screen. Gear types move between the gear list and the grid: adding a
 * row takes the type out of the list, and unticking a row gives it back. LoadGears rebuilds the
 * list so it never offers a type the grid already holds. The date boxes, the statistical week
 * label and the reminder title react to focus and edits through the handlers that connectControls
 * wires up.
 */
#include "frmGearCounts2002.h"
#include "ui_frmGearCounts2002.h"

#include "AppGlobals.h"
#include "EffortWindowSupport.h"
#include "EntryFormGuard.h"
#include "ListLoadWindow.h"
#include "ListLoader.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "OfferedList.h"
#include "OptionalList.h"
#include "ScreenPointer.h"
#include "basEditItem.h"
#include "basEditManagementUnit.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/FocusWatch.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

using EffortWindowSupport::trap;

namespace {

// The window's name, used as its object name, as the first text given to DataEntryDialog and when
// opening the explore view.
const QString kWindow = QStringLiteral("frmGearCounts2002");

QString unexpectedIn(const QString& procedure) {
    return QStringLiteral("Unexpected error in frmGearCounts2002::") + procedure;
}

} // namespace

// Gives DataEntryDialog this window's texts: its name, the record's noun, the add, update and
// delete messages, two texts that each begin with a space, and the prompt shown when the record
// already exists.
frmGearCounts2002::frmGearCounts2002(QWidget* parent)
    : DataEntryDialog(
          parent,
          {kWindow, QStringLiteral("flight"),
           QStringLiteral("Instantaneous total gear count survey successfully added"),
           QStringLiteral("Instantaneous total gear count survey successfully updated"),
           QStringLiteral("Instantaneous total gear count survey successfully deleted."),
           QStringLiteral(" UPDATED a gear count survey."), QStringLiteral(" DELETED a gear count survey."),
           QStringLiteral("The record already exists. Would you like to edit it?\r\n\r\n(IF species "
                          "specific fishery regulations are in effect\r\nyou will need to "
                          "artificially increment the ''Date/Time Survey Enters MU''.\r\nThis is "
                          "most easily done by adding 1 (or more) minutes to the time).")}),
      ui(std::make_unique<Ui::frmGearCounts2002>()) {
    ui->setupUi(this);
    setObjectName(kWindow);
    // The editor is made before anything reads a list, since every load goes through it.
    m_oEditor = std::make_unique<CEditor_GearCounts>();
    buildMenu();

    const QList<QComboBox*> lists = {ui->cboManagementLocation, ui->cboPrimaryObserver,
                                     ui->cboObservationMode, ui->cboObservationConditions, ui->cboGearType};
    // The lists also report to eventFilter, which clears a list's red mark when it gets focus.
    EffortWindowSupport::installListHabits(lists);
    for (QComboBox* list : lists)
        list->installEventFilter(this);
    // Enter in the gear list adds the selected gear type, as the first add button does.
    DataEntryWindow::onEnter(ui->cboGearType, [this] { AddGearToGrid(0); });
    ui->txtPaperSheetID->installEventFilter(this);

    // No button answers Enter for the whole window: Enter has its own meaning in the lists and the grid.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The reminders box takes the window's background as its base colour.
    QPalette grey = ui->txtReminders->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    ui->txtReminders->setPalette(grey);
    connectControls();
    m_formGuard = new EntryFormGuard(this, {ui->lblOtherObserverNames}, {ui->cboGearType, ui->chkActiveOnly});
    m_firstField = ui->txtPaperSheetID;
    m_bKeepScreenOnDuplicateNo = true; // so that the entry time can be moved on by a minute
    EffortWindowSupport::guardPaperSheet(ui->txtPaperSheetID);
}

frmGearCounts2002::~frmGearCounts2002() = default;

void frmGearCounts2002::buildMenu() {
    // The View menu holds a single entry, Explore/Find. It is set as the layout's menu bar so it
    // sits above the dialog's controls.
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mnuBar"));
    mnuView = m_menuBar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuViewExplore = mnuView->addAction(QStringLiteral("Explore/Find..."));
    mnuViewExplore->setObjectName(QStringLiteral("mnuViewExplore"));
    layout()->setMenuBar(m_menuBar);
}

void frmGearCounts2002::connectControls() {
    connect(ui->cmdAdd, &QPushButton::clicked, this, &frmGearCounts2002::cmdAdd_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmGearCounts2002::cmdOK_Click);
    connect(ui->cmdUpdate, &QPushButton::clicked, this, &frmGearCounts2002::cmdUpdate_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmGearCounts2002::cmdDelete_Click);
    connect(ui->cmdClearAll, &QPushButton::clicked, this, &frmGearCounts2002::cmdClearAll_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmGearCounts2002::cmdCancel_Click);
    // The two tab buttons each switch to the other tab.
    connect(ui->cmdAdvanceTab_0, &QToolButton::clicked, this, [this] { cmdAdvanceTab_Click(0); });
    connect(ui->cmdAdvanceTab_1, &QToolButton::clicked, this, [this] { cmdAdvanceTab_Click(1); });
    connect(ui->cmdAddGearToGrid_0, &QToolButton::clicked, this, [this] { AddGearToGrid(0); });
    connect(ui->cmdAddGearToGrid_1, &QToolButton::clicked, this, [this] { AddGearToGrid(1); });
    connect(ui->cmdAddGearToGrid_2, &QToolButton::clicked, this, [this] { AddGearToGrid(2); });

    connect(ui->cmdEditManagementUnit, &QPushButton::clicked, this,
            &frmGearCounts2002::cmdEditManagementUnit_Click);
    connect(ui->cmdEditObserver, &QPushButton::clicked, this, &frmGearCounts2002::cmdEditObserver_Click);
    connect(ui->cmdEditObservationMode, &QPushButton::clicked, this,
            &frmGearCounts2002::cmdEditObservationMode_Click);
    connect(ui->cmdEditGearType, &QPushButton::clicked, this, &frmGearCounts2002::cmdEditGearType_Click);
    connect(ui->cmdEditObservationConditions, &QPushButton::clicked, this,
            &frmGearCounts2002::cmdEditObservationConditions_Click);
    connect(ui->cmdEditOtherObservers, &QPushButton::clicked, this,
            &frmGearCounts2002::cmdEditOtherObservers_Click);
    connect(mnuViewExplore, &QAction::triggered, this, &frmGearCounts2002::mnuViewExplore_Click);
    connect(ui->chkActiveOnly, &QCheckBox::toggled, this, &frmGearCounts2002::chkActiveOnly_Click);

    // Each date box loses its own mark when it gets focus. Typing in one box clears the marks of
    // the other two, but only where they hold a valid date.
    for (MaskedDateEdit* box : {ui->txtInterviewDate, ui->txtEpisodeStartDate, ui->txtEpisodeEndDate}) {
        connect(box, &MaskedDateEdit::GotFocus, this, [box] { FieldMarks::paintNormal(box); });
        connect(box, &MaskedDateEdit::Change, this, [this, box] { paintOtherDatesNormal(box); });
    }
    connect(ui->txtInterviewDate, &MaskedDateEdit::LostFocus, this,
            &frmGearCounts2002::txtInterviewDate_LostFocus);
    // Leaving the list for its own popup, or for a box, is not leaving it.
    connect(new FocusWatch(ui->cboManagementLocation), &FocusWatch::left, this,
            &frmGearCounts2002::cboManagementLocation_LostFocus);

    DataGrid* grid = ui->vsDef;
    connect(grid, &DataGrid::Click, this, &frmGearCounts2002::vsDef_Click);
    connect(grid, &DataGrid::EnterCell, this, &frmGearCounts2002::vsDef_EnterCell);
    connect(grid, &DataGrid::GotFocus, this, &frmGearCounts2002::vsDef_GotFocus);
    connect(grid, &DataGrid::KeyDown, this, &frmGearCounts2002::vsDef_KeyDown);
    connect(grid, &DataGrid::KeyPressEdit, this, &frmGearCounts2002::vsDef_KeyPressEdit);
    connect(grid, &DataGrid::LeaveCell, this, &frmGearCounts2002::vsDef_LeaveCell);
    connect(grid, &DataGrid::SelChange, this, &frmGearCounts2002::vsDef_SelChange);
    connect(grid, &DataGrid::AfterEdit, this, &frmGearCounts2002::vsDef_AfterEdit);
}

// ---------------------------------------------------------------------------------------------
// Loading

void frmGearCounts2002::showEvent(QShowEvent* event) {
    // m_bLoaded makes Form_Load run on the first show only, not each time the dialog is shown
    // again.
    QDialog::showEvent(event);
    if (!m_bLoaded) {
        m_bLoaded = true;
        Form_Load();
    }
}

void frmGearCounts2002::Form_Load() {
    WaitCursor hourglass;
    try {
        m_bSpeciesReminder = false;
        // Without all its lists the window would refuse saves or save what the user could not
        // choose: it closes instead.
        bool listsRead = false;
        {
            // The block scopes the round, so it ends before abandonLoad or the display runs. The
            // && skips GridSettings once LoadLists has failed.
            const ListRound round(m_listRound, ListLoader::loadCancelNote());
            listsRead = LoadLists() && GridSettings();
        }
        if (!listsRead) {
            abandonLoad();
            return;
        }
        // In find-and-edit mode the stored survey is shown; otherwise the screen starts blank.
        if (m_bIsFindAndEdit)
            FindAndDisplay();
        else
            ClearAll();
    } catch (const AppError& e) {
        trap(QStringLiteral("Unexpected error during: \r\n frmGearCounts2002::Form::Load"), e);
    }
}

bool frmGearCounts2002::LoadLists() {
    const ListRound round(m_listRound); // or the caller's: the load, a refresh
    // Each list is attempted even after an earlier one failed. round.complete() then reports
    // whether the round read them all.
    LoadManagementUnits();
    LoadPrimaryObserver();
    LoadObservMode();
    LoadWeatherCond();
    LoadGears();
    return round.complete();
}

bool frmGearCounts2002::readList(const std::function<void()>& read, const QString& procedure) {
    // A trapped error's title names the procedure that read the list.
    const auto report = [&](const AppError& e) { trap(unexpectedIn(procedure), e); };
    return ListRound::read(m_listRound, read, report);
}

void frmGearCounts2002::abandonLoad() {
    // The command buttons are passed in so that none of them offers a save once the load is
    // abandoned.
    ListLoadWindow::abandon(this, {ui->cmdAdd, ui->cmdOK, ui->cmdUpdate, ui->cmdDelete, ui->cmdClearAll});
}

void frmGearCounts2002::loadList(QComboBox* list, const QString& listName, const QString& procedure) {
    readList(
        [&] {
            dao::Recordset rs = m_oEditor->GetDataList(listName, QString()); // before the list is touched
            MInterface::FillListWithRecordset(list, rs);
            // After a fill, no entry is selected.
            list->setCurrentIndex(-1);
            // The weather is optional: its Not Provided entry stands first, as the default choice.
            if (list == ui->cboObservationConditions) OptionalList::putNotProvidedFirst(list);
        },
        procedure);
}

// Each loader reads one named list into its combo box and reports failures under its own procedure
// name.
void frmGearCounts2002::LoadManagementUnits() {
    loadList(ui->cboManagementLocation, QStringLiteral("ManagementUnits"),
             QStringLiteral("LoadManagementUnits"));
}
void frmGearCounts2002::LoadPrimaryObserver() {
    loadList(ui->cboPrimaryObserver, QStringLiteral("ObserverNames"), QStringLiteral("LoadPrimaryObserver"));
}
void frmGearCounts2002::LoadObservMode() {
    loadList(ui->cboObservationMode, QStringLiteral("ObservationModes"), QStringLiteral("LoadObservMode"));
}
void frmGearCounts2002::LoadWeatherCond() {
    loadList(ui->cboObservationConditions, QStringLiteral("Conditions"), QStringLiteral("LoadWeatherCond"));
}

// ---------------------------------------------------------------------------------------------
// Reset and default display

void frmGearCounts2002::ClearAll() {
    // A full reset. The grid keeps only its header row, all gear types return to the list, Active
    // only is ticked, and find-and-edit mode ends.
    try {
        ui->txtPaperSheetID->clear();
        ui->txtReminders->clear();
        m_bSpeciesReminder = false;
        for (QComboBox* list :
             {ui->cboManagementLocation, ui->cboPrimaryObserver, ui->cboGearType, ui->cboObservationMode}) {
            list->setCurrentIndex(-1);
            FieldMarks::paintNormal(list);
        }
        for (MaskedDateEdit* box : {ui->txtInterviewDate, ui->txtEpisodeStartDate, ui->txtEpisodeEndDate}) {
            box->setMaskedText(box->emptyText());
            FieldMarks::paintNormal(box);
        }
        OptionalList::selectNotProvided(ui->cboObservationConditions);
        FieldMarks::paintNormal(ui->cboObservationConditions);
        ui->lblStatisticalWeek->clear();
        ui->lblOtherObserverNames->clear();
        ui->chkPossibleErrors->setChecked(false);
        ui->rchGearNotes->clear();
        normalReminderTitle();
        // Cutting the grid to its fixed rows drops every gear row. Tab then leaves the grid for
        // the other controls.
        ui->vsDef->setRows(ui->vsDef->FixedRows());
        ui->vsDef->setTabBehavior(DataGrid::TabControls);
        // Runs after the rows are gone, so the list offers every gear type again.
        LoadGears();
        ui->chkActiveOnly->setChecked(true);
        // Called directly so the Inactive column is hidden even when the box was already ticked
        // and no toggle is sent.
        chkActiveOnly_Click();
        // LoadGears selects the list's first entry; the cleared screen selects none.
        ui->cboGearType->setCurrentIndex(-1);
        ui->cmdAdd->setEnabled(true);
        ui->cmdClearAll->setEnabled(true);
        ui->cmdDelete->setEnabled(false);
        ui->cmdUpdate->setEnabled(false);
        resetOtherObservers();
        m_bIsFindAndEdit = false;
        m_shownKey.reset();
        ui->sstTab->setCurrentIndex(0);
        ui->txtPaperSheetID->setFocus();
        // The blank screen counts as stored, so leaving it asks nothing.
        m_formGuard->markStored();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("ClearAll")), e);
    }
}

// A lighter reset than ClearAll. The gear rows, the observation mode, Active only and
// find-and-edit mode stay, while each count goes back to "0" and loses its mark.
void frmGearCounts2002::DisplayDefault() {
    try {
        ui->txtPaperSheetID->clear();
        ui->txtReminders->clear();
        normalReminderTitle();
        m_bSpeciesReminder = false;
        FieldMarks::paintNormal(ui->cboObservationMode);
        for (QComboBox* list : {ui->cboManagementLocation, ui->cboPrimaryObserver}) {
            list->setCurrentIndex(-1);
            FieldMarks::paintNormal(list);
        }
        for (MaskedDateEdit* box : {ui->txtInterviewDate, ui->txtEpisodeStartDate, ui->txtEpisodeEndDate}) {
            box->setMaskedText(box->emptyText());
            FieldMarks::paintNormal(box);
        }
        OptionalList::selectNotProvided(ui->cboObservationConditions);
        FieldMarks::paintNormal(ui->cboObservationConditions);
        ui->lblStatisticalWeek->clear();
        ui->lblOtherObserverNames->clear();
        ui->rchGearNotes->clear();
        ui->chkPossibleErrors->setChecked(false);
        DataGrid* grid = ui->vsDef;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            for (int c : {colActive, colInactive}) {
                grid->setTextMatrix(r, c, QStringLiteral("0"));
                grid->setCellBackColor(r, c, QColor());
                grid->setCellToolTip(r, c, QString());
            }
        }
        LoadGears();
        FieldMarks::paintNormal(ui->cboGearType);
        ui->cmdAdd->setEnabled(true);
        ui->cmdClearAll->setEnabled(true);
        ui->cmdDelete->setEnabled(false);
        ui->cmdUpdate->setEnabled(false);
        resetOtherObservers();
        m_shownKey.reset();
        ui->sstTab->setCurrentIndex(0);
        ui->txtPaperSheetID->setFocus();
        m_formGuard->markStored();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("DisplayDefault")), e);
    }
}

void frmGearCounts2002::resetOtherObservers() {
    // The lists start with one entry, ID 0 and an empty name, rather than empty.
    m_alOtherObserverIDs = {0};
    m_asOtherObserverNames = {QString()};
}

// Validation, the reminder, the flight of the controls, the commands' part that is this window's
// and the display of a stored flight are in frmGearCounts2002_Save.cpp.

// ---------------------------------------------------------------------------------------------
// Buttons

void frmGearCounts2002::cmdClearAll_Click() {
    ClearAll();
}

void frmGearCounts2002::cmdCancel_Click() {
    reject();
}

void frmGearCounts2002::cmdAdvanceTab_Click(int Index) {
    // Index 0 goes to tab 1; any other index goes to tab 0.
    ui->sstTab->setCurrentIndex(Index == 0 ? 1 : 0);
}

// The edit buttons beside the lists: the list's editor opens on the selected entry (every action,
// behind the system password) or, with none selected, for adding; it refills the list afterwards
// and selects the item it returns.
void frmGearCounts2002::cmdEditManagementUnit_Click() {
    basEditManagementUnit::frmEditManagementUnit_EditFromList(ui->cboManagementLocation);
}
void frmGearCounts2002::cmdEditObserver_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::Observers, ui->cboPrimaryObserver);
}
void frmGearCounts2002::cmdEditObservationMode_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::ObservationModes, ui->cboObservationMode);
}
void frmGearCounts2002::cmdEditGearType_Click() {
    const EditItemResult result = basEditItem::frmEditItem_EditFromList(ListKind::GearTypes, ui->cboGearType);
    // When the editor changed nothing, the list stays as it was.
    if (!result.Changed) return;
    // The editor refills the list with every gear type; those in the grid leave it again, or one
    // could be added twice and the save would fail on it.
    LoadGears();
    // The returned item is selected again only if the list still offers it, not when it is already
    // in the grid.
    const int index = MInterface::FindItemDataIndex(result.ItemID, ui->cboGearType);
    if (index >= 0) ui->cboGearType->setCurrentIndex(index);
}
void frmGearCounts2002::cmdEditObservationConditions_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::ObservationConditions, ui->cboObservationConditions);
    OptionalList::putNotProvidedFirst(ui->cboObservationConditions); // the refill sorts by name
}

void frmGearCounts2002::cmdEditOtherObservers_Click() {
    try {
        EffortWindowSupport::pickOtherObservers(
            ui->cboPrimaryObserver,
            QStringLiteral(
                "Select the Observers for this instantaneous total effort survey, by choosing Observer "
                "Names from the list on the left and double-clicking them or pressing the 'Add' button."),
            m_alOtherObserverIDs, m_asOtherObserverNames, ui->lblOtherObserverNames);
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("cmdEditOtherObservers::Click")), e);
    }
}

void frmGearCounts2002::mnuViewExplore_Click() {
    try {
        EffortWindowSupport::explore(this, mnuView, mnuViewExplore, kWindow);
    } catch (const AppError& e) {
        trap(QStringLiteral("Unexpected error in frmGearCounts::mnuViewExplore::Click"), e);
    }
}

// ---------------------------------------------------------------------------------------------
// Dates, the statistical week and the reminders

void frmGearCounts2002::paintOtherDatesNormal(const QObject* changed) {
    // The box being typed in is skipped. Boxes that are empty or hold no valid date keep their
    // marks.
    for (MaskedDateEdit* box : {ui->txtInterviewDate, ui->txtEpisodeStartDate, ui->txtEpisodeEndDate}) {
        if (box == changed) continue;
        if (!box->isEmpty() && box->dateTime().isValid()) FieldMarks::paintNormal(box);
    }
}

void frmGearCounts2002::showStatisticalWeek() {
    // Without a valid interview date the week label is emptied.
    const QDateTime entered = ui->txtInterviewDate->dateTime();
    ui->lblStatisticalWeek->setText(
        entered.isValid() ? QString::number(MInterface::StatisticalWeek(entered.date())) : QString());
}

bool frmGearCounts2002::reminderApplies() const {
    // A reminder needs a management unit, at least one gear row and a valid interview date.
    return ui->cboManagementLocation->currentIndex() >= 0 && ui->vsDef->Rows() > ui->vsDef->FixedRows() &&
           ui->txtInterviewDate->dateTime().isValid();
}

void frmGearCounts2002::txtInterviewDate_LostFocus() {
    showStatisticalWeek();
    if (!reminderApplies()) return;
    // The result of CheckFisheryRegulations(false) decides, together with the reminder text,
    // whether the title is highlighted.
    highlightReminders(CheckFisheryRegulations(false));
}

void frmGearCounts2002::cboManagementLocation_LostFocus() {
    if (!reminderApplies()) return;
    highlightReminders(CheckFisheryRegulations(false));
}

// Pending reminders show their title bold and dark red (colour 192).
void frmGearCounts2002::highlightReminders(bool bOpened) {
    // The title is left as it is only when the check reported nothing and the reminders box holds
    // no text.
    if (!bOpened && ui->txtReminders->toPlainText().trimmed().isEmpty()) return;
    QLabel* title = ui->lblGroupTitle_1;
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, QColor(192, 0, 0));
    title->setPalette(p);
}

void frmGearCounts2002::normalReminderTitle() {
    QLabel* title = ui->lblGroupTitle_1;
    QFont font = title->font();
    font.setBold(false);
    title->setFont(font);
    // A default QPalette takes away the dark red colour.
    title->setPalette(QPalette());
}

// ---------------------------------------------------------------------------------------------
// The grid

bool frmGearCounts2002::GridSettings() {
    // The gear types are read first. If they cannot be read, false is returned before the grid is
    // touched.
    std::optional<dao::Recordset> gearTypes;
    if (!readList([&] { gearTypes = m_oEditor->GetDataList(QStringLiteral("GearTypes"), QString()); },
                  QStringLiteral("GridSettings")))
        return false;
    try {
        DataGrid* grid = ui->vsDef;
        // A single header row and four columns, of which column 0 is fixed; the header texts name
        // only the two count columns.
        grid->setFixedRows(1);
        grid->setCols(4);
        grid->setFixedCols(1);
        grid->setRows(1);
        // A quarter of the viewport's width, for example 100 for a 400-pixel viewport, goes to
        // each of the first three columns. The last column stretches to fill the rest.
        const int width = std::max(1, grid->viewport()->width()) / 4;
        for (int c = 0; c <= 2; ++c)
            grid->setColWidth(c, width);
        grid->horizontalHeader()->setStretchLastSection(true);
        const char* const headers[] = {"", "", "Active", "Inactive"};
        for (int c = 0; c < 4; ++c)
            grid->setTextMatrix(0, c, QString::fromLatin1(headers[c]));
        grid->setColumnKind(colRecord, DataGrid::CheckBoxColumn);
        for (int c : {colActive, colInactive})
            grid->setColumnKind(c, DataGrid::DigitsColumn);
        // The gear column holds gear type IDs as text, and its combo list is built from the gear
        // types read above.
        grid->setColComboList(colGear, MInterface::BuildGridComboList(*gearTypes));
        // Hidden until Active only is unticked.
        grid->setColumnHidden(colInactive, true);
        return true;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("GridSettings")), e);
        return false;
    }
}

void frmGearCounts2002::AddNewRow(qint32 lGearTypeID, const QString& sGearName) {
    try {
        DataGrid* grid = ui->vsDef;
        // A new row starts with both counts at "0" and its record box ticked. The gear type's name
        // is kept as the row's data.
        const int r = grid->AddItem();
        grid->setTextMatrix(r, colGear, QString::number(lGearTypeID));
        grid->setRowData(r, sGearName);
        grid->setTextMatrix(r, colActive, QStringLiteral("0"));
        grid->setTextMatrix(r, colInactive, QStringLiteral("0"));
        grid->setChecked(r, colRecord, true);
        // Once a row exists, Tab moves between cells instead of leaving the grid.
        grid->setTabBehavior(DataGrid::TabCells);
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("AddNewRow")), e);
    }
}

void frmGearCounts2002::AddGearToGrid(int Index) {
    try {
        QComboBox* list = ui->cboGearType;
        FieldMarks::paintNormal(list);
        switch (Index) {
        case 0: {
            const int index = list->currentIndex();
            // With nothing selected, nothing is added.
            if (index < 0) break;
            AddNewRow(MInterface::ItemData(list, index), list->itemText(index).trimmed());
            // The added gear type leaves the list so it cannot be added twice, and the first
            // remaining entry, if any, is selected.
            list->removeItem(index);
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
            break;
        }
        case 1:
            // Index 1 adds every gear type the list offers and then empties the list.
            if (list->count() == 0) break;
            for (int i = 0; i < list->count(); ++i)
                AddNewRow(MInterface::ItemData(list, i), list->itemText(i));
            list->clear();
            break;
        case 2:
            // Index 2 gives each row's gear type back before the rows are dropped, then rebuilds
            // the list from the stored gear types.
            for (int r = ui->vsDef->FixedRows(); r < ui->vsDef->Rows(); ++r)
                giveBackGear(r);
            ui->vsDef->setRows(ui->vsDef->FixedRows()); // the header row stays
            LoadGears();
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
            break;
        default:
            break;
        }
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("AddGearToGrid")), e);
    }
}

void frmGearCounts2002::giveBackGear(int row) {
    DataGrid* grid = ui->vsDef;
    // Puts the row's gear type back into the list by the ID in its gear column and the text the
    // grid shows for it.
    OfferedList::giveBack(ui->cboGearType, grid->TextMatrix(row, colGear).toInt(),
                          grid->shownText(row, colGear));
}

void frmGearCounts2002::RemovegearsFromGrid(int Row) {
    try {
        // The gear type is given back before the row goes, since its ID and name are read from the
        // row.
        giveBackGear(Row);
        ui->vsDef->RemoveItem(Row);
        LoadGears();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("RemovegearsFromGrid")), e);
    }
}

void frmGearCounts2002::LoadGears() {
    readList(
        [&] {
            QComboBox* list = ui->cboGearType;
            dao::Recordset rs = m_oEditor->GetDataList(QStringLiteral("GearTypes"), QString());
            MInterface::FillListWithRecordset(list, rs);
            list->setCurrentIndex(-1);
            DataGrid* grid = ui->vsDef;
            for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
                // A gear type another user has deleted since the row was added keeps its row (the
                // refresh after a refused save marks it); the others leave the list.
                const int index = MInterface::FindItemDataIndex(grid->TextMatrix(r, colGear).toInt(), list);
                // A row whose gear type the list no longer offers is skipped, as the comment above
                // says.
                if (index < 0) continue;
                // The row data takes the gear type's name as it is now stored.
                grid->setRowData(r, list->itemText(index));
                list->removeItem(index);
            }
            if (list->count() > 0) list->setCurrentIndex(0);
        },
        QStringLiteral("LoadGears"));
    // A list that could not be read still never offers a gear the grid holds.
    const DataGrid* grid = ui->vsDef;
    QList<qint32> held;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        held << grid->TextMatrix(r, colGear).toInt();
    OfferedList::leaveOut(ui->cboGearType, held);
}

void frmGearCounts2002::chkActiveOnly_Click() {
    // A tick hides the Inactive column.
    ui->vsDef->setColumnHidden(colInactive, ui->chkActiveOnly->isChecked());
    setLastRowTab();
}

// Tab leaves the grid from the last shown count cell of the last row.
void frmGearCounts2002::setLastRowTab() {
    DataGrid* grid = ui->vsDef;
    // Acts only on the last gear row. With Active only ticked, the last shown column is the Active
    // one, so Tab leaves the grid from there.
    if (grid->Row() != grid->Rows() - 1 || grid->Row() < grid->FixedRows()) return;
    const int lastShown = grid->isColumnHidden(colInactive) ? colActive : colInactive;
    grid->setTabBehavior(grid->Col() == lastShown ? DataGrid::TabControls : DataGrid::TabCells);
}

void frmGearCounts2002::vsDef_GotFocus() {
    DataGrid* grid = ui->vsDef;
    // With no gear rows there is nothing to enter.
    if (grid->Rows() <= grid->FixedRows()) return;
    // Focus entering the grid always starts at row 1, the first row below the single header row,
    // in the record column.
    grid->setCurrentCell(1, colRecord);
    grid->setTabBehavior(DataGrid::TabCells);
}

void frmGearCounts2002::vsDef_EnterCell() {
    DataGrid* grid = ui->vsDef;
    const int col = grid->Col();
    setLastRowTab();
    // A count cell opens its editor as soon as it is entered.
    if (col == colActive || col == colInactive) grid->EditCell();
}

void frmGearCounts2002::vsDef_Click() {
    DataGrid* grid = ui->vsDef;
    const int row = grid->Row();
    const int col = grid->Col();
    // A click that left a row's record box unticked removes that row. A click in a count cell
    // below the header row opens its editor.
    if (col == colRecord && row >= grid->FixedRows() && !grid->isChecked(row, colRecord))
        RemovegearsFromGrid(row);
    else if (col != colGear && col != colRecord && row > 0)
        grid->EditCell();
}

void frmGearCounts2002::vsDef_SelChange() {
    DataGrid* grid = ui->vsDef;
    // Walks from the bottom up, so that removing a row does not shift the rows still to be
    // visited.
    for (int r = grid->Rows() - 1; r >= grid->FixedRows(); --r)
        if (!grid->isChecked(r, colRecord)) RemovegearsFromGrid(r);
}

void frmGearCounts2002::emptyCountToZero(int row, int col) {
    DataGrid* grid = ui->vsDef;
    // Acts only on count cells in the grid's body; any other cell, or a row outside the body, is
    // left alone.
    if ((col != colActive && col != colInactive) || row < grid->FixedRows() || row >= grid->Rows()) return;
    if (grid->TextMatrix(row, col).isEmpty()) grid->setTextMatrix(row, col, QStringLiteral("0"));
}

void frmGearCounts2002::vsDef_LeaveCell() {
    emptyCountToZero(ui->vsDef->Row(), ui->vsDef->Col());
}

// A count emptied and left by a click elsewhere in the window never leaves its cell; it becomes
// "0" when the edit is stored. A corrected count loses its red mark.
void frmGearCounts2002::vsDef_AfterEdit(int row, int col) {
    emptyCountToZero(row, col);
    // A count that countOf accepts loses its red mark; one that still does not fit keeps it.
    if (GearCountCheck::countOf(ui->vsDef->TextMatrix(row, col))) {
        ui->vsDef->setCellBackColor(row, col, QColor());
        ui->vsDef->setCellToolTip(row, col, QString());
    }
}

void frmGearCounts2002::vsDef_KeyDown(int* keyCode, Qt::KeyboardModifiers /*shift*/) {
    // Enter or Return outside the record column sends focus to the gear list. The key is swallowed
    // in every column.
    if (*keyCode != Qt::Key_Return && *keyCode != Qt::Key_Enter) return;
    if (ui->vsDef->Col() != colRecord) ui->cboGearType->setFocus();
    *keyCode = 0;
}

void frmGearCounts2002::vsDef_KeyPressEdit(int row, int col, int* keyAscii) {
    if (row == 0) return;
    const int key = *keyAscii;
    // Enter (13) in the Inactive count column ends the row by moving to the gear list.
    if (key == 13 && col == colInactive) {
        ui->cboGearType->setFocus();
        return;
    }
    if (col != colActive && col != colInactive) return;
    // Count cells take only backspace (8), tab (9) and digits. Any other key beeps twice and is
    // dropped by setting it to 0.
    if (key == 8 || key == 9 || (key >= '0' && key <= '9')) return;
    EffortWindowSupport::beepTwice();
    *keyAscii = 0;
}

// ---------------------------------------------------------------------------------------------
// Focus painting and key filters

bool frmGearCounts2002::eventFilter(QObject* watched, QEvent* event) {
    // Gaining focus clears a watched list's red mark; the event still passes on.
    if (event->type() == QEvent::FocusIn) {
        if (auto* list = qobject_cast<QComboBox*>(watched)) FieldMarks::paintNormal(list);
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int ascii = EffortWindowSupport::typedKey(key);
    // A key press that typedKey maps to 0 passes through untouched.
    if (ascii == 0) return false;
    if (watched == ui->txtPaperSheetID) {
        // FilterNameKeyAscii may set the key to 0; a zeroed key is consumed, so it never reaches
        // the paper sheet box.
        MInterface::FilterNameKeyAscii(ascii);
        return ascii == 0;
    }
    return false;
}
