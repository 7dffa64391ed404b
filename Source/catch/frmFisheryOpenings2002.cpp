/*
 * Edits fishery openings: a period given by a start and an end date-time, applied to every ticked
 * species, gear type and management unit. The three check-box lists are read on the first show;
 * the window then either shows the stored period named by the RecordKey text or starts cleared.
 * Add, Update and OK validate the controls, build the typed regulation (one row per species, gear
 * and unit combination) and hand the write to save, which answers locks, duplicate keys, deleted
 * items and other errors. When a shown period is replaced, its stored rows are deleted and the new
 * ones added within that same write.
 */
#include "frmFisheryOpenings2002.h"
#include "ui_frmFisheryOpenings2002.h"

#include "AppGlobals.h"
#include "CError.h"
#include "EditItemResult.h"
#include "EntryFormGuard.h"
#include "ExplorerLink.h"
#include "ListLoadWindow.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "MInterfaceSystem.h"
#include "ModalDriver.h"
#include "OpeningPeriod.h"
#include "RecordString.h"
#include "ScreenPointer.h"
#include "basEditItem.h"
#include "basEditManagementUnit.h"
#include "dao/DaoErrors.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "forms/WindowTeardown.h"
#include "frmCalendar2002.h"
#include "system/EventLog.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kFormName = QStringLiteral("frmFisheryOpenings2002");

// Heading of an unexpected-error report for a button. For "cmdAdd" it is "Unexpected error
// during:", a line break, then " frmFisheryOpenings2002::cmdAdd::Click".
QString unexpectedDuring(const QString& button) {
    return QStringLiteral("Unexpected error during: ") + kCrLf + QLatin1Char(' ') + kFormName +
           QStringLiteral("::") + button + QStringLiteral("::Click");
}

// A Double field value is shown through daysText; any other type is shown as QVariant's text for
// it.
QString nullableText(const QVariant& value) {
    if (value.typeId() == QMetaType::Double) return OpeningPeriod::daysText(value.toDouble());
    return value.toString();
}

} // namespace

// Builds the controls, the record editor, the menu and the signal wiring; the lists are not read
// here but on the first show, in Form_Load.
frmFisheryOpenings2002::frmFisheryOpenings2002(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmFisheryOpenings2002>()) {
    ui->setupUi(this);
    setObjectName(kFormName);
    // The record editor lives as long as the window.
    m_oEditor = std::make_unique<CEditor_Openings>(g_oDatabase);
    // Must come before connectControls, which connects the Explore/Find action created here.
    buildMenu();
    // Both boxes take a date and a time: two-digit day and month, four-digit year, then HH:mm; the
    // display shows the month by its short name.
    for (MaskedDateEdit* box : {ui->txtOpeningStartDate, ui->txtOpeningEndDate}) {
        box->setMaskPattern(QStringLiteral("99-99-9999   99:99"));
        box->setDisplayFormat(QStringLiteral("dd-MMM-yyyy   HH:mm"));
    }
    // No list carries a tooltip until updateEditButton sets one for a list with none or several
    // entries ticked.
    for (QListWidget* list : {ui->lstSpecies, ui->lstGearTypes, ui->lstManagementLocations})
        list->setToolTip(QString());
    // Enter has no window-wide meaning here: no button is the default one.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connectControls();
    // The guard holds the state last marked as stored; ClearAll and DisplayRecord mark it, and
    // cmdOK asks it before discarding a typed form.
    m_formGuard = new EntryFormGuard(this, {}, {});
}

// The body runs before ui and the editor are destroyed, as a destructor body always precedes
// member destruction.
frmFisheryOpenings2002::~frmFisheryOpenings2002() {
    WindowTeardown::detachControls(this);
}

void frmFisheryOpenings2002::buildMenu() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mnuBar"));
    mnuView = m_menuBar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuViewExploreFind = mnuView->addAction(QStringLiteral("Explore/Find..."));
    mnuViewExploreFind->setObjectName(QStringLiteral("mnuViewExploreFind"));
    // A QDialog has no menu bar of its own, so the bar is placed through the dialog's layout.
    layout()->setMenuBar(m_menuBar);
}

