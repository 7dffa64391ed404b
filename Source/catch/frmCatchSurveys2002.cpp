/*
 * Builds the catch-interview data-entry window. The constructor wires the controls, the View menu,
 * the gear-units spinner, the key filters and the paste guards. The first show loads every list
 * and the species grid, then either finds the stored record or clears the window to a blank one. A
 * species is kept either in the cboSpecies list or as a row of the vsDef grid: adding a species
 * removes it from the list, and unticking its Record box gives it back. The other observers and
 * harvesters are held as parallel ID and name vectors filled by the pickers, and handler errors go
 * through trap, which logs and displays them.
 */
#include "frmCatchSurveys2002.h"

#include "ScreenPointer.h"
#include "ui_frmCatchSurveys2002.h"

#include "AppGlobals.h"
#include "DataEntryWindow.h"
#include "EntryFormGuard.h"
#include "ExplorerLink.h"
#include "HoursFished.h"
#include "ListLoadWindow.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "MInterfaceSystem.h"
#include "OfferedList.h"
#include "OptionalList.h"
#include "basEditHarvesters.h"
#include "basEditItem.h"
#include "basEditManagementUnit.h"
#include "basEditObservers.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kWindow = QStringLiteral("frmCatchSurveys2002");
const QString kFieldDescription = QStringLiteral("Field Description");

QString unexpectedIn(const QString& procedure) {
    return QStringLiteral("Unexpected error in frmCatchSurveys2002::") + procedure;
}

using DataEntryWindow::beepTwice;
using DataEntryWindow::typedKey;

bool allDigits(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

qint32 selectedID(QComboBox* list) {
    return MInterface::ItemData(list, list->currentIndex());
}

} // namespace

frmCatchSurveys2002::frmCatchSurveys2002(QWidget* parent)
    : DataEntryDialog(parent, {kWindow, QStringLiteral("interview"),
                               QStringLiteral("Catch interview successfully added"),
                               QStringLiteral("Catch interview successfully updated"),
                               QStringLiteral("Catch interview record successlfully deleted."),
                               QStringLiteral(" UPDATED a catch interview record."),
                               QStringLiteral(" DELETED a catch interview record."),
                               QStringLiteral("The record already exists. Would you like to edit it?")}),
      ui(std::make_unique<Ui::frmCatchSurveys2002>()) {
    // setupUi has to come first, because every later step reaches the controls through ui.
    ui->setupUi(this);
    setObjectName(kWindow);
    m_oEditor = std::make_unique<CEditor_CatchInterviews>(g_oDatabase);
    // The five slots match the grid's five columns; PrepDescrArray fills them once the grid has
    // been set up.
    m_avFieldDescr = QStringList(5);
    buildMenu();
    buildSpinner();

    // Every list has the program's type-ahead, limited to its entries.
    for (QComboBox* list : {ui->cboManagementLocation, ui->cboPrimaryObserver, ui->cboPrimaryGearOperator,
                            ui->cboGearType, ui->cboObservationMode, ui->cboSpecies, ui->cboObservationMethod,
                            ui->cboNativeBand, ui->cboPermitNumber}) {
        ComboTypeAhead::install(list);
        list->setMaxVisibleItems(20);
        // The filter repaints a list in its normal colours when it gets focus (see eventFilter).
        list->installEventFilter(this);
    }
    // Enter in the species list adds the selected species, as the first add button does.
    DataEntryWindow::onEnter(ui->cboSpecies, [this] { AddSpeciesToGrid(0); });
    // These two boxes have their typed keys filtered in eventFilter: the sheet ID by the name
    // rule, the gear units by digits only.
    for (QWidget* box : {static_cast<QWidget*>(ui->txtPaperSheetID), static_cast<QWidget*>(ui->txtGearUnits)})
        box->installEventFilter(this);

    // No button answers Enter for the whole window: Enter has its own meaning in the lists and the grid.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    ui->lblHoursFished->setTextInteractionFlags(Qt::NoTextInteraction);
    connectControls();
    m_formGuard =
        new EntryFormGuard(this, {ui->lblOtherObserverNames, ui->lblOtherHarvesterNames}, {ui->cboSpecies});
    m_firstField = ui->txtPaperSheetID;
    // The paste guards are installed last, on the boxes and lists that are already set up.
    guardPastes();
}

frmCatchSurveys2002::~frmCatchSurveys2002() = default;

void frmCatchSurveys2002::buildMenu() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mnuBar"));
    mnuView = m_menuBar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuViewExplore = mnuView->addAction(QStringLiteral("Explore/Find..."));
    mnuViewExplore->setObjectName(QStringLiteral("mnuViewExplore"));
    layout()->setMenuBar(m_menuBar);
}

