/*
 * Runs the bootstrap replications dialog. Show reads the definition's stored count, seeds
 * g_tBootOptions with it, and runs the dialog modally while s_form points at it. OK and Cancel,
 * called from the dialog, write the count and the OK flag into g_tBootOptions and close the
 * dialog. Show returns g_tBootOptions as it stands once the dialog has closed.
 */
#include "basBootOptions.h"

#include "AppGlobals.h"
#include "EstimateDefinitionStore.h"
#include "MInterface.h"
#include "ModalDriver.h"
#include "forms/MessageService.h"
#include "frmBootOptions.h"
#include "system/EventLog.h"
#include "ui_frmBootOptions.h"

#include <QApplication>

namespace basBootOptions {

namespace {
// The dialog exists only between Show and its closing.
frmBootOptions* s_form = nullptr;
} // namespace

BootOptionsResult frmBootOptions_Show(const qint32& lngEstimateID) {
    std::optional<qint32> stored;
    // -1 names no definition: nothing is read and the default count is used.
    if (lngEstimateID != -1) {
        try {
            stored = EstimateDefinitionStore(g_oDatabase).storedNumBoot(lngEstimateID);
        } catch (const AppError& e) {
            // A failed read is logged and then shown. The dialog never opens and the caller gets
            // {false, 0}.
            g_oErrorOnDemand.ErrorLog(
                QStringLiteral("Vostra Application Error::basBootOptions::_Show.  Error: ") +
                    e.description() + QStringLiteral(".  Error Source: ") + e.source() + QLatin1Char('.'),
                EventLog::Error, QString(), e);
            g_sMsgPrompt = QStringLiteral("A database error occurred while reading from the table "
                                          "'tblConfidenceIntervalOptions'. Error number = ") +
                           QString::number(e.number()) + QStringLiteral(", Error Description: ") +
                           e.description() + QStringLiteral("  Navigation cancelled.");
            g_vMsgStyle = vb::OKOnly + vb::Critical;
            g_vMsgButtonSet = vb::OKOnly;
            g_sMsgTitle = QStringLiteral("Navigation Error");
            MInterface::ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
            return BootOptionsResult{false, 0};
        }
    }
    // A definition with no stored count starts at BootCount::kDefault.
    g_tBootOptions.NumBoot = stored.value_or(BootCount::kDefault);

    frmBootOptions window(QApplication::activeWindow());
    window.controls().txtNumBoot->setText(QString::number(g_tBootOptions.NumBoot));
    window.controls().txtNumBoot->selectAll();
    // OK is cleared before the dialog runs, so any closing other than through OnOK answers false.
    g_tBootOptions.OK = false;
    // s_form is set only while the dialog runs, so OK or Cancel arriving outside it finds null and
    // does nothing.
    s_form = &window;
    ModalDriver<frmBootOptions>::run(window);
    s_form = nullptr;
    return g_tBootOptions;
}

void frmBootOptions_OnOK() {
    if (!s_form) return;
    QLineEdit* box = s_form->controls().txtNumBoot;
    const std::optional<qint32> count = BootCount::parse(box->text());
    // A refused count keeps the dialog open with the text selected so it can be retyped;
    // g_tBootOptions is left unchanged.
    if (!count) {
        MessageService::MsgBox(BootCount::refusalText(), vb::OKOnly + vb::Exclamation, g_oApp.Title());
        box->setFocus();
        box->selectAll();
        return;
    }
    g_tBootOptions.NumBoot = *count;
    g_tBootOptions.OK = true;
    s_form->accept();
}

void frmBootOptions_OnCancel() {
    g_tBootOptions.OK = false;
    if (s_form) s_form->reject();
}

} // namespace basBootOptions
