#include "basEditItem.h"

#include "AppGlobals.h"
#include "ListControl.h"
#include "ListEditorSupport.h"
#include "ListItemMerger.h"
#include "LookupTable.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "dao/TransactionScope.h"
#include "ScreenPointer.h"
#include "frmEditItem.h"
#include "ui_frmEditItem.h"

#include <memory>

namespace basEditItem {

namespace {

using namespace ListEditorSupport;

const QString kModule = QStringLiteral("basEditItem");

struct KindInfo {
    QString itemName;
    QString table;
    QString idColumn;
    QString descrColumn;
};

const KindInfo* kindInfo(int kind) {
    static const KindInfo kinds[] = {
        {QStringLiteral("Observation Mode"), QStringLiteral("tblObservationModeDescriptions"),
         QStringLiteral("ObservationModeID"), QStringLiteral("Description")},
        {QStringLiteral("Harvester"), QStringLiteral("tblHarvesters"), QStringLiteral("HarvesterID"),
         QStringLiteral("Description")},
        {QStringLiteral("Native Band"), QStringLiteral("tblNativeBands"), QStringLiteral("BandAffiliationID"),
         QStringLiteral("Description")},
        {QStringLiteral("Observer"), QStringLiteral("tblObserverNames"), QStringLiteral("ObserverID"),
         QStringLiteral("Details")},
        {QStringLiteral("Observation Method"), QStringLiteral("tblObservationTechnique"),
         QStringLiteral("ObservationMethodID"), QStringLiteral("Description")},
        {QStringLiteral("Permit Number"), QStringLiteral("tblPermitDescriptions"), QStringLiteral("PermitID"),
         QStringLiteral("Description")},
        {QStringLiteral("Observation Conditions"), QStringLiteral("tblObservationConditionsDescriptions"),
         QStringLiteral("ObservationConditionsID"), QStringLiteral("Description")},
        {QStringLiteral("Gear Types"), QStringLiteral("tblGearTypeDescriptions"),
         QStringLiteral("GearTypeID"), QStringLiteral("Description")},
        {QStringLiteral("Species"), QStringLiteral("tblSpecies"), QStringLiteral("SpeciesID"),
         QStringLiteral("Description")},
    };
    return kind >= 0 && kind < int(std::size(kinds)) ? &kinds[kind] : nullptr;
}

// The module's state, as the window leaves it for its caller.
std::unique_ptr<frmEditItem> s_form;
EditItemResult s_result;
int s_kind = -1;
QString s_table, s_idColumn, s_nameColumn;
QStringList s_dependents;

frmEditItem& form() {
    if (!s_form) s_form = std::make_unique<frmEditItem>();
    return *s_form;
}

LookupTable tableOf(const frmEditItem& f) {
    return LookupTable(f.TableName(), f.IDColumn(), f.NameColumn(), f.DescrColumn());
}

bool isSystemRecord(const frmEditItem& f) {
    return f.CurrentItemID() == -9999 ||
           f.CurrentItemName().toUpper().contains(QLatin1String("NOT PROVIDED")) ||
           (s_kind == ObservationMode && f.CurrentItemID() == 6);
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
        ctl.refill(s_table, s_idColumn, s_nameColumn);
        if (result.ItemID > 0) ctl.selectById(result.ItemID);
    }
    return result;
}

} // namespace

void frmEditItem_Setup(int kind, int mode, const QString& currentName, qint32 currentId,
                       bool passwordRequired) {
    s_result.ItemID = -1;
    s_result.Changed = false;
    s_result.AffectedOldID = -1;
    s_kind = kind;
    s_dependents.clear();

    // Every opening starts from a freshly loaded window.
    s_form = std::make_unique<frmEditItem>();
    frmEditItem& f = *s_form;
    Ui::frmEditItem& ui = f.controls();
    f.setNameColumn(QStringLiteral("Name"));
    f.setDescrColumn(QStringLiteral("Description"));
    QString itemName;
    if (const KindInfo* info = kindInfo(kind)) {
        itemName = info->itemName;
        f.setTableName(info->table);
        f.setIDColumn(info->idColumn);
        f.setDescrColumn(info->descrColumn);
    }
    f.setEditMode(mode);
    f.setEditItemName(itemName);
    f.setCurrentItemName(currentName);
    f.setCurrentItemID(currentId);
    f.setPasswordRequired(passwordRequired);

    if (mode & emAdd) {
        ui.lblAddName->setText(itemName + QStringLiteral(" Name:"));
        ui.lblAddDescr->setText(QStringLiteral("Description:"));
        ui.lblAddExistingList->setText(QStringLiteral("Existing ") + itemName + QStringLiteral(" Names:"));
        MInterface::FillListFromDB(ui.lstExistingNames, f.TableName(), f.IDColumn(), f.NameColumn());
    }
    if (mode & emDelete) {
        ui.lblDeleteName->setText(itemName + QStringLiteral(" Name To Delete:"));
        ui.lblNameToDelete->setText(currentName);
    }
    if (mode & emUpdate) {
        ui.lblUpdateFromName->setText(itemName + QStringLiteral(" Name To Update:"));
        ui.lblNameToUpdate->setText(currentName);
        ui.lblUpdateToName->setText(QStringLiteral("New ") + itemName + QStringLiteral(" Name:"));
        ui.lblUpdateDescr->setText(QStringLiteral("Description:"));
    }
    if (mode & emReplace) {
        ui.lblReplaceName->setText(QStringLiteral("Replace ") + itemName + QStringLiteral(" Name:"));
        ui.lblNameToReplace->setText(currentName);
        ui.lblReplaceWith->setText(QStringLiteral("With ") + itemName + QStringLiteral(" Name:"));
        frmEditItem_SetDependentTables(kind);
    }
    s_table = f.TableName();
    s_idColumn = f.IDColumn();
    s_nameColumn = f.NameColumn();
}

