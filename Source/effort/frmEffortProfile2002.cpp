/*
 * A modal data-entry dialog for one 24-hour effort survey: a paper sheet ID, picked lists, a start
 * date, notes and a grid with one row per hour and an Active/Inactive count column pair per gear
 * type. On its first show, Form_Load reads every list and the time-block grid settings under one
 * list round and abandons the window if any read fails; otherwise it shows a stored record or a
 * cleared screen. The gear list and the grid's gear columns are kept apart: a gear in the grid
 * leaves the list, and a removed pair gives its gear back. A start date entered through
 * applyStartDate either lays out the 24 hour rows or moves the counts already entered.
 */
#include "frmEffortProfile2002.h"
#include "ui_frmEffortProfile2002.h"

#include "AppGlobals.h"
#include "EffortStart.h"
#include "EffortWindowSupport.h"
#include "EntryFormGuard.h"
#include "GearCountCheck.h"
#include "ListKind.h"
#include "ListLoadWindow.h"
#include "ListLoader.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "OfferedList.h"
#include "ScreenPointer.h"
#include "basEditAccessSite.h"
#include "basEditItem.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTextBlock>

using EffortWindowSupport::trap;

namespace {

// Used both as the dialog's object name and as the window name handed to DataEntryDialog.
const QString kWindow = QStringLiteral("frmEffortProfile2002");

// The message trap reports for a failure inside one of this window's procedures, e.g. "Unexpected
// error in frmEffortProfile2002::ClearAll".
QString unexpectedIn(const QString& procedure) {
    return QStringLiteral("Unexpected error in frmEffortProfile2002::") + procedure;
}

QString unexpectedDuring(const QString& place) {
    return QStringLiteral("Unexpected error during: \r\n ") + place;
}

// The survey's texts once travelled as "|"-joined strings between quotes: the notes refuse these.
bool refusedInNotes(QChar c) {
    // Shared by the key filter, which stops these as they are typed, and by the notes' change
    // watcher, which undoes any text that brings one in.
    return c == QLatin1Char('|') || c == QLatin1Char('\'') || c == QLatin1Char('"');
}

} // namespace

frmEffortProfile2002::frmEffortProfile2002(QWidget* parent)
    : DataEntryDialog(parent, {kWindow, QStringLiteral("survey"),
                               QStringLiteral("24-hour effort survey successfully added"),
                               QStringLiteral("24-hour effort survey successfully updated"),
                               QStringLiteral("24-hour effort survey record successfully deleted"),
                               QStringLiteral(" UPDATED a 24 hour effort profile record."),
                               QStringLiteral(" DELETED a 24-hour effort survey record."),
                               QStringLiteral("The record already exists. Would you like to edit it?")}),
      ui(std::make_unique<Ui::frmEffortProfile2002>()) {
    // setupUi must run first: buildMenu hangs its bar on the layout that setupUi creates.
    ui->setupUi(this);
    setObjectName(kWindow);
    // The editor is the source of every list read below.
    m_oEditor = std::make_unique<CEditor_Efforts>();
    buildMenu();

    const QList<QComboBox*> lists = {ui->cboAccessPointLocation, ui->cboPrimaryObserver,
                                     ui->cboObservationMode, ui->cboObservationConditions, ui->cboGearType};
    // The window also filters these lists' events, so that taking focus clears a red invalid mark
    // (see eventFilter).
    EffortWindowSupport::installListHabits(lists);
    for (QComboBox* list : lists)
        list->installEventFilter(this);
    // Enter in the gear list adds the chosen gear, as the first add button does.
    DataEntryWindow::onEnter(ui->cboGearType, [this] { AddGearToGrid(0); });
    ui->txtPaperSheetID->installEventFilter(this);
    ui->rchEffortNotes->installEventFilter(this);

    // No button answers Enter for the whole window: Enter has its own meaning in the lists and the grid.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connectControls();
    // The other observers' label and the gear list and Active-only box are handed to the guard in
    // two separate groups.
    m_formGuard = new EntryFormGuard(this, {ui->lblOtherObserverNames}, {ui->cboGearType, ui->chkActiveOnly});
    m_firstField = ui->txtPaperSheetID;
    // The paper sheet ID box also goes through the key filter installed above, which lets only
    // name keys through.
    EffortWindowSupport::guardPaperSheet(ui->txtPaperSheetID);
    guardNotes();
}

frmEffortProfile2002::~frmEffortProfile2002() = default;

void frmEffortProfile2002::buildMenu() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mnuBar"));
    mnuView = m_menuBar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuViewExplore = mnuView->addAction(QStringLiteral("Explore/Find..."));
    mnuViewExplore->setObjectName(QStringLiteral("mnuViewExplore"));
    // Placing the bar through the layout keeps it above the dialog's content instead of over it.
    layout()->setMenuBar(m_menuBar);
}

