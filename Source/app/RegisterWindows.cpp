#include "RegisterWindows.h"

#include "WindowHooks.h"

// Each part of the program that has a window the main window opens adds one assignment here and
// links its library in this folder's CMakeLists.txt, for example:
//
//   hooks.frmCatchSurveys2002_Show = [] { frmCatchSurveys2002 window; window.exec(); };
//   hooks.frmExplorer_Show = [](bool modal) { frmExplorer_ShowShared(modal); };
//   hooks.frmEditItem_Show = [](int kind, const ListEditorCall& c) {
//       basEditItem::frmEditItem_Setup(kind, c.editMode, c.currentItemName, c.currentItem, c.passwordRequired);
//       basEditItem::frmEditItem_Show();
//   };
//
// A window not registered here tells the user that it is not available in this version.
void registerWindows() {
    [[maybe_unused]] WindowHooks& hooks = windowHooks();
}
