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

void beepTwice() {
    QApplication::beep();
    QApplication::beep();
}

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

void installListHabits(const QList<QComboBox*>& lists) {
    for (QComboBox* list : lists) {
        ComboTypeAhead::install(list);
        list->setMaxVisibleItems(20);
        QObject::connect(list->lineEdit(), &QLineEdit::textEdited, list, [list](const QString& text) {
            QLineEdit* edit = list->lineEdit();
            if (text.isEmpty()) {
                list->setCurrentIndex(-1);
                return;
            }
            const int found = list->findText(text, Qt::MatchStartsWith);
            if (found >= 0) {
                list->setCurrentIndex(found);
                const QString entry = list->itemText(found);
                edit->setText(entry);
                edit->setSelection(int(entry.size()), -(int(entry.size()) - int(text.size())));
                return;
            }
            QApplication::beep();
            edit->setText(list->currentIndex() >= 0 ? list->itemText(list->currentIndex()) : QString());
        });
    }
}

void guardPaperSheet(QLineEdit* box) {
    // The last text the rule let through rides on the box itself.
    static const char* const kLast = "lastAcceptedText";
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
        if (MInterface::NameTextAccepted(text)) box->setProperty(kLast, text);
    });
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
    ExplorerLink::OpenExplorer(window, topic);
    ScreenPointer::normal();
}

bool pickOtherObservers(QComboBox* lead, const QString& prompt, QVector<qint32>& ids, QStringList& names,
                        QLabel* label) {
    if (lead->currentIndex() < 0) {
        MessageService::MsgBox(QStringLiteral("A lead observer must first be selected"),
                               vb::OKOnly | vb::Information, g_oApp.Title());
        return false;
    }
    const ObserverPickResult pick = basEditObservers::frmEditObservers_Show(
        prompt, QStringLiteral("Catch Survey"), MInterface::ItemData(lead, lead->currentIndex()), ids);
    if (!pick.OK) return false;
    label->setText(MInterface::JoinStrings(pick.Names));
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
    for (qsizetype i = 0; i + 1 < ids.size();) {
        if (ids.at(i) == id) {
            ids.remove(i);
            names.removeAt(i);
        } else {
            ++i;
        }
    }
}

QString boxTextOf(const QDateTime& value) {
    return MInterface::MakeDateLabel(ProgramDateFormat::formatFixed(value, QStringLiteral("dd-MMM-yyyy")),
                                     MInterface::FormatKeyDate(value).right(5), QStringLiteral("-"), false);
}

std::optional<qint32> selectedID(QComboBox* list) {
    if (list->currentIndex() < 0) return std::nullopt;
    return MInterface::ItemData(list, list->currentIndex());
}

void selectID(QComboBox* list, qint32 id) {
    list->setCurrentIndex(MInterface::FindItemDataIndex(id, list));
}

void paintProblems(QWidget* window, DataGrid* grid, const FieldProblems& problems) {
    for (const FieldProblem& problem : problems) {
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
    ids = {0};
    names = {QString()};
    if (observers.isEOF()) return;
    ids.clear();
    names.clear();
    for (; !observers.isEOF(); observers.MoveNext()) {
        ids << qint32(observers.Fields(0).toLongLong());
        names << observers.Fields(1).toString();
    }
    ids << 0;
    names << QString();
    label->setText(MInterface::JoinStrings(names));
}

void reportUnexpected(const QString& place, const AppError& error) {
    const QString text = QStringLiteral("Unexpected error during: \r\n") + place;
    g_oError.ErrorLog(text, EventLog::Error, QString(), error);
    g_oError.ErrorDisplay(text, vb::Critical, g_oApp.Title(), error);
}

SaveEnd save(const SaveCommand& command) {
    WriteRequest request;
    request.write = command.write;
    request.passOverNoTransaction = command.passesOverNoTransaction;
    request.source = g_oApp.Title();
    request.retryOnLock = [&command](const AppError& e) {
        int answer = vb::Cancel;
        const QString text =
            MInterface::ReportRecordLockError(e.number(), e.description(), command.action, answer, QString());
        g_oError.ErrorLog(text, EventLog::Information, QString());
        return answer == vb::Retry;
    };
    const WriteResult result = WriteRunner(g_oWorkspace).run(request);
    switch (result.outcome) {
    case WriteOutcome::Committed:
        return SaveEnd::Committed;
    case WriteOutcome::Lock:
        return SaveEnd::Lock;
    case WriteOutcome::Duplicate:
        if (command.offersDuplicate) return SaveEnd::Duplicate;
        break;
    case WriteOutcome::Failed:
        if (result.error.number() == dao::err::RelatedRecordRequired && command.itemGone) {
            command.itemGone(result.error);
            return SaveEnd::ItemGone;
        }
        break;
    }
    reportUnexpected(command.place, result.error);
    return SaveEnd::Failed;
}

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
        c.list->setCurrentIndex(index);
        if (index < 0)
            FieldMarks::paintInvalid(c.list,
                                     QStringLiteral("'") + c.text +
                                         QStringLiteral("' no longer exists: another user has deleted "
                                                        "it. Please choose again."));
    }
}

void dropGoneObservers(QVector<qint32>& ids, QStringList& names, QComboBox* allObservers, QLabel* label,
                       const QString& recordName) {
    QStringList dropped;
    for (qsizetype i = ids.size() - 2; i >= 0; --i) {
        if (MInterface::FindItemDataIndex(ids.at(i), allObservers) >= 0) continue;
        dropped.prepend(names.at(i));
        ids.remove(i);
        names.removeAt(i);
    }
    if (dropped.isEmpty()) return;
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

void trap(const QString& text, const AppError& error) {
    g_oError.ErrorLog(text, EventLog::Error, QString(), error);
    g_oError.ErrorDisplay(text, vb::Critical, g_oApp.Title(), error);
}

void writeAudit(const QString& phrase) {
    g_oError.ErrorLog(QStringLiteral("User: ") + g_oApp.UserName() + phrase, EventLog::Warning, QString());
}

} // namespace EffortWindowSupport
