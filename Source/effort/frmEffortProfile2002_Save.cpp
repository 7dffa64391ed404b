// The effort survey window: validation, building the survey from the controls and writing it for
// the commands (DataEntryDialog), and finding and showing a stored survey.

#include "EntryFormGuard.h"
#include "frmEffortProfile2002.h"
#include "ui_frmEffortProfile2002.h"

#include "AppGlobals.h"
#include "EffortStart.h"
#include "EffortWindowSupport.h"
#include "GearCountCheck.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "WholeNumber.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"

#include <QLocale>

using namespace EffortWindowSupport;

namespace {

// Builds the title for a trapped error from the procedure's name; "FindRecord", for example, gives
// "Unexpected error in frmEffortProfile2002::FindRecord".
QString unexpectedIn(const QString& procedure) {
    return QStringLiteral("Unexpected error in frmEffortProfile2002::") + procedure;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Validation

EffortEntry frmEffortProfile2002::entryFromControls() const {
    // Gathers the raw input for EffortCheck and converts no counts. Each grid cell from the first
    // hour row down is passed with its row counted from the grid's fixed rows, its column and its
    // text as typed, so the check can report the cell itself.
    EffortEntry entry;
    entry.hasGearColumns = hasGearColumns();
    entry.start = ui->txtSurveyStartDate->dateTime();
    entry.accessSite = selectedID(ui->cboAccessPointLocation);
    entry.primaryObserver = selectedID(ui->cboPrimaryObserver);
    const DataGrid* grid = ui->vsDef;
    const bool activeOnly = ui->chkActiveOnly->isChecked();
    // Column pairs start at column 1 with the Active column, so each even column is an Inactive
    // one. With three gear types, columns 1 to 6 are in use, and with Active only ticked just
    // columns 1, 3 and 5 are checked.
    for (int c = 1; c < grid->Cols(); ++c) {
        if (c % 2 == 0 && activeOnly) continue; // inactive counts are stored only when recorded
        for (int r = kFirstHourRow; r < grid->Rows(); ++r)
            entry.counts.append({r - grid->FixedRows(), c, grid->TextMatrix(r, c)});
    }
    return entry;
}

bool frmEffortProfile2002::IsValidEffortsProfile(bool& bHasGear) {
    try {
        // Cleared first so that an early return for an empty grid, or a trapped error, never
        // leaves an earlier check's flag for checkScreen to read.
        m_bOnlyNumbers = false;
        if (!hasGearColumns()) {
            bHasGear = false;
            return false;
        }
        // A start typed but never left (a command by its shortcut) gets its steps now: the rounded
        // hour, the week and the hour rows the save needs.
        MaskedDateEdit* start = ui->txtSurveyStartDate;
        // Comparing the masked text with m_sAppliedStart keeps the start steps from running a
        // second time when the box was already left, or when DisplayRecord has just set it.
        if (start->dateTime().isValid() && start->maskedText() != m_sAppliedStart) applyStartDate();

        // The check runs on the controls as they stand. Every mark is then cleared, and
        // paintProblems paints only the problems of this run.
        const EffortCheck check = EffortCheck::run(entryFromControls());
        for (QWidget* control :
             {static_cast<QWidget*>(ui->txtSurveyStartDate), static_cast<QWidget*>(ui->cboGearType),
              static_cast<QWidget*>(ui->cboAccessPointLocation),
              static_cast<QWidget*>(ui->cboPrimaryObserver)})
            FieldMarks::paintNormal(control);
        // Every count cell below the tick row loses its colour and tooltip, including cells the
        // check no longer faults.
        DataGrid* grid = ui->vsDef;
        for (int r = kFirstHourRow; r < grid->Rows(); ++r) {
            for (int c = 1; c < grid->Cols(); ++c) {
                grid->setCellBackColor(r, c, QColor());
                grid->setCellToolTip(r, c, QString());
            }
        }
        paintProblems(this, grid, check.problems);
        QComboBox* mode = ui->cboObservationMode;
        // The observation mode is not among the checked fields. With none chosen, the list's first
        // entry is taken so the save has a mode.
        if (mode->currentIndex() < 0 && mode->count() > 0) mode->setCurrentIndex(0);
        // A lead observer is saved once, as lead, even when also chosen among the others.
        if (const std::optional<qint32> lead = selectedID(ui->cboPrimaryObserver);
            lead && m_alOtherObserverIDs.size() > 1)
            removeObserver(m_alOtherObserverIDs, m_asOtherObserverNames, *lead);

        // The lists of other observers end in a placeholder entry (ID 0, empty name), so a size
        // above 1 means at least one other observer was picked.
        m_bOnlyNumbers = check.onlyNumbers();
        // A refusal with gear columns present: bHasGear true tells checkScreen the fault lies in
        // the fields, not in an empty grid.
        if (!check.valid()) {
            bHasGear = true;
            return false;
        }
        return true;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("IsValidEffortsProfile")), e);
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The survey of the controls

EffortSurveyKey frmEffortProfile2002::PrepRecordKey() {
    // Unselected lists give 0 in the key. The start is rounded by EffortStart, and an invalid
    // start raises error 13 for the command runner. The key's text is kept in m_sRecordKey, which
    // FindRecord and DisplayRecord read back.
    EffortSurveyKey key;
    key.accessSiteID = selectedID(ui->cboAccessPointLocation).value_or(0);
    key.surveyStartDate = EffortStart::from(ui->txtSurveyStartDate->dateTime()).start;
    key.primaryObserverID = selectedID(ui->cboPrimaryObserver).value_or(0);
    if (!key.surveyStartDate.isValid()) throw AppError(13, QString(), QStringLiteral("Type mismatch"));
    m_sRecordKey = key.toRecordKey();
    return key;
}

EffortDayRow frmEffortProfile2002::PrepDay() const {
    EffortDayRow row;
    row.paperSheetID = ui->txtPaperSheetID->text();
    // An unselected conditions list gives an empty optional, not 0.
    row.observationConditionsID = selectedID(ui->cboObservationConditions);
    row.possibleErrors = ui->chkPossibleErrors->isChecked();
    row.notes = ui->rchEffortNotes->toPlainText();
    return row;
}

// Makes one count row per gear type, hour and stored activity, all with the same week and mode.
// Two gear types over 24 hour rows with Active only unticked give 2 × 24 × 2 = 96 rows.
EffortSurvey frmEffortProfile2002::PrepEffortSurvey() {
    EffortSurvey survey;
    survey.key = PrepRecordKey();
    survey.day = PrepDay();
    // The week the survey is stored in, the Sunday rule applied; the label shows it too.
    const qint32 week = EffortStart::from(survey.key.surveyStartDate).week;
    ui->lblStatisticalWeek->setText(QString::number(week));
    const qint32 mode = selectedID(ui->cboObservationMode).value_or(0);
    const bool activeOnly = ui->chkActiveOnly->isChecked();
    const DataGrid* grid = ui->vsDef;
    // Throws error 6 for a cell GearCountCheck::countOf rejects. The check before the save
    // normally refuses such cells first, with m_bOnlyNumbers set.
    const auto count = [grid](int r, int c) {
        const std::optional<qint32> n = GearCountCheck::countOf(grid->TextMatrix(r, c));
        if (!n) throw AppError(6, QString(), QStringLiteral("Overflow"));
        return *n;
    };
    // Steps over the column pairs. Column c holds the gear type's ID as its column data and c + 1
    // is its Inactive column; c + 1 < Cols() keeps a pair from running past the grid.
    for (int c = 1; c + 1 < grid->Cols(); c += 2) {
        const qint32 gear = grid->ColData(c).toInt();
        for (int r = kFirstHourRow; r < grid->Rows(); ++r) {
            // The hour is read from column 0 of the hour row as a number.
            const qint32 hour = grid->TextMatrix(r, 0).toInt();
            survey.counts.append({gear, GearActivity::Active, hour, count(r, c), week, mode});
            if (!activeOnly)
                survey.counts.append({gear, GearActivity::Inactive, hour, count(r, c + 1), week, mode});
        }
    }
    // The last entry of the observer list is its placeholder, so it is never saved.
    for (qsizetype i = 0; i + 1 < m_alOtherObserverIDs.size(); ++i)
        survey.otherObservers.append(m_alOtherObserverIDs.at(i));
    return survey;
}

void frmEffortProfile2002::AddEffortSurvey(const EffortSurvey& survey) {
    m_oEditor->add(survey);
}

// ---------------------------------------------------------------------------------------------
// The commands' part that is this window's

bool frmEffortProfile2002::checkScreen(Refusal& refusal) {
    // Starts true so that a refusal from a trapped error is not reported as an empty grid.
    bool hasGear = true;
    if (IsValidEffortsProfile(hasGear)) return true;
    refusal.nothingToAdd = !hasGear;
    // The summary text is given only when every problem was a count that does not fit. Otherwise
    // both texts stay empty and the painted fields carry the causes.
    refusal.text = refusal.okText = m_bOnlyNumbers ? WholeNumber::summaryText() : QString();
    return false;
}

void frmEffortProfile2002::buildRecord() {
    // Runs before writeRecord, so the survey written is the one built here once from the controls.
    m_survey = PrepEffortSurvey();
}

void frmEffortProfile2002::writeRecord() {
    AddEffortSurvey(m_survey);
}

// Update, OK in find-and-edit mode and Delete remove the survey that was found and shown.
void frmEffortProfile2002::deleteShownRecord() {
    // With no survey found and shown, the editor's current key is used as it stands.
    if (m_shownKey) m_oEditor->setKey(*m_shownKey);
    m_oEditor->DeleteRecords();
}

void frmEffortProfile2002::refreshListsKeepingChoices() {
    // The choices are remembered before the lists are read again, so they can be restored
    // afterwards.
    const QList<Choice> choices = rememberChoices({ui->cboAccessPointLocation, ui->cboPrimaryObserver,
                                                   ui->cboObservationMode, ui->cboObservationConditions});
    LoadLists();
    restoreChoices(choices);
    // A gear pair whose gear type is gone keeps its counts; its tick box is red until it is unticked.
    DataGrid* grid = ui->vsDef;
    std::optional<dao::Recordset> gearTypes;
    readList([&] { gearTypes = m_oEditor->GetDataList(QStringLiteral("GearTypes"), QString()); },
             QStringLiteral("LoadGears"));
    // If the gear types cannot be read, no tick box is marked.
    if (gearTypes) {
        QSet<qint32> present;
        for (gearTypes->MoveFirst(); !gearTypes->isEOF(); gearTypes->MoveNext())
            present.insert(qint32(gearTypes->Fields(0).toLongLong()));
        // Each Active column's data is its gear type's ID. A pair whose ID is missing from the
        // types read gets its tick cell marked red.
        for (int c = 1; c + 1 < grid->Cols(); c += 2) {
            if (present.contains(grid->ColData(c).toInt())) continue;
            grid->setCellBackColor(kTickRow, c, FieldMarks::invalidColor());
            grid->setCellToolTip(
                kTickRow, c,
                QStringLiteral("This gear type no longer exists: another user has deleted it. Untick "
                               "its box to take it out."));
        }
    }
    dropGoneObservers(m_alOtherObserverIDs, m_asOtherObserverNames, ui->cboPrimaryObserver,
                      ui->lblOtherObserverNames, QStringLiteral("survey"));
}

// ---------------------------------------------------------------------------------------------
// Finding and showing a stored survey

bool frmEffortProfile2002::FindRecord() {
    try {
        // Cleared first so that a failed or empty lookup leaves no earlier day row or key for
        // DisplayRecord or deleteShownRecord.
        m_rsDay.reset();
        m_shownKey.reset();
        m_oEditor->setRecKey(m_sRecordKey);
        m_rsDay = m_oEditor->GetRecords(CEditor_Efforts::tpDay);
        // No day row means the survey is not found, and m_shownKey stays empty.
        if (m_rsDay->isEOF()) return false;
        // The key the editor holds after the lookup is the one deleteShownRecord later removes.
        m_shownKey = m_oEditor->key();
        return true;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("FindRecord")), e);
        return false;
    }
}

