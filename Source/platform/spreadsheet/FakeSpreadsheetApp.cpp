/*
 * Simulates the spreadsheet application in memory. Open workbooks live in m_books under increasing
 * ids, and each sheet holds cells keyed by (row, column). Saving writes a small marker file whose
 * serial indexes a snapshot of the book in m_saved, from which openWorkbook restores it. Every
 * operation first calls enter: it refuses any call but start while the office is not running,
 * throws a failure queued by failNext once, and logs operations that change something in m_log.
 * addTemplate, failNext, closeByUser, startByUser and openUserWorkbook set the scene without going
 * through enter; book exposes the state.
 */
#include "FakeSpreadsheetApp.h"

#include "AppError.h"
#include "SpreadsheetErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sheet {

namespace {
[[noreturn]] void raise(long number, const char* what, const QString& description) {
    // Every error is an AppError whose source is "Spreadsheet." plus the operation, e.g.
    // "Spreadsheet.saveAs".
    throw AppError(number, QStringLiteral("Spreadsheet.") + QLatin1String(what), description);
}
} // namespace

void FakeSpreadsheetApp::addTemplate(const QString& path, const QStringList& sheetNames,
                                     std::map<QString, Macro> macros) {
    Template t;
    t.sheets = sheetNames;
    for (auto& [name, macro] : macros)
        t.macros[name.toLower()] = macro;
    m_templates.insert(path, t);
}

void FakeSpreadsheetApp::failNext(const QString& operation, long number) {
    // The failure is used up by the next call of that operation, because enter takes it.
    m_failures.insert(operation, number);
}

void FakeSpreadsheetApp::closeByUser() {
    m_running = false;
    m_launched = false;
    // The books go without quit being counted, and the next call other than start raises
    // OfficeUnavailable.
    m_books.clear();
}

void FakeSpreadsheetApp::startByUser() {
    m_running = true;
    // Running, but unlike start, m_launched stays false and m_starts is not counted.
    m_launched = false;
}

WorkbookId FakeSpreadsheetApp::openUserWorkbook(const QString& path) {
    Book b;
    b.path = path;
    // One sheet named Sheet1, unprotected, at zoom 100; this does not go through enter, so it
    // works while the office is down and is not logged.
    b.sheets.push_back(Sheet{QStringLiteral("Sheet1"), {}, {}, false, 100, {}});
    m_books[m_nextId] = b;
    // Ids only increase, so a closed book's id is not handed out again by this object.
    return m_nextId++;
}

const FakeSpreadsheetApp::Book& FakeSpreadsheetApp::book(WorkbookId id) const {
    // at throws std::out_of_range for an unknown id, not the AppError that bookRef raises.
    return m_books.at(id);
}

