/*
 * Runs the modal editor for the scenarios of tblIbarScenarios, each a name with a set of
 * observation modes chosen from tblObservationModeDescriptions. The window lives in s_form only
 * from open until its closing, and every handler reaches its controls through ui(), so handlers
 * may run only while it is loaded. open fills both lists in one opening round, selects the
 * starting position, runs the window modally and gathers an EditorClosing, which the two public
 * Show functions turn into their answers. New and Edit switch to the entry layout. Apply and
 * Delete each run one write through runWrite and, when it commits, refill the scenario list and
 * return to browse mode.
 */
#include "basIbarScenarios.h"

#include "AppGlobals.h"
#include "IbarScenarioStore.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "SetupEditorSupport.h"
#include "frmIbarScenarios.h"
#include "ui_frmIbarScenarios.h"

#include <QApplication>
#include <functional>
#include <memory>

namespace basIbarScenarios {

namespace {

using namespace SetupEditorSupport;

const QString kTable = QStringLiteral("tblIbarScenarios");
const QString kIdColumn = QStringLiteral("InstEff_ObservationModeScenarioID");

// Owns the window from its creation in open until open resets it; it is null otherwise, which
// frmIbarScenarios_Window passes on.
std::unique_ptr<frmIbarScenarios> s_form;

// Dereferences s_form without a check, so callers must hold a loaded window.
Ui::frmIbarScenarios& ui() {
    return s_form->controls();
}

QString place(const char* procedure) {
    return QStringLiteral("basIbarScenarios::") + QLatin1String(procedure);
}

void refillScenarios() {
    refillNames(ui().cboInstEff_ObservationModeScenID, kTable, kIdColumn);
}

// The layout of browse mode, as Show, Apply and Cancel leave it.
void browseLayout() {
    Ui::frmIbarScenarios& u = ui();
    uncoverList(u.cboInstEff_ObservationModeScenID, u.txtNewInstEff_ObservationModeScenarioID);
    u.cmdApply->setEnabled(false);
    u.cmdAddAll->setEnabled(false);
    u.cmdClear->setEnabled(false);
    u.lstIbarScenarioDefinitions->setEnabled(false);
    u.cmdDelete->setEnabled(true);
    u.cmdEdit->setEnabled(true);
}

// What New and Edit share: the mode list open for choosing.
void entryLayout() {
    Ui::frmIbarScenarios& u = ui();
    u.lstIbarScenarioDefinitions->setEnabled(true);
    u.cmdApply->setEnabled(true);
    u.cmdOK->setEnabled(true);
    u.cmdAddAll->setEnabled(true);
    u.cmdClear->setEnabled(true);
    u.cmdDelete->setEnabled(false);
    u.cmdEdit->setEnabled(false);
}

} // namespace

frmIbarScenarios* frmIbarScenarios_Window() {
    return s_form.get();
}

namespace {

// start maps the filled scenario combo to the position to select. The closing ends one of three
// ways. Cancel in the opening round gives position -1 with shown unset. A failed read is reported
// and leaves the closing as constructed. Otherwise the window runs, and chosen holds the selected
// scenario's id only after OK with a selection.
EditorClosing open(const std::function<int(QComboBox*)>& start) {
    EditorClosing closing;
    s_form = std::make_unique<frmIbarScenarios>(QApplication::activeWindow());
    frmIbarScenarios& f = *s_form;
    Ui::frmIbarScenarios& u = f.controls();
    try {
        {
            // One question at most when another user holds the file; Cancel there closes.
            const OpeningRound round;
            refillScenarios();
            readNames(u.lstIbarScenarioDefinitions, QStringLiteral("tblObservationModeDescriptions"),
                      QStringLiteral("ObservationModeID"));
            // Checked after both reads, so one answer covers both lists.
            if (round.cancelled()) {
                OpeningRound::sayClosing();
                s_form.reset();
                closing.position = -1;
                return closing;
            }
        }
        // An empty table (a new survey database) opens with nothing selected, so that New can make
        // the first scenario.
        selectPosition(u.cboInstEff_ObservationModeScenID, start(u.cboInstEff_ObservationModeScenID));
        browseLayout();
    } catch (const AppError& e) {
        reportTrapped(
            place("_Show"),
            QStringLiteral("A database error occurred while reading from the table 'tblIbarScenarios'. "
                           "Error number = "),
            QStringLiteral("  Navigation cancelled."), QStringLiteral("Navigation Error"), e);
        s_form.reset();
        return closing;
    }
    // Blocks until the window closes; its results are read from f below.
    ModalDriver<frmIbarScenarios>::run(f);
    closing.shown = true;
    closing.ok = !f.Cancel();
    closing.position = f.SelectedScenListIndex();
    if (closing.ok && f.SelectedScenListIndex() >= 0)
        closing.chosen = MInterface::ItemData(u.cboInstEff_ObservationModeScenID, f.SelectedScenListIndex());
    closing.stored = f.lastStored();
    // Reset only after every value has been read from f, which this destroys.
    s_form.reset();
    return closing;
}

} // namespace

int frmIbarScenarios_Show(int& iListIndex) {
    const int passed = iListIndex;
    // The passed position is selected as it stands, without a check against the list.
    const EditorClosing c = open([passed](QComboBox*) { return passed; });
    return editorPosition(c, passed);
}

SetupEditorSupport::EditorAnswer frmIbarScenarios_ShowItem(std::optional<qint32> shownId) {
    const EditorClosing c = open(
        [shownId](QComboBox* list) { return shownId ? MInterface::FindItemDataIndex(*shownId, list) : -1; });
    return editorChoice(c, shownId);
}

void frmIbarScenarios_ObservationModeScenID_OnMove() {
    // Returns while no window is loaded, since ui() would dereference null.
    if (!s_form) return;
    QComboBox* cbo = ui().cboInstEff_ObservationModeScenID;
    const int i = chosenIndex(cbo);
    if (i < 0) return;
    QListWidget* list = ui().lstIbarScenarioDefinitions;
    // Emptied first: after a failed read the list shows no modes rather than another scenario's.
    MInterface::ClearListSelection(list);
    try {
        MInterface::SelectListItemsByItemData(
            list, IbarScenarioStore(g_oDatabase).modes(MInterface::ItemData(cbo, i)));
    } catch (const AppError& e) {
        reportTrapped(place("_ObservationModeScenID_OnMove"),
                      QStringLiteral("A database error occurred while reading from the table "
                                     "'tblIbarScenarioDefinitions'. Error number = "),
                      QString(), QStringLiteral("Database Error"), e);
    }
}

void frmIbarScenarios_OnNew() {
    Ui::frmIbarScenarios& u = ui();
    u.txtNewInstEff_ObservationModeScenarioID->clear();
    coverList(u.cboInstEff_ObservationModeScenID, u.txtNewInstEff_ObservationModeScenarioID);
    entryLayout();
    // A new scenario starts with no modes chosen.
    MInterface::ClearListSelection(u.lstIbarScenarioDefinitions);
}

void frmIbarScenarios_OnEdit() {
    Ui::frmIbarScenarios& u = ui();
    // The combo stays visible but disabled, and the name box is hidden: an edit changes only the
    // modes of the scenario shown, not its name.
    u.cboInstEff_ObservationModeScenID->setEnabled(false);
    u.cboInstEff_ObservationModeScenID->show();
    u.txtNewInstEff_ObservationModeScenarioID->hide();
    entryLayout();
}

void frmIbarScenarios_OnDelete(qint32 scenarioId) {
    const WriteResult r =
        runWrite([&] { IbarScenarioStore(g_oDatabase).remove(scenarioId); }, place("_OnDelete"));
    if (r.committed()) {
        ui().txtNewInstEff_ObservationModeScenarioID->clear();
        MInterface::ClearListSelection(ui().lstIbarScenarioDefinitions);
        refillScenarios();
        // Selects the first scenario, since the deleted one is no longer listed.
        selectPosition(ui().cboInstEff_ObservationModeScenID, 0);
    } else if (usedByEstimate(r)) {
        // true marks the refusal as coming from a delete; Apply passes false.
        refuseIntegrity(true);
    } else {
        showTrapped(
            QStringLiteral("A database error occurred while deleting from the table 'tblIbarScenarios'. "
                           "Error number = "),
            QStringLiteral("  Delete cancelled."), QStringLiteral("Database Error"), r.error);
    }
}

bool frmIbarScenarios_OnApply(bool& bEdit) {
    // The value is built once: what the write stores is what the window showed at Apply.
    const IbarScenarioValue value{ui().txtNewInstEff_ObservationModeScenarioID->text(),
                                  selectedIds(ui().lstIbarScenarioDefinitions)};
    // Read before the write, while the combo still selects the scenario being edited.
    const qint32 scenario = s_form->editedScenarioId();
    const bool edit = bEdit;
    // Starts as the edited id, so an edit selects the same scenario afterwards; an add replaces it
    // with the id that add returns.
    qint32 stored = scenario;
    const WriteResult r = runWrite(
        [&] {
            IbarScenarioStore writer(g_oDatabase);
            // An edit rewrites only the modes; the name in value is stored only by add.
            if (edit)
                writer.changeModes(scenario, value.modes);
            else
                stored = writer.add(value);
        },
        place("_OnApply"));
    if (!r.committed()) {
        if (usedByEstimate(r))
            refuseIntegrity(false);
        else
            showTrapped(QStringLiteral("A database error occurred writing to the table 'tblIbarScenarios'. "
                                       "Error number = "),
                        QStringLiteral("  Changes not made."), QStringLiteral("Database Error"), r.error);
        // The window keeps its New or Edit layout, so the user can change the choices and apply
        // again.
        return false;
    }
    browseLayout();
    // Refilled before the selection below, so a newly added scenario is in the list.
    refillScenarios();
    // The list shows what was stored, so that OK returns it.
    s_form->setLastStored(stored);
    selectItem(ui().cboInstEff_ObservationModeScenID, stored);
    return true;
}

void frmIbarScenarios_OnCancel() {
    browseLayout();
    // Reloads the selected scenario's stored modes, dropping any choices made in the list since
    // New or Edit.
    frmIbarScenarios_ObservationModeScenID_OnMove();
}

void frmIbarScenarios_Unload() {
    // Does nothing when no window is loaded.
    if (s_form) s_form->unload();
}

} // namespace basIbarScenarios