void frmEffortProfile2002::connectControls() {
    connect(ui->cmdAdd, &QPushButton::clicked, this, &frmEffortProfile2002::cmdAdd_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmEffortProfile2002::cmdOK_Click);
    connect(ui->cmdUpdate, &QPushButton::clicked, this, &frmEffortProfile2002::cmdUpdate_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmEffortProfile2002::cmdDelete_Click);
    connect(ui->cmdClearAll, &QPushButton::clicked, this, &frmEffortProfile2002::cmdClearAll_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmEffortProfile2002::cmdCancel_Click);
    const QList<QToolButton*> advance = {ui->cmdAdvanceTab_0, ui->cmdAdvanceTab_1, ui->cmdAdvanceTab_2,
                                         ui->cmdAdvanceTab_3};
    // Each advance button passes its own index, captured by value, to cmdAdvanceTab_Click.
    for (int i = 0; i < advance.size(); ++i)
        connect(advance[i], &QToolButton::clicked, this, [this, i] { cmdAdvanceTab_Click(i); });
    // The three gear buttons map to AddGearToGrid's cases: 0 adds the chosen gear, 1 adds every
    // listed gear, 2 removes every gear column.
    connect(ui->cmdAddGearToGrid_0, &QToolButton::clicked, this, [this] { AddGearToGrid(0); });
    connect(ui->cmdAddGearToGrid_1, &QToolButton::clicked, this, [this] { AddGearToGrid(1); });
    connect(ui->cmdAddGearToGrid_2, &QToolButton::clicked, this, [this] { AddGearToGrid(2); });

    connect(ui->cmdEditAccessPointLocation, &QPushButton::clicked, this,
            &frmEffortProfile2002::cmdEditAccessPointLocation_Click);
    connect(ui->cmdEditObserver, &QPushButton::clicked, this, &frmEffortProfile2002::cmdEditObserver_Click);
    connect(ui->cmdEditObservationMode, &QPushButton::clicked, this,
            &frmEffortProfile2002::cmdEditObservationMode_Click);
    connect(ui->cmdEditGearType, &QPushButton::clicked, this, &frmEffortProfile2002::cmdEditGearType_Click);
    connect(ui->cmdEditObservationConditions, &QPushButton::clicked, this,
            &frmEffortProfile2002::cmdEditObservationConditions_Click);
    connect(ui->cmdEditOtherObservers, &QPushButton::clicked, this,
            &frmEffortProfile2002::cmdEditOtherObservers_Click);
    connect(mnuViewExplore, &QAction::triggered, this, &frmEffortProfile2002::mnuViewExplore_Click);
    connect(ui->chkActiveOnly, &QCheckBox::toggled, this, &frmEffortProfile2002::chkActiveOnly_Click);

    MaskedDateEdit* start = ui->txtSurveyStartDate;
    // Entering the date box clears any red mark left by a failed check.
    connect(start, &MaskedDateEdit::GotFocus, this, [start] { FieldMarks::paintNormal(start); });
    // Leaving the box applies the date: week, weekday and the hour rows of the grid follow it.
    connect(start, &MaskedDateEdit::LostFocus, this, &frmEffortProfile2002::txtSurveyStartDate_LostFocus);

    DataGrid* grid = ui->vsDef;
    connect(grid, &DataGrid::Click, this, &frmEffortProfile2002::vsDef_Click);
    connect(grid, &DataGrid::EnterCell, this, &frmEffortProfile2002::vsDef_EnterCell);
    connect(grid, &DataGrid::GotFocus, this, &frmEffortProfile2002::vsDef_GotFocus);
    connect(grid, &DataGrid::KeyDown, this, &frmEffortProfile2002::vsDef_KeyDown);
    connect(grid, &DataGrid::KeyPressEdit, this, &frmEffortProfile2002::vsDef_KeyPressEdit);
    connect(grid, &DataGrid::LeaveCell, this, &frmEffortProfile2002::vsDef_LeaveCell);
    connect(grid, &DataGrid::SelChange, this, &frmEffortProfile2002::vsDef_SelChange);
    connect(grid, &DataGrid::AfterEdit, this, &frmEffortProfile2002::vsDef_AfterEdit);
}

