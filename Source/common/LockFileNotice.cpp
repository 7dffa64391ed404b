/*
 * Warns once per file in each run when the lock file beside a survey database is in trouble, using
 * the reason and advice from dao::mark::troubleBeside.
 */
#include "LockFileNotice.h"

#include "dao/marks/MarkFile.h"
#include "forms/MessageService.h"

#include <QFileInfo>
#include <QSet>

namespace LockFileNotice {

void tellOnce(const QString& databasePath, const QString& title) {
    // Kept for the whole process, so a file that is reopened later in the run is not warned about
    // again.
    static QSet<QString> told;
    const dao::mark::Trouble trouble = dao::mark::troubleBeside(databasePath);
    if (!trouble.any()) return;
    const QFileInfo info(databasePath);
    const QString file =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    if (told.contains(file)) return;
    told.insert(file);
    MessageService::MsgBox(
        QStringLiteral("The database is open, but %1.  %2  Until then this program marks its use "
                       "of the database in the survey file only: earlier versions of Vostra, "
                       "which look only at the lock file, do not see it, nor does this program "
                       "see theirs.")
            .arg(trouble.why, trouble.advice),
        vb::Exclamation | vb::OKOnly, title);
}

} // namespace LockFileNotice
