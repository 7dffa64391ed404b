/*
 * Runs the observer picker in the same way as the harvester picker. Show sets the window's record
 * kind and prompt, loads the people from tblObserverNames around the lead observer, runs it
 * modally and returns what OnOK or OnCancel left in the shared result, destroying the window
 * afterwards. If the load fails, Show drops the window and returns an empty result without
 * reporting anything.
 */
#include "basEditObservers.h"

#include "AppError.h"
#include "ModalDriver.h"
#include "frmEditObservers.h"

#include <memory>

namespace basEditObservers {

namespace {
std::unique_ptr<frmEditObservers> s_form;
ObserverPickResult s_result;
} // namespace

ObserverPickResult frmEditObservers_Show(const QString& prompt, const QString& recordKind,
                                         qint32 leadObserverId, const QVector<qint32>& currentIds) {
    // The result is cleared so that a run ending without either button never returns an earlier
    // pick.
    s_result = ObserverPickResult();
    s_form = std::make_unique<frmEditObservers>();
    s_form->setEditItemName(recordKind);
    s_form->setPrompt(prompt);
    try {
        // Observer IDs are compared whole (32 bits) with the lead's.
        s_form->loadPersons(QStringLiteral("tblObserverNames"), QStringLiteral("ObserverID"), leadObserverId,
                            currentIds);
    } catch (const AppError&) {
        // Not reported: the caller keeps its selection.
        s_form.reset();
        return ObserverPickResult();
    }
    frmEditObservers_SetButtons();
    ModalDriver<frmEditObservers>::run(*s_form);
    const ObserverPickResult result = s_result;
    s_form.reset();
    return result;
}

void frmEditObservers_SetButtons() {
    if (s_form) s_form->SetButtons();
}

void frmEditObservers_OnOK() {
    if (!s_form) return;
    s_result = s_form->chosenPersons();
    s_form->closeWindow();
}

void frmEditObservers_OnCancel() {
    s_result = ObserverPickResult();
    if (s_form) s_form->closeWindow();
}

frmEditObservers* frmEditObservers_Window() {
    return s_form.get();
}

} // namespace basEditObservers