// The notes refuse "|", apostrophes and double quotes as they are typed (the key filter) and as
// they arrive otherwise (pasted or dropped text is refused whole, as typing it would refuse it).
// Stored notes are shown as they are.
void frmEffortProfile2002::guardNotes() {
    QTextDocument* doc = ui->rchEffortNotes->document();
    // contentsChange gives the position, the characters removed and the characters added. Only the
    // added ones are checked.
    connect(doc, &QTextDocument::contentsChange, this, [this, doc](int position, int, int added) {
        // A restore made by this watcher itself is only recorded as the last accepted text, never
        // checked again.
        if (property("settingNotes").toBool()) {
            m_sLastNotes = ui->rchEffortNotes->toPlainText();
            return;
        }
        QString inserted;
        for (int i = position; i < position + added; ++i)
            inserted += doc->characterAt(i);
        // Text with no refused character becomes the new last accepted text, which a later refused
        // change returns to.
        if (!std::any_of(inserted.begin(), inserted.end(), refusedInNotes)) {
            m_sLastNotes = ui->rchEffortNotes->toPlainText();
            return;
        }
        // Queued, so the notes are restored after the edit that raised this signal has finished,
        // not while the document is still reporting that change.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QString accepted = m_sLastNotes; // setPlainText changes the member on its way
                setProperty("settingNotes", true);
                ui->rchEffortNotes->setPlainText(accepted);
                // The whole refused change is dropped, not just the refused characters, and the
                // cursor goes to the end.
                ui->rchEffortNotes->moveCursor(QTextCursor::End);
                setProperty("settingNotes", false);
                EffortWindowSupport::beepTwice();
                MessageService::MsgBox(
                    QStringLiteral(
                        "The text was not pasted: notes take no '|', apostrophes or double quotes."),
                    vb::OKOnly | vb::Information, g_oApp.Title());
            },
            Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------------------------------------
// Loading

void frmEffortProfile2002::showEvent(QShowEvent* event) {
    // The base class runs first so the window is already visible while the lists load under the
    // wait cursor.
    QDialog::showEvent(event);
    // m_bLoaded keeps later show events from reading the lists and resetting the screen again.
    if (!m_bLoaded) {
        m_bLoaded = true;
        Form_Load();
    }
}

void frmEffortProfile2002::Form_Load() {
    WaitCursor hourglass;
    try {
        // Without all its lists the window would refuse saves or save what the user could not
        // choose: it closes instead.
        bool listsRead = false;
        {
            // The round ends at the closing brace, before abandonLoad runs.
            const ListRound round(m_listRound, ListLoader::loadCancelNote());
            // GridSettings runs only when every list was read.
            listsRead = LoadLists() && GridSettings();
        }
        if (!listsRead) {
            abandonLoad();
            return;
        }
        // The record to show is found by FindAndDisplay; a new survey starts from a cleared
        // screen.
        if (m_bIsFindAndEdit)
            FindAndDisplay();
        else
            ClearAll();
    } catch (const AppError& e) {
        trap(unexpectedDuring(QStringLiteral("frmEffortProfile2002::Form::Load")), e);
    }
}

bool frmEffortProfile2002::LoadLists() {
    // Each loader reads through readList on m_listRound, so complete() reports whether every read
    // in this round succeeded.
    const ListRound round(m_listRound); // or the caller's: the load, a refresh
    LoadAccessPointLocation();
    LoadObservMode();
    LoadPrimaryObserver();
    LoadWeatherCond();
    LoadGears();
    return round.complete();
}

bool frmEffortProfile2002::readList(const std::function<void()>& read, const QString& procedure) {
    // A failed read is reported once, named after the loader, e.g. "Unexpected error in
    // frmEffortProfile2002::LoadGears".
    const auto report = [&](const AppError& e) { trap(unexpectedIn(procedure), e); };
    return ListRound::read(m_listRound, read, report);
}

void frmEffortProfile2002::abandonLoad() {
    ListLoadWindow::abandon(this, {ui->cmdAdd, ui->cmdOK, ui->cmdUpdate, ui->cmdDelete, ui->cmdClearAll});
}

void frmEffortProfile2002::loadList(QComboBox* list, const QString& listName, const QString& procedure) {
    readList(
        [&] {
            dao::Recordset rs = m_oEditor->GetDataList(listName, QString()); // before the list is touched
            MInterface::FillListWithRecordset(list, rs);
            // No entry is chosen after a fill: the user must pick one.
            list->setCurrentIndex(-1);
        },
        procedure);
}

void frmEffortProfile2002::LoadAccessPointLocation() {
    loadList(ui->cboAccessPointLocation, QStringLiteral("Access"), QStringLiteral("LoadAccessPointLocation"));
}
void frmEffortProfile2002::LoadObservMode() {
    loadList(ui->cboObservationMode, QStringLiteral("ObservationModes"), QStringLiteral("LoadObservMode"));
}
void frmEffortProfile2002::LoadPrimaryObserver() {
    loadList(ui->cboPrimaryObserver, QStringLiteral("ObserverNames"), QStringLiteral("LoadPrimaryObserver"));
}
void frmEffortProfile2002::LoadWeatherCond() {
    loadList(ui->cboObservationConditions, QStringLiteral("Conditions"), QStringLiteral("LoadWeatherCond"));
}

// ---------------------------------------------------------------------------------------------
// Reset

void frmEffortProfile2002::ClearAll() {
    try {
        ui->txtPaperSheetID->clear();
        // Only the access point and primary observer are emptied here; the observation conditions
        // keep their choice.
        for (QComboBox* list : {ui->cboAccessPointLocation, ui->cboPrimaryObserver}) {
            list->setCurrentIndex(-1);
            FieldMarks::paintNormal(list);
        }
        MaskedDateEdit* start = ui->txtSurveyStartDate;
        // The date box goes back to its mask's empty text, and the applied start is forgotten with
        // it, so the next date laid out makes new hour rows.
        start->setMaskedText(start->emptyText());
        FieldMarks::paintNormal(start);
        m_sAppliedStart.clear();
        m_tAppliedStart = QDateTime();
        ui->lblDayOfWeekSurveyStart->clear();
        ui->lblStatisticalWeek->clear();
        QComboBox* mode = ui->cboObservationMode;
        // The observation mode keeps a choice the user made; only with no choice and a non-empty
        // list is the first mode picked.
        if (mode->currentIndex() < 0 && mode->count() > 0) mode->setCurrentIndex(0);
        FieldMarks::paintNormal(mode);
        ui->chkActiveOnly->setChecked(true);
        ui->chkPossibleErrors->setChecked(false);
        ui->rchEffortNotes->clear();
        DataGrid* grid = ui->vsDef;
        // With only the header rows and the hour column left, LoadGears below has no gear columns
        // to leave out and offers every gear type.
        grid->setRows(kFirstHourRow);
        grid->setCols(1);
        // With no count cells left, Tab moves between the window's controls.
        grid->setTabBehavior(DataGrid::TabControls);
        LoadGears();
        ui->cboGearType->setCurrentIndex(-1);
        FieldMarks::paintNormal(ui->cboGearType);
        ui->cmdAdd->setEnabled(true);
        ui->cmdClearAll->setEnabled(true);
        ui->cmdUpdate->setEnabled(false);
        ui->cmdDelete->setEnabled(false);
        resetOtherObservers();
        ui->lblOtherObserverNames->clear();
        // The screen no longer stands for a stored record: the shown key is dropped with the flag.
        m_bIsFindAndEdit = false;
        m_shownKey.reset();
        ui->sstTab->setCurrentIndex(0);
        ui->txtPaperSheetID->setFocus();
        // The guard takes this cleared state as its stored state.
        m_formGuard->markStored();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("ClearAll")), e);
    }
}

