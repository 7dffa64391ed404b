// The gear-count window: validation and the regulation reminder, building the flight from the
// controls and writing it for the commands (DataEntryDialog), and finding and showing a stored
// flight.

#include "EntryFormGuard.h"
#include "frmGearCounts2002.h"
#include "ui_frmGearCounts2002.h"

#include "AppGlobals.h"
#include "EffortWindowSupport.h"
#include "FisheryRegulationCheck.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "OptionalList.h"
#include "WholeNumber.h"
#include "basFisheryOpenings.h"
#include "dao/DaoErrors.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/ProgramDateFormat.h"

using namespace EffortWindowSupport;

namespace {

// Builds the title that each procedure's catch passes to trap, so "FindRecord" gives "Unexpected
// error in frmGearCounts2002::FindRecord".
QString unexpectedIn(const QString& procedure) {
    return QStringLiteral("Unexpected error in frmGearCounts2002::") + procedure;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Validation and the regulation reminder

GearCountEntry frmGearCounts2002::entryFromControls() const {
    // A snapshot of the controls for GearCountCheck::run. The blank flags are taken apart from the
    // date values so the check can tell an empty box from a filled one. Each gear row after the
    // fixed rows adds its active and inactive text unparsed, in grid order.
    GearCountEntry entry;
    entry.entered = ui->txtInterviewDate->dateTime();
    entry.startBlank = ui->txtEpisodeStartDate->isEmpty();
    entry.start = ui->txtEpisodeStartDate->dateTime();
    entry.endBlank = ui->txtEpisodeEndDate->isEmpty();
    entry.end = ui->txtEpisodeEndDate->dateTime();
    entry.managementUnit = selectedID(ui->cboManagementLocation);
    entry.primaryObserver = selectedID(ui->cboPrimaryObserver);
    entry.observationMode = selectedID(ui->cboObservationMode);
    const DataGrid* grid = ui->vsDef;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        entry.gears.append({grid->TextMatrix(r, colActive), grid->TextMatrix(r, colInactive)});
    entry.activeOnly = ui->chkActiveOnly->isChecked();
    return entry;
}

// The steps run in a fixed order: the empty-grid test, the reminder, the check, clearing the old
// marks, painting the new ones, and dropping the lead observer from the others. lReason is written
// only on refusal, so on success or on a trapped error the caller's value stays as it was.
bool frmGearCounts2002::IsValidGearCount(long& lReason) {
    try {
        // Reset first, so a refusal that stops early (no rows, reminder, error) does not carry the
        // previous refusal's only-numbers state.
        m_bOnlyNumbers = false;
        DataGrid* grid = ui->vsDef;
        // No row beyond the fixed rows means no gear at all: reason 0, returned before anything is
        // painted.
        if (grid->Rows() <= grid->FixedRows()) {
            lReason = 0;
            return false;
        }
        // The reminder first: when it sent the user to the regulations window, the screen is saved
        // only at the next press, once the new regulations can be looked up.
        if (reminderApplies() && CheckFisheryRegulations(false)) {
            highlightReminders(true);
            lReason = 2;
            ui->txtReminders->setFocus();
            return false;
        }

        // The check runs on the snapshot, then every listed control and count cell is reset to
        // normal, then only this check's problems are painted. Marks from an earlier refusal
        // therefore never linger.
        const GearCountCheck check = GearCountCheck::run(entryFromControls());
        for (QWidget* control :
             {static_cast<QWidget*>(ui->txtInterviewDate), static_cast<QWidget*>(ui->txtEpisodeStartDate),
              static_cast<QWidget*>(ui->txtEpisodeEndDate), static_cast<QWidget*>(ui->cboGearType),
              static_cast<QWidget*>(ui->cboManagementLocation), static_cast<QWidget*>(ui->cboPrimaryObserver),
              static_cast<QWidget*>(ui->cboObservationMode)})
            FieldMarks::paintNormal(control);
        // Only the two count columns are cleared; a red gear cell set by
        // refreshListsKeepingChoices stays until its row is unticked.
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            for (int c : {colActive, colInactive}) {
                grid->setCellBackColor(r, c, QColor());
                grid->setCellToolTip(r, c, QString());
            }
        }
        paintProblems(this, grid, check.problems);

        // A lead observer is saved once, as lead, even when also chosen among the others.
        if (const std::optional<qint32> lead = selectedID(ui->cboPrimaryObserver);
            lead && m_alOtherObserverIDs.size() > 1)
            removeObserver(m_alOtherObserverIDs, m_asOtherObserverNames, *lead);

        // Set even on success; checkScreen reads it only after a refusal.
        m_bOnlyNumbers = check.onlyNumbers();
        if (!check.valid()) {
            lReason = 1;
            return false;
        }
        return true;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("IsValidGearCount")), e);
        return false;
    }
}