void frmCatchSurveys2002::buildSpinner() {
    // The up-down control beside the gear-units box: one unit up or down per press.
    auto* box = new QVBoxLayout(ui->updGearUnits);
    // Zero margins and spacing stack the two arrow buttons tightly inside the up-down area.
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (const auto& [name, arrow, step] :
         {std::tuple{"updGearUnitsUp", Qt::UpArrow, 1}, std::tuple{"updGearUnitsDown", Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(ui->updGearUnits);
        button->setObjectName(QLatin1String(name));
        button->setArrowType(arrow);
        // Auto-repeat makes a held button step again and again, and each repeat is one call of
        // updGearUnits_Change.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(18, 12);
        box->addWidget(button);
        // A structured binding cannot be captured by a lambda before C++20, so the step is copied
        // into a plain int first.
        const int s = step;
        connect(button, &QToolButton::clicked, this, [this, s] { updGearUnits_Change(s); });
    }
}

void frmCatchSurveys2002::connectControls() {
    connect(ui->cmdAdd, &QPushButton::clicked, this, &frmCatchSurveys2002::cmdAdd_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmCatchSurveys2002::cmdOK_Click);
    connect(ui->cmdUpdate, &QPushButton::clicked, this, &frmCatchSurveys2002::cmdUpdate_Click);
    connect(ui->cmdDetele, &QPushButton::clicked, this, &frmCatchSurveys2002::cmdDetele_Click);
    connect(ui->cmdClearAll, &QPushButton::clicked, this, &frmCatchSurveys2002::cmdClearAll_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmCatchSurveys2002::cmdCancel_Click);
    // Each tab's advance button flips to the other tab (see cmdAdvanceTab_Click), so both buttons
    // toggle between tab 0 and tab 1.
    connect(ui->cmdAdvanceTab_0, &QToolButton::clicked, this, [this] { cmdAdvanceTab_Click(0); });
    connect(ui->cmdAdvanceTab_1, &QToolButton::clicked, this, [this] { cmdAdvanceTab_Click(1); });
    connect(ui->cmdAddSpeciesToGrid_0, &QToolButton::clicked, this, [this] { cmdAddSpeciesToGrid_Click(0); });
    connect(ui->cmdAddSpeciesToGrid_1, &QToolButton::clicked, this, [this] { cmdAddSpeciesToGrid_Click(1); });
    connect(ui->cmdAddSpeciesToGrid_2, &QToolButton::clicked, this, [this] { cmdAddSpeciesToGrid_Click(2); });

    connect(ui->cmdEditManagementUnit, &QPushButton::clicked, this,
            &frmCatchSurveys2002::cmdEditManagementUnit_Click);
    connect(ui->cmdEditObservationMode, &QPushButton::clicked, this,
            &frmCatchSurveys2002::cmdEditObservationMode_Click);
    connect(ui->cmdEditHarvester, &QPushButton::clicked, this, &frmCatchSurveys2002::cmdEditHarvester_Click);
    connect(ui->cmdEditNativeBand, &QPushButton::clicked, this,
            &frmCatchSurveys2002::cmdEditNativeBand_Click);
    connect(ui->cmdEditObserver, &QPushButton::clicked, this, &frmCatchSurveys2002::cmdEditObserver_Click);
    connect(ui->cmdEditObservationMethod, &QPushButton::clicked, this,
            &frmCatchSurveys2002::cmdEditObservationMethod_Click);
    connect(ui->cmdEditPermitNumber, &QPushButton::clicked, this,
            &frmCatchSurveys2002::cmdEditPermitNumber_Click);
    connect(ui->cmdEditGearType, &QPushButton::clicked, this, &frmCatchSurveys2002::cmdEditGearType_Click);
    connect(ui->cmdEditSpecies, &QPushButton::clicked, this, &frmCatchSurveys2002::cmdEditSpecies_Click);
    connect(ui->cmdEditOtherObservers, &QPushButton::clicked, this,
            &frmCatchSurveys2002::cmdEditOtherObservers_Click);
    connect(ui->cmdEditOtherHarvesters, &QPushButton::clicked, this,
            &frmCatchSurveys2002::cmdEditOtherHarvesters_Click);
    connect(mnuViewExplore, &QAction::triggered, this, &frmCatchSurveys2002::mnuViewExplore_Click);

    for (MaskedDateEdit* box : {ui->txtInterviewDate, ui->txtEpisodeStartDate, ui->txtEpisodeEndDate})
        connect(box, &MaskedDateEdit::GotFocus, this, [box] { FieldMarks::paintNormal(box); });
    connect(ui->txtInterviewDate, &MaskedDateEdit::Change, this,
            &frmCatchSurveys2002::txtInterviewDate_Change);
    connect(ui->txtEpisodeStartDate, &MaskedDateEdit::Change, this,
            &frmCatchSurveys2002::txtEpisodeStartDate_Change);
    connect(ui->txtEpisodeEndDate, &MaskedDateEdit::Change, this,
            &frmCatchSurveys2002::txtEpisodeEndDate_Change);
    // Leaving either episode box recomputes the hours fished from both boxes.
    connect(ui->txtEpisodeStartDate, &MaskedDateEdit::LostFocus, this,
            &frmCatchSurveys2002::txtEpisodeDate_LostFocus);
    connect(ui->txtEpisodeEndDate, &MaskedDateEdit::LostFocus, this,
            &frmCatchSurveys2002::txtEpisodeDate_LostFocus);

    DataGrid* grid = ui->vsDef;
    connect(grid, &DataGrid::Click, this, &frmCatchSurveys2002::vsDef_Click);
    connect(grid, &DataGrid::EnterCell, this, &frmCatchSurveys2002::vsDef_EnterCell);
    connect(grid, &DataGrid::GotFocus, this, &frmCatchSurveys2002::vsDef_GotFocus);
    connect(grid, &DataGrid::KeyDown, this, &frmCatchSurveys2002::vsDef_KeyDown);
    connect(grid, &DataGrid::KeyPressEdit, this, &frmCatchSurveys2002::vsDef_KeyPressEdit);
    connect(grid, &DataGrid::LeaveCell, this, &frmCatchSurveys2002::vsDef_LeaveCell);
    connect(grid, &DataGrid::LostFocus, this, &frmCatchSurveys2002::vsDef_LostFocus);
    connect(grid, &DataGrid::SelChange, this, &frmCatchSurveys2002::vsDef_SelChange);
    connect(grid, &DataGrid::AfterEdit, this, &frmCatchSurveys2002::vsDef_AfterEdit);
}

// Pasted text goes through the same rule as typed keys: all of it passes, or none of it.
void frmCatchSurveys2002::guardPastes() {
    // textChanged also fires for text set by code, so the last accepted text stays current and
    // textEdited has something to roll back to.
    connect(ui->txtPaperSheetID, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (MInterface::NameTextAccepted(text)) m_sLastPaperSheetID = text;
    });
    // textEdited fires only for user edits, so the setText rollback below does not run this check
    // again.
    connect(ui->txtPaperSheetID, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (MInterface::NameTextAccepted(text)) return;
        ui->txtPaperSheetID->setText(m_sLastPaperSheetID);
        beepTwice();
        MessageService::MsgBox(
            QStringLiteral("The text was not pasted: a Paper Sheet ID holds letters, digits, "
                           "blanks, '-' and '.' only."),
            vb::OKOnly | vb::Information, g_oApp.Title());
    });
    connect(ui->txtGearUnits, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Empty text counts as all digits (the loop finds nothing to reject), so the box may be
        // cleared.
        if (allDigits(text)) m_sLastGearUnits = text;
    });
    connect(ui->txtGearUnits, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (allDigits(text)) return;
        ui->txtGearUnits->setText(m_sLastGearUnits);
        QApplication::beep();
    });
    // A list takes what is pasted into it as typing it would: the first entry that starts with the
    // text, or nothing at all.
    for (QComboBox* list : {ui->cboManagementLocation, ui->cboPrimaryObserver, ui->cboPrimaryGearOperator,
                            ui->cboGearType, ui->cboObservationMode, ui->cboSpecies, ui->cboObservationMethod,
                            ui->cboNativeBand, ui->cboPermitNumber}) {
        // The text is matched against the list entries regardless of case, because MatchStartsWith
        // is passed without MatchCaseSensitive.
        connect(list->lineEdit(), &QLineEdit::textEdited, list, [list](const QString& text) {
            QLineEdit* edit = list->lineEdit();
            if (text.isEmpty()) {
                list->setCurrentIndex(-1);
                return;
            }
            const int found = list->findText(text, Qt::MatchStartsWith);
            if (found >= 0) {
                list->setCurrentIndex(found);
                const QString entry = list->itemText(found);
                edit->setText(entry);
                // A negative length selects backwards from the end, so the completed tail is
                // selected and the next key typed replaces it. For example, typing "Sa" against
                // the entry "Sample" gives setSelection(6, -4), which selects "mple".
                edit->setSelection(int(entry.size()), -(int(entry.size()) - int(text.size())));
                return;
            }
            QApplication::beep();
            // With no match, the edit shows the current entry again, or nothing if no entry is
            // selected.
            edit->setText(list->currentIndex() >= 0 ? list->itemText(list->currentIndex()) : QString());
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

void frmCatchSurveys2002::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Form_Load runs only on the first show; later shows do not load the lists again.
    if (!m_bLoaded) {
        m_bLoaded = true;
        Form_Load();
    }
}

void frmCatchSurveys2002::Form_Load() {
    WaitCursor hourglass;
    try {
        // Without all its lists the window would refuse saves or save what the user could not
        // choose: it closes instead.
        bool listsRead = false;
        {
            const ListRound round(m_listRound, ListLoader::loadCancelNote());
            // Because of &&, the grid is set up only when every list has been read.
            listsRead = LoadLists() && GridSettings();
        }
        if (!listsRead) {
            abandonLoad();
            return;
        }
        // A window opened on a stored record shows that record; otherwise it starts blank.
        if (m_bIsFindAndEdit)
            FindAndDisplay();
        else
            ClearAll();
    } catch (const AppError& e) {
        // false keeps the episode recordset: a load error does not release it.
        trap(QStringLiteral("Unexpected error during: \r\n frmCatchSurveys2002::Form::Load"), e, false);
    }
}

bool frmCatchSurveys2002::LoadLists() {
    const ListRound round(m_listRound); // or the caller's: the load
    // Each loader runs whether or not an earlier one failed (loadList ignores readList's result),
    // and success is judged once, from the round.
    LoadManagementUnits();
    LoadPrimaryObserver();
    LoadGearType();
    LoadPrimaryGearOperator();
    LoadObservMode();
    LoadObservMethod();
    LoadNativeBand();
    LoadPermitNumbers();
    LoadSpecies();
    return round.complete();
}

bool frmCatchSurveys2002::readList(const std::function<void()>& read, const QString& procedure) {
    // A failed read is reported through trap under the procedure's name, and readList returns
    // false.
    const auto report = [&](const AppError& e) { trap(unexpectedIn(procedure), e); };
    return ListRound::read(m_listRound, read, report);
}

void frmCatchSurveys2002::loadList(QComboBox* list, const QString& listName, const QString& procedure) {
    readList(
        [&] {
            dao::Recordset rs = m_oEditor->GetDataList(listName, QString()); // before the list is touched
            MInterface::FillListWithRecordset(list, rs);
            // No entry is chosen after the fill, so the user has to pick one.
            list->setCurrentIndex(-1);
            // An optional list offers its Not Provided entry first: it is what a blank choice saves.
            if (isOptionalList(list)) OptionalList::putNotProvidedFirst(list);
        },
        procedure);
}

// These four lists are the optional ones: they hold a Not Provided entry, and ClearAll and
// DisplayDefault select it.
bool frmCatchSurveys2002::isOptionalList(const QComboBox* list) const {
    return list == ui->cboPrimaryGearOperator || list == ui->cboObservationMethod ||
           list == ui->cboNativeBand || list == ui->cboPermitNumber;
}

void frmCatchSurveys2002::abandonLoad() {
    // The write buttons are handed over so that a window whose lists did not load cannot add,
    // update, delete or clear.
    ListLoadWindow::abandon(this, {ui->cmdAdd, ui->cmdOK, ui->cmdUpdate, ui->cmdDetele, ui->cmdClearAll});
}

void frmCatchSurveys2002::LoadManagementUnits() {
    loadList(ui->cboManagementLocation, QStringLiteral("ManagementUnits"),
             QStringLiteral("LoadManagementUnits"));
}
void frmCatchSurveys2002::LoadPrimaryObserver() {
    loadList(ui->cboPrimaryObserver, QStringLiteral("ObserverNames"), QStringLiteral("LoadPrimaryObserver"));
}
void frmCatchSurveys2002::LoadGearType() {
    loadList(ui->cboGearType, QStringLiteral("GearTypes"), QStringLiteral("LoadGearType"));
}
void frmCatchSurveys2002::LoadPrimaryGearOperator() {
    loadList(ui->cboPrimaryGearOperator, QStringLiteral("GearOperators"),
             QStringLiteral("LoadPrimaryGearOperator"));
}
void frmCatchSurveys2002::LoadObservMode() {
    loadList(ui->cboObservationMode, QStringLiteral("ObservationModes"), QStringLiteral("LoadObservMode"));
}
void frmCatchSurveys2002::LoadObservMethod() {
    loadList(ui->cboObservationMethod, QStringLiteral("ObservationMethods"),
             QStringLiteral("LoadObservMethod"));
}
void frmCatchSurveys2002::LoadNativeBand() {
    loadList(ui->cboNativeBand, QStringLiteral("Band"), QStringLiteral("LoadNativeBand"));
}
void frmCatchSurveys2002::LoadPermitNumbers() {
    loadList(ui->cboPermitNumber, QStringLiteral("PermitNumbers"), QStringLiteral("LoadPermitNumbers"));
}

// ---------------------------------------------------------------------------------------------
// Reset and default display

void frmCatchSurveys2002::ClearAll() {
    // This is a full reset: the grid is emptied, Completed Trip is ticked, gear type and
    // observation mode are unselected, and the find-and-edit state and shown key are dropped.
    // DisplayDefault keeps all of these.
    try {
        ui->txtPaperSheetID->clear();
        for (QComboBox* list : {ui->cboManagementLocation, ui->cboPrimaryObserver}) {
            list->setCurrentIndex(-1);
            FieldMarks::paintNormal(list);
        }
        for (MaskedDateEdit* box : {ui->txtInterviewDate, ui->txtEpisodeStartDate, ui->txtEpisodeEndDate}) {
            box->setMaskedText(box->emptyText());
            FieldMarks::paintNormal(box);
        }
        // The primary gear operator is left with no entry here, so it shows blank rather than Not
        // Provided.
        for (QComboBox* list : {ui->cboPrimaryGearOperator, ui->cboGearType, ui->cboObservationMode}) {
            list->setCurrentIndex(-1);
            FieldMarks::paintNormal(list);
        }
        ui->lblHoursFished->clear();
        // The gear-units count starts at 1, the lowest value the spinner allows.
        ui->txtGearUnits->setText(QStringLiteral("1"));
        FieldMarks::paintNormal(ui->txtGearUnits);
        ui->chkCompletedTrip->setChecked(true);
        ui->chkPossibleErrors->setChecked(false);
        // The optional lists start on Not Provided (their first entry).
        OptionalList::selectNotProvided(ui->cboObservationMethod);
        FieldMarks::paintNormal(ui->cboObservationMethod);
        ui->lblOtherObserverNames->clear();
        ui->lblOtherHarvesterNames->clear();
        FieldMarks::paintNormal(ui->lblOtherObserverNames);
        FieldMarks::paintNormal(ui->lblOtherHarvesterNames);
        for (QComboBox* list : {ui->cboNativeBand, ui->cboPermitNumber}) {
            OptionalList::selectNotProvided(list);
            FieldMarks::paintNormal(list);
        }
        ui->rchCatchNotes->clear();
        // Only the header row is kept.
        ui->vsDef->setRows(ui->vsDef->FixedRows());
        // With no data rows, Tab moves between the window's controls instead of into the grid.
        ui->vsDef->setTabBehavior(DataGrid::TabControls);
        // The list is reloaded after the grid is emptied, so every species is offered again.
        LoadSpecies();
        ui->cboSpecies->setCurrentIndex(-1);
        FieldMarks::paintNormal(ui->cboSpecies);
        ui->cmdAdd->setEnabled(true);
        ui->cmdClearAll->setEnabled(true);
        // Delete and Update stay off until a stored record is shown.
        ui->cmdDetele->setEnabled(false);
        ui->cmdUpdate->setEnabled(false);
        resetOtherPeople();
        m_bIsFindAndEdit = false;
        m_shownKey.reset();
        ui->sstTab->setCurrentIndex(0);
        ui->txtPaperSheetID->setFocus();
        m_formGuard->markStored();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("ClearAll")), e);
    }
}

