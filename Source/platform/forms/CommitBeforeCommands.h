#pragma once

#include <functional>

class QWidget;

// A command that reaches a window without taking the focus (a button pressed by its access key, a
// tool button that takes no focus, a menu) would read a grid whose cell editor still holds what
// the user typed. A grid hands its commit here once the window's controls exist (at its first
// showing): every button of the window and every menu then has the grid store the open edit first,
// as leaving the cell does, before the command acts.
namespace CommitBeforeCommands {

void install(QWidget* grid, const std::function<void()>& commit);

} // namespace CommitBeforeCommands
