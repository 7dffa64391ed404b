#pragma once

#include "SpreadsheetApp.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <map>
#include <set>

namespace sheet {

// An office in memory, for fast tests of code that drives the spreadsheet layer. It keeps
// workbooks, sheets, cells and widths, knows templates registered by path, runs macros given as
// functions, and can be told to fail an operation or to be closed by the user. Saving writes a
// small marker file, so code that asks whether the output file exists sees it.
class FakeSpreadsheetApp : public SpreadsheetApp {
public:
    using Macro = std::function<void(FakeSpreadsheetApp& app, WorkbookId book)>;

    struct Cell {
        QVariant value; // Null, double, QDateTime or QString
        unsigned color = 0;
    };
    struct Sheet {
        QString name;
        std::map<std::pair<int, int>, Cell> cells; // (row, column)
        std::map<int, int> widths;
        bool isProtected = false;
        int zoom = 100;
        QString autoFilter; // "range|field|criterion" when set
    };
    struct Book {
        QString path;         // empty until saved
        QString templatePath; // what it was made from
        std::vector<Sheet> sheets;
        std::map<QString, Macro> macros; // keyed by lower-case name
        int active = 1;
        bool visible = false;
        int saves = 0;
    };

    static constexpr int kDefaultWidth = 2258;
    static constexpr int kDefaultHeight = 452;
    static constexpr int kMaxRows = 1048576;

    // --- set-up and inspection for tests ---
    // A template file the fake can make workbooks from: its sheets and its macros.
    void addTemplate(const QString& path, const QStringList& sheetNames,
                     std::map<QString, Macro> macros = {});
    // The next call of the named operation (e.g. "writeBlock") raises this error number.
    void failNext(const QString& operation, long number = 1004);
    // The office is running already, started by someone else: start() finds it, launches nothing.
    void startByUser();
    // The user quits the office: every workbook is gone and calls raise 462 until start().
    void closeByUser();
    // Whether the office has windows (false: as a headless office). Default true.
    void setVisibleMode(bool visible) { m_visibleMode = visible; }
    // A workbook the user opened in our office on their own.
    WorkbookId openUserWorkbook(const QString& path);
    const Book& book(WorkbookId id) const;
    bool hasBook(WorkbookId id) const { return m_books.count(id) != 0; }
    // The workbook whose save the file at the path holds, as it was saved.
    const Book* savedFile(const QString& path) const;
    int startCount() const { return m_starts; }
    int quitCount() const { return m_quits; }
    // Every operation that changed something, in order ("saveAs", "writeBlock", ...).
    const QStringList& log() const { return m_log; }
    void clearLog() { m_log.clear(); }

    // --- SpreadsheetApp ---
    void start() override;
    bool launchedOffice() const override { return m_launched; }
    bool isRunning() override { return m_running; }
    bool isVisibleMode() const override { return m_visibleMode; }
    QList<WorkbookId> workbooks() override;
    void quit() override;

    WorkbookId createWorkbook(const QString& templatePath) override;
    WorkbookId openWorkbook(const QString& path) override;
    void saveAs(WorkbookId book, const QString& path) override;
    void save(WorkbookId book) override;
    void close(WorkbookId book) override;
    QString workbookPath(WorkbookId book) override;
    void showWorkbook(WorkbookId book, int sheetIndex) override;
    void runMacro(WorkbookId book, const QString& macroName) override;
    void addMacroModule(WorkbookId book, const QString& moduleName, const QString& source) override;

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
    void enter(const char* operation, bool changes = true);
    Book& bookRef(WorkbookId id, const char* operation);
    Sheet& sheetRef(WorkbookId id, int sheet, const char* operation);
    static int fittedWidth(const QString& text);

    struct Template {
        QStringList sheets;
        std::map<QString, Macro> macros;
    };
    QHash<QString, Template> m_templates;
    std::map<WorkbookId, Book> m_books;
    void writeMarker(const Book& b, const char* operation);
    std::map<int, Book> m_saved; // by the serial number written into the saved file
    QHash<QString, long> m_failures;
    QStringList m_log;
    WorkbookId m_nextId = 1;
    bool m_running = false;
    bool m_launched = false;
    bool m_visibleMode = true;
    int m_starts = 0;
    int m_quits = 0;
};

} // namespace sheet
