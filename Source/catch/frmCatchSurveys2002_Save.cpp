// The catch-interview window: checking an interview before it is written, and writing it through
// the record editor inside the transaction of the command that saves it.

#include "frmCatchSurveys2002.h"
#include "ui_frmCatchSurveys2002.h"

#include "AppGlobals.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "RecordString.h"
#include "forms/DataGrid.h"
#include "forms/MaskedDateEdit.h"
#include "system/EventLog.h"

#include <limits>

namespace {

QString unexpectedIn(const QString& procedure) {
    return QStringLiteral("Unexpected error in frmCatchSurveys2002::") + procedure;
}

const QString kEnterValidDate = QStringLiteral("Enter a valid date here");
const QString kSelectFromList = QStringLiteral("Select an item from the list");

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

bool frmCatchSurveys2002::IsValidSurvey(long& lRecordCount) {
    try {
        m_bInvalid = false;
        DataGrid* grid = ui->vsDef;
        if (grid->Rows() <= grid->FixedRows()) {
            lRecordCount = 0;
            return false;
        }

        MaskedDateEdit* interview = ui->txtInterviewDate;
        MaskedDateEdit* start = ui->txtEpisodeStartDate;
        MaskedDateEdit* end = ui->txtEpisodeEndDate;
        for (MaskedDateEdit* box : {interview, start}) {
            if (!box->dateTime().isValid()) {
                m_bInvalid = true;
                PaintInvalid(box, kEnterValidDate);
            }
        }
        // A comparison is made only between boxes that are not already marked; a marked box makes
        // the survey invalid whatever marked it.
        auto compare = [this](MaskedDateEdit* earlier, MaskedDateEdit* later, MaskedDateEdit* marked,
                              const QString& reason) {
            if (!isPaintedInvalid(earlier) && !isPaintedInvalid(later)) {
                if (earlier->dateTime().secsTo(later->dateTime()) <= 0) {
                    m_bInvalid = true;
                    PaintInvalid(marked, reason);
                }
            } else {
                m_bInvalid = true;
            }
        };
        compare(start, interview, start,
                QStringLiteral(
                    "The 'Fishing Episode Start Date' cannot be later than 'Date/Time Interview' date "));
        if (!end->dateTime().isValid()) {
            m_bInvalid = true;
            PaintInvalid(end, kEnterValidDate);
        }
        compare(end, interview, end,
                QStringLiteral(
                    "The 'Fishing Episode End Date' must be earlier than 'Date/Time Interview' date "));
        compare(
            start, end, end,
            QStringLiteral("The 'Fishing EpisodeEnd Date' must be later than 'Fishing Episode Start Date'"));

        for (int r = grid->Rows() - 1; r >= grid->FixedRows(); --r) {
            if (grid->isChecked(r, colRecord)) {
                const double caught = numberOf(grid->TextMatrix(r, colCatch));
                const double released = numberOf(grid->TextMatrix(r, colRelease));
                const double marked = numberOf(grid->TextMatrix(r, colMarked));
                if (marked > caught + released) {
                    m_bInvalid = true;
                    grid->setToolTip(QStringLiteral(
                        "The 'Number Marked' Field cannot be greater than the sum of 'Catch' and 'Release'"));
                    grid->setCellBackColor(r, colMarked, invalidColor());
                } else {
                    grid->setCellBackColor(r, colMarked, QColor());
                }
            } else {
                RemoveSpeciesFromGrid(r);
            }
        }
        if (grid->Rows() <= grid->FixedRows()) {
            PaintInvalid(ui->cboSpecies, ui->cboSpecies->toolTip());
            m_bInvalid = true;
        } else {
            PaintNormal(ui->cboSpecies);
        }

        for (QComboBox* list :
             {ui->cboManagementLocation, ui->cboPrimaryObserver, ui->cboGearType, ui->cboObservationMode}) {
            if (list->currentIndex() < 0) {
                PaintInvalid(list, kSelectFromList);
                m_bInvalid = true;
            }
        }

        if (numberOf(ui->txtGearUnits->text()) < 1) ui->txtGearUnits->setText(QStringLiteral("1"));

        for (QComboBox* list :
             {ui->cboPrimaryGearOperator, ui->cboObservationMethod, ui->cboNativeBand, ui->cboPermitNumber}) {
            if (list->currentIndex() < 0 && list->count() > 0) list->setCurrentIndex(0);
        }

        // A lead person is saved once, as lead, even when also chosen among the others.
        if (ui->cboPrimaryObserver->currentIndex() >= 0 && m_alOtherObserverIDs.size() > 1)
            removePerson(m_alOtherObserverIDs, m_asOtherObserverNames, selectedID(ui->cboPrimaryObserver));
        if (ui->cboPrimaryGearOperator->currentIndex() >= 0 && m_alOtherHarvesterIDs.size() > 1)
            removePerson(m_alOtherHarvesterIDs, m_asOtherHarvesterNames,
                         selectedID(ui->cboPrimaryGearOperator));

        if (m_bInvalid) {
            lRecordCount = 1;
            return false;
        }
        return true;
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("IsValidSurvey")), e);
        return false;
    }
}

