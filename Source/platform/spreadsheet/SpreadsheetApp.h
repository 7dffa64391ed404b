#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

namespace sheet {

// A workbook open in the office, as numbered by one SpreadsheetApp. 0 is no workbook.
using WorkbookId = int;

// One block of cell values: rows of values, each row as long as the first. A value is written as
//   invalid QVariant (Null)        an empty cell
//   number or bool                 a number
//   QDateTime / QDate              a date value, shown "dd-mm-yyyy" (with the time when it has one)
//   anything else                  its text, kept as text even when it looks like a number
using Block = std::vector<std::vector<QVariant>>;

// The spreadsheet program as the exporter drives it: one office application, its workbooks,
// their worksheets and cells. Sheets, rows and columns count from 1, as a user sees them.
//
// Every failure raises AppError with a number from SpreadsheetErrors.h: 9 for a sheet that does
// not exist, 462 when the office cannot be started or no longer answers, 1004 for anything the
// office refuses. A workbook this object created and that then failed half-way is closed again
// by the operation that failed, so no stray documents pile up in the office.
class SpreadsheetApp {
public:
    virtual ~SpreadsheetApp() = default;

    // --- application ---
    // Starts the office, or attaches to the one already running for this object's profile.
    virtual void start() = 0;
    // True when the office this object talks to was launched by its start(), false when start()
    // found it already running (or nothing was started yet). Whoever launched the office may
    // end it; an office that was already running is not ours to end.
    virtual bool launchedOffice() const = 0;
    // True while the office answers. False before start() and after the user closed the office.
    virtual bool isRunning() = 0;
    // True when workbooks are shown in windows; false for a headless office.
    virtual bool isVisibleMode() const = 0;
    // Every document open in the office, also those the user opened there.
    virtual QList<WorkbookId> workbooks() = 0;
    // Closes every document without saving and ends the office.
    virtual void quit() = 0;

    // --- workbooks ---
    // A new, untitled workbook made from the template; an empty path gives a blank workbook.
    virtual WorkbookId createWorkbook(const QString& templatePath) = 0;
    // Opens an existing file as itself (not as a template), hidden.
    virtual WorkbookId openWorkbook(const QString& path) = 0;
    // Saves under a new name. The format follows the name's extension (see OutputFormat); the
    // folder must exist. An existing file is replaced.
    virtual void saveAs(WorkbookId book, const QString& path) = 0;
    virtual void save(WorkbookId book) = 0;
    // Closes without saving.
    virtual void close(WorkbookId book) = 0;
    virtual QString workbookPath(WorkbookId book) = 0;
    // Shows the workbook's window (headless: nothing to show) with the sheet active (0: keep).
    virtual void showWorkbook(WorkbookId book, int sheetIndex) = 0;
    // Runs a macro of the workbook by its name ("Macro", "Module.Macro"); 1004 when unknown.
    virtual void runMacro(WorkbookId book, const QString& macroName) = 0;
    // Adds a module of VBA macros (the only kind the Excel formats keep) to the workbook.
    // Used to build templates; the exporter never calls it.
    virtual void addMacroModule(WorkbookId book, const QString& moduleName, const QString& source) = 0;

    // --- worksheets ---
    virtual int sheetCount(WorkbookId book) = 0;
    virtual QString sheetName(WorkbookId book, int sheet) = 0;
    // The index of the sheet of that name (case-insensitive, as users expect); 9 when missing.
    virtual int sheetIndex(WorkbookId book, const QString& name) = 0;
    virtual void renameSheet(WorkbookId book, int sheet, const QString& name) = 0;
    // Inserts an empty sheet so that it gets the given index; 1004 when the name is taken.
    virtual void insertSheet(WorkbookId book, int beforeIndex, const QString& name) = 0;
    virtual void activateSheet(WorkbookId book, int sheet) = 0;
    virtual int activeSheet(WorkbookId book) = 0;
    virtual void protectSheet(WorkbookId book, int sheet) = 0;
    virtual bool isSheetProtected(WorkbookId book, int sheet) = 0;
    // Zoom of the workbook's window in percent; kept in the file only when a window exists.
    virtual void setZoom(WorkbookId book, int percent) = 0;

    // --- ranges ---
    // Writes the block with its top left cell at (row, column), in one call.
    virtual void writeBlock(WorkbookId book, int sheet, int row, int column, const Block& block) = 0;
    // Empties the cells from (row, column) to (lastRow, lastColumn): values, texts, dates and
    // formulas go, their formats stay.
    virtual void clearContents(WorkbookId book, int sheet, int row, int column, int lastRow,
                               int lastColumn) = 0;
    // A text cell, whatever the text looks like.
    virtual void setCellText(WorkbookId book, int sheet, int row, int column, const QString& text) = 0;
    virtual void setCellDate(WorkbookId book, int sheet, int row, int column, const QDateTime& value) = 0;
    virtual void setCellFontColor(WorkbookId book, int sheet, int row, int column, unsigned rgb) = 0;
    // Fits the whole columns to their contents.
    virtual void autoFitColumns(WorkbookId book, int sheet, int firstColumn, int lastColumn) = 0;
    // Fits the cell's column to that one cell's contents, whatever else the column holds.
    virtual void autoFitColumnToCell(WorkbookId book, int sheet, int row, int column) = 0;
    // Width of a column in hundredths of a millimetre.
    virtual int columnWidth(WorkbookId book, int sheet, int column) = 0;
    // Height of a row in hundredths of a millimetre.
    virtual int rowHeight(WorkbookId book, int sheet, int row) = 0;
    // What a cell holds: Null for an empty cell, a double for a number or date, else its text.
    virtual QVariant cellValue(WorkbookId book, int sheet, int row, int column) = 0;
    // The cell as it is shown (a date as formatted).
    virtual QString cellText(WorkbookId book, int sheet, int row, int column) = 0;
    virtual unsigned cellFontColor(WorkbookId book, int sheet, int row, int column) = 0;
    // Filters the range (an address such as "A1:D20") on the field (1 = its first column) with
    // an Excel-style criterion: "=x", "<>x", ">5", ">=5", "<5", "<=5" or a plain value.
    virtual void applyAutoFilter(WorkbookId book, int sheet, const QString& range, int field,
                                 const QString& criterion) = 0;
};

} // namespace sheet