void frmFisheryOpenings2002::connectControls() {
    connect(ui->cmdAdd, &QPushButton::clicked, this, &frmFisheryOpenings2002::cmdAdd_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmFisheryOpenings2002::cmdOK_Click);
    connect(ui->cmdUpdate, &QPushButton::clicked, this, &frmFisheryOpenings2002::cmdUpdate_Click);
    connect(ui->cmdDetele, &QPushButton::clicked, this, &frmFisheryOpenings2002::cmdDetele_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmFisheryOpenings2002::cmdCancel_Click);
    connect(ui->cmdClearAll, &QPushButton::clicked, this, &frmFisheryOpenings2002::cmdClearAll_Click);
    // The two calendar buttons share one handler; the index picks the start box (0) or the end box
    // (1).
    connect(ui->cmdFindDate_0, &QPushButton::clicked, this, [this] { cmdFindDate_Click(0); });
    connect(ui->cmdFindDate_1, &QPushButton::clicked, this, [this] { cmdFindDate_Click(1); });
    connect(ui->cmdEditSpecies, &QPushButton::clicked, this, &frmFisheryOpenings2002::cmdEditSpecies_Click);
    connect(ui->cmdEditGearType, &QPushButton::clicked, this, &frmFisheryOpenings2002::cmdEditGearType_Click);
    connect(ui->cmdEditManagementUnit, &QPushButton::clicked, this,
            &frmFisheryOpenings2002::cmdEditManagementUnit_Click);
    connect(mnuViewExploreFind, &QAction::triggered, this, &frmFisheryOpenings2002::mnuViewExploreFind_Click);

    // Editing either date clears the red marks of the pair; leaving either box recomputes the
    // days-open and week labels.
    connect(ui->txtOpeningStartDate, &MaskedDateEdit::Change, this,
            &frmFisheryOpenings2002::txtOpeningStartDate_Change);
    connect(ui->txtOpeningEndDate, &MaskedDateEdit::Change, this,
            &frmFisheryOpenings2002::txtOpeningEndDate_Change);
    connect(ui->txtOpeningEndDate, &MaskedDateEdit::GotFocus, this,
            &frmFisheryOpenings2002::txtOpeningEndDate_GotFocus);
    connect(ui->txtOpeningStartDate, &MaskedDateEdit::LostFocus, this,
            &frmFisheryOpenings2002::txtOpeningDate_LostFocus);
    connect(ui->txtOpeningEndDate, &MaskedDateEdit::LostFocus, this,
            &frmFisheryOpenings2002::txtOpeningDate_LostFocus);

    // A tick or untick changes the item, so itemChanged drives the edit buttons; the loads block
    // these signals while they fill the lists.
    for (QListWidget* list : {ui->lstSpecies, ui->lstGearTypes, ui->lstManagementLocations})
        connect(list, &QListWidget::itemChanged, this, [this, list] { list_ItemCheck(list); });
}

// ---------------------------------------------------------------------------------------------
// Loading, clearing and the lists.

void frmFisheryOpenings2002::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_bLoaded keeps a second show from reading the lists again and clearing what is on screen; a
    // caller can set the find-and-edit flag and the RecordKey before the first show.
    if (!m_bLoaded) {
        m_bLoaded = true;
        Form_Load();
    }
}

void frmFisheryOpenings2002::Form_Load() {
    // The hourglass stays up through the reads and the display, and is reset at the end even after
    // a reported failure.
    ScreenPointer::hourglass();
    try {
        // Without all its lists the window could not show or save a regulation: it closes instead.
        bool listsRead = false;
        {
            // This outer round carries the load's cancel note and encloses LoadLists' own round;
            // the braces end it before the result is acted on.
            const ListRound round(m_listRound, ListLoader::loadCancelNote());
            listsRead = LoadLists();
        }
        if (!listsRead) {
            // Reset here because the return skips the reset at the end of the method.
            ScreenPointer::normal();
            abandonLoad();
            return;
        }
        // A window opened to edit shows the stored period named by the RecordKey; any other starts
        // as an empty new entry.
        if (m_bIsFindAndEdit)
            FindAndDisplay();
        else
            ClearAll();
    } catch (const AppError& e) {
        report(QStringLiteral("Unexpected error during: ") + kCrLf +
                   QStringLiteral(" frmFisheryOpenings2002::Form::Load"),
               e);
    }
    ScreenPointer::normal();
}

bool frmFisheryOpenings2002::LoadLists() {
    // Each loader passes its own trap, so a report names the list that failed; complete() is the
    // result Form_Load checks.
    const ListRound round(m_listRound); // or the caller's: the load
    LoadSpecies();
    LoadGears();
    LoadManagementUnits();
    return round.complete();
}

void frmFisheryOpenings2002::LoadSpecies() {
    loadList(ui->lstSpecies, QStringLiteral("Species"),
             [this](const AppError& e) { trap(QStringLiteral("LoadSpecies"), e); });
}

void frmFisheryOpenings2002::LoadGears() {
    loadList(ui->lstGearTypes, QStringLiteral("GearTypes"),
             [this](const AppError& e) { trap(QStringLiteral("LoadGears"), e); });
}

void frmFisheryOpenings2002::LoadManagementUnits() {
    loadList(ui->lstManagementLocations, QStringLiteral("ManagementUnits"),
             [this](const AppError& e) { trap(QStringLiteral("LoadManagementUnits"), e); });
}

// Cancel is not among the buttons handed over with the window.
void frmFisheryOpenings2002::abandonLoad() {
    ListLoadWindow::abandon(this, {ui->cmdAdd, ui->cmdOK, ui->cmdUpdate, ui->cmdDetele, ui->cmdClearAll});
}

namespace {
// Every entry gets its check box, unticked; the list's own signals stay quiet meanwhile.
void makeCheckable(QListWidget* list) {
    // Blocking signals keeps itemChanged from calling updateEditButton once per entry while flags
    // and states are set.
    const QSignalBlocker quiet(list);
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* entry = list->item(i);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
    }
}
} // namespace

