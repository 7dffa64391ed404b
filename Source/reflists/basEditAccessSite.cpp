/*
 * Runs the access-site editor window as a modal dialog and keeps its state between a caller's
 * calls. Setup builds a fresh window and clears the result, Show runs the window and then destroys
 * it, and each button handler builds a ListItemActions over the window and the shared result
 * record. The window, the result and the two flags from the last unit look-up live in this file's
 * anonymous namespace, so a second Setup replaces the window. For a mode with Update, the site's
 * management unit is read from the table before the window is shown. EditFromList wraps Setup and
 * Show for a list control and refills that list afterwards.
 */
#include "basEditAccessSite.h"

#include "AppGlobals.h"
#include "ListControl.h"
#include "ListItemActions.h"
#include "LookupTable.h"
#include "ModalDriver.h"
#include "frmEditAccessSite.h"

#include <memory>

namespace basEditAccessSite {

namespace {

// Null until Setup or form() creates it, and null again after Show or Unload.
std::unique_ptr<frmEditAccessSite> s_form;
// The actions fill this while the window runs; Setup clears its ID, old ID and changed flag but
// keeps the name.
ListEditResult s_result;
// How the last look-up of the current site's unit went.
bool s_siteFound = false;
// True only when the site's row exists and its unit column is null; s_siteFound false means no row
// for the current ID.
bool s_unitIsNull = false;

// Creates a window on demand, so Show and the handlers always have one, though such a window has
// not been set up.
frmEditAccessSite& form() {
    if (!s_form) s_form = std::make_unique<frmEditAccessSite>();
    return *s_form;
}

// Copies the shared record into the access-site result type, field by field.
AccessSiteEditResult asSiteResult(const ListEditResult& r) {
    return {r.ItemID, r.ItemName, r.Changed, r.DisplayName, r.AffectedOldID};
}

// The four actions on the loaded window, with this editor's texts.
void runAction(void (ListItemActions::*action)()) {
    // Each click gets a new ListItemActions bound to the catalogue entry, these texts, the live
    // window and the shared result, and the member pointer picks which action runs on it;
    // noUnitText is the message for an Add with no management unit chosen.
    ListEditorTexts texts;
    texts.module = QStringLiteral("basEditAccessSite");
    texts.itemKind = QStringLiteral("Access Site");
    texts.addSource = QStringLiteral("frmEditAccessSite_Add()");
    texts.duplicateNameOnAdd =
        QStringLiteral("The Access Site record could not be added because a record with "
                       "the same name already exists in the database");
    texts.deleteRelated = QStringLiteral("Effort Profile");
    texts.deletePrompt = QStringLiteral("A password is required in order to Delete an Access Site");
    texts.updatePrompt = QStringLiteral("A password is required in order to Update an Access Site");
    texts.replacePrompt = QStringLiteral("A password is required in order to Replace an Access Site");
    texts.addPlace = QStringLiteral("frmEditAccessSite_OnAdd");
    texts.deletePlace = QStringLiteral("frmEditAccessSite_OnDelete");
    texts.updatePlace = QStringLiteral("frmEditAccessSite_OnUpdate");
    texts.replacePlace = QStringLiteral("frmEditAccessSite_OnReplace");
    texts.replaceSource = texts.replacePlace;
    texts.noUnitText =
        QStringLiteral("The record could not be added because a Management Unit has not been selected");
    ListItemActions actions(frmEditAccessSite::list(), texts, form(), s_result, g_oDatabase, g_oWorkspace);
    (actions.*action)();
}

template <class List> AccessSiteEditResult editFromList(List* list) {
    ListControl ctl(list);
    const int index = ctl.listIndex();
    // With nothing selected (index below 0) the editor opens for Add with ID -1; otherwise it
    // opens for all actions on the selected entry's text and item data, always behind the
    // password.
    if (index < 0)
        frmEditAccessSite_Setup(emAdd, QString(), -1, true);
    else
        frmEditAccessSite_Setup(emAll, ctl.text(index), ctl.itemData(index), true);
    const AccessSiteEditResult result = frmEditAccessSite_Show();
    // The list is refilled from the sites table only after a change, and the returned ID is then
    // selected even when it is -1.
    if (result.Changed) {
        ctl.refill(frmEditAccessSite::TableName(), frmEditAccessSite::IDColumn(),
                   frmEditAccessSite::NameColumn());
        ctl.selectById(result.ItemID);
    }
    return result;
}

} // namespace

void frmEditAccessSite_Setup(int mode, const QString& currentName, qint32 currentId, bool passwordRequired) {
    s_result.ItemID = -1;
    s_result.AffectedOldID = -1;
    s_result.Changed = false;

    // Always discards any loaded window and builds a new one, so nothing from an earlier opening
    // carries over.
    s_form = std::make_unique<frmEditAccessSite>();
    s_form->setUp(mode, currentName, currentId, passwordRequired);
    // Only modes that include Update look up the site's unit and tell the window whether the row
    // and its unit were found.
    if (mode & emUpdate) {
        frmEditAccessSite_LoadCurrentMUID();
        s_form->showSiteUnit(s_siteFound, s_unitIsNull);
    }
}

void frmEditAccessSite_LoadCurrentMUID() {
    frmEditAccessSite& f = form();
    // Reads the unit column for the window's current ID through a bound parameter, with quoted
    // names. No row gives found false and CurrentMUID -1; a row with a null unit gives found true,
    // null true and -1; a row whose unit is 4 gives 4, read from the only selected field.
    const dao::Recordset rs =
        g_oDatabase.OpenRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                      .arg(LookupTable::quoted(frmEditAccessSite::MUIDColumn()),
                                           LookupTable::quoted(frmEditAccessSite::TableName()),
                                           LookupTable::quoted(frmEditAccessSite::IDColumn())),
                                  {f.CurrentItemID()});
    s_siteFound = !rs.isEOF();
    s_unitIsNull = s_siteFound && rs.isNull(frmEditAccessSite::MUIDColumn());
    f.setCurrentMUID(s_siteFound && !s_unitIsNull ? qint32(rs.Fields(0).toLongLong()) : -1);
}

AccessSiteEditResult frmEditAccessSite_Show() {
    // Blocks until the window closes, takes the result before destroying the window, and leaves
    // Window() null afterwards.
    ModalDriver<frmEditAccessSite>::run(form());
    const AccessSiteEditResult result = asSiteResult(s_result);
    s_form.reset();
    return result;
}

AccessSiteEditResult frmEditAccessSite_EditFromList(QListWidget* list) {
    return editFromList(list);
}
AccessSiteEditResult frmEditAccessSite_EditFromList(QComboBox* list) {
    return editFromList(list);
}

// Button handlers: each runs one ListItemActions action against the loaded window.
void frmEditAccessSite_OnAdd() {
    runAction(&ListItemActions::add);
}
void frmEditAccessSite_OnDelete() {
    runAction(&ListItemActions::remove);
}
void frmEditAccessSite_OnUpdate() {
    runAction(&ListItemActions::update);
}
void frmEditAccessSite_OnReplace() {
    runAction(&ListItemActions::replace);
}
void frmEditAccessSite_OnCancel() {
    runAction(&ListItemActions::cancel);
}

frmEditAccessSite* frmEditAccessSite_Window() {
    return s_form.get();
}
AccessSiteEditResult frmEditAccessSite_Result() {
    return asSiteResult(s_result);
}
// Does nothing when no window is loaded.
void frmEditAccessSite_Unload() {
    s_form.reset();
}

} // namespace basEditAccessSite
