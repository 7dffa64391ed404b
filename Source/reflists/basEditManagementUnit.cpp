#include "basEditManagementUnit.h"

#include "AppGlobals.h"
#include "ListControl.h"
#include "ListEditorSupport.h"
#include "ListItemMerger.h"
#include "LookupTable.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "dao/TransactionScope.h"
#include "ScreenPointer.h"
#include "forms/MessageService.h"
#include "frmEditManagementUnit.h"
#include "ui_frmEditManagementUnit.h"

#include <QRegularExpression>
#include <memory>

namespace basEditManagementUnit {

namespace {

using namespace ListEditorSupport;

const QString kModule = QStringLiteral("basEditManagementUnit");
const QString kItemKind = QStringLiteral("Management Unit");

std::unique_ptr<frmEditManagementUnit> s_form;
EditItemResult s_result;

frmEditManagementUnit& form() {
    if (!s_form) s_form = std::make_unique<frmEditManagementUnit>();
    return *s_form;
}

LookupTable unitTable() {
    return LookupTable(frmEditManagementUnit::TableName(), frmEditManagementUnit::IDColumn(),
                       frmEditManagementUnit::NameColumn(), frmEditManagementUnit::DescrColumn());
}

// The tables a merge of units re-points, in this order; the column is ManagementUnitID in each.
// A scenario definition's UseInterviewsFromMU is not among them.
QList<ListItemMerger::DependentTable> dependentTables() {
    QList<ListItemMerger::DependentTable> tables;
    for (const char* name : {"tblGearCount_Flight", "tblCatchSurveys_Episode", "tblAccessSiteDescriptions",
                             "tblAreaOpenings", "tblAreasInterestDefinitions", "tblPbarScenarioDefinitions",
                             "tblCpueAggregationScenarioDefinitions"})
        tables.append({QString::fromLatin1(name), frmEditManagementUnit::IDColumn()});
    return tables;
}

void refillExisting(Ui::frmEditManagementUnit& ui) {
    MInterface::FillListFromDB(ui.lstExisting, frmEditManagementUnit::TableName(),
                               frmEditManagementUnit::IDColumn(), frmEditManagementUnit::NameColumn());
}

template <class List> EditItemResult editFromList(List* list) {
    ListControl ctl(list);
    const int index = ctl.listIndex();
    if (index < 0)
        frmEditManagementUnit_Setup(emAdd, 0, true);
    else
        frmEditManagementUnit_Setup(emAll, ctl.itemData(index), true);
    const EditItemResult result = frmEditManagementUnit_Show();
    if (result.Changed) {
        ctl.refill(frmEditManagementUnit::TableName(), frmEditManagementUnit::IDColumn(),
                   frmEditManagementUnit::NameColumn());
        if (result.ItemID > 0) ctl.selectById(result.ItemID);
    }
    return result;
}

} // namespace

void frmEditManagementUnit_Setup(int mode, qint32 currentId, bool passwordRequired) {
    s_result.ItemID = -1;
    s_result.AffectedOldID = -1;
    s_result.Changed = false;

    s_form = std::make_unique<frmEditManagementUnit>();
    frmEditManagementUnit& f = *s_form;
    Ui::frmEditManagementUnit& ui = f.controls();
    refillExisting(ui);
    const int index = MInterface::FindListIndex(ui.lstExisting, QVariant(currentId));
    const QString currentName = index >= 0 ? ui.lstExisting->item(index)->text() : QString();
    f.setEditMode(mode);
    f.setCurrentItemName(currentName);
    f.setCurrentItemID(currentId);
    f.setPasswordRequired(passwordRequired);
    ui.lblNameToUpdate->setText(currentName);
    ui.lblNameToDelete->setText(currentName);
    ui.lblNameToReplace->setText(currentName);
}

EditItemResult frmEditManagementUnit_Show() {
    ModalDriver<frmEditManagementUnit>::run(form());
    const EditItemResult result = s_result;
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
    static const QRegularExpression rule(QStringLiteral("\\A[A-Z][0-9][0-9]?[a-z]:   .*\\z"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return rule.match(name).hasMatch();
}

bool IsValidManagementUnitName(const QString& name) {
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

void frmEditManagementUnit_OnAdd() {
    frmEditManagementUnit& f = form();
    Ui::frmEditManagementUnit& ui = f.controls();
    const QString source = QStringLiteral("frmEditManagementUnit_Add()");
    try {
        const QString name = ui.txtAddName->text().trimmed();
        const QString descr = ui.txtAddDescr->text().trimmed();
        ui.txtAddName->setText(name);
        ui.txtAddDescr->setText(descr);
        if (name.isEmpty())
            throw AppError(kValidationError, source,
                           QStringLiteral("The record could not be added because the Name cannot be blank."));
        if (!IsValidManagementUnitName(name)) return;
        // One row, written without a transaction of its own.
        const LookupTable table = unitTable();
        if (table.nameExists(name))
            throw AppError(
                kValidationError, source,
                QStringLiteral("The Management Unit record could not be added because a record with the "
                               "same name already exists in the database"));
        const qint32 id = table.insert(name, descr);
        s_result.Changed = true;
        s_result.ItemID = id;
        s_result.ItemName = name;
        f.unload();
    } catch (const std::exception& ex) {
        const AppError e = asAppError(ex, QStringLiteral("frmEditManagementUnit_OnAdd"));
        const QString text = e.number() == 3022 ? e.description() + duplicateKeyNote() : e.description();
        reportFailure(kModule, QStringLiteral("frmEditManagementUnit_OnAdd"), e, dbAdd, kItemKind, text);
        refillExisting(ui);
        ui.cboReplaceWith->clear();
    }
}

void frmEditManagementUnit_OnDelete() {
    frmEditManagementUnit& f = form();
    // The system unit: ID -9999, or "Not Provided" in exactly this capitalisation.
    if (f.CurrentItemID() == -9999 ||
        f.CurrentItemName().contains(QLatin1String("Not Provided"), Qt::CaseSensitive)) {
        refuseSystemRecord();
        return;
    }
    if (!passwordGiven(f.PasswordRequired(),
                       QStringLiteral("A password is required in order to Delete a Management Unit")))
        return;
    if (!confirm(deleteConfirmation(kItemKind, QStringLiteral("Catch Survey and/or 24 hour Effort Profile")),
                 QStringLiteral("Confirm Multiple Record Deletion")))
        return;
    try {
        WaitCursor hourglass;
        TransactionScope transaction(g_oWorkspace);
        unitTable().remove(f.CurrentItemID());
        transaction.commit();
        s_result.Changed = true;
        s_result.AffectedOldID = f.CurrentItemID();
        s_result.ItemID = -1;
        s_result.ItemName = QString();
        f.unload();
    } catch (const std::exception& ex) {
        reportFailure(kModule, QStringLiteral("_OnDelete"), asAppError(ex, QStringLiteral("_OnDelete")),
                      dbDelete, kItemKind);
    }
}

void frmEditManagementUnit_OnUpdate() {
    frmEditManagementUnit& f = form();
    Ui::frmEditManagementUnit& ui = f.controls();
    if (!passwordGiven(f.PasswordRequired(),
                       QStringLiteral("A password is required in order to Update a Management Unit")))
        return;
    try {
        const QString name = ui.txtUpdatedName->text().trimmed();
        const QString descr = ui.txtUpdateDescr->text().trimmed();
        const QString source = QStringLiteral("Update");
        if (name.isEmpty())
            throw AppError(
                kValidationError, source,
                QStringLiteral("The new Management Unit name cannot be blank. Please enter a name to "
                               "update to"));
        if (!IsValidManagementUnitName(name)) return;
        const LookupTable table = unitTable();
        if (table.nameExists(name))
            throw AppError(
                kValidationError, source,
                QStringLiteral("Unable to update the Management Unit name to '") + name +
                    QStringLiteral("' because this name is already ") +
                    QStringLiteral("used by another Management Unit. Please select a different name"));
        if (!confirm(updateConfirmation(kItemKind, f.CurrentItemName(), name),
                     QStringLiteral("Confirm Record Update")))
            return;
        WaitCursor hourglass;
        TransactionScope transaction(g_oWorkspace);
        table.update(f.CurrentItemID(), name, descr);
        transaction.commit();
        s_result.Changed = true;
        s_result.ItemID = f.CurrentItemID();
        s_result.ItemName = name;
        f.unload();
    } catch (const std::exception& ex) {
        reportFailure(kModule, QStringLiteral("_OnUpdate"), asAppError(ex, QStringLiteral("_OnUpdate")),
                      dbUpdate, kItemKind);
    }
}

void frmEditManagementUnit_OnReplace() {
    frmEditManagementUnit& f = form();
    Ui::frmEditManagementUnit& ui = f.controls();
    if (!passwordGiven(f.PasswordRequired(),
                       QStringLiteral("A password is required in order to Replace a Management Unit")))
        return;
    try {
        const int chosen = chosenIndex(ui.cboReplaceWith);
        if (chosen < 0)
            throw AppError(kValidationError, QStringLiteral("frmEditManagementUnit_OnReplace"),
                           QStringLiteral("No Management Unit has been chosen to replace it with"));
        const QString newName = ui.cboReplaceWith->itemText(chosen);
        const qint32 newId = MInterface::ItemData(ui.cboReplaceWith, chosen);
        if (!confirm(replaceConfirmation(kItemKind, f.CurrentItemName(), newName),
                     QStringLiteral("Confirm Record Replacement")))
            return;
        WaitCursor hourglass;
        TransactionScope transaction(g_oWorkspace);
        ListItemMerger::merge(g_oDatabase, frmEditManagementUnit::TableName(),
                              frmEditManagementUnit::IDColumn(), dependentTables(), f.CurrentItemID(), newId);
        transaction.commit();
        s_result.Changed = true;
        s_result.ItemID = newId;
        s_result.ItemName = newName;
        s_result.AffectedOldID = f.CurrentItemID();
        f.unload();
    } catch (const std::exception& ex) {
        reportFailure(kModule, QStringLiteral("_OnReplace"), asAppError(ex, QStringLiteral("_OnReplace")),
                      dbReplace, kItemKind);
    }
}

void frmEditManagementUnit_OnCancel() {
    s_result.Changed = false;
    s_result.ItemID = 0;
    s_result.ItemName = QString();
    form().unload();
}

frmEditManagementUnit* frmEditManagementUnit_Window() {
    return s_form.get();
}
EditItemResult frmEditManagementUnit_Result() {
    return s_result;
}
void frmEditManagementUnit_Unload() {
    s_form.reset();
}

} // namespace basEditManagementUnit
