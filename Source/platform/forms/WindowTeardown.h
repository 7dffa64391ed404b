#pragma once

class QWidget;

// A window destroyed while it is shown (the program ending with the window open) is hidden by
// QDialog's own destructor, when the window's own parts are already gone: the control that had the
// focus loses it then, and a handler of the window connected to that would run on what is left of
// the window. Called in the window's destructor, this cuts every connection from the window's
// controls to the window first.
namespace WindowTeardown {

void detachControls(QWidget* window);

} // namespace WindowTeardown