// This is a partial reset: gear type, observation mode, Completed Trip, the grid's species rows
// and the find-and-edit state are kept. The other fields go back to their defaults, and every kept
// row's counts go to 0.
void frmCatchSurveys2002::DisplayDefault() {
    try {
        ui->txtPaperSheetID->clear();
        FieldMarks::paintNormal(ui->cboGearType);
        FieldMarks::paintNormal(ui->cboObservationMode);
        for (QComboBox* list : {ui->cboManagementLocation, ui->cboPrimaryObserver}) {
            list->setCurrentIndex(-1);
            FieldMarks::paintNormal(list);
        }
        for (MaskedDateEdit* box : {ui->txtInterviewDate, ui->txtEpisodeStartDate, ui->txtEpisodeEndDate}) {
            box->setMaskedText(box->emptyText());
            FieldMarks::paintNormal(box);
        }
        ui->lblHoursFished->clear();
        // The optional lists show Not Provided (their first entry).
        OptionalList::selectNotProvided(ui->cboPrimaryGearOperator);
        FieldMarks::paintNormal(ui->cboPrimaryGearOperator);
        ui->txtGearUnits->setText(QStringLiteral("1"));
        FieldMarks::paintNormal(ui->txtGearUnits);
        ui->chkPossibleErrors->setChecked(false);
        OptionalList::selectNotProvided(ui->cboObservationMethod);
        FieldMarks::paintNormal(ui->cboObservationMethod);
        ui->lblOtherObserverNames->clear();
        ui->lblOtherHarvesterNames->clear();
        FieldMarks::paintNormal(ui->lblOtherObserverNames);
        FieldMarks::paintNormal(ui->lblOtherHarvesterNames);
        for (QComboBox* list : {ui->cboNativeBand, ui->cboPermitNumber}) {
            OptionalList::selectNotProvided(list);
            FieldMarks::paintNormal(list);
        }
        ui->rchCatchNotes->clear();
        DataGrid* grid = ui->vsDef;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            for (int c : {colCatch, colRelease, colMarked}) {
                grid->setTextMatrix(r, c, QStringLiteral("0"));
                // An invalid QColor removes any colour set on the cell.
                grid->setCellBackColor(r, c, QColor());
            }
        }
        // The species list is refilled, leaving out the species the grid still holds.
        LoadSpecies();
        FieldMarks::paintNormal(ui->cboSpecies);
        ui->cmdAdd->setEnabled(true);
        ui->cmdClearAll->setEnabled(true);
        ui->cmdDetele->setEnabled(false);
        ui->cmdUpdate->setEnabled(false);
        resetOtherPeople();
        ui->sstTab->setCurrentIndex(0);
        ui->txtPaperSheetID->setFocus();
        m_formGuard->markStored();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("DisplayDefault")), e);
    }
}

