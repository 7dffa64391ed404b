#pragma once

#include "AppError.h"
#include "WriteRunner.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAction;
class QComboBox;
class QDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;

// What the gear-count and effort survey windows do alike: their lists' type-ahead, the paper-sheet
// box's key rule for pasted text, the explorer, the crew picker, and a command's save through the
// write runner with the lock question and the unexpected-error report.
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
// The "Not Provided" entry of an optional list comes first, so that its default is no choice.
void notProvidedFirst(QComboBox* list);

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

// One command's save through the write runner: a lock asks Retry or Cancel after the rollback
// (Retry runs the whole write again) and its text goes to the event log as information; a duplicate
// key is the caller's (or, when not offered, an unexpected error); anything else is reported as
// "Unexpected error during: " + place.
struct SaveCommand {
    QString place;                        // " frmGearCounts2002::cmdAdd::Click"
    int action = 0;                       // DbActionCode named in the lock box
    bool offersDuplicate = true;          // a duplicate key goes back to the caller
    bool passesOverNoTransaction = false; // Update and Delete go on past 3034
    std::function<void()> write;
};
WriteOutcome save(const SaveCommand& command);
void reportUnexpected(const QString& place, const AppError& error);

// Error entry and the error box (critical, the program's title).
void trap(const QString& text, const AppError& error);
// "User: " + the user name + phrase, as a warning entry.
void writeAudit(const QString& phrase);

} // namespace EffortWindowSupport