EditItemResult frmEditItem_Show() {
    ModalDriver<frmEditItem>::run(form());
    const EditItemResult result = s_result;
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
    frmEditItem& f = form();
    Ui::frmEditItem& ui = f.controls();
    const QString source = QStringLiteral("frmEditItem_Add()");
    try {
        const QString name = ui.txtAddName->text().trimmed();
        const QString descr = ui.txtAddDescr->text().trimmed();
        ui.txtAddName->setText(name);
        ui.txtAddDescr->setText(descr);
        if (name.isEmpty())
            throw AppError(kValidationError, source,
                           QStringLiteral("The record could not be added because the Name cannot be blank."));
        const LookupTable table = tableOf(f);
        TransactionScope transaction(g_oWorkspace);
        if (table.nameExists(name))
            throw AppError(
                kValidationError, source,
                QStringLiteral("The record could not be added because a record with the same name already "
                               "exists in the database"));
        const qint32 id = table.insert(name, descr);
        transaction.commit();
        s_result.Changed = true;
        s_result.ItemID = id;
        s_result.ItemName = name;
        f.unload();
    } catch (const std::exception& ex) {
        const AppError e = asAppError(ex, QStringLiteral("frmEditItem_OnAdd"));
        const QString text = e.number() == 3022 ? e.description() + duplicateKeyNote() : e.description();
        reportFailure(kModule, QStringLiteral("frmEditItem_OnAdd"), e, dbAdd, f.EditItemName(), text);
        MInterface::FillListFromDB(ui.lstExistingNames, f.TableName(), f.IDColumn(), f.NameColumn());
        ui.cboReplaceWith->clear();
    }
}

void frmEditItem_OnDelete() {
    frmEditItem& f = form();
    if (isSystemRecord(f)) {
        refuseSystemRecord();
        return;
    }
    if (!passwordGiven(f.PasswordRequired(),
                       QStringLiteral("A password is required in order to Delete ") + f.EditItemName()))
        return;
    if (!confirm(deleteConfirmation(f.EditItemName(),
                                    QStringLiteral("Catch Survey and/or 24 hour Effort Profile")),
                 QStringLiteral("Confirm Multiple Record Deletion")))
        return;
    try {
        WaitCursor hourglass;
        TransactionScope transaction(g_oWorkspace);
        tableOf(f).remove(f.CurrentItemID());
        transaction.commit();
        s_result.Changed = true;
        s_result.AffectedOldID = f.CurrentItemID();
        s_result.ItemID = -1;
        s_result.ItemName = QString();
        f.unload();
    } catch (const std::exception& ex) {
        reportFailure(kModule, QStringLiteral("frmEditItem_OnDelete"),
                      asAppError(ex, QStringLiteral("frmEditItem_OnDelete")), dbDelete, f.EditItemName());
    }
}

void frmEditItem_OnUpdate() {
    frmEditItem& f = form();
    Ui::frmEditItem& ui = f.controls();
    if (!passwordGiven(f.PasswordRequired(),
                       QStringLiteral("A password is required in order to Update a ") + f.EditItemName()))
        return;
    try {
        const QString name = ui.txtUpdatedName->text().trimmed();
        const QString descr = ui.txtUpdateDescr->text().trimmed();
        const QString source = QStringLiteral("Update");
        if (name.isEmpty())
            throw AppError(kValidationError, source,
                           QStringLiteral("The new ") + f.EditItemName() +
                               QStringLiteral(" cannot be blank. Please enter a name to update to"));
        const LookupTable table = tableOf(f);
        // No exception for the item itself: the name must change for an update to go through.
        if (table.nameExists(name))
            throw AppError(kValidationError, source,
                           QStringLiteral("Unable to update the ") + f.EditItemName() +
                               QStringLiteral(" name to '") + name +
                               QStringLiteral("' because this name is already ") +
                               QStringLiteral("used by another ") + f.EditItemName() +
                               QStringLiteral(". Please select a different name"));
        if (!confirm(updateConfirmation(f.EditItemName(), f.CurrentItemName(), name),
                     QStringLiteral("Confirm Record Update")))
            return;
        WaitCursor hourglass;
        TransactionScope transaction(g_oWorkspace);
        table.update(f.CurrentItemID(), name, descr);
        transaction.commit();
        s_result.Changed = true;
        s_result.ItemID = f.CurrentItemID();
        s_result.ItemName = name;
        s_result.AffectedOldID = 0;
        f.unload();
    } catch (const std::exception& ex) {
        reportFailure(kModule, QStringLiteral("frmEditItem_OnUpdate"),
                      asAppError(ex, QStringLiteral("frmEditItem_OnUpdate")), dbUpdate, f.EditItemName());
    }
}

