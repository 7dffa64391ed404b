// The catch-interview window: checking an interview before it is written (the checks run on the
// entry read from the controls; the window paints what they find), building the typed interview
// once from the controls, and writing it through the record editor inside the write runner's
// transaction.

#include "frmCatchSurveys2002.h"
#include "ui_frmCatchSurveys2002.h"

#include "AppGlobals.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "OptionalList.h"
#include "RecordString.h"
#include "WholeNumber.h"
#include "dao/DaoErrors.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <limits>

namespace {

QString unexpectedIn(const QString& procedure) {
    return QStringLiteral("Unexpected error in frmCatchSurveys2002::") + procedure;
}

// The number a count cell or box holds: its leading digits, 0 when there are none.
double numberOf(const QString& text) {
    const QString t = text.trimmed();
    qsizetype n = 0;
    while (n < t.size() && t.at(n).isDigit())
        ++n;
    return n == 0 ? 0.0 : t.left(n).toDouble();
}

// Units of gear are kept as a 16-bit whole number.
qint16 toGearUnits(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) throw AppError(13, QString(), QStringLiteral("Type mismatch"));
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        throw AppError(6, QString(), QStringLiteral("Overflow"));
    return qint16(v);
}

qint32 selectedID(QComboBox* list) {
    return MInterface::ItemData(list, list->currentIndex());
}

// Removes the entry equal to id from a pair of arrays that end with a spare element.
void removePerson(QVector<qint32>& ids, QStringList& names, qint32 id) {
    for (qsizetype i = 0; i + 1 < ids.size(); ++i) {
        if (ids.at(i) == id) {
            ids.remove(i);
            names.removeAt(i);
            return;
        }
    }
}

} // namespace

CatchInterviewEntry frmCatchSurveys2002::entryFromControls() const {
    const auto optionalID = [](QComboBox* list) -> std::optional<qint32> {
        if (list->currentIndex() < 0) return std::nullopt;
        return selectedID(list);
    };
    CatchInterviewEntry entry;
    entry.interview = ui->txtInterviewDate->dateTime();
    entry.fishingStart = ui->txtEpisodeStartDate->dateTime();
    entry.fishingEnd = ui->txtEpisodeEndDate->dateTime();
    entry.managementUnit = optionalID(ui->cboManagementLocation);
    entry.primaryObserver = optionalID(ui->cboPrimaryObserver);
    entry.gearType = optionalID(ui->cboGearType);
    entry.observationMode = optionalID(ui->cboObservationMode);
    entry.unitsOfGear = numberOf(ui->txtGearUnits->text());
    const DataGrid* grid = ui->vsDef;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        entry.species.append({grid->isChecked(r, colRecord), numberOf(grid->TextMatrix(r, colCatch)),
                              numberOf(grid->TextMatrix(r, colRelease)),
                              numberOf(grid->TextMatrix(r, colMarked))});
    return entry;
}

