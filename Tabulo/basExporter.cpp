#include "basExporter.h"

#include "CExcelExporter.h"
#include "CWindows.h"
#include "ExportAssistantLink.h"
#include "MMain.h"
#include "NoResultsNotice.h"
#include "OutputFormat.h"
#include "ReportStore.h"
#include "TabuloGlobals.h"
#include "WorkbookFiles.h"
#include "dao/DaoErrors.h"
#include "forms/CloseAfterWork.h"
#include "forms/MessageService.h"
#include "forms/ScreenPointer.h"
#include "frmTabulo.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStatusBar>
#include <QWidget>
#include <algorithm>

namespace basExporter {

namespace {

ReportInfo s_info;

const QString kSource = QStringLiteral("basExporter::RunExport");

void refreshWindows() {
    // The run keeps the event loop waiting; repainting is all the windows get.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->repaint();
    ExportAssistantLink::instance().refresh();
}

void setStatus(const QString& text) {
    ExportAssistantLink::instance().setStatusText(text);
    ExportAssistantLink::instance().refresh();
}

// Lets the windows catch up between the steps of a long run: what the window system asked for
// since the last step is done (a dialog that closed leaves its place to be drawn again, windows
// moved or uncovered are repainted), and nothing the user does meanwhile reaches a window.
void catchUp() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    refreshWindows();
}

// Says what the run is doing now, in the assistant's status panel and in the main window's
// status bar (the assistant's panel is unseen when the run was started there).
void showStep(const QString& text) {
    setStatus(text);
    if (frmTabulo* main = MMain::mainWindow(); main && main->isVisible())
        main->statusBar()->showMessage(text);
    catchUp();
}

QString ofQuery(int i, int n, const QString& name) {
    return QStringLiteral("query %1 of %2 (%3)").arg(i).arg(n).arg(name);
}

// A field that must hold a value; Null is the old "Invalid use of Null".
QVariant required(const dao::Recordset& rs, const QString& field) {
    const QVariant v = rs.Fields(field);
    if (dao::isNull(v))
        throw AppError(94, kSource, QStringLiteral("Invalid use of Null (") + field + QLatin1Char(')'));
    return v;
}

int whole(const QVariant& v, const QString& field) {
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < INT_MIN || n > INT_MAX)
        throw AppError(13, kSource, QStringLiteral("Type mismatch (") + field + QLatin1Char(')'));
    return int(n);
}

// The run ends here after a message; the closing steps remove what it made.
RunEnd endAtOnce(const QString& message, int icon) {
    ScreenPointer::normal();
    MessageService::MsgBox(message, icon, MessageTitle());
    return RunEnd::Failed;
}

