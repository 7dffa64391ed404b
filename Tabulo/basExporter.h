#pragma once

#include "AppError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The export run: turns one user report into one workbook. It reads the report, runs each of its
// saved queries (in QueryID order) with the parameter values stored for it, asks for the output
// file before the first, makes the workbook from the first query's template, writes each query's
// rows at its destination, runs its macros, adds the protected "Information" sheet, saves the
// workbook and leaves it to the user in the office; an office that cannot show it (one without
// windows) is ended when the run started it, and the user told where the workbook is. Everything
// the user learns is shown by the run; its progress goes to the Export Assistant's status panel.
namespace basExporter {

// What the Information sheet says about the run; filled anew by every run.
struct ReportInfo {
    QString Author;
    QDateTime OutputDate; // the time of the run, to the minute
    QString SourceDatabase;
    QString ReportName;
    QString Description;
    QStringList QueryNames;      // one per query, in run order
    QStringList ParameterNames;  // the query's parameter names joined by "/"
    QStringList ParameterValues; // the stored values as stored ("" without parameters)
};

enum class RunEnd {
    Complete,  // the workbook is saved with every query and the Information sheet
    Cancelled, // the user cancelled the file prompt or kept an existing file
    Failed,    // a message said why; the workbook holds what the run got to
};

RunEnd RunExport(const QString& reportName, qint32 outputID);
const ReportInfo& LastReportInfo();

// Asks for the output file, starting in the folder of the last one; "" when cancelled. The
// chosen folder is remembered for the next time.
QString GetNewOutputFileName(const QString& fileTypeName, const QString& extension,
                             const QString& defaultFileName);
// The log-on name, which stamps what the editors save.
QString GetWindowsUserName();

// --- texts ---
QString MessageTitle(); // "Excel Exporter"
QString StatusText(RunEnd end);
QString StatusStarting();
QString StatusWorking();
QString StatusStartingOffice();
// The steps of a run, as the status says them; `query` names the query and its place in the run.
QString StatusReading(const QString& query);
QString StatusWriting(long rows, const QString& query);
QString StatusMacro(const QString& macro);
QString StatusSaving();
QString MissingParametersText(const QString& queryName);
QString WrongParameterCountText(const QString& queryName);
QString ChangesDataText(const QString& queryName);
// Why a chosen output file name cannot be used for a report of the survey file `surveyFile`, or ""
// when it can: a folder; the survey file itself, or a file kept beside it under its name (its
// journal, the estimate runs' lock file). Links are followed.
QString UnusableNameText(const QString& chosen, const QString& surveyFile);
QString NoResultsText();
// Said after a complete run whose workbook the office could not show, with the office's reason.
QString NotShownText(const QString& file, const QString& reason);
// The message the run shows for an error that reached it, and its icon.
struct ErrorMessage {
    QString text;
    int icon = 0;
};
ErrorMessage MessageFor(const AppError& error);

} // namespace basExporter