// Reads one named list inside the window's list round; the trap names the loader in any report.
void frmFisheryOpenings2002::loadList(QListWidget* list, const QString& listName,
                                      const std::function<void(const AppError&)>& trap) {
    const auto read = [&] {
        dao::Recordset rs = m_oEditor->GetDataList(listName, QString()); // before the list is touched
        {
            // Signals stay blocked through the clear and the fill, so no half-filled list reaches
            // updateEditButton.
            const QSignalBlocker quiet(list);
            list->clear();
            MInterface::FillListWithRecordset(list, rs);
        }
        // The fill leaves entries without check boxes; makeCheckable adds them, unticked.
        makeCheckable(list);
    };
    ListRound::read(m_listRound, read, trap);
}

// Returns the window to an empty new entry; on failure the report is shown and the form is left
// partly cleared.
void frmFisheryOpenings2002::ClearAll() {
    try {
        for (MaskedDateEdit* box : {ui->txtOpeningStartDate, ui->txtOpeningEndDate}) {
            box->setMaskedText(box->emptyText());
            FieldMarks::paintNormal(box);
        }
        ui->lblDaysOpen->setText(QString());
        ui->lblStatisticalWeek->setText(QString());
        // These unticks are not blocked: each one that changes an entry fires itemChanged, which
        // refreshes the edit buttons.
        for (QListWidget* list : {ui->lstSpecies, ui->lstGearTypes, ui->lstManagementLocations})
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(Qt::Unchecked);
        ui->cmdAdd->setEnabled(true);
        ui->cmdClearAll->setEnabled(true);
        // Delete and Update need a stored period on show, so a cleared form offers only Add and
        // Clear All.
        ui->cmdDetele->setEnabled(false);
        ui->cmdUpdate->setEnabled(false);
        for (QListWidget* list : {ui->lstSpecies, ui->lstGearTypes, ui->lstManagementLocations})
            list->setToolTip(QString());
        // From here on OK adds rather than replaces.
        m_bIsFindAndEdit = false;
        ui->txtOpeningStartDate->setFocus();
        // The cleared form becomes the stored state, so the guard sees nothing typed yet.
        m_formGuard->markStored();
    } catch (const AppError& e) {
        trap(QStringLiteral("ClearAll"), e);
    }
}

int frmFisheryOpenings2002::tickedCount(const QListWidget* list) {
    return int(tickedIDs(list).size());
}

// The ID is the entry's ItemDataRole data; data that is not a number gives 0, as QVariant::toInt
// does.
QList<qint32> frmFisheryOpenings2002::tickedIDs(const QListWidget* list) {
    QList<qint32> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ids << list->item(i)->data(MInterface::ItemDataRole).toInt();
    return ids;
}

// The two texts differ only in the space after the first full stop; the management-unit list gets
// the one with the space.
QString frmFisheryOpenings2002::multipleItemsText(bool managementUnits) {
    return managementUnits
               ? QStringLiteral(
                     "Multiple items selected. The editor will not know which item to set context on")
               : QStringLiteral(
                     "Multiple items selected.The editor will not know which item to set context on");
}

// Any change to an entry reaches here, ticks included.
void frmFisheryOpenings2002::list_ItemCheck(QListWidget* list) {
    updateEditButton(list);
}

void frmFisheryOpenings2002::updateEditButton(QListWidget* list) {
    // The button is chosen by list; any list other than species or gear types gets the
    // management-unit button.
    QPushButton* button = list == ui->lstSpecies     ? ui->cmdEditSpecies
                          : list == ui->lstGearTypes ? ui->cmdEditGearType
                                                     : ui->cmdEditManagementUnit;
    // The editor opens on one entry: with none or several ticked it would not know which.
    const bool one = tickedCount(list) == 1;
    button->setEnabled(one);
    // Example: two species ticked gives a count of 2, Edit Species off and the multiple-items
    // tooltip set; one ticked turns the button on and clears the tooltip.
    list->setToolTip(one ? QString() : multipleItemsText(list == ui->lstManagementLocations));
}

void frmFisheryOpenings2002::editFromList(QListWidget* list, const std::function<EditItemResult()>& edit) {
    // The entry refills the list when the editor changed the table; the new entries come without
    // their check boxes, and no entry is ticked any more.
    if (edit().Changed) makeCheckable(list);
}

// Each edit command runs its editor through editFromList; a failure is trapped under the command's
// name and the ticks left by the editor stay as they are.
void frmFisheryOpenings2002::cmdEditSpecies_Click() {
    try {
        editFromList(ui->lstSpecies, [this] {
            return basEditItem::frmEditItem_EditFromList(ListKind::Species, ui->lstSpecies);
        });
    } catch (const AppError& e) {
        trap(QStringLiteral("cmdEditSpecies_Click"), e);
    }
}

void frmFisheryOpenings2002::cmdEditGearType_Click() {
    try {
        editFromList(ui->lstGearTypes, [this] {
            return basEditItem::frmEditItem_EditFromList(ListKind::GearTypes, ui->lstGearTypes);
        });
    } catch (const AppError& e) {
        trap(QStringLiteral("cmdEditGearType_Click"), e);
    }
}

void frmFisheryOpenings2002::cmdEditManagementUnit_Click() {
    try {
        editFromList(ui->lstManagementLocations, [this] {
            return basEditManagementUnit::frmEditManagementUnit_EditFromList(ui->lstManagementLocations);
        });
    } catch (const AppError& e) {
        trap(QStringLiteral("cmdEditManagementUnit_Click"), e);
    }
}