RunEnd runReport(const QString& reportName, qint32 outputID) {
    s_info = ReportInfo();
    const dao::Recordset report = g_oDatabase.OpenRecordset(
        QStringLiteral(
            "SELECT Author, Abbreviation, Description FROM tblExportableResults WHERE OutputID = ?"),
        {outputID});
    s_info.Author = required(report, QStringLiteral("Author")).toString();
    const QDateTime now = QDateTime::currentDateTime();
    s_info.OutputDate = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
    s_info.SourceDatabase = g_oFile.CurrentFile();
    s_info.ReportName = required(report, QStringLiteral("Abbreviation")).toString();
    s_info.Description = required(report, QStringLiteral("Description")).toString();

    dao::Recordset queries = g_oDatabase.OpenRecordset(
        QStringLiteral(
            "SELECT QueryID FROM tblExportableResults_UserQueries WHERE OutputID = ? ORDER BY QueryID"),
        {outputID});
    if (queries.RecordCount() == 0)
        throw AppError(dao::err::NoCurrentRecord, kSource, QStringLiteral("The report has no queries."));
    const int n = int(queries.RecordCount());
    for (int k = 0; k < n; ++k) {
        s_info.QueryNames << QString();
        s_info.ParameterNames << QString();
        s_info.ParameterValues << QString();
    }

    // A query without a template of its own writes where the one before it did.
    QString templatePath;
    QString sheetName;
    QString file;       // as the user chose it
    QString outputFile; // the name the workbook gets
    for (int i = 1; !queries.isEOF(); queries.MoveNext(), ++i) {
        const dao::Recordset query = g_oDatabase.OpenRecordset(
            QStringLiteral(
                "SELECT ExcelTemplate, ExcelSheetName, ExcelTargetRow, ExcelTargetColumn, QueryName, "
                "DefaultQueryParameters, ExcelMacros FROM tblUserQueries WHERE QueryID = ?"),
            {queries.Fields(0)});
        if (!query.isNull(QStringLiteral("ExcelTemplate"))) {
            templatePath = query.Fields(QStringLiteral("ExcelTemplate")).toString().trimmed();
            sheetName = required(query, QStringLiteral("ExcelSheetName")).toString().trimmed();
        } else if (const QString own = query.Fields(QStringLiteral("ExcelSheetName")).toString().trimmed();
                   !own.isEmpty()) {
            // A sheet the user named is never passed over in silence: it is looked up in the
            // run's workbook (a blank one when no query before had a template).
            sheetName = own;
        }
        int targetColumn = 1;
        int targetRow = 1;
        if (!query.isNull(QStringLiteral("ExcelTargetColumn"))) {
            targetColumn =
                whole(query.Fields(QStringLiteral("ExcelTargetColumn")), QStringLiteral("ExcelTargetColumn"));
            targetRow =
                whole(required(query, QStringLiteral("ExcelTargetRow")), QStringLiteral("ExcelTargetRow"));
        }
        const QString queryName = required(query, QStringLiteral("QueryName")).toString().trimmed();
        s_info.QueryNames[i - 1] = queryName;

        dao::QueryDef saved = g_oDatabase.QueryDefs(queryName);
        // A report only reads: a saved query that would change data is never run.
        if (!saved.readsOnly()) return endAtOnce(ChangesDataText(saved.Name()), vb::Critical);
        if (saved.parameterCount() > 0) {
            QStringList names;
            for (int k = 0; k < saved.parameterCount(); ++k)
                names << saved.Parameters(k).name;
            s_info.ParameterNames[i - 1] = names.join(QLatin1Char('/'));
            if (query.isNull(QStringLiteral("DefaultQueryParameters")))
                return endAtOnce(MissingParametersText(saved.Name()), vb::Critical);
            const QString values = query.Fields(QStringLiteral("DefaultQueryParameters")).toString();
            s_info.ParameterValues[i - 1] = values;
            const QStringList pieces = ReportStore::splitSlashList(values);
            if (pieces.size() != saved.parameterCount())
                return endAtOnce(WrongParameterCountText(saved.Name()), vb::Critical);
            for (int k = 0; k < saved.parameterCount(); ++k)
                saved.setParameter(k, pieces[k]);
        }

        // An estimate run by an earlier version of the program has its summaries worked out first.
        if (const QString missing = NoResultsNotice::missingSummaries(g_oDatabase, saved); !missing.isEmpty())
            return endAtOnce(missing, vb::Information);

        if (i == 1) {
            ScreenPointer::hourglass();
            file = GetNewOutputFileName(QStringLiteral("Excel"), QStringLiteral("xls"), reportName);
            if (file.isEmpty()) return RunEnd::Cancelled;
            catchUp(); // the prompt has closed
            if (const QString problem = UnusableNameText(file, g_oDatabase.Name()); !problem.isEmpty()) {
                ScreenPointer::normal();
                MessageService::MsgBox(problem, vb::Exclamation, MessageTitle());
                return RunEnd::Cancelled;
            }
            // The user kept the existing file, or it is open elsewhere.
            if (!CExcelExporter().ConfirmOutputFile(file)) return RunEnd::Cancelled;
            outputFile = sheet::OutputFormat::normalisedPath(file);
        }

        ScreenPointer::hourglass();
        showStep(StatusReading(ofQuery(i, n, saved.Name())));
        // Read as it was judged: what a query does only when it is read is judged then too. A result
        // longer than the sheet takes is refused, so its reading stops at the first row past the
        // limit: the rest is never read, and the file is not held while it would be. The first query
        // is read before the office is started: its rows decide whether there is a workbook to make.
        const long fits = std::max(0L, CExcelExporter::MaxRecords(targetRow, outputFile));
        std::optional<dao::Recordset> read = saved.OpenReadingRecordset(fits + 1);
        if (!read) return endAtOnce(ChangesDataText(saved.Name()), vb::Critical);
        dao::Recordset rows = std::move(*read);
        if (i == 1 && rows.RecordCount() == 0)
            return endAtOnce(NoResultsNotice::textFor(g_oDatabase, saved), vb::Information);
        const QString problem =
            CExcelExporter::DestinationProblem(targetRow, targetColumn, rows.fieldCount(), rows.RecordCount(),
                                               outputFile, nullptr, rows.isCutShort());
        if (!problem.isEmpty()) {
            ScreenPointer::normal();
            MessageService::MsgBox(problem, vb::Critical, MessageTitle());
            return RunEnd::Failed;
        }
        if (i == 1 &&
            !CExcelExporter().CreateExcelFile(file, templatePath, CExcelExporter::NewExcelInstance())) {
            // The file was opened since the user chose it, or the office could not make the workbook.
            if (const auto failure = CExcelExporter::LastCreateFailure()) throw *failure;
            return RunEnd::Cancelled;
        }
        showStep(StatusWriting(rows.RecordCount(), ofQuery(i, n, saved.Name())));
        CExcelExporter().DoExport(rows, targetColumn, targetRow, sheetName);

        ScreenPointer::hourglass();
        if (!query.isNull(QStringLiteral("ExcelMacros")))
            for (const QString& macro :
                 ReportStore::splitSlashList(query.Fields(QStringLiteral("ExcelMacros")).toString())) {
                showStep(StatusMacro(macro.trimmed()));
                CExcelExporter().RunExcelMacro(macro.trimmed());
            }
    }

    showStep(StatusSaving());

    CExcelExporter().PasteReportInformation(s_info.Author, s_info.OutputDate, s_info.SourceDatabase,
                                            s_info.ReportName, s_info.Description, s_info.QueryNames,
                                            s_info.ParameterNames, s_info.ParameterValues);
    CExcelExporter().SaveWorkbook();
    return RunEnd::Complete;
}

} // namespace

