#pragma once

#include "ScenarioSelectionMemory.h"

#include "SetupEditorSupport.h"

#include <optional>

class frmEditScenarios;

// The procedures of the scenario editor and its selection memory. Callers open it with
//   int position = basEditScenarios::frmEditScenarios_Show(kind, position);
// The main window passes position 0 and ignores the result; the estimate window passes the
// position selected in its own list of that kind (sorted by name like the editor's) and selects
// the position returned: the one chosen with OK, or the one it passed in after Cancel.
namespace basEditScenarios {

int frmEditScenarios_Show(int& iKind, int& iListIndex);
// The same for another window's list of that kind, by identity: opens on the scenario shownId
// (none: nothing selected) and answers the scenario that list is to show afterwards
// (SetupEditorSupport::editorChoice), or that it never opened.
SetupEditorSupport::EditorAnswer frmEditScenarios_ShowItem(int iKind, std::optional<qint32> shownId);

// Browse mode: the stored selection of the selected scenario and chooser entry, and the
// scenario's description.
void frmEditScenarios_cboScenarioID_OnMove();
void frmEditScenarios_Description_OnMove();
void frmEditScenarios_SelectByID(qint32 lID);

void frmEditScenarios_OnSelect();
void frmEditScenarios_OnDeselect();
void frmEditScenarios_SetSelectButtons();
void frmEditScenarios_OnNew();
// Loads the memory and enters Edit mode; false (and browse mode) when the memory could not be
// loaded.
bool frmEditScenarios_OnEdit();
void frmEditScenarios_OnDelete();
// True when the scenario was stored; on a refusal the window keeps its New or Edit state.
bool frmEditScenarios_OnApply(bool& bEdit);
void frmEditScenarios_OnCancel();
void frmEditScenarios_Unload();

// The selection memory.
void frmEditScenarios_Init_Memory();
bool frmEditScenarios_Load_Memory();
void frmEditScenarios_Move_Memory(int& iPosition);
void frmEditScenarios_Add_Memory(int& iNewIndex);
void frmEditScenarios_Refresh_Memory();
const ScenarioSelectionMemory& frmEditScenarios_Memory();

// The window while it is loaded (null otherwise): for its own handlers and for tests.
frmEditScenarios* frmEditScenarios_Window();

} // namespace basEditScenarios