// A one-element vector holds only the spare last element that the pickers do not read, so {0} and
// {""} stand for no other people.
void frmCatchSurveys2002::resetOtherPeople() {
    m_alOtherObserverIDs = {0};
    m_asOtherObserverNames = {QString()};
    m_alOtherHarvesterIDs = {0};
    m_asOtherHarvesterNames = {QString()};
}

// The window's part of the commands that write (Add, OK, Update, Delete) is in
// frmCatchSurveys2002_Commands.cpp, the validation and the save in frmCatchSurveys2002_Save.cpp,
// finding and showing a stored interview in frmCatchSurveys2002_Find.cpp.

// ---------------------------------------------------------------------------------------------
// Buttons

void frmCatchSurveys2002::cmdClearAll_Click() {
    ClearAll();
}

void frmCatchSurveys2002::cmdCancel_Click() {
    reject();
}

void frmCatchSurveys2002::cmdAdvanceTab_Click(int index) {
    // Tab 0 moves to tab 1, and any other index moves back to tab 0.
    ui->sstTab->setCurrentIndex(index == 0 ? 1 : 0);
}

void frmCatchSurveys2002::cmdAddSpeciesToGrid_Click(int index) {
    AddSpeciesToGrid(index);
}

// The edit buttons beside the lists: the list's editor opens on the selected entry (every action,
// behind the system password) or, with none selected, for adding; it refills the list afterwards
// and selects the item it returns.
void frmCatchSurveys2002::cmdEditManagementUnit_Click() {
    basEditManagementUnit::frmEditManagementUnit_EditFromList(ui->cboManagementLocation);
}
void frmCatchSurveys2002::cmdEditObservationMode_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::ObservationModes, ui->cboObservationMode);
}
// The editor refills an optional list by name; Not Provided goes back to the top.
void frmCatchSurveys2002::cmdEditHarvester_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::Harvesters, ui->cboPrimaryGearOperator);
    OptionalList::putNotProvidedFirst(ui->cboPrimaryGearOperator);
}
void frmCatchSurveys2002::cmdEditNativeBand_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::NativeBands, ui->cboNativeBand);
    OptionalList::putNotProvidedFirst(ui->cboNativeBand);
}
void frmCatchSurveys2002::cmdEditObserver_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::Observers, ui->cboPrimaryObserver);
}
void frmCatchSurveys2002::cmdEditObservationMethod_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::ObservationMethods, ui->cboObservationMethod);
    OptionalList::putNotProvidedFirst(ui->cboObservationMethod);
}
void frmCatchSurveys2002::cmdEditPermitNumber_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::PermitNumbers, ui->cboPermitNumber);
    OptionalList::putNotProvidedFirst(ui->cboPermitNumber);
}
void frmCatchSurveys2002::cmdEditGearType_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::GearTypes, ui->cboGearType);
}
void frmCatchSurveys2002::cmdEditSpecies_Click() {
    basEditItem::frmEditItem_EditFromList(ListKind::Species, ui->cboSpecies);
}

