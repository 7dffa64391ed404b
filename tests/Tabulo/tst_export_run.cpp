// The export run against the in-memory office: the order of the queries, templates and sheets
// carried from one query to the next, target cells, parameters, empty results, the sheet's row
// and column limits, macros, the Information sheet, and how every failure is told and ends.

#include "CExcelExporter.h"
#include "ExportAssistantLink.h"
#include "ExportRunFixture.h"
#include "FakeSpreadsheetApp.h"
#include "NoResultsNotice.h"
#include "SpreadsheetErrors.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "basExporter.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "forms/MessageService.h"
#include "forms/ScreenPointer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <optional>
#include <sqlite3.h>

using basExporter::RunEnd;
using exportfixture::Query;
using sheet::FakeSpreadsheetApp;

namespace {
const QString kTemplate = QStringLiteral("/t/catch.xls");
const QVariant Null;
QVariant v(const char* text) {
    return QVariant(QString::fromUtf8(text));
}
} // namespace

class TestExportRun : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::shared_ptr<FakeSpreadsheetApp> fake;
    QStringList macrosRun;

    QString out(const QString& name = QStringLiteral("weekly.xls")) const { return box->path(name); }
    // The workbook files in the sandbox, hidden ones too (the survey file left out).
    QStringList outputFiles() const {
        QStringList names = QDir(box->path(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeAll(QStringLiteral("survey.db3"));
        for (const QString& n : QStringList(names))
            if (n.startsWith(QLatin1String("survey.db3"))) names.removeAll(n);
        return names;
    }
    // Runs report 1, answering the file prompt with the output file.
    RunEnd run(const QString& file) {
        MessageService::queueText(file);
        return basExporter::RunExport(QStringLiteral("Weekly"), 1);
    }
    const FakeSpreadsheetApp::Book* saved(const QString& file) const { return fake->savedFile(file); }
    static QVariant cell(const FakeSpreadsheetApp::Book* book, int sheet, int row, int column) {
        const auto& cells = book->sheets.at(size_t(sheet - 1)).cells;
        const auto it = cells.find({row, column});
        return it == cells.end() ? QVariant() : it->second.value;
    }
    // The message boxes shown (the file prompt left out).
    static QList<MessageService::Shown> boxes() {
        QList<MessageService::Shown> out;
        for (const auto& s : MessageService::shown())
            if (s.kind == QLatin1String("message")) out << s;
        return out;
    }
    void checkEnded(RunEnd end) {
        QVERIFY(!ScreenPointer::isHourglass());
        QCOMPARE(ExportAssistantLink::instance().statusText(), basExporter::StatusText(end));
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        const QString path = box->path(QStringLiteral("survey.db3"));
        SurveySchema::createSurveyDatabase(path, QString::fromLatin1(exportfixture::kSql));
        exportfixture::openAsTabulo(path);
        fake = std::make_shared<FakeSpreadsheetApp>();
        macrosRun.clear();
        auto macro = [this](const char* name) {
            return [this, name](FakeSpreadsheetApp& app, sheet::WorkbookId book) {
                macrosRun << QString::fromLatin1(name);
                app.setCellText(book, 2, 1, 8, QStringLiteral("macro ran"));
            };
        };
        fake->addTemplate(
            kTemplate, {QStringLiteral("Notes"), QStringLiteral("Data")},
            {{QStringLiteral("MarkDone"), macro("MarkDone")}, {QStringLiteral("Second"), macro("Second")}});
        CExcelExporter::releaseSharedState();
        CExcelExporter::setApplicationFactory([this] { return fake; });
        ExportAssistantLink::setInstance(nullptr);
    }
    void cleanup() {
        CExcelExporter::releaseSharedState();
        g_oDatabase.Close();
        g_oFile = CFile();
        ScreenPointer::normal();
        box.reset();
    }

    void queriesRunInIdOrderAndCarryTheSheetOn() {
        // Registered out of order; the run takes them by QueryID. The second names another
        // template (never opened) and a sheet; the third has no destination of its own.
        exportfixture::addQuery({12, "qryAll", Null, Null, 1, 5, Null, Null});
        exportfixture::addQuery({3, "qryUpTo", kTemplate, v(" Data "), 4, 2, v("MarkDone"), v("3")});
        exportfixture::addQuery({8, "qryBetween", v("/t/other.xls"), v("Notes"), 1, 1, Null, v("2/4")});
        Tabulo::Registry().WriteRegistry(QStringLiteral("Tabulo"), QStringLiteral("LatestReportTargetPath"),
                                         box->path(QStringLiteral("reports/")));

        QCOMPARE(run(out()), RunEnd::Complete);
        checkEnded(RunEnd::Complete);
        QVERIFY(boxes().isEmpty());

        // The file prompt, and the folder remembered for the next one.
        const auto prompt = MessageService::shown().first();
        QCOMPARE(prompt.kind, QStringLiteral("save"));
        QCOMPARE(prompt.title, QStringLiteral("Specify a New Name for the Excel Output File"));
        QCOMPARE(prompt.filter, QStringLiteral("All Files (*.*)|*.*|Excel Files (*.xls)|*.xls"));
        QCOMPARE(prompt.defaultText, QStringLiteral("Weekly"));
        QCOMPARE(prompt.initialDir, box->path(QStringLiteral("reports/")));
        QCOMPARE(Tabulo::Registry().ReadRegistry(QStringLiteral("Tabulo"),
                                                 QStringLiteral("LatestReportTargetPath")),
                 box->path(QString()) + QLatin1Char('/'));

        const auto* book = saved(out());
        QVERIFY(book);
        QCOMPARE(book->templatePath, kTemplate);
        QCOMPARE(book->sheets.size(), size_t(3));
        QCOMPARE(book->sheets[0].name, QStringLiteral("Information"));
        // Sheet 3 (Data): qryUpTo at row 4, column 2; the macro ran after it.
        QCOMPARE(cell(book, 3, 4, 2), v("N"));
        QCOMPARE(cell(book, 3, 5, 2), QVariant(1.0));
        QCOMPARE(cell(book, 3, 7, 3), v("row 3"));
        QVERIFY(!cell(book, 3, 8, 2).isValid());
        QCOMPARE(cell(book, 3, 1, 8), v("macro ran"));
        QCOMPARE(macrosRun, QStringList({"MarkDone"}));
        // Sheet 2 (Notes): qryBetween at A1, then qryAll from column 5 of the same sheet.
        QCOMPARE(cell(book, 2, 1, 1), v("Label"));
        QCOMPARE(cell(book, 2, 2, 1), v("row 2"));
        QCOMPARE(cell(book, 2, 4, 1), v("row 4"));
        QCOMPARE(cell(book, 2, 1, 5), v("N"));
        QCOMPARE(cell(book, 2, 13, 5), QVariant(12.0));

        // The Information sheet lists the queries in run order.
        QCOMPARE(cell(book, 1, 2, 3), v("jdoe"));
        QCOMPARE(cell(book, 1, 4, 3), QVariant(g_oFile.CurrentFile()));
        QCOMPARE(cell(book, 1, 6, 3), v("Weekly"));
        QCOMPARE(cell(book, 1, 7, 3), v("Numbers by week"));
        QCOMPARE(cell(book, 1, 11, 3), v("- qryUpTo"));
        QCOMPARE(cell(book, 1, 11, 7), v("- Upto"));
        QCOMPARE(cell(book, 1, 12, 7), v("- 3"));
        QCOMPARE(cell(book, 1, 13, 3), v("- qryBetween"));
        QCOMPARE(cell(book, 1, 13, 7), v("- First/Last"));
        QCOMPARE(cell(book, 1, 14, 7), v("- 2/4"));
        QCOMPARE(cell(book, 1, 15, 3), v("- qryAll"));
        QCOMPARE(cell(book, 1, 15, 7), v("- "));
        QCOMPARE(cell(book, 1, 18, 2), v("*Use Excel Export Assistant to review further details"));
        const auto& info = basExporter::LastReportInfo();
        QCOMPARE(info.QueryNames, QStringList({"qryUpTo", "qryBetween", "qryAll"}));
        QCOMPARE(info.OutputDate.time().second(), 0);
    }

    void withoutDestinationTheFirstSheetFromA1() {
        exportfixture::addQuery({1, "qryAll", Null, Null, Null, Null, Null, Null});
        QCOMPARE(run(out()), RunEnd::Complete);
        const auto* book = saved(out());
        QVERIFY(book->templatePath.isEmpty()); // a blank workbook
        QCOMPARE(book->sheets[1].name, QStringLiteral("Sheet1"));
        QCOMPARE(cell(book, 2, 1, 1), v("N"));
        QCOMPARE(cell(book, 2, 2, 1), QVariant(1.0));
    }

    void parameterValuesMustMatchTheQuery_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<QString>("message");
        const QString missing = basExporter::MissingParametersText(QStringLiteral("qryBetween"));
        const QString wrong = basExporter::WrongParameterCountText(QStringLiteral("qryBetween"));
        QTest::newRow("none stored") << "qryBetween" << Null << missing;
        QTest::newRow("empty text") << "qryBetween" << v("") << wrong;
        QTest::newRow("one of two") << "qryBetween" << v("2") << wrong;
        QTest::newRow("two slashes make three") << "qryBetween" << v("2//4") << wrong;
        QTest::newRow("empty text for one")
            << "qryUpTo" << v("") << basExporter::WrongParameterCountText(QStringLiteral("qryUpTo"));
        QTest::newRow("not a number") << "qryUpTo" << v("three") << QString();
    }
    void parameterValuesMustMatchTheQuery() {
        QFETCH(QString, query);
        QFETCH(QVariant, values);
        QFETCH(QString, message);
        exportfixture::addQuery({1, query, kTemplate, v("Data"), 1, 1, Null, values});
        QCOMPARE(basExporter::RunExport(QStringLiteral("Weekly"), 1), RunEnd::Failed);
        checkEnded(RunEnd::Failed);
        const auto shown = boxes();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Excel Exporter"));
        QCOMPARE(shown[0].style, int(vb::Critical));
        if (!message.isEmpty())
            QCOMPARE(shown[0].prompt, message);
        else
            QVERIFY(shown[0].prompt.startsWith(QStringLiteral("Unexpected Error: "))); // the engine's 3464
        QVERIFY(!saved(out())); // asked before any file
    }

    void laterParameterFailureLeavesNoFile() {
        exportfixture::addQuery({1, "qryAll", kTemplate, v("Data"), 1, 1, Null, Null});
        exportfixture::addQuery({2, "qryBetween", Null, Null, Null, Null, Null, Null});
        QCOMPARE(run(out()), RunEnd::Failed);
        checkEnded(RunEnd::Failed);
        QCOMPARE(boxes().first().prompt, basExporter::MissingParametersText(QStringLiteral("qryBetween")));
        // The half-made workbook is closed unsaved; no file is left, under any name.
        QCOMPARE(CExcelExporter::ExcelWorkbook(), 0);
        QVERIFY(!fake->isRunning()); // started by the run, with nothing else open
        QCOMPARE(outputFiles(), QStringList());
    }

    // A windowed office: the user works in the workbook of an earlier run (and in one of their
    // own), then a run fails. Neither is saved or closed, and the office keeps running.
    void aFailedRunTouchesNothingItDidNotMake_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariant>("parameters");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing parameters")
            << "qryBetween" << Null << basExporter::MissingParametersText(QStringLiteral("qryBetween"));
        QTest::newRow("no results") << "qryNothing" << Null << basExporter::NoResultsText();
    }
    void aFailedRunTouchesNothingItDidNotMake() {
        QFETCH(QString, query);
        QFETCH(QVariant, parameters);
        QFETCH(QString, message);
        exportfixture::addQuery({1, "qryAll", kTemplate, v("Data"), 1, 1, Null, Null});
        QCOMPARE(run(out()), RunEnd::Complete);
        QCOMPARE(fake->workbooks().size(), 1);
        const sheet::WorkbookId earlier = fake->workbooks().first();
        QVERIFY(fake->book(earlier).visible);
        QCOMPARE(fake->workbookPath(earlier), out());
        const int earlierSaves = fake->book(earlier).saves;
        fake->setCellText(earlier, 2, 20, 1, QStringLiteral("typed, not saved"));
        const sheet::WorkbookId own = fake->openUserWorkbook(box->path(QStringLiteral("budget.xls")));
        fake->setCellText(own, 1, 1, 1, QStringLiteral("mine"));

        g_oDatabase.Execute(
            QStringLiteral("UPDATE tblUserQueries SET QueryName = ?, DefaultQueryParameters = ?"),
            {query, parameters});
        MessageService::clear();
        QCOMPARE(run(out(QStringLiteral("second.xls"))), RunEnd::Failed);
        QCOMPARE(boxes().first().prompt, message);
        QVERIFY(fake->isRunning());
        QCOMPARE(fake->quitCount(), 0);
        QCOMPARE(fake->workbooks(), QList<sheet::WorkbookId>({earlier, own}));
        QCOMPARE(fake->book(earlier).saves, earlierSaves);
        QCOMPARE(fake->cellValue(earlier, 2, 20, 1), v("typed, not saved"));
        QCOMPARE(fake->book(own).saves, 0);
        QVERIFY(!cell(saved(out()), 2, 20, 1).isValid()); // the earlier file is as the run left it
        QVERIFY(!QFile::exists(out(QStringLiteral("second.xls"))));
    }

    // An office that was already running (the user's) is left running by a failed run; one the
    // run started itself, with nothing else open, is ended.
    void aFailedRunEndsOnlyAnOfficeItStarted_data() {
        QTest::addColumn<bool>("alreadyRunning");
        QTest::newRow("already running") << true;
        QTest::newRow("started by the run") << false;
    }
    void aFailedRunEndsOnlyAnOfficeItStarted() {
        QFETCH(bool, alreadyRunning);
        fake->setVisibleMode(false);
        if (alreadyRunning) fake->startByUser();
        exportfixture::addQuery({1, "qryAll", kTemplate, v("Summary"), 1, 1, Null, Null});
        QCOMPARE(run(out()), RunEnd::Failed);
        QCOMPARE(fake->isRunning(), alreadyRunning);
        QCOMPARE(fake->quitCount(), alreadyRunning ? 0 : 1);
        QCOMPARE(outputFiles(), QStringList());
    }

    // A complete run whose workbook the office cannot show (an office without windows, or one that
    // fails to show it) tells the user where the workbook was saved; the office the run started
    // goes with it, an office that was already running stays. The next run starts afresh.
    void aWorkbookThatCannotBeShownIsToldWhereItIs_data() {
        QTest::addColumn<bool>("windowed");
        QTest::addColumn<bool>("alreadyRunning");
        QTest::addColumn<QString>("reason");
        const QString noWindows = QStringLiteral("it runs without windows on this computer");
        QTest::newRow("no windows, started by the run") << false << false << noWindows;
        QTest::newRow("no windows, already running") << false << true << noWindows;
        QTest::newRow("showing it fails") << true << false << "Injected failure of showWorkbook.";
    }
    void aWorkbookThatCannotBeShownIsToldWhereItIs() {
        QFETCH(bool, windowed);
        QFETCH(bool, alreadyRunning);
        QFETCH(QString, reason);
        fake->setVisibleMode(windowed);
        if (alreadyRunning) fake->startByUser();
        if (windowed) fake->failNext(QStringLiteral("showWorkbook"));
        exportfixture::addQuery({1, "qryUpTo", kTemplate, v("Data"), 4, 2, Null, v("3")});
        QCOMPARE(run(out()), RunEnd::Complete);
        checkEnded(RunEnd::Complete);
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxes().first().prompt, basExporter::NotShownText(out(), reason));
        QCOMPARE(boxes().first().style, int(vb::Information));
        QCOMPARE(cell(saved(out()), 3, 5, 2), QVariant(1.0));
        QCOMPARE(outputFiles(), QStringList({QStringLiteral("weekly.xls")}));
        QCOMPARE(fake->isRunning(), alreadyRunning);
        QCOMPARE(fake->quitCount(), alreadyRunning ? 0 : 1);
        if (alreadyRunning) QVERIFY(fake->workbooks().isEmpty());

        MessageService::clear();
        QCOMPARE(run(out(QStringLiteral("again.xls"))), RunEnd::Complete);
        QCOMPARE(fake->startCount(), alreadyRunning ? 0 : 2);
    }

    // After "Do you want to replace it?" Yes, a run that fails leaves the earlier file as it was
    // and nothing beside it; a run that completes replaces it.
    void anEarlierFileIsReplacedOnlyByACompleteWorkbook_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariant>("sheet");
        QTest::addColumn<QVariant>("macros");
        QTest::addColumn<QVariant>("parameters");
        QTest::addColumn<QString>("failing"); // an office operation that fails, or ""
        QTest::newRow("no results") << "qryNothing" << v("Data") << Null << Null << "";
        QTest::newRow("a sheet missing") << "qryAll" << v("Summary") << Null << Null << "";
        QTest::newRow("a macro failing") << "qryAll" << v("Data") << v("Nowhere") << Null << "";
        QTest::newRow("65,536 rows") << "qryCount" << v("Data") << Null << v("65536") << "";
        QTest::newRow("the last save refused (disk full)") << "qryAll" << v("Data") << Null << Null << "save";
        QTest::newRow("complete") << "qryAll" << v("Data") << Null << Null << "";
    }
    void anEarlierFileIsReplacedOnlyByACompleteWorkbook() {
        QFETCH(QString, query);
        QFETCH(QVariant, sheet);
        QFETCH(QVariant, macros);
        QFETCH(QVariant, parameters);
        QFETCH(QString, failing);
        exportfixture::addQuery({1, query, kTemplate, sheet, 1, 1, macros, parameters});
        QVERIFY(QDir().mkpath(out(QStringLiteral("reports"))));
        const QString file = out(QStringLiteral("reports/weekly.xls"));
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier report");
        earlier.close();
        if (!failing.isEmpty()) fake->failNext(failing);
        MessageService::queueText(file);
        MessageService::queueAnswer(vb::Yes);
        const RunEnd end = basExporter::RunExport(QStringLiteral("Weekly"), 1);
        checkEnded(end);
        QCOMPARE(QDir(out(QStringLiteral("reports"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"weekly.xls"}));
        if (QByteArray(QTest::currentDataTag()) == "complete") {
            QCOMPARE(end, RunEnd::Complete);
            QCOMPARE(cell(saved(file), 3, 2, 1), QVariant(1.0));
            return;
        }
        QCOMPARE(end, RunEnd::Failed);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("the earlier report"));
        if (!failing.isEmpty())
            QVERIFY(boxes().last().prompt.endsWith(QStringLiteral("Reason: Injected failure of save.")));
    }

    // A report whose query works longer than a colleague's save waits for the file (its rows read as
    // slowly as a big file's on a busy machine) leaves the colleague, who saves every 200 ms, every
    // save; and its rows are of one state of the file, though each save moves an amount from one of
    // the rows it reads to another, far apart: their sum is the same in every state.
    void aLongReportLeavesAColleagueItsSaves() {
        const QString path = g_oDatabase.Name();
        g_oDatabase.Execute(QStringLiteral(
            "CREATE TABLE tblTally (N INTEGER PRIMARY KEY, Amount INTEGER NOT NULL, Filler TEXT)"));
        g_oDatabase.Execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                           "INSERT INTO tblTally SELECT i, 10, printf('%.80c', 'x') FROM n"));
        g_oDatabase.Execute(QStringLiteral("INSERT INTO MSysQueries (Name, SQL) VALUES ('qryTally', "
                                           "'SELECT N, Amount FROM tblTally ORDER BY N')"));
        exportfixture::addQuery({1, "qryTally", kTemplate, v("Data"), 1, 1, Null, Null});
        // Opened again once the rows read slowly: 40,000 of them take 3 s.
        g_oDatabase.Close();
        std::optional<testsupport::SlowReads> slow(std::in_place, 75, 0, "tblTally");
        exportfixture::openAsTabulo(path);

        const auto firstAmount = [] {
            return g_oDatabase.OpenRecordset(QStringLiteral("SELECT Amount FROM tblTally WHERE N = 1"))
                .Fields(0)
                .toInt();
        };
        RunEnd end = RunEnd::Failed;
        int before = 0;
        const testsupport::BesideSaves beside = testsupport::besideSaves(
            path,
            QStringLiteral("UPDATE tblTally SET Amount = Amount + CASE N WHEN 1 THEN 1 ELSE -1 END "
                           "WHERE N IN (1, 40000)"),
            [] { return QString(); },
            [&] {
                before = firstAmount();
                end = run(out());
            },
            200);
        slow.reset();
        QVERIFY2(beside.saves.refused == 0, qPrintable(beside.told()));
        QCOMPARE(end, RunEnd::Complete);
        const FakeSpreadsheetApp::Book* book = saved(out());
        QVERIFY(book);
        qint64 sum = 0;
        int rows = 0;
        for (const auto& [at, c] : book->sheets.at(2).cells)
            if (at.first > 1 && at.second == 2) {
                sum += c.value.toLongLong();
                ++rows;
            }
        QCOMPARE(rows, 40000);
        QCOMPARE(sum, qint64(400000));
        // The colleague's saves changed rows while they were read (else the sum proved nothing).
        QVERIFY2(firstAmount() > before, qPrintable(beside.told()));
    }

    // A first query with more rows than the sheet takes is refused as soon as its rows are read up to
    // the limit: no office is started for a workbook that will not be made, and the file is left as
    // it was. The limit is that of the file chosen (an .xlsx sheet takes them).
    void aQueryOverTheSheetIsRefusedBeforeTheOfficeStarts_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("targetRow");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message"); // "" when the run completes
        QTest::newRow("65,536 rows") << "weekly.xls" << 1 << 65536
                                     << CExcelExporter::RowLimitMessage(65536, 1, QStringLiteral("x.xls"));
        QTest::newRow("more, stopped at the limit")
            << "weekly.xls" << 1 << 70000
            << CExcelExporter::RowLimitMessage(65536, 1, QStringLiteral("x.xls"), true);
        QTest::newRow("below a header further down")
            << "weekly.xls" << 40000 << 30000
            << CExcelExporter::RowLimitMessage(25537, 40000, QStringLiteral("x.xls"), true);
        QTest::newRow("fits an .xlsx sheet") << "weekly.xlsx" << 1 << 70000 << "";
    }
    void aQueryOverTheSheetIsRefusedBeforeTheOfficeStarts() {
        QFETCH(QString, file);
        QFETCH(int, targetRow);
        QFETCH(int, rows);
        QFETCH(QString, message);
        exportfixture::addQuery(
            {1, "qryCount", kTemplate, v("Data"), targetRow, 1, Null, QString::number(rows)});
        QFile earlier(out(file));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier report");
        earlier.close();
        MessageService::queueText(out(file));
        MessageService::queueAnswer(vb::Yes); // replace it
        const RunEnd end = basExporter::RunExport(QStringLiteral("Weekly"), 1);
        checkEnded(end);
        if (message.isEmpty()) {
            QCOMPARE(end, RunEnd::Complete);
            QCOMPARE(fake->startCount(), 1);
            return;
        }
        QCOMPARE(end, RunEnd::Failed);
        QCOMPARE(boxes().last().prompt, message);
        QCOMPARE(fake->startCount(), 0);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("the earlier report"));
        QCOMPARE(outputFiles(), QStringList({file}));
    }

    // A saved query that changes data is refused when the run reaches it, before it runs.
    void aQueryThatChangesDataIsRefused_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete") << "DELETE FROM tblNumbers";
        QTest::newRow("update returning rows") << "UPDATE tblNumbers SET Label = 'x' RETURNING N";
        QTest::newRow("a transaction") << "BEGIN";
    }
    void aQueryThatChangesDataIsRefused() {
        QFETCH(QString, sql);
        g_oDatabase.Execute(QStringLiteral("INSERT INTO MSysQueries (Name, SQL) VALUES ('qryChange', ?)"),
                            {sql});
        exportfixture::addQuery({1, "qryAll", kTemplate, v("Data"), 1, 1, Null, Null});
        exportfixture::addQuery({2, "qryChange", Null, Null, Null, Null, Null, Null});
        QCOMPARE(run(out()), RunEnd::Failed);
        checkEnded(RunEnd::Failed);
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxes()[0].prompt, basExporter::ChangesDataText(QStringLiteral("qryChange")));
        QCOMPARE(boxes()[0].style, int(vb::Critical));
        const dao::Recordset rows =
            g_oDatabase.OpenRecordset(QStringLiteral("SELECT COUNT(*), SUM(Label = 'x') FROM tblNumbers"));
        QCOMPARE(rows.Fields(0).toInt(), 12);
        QCOMPARE(rows.Fields(1).toInt(), 0);
        QCOMPARE(outputFiles(), QStringList());
        // Alone in a report, it is refused before the file is even asked for.
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblExportableResults_UserQueries WHERE QueryID = 1"));
        MessageService::clear();
        QCOMPARE(basExporter::RunExport(QStringLiteral("Weekly"), 1), RunEnd::Failed);
        QCOMPARE(MessageService::shown().size(), 1);
        QCOMPARE(MessageService::shown()[0].prompt,
                 basExporter::ChangesDataText(QStringLiteral("qryChange")));
    }

    // A report query is one statement that reads. Anything else is refused without any of it
    // reaching the connection: SQLite applies many pragmas as it prepares them.
    void aStatementThatIsNotAQueryChangesNothing_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("query_only") << "PRAGMA query_only=1";
        QTest::newRow("foreign_keys") << "PRAGMA foreign_keys=OFF";
        QTest::newRow("writable_schema") << "PRAGMA writable_schema=ON";
        QTest::newRow("synchronous") << "PRAGMA synchronous=OFF";
        QTest::newRow("locking_mode") << "PRAGMA locking_mode=EXCLUSIVE";
        QTest::newRow("max_page_count") << "PRAGMA max_page_count=1";
        QTest::newRow("busy_timeout") << "PRAGMA busy_timeout=0";
        QTest::newRow("cache_size") << "PRAGMA main.cache_size=7";
        QTest::newRow("recursive_triggers") << "pragma recursive_triggers = 1";
        QTest::newRow("a reading pragma") << "PRAGMA table_info(tblNumbers)";
        QTest::newRow("explained pragma") << "EXPLAIN PRAGMA query_only=1";
        QTest::newRow("explained query") << "EXPLAIN SELECT N FROM tblNumbers";
        QTest::newRow("pragma first") << "PRAGMA foreign_keys=OFF; SELECT N FROM tblNumbers";
        QTest::newRow("query first") << "SELECT N FROM tblNumbers; PRAGMA foreign_keys=OFF";
        QTest::newRow("attach") << "ATTACH ':memory:' AS other";
        QTest::newRow("with delete") << "WITH a AS (SELECT 1) DELETE FROM tblNumbers RETURNING N";
    }
    void aStatementThatIsNotAQueryChangesNothing() {
        QFETCH(QString, sql);
        const auto settings = [] {
            QStringList values;
            for (const char* name :
                 {"query_only", "foreign_keys", "writable_schema", "synchronous", "locking_mode",
                  "max_page_count", "busy_timeout", "cache_size", "recursive_triggers", "journal_mode",
                  "temp_store", "defer_foreign_keys", "ignore_check_constraints", "trusted_schema",
                  "automatic_index", "cell_size_check", "secure_delete", "mmap_size", "user_version"})
                values << QLatin1String(name) + QLatin1Char('=') +
                              g_oDatabase.OpenRecordset(QStringLiteral("PRAGMA ") + QLatin1String(name))
                                  .Fields(0)
                                  .toString();
            return values;
        };
        const QStringList before = settings();
        g_oDatabase.Execute(QStringLiteral("INSERT INTO MSysQueries (Name, SQL) VALUES ('qrySetting', ?)"),
                            {sql});
        exportfixture::addQuery({1, "qrySetting", kTemplate, v("Data"), 1, 1, Null, Null});
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCOMPARE(run(out()), RunEnd::Failed);
            QCOMPARE(boxes().last().prompt, basExporter::ChangesDataText(QStringLiteral("qrySetting")));
            QCOMPARE(settings(), before);
        }
        QCOMPARE(outputFiles(), QStringList());
        // Tabulo's saves still go in, and another program's too.
        g_oDatabase.Execute(QStringLiteral("UPDATE tblNumbers SET Label = 'saved' WHERE N = 1"));
        testsupport::OtherProcessLock other(
            g_oFile.CurrentFile(), testsupport::OtherProcessLock::Kind::Write,
            QStringLiteral("UPDATE tblNumbers SET Label = 'theirs' WHERE N = 2"));
        QVERIFY(other.commit());
        const dao::Recordset labels =
            g_oDatabase.OpenRecordset(QStringLiteral("SELECT Label FROM tblNumbers WHERE N <= 2 ORDER BY N"));
        QCOMPARE(labels.rows()[0][0].toString(), QStringLiteral("saved"));
        QCOMPARE(labels.rows()[1][0].toString(), QStringLiteral("theirs"));
    }

    // Every form of a query that only reads runs.
    void aQueryThatOnlyReadsRuns_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        QTest::newRow("values") << "VALUES (1, 'a'), (2, 'b')" << 2;
        QTest::newRow("with") << "WITH t AS (SELECT N FROM tblNumbers WHERE N < 4) SELECT N FROM t" << 3;
        QTest::newRow("compound") << "SELECT 1 UNION ALL SELECT N FROM tblNumbers" << 13;
        QTest::newRow("a table's columns") << "SELECT name FROM pragma_table_info('tblNumbers')" << 3;
        QTest::newRow("json") << "SELECT value FROM json_each('[1, 2, 3, 4]')" << 4;
    }
    void aQueryThatOnlyReadsRuns() {
        QFETCH(QString, sql);
        QFETCH(int, rows);
        g_oDatabase.Execute(QStringLiteral("INSERT INTO MSysQueries (Name, SQL) VALUES ('qryReads', ?)"),
                            {sql});
        exportfixture::addQuery({1, "qryReads", kTemplate, v("Data"), 1, 1, Null, Null});
        QCOMPARE(run(out()), RunEnd::Complete);
        QVERIFY(boxes().isEmpty());
        QVERIFY(cell(saved(out()), 3, rows + 1, 1).isValid());
        QVERIFY(!cell(saved(out()), 3, rows + 2, 1).isValid());
    }

    void datesTheQueryComputesAreDateCells() {
        // The database gives a date a query computes (MAX, MIN, date(): no declared type) as text,
        // and a stored date-time without seconds too; they go into the workbook as dates. A text
        // column, and a column with anything else in it, stays text.
        g_oDatabase.Execute(QStringLiteral("UPDATE tblNumbers SET Seen = '2009-03-02 10:05' WHERE N = 1"));
        g_oDatabase.Execute(QStringLiteral("UPDATE tblNumbers SET Label = '2009-03-02' WHERE N <= 2"));
        g_oDatabase.Execute(QStringLiteral(
            "INSERT INTO MSysQueries (Name, SQL) VALUES ('qryDates', 'SELECT MAX(Seen) AS Latest, "
            "date(MIN(Seen)) AS First, substr(MAX(Seen), 1, 16) AS ToTheMinute, MIN(Seen) AS Earliest, "
            "NULL AS Unknown FROM tblNumbers'), ('qryStored', 'SELECT Seen, Label, CASE N WHEN 1 THEN "
            "''2009-03-02'' ELSE ''soon'' END AS Mixed FROM tblNumbers WHERE N <= 2 ORDER BY N')"));
        exportfixture::addQuery({1, "qryDates", kTemplate, v("Data"), 1, 1, Null, Null});
        exportfixture::addQuery({2, "qryStored", Null, Null, 5, 1, Null, Null});
        QCOMPARE(run(out()), RunEnd::Complete);
        const auto* book = saved(out());
        QVERIFY(book);
        const auto at = [](int day, int hour = 0, int minute = 0) {
            return QVariant(QDateTime(QDate(2009, 3, day), QTime(hour, minute)));
        };
        QCOMPARE(cell(book, 3, 2, 1), at(13));
        QCOMPARE(cell(book, 3, 2, 2), at(2));
        QCOMPARE(cell(book, 3, 2, 3), at(13));
        QCOMPARE(cell(book, 3, 2, 4), at(2, 10, 5));
        QVERIFY(!cell(book, 3, 2, 5).isValid());
        // The stored column: its value without seconds is a date as its others are.
        QCOMPARE(cell(book, 3, 6, 1), at(2, 10, 5));
        QCOMPARE(cell(book, 3, 7, 1), at(3));
        QCOMPARE(cell(book, 3, 6, 2), v("2009-03-02"));
        QCOMPARE(cell(book, 3, 6, 3), v("2009-03-02"));
        QCOMPARE(cell(book, 3, 7, 3), v("soon"));
    }

    void emptyResults() {
        // An empty first result ends the run, before an office is started for a workbook that will
        // not be made; an empty later one writes its header only.
        exportfixture::addQuery({1, "qryNothing", kTemplate, v("Data"), 1, 1, Null, Null});
        QCOMPARE(run(out()), RunEnd::Failed);
        checkEnded(RunEnd::Failed);
        QCOMPARE(boxes().first().prompt, basExporter::NoResultsText());
        QCOMPARE(boxes().first().style, int(vb::Information));
        QCOMPARE(fake->startCount(), 0);
        QCOMPARE(outputFiles(), QStringList());

        MessageService::clear();
        g_oDatabase.Execute(QStringLiteral("UPDATE tblUserQueries SET QueryID = 5 WHERE QueryID = 1"));
        exportfixture::addQuery({2, "qryAll", kTemplate, v("Data"), 1, 4, Null, Null});
        QCOMPARE(run(out(QStringLiteral("second.xls"))), RunEnd::Complete);
        const auto* book = saved(out(QStringLiteral("second.xls")));
        QCOMPARE(cell(book, 3, 13, 4), QVariant(12.0));
        QCOMPARE(cell(book, 3, 1, 1), v("N"));
        QCOMPARE(cell(book, 3, 1, 2), v("Label"));
        QVERIFY(!cell(book, 3, 2, 1).isValid());
    }

    // The demo's "Catch estimate" for an estimate without a finished run says so, and that the estimate
    // is to be run in Vostra, instead of blaming the parameters; nothing is left behind.
    void anEstimateWithoutAFinishedRunIsNamedAsTheCause_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        const QString name = QStringLiteral("Weeks 27-29 of 2008, weekly");
        QTest::newRow("never run") << QString() << NoResultsNotice::neverRunText(name);
        QTest::newRow("killed part-way")
            << QStringLiteral("(1, 20, 3, 0, 0)") << NoResultsNotice::unfinishedText(name, 3, 20);
        QTest::newRow("its delete stopped part-way")
            << QStringLiteral("(1, 20, 0, 0, 1)") << NoResultsNotice::partlyDeletedText(name);
    }
    void anEstimateWithoutAFinishedRunIsNamedAsTheCause() {
        QFETCH(QString, status);
        QFETCH(QString, message);
        g_oDatabase.Close();
        const QString demo = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(demo);
        exportfixture::openAsTabulo(demo);
        if (!status.isEmpty()) {
            g_oDatabase.Execute(
                QStringLiteral("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                               "ReplicatesStored, RunFinished, Removal) VALUES ") +
                status);
            g_oDatabase.Execute(QStringLiteral("INSERT INTO tblOUTPUT_CATCH (EstimateID, Replicate, Year, "
                                               "Week, ManagementUnitID, GearTypeID, "
                                               "SpeciesID, Catch) VALUES (1, 0, 2008, 27, 1, 1, 1, 120)"));
        }
        MessageService::queueText(out(QStringLiteral("catch estimate.xls")));
        QCOMPARE(basExporter::RunExport(QStringLiteral("Catch estimate"), 2), RunEnd::Failed);
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxes().first().prompt, message);
        QCOMPARE(boxes().first().style, int(vb::Information));
        QVERIFY(!QFile::exists(out(QStringLiteral("catch estimate.xls"))));
        // An estimate the file does not hold is a wrong parameter, as before.
        MessageService::clear();
        g_oDatabase.Execute(
            QStringLiteral("UPDATE tblUserQueries SET DefaultQueryParameters = '77' WHERE QueryID = 3"));
        MessageService::queueText(out(QStringLiteral("catch estimate.xls")));
        QCOMPARE(basExporter::RunExport(QStringLiteral("Catch estimate"), 2), RunEnd::Failed);
        QCOMPARE(boxes().first().prompt, basExporter::NoResultsText());
    }

    void theDemoReportsExportDatesAndTheEstimate() {
        // The demo database's own reports: "Weekly summary" writes the gear counts' times (a child
        // table's copy of the flight's key) as date cells, and "Catch estimate" writes the summaries
        // of estimate 1 once it has been run.
        g_oDatabase.Close();
        const QString demo = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(demo);
        exportfixture::openAsTabulo(demo);
        g_oDatabase.Execute(QStringLiteral(
            "INSERT INTO tblOUTPUT_CATCH (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, "
            "SpeciesID, Catch) VALUES (1, 0, 2008, 27, 1, 1, 1, 120), (1, 1, 2008, 27, 1, 1, 1, 110), "
            "(1, 2, 2008, 27, 1, 1, 1, 130)"));
        g_oDatabase.Execute(QStringLiteral(
            "INSERT INTO tblOUTPUT_Cpue (EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, "
            "SpeciesID, Cpue) VALUES (1, 0, 2008, 27, 1, 1, 1, 0.5)"));
        g_oDatabase.Execute(QStringLiteral("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                                           "ReplicatesStored, RunFinished) VALUES (1, 3, 3, 1)"));
        // The summaries the run stores with its last commit.
        g_oDatabase.Execute(
            QStringLiteral(
                "INSERT INTO tblOUTPUT_CatchSummary VALUES (1, 2008, 27, 1, 1, 1, 2, ?, 110, 130)"),
            {std::sqrt(200.0)});
        g_oDatabase.Execute(QStringLiteral(
            "INSERT INTO tblOUTPUT_CpueSummary VALUES (1, 2008, 27, 1, 1, 1, 0, NULL, NULL, NULL)"));
        g_oDatabase.Execute(
            QStringLiteral("INSERT INTO tblOUTPUT_CatchTotals VALUES (1, 1, 120, 1, 35, 2, 0, ?, 110, 130)"),
            {std::sqrt(200.0)});

        MessageService::queueText(out(QStringLiteral("weekly summary.xls")));
        QCOMPARE(basExporter::RunExport(QStringLiteral("Weekly summary"), 1), RunEnd::Complete);
        const auto* weekly = saved(out(QStringLiteral("weekly summary.xls")));
        QVERIFY(weekly);
        // qryActiveGearByUnit from column G: the unit, then the time the unit was entered.
        QCOMPARE(cell(weekly, 2, 1, 8), v("TimeMUEntered"));
        QCOMPARE(cell(weekly, 2, 2, 8).typeId(), QMetaType::QDateTime);

        MessageService::queueText(out(QStringLiteral("catch estimate.xls")));
        QCOMPARE(basExporter::RunExport(QStringLiteral("Catch estimate"), 2), RunEnd::Complete);
        QVERIFY(boxes().isEmpty());
        const auto* estimate = saved(out(QStringLiteral("catch estimate.xls")));
        QVERIFY(estimate);
        // The catch per species from column A, with the strata it sums and those without an estimate;
        // per stratum from column L, the CPUE from column X.
        QCOMPARE(cell(estimate, 2, 1, 2), v("Species"));
        QCOMPARE(cell(estimate, 2, 2, 2), v("Sockeye salmon"));
        QCOMPARE(cell(estimate, 2, 2, 3), QVariant(120.0));
        QCOMPARE(cell(estimate, 2, 2, 4).toDouble(), std::sqrt(200.0));
        QCOMPARE(cell(estimate, 2, 1, 9), v("StrataSummed"));
        QCOMPARE(cell(estimate, 2, 2, 9), QVariant(1.0));
        QCOMPARE(cell(estimate, 2, 1, 10), v("StrataWithoutEstimate"));
        QCOMPARE(cell(estimate, 2, 2, 10), QVariant(35.0));
        QCOMPARE(cell(estimate, 2, 1, 11), QVariant());
        QCOMPARE(cell(estimate, 2, 1, 16), v("GearType"));
        QCOMPARE(cell(estimate, 2, 2, 16), v("Set net"));
        QCOMPARE(cell(estimate, 2, 2, 19).toDouble(), std::sqrt(200.0));
        QCOMPARE(cell(estimate, 2, 1, 24), v("Estimate"));
    }

    void theSheetLimitsCountTheTargetCell_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariant>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message"); // empty: exported
        const QString xls = QStringLiteral("out.xls");
        const QString xlsx = QStringLiteral("out.xlsx");
        // Below row 1 the header takes the sheet's first row; further down, the message names the room
        // left below the header, which is why a count under the sheet's rows is refused.
        const QString cancelled = QStringLiteral("\n\nOperation cancelled by system.");
        const QString xlsLimit =
            QStringLiteral("The maximum number or rows allowed per worksheet is 65,536.  ");
        const QString xlsxLimit =
            QStringLiteral("The maximum number or rows allowed per worksheet is 1,048,576.  ");
        QTest::newRow("65,535 rows below row 1") << xls << "qryCount" << v("65535") << 1 << 1 << QString();
        QTest::newRow("65,536 rows") << xls << "qryCount" << v("65536") << 1 << 1
                                     << xlsLimit + "Your query contains 65536 records." + cancelled;
        QTest::newRow("65,535 rows below row 2")
            << xls << "qryCount" << v("65535") << 2 << 1
            << xlsLimit +
                   "Below the header in row 2 there is room for 65,534 records.  Your query contains "
                   "65535 records." +
                   cancelled;
        QTest::newRow("65,526 rows below row 10") << xls << "qryCount" << v("65526") << 10 << 1 << QString();
        QTest::newRow("65,527 rows below row 10")
            << xls << "qryCount" << v("65527") << 10 << 1
            << xlsLimit +
                   "Below the header in row 10 there is room for 65,526 records.  Your query contains "
                   "65527 records." +
                   cancelled;
        // A result read no further than the first row past the limit: how many rows it has is not known.
        QTest::newRow("1,000,000 rows")
            << xls << "qryCount" << v("1000000") << 1 << 1
            << xlsLimit + "Your query contains more than 65536 records." + cancelled;
        QTest::newRow("1,000,000 rows below row 2")
            << xls << "qryCount" << v("1000000") << 2 << 1
            << xlsLimit +
                   "Below the header in row 2 there is room for 65,534 records.  Your query contains "
                   "more than 65535 records." +
                   cancelled;
        QTest::newRow("1,048,567 rows below row 10 of .xlsx")
            << xlsx << "qryCount" << v("1048567") << 10 << 1
            << xlsxLimit +
                   "Below the header in row 10 there is room for 1,048,566 records.  Your query "
                   "contains 1048567 records." +
                   cancelled;
        QTest::newRow("2,000,000 rows below row 10 of .xlsx")
            << xlsx << "qryCount" << v("2000000") << 10 << 1
            << xlsxLimit +
                   "Below the header in row 10 there is room for 1,048,566 records.  Your query "
                   "contains more than 1048567 records." +
                   cancelled;
        QTest::newRow("65,536 rows into .xlsx") << "out.xlsx"
                                                << "qryCount" << v("65536") << 1 << 1 << QString();
        QTest::newRow("two columns from column 255") << xls << "qryUpTo" << v("2") << 1 << 255 << QString();
        QTest::newRow("two columns from column 256")
            << xls << "qryUpTo" << v("2") << 1 << 256
            << QStringLiteral("The maximum number of columns allowed per worksheet is 256.  Your query has 2 "
                              "columns, starting in column 256.\n\nOperation cancelled by system.");
        QTest::newRow("column 256 of .xlsx") << "out.xlsx"
                                             << "qryUpTo" << v("2") << 1 << 256 << QString();
        QTest::newRow("row 0") << xls << "qryUpTo" << v("2") << 0 << 1
                               << QStringLiteral(
                                      "The target cell (row 0, column 1) is not on the worksheet.  A "
                                      "worksheet has 65,536 rows and 256 columns.\n\nOperation "
                                      "cancelled by system.");
    }
    void theSheetLimitsCountTheTargetCell() {
        QFETCH(QString, file);
        QFETCH(QString, query);
        QFETCH(QVariant, rows);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, message);
        exportfixture::addQuery({1, query, kTemplate, v("Data"), row, column, Null, rows});
        const RunEnd end = run(out(file));
        checkEnded(end);
        if (message.isEmpty()) {
            QCOMPARE(end, RunEnd::Complete);
            QVERIFY(boxes().isEmpty());
            return;
        }
        QCOMPARE(end, RunEnd::Failed);
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxes()[0].prompt, message);
        QCOMPARE(boxes()[0].style, int(vb::Critical));
        // Nothing was written, and no file is left.
        QCOMPARE(outputFiles(), QStringList());
    }

    // A result longer than the sheet takes is read no further than the rows the sheet takes and the
    // first past them: a query of a million rows costs what one just over the limit costs, in the
    // steps of SQLite's machine (a read holds the file from its first step to its last).
    void aLongResultIsReadNoFurtherThanTheLimit() {
        auto mostSteps = [this](const char* rows) {
            cleanup();
            init();
            exportfixture::addQuery({1, "qryCount", kTemplate, v("Data"), 1, 1, Null, v(rows)});
            struct Steps {
                static int onEnd(unsigned, void* most, void* statement, void*) {
                    auto* m = static_cast<qint64*>(most);
                    *m = std::max<qint64>(*m, sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement),
                                                                  SQLITE_STMTSTATUS_VM_STEP, 0));
                    return 0;
                }
            };
            qint64 most = 0;
            sqlite3* db = g_oDatabase.connection()->handle();
            sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &Steps::onEnd, &most);
            const RunEnd end = run(out());
            sqlite3_trace_v2(db, 0, nullptr, nullptr);
            if (end != RunEnd::Failed || boxes().size() != 1 || boxes()[0].style != int(vb::Critical))
                return qint64(-1);
            return most;
        };
        const qint64 justOver = mostSteps("65537");
        const qint64 million = mostSteps("1000000");
        QVERIFY(justOver > 0);
        QVERIFY(million > 0);
        QVERIFY2(
            million < justOver * 11 / 10,
            qPrintable(
                QStringLiteral("%1 steps for 1,000,000 rows, %2 for 65,537").arg(million).arg(justOver)));
    }

    void macrosRunInOrderAndAMissingOneEndsTheRun() {
        exportfixture::addQuery({1, "qryAll", kTemplate, v("Data"), 1, 1, v(" Second / MarkDone "), Null});
        QCOMPARE(run(out()), RunEnd::Complete);
        QCOMPARE(macrosRun, QStringList({"Second", "MarkDone"}));

        MessageService::clear();
        g_oDatabase.Execute(QStringLiteral("UPDATE tblUserQueries SET ExcelMacros = 'MarkDone/Nowhere'"));
        QCOMPARE(run(out(QStringLiteral("again.xls"))), RunEnd::Failed);
        checkEnded(RunEnd::Failed);
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxes()[0].prompt,
                 basExporter::MessageFor(AppError(CExcelExporter::ErrMacroFailed, {}, {})).text +
                     QStringLiteral("\r\n\r\nReason: The macro 'Nowhere' cannot be found."));
        // Nothing half-made is handed to the user or left on disk.
        QCOMPARE(CExcelExporter::ExcelWorkbook(), 0);
        QVERIFY(!QFile::exists(out(QStringLiteral("again.xls"))));
        QCOMPARE(fake->workbooks().size(), 1); // the first run's complete workbook
    }

    // The message says which sheet and why; no file is left.
    void aMissingSheetIsAnIncompleteExport_data() {
        QTest::addColumn<QVariant>("templ");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not in the template")
            << QVariant(kTemplate)
            << "Reason: There is no worksheet named 'Summary' in the template '/t/catch.xls', whose sheets "
               "are 'Notes', 'Data'.";
        QTest::newRow("no template")
            << v("")
            << "Reason: There is no worksheet named 'Summary': the query has no template, so its "
               "workbook is a new blank one, with the sheets 'Sheet1'.";
        // A newly registered query's template is Null; the sheet set beside it counts all the same.
        QTest::newRow("Null template")
            << Null
            << "Reason: There is no worksheet named 'Summary': the query has no template, so its "
               "workbook is a new blank one, with the sheets 'Sheet1'.";
    }
    void aMissingSheetIsAnIncompleteExport() {
        QFETCH(QVariant, templ);
        QFETCH(QString, reason);
        exportfixture::addQuery({1, "qryAll", templ, v("Summary"), 1, 1, Null, Null});
        QCOMPARE(run(out()), RunEnd::Failed);
        QCOMPARE(boxes().size(), 1);
        QVERIFY2(boxes()[0].prompt.startsWith(
                     basExporter::MessageFor(AppError(CExcelExporter::ErrNoSuchSheet, {}, {})).text),
                 qPrintable(boxes()[0].prompt));
        QVERIFY2(boxes()[0].prompt.endsWith(QStringLiteral("\r\n\r\n") + reason),
                 qPrintable(boxes()[0].prompt));
        QCOMPARE(boxes()[0].style, int(vb::Exclamation));
        QCOMPARE(outputFiles(), QStringList());
    }

    void cancelledOrRefusedFileEndsQuietly() {
        exportfixture::addQuery({1, "qryAll", kTemplate, v("Data"), 1, 1, Null, Null});
        QCOMPARE(run(QString()), RunEnd::Cancelled);
        checkEnded(RunEnd::Cancelled);
        QVERIFY(boxes().isEmpty());
        QCOMPARE(fake->startCount(), 0);

        QFile existing(out());
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
        existing.close();
        MessageService::queueAnswer(vb::No);
        QCOMPARE(run(out()), RunEnd::Cancelled);
        checkEnded(RunEnd::Cancelled);
        QCOMPARE(boxes().last().prompt,
                 QStringLiteral("Output request cancelled.  Try again using a different name."));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("kept"));
    }

    // The file prompt gives back the survey database itself, or a workbook name that is a link to
    // it: the run refuses before anything is asked or started, and the survey file stays whole.
    // A name the file prompt gives back may stand for the survey file, or for a file SQLite or an
    // estimate run keeps beside it under its name (SQLite takes a file named like its journal for
    // one a failed save left, and deletes it at the next open), or for no file at all: each is
    // refused before anything is asked or started, saying what is wrong with it.
    void namesThatCannotBeAWorkbookAreRefused_data() {
        QTest::addColumn<QString>("chosen"); // "<survey>" stands for the survey file's path
        QTest::addColumn<QString>("says");   // "" when the name is fine
        const QString journal = QStringLiteral("is the name of the rollback journal of the survey database");
        QTest::newRow("the survey file") << "<survey>"
                                         << "is the survey database that the report reads";
        QTest::newRow("a link to it") << "linked.xls"
                                      << "is the survey database that the report reads";
        QTest::newRow("its journal") << "<survey>-journal" << journal;
        QTest::newRow("its write-ahead log") << "<survey>-wal"
                                             << "is the name of the write-ahead log";
        QTest::newRow("its shared-memory index") << "<survey>-shm"
                                                 << "is the name of the shared-memory index";
        QTest::newRow("the runs' lock file") << "<survey>-runlock"
                                             << "is the name of the estimate runs' lock file";
        QTest::newRow("the journal beside a link to it") << "linked.xls-journal" << journal;
        QTest::newRow("the journal through a linked folder") << "folder link/survey.db3-journal" << journal;
        QTest::newRow("a link to the journal") << "to the journal.xls" << journal;
        QTest::newRow("a name ending in a slash") << "weekly.xls/"
                                                  << "names a folder, not a file";
        QTest::newRow("a folder") << "reports.d"
                                  << "names a folder, not a file";
        QTest::newRow("only like the journal") << "<survey>-journal.xls"
                                               << "";
    }
    void namesThatCannotBeAWorkbookAreRefused() {
        QFETCH(QString, chosen);
        QFETCH(QString, says);
        exportfixture::addQuery({1, "qryAll", kTemplate, v("Data"), 1, 1, Null, Null});
        const QString survey = g_oDatabase.Name();
        QVERIFY(QFile::link(survey, out(QStringLiteral("linked.xls"))));
        QVERIFY(QFile::link(box->path(QString()), out(QStringLiteral("folder link"))));
        QVERIFY(QFile::link(survey + QStringLiteral("-journal"), out(QStringLiteral("to the journal.xls"))));
        QVERIFY(QDir().mkpath(out(QStringLiteral("reports.d"))));
        const QString name = chosen.startsWith(QLatin1String("<survey>"))
                                 ? survey + chosen.mid(int(qstrlen("<survey>")))
                                 : out(chosen);
        const qint64 size = QFileInfo(survey).size();
        if (says.isEmpty()) {
            QCOMPARE(run(name), RunEnd::Complete);
            QVERIFY(boxes().isEmpty());
            QVERIFY(saved(name));
            return;
        }
        QCOMPARE(run(name), RunEnd::Cancelled);
        checkEnded(RunEnd::Cancelled);
        QCOMPARE(boxes().size(), 1);
        QVERIFY2(boxes().last().prompt.startsWith(QLatin1Char('\'') + name + QStringLiteral("' ") + says),
                 qPrintable(boxes().last().prompt));
        QVERIFY(boxes().last().prompt.endsWith(
            QStringLiteral("Output request cancelled.  Try again using a different name.")));
        QCOMPARE(fake->startCount(), 0);
        for (const char* companion : {"-journal", "-wal", "-shm"})
            QVERIFY(!QFileInfo::exists(survey + QLatin1String(companion)));
        // The lock file in which the programs mark their use of the survey file is still just that.
        QCOMPARE(QFileInfo(survey + QStringLiteral("-runlock")).size(), 0);
        QCOMPARE(QFileInfo(survey).size(), size);
        QCOMPARE(g_oDatabase.OpenRecordset(QStringLiteral("PRAGMA quick_check")).Fields(0).toString(),
                 QStringLiteral("ok"));
    }

    void anOfficeThatCannotStartIsReported() {
        exportfixture::addQuery({1, "qryAll", kTemplate, v("Data"), 1, 1, Null, Null});
        // While the office starts, the user sees why Tabulo waits.
        QString statusWhileStarting;
        bool hourglassWhileStarting = false;
        CExcelExporter::setApplicationFactory([&] {
            statusWhileStarting = ExportAssistantLink::instance().statusText();
            hourglassWhileStarting = ScreenPointer::isHourglass();
            return fake;
        });
        fake->failNext(QStringLiteral("start"), sheet::err::OfficeUnavailable);
        QCOMPARE(run(out()), RunEnd::Failed);
        checkEnded(RunEnd::Failed);
        QCOMPARE(boxes().size(), 1);
        QVERIFY(boxes()[0].prompt.startsWith(QStringLiteral("Unexpected Error: ")));
        QVERIFY(boxes()[0].prompt.endsWith(QStringLiteral("  Operation cancelled.")));
        QCOMPARE(statusWhileStarting, QStringLiteral("Starting LibreOffice..."));
        QVERIFY(hourglassWhileStarting);
        MessageService::clear();
        QCOMPARE(run(out()), RunEnd::Complete);
        QCOMPARE(statusWhileStarting, QStringLiteral("Starting LibreOffice..."));
    }

    void faultsOfTheReportAreUnexpectedErrors_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("source");
        QTest::newRow("no queries") << ""
                                    << "basExporter::RunExport";
        QTest::newRow("saved query missing")
            << "INSERT INTO tblUserQueries (QueryID, QueryName) VALUES (1, 'qryGone')"
            << "Database.QueryDefs";
        QTest::newRow("no such report") << "DELETE FROM tblExportableResults"
                                        << "Recordset.Fields";
    }
    void faultsOfTheReportAreUnexpectedErrors() {
        QFETCH(QString, setup);
        QFETCH(QString, source);
        if (!setup.isEmpty()) g_oDatabase.Execute(setup);
        if (setup.startsWith(QLatin1String("INSERT")))
            g_oDatabase.Execute(QStringLiteral("INSERT INTO tblExportableResults_UserQueries VALUES (1, 1)"));
        QCOMPARE(basExporter::RunExport(QStringLiteral("Weekly"), 1), RunEnd::Failed);
        checkEnded(RunEnd::Failed);
        QCOMPARE(boxes().size(), 1);
        QVERIFY2(boxes()[0].prompt.startsWith(QStringLiteral("Unexpected Error: ")),
                 qPrintable(boxes()[0].prompt));
        QVERIFY2(boxes()[0].prompt.contains(QStringLiteral(" in ") + source), qPrintable(boxes()[0].prompt));
    }

    void aMessageForEveryErrorNumber_data() {
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("icon");
        QTest::newRow("513") << CExcelExporter::ErrNoFileName
                             << "A new file name must be specified to Export results."
                             << int(vb::Information);
        QTest::newRow("514") << CExcelExporter::ErrCannotCreate
                             << "Cannot access the template or create the target" << int(vb::Exclamation);
        QTest::newRow("515") << CExcelExporter::ErrMacroFailed
                             << "Cannot execute a macro in the Excel file.  Ensure" << int(vb::Exclamation);
        QTest::newRow("516") << CExcelExporter::ErrNoSuchSheet << "Export incomplete.  Invalid instruction"
                             << int(vb::Exclamation);
        QTest::newRow("517") << CExcelExporter::ErrTooManyRows << "what the exporter said"
                             << int(vb::Critical);
        QTest::newRow("518") << CExcelExporter::ErrOutsideSheet << "what the exporter said"
                             << int(vb::Critical);
        QTest::newRow("other")
            << long(dao::err::TypeMismatch)
            << "Unexpected Error: what the exporter said in somewhere  Operation cancelled."
            << int(vb::Critical);
    }
    // The office's own reason follows the general advice.
    void officeFailuresTellTheOfficesReason() {
        exportfixture::addQuery({1, "qryAll", kTemplate, v("Data"), 1, 1, Null, Null});
        fake->failNext(QStringLiteral("saveAs"));
        QCOMPARE(run(out()), RunEnd::Failed);
        QCOMPARE(boxes().size(), 1);
        const QString advice =
            basExporter::MessageFor(AppError(CExcelExporter::ErrCannotCreate, {}, {})).text;
        QCOMPARE(boxes()[0].prompt, advice + QStringLiteral("\r\n\r\nReason: Injected failure of saveAs."));
        QCOMPARE(outputFiles(), QStringList());
    }

    void aMessageForEveryErrorNumber() {
        QFETCH(long, number);
        QFETCH(QString, start);
        QFETCH(int, icon);
        const auto message = basExporter::MessageFor(
            AppError(number, QStringLiteral("somewhere"), QStringLiteral("what the exporter said")));
        QVERIFY2(message.text.startsWith(start), qPrintable(message.text));
        QCOMPARE(message.icon, icon);
    }
};

int main(int argc, char** argv) {
    if (const int child = testsupport::runChildMode(argc, argv); child >= 0) return child;
    QApplication app(argc, argv);
    TestExportRun t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_export_run.moc"