RunEnd RunExport(const QString& reportName, qint32 outputID) {
    // The windows catch up between the run's steps: a window closed meanwhile (Tabulo's own, or the
    // assistant that started the run) closes once the run has ended, not under it.
    const CloseAfterWork closes;
    CExcelExporter::setAutoFitOption([] { return ExportAssistantLink::instance().autoFitExcelColumns(); });
    // Starting the office can take a while; the user sees why Tabulo waits, also in the main
    // window when the run was started there (the assistant's status panel is then unseen).
    CExcelExporter::setOfficeStartNotice([](bool starting) {
        ScreenPointer::hourglass();
        if (starting) return showStep(StatusStartingOffice());
        setStatus(StatusWorking());
        if (frmTabulo* main = MMain::mainWindow(); main && main->isVisible()) {
            main->statusBar()->clearMessage();
            main->statusBar()->repaint();
        }
    });
    refreshWindows();
    setStatus(StatusStarting());

    RunEnd end = RunEnd::Failed;
    try {
        ScreenPointer::hourglass();
        refreshWindows();
        setStatus(StatusWorking());
        end = runReport(reportName, outputID);
    } catch (const std::exception& caught) {
        const auto* appError = dynamic_cast<const AppError*>(&caught);
        const AppError error =
            appError ? *appError : AppError(0, kSource, QString::fromLocal8Bit(caught.what()));
        ScreenPointer::normal();
        const ErrorMessage message = MessageFor(error);
        MessageService::MsgBox(message.text, message.icon, MessageTitle());
        end = RunEnd::Failed;
    }

    // Closing steps: every way out of the run passes here, so the status tells how it ended and
    // the pointer is the normal one again. A complete workbook goes to the user; whatever a run
    // that did not complete made is removed, and nothing else is touched.
    if (frmTabulo* main = MMain::mainWindow(); main && main->isVisible()) main->statusBar()->clearMessage();
    refreshWindows();
    setStatus(StatusText(end));
    ScreenPointer::normal();
    if (end != RunEnd::Complete) {
        CExcelExporter().TerminateExcelProcess();
        return end;
    }
    const QString saved = CExcelExporter::OutputFile();
    if (!CExcelExporter().ExcelVisible(1)) {
        // Nobody can take the workbook over in an office that cannot show it: the office this run
        // started goes (with nothing else open there), and the user learns where the workbook is.
        const QString why = CExcelExporter::LastShowFailure();
        CExcelExporter().TerminateExcelProcess();
        MessageService::MsgBox(NotShownText(saved, why), vb::Information, MessageTitle());
    }
    return end;
}