// ---------------------------------------------------------------------------------------------
// The date boxes and the two computed labels.

bool frmFisheryOpenings2002::holdsCompleteDate(const MaskedDateEdit* box) {
    // A box counts only when it is not empty and its text makes a valid date-time; a half-typed
    // date does not.
    return !box->isEmpty() && box->dateTime().isValid();
}

void frmFisheryOpenings2002::txtOpeningStartDate_Change() {
    FieldMarks::paintNormal(ui->txtOpeningStartDate);
    // The end's mark may come from comparing it with the start, so it is cleared with the start's
    // once the end holds a full date.
    if (holdsCompleteDate(ui->txtOpeningEndDate)) FieldMarks::paintNormal(ui->txtOpeningEndDate);
}

void frmFisheryOpenings2002::txtOpeningEndDate_Change() {
    // The end's own mark is cleared when the box gets focus, not on each change.
    if (holdsCompleteDate(ui->txtOpeningStartDate)) FieldMarks::paintNormal(ui->txtOpeningStartDate);
}

void frmFisheryOpenings2002::txtOpeningEndDate_GotFocus() {
    FieldMarks::paintNormal(ui->txtOpeningEndDate);
}

void frmFisheryOpenings2002::txtOpeningDate_LostFocus() {
    UpdateOpeningLabels();
}

// Both labels are blanked unless both boxes hold valid date-times; the week is the end's, the same
// week PrepRegulation files the rows under.
void frmFisheryOpenings2002::UpdateOpeningLabels() {
    const QDateTime start = ui->txtOpeningStartDate->dateTime();
    const QDateTime end = ui->txtOpeningEndDate->dateTime();
    if (!start.isValid() || !end.isValid()) {
        ui->lblDaysOpen->setText(QString());
        ui->lblStatisticalWeek->setText(QString());
        return;
    }
    ui->lblDaysOpen->setText(OpeningPeriod::daysText(OpeningPeriod::daysOpen(start, end)));
    ui->lblStatisticalWeek->setText(QString::number(OpeningPeriod::week(end)));
}

void frmFisheryOpenings2002::cmdFindDate_Click(int index) {
    MaskedDateEdit* box = index == 0 ? ui->txtOpeningStartDate : ui->txtOpeningEndDate;
    try {
        frmCalendar2002 calendar(this);
        // The calendar runs modally; its FullDate is read only after it closes.
        ModalDriver<frmCalendar2002>::run(calendar);
        ScreenPointer::normal();
        // The mask ends with HH:mm, so the last five characters are the time, kept so that picking
        // a day does not reset it.
        const QString keptTime = box->maskedText().right(5);
        // A FullDate that parses is brought back to the first eleven characters of the key format;
        // one that does not is used as it stands.
        const QDateTime chosen = OpeningPeriod::parseKeyDate(calendar.FullDate());
        const QString day =
            chosen.isValid() ? OpeningPeriod::formatKeyDate(chosen).left(11) : calendar.FullDate();
        box->setMaskedText(MInterface::MakeDateLabel(day, keptTime, QStringLiteral("-"), false));
        // The labels follow the dates however they were entered, not only when a box is left.
        UpdateOpeningLabels();
    } catch (const AppError& e) {
        trap(QStringLiteral("cmdFindDate_Click"), e);
    }
}

// ---------------------------------------------------------------------------------------------
// Validation, the record key and the rows of the screen.

QString frmFisheryOpenings2002::lessThanADayText() {
    return QStringLiteral("While the specified opening length was less than a full day, Vostra") + kCrLf +
           QStringLiteral("must set the opening length equal to 1-day.") + kCrLf + kCrLf +
           QStringLiteral("The 24-hour effort surveys for this area and week will account") + kCrLf +
           QStringLiteral("for the fact that the opening was less than 24 hours.") + kCrLf +
           QStringLiteral("(In the form of 0 net counts for the closed hours).");
}

