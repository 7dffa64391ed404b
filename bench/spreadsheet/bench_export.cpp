// Times of the spreadsheet export: the office's start (a new profile, then the same profile
// again); the largest .xls report (65,535 rows x 10 columns, AutoFit on) from a stopped office to
// the file in place, for .xls and .xlsx, against its target, phase by phase, with the fitted
// widths compared to those of the office fitting each column on its own; and a 10,000-row x
// 10-column report written into a running office, with and without fitting the columns.
//
// Phases of the large export: the office's start; the workbook made and saved under its working
// name; the header; the rows that can be the widest written and the columns fitted over them;
// the rows; the office's save and the file put in place. "own" is the exporter's own work between
// the calls into the office (finding the widest rows, converting values). The rows come from a
// survey file through the program's own query reading, timed apart: the export run reads them
// after it has started the office.

#include "CExcelExporter.h"
#include "UnoSpreadsheetApp.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The office as the exporter drives it, with the time spent in the calls that make up the phases.
class TimedOffice : public sheet::UnoSpreadsheetApp {
public:
    using UnoSpreadsheetApp::UnoSpreadsheetApp;
    enum Phase { Create, Header, Widest, Fit, Rows, Save, PhaseCount };
    qint64 ms[PhaseCount] = {};
    void reset() { std::fill(std::begin(ms), std::end(ms), 0); }

    sheet::WorkbookId createWorkbook(const QString& templatePath) override {
        return timed(Create, [&] { return UnoSpreadsheetApp::createWorkbook(templatePath); });
    }
    void saveAs(sheet::WorkbookId book, const QString& path) override {
        timed(Create, [&] { UnoSpreadsheetApp::saveAs(book, path); });
    }
    void save(sheet::WorkbookId book) override {
        timed(Save, [&] { UnoSpreadsheetApp::save(book); });
    }
    int sheetIndex(sheet::WorkbookId book, const QString& name) override {
        return timed(Header, [&] { return UnoSpreadsheetApp::sheetIndex(book, name); });
    }
    void activateSheet(sheet::WorkbookId book, int sheet) override {
        timed(Header, [&] { UnoSpreadsheetApp::activateSheet(book, sheet); });
    }
    void setCellText(sheet::WorkbookId book, int sheet, int row, int column, const QString& text) override {
        timed(Header, [&] { UnoSpreadsheetApp::setCellText(book, sheet, row, column, text); });
    }
    void clearContents(sheet::WorkbookId book, int sheet, int row, int column, int lastRow,
                       int lastColumn) override {
        timed(Widest,
              [&] { UnoSpreadsheetApp::clearContents(book, sheet, row, column, lastRow, lastColumn); });
    }
    void writeBlock(sheet::WorkbookId book, int sheet, int row, int column,
                    const sheet::Block& block) override {
        timed(block.size() > 1000 ? Rows : Widest,
              [&] { UnoSpreadsheetApp::writeBlock(book, sheet, row, column, block); });
    }
    void autoFitColumns(sheet::WorkbookId book, int sheet, int firstColumn, int lastColumn) override {
        timed(Fit, [&] { UnoSpreadsheetApp::autoFitColumns(book, sheet, firstColumn, lastColumn); });
    }

private:
    template <class F> auto timed(Phase phase, F&& f) -> decltype(f()) {
        QElapsedTimer clock;
        clock.start();
        struct Add {
            qint64& total;
            QElapsedTimer& clock;
            ~Add() { total += clock.elapsed(); }
        } add{ms[phase], clock};
        return f();
    }
};

// The machine's load, to read the figures by: they are wall times.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

dao::Recordset makeRows(int rows) {
    std::vector<std::vector<QVariant>> data;
    data.reserve(size_t(rows));
    const QDateTime start(QDate(2009, 1, 1), QTime(6, 0));
    for (int i = 1; i <= rows; ++i)
        data.push_back({QVariant(i), QVariant(QStringLiteral("Management unit %1").arg(i % 37)),
                        QVariant(i * 0.25), QVariant(start.addSecs(qint64(i) * 1800)),
                        i % 10 == 0 ? QVariant() : QVariant(QStringLiteral("gill net")), QVariant(i % 52),
                        QVariant(i / 3.0), QVariant(QStringLiteral("observer %1").arg(i % 11)),
                        QVariant(qlonglong(i) * 2), QVariant(QStringLiteral("note %1").arg(i))});
    return dao::Recordset(
        {"Week", "Unit", "Catch", "Seen", "Gear", "WeekNo", "Ratio", "Observer", "Count", "Note"},
        {"INTEGER", "TEXT", "REAL", "DATETIME", "TEXT", "INTEGER", "REAL", "TEXT", "INTEGER", "TEXT"},
        std::move(data));
}

