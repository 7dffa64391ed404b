/*
 * Runs the harvester picker. Show builds a new window into file-level state, loads the people from
 * tblHarvesters around the lead harvester, runs it modally and returns whatever the button
 * handlers left in the shared result, then destroys the window. OnOK copies the window's chosen
 * people into that result and closes the window; OnCancel empties the result first. Both handlers
 * do nothing to the window when none is open. A failed load is logged and shown as a database
 * error, and Show returns an empty result without ever showing the window.
 */
#include "basEditHarvesters.h"

#include "AppGlobals.h"
#include "MInterface.h"
#include "ModalDriver.h"
#include "forms/MessageService.h"
#include "frmEditHarvesters.h"
#include "system/EventLog.h"
#include "ui_frmEditHarvesters.h"

#include <memory>

namespace basEditHarvesters {

namespace {
std::unique_ptr<frmEditHarvesters> s_form;
HarvesterPickResult s_result;

void reportOpeningError(const AppError& e) {
    // The place name is a literal "<Name>" in this entry.
    g_oErrorOnDemand.ErrorLog(QStringLiteral("Vostra Application Error::<Name>.  Error: ") + e.description() +
                                  QStringLiteral(".  Error Source: ") + e.source() + QLatin1Char('.'),
                              EventLog::Error, QString(), e);
    // The message globals are filled before ShowMessage, which is handed all four of them.
    g_sMsgPrompt = QStringLiteral("A database error occurred while attempting to add a new Harvester Name to "
                                  "'tblHarvester'.") +
                   QStringLiteral(" (Error number = ") + QString::number(e.number()) +
                   QStringLiteral(", Error text = ") + e.description() + QLatin1Char(')');
    g_sMsgTitle = QStringLiteral("Database Error");
    g_vMsgButtonSet = vb::OKOnly;
    g_vMsgStyle = vb::Critical | vb::OKOnly;
    MInterface::ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
}
} // namespace

HarvesterPickResult frmEditHarvesters_Show(qint32 leadHarvesterId, const QVector<qint32>& currentIds) {
    // Without this reset, a run that ends without OK or Cancel would return the previous call's
    // pick from the shared result.
    s_result = HarvesterPickResult();
    s_form = std::make_unique<frmEditHarvesters>();
    s_form->controls().lblSelected->setText(QStringLiteral("Selected Harvesters"));
    try {
        s_form->loadPersons(QStringLiteral("tblHarvesters"), QStringLiteral("HarvesterID"), leadHarvesterId,
                            currentIds);
    } catch (const AppError& e) {
        reportOpeningError(e);
        // The window is dropped on failure, so frmEditHarvesters_Window reports no picker as open.
        s_form.reset();
        return HarvesterPickResult();
    }
    frmEditHarvesters_SetButtons();
    ModalDriver<frmEditHarvesters>::run(*s_form);
    // The result is copied before the reset because the handlers write it during the modal run,
    // and the next Show clears it.
    const HarvesterPickResult result = s_result;
    s_form.reset();
    return result;
}

void frmEditHarvesters_SetButtons() {
    if (s_form) s_form->SetButtons();
}

void frmEditHarvesters_OnOK() {
    if (!s_form) return;
    s_result = s_form->chosenPersons();
    s_form->closeWindow();
}

void frmEditHarvesters_OnCancel() {
    s_result = HarvesterPickResult();
    if (s_form) s_form->closeWindow();
}

frmEditHarvesters* frmEditHarvesters_Window() {
    return s_form.get();
}

} // namespace basEditHarvesters