void frmEditItem_OnReplace() {
    frmEditItem& f = form();
    Ui::frmEditItem& ui = f.controls();
    if (!passwordGiven(f.PasswordRequired(),
                       QStringLiteral("A password is required in order to Replace a ") + f.EditItemName()))
        return;
    try {
        const int chosen = chosenIndex(ui.cboReplaceWith);
        if (chosen < 0)
            throw AppError(kValidationError, QStringLiteral("frmEditItem_OnReplace"),
                           QStringLiteral("No ") + f.EditItemName() +
                               QStringLiteral(" has been chosen to replace it with"));
        const QString newName = ui.cboReplaceWith->itemText(chosen);
        const qint32 newId = MInterface::ItemData(ui.cboReplaceWith, chosen);
        if (!confirm(replaceConfirmation(f.EditItemName(), f.CurrentItemName(), newName),
                     QStringLiteral("Confirm Record Replacement")))
            return;
        WaitCursor hourglass;
        QList<ListItemMerger::DependentTable> dependents;
        for (const QString& table : s_dependents)
            dependents.append({table, GetDependentColumn(table, f.IDColumn())});
        TransactionScope transaction(g_oWorkspace);
        ListItemMerger::merge(g_oDatabase, f.TableName(), f.IDColumn(), dependents, f.CurrentItemID(), newId);
        transaction.commit();
        s_result.Changed = true;
        s_result.ItemID = newId;
        s_result.ItemName = newName;
        s_result.AffectedOldID = f.CurrentItemID();
        f.unload();
    } catch (const std::exception& ex) {
        reportFailure(kModule, QStringLiteral("frmEditItem_OnReplace"),
                      asAppError(ex, QStringLiteral("frmEditItem_OnReplace")), dbReplace, f.EditItemName());
    }
}

void frmEditItem_OnCancel() {
    s_result.Changed = false;
    s_result.ItemID = 0;
    s_result.ItemName = QString();
    form().unload();
}

void frmEditItem_SetDependentTables(int kind) {
    static const QStringList lists[] = {
        {QStringLiteral("tblCatchSurveys"), QStringLiteral("tblEffortProfiles"),
         QStringLiteral("tblGearCount")},
        {QStringLiteral("tblCatchSurveys_Episode"), QStringLiteral("tblHarvesters_CatchSurveys")},
        {QStringLiteral("tblCatchSurveys_Episode")},
        {QStringLiteral("tblCatchSurveys_Episode"), QStringLiteral("tblEffortProfiles_Day"),
         QStringLiteral("tblGearCount_Flight"), QStringLiteral("tblObserver_CatchSurveys"),
         QStringLiteral("tblObservers_EffortProfiles"), QStringLiteral("tblObserver_GearCount")},
        {QStringLiteral("tblCatchSurveys_Episode")},
        {QStringLiteral("tblCatchSurveys_Episode")},
        {QStringLiteral("tblEffortProfiles_Day"), QStringLiteral("tblGearCount_Flight")},
        {QStringLiteral("tblAreaOpenings"), QStringLiteral("tblCatchSurveys_Episode"),
         QStringLiteral("tblEffortProfiles"), QStringLiteral("tblGearCount"),
         QStringLiteral("tblGearInterestDefinitions")},
        {QStringLiteral("tblAreaOpenings"), QStringLiteral("tblCatchSurveys"),
         QStringLiteral("tblSpeciesInterestDefinitions")},
    };
    if (kind < 0 || kind >= int(std::size(lists))) return;
    for (const QString& table : lists[kind])
        AddDependentTable(table);
}

void AddDependentTable(const QString& table) {
    s_dependents.append(table);
}

QString GetDependentColumn(const QString& table, const QString& idColumn) {
    auto is = [&](const char* name) { return table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    auto idIs = [&](const char* name) {
        return idColumn.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (idIs("HarvesterID") && is("tblCatchSurveys_Episode")) return QStringLiteral("PrimaryHarvesterID");
    if (idIs("BandAffiliationID") && is("tblCatchSurveys_Episode")) return QStringLiteral("BandID");
    if (idIs("ObserverID") &&
        (is("tblCatchSurveys_Episode") || is("tblEffortProfiles_Day") || is("tblGearCount_Flight")))
        return QStringLiteral("PrimaryObserverID");
    return idColumn;
}

QStringList DependentTables() {
    return s_dependents;
}

frmEditItem* frmEditItem_Window() {
    return s_form.get();
}
EditItemResult frmEditItem_Result() {
    return s_result;
}
void frmEditItem_Unload() {
    s_form.reset();
}

} // namespace basEditItem
