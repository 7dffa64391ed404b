// The catch-interview window: the commands that write to the database (Add, OK, Update, Delete)
// and this window's answers to what the database refuses.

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

// Hands the command's write to the write runner, which rolls back before anything is shown and
// shows the reports that travelled with the error; then this window's answer to each outcome:
//   - a lock asks Retry or Cancel; Retry runs the whole write again in a new transaction;
//   - a duplicate key offers the stored interview (Add, OK, Update);
//   - an item chosen on the form that another user has deleted meanwhile (a foreign key) is said
//     so, the lists are read again and what was typed stays;
//   - anything else is reported.
frmCatchSurveys2002::SaveEnd frmCatchSurveys2002::save(const SaveCommand& command) {
    DataEntrySave::Command save;
    save.action = command.action;
    save.passesOverNoTransaction = command.passesOverNoTransaction;
    save.write = command.write;
    save.onFailure = command.onFailure;
    save.logLock = [&command](const AppError& e, int answer, const QString&) {
        g_oError.ErrorLog(command.place.trimmed() + QStringLiteral(", record lock: ") + e.description() +
                              QStringLiteral(", answer: ") + answerText(answer),
                          EventLog::Information, QString());
    };
    if (command.offersDuplicate) save.onDuplicate = [this] { offerStoredInterview(); };
    save.onItemGone = [this, &command](const AppError& e) { reportItemGone(command.place, e); };
    save.onUnexpected = [&command](const AppError& e) {
        DataEntryWindow::reportUnexpected(command.place, e);
    };
    return DataEntrySave::run(save);
}

bool frmCatchSurveys2002::isItemGone(const AppError& error) {
    return error.number() == dao::err::RelatedRecordRequired;
}

