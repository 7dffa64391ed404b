// The report exporter against a real, headless LibreOffice: a VBA template made in the test,
// query results from a survey database written into it, its macro run, the Information sheet
// added, and the saved workbook read back. One office serves the whole program.

#include "AppError.h"
#include "CExcelExporter.h"
#include "TestSupport.h"
#include "UnoSpreadsheetApp.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

using sheet::UnoSpreadsheetApp;
using sheet::WorkbookId;

using testsupport::errorOf;

namespace {

const char* kSurvey = R"(
CREATE TABLE tblCatch (Week INTEGER, Unit TEXT, Seen DATETIME, Catch REAL, Note TEXT);
INSERT INTO tblCatch VALUES (10, 'Lower River between the two bridges', '2009-03-05 14:30:00', 4.5, NULL),
                            (11, NULL, '2009-03-12 08:00:00', 0, 'no fish'),
                            (12, 'Upper River', NULL, 12, '000123');
CREATE TABLE tblBig (A INTEGER, B TEXT, C REAL, D DATETIME, E TEXT, F INTEGER, G REAL, H TEXT, I INTEGER, J TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO tblBig SELECT i, 'unit ' || (i % 37), i * 0.25, date('2009-01-01', '+' || (i % 365) || ' days'),
                          CASE WHEN i % 10 = 0 THEN NULL ELSE 'gear ' || (i % 7) END, i % 52, i / 3.0,
                          'observer ' || (i % 11), i * 2, 'note ' || i FROM n;
)";

const char* kMacro =
    "Sub MarkDone()\n"
    "    Worksheets(\"Data\").Range(\"H1\").Value = \"macro ran\"\n"
    "    Worksheets(\"Data\").Range(\"H2\").Value = Worksheets(\"Data\").Cells(5, 2).Value + 1\n"
    "End Sub\n";

} // namespace

class TestExcelExporterOffice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void smallReportIntoTemplate();
    void autoFitWidensColumnsWhenOn();
    void tenThousandRows();
    void fittedWidthsAreTheOfficesOwn();
    void errorsOfTheExport();
    void existingFileKeptWhenUserSaysNo();
    void aKilledRunsWorkbookLeftInTheOfficeIsCleared();
    void templatesOfEveryFormatAreUsed();
    void writeFailuresTellTheOfficesReason_data();
    void writeFailuresTellTheOfficesReason();
    void aFailedStartIsReportedAtOnce();

private:
    QString path(const QString& name) const { return m_box->path(name); }
    // Reads the saved workbook from a copy, so that what is checked is the file on disk and not
    // the document the run left open.
    WorkbookId readBack(const QString& file);
    bool createOutput(const QString& name) {
        return CExcelExporter().CreateExcelFile(path(name), m_template, CExcelExporter::NewExcelInstance());
    }
    void saveRun() { CExcelExporter().SaveWorkbook(); }
    // Mounts a small file system of its own at the folder (root only); false when it cannot.
    bool mountTmpfs(const QString& dir, const QString& options) {
        QDir().mkpath(dir);
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                  options, QStringLiteral("tmpfs"), dir}) == 0;
    }
    static QStringList filesIn(const QString& dir) {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<testsupport::Sandbox> m_box;
    std::shared_ptr<UnoSpreadsheetApp> m_office; // for building the template and reading back
    dao::Database m_db;
    QString m_template;
    bool m_autoFit = true;
    int m_readBacks = 0;
};