void frmCatchSurveys2002::cmdEditOtherObservers_Click() {
    try {
        // The picker leaves the lead observer out by ID, so a lead has to be chosen first.
        if (ui->cboPrimaryObserver->currentIndex() < 0) {
            MessageService::MsgBox(QStringLiteral("A lead observer must first be selected"),
                                   vb::OKOnly | vb::Information, g_oApp.Title());
            return;
        }
        const ObserverPickResult pick = basEditObservers::frmEditObservers_Show(
            QStringLiteral(
                "Select the Observers for this Catch Survey record, by choosing Observer Names from the "
                "list on the left and double-clicking them or pressing the 'Add' button."),
            QStringLiteral("Catch Survey"), selectedID(ui->cboPrimaryObserver), m_alOtherObserverIDs);
        // A result without OK leaves the label and the stored IDs and names as they were.
        if (!pick.OK) return;
        ui->lblOtherObserverNames->setText(MInterface::JoinStrings(pick.Names));
        // An emptied choice goes back to the {0} and {""} shape rather than to empty vectors.
        if (pick.NoneSelected) {
            m_alOtherObserverIDs = {0};
            m_asOtherObserverNames = {QString()};
        } else {
            m_alOtherObserverIDs = pick.IDs;
            m_asOtherObserverNames = pick.Names;
        }
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("cmdEditOtherObservers::Click")), e);
    }
}