// After a save the screen ends as Clear All leaves it (the observation mode keeps its choice).
void frmEffortProfile2002::DisplayDefault() {
    try {
        // DisplayDefault is ClearAll with its own failure name.
        ClearAll();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("DisplayDefault")), e);
    }
}

void frmEffortProfile2002::resetOtherObservers() {
    // Both arrays always start with one entry, an ID of 0 and an empty name, which
    // pickOtherObservers receives.
    m_alOtherObserverIDs = {0};
    m_asOtherObserverNames = {QString()};
}

// ---------------------------------------------------------------------------------------------
// Buttons

void frmEffortProfile2002::cmdClearAll_Click() {
    ClearAll();
}

void frmEffortProfile2002::cmdCancel_Click() {
    reject();
}

void frmEffortProfile2002::cmdAdvanceTab_Click(int Index) {
    // Button 2 goes to the second tab; buttons 0, 1 and 3 go back to the first.
    ui->sstTab->setCurrentIndex(Index == 2 ? 1 : 0);
}

void frmEffortProfile2002::cmdEditAccessPointLocation_Click() {
    basEditAccessSite::frmEditAccessSite_EditFromList(ui->cboAccessPointLocation);
}
void frmEffortProfile2002::cmdEditObserver_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::Observers, ui->cboPrimaryObserver);
}
void frmEffortProfile2002::cmdEditObservationMode_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::ObservationModes, ui->cboObservationMode);
}
void frmEffortProfile2002::cmdEditObservationConditions_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::ObservationConditions, ui->cboObservationConditions);
}
void frmEffortProfile2002::cmdEditGearType_Click() {
    const EditItemResult result = basEditItem::frmEditItem_EditFromList(ListKind::GearTypes, ui->cboGearType);
    // Nothing changed in the editor leaves the list and its choice as they were.
    if (!result.Changed) return;
    // The editor refills the list with every gear type; those in the grid leave it again, or one
    // could be added twice.
    LoadGears();
    // The edited gear is chosen again only when it is still offered, that is when it is not
    // already in the grid.
    const int index = MInterface::FindItemDataIndex(result.ItemID, ui->cboGearType);
    if (index >= 0) ui->cboGearType->setCurrentIndex(index);
}

void frmEffortProfile2002::cmdEditOtherObservers_Click() {
    try {
        EffortWindowSupport::pickOtherObservers(
            ui->cboPrimaryObserver,
            QStringLiteral(
                "Select the Observers for this 24-hour effort survey, by choosing Observer Names from the "
                "list on the left and double-clicking them or pressing the 'Add' button."),
            m_alOtherObserverIDs, m_asOtherObserverNames, ui->lblOtherObserverNames);
    } catch (const AppError& e) {
        trap(unexpectedDuring(QStringLiteral("frmEffortProfile2002::cmdEditOtherObservers::Click")), e);
    }
}

void frmEffortProfile2002::mnuViewExplore_Click() {
    try {
        // The explorer gets the View menu and its action along with the name of the record set to
        // explore.
        EffortWindowSupport::explore(this, mnuView, mnuViewExplore, QStringLiteral("frmEffortProfiles2002"));
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("mnuViewExplore::Click")), e);
    }
}

// ---------------------------------------------------------------------------------------------
// The start date

