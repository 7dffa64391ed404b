// The catch-interview window: finding a stored interview by its record key and showing it for
// editing.

#include "EntryFormGuard.h"
#include "frmCatchSurveys2002.h"
#include "ui_frmCatchSurveys2002.h"

#include "AppGlobals.h"
#include "HoursFished.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "RecordString.h"
#include "dao/DaoErrors.h"
#include "forms/DataGrid.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "system/ProgramDateFormat.h"

namespace {

// Builds the text the trap logs and shows, naming the failed procedure: "FindRecord" gives
// "Unexpected error in frmCatchSurveys2002::FindRecord".
QString unexpectedIn(const QString& procedure) {
    return QStringLiteral("Unexpected error in frmCatchSurveys2002::") + procedure;
}

// Raised when a key part cannot be read; the callers' catch blocks hand it to the trap like any
// other AppError.
AppError typeMismatch() {
    return AppError(13, QString(), QStringLiteral("Type mismatch"));
}

// A key part as a whole number: surrounding spaces are ignored, but text such as "" or "12a"
// throws instead of silently becoming 0.
qint32 wholeOf(const QString& text) {
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    if (!ok) throw typeMismatch();
    return v;
}

// Selects the entry whose item data is id; none when the list has no such entry.
void selectID(QComboBox* list, qint32 id) {
    list->setCurrentIndex(MInterface::FindItemDataIndex(id, list));
}

// A stored value that may be Null: a Null leaves the control concerned as it was.
void selectStored(QComboBox* list, const QVariant& value) {
    if (dao::isNull(value)) return;
    selectID(list, qint32(value.toLongLong()));
}

// The masked box text of a key date: "01-07-2008   13:25".
QString boxTextOf(const QString& keyDate) {
    // A key date that does not parse throws rather than leaving the box empty. The date goes
    // through the program's fixed day-month-year format, and the time is the last five characters
    // of the key's own format, such as "13:25".
    const QDateTime value = CEditor_CatchInterviews::ParseKeyDate(keyDate);
    if (!value.isValid()) throw typeMismatch();
    return MInterface::MakeDateLabel(ProgramDateFormat::formatFixed(value, QStringLiteral("dd-MMM-yyyy")),
                                     CEditor_CatchInterviews::FormatKeyDate(value).right(5),
                                     QStringLiteral("-"), false);
}

// A Null count shows as "0", so every count cell in the grid holds a number.
QString countOf(const QVariant& value) {
    return dao::isNull(value) ? QStringLiteral("0") : value.toString();
}

} // namespace

// The recordset and the shown key are both cleared first, so a failed or empty lookup leaves no
// stale interview for Update or Delete to remove.
bool frmCatchSurveys2002::FindRecord() {
    try {
        m_rsEpisode.reset();
        m_shownKey.reset();
        // The RecordKey property is text (the explorer sets it); from here on the key is typed.
        m_oEditor->setRecKey(m_sRecordKey);
        m_rsEpisode = m_oEditor->GetRecords(CEditor_CatchInterviews::tpEpisode);
        // No episode row for this key: the answer is false and m_shownKey stays empty.
        if (m_rsEpisode->isEOF()) return false;
        // The shown key is set only once the episode row is found, from the same text the editor
        // was given.
        m_shownKey = CatchInterviewKey::fromRecordKey(m_sRecordKey);
        return true;
    } catch (const AppError& e) {
        // Any AppError on the way is answered as not found; the trap also releases the episode
        // recordset.
        trap(unexpectedIn(QStringLiteral("FindRecord")), e);
        return false;
    }
}

void frmCatchSurveys2002::FindAndDisplay() {
    try {
        // LoadSpecies runs only after DisplayRecord has filled the grid from the stored rows.
        if (FindRecord()) {
            DisplayRecord();
            LoadSpecies();
        } else {
            // A missing record is reported and the window is reset, so nothing of an earlier
            // interview stays on screen.
            MessageService::MsgBox(
                QStringLiteral("Record Not Found\r\n(Another user may have recently deleted this record)"),
                vb::OKOnly | vb::Critical, g_oApp.Title());
            ClearAll();
        }
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("FindAndDisplay")), e);
    }
}