void TestExcelExporterOffice::initTestCase() {
    m_box = std::make_unique<testsupport::Sandbox>();
    sheet::OfficeOptions options;
    options.profileDir = path(QStringLiteral("profile"));
    options.pipeName = QStringLiteral("vostra_test_exporter_%1").arg(QCoreApplication::applicationPid());
    options.mode = sheet::OfficeOptions::Mode::Headless;
    // The exporter's office objects all attach to the one office started here.
    CExcelExporter::setApplicationFactory([options] { return std::make_shared<UnoSpreadsheetApp>(options); });
    CExcelExporter::setAutoFitOption([this] { return m_autoFit; });
    m_office = std::make_shared<UnoSpreadsheetApp>(options);
    QVERIFY(m_office->launcher().killWhenProcessEnds(QCoreApplication::applicationPid()));
    // However long the office takes to start on a busy machine: start() waits as long as it works
    // at its start.
    QVERIFY_THROWS_NO_EXCEPTION(m_office->start());
    qInfo("office started in %lld ms", m_office->lastStartMs());

    // The template: a note sheet, then the data sheet with a title above where rows go, and a macro.
    m_template = path(QStringLiteral("catch-template.xls"));
    const WorkbookId book = m_office->createWorkbook(QString());
    m_office->renameSheet(book, 1, QStringLiteral("Notes"));
    m_office->insertSheet(book, 2, QStringLiteral("Data"));
    m_office->setCellText(book, 2, 1, 1, QStringLiteral("Catch by week"));
    m_office->addMacroModule(book, QStringLiteral("Module1"), QString::fromLatin1(kMacro));
    m_office->saveAs(book, m_template);
    m_office->close(book);

    testsupport::createBareDatabase(path(QStringLiteral("creel.db")), QString::fromLatin1(kSurvey));
    m_db = dao::DBEngine::Workspaces0().OpenDatabase(path(QStringLiteral("creel.db")));
}

void TestExcelExporterOffice::cleanupTestCase() {
    CExcelExporter::releaseSharedState();
    m_db.Close();
    if (m_office) {
        m_office->quit();
        QVERIFY(m_office->launcher().officeProcesses().isEmpty());
    }
}

void TestExcelExporterOffice::init() {
    MessageService::clear();
    m_autoFit = true;
    // A test that failed may have left the office down: the next one starts from a running office
    // instead of meeting an error nobody catches.
    if (m_office && !m_office->isRunning()) QVERIFY_THROWS_NO_EXCEPTION(m_office->start());
}

void TestExcelExporterOffice::cleanup() {
    // The run leaves its workbook open for the user; here nobody looks at it.
    if (auto* app = CExcelExporter::ExcelApplication(); app && CExcelExporter::ExcelWorkbook() != 0) {
        try {
            app->close(CExcelExporter::ExcelWorkbook());
        } catch (const AppError&) {
        }
    }
}

WorkbookId TestExcelExporterOffice::readBack(const QString& file) {
    const QString copy =
        path(QStringLiteral("read-back-%1.%2").arg(++m_readBacks).arg(QFileInfo(file).suffix()));
    if (!QFile::copy(file, copy)) return 0;
    return m_office->openWorkbook(copy);
}