bool frmCatchSurveys2002::IsValidSurvey(long& lRecordCount) {
    try {
        m_bInvalid = false;
        DataGrid* grid = ui->vsDef;
        QStringList stillMarked;
        for (MaskedDateEdit* box : {ui->txtInterviewDate, ui->txtEpisodeStartDate, ui->txtEpisodeEndDate})
            if (FieldMarks::isPaintedInvalid(box)) stillMarked << box->objectName();
        const CatchInterviewCheck check = CatchInterviewCheck::run(entryFromControls(), stillMarked);
        if (check.noSpecies) {
            lRecordCount = 0;
            return false;
        }
        m_bInvalid = check.invalid;
        m_sValidationSummary.clear();

        // Paint what the check found; rows of the grid are counted below its fixed row. The counts
        // are red only while they fail a rule, so every count starts out normal.
        const int first = grid->FixedRows();
        for (int r = first; r < grid->Rows(); ++r)
            for (int c : {colCatch, colRelease, colMarked})
                grid->setCellBackColor(r, c, QColor());
        for (const FieldProblem& problem : check.problems) {
            if (problem.field == grid->objectName()) {
                grid->setToolTip(problem.reason);
                grid->setCellBackColor(first + problem.row, problem.column, FieldMarks::invalidColor());
            } else if (auto* control = findChild<QWidget*>(problem.field)) {
                FieldMarks::paintInvalid(control,
                                         problem.reason.isEmpty() ? control->toolTip() : problem.reason);
            }
        }
        for (int row : check.untickedRows) // last first, so the rows still to go keep their numbers
            RemoveSpeciesFromGrid(first + row);
        if (grid->Rows() > grid->FixedRows()) FieldMarks::paintNormal(ui->cboSpecies);

        // What the save completes without a mark: an optional list left blank saves Not Provided.
        bool optionalListRed = false;
        if (numberOf(ui->txtGearUnits->text()) < 1) ui->txtGearUnits->setText(QStringLiteral("1"));
        for (QComboBox* list :
             {ui->cboPrimaryGearOperator, ui->cboObservationMethod, ui->cboNativeBand, ui->cboPermitNumber}) {
            if (list->currentIndex() >= 0 || OptionalList::selectNotProvided(list)) continue;
            // Its Not Provided entry is gone (merged away): a real choice is needed.
            m_bInvalid = true;
            optionalListRed = true;
            FieldMarks::paintInvalid(
                list, QStringLiteral("This list has no 'Not Provided' entry: select an item from the list"));
        }
        // A lead person is saved once, as lead, even when also chosen among the others.
        if (ui->cboPrimaryObserver->currentIndex() >= 0 && m_alOtherObserverIDs.size() > 1)
            removePerson(m_alOtherObserverIDs, m_asOtherObserverNames, selectedID(ui->cboPrimaryObserver));
        if (ui->cboPrimaryGearOperator->currentIndex() >= 0 && m_alOtherHarvesterIDs.size() > 1)
            removePerson(m_alOtherHarvesterIDs, m_asOtherHarvesterNames,
                         selectedID(ui->cboPrimaryGearOperator));

        if (m_bInvalid) {
            // Numbers that do not fit and nothing else: the summary says so.
            if (check.onlyNumbersOutOfRange() && !optionalListRed)
                m_sValidationSummary = WholeNumber::summaryText();
            lRecordCount = 1;
            return false;
        }
        return true;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("IsValidSurvey")), e);
        return false;
    }
}

// The builders of the typed interview: each reads its controls once. A failure is trapped as the
// window traps its own (logged and shown; no transaction is open yet) and raised again, so the
// command ends without writing.
CatchInterviewKey frmCatchSurveys2002::PrepRecordKey() {
    try {
        const QDateTime interview = ui->txtInterviewDate->dateTime();
        const QDateTime start = ui->txtEpisodeStartDate->dateTime();
        const QDateTime end = ui->txtEpisodeEndDate->dateTime();
        if (!interview.isValid() || !start.isValid() || !end.isValid())
            throw AppError(13, QString(), QStringLiteral("Type mismatch"));
        const CatchInterviewKey key{
            selectedID(ui->cboManagementLocation), selectedID(ui->cboGearType), interview, start, end,
            selectedID(ui->cboPrimaryObserver)};
        m_sRecordKey = key.toRecordKey(); // the RecordKey property: what a duplicate offers to show
        return key;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("PrepRecordKey")), e);
        throw;
    }
}

