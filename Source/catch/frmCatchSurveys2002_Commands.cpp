// The catch-interview window: the commands that write to the database (Add, OK, Update, Delete)
// and their handling of what the database refuses.

#include "frmCatchSurveys2002.h"
#include "ui_frmCatchSurveys2002.h"

#include "AppGlobals.h"
#include "MInterface.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

namespace {

QString answerText(int answer) {
    return answer == vb::Retry ? QStringLiteral("Retry") : QStringLiteral("Cancel");
}

} // namespace

// Runs the command's write in a transaction of the global workspace and commits it. When the
// database refuses, the transaction is rolled back at once, before any box is shown, so that the
// other users of the file are never kept waiting on a box of this window; then:
//   - a duplicate key offers the stored interview (Add, OK, Update);
//   - a lock asks Retry or Cancel; Retry runs the whole write again in a new transaction (rows of
//     the failed attempt are gone with its rollback, so a second run starts from nothing);
//   - anything else is reported.
frmCatchSurveys2002::WriteOutcome frmCatchSurveys2002::runWrite(const WriteCommand& command) {
    for (;;) {
        int nStep = 1;
        bool bTransactionOpen = false;
        m_heldReports.clear();
        m_bHoldReports = true;
        try {
            g_oWorkspace.BeginTrans();
            bTransactionOpen = true;
            command.write(nStep);
            nStep = command.commitStep;
            g_oWorkspace.CommitTrans();
            m_bHoldReports = false;
            return WriteOutcome::Committed;
        } catch (const AppError& e) {
            m_bHoldReports = false;
            // 3034 means the transaction has already ended; never go on while one is still pending.
            const bool passOver = command.passesOverNoTransaction && e.number() == dao::err::NoTransaction &&
                                  g_oWorkspace.transactionLevel() == 0;
            if (bTransactionOpen && !passOver) {
                try {
                    g_oWorkspace.Rollback();
                } catch (const AppError&) {
                    // Nothing is pending any more: the transaction ended with the failure.
                }
            }
            showHeldReports();
            if (!command.stepReport.isEmpty()) {
                const QString text = command.stepReport + QStringLiteral(", nStep=") +
                                     QString::number(nStep) + QStringLiteral(", Err.Description=") +
                                     e.description();
                g_oError.ErrorLog(text, EventLog::Error, QString(), e);
                g_oError.ErrorDisplay(text, vb::Critical, g_oApp.Title(), e);
            }
            if (passOver) return WriteOutcome::Committed;
            if (e.number() == dao::err::DuplicateKey && command.offersDuplicate) {
                offerStoredInterview();
                return WriteOutcome::Duplicate;
            }
            if (dao::err::isLock(e.number())) {
                int answer = vb::Cancel;
                MInterface::ReportRecordLockError(e.number(), e.description(), command.action, answer,
                                                  QString());
                g_oError.ErrorLog(command.place.trimmed() + QStringLiteral(", record lock: ") +
                                      e.description() + QStringLiteral(", answer: ") + answerText(answer),
                                  EventLog::Information, QString());
                if (answer == vb::Retry) continue;
                return WriteOutcome::LockCancelled;
            }
            const QString text = QStringLiteral("Unexpected error during: \r\n") + command.place;
            g_oError.ErrorLog(text, EventLog::Error, QString(), e);
            g_oError.ErrorDisplay(text, vb::Critical, g_oApp.Title(), e);
            return WriteOutcome::Failed;
        }
    }
}

// The key just typed belongs to a stored interview: Yes shows that interview for editing, No
// clears the window.
void frmCatchSurveys2002::offerStoredInterview() {
    const int answer =
        MessageService::MsgBox(QStringLiteral("The record already exists. Would you like to edit it?"),
                               vb::YesNo | vb::Exclamation, g_oApp.Title());
    ClearAll();
    LoadLists();
    GridSettings();
    if (answer == vb::Yes) {
        FindAndDisplay();
        m_bIsFindAndEdit = true;
    } else {
        m_bIsFindAndEdit = false;
    }
}

void frmCatchSurveys2002::deleteShownInterview() {
    if (!m_sShownKey.isEmpty()) m_oEditor->setRecKey(m_sShownKey);
    m_oEditor->DeleteRecords();
}

void frmCatchSurveys2002::showValidationSummary(const QString& sOverrideMessage) {
    m_oError = std::make_unique<CError>();
    m_oError->DataValidationError(sOverrideMessage);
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
    WriteCommand command;
    command.place = QStringLiteral(" frmCatchSurveys2002::cmdAdd::Click");
    command.action = dbAdd;
    command.write = [this](int&) { AddCatchSurvey(); };
    if (runWrite(command) != WriteOutcome::Committed) return; // the window keeps what was typed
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
    WriteCommand command;
    command.place = QStringLiteral(" frmCatchSurveys2002::cmdOK::Click");
    command.action = replacing ? dbUpdate : dbAdd;
    command.write = [this, replacing](int&) {
        if (replacing) deleteShownInterview();
        AddCatchSurvey();
    };
    switch (runWrite(command)) {
    case WriteOutcome::Committed:
        MessageService::MsgBox(replacing ? QStringLiteral("Catch interview successfully updated")
                                         : QStringLiteral("Catch interview successfully added"),
                               vb::Information, g_oApp.Title());
        accept();
        break;
    case WriteOutcome::Duplicate:
        break; // the window shows the stored interview, or is cleared
    case WriteOutcome::LockCancelled:
    case WriteOutcome::Failed:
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
    // An update deletes the stored interview and adds the window's interview in its place.
    WriteCommand command;
    command.place = QStringLiteral(" frmCatchSurveys2002::cmdUpdate::Click");
    command.action = dbUpdate;
    command.passesOverNoTransaction = true;
    command.stepReport = QStringLiteral("frmCatchSurveys2002::cmdUpdate::Click");
    command.commitStep = 4;
    command.write = [this](int& nStep) {
        nStep = 2;
        deleteShownInterview();
        nStep = 3;
        AddCatchSurvey();
    };
    if (runWrite(command) != WriteOutcome::Committed) return;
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
    WriteCommand command;
    command.place = QStringLiteral(" frmCatchSurveys2002::cmdDelete::Click");
    command.action = dbDelete;
    command.offersDuplicate = false;
    command.passesOverNoTransaction = true;
    command.write = [this](int&) { deleteShownInterview(); };
    if (runWrite(command) != WriteOutcome::Committed) return; // the window stays open
    writeAudit(QStringLiteral(" DELETED a catch interview record."));
    MessageService::MsgBox(QStringLiteral("Catch interview record successlfully deleted."), vb::Information,
                           g_oApp.Title());
    accept();
}