bool frmEffortProfile2002::ValidateStartDate() {
    try {
        // A date box whose text makes no valid date is marked red with the enter-a-valid-date
        // message.
        if (ui->txtSurveyStartDate->dateTime().isValid()) return true;
        FieldMarks::paintInvalid(ui->txtSurveyStartDate, GearCountCheck::enterValidDate());
        return false;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("ValidateStartDate")), e);
        return false;
    }
}

bool frmEffortProfile2002::applyStartDate() {
    if (!ValidateStartDate()) return false;
    MaskedDateEdit* box = ui->txtSurveyStartDate;
    // EffortStart supplies the start itself, its statistical week, its weekday and whether the
    // week rolls into the next one.
    const EffortStart start = EffortStart::from(box->dateTime());
    // Counts are moved only when hour rows exist and an earlier start was applied; otherwise the
    // rows are laid out from the new start hour.
    const bool moving = hasHourRows() && m_tAppliedStart.isValid();
    if (moving && !MoveStartInGrid(m_tAppliedStart, start.start)) {
        // The counts stay, and so does the start they belong to.
        box->setMaskedText(m_sAppliedStart);
        // Returns true though the date was put back: the restored date is still valid and matches
        // the counts.
        return true;
    }
    box->setMaskedText(EffortWindowSupport::boxTextOf(start.start));
    ui->lblStatisticalWeek->setText(QString::number(start.week));
    if (start.nextWeek) MessageService::MsgBox(EffortStart::sundayMessage(), vb::Exclamation, g_oApp.Title());
    ui->lblDayOfWeekSurveyStart->setText(start.weekday);
    // When moving, MoveStartInGrid has already relabelled the hours, so only a first start lays
    // out the rows, e.g. 06:00 gives hours 6 to 23 and then 0 to 5.
    if (!moving) SetTimeBlocksInGrid(start.start.toString(QStringLiteral("HH:mm")));
    // The text and time kept here are what a refused move restores and where the next move counts
    // from.
    m_sAppliedStart = box->maskedText();
    m_tAppliedStart = start.start;
    return true;
}

void frmEffortProfile2002::txtSurveyStartDate_LostFocus() {
    try {
        // A failure is swallowed here on purpose.
        applyStartDate();
    } catch (const AppError&) {
        // Leaving the box never stops the user; the save checks the date again.
    }
}

// ---------------------------------------------------------------------------------------------
// The grid

bool frmEffortProfile2002::hasHourRows() const {
    // Rows above kFirstHourRow are the headers and the tick row; any row from kFirstHourRow on is
    // an hour.
    return ui->vsDef->Rows() > kFirstHourRow;
}

bool frmEffortProfile2002::hasGearColumns() const {
    // Column 0 is the hour column, so any column past it belongs to a gear.
    return ui->vsDef->Cols() > 1;
}

bool frmEffortProfile2002::GridSettings() {
    std::optional<dao::Recordset> timeBlocks;
    // The time blocks are read first; if they cannot be read the grid is left alone and Form_Load
    // abandons the window.
    if (!readList([&] { timeBlocks = m_oEditor->GetDataList(QStringLiteral("TimeBlocks"), QString()); },
                  QStringLiteral("GridSettings")))
        return false;
    try {
        DataGrid* grid = ui->vsDef;
        // The two fixed rows hold the gear name (row 0) and the Active or Inactive heading (row
        // 1).
        grid->setFixedRows(2);
        grid->setCols(1);
        grid->setFixedCols(1);
        grid->setRows(kFirstHourRow);
        grid->setColWidth(0, 110);
        // The hour column picks its values from the time-block list.
        grid->setColComboList(0, MInterface::BuildGridComboList(*timeBlocks));
        grid->horizontalHeader()->setStretchLastSection(false);
        grid->verticalHeader()->setDefaultSectionSize(24); // more of the day in view
        return true;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("GridSettings")), e);
        return false;
    }
}

void frmEffortProfile2002::LoadGears() {
    readList(
        [&] {
            QComboBox* list = ui->cboGearType;
            dao::Recordset rs = m_oEditor->GetDataList(QStringLiteral("GearTypes"), QString());
            MInterface::FillListWithRecordset(list, rs);
            list->setCurrentIndex(-1);
            if (!hasGearColumns()) return;
            const DataGrid* grid = ui->vsDef;
            // Gear pairs start at odd columns, whose column data holds the gear type ID; each gear
            // found in the grid leaves the fresh list.
            for (int c = 1; c < grid->Cols() - 1; c += 2) {
                const int index = MInterface::FindItemDataIndex(grid->ColData(c).toInt(), list);
                if (index >= 0) list->removeItem(index);
            }
            // With gears left to offer, the first is chosen, so Enter or the first add button can
            // add it at once.
            if (list->count() > 0) list->setCurrentIndex(0);
        },
        QStringLiteral("LoadGears"));
    // A list that could not be read still never offers a gear the grid holds.
    QList<qint32> held;
    if (hasGearColumns())
        for (int c = 1; c < ui->vsDef->Cols() - 1; c += 2)
            held << ui->vsDef->ColData(c).toInt();
    // leaveOut runs on whatever the list holds, read or not.
    OfferedList::leaveOut(ui->cboGearType, held);
}