// The large report's rows as a survey file holds them, so that reading them is timed as the
// export run reads a query.
QString makeSurveyFile(const QString& path, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return QStringLiteral("cannot create");
    const QByteArray sql =
        QStringLiteral("PRAGMA application_id = %1;\n"
                       "CREATE TABLE tblBig (Week INTEGER, Unit TEXT, Catch REAL, Seen DATETIME, Gear TEXT, "
                       "WeekNo INTEGER, Ratio REAL, Observer TEXT, Count INTEGER, Note TEXT);\n"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2)\n"
                       "INSERT INTO tblBig SELECT i, 'Management unit ' || (i % 37), i * 0.25,\n"
                       "  datetime('2009-01-01 06:00:00', '+' || (i * 1800) || ' seconds'),\n"
                       "  CASE WHEN i % 10 = 0 THEN NULL ELSE 'gill net' END, i % 52, i / 3.0,\n"
                       "  'observer ' || (i % 11), i * 2, 'note ' || i FROM n;\n")
            .arg(dao::DBEngine::surveyApplicationId())
            .arg(rows)
            .toUtf8();
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
    const QString error = rc == SQLITE_OK ? QString() : QString::fromUtf8(message);
    sqlite3_free(message);
    sqlite3_close(db);
    return error;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // --large: only the 65,535-row export.
    const bool largeOnly = app.arguments().contains(QStringLiteral("--large"));
    std::printf("load average at the start: %s\n", qPrintable(loadAverage()));
    MessageService::setScripted(true);
    QTemporaryDir dir;
    sheet::OfficeOptions options;
    options.profileDir = dir.filePath(QStringLiteral("profile"));
    options.pipeName = QStringLiteral("vostra_bench_%1").arg(QCoreApplication::applicationPid());
    options.mode = sheet::OfficeOptions::Mode::Headless;
    options.startTimeoutMs = 60000;

    auto office = std::make_shared<TimedOffice>(options);
    office->launcher().killWhenProcessEnds(QCoreApplication::applicationPid());
    office->start();
    std::printf("office start, new profile:       %6lld ms\n", office->lastStartMs());
    office->quit();
    office->start();
    std::printf("office start, profile reused:    %6lld ms\n", office->lastStartMs());

    CExcelExporter::setApplicationFactory([office] { return office; });
    bool autoFit = true;
    CExcelExporter::setAutoFitOption([&] { return autoFit; });

    // --- 65,535 x 10, AutoFit on, office start included ---------------------------------------
    {
        const qint64 targetMs = 3000;
        const QString survey = dir.filePath(QStringLiteral("survey.db"));
        const QString made = makeSurveyFile(survey, 65535);
        if (!made.isEmpty()) {
            std::printf("survey file: %s\n", qPrintable(made));
            return 1;
        }
        dao::Database db = dao::DBEngine::Workspaces0().OpenDatabase(survey);
        auto readQuery = [&] {
            return db.OpenRecordset(QStringLiteral("SELECT * FROM tblBig ORDER BY Week"));
        };
        dao::Recordset big = readQuery();
        // The office's own fitting, one column at a time, on the same rows: the widths to match.
        QList<int> reference;
        {
            autoFit = false;
            const QString file = dir.filePath(QStringLiteral("reference.xls"));
            if (!CExcelExporter().CreateExcelFile(file, QString(), CExcelExporter::NewExcelInstance()))
                return 1;
            CExcelExporter().DoExport(big, 1, 1, QString());
            const sheet::WorkbookId book = CExcelExporter::ExcelWorkbook();
            for (int c = 1; c <= 10; ++c) {
                office->autoFitColumns(book, 1, c, c);
                reference << office->columnWidth(book, 1, c);
            }
            CExcelExporter().TerminateExcelProcess();
            autoFit = true;
        }
        std::printf("\n65,535 x 10, AutoFit on, from a stopped office to the file in place (target %lld ms; "
                    "times in ms)\n",
                    targetMs);
        std::printf("%-6s %6s %6s %6s %6s %6s %6s %6s %6s %6s  %s\n", "", "start", "create", "header", "own",
                    "widest", "fit", "rows", "save", "total", "widths");
        QList<qint64> reads;
        int run = 0;
        for (const char* suffix : {"xls", "xlsx"}) {
            QList<qint64> totals;
            for (int repeat = 0; repeat < 3; ++repeat) {
                CExcelExporter::releaseSharedState();
                office->quit();
                {
                    QElapsedTimer read;
                    read.start();
                    big = readQuery();
                    reads << read.elapsed();
                }
                const QString file =
                    dir.filePath(QStringLiteral("big-%1.%2").arg(++run).arg(QLatin1String(suffix)));
                office->reset();
                QElapsedTimer clock;
                clock.start();
                if (!CExcelExporter().CreateExcelFile(file, QString(), CExcelExporter::NewExcelInstance()))
                    return 1;
                const qint64 created = clock.elapsed();
                CExcelExporter().DoExport(big, 1, 1, QString());
                const qint64 written = clock.elapsed();
                CExcelExporter().SaveWorkbook();
                const qint64 saved = clock.elapsed();
                totals << saved;
                const qint64* ms = office->ms;
                const qint64 own = written - created - ms[TimedOffice::Header] - ms[TimedOffice::Widest] -
                                   ms[TimedOffice::Fit] - ms[TimedOffice::Rows];
                // The widths as saved in the file.
                const sheet::WorkbookId back = office->openWorkbook(file);
                int same = 0;
                QStringList differing;
                for (int c = 1; c <= 10; ++c) {
                    const int width = office->columnWidth(back, 1, c);
                    if (std::abs(width - reference[c - 1]) <= 2)
                        ++same;
                    else
                        differing
                            << QStringLiteral("col %1: %2 vs %3").arg(c).arg(width).arg(reference[c - 1]);
                }
                office->close(back);
                std::printf(
                    ".%-5s %6lld %6lld %6lld %6lld %6lld %6lld %6lld %6lld %6lld  %d/10 as the office "
                    "fits them%s%s\n",
                    suffix, office->lastStartMs(), created - office->lastStartMs(), ms[TimedOffice::Header],
                    own, ms[TimedOffice::Widest], ms[TimedOffice::Fit], ms[TimedOffice::Rows],
                    saved - written, saved, same, differing.isEmpty() ? "" : ": ",
                    qPrintable(differing.join(QStringLiteral(", "))));
            }
            std::sort(totals.begin(), totals.end());
            std::printf(".%-5s median %lld ms = %.2f x the target of %lld ms (load average now %s)\n", suffix,
                        totals[1], double(totals[1]) / double(targetMs), targetMs, qPrintable(loadAverage()));
        }
        std::sort(reads.begin(), reads.end());
        std::printf("reading the query's 65,535 rows from the survey file (done before the export, not in "
                    "its total): median %lld ms\n",
                    reads[reads.size() / 2]);
        CExcelExporter::releaseSharedState();
        office->quit();
        office->start();
        std::printf("\n");
    }
    if (largeOnly) {
        office->quit();
        return 0;
    }

    QElapsedTimer build;
    build.start();
    dao::Recordset rows = makeRows(10000);
    std::printf("10,000 x 10 rows made in memory: %6lld ms\n\n", build.elapsed());
    std::printf("%-22s %8s %8s %8s %8s\n", "10,000 x 10 export", "create", "rows", "save", "total");

    int run = 0;
    for (const char* suffix : {"xls", "xlsx"})
        for (bool fit : {false, true})
            for (int repeat = 0; repeat < 3; ++repeat) {
                autoFit = fit;
                rows.MoveFirst();
                const QString file =
                    dir.filePath(QStringLiteral("bench-%1.%2").arg(++run).arg(QLatin1String(suffix)));
                QElapsedTimer clock;
                clock.start();
                if (!CExcelExporter().CreateExcelFile(file, QString(), CExcelExporter::NewExcelInstance()))
                    return 1;
                const qint64 created = clock.elapsed();
                CExcelExporter().DoExport(rows, 1, 1, QString());
                const qint64 written = clock.elapsed();
                CExcelExporter().SaveWorkbook();
                const qint64 saved = clock.elapsed();
                std::printf(".%-4s %-16s %6lld ms %5lld ms %5lld ms %5lld ms\n", suffix,
                            fit ? "AutoFit on" : "AutoFit off", created, written - created, saved - written,
                            saved);
            }
    office->quit();
    return 0;
}