void frmCatchSurveys2002::DisplayRecord() {
    try {
        // DisplayRecord needs the episode recordset that FindRecord left; without it, the error
        // goes to the trap.
        if (!m_rsEpisode)
            throw AppError(91, QString(), QStringLiteral("Object variable or With block variable not set"));
        // The key parts are read by position: 0 management unit, 1 gear type, 2 interview date, 3
        // episode start, 4 episode end, 5 primary observer. Fewer than six parts stops the display
        // before any control changes.
        const QStringList parts = RecordString::split(m_sRecordKey);
        if (parts.size() < 6) throw AppError(9, QString(), QStringLiteral("Subscript out of range"));

        selectID(ui->cboManagementLocation, wholeOf(parts.at(0)));
        selectID(ui->cboPrimaryObserver, wholeOf(parts.at(5)));
        ui->txtInterviewDate->setMaskedText(boxTextOf(parts.at(2)));
        ui->txtEpisodeStartDate->setMaskedText(boxTextOf(parts.at(3)));
        ui->txtEpisodeEndDate->setMaskedText(boxTextOf(parts.at(4)));
        // Hours fished is worked out from the two episode boxes set just above, so this line must
        // come after them.
        ui->lblHoursFished->setText(
            HoursFished::text(ui->txtEpisodeStartDate->maskedText(), ui->txtEpisodeEndDate->maskedText()));
        selectID(ui->cboGearType, wholeOf(parts.at(1)));

        const dao::Recordset& episode = *m_rsEpisode;
        const QVariant sheet = episode.Fields(QStringLiteral("PaperSheetID"));
        ui->txtPaperSheetID->setText(dao::isNull(sheet) ? QString() : sheet.toString());
        // A Null field leaves the control as it was, so its earlier choice stays on screen.
        selectStored(ui->cboPrimaryGearOperator, episode.Fields(QStringLiteral("PrimaryHarvesterID")));
        if (const QVariant v = episode.Fields(QStringLiteral("CompletedEpisode")); !dao::isNull(v))
            ui->chkCompletedTrip->setChecked(v.toLongLong() != 0);
        selectStored(ui->cboObservationMethod, episode.Fields(QStringLiteral("ObservationMethodID")));
        selectStored(ui->cboNativeBand, episode.Fields(QStringLiteral("BandID")));
        selectStored(ui->cboPermitNumber, episode.Fields(QStringLiteral("PermitID")));
        if (const QVariant v = episode.Fields(QStringLiteral("MarkedForPossibleErrors")); !dao::isNull(v))
            ui->chkPossibleErrors->setChecked(v.toLongLong() != 0);
        const QVariant notes = episode.Fields(QStringLiteral("Notes"));
        ui->rchCatchNotes->setPlainText(dao::isNull(notes) ? QString() : notes.toString());

        // The values of the interview as a whole, repeated in every species row; an interview
        // without species rows stops here (no current record).
        dao::Recordset values = m_oEditor->GetRecords(CEditor_CatchInterviews::tpInterviewValues);
        selectStored(ui->cboObservationMode, values.Fields(QStringLiteral("ObservationModeID")));
        if (const QVariant v = values.Fields(QStringLiteral("UnitsOfGear")); !dao::isNull(v))
            ui->txtGearUnits->setText(v.toString());

        DataGrid* grid = ui->vsDef;
        // The grid is cut back to its fixed rows before the stored species are added; each stored
        // row comes in ticked.
        grid->setRows(grid->FixedRows());
        dao::Recordset species = m_oEditor->GetRecords(CEditor_CatchInterviews::tpSpecies);
        for (; !species.isEOF(); species.MoveNext()) {
            const int r = grid->AddItem();
            grid->setTextMatrix(r, colSpecies, species.Fields(QStringLiteral("SpeciesID")).toString());
            grid->setChecked(r, colRecord, true);
            grid->setTextMatrix(r, colCatch, countOf(species.Fields(QStringLiteral("Catch"))));
            grid->setTextMatrix(r, colRelease, countOf(species.Fields(QStringLiteral("FishReleased"))));
            grid->setTextMatrix(r, colMarked, countOf(species.Fields(QStringLiteral("NumberWithClips"))));
        }

        // The other observers and harvesters, each pair of arrays ending with its spare element.
        const auto readPeople = [this](int part, QVector<qint32>& ids, QStringList& names, QLabel* label) {
            // Each pair of arrays is rebuilt from the stored people, and the spare element (ID 0,
            // empty name) is appended even when nobody is stored. The label is rewritten only when
            // someone was found; with nobody, it keeps its earlier text.
            dao::Recordset rs = m_oEditor->GetRecords(part);
            ids.clear();
            names.clear();
            for (; !rs.isEOF(); rs.MoveNext()) {
                ids << qint32(rs.Fields(0).toLongLong());
                names << rs.Fields(1).toString();
            }
            const bool any = !ids.isEmpty();
            ids << 0;
            names << QString();
            if (any) label->setText(MInterface::JoinStrings(names));
        };
        readPeople(CEditor_CatchInterviews::tpOtherObservers, m_alOtherObserverIDs, m_asOtherObserverNames,
                   ui->lblOtherObserverNames);
        readPeople(CEditor_CatchInterviews::tpOtherHarvesters, m_alOtherHarvesterIDs, m_asOtherHarvesterNames,
                   ui->lblOtherHarvesterNames);

        // Stored-record mode: Add and Clear All are turned off, Delete and Update are turned on,
        // and the form guard is then marked as showing a stored record.
        ui->cmdAdd->setEnabled(false);
        ui->cmdClearAll->setEnabled(false);
        ui->cmdDetele->setEnabled(true);
        ui->cmdUpdate->setEnabled(true);
        m_formGuard->markStored();
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("DisplayRecord")), e);
    }
}