const FakeSpreadsheetApp::Book* FakeSpreadsheetApp::savedFile(const QString& path) const {
    // The file names the save it holds, so a saved file that was renamed or copied since is
    // still found by its new name.
    QFile marker(path);
    if (!marker.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray text = marker.readAll();
    if (!text.startsWith("fake workbook ")) return nullptr;
    // "fake workbook " is 14 characters, so the rest is the serial. Text that is not a number
    // gives 0, and no serial is 0, so nothing is found.
    auto it = m_saved.find(text.mid(14).trimmed().toInt());
    return it == m_saved.end() ? nullptr : &it->second;
}

void FakeSpreadsheetApp::writeMarker(const Book& b, const char* operation) {
    QFile marker(b.path);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        raise(err::OfficeError, operation, QStringLiteral("'%1' cannot be written.").arg(b.path));
    // Serials count the saves; the first save gets 1 and the third gets 3.
    const int serial = int(m_saved.size()) + 1;
    marker.write("fake workbook " + QByteArray::number(serial) + "\n");
    // A snapshot: later changes to the open book do not reach what this file reopens as.
    m_saved[serial] = b;
}

void FakeSpreadsheetApp::enter(const char* operation, bool changes) {
    const QString name = QLatin1String(operation);
    // start is let through while the office is down, because it is what brings the office up.
    if (name != QLatin1String("start") && !m_running)
        raise(err::OfficeUnavailable, operation, QStringLiteral("The office no longer answers."));
    if (m_failures.contains(name)) {
        // take removes the entry, so only one call fails and the next succeeds; a failed call is
        // not logged, since raise throws first.
        const long number = m_failures.take(name);
        raise(number, operation, QStringLiteral("Injected failure of %1.").arg(name));
    }
    // Queries pass false and stay out of the log.
    if (changes) m_log << name;
}

FakeSpreadsheetApp::Book& FakeSpreadsheetApp::bookRef(WorkbookId id, const char* operation) {
    auto it = m_books.find(id);
    if (it == m_books.end()) raise(err::OfficeError, operation, QStringLiteral("The workbook is not open."));
    return it->second;
}

FakeSpreadsheetApp::Sheet& FakeSpreadsheetApp::sheetRef(WorkbookId id, int sheet, const char* operation) {
    Book& b = bookRef(id, operation);
    // Sheets are numbered from 1; 0 and count+1 both raise SubscriptOutOfRange.
    if (sheet < 1 || sheet > int(b.sheets.size()))
        raise(err::SubscriptOutOfRange, operation, QStringLiteral("There is no sheet %1.").arg(sheet));
    return b.sheets[size_t(sheet - 1)];
}

int FakeSpreadsheetApp::fittedWidth(const QString& text) {
    // A base of 200 plus 190 per character; "abc" gives 770 and an empty text gives 200.
    return 200 + 190 * int(text.size());
}

void FakeSpreadsheetApp::start() {
    enter("start");
    // Starting an office that is already running does nothing, so m_starts counts launches only.
    if (m_running) return;
    m_running = true;
    m_launched = true;
    ++m_starts;
}

QList<WorkbookId> FakeSpreadsheetApp::workbooks() {
    enter("workbooks", false);
    QList<WorkbookId> ids;
    for (const auto& entry : m_books)
        ids << entry.first;
    return ids;
}

void FakeSpreadsheetApp::quit() {
    enter("quit");
    // Open books are dropped without being saved.
    m_books.clear();
    m_running = false;
    m_launched = false;
    ++m_quits;
}

WorkbookId FakeSpreadsheetApp::createWorkbook(const QString& templatePath) {
    enter("createWorkbook");
    Book b;
    b.templatePath = templatePath;
    // With no template the book gets one default sheet and no macros; otherwise it takes the
    // template's sheets and macros.
    if (templatePath.isEmpty()) {
        b.sheets.push_back(Sheet{QStringLiteral("Sheet1"), {}, {}, false, 100, {}});
    } else {
        auto it = m_templates.constFind(templatePath);
        if (it == m_templates.constEnd())
            raise(err::OfficeError, "createWorkbook",
                  QStringLiteral("'%1' is not a workbook the office can read.").arg(templatePath));
        for (const QString& name : it->sheets)
            b.sheets.push_back(Sheet{name, {}, {}, false, 100, {}});
        b.macros = it->macros;
    }
    m_books[m_nextId] = b;
    return m_nextId++;
}

WorkbookId FakeSpreadsheetApp::openWorkbook(const QString& path) {
    enter("openWorkbook");
    const Book* saved = savedFile(path);
    if (!saved) raise(err::OfficeError, "openWorkbook", QStringLiteral("'%1' cannot be opened.").arg(path));
    m_books[m_nextId] = *saved;
    // The restored book reports the absolute form of the name it was opened by, not the name it
    // was saved under.
    m_books[m_nextId].path = QFileInfo(path).absoluteFilePath(); // the file may have been renamed since
    return m_nextId++;
}

void FakeSpreadsheetApp::saveAs(WorkbookId id, const QString& path) {
    enter("saveAs");
    Book& b = bookRef(id, "saveAs");
    const QFileInfo info(path);
    // Checked before the book is touched, so a missing folder leaves path and save count as they
    // were.
    if (!info.absoluteDir().exists())
        raise(err::OfficeError, "saveAs", QStringLiteral("The folder of '%1' does not exist.").arg(path));
    const QString before = b.path;
    b.path = info.absoluteFilePath();
    ++b.saves;
    try {
        writeMarker(b, "saveAs");
    } catch (const AppError&) {
        b.path = before;
        --b.saves;
        throw;
    }
}

void FakeSpreadsheetApp::save(WorkbookId id) {
    enter("save");
    Book& b = bookRef(id, "save");
    // Only books given a path by saveAs, openWorkbook or openUserWorkbook can be saved.
    if (b.path.isEmpty()) raise(err::OfficeError, "save", QStringLiteral("The workbook has no file yet."));
    ++b.saves;
    writeMarker(b, "save");
}

void FakeSpreadsheetApp::close(WorkbookId id) {
    enter("close");
    bookRef(id, "close");
    m_books.erase(id);
}

QString FakeSpreadsheetApp::workbookPath(WorkbookId id) {
    enter("workbookPath", false);
    return bookRef(id, "workbookPath").path;
}

void FakeSpreadsheetApp::showWorkbook(WorkbookId id, int sheetIndex) {
    enter("showWorkbook");
    Book& b = bookRef(id, "showWorkbook");
    b.visible = true;
    // activateSheet runs its own enter, so it is logged on its own and can be made to fail by
    // failNext("activateSheet") after the book was already made visible.
    if (sheetIndex >= 1) activateSheet(id, sheetIndex);
}

void FakeSpreadsheetApp::runMacro(WorkbookId id, const QString& macroName) {
    enter("runMacro");
    Book& b = bookRef(id, "runMacro");
    // Only the part after the last dot counts, lower-cased; "Module1.Run" looks up "run".
    const QString key = macroName.section(QLatin1Char('.'), -1).toLower();
    auto it = b.macros.find(key);
    if (it == b.macros.end())
        raise(err::OfficeError, "runMacro", QStringLiteral("The macro '%1' cannot be found.").arg(macroName));
    // The macro receives this object and the book's id, so it can call any operation, including
    // ones that change the book.
    it->second(*this, id);
}

void FakeSpreadsheetApp::addMacroModule(WorkbookId id, const QString&, const QString&) {
    enter("addMacroModule");
    // Only checks that the book is open; the module's name and text are not kept.
    bookRef(id, "addMacroModule");
}

int FakeSpreadsheetApp::sheetCount(WorkbookId id) {
    enter("sheetCount", false);
    return int(bookRef(id, "sheetCount").sheets.size());
}

QString FakeSpreadsheetApp::sheetName(WorkbookId id, int sheet) {
    enter("sheetName", false);
    return sheetRef(id, sheet, "sheetName").name;
}

int FakeSpreadsheetApp::sheetIndex(WorkbookId id, const QString& name) {
    enter("sheetIndex", false);
    const Book& b = bookRef(id, "sheetIndex");
    for (size_t i = 0; i < b.sheets.size(); ++i)
        if (b.sheets[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i) + 1;
    // Reached when no sheet matches the name, compared without case.
    raise(err::SubscriptOutOfRange, "sheetIndex", QStringLiteral("There is no sheet named '%1'.").arg(name));
}

void FakeSpreadsheetApp::renameSheet(WorkbookId id, int sheet, const QString& name) {
    enter("renameSheet");
    sheetRef(id, sheet, "renameSheet").name = name;
}

void FakeSpreadsheetApp::insertSheet(WorkbookId id, int beforeIndex, const QString& name) {
    enter("insertSheet");
    Book& b = bookRef(id, "insertSheet");
    for (const Sheet& s : b.sheets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            raise(err::OfficeError, "insertSheet",
                  QStringLiteral("A sheet named '%1' already exists.").arg(name));
    // beforeIndex 1 inserts first, any index past the count appends, and 0 or below also inserts
    // first.
    const int at = std::clamp(beforeIndex - 1, 0, int(b.sheets.size()));
    b.sheets.insert(b.sheets.begin() + at, Sheet{name, {}, {}, false, 100, {}});
    // Keeps active on the same sheet: with sheet 2 active, inserting before 1 (at 0) makes it 3.
    if (b.active >= at + 1) ++b.active;
}

void FakeSpreadsheetApp::activateSheet(WorkbookId id, int sheet) {
    enter("activateSheet");
    // Validated first, so a bad index raises without changing the active sheet.
    sheetRef(id, sheet, "activateSheet");
    bookRef(id, "activateSheet").active = sheet;
}

int FakeSpreadsheetApp::activeSheet(WorkbookId id) {
    enter("activeSheet", false);
    return bookRef(id, "activeSheet").active;
}

void FakeSpreadsheetApp::protectSheet(WorkbookId id, int sheet) {
    enter("protectSheet");
    sheetRef(id, sheet, "protectSheet").isProtected = true;
}

bool FakeSpreadsheetApp::isSheetProtected(WorkbookId id, int sheet) {
    enter("isSheetProtected", false);
    return sheetRef(id, sheet, "isSheetProtected").isProtected;
}

void FakeSpreadsheetApp::setZoom(WorkbookId id, int percent) {
    enter("setZoom");
    Book& b = bookRef(id, "setZoom");
    // Applies to the active sheet; an active index that names no sheet raises SubscriptOutOfRange.
    sheetRef(id, b.active, "setZoom").zoom = percent;
}

void FakeSpreadsheetApp::writeBlock(WorkbookId id, int sheet, int row, int column, const Block& block) {
    enter("writeBlock");
    Sheet& s = sheetRef(id, sheet, "writeBlock");
    // Only the row extent is checked against kMaxRows: starting at row 2 with 3 rows needs
    // kMaxRows of at least 4. Columns are not bounded.
    if (row < 1 || column < 1 || row - 1 + int(block.size()) > kMaxRows)
        raise(err::OfficeError, "writeBlock", QStringLiteral("The block does not fit on the sheet."));
    for (size_t r = 0; r < block.size(); ++r)
        for (size_t c = 0; c < block[r].size(); ++c) {
            const QVariant& v = block[r][c];
            const std::pair<int, int> at{row + int(r), column + int(c)};
            if (!v.isValid()) {
                // An invalid value empties the cell, colour included.
                s.cells.erase(at);
                continue;
            }
            QVariant stored;
            // Values are normalised: dates to QDateTime, strings and byte arrays to QString, and
            // anything else that converts to double becomes a double, so 7 is stored as 7.0.
            switch (v.typeId()) {
            case QMetaType::QDate:
            case QMetaType::QDateTime:
                stored = v.toDateTime();
                break;
            case QMetaType::QString:
                stored = v.toString();
                break;
            case QMetaType::QByteArray:
                stored = v.toString();
                break;
            default:
                stored = v.canConvert<double>() ? QVariant(v.toDouble()) : QVariant(v.toString());
                break;
            }
            // Only the value is replaced; an existing font colour stays.
            s.cells[at].value = stored;
        }
}

void FakeSpreadsheetApp::clearContents(WorkbookId id, int sheet, int row, int column, int lastRow,
                                       int lastColumn) {
    enter("clearContents");
    Sheet& s = sheetRef(id, sheet, "clearContents");
    for (auto it = s.cells.begin(); it != s.cells.end();) {
        const auto [r, c] = it->first;
        // Both corners are inclusive.
        const bool inside = r >= row && r <= lastRow && c >= column && c <= lastColumn;
        it = inside ? s.cells.erase(it) : std::next(it);
    }
}

void FakeSpreadsheetApp::setCellText(WorkbookId id, int sheet, int row, int column, const QString& text) {
    enter("setCellText");
    sheetRef(id, sheet, "setCellText").cells[{row, column}].value = text;
}

void FakeSpreadsheetApp::setCellDate(WorkbookId id, int sheet, int row, int column, const QDateTime& value) {
    enter("setCellDate");
    sheetRef(id, sheet, "setCellDate").cells[{row, column}].value = value;
}

void FakeSpreadsheetApp::setCellFontColor(WorkbookId id, int sheet, int row, int column, unsigned rgb) {
    enter("setCellFontColor");
    sheetRef(id, sheet, "setCellFontColor").cells[{row, column}].color = rgb;
}

void FakeSpreadsheetApp::autoFitColumns(WorkbookId id, int sheet, int firstColumn, int lastColumn) {
    enter("autoFitColumns");
    Sheet& s = sheetRef(id, sheet, "autoFitColumns");
    for (int c = firstColumn; c <= lastColumn; ++c) {
        // Starts from the empty-text width (200), so a fitted empty column reports 200, not
        // kDefaultWidth.
        int width = fittedWidth(QString());
        for (const auto& [at, cell] : s.cells)
            if (at.second == c) width = std::max(width, fittedWidth(cellText(id, sheet, at.first, c)));
        s.widths[c] = width;
    }
}

void FakeSpreadsheetApp::autoFitColumnToCell(WorkbookId id, int sheet, int row, int column) {
    enter("autoFitColumnToCell");
    // The width follows this one cell alone and replaces any earlier width, even a wider one.
    sheetRef(id, sheet, "autoFitColumnToCell").widths[column] = fittedWidth(cellText(id, sheet, row, column));
}

int FakeSpreadsheetApp::columnWidth(WorkbookId id, int sheet, int column) {
    enter("columnWidth", false);
    const Sheet& s = sheetRef(id, sheet, "columnWidth");
    auto it = s.widths.find(column);
    // A column never fitted reports kDefaultWidth.
    return it == s.widths.end() ? kDefaultWidth : it->second;
}

int FakeSpreadsheetApp::rowHeight(WorkbookId id, int sheet, int) {
    enter("rowHeight", false);
    sheetRef(id, sheet, "rowHeight");
    // Every row reports the default height, whatever its number.
    return kDefaultHeight;
}

QVariant FakeSpreadsheetApp::cellValue(WorkbookId id, int sheet, int row, int column) {
    enter("cellValue", false);
    const Sheet& s = sheetRef(id, sheet, "cellValue");
    auto it = s.cells.find({row, column});
    // A cell never written, or since cleared, gives an invalid QVariant.
    return it == s.cells.end() ? QVariant() : it->second.value;
}

QString FakeSpreadsheetApp::cellText(WorkbookId id, int sheet, int row, int column) {
    const QVariant v = cellValue(id, sheet, row, column);
    // cellText has no enter of its own and relies on cellValue's. A time of midnight shows the day
    // alone; any other time shows to the minute, so 14:30:15 shows as 14:30.
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd-MM-yyyy"))
                                        : dt.toString(QStringLiteral("dd-MM-yyyy HH:mm"));
    }
    return v.toString();
}

unsigned FakeSpreadsheetApp::cellFontColor(WorkbookId id, int sheet, int row, int column) {
    enter("cellFontColor", false);
    const Sheet& s = sheetRef(id, sheet, "cellFontColor");
    auto it = s.cells.find({row, column});
    // A cell that does not exist reports colour 0.
    return it == s.cells.end() ? 0u : it->second.color;
}

void FakeSpreadsheetApp::applyAutoFilter(WorkbookId id, int sheet, const QString& range, int field,
                                         const QString& criterion) {
    enter("applyAutoFilter");
    // Kept as "range|field|criterion", e.g. "A1:C9|2|x"; a later call replaces it.
    sheetRef(id, sheet, "applyAutoFilter").autoFilter =
        QStringLiteral("%1|%2|%3").arg(range).arg(field).arg(criterion);
}

} // namespace sheet
