/*
 * Helpers shared by the gear-count and effort survey windows, each a free function acting on
 * controls the window passes in. Observer choices are kept as a pair of parallel lists, IDs and
 * names, that end with a spare element (ID 0, empty name); pickOtherObservers, removeObserver and
 * showStoredObservers work on that shape. installListHabits and guardPaperSheet attach signal
 * handlers once, at setup, and keep their state on the controls themselves. Messages, errors and
 * check results go out through the program's message service, error object and field marks.
 */
#include "EffortWindowSupport.h"

#include "AppGlobals.h"
#include "ExplorerLink.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "MInterfaceSystem.h"
#include "ScreenPointer.h"
#include "WindowHooks.h"
#include "basEditObservers.h"
#include "dao/DaoErrors.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/ProgramDateFormat.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace EffortWindowSupport {

// Each list gets type-ahead, 20 visible rows and a handler on its line edit, so the lists must be
// editable; the handler runs on text the user types or pastes (textEdited), not on text set by
// code.
void installListHabits(const QList<QComboBox*>& lists) {
    for (QComboBox* list : lists) {
        ComboTypeAhead::install(list);
        list->setMaxVisibleItems(20);
        QObject::connect(list->lineEdit(), &QLineEdit::textEdited, list, [list](const QString& text) {
            QLineEdit* edit = list->lineEdit();
            // Clearing the text clears the choice, so no ID stays behind an empty box.
            if (text.isEmpty()) {
                list->setCurrentIndex(-1);
                return;
            }
            // The match is on the start of an entry and, with no case flag given, ignores case:
            // typed "ab" picks an entry "Abcd".
            const int found = list->findText(text, Qt::MatchStartsWith);
            if (found >= 0) {
                list->setCurrentIndex(found);
                const QString entry = list->itemText(found);
                edit->setText(entry);
                // Shows the whole entry but selects its untyped tail, so the next key replaces it:
                // typed "ab" against "Abcd" gives setSelection(4, -2), selecting "cd" with the
                // cursor after "Ab".
                edit->setSelection(int(entry.size()), -(int(entry.size()) - int(text.size())));
                return;
            }
            // No entry starts with the text: beep and put back the current choice's text, or empty
            // the box when nothing is chosen.
            QApplication::beep();
            edit->setText(list->currentIndex() >= 0 ? list->itemText(list->currentIndex()) : QString());
        });
    }
}

void guardPaperSheet(QLineEdit* box) {
    // The last text the rule let through rides on the box itself.
    static const char* const kLast = "lastAcceptedText";
    // textChanged also fires for text set by code, so the property follows every accepted change,
    // the restore below included; rejected text is never stored.
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
        if (MInterface::NameTextAccepted(text)) box->setProperty(kLast, text);
    });
    // textEdited fires only on user edits, so the setText below does not re-enter this handler.
    // Until an accepted text has been seen the property is unset, and a rejected edit empties the
    // box.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        if (MInterface::NameTextAccepted(text)) return;
        box->setText(box->property(kLast).toString());
        beepTwice();
        MessageService::MsgBox(
            QStringLiteral("The text was not pasted: a Paper Sheet ID holds letters, digits, "
                           "blanks, '-' and '.' only."),
            vb::OKOnly | vb::Information, g_oApp.Title());
    });
}

void explore(QDialog* window, QMenu* view, QAction* exploreAction, const QString& topic) {
    if (MInterface::IsFormLoaded(QStringLiteral("frmExplorer"))) {
        MessageService::MsgBox(
            QStringLiteral(
                "Explorer is already open, or it is being used to open multiple instances of Vostra's "
                "data editing screens.\r\n\r\nPlease complete entries in the current screen and then "
                "close.\r\n\t(You will then be returned to previously opened editors)."),
            vb::OKOnly | vb::Information, g_oApp.Title());
        // One explorer at a time: a window opened from it cannot open another.
        view->setEnabled(false);
        exploreAction->setEnabled(false);
        // Brings forward the first top-level window named frmExplorer; when none is found, only
        // the message and the disabled menu remain.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmExplorer")) {
                w->raise();
                w->activateWindow();
                break;
            }
        }
        return;
    }
    // A program without the explorer says so rather than doing nothing.
    if (!ExplorerLink::hasOpener()) {
        WindowHooksSupport::showNotAvailable();
        return;
    }
    // Opens on the given topic; the pointer is set back to normal once the call returns.
    ExplorerLink::OpenExplorer(window, topic);
    ScreenPointer::normal();
}

