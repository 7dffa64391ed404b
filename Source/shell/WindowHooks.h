#pragma once

#include "ListKind.h"

#include <QHash>
#include <QString>
#include <functional>
#include <type_traits>
#include <utility>

// The windows of other parts of Vostra that the main window opens. The main window knows them
// only through this table, so that the shell builds and runs before those windows exist; the
// program registers each window here at start (Source/app/RegisterWindows.cpp), one assignment
// per window:
//
//   windowHooks().frmCatchSurveys2002_Show = [] { frmCatchSurveys2002 w; w.exec(); };
//   windowHooks().frmEditItem_Show = [](int kind, const ListEditorCall& c) {
//       basEditItem::frmEditItem_Setup(kind, c.editMode, c.currentItemName, c.currentItem,
//       c.passwordRequired); basEditItem::frmEditItem_Show();
//   };
//
// A window that is not registered shows "This window is not available in this version of
// Vostra." when its menu item is chosen.

// How the main window opens a reference-list editor: the Edit > General items open every editor
// for adding only (edit mode 1) on no current item.
struct ListEditorCall {
    int editMode = 1;        // the editors' mode bits: 1 Add, 2 Update, 4 Delete, 8 Replace
    QString currentItemName; // none from the main window
    long currentItem = 0;    // none from the main window
    bool passwordRequired = false;
};

// Kinds of the generic list editor, as the Edit > General items pass them: ListKind 0 to 8.

// Kinds of the scenario editor.
namespace ScenarioKind {
enum : int { PbarAggregation = 0, CpueAggregation = 1, ContactMethodEstimators = 2 };
} // namespace ScenarioKind

class QDialog;
class QWidget;

// Makes a new data-entry window, not yet shown, that answers to the properties IsFindAndEdit
// (bool) and RecordKey (QString); the caller owns it.
using DataEntryWindowFactory = std::function<QDialog*(QWidget* parent)>;

struct WindowHooks {
    // Data entry: each creates a new window and shows it modally; nothing passed or returned.
    std::function<void()> frmCatchSurveys2002_Show;
    std::function<void()> frmGearCounts2002_Show;
    std::function<void()> frmEffortProfile2002_Show;
    std::function<void()> frmFisheryOpenings2002_Show;

    // Estimation set-up. The list index is where the editor's list is positioned; the result is
    // the index the user left it at (the main window passes 0 and ignores the result).
    std::function<int(int kind, int index)> frmEditScenarios_Show;
    std::function<void()> frmEditCpueEstimators_Show;
    std::function<int(int index)> frmIbarScenarios_Show;
    std::function<int(int index)> frmUserID_Show;
    std::function<void()> frmEstimateID_Show; // the one shared estimate window, modal

    // The explorer's one shared instance: modal from the toolbar, modeless from the View menu.
    std::function<void(bool modal)> frmExplorer_Show;

    // The data-entry windows the explorer opens a listed record in, by window name:
    // "frmCatchSurveys2002", "frmEffortProfile2002", "frmGearCounts2002", "frmFisheryOpenings2002".
    // The explorer sets IsFindAndEdit and RecordKey by name before it shows the window modally.
    QHash<QString, DataEntryWindowFactory> dataEntryWindows;

    // Reference lists: the generic editor by list kind, and the two editors of their own.
    std::function<void(int kind, const ListEditorCall& call)> frmEditItem_Show;
    std::function<void(const ListEditorCall& call)> frmEditManagementUnit_Show;
    std::function<void(const ListEditorCall& call)> frmEditAccessSite_Show;
};

// The program's one table.
WindowHooks& windowHooks();

namespace WindowHooksSupport {

QString notAvailableText();
// Shows the information box of a window that is not registered.
void showNotAvailable();

// Calls a registered window, or tells the user it is not there (and answers a default value).
template <class R, class... Params, class... Args>
R call(const std::function<R(Params...)>& hook, Args&&... args) {
    if (!hook) {
        showNotAvailable();
        if constexpr (!std::is_void_v<R>)
            return R{};
        else
            return;
    }
    return hook(std::forward<Args>(args)...);
}

} // namespace WindowHooksSupport
