#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QDialog;
class QWidget;

// Keeps a data-entry window (catch interviews, openings, gear counts, effort surveys) from throwing
// away what the user typed when it is closed by Escape, by its close box or by OK on a form with
// nothing to add: when the form holds input that is not stored, the user is asked first ("Discard
// what you have entered on this form?", No by default); with nothing typed the window closes as
// before. The window's own Cancel button closes without asking, as it always has.
//
// What the form holds is read from the controls the user can type into or choose in (texts, the
// entries chosen or ticked in lists, ticks, the grids' cells, and the labels the window names, such
// as the picked crew), after any open cell edit is stored. Read-only boxes and other labels show
// what the program writes and never count; a list's entry counts by its ID, so a list the program
// refills (an entry added or renamed by its editor) changes nothing chosen. The window tells when
// the form matches what is stored or what a new form starts with (markStored after a reset, after
// showing a stored record, after a save); until it first does, nothing is asked.
//
// Each control's value is kept under the control itself: what the program does to the screen
// without changing a value (a tab page shown, which raises it among its siblings, the focus moving,
// a list refilled) changes nothing that is compared.
class EntryFormGuard : public QObject {
    Q_OBJECT
public:
    // shownLists: labels that show a picked list (part of the record); ignored: controls whose
    // value is not part of the record (a list that only feeds the grid).
    EntryFormGuard(QDialog* window, QList<QWidget*> shownLists, QList<QWidget*> ignored);

    void markStored();
    bool hasUnstoredInput() const;
    // True when the window may close: nothing unstored, or the user agreed to discard it.
    bool mayDiscard();

    static QString discardQuestion();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using FormState = QHash<const QWidget*, QString>;
    FormState formState() const;

    QDialog* m_window;
    QList<QWidget*> m_shownLists;
    QList<QWidget*> m_ignored;
    FormState m_stored;
    bool m_marked = false;
};
