// Times of the spreadsheet export: the office's start (a new profile, then the same profile
// again), and a 10,000-row x 10-column report written into a running office, phase by phase,
// for .xls and .xlsx, with and without fitting the columns. Figures only; nothing is checked.

#include "CExcelExporter.h"
#include "UnoSpreadsheetApp.h"
#include "forms/MessageService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    MessageService::setScripted(true);
    QTemporaryDir dir;
    sheet::OfficeOptions options;
    options.profileDir = dir.filePath(QStringLiteral("profile"));
    options.pipeName = QStringLiteral("vostra_bench_%1").arg(QCoreApplication::applicationPid());
    options.mode = sheet::OfficeOptions::Mode::Headless;
    options.startTimeoutMs = 60000;

    auto office = std::make_shared<sheet::UnoSpreadsheetApp>(options);
    office->launcher().killWhenProcessEnds(QCoreApplication::applicationPid());
    office->start();
    std::printf("office start, new profile:       %6lld ms\n", office->lastStartMs());
    office->quit();
    office->start();
    std::printf("office start, profile reused:    %6lld ms\n", office->lastStartMs());

    CExcelExporter::setApplicationFactory([office] { return office; });
    bool autoFit = true;
    CExcelExporter::setAutoFitOption([&] { return autoFit; });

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
                CExcelExporter::ExcelApplication()->save(CExcelExporter::ExcelWorkbook());
                const qint64 saved = clock.elapsed();
                std::printf(".%-4s %-16s %6lld ms %5lld ms %5lld ms %5lld ms\n", suffix,
                            fit ? "AutoFit on" : "AutoFit off", created, written - created, saved - written,
                            saved);
                CExcelExporter::ExcelApplication()->close(CExcelExporter::ExcelWorkbook());
            }
    office->quit();
    return 0;
}
