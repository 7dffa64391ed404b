#include "CExcelExporter.h"

#include "AppError.h"
#include "OutputFormat.h"
#include "SpreadsheetErrors.h"
#include "UnoSpreadsheetApp.h"
#include "forms/MessageService.h"

#include <QFile>
#include <QLocale>

using sheet::SpreadsheetApp;
using sheet::WorkbookId;

namespace {

// Shared by every exporter object for the life of the program. Deliberately never destroyed:
// the office stays open for the user after we end, and releasing its objects while the
// program's statics are torn down is not worth the risk.
struct SharedState {
    std::shared_ptr<SpreadsheetApp> application; // m_oExcelApplication
    WorkbookId workbook = 0;                     // m_oExcelWorkbook
    bool newExcelInstance = true;                // m_bNewExcelInstance
    QString outputFile;
    std::optional<AppError> lastCreateFailure;
    CExcelExporter::ApplicationFactory factory = [] { return std::make_shared<sheet::UnoSpreadsheetApp>(); };
    std::function<bool()> autoFit = [] { return true; };
};

SharedState& shared() {
    static SharedState* state = new SharedState;
    return *state;
}

// The closest the office comes to an unset object variable.
SpreadsheetApp& application(const char* what) {
    if (!shared().application)
        throw AppError(sheet::err::OfficeUnavailable,
                       QStringLiteral("CExcelExporter::") + QLatin1String(what),
                       QStringLiteral("No spreadsheet application is held."));
    return *shared().application;
}

template <class F> void ignoringErrors(F&& f) {
    try {
        f();
    } catch (const AppError&) {
    }
}

// A template counts only when its name ends in ".xls", written in lower case.
QString usableTemplate(const QString& templatePath) {
    return !templatePath.isEmpty() && templatePath.endsWith(QLatin1String(".xls")) ? templatePath : QString();
}

const unsigned kRed = 0xFF0000;

QString grouped(long value) {
    return QLocale(QLocale::English).toString(qlonglong(value));
}
const QString kCancelledBySystem = QStringLiteral("\n\nOperation cancelled by system.");

} // namespace

bool CExcelExporter::CreateExcelFile(const QString& fileName, const QString& templatePath,
                                     bool newExcelInstance) {
    shared().lastCreateFailure.reset();
    if (fileName.isEmpty())
        throw AppError(ErrNoFileName, QStringLiteral("CExcelExporter::CreateExcelFile"),
                       QStringLiteral("Zero lengthed file name passed."));
    // The name the workbook really gets, so that the question below is about that file.
    const QString target = sheet::OutputFormat::normalisedPath(fileName);
    QFile existing(target);
    if (existing.open(QIODevice::ReadOnly)) {
        existing.close();
        const int answer =
            MessageService::MsgBox(QStringLiteral("A file named '") + target +
                                       QStringLiteral("' already exists for the given path. ") +
                                       QStringLiteral("Do you want to replace it?"),
                                   vb::YesNo | vb::Exclamation);
        if (answer == vb::No) {
            MessageService::MsgBox(
                QStringLiteral("Output request cancelled.  Try again using a different name."),
                vb::Information);
            return false;
        }
        QFile::remove(target); // a file we may not delete stays; saving over it then fails below
    }

    SharedState& s = shared();
    WorkbookId made = 0;
    try {
        // A new office when asked, and also when the one held no longer answers (the user
        // closed it since the last run).
        if (newExcelInstance || !s.application || !s.application->isRunning()) {
            s.application = s.factory();
            s.application->start();
            s.newExcelInstance = false;
        }
        made = s.application->createWorkbook(usableTemplate(templatePath));
        s.workbook = made;
        s.application->saveAs(made, target);
        s.outputFile = target;
        return true;
    } catch (const AppError& e) {
        // An untitled workbook with no file behind it is of no use to anyone; in a hidden
        // office nobody could even close it.
        if (made != 0) {
            ignoringErrors([&] { s.application->close(made); });
            s.workbook = 0;
        }
        if (e.number() == sheet::err::OfficeError)
            throw AppError(ErrCannotCreate, QString(), e.description());
        // No box here, as ever; the run tells the user from LastCreateFailure().
        s.lastCreateFailure = e;
        return false;
    }
}