void frmCatchSurveys2002::cmdEditOtherHarvesters_Click() {
    try {
        // Not Provided is an entry (index 0), so it counts as a selection here; only a blank list
        // is refused.
        if (ui->cboPrimaryGearOperator->currentIndex() < 0) {
            MessageService::MsgBox(
                QStringLiteral("A primary gear operator must first be selected on the Primary Tab"),
                vb::OKOnly | vb::Information, g_oApp.Title());
            return;
        }
        const HarvesterPickResult pick = basEditHarvesters::frmEditHarvesters_Show(
            selectedID(ui->cboPrimaryGearOperator), m_alOtherHarvesterIDs);
        // As with the observers, a result without OK changes nothing.
        if (!pick.OK) return;
        ui->lblOtherHarvesterNames->setText(MInterface::JoinStrings(pick.Names));
        if (pick.NoneSelected) {
            m_alOtherHarvesterIDs = {0};
            m_asOtherHarvesterNames = {QString()};
        } else {
            m_alOtherHarvesterIDs = pick.IDs;
            m_asOtherHarvesterNames = pick.Names;
        }
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("cmdEditOtherHarvesters::Click")), e);
    }
}

void frmCatchSurveys2002::mnuViewExplore_Click() {
    try {
        // Only one explorer is allowed: if one is already loaded, the user is told, this window's
        // View menu is disabled and the open explorer is brought to the front.
        if (MInterface::IsFormLoaded(QStringLiteral("frmExplorer"))) {
            MessageService::MsgBox(
                QStringLiteral(
                    "Explorer is already open, or it is being used to open multiple instances of Vostra's "
                    "data editing screens.\r\n\r\nPlease complete entries in the current screen and then "
                    "close.\r\n\t(You will then be returned to previously opened editors)."),
                vb::OKOnly | vb::Information, g_oApp.Title());
            // One explorer at a time: a window opened from it cannot open another.
            mnuView->setEnabled(false);
            mnuViewExplore->setEnabled(false);
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("frmExplorer")) {
                    w->raise();
                    w->activateWindow();
                    break;
                }
            }
            return;
        }
        // The window's own name is passed as the explorer's caller.
        ExplorerLink::OpenExplorer(this, kWindow);
        ScreenPointer::normal();
    } catch (const AppError& e) {
        // false keeps the episode recordset when the explorer fails to open.
        trap(QStringLiteral("Unexpected error in frmCatchSurveys::mnuViewExplore::Click"), e, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Date boxes, hours fished, gear units

void frmCatchSurveys2002::paintOtherDatesNormal(const QObject* changed) {
    // When one date changes, each other box that now holds a valid date loses its error paint; the
    // box that changed is left as it is.
    for (MaskedDateEdit* box : {ui->txtInterviewDate, ui->txtEpisodeStartDate, ui->txtEpisodeEndDate}) {
        if (box == changed) continue;
        if (!box->isEmpty() && box->dateTime().isValid()) FieldMarks::paintNormal(box);
    }
}

void frmCatchSurveys2002::txtInterviewDate_Change() {
    paintOtherDatesNormal(ui->txtInterviewDate);
}
void frmCatchSurveys2002::txtEpisodeStartDate_Change() {
    paintOtherDatesNormal(ui->txtEpisodeStartDate);
}
void frmCatchSurveys2002::txtEpisodeEndDate_Change() {
    paintOtherDatesNormal(ui->txtEpisodeEndDate);
}

void frmCatchSurveys2002::txtEpisodeDate_LostFocus() {
    // Both masked texts are used, so the figure follows whichever box the user has just left.
    ui->lblHoursFished->setText(
        HoursFished::text(ui->txtEpisodeStartDate->maskedText(), ui->txtEpisodeEndDate->maskedText()));
}

void frmCatchSurveys2002::updGearUnits_Change(int step) {
    // toInt gives 0 for empty or non-numeric text, and the result is clamped to 1..999. For
    // example, an empty box stepped up gives 0+1 = 1, "1" stepped down gives 0 and is clamped to
    // 1, and "999" stepped up gives 1000 and is clamped to 999.
    const int units = ui->txtGearUnits->text().toInt();
    ui->txtGearUnits->setText(QString::number(std::clamp(units + step, 1, 999)));
}

// ---------------------------------------------------------------------------------------------
// Species grid

bool frmCatchSurveys2002::GridSettings() {
    // The species names come first: without them the grid is not set up.
    std::optional<dao::Recordset> species;
    // If the species read fails, the grid is left untouched and false is returned, so Form_Load
    // abandons the load.
    if (!readList([&] { species = m_oEditor->GetDataList(QStringLiteral("Species"), QString()); },
                  QStringLiteral("GridSettings")))
        return false;
    try {
        dao::Recordset& rs = *species;
        DataGrid* grid = ui->vsDef;
        // The grid gets one header row, five columns with the first one fixed, and no data rows
        // yet.
        grid->setFixedRows(1);
        grid->setCols(5);
        grid->setFixedCols(1);
        grid->setRows(1);
        // Columns 0 to 3 each get a fifth of the viewport width, and the last column stretches.
        // For example, a 500-pixel viewport gives 100 pixels to each of the first four columns.
        const int width = std::max(1, grid->viewport()->width()) / 5;
        for (int c = 0; c <= 3; ++c)
            grid->setColWidth(c, width);
        grid->horizontalHeader()->setStretchLastSection(true);
        const char* const headers[] = {"Species", "Record Statistics", "Catch", "Release", "Number Marked"};
        for (int c = 0; c < 5; ++c)
            grid->setTextMatrix(0, c, QString::fromLatin1(headers[c]));
        // Record becomes a tick box, and the three count columns accept digits only.
        grid->setColumnKind(colRecord, DataGrid::CheckBoxColumn);
        for (int c : {colCatch, colRelease, colMarked})
            grid->setColumnKind(c, DataGrid::DigitsColumn);
        // The species column holds the species ID (AddNewRow writes the number) and shows its name
        // through this list; giveBackSpecies reads both values.
        grid->setColComboList(colSpecies, MInterface::BuildGridComboList(rs));
        PrepDescrArray();
        return true;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("GridSettings")), e);
        return false;
    }
}

