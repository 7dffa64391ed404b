#pragma once

#include "AppError.h"

#include <QString>

// The error service: builds the standard log texts, writes them to the event log, shows the
// standard error box and the validation summary of the data-entry windows. It keeps no state.
// The error being reported is passed in; a call without one reports error 0.
class CError {
public:
    void LogEvent(const QString& EvtString, long LogType) const;
    void ErrorDisplay(const QString& sWhat, long iMessageLevel, const QString& sTitle,
                      const AppError& error = AppError()) const;
    void ErrorLog(const QString& sMessage, long lErrLogType, const QString& sUserID,
                  const AppError& error = AppError()) const;
    void DataValidationError(const QString& sOverrideMessage) const;

    // The texts, for callers and tests that need them without writing or showing anything.
    static QString logText(const QString& sMessage, long lErrLogType, const QString& sUserID, const AppError& error);
    static QString eventText(const QString& EvtString, long LogType);
    static QString displayText(const QString& sWhat, const AppError& error);
    static QString defaultValidationText();
};
