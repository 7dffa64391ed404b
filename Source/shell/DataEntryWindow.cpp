/*
 * Helpers shared by the data-entry windows: a filter that runs an action on Enter in a list, the
 * key code of a typed key, and the unexpected-error report. They also keep and restore list
 * choices and drop deleted observers after another user removed an item the form had chosen.
 * reportItemGone logs first, then runs the caller's refresh, then shows its box.
 */
#include "DataEntryWindow.h"

#include "AppGlobals.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "forms/FieldMarks.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>

namespace DataEntryWindow {

namespace {

// Parented to the list it watches, so it is destroyed with the list. It consumes Return and Enter
// key presses and lets every other event through.
class EnterFilter : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> action)
        : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void onEnter(QComboBox* list, const std::function<void()>& action) {
    list->installEventFilter(new EnterFilter(list, action));
}

void beepTwice() {
    QApplication::beep();
    QApplication::beep();
}

// Shift is not excluded, so Shift+a gives 97, while Ctrl+a gives 0. A key whose text is not
// exactly one character at or above 32 gives 0.
int typedKey(const QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    switch (key->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return 0;
    default:
        break;
    }
    return key->text().size() == 1 && key->text().at(0).unicode() >= 32 ? key->text().at(0).unicode() : 0;
}

void reportUnexpected(const QString& place, const AppError& error) {
    const QString text = QStringLiteral("Unexpected error during: \r\n") + place;
    g_oError.ErrorLog(text, EventLog::Error, QString(), error);
    g_oError.ErrorDisplay(text, vb::Critical, g_oApp.Title(), error);
}

// A list with no current item is skipped, so restoreChoices leaves it as the reload set it.
QList<Choice> rememberChoices(const QList<QComboBox*>& lists) {
    QList<Choice> choices;
    for (QComboBox* list : lists)
        if (list->currentIndex() >= 0)
            choices.append({list, MInterface::ItemData(list, list->currentIndex()), list->currentText()});
    return choices;
}

void restoreChoices(const QList<Choice>& choices) {
    for (const Choice& c : choices) {
        const int index = MInterface::FindItemDataIndex(c.id, c.list);
        // An ID no longer found gives index -1, which leaves the list with no choice; the list is
        // then painted red, naming the remembered text.
        c.list->setCurrentIndex(index);
        if (index < 0)
            FieldMarks::paintInvalid(c.list,
                                     QStringLiteral("'") + c.text +
                                         QStringLiteral("' no longer exists: another user has deleted "
                                                        "it. Please choose again."));
    }
}

void dropGoneObservers(QVector<qint32>& ids, QStringList& names, QComboBox* allPeople, QLabel* label,
                       const QString& recordName) {
    QStringList dropped;
    // Starts at size()-2, so the last, spare element is never checked or removed, and names must
    // be at least as long as ids. Going backwards keeps the indexes still to be checked valid
    // while removing. Example: with ids {4, 7, spare} and 7 gone from allPeople, i runs 1 then 0,
    // removing 7 and its name.
    for (qsizetype i = ids.size() - 2; i >= 0; --i) {
        if (MInterface::FindItemDataIndex(ids.at(i), allPeople) >= 0) continue;
        dropped.prepend(names.at(i));
        ids.remove(i);
        names.removeAt(i);
    }
    if (dropped.isEmpty()) return;
    // The label is rewritten from the names left only when someone was dropped; otherwise it keeps
    // its text and colour.
    label->setText(MInterface::JoinStrings(names));
    FieldMarks::paintInvalid(label, QStringLiteral("Taken out of this ") + recordName +
                                        QStringLiteral(" because another user has deleted them: ") +
                                        dropped.join(QStringLiteral(", ")));
    label->setAutoFillBackground(true); // a label shows its background only when it fills it
    QPalette p = label->palette();
    p.setColor(QPalette::Window, FieldMarks::invalidColor());
    label->setPalette(p);
}

void reportItemGone(const QString& place, const AppError& error, const QString& recordName,
                    const std::function<void()>& refresh) {
    g_oError.ErrorLog(QStringLiteral("An item chosen on the form no longer exists during:") + place,
                      EventLog::Error, QString(), error);
    // The refresh runs between the log entry and the box, so the lists are already read again by
    // the time the user reads the message.
    refresh();
    MessageService::MsgBox(
        QStringLiteral("An item chosen on this form no longer exists: another user may have "
                       "deleted it. The ") +
            recordName +
            QStringLiteral(" was not saved.\r\n\r\nThe lists have been read again and what you "
                           "typed is kept; a choice that is gone is shown in red. Please choose "
                           "again, then retry the save."),
        vb::OKOnly | vb::Exclamation, g_oApp.Title());
}

} // namespace DataEntryWindow