void frmCatchSurveys2002::AddNewRow(qint32 lSpeciesID) {
    try {
        DataGrid* grid = ui->vsDef;
        // The new row gets the ID, zero counts and a ticked Record box, which is the state that
        // the Record-box removal checks rely on.
        const int r = grid->AddItem();
        grid->setTextMatrix(r, colSpecies, QString::number(lSpeciesID));
        for (int c : {colCatch, colRelease, colMarked})
            grid->setTextMatrix(r, c, QStringLiteral("0"));
        grid->setChecked(r, colRecord, true);
        // Once the grid has rows, Tab moves from cell to cell inside it.
        grid->setTabBehavior(DataGrid::TabCells);
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("AddNewRow")), e);
    }
}

void frmCatchSurveys2002::AddSpeciesToGrid(int iButton) {
    try {
        QComboBox* list = ui->cboSpecies;
        FieldMarks::paintNormal(list);
        // iButton 0 adds the selected species, 1 adds every species still offered, and 2 removes
        // every row.
        switch (iButton) {
        case 0: {
            const int index = list->currentIndex();
            // With nothing selected, nothing is added.
            if (index < 0) break;
            AddNewRow(MInterface::ItemData(list, index));
            // Removing the species from the list keeps it from being offered twice.
            list->removeItem(index);
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
            break;
        }
        case 1:
            if (list->count() == 0) break;
            // The rows are added in list order, and then the list is emptied because every species
            // is now in the grid.
            for (int i = 0; i < list->count(); ++i)
                AddNewRow(MInterface::ItemData(list, i));
            list->clear();
            break;
        case 2:
            // Each species is given back before the rows go, so the list still offers them even if
            // the reload below cannot read the list.
            for (int r = ui->vsDef->FixedRows(); r < ui->vsDef->Rows(); ++r)
                giveBackSpecies(r);
            ui->vsDef->setRows(ui->vsDef->FixedRows()); // the header row stays
            LoadSpecies();
            break;
        default:
            break;
        }
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("AddSpeciesToGrid")), e);
    }
}

void frmCatchSurveys2002::giveBackSpecies(int row) {
    DataGrid* grid = ui->vsDef;
    // The row's stored ID and its shown name go back to the list together.
    OfferedList::giveBack(ui->cboSpecies, grid->TextMatrix(row, colSpecies).toInt(),
                          grid->shownText(row, colSpecies));
}

void frmCatchSurveys2002::RemoveSpeciesFromGrid(int iRow) {
    try {
        // The species is given back before RemoveItem, because the row's ID and name are read from
        // the row itself.
        giveBackSpecies(iRow);
        ui->vsDef->RemoveItem(iRow);
        LoadSpecies();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("RemoveSpeciesFromGrid")), e);
    }
}

void frmCatchSurveys2002::LoadSpecies() {
    readList(
        [this] {
            QComboBox* list = ui->cboSpecies;
            dao::Recordset rs = m_oEditor->GetDataList(QStringLiteral("Species"), QString());
            MInterface::FillListWithRecordset(list, rs);
            list->setCurrentIndex(-1);
            DataGrid* grid = ui->vsDef;
            if (grid->Rows() > grid->FixedRows()) {
                for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
                    // A species another user has deleted since its row was added is not in the
                    // list: the rows after it are still left out (a species must never be offered
                    // twice). The save meets the missing species and says so.
                    const int index =
                        MInterface::FindItemDataIndex(grid->TextMatrix(r, colSpecies).toInt(), list);
                    if (index >= 0) list->removeItem(index);
                }
                // After leaving out the held species, the first remaining entry is selected, or
                // none if the list is empty.
                list->setCurrentIndex(list->count() > 0 ? 0 : -1);
            }
        },
        QStringLiteral("LoadSpecies"));
    // A list that could not be read still never offers a species the grid holds.
    DataGrid* grid = ui->vsDef;
    QList<qint32> held;
    // The IDs are collected from the grid's stored values, not from the names it shows.
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        held << grid->TextMatrix(r, colSpecies).toInt();
    OfferedList::leaveOut(ui->cboSpecies, held);
}

void frmCatchSurveys2002::PrepDescrArray() {
    // The descriptions are in column order, so ShowFieldsDescr looks them up by column index.
    m_avFieldDescr = {
        QStringLiteral("Species harvested"),
        QStringLiteral("These checked species are those for whom data will be recorded (including zeros)"),
        QStringLiteral("Number of fish that have or are likely to have experienced mortality due to harvest"),
        QStringLiteral(
            "Number of fish released in fair or better condition after capture (if fish released in poor "
            "condition, add to Catch field)"),
        QStringLiteral(
            "Number of fish with Kestova designated markings (e.g., usually clipped adipose fins)"),
    };
}

void frmCatchSurveys2002::ShowFieldsDescr(int lCol) {
    // Out-of-range columns, such as -1 from a mouse position outside the columns, are ignored.
    if (lCol < 0 || lCol >= m_avFieldDescr.size()) return;
    QLabel* label = ui->lblFieldDescr;
    label->setVisible(true);
    QFont font = label->font();
    font.setItalic(false);
    label->setFont(font);
    label->setText(m_avFieldDescr.at(lCol));
    QPalette p = label->palette();
    // The description is shown in plain blue text.
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(p);
}