void frmEffortProfile2002::FindAndDisplay() {
    try {
        if (FindRecord()) {
            DisplayRecord();
            // Runs after the display, so the gear types the display put into the grid leave the
            // gear list.
            LoadGears();
        } else {
            MessageService::MsgBox(
                QStringLiteral("Record Not Found\r\n(Another user may have recently deleted this record)"),
                vb::OKOnly | vb::Critical, g_oApp.Title());
            // The screen is cleared so that no stale survey stays shown after the message.
            ClearAll();
        }
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("FindAndDisplay")), e);
    }
}

void frmEffortProfile2002::DisplayRecord() {
    try {
        // FindRecord must have succeeded first. Without its day rows, error 91 is raised and
        // trapped below.
        if (!m_rsDay)
            throw AppError(91, QString(), QStringLiteral("Object variable or With block variable not set"));
        // The key fields come back from m_sRecordKey, the text FindRecord looked up, not from the
        // day rows.
        const EffortSurveyKey key = EffortSurveyKey::fromRecordKey(m_sRecordKey);
        selectID(ui->cboAccessPointLocation, key.accessSiteID);
        MaskedDateEdit* start = ui->txtSurveyStartDate;
        start->setMaskedText(boxTextOf(key.surveyStartDate));
        // Recording the applied start stops IsValidEffortsProfile from running the start steps
        // again on the date shown.
        m_sAppliedStart = start->maskedText();
        m_tAppliedStart = key.surveyStartDate;
        ui->lblDayOfWeekSurveyStart->setText(
            QLocale::c().dayName(key.surveyStartDate.date().dayOfWeek(), QLocale::LongFormat));
        selectID(ui->cboPrimaryObserver, key.primaryObserverID);

        const dao::Recordset& day = *m_rsDay;
        const QVariant sheet = day.Fields(QStringLiteral("PaperSheetID"));
        ui->txtPaperSheetID->setText(dao::isNull(sheet) ? QString() : sheet.toString());
        const QVariant conditions = day.Fields(QStringLiteral("ObservationConditionsID"));
        if (dao::isNull(conditions))
            ui->cboObservationConditions->setCurrentIndex(-1);
        else
            selectID(ui->cboObservationConditions, qint32(conditions.toLongLong()));
        ui->chkPossibleErrors->setChecked(
            day.Fields(QStringLiteral("MarkedForPossibleErrors")).toLongLong() != 0);
        const QVariant notes = day.Fields(QStringLiteral("Notes"));
        setProperty("settingNotes", true); // stored notes are shown as they are
        ui->rchEffortNotes->setPlainText(dao::isNull(notes) ? QString() : notes.toString());
        setProperty("settingNotes", false);

        // The survey's week and mode, the same in every count row; shown as stored, so that a Sunday
        // survey shows the week it is stored in. A survey without count rows stops here.
        dao::Recordset values = m_oEditor->GetRecords(CEditor_Efforts::tpSurveyValues);
        // Read from the current row of the values recordset; each field is left as shown when it
        // is null.
        if (const QVariant mode = values.Fields(QStringLiteral("ObservationModeID")); !dao::isNull(mode))
            selectID(ui->cboObservationMode, qint32(mode.toLongLong()));
        if (const QVariant week = values.Fields(QStringLiteral("Week")); !dao::isNull(week))
            ui->lblStatisticalWeek->setText(week.toString());

        DataGrid* grid = ui->vsDef;
        // The hour rows are laid out from the stored start's hour before any count is placed in
        // them.
        SetTimeBlocksInGrid(key.surveyStartDate.toString(QStringLiteral("HH:mm")));
        bool inactiveStored = false;
        dao::Recordset counts = m_oEditor->GetRecords(CEditor_Efforts::tpCounts);
        for (; !counts.isEOF(); counts.MoveNext()) {
            const qint32 gear = qint32(counts.Fields(QStringLiteral("GearTypeID")).toLongLong());
            // A gear type without a column is added as the first add button does, after selecting
            // it in the gear list. If the list does not offer it, error 381 is raised.
            int col = MInterface::FindGridColumn(gear, grid);
            if (col < 0) {
                selectID(ui->cboGearType, gear);
                AddGearToGrid(0);
                col = MInterface::FindGridColumn(gear, grid);
                // A gear type that is no longer in the list cannot be shown.
                if (col < 0) throw AppError(381, QString(), QStringLiteral("Subscript out of range"));
            }
            // Inactive counts go one column right of their gear's Active column.
            if (counts.Fields(QStringLiteral("GearActivityID")).toLongLong() == GearActivity::Inactive) {
                ++col;
                inactiveStored = true;
            }
            const qint32 hour = qint32(counts.Fields(QStringLiteral("TimeBlockID")).toLongLong());
            // The row is found by matching the hour in column 0, searching from the first hour
            // row.
            const int row = MInterface::FindGridRow(hour, grid, kFirstHourRow, 0);
            if (row < 0) throw AppError(381, QString(), QStringLiteral("Subscript out of range"));
            grid->setTextMatrix(row, col, counts.Fields(QStringLiteral("ObserverGearCount")).toString());
        }
        // Active only is ticked only when no inactive count was stored. The click handler is
        // called directly so that the columns follow the box without relying on a toggle signal.
        ui->chkActiveOnly->setChecked(!inactiveStored);
        chkActiveOnly_Click();

        dao::Recordset observers = m_oEditor->GetRecords(CEditor_Efforts::tpOtherObservers);
        showStoredObservers(observers, m_alOtherObserverIDs, m_asOtherObserverNames,
                            ui->lblOtherObserverNames);

        // A shown survey can be updated or deleted but not added again. markStored records the
        // screen as matching what is stored.
        ui->cmdAdd->setEnabled(false);
        ui->cmdClearAll->setEnabled(false);
        ui->cmdUpdate->setEnabled(true);
        ui->cmdDelete->setEnabled(true);
        m_formGuard->markStored();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("DisplayRecord")), e);
    }
}
