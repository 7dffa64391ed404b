#include "basEditAccessSite.h"

#include "AppGlobals.h"
#include "ListControl.h"
#include "ListEditorSupport.h"
#include "ListItemMerger.h"
#include "LookupTable.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "dao/TransactionScope.h"
#include "ScreenPointer.h"
#include "frmEditAccessSite.h"
#include "ui_frmEditAccessSite.h"

#include <memory>

namespace basEditAccessSite {

namespace {

using namespace ListEditorSupport;

const QString kModule = QStringLiteral("basEditAccessSite");
const QString kItemKind = QStringLiteral("Access Site");
const QString kAddSource = QStringLiteral("frmEditAccessSite_Add()");
const QString kNoUnitText =
    QStringLiteral("The record could not be added because a Management Unit has not been selected");

std::unique_ptr<frmEditAccessSite> s_form;
AccessSiteEditResult s_result;
// How the last look-up of the current site's unit went.
bool s_siteFound = false;
bool s_unitIsNull = false;

frmEditAccessSite& form() {
    if (!s_form) s_form = std::make_unique<frmEditAccessSite>();
    return *s_form;
}

LookupTable siteTable() {
    return LookupTable(frmEditAccessSite::TableName(), frmEditAccessSite::IDColumn(),
                       frmEditAccessSite::NameColumn(), frmEditAccessSite::DescrColumn());
}

void refillExisting(Ui::frmEditAccessSite& ui) {
    MInterface::FillListFromDB(ui.lstExisting, frmEditAccessSite::TableName(), frmEditAccessSite::IDColumn(),
                               frmEditAccessSite::NameColumn());
}

template <class List> AccessSiteEditResult editFromList(List* list) {
    ListControl ctl(list);
    const int index = ctl.listIndex();
    if (index < 0)
        frmEditAccessSite_Setup(emAdd, QString(), -1, true);
    else
        frmEditAccessSite_Setup(emAll, ctl.text(index), ctl.itemData(index), true);
    const AccessSiteEditResult result = frmEditAccessSite_Show();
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

    s_form = std::make_unique<frmEditAccessSite>();
    frmEditAccessSite& f = *s_form;
    Ui::frmEditAccessSite& ui = f.controls();
    f.setEditMode(mode);
    f.setCurrentItemName(currentName);
    f.setCurrentItemID(currentId);
    f.setPasswordRequired(passwordRequired);
    ui.lblNameToUpdate->setText(currentName);
    ui.lblNameToDelete->setText(currentName);
    ui.lblNameToReplace->setText(currentName);
    if (mode & emAdd) refillExisting(ui);

    MInterface::FillListFromDB(ui.cboManagementUnit, QStringLiteral("tblManagementUnitDescriptions"),
                               QStringLiteral("ManagementUnitID"), QStringLiteral("Name"));
    ui.cboManagementUnit->setCurrentIndex(ui.cboManagementUnit->count() > 0 ? 0 : -1);
    MInterface::CopyListItems(ui.cboManagementUnit, ui.cboUpdManagementUnit);
    ui.cboUpdManagementUnit->setCurrentIndex(ui.cboUpdManagementUnit->count() > 0 ? 0 : -1);

    if (mode & emUpdate) {
        frmEditAccessSite_LoadCurrentMUID();
        // A site of the system unit -9999 opens on that unit too; a site whose unit is unknown,
        // or not in the list, opens with none, so that Update waits until one is chosen.
        if (s_siteFound) {
            ui.cboUpdManagementUnit->setCurrentIndex(
                s_unitIsNull ? -1
                             : MInterface::FindListIndex(ui.cboUpdManagementUnit, QVariant(f.CurrentMUID())));
        }
    }
}

void frmEditAccessSite_LoadCurrentMUID() {
    frmEditAccessSite& f = form();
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
    ModalDriver<frmEditAccessSite>::run(form());
    const AccessSiteEditResult result = s_result;
    s_form.reset();
    return result;
}

AccessSiteEditResult frmEditAccessSite_EditFromList(QListWidget* list) {
    return editFromList(list);
}
AccessSiteEditResult frmEditAccessSite_EditFromList(QComboBox* list) {
    return editFromList(list);
}

void frmEditAccessSite_OnAdd() {
    frmEditAccessSite& f = form();
    Ui::frmEditAccessSite& ui = f.controls();
    try {
        const QString name = ui.txtAddName->text().trimmed();
        const QString descr = ui.txtAddDescr->text().trimmed();
        ui.txtAddName->setText(name);
        ui.txtAddDescr->setText(descr);
        const int unit = chosenIndex(ui.cboManagementUnit);
        if (unit < 0) throw AppError(kValidationError, kAddSource, kNoUnitText);
        if (name.isEmpty())
            throw AppError(kValidationError, kAddSource,
                           QStringLiteral("The record could not be added because the Name cannot be blank."));
        // One row, written without a transaction of its own.
        const LookupTable table = siteTable();
        if (table.nameExists(name))
            throw AppError(
                kValidationError, kAddSource,
                QStringLiteral("The Access Site record could not be added because a record with the same "
                               "name already exists in the database"));
        const qint32 id = table.insert(
            name, descr,
            {{frmEditAccessSite::MUIDColumn(), MInterface::ItemData(ui.cboManagementUnit, unit)}});
        s_result.Changed = true;
        s_result.ItemID = id;
        s_result.ItemName = name;
        s_result.DisplayName = siteDisplayName(ui.cboManagementUnit->itemText(unit), name);
        f.unload();
    } catch (const std::exception& ex) {
        const AppError e = asAppError(ex, QStringLiteral("frmEditAccessSite_OnAdd"));
        const QString text = e.number() == 3022 ? e.description() + duplicateKeyNote() : e.description();
        reportFailure(kModule, QStringLiteral("frmEditAccessSite_OnAdd"), e, dbAdd, kItemKind, text);
        refillExisting(ui);
        ui.cboReplaceWith->clear();
    }
}

void frmEditAccessSite_OnDelete() {
    frmEditAccessSite& f = form();
    if (f.CurrentItemID() == -9999 ||
        f.CurrentItemName().contains(QLatin1String("Not Provided"), Qt::CaseSensitive)) {
        refuseSystemRecord();
        return;
    }
    if (!passwordGiven(f.PasswordRequired(),
                       QStringLiteral("A password is required in order to Delete an Access Site")))
        return;
    if (!confirm(deleteConfirmation(kItemKind, QStringLiteral("Effort Profile")),
                 QStringLiteral("Confirm Multiple Record Deletion")))
        return;
    try {
        WaitCursor hourglass;
        TransactionScope transaction(g_oWorkspace);
        siteTable().remove(f.CurrentItemID());
        transaction.commit();
        s_result.Changed = true;
        s_result.AffectedOldID = f.CurrentItemID();
        s_result.ItemID = -1;
        s_result.ItemName = QString();
        f.unload();
    } catch (const std::exception& ex) {
        reportFailure(kModule, QStringLiteral("frmEditAccessSite_OnDelete"),
                      asAppError(ex, QStringLiteral("frmEditAccessSite_OnDelete")), dbDelete, kItemKind);
    }
}

void frmEditAccessSite_OnUpdate() {
    frmEditAccessSite& f = form();
    Ui::frmEditAccessSite& ui = f.controls();
    if (!passwordGiven(f.PasswordRequired(),
                       QStringLiteral("A password is required in order to Update an Access Site")))
        return;
    try {
        const QString name = ui.txtUpdatedName->text().trimmed();
        const QString descr = ui.txtUpdateDescr->text().trimmed();
        const int unit = chosenIndex(ui.cboUpdManagementUnit);
        if (unit < 0) throw AppError(kValidationError, kAddSource, kNoUnitText);
        const QString source = QStringLiteral("Update");
        if (name.isEmpty())
            throw AppError(
                kValidationError, source,
                QStringLiteral("The new Access Site name cannot be blank. Please enter a name to update to"));
        const LookupTable table = siteTable();
        if (table.nameExists(name))
            throw AppError(kValidationError, source,
                           QStringLiteral("Unable to update the Access Site name to '") + name +
                               QStringLiteral("' because this name is already ") +
                               QStringLiteral("used by another Access Site. Please select a different name"));
        if (!confirm(updateConfirmation(kItemKind, f.CurrentItemName(), name),
                     QStringLiteral("Confirm Record Update")))
            return;
        WaitCursor hourglass;
        TransactionScope transaction(g_oWorkspace);
        table.update(
            f.CurrentItemID(), name, descr,
            {{frmEditAccessSite::MUIDColumn(), MInterface::ItemData(ui.cboUpdManagementUnit, unit)}});
        transaction.commit();
        s_result.Changed = true;
        s_result.ItemID = f.CurrentItemID();
        s_result.ItemName = name;
        s_result.DisplayName = siteDisplayName(ui.cboUpdManagementUnit->itemText(unit), name);
        f.unload();
    } catch (const std::exception& ex) {
        reportFailure(kModule, QStringLiteral("frmEditAccessSite_OnUpdate"),
                      asAppError(ex, QStringLiteral("frmEditAccessSite_OnUpdate")), dbUpdate, kItemKind);
    }
}

void frmEditAccessSite_OnReplace() {
    frmEditAccessSite& f = form();
    Ui::frmEditAccessSite& ui = f.controls();
    const QString place = QStringLiteral("frmEditAccessSite_OnReplace");
    if (!passwordGiven(f.PasswordRequired(),
                       QStringLiteral("A password is required in order to Replace an Access Site")))
        return;
    try {
        const int chosen = chosenIndex(ui.cboReplaceWith);
        if (chosen < 0)
            throw AppError(kValidationError, place,
                           QStringLiteral("No Access Site has been chosen to replace it with"));
        const QString newName = ui.cboReplaceWith->itemText(chosen);
        const qint32 newId = MInterface::ItemData(ui.cboReplaceWith, chosen);
        if (!confirm(replaceConfirmation(kItemKind, f.CurrentItemName(), newName),
                     QStringLiteral("Confirm Record Replacement")))
            return;
        WaitCursor hourglass;
        TransactionScope transaction(g_oWorkspace);
        // The site merged into must lie in a unit that exists.
        const dao::Recordset unit = g_oDatabase.OpenRecordset(
            QStringLiteral(
                "SELECT MU.ManagementUnitID, MU.Name FROM tblManagementUnitDescriptions AS MU, "
                "tblAccessSiteDescriptions AS ASD WHERE MU.ManagementUnitID = ASD.ManagementUnitID "
                "AND ASD.AccessSiteID = ?"),
            {newId});
        if (unit.isEOF())
            throw AppError(kValidationError, place,
                           QStringLiteral("Failed to find the management unit for Access Site ") + newName);
        ListItemMerger::merge(g_oDatabase, frmEditAccessSite::TableName(), frmEditAccessSite::IDColumn(),
                              {{QStringLiteral("tblEffortProfiles_Day"), frmEditAccessSite::IDColumn()}},
                              f.CurrentItemID(), newId);
        transaction.commit();
        s_result.Changed = true;
        s_result.ItemID = newId;
        s_result.ItemName = newName;
        s_result.DisplayName = siteDisplayName(unit.Fields(1).toString(), newName);
        s_result.AffectedOldID = f.CurrentItemID();
        f.unload();
    } catch (const std::exception& ex) {
        reportFailure(kModule, place, asAppError(ex, place), dbReplace, kItemKind);
    }
}

void frmEditAccessSite_OnCancel() {
    s_result.Changed = false;
    s_result.ItemID = 0;
    s_result.ItemName = QString();
    form().unload();
}

frmEditAccessSite* frmEditAccessSite_Window() {
    return s_form.get();
}
AccessSiteEditResult frmEditAccessSite_Result() {
    return s_result;
}
void frmEditAccessSite_Unload() {
    s_form.reset();
}

} // namespace basEditAccessSite