// The empty-list checks come first and return at once with their own reason, before any date is
// checked or painted; only the date checks paint red and end as rrInvalidEntries.
bool frmFisheryOpenings2002::IsValidSurvey(int& iReason) {
    try {
        m_bInvalid = false;
        if (tickedCount(ui->lstSpecies) == 0) {
            iReason = rrNoSpecies;
            return false;
        }
        if (tickedCount(ui->lstGearTypes) == 0) {
            iReason = rrNoGearType;
            return false;
        }
        if (tickedCount(ui->lstManagementLocations) == 0) {
            iReason = rrNoManagementUnit;
            return false;
        }
        const QDateTime start = ui->txtOpeningStartDate->dateTime();
        const QDateTime end = ui->txtOpeningEndDate->dateTime();
        // Each box is checked on its own, so both can be red at once.
        for (MaskedDateEdit* box : {ui->txtOpeningStartDate, ui->txtOpeningEndDate}) {
            if (!box->dateTime().isValid()) {
                m_bInvalid = true;
                FieldMarks::paintInvalid(box, QStringLiteral("Enter a valid date here"));
            }
        }
        if (start.isValid() && end.isValid()) {
            // Days and week come from the dates as they stand now, whether they were typed or
            // picked in the calendar.
            UpdateOpeningLabels();
            const double days = OpeningPeriod::daysOpen(start, end);
            // An end at or before the start is refused; an equal pair gives zero seconds and fails
            // too.
            if (OpeningPeriod::secondsBetween(start, end) <= 0) {
                m_bInvalid = true;
                FieldMarks::paintInvalid(
                    ui->txtOpeningEndDate,
                    QStringLiteral(
                        "The 'Fishing Opening End Date' must be later than 'Fishing Opening Start Date'"));
            }
            // An opening may run into the next week as long as it lasts a week at most; it is
            // filed under its end's week. Weeks of different years are different weeks.
            if (!OpeningPeriod::sameWeek(start, end) && days > 7) {
                // Example: a start late in one week and an end three days later in the next
                // passes; an end eight days later fails, and both boxes are painted.
                m_bInvalid = true;
                const QString sameWeekText = QStringLiteral("The 'Fishing Opening Start Date' and 'Fishing "
                                                            "Opening End Date' must be in the same week");
                FieldMarks::paintInvalid(ui->txtOpeningStartDate, sameWeekText);
                FieldMarks::paintInvalid(ui->txtOpeningEndDate, sameWeekText);
            }
            // Under a day is not refused: the label shows 1 and the user is told. The stored value
            // is worked out again by storedDaysOpen in PrepRegulation, not read from this label.
            if (days < 1) {
                ui->lblDaysOpen->setText(QStringLiteral("1"));
                MessageService::MsgBox(lessThanADayText(), vb::Information, g_oApp.Title());
            }
        }
        // Reason is set only on failure; a valid survey leaves the caller's value alone.
        if (!m_bInvalid) return true;
        iReason = rrInvalidEntries;
        return false;
    } catch (const AppError& e) {
        trap(QStringLiteral("IsValidSurvey"), e);
        return false;
    }
}

void frmFisheryOpenings2002::showRefusal(int iReason) {
    QString text;
    switch (iReason) {
    case rrNoSpecies:
        text = QStringLiteral("At least one 'Species' must be selected!");
        break;
    case rrNoGearType:
        text = QStringLiteral("At least one 'Gear Types' must be selected!");
        break;
    case rrNoManagementUnit:
        text = QStringLiteral("At least one 'Management Unit' must be selected!");
        break;
    default:
        break; // the standard summary that points to the red entries
    }
    // The error object lives only for this call; focus then goes back to the start date for the
    // user to correct.
    const auto error = std::make_unique<CError>();
    error->DataValidationError(text);
    ui->txtOpeningStartDate->setFocus();
}

OpeningKey frmFisheryOpenings2002::PrepRecordKey() {
    try {
        const QDateTime start = ui->txtOpeningStartDate->dateTime();
        const QDateTime end = ui->txtOpeningEndDate->dateTime();
        // Invalid dates raise type mismatch (13); the catch logs and shows it, then raises it
        // again, so buildRegulation builds nothing.
        if (!start.isValid() || !end.isValid())
            throw AppError(13, kFormName, QStringLiteral("Type mismatch"));
        const OpeningKey key{start, end};
        m_sRecordKey = key.toRecordKey(); // the RecordKey property: what a duplicate offers to show
        return key;
    } catch (const AppError& e) {
        trap(QStringLiteral("PrepRecordKey"), e);
        throw;
    }
}

OpeningRegulation frmFisheryOpenings2002::PrepRegulation() {
    OpeningRegulation regulation;
    // A key failure leaves this builder at once and reaches buildRegulation.
    regulation.key = PrepRecordKey();
    const QDateTime& start = regulation.key.start;
    const QDateTime& end = regulation.key.end;
    // Worked out from the dates here, so the rows never carry a stale or empty label.
    const double days = OpeningPeriod::storedDaysOpen(start, end);
    const qint64 year = OpeningPeriod::year(end);
    const qint64 week = OpeningPeriod::week(end);
    // One row for each combination: 2 species, 1 gear and 3 units give 6 rows, all with the same
    // year, week and days.
    for (qint32 species : tickedIDs(ui->lstSpecies))
        for (qint32 gear : tickedIDs(ui->lstGearTypes))
            for (qint32 unit : tickedIDs(ui->lstManagementLocations))
                regulation.rows.append({unit, gear, species, year, week, days});
    return regulation;
}

// Sets the editor's key first, then adds the rows in order; nothing is caught here, so a failing
// row ends the whole write at the runner.
void frmFisheryOpenings2002::AddRegulations(const OpeningRegulation& regulation) {
    m_oEditor->setKey(regulation.key);
    for (const OpeningRow& row : regulation.rows)
        m_oEditor->addOpening(row);
}

// ---------------------------------------------------------------------------------------------
// The commands that write.