const ReportInfo& LastReportInfo() {
    return s_info;
}

QString GetNewOutputFileName(const QString& fileTypeName, const QString& extension,
                             const QString& defaultFileName) {
    ScreenPointer::hourglass();
    try {
        CRegistry& registry = Tabulo::Registry();
        FileDialogRequest request;
        request.pathMustExist = true;
        request.initialDir = registry.ReadRegistry(
            QStringLiteral("Tabulo"), QStringLiteral("LatestReportTargetPath"), QStringLiteral(""));
        request.title =
            QStringLiteral("Specify a New Name for the ") + fileTypeName + QStringLiteral(" Output File");
        request.filter = QStringLiteral("All Files (*.*)|*.*|") + fileTypeName + QStringLiteral(" Files ") +
                         QStringLiteral("(*.") + extension + QStringLiteral(")|*.") + extension;
        request.filterIndex = 2;
        request.fileName = defaultFileName;
        const QString chosen = MessageService::GetSaveFileName(request);
        if (chosen.isEmpty()) return QString();
        registry.WriteRegistry(QStringLiteral("Tabulo"), QStringLiteral("LatestReportTargetPath"),
                               CFile::FilePath(chosen));
        return chosen;
    } catch (const AppError&) {
        return QString();
    }
}

QString GetWindowsUserName() {
    return CWindows().UserName();
}

// --- texts ---------------------------------------------------------------------------------------

QString MessageTitle() {
    return QStringLiteral("Excel Exporter");
}

QString StatusStarting() {
    return QStringLiteral("Status");
}
QString StatusWorking() {
    return QStringLiteral("Status: Working.  Please wait...");
}
QString StatusStartingOffice() {
    return QStringLiteral("Starting LibreOffice...");
}
QString StatusReading(const QString& query) {
    return QStringLiteral("Status: Reading ") + query + QStringLiteral("...");
}
QString StatusWriting(long rows, const QString& query) {
    return QStringLiteral("Status: Writing %1 rows of ")
               .arg(QLocale(QLocale::English).toString(qlonglong(rows))) +
           query + QStringLiteral(" into the workbook...");
}
QString StatusMacro(const QString& macro) {
    return QStringLiteral("Status: Running the macro '") + macro + QStringLiteral("'...");
}
QString StatusSaving() {
    return QStringLiteral("Status: Saving the workbook...");
}

QString StatusText(RunEnd end) {
    switch (end) {
    case RunEnd::Complete:
        return QStringLiteral("Status: Complete!");
    case RunEnd::Cancelled:
        return QStringLiteral("Status: Cancelled.");
    case RunEnd::Failed:
        break;
    }
    return QStringLiteral("Status: Export failed.");
}

QString MissingParametersText(const QString& queryName) {
    return QStringLiteral("Missing query parameters for: '") + queryName +
           QStringLiteral("'.  Operation cancelled.  Please check defaults.");
}

QString WrongParameterCountText(const QString& queryName) {
    return QStringLiteral("Wrong number of query parameters for: '") + queryName +
           QStringLiteral("'.  Operation cancelled.  Please check defaults.");
}

QString ChangesDataText(const QString& queryName) {
    return QStringLiteral("The query '") + queryName +
           QStringLiteral("' changes data, and a report may only read it.  Operation cancelled.  "
                          "Nothing was changed.");
}

