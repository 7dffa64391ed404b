/*
 * Runs the management-unit editor window modally, in the same pattern as the access-site editor.
 * Setup builds a fresh window and clears the shared result, Show runs the window and destroys it,
 * and each button handler builds a ListItemActions over the window and that result. Unlike the
 * access-site editor, it opens by ID alone and adds a name rule: the actions accept a name only
 * when it matches a fixed pattern, and a rejected name gets a format message. EditFromList wraps
 * Setup and Show for a list control and refills the list after a change.
 */
#include "basEditManagementUnit.h"

#include "AppGlobals.h"
#include "ListControl.h"
#include "ListItemActions.h"
#include "MInterface.h"
#include "ModalDriver.h"
#include "forms/MessageService.h"
#include "frmEditManagementUnit.h"

#include <QRegularExpression>
#include <memory>

namespace basEditManagementUnit {

namespace {

// Null until Setup or form() creates it, and null again after Show or Unload.
std::unique_ptr<frmEditManagementUnit> s_form;
// The actions write this; Setup clears its ID, old ID and changed flag but not its name.
ListEditResult s_result;

// Creates a window that has not been set up, on demand, so Show and the handlers always have one.
frmEditManagementUnit& form() {
    if (!s_form) s_form = std::make_unique<frmEditManagementUnit>();
    return *s_form;
}

// Copies the shared record into the generic result type, field by field.
EditItemResult asEditItemResult(const ListEditResult& r) {
    return {r.ItemID, r.ItemName, r.Changed, r.AffectedOldID};
}

// The four actions on the loaded window, with this editor's texts and its name rule.
void runAction(void (ListItemActions::*action)()) {
    // The catalogue entry, these texts, the live window and the shared result go to a fresh
    // ListItemActions for each click.
    ListEditorTexts texts;
    texts.module = QStringLiteral("basEditManagementUnit");
    texts.itemKind = QStringLiteral("Management Unit");
    texts.addSource = QStringLiteral("frmEditManagementUnit_Add()");
    texts.duplicateNameOnAdd =
        QStringLiteral("The Management Unit record could not be added because a record "
                       "with the same name already exists in the database");
    texts.deleteRelated = QStringLiteral("Catch Survey and/or 24 hour Effort Profile");
    texts.deletePrompt = QStringLiteral("A password is required in order to Delete a Management Unit");
    texts.updatePrompt = QStringLiteral("A password is required in order to Update a Management Unit");
    texts.replacePrompt = QStringLiteral("A password is required in order to Replace a Management Unit");
    texts.addPlace = QStringLiteral("frmEditManagementUnit_OnAdd");
    texts.deletePlace = QStringLiteral("_OnDelete");
    texts.updatePlace = QStringLiteral("_OnUpdate");
    texts.replacePlace = QStringLiteral("_OnReplace");
    texts.replaceSource = QStringLiteral("frmEditManagementUnit_OnReplace");
    ListItemActions actions(frmEditManagementUnit::list(), texts, form(), s_result, g_oDatabase,
                            g_oWorkspace);
    // The actions check names through IsValidManagementUnitName, which shows the format message
    // itself before it rejects one.
    actions.acceptsName = IsValidManagementUnitName;
    (actions.*action)();
}

template <class List> EditItemResult editFromList(List* list) {
    ListControl ctl(list);
    const int index = ctl.listIndex();
    // With nothing selected the editor opens for Add with ID 0; otherwise it opens for all actions
    // on the selected entry's item data, behind the password.
    if (index < 0)
        frmEditManagementUnit_Setup(emAdd, 0, true);
    else
        frmEditManagementUnit_Setup(emAll, ctl.itemData(index), true);
    const EditItemResult result = frmEditManagementUnit_Show();
    if (result.Changed) {
        ctl.refill(frmEditManagementUnit::TableName(), frmEditManagementUnit::IDColumn(),
                   frmEditManagementUnit::NameColumn());
        // Only a positive ID is selected after the refill, so a result ID of -1 or 0 leaves
        // nothing selected.
        if (result.ItemID > 0) ctl.selectById(result.ItemID);
    }
    return result;
}

} // namespace

void frmEditManagementUnit_Setup(int mode, qint32 currentId, bool passwordRequired) {
    s_result.ItemID = -1;
    s_result.AffectedOldID = -1;
    s_result.Changed = false;

    // Discards any loaded window and builds a new one; unlike the access-site editor there is no
    // look-up first, and the window gets the ID alone.
    s_form = std::make_unique<frmEditManagementUnit>();
    s_form->setUp(mode, currentId, passwordRequired);
}

EditItemResult frmEditManagementUnit_Show() {
    // Blocks until the window closes, copies the result, then destroys the window so Window() is
    // null.
    ModalDriver<frmEditManagementUnit>::run(form());
    const EditItemResult result = asEditItemResult(s_result);
    s_form.reset();
    return result;
}

EditItemResult frmEditManagementUnit_EditFromList(QListWidget* list) {
    return editFromList(list);
}
EditItemResult frmEditManagementUnit_EditFromList(QComboBox* list) {
    return editFromList(list);
}

bool MatchesManagementUnitNameRule(const QString& name) {
    // Matches the whole string (\A to \z): one capital A to Z, one or two digits, one lowercase
    // letter, a colon, exactly three spaces, then any text, line breaks included. "B12c:   Lower
    // reach" matches, while "B12c:  Lower reach" (two spaces) and "b1a:   x" (lowercase first) do
    // not. The pattern is compiled once.
    static const QRegularExpression rule(QStringLiteral("\\A[A-Z][0-9][0-9]?[a-z]:   .*\\z"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return rule.match(name).hasMatch();
}

bool IsValidManagementUnitName(const QString& name) {
    // A match returns true with no message; otherwise the shared message globals are filled, shown
    // as an OK-only information box, and false is returned.
    if (MatchesManagementUnitNameRule(name)) return true;
    g_sMsgPrompt =
        QStringLiteral("New Management units must follow the following format:") + QStringLiteral("\r\n") +
        QStringLiteral(" Management Unit (e.g. D2) followed by a '':'', followed by 3 spaces, then a brief "
                       "textual description for the Management Unit (e.g. ''") +
        QStringLiteral("Mission Bridge to Hope") + QStringLiteral("'').");
    g_sMsgTitle = QStringLiteral("Format Error");
    g_vMsgButtonSet = vb::OKOnly;
    g_vMsgStyle = vb::Information;
    MInterface::ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
    return false;
}

// Button handlers: each runs one ListItemActions action on the loaded window.
void frmEditManagementUnit_OnAdd() {
    runAction(&ListItemActions::add);
}
void frmEditManagementUnit_OnDelete() {
    runAction(&ListItemActions::remove);
}
void frmEditManagementUnit_OnUpdate() {
    runAction(&ListItemActions::update);
}
void frmEditManagementUnit_OnReplace() {
    runAction(&ListItemActions::replace);
}
void frmEditManagementUnit_OnCancel() {
    runAction(&ListItemActions::cancel);
}

// Null when no window is loaded.
frmEditManagementUnit* frmEditManagementUnit_Window() {
    return s_form.get();
}
EditItemResult frmEditManagementUnit_Result() {
    return asEditItemResult(s_result);
}
// Does nothing when no window is loaded.
void frmEditManagementUnit_Unload() {
    s_form.reset();
}

} // namespace basEditManagementUnit