std::optional<AppError> CExcelExporter::LastCreateFailure() {
    return shared().lastCreateFailure;
}

void CExcelExporter::DoExport(dao::Recordset& recordset, int targetColumn, int targetRow,
                              const QString& sheetName, const QStringList& captions) {
    SharedState& s = shared();
    const int fields = recordset.fieldCount();
    const long first =
        recordset.isEOF() ? recordset.RecordCount() : std::max(0L, recordset.AbsolutePosition());
    const long rows = recordset.RecordCount() - first;
    auto header = [&](int k) {
        const QString caption = captions.value(k);
        return caption.isEmpty() ? recordset.fieldName(k) : caption;
    };

    // Rows or columns past the sheet's end would be cut off (or refused half-way); say so
    // before writing.
    long problem = 0;
    const QString message = DestinationProblem(targetRow, targetColumn, fields, rows, s.outputFile, &problem);
    if (!message.isEmpty()) throw AppError(problem, QStringLiteral("CExcelExporter::DoExport"), message);

    int target = 0;
    try {
        SpreadsheetApp& app = application("DoExport");
        target = sheetName.isEmpty() ? 1 : app.sheetIndex(s.workbook, sheetName);
        app.activateSheet(s.workbook, target);
        if (fields > 0) app.setCellText(s.workbook, target, targetRow, targetColumn, header(0));
    } catch (const AppError& e) {
        if (e.number() == sheet::err::SubscriptOutOfRange)
            throw AppError(ErrNoSuchSheet, QString(), e.description());
        if (e.number() == sheet::err::OfficeError)
            throw AppError(ErrCannotCreate, QString(), e.description());
        return;
    }
    SpreadsheetApp& app = *s.application;
    for (int k = 1; k < fields; ++k)
        ignoringErrors([&] { app.setCellText(s.workbook, target, targetRow, targetColumn + k, header(k)); });

    // All rows in one call. A failure here leaves a partial sheet, so it goes to the caller
    // rather than letting the run report success.
    if (rows > 0 && fields > 0) {
        const auto& all = recordset.rows();
        sheet::Block block(all.begin() + first, all.end());
        try {
            app.writeBlock(s.workbook, target, targetRow + 1, targetColumn, block);
        } catch (const AppError& e) {
            throw AppError(e.number(), QStringLiteral("CExcelExporter::DoExport"), e.description());
        }
    }
    if (recordset.RecordCount() > 0) {
        recordset.MoveLast();
        recordset.MoveNext(); // the rows are used up, as a bulk copy leaves them
    }

    if (fields > 0 && s.autoFit())
        ignoringErrors(
            [&] { app.autoFitColumns(s.workbook, target, targetColumn, targetColumn + fields - 1); });
    ignoringErrors([&] { app.activateSheet(s.workbook, target); });
}

void CExcelExporter::ExcelVisible(long sheetIndex) {
    SharedState& s = shared();
    ignoringErrors([&] {
        if (s.workbook == 0) return;
        SpreadsheetApp& app = application("ExcelVisible");
        if (app.isVisibleMode()) {
            app.showWorkbook(s.workbook, sheetIndex >= 1 ? int(sheetIndex) : 0);
            return;
        }
        // Without a display nobody can take the workbook over; left open it would only hold
        // its file (and the office's lock file beside it) until the office ends.
        const WorkbookId book = s.workbook;
        s.workbook = 0;
        app.close(book);
    });
}

