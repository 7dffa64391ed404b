#pragma once

#include "AppError.h"

#include <QString>
#include <functional>

// The error service: builds the standard log texts, writes them to the event log, shows the
// standard error box and the validation summary of the data-entry windows. It keeps no state
// beyond which program's forms it uses: Tabulo keeps no event log, and its boxes always carry the
// program title and show no error number.
// The error being reported is passed in; a call without one reports error 0.
class CError {
public:
    // Where the service takes the program's title (its boxes' default title, the log's source) and
    // the user of the run from. The program points it at its application object (AppGlobals does,
    // for g_oApp), so the service itself knows no application object.
    struct Context {
        std::function<QString()> title;
        std::function<QString()> userName;
    };
    static void setContext(Context context);
    static QString programTitle();
    static QString programUserName();

    enum class Variant { Vostra, Tabulo };

    CError() = default;
    explicit CError(Variant variant) : m_variant(variant) {}
    Variant variant() const { return m_variant; }

    // Both answer whether the entry was written (callers that need not know ignore it).
    bool LogEvent(const QString& EvtString, long LogType) const;
    void ErrorDisplay(const QString& sWhat, long iMessageLevel, const QString& sTitle,
                      const AppError& error = AppError()) const;
    bool ErrorLog(const QString& sMessage, long lErrLogType, const QString& sUserID,
                  const AppError& error = AppError()) const;
    // Tabulo's form of the call: no title of the caller's (the program title always).
    void ErrorDisplay(const QString& sWhat, long iMessageLevel, const AppError& error) const;
    // Tabulo shows its own fixed text and ignores the message given.
    void DataValidationError(const QString& sOverrideMessage = QString()) const;

    // The texts, for callers and tests that need them without writing or showing anything.
    static QString logText(const QString& sMessage, long lErrLogType, const QString& sUserID,
                           const AppError& error);
    static QString eventText(const QString& EvtString, long LogType);
    static QString displayText(const QString& sWhat, const AppError& error);
    static QString defaultValidationText();
    static QString companionDisplayText(const QString& sWhat, const AppError& error);
    static QString companionValidationText();

private:
    Variant m_variant = Variant::Vostra;
};
