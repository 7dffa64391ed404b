#pragma once

#include "AppError.h"

#include <QString>

class QWidget;

// What the query editors (user query list, destination, parameters) share.
namespace QueryEditorSupport {

// The box an editor procedure ends a failure with: "Error: ", the description, a blank line and
// the procedure's own sentence; titled with the place.
void showError(const AppError& error, const QString& title, const QString& sentence, int icon = 48);

// The Export Assistant's panes again after an editor has written: the chosen report's queries,
// or the chosen query setting. Nothing when the assistant is not loaded; a failure is ignored.
void refreshReportQueries();
void refreshQuerySetting();

// Whether the focus that a control of the window just lost went to another control of the same
// window, and not to a message box or a menu (which are no reason to take the values).
bool focusStaysIn(const QWidget* window);

} // namespace QueryEditorSupport