// Hands the command's write to the write runner, which rolls back before anything is shown; then
// this window's answer to each outcome: a lock asks Retry or Cancel (Retry runs the whole write
// again), a duplicate key offers the stored period (except for Delete), anything else is reported.
frmFisheryOpenings2002::SaveEnd frmFisheryOpenings2002::save(const SaveCommand& command,
                                                             const std::function<void()>& write) {
    DataEntrySave::Command save;
    save.action = command.action;
    save.passesOverNoTransaction = command.passOverNoTransaction;
    save.write = write;
    // Each answer to a lock, Retry or Cancel, is logged as information naming the button.
    save.logLock = [&command](const AppError& e, int answer, const QString&) {
        g_oError.ErrorLog(QStringLiteral("Temporary edit lock during ") + kFormName + QStringLiteral("::") +
                              command.button + QStringLiteral("::Click, answered ") +
                              (answer == vb::Retry ? QStringLiteral("Retry") : QStringLiteral("Cancel")),
                          EventLog::Information, QString(), e);
    };
    // Only a command that asks for the duplicate path gets the offer; without it a duplicate key
    // takes no special answer here.
    if (command.duplicatePath) save.onDuplicate = [this] { offerDuplicate(); };
    // A ticked item another user has deleted meanwhile (a foreign key).
    save.onItemGone = [this, &command](const AppError& e) { reportItemGone(command.button, e); };
    // Anything not answered above is logged and shown under the button's name.
    save.onUnexpected = [this, &command](const AppError& e) { report(unexpectedDuring(command.button), e); };
    return DataEntrySave::run(save);
}

// Logs first, then rereads the lists keeping the ticks, so the message describes lists already
// refreshed.
void frmFisheryOpenings2002::reportItemGone(const QString& button, const AppError& error) {
    g_oError.ErrorLog(QStringLiteral("An item chosen on the form no longer exists during: ") + kFormName +
                          QStringLiteral("::") + button + QStringLiteral("::Click"),
                      EventLog::Error, QString(), error);
    refreshListsKeepingTicks();
    MessageService::MsgBox(
        QStringLiteral("An item chosen on this form no longer exists: another user may have deleted it. The "
                       "regulations were not saved.") +
            kCrLf + kCrLf +
            QStringLiteral("The lists have been read again and what you chose is kept; a list that lost a "
                           "ticked item is shown in red. Please check the ticks, then retry the save."),
        vb::OKOnly | vb::Exclamation, g_oApp.Title());
}

void frmFisheryOpenings2002::refreshListsKeepingTicks() {
    struct Ticked {
        QListWidget* list;
        QList<QPair<qint32, QString>> entries;
    };
    QList<Ticked> ticked;
    // Ticks are remembered by ID, with the entry's text kept for the report, because LoadLists
    // clears and refills every list.
    for (QListWidget* list : {ui->lstSpecies, ui->lstGearTypes, ui->lstManagementLocations}) {
        Ticked t{list, {}};
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                t.entries.append(
                    {list->item(i)->data(MInterface::ItemDataRole).toInt(), list->item(i)->text()});
        ticked.append(t);
    }
    LoadLists();
    for (const Ticked& t : ticked) {
        QStringList gone;
        for (const auto& [id, name] : t.entries) {
            // Example: species 12 and 15 ticked, 15 deleted meanwhile: 12 is ticked again and the
            // species list turns red naming the text of 15.
            const int index = MInterface::FindItemDataIndex(id, t.list);
            if (index >= 0)
                t.list->item(index)->setCheckState(Qt::Checked);
            else
                gone << name;
        }
        // The refill left the buttons as they were and a list may regain no tick, so each button
        // is brought up to date here.
        updateEditButton(t.list);
        if (!gone.isEmpty())
            FieldMarks::paintInvalid(t.list,
                                     QStringLiteral("No longer exists (another user has deleted it): ") +
                                         gone.join(QStringLiteral(", ")));
    }
}

bool frmFisheryOpenings2002::buildRegulation(const QString& button, OpeningRegulation& regulation) {
    try {
        regulation = PrepRegulation();
        return true;
    } catch (const AppError& e) {
        // On failure regulation is left as it was and the command writes nothing.
        report(unexpectedDuring(button), e); // the builder has shown its own report first
        return false;
    }
}

void frmFisheryOpenings2002::offerDuplicate() {
    const int answer =
        MessageService::MsgBox(QStringLiteral("The record already exists. Would you like to edit it?"),
                               vb::YesNo | vb::Exclamation, g_oApp.Title());
    // Cleared and reread whatever the answer, so the lists hold the current entries before a
    // stored period is shown.
    ClearAll();
    LoadLists();
    if (answer == vb::Yes) {
        FindAndDisplay(); // RecordKey still holds the period just tried
        // From here Update and OK treat the shown period as the one to replace.
        m_bIsFindAndEdit = true;
    } else {
        m_bIsFindAndEdit = false;
    }
}

void frmFisheryOpenings2002::deleteShownPeriod() {
    // m_shownKey is set only by FindRecord when it finds rows, and cleared at the start of each
    // find.
    if (m_shownKey)
        m_oEditor->setKey(*m_shownKey);
    else
        m_oEditor->setRecKey(QString()); // no period on show: refused (9)
    m_oEditor->DeleteRecords();
}

// Validation refusals are shown and end the command; a build failure has already been reported.
void frmFisheryOpenings2002::cmdAdd_Click() {
    int reason = rrInvalidEntries;
    if (!IsValidSurvey(reason)) {
        showRefusal(reason);
        return;
    }
    const QString button = QStringLiteral("cmdAdd");
    OpeningRegulation regulation;
    if (!buildRegulation(button, regulation)) return;
    // Only a committed save shows success and resets; any other outcome leaves the window as the
    // runner and the handlers left it.
    if (save({button, dbAdd, true, false}, [&] { AddRegulations(regulation); }) != SaveEnd::Committed) return;
    MessageService::MsgBox(QStringLiteral("Fishery regulations successfully added"), vb::Information,
                           g_oApp.Title());
    DisplayDefault();
}

