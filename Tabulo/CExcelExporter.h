#pragma once

#include "AppError.h"
#include "SpreadsheetApp.h"
#include "dao/Recordset.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// Tabulo's only contact with the spreadsheet program: makes the output workbook from a template,
// writes a query's rows into a worksheet, runs the workbook's macros, adds the "Information"
// sheet that describes a report run, puts the complete workbook in place and shows it and, after
// a failed run, removes what the run made.
//
// The object itself holds nothing: the office and the run's workbook are shared by every
// exporter object, so the export run can make a fresh exporter for each query and still write
// into one workbook. Rows, columns and sheet indexes count from 1.
class CExcelExporter {
public:
    // Numbers raised to the caller, above the object-error base.
    static constexpr long ObjectErrorBase = -2147221504L;
    static constexpr long ErrNoFileName = ObjectErrorBase + 513; // empty output file name
    static constexpr long ErrCannotCreate =
        ObjectErrorBase + 514; // the office refused the template, the file or the sheet
    static constexpr long ErrMacroFailed = ObjectErrorBase + 515; // a macro could not be run
    static constexpr long ErrNoSuchSheet = ObjectErrorBase + 516; // the target sheet is not in the workbook
    static constexpr long ErrTooManyRows = ObjectErrorBase + 517; // the rows would pass the sheet's last row
    static constexpr long ErrOutsideSheet =
        ObjectErrorBase + 518; // the target cell, or the columns from it, are not on the sheet

    // Makes the run's workbook: refuses a file that is open in the office or in another program
    // (a message names it: returns false), offers to remove a lock file that no program holds
    // (No: returns false), asks before replacing an existing file (No: returns false), starts the
    // office when the flag says so or when the office held no longer answers, makes the workbook
    // from the template (a blank one without) and saves it under a short hidden working name
    // beside the file the chosen name stands for (a link is followed), after removing what killed
    // runs left there; the file itself is left as it is until SaveWorkbook. Reasons name the
    // chosen file, never the working one. 514 when the office refuses (its reason in the description); false
    // for any other failure, which LastCreateFailure() then holds (it is empty after a refusal).
    bool CreateExcelFile(const QString& fileName, const QString& templatePath, bool newExcelInstance);
    // The checks and the question of CreateExcelFile alone, before the office is started: false when
    // the file is refused or the user keeps it. A CreateExcelFile of the same name that follows does
    // not ask again (it still refuses a file opened since).
    bool ConfirmOutputFile(const QString& fileName);
    // The run is complete: saves the workbook and puts it in place of the chosen file in one step,
    // with that file's mode, owner and group (as far as the user may keep them); a link stays a
    // link to the file replaced.
    // 514 with the reason when it cannot be saved or put in place; the earlier file is then as it
    // was and the working file is gone.
    void SaveWorkbook();
    static std::optional<AppError> LastCreateFailure();
    // Writes the recordset's field names (or the captions given, where not empty) at the target
    // cell and all rows from its current row below them, then fits the columns when the AutoFit
    // option is on. An empty sheet name means the first sheet. 516 for a missing sheet, 514 when
    // the office refuses the sheet or the header; before anything is written, 517 when the rows
    // would pass the sheet's last row and 518 when the target cell or the columns from it are not
    // on the sheet. A failure while writing the rows is raised as it came.
    void DoExport(dao::Recordset& recordset, int targetColumn, int targetRow, const QString& sheetName,
                  const QStringList& captions = {});
    // Hands the workbook that SaveWorkbook completed to the user: a windowed office shows it,
    // opened under its own name, with the sheet of that index active; it is the user's from then
    // on, and so is the office, and no later run touches it. False when it was not shown (a
    // windowless office, or one that could not open or show it): the workbook stays in its file,
    // LastShowFailure() says why, and the office is still the run's to end (TerminateExcelProcess).
    // Never fails.
    bool ExcelVisible(long sheetIndex);
    static QString LastShowFailure();
    // Inserts the protected "Information" sheet before the first sheet. A failure while adding
    // the sheet or its first cells is raised again with a hint added to its description.
    void PasteReportInformation(const QString& author, const QDateTime& outputDate,
                                const QString& sourceDatabase, const QString& reportName,
                                const QString& description, const QStringList& queryNames,
                                const QStringList& parameterNames, const QStringList& parameterValues);
    // Runs a macro of the run's workbook; 515 when it cannot be run.
    void RunExcelMacro(const QString& macroName);
    // After a failed run, or a complete one whose workbook could not be shown: closes the run's
    // workbook unsaved (a complete one is closed already), removes its working file and ends
    // the office when this run started it and nothing else is open there. Documents the user has
    // open and an office that was already running are left as they are. Never fails. The next
    // CreateExcelFile starts afresh.
    void TerminateExcelProcess();
    // Filters a range of the named sheet; false after any failure.
    bool ApplyAutoFilter(const QString& sheetName, const QVariant& range, long field,
                         const QVariant& criteria);
    // Starts the office and makes a workbook from the template without saving it.
    bool CreateExcelInstance(const QString& templatePath);

    // Records that fit below a header at the target row in the run's output format (.xls: up to
    // row 65,536), and the message the run shows when a query has more (`moreThan`: more than
    // recordCount, when its reading stopped there).
    static long MaxRecords(int targetRow, const QString& outputFile);
    static QString RowLimitMessage(long recordCount, int targetRow, const QString& outputFile,
                                   bool moreThan = false);
    // Whether a query's header and rows fit the sheet from the target cell in the run's output
    // format: "" when they do, else the message the run shows, with the number (517 or 518) that
    // DoExport would raise in *number. `moreThan`: the query has more rows than recordCount.
    static QString DestinationProblem(int targetRow, int targetColumn, int fieldCount, long recordCount,
                                      const QString& outputFile, long* number = nullptr,
                                      bool moreThan = false);

    // --- the shared state ---
    // True while no office is held; the main window sets it when it loads.
    static bool NewExcelInstance();
    static void setNewExcelInstance(bool value);
    static sheet::SpreadsheetApp* ExcelApplication();
    static sheet::WorkbookId ExcelWorkbook();
    // The file the run's workbook was saved to.
    static QString OutputFile();

    // --- seams ---
    // Makes the office application when one is started; by default LibreOffice over UNO.
    using ApplicationFactory = std::function<std::shared_ptr<sheet::SpreadsheetApp>()>;
    static void setApplicationFactory(ApplicationFactory factory);
    // Answers the Export Assistant's "AutoFit Excel Columns" option; by default on.
    static void setAutoFitOption(std::function<bool()> isChecked);
    // Told (true) before the office is started and (false) when the start is over, so the run can
    // say so while the user waits.
    static void setOfficeStartNotice(std::function<void(bool starting)> notice);
    // Lets go of the office and workbook without touching them, and sets the new-instance flag.
    static void releaseSharedState();
};