void frmEffortProfile2002::AddNewCol(qint32 lGearTypeID, const QString& sGearName) {
    try {
        DataGrid* grid = ui->vsDef;
        // The new pair goes after the last column, e.g. with only the hour column (Cols() is 1)
        // the gear takes columns 1 and 2.
        const int c = grid->Cols();
        grid->setCols(c + 2);
        for (int col : {c, c + 1}) {
            grid->setColumnKind(col, DataGrid::DigitsColumn);
            grid->setTextMatrix(0, col, sGearName);
            grid->setColWidth(col, 70);
        }
        grid->setTextMatrix(1, c, QStringLiteral("Active"));
        grid->setTextMatrix(1, c + 1, QStringLiteral("Inactive"));
        // The Active column's tick row holds a checked box; unticking it removes the gear
        // (vsDef_Click, vsDef_SelChange).
        grid->setCellKind(kTickRow, c, DataGrid::CheckBoxColumn);
        grid->setChecked(kTickRow, c, true);
        grid->setCellKind(kTickRow, c + 1, DataGrid::ReadOnlyColumn);
        // Only the Active column carries the gear type ID; every loop over gears reads it from the
        // odd columns.
        grid->setColData(c, lGearTypeID);
        // The Inactive column follows the Active-only box: hidden while it is checked.
        grid->setColumnHidden(c + 1, ui->chkActiveOnly->isChecked());
        // Every existing hour starts at 0 for the new gear.
        for (int r = kFirstHourRow; r < grid->Rows(); ++r) {
            grid->setTextMatrix(r, c, QStringLiteral("0"));
            grid->setTextMatrix(r, c + 1, QStringLiteral("0"));
        }
        // Once there are count cells, Tab moves from cell to cell.
        if (hasHourRows()) grid->setTabBehavior(DataGrid::TabCells);
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("AddNewCol")), e);
    }
}

void frmEffortProfile2002::AddGearToGrid(int Index) {
    try {
        QComboBox* list = ui->cboGearType;
        FieldMarks::paintNormal(list);
        switch (Index) {
        case 0: {
            const int index = list->currentIndex();
            if (index < 0) break;
            AddNewCol(MInterface::ItemData(list, index), list->itemText(index));
            // The added gear leaves the list at once, so it cannot be added twice.
            list->removeItem(index);
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
            break;
        }
        case 1:
            // Every gear still offered is added in list order, then the list is emptied.
            for (int i = 0; i < list->count(); ++i)
                AddNewCol(MInterface::ItemData(list, i), list->itemText(i));
            list->clear();
            break;
        case 2:
            // Each gear goes back to the list before the columns are dropped; LoadGears then reads
            // the full list anew.
            for (int c = 1; c < ui->vsDef->Cols() - 1; c += 2)
                giveBackGear(c);
            ui->vsDef->setCols(1); // the hour column stays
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

void frmEffortProfile2002::giveBackGear(int col) {
    const DataGrid* grid = ui->vsDef;
    // The gear name is read from header row 0 of its Active column.
    OfferedList::giveBack(ui->cboGearType, grid->ColData(col).toInt(), grid->TextMatrix(0, col));
}

void frmEffortProfile2002::RemoveGearsFromGrid(int Col) {
    try {
        giveBackGear(Col);
        DataGrid* grid = ui->vsDef;
        // The Inactive column goes first so Col still points at the Active column when that is
        // removed.
        grid->RemoveCol(Col + 1);
        grid->RemoveCol(Col);
        // Rebuilding the list also removes a gear that giveBack could have offered while its pair
        // was still in the grid.
        LoadGears();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("RemoveGearsFromGrid")), e);
    }
}

// The hour rows run from the start hour round the clock. A later start of a survey moves its
// counts by date and hour (MoveStartInGrid); here, without a known start, the rows only turn round
// the clock to the new first hour.
void frmEffortProfile2002::SetTimeBlocksInGrid(const QString& sTime) {
    try {
        // An empty time lays the rows from hour 0.
        const int h =
            sTime.trimmed().isEmpty() ? 0 : QTime::fromString(sTime, QStringLiteral("HH:mm")).hour();
        // A time that does not read as HH:mm gives hour -1 and fails as a type mismatch.
        if (h < 0) throw AppError(13, QString(), QStringLiteral("Type mismatch"));
        DataGrid* grid = ui->vsDef;
        const int cols = grid->Cols();
        if (!hasHourRows()) {
            // 24 rows, labelled from the start hour round the clock, with every existing gear
            // column at 0.
            for (int i = 0; i < 24; ++i) {
                const int r = grid->AddItem();
                grid->setTextMatrix(r, 0, QString::number((h + i) % 24));
                for (int c = 1; c < cols; ++c)
                    grid->setTextMatrix(r, c, QStringLiteral("0"));
            }
            if (hasGearColumns()) grid->setTabBehavior(DataGrid::TabCells);
            return;
        }
        QList<QStringList> rows;
        for (int r = kFirstHourRow; r < grid->Rows(); ++r) {
            QStringList texts;
            for (int c = 0; c < cols; ++c)
                texts << grid->TextMatrix(r, c);
            rows << texts;
        }
        const auto zeroed = [cols](QStringList texts) {
            for (int c = 1; c < cols; ++c)
                texts[c] = QStringLiteral("0");
            return texts;
        };
        // d is how far the first hour moves, e.g. rows labelled 6 to 5 and a new start of 8 give d
        // = 2.
        const int d = h - rows.first().first().toInt();
        for (int i = 0; i < d; ++i)
            rows.append(zeroed(rows.takeFirst()));
        for (int i = 0; i < -d; ++i)
            rows.prepend(zeroed(rows.takeLast()));
        for (int i = 0; i < rows.size(); ++i)
            for (int c = 0; c < cols; ++c)
                grid->setTextMatrix(kFirstHourRow + i, c, rows[i][c]);
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("SetTimeBlocksInGrid")), e);
    }
}

