/*
 * Closes a data-entry window whose lists failed to load: its saving buttons are disabled, the
 * abandon text is shown, and the window's rejection is queued.
 */
#include "ListLoadWindow.h"

#include "AppGlobals.h"
#include "ListLoader.h"
#include "forms/MessageService.h"

#include <QDialog>
#include <QPushButton>

namespace ListLoadWindow {

void abandon(QDialog* window, const QList<QPushButton*>& savingButtons) {
    for (QPushButton* button : savingButtons)
        button->setEnabled(false);
    MessageService::MsgBox(ListLoader::abandonText(), vb::OKOnly | vb::Exclamation, g_oApp.Title());
    QMetaObject::invokeMethod(window, &QDialog::reject, Qt::QueuedConnection);
}

} // namespace ListLoadWindow