void CExcelExporter::PasteReportInformation(const QString& author, const QDateTime& outputDate,
                                            const QString& sourceDatabase, const QString& reportName,
                                            const QString& description, const QStringList& queryNames,
                                            const QStringList& parameterNames,
                                            const QStringList& parameterValues) {
    SharedState& s = shared();
    const WorkbookId book = s.workbook;
    int info = 0;
    try {
        SpreadsheetApp& app = application("PasteReportInformation");
        app.insertSheet(book, 1, QStringLiteral("Information"));
        info = app.sheetIndex(book, QStringLiteral("Information"));
        app.activateSheet(book, info);
        app.setCellText(book, info, 2, 2, QStringLiteral("User:"));
        app.setCellText(book, info, 2, 3, author);
        app.setCellText(book, info, 3, 2, QStringLiteral("Output Date:"));
        app.setCellDate(book, info, 3, 3, outputDate);
        app.setCellText(book, info, 4, 2, QStringLiteral("Source Database:"));
        app.setCellText(book, info, 4, 3, sourceDatabase);
        app.setCellText(book, info, 6, 2, QStringLiteral("Report Name:"));
        app.setCellText(book, info, 6, 3, reportName);
        app.setCellText(book, info, 7, 2, QStringLiteral("Description:"));
        app.setCellText(book, info, 7, 3, description);
    } catch (const AppError& e) {
        throw e.withDescription(
            e.description() + QStringLiteral("\n\n") +
            QStringLiteral("Unable to paste information about the output report.  A worksheet "
                           "named ''Information'' or ''Sheet1'' may already exist in your template."));
    }

    SpreadsheetApp& app = *s.application;
    ignoringErrors([&] { app.setZoom(book, 85); });
    ignoringErrors([&] { app.autoFitColumns(book, info, 2, 2); });
    ignoringErrors([&] { app.autoFitColumnToCell(book, info, 3, 3); }); // the date alone sets column C
    ignoringErrors([&] { app.setCellText(book, info, 9, 2, QStringLiteral("Queries:")); });
    ignoringErrors([&] { app.setCellText(book, info, 10, 3, QStringLiteral("Names:")); });
    ignoringErrors([&] { app.setCellText(book, info, 10, 7, QStringLiteral("Parameters:")); });
    int r = 11;
    for (int q = 0; q < queryNames.size(); ++q) {
        // Written as text, so "- 2009" and "- =x" show as they stand.
        ignoringErrors([&] { app.setCellText(book, info, r, 3, QStringLiteral("- ") + queryNames[q]); });
        ignoringErrors(
            [&] { app.setCellText(book, info, r, 7, QStringLiteral("- ") + parameterNames.value(q)); });
        ignoringErrors(
            [&] { app.setCellText(book, info, r + 1, 7, QStringLiteral("- ") + parameterValues.value(q)); });
        r += 2;
    }
    ignoringErrors([&] {
        app.setCellText(book, info, r + 1, 2,
                        QStringLiteral("*Use Excel Export Assistant to review further details"));
    });
    ignoringErrors([&] { app.setCellFontColor(book, info, r + 1, 2, kRed); });
    ignoringErrors([&] { app.protectSheet(book, info); });
}

void CExcelExporter::RunExcelMacro(const QString& macroName) {
    try {
        application("RunExcelMacro").runMacro(shared().workbook, macroName);
    } catch (const AppError& e) {
        throw AppError(ErrMacroFailed, QString(), e.description());
    }
}

void CExcelExporter::TerminateExcelProcess() {
    SharedState& s = shared();
    if (s.application) {
        SpreadsheetApp& app = *s.application;
        if (s.workbook != 0) {
            ignoringErrors([&] { app.save(s.workbook); });
            ignoringErrors([&] { app.close(s.workbook); });
        }
        // Only our own workbook is closed. Documents the user opened in this office stay as
        // they are, unsaved and open, and so does the office that holds them.
        ignoringErrors([&] {
            if (app.isRunning() && app.workbooks().isEmpty()) app.quit();
        });
    }
    releaseSharedState();
}

