/*
 * Builds the error service's texts and sends them to the event log or a message box. Title and
 * user come from callbacks set once through setContext. The Tabulo and Vostra variants choose
 * between two wordings of the displayed and validation texts, and Tabulo writes no log. ErrorLog
 * composes an entry through logText, then LogEvent adds the type prefix through eventText.
 */
#include "CError.h"

#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/ProgramDateFormat.h"

#include <QDateTime>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// Object-defined errors are negative; the log shows them less the object-error base and 512.
constexpr long long kInternalOffset = 2147220992LL;
// A function-local static is built on first use, so a setContext call made during another file's
// static initialization finds it ready whatever the initialization order.
CError::Context& context() {
    static CError::Context c;
    return c;
}
} // namespace

void CError::setContext(Context c) {
    context() = std::move(c);
}

// Empty when no title callback was set; programUserName below behaves the same for the user.
QString CError::programTitle() {
    return context().title ? context().title() : QString();
}

QString CError::programUserName() {
    return context().userName ? context().userName() : QString();
}

QString CError::eventText(const QString& EvtString, long LogType) {
    // Indexed by log type 0 to 4; types 0 and 3 and any type out of range get no prefix, so the
    // text then opens with the two line breaks.
    static const char* const prefixes[] = {"", "Error:", "Warning:", "", "Information:"};
    const QString prefix = LogType >= 0 && LogType <= 4 ? QString::fromLatin1(prefixes[LogType]) : QString();
    return prefix + kCrLf + kCrLf + EvtString;
}

bool CError::LogEvent(const QString& EvtString, long LogType) const {
    if (m_variant == Variant::Tabulo) return false;
    // An entry that cannot be written is lost without a word: logging must never stop the caller.
    return EventLog::report(int(LogType), programTitle(), 1, eventText(EvtString, LogType));
}

QString CError::logText(const QString& sMessage, long lErrLogType, const QString& sUserID,
                        const AppError& error) {
    QString user = sUserID;
    // A given user ID shorter than two characters falls back to the program's user name, and that
    // in turn to "not available"; for example an empty ID with no user set gives "not available".
    if (user.size() < 2) {
        user = programUserName();
        if (user.trimmed().size() < 2) user = QStringLiteral("not available");
    }
    QString text = ProgramDateFormat::formatGeneral(QDateTime::currentDateTime()) +
                   QStringLiteral("     User: ") + user + kCrLf + QLatin1Char('\t') + sMessage;
    // Only type 1 entries get the second line with the error number, description and source.
    if (lErrLogType == 1) {
        const bool internal = error.number() < 0;
        // For example -2147220990 is shown as 2; non-negative numbers are shown unchanged and
        // labelled VB.
        const long long shown = internal ? error.number() + kInternalOffset : error.number();
        text += kCrLf + QLatin1Char('\t') + (internal ? QStringLiteral("Internal") : QStringLiteral("VB")) +
                QStringLiteral("  Error: [") + QString::number(shown) + QStringLiteral("]: ") +
                error.description() + QStringLiteral("  Error in: ") + error.source();
    }
    return text;
}

bool CError::ErrorLog(const QString& sMessage, long lErrLogType, const QString& sUserID,
                      const AppError& error) const {
    return LogEvent(logText(sMessage, lErrLogType, sUserID, error), lErrLogType);
}

QString CError::displayText(const QString& sWhat, const AppError& error) {
    return sWhat + QStringLiteral("  Please try again.") + kCrLf + kCrLf +
           QStringLiteral("System Description: ") + error.description() + kCrLf + kCrLf +
           QStringLiteral("System Error: ") + QString::number(error.number()) + kCrLf + kCrLf +
           QStringLiteral("Contact your system administrator if you are unable to resolve this problem.");
}

void CError::ErrorDisplay(const QString& sWhat, long iMessageLevel, const QString& sTitle,
                          const AppError& error) const {
    // The two ErrorDisplay overloads hand over to each other once: Tabulo ends in the companion
    // wording under the program title, Vostra in the full wording with the error number.
    if (m_variant == Variant::Tabulo) {
        ErrorDisplay(sWhat, iMessageLevel, error);
        return;
    }
    // A title shorter than two characters, such as the empty one the other overload passes, is
    // replaced by the program title.
    const QString title = sTitle.size() < 2 ? programTitle() : sTitle;
    MessageService::MsgBox(displayText(sWhat, error), int(iMessageLevel), title);
}

QString CError::companionDisplayText(const QString& sWhat, const AppError& error) {
    return sWhat + QStringLiteral("  Please try again.") + kCrLf + kCrLf +
           QStringLiteral("System Description: ") + error.description() + kCrLf + kCrLf +
           QStringLiteral(
               "Please contact your system administrator if you are unable to resolve this problem.");
}

void CError::ErrorDisplay(const QString& sWhat, long iMessageLevel, const AppError& error) const {
    if (m_variant == Variant::Vostra) {
        ErrorDisplay(sWhat, iMessageLevel, QString(), error);
        return;
    }
    MessageService::MsgBox(companionDisplayText(sWhat, error), int(iMessageLevel), programTitle());
}

QString CError::defaultValidationText() {
    return QStringLiteral(
               "Some of the data is not valid and therefore the survey information was not saved.") +
           kCrLf + QStringLiteral("These items are shown in red.") + kCrLf + kCrLf +
           QStringLiteral("Place your cursor over red items for a description of the likely error(s).") +
           kCrLf + kCrLf + QStringLiteral("Please correct the error(s), then retry the save.");
}

QString CError::companionValidationText() {
    return QStringLiteral("Some of the entered data is not valid and could not be saved.") + kCrLf +
           QStringLiteral("Entered values that are not valid are shown in red.") + kCrLf +
           QStringLiteral(
               "Place your mouse cursor over each of these values to see a description of the error(s).") +
           kCrLf + QStringLiteral("Correct the error(s), then retry the save.");
}

void CError::DataValidationError(const QString& sOverrideMessage) const {
    // Tabulo shows its own fixed text and ignores any override message.
    if (m_variant == Variant::Tabulo) {
        MessageService::MsgBox(companionValidationText(), vb::OKOnly, programTitle());
        return;
    }
    // A blank or whitespace-only override falls back to the default text.
    const QString text = sOverrideMessage.trimmed().isEmpty() ? defaultValidationText() : sOverrideMessage;
    MessageService::MsgBox(text, vb::Exclamation | vb::OKOnly, programTitle());
}
