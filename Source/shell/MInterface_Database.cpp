#include "AppGlobals.h"
#include "CRegistry.h"
#include "MInterface.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <QFile>
#include <QFileInfo>

namespace MInterface {

bool OpenAccessDatabase(const QString& sPath) {
    bool result = false;
    try {
        g_oWorkspace = dao::DBEngine::Workspaces0();
        dao::Database db = g_oWorkspace.OpenDatabase(sPath.trimmed());
        g_oDatabase = db;
        g_oFile.setCurrentFile(sPath);
        result = true;
        CRegistry registry;
        registry.setRegMainKey(CRegistry::mainKey());
        registry.WriteRegistry(QStringLiteral("StartUp"), QStringLiteral("DatabasePath"),
                               g_oFile.CurrentFile());
        AddToMRU(g_oFile.CurrentFile());
    } catch (const AppError&) {
        // The caller tells the user; a failed open leaves the previous database open.
    }
    return result;
}

void SetDatabaseOpenState(bool bOpened) {
    if (!bOpened) {
        g_oFile.setCurrentFile(QString());
        return;
    }
    if (g_oMainForm) {
        g_oMainForm->setCaption(g_oApp.Title() + QStringLiteral(": ") + g_oFile.CurrentFile());
        g_oMainForm->setDatabaseMenusEnabled(true);
    }
}

void OpenStartupDatabase() {
    bool opened = false;
    QString openedPath;
    if (!g_oFile.CurrentFile().isEmpty()) {
        openedPath = g_oFile.CurrentFile();
        opened = OpenAccessDatabase(openedPath);
    }
    SetDatabaseOpenState(opened);
    if (!opened) {
        const QString path = g_oFile.FileOpen(QStringLiteral("Location of Vostra database"),
                                              SurveyDatabaseFilter(), QString(), QString(), QString());
        if (!path.isEmpty()) {
            openedPath = path;
            opened = OpenAccessDatabase(path);
        }
    }
    SetDatabaseOpenState(opened);
    if (opened) g_oFile.setCurrentFile(openedPath);
}

void RefreshMRUMenu() {
    if (g_oMainForm) g_oMainForm->setMRUSeparatorVisible(false);
    CRegistry registry;
    registry.ReadMRU();
    for (int i = 0; i < CRegistry::MaxMRU(); ++i) {
        const QString entry = registry.GetMRUItem(i).trimmed();
        if (i == 0) g_oFile.setCurrentFile(entry);
        if (!g_oMainForm) continue;
        if (!entry.isEmpty()) {
            g_oMainForm->setMRUItem(i, QStringLiteral("&%1 %2").arg(i + 1).arg(entry), true);
            g_oMainForm->setMRUSeparatorVisible(true);
        } else {
            g_oMainForm->setMRUItem(i, QString(), false);
        }
    }
}

void AddToMRU(const QString& sPath) {
    CRegistry registry;
    registry.AddItemToMRU(sPath);
    RefreshMRUMenu();
}

void OpenMRUDatabase(int Index) {
    CRegistry registry;
    registry.ReadMRU();
    g_oFile.setCurrentFile(registry.GetMRUItem(Index));
    OpenStartupDatabase();
}

QString CompactionFileName(const QString& sDatabasePath, const QDateTime& when) {
    return sDatabasePath.left(sDatabasePath.size() - 4) + QLatin1Char('_') +
           when.toString(QStringLiteral("ddMMyyyy_HHmm")) + QStringLiteral(".db3");
}

void subCompactDatabase(bool bShowMessage) {
    const QString current = g_oFile.CurrentFile();
    const QString temp = CompactionFileName(current, QDateTime::currentDateTime());
    bool keptCopy = false;
    try {
        g_oDatabase.Close();
        // Compact into the temporary file (checked before it is used), then put its contents in
        // place of the database's in one transaction of the database file: at every moment one
        // complete copy of the data exists, and programs that have the file open follow along.
        dao::DBEngine::CompactDatabase(current, temp);
        try {
            dao::DBEngine::CopyDatabaseInto(temp, current);
        } catch (const AppError&) {
            keptCopy = true;
            throw;
        }
        QFile::remove(temp);
        if (bShowMessage)
            MessageService::MsgBox(QStringLiteral("Database compact completed successfully."),
                                   vb::Information, g_oApp.Title());
    } catch (const AppError& e) {
        const QString text =
            QStringLiteral("Vostra Application Error::basUtilities::subCompactDatabase.  Error: ") +
            e.description() + QStringLiteral("  Error Source: ") + e.source() + QLatin1Char('.');
        g_oErrorOnDemand.ErrorLog(text, EventLog::Error, QString(), e);
        QString shown =
            text + QStringLiteral("\r\n\r\n") +
            QStringLiteral("Database Compact cannot be performed while the database is being viewed.");
        shown += QStringLiteral("\r\n\r\nThe database %1 was left as it was.").arg(current);
        if (keptCopy && QFileInfo::exists(temp))
            shown += QStringLiteral("  A compacted copy was kept at %1.").arg(temp);
        MessageService::MsgBox(shown, vb::Information, QStringLiteral("MS Access - Compact Database"));
    }
    g_oDatabase = g_oWorkspace.OpenDatabase(current);
}

} // namespace MInterface