// Guarded again here because FindAndDisplay calls this directly, not only through
// IsValidGearCount. The unit, year and statistical week all come from the unit combo and the entry
// date as they are on screen.
bool frmGearCounts2002::CheckFisheryRegulations(bool bNoPrompt) {
    if (!reminderApplies()) return false;
    const QDate entered = ui->txtInterviewDate->dateTime().date();
    const qint32 unit =
        MInterface::ItemData(ui->cboManagementLocation, ui->cboManagementLocation->currentIndex());
    const int year = entered.year();
    const int week = MInterface::StatisticalWeek(entered);

    // Each gear row gives its type ID from column 0 and its row data as text.
    QList<FisheryRegulationCheck::Gear> gears;
    const DataGrid* grid = ui->vsDef;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        gears.append({grid->TextMatrix(r, colGear).toInt(), grid->RowData(r).toString()});

    // The host callbacks let FisheryRegulationCheck look up regulations, ask Yes/No and open the
    // regulations window without knowing this window. The regulations lambda captures unit, year
    // and week by reference; they stay alive until run returns.
    FisheryRegulationCheck::Host host;
    host.regulations = [&](qint32 gearTypeID) {
        return m_oEditor->GetReminderRecords(unit, gearTypeID, year, week);
    };
    host.ask = [](const QString& title, const QString& text) {
        return MessageService::MsgBox(text, vb::YesNo | vb::Question, title) == vb::Yes;
    };
    // After the regulations window is shown, the reminder box and its title are reset, so any
    // reminders written afterwards start from empty.
    host.openRegulations = [this] {
        basFisheryOpenings::frmFisheryOpenings2002_Show();
        ui->txtReminders->clear();
        normalReminderTitle();
    };
    // run reads the current reminder text and the species flag, and may change both in place.
    FisheryRegulationCheck::Screen screen{ui->txtReminders->toPlainText(), m_bSpeciesReminder};
    const bool opened = FisheryRegulationCheck::run(gears, bNoPrompt, screen, host);
    // The box is rewritten only when run changed the text; CRLF breaks become plain newlines for
    // the text box.
    if (screen.reminders != ui->txtReminders->toPlainText())
        ui->txtReminders->setPlainText(
            QString(screen.reminders).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Kept so that the next run knows a species reminder is already on screen.
    m_bSpeciesReminder = screen.speciesReminderWritten;
    return opened;
}

// ---------------------------------------------------------------------------------------------
// The flight of the controls

GearCountKey frmGearCounts2002::PrepRecordKey() {
    // An unselected unit or observer becomes ID 0. An invalid entry time throws error 13, which is
    // not caught here and goes to the caller.
    GearCountKey key;
    key.managementUnitID = selectedID(ui->cboManagementLocation).value_or(0);
    key.timeMUEntered = ui->txtInterviewDate->dateTime();
    key.primaryObserverID = selectedID(ui->cboPrimaryObserver).value_or(0);
    // The throw comes before m_sRecordKey is assigned, so a failed key leaves the previous record
    // key in place.
    if (!key.timeMUEntered.isValid()) throw AppError(13, QString(), QStringLiteral("Type mismatch"));
    // Side effect: FindRecord and DisplayRecord later read this record key.
    m_sRecordKey = key.toRecordKey();
    return key;
}

GearCountFlightRow frmGearCounts2002::PrepFlight() const {
    GearCountFlightRow row;
    row.paperSheetID = ui->txtPaperSheetID->text();
    // The end is taken only when the start is filled; with a blank start both stay unset even if
    // an end was typed.
    if (!ui->txtEpisodeStartDate->isEmpty()) {
        row.surveyStart = ui->txtEpisodeStartDate->dateTime();
        row.surveyEnd = ui->txtEpisodeEndDate->dateTime();
    }
    row.observationConditionsID = selectedID(ui->cboObservationConditions);
    row.possibleErrors = ui->chkPossibleErrors->isChecked();
    row.notes = ui->rchGearNotes->toPlainText();
    return row;
}

// Builds the whole flight from the controls. Each gear row always gives an active count row, and
// an inactive one only when active-only is off. For example, 3 gear rows give 6 count rows, or 3
// with active-only ticked. Every count row carries the same mode and week, which DisplayRecord
// later reads back from one values row.
GearCountFlight frmGearCounts2002::PrepGearCountSurvey() {
    GearCountFlight flight;
    flight.key = PrepRecordKey();
    flight.flight = PrepFlight();
    // The week the flight applies to, from the time it entered the unit; the label shows it too.
    const qint32 week = MInterface::StatisticalWeek(flight.key.timeMUEntered.date());
    ui->lblStatisticalWeek->setText(QString::number(week));
    const qint32 mode = selectedID(ui->cboObservationMode).value_or(0);
    const bool activeOnly = ui->chkActiveOnly->isChecked();
    const DataGrid* grid = ui->vsDef;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        const qint32 gear = grid->TextMatrix(r, colGear).toInt();
        // A count text that GearCountCheck::countOf cannot turn into a qint32 aborts the whole
        // build with error 6, so no partial flight is returned.
        const auto count = [&](int col) {
            const std::optional<qint32> n = GearCountCheck::countOf(grid->TextMatrix(r, col));
            if (!n) throw AppError(6, QString(), QStringLiteral("Overflow"));
            return *n;
        };
        flight.counts.append({gear, GearActivity::Active, count(colActive), mode, week});
        if (!activeOnly) flight.counts.append({gear, GearActivity::Inactive, count(colInactive), mode, week});
    }
    // The last entry is the placeholder and is left out.
    for (qsizetype i = 0; i + 1 < m_alOtherObserverIDs.size(); ++i)
        flight.otherObservers.append(m_alOtherObserverIDs.at(i));
    return flight;
}