namespace {

// The start of the hour of a survey time, as a wall-clock time: hours are counted on the survey's
// clock, which no time zone moves.
QDateTime wallClockHour(const QDateTime& value) {
    return QDateTime(value.date(), QTime(value.time().hour(), 0), Qt::UTC);
}

bool holdsCount(const QString& cell) {
    const QString count = cell.trimmed();
    // A blank cell or exactly "0" holds no count; any other text, such as "00", counts as held.
    return !count.isEmpty() && count != QLatin1String("0");
}

} // namespace

// A new start of a survey whose hour rows exist: each count stays with its date and clock hour. The
// hours that leave the 24 hours from the new start are dropped, the hours that come in start at
// zero; when a dropped hour holds a count the user is asked first. False when the user kept the
// counts (nothing changed).
bool frmEffortProfile2002::MoveStartInGrid(const QDateTime& from, const QDateTime& to) {
    try {
        DataGrid* grid = ui->vsDef;
        const QDateTime oldFirst = wallClockHour(from);
        // The move in whole hours, e.g. from 05-Jul 06:30 to 05-Jul 09:10 is 3, and to 04-Jul
        // 22:00 is -8.
        const qint64 shift = oldFirst.secsTo(wallClockHour(to)) / 3600;
        const int cols = grid->Cols();
        QList<QStringList> rows;
        QStringList dropped;
        // Old row i lands on new row i - shift; it stays only when that lies between 0 and 23.
        for (int i = 0; i < 24; ++i) {
            QStringList counts;
            for (int c = 1; c < cols; ++c)
                counts << grid->TextMatrix(kFirstHourRow + i, c);
            const bool stays = i >= shift && i < 24 + shift;
            if (!stays && std::any_of(counts.cbegin(), counts.cend(), holdsCount))
                dropped << oldFirst.addSecs(3600 * i).toString(QStringLiteral("dd-MM-yyyy HH:mm"));
            rows << counts;
        }
        if (!dropped.isEmpty()) {
            const int answer = MessageService::MsgBox(
                QStringLiteral("The new start leaves these hours out of the 24 hours of the survey:\r\n") +
                    dropped.join(QStringLiteral(", ")) +
                    QStringLiteral(
                        "\r\n\r\nThe counts entered for them will be lost. Change the start anyway?"),
                vb::YesNo | vb::Exclamation | vb::DefaultButton2, g_oApp.Title());
            // No is the default button; any answer but Yes keeps the grid as it was and returns
            // false.
            if (answer != vb::Yes) return false;
        }
        // The hour labels follow the new start, e.g. a start of 09:10 labels the rows 9 to 23,
        // then 0 to 8.
        const int firstHour = to.time().hour();
        for (int j = 0; j < 24; ++j) {
            // New row j takes its counts from old row j + shift; outside the old 24 hours it
            // starts at 0.
            const qint64 source = j + shift;
            const int r = kFirstHourRow + j;
            grid->setTextMatrix(r, 0, QString::number((firstHour + j) % 24));
            for (int c = 1; c < cols; ++c)
                grid->setTextMatrix(
                    r, c, source >= 0 && source < 24 ? rows[int(source)][c - 1] : QStringLiteral("0"));
        }
        return true;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("MoveStartInGrid")), e);
        return false;
    }
}

void frmEffortProfile2002::chkActiveOnly_Click() {
    DataGrid* grid = ui->vsDef;
    // Even columns from 2 on are the Inactive columns.
    for (int c = 2; c < grid->Cols(); c += 2)
        grid->setColumnHidden(c, ui->chkActiveOnly->isChecked());
    // Showing or hiding them changes which column is last shown, so the last row's Tab is set
    // again.
    setLastRowTab();
}

// Tab leaves the grid from the last shown gear column of the last row.
void frmEffortProfile2002::setLastRowTab() {
    DataGrid* grid = ui->vsDef;
    // Only the last hour row matters, and only when it lies past the tick row.
    if (grid->Row() != grid->Rows() - 1 || grid->Row() == kTickRow || grid->Row() < kTickRow) return;
    int lastShown = grid->Cols() - 1;
    // Hidden Inactive columns are skipped, so with Active only the last Active column ends the
    // row.
    while (lastShown > 0 && grid->isColumnHidden(lastShown))
        --lastShown;
    // From the last shown cell Tab leaves the grid; from any other it moves to the next cell.
    grid->setTabBehavior(grid->Col() == lastShown ? DataGrid::TabControls : DataGrid::TabCells);
}