void frmCatchSurveys2002::PrepRecordKey() {
    try {
        const QDateTime interview = ui->txtInterviewDate->dateTime();
        const QDateTime start = ui->txtEpisodeStartDate->dateTime();
        const QDateTime end = ui->txtEpisodeEndDate->dateTime();
        if (!interview.isValid() || !start.isValid() || !end.isValid())
            throw AppError(13, QString(), QStringLiteral("Type mismatch"));
        m_sRecordKey = CEditor_CatchInterviews::MakeRecordKey(selectedID(ui->cboManagementLocation),
                                                              selectedID(ui->cboGearType), interview, start,
                                                              end, selectedID(ui->cboPrimaryObserver));
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("PrepRecordKey")), e);
    }
}

QString frmCatchSurveys2002::PrepEpisode() {
    try {
        const auto yesNo = [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); };
        QComboBox* band = ui->cboNativeBand;
        return RecordString::join({
            ui->txtPaperSheetID->text(),
            yesNo(ui->chkCompletedTrip->isChecked()),
            QString::number(selectedID(ui->cboObservationMethod)),
            QString::number(selectedID(ui->cboPrimaryGearOperator)),
            QString::number(selectedID(ui->cboPermitNumber)),
            band->currentIndex() >= 0 ? QString::number(selectedID(band)) : QStringLiteral("-9999"),
            yesNo(ui->chkPossibleErrors->isChecked()),
            ui->rchCatchNotes->toPlainText(),
        });
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("PrepEpisode")), e);
        return QString();
    }
}

QString frmCatchSurveys2002::PrepSpecies(int& iRow) {
    try {
        DataGrid* grid = ui->vsDef;
        const QDateTime end = ui->txtEpisodeEndDate->dateTime();
        if (!end.isValid()) throw AppError(13, QString(), QStringLiteral("Type mismatch"));
        return RecordString::join({
            grid->TextMatrix(iRow, colSpecies),
            grid->TextMatrix(iRow, colCatch),
            grid->TextMatrix(iRow, colRelease),
            grid->TextMatrix(iRow, colMarked),
            QString::number(toGearUnits(ui->txtGearUnits->text())),
            QString::number(MInterface::StatisticalWeek(end.date())),
            QString::number(selectedID(ui->cboObservationMode)),
        });
    } catch (const AppError& e) {
        trap(unexpectedIn(QStringLiteral("PrepSpecies")), e);
        return QString();
    }
}

void frmCatchSurveys2002::AddCatchSurvey() {
    int nStep = 0;
    int i = 0;
    try {
        nStep = 1;
        PrepRecordKey();
        nStep = 2;
        m_oEditor->setRecKey(m_sRecordKey);
        // The episode row first: a duplicate key fails before any child row is written.
        nStep = 3;
        m_oEditor->AddRecord(PrepEpisode(), CEditor_CatchInterviews::tpEpisode);
        nStep = 4;
        DataGrid* grid = ui->vsDef;
        for (int row = grid->FixedRows(); row < grid->Rows(); ++row) {
            i = row;
            m_oEditor->AddRecord(PrepSpecies(row), CEditor_CatchInterviews::tpSpecies);
        }
        nStep = 5;
        for (qsizetype k = 0; k + 1 < m_alOtherObserverIDs.size(); ++k) {
            i = int(k);
            m_oEditor->AddRecord(QString::number(m_alOtherObserverIDs.at(k)),
                                 CEditor_CatchInterviews::tpOtherObservers);
        }
        nStep = 6;
        for (qsizetype k = 0; k + 1 < m_alOtherHarvesterIDs.size(); ++k) {
            i = int(k);
            m_oEditor->AddRecord(QString::number(m_alOtherHarvesterIDs.at(k)),
                                 CEditor_CatchInterviews::tpOtherHarvesters);
        }
        nStep = 7;
    } catch (const AppError& e) {
        const QString text = QStringLiteral("frmCatchSurveys2002::AddCatchSurvey(), nStep=") +
                             QString::number(nStep) + QStringLiteral(", i=") + QString::number(i) +
                             QStringLiteral(", Err.Description=") + e.description();
        g_oError.ErrorLog(text, EventLog::Error, QString(), e);
        showOrHold(text, e);
        throw;
    }
}
