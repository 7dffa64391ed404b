#pragma once

class QWidget;

// What the destination and parameters editors share besides EditorSupport.
namespace QueryEditorSupport {

// The Export Assistant's query setting (the chosen "Destination" or "Parameters") listed anew
// after an editor has written. Nothing when the assistant is not loaded.
void refreshQuerySetting();

// Whether the focus that a control of the window just lost went to another control of the same
// window, and not to a message box or a menu (which are no reason to take the values).
bool focusStaysIn(const QWidget* window);

} // namespace QueryEditorSupport
