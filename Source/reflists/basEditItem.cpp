#include "basEditItem.h"

#include "AppGlobals.h"
#include "ListControl.h"
#include "ListItemActions.h"
#include "ModalDriver.h"
#include "ReferenceListCatalogue.h"
#include "frmEditItem.h"

#include <memory>

namespace basEditItem {

namespace {

// The module's state, as the window leaves it for its caller.
std::unique_ptr<frmEditItem> s_form;
ListEditResult s_result;
ReferenceListDef s_list; // the list being edited, from the catalogue
QStringList s_dependents;

frmEditItem& form() {
    if (!s_form) s_form = std::make_unique<frmEditItem>();
    return *s_form;
}

EditItemResult asEditItemResult(const ListEditResult& r) {
    return {r.ItemID, r.ItemName, r.Changed, r.AffectedOldID};
}

// The four actions on the loaded window, with this editor's texts.
void runAction(void (ListItemActions::*action)()) {
    frmEditItem& f = form();
    const QString item = f.EditItemName();
    ListEditorTexts texts;
    texts.module = QStringLiteral("basEditItem");
    texts.itemKind = item;
    texts.addSource = QStringLiteral("frmEditItem_Add()");
    texts.duplicateNameOnAdd = QStringLiteral(
        "The record could not be added because a record with the same name already exists in the database");
    texts.deleteRelated = QStringLiteral("Catch Survey and/or 24 hour Effort Profile");
    texts.deletePrompt = QStringLiteral("A password is required in order to Delete ") + item;
    texts.updatePrompt = QStringLiteral("A password is required in order to Update a ") + item;
    texts.replacePrompt = QStringLiteral("A password is required in order to Replace a ") + item;
    texts.addPlace = QStringLiteral("frmEditItem_OnAdd");
    texts.deletePlace = QStringLiteral("frmEditItem_OnDelete");
    texts.updatePlace = QStringLiteral("frmEditItem_OnUpdate");
    texts.replacePlace = QStringLiteral("frmEditItem_OnReplace");
    texts.replaceSource = texts.replacePlace;
    // Replace works over the module's list of dependent tables, as set up.
    ReferenceListDef list = s_list;
    list.dependents.clear();
    for (const QString& table : s_dependents) {
        // As the catalogue describes it, when it does: a scenario's rows say whose they are.
        DependentColumn d = s_list.dependentOf(table);
        d.column = GetDependentColumn(table, list.idColumn);
        list.dependents.append(d);
    }
    ListItemActions actions(list, texts, f, s_result, g_oDatabase, g_oWorkspace);
    actions.updateClearsAffectedOldID = true;
    (actions.*action)();
}

template <class List> EditItemResult editFromList(int kind, List* list) {
    ListControl ctl(list);
    const int index = ctl.listIndex();
    if (index < 0)
        frmEditItem_Setup(kind, emAdd, QString(), 0, true);
    else
        frmEditItem_Setup(kind, emAll, ctl.text(index), ctl.itemData(index), true);
    const EditItemResult result = frmEditItem_Show();
    if (result.Changed) {
        ctl.refill(s_list.table, s_list.idColumn, s_list.nameColumn);
        if (result.ItemID > 0) ctl.selectById(result.ItemID);
    }
    return result;
}

} // namespace

void frmEditItem_Setup(int kind, int mode, const QString& currentName, qint32 currentId,
                       bool passwordRequired) {
    // The name of an earlier result stays until an action sets it.
    s_result.ItemID = -1;
    s_result.Changed = false;
    s_result.AffectedOldID = -1;
    s_dependents.clear();
    if (const ReferenceListDef* list = ReferenceListCatalogue::find(kind)) {
        s_list = *list;
    } else {
        s_list = ReferenceListDef();
        s_list.nameColumn = QStringLiteral("Name");
        s_list.descrColumn = QStringLiteral("Description");
        s_list.systemIds = {-9999};
    }

    // Every opening starts from a freshly loaded window.
    s_form = std::make_unique<frmEditItem>();
    s_form->setUp(s_list, mode, currentName, currentId, passwordRequired);
    if (mode & emReplace) frmEditItem_SetDependentTables(kind);
}

EditItemResult frmEditItem_Show() {
    ModalDriver<frmEditItem>::run(form());
    const EditItemResult result = asEditItemResult(s_result);
    s_form.reset();
    return result;
}

EditItemResult frmEditItem_EditFromList(int kind, QListWidget* list) {
    return editFromList(kind, list);
}
EditItemResult frmEditItem_EditFromList(int kind, QComboBox* list) {
    return editFromList(kind, list);
}

void frmEditItem_OnAdd() {
    runAction(&ListItemActions::add);
}
void frmEditItem_OnDelete() {
    runAction(&ListItemActions::remove);
}
void frmEditItem_OnUpdate() {
    runAction(&ListItemActions::update);
}
void frmEditItem_OnReplace() {
    runAction(&ListItemActions::replace);
}
void frmEditItem_OnCancel() {
    runAction(&ListItemActions::cancel);
}

void frmEditItem_SetDependentTables(int kind) {
    if (const ReferenceListDef* list = ReferenceListCatalogue::find(kind); list && kind <= ListKind::Species)
        for (const QString& table : list->dependentTables())
            AddDependentTable(table);
}

void AddDependentTable(const QString& table) {
    s_dependents.append(table);
}

QString GetDependentColumn(const QString& table, const QString& idColumn) {
    // The lists whose items other tables name under a column of their own (a primary harvester,
    // a band, a primary observer) say so in the catalogue.
    for (const ReferenceListDef& list : ReferenceListCatalogue::all())
        if (list.kind <= ListKind::Species && list.idColumn.compare(idColumn, Qt::CaseInsensitive) == 0)
            return list.dependentColumn(table);
    return idColumn;
}

QStringList DependentTables() {
    return s_dependents;
}

frmEditItem* frmEditItem_Window() {
    return s_form.get();
}
EditItemResult frmEditItem_Result() {
    return asEditItemResult(s_result);
}
void frmEditItem_Unload() {
    s_form.reset();
}

} // namespace basEditItem
