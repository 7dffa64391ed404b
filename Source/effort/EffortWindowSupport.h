#pragma once

#include "AppError.h"
#include "FieldProblem.h"
#include "WriteRunner.h"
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
// check found, and a command's save through the write runner with the lock question and the
// unexpected-error report.
namespace EffortWindowSupport {

void beepTwice();
// The classic key code of a key that types something (8 Backspace, 13 Enter); 0 for keys that type
// nothing and for shortcuts, which the key filters leave alone.
int typedKey(const QKeyEvent* key);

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

// One command's save through the write runner: a lock asks Retry or Cancel after the rollback
// (Retry runs the whole write again) and its text goes to the event log as information; a duplicate
// key is the caller's (or, when not offered, an unexpected error); an item chosen on the form that
// another user has deleted (3201) goes to itemGone; anything else is reported as
// "Unexpected error during: " + place.
struct SaveCommand {
    QString place;                        // " frmGearCounts2002::cmdAdd::Click"
    int action = 0;                       // DbActionCode named in the lock box
    bool offersDuplicate = true;          // a duplicate key goes back to the caller
    bool passesOverNoTransaction = false; // Update and Delete go on past 3034
    std::function<void()> write;
    std::function<void(const AppError&)> itemGone;
};
enum class SaveEnd { Committed, Duplicate, Lock, ItemGone, Failed };
SaveEnd save(const SaveCommand& command);
void reportUnexpected(const QString& place, const AppError& error);

// After a save refused because an item chosen on the form is gone: the choices of the lists as they
// were, put back once the lists have been read again (a choice that is gone leaves its list red).
struct Choice {
    QComboBox* list = nullptr;
    qint32 id = 0;
    QString text;
};
QList<Choice> rememberChoices(const QList<QComboBox*>& lists);
void restoreChoices(const QList<Choice>& choices);
// Takes out of a pair of lists (ending with their spare element) the observers no longer in
// allObservers; the label then names those left, red with a tooltip naming those taken out.
void dropGoneObservers(QVector<qint32>& ids, QStringList& names, QComboBox* allObservers, QLabel* label,
                       const QString& recordName);
// One error entry and one box; refresh reads the lists again in between. recordName: "flight".
void reportItemGone(const QString& place, const AppError& error, const QString& recordName,
                    const std::function<void()>& refresh);

// Error entry and the error box (critical, the program's title).
void trap(const QString& text, const AppError& error);
// "User: " + the user name + phrase, as a warning entry.
void writeAudit(const QString& phrase);

} // namespace EffortWindowSupport