void frmFisheryOpenings2002::cmdUpdate_Click() {
    int reason = rrInvalidEntries;
    if (!IsValidSurvey(reason)) {
        showRefusal(reason);
        return;
    }
    const QString button = QStringLiteral("cmdUpdate");
    OpeningRegulation regulation;
    if (!buildRegulation(button, regulation)) return;
    // The delete and the add are one write, so when the add fails the runner rolls the delete back
    // with it.
    const SaveEnd outcome = save({button, dbUpdate, true, true}, [&] {
        deleteShownPeriod();
        AddRegulations(regulation);
    });
    if (outcome != SaveEnd::Committed) return;
    // A warning naming the user is logged for each update; Add logs none.
    g_oError.ErrorLog(QStringLiteral("User: ") + g_oApp.UserName() +
                          QStringLiteral(" UPDATED fishery regulations."),
                      EventLog::Warning, QString());
    MessageService::MsgBox(QStringLiteral("Fishery regulations successfully updated"), vb::Information,
                           g_oApp.Title());
    // A window opened to edit a found period closes after the update; a new-entry window stays.
    if (m_bIsFindAndEdit)
        reject();
    else
        DisplayDefault();
}

void frmFisheryOpenings2002::cmdDetele_Click() {
    // DefaultButton2 makes No the default answer, so Enter does not delete.
    const int answer = MessageService::MsgBox(
        QStringLiteral("This action is irreversible.") + kCrLf + QStringLiteral("Delete the record?"),
        vb::YesNo | vb::Exclamation | vb::DefaultButton2, g_oApp.Title());
    if (answer != vb::Yes) return;
    const SaveEnd outcome =
        save({QStringLiteral("cmdDelete"), dbDelete, false, true}, [this] { deleteShownPeriod(); });
    if (outcome != SaveEnd::Committed) return;
    g_oError.ErrorLog(QStringLiteral("User: ") + g_oApp.UserName() +
                          QStringLiteral(" DELETED fishery regulations."),
                      EventLog::Warning, QString());
    MessageService::MsgBox(QStringLiteral("Fishery regulations successlfully deleted."), vb::Information,
                           g_oApp.Title());
    // Nothing is left on show to edit, so the window closes.
    reject();
}

void frmFisheryOpenings2002::cmdOK_Click() {
    int reason = rrInvalidEntries;
    if (!IsValidSurvey(reason)) {
        // Red entries: the summary is shown and the window stays for correction.
        if (reason == rrInvalidEntries) {
            const auto error = std::make_unique<CError>();
            error->DataValidationError(QString());
            ui->txtOpeningStartDate->setFocus();
            return;
        }
        // Nothing ticked in a list: nothing to save; dates typed are not dropped unasked.
        if (m_formGuard->mayDiscard()) reject();
        return;
    }
    // Read before the write, so the mode at validation decides between replacing and adding, even
    // though offerDuplicate changes the flag while save runs.
    const bool editing = m_bIsFindAndEdit;
    const QString button = QStringLiteral("cmdOK");
    OpeningRegulation regulation;
    if (!buildRegulation(button, regulation)) return;
    const SaveEnd outcome = save({button, editing ? dbUpdate : dbAdd, true, false}, [&] {
        if (editing) deleteShownPeriod();
        AddRegulations(regulation);
    });
    // Otherwise the window stays: on the stored period or cleared (a duplicate), or with what was
    // typed, to choose again or to press OK again once the file is free.
    if (outcome != SaveEnd::Committed) return;
    MessageService::MsgBox(editing ? QStringLiteral("Fishery regulations successfully updated")
                                   : QStringLiteral("Fishery regulations successfully added"),
                           vb::Information, g_oApp.Title());
    // Closes only after a committed save.
    reject();
}
// The window's commands close it without a close event: only its close box asks before a typed
// form is thrown away.
void frmFisheryOpenings2002::cmdCancel_Click() {
    reject();
}

void frmFisheryOpenings2002::cmdClearAll_Click() {
    ClearAll();
}

// ---------------------------------------------------------------------------------------------
// Find and display a stored period.

void frmFisheryOpenings2002::FindAndDisplay() {
    try {
        if (FindRecord()) {
            DisplayRecord();
        } else {
            // Not found: the message is shown and the window becomes an empty new entry.
            MessageService::MsgBox(QStringLiteral("Record Not Found") + kCrLf +
                                       QStringLiteral("(Another user may have recently deleted this record)"),
                                   vb::Critical, g_oApp.Title());
            ClearAll();
        }
    } catch (const AppError& e) {
        trap(QStringLiteral("FindAndDisplay"), e);
    }
}

bool frmFisheryOpenings2002::FindRecord() {
    try {
        // Both are reset first, so a failed or empty find leaves no period for deleteShownPeriod
        // to remove.
        m_rsRows.reset();
        m_shownKey.reset();
        // The RecordKey property is text (the explorer sets it); from here on the key is typed.
        m_oEditor->setRecKey(m_sRecordKey);
        m_rsRows = m_oEditor->GetRecords(CEditor_Openings::tpOpenings);
        // An empty result leaves m_shownKey unset; the typed key is kept only once rows exist.
        if (m_rsRows->isEOF()) return false;
        m_shownKey = OpeningKey::fromRecordKey(m_sRecordKey, kFormName);
        return true;
    } catch (const AppError& e) {
        trap(QStringLiteral("FindRecord"), e);
        return false;
    }
}