// The editor holds all the SQL; its errors pass on to the runner's transaction.
void frmGearCounts2002::AddGearCountSurvey(const GearCountFlight& flight) {
    m_oEditor->add(flight);
}

// ---------------------------------------------------------------------------------------------
// The commands' part that is this window's

bool frmGearCounts2002::checkScreen(Refusal& refusal) {
    // Starts at 1, so an error trapped inside IsValidGearCount, which leaves lReason untouched, is
    // refused like a field problem.
    long lReason = 1;
    if (IsValidGearCount(lReason)) return true;
    refusal.nothingToAdd = lReason == 0;
    // okText is the whole-number summary only when the refused check found nothing but bad counts.
    // Reason 2 replaces the message with the re-submit text, while reasons 0 and 1 use okText,
    // which may be empty.
    refusal.okText = m_bOnlyNumbers ? WholeNumber::summaryText() : QString();
    refusal.text = lReason == 2 ? QStringLiteral("New fishery regulations may have been added.\r\nPlease "
                                                 "re-submit the instantaneous gear survey information.")
                                : refusal.okText;
    return false;
}

// The flight is built from the controls once and kept in m_flight; writeRecord writes that copy
// and reads no control.
void frmGearCounts2002::buildRecord() {
    m_flight = PrepGearCountSurvey();
}

void frmGearCounts2002::writeRecord() {
    AddGearCountSurvey(m_flight);
}

// Update, OK in find-and-edit mode and Delete remove the flight that was found and shown.
void frmGearCounts2002::deleteShownRecord() {
    // Without a shown flight, the editor keeps whatever key it already holds.
    if (m_shownKey) m_oEditor->setKey(*m_shownKey);
    m_oEditor->DeleteRecords();
}