void TestExcelExporterOffice::smallReportIntoTemplate() {
    QVERIFY(createOutput(QStringLiteral("weekly.xls")));
    dao::Recordset rs = m_db.OpenRecordset(
        QStringLiteral("SELECT Week, Unit, Seen, Catch, Note FROM tblCatch ORDER BY Week"));
    CExcelExporter().DoExport(rs, 2, 4, QStringLiteral("Data"),
                              {QString(), QStringLiteral("Management unit")});
    CExcelExporter().RunExcelMacro(QStringLiteral("MarkDone"));
    const QDateTime when(QDate(2024, 7, 27), QTime(9, 5));
    CExcelExporter().PasteReportInformation(
        QStringLiteral("jdoe"), when, path(QStringLiteral("creel.db")), QStringLiteral("Weekly"),
        QStringLiteral("Catch by week"), {QStringLiteral("qryCatch"), QStringLiteral("qryBig")},
        {QStringLiteral("Unit/Week"), QString()}, {QStringLiteral("3/12"), QString()});
    saveRun();
    // A headless office has no window to hand over: the saved workbook is closed instead of
    // being left open where nobody can see it.
    QVERIFY(!CExcelExporter().ExcelVisible(1));
    QVERIFY(m_office->isRunning());
    QCOMPARE(CExcelExporter::ExcelWorkbook(), 0);

    const WorkbookId back = readBack(path(QStringLiteral("weekly.xls")));
    QVERIFY(back != 0);
    QCOMPARE(m_office->sheetCount(back), 3);
    QCOMPARE(m_office->sheetName(back, 1), QStringLiteral("Information"));
    QCOMPARE(m_office->sheetName(back, 2), QStringLiteral("Notes"));
    QCOMPARE(m_office->sheetName(back, 3), QStringLiteral("Data"));
    QVERIFY(m_office->isSheetProtected(back, 1));
    QVERIFY(!m_office->isSheetProtected(back, 3));

    auto data = [&](int r, int c) { return m_office->cellValue(back, 3, r, c); };
    QCOMPARE(data(1, 1), QVariant(QStringLiteral("Catch by week"))); // the template's own cell
    const QVariantList header{QStringLiteral("Week"), QStringLiteral("Management unit"),
                              QStringLiteral("Seen"), QStringLiteral("Catch"), QStringLiteral("Note")};
    for (int k = 0; k < header.size(); ++k)
        QCOMPARE(data(4, 2 + k), header[k]);
    QCOMPARE(data(5, 2), QVariant(10.0));
    QCOMPARE(data(5, 3), QVariant(QStringLiteral("Lower River between the two bridges")));
    QCOMPARE(m_office->cellText(back, 3, 5, 4), QStringLiteral("05-03-2009 14:30"));
    QCOMPARE(data(5, 5), QVariant(4.5));
    QVERIFY(!data(5, 6).isValid()); // Null
    QVERIFY(!data(6, 3).isValid()); // Null
    QCOMPARE(data(6, 5), QVariant(0.0));
    QCOMPARE(data(7, 6), QVariant(QStringLiteral("000123")));
    QVERIFY(!data(7, 4).isValid());
    QVERIFY(!data(8, 2).isValid());
    // The macro ran after the rows were in place.
    QCOMPARE(data(1, 8), QVariant(QStringLiteral("macro ran")));
    QCOMPARE(data(2, 8), QVariant(11.0));

    auto info = [&](int r, int c) { return m_office->cellValue(back, 1, r, c); };
    const QList<std::tuple<int, int, QString>> expected{
        {2, 2, "User:"},
        {2, 3, "jdoe"},
        {3, 2, "Output Date:"},
        {4, 2, "Source Database:"},
        {4, 3, path("creel.db")},
        {6, 2, "Report Name:"},
        {6, 3, "Weekly"},
        {7, 2, "Description:"},
        {7, 3, "Catch by week"},
        {9, 2, "Queries:"},
        {10, 3, "Names:"},
        {10, 7, "Parameters:"},
        {11, 3, "- qryCatch"},
        {11, 7, "- Unit/Week"},
        {12, 7, "- 3/12"},
        {13, 3, "- qryBig"},
        {13, 7, "- "},
        {14, 7, "- "},
        {16, 2, "*Use Excel Export Assistant to review further details"},
    };
    for (const auto& [r, c, text] : expected)
        QVERIFY2(
            info(r, c) == QVariant(text),
            qPrintable(QStringLiteral("Information %1,%2: %3").arg(r).arg(c).arg(info(r, c).toString())));
    QCOMPARE(info(3, 3).typeId(), int(QMetaType::Double)); // a date value, not text
    QCOMPARE(m_office->cellText(back, 1, 3, 3), QStringLiteral("27-07-2024 09:05"));
    QCOMPARE(m_office->cellFontColor(back, 1, 16, 2), 0xFF0000u);
    QVERIFY(!info(15, 3).isValid());
    m_office->close(back);
}

