/*
 * Builds the message shown when a survey database fails to open: the trimmed path, a reason chosen
 * by the error number, then either the name of the database still open in g_oDatabase or a note
 * that none is open. Lines are joined with CR LF and the path is indented by a tab. The program's
 * name is put into the reasons that mention it.
 */
#include "DatabaseOpenFailure.h"

#include "AppGlobals.h"
#include "dao/DaoErrors.h"

namespace DatabaseOpenFailure {

QString text(const QString& path, const AppError& error, const QString& program) {
    const QString crLf = QStringLiteral("\r\n");
    QString reason;
    // Numbers not listed here fall through to the error's own description, so any other failure
    // still gives a reason.
    switch (error.number()) {
    case dao::err::NotADatabase:
        reason = QStringLiteral("The file is not a Vostra survey database.");
        break;
    case dao::err::Corrupt:
        reason =
            QStringLiteral("The file is damaged: it failed the database's own check, so %1 will neither "
                           "read nor save anything in it.  Please open a backup copy of the database, or ask "
                           "your system administrator to repair it.")
                .arg(program);
        break;
    case dao::err::NewerVersion:
        reason =
            QStringLiteral("The database was made by a newer version of Vostra.  Please open it with that "
                           "version.");
        break;
    // All three lock numbers share one text, because the user's remedy is the same for each: wait,
    // then try again.
    case dao::err::ReadLock:
    case dao::err::WriteLock:
    case dao::err::ReservedLock:
        reason =
            QStringLiteral("The file is locked by another user or program.  Please re-try after other users "
                           "have completed their operations.");
        break;
    case dao::err::BeingCompacted:
        // It holds the file whole until it has done, which on a big file takes minutes.
        reason = QStringLiteral(
            "The file is being compacted by another user or program.  Please re-try once the compaction "
            "has completed.");
        break;
    case dao::err::FileInUse:
        // Waiting would not help: that program keeps the file so until it closes it.
        reason = QStringLiteral(
                     "Another program has the file open and keeps it in a write-ahead log, which %1 does not "
                     "use.  Please close that program, then open the database again.")
                     .arg(program);
        break;
    case dao::err::RunInProgress:
        reason = QStringLiteral(
                     "The database must be brought up to date for this version of %1, but an estimate is "
                     "being run on it by another user or program.  Please wait until that run has "
                     "finished, then open the database again.  It was left as it was.")
                     .arg(program);
        break;
    case dao::err::ReadOnly:
        reason =
            QStringLiteral("The file is read-only, and %1 saves into the database it works in.  Please ask "
                           "your system administrator for the right to change the file and its folder.")
                .arg(program);
        break;
    case dao::err::FileNotFound:
        reason = QStringLiteral("The file does not exist.");
        break;
    default:
        reason = error.description();
        break;
    }
    // Example: path " D:\s.db " with FileNotFound gives "The database could not be opened:", then
    // a tab and "D:\s.db", a blank line, "The file does not exist.", and another blank line before
    // the closing part.
    QString text = QStringLiteral("The database could not be opened:") + crLf + QLatin1Char('\t') +
                   path.trimmed() + crLf + crLf + reason + crLf + crLf;
    // This is checked when the text is built, so the closing part names whatever database is open
    // at that moment.
    if (g_oDatabase.isOpen())
        text += QStringLiteral("You are still working in:") + crLf + QLatin1Char('\t') + g_oDatabase.Name();
    else
        text += QStringLiteral("No database is open.");
    return text;
}

} // namespace DatabaseOpenFailure
