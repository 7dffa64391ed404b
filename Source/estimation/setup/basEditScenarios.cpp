/*
 * Drives the scenario editor for a kind, where the kind picks a ScenarioNames set of tables and
 * fields. The open window is held in s_form. A scenario's selection is kept per chooser entry:
 * s_memory holds one list of identifiers per chooser position, and moving entries between lstAll
 * and lstSelected updates the list of the current position. open() reads the lists in one round,
 * runs the window modally and records how it closed in an EditorClosing; Show turns that into a
 * position and ShowItem into an identifier. Edit first loads s_memory whole from the store. Apply
 * builds one ScenarioValue from the name, the description and s_memory's rows, then writes it with
 * a single runWrite.
 */
#include "basEditScenarios.h"

#include "AppGlobals.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "ScenarioStore.h"
#include "SetupEditorSupport.h"
#include "forms/MessageService.h"
#include "frmEditScenarios.h"
#include "system/EventLog.h"
#include "ui_frmEditScenarios.h"

#include <QApplication>
#include <QSignalBlocker>
#include <functional>
#include <memory>

namespace basEditScenarios {

namespace {

using namespace SetupEditorSupport;

// The log place of the procedures whose entries have always read "<Name>".
const QString kAnyPlace = QStringLiteral("<Name>");

// Owned during open() and reset when it returns, so a handler called later finds null wherever it
// checks.
std::unique_ptr<frmEditScenarios> s_form;
// Lives as long as the program: Show sizes it, New resets it, Edit loads it.
ScenarioSelectionMemory s_memory;

Ui::frmEditScenarios& ui() {
    return s_form->controls();
}
// A new store is built on each call with the window's table and field names; s_form must be
// loaded.
ScenarioStore store() {
    return ScenarioStore(g_oDatabase, s_form->names());
}

// S: the scenario selected in the list (0 when none).
bool selectedScenario(qint32& id) {
    return selectedId(ui().cboScenListID, id);
}

void refillScenarioList() {
    const ScenarioNames& n = s_form->names();
    refillNames(ui().cboScenListID, n.TableScen, n.ScenIDfield);
}

// lstSelected is emptied and lstAll is read again, so every candidate starts unselected. A failed
// read leaves lstAll as it was, but lstSelected is still emptied.
void refillCandidates() {
    const ScenarioNames& n = s_form->names();
    ui().lstSelected->clear();
    readNames(ui().lstAll, n.SelectTable, n.SelectTblID);
}

// Chooser identifiers in row order, so that position i here matches position i of s_memory.
QVector<qint32> chooserIds() {
    QComboBox* cbo = ui().cboChooseBox;
    QVector<qint32> ids;
    for (int i = 0; i < cbo->count(); ++i)
        ids.append(MInterface::ItemData(cbo, i));
    return ids;
}

QVector<qint32> selectedIds() {
    QVector<qint32> ids;
    for (int i = 0; i < ui().lstSelected->count(); ++i)
        ids.append(MInterface::ItemData(ui().lstSelected, i));
    return ids;
}

// Moves one entry between the lists, keeping both in name order; answers its new row.
int moveEntry(QListWidget* from, int row, QListWidget* to) {
    // takeItem hands the item over to the caller; its text and identifier are copied before it is
    // deleted.
    QListWidgetItem* entry = from->takeItem(row);
    const QString text = entry->text();
    const qint32 id = qint32(entry->data(MInterface::ItemDataRole).toLongLong());
    delete entry;
    SetupEditorSupport::insertSorted(to, text, id);
    from->clearSelection();
    to->clearSelection();
    // The row is looked up by identifier because the sorted insert can place the entry anywhere.
    // Example: "Beta" moved into ["Alpha", "Gamma"] lands at row 1.
    return MInterface::FindItemDataIndex(id, to);
}

// The layout of browse mode, as Apply and Cancel leave it.
void browseLayout() {
    Ui::frmEditScenarios& u = ui();
    uncoverList(u.cboScenListID, u.txtNewScenName);
    u.txtScenarioDescriptions->setEnabled(false);
    u.cmdApply->setEnabled(false);
    u.cmdSelect->setEnabled(false);
    u.cmdDeselect->setEnabled(false);
    u.lstAll->setEnabled(false);
    u.lstSelected->setEnabled(false);
    u.cmdDelete->setEnabled(true);
    u.cmdEdit->setEnabled(true);
}

// The layout of New and Edit: the name box over the scenario list, the lists open.
void entryLayout() {
    Ui::frmEditScenarios& u = ui();
    coverList(u.cboScenListID, u.txtNewScenName);
    u.txtScenarioDescriptions->setEnabled(true);
    u.lstAll->setEnabled(true);
    u.lstSelected->setEnabled(true);
    u.cmdApply->setEnabled(true);
    u.cmdOK->setEnabled(true);
    u.cmdSelect->setEnabled(true);
    u.cmdDeselect->setEnabled(true);
    u.cmdDelete->setEnabled(false);
    u.cmdEdit->setEnabled(false);
}

} // namespace

frmEditScenarios* frmEditScenarios_Window() {
    return s_form.get();
}
const ScenarioSelectionMemory& frmEditScenarios_Memory() {
    return s_memory;
}

namespace {

// Opens the editor of a kind; once its lists are read, start() gives the position to select.
EditorClosing open(int kind, const std::function<int(QComboBox*)>& start) {
    EditorClosing closing;
    // -1 means the opening said nothing about the position, so editorPosition answers the passed
    // one. This holds for an unknown kind and for a cancelled round; a read error sets 0 instead.
    closing.position = -1;
    const ScenarioNames* names = ScenarioNames::of(kind);
    if (!names) return closing;
    s_form = std::make_unique<frmEditScenarios>(QApplication::activeWindow());
    frmEditScenarios& f = *s_form;
    Ui::frmEditScenarios& u = f.controls();
    f.setModes(false, false);
    f.setCancel(true); // until OK records a position
    f.setSelectedScenListIndex(-1);
    try {
        f.setNames(*names);
        {
            // One question at most when another user holds the file; Cancel there closes.
            const OpeningRound round;
            refillScenarioList();
            {
                // The chooser is filled with its signals blocked and left unselected, so no
                // chooser handler runs during the read.
                const QSignalBlocker quiet(u.cboChooseBox);
                readNames(u.cboChooseBox, names->ChooseTableNme, names->ChooseIDfld);
                u.cboChooseBox->setCurrentIndex(-1);
            }
            readNames(u.lstAll, names->SelectTable, names->SelectTblID);
            // A Cancel at a lock destroys the window unshown, with the position still -1.
            if (round.cancelled()) {
                OpeningRound::sayClosing();
                s_form.reset();
                return closing;
            }
        }
        // An empty table (a new survey database) opens with nothing selected, so that New can make
        // the first scenario.
        selectPosition(u.cboScenListID, 0);
        selectPosition(u.cboChooseBox, 0);
        frmEditScenarios_Init_Memory();
        selectPosition(u.cboScenListID, start(u.cboScenListID));
        browseLayout();
    } catch (const AppError& e) {
        reportTrapped(kAnyPlace,
                      QStringLiteral("A database error occurred while reading from the table '") +
                          names->TableScen + QStringLiteral("'. Error number = "),
                      QStringLiteral("  Navigation cancelled."), QStringLiteral("Navigation Error"), e);
        s_form.reset();
        closing.position = 0;
        return closing;
    }
    // Read from the window before it is reset: ok comes from the Cancel flag, and chosen is
    // recorded only when OK recorded a row.
    ModalDriver<frmEditScenarios>::run(f);
    closing.shown = true;
    closing.ok = !f.Cancel();
    closing.position = f.SelectedScenListIndex();
    if (closing.ok && f.SelectedScenListIndex() >= 0)
        closing.chosen = MInterface::ItemData(u.cboScenListID, f.SelectedScenListIndex());
    closing.stored = f.lastStored();
    s_form.reset();
    return closing;
}

} // namespace

// Example: passed 3 and Cancel answers 3; OK with row 5 recorded answers 5.
int frmEditScenarios_Show(int& iKind, int& iListIndex) {
    const int passed = iListIndex;
    const EditorClosing c = open(iKind, [passed](QComboBox*) { return passed; });
    return editorPosition(c, passed);
}

SetupEditorSupport::EditorAnswer frmEditScenarios_ShowItem(int iKind, std::optional<qint32> shownId) {
    // Without an identifier, or when the list no longer holds it, the start is -1 and nothing is
    // selected.
    const EditorClosing c = open(iKind, [shownId](QComboBox* list) {
        return shownId ? MInterface::FindItemDataIndex(*shownId, list) : -1;
    });
    return editorChoice(c, shownId);
}

void frmEditScenarios_cboScenarioID_OnMove() {
    if (!s_form) return;
    qint32 scenario = 0;
    if (!selectedScenario(scenario)) return;
    QComboBox* chooser = ui().cboChooseBox;
    QVector<qint32> stored;
    // With no chooser entry chosen, stored stays empty, so the candidates show nothing selected.
    if (chooser->currentIndex() >= 0) {
        try {
            stored =
                store().storedSelection(scenario, MInterface::ItemData(chooser, chooser->currentIndex()));
        } catch (const AppError& e) {
            reportTrapped(QStringLiteral("basEditScenarios::_cboScenarioID_OnMove"),
                          QStringLiteral("A database error occurred while reading from the table '") +
                              s_form->TableDef() + QStringLiteral("'. Error number = "),
                          QString(), QStringLiteral("Database Error"), e);
            // On a read error the lists keep what they showed.
            return;
        }
    }
    refillCandidates();
    // Identifiers that are not among the candidates are skipped by SelectByID.
    for (qint32 id : stored)
        frmEditScenarios_SelectByID(id);
}

void frmEditScenarios_Description_OnMove() {
    if (!s_form) return;
    qint32 scenario = 0;
    if (!selectedScenario(scenario)) return;
    try {
        // A null description leaves the box's text as it was.
        if (const std::optional<QString> text = store().description(scenario))
            ui().txtScenarioDescriptions->setPlainText(*text);
    } catch (const AppError& e) {
        reportTrapped(QStringLiteral("basEditScenarios::_Description_OnMove"),
                      QStringLiteral("A database error occurred while reading from the table '") +
                          s_form->TableScen() + QStringLiteral("'. Error number = "),
                      QString(), QStringLiteral("Database Error"), e);
    }
}

void frmEditScenarios_SelectByID(qint32 lID) {
    const int row = MInterface::FindItemDataIndex(lID, ui().lstAll);
    // An identifier not in lstAll moves nothing.
    if (row >= 0) moveEntry(ui().lstAll, row, ui().lstSelected);
}

void frmEditScenarios_OnSelect() {
    const int row = firstSelectedRow(ui().lstAll);
    if (row < 0) return;
    // For a kind with single selection, a second entry is refused while one is already selected.
    if (s_form->names().singleSelection() && ui().lstSelected->count() >= 1) {
        MInterface::ShowMessage(
            QStringLiteral("Only one estimator can be chosen for a given mode of contact.  To ") +
                QStringLiteral("change your selection, please remove the selected estimator, and replace ") +
                QStringLiteral("it with the preferred one."),
            vb::Information, vb::OKOnly, QStringLiteral("Invalid"));
        return;
    }
    // What is selected belongs to a chooser entry; with none chosen there is nothing to remember it by.
    if (!s_memory.contains(ui().cboChooseBox->currentIndex())) return;
    // The memory records the entry by the row the sorted insert gave it.
    int newIndex = moveEntry(ui().lstAll, row, ui().lstSelected);
    frmEditScenarios_Add_Memory(newIndex);
}

void frmEditScenarios_OnDeselect() {
    const int row = firstSelectedRow(ui().lstSelected);
    if (row < 0) return;
    // Without a chooser entry nothing moves. After the move, the current entry's memory is
    // replaced from the whole of lstSelected.
    if (!s_memory.contains(ui().cboChooseBox->currentIndex())) return;
    moveEntry(ui().lstSelected, row, ui().lstAll);
    frmEditScenarios_Refresh_Memory();
}

void frmEditScenarios_SetSelectButtons() {
    if (!s_form) return;
    // Each button is enabled only while its source list has a selected entry.
    ui().cmdSelect->setEnabled(firstSelectedRow(ui().lstAll) >= 0);
    ui().cmdDeselect->setEnabled(firstSelectedRow(ui().lstSelected) >= 0);
}

void frmEditScenarios_OnNew() {
    Ui::frmEditScenarios& u = ui();
    entryLayout();
    u.txtNewScenName->clear();
    u.txtScenarioDescriptions->clear();
    refillCandidates();
    // s_memory starts anew, sized to the chooser's entry count.
    frmEditScenarios_Init_Memory();
}

bool frmEditScenarios_OnEdit() {
    qint32 scenario = 0;
    if (!selectedScenario(scenario)) return false;
    // Set before the memory is loaded, because Load_Memory reads the scenario from the form.
    s_form->setEditedScenarioId(scenario);
    // A memory that could not be loaded whole must never be applied: the window stays in browse.
    if (!frmEditScenarios_Load_Memory()) return false;
    Ui::frmEditScenarios& u = ui();
    u.txtNewScenName->setText(u.cboScenListID->currentText());
    entryLayout();
    // Beyond the cover, the scenario list is also disabled for the whole of Edit.
    u.cboScenListID->setEnabled(false);
    return true;
}

void frmEditScenarios_OnDelete() {
    qint32 scenario = 0;
    if (!selectedScenario(scenario)) return;
    // The names are copied so that the write uses them by value, independent of the window.
    const ScenarioNames names = s_form->names();
    const WriteResult r = runWrite([&] { ScenarioStore(g_oDatabase, names).remove(scenario); }, kAnyPlace);
    if (r.committed()) {
        ui().txtNewScenName->clear();
        ui().txtScenarioDescriptions->clear();
        refillScenarioList();
    } else if (usedByEstimate(r)) {
        refuseIntegrity(true);
    } else {
        showTrapped(QStringLiteral("A database error occurred while deleting from the table '") +
                        names.TableScen + QStringLiteral("'. Error number = "),
                    QStringLiteral("  Delete cancelled."), QStringLiteral("Database Error"), r.error);
    }
}

bool frmEditScenarios_OnApply(bool& bEdit) {
    Ui::frmEditScenarios& u = ui();
    const ScenarioNames names = s_form->names();
    // The value is built once: what the write stores is what the window showed at Apply.
    const ScenarioValue value{u.txtNewScenName->text(), u.txtScenarioDescriptions->toPlainText(),
                              s_memory.rows(chooserIds())};
    const qint32 scenario = s_form->editedScenarioId();
    const bool edit = bEdit;
    // Starts as the edited identifier; a New replaces it with the identifier add() returns.
    qint32 stored = scenario;
    const WriteResult r = runWrite(
        [&] {
            ScenarioStore writer(g_oDatabase, names);
            if (edit)
                writer.change(scenario, value);
            else
                stored = writer.add(value);
        },
        kAnyPlace);
    // On failure false is returned and the window keeps its entry layout.
    if (!r.committed()) {
        if (usedByEstimate(r))
            refuseIntegrity(false);
        else
            showTrapped(QStringLiteral("A database error occurred writing to the table '") + names.TableScen +
                            QStringLiteral("'. Error number = "),
                        QStringLiteral("  Changes not made."), QStringLiteral("Database Error"), r.error);
        return false;
    }
    browseLayout();
    refillScenarioList();
    // The list shows what was stored, so that OK returns it.
    s_form->setLastStored(stored);
    // Needed because refillScenarioList leaves nothing selected.
    selectItem(u.cboScenListID, stored);
    return true;
}

void frmEditScenarios_OnCancel() {
    // Reloads the chosen scenario's selection and description over what was entered.
    browseLayout();
    frmEditScenarios_cboScenarioID_OnMove();
    frmEditScenarios_Description_OnMove();
}

void frmEditScenarios_Unload() {
    if (s_form) s_form->unload();
}

void frmEditScenarios_Init_Memory() {
    // One memory entry per chooser entry.
    s_memory.init(ui().cboChooseBox->count());
}

bool frmEditScenarios_Load_Memory() {
    const qint32 scenario = s_form->editedScenarioId();
    const QVector<qint32> choosers = chooserIds();
    // Sized first, then one read per chooser entry. Example: with 3 entries, a failure on the
    // second resets the whole memory, so Edit stays in browse.
    s_memory.init(int(choosers.size()));
    try {
        const ScenarioStore reader = store();
        for (int i = 0; i < choosers.size(); ++i)
            s_memory.load(i, reader.storedSelection(scenario, choosers[i]));
    } catch (const AppError& e) {
        s_memory.reset();
        reportTrapped(kAnyPlace,
                      QStringLiteral("A database error occurred while reading from the table '") +
                          s_form->TableDef() + QStringLiteral("'. Error number = "),
                      QString(), QStringLiteral("Database Error"), e);
        return false;
    }
    return true;
}

void frmEditScenarios_Move_Memory(int& iPosition) {
    // A position that the memory does not hold changes nothing. Otherwise the candidates are read
    // again and that position's identifiers are moved into lstSelected.
    if (!s_form || !s_memory.contains(iPosition)) return;
    try {
        refillCandidates();
        for (qint32 id : s_memory.element(iPosition))
            frmEditScenarios_SelectByID(id);
    } catch (const AppError& e) {
        const QString text =
            QStringLiteral("Unexpected error during basEditScenarios::frmEditScenarios_Move_Memory.  ");
        // Errors here are logged and shown through g_oError rather than reportTrapped.
        g_oError.ErrorLog(text, EventLog::Error, QString(), e);
        g_oError.ErrorDisplay(text, vb::Critical, QStringLiteral("Vostra - basEditScenarios"), e);
    }
}

void frmEditScenarios_Add_Memory(int& iNewIndex) {
    QListWidget* selected = ui().lstSelected;
    // Records, under the current chooser position, the count of lstSelected after the move and the
    // identifier at the new row.
    s_memory.add(ui().cboChooseBox->currentIndex(), selected->count(),
                 MInterface::ItemData(selected, iNewIndex));
}

void frmEditScenarios_Refresh_Memory() {
    // Replaces the current position's entry with lstSelected's identifiers in row order.
    s_memory.refresh(ui().cboChooseBox->currentIndex(), selectedIds());
}

} // namespace basEditScenarios
