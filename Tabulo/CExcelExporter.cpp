#include "CExcelExporter.h"

#include "AppError.h"
#include "ColumnFit.h"
#include "OutputFormat.h"
#include "SpreadsheetErrors.h"
#include "UnoSpreadsheetApp.h"
#include "WorkbookFiles.h"
#include "forms/MessageService.h"
#include "system/WallClock.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>

using sheet::SpreadsheetApp;
using sheet::WorkbookId;

namespace {

// Shared by every exporter object for the life of the program. Deliberately never destroyed:
// the office stays open for the user after we end, and releasing its objects while the
// program's statics are torn down is not worth the risk.
struct SharedState {
    std::shared_ptr<SpreadsheetApp> application; // m_oExcelApplication
    WorkbookId workbook = 0;                     // m_oExcelWorkbook: the run's own, until handed over
    bool newExcelInstance = true;                // m_bNewExcelInstance
    bool startedOffice = false;                  // this run launched the office it writes in
    QString outputFile;                          // the name the user chose
    QString replacedFile;                        // the file that name stands for (links followed)
    QString workingFile;                         // where the run's workbook is saved until it is complete
    QString templatePath;                        // what the run's workbook was made from
    QString completedFile;                       // a complete workbook waiting to be shown
    QString lastShowFailure;                     // why the last complete workbook was not shown
    QString confirmedFile;                       // a name the user agreed to replace, not yet made
    int zoomSheet = 0;
    int zoomPercent = 0;
    std::optional<AppError> lastCreateFailure;
    CExcelExporter::ApplicationFactory factory = [] { return std::make_shared<sheet::UnoSpreadsheetApp>(); };
    std::function<bool()> autoFit = [] { return true; };
    std::function<void(bool)> startNotice = [](bool) {};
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

bool sameFile(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Whether the file is open in our office, under the name chosen or the file it stands for.
bool openInOffice(const QStringList& names, SpreadsheetApp* app) {
    if (!app) return false;
    bool open = false;
    ignoringErrors([&] {
        if (!app->isRunning()) return;
        for (WorkbookId book : app->workbooks())
            for (const QString& name : names)
                if (sameFile(app->workbookPath(book), name)) open = true;
    });
    return open;
}

// The office names the file it failed to write; the user knows the file by the name they chose,
// not by the working name it is written under first.
QString namingTheUsersFile(QString text, const QString& working, const QString& chosen) {
    if (working.isEmpty()) return text;
    const QUrl url = QUrl::fromLocalFile(working);
    const QString name = QFileInfo(working).fileName();
    QString encodedName = name;
    encodedName.replace(QLatin1Char('~'), QStringLiteral("%7E"));
    for (const QString& form :
         {QString::fromUtf8(url.toEncoded()), url.toString(), working, name, encodedName})
        text.replace(form, chosen);
    return text;
}

// Whether the chosen file may be replaced now. A file open in a program (its office lock file
// held) or in our office is refused, naming it. A lock file that no program holds, which the
// office leaves behind when it is ended before it can remove it, blocks nothing the user could
// close: it is named, and removed when the user agrees.
bool mayReplace(const QString& target, const QString& real, SpreadsheetApp* app) {
    const QStringList names = sameFile(target, real) ? QStringList{target} : QStringList{target, real};
    bool held = openInOffice(names, app);
    for (const QString& name : names)
        held = held || WorkbookFiles::lockFileHeld(name);
    if (held) {
        MessageService::MsgBox(QStringLiteral("The file '") + target +
                                   QStringLiteral("' is open in LibreOffice or another program.  Close it "
                                                  "there, then run the report again."),
                               vb::Exclamation);
        return false;
    }
    for (const QString& name : names) {
        const QString lock = WorkbookFiles::lockFileOf(name);
        if (!QFileInfo(lock).exists() && !QFileInfo(lock).isSymLink()) continue;
        const int answer = MessageService::MsgBox(
            QStringLiteral("The file '") + target + QStringLiteral("' is marked as open by the lock file '") +
                lock +
                QStringLiteral("', but no program has it open: LibreOffice leaves that file behind when it "
                               "is ended before it can remove it.  Remove the lock file and go on?"),
            vb::YesNo | vb::Exclamation);
        if (answer != vb::Yes) return false;
        if (!QFile::remove(lock)) {
            MessageService::MsgBox(QStringLiteral("The lock file '") + lock +
                                       QStringLiteral("' could not be removed.  Remove it, then run the "
                                                      "report again."),
                                   vb::Exclamation);
            return false;
        }
    }
    return true;
}

// Whether an existing file of that name may be replaced: the user is asked. The earlier file stays as
// it is until the new workbook is complete (SaveWorkbook).
bool mayOverwrite(const QString& target) {
    // Looked at, never opened: the name may be that of a file this program holds open (the survey
    // database itself), and closing any descriptor of a file drops every lock the program holds on it.
    if (!QFileInfo::exists(target)) return true;
    const int answer = MessageService::MsgBox(QStringLiteral("A file named '") + target +
                                                  QStringLiteral("' already exists for the given path. ") +
                                                  QStringLiteral("Do you want to replace it?"),
                                              vb::YesNo | vb::Exclamation);
    if (answer != vb::No) return true;
    MessageService::MsgBox(QStringLiteral("Output request cancelled.  Try again using a different name."),
                           vb::Information);
    return false;
}

QString sheetList(SpreadsheetApp& app, WorkbookId book) {
    QStringList names;
    ignoringErrors([&] {
        for (int i = 1; i <= app.sheetCount(book); ++i)
            names << QLatin1Char('\'') + app.sheetName(book, i) + QLatin1Char('\'');
    });
    return names.join(QStringLiteral(", "));
}

// A date or date-time as the database keeps it as text: "yyyy-MM-dd", with " HH:mm" or
// " HH:mm:ss" (or "T" in place of the blank).
QDateTime isoDate(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return {};
    const QString text = value.toString();
    static const QRegularExpression minutes(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}$)"));
    return WallClock::fromIso(minutes.match(text).hasMatch() ? text + QStringLiteral(":00") : text);
}

// The columns that hold dates the database gives as text: computed by the query (MAX, MIN,
// date(): no declared type), or stored without seconds. The database keeps them as dates, so the
// workbook gets them as dates, shown as the stored dates are. A declared text column, and a
// column with any value that is not such a date, stays as it is.
std::vector<int> dateTextColumns(const dao::Recordset& recordset, const sheet::Block& rows, size_t first) {
    std::vector<int> columns;
    for (int k = 0; k < recordset.fieldCount(); ++k) {
        const QString declared = recordset.fieldDeclType(k);
        if (!declared.isEmpty() && !declared.contains(QLatin1String("DATE"), Qt::CaseInsensitive) &&
            !declared.contains(QLatin1String("TIME"), Qt::CaseInsensitive))
            continue;
        bool any = false;
        bool all = true;
        for (size_t r = first; r < rows.size() && all; ++r) {
            const QVariant& v = rows[r][size_t(k)];
            if (!v.isValid() || v.typeId() == QMetaType::QDateTime) continue;
            all = isoDate(v).isValid();
            any = true;
        }
        if (any && all) columns.push_back(k);
    }
    return columns;
}

const unsigned kRed = 0xFF0000;

QString grouped(long value) {
    return QLocale(QLocale::English).toString(qlonglong(value));
}
const QString kCancelledBySystem = QStringLiteral("\n\nOperation cancelled by system.");

} // namespace

bool CExcelExporter::ConfirmOutputFile(const QString& fileName) {
    SharedState& s = shared();
    s.confirmedFile.clear();
    if (fileName.isEmpty())
        throw AppError(ErrNoFileName, QStringLiteral("CExcelExporter::ConfirmOutputFile"),
                       QStringLiteral("Zero lengthed file name passed."));
    const QString target = sheet::OutputFormat::normalisedPath(fileName);
    if (!mayReplace(target, WorkbookFiles::resolveLinks(target), s.application.get()) ||
        !mayOverwrite(target))
        return false;
    s.confirmedFile = target;
    return true;
}

bool CExcelExporter::CreateExcelFile(const QString& fileName, const QString& templatePath,
                                     bool newExcelInstance) {
    SharedState& s = shared();
    s.lastCreateFailure.reset();
    if (fileName.isEmpty())
        throw AppError(ErrNoFileName, QStringLiteral("CExcelExporter::CreateExcelFile"),
                       QStringLiteral("Zero lengthed file name passed."));
    // The name the workbook really gets, so that the question below is about that file.
    const QString target = sheet::OutputFormat::normalisedPath(fileName);
    // A link stays a link: the file it stands for is the one replaced.
    const QString real = WorkbookFiles::resolveLinks(target);
    const bool confirmed = s.confirmedFile == target;
    s.confirmedFile.clear();
    // A file open in the office (ours or another) cannot be replaced without losing what is
    // typed there, and the office would keep writing its own copy over ours. Looked at again for a
    // name the user confirmed: the file may have been opened since.
    if (!mayReplace(target, real, s.application.get())) return false;
    if (!confirmed && !mayOverwrite(target)) return false;

    WorkbookId made = 0;
    QString working;
    try {
        // A new office when asked, and also when the one held no longer answers (the user
        // closed it since the last run).
        if (newExcelInstance || !s.application || !s.application->isRunning()) {
            s.startNotice(true);
            std::shared_ptr<SpreadsheetApp> app = s.factory();
            const bool wasRunning = app->isRunning();
            try {
                app->start();
            } catch (...) {
                s.startNotice(false);
                throw;
            }
            s.startNotice(false);
            s.application = app;
            s.startedOffice = !wasRunning && app->launchedOffice();
            s.newExcelInstance = false;
        }
        made = s.application->createWorkbook(templatePath);
        s.workbook = made;
        s.templatePath = templatePath;
        // What killed runs left here goes first; then ours, beside the file it will replace. The
        // office outlives a killed run, and keeps its workbook open: that is closed first.
        SpreadsheetApp& app = *s.application;
        QList<WorkbookId> open;
        ignoringErrors([&] { open = app.workbooks(); });
        for (WorkbookId book : open)
            ignoringErrors([&] {
                if (book != made &&
                    WorkbookFiles::isStaleWorkingName(QFileInfo(app.workbookPath(book)).fileName()))
                    app.close(book);
            });
        WorkbookFiles::removeStaleWorkingFiles(QFileInfo(real).absolutePath());
        working = WorkbookFiles::workingNameBeside(real);
        s.application->saveAs(made, working);
        s.outputFile = target;
        s.replacedFile = real;
        s.workingFile = working;
        return true;
    } catch (const AppError& e) {
        // An untitled workbook with no file behind it is of no use to anyone; in a hidden
        // office nobody could even close it.
        if (made != 0) {
            ignoringErrors([&] { s.application->close(made); });
            s.workbook = 0;
        }
        if (!working.isEmpty()) QFile::remove(working);
        if (e.number() == sheet::err::OfficeError)
            throw AppError(ErrCannotCreate, QStringLiteral("CExcelExporter::CreateExcelFile"),
                           namingTheUsersFile(e.description(), working, target));
        // No box here, as ever; the run tells the user from LastCreateFailure().
        s.lastCreateFailure = e.withDescription(namingTheUsersFile(e.description(), working, target));
        return false;
    }
}

void CExcelExporter::SaveWorkbook() {
    SharedState& s = shared();
    SpreadsheetApp& app = application("SaveWorkbook");
    if (s.workbook == 0 || s.workingFile.isEmpty())
        throw AppError(91, QStringLiteral("CExcelExporter::SaveWorkbook"),
                       QStringLiteral("The workbook of the run is no longer open."));
    try {
        app.save(s.workbook);
    } catch (const AppError& e) {
        const QString reason = namingTheUsersFile(e.description(), s.workingFile, s.outputFile);
        if (e.number() == sheet::err::OfficeError)
            throw AppError(ErrCannotCreate, QStringLiteral("CExcelExporter::SaveWorkbook"), reason);
        throw e.withDescription(reason);
    }
    // Complete: closed (its lock file goes with it) and put in place of the chosen file in one
    // step, so the earlier file is replaced only by a whole workbook.
    const WorkbookId book = s.workbook;
    s.workbook = 0;
    ignoringErrors([&] { app.close(book); });
    // The new file is the user's as the old one was: its mode, and its owner and group as far as
    // the user may give them.
    if (QFileInfo::exists(s.replacedFile)) WorkbookFiles::copyModeAndOwner(s.replacedFile, s.workingFile);
    if (std::rename(QFile::encodeName(s.workingFile).constData(),
                    QFile::encodeName(s.replacedFile).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(s.workingFile);
        s.workingFile.clear();
        throw AppError(
            ErrCannotCreate, QStringLiteral("CExcelExporter::SaveWorkbook"),
            QStringLiteral("The workbook could not be put in place of '%1': %2.").arg(s.outputFile, reason));
    }
    s.workingFile.clear();
    s.completedFile = s.outputFile;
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
        if (e.number() == sheet::err::SubscriptOutOfRange) {
            const QString sheets = sheetList(*s.application, s.workbook);
            throw AppError(
                ErrNoSuchSheet, QStringLiteral("CExcelExporter::DoExport"),
                s.templatePath.isEmpty()
                    ? QStringLiteral("There is no worksheet named '%1': the query has no template, so "
                                     "its workbook is a new blank one, with the sheets %2.")
                          .arg(sheetName, sheets)
                    : QStringLiteral("There is no worksheet named '%1' in the template '%2', whose "
                                     "sheets are %3.")
                          .arg(sheetName, s.templatePath, sheets));
        }
        if (e.number() == sheet::err::OfficeError)
            throw AppError(ErrCannotCreate, QStringLiteral("CExcelExporter::DoExport"), e.description());
        return;
    }
    SpreadsheetApp& app = *s.application;
    for (int k = 1; k < fields; ++k)
        ignoringErrors([&] { app.setCellText(s.workbook, target, targetRow, targetColumn + k, header(k)); });

    const bool fitting = fields > 0 && s.autoFit();
    const auto fit = [&] {
        ignoringErrors(
            [&] { app.autoFitColumns(s.workbook, target, targetColumn, targetColumn + fields - 1); });
    };
    // All rows in one call. A failure here leaves a partial sheet, so it goes to the caller
    // rather than letting the run report success.
    if (rows > 0 && fields > 0) {
        const auto& all = recordset.rows();
        const std::vector<int> dateColumns = dateTextColumns(recordset, all, size_t(first));
        sheet::Block copy;
        const bool copied = first > 0 || !dateColumns.empty();
        if (copied) copy.assign(all.begin() + first, all.end());
        for (std::vector<QVariant>& row : copy)
            for (int k : dateColumns)
                if (row[size_t(k)].typeId() == QMetaType::QString) row[size_t(k)] = isoDate(row[size_t(k)]);
        const sheet::Block& block = copied ? copy : all;
        try {
            if (fitting) {
                // The office fits a column cell by cell, which takes seconds over tens of
                // thousands of rows. The columns are fitted first, over what else the columns
                // hold, the header and only the rows that can be the widest of each column, each
                // in its own row; the widths are then those of fitting over all rows. Rows close
                // together go in as one piece with the rows between them, which are real rows
                // too and so change no width, for fewer calls into the office.
                const int lastRow = targetRow + int(rows);
                app.clearContents(s.workbook, target, targetRow + 1, targetColumn, lastRow,
                                  targetColumn + fields - 1);
                const size_t closeTogether = 64;
                const std::vector<size_t> widest = sheet::widestRows(block);
                for (size_t i = 0; i < widest.size();) {
                    size_t j = i + 1;
                    while (j < widest.size() && widest[j] - widest[j - 1] <= closeTogether)
                        ++j;
                    app.writeBlock(s.workbook, target, targetRow + 1 + int(widest[i]), targetColumn,
                                   sheet::Block(block.begin() + long(widest[i]),
                                                block.begin() + long(widest[j - 1]) + 1));
                    i = j;
                }
                fit();
            }
            app.writeBlock(s.workbook, target, targetRow + 1, targetColumn, block);
        } catch (const AppError& e) {
            throw AppError(e.number(), QStringLiteral("CExcelExporter::DoExport"), e.description());
        }
    } else if (fitting) {
        fit();
    }
    if (recordset.RecordCount() > 0) {
        recordset.MoveLast();
        recordset.MoveNext(); // the rows are used up, as a bulk copy leaves them
    }
    ignoringErrors([&] { app.activateSheet(s.workbook, target); });
}

bool CExcelExporter::ExcelVisible(long sheetIndex) {
    SharedState& s = shared();
    const QString file = s.completedFile;
    s.completedFile.clear();
    s.lastShowFailure.clear();
    bool shown = false;
    if (!file.isEmpty() && s.application) {
        SpreadsheetApp& app = *s.application;
        WorkbookId book = 0;
        try {
            // Without a display nobody can take the workbook over; it is in its file.
            if (!app.isVisibleMode()) {
                s.lastShowFailure = QStringLiteral("it runs without windows on this computer");
            } else {
                // Opened again under the name the user chose, so that what the user saves there goes
                // to that file. From here the workbook is the user's: no later run touches it.
                book = app.openWorkbook(file);
                if (s.zoomPercent > 0) {
                    ignoringErrors([&] { app.activateSheet(book, s.zoomSheet); });
                    ignoringErrors([&] { app.setZoom(book, s.zoomPercent); });
                }
                app.showWorkbook(book, sheetIndex >= 1 ? int(sheetIndex) : 0);
                shown = true;
            }
        } catch (const AppError& e) {
            s.lastShowFailure = e.description();
            // Nobody sees it there, and it would keep the office from ending.
            if (book != 0) ignoringErrors([&] { app.close(book); });
        }
    }
    s.zoomSheet = s.zoomPercent = 0;
    // An office that shows the user's workbook is the user's; one that could not is still the run's.
    if (shown) s.startedOffice = false;
    return shown;
}

QString CExcelExporter::LastShowFailure() {
    return shared().lastShowFailure;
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
    s.zoomSheet = info;
    s.zoomPercent = 85;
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
        // Only what this run made goes: its own workbook, unsaved, and the office when this run
        // started it and nothing else is open there. Documents the user has open stay open and
        // unsaved, and an office that was running before the run keeps running.
        if (s.workbook != 0) ignoringErrors([&] { app.close(s.workbook); });
        if (s.startedOffice)
            ignoringErrors([&] {
                if (app.isRunning() && app.workbooks().isEmpty()) app.quit();
            });
    }
    if (!s.workingFile.isEmpty()) QFile::remove(s.workingFile);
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
        s.workbook = s.application->createWorkbook(templatePath);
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

QString CExcelExporter::RowLimitMessage(long recordCount, int targetRow, const QString& outputFile,
                                        bool moreThan) {
    QString text = QStringLiteral("The maximum number or rows allowed per worksheet is ") +
                   grouped(sheet::OutputFormat::maxRows(outputFile)) + QStringLiteral(".  ");
    // A header further down the sheet leaves room for fewer records than the sheet has rows; without
    // that room named, a count below the sheet's rows would read as no reason to refuse.
    if (targetRow > 1)
        text += QStringLiteral("Below the header in row %1 there is room for %2 records.  ")
                    .arg(targetRow)
                    .arg(grouped(std::max(0L, MaxRecords(targetRow, outputFile))));
    return text + QStringLiteral("Your query contains ") +
           (moreThan ? QStringLiteral("more than ") : QString()) + QString::number(recordCount) +
           QStringLiteral(" records.") + kCancelledBySystem;
}

QString CExcelExporter::DestinationProblem(int targetRow, int targetColumn, int fieldCount, long recordCount,
                                           const QString& outputFile, long* number, bool moreThan) {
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
    if (moreThan || recordCount > MaxRecords(targetRow, outputFile))
        return problem(ErrTooManyRows, RowLimitMessage(recordCount, targetRow, outputFile, moreThan));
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
void CExcelExporter::setOfficeStartNotice(std::function<void(bool)> notice) {
    shared().startNotice = notice ? std::move(notice) : [](bool) {};
}

void CExcelExporter::releaseSharedState() {
    SharedState& s = shared();
    s.application.reset();
    s.workbook = 0;
    s.startedOffice = false;
    s.outputFile.clear();
    s.replacedFile.clear();
    s.workingFile.clear();
    s.templatePath.clear();
    s.completedFile.clear();
    s.lastShowFailure.clear();
    s.confirmedFile.clear();
    s.zoomSheet = s.zoomPercent = 0;
    s.lastCreateFailure.reset();
    s.newExcelInstance = true;
}
