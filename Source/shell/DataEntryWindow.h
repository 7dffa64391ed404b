#pragma once

#include "AppError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QComboBox;
class QKeyEvent;
class QLabel;

// What the data-entry windows (catch interviews, gear counts, effort surveys) do alike around their
// keys, their saves' error reports and the refresh after another user deleted an item chosen on
// the form.
namespace DataEntryWindow {

void beepTwice();
// The classic key code of a key that types something (8 Backspace, 13 Enter); 0 for keys that type
// nothing and for shortcuts, which the key filters leave alone.
int typedKey(const QKeyEvent* key);

// Enter in an editable list runs action (the list's own command, such as adding the chosen gear
// type to the grid) and goes no further. A key typed into the list reaches the list itself, never
// its line edit (the list is the line edit's focus proxy), so this watches the list; call it after
// the list's other key filters so that Enter is seen first.
void onEnter(QComboBox* list, const std::function<void()>& action);

// "Unexpected error during: " + place, logged and shown.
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
// Takes out of a pair of lists (ending with their spare element) the people no longer in
// allPeople; the label then names those left, red with a tooltip naming those taken out.
// recordName: "interview", "flight", "survey".
void dropGoneObservers(QVector<qint32>& ids, QStringList& names, QComboBox* allPeople, QLabel* label,
                       const QString& recordName);
// One error entry and one box; refresh reads the lists again in between.
void reportItemGone(const QString& place, const AppError& error, const QString& recordName,
                    const std::function<void()>& refresh);

} // namespace DataEntryWindow
