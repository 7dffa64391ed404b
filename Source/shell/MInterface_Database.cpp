#include "AppGlobals.h"
#include "CRegistry.h"
#include "DatabaseOpenFailure.h"
#include "LockFileNotice.h"
#include "MInterface.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

namespace MInterface {

bool OpenAccessDatabase(const QString& sPath, AppError* failure) {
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
        LockFileNotice::tellOnce(sPath.trimmed(), g_oApp.Title());
    } catch (const AppError& e) {
        // A failed open leaves the previous database open; the caller tells the user why.
        if (!result && failure) *failure = e;
    }
    return result;
}

QString OpenFailureText(const QString& sPath, const AppError& error) {
    return DatabaseOpenFailure::text(sPath, error, g_oApp.Title());
}

void ReportOpenFailure(const QString& sPath, const AppError& error) {
    g_oErrorOnDemand.ErrorLog(
        QStringLiteral("Vostra Application Error::basUtilities::OpenAccessDatabase.  Error: ") +
            error.description() + QStringLiteral("  Error Source: ") + error.source() + QLatin1Char('.'),
        EventLog::Error, QString(), error);
    MessageService::MsgBox(OpenFailureText(sPath, error), vb::Exclamation | vb::OKOnly, g_oApp.Title());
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
    AppError failure;
    if (!g_oFile.CurrentFile().isEmpty()) {
        openedPath = g_oFile.CurrentFile();
        opened = OpenAccessDatabase(openedPath, &failure);
        // A recent file that has gone is simply asked for again; any other reason is told first,
        // or the user would never learn why the file is refused.
        if (!opened && failure.number() != dao::err::FileNotFound) ReportOpenFailure(openedPath, failure);
    }
    SetDatabaseOpenState(opened);
    if (!opened) {
        const QString path = g_oFile.FileOpen(QStringLiteral("Location of Vostra database"),
                                              SurveyDatabaseFilter(), QString(), QString(), QString());
        if (!path.isEmpty()) {
            openedPath = path;
            opened = OpenAccessDatabase(path, &failure);
            if (!opened) ReportOpenFailure(path, failure);
        }
    }
    SetDatabaseOpenState(opened);
    if (opened)
        g_oFile.setCurrentFile(openedPath);
    else if (g_oDatabase.isOpen())
        g_oFile.setCurrentFile(g_oDatabase.Name()); // the database still open stays the current one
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

void subCompactDatabase(bool bShowMessage) {
    const QString current = g_oFile.CurrentFile();
    try {
        // In place, holding the file to itself from the first page read to the last page
        // written: no other user's save can fall between the two, an interrupted compaction
        // leaves the file as it was, and no copy is ever left beside the file. It is refused while
        // another Vostra or Tabulo has the file open. The program's own connection stays open
        // meanwhile: idle, it holds no lock, and its next read sees the compacted file. Closed, it
        // could not be opened again while the other program that kept the compaction from being
        // made still holds the file, and every window would then find no database. The progress
        // window says that it is at work, and the windows go on painting.
        dao::DBEngine::CompactDatabase(current);
        if (bShowMessage)
            MessageService::MsgBox(QStringLiteral("Database compact completed successfully."),
                                   vb::Information, g_oApp.Title());
    } catch (const AppError& e) {
        const QString text =
            QStringLiteral("Vostra Application Error::basUtilities::subCompactDatabase.  Error: ") +
            e.description() + QStringLiteral("  Error Source: ") + e.source() + QLatin1Char('.');
        g_oErrorOnDemand.ErrorLog(text, EventLog::Error, QString(), e);
        // The reason the user can act on: another user's hold on the file is the usual one, but not
        // the only one.
        QString reason = QStringLiteral("Database Compact could not be performed.");
        if (dao::err::isLock(e.number()) || e.number() == dao::err::FileInUse)
            reason =
                QStringLiteral("Database Compact cannot be performed while the database is being viewed.");
        else if (e.number() == dao::err::DiskFull)
            reason =
                QStringLiteral("Database Compact cannot be performed: there is not enough space on the disk "
                               "for the compacted database.");
        QString shown = text + QStringLiteral("\r\n\r\n") + reason;
        shown += QStringLiteral("\r\n\r\nThe database %1 was left as it was.").arg(current);
        MessageService::MsgBox(shown, vb::Information, QStringLiteral("MS Access - Compact Database"));
    }
    if (!g_oDatabase.isOpen() && !current.isEmpty()) g_oDatabase = g_oWorkspace.OpenDatabase(current);
}

} // namespace MInterface
