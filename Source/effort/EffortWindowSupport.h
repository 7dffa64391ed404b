#pragma once

#include "AppError.h"
#include "DataEntryWindow.h"
#include "FieldProblem.h"
#include "dao/Recordset.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class DataGrid;
class QAction;
class QComboBox;
class QDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;

// What the gear-count and effort survey windows do alike: their lists' type-ahead, the paper-sheet
// box's key rule for pasted text, the explorer, the crew picker and the stored crew, painting what a
// check found, and the refresh of their lists after a chosen item is gone.
namespace EffortWindowSupport {

using DataEntryWindow::beepTwice;
using DataEntryWindow::typedKey;

// The program's type-ahead on each list, limited to its entries; text pasted into a list picks the
// first entry it starts, or nothing at all.
void installListHabits(const QList<QComboBox*>& lists);
// The paper-sheet box takes pasted text as typing would: all of it passes the name key filter, or
// none of it (two beeps and a message).
void guardPaperSheet(QLineEdit* box);

// View > Explore/Find...: refuses while an explorer is loaded (disabling the window's View menu and
// raising the explorer), says that it is not available when no explorer is part of the program,
// else opens one on the topic and waits for it.
void explore(QDialog* window, QMenu* view, QAction* explore, const QString& topic);

// The crew picker: false when no lead observer is selected (said so) or the user cancelled; else
// the lists (ending with their spare element) and the label hold the choice.
bool pickOtherObservers(QComboBox* lead, const QString& prompt, QVector<qint32>& ids, QStringList& names,
                        QLabel* label);
// Removes an observer from a pair of lists that end with a spare element.
void removeObserver(QVector<qint32>& ids, QStringList& names, qint32 id);

// The masked box text of a date: "05-07-2008   14:30".
QString boxTextOf(const QDateTime& value);

// The ID behind a list's choice; none while nothing is chosen.
std::optional<qint32> selectedID(QComboBox* list);
// Chooses the entry of an ID; a list without it is left with no choice.
void selectID(QComboBox* list, qint32 id);

// Paints red, with the reason in the tooltip, what a check found: the window's controls by object
// name and the grid's cells (rows counted below its fixed rows).
void paintProblems(QWidget* window, DataGrid* grid, const FieldProblems& problems);

// The other observers of a stored record (ID, name) into a pair of lists that end with their spare
// element; the label names them when there are any.
void showStoredObservers(dao::Recordset& observers, QVector<qint32>& ids, QStringList& names, QLabel* label);

using DataEntryWindow::Choice;
using DataEntryWindow::dropGoneObservers;
using DataEntryWindow::rememberChoices;
using DataEntryWindow::restoreChoices;

// Error entry and the error box (critical, the program's title).
void trap(const QString& text, const AppError& error);

} // namespace EffortWindowSupport