// The current choices are remembered, all lists are reloaded in one round together with the gear
// types, and the choices are then restored. The round's scope ends before restoreChoices.
void frmGearCounts2002::refreshListsKeepingChoices() {
    const QList<Choice> choices = rememberChoices({ui->cboManagementLocation, ui->cboPrimaryObserver,
                                                   ui->cboObservationMode, ui->cboObservationConditions});
    std::optional<dao::Recordset> gearTypes;
    {
        const ListRound round(m_listRound);
        LoadLists();
        // If the read fails, gearTypes stays empty and the grid marks below are left as they are.
        readList([&] { gearTypes = m_oEditor->GetDataList(QStringLiteral("GearTypes"), QString()); },
                 QStringLiteral("GridSettings"));
    }
    restoreChoices(choices);
    // A grid row whose gear type is gone keeps its counts; its gear cell is red until it is unticked.
    DataGrid* grid = ui->vsDef;
    if (gearTypes) {
        QSet<qint32> present;
        // Field 0 holds the gear type ID.
        for (gearTypes->MoveFirst(); !gearTypes->isEOF(); gearTypes->MoveNext())
            present.insert(qint32(gearTypes->Fields(0).toLongLong()));
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            if (present.contains(grid->TextMatrix(r, colGear).toInt())) continue;
            grid->setCellBackColor(r, colGear, FieldMarks::invalidColor());
            grid->setCellToolTip(
                r, colGear,
                QStringLiteral("This gear type no longer exists: another user has deleted it. Untick "
                               "the row to take it out."));
        }
    }
    // Chosen other observers whose entries no longer exist are dropped from the lists and from the
    // label.
    dropGoneObservers(m_alOtherObserverIDs, m_asOtherObserverNames, ui->cboPrimaryObserver,
                      ui->lblOtherObserverNames, QStringLiteral("flight"));
}

// ---------------------------------------------------------------------------------------------
// Finding and showing a stored flight

bool frmGearCounts2002::FindRecord() {
    // Both the recordset and the shown key are reset before the lookup, so a miss or an error
    // leaves no stale flight for Update or Delete to target.
    try {
        m_rsFlight.reset();
        m_shownKey.reset();
        m_oEditor->setRecKey(m_sRecordKey);
        m_rsFlight = m_oEditor->GetRecords(CEditor_GearCounts::tpFlight);
        if (m_rsFlight->isEOF()) return false;
        // The shown key comes from the editor only on a hit; deleteShownRecord uses it later.
        m_shownKey = m_oEditor->key();
        return true;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("FindRecord")), e);
        return false;
    }
}

// A found flight is displayed with its gears, and the reminder is checked without prompting, with
// its outcome highlighted. A missing one is reported and the window is fully reset.
void frmGearCounts2002::FindAndDisplay() {
    try {
        if (FindRecord()) {
            DisplayRecord();
            LoadGears();
            if (reminderApplies()) highlightReminders(CheckFisheryRegulations(true));
        } else {
            MessageService::MsgBox(
                QStringLiteral("Record Not Found\r\n(Another user may have recently deleted this record)"),
                vb::OKOnly | vb::Critical, g_oApp.Title());
            ClearAll();
        }
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("FindAndDisplay")), e);
    }
}

