#pragma once

#include "CError.h"

#include <QString>

// The application object: the program's title, the user name of this run, and the start and
// shutdown entries of the event log. Tabulo makes its own with its own title.
class CApplication {
public:
    explicit CApplication(QString title = QStringLiteral("Vostra")) : m_sTitle(std::move(title)) {}

    const QString& Title() const { return m_sTitle; }
    void setTitle(const QString& title) { m_sTitle = title; }

    const QString& UserName() const { return m_sUserName; }
    void setUserName(const QString& name) { m_sUserName = name; }

    QString Version() const;
    QString Path() const; // the folder of the running program
    QString Company() const { return QStringLiteral("Halvard Technologies"); }

    void Startup() const;  // "<title> Application Started successfully"
    void Shutdown() const; // "<title> Application Terminated"

private:
    QString m_sTitle;
    QString m_sUserName;
    CError m_oError;
};