void frmCatchSurveys2002::reportItemGone(const QString& place, const AppError& error) {
    DataEntryWindow::reportItemGone(place, error, QStringLiteral("interview"),
                                    [this] { refreshListsKeepingChoices(); });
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

bool frmCatchSurveys2002::buildInterview(const QString& place, CatchInterview& interview) {
    try {
        interview = PrepInterview();
        return true;
    } catch (const AppError& e) {
        DataEntryWindow::reportUnexpected(place, e); // the builder that failed has shown its own report first
        return false;
    }
}

// The key just typed belongs to a stored interview: Yes shows that interview for editing, No
// clears the window.
void frmCatchSurveys2002::offerStoredInterview() {
    const int answer =
        MessageService::MsgBox(QStringLiteral("The record already exists. Would you like to edit it?"),
                               vb::YesNo | vb::Exclamation, g_oApp.Title());
    ClearAll();
    {
        const ListRound round(m_listRound); // one question at most when another user holds the file
        LoadLists();
        GridSettings();
    }
    if (answer == vb::Yes) {
        FindAndDisplay();
        m_bIsFindAndEdit = true;
    } else {
        m_bIsFindAndEdit = false;
    }
}

void frmCatchSurveys2002::deleteShownInterview() {
    if (m_shownKey) m_oEditor->setKey(*m_shownKey);
    m_oEditor->DeleteRecords();
}

void frmCatchSurveys2002::showValidationSummary(const QString& sOverrideMessage) {
    m_oError = std::make_unique<CError>();
    m_oError->DataValidationError(sOverrideMessage.isEmpty() ? m_sValidationSummary : sOverrideMessage);
    m_oError.reset();
}

void frmCatchSurveys2002::writeAudit(const QString& phrase) {
    g_oError.ErrorLog(QStringLiteral("User: ") + g_oApp.UserName() + phrase, EventLog::Warning, QString());
}

void frmCatchSurveys2002::cmdAdd_Click() {
    long lRecordCount = 1;
    if (!IsValidSurvey(lRecordCount)) {
        showValidationSummary(lRecordCount == 0 ? QStringLiteral("There are no records to add!") : QString());
        ui->txtPaperSheetID->setFocus();
        return;
    }
    const QString place = QStringLiteral(" frmCatchSurveys2002::cmdAdd::Click");
    CatchInterview interview;
    if (!buildInterview(place, interview)) return;
    SaveCommand command;
    command.place = place;
    command.action = dbAdd;
    command.write = [&] { AddCatchSurvey(interview); };
    if (save(command) != SaveEnd::Committed) return; // the window keeps what was typed
    MessageService::MsgBox(QStringLiteral("Catch interview successfully added"), vb::Information,
                           g_oApp.Title());
    DisplayDefault();
}

void frmCatchSurveys2002::cmdOK_Click() {
    long lRecordCount = 1;
    if (!IsValidSurvey(lRecordCount)) {
        if (lRecordCount == 0) {
            accept(); // nothing to add
            return;
        }
        showValidationSummary(QString());
        return;
    }
    // In find-and-edit mode OK replaces the stored interview.
    const bool replacing = m_bIsFindAndEdit;
    const QString place = QStringLiteral(" frmCatchSurveys2002::cmdOK::Click");
    CatchInterview interview;
    if (!buildInterview(place, interview)) {
        accept();
        return;
    }
    SaveCommand command;
    command.place = place;
    command.action = replacing ? dbUpdate : dbAdd;
    command.write = [&] {
        if (replacing) deleteShownInterview();
        AddCatchSurvey(interview);
    };
    switch (save(command)) {
    case SaveEnd::Committed:
        MessageService::MsgBox(replacing ? QStringLiteral("Catch interview successfully updated")
                                         : QStringLiteral("Catch interview successfully added"),
                               vb::Information, g_oApp.Title());
        accept();
        break;
    case SaveEnd::Duplicate:
        break; // the window shows the stored interview, or is cleared
    case SaveEnd::ItemGone:
        break; // the window stays with what was typed, to choose again
    case SaveEnd::Lock:
    case SaveEnd::Failed:
        accept();
        break;
    }
}

void frmCatchSurveys2002::cmdUpdate_Click() {
    long lRecordCount = 1;
    if (!IsValidSurvey(lRecordCount)) {
        showValidationSummary(lRecordCount == 0 ? QStringLiteral("There are no records to add!") : QString());
        return;
    }
    const QString place = QStringLiteral(" frmCatchSurveys2002::cmdUpdate::Click");
    CatchInterview interview;
    if (!buildInterview(place, interview)) return;
    // An update deletes the stored interview and adds the window's interview in its place. Every
    // error is reported with the step it came at before the command answers it.
    int nStep = 1;
    SaveCommand command;
    command.place = place;
    command.action = dbUpdate;
    command.passesOverNoTransaction = true;
    command.write = [&] {
        nStep = 2;
        deleteShownInterview();
        nStep = 3;
        AddCatchSurvey(interview);
        nStep = 4; // the commit
    };
    command.onFailure = [&nStep](AppError& e) {
        e.addReport({QStringLiteral("frmCatchSurveys2002::cmdUpdate::Click, nStep=") +
                         QString::number(nStep) + QStringLiteral(", Err.Description=") + e.description(),
                     EventLog::Error, isItemGone(e) ? -1 : vb::Critical});
        nStep = 1; // a Retry starts afresh
    };
    if (save(command) != SaveEnd::Committed) return;
    writeAudit(QStringLiteral(" UPDATED a catch interview record."));
    MessageService::MsgBox(QStringLiteral("Catch interview successfully updated"), vb::Information,
                           g_oApp.Title());
    if (m_bIsFindAndEdit)
        accept();
    else
        DisplayDefault();
}

void frmCatchSurveys2002::cmdDetele_Click() {
    if (MessageService::MsgBox(QStringLiteral("This action is irreversible.\r\nDelete the record?"),
                               vb::YesNo | vb::Exclamation | vb::DefaultButton2, g_oApp.Title()) != vb::Yes)
        return;
    SaveCommand command;
    command.place = QStringLiteral(" frmCatchSurveys2002::cmdDelete::Click");
    command.action = dbDelete;
    command.offersDuplicate = false;
    command.passesOverNoTransaction = true;
    command.write = [this] { deleteShownInterview(); };
    if (save(command) != SaveEnd::Committed) return; // the window stays open
    writeAudit(QStringLiteral(" DELETED a catch interview record."));
    MessageService::MsgBox(QStringLiteral("Catch interview record successlfully deleted."), vb::Information,
                           g_oApp.Title());
    accept();
}