void frmFisheryOpenings2002::DisplayRecord() {
    // A Null met by one statement skips that statement alone.
    const auto skipNull = [](const QVariant& value, const std::function<void()>& use) {
        if (dao::isNull(value)) return;
        use();
    };
    try {
        const QStringList parts = RecordString::split(m_sRecordKey);
        // The key text must give at least a start and an end; fewer parts raise error 9.
        if (parts.size() < 2) throw AppError(9, kFormName, QStringLiteral("Subscript out of range"));
        ui->txtOpeningStartDate->setDateTime(OpeningPeriod::parseKeyDate(parts.at(0)));
        ui->txtOpeningEndDate->setDateTime(OpeningPeriod::parseKeyDate(parts.at(1)));

        dao::Recordset values = m_oEditor->GetRecords(CEditor_Openings::tpPeriodValues);
        // Days and week come from the stored values; with no such row the labels are left as they
        // are.
        if (!values.isEOF()) {
            skipNull(values.Fields(QStringLiteral("NumberDaysOpen")), [&] {
                ui->lblDaysOpen->setText(nullableText(values.Fields(QStringLiteral("NumberDaysOpen"))));
            });
            skipNull(values.Fields(QStringLiteral("Week")), [&] {
                ui->lblStatisticalWeek->setText(nullableText(values.Fields(QStringLiteral("Week"))));
            });
        }

        // A Null ID is skipped; an ID missing from its list raises 381, which ends the display
        // with the form partly filled and the rows dropped.
        const auto tick = [](QListWidget* list, const QVariant& id) {
            if (dao::isNull(id)) return;
            const int index = MInterface::FindItemDataIndex(qint32(id.toLongLong()), list);
            if (index < 0) throw AppError(381, kFormName, QStringLiteral("Invalid property array index"));
            list->item(index)->setCheckState(Qt::Checked);
        };
        // Each stored row ticks one entry in each list; the rows together give the combinations
        // shown.
        for (m_rsRows->MoveFirst(); !m_rsRows->isEOF(); m_rsRows->MoveNext()) {
            tick(ui->lstSpecies, m_rsRows->Fields(QStringLiteral("SpeciesID")));
            tick(ui->lstGearTypes, m_rsRows->Fields(QStringLiteral("GearTypeID")));
            tick(ui->lstManagementLocations, m_rsRows->Fields(QStringLiteral("ManagementUnitID")));
        }
        // A shown period can be updated or deleted but not added again; its display becomes the
        // stored state for the guard.
        ui->cmdAdd->setEnabled(false);
        ui->cmdClearAll->setEnabled(false);
        ui->cmdDetele->setEnabled(true);
        ui->cmdUpdate->setEnabled(true);
        m_formGuard->markStored();
    } catch (const AppError& e) {
        m_rsRows.reset();
        trap(QStringLiteral("DisplayRecord"), e);
    }
}

// ---------------------------------------------------------------------------------------------
// The explorer.

void frmFisheryOpenings2002::mnuViewExploreFind_Click() {
    try {
        if (MInterface::IsFormLoaded(QStringLiteral("frmExplorer"))) {
            MessageService::MsgBox(
                QStringLiteral(
                    "Explorer is already open, or it is being used to open multiple instances of Vostra's "
                    "data editing screens.") +
                    kCrLf + kCrLf +
                    QStringLiteral("Please complete entries in the current screen and then close.") + kCrLf +
                    QStringLiteral("\t(You will then be returned to previously opened editors)."),
                vb::Information | vb::OKOnly, g_oApp.Title());
            // Once told the explorer is open, this window's View menu stays off.
            mnuView->setEnabled(false);
            // Every top-level window named frmExplorer is raised and activated.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("frmExplorer")) {
                    w->raise();
                    w->activateWindow();
                }
            }
            return;
        }
        // A new explorer on this window's topic, modal and with no owner; this window goes on when it closes.
        ExplorerLink::OpenExplorer(nullptr, QStringLiteral("frmAreaOpenings2002"));
        // Reached once the modal explorer has closed.
        ScreenPointer::normal();
    } catch (const AppError& e) {
        report(QStringLiteral("Unexpected error in frmFIsheryOpenings::mnuViewExplore::Click"), e);
    }
}

// ---------------------------------------------------------------------------------------------

void frmFisheryOpenings2002::trap(const QString& procedure, const AppError& error) {
    // Prefixes the window's name to the procedure's, then reports.
    report(QStringLiteral("Unexpected error in frmFisheryOpenings2002::") + procedure, error);
}

void frmFisheryOpenings2002::report(const QString& text, const AppError& error) {
    // Each report is logged as an error first, then displayed as critical under the application
    // title.
    g_oError.ErrorLog(text, EventLog::Error, QString(), error);
    g_oError.ErrorDisplay(text, vb::Critical, g_oApp.Title(), error);
}