QString UnusableNameText(const QString& chosen, const QString& surveyFile) {
    const QString refused = QStringLiteral("  Output request cancelled.  Try again using a different name.");
    // The name the workbook would really get: a name the file prompt gives back keeps any
    // extension it has.
    const QString target = sheet::OutputFormat::normalisedPath(chosen);
    if (chosen.endsWith(QLatin1Char('/')) || QFileInfo(target).isDir())
        return QStringLiteral("'") + chosen +
               QStringLiteral("' names a folder, not a file: a workbook needs a file name of its own.") +
               refused;
    // Replaced by a workbook, the survey data would be gone.
    if (WorkbookFiles::sameFile(target, surveyFile))
        return QStringLiteral("'") + chosen +
               QStringLiteral("' is the survey database that the report reads: a workbook cannot take its "
                              "place.") +
               refused;
    // The files kept beside it under its name are never a workbook's either: SQLite takes a file
    // named like its journal for one that a failed save left, and deletes it at the next open; an
    // estimate run locks its own file.
    const QString ending = WorkbookFiles::companionEnding(target, surveyFile);
    if (ending.isEmpty()) return QString();
    const QString what = ending == QLatin1String("-journal") ? QStringLiteral("the rollback journal")
                         : ending == QLatin1String("-wal")   ? QStringLiteral("the write-ahead log")
                         : ending == QLatin1String("-shm")   ? QStringLiteral("the shared-memory index")
                                                             : QStringLiteral("the estimate runs' lock file");
    return QStringLiteral("'") + chosen + QStringLiteral("' is the name of ") + what +
           QStringLiteral(
               " of the survey database that the report reads: a workbook cannot take its place.") +
           refused;
}

QString NotShownText(const QString& file, const QString& reason) {
    QString why = reason.trimmed();
    while (why.endsWith(QLatin1Char('.')))
        why.chop(1);
    return QStringLiteral("The workbook was saved as '") + file +
           QStringLiteral("', but LibreOffice could not show it") +
           (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')) +
           QStringLiteral(".  Open it from there.");
}

QString NoResultsText() {
    return QStringLiteral(
        "Operation cancelled.  No results available for the specified parameter(s).  Use valid "
        "parameter value(s) and try again.");
}

ErrorMessage MessageFor(const AppError& error) {
    const QString twoBreaks = QStringLiteral("\r\n\r\n");
    // What the office (or the exporter) said went wrong, after the general advice.
    const QString reason = error.description().isEmpty()
                               ? QString()
                               : twoBreaks + QStringLiteral("Reason: ") + error.description();
    switch (error.number()) {
    case CExcelExporter::ErrNoFileName:
        return {QStringLiteral(
                    "A new file name must be specified to Export results.  Operation cancelled by user."),
                vb::Information};
    case CExcelExporter::ErrCannotCreate:
        return {QStringLiteral(
                    "Cannot access the template or create the target Excel file.  An Excel file with the "
                    "same name may be open, or the path and file name for the template may be out of "
                    "date.  ") +
                    QStringLiteral(
                        "This error may also occur when there is a problem with User Query settings "
                        "(e.g., an Excel Macro is referenced that does not exist in the template).  ") +
                    twoBreaks +
                    QStringLiteral(
                        "First try closing open Excel applications, ensure template path and file names "
                        "are correct, and then repeat the Export.  ") +
                    twoBreaks +
                    QStringLiteral(
                        "If this doesn't resolve the problem, you can also use the Excel Export Assistant "
                        "to verify other settings for the User Report.") +
                    reason,
                vb::Exclamation};
    case CExcelExporter::ErrMacroFailed:
        return {QStringLiteral("Cannot execute a macro in the Excel file.  ") +
                    QStringLiteral("Ensure that the Excel Macro exists.  ") + twoBreaks +
                    QStringLiteral("Alternatively, the default settings for the template in the applicaton's "
                                   "database may be incorrect.") +
                    reason,
                vb::Exclamation};
    case CExcelExporter::ErrNoSuchSheet:
        return {QStringLiteral(
                    "Export incomplete.  Invalid instruction encountered during export.  Ensure template "
                    "is in the expected directory, and that the worksheet name for the template was "
                    "specified correctly (etc.).") +
                    reason,
                vb::Exclamation};
    case CExcelExporter::ErrTooManyRows:
    case CExcelExporter::ErrOutsideSheet:
        // The exporter's own check, the same as the run makes before it writes.
        return {error.description(), vb::Critical};
    default:
        break;
    }
    return {QStringLiteral("Unexpected Error: ") + error.description() + QStringLiteral(" in ") +
                error.source() + QStringLiteral("  Operation cancelled."),
            vb::Critical};
}

} // namespace basExporter