void TestExcelExporterOffice::autoFitWidensColumnsWhenOn() {
    QList<int> widths[2];
    for (bool fit : {false, true}) {
        m_autoFit = fit;
        const QString name = fit ? QStringLiteral("fit.xls") : QStringLiteral("nofit.xls");
        QVERIFY(createOutput(name));
        dao::Recordset rs = m_db.OpenRecordset(QStringLiteral("SELECT Week, Unit, Seen FROM tblCatch"));
        CExcelExporter().DoExport(rs, 2, 4, QStringLiteral("Data"));
        saveRun();
        cleanup();
        const WorkbookId back = readBack(path(name));
        for (int c = 2; c <= 4; ++c)
            widths[fit] << m_office->columnWidth(back, 2, c);
        m_office->close(back);
    }
    QCOMPARE(widths[0][0], widths[0][1]); // untouched: the template's default widths
    QVERIFY2(widths[1][1] > widths[0][1], "the long unit names widen their column");
    QVERIFY2(widths[1][2] > widths[0][2], "dates with times widen theirs");
    QVERIFY(widths[1][0] != widths[0][0]);
}

void TestExcelExporterOffice::tenThousandRows() {
    QVERIFY(createOutput(QStringLiteral("big.xlsx")));
    dao::Recordset rs = m_db.OpenRecordset(QStringLiteral("SELECT * FROM tblBig ORDER BY A"));
    QCOMPARE(rs.RecordCount(), 10000L);
    QElapsedTimer clock;
    clock.start();
    CExcelExporter().DoExport(rs, 1, 1, QStringLiteral("Data"));
    const qint64 exported = clock.elapsed();
    saveRun();
    qInfo("10,000 x 10: written in %lld ms, with saving %lld ms", exported, clock.elapsed());

    const WorkbookId back = readBack(path(QStringLiteral("big.xlsx")));
    auto data = [&](int r, int c) { return m_office->cellValue(back, 2, r, c); };
    QCOMPARE(data(1, 1), QVariant(QStringLiteral("A")));
    QCOMPARE(data(1, 10), QVariant(QStringLiteral("J")));
    QCOMPARE(data(2, 1), QVariant(1.0));
    QCOMPARE(data(10001, 1), QVariant(10000.0));
    QCOMPARE(data(10001, 10), QVariant(QStringLiteral("note 10000")));
    QCOMPARE(m_office->cellText(back, 2, 2, 4), QStringLiteral("02-01-2009"));
    QVERIFY(!data(11, 5).isValid()); // row 10 has a Null gear
    QVERIFY(!data(10002, 1).isValid());
    m_office->close(back);
}

// The columns are fitted over the rows that can be the widest only; the widths are those the
// office gives each column fitted over everything it holds.
void TestExcelExporterOffice::fittedWidthsAreTheOfficesOwn() {
    QVERIFY(createOutput(QStringLiteral("fitted.xls")));
    dao::Recordset rs = m_db.OpenRecordset(QStringLiteral(
        "SELECT A, B, C, D, E, F, G, H, I, J, CASE WHEN A = 7777 THEN 'Wide Wide World' ELSE 'iiii' END AS K "
        "FROM tblBig ORDER BY A"));
    CExcelExporter().DoExport(rs, 1, 1, QStringLiteral("Data"));
    saveRun();
    const WorkbookId back = readBack(path(QStringLiteral("fitted.xls")));
    QList<int> fitted;
    QList<int> own;
    for (int c = 1; c <= 11; ++c) {
        fitted << m_office->columnWidth(back, 2, c);
        m_office->autoFitColumns(back, 2, c, c);
        own << m_office->columnWidth(back, 2, c);
    }
    m_office->close(back);
    // Widths go through the file in its own units; fitted again after reading, the office may
    // round them to the neighbouring hundredth of a millimetre.
    for (int c = 0; c < own.size(); ++c)
        QVERIFY2(std::abs(fitted[c] - own[c]) <= 2,
                 qPrintable(QStringLiteral("column %1: %2, fitted over every row %3")
                                .arg(c + 1)
                                .arg(fitted[c])
                                .arg(own[c])));
}

