/*
 * Builds and shows the messages for failed database writes, and keeps the last message in shared
 * globals. ReportDatabaseWriteError rolls back the workspace and picks a lock text or a failure
 * text from the error number. It stores the prompt, title, style and button set in the globals and
 * passes them to ShowMessage, which turns the box's answer into a word in g_sMsgAnswer.
 * ReportRecordLockError shows its box directly, hands a lock answer back through iAnswer and
 * returns the text it showed.
 */
#include "AppGlobals.h"
#include "MInterface.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

QString g_sMsgPrompt;
int g_vMsgStyle = 0;
int g_vMsgButtonSet = 0;
QString g_sMsgTitle;
// Set by ShowMessage only for the Yes/No, Yes/No/Cancel and Retry/Cancel sets; any other set keeps
// the earlier word.
QString g_sMsgAnswer;

namespace MInterface {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

struct Verb {
    QString verb;
    QString past;
};

// Gives the present and past verbs for an action; an unknown action, or replace when withReplace
// is false, gives two empty strings.
Verb verbOf(int action, bool withReplace) {
    switch (action) {
    case dbAdd:
        return {QStringLiteral("add"), QStringLiteral("added")};
    case dbUpdate:
        return {QStringLiteral("update"), QStringLiteral("updated")};
    case dbDelete:
        return {QStringLiteral("delete"), QStringLiteral("deleted")};
    case dbReplace:
        if (withReplace) return {QStringLiteral("replace"), QStringLiteral("replaced")};
        return {};
    default:
        return {};
    }
}

// The verb is shown in capitals, e.g. "update" becomes "UPDATE", to match the button the user is
// told to click again.
QString lockText(const QString& errText, const QString& verb) {
    return StringFormat(
               QStringLiteral(
                   "The table you are attempting to write to is temporarily locked by another user:") +
                   kCrLf + QStringLiteral("\t%s.") + kCrLf + kCrLf +
                   QStringLiteral("Please re-try after other users have completed their operations.  "),
               {errText}) +
           kCrLf + kCrLf +
           StringFormat(
               QStringLiteral(
                   "If you Cancel, you MUST click the ''%s'' button again to complete this operation"),
               {verb.toUpper()});
}

QString writeFailureText(const Verb& v, const QString& itemKind, const QString& errText) {
    return StringFormat(QStringLiteral("A database error occurred while attempting to %s a %s  ( %s ).") +
                            kCrLf + kCrLf + QStringLiteral("The record has not been %s."),
                        {v.verb, itemKind, errText, v.past});
}

} // namespace

void ShowMessage(const QString& sPrompt, int vButtons, int vButtonSet, const QString& sTitle) {
    const int answer = MessageService::MsgBox(sPrompt, vButtons, sTitle);
    switch (vButtonSet) {
    case vb::YesNo:
        g_sMsgAnswer = answer == vb::Yes ? QStringLiteral("Yes") : QStringLiteral("No");
        break;
    case vb::YesNoCancel:
        g_sMsgAnswer = answer == vb::Yes  ? QStringLiteral("Yes")
                       : answer == vb::No ? QStringLiteral("No")
                                          : QStringLiteral("Cancel");
        break;
    case vb::RetryCancel:
        g_sMsgAnswer = answer == vb::Retry ? QStringLiteral("Retry") : QStringLiteral("Cancel");
        break;
    default:
        break; // other sets leave the previous answer in place
    }
}

void ReportDatabaseWriteError(long lErrNumber, const QString& sErrText, int iAction,
                              const QString& sItemKind) {
    try {
        // Pending work is undone before the message shows; an AppError here means there was
        // nothing to roll back, and it is ignored.
        g_oWorkspace.Rollback();
    } catch (const AppError&) {
        // nothing pending
    }
    const Verb v = verbOf(iAction, true);
    // Error 3159 counts as a lock as well, beside whatever isLock accepts.
    const bool lock = dao::err::isLock(lErrNumber) || lErrNumber == 3159;
    if (lock) {
        g_sMsgPrompt = lockText(sErrText, v.verb);
        g_sMsgTitle = QStringLiteral("Locking Error");
        g_vMsgButtonSet = vb::OKOnly;
        g_vMsgStyle = vb::Information + vb::OKOnly;
    } else {
        g_sMsgPrompt = writeFailureText(v, sItemKind, sErrText);
        g_sMsgTitle = QStringLiteral("Database Error");
        g_vMsgButtonSet = vb::OKOnly;
        g_vMsgStyle = vb::Critical + vb::OKOnly;
    }
    ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
    // Only locks are written to the log, after the user has closed the box.
    if (lock) g_oError.ErrorLog(g_sMsgPrompt, EventLog::Information, QString());
}

QString ReportRecordLockError(long lErrNumber, const QString& sErrText, int iAction, int& iAnswer,
                              const QString& sItemKind) {
    const Verb v = verbOf(iAction, false);
    // Only a lock offers Retry; iAnswer is set only on this path, and the other path leaves it as
    // the caller passed it.
    if (dao::err::isLock(lErrNumber)) {
        const QString text = lockText(sErrText, v.verb);
        iAnswer = MessageService::MsgBox(text, vb::RetryCancel | vb::Information,
                                         QStringLiteral("Temporary edit lock"));
        return text;
    }
    const QString text = writeFailureText(v, sItemKind, sErrText);
    MessageService::MsgBox(text, vb::Exclamation, QStringLiteral("Unexpected Database Error"));
    return text;
}

} // namespace MInterface
