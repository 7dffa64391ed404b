/*
 * Builds the list editors' question and message texts, asks and refuses through the shared message
 * globals, and sends a failed action to the event log and then to the write-error reporter. The
 * confirmation builders only make text; confirm shows it and reads the answer back, so callers
 * pair the two. reportFailure takes an AppError, which asAppError makes from anything caught as
 * std::exception. chosenIndex and fillReplaceCombo serve the Replace tab: the combo is filled
 * without the current item and with nothing selected, and a selection counts only while the typed
 * text still matches it.
 */
#include "ListEditorSupport.h"

#include "AppGlobals.h"
#include "MInterfaceLists.h"
#include "basEditPassword.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <QComboBox>
#include <QLineEdit>

namespace ListEditorSupport {

namespace {
// The line break between every paragraph of the texts; two in a row give an empty line.
const QString kCrLf = QStringLiteral("\r\n");
}

// itemName fills the first %s and relatedData the second, e.g. "Species" and "Catch Survey" give
// "...this Species record will potentially delete ALL related Catch Survey data."
QString deleteConfirmation(const QString& itemName, const QString& relatedData) {
    return MInterface::StringFormat(
        QStringLiteral("WARNING: Deleting this %s record will potentially delete ALL related %s data.") +
            kCrLf + QStringLiteral("This action is irreversible.") + kCrLf + kCrLf +
            QStringLiteral("Are you certain that you wish to delete this record AND all related data ?"),
        {itemName, relatedData});
}

// The three values fill the three %s in order: the item kind, then the name in use, then the name
// it becomes.
QString updateConfirmation(const QString& itemName, const QString& currentName, const QString& newName) {
    return MInterface::StringFormat(
        QStringLiteral(
            "You are about to update all occurrences of %s '%s' to '%s' in this record AND in all related "
            "data. This may require a long period of time to complete, and is irreversible. ") +
            kCrLf + kCrLf + QStringLiteral("Are you certain that you wish to continue with the update?"),
        {itemName, currentName, newName});
}

// Two forms: the formatted single paragraph when there is nothing more to tell, otherwise a text
// built by appending, with a tab-indented section for twins and one for scenarios, each present
// only when its list has lines.
QString replaceConfirmation(const QString& itemName, const QString& oldName, const QString& newName,
                            const QStringList& twins, const QStringList& scenarios) {
    // Both lists default to empty, so a caller that passes neither always gets this plain
    // question.
    if (twins.isEmpty() && scenarios.isEmpty()) {
        return MInterface::StringFormat(
            QStringLiteral(
                "You are about to replace all occurrences of %s '%s' with '%s'.This may require a "
                "long period of time to complete, and is irreversible. Are you certain you wish to "
                "continue with the replacement?"),
            {itemName, oldName, newName});
    }
    // Values are appended, not formatted: a name may hold "%s".
    QString text =
        QStringLiteral("You are about to replace all occurrences of ") + itemName + QStringLiteral(" '") +
        oldName + QStringLiteral("' with '") + newName +
        QStringLiteral("'.This may require a long period of time to complete, and is irreversible.") + kCrLf;
    if (!twins.isEmpty()) {
        // The heading names both items; every twin line follows on its own line, indented by a
        // tab, e.g. "\t1 catch interview".
        text += kCrLf + QStringLiteral("'") + newName +
                QStringLiteral("' already has records equal to these records of '") + oldName +
                QStringLiteral("'. They will be DELETED, and only those of '") + newName +
                QStringLiteral("' kept:") + kCrLf;
        for (const QString& line : twins)
            text += QLatin1Char('\t') + line + kCrLf;
    }
    if (!scenarios.isEmpty()) {
        text += kCrLf + QStringLiteral("Estimation scenarios use '") + oldName +
                QStringLiteral("'; they will use '") + newName + QStringLiteral("' instead:") + kCrLf;
        for (const QString& line : scenarios)
            text += QLatin1Char('\t') + line + kCrLf;
    }
    // The closing question ends every extended form, after an empty line.
    return text + kCrLf + QStringLiteral("Are you certain you wish to continue with the replacement?");
}

// Starts with a line break so it can be appended directly to the error's own description.
QString duplicateKeyNote() {
    return kCrLf +
           QStringLiteral(
               "This error may also be caused when another user adds a record immediately before your "
               "attempted add.  This creates the duplicate key error.  The item you attempted to add was "
               "likely NOT added.") +
           kCrLf + QLatin1Char('\t') + QStringLiteral(">>> Please re-try the Add");
}

// The message procedure reads its inputs from the globals set here and leaves the answer in
// g_sMsgAnswer; anything but "Yes" gives false. DefaultButton2 makes No the default, so Enter
// alone declines.
bool confirm(const QString& prompt, const QString& title, bool noByDefault) {
    g_sMsgPrompt = prompt;
    g_sMsgTitle = title;
    g_vMsgButtonSet = vb::YesNo;
    // e.g. noByDefault false gives Question | YesNo | 0, leaving Yes as the default button.
    g_vMsgStyle = vb::Question | vb::YesNo | (noByDefault ? vb::DefaultButton2 : 0);
    MInterface::ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
    return g_sMsgAnswer == QLatin1String("Yes");
}

// OK only; nothing is read back, and the caller simply returns.
void refuseSystemRecord() {
    g_sMsgPrompt = QStringLiteral("You cannot delete this item because it is a system record");
    g_sMsgTitle = QStringLiteral("Can't Delete System Record");
    g_vMsgButtonSet = vb::OKOnly;
    g_vMsgStyle = vb::OKOnly;
    MInterface::ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
}

bool passwordGiven(bool required, const QString& prompt) {
    // Short-circuit: when no password is required the password dialog is never shown.
    return !required || basEditPassword::frmEditPassword_Show(prompt);
}

// The error entry goes first, as an Error with the AppError attached; then the write-error
// reporter gets the error's number and shownText. Add passes its own shownText to append the
// duplicate key note.
void reportFailure(const QString& module, const QString& place, const AppError& error, DbActionCode action,
                   const QString& itemKind, const QString& shownText) {
    g_oErrorOnDemand.ErrorLog(QStringLiteral("Vostra Application Error::") + module + QStringLiteral("::") +
                                  place + QStringLiteral(".  Error: ") + error.description() +
                                  QStringLiteral(".  Error Source: ") + error.source() + QLatin1Char('.'),
                              EventLog::Error, QString(), error);
    MInterface::ReportDatabaseWriteError(error.number(), shownText, action, itemKind);
}

// The program's own error is kept whole (number, source and description); any other std exception
// becomes number 3000 with place as its source and what() read in the local 8-bit encoding.
AppError asAppError(const std::exception& e, const QString& place) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return *app;
    return AppError(3000, place, QString::fromLocal8Bit(e.what()));
}