void TestExcelExporterOffice::errorsOfTheExport() {
    QVERIFY(createOutput(QStringLiteral("errors.xls")));
    dao::Recordset rs = m_db.OpenRecordset(QStringLiteral("SELECT Week FROM tblCatch"));
    QCOMPARE(errorOf([&] { CExcelExporter().DoExport(rs, 1, 1, QStringLiteral("Summary")); }), -2147220988L);
    QCOMPARE(errorOf([] { CExcelExporter().RunExcelMacro(QStringLiteral("NoSuchMacro")); }), -2147220989L);
    cleanup();

    QFile junk(path(QStringLiteral("junk.xls")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("this is no workbook\n");
    junk.close();
    const int open = int(CExcelExporter::ExcelApplication()->workbooks().size());
    for (const QString& templ : {junk.fileName(), path(QStringLiteral("missing.xls"))}) {
        QCOMPARE(errorOf([&] {
                     CExcelExporter().CreateExcelFile(path(QStringLiteral("from-junk.xls")), templ,
                                                      CExcelExporter::NewExcelInstance());
                 }),
                 -2147220990L);
    }
    QCOMPARE(int(CExcelExporter::ExcelApplication()->workbooks().size()), open);
    QVERIFY(!QFile::exists(path(QStringLiteral("from-junk.xls"))));
}

void TestExcelExporterOffice::existingFileKeptWhenUserSaysNo() {
    QFile existing(path(QStringLiteral("keep.xls")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();
    MessageService::queueAnswer(vb::No);
    QVERIFY(!createOutput(QStringLiteral("keep.xls")));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("the user's own file"));
    QCOMPARE(MessageService::lastShown().prompt,
             QStringLiteral("Output request cancelled.  Try again using a different name."));
}

// The office outlives a run that is killed, and keeps that run's workbook open, with its lock
// file beside it. The next run into the folder closes it there and removes both files; a workbook
// the user has open in the office stays.
void TestExcelExporterOffice::aKilledRunsWorkbookLeftInTheOfficeIsCleared() {
    const QString dir = path(QStringLiteral("killed"));
    QVERIFY(QDir().mkpath(dir));
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    QVERIFY(ended.waitForStarted(-1));
    const qint64 gone = ended.processId();
    QVERIFY(ended.waitForFinished(-1));
    const QString left = dir + QStringLiteral("/.~tabulo-%1-0badf00d.xls").arg(gone);
    const WorkbookId leftBook = m_office->createWorkbook(m_template);
    m_office->saveAs(leftBook, left);
    const QString own = dir + QStringLiteral("/budget.xls");
    QVERIFY(QFile::copy(m_template, own));
    const WorkbookId ownBook = m_office->openWorkbook(own);
    QCOMPARE(
        QDir(dir).entryList(QDir::Files | QDir::Hidden),
        QStringList({QStringLiteral(".~lock..~tabulo-%1-0badf00d.xls#").arg(gone),
                     QStringLiteral(".~lock.budget.xls#"),
                     QStringLiteral(".~tabulo-%1-0badf00d.xls").arg(gone), QStringLiteral("budget.xls")}));

    QVERIFY(createOutput(QStringLiteral("killed/weekly.xls")));
    saveRun();
    QVERIFY(!m_office->workbooks().contains(leftBook));
    QVERIFY(m_office->workbooks().contains(ownBook));
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
             QStringList({".~lock.budget.xls#", "budget.xls", "weekly.xls"}));
    m_office->close(ownBook);
}

// .xlsx, .xlsm and .ods templates, and one whose extension is in capitals, make the workbook.
void TestExcelExporterOffice::templatesOfEveryFormatAreUsed() {
    const WorkbookId source = m_office->openWorkbook(m_template);
    QStringList templates;
    for (const char* name : {"catch-template.xlsx", "catch-template.xlsm", "catch-template.ods"}) {
        templates << path(QLatin1String(name));
        QFile::remove(templates.last());
        m_office->saveAs(source, templates.last());
    }
    m_office->close(source);
    templates << path(QStringLiteral("CATCH-TEMPLATE.XLS"));
    QVERIFY(QFile::copy(m_template, templates.last()));
    for (const QString& templ : templates) {
        const QString output = path(QStringLiteral("from-%1.xls").arg(QFileInfo(templ).suffix()));
        QVERIFY(CExcelExporter().CreateExcelFile(output, templ, CExcelExporter::NewExcelInstance()));
        dao::Recordset rs = m_db.OpenRecordset(QStringLiteral("SELECT Week FROM tblCatch ORDER BY Week"));
        CExcelExporter().DoExport(rs, 1, 3, QStringLiteral("Data"));
        saveRun();
        const WorkbookId back = readBack(output);
        QCOMPARE(m_office->sheetName(back, 2), QStringLiteral("Data"));
        QCOMPARE(m_office->cellValue(back, 2, 1, 1), QVariant(QStringLiteral("Catch by week")));
        QCOMPARE(m_office->cellValue(back, 2, 4, 1), QVariant(10.0));
        m_office->close(back);
    }
}

void TestExcelExporterOffice::writeFailuresTellTheOfficesReason_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("atCreation");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder")
        << "ro,size=256k" << true << "Access denied: the folder or the file cannot be written (LibreOffice: ";
    QTest::newRow("full disk") << "size=200k" << false
                               << "There is not enough space on the disk (LibreOffice: ";
}

// The office's own reason comes with the failure; nothing is left in the folder.
void TestExcelExporterOffice::writeFailuresTellTheOfficesReason() {
    QFETCH(QString, options);
    QFETCH(bool, atCreation);
    QFETCH(QString, reason);
    const QString dir = path(QStringLiteral("mounted"));
    if (!mountTmpfs(dir, options)) QSKIP("needs root to mount a small file system");
    auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {dir}); });
    const QString output = dir + QStringLiteral("/report.xls");
    AppError failure(0, {}, {});
    try {
        QVERIFY(CExcelExporter().CreateExcelFile(output, m_template, CExcelExporter::NewExcelInstance()));
        QVERIFY(!atCreation);
        dao::Recordset rs = m_db.OpenRecordset(QStringLiteral("SELECT * FROM tblBig ORDER BY A"));
        CExcelExporter().DoExport(rs, 1, 1, QStringLiteral("Data"));
        saveRun();
        QFAIL("no error");
    } catch (const AppError& e) {
        failure = e;
    }
    CExcelExporter().TerminateExcelProcess();
    qInfo("%s: %s", QTest::currentDataTag(), qPrintable(failure.description()));
    QCOMPARE(failure.number(), CExcelExporter::ErrCannotCreate);
    QVERIFY2(failure.description().startsWith(reason), qPrintable(failure.description()));
    // Where the office names a file, it is the one the user chose, not the working file it is
    // written under first.
    QVERIFY2(!failure.description().contains(QLatin1String(".~")), qPrintable(failure.description()));
    if (atCreation) QVERIFY(failure.description().contains(output));
    QCOMPARE(filesIn(dir), QStringList());
}

