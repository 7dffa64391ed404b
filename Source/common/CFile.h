#pragma once

#include <QString>

// The current survey database file, and the Open and Save As dialogs. The one holder of the
// current database path: every part of the program reads it from here.
class CFile {
public:
    // Shows the Open dialog; answers the chosen path or "" when none was chosen. With a cancel
    // question, cancelling asks it (Yes/No, No the default); No shows the dialog again.
    QString FileOpen(const QString& strDialogTitle, const QString& strFilter, const QString& strInitDir,
                     const QString& strCancelMsg, const QString& strFileName) const;

    // Shows the Save As dialog from the folder of strCurrentFile until the user cancels ("") or
    // names a file that does not exist yet.
    QString FileSaveAs(const QString& strCurrentFile, const QString& strDialogTitle,
                       const QString& strFilter) const;

    // The folder part of a path, up to and including its last separator; "" when it has none.
    static QString FilePath(const QString& strFile);

    QString CurrentPath() const { return m_currentPath.trimmed(); }
    void setCurrentPath(const QString& path) { m_currentPath = path.trimmed(); }
    QString CurrentFile() const { return m_currentFile.trimmed(); }
    void setCurrentFile(const QString& file);

private:
    QString m_currentFile;
    QString m_currentPath;
};
