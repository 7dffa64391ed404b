#pragma once

#include <QList>

class QDialog;
class QPushButton;

namespace ListLoadWindow {

// A data-entry window whose lists could not all be read at its load: its saving buttons go dead,
// the user is told why, and the window closes once the showing that loaded it is over (a dialog
// cannot end inside its own showing).
void abandon(QDialog* window, const QList<QPushButton*>& savingButtons);

} // namespace ListLoadWindow
