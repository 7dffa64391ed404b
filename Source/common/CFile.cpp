/*
 * Splits a path into its folder and runs the Open and Save As dialogs through MessageService, and
 * holds the current database file and its folder. setCurrentFile derives the folder from the file,
 * so the two agree until setCurrentPath sets the folder alone. Both dialogs loop until the user
 * settles on an answer.
 */
#include "CFile.h"

#include "AppGlobals.h"
#include "forms/MessageService.h"

#include <QFileInfo>

QString CFile::FilePath(const QString& strFile) {
    // Both separators count, so that paths written on either kind of desktop split alike.
    const qsizetype cut =
        std::max(strFile.lastIndexOf(QLatin1Char('/')), strFile.lastIndexOf(QLatin1Char('\\')));
    // For "C:\Data/s.db" the cut is at 7, giving "C:\Data/"; a bare "s.db" has no separator (cut
    // -1) and gives "".
    return cut < 0 ? QString() : strFile.left(cut + 1);
}

void CFile::setCurrentFile(const QString& file) {
    m_currentFile = file.trimmed();
    m_currentPath = FilePath(m_currentFile).trimmed();
}

QString CFile::FileOpen(const QString& strDialogTitle, const QString& strFilter, const QString& strInitDir,
                        const QString& strCancelMsg, const QString& strFileName) const {
    FileDialogRequest request;
    request.title = strDialogTitle;
    request.filter = strFilter;
    // A folder of zero or one character is passed over, so the dialog keeps its own starting
    // folder.
    if (strInitDir.size() > 1) request.initialDir = strInitDir;
    request.fileName = strFileName;
    for (;;) {
        const QString name = MessageService::GetOpenFileName(request);
        if (!name.isEmpty()) return name;
        // When the cancel question is shorter than two characters, cancelling ends the call at
        // once.
        if (strCancelMsg.size() < 2) return QString();
        if (MessageService::MsgBox(strCancelMsg, vb::YesNo | vb::Question | vb::DefaultButton2,
                                   g_oApp.Title()) == vb::Yes)
            return QString();
    }
}

QString CFile::FileSaveAs(const QString& strCurrentFile, const QString& strDialogTitle,
                          const QString& strFilter) const {
    FileDialogRequest request;
    request.title = strDialogTitle;
    request.filter = strFilter;
    request.pathMustExist = true;
    const QString folder = FilePath(strCurrentFile);
    // Drops the trailing separator, so "C:\Data\" becomes "C:\Data".
    request.initialDir = folder.isEmpty() ? QString() : folder.left(folder.size() - 1);
    for (;;) {
        const QString name = MessageService::GetSaveFileName(request).trimmed();
        if (name.isEmpty()) return QString();
        // An existing name draws a notice and the dialog comes back; only a new name or a cancel
        // ends the loop.
        if (!QFileInfo::exists(name)) return name;
        MessageService::MsgBox(
            QStringLiteral("The filename you have selected already exists. Please enter a new "
                           "filename for the Database."),
            vb::Information, QStringLiteral("Duplication error"));
    }
}