// An editable combo can show text typed after the choice. The comparison is trimmed and
// case-insensitive, so " ibar " still matches "Ibar" but "Ibarx" gives -1; a combo without line
// edit returns its current index.
int chosenIndex(QComboBox* cbo) {
    const int index = cbo->currentIndex();
    if (index < 0) return -1;
    if (QLineEdit* edit = cbo->lineEdit()) {
        if (edit->text().trimmed().compare(cbo->itemText(index).trimmed(), Qt::CaseInsensitive) != 0)
            return -1;
    }
    return index;
}

void fillReplaceCombo(QComboBox* cbo, const QString& table, const QString& idColumn,
                      const QString& nameColumn, const QString& currentName, qint32 currentId) {
    MInterface::FillListFromDB(cbo, table, idColumn, nameColumn);
    // The current item is looked up by its name and removed only when found.
    const int byName = MInterface::FindListIndex(cbo, QVariant(currentName));
    if (byName >= 0) cbo->removeItem(byName);
    // The current item never stands in the list, also when the caller's list showed it under
    // another text than its name.
    const int byId = MInterface::FindListIndex(cbo, QVariant(currentId));
    if (byId >= 0) cbo->removeItem(byId);
    // Nothing is selected, so chosenIndex answers -1 until the user picks the replacement.
    cbo->setCurrentIndex(-1);
}

// left(5) of a shorter name is the whole name: "Ibar" and "Dock 3" give "Ibar Dock 3", "Northern"
// gives "North Dock 3".
QString siteDisplayName(const QString& unitName, const QString& siteName) {
    return unitName.left(5) + QLatin1Char(' ') + siteName;
}

} // namespace ListEditorSupport