void frmEffortProfile2002::vsDef_GotFocus() {
    DataGrid* grid = ui->vsDef;
    // A grid without hours or gears takes focus as it is.
    if (!hasHourRows() || !hasGearColumns()) return;
    // Entering the grid always lands on the first hour of the first gear.
    grid->setCurrentCell(kFirstHourRow, 1);
    grid->setTabBehavior(DataGrid::TabCells);
}

void frmEffortProfile2002::vsDef_EnterCell() {
    DataGrid* grid = ui->vsDef;
    setLastRowTab();
    // Count cells open their editor as soon as they are entered, so the user can type at once.
    if (grid->Row() >= kFirstHourRow && grid->Col() > 0) grid->EditCell();
}

void frmEffortProfile2002::vsDef_Click() {
    DataGrid* grid = ui->vsDef;
    const int row = grid->Row();
    const int col = grid->Col();
    // An unticked box on an Active column removes its gear pair; a click on a count cell starts
    // editing it.
    if (row == kTickRow && col > 0 && col % 2 == 1 && !grid->isChecked(row, col))
        RemoveGearsFromGrid(col);
    else if (row >= kFirstHourRow && col > 0)
        grid->EditCell();
}

void frmEffortProfile2002::vsDef_SelChange() {
    DataGrid* grid = ui->vsDef;
    // Without a tick row there are no boxes to read.
    if (grid->Rows() <= kTickRow) return;
    // Swept from the right, from the last Active column, so removing a pair never moves the
    // columns still to visit.
    for (int c = grid->Cols() - 2; c >= 1; c -= 2)
        if (!grid->isChecked(kTickRow, c)) RemoveGearsFromGrid(c);
}

void frmEffortProfile2002::emptyCountToZero(int row, int col) {
    DataGrid* grid = ui->vsDef;
    // Header, tick-row and hour-column cells, and cells outside the grid, are left as they are.
    if (row < kFirstHourRow || row >= grid->Rows() || col < 1 || col >= grid->Cols()) return;
    if (grid->TextMatrix(row, col).isEmpty()) grid->setTextMatrix(row, col, QStringLiteral("0"));
}

void frmEffortProfile2002::vsDef_LeaveCell() {
    emptyCountToZero(ui->vsDef->Row(), ui->vsDef->Col());
}

// A count emptied and left by a click elsewhere in the window never leaves its cell; it becomes
// "0" when the edit is stored. A corrected count loses its red mark.
void frmEffortProfile2002::vsDef_AfterEdit(int row, int col) {
    emptyCountToZero(row, col);
    // Only a text that reads as a count clears the cell's red background and tooltip.
    if (GearCountCheck::countOf(ui->vsDef->TextMatrix(row, col))) {
        ui->vsDef->setCellBackColor(row, col, QColor());
        ui->vsDef->setCellToolTip(row, col, QString());
    }
}

void frmEffortProfile2002::vsDef_KeyDown(int* keyCode, Qt::KeyboardModifiers /*shift*/) {
    if (*keyCode != Qt::Key_Return && *keyCode != Qt::Key_Enter) return;
    // Enter off the tick row sends focus to the gear list; Enter is swallowed either way.
    if (ui->vsDef->Row() != kTickRow) ui->cboGearType->setFocus();
    *keyCode = 0;
}

void frmEffortProfile2002::vsDef_KeyPressEdit(int row, int /*col*/, int* keyAscii) {
    const int key = *keyAscii;
    // Enter while editing the last row sends focus to the gear list.
    if (key == 13 && row == ui->vsDef->Rows() - 1) {
        ui->cboGearType->setFocus();
        return;
    }
    // Backspace, Tab and digits pass; anything else, Enter on an earlier row included, beeps and
    // is dropped.
    if (key == 8 || key == 9 || (key >= '0' && key <= '9')) return;
    EffortWindowSupport::beepTwice();
    *keyAscii = 0;
}

// ---------------------------------------------------------------------------------------------
// Focus painting and key filters

bool frmEffortProfile2002::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Taking focus clears a list's red mark; the event still goes on to the list.
        if (auto* list = qobject_cast<QComboBox*>(watched)) FieldMarks::paintNormal(list);
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A key that types no character (code 0) passes untouched.
    int ascii = EffortWindowSupport::typedKey(key);
    if (ascii == 0) return false;
    if (watched == ui->txtPaperSheetID) {
        // The paper sheet ID takes only the keys the name filter leaves; a refused key is zeroed
        // and its event is eaten.
        MInterface::FilterNameKeyAscii(ascii);
        return ascii == 0;
    }
    // In the notes a refused character beeps and its key press is eaten.
    if (watched == ui->rchEffortNotes && refusedInNotes(QChar(ascii))) {
        EffortWindowSupport::beepTwice();
        return true;
    }
    return false;
}