CatchEpisode frmCatchSurveys2002::PrepEpisode() {
    try {
        QComboBox* band = ui->cboNativeBand;
        CatchEpisode episode;
        episode.paperSheetID = ui->txtPaperSheetID->text();
        episode.completedTrip = ui->chkCompletedTrip->isChecked();
        episode.observationMethodID = selectedID(ui->cboObservationMethod);
        episode.primaryHarvesterID = selectedID(ui->cboPrimaryGearOperator);
        episode.permitID = selectedID(ui->cboPermitNumber);
        episode.bandID = band->currentIndex() >= 0 ? selectedID(band) : -9999;
        episode.possibleErrors = ui->chkPossibleErrors->isChecked();
        episode.notes = ui->rchCatchNotes->toPlainText();
        return episode;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("PrepEpisode")), e);
        throw;
    }
}

CatchSpeciesCount frmCatchSurveys2002::PrepSpecies(int iRow) {
    try {
        DataGrid* grid = ui->vsDef;
        const QDateTime end = ui->txtEpisodeEndDate->dateTime();
        if (!end.isValid()) throw AppError(13, QString(), QStringLiteral("Type mismatch"));
        CatchSpeciesCount species;
        species.speciesID = RecordValues::toWhole(grid->TextMatrix(iRow, colSpecies));
        species.caught = RecordValues::toWhole(grid->TextMatrix(iRow, colCatch));
        species.released = RecordValues::toWhole(grid->TextMatrix(iRow, colRelease));
        species.marked = RecordValues::toWhole(grid->TextMatrix(iRow, colMarked));
        species.unitsOfGear = toGearUnits(ui->txtGearUnits->text());
        species.week = MInterface::StatisticalWeek(end.date());
        species.observationModeID = selectedID(ui->cboObservationMode);
        return species;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("PrepSpecies")), e);
        throw;
    }
}

CatchInterview frmCatchSurveys2002::PrepInterview() {
    CatchInterview interview;
    interview.key = PrepRecordKey();
    interview.episode = PrepEpisode();
    DataGrid* grid = ui->vsDef;
    for (int row = grid->FixedRows(); row < grid->Rows(); ++row)
        interview.species.append(PrepSpecies(row));
    // The arrays end with their spare element.
    interview.otherObservers = QList<qint32>(m_alOtherObserverIDs.begin(), m_alOtherObserverIDs.end() - 1);
    interview.otherHarvesters = QList<qint32>(m_alOtherHarvesterIDs.begin(), m_alOtherHarvesterIDs.end() - 1);
    return interview;
}

void frmCatchSurveys2002::AddCatchSurvey(const CatchInterview& interview) {
    int nStep = 0;
    int i = 0;
    try {
        nStep = 1; // the key came with the interview
        nStep = 2;
        m_oEditor->setKey(interview.key);
        // The episode row first: a duplicate key fails before any child row is written.
        nStep = 3;
        m_oEditor->addEpisode(interview.episode);
        nStep = 4;
        const int firstRow = ui->vsDef->FixedRows(); // the counter names the grid row
        for (qsizetype k = 0; k < interview.species.size(); ++k) {
            i = firstRow + int(k);
            m_oEditor->addSpecies(interview.species.at(k));
        }
        nStep = 5;
        for (qsizetype k = 0; k < interview.otherObservers.size(); ++k) {
            i = int(k);
            m_oEditor->addOtherObserver(interview.otherObservers.at(k));
        }
        nStep = 6;
        for (qsizetype k = 0; k < interview.otherHarvesters.size(); ++k) {
            i = int(k);
            m_oEditor->addOtherHarvester(interview.otherHarvesters.at(k));
        }
        nStep = 7;
    } catch (AppError& e) {
        // Shown by the write runner once the command's transaction is rolled back; an item gone
        // from its list is logged only and a lock not even that: the command tells the user what
        // happened (a lock by its box alone).
        if (!dao::err::isLock(e.number()))
            e.addReport({QStringLiteral("frmCatchSurveys2002::AddCatchSurvey(), nStep=") +
                             QString::number(nStep) + QStringLiteral(", i=") + QString::number(i) +
                             QStringLiteral(", Err.Description=") + e.description(),
                         EventLog::Error, isItemGone(e) ? -1 : vb::Critical});
        throw;
    }
}
