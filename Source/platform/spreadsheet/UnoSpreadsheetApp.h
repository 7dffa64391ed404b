/*
 * Declares the office-backed implementation of the SpreadsheetApp interface, split into lifecycle,
 * workbook, sheet and cell operations. All state sits behind the private Impl, so the header
 * carries no office or pipe types. Workbooks are addressed by WorkbookId, sheets by index and
 * cells by row and column, matching the base interface's overrides.
 */
#pragma once

#include "OfficeLauncher.h"
#include "SpreadsheetApp.h"

#include <memory>

namespace sheet {

// The spreadsheet layer over LibreOffice Calc, driven through its UNO API across a named pipe.
// Documents are loaded hidden and shown only by showWorkbook(), so no dialog of the office can
// stop an automation call while the user cannot see it.
class UnoSpreadsheetApp : public SpreadsheetApp {
public:
    // Options default to a value-initialised OfficeOptions, so a bare construction uses whatever
    // defaults that type holds.
    explicit UnoSpreadsheetApp(OfficeOptions options = {});
    // Declared here and defined out of line because destroying the unique_ptr needs the complete
    // Impl, which only the source file defines.
    ~UnoSpreadsheetApp() override;

    // The reference stays valid only as long as this object does.
    const OfficeLauncher& launcher() const;
    // Milliseconds the last start() took until the office answered (0 when it attached to a
    // running office).
    qint64 lastStartMs() const;

    // The lifecycle overrides; launchedOffice() and lastStartMs() report on the most recent
    // start().
    void start() override;
    bool launchedOffice() const override;
    bool isRunning() override;
    bool isVisibleMode() const override;
    QList<WorkbookId> workbooks() override;
    void quit() override;

    // Workbook operations take the WorkbookId these creating and opening calls return.
    WorkbookId createWorkbook(const QString& templatePath) override;
    WorkbookId openWorkbook(const QString& path) override;
    void saveAs(WorkbookId book, const QString& path) override;
    void save(WorkbookId book) override;
    void close(WorkbookId book) override;
    QString workbookPath(WorkbookId book) override;
    void showWorkbook(WorkbookId book, int sheetIndex) override;
    void runMacro(WorkbookId book, const QString& macroName) override;
    void addMacroModule(WorkbookId book, const QString& moduleName, const QString& source) override;

    // Sheet operations take a sheet by index, except sheetIndex(), which maps a name to one.
    int sheetCount(WorkbookId book) override;
    QString sheetName(WorkbookId book, int sheet) override;
    int sheetIndex(WorkbookId book, const QString& name) override;
    void renameSheet(WorkbookId book, int sheet, const QString& name) override;
    void insertSheet(WorkbookId book, int beforeIndex, const QString& name) override;
    void activateSheet(WorkbookId book, int sheet) override;
    int activeSheet(WorkbookId book) override;
    void protectSheet(WorkbookId book, int sheet) override;
    bool isSheetProtected(WorkbookId book, int sheet) override;
    void setZoom(WorkbookId book, int percent) override;

    void writeBlock(WorkbookId book, int sheet, int row, int column, const Block& block) override;
    // The range runs from (row, column) to (lastRow, lastColumn).
    void clearContents(WorkbookId book, int sheet, int row, int column, int lastRow, int lastColumn) override;
    void setCellText(WorkbookId book, int sheet, int row, int column, const QString& text) override;
    void setCellDate(WorkbookId book, int sheet, int row, int column, const QDateTime& value) override;
    void setCellFontColor(WorkbookId book, int sheet, int row, int column, unsigned rgb) override;
    void autoFitColumns(WorkbookId book, int sheet, int firstColumn, int lastColumn) override;
    void autoFitColumnToCell(WorkbookId book, int sheet, int row, int column) override;
    int columnWidth(WorkbookId book, int sheet, int column) override;
    int rowHeight(WorkbookId book, int sheet, int row) override;
    QVariant cellValue(WorkbookId book, int sheet, int row, int column) override;
    QString cellText(WorkbookId book, int sheet, int row, int column) override;
    unsigned cellFontColor(WorkbookId book, int sheet, int row, int column) override;
    void applyAutoFilter(WorkbookId book, int sheet, const QString& range, int field,
                         const QString& criterion) override;

private:
    // Defined only in the source file; d owns it for this object's whole life.
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sheet