void frmCatchSurveys2002::vsDef_GotFocus() {
    DataGrid* grid = ui->vsDef;
    // An empty grid has no cell to place the cursor on.
    if (grid->Rows() <= grid->FixedRows()) return;
    // Row 1 is the first data row, because GridSettings sets a single fixed row.
    grid->setCurrentCell(1, colRecord);
    ShowFieldsDescr(colRecord);
    grid->setTabBehavior(DataGrid::TabCells);
}

void frmCatchSurveys2002::vsDef_EnterCell() {
    DataGrid* grid = ui->vsDef;
    const int row = grid->Row();
    const int col = grid->Col();
    // Tab leaves the grid from the last cell of the last row and moves from cell to cell elsewhere.
    if (row == grid->Rows() - 1)
        grid->setTabBehavior(col == colMarked ? DataGrid::TabControls : DataGrid::TabCells);
    // Entering a count cell opens its editor straight away.
    if (col >= colCatch && col <= colMarked) grid->EditCell();
    ShowFieldsDescr(col);
}

void frmCatchSurveys2002::vsDef_Click() {
    DataGrid* grid = ui->vsDef;
    const int row = grid->Row();
    const int col = grid->Col();
    // A click on a Record box that leaves it unticked removes the row and returns its species to
    // the list.
    if (col == colRecord && row >= grid->FixedRows() && !grid->isChecked(row, colRecord)) {
        RemoveSpeciesFromGrid(row);
    } else if (col != colSpecies && col != colRecord && row > 0) {
        grid->EditCell();
    }
    // The description follows the column under the pointer, which can differ from the current
    // column.
    ShowFieldsDescr(grid->MouseCol());
}

void frmCatchSurveys2002::vsDef_SelChange() {
    DataGrid* grid = ui->vsDef;
    // Rows are walked from the bottom up, so removing a row does not shift the rows still to be
    // checked.
    for (int r = grid->Rows() - 1; r >= grid->FixedRows(); --r)
        if (!grid->isChecked(r, colRecord)) RemoveSpeciesFromGrid(r);
    if (grid->Col() != colRecord) ShowFieldsDescr(grid->Col());
}

void frmCatchSurveys2002::emptyCountToZero(int row, int col) {
    DataGrid* grid = ui->vsDef;
    // Only count cells in data rows are changed.
    if (col == colSpecies || col == colRecord || row < grid->FixedRows() || row >= grid->Rows()) return;
    if (grid->TextMatrix(row, col).isEmpty()) grid->setTextMatrix(row, col, QStringLiteral("0"));
}

void frmCatchSurveys2002::vsDef_LeaveCell() {
    emptyCountToZero(ui->vsDef->Row(), ui->vsDef->Col());
}

// A count emptied and left by a click elsewhere in the window never leaves its cell; it becomes
// "0" when the edit is stored, so the save never meets an empty count.
void frmCatchSurveys2002::vsDef_AfterEdit(int row, int col) {
    emptyCountToZero(row, col);
}

void frmCatchSurveys2002::vsDef_KeyDown(int* keyCode, Qt::KeyboardModifiers /*shift*/) {
    // Enter outside the Record column moves focus to the species list to add the next species.
    // Setting the key code to 0 swallows Enter in every column.
    if (*keyCode != Qt::Key_Return && *keyCode != Qt::Key_Enter) return;
    if (ui->vsDef->Col() != colRecord) ui->cboSpecies->setFocus();
    *keyCode = 0;
}

void frmCatchSurveys2002::vsDef_KeyPressEdit(int row, int col, int* keyAscii) {
    if (row == 0) return;
    const int key = *keyAscii;
    // Enter (13) in the Number Marked column ends the row's entry and moves focus to the species
    // list.
    if (key == 13 && col == colMarked) {
        ui->cboSpecies->setFocus();
        return;
    }
    if (col < colCatch || col > colMarked) return;
    // Backspace (8), Tab (9) and digits pass through; any other key is refused with a double beep.
    if (key == 8 || key == 9 || (key >= '0' && key <= '9')) return;
    beepTwice();
    *keyAscii = 0;
}

void frmCatchSurveys2002::vsDef_LostFocus() {
    ui->lblFieldDescr->setText(kFieldDescription);
}

// ---------------------------------------------------------------------------------------------
// Focus painting and key filters

bool frmCatchSurveys2002::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Focus events only repaint the control and are never consumed.
        if (auto* list = qobject_cast<QComboBox*>(watched))
            FieldMarks::paintNormal(list);
        else if (watched == ui->txtGearUnits)
            FieldMarks::paintNormal(ui->txtGearUnits);
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int ascii = typedKey(key);
    // A key that types no character is let through unchanged.
    if (ascii == 0) return false;
    if (watched == ui->txtPaperSheetID) {
        // The name filter sets ascii to 0 to refuse a key, and returning true then swallows it.
        MInterface::FilterNameKeyAscii(ascii);
        return ascii == 0;
    }
    if (watched == ui->txtGearUnits) {
        // Only backspace and digits reach the gear-units box; any other typed key beeps and is
        // swallowed.
        if (ascii == 8 || (ascii >= '0' && ascii <= '9')) return false;
        QApplication::beep();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The error trap

void frmCatchSurveys2002::trap(const QString& text, const AppError& error, bool releaseEpisode) {
    // The episode recordset is released before logging, unless the caller passes false (the load
    // and the explorer do).
    if (releaseEpisode) m_rsEpisode.reset();
    g_oError.ErrorLog(text, EventLog::Error, QString(), error);
    g_oError.ErrorDisplay(text, vb::Critical, g_oApp.Title(), error);
}
