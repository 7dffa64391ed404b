/*
 * Gives the program's version and folder from the running Qt application, and logs the start and
 * shutdown entries as information under the set title and user.
 */
#include "CApplication.h"

#include "system/EventLog.h"

#include <QCoreApplication>

QString CApplication::Version() const {
    const QString v = QCoreApplication::applicationVersion();
    // An empty application version falls back to a fixed string.
    return v.isEmpty() ? QStringLiteral("3.0.0") : v;
}

QString CApplication::Path() const {
    return QCoreApplication::applicationDirPath();
}

void CApplication::Startup() const {
    m_oError.ErrorLog(m_sTitle + QStringLiteral(" Application Started successfully"), EventLog::Information,
                      m_sUserName);
}

void CApplication::Shutdown() const {
    m_oError.ErrorLog(m_sTitle + QStringLiteral(" Application Terminated"), EventLog::Information,
                      m_sUserName);
}