// An office that ends while it starts is reported as soon as it has gone, not after the wait.
void TestExcelExporterOffice::aFailedStartIsReportedAtOnce() {
    const QString programDir = path(QStringLiteral("broken-office"));
    QVERIFY(QDir().mkpath(programDir));
    QFile script(programDir + QStringLiteral("/soffice.bin"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho 'cannot open display' >&2\nexit 1\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    sheet::OfficeOptions options;
    options.profileDir = path(QStringLiteral("broken-profile"));
    options.pipeName = QStringLiteral("vostra_test_broken_%1").arg(QCoreApplication::applicationPid());
    options.programDir = programDir;
    options.mode = sheet::OfficeOptions::Mode::Headless;
    options.startTimeoutMs = 60000;
    UnoSpreadsheetApp broken(options);
    QElapsedTimer clock;
    clock.start();
    try {
        broken.start();
        QFAIL("no error");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), 462L);
        QVERIFY2(e.description().contains(QStringLiteral("ended while starting")),
                 qPrintable(e.description()));
    }
    qInfo("the failed start was reported after %lld ms", clock.elapsed());
    QVERIFY(!broken.launchedOffice());
}

QTEST_GUILESS_MAIN(TestExcelExporterOffice)
#include "tst_excel_exporter_office.moc"