bool pickOtherObservers(QComboBox* lead, const QString& prompt, QVector<qint32>& ids, QStringList& names,
                        QLabel* label) {
    // Without a lead observer the picker is not opened and the lists and label stay as they were.
    if (lead->currentIndex() < 0) {
        MessageService::MsgBox(QStringLiteral("A lead observer must first be selected"),
                               vb::OKOnly | vb::Information, g_oApp.Title());
        return false;
    }
    // The picker gets the lead's ID and the IDs chosen so far.
    const ObserverPickResult pick = basEditObservers::frmEditObservers_Show(
        prompt, QStringLiteral("Catch Survey"), MInterface::ItemData(lead, lead->currentIndex()), ids);
    // Cancel leaves the lists and the label unchanged.
    if (!pick.OK) return false;
    label->setText(MInterface::JoinStrings(pick.Names));
    // A choice of none reduces the pair to the spare element alone: ids {0}, names {empty}.
    if (pick.NoneSelected) {
        ids = {0};
        names = {QString()};
    } else {
        ids = pick.IDs;
        names = pick.Names;
    }
    return true;
}

void removeObserver(QVector<qint32>& ids, QStringList& names, qint32 id) {
    // The bound i + 1 < size stops before the last element, so the spare stays even when its ID
    // matches. Every earlier match goes, duplicates included, and i stays put after a removal
    // because the next element has moved into slot i: ids {4, 7, 4, 0} without 4 become {7, 0}.
    for (qsizetype i = 0; i + 1 < ids.size();) {
        if (ids.at(i) == id) {
            ids.remove(i);
            names.removeAt(i);
        } else {
            ++i;
        }
    }
}

// The date part comes from the fixed dd-MMM-yyyy format and the time from the last five characters
// of the key date, e.g. "14:30" from "05-Jul-2004 14:30".
QString boxTextOf(const QDateTime& value) {
    return MInterface::MakeDateLabel(ProgramDateFormat::formatFixed(value, QStringLiteral("dd-MMM-yyyy")),
                                     MInterface::FormatKeyDate(value).right(5), QStringLiteral("-"), false);
}

std::optional<qint32> selectedID(QComboBox* list) {
    // Index -1 is no choice; otherwise the ID is the entry's item data.
    if (list->currentIndex() < 0) return std::nullopt;
    return MInterface::ItemData(list, list->currentIndex());
}

void selectID(QComboBox* list, qint32 id) {
    list->setCurrentIndex(MInterface::FindItemDataIndex(id, list));
}

void paintProblems(QWidget* window, DataGrid* grid, const FieldProblems& problems) {
    for (const FieldProblem& problem : problems) {
        // vsDef problems are grid cells whose rows count from the first row below the fixed rows:
        // with one fixed row, problem row 0 is grid row 1.
        if (problem.field == QLatin1String("vsDef")) {
            const int row = grid->FixedRows() + problem.row;
            grid->setCellBackColor(row, problem.column, FieldMarks::invalidColor());
            grid->setCellToolTip(row, problem.column, problem.reason);
        } else if (auto* control = window->findChild<QWidget*>(problem.field)) {
            FieldMarks::paintInvalid(control, problem.reason);
        }
    }
}

void showStoredObservers(dao::Recordset& observers, QVector<qint32>& ids, QStringList& names, QLabel* label) {
    // Starts from the spare-only pair, which is what an empty recordset leaves; the label then
    // keeps its text.
    ids = {0};
    names = {QString()};
    if (observers.isEOF()) return;
    ids.clear();
    names.clear();
    // Field 0 is read as the ID and field 1 as the name; the recordset is left at its end.
    for (; !observers.isEOF(); observers.MoveNext()) {
        ids << qint32(observers.Fields(0).toLongLong());
        names << observers.Fields(1).toString();
    }
    // The spare element goes back on after the stored observers.
    ids << 0;
    names << QString();
    label->setText(MInterface::JoinStrings(names));
}

void trap(const QString& text, const AppError& error) {
    // The error is logged first, then shown.
    g_oError.ErrorLog(text, EventLog::Error, QString(), error);
    g_oError.ErrorDisplay(text, vb::Critical, g_oApp.Title(), error);
}

} // namespace EffortWindowSupport
