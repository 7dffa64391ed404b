// The catch-interview window: its part of the commands that write to the database (Add, OK,
// Update, Delete; DataEntryDialog) and its answers to what the database refuses.

#include "frmCatchSurveys2002.h"
#include "ui_frmCatchSurveys2002.h"

#include "AppGlobals.h"
#include "DataEntryWindow.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "dao/DaoErrors.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <QLabel>
#include <QSet>

namespace {

QString answerText(int answer) {
    return answer == vb::Retry ? QStringLiteral("Retry") : QStringLiteral("Cancel");
}

} // namespace

bool frmCatchSurveys2002::checkScreen(Refusal& refusal) {
    long lRecordCount = 1;
    if (IsValidSurvey(lRecordCount)) return true;
    refusal.nothingToAdd = lRecordCount == 0;
    refusal.text = refusal.okText = m_sValidationSummary;
    return false;
}

void frmCatchSurveys2002::buildRecord() {
    m_interview = PrepInterview();
}

void frmCatchSurveys2002::writeRecord() {
    AddCatchSurvey(m_interview);
}

// Update, OK in find-and-edit mode and Delete remove the interview that was found and shown.
void frmCatchSurveys2002::deleteShownRecord() {
    if (m_shownKey) m_oEditor->setKey(*m_shownKey);
    m_oEditor->DeleteRecords();
}

void frmCatchSurveys2002::cmdDetele_Click() {
    cmdDelete_Click();
}

void frmCatchSurveys2002::logLock(const QString& place, const AppError& error, int answer, const QString&) {
    g_oError.ErrorLog(place.trimmed() + QStringLiteral(", record lock: ") + error.description() +
                          QStringLiteral(", answer: ") + answerText(answer),
                      EventLog::Information, QString());
}

// Update reports every error with the step it came at before the command answers it; a lock's
// answer is its box alone.
void frmCatchSurveys2002::saveRefused(Command command, Stage stage, AppError& error) {
    if (command != Command::Update || dao::err::isLock(error.number())) return;
    const int nStep = stage == Stage::Begin         ? 1
                      : stage == Stage::DeleteShown ? 2
                      : stage == Stage::Write       ? 3
                                                    : 4;
    error.addReport({QStringLiteral("frmCatchSurveys2002::cmdUpdate::Click, nStep=") +
                         QString::number(nStep) + QStringLiteral(", Err.Description=") + error.description(),
                     EventLog::Error, isItemGone(error) ? -1 : vb::Critical});
}

bool frmCatchSurveys2002::isItemGone(const AppError& error) {
    return error.number() == dao::err::RelatedRecordRequired;
}

void frmCatchSurveys2002::refreshListsKeepingChoices() {
    const QList<DataEntryWindow::Choice> choices = DataEntryWindow::rememberChoices(
        {ui->cboManagementLocation, ui->cboPrimaryObserver, ui->cboGearType, ui->cboPrimaryGearOperator,
         ui->cboObservationMode, ui->cboObservationMethod, ui->cboNativeBand, ui->cboPermitNumber});
    // Every species that still exists, for the names of the grid's rows.
    std::optional<dao::Recordset> species;
    {
        const ListRound round(m_listRound);
        LoadLists();
        readList([&] { species = m_oEditor->GetDataList(QStringLiteral("Species"), QString()); },
                 QStringLiteral("GridSettings"));
    }
    DataEntryWindow::restoreChoices(choices);
    DataGrid* grid = ui->vsDef;
    if (species) {
        QSet<qint32> present;
        for (species->MoveFirst(); !species->isEOF(); species->MoveNext())
            present.insert(qint32(species->Fields(0).toLongLong()));
        species->MoveFirst();
        grid->setColComboList(colSpecies, MInterface::BuildGridComboList(*species));
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            if (present.contains(grid->TextMatrix(r, colSpecies).toInt())) continue;
            grid->setCellBackColor(r, colSpecies, FieldMarks::invalidColor());
            grid->setToolTip(
                QStringLiteral("The species of a red row no longer exists: another user has deleted it. "
                               "Untick the row to take it out."));
        }
    }
    // Other observers and harvesters who are gone are taken out of the interview; their label says who.
    DataEntryWindow::dropGoneObservers(m_alOtherObserverIDs, m_asOtherObserverNames, ui->cboPrimaryObserver,
                                       ui->lblOtherObserverNames, QStringLiteral("interview"));
    DataEntryWindow::dropGoneObservers(m_alOtherHarvesterIDs, m_asOtherHarvesterNames,
                                       ui->cboPrimaryGearOperator, ui->lblOtherHarvesterNames,
                                       QStringLiteral("interview"));
}