bool CExcelExporter::ApplyAutoFilter(const QString& sheetName, const QVariant& range, long field,
                                     const QVariant& criteria) {
    try {
        SpreadsheetApp& app = application("ApplyAutoFilter");
        const WorkbookId book = shared().workbook;
        const int target = app.sheetIndex(book, sheetName);
        app.activateSheet(book, target);
        app.applyAutoFilter(book, target, range.toString(), int(field), criteria.toString());
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool CExcelExporter::CreateExcelInstance(const QString& templatePath) {
    SharedState& s = shared();
    try {
        s.application = s.factory();
        s.application->start();
        s.workbook = s.application->createWorkbook(usableTemplate(templatePath));
        return true;
    } catch (const AppError& e) {
        if (e.number() == sheet::err::OfficeError)
            throw AppError(ErrCannotCreate, QString(), e.description());
        return false;
    }
}

long CExcelExporter::MaxRecords(int targetRow, const QString& outputFile) {
    // The header takes the target row itself.
    return sheet::OutputFormat::maxRows(outputFile) - std::max(targetRow, 1);
}

QString CExcelExporter::RowLimitMessage(long recordCount, const QString& outputFile) {
    return QStringLiteral("The maximum number or rows allowed per worksheet is ") +
           grouped(sheet::OutputFormat::maxRows(outputFile)) + QStringLiteral(".  ") +
           QStringLiteral("Your query contains ") + QString::number(recordCount) +
           QStringLiteral(" records.") + kCancelledBySystem;
}

QString CExcelExporter::DestinationProblem(int targetRow, int targetColumn, int fieldCount, long recordCount,
                                           const QString& outputFile, long* number) {
    const long maxRows = sheet::OutputFormat::maxRows(outputFile);
    const int maxColumns = sheet::OutputFormat::maxColumns(outputFile);
    auto problem = [number](long n, const QString& text) {
        if (number) *number = n;
        return text;
    };
    if (targetRow < 1 || targetColumn < 1 || targetRow > maxRows || targetColumn > maxColumns)
        return problem(ErrOutsideSheet,
                       QStringLiteral("The target cell (row %1, column %2) is not on the worksheet.  "
                                      "A worksheet has %3 rows and %4 columns.")
                               .arg(targetRow)
                               .arg(targetColumn)
                               .arg(grouped(maxRows), grouped(maxColumns)) +
                           kCancelledBySystem);
    if (recordCount > MaxRecords(targetRow, outputFile))
        return problem(ErrTooManyRows, RowLimitMessage(recordCount, outputFile));
    if (long(targetColumn) + fieldCount - 1 > maxColumns)
        return problem(ErrOutsideSheet,
                       QStringLiteral("The maximum number of columns allowed per worksheet is %1.  "
                                      "Your query has %2 columns, starting in column %3.")
                               .arg(grouped(maxColumns))
                               .arg(fieldCount)
                               .arg(targetColumn) +
                           kCancelledBySystem);
    if (number) *number = 0;
    return QString();
}

bool CExcelExporter::NewExcelInstance() {
    return shared().newExcelInstance;
}
void CExcelExporter::setNewExcelInstance(bool value) {
    shared().newExcelInstance = value;
}
SpreadsheetApp* CExcelExporter::ExcelApplication() {
    return shared().application.get();
}
WorkbookId CExcelExporter::ExcelWorkbook() {
    return shared().workbook;
}
QString CExcelExporter::OutputFile() {
    return shared().outputFile;
}

void CExcelExporter::setApplicationFactory(ApplicationFactory factory) {
    shared().factory = std::move(factory);
}
void CExcelExporter::setAutoFitOption(std::function<bool()> isChecked) {
    shared().autoFit = std::move(isChecked);
}

void CExcelExporter::releaseSharedState() {
    SharedState& s = shared();
    s.application.reset();
    s.workbook = 0;
    s.outputFile.clear();
    s.lastCreateFailure.reset();
    s.newExcelInstance = true;
}
