// The run command: the only place from which the catch estimation is started.

#include "frmEstimateID.h"
#include "ui_frmEstimateID.h"

#include "AppGlobals.h"
#include "EstimateDefinitionStore.h"
#include "EstimateRunStatus.h"
#include "EstimationRunLink.h"
#include "MInterface.h"
#include "ScreenPointer.h"
#include "basEstimateID.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

namespace {

// Offers to remove the output of an abandoned run; true when it was removed.
bool clearUnfinishedRun(frmEstimateID& window, qint32 id, const EstimateRunStatus::Status& run) {
    const QString prompt =
        EstimateRunStatus::unfinishedText(run) +
        QStringLiteral("\r\n\r\nRemove the output of that run and run the estimate again?");
    if (MessageService::MsgBox(prompt, vb::YesNo + vb::Question + vb::DefaultButton2, g_oApp.Title()) !=
        vb::Yes)
        return false;
    // Held until the removal has ended: no run of the estimate starts meanwhile, and one that started
    // since the question was asked keeps its output.
    const EstimateRunStatus::RunMark mark(g_oDatabase.Name(), id);
    if (!mark.held()) {
        MessageService::MsgBox(
            mark.heldElsewhere()
                ? EstimateRunStatus::runningElsewhereText()
                : QStringLiteral("The output of the unfinished run cannot be removed now: ") + mark.why() +
                      QStringLiteral(".  Nothing was removed.") +
                      (mark.advice().isEmpty() ? QString() : QStringLiteral("  ") + mark.advice()),
            vb::OKOnly + vb::Exclamation, g_oApp.Title());
        return false;
    }
    // The windows paint and the window says what goes on until the removal ends; the file is left to
    // other users between its parts.
    EstimateRunStatus::OutputRemoval removal(g_oWorkspace, g_oDatabase, id);
    try {
        frmEstimateID::Work work(
            window,
            [](int percent) {
                return QStringLiteral("Removing the output of the unfinished run: %1 %...").arg(percent);
            },
            QStringLiteral(
                "The output of the unfinished run is being removed.  The window can be closed when "
                "the removal has ended."),
            QStringLiteral("The output of the unfinished run is being removed.  Vostra can be closed when "
                           "the removal has ended."));
        removal.setStep([&](int percent) { work.step(percent); });
        removal.clearUnfinishedRun(mark);
        return true;
    } catch (const AppError& e) {
        g_oError.ErrorLog(QStringLiteral("Unexpected error during: \r\n frmEstimateID::cmdRun::Click"),
                          EventLog::Error, QString(), e);
        const QString what = QStringLiteral(" Error number = ") + QString::number(e.number()) +
                             QStringLiteral(", Error Description: ") + e.description();
        MessageService::MsgBox(
            removal.begun()
                ? QStringLiteral("The output of the unfinished run was only partly removed.") + what +
                      QStringLiteral(
                          "  The rest is still in the database, and the estimate still counts as one "
                          "whose last run did not finish.  Click Run again to remove the rest, or "
                          "delete the estimate configuration.")
                : QStringLiteral("The output of the unfinished run could not be removed.") + what +
                      QStringLiteral("  Nothing was removed."),
            vb::OKOnly + vb::Critical, g_oApp.Title());
        return false;
    }
}

} // namespace

void frmEstimateID::cmdRun_Click() {
    try {
        // A pending new or changed definition is stored first; when that fails nothing is run.
        if (ui->cmdApply->isEnabled()) {
            if (!basEstimateID::frmEstimateID_OnApply(*this, m_bEditMode)) return;
        }
        m_bEditMode = false;

        const qint32 id = selectedEstimateId();
        bool performed;
        {
            WaitCursor wait;
            performed = EstimateDefinitionStore(g_oDatabase).hasOutput(id);
        }
        // The output of a run that did not finish (and that no process is still working on) may be
        // removed, all of it and nothing else, and the estimate run again; so may what is left of it
        // when that removal stopped part-way. Output of a run (or removal) going on, or of one that may
        // be, is left alone, saying why.
        using Kind = EstimateRunStatus::LastRun::Kind;
        const EstimateRunStatus::LastRun last =
            performed ? EstimateRunStatus::lastRun(g_oDatabase, id) : EstimateRunStatus::LastRun{};
        // What a stopped delete left is only deleted, never run again: the user meant it to go.
        const bool partlyDeleted = last.status.removal == EstimateRunStatus::Status::Removal::Delete;
        if (last.kind == Kind::Abandoned && !partlyDeleted) {
            if (!clearUnfinishedRun(*this, id, last.status)) return;
        } else if (last.kind != Kind::None && last.kind != Kind::Finished) {
            MessageService::MsgBox(last.kind == Kind::Abandoned ? EstimateRunStatus::partlyDeletedText()
                                   : last.kind == Kind::InProgress
                                       ? EstimateRunStatus::runningElsewhereText(&last.status)
                                       : EstimateRunStatus::untoldText(last),
                                   vb::OKOnly + vb::Exclamation, g_oApp.Title());
            return;
        } else if (performed) {
            g_sMsgPrompt =
                QStringLiteral("There are results associated with this estimate configuration in the "
                               "database. Editing the estimate configuration is therefore invalid.");
            g_vMsgStyle = vb::OKOnly + vb::Critical;
            g_vMsgButtonSet = vb::OKOnly;
            g_sMsgTitle = QStringLiteral("Integrity Violation");
            MInterface::ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
            return;
        }

        // The engine reads the definition as stored, by its identifier, and hides this window once it
        // has read it; the window stays loaded until the run is over.
        try {
            EstimationRunLink::run(selectedEstimateId(), [this] { hide(); });
        } catch (const AppError&) {
            throw;
        } catch (const std::exception& e) {
            throw AppError(dao::err::Engine, QStringLiteral("frmEstimateID::cmdRun"),
                           QString::fromLocal8Bit(e.what()));
        }

        Unload();
        ScreenPointer::normal();
        if (g_oMainForm) g_oMainForm->setPanelText(QStringLiteral("Status"), QStringLiteral("Available"));
    } catch (const AppError& e) {
        ScreenPointer::normal();
        MessageService::MsgBox(
            QStringLiteral(
                "An error occurred trying to execute the catch estimation algorithm. Error number = ") +
                QString::number(e.number()) + QStringLiteral(", Error Description: ") + e.description() +
                QStringLiteral("  Event cancelled.  Please ensure that you have selected a valid scenario."),
            vb::OKOnly + vb::Critical, g_oApp.Title());
        g_oError.ErrorLog(QStringLiteral("Unexpected error during: \r\n frmEstimateID::cmdRun::Click"),
                          EventLog::Error, QString(), e);
    }
}
