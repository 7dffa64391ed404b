/*
 * Drives the CPUE estimator editor: one window held in s_form, whose handlers read and write
 * definitions through CpueEstimatorStore. Show reads the definitions combo and the type list in
 * one opening round, selects the first definition and enters browse. Moving in the combo loads
 * that definition's type and minutes. New and Edit switch to the entry layout, where Apply checks
 * the entry, writes it with a single runWrite, and on success goes back to browse and reads the
 * list again. Cancel goes back to browse and reloads the selected definition.
 */
#include "basEditCpueEstimators.h"

#include "AppGlobals.h"
#include "CpueEstimatorStore.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "SetupEditorSupport.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "frmEditCpueEstimators.h"
#include "ui_frmEditCpueEstimators.h"

#include <QApplication>
#include <QSignalBlocker>
#include <memory>

namespace basEditCpueEstimators {

namespace {

using namespace SetupEditorSupport;

// The log place passed with every trapped error and every write of this editor.
const QString kAnyPlace = QStringLiteral("<Name>");
const QString kTable = QStringLiteral("tblCpueEstimatorDescriptions");

// Owns the window from Show until the modal run ends, and is null otherwise; OnMove and Unload
// check it.
std::unique_ptr<frmEditCpueEstimators> s_form;

// Dereferences s_form without checking, so it may only be called while the window is loaded.
Ui::frmEditCpueEstimators& ui() {
    return s_form->controls();
}

// False when no entry is chosen, or when the combo text no longer names the selected entry.
bool selectedEstimator(qint32& id) {
    return selectedId(ui().cboCpueEstimatorID, id);
}

void refillDefinitions() {
    refillNames(ui().cboCpueEstimatorID, kTable, QStringLiteral("CpueEstimatorID"));
}

// Signals are blocked so that clearing the type selection runs no slot connected to the list.
void clearTypes() {
    const QSignalBlocker quiet(ui().lstCpueEstimators);
    MInterface::ClearListSelection(ui().lstCpueEstimators);
}

void browseLayout() {
    Ui::frmEditCpueEstimators& u = ui();
    uncoverList(u.cboCpueEstimatorID, u.txtNewCpueEstimatorID);
    u.lstCpueEstimators->setEnabled(false);
    u.cmdApply->setEnabled(false);
    u.txtExcludeLessThan->setEnabled(false);
    u.cmdOK->setEnabled(true);
    u.cmdNew->setEnabled(true);
    u.cmdDelete->setEnabled(true);
    u.cmdEdit->setEnabled(true);
}

// cmdNew is left as it was: New keeps it enabled, while Edit disables it afterwards.
void entryLayout() {
    Ui::frmEditCpueEstimators& u = ui();
    coverList(u.cboCpueEstimatorID, u.txtNewCpueEstimatorID);
    u.lstCpueEstimators->setEnabled(true);
    u.cmdApply->setEnabled(true);
    u.cmdOK->setEnabled(true);
    u.txtExcludeLessThan->setEnabled(true);
    u.cmdDelete->setEnabled(false);
    u.cmdEdit->setEnabled(false);
}

} // namespace

frmEditCpueEstimators* frmEditCpueEstimators_Window() {
    return s_form.get();
}

void frmEditCpueEstimators_Show() {
    // The window exists before the lists are read, because every read goes through its controls;
    // each exit below resets it.
    s_form = std::make_unique<frmEditCpueEstimators>(QApplication::activeWindow());
    Ui::frmEditCpueEstimators& u = ui();
    try {
        {
            // One question at most when another user holds the file; Cancel there closes.
            const OpeningRound round;
            refillDefinitions();
            readNames(u.lstCpueEstimators, QStringLiteral("tblCpueEstimatorType"),
                      QStringLiteral("CpueEstimatorType"));
            // Checked only after both reads. A Cancel at a lock destroys the window, which is
            // never shown.
            if (round.cancelled()) {
                OpeningRound::sayClosing();
                s_form.reset();
                return;
            }
        }
        clearTypes();
        // An empty table (a new survey database) opens with nothing selected, so that New can make
        // the first definition.
        if (u.cboCpueEstimatorID->count() > 0) u.cboCpueEstimatorID->setCurrentIndex(0);
        browseLayout();
    } catch (const AppError& e) {
        reportTrapped(
            kAnyPlace,
            QStringLiteral("A database error occurred while reading from the table "
                           "'tblCpueEstimatorDescriptions' or table 'CpueEstimatorType'. Error number = "),
            QStringLiteral("  Navigation cancelled."), QStringLiteral("Navigation Error"), e);
        s_form.reset();
        return;
    }
    ModalDriver<frmEditCpueEstimators>::run(*s_form);
    // Reset after the modal run, so any handler called later finds null.
    s_form.reset();
}

void frmEditCpueEstimators_CpueEstimatorID_OnMove() {
    if (!s_form) return;
    qint32 id = 0;
    // With no definition chosen, the fields keep what they show.
    if (!selectedEstimator(id)) return;
    try {
        const std::optional<CpueEstimatorStore::Stored> row = CpueEstimatorStore(g_oDatabase).find(id);
        // A chosen identifier with no stored row is reported like a database error, through the
        // same message.
        if (!row)
            throw AppError(dao::err::NoCurrentRecord, QStringLiteral("basEditCpueEstimators"),
                           QStringLiteral("No current record."));
        clearTypes();
        {
            const QSignalBlocker quiet(ui().lstCpueEstimators);
            // A null type leaves no type selected, and null minutes leave the minutes box blank.
            if (row->type.isValid())
                MInterface::SelectListItemsByItemData(ui().lstCpueEstimators,
                                                      {qint32(row->type.toLongLong())});
        }
        ui().txtExcludeLessThan->setText(row->minutes.isValid() ? row->minutes.toString() : QString());
    } catch (const AppError& e) {
        reportTrapped(kAnyPlace,
                      QStringLiteral("A database error occurred while reading from the table "
                                     "'tblCpueEstimatorDescriptions'. Error number = "),
                      QString(), QStringLiteral("Database Error"), e);
    }
}

void frmEditCpueEstimators_OnNew() {
    entryLayout();
    // The name box and the type selection are cleared.
    ui().txtNewCpueEstimatorID->clear();
    clearTypes();
    ui().txtNewCpueEstimatorID->setFocus();
    // The minutes box keeps the value shown: the new definition's starting value.
}

void frmEditCpueEstimators_OnEdit() {
    Ui::frmEditCpueEstimators& u = ui();
    // The entry starts from the name shown in the combo. Later, New is disabled only in Edit.
    u.txtNewCpueEstimatorID->setText(u.cboCpueEstimatorID->currentText());
    entryLayout();
    u.cmdNew->setEnabled(false);
    u.txtNewCpueEstimatorID->setFocus();
}

void frmEditCpueEstimators_OnDelete() {
    qint32 id = 0;
    if (!selectedEstimator(id)) return;
    // runWrite has already logged any failure, so only the message is shown here. On commit the
    // entry is cleared and the list is read again; refillNames leaves nothing selected.
    const WriteResult r = runWrite([&] { CpueEstimatorStore(g_oDatabase).remove(id); }, kAnyPlace);
    if (r.committed()) {
        ui().txtNewCpueEstimatorID->clear();
        clearTypes();
        refillDefinitions();
    } else if (usedByEstimate(r)) {
        refuseIntegrity(true);
    } else {
        showTrapped(QStringLiteral("A database error occurred while deleting from the table "
                                   "'tblCpueEstimatorDescriptions'. Error number = "),
                    QStringLiteral("  Delete cancelled."), QStringLiteral("Database Error"), r.error);
    }
}

ApplyOutcome frmEditCpueEstimators_OnApply(bool& bEdit) {
    Ui::frmEditCpueEstimators& u = ui();
    // The entry is built from the name, the selected type identifiers and the minutes text.
    // check() refuses it before anything is written.
    const CpueEstimatorEntry entry{u.txtNewCpueEstimatorID->text(), selectedIds(u.lstCpueEstimators),
                                   u.txtExcludeLessThan->text()};
    const CpueEstimatorEntry::Checked checked = entry.check();
    if (!checked.value) {
        MessageService::MsgBox(checked.refusal, vb::Information | vb::OKOnly, g_oApp.Title());
        return ApplyOutcome::Refused;
    }
    const CpueEstimatorValue value = *checked.value;
    // The mode and the replaced identifier are fixed before the write, so the lambda uses the
    // values as they were at Apply.
    const bool edit = bEdit;
    const qint32 replaced = s_form->editedEstimatorId();
    const WriteResult r = runWrite(
        [&] {
            CpueEstimatorStore writer(g_oDatabase);
            if (edit)
                writer.replace(replaced, value);
            else
                writer.add(value);
        },
        kAnyPlace);
    // On failure the window keeps its New or Edit layout, so the entry can be corrected or
    // cancelled.
    if (!r.committed()) {
        if (usedByEstimate(r))
            refuseIntegrity(false);
        else
            showTrapped(QStringLiteral("A database error occurred writing to the table "
                                       "'tblCpueEstimatorDescriptions'. Error number = "),
                        QStringLiteral("  Changes not made."), QStringLiteral("Database Error"), r.error);
        return ApplyOutcome::Failed;
    }
    // Browse first, then the list is read again; afterwards no definition is selected and the
    // combo text is blank.
    browseLayout();
    refillDefinitions();
    return ApplyOutcome::Stored;
}

void frmEditCpueEstimators_OnCancel() {
    browseLayout();
    // Reloads the chosen definition's type and minutes over what was entered. When none is chosen,
    // OnMove returns and the entered values stay.
    frmEditCpueEstimators_CpueEstimatorID_OnMove();
}

void frmEditCpueEstimators_Unload() {
    // Does nothing when the window is not loaded.
    if (s_form) s_form->unload();
}

} // namespace basEditCpueEstimators