// Fills the window in this order: the key fields decoded from m_sRecordKey, the flight row, mode
// and week, the counts, the other observers, and then the button states.
void frmGearCounts2002::DisplayRecord() {
    try {
        if (!m_rsFlight)
            throw AppError(91, QString(), QStringLiteral("Object variable or With block variable not set"));
        const GearCountKey key = GearCountKey::fromRecordKey(m_sRecordKey);
        selectID(ui->cboManagementLocation, key.managementUnitID);
        ui->txtInterviewDate->setMaskedText(boxTextOf(key.timeMUEntered));
        selectID(ui->cboPrimaryObserver, key.primaryObserverID);

        const dao::Recordset& flight = *m_rsFlight;
        const QVariant sheet = flight.Fields(QStringLiteral("PaperSheetID"));
        ui->txtPaperSheetID->setText(dao::isNull(sheet) ? QString() : sheet.toString());
        const QVariant start = flight.Fields(QStringLiteral("SurveyStart"));
        // The end is shown only under a valid start, matching PrepFlight, which stores the end
        // only with a start.
        if (!dao::isNull(start) && start.toDateTime().isValid()) {
            ui->txtEpisodeStartDate->setMaskedText(boxTextOf(start.toDateTime()));
            const QVariant end = flight.Fields(QStringLiteral("SurveyEnd"));
            if (!dao::isNull(end)) ui->txtEpisodeEndDate->setMaskedText(boxTextOf(end.toDateTime()));
        }
        const QVariant conditions = flight.Fields(QStringLiteral("ObservationConditionsID"));
        if (dao::isNull(conditions))
            ui->cboObservationConditions->setCurrentIndex(-1);
        else
            selectID(ui->cboObservationConditions, qint32(conditions.toLongLong()));
        ui->chkPossibleErrors->setChecked(
            flight.Fields(QStringLiteral("MarkedForPossibleErrors")).toLongLong() != 0);
        const QVariant notes = flight.Fields(QStringLiteral("Notes"));
        ui->rchGearNotes->setPlainText(dao::isNull(notes) ? QString() : notes.toString());

        // The flight's mode and week, the same in every count row; a flight without count rows stops
        // here (no current record).
        dao::Recordset values = m_oEditor->GetRecords(CEditor_GearCounts::tpFlightValues);
        if (const QVariant mode = values.Fields(QStringLiteral("ObservationModeID")); !dao::isNull(mode))
            selectID(ui->cboObservationMode, qint32(mode.toLongLong()));
        if (const QVariant week = values.Fields(QStringLiteral("Week")); !dao::isNull(week))
            ui->lblStatisticalWeek->setText(week.toString());

        DataGrid* grid = ui->vsDef;
        // The grid is cut back to its fixed rows. The first pass adds one ticked row per active
        // count with inactive "0", and the second fills in the inactive counts by gear type. For
        // example, active(5)=12, inactive(5)=3 and active(7)=4 give rows 5: 12/3 and 7: 4/0, with
        // active-only unticked.
        grid->setRows(grid->FixedRows());
        dao::Recordset counts = m_oEditor->GetRecords(CEditor_GearCounts::tpCounts);
        for (counts.MoveFirst(); !counts.isEOF(); counts.MoveNext()) {
            if (counts.Fields(QStringLiteral("GearActivityID")).toLongLong() != GearActivity::Active)
                continue;
            const int r = grid->AddItem();
            grid->setTextMatrix(r, colGear, counts.Fields(QStringLiteral("GearTypeID")).toString());
            grid->setChecked(r, colRecord, true);
            grid->setTextMatrix(r, colActive, counts.Fields(QStringLiteral("GearCount")).toString());
            grid->setTextMatrix(r, colInactive, QStringLiteral("0"));
        }
        bool inactiveStored = false;
        for (counts.MoveFirst(); !counts.isEOF(); counts.MoveNext()) {
            if (counts.Fields(QStringLiteral("GearActivityID")).toLongLong() != GearActivity::Inactive)
                continue;
            const int r =
                MInterface::FindGridRow(qint32(counts.Fields(QStringLiteral("GearTypeID")).toLongLong()),
                                        grid, grid->FixedRows(), colGear);
            // An inactive count of a gear without an active one: never written by this window.
            if (r < 0) throw AppError(381, QString(), QStringLiteral("Subscript out of range"));
            grid->setTextMatrix(r, colInactive, counts.Fields(QStringLiteral("GearCount")).toString());
            inactiveStored = true;
        }
        // Ticked exactly when no inactive count was stored. setChecked emits no click, so the
        // handler is called directly to apply the column state.
        ui->chkActiveOnly->setChecked(!inactiveStored);
        chkActiveOnly_Click();
        // With gear rows present, Tab moves between cells.
        if (grid->Rows() > grid->FixedRows()) grid->setTabBehavior(DataGrid::TabCells);

        dao::Recordset observers = m_oEditor->GetRecords(CEditor_GearCounts::tpOtherObservers);
        showStoredObservers(observers, m_alOtherObserverIDs, m_asOtherObserverNames,
                            ui->lblOtherObserverNames);

        // A stored flight is on show: Add and Clear All are off, Delete and Update are on, and the
        // form guard records it as stored.
        ui->cmdAdd->setEnabled(false);
        ui->cmdClearAll->setEnabled(false);
        ui->cmdDelete->setEnabled(true);
        ui->cmdUpdate->setEnabled(true);
        m_formGuard->markStored();
    } catch (const AppError& e) {
        trap(QStringLiteral("Unexpected error in frmGearCount2002::DisplayRecord"), e);
    }
}
