// The spreadsheet layer against a real, headless LibreOffice: values in and out of each file
// format, macros of a VBA template, the errors the exporter branches on, column fitting, and
// an office that goes away under us. One office serves the whole program.

#include "AppError.h"
#include "SpreadsheetErrors.h"
#include "TestSupport.h"
#include "UnoSpreadsheetApp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheet;

using testsupport::errorOf;

namespace {} // namespace

class TestSpreadsheetOffice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void valuesSurviveSaving_data();
    void valuesSurviveSaving();
    void templateMacrosRunByName();
    void refusalsCarryTheirNumbers();
    void sheetsAndCellFormatting();
    void autoFitMeasuresContents();
    void rowHeightsAsTheOfficeFitsThem();
    void longBlockArrivesWhole();
    void clearingEmptiesValuesAndKeepsFormats();
    void workbookClosedByUserIsNotAnOfficeLost();
    void closedOfficeIsNoticedAndStartedAgain();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString makeMacroTemplate();

    QTemporaryDir m_dir;
    std::unique_ptr<UnoSpreadsheetApp> m_app;
};

void TestSpreadsheetOffice::initTestCase() {
    QVERIFY(m_dir.isValid());
    OfficeOptions options;
    options.profileDir = path(QStringLiteral("profile"));
    options.pipeName = QStringLiteral("vostra_test_layer_%1").arg(QCoreApplication::applicationPid());
    options.mode = OfficeOptions::Mode::Headless;
    options.startTimeoutMs = 60000;
    m_app = std::make_unique<UnoSpreadsheetApp>(options);
    QVERIFY(m_app->launcher().killWhenProcessEnds(QCoreApplication::applicationPid()));
    QVERIFY(!m_app->isRunning());
    m_app->start();
    QVERIFY(m_app->isRunning());
    QVERIFY(!m_app->isVisibleMode());
    qInfo("office started in %lld ms", m_app->lastStartMs());
}

void TestSpreadsheetOffice::cleanupTestCase() {
    if (!m_app) return;
    m_app->quit();
    QVERIFY(m_app->launcher().officeProcesses().isEmpty());
}

void TestSpreadsheetOffice::valuesSurviveSaving_data() {
    QTest::addColumn<QString>("fileName");
    QTest::newRow("xls") << "values.xls";
    QTest::newRow("xlsx") << "values.xlsx";
    QTest::newRow("ods") << "values.ods";
    QTest::newRow("blanks, accents, #") << "Prises d'été #2 (2024).xls";
}

void TestSpreadsheetOffice::valuesSurviveSaving() {
    QFETCH(QString, fileName);
    const WorkbookId book = m_app->createWorkbook(QString());
    QVERIFY(m_app->workbookPath(book).isEmpty());
    const QDateTime day(QDate(2024, 7, 27), QTime(0, 0));
    const QDateTime moment(QDate(2009, 3, 5), QTime(14, 30));
    const Block block{
        {QStringLiteral("000123"), 42, 2.5, QVariant(), day, QStringLiteral("=1+1")},
        {QString(), qlonglong(-7), QVariant(), QStringLiteral("last"), moment, true},
    };
    m_app->writeBlock(book, 1, 3, 2, block);
    m_app->saveAs(book, path(fileName));
    QCOMPARE(QFileInfo(m_app->workbookPath(book)).fileName(), fileName);
    m_app->close(book);

    const WorkbookId back = m_app->openWorkbook(path(fileName));
    auto value = [&](int row, int column) { return m_app->cellValue(back, 1, row, column); };
    QCOMPARE(value(3, 2), QVariant(QStringLiteral("000123"))); // text that looks like a number stays text
    QCOMPARE(value(3, 3), QVariant(42.0));
    QCOMPARE(value(3, 4), QVariant(2.5));
    QVERIFY(!value(3, 5).isValid()); // Null is an empty cell, not #N/A or empty text
    // A column of dates takes the longest format any of them needs.
    QCOMPARE(m_app->cellText(back, 1, 3, 6), QStringLiteral("27-07-2024 00:00"));
    QCOMPARE(value(3, 7), QVariant(QStringLiteral("=1+1"))); // never a formula
    QVERIFY(!value(4, 2).isValid() || value(4, 2) == QVariant(QString()));
    QCOMPARE(value(4, 3), QVariant(-7.0));
    QCOMPARE(m_app->cellText(back, 1, 4, 6), QStringLiteral("05-03-2009 14:30"));
    QCOMPARE(value(4, 7), QVariant(1.0));
    QVERIFY(!value(2, 2).isValid());
    m_app->close(back);
}

QString TestSpreadsheetOffice::makeMacroTemplate() {
    const QString file = path(QStringLiteral("macro-template.xls"));
    if (QFile::exists(file)) return file;
    const WorkbookId book = m_app->createWorkbook(QString());
    m_app->renameSheet(book, 1, QStringLiteral("Data"));
    m_app->addMacroModule(
        book, QStringLiteral("Module1"),
        QStringLiteral(
            "Sub FillA1()\n"
            "    Worksheets(\"Data\").Range(\"A1\").Value = \"filled\"\n"
            "End Sub\n"
            "Sub Twice()\n"
            "    Worksheets(\"Data\").Range(\"A2\").Value = Worksheets(\"Data\").Range(\"B5\").Value * 2\n"
            "End Sub\n"));
    m_app->saveAs(book, file);
    m_app->close(book);
    return file;
}

void TestSpreadsheetOffice::templateMacrosRunByName() {
    const QString templ = makeMacroTemplate();
    const WorkbookId book = m_app->createWorkbook(templ);
    QVERIFY(m_app->workbookPath(book).isEmpty()); // a new workbook, not the template itself
    QCOMPARE(m_app->sheetIndex(book, QStringLiteral("data")), 1);

    m_app->runMacro(book, QStringLiteral("FillA1"));
    QCOMPARE(m_app->cellValue(book, 1, 1, 1), QVariant(QStringLiteral("filled")));
    m_app->writeBlock(book, 1, 5, 2, {{21}});
    m_app->runMacro(book, QStringLiteral("Module1.Twice"));
    QCOMPARE(m_app->cellValue(book, 1, 2, 1), QVariant(42.0));
    QCOMPARE(errorOf([&] { m_app->runMacro(book, QStringLiteral("NoSuchMacro")); }), err::OfficeError);

    // The macros go with the workbook into the saved file and run there again.
    m_app->saveAs(book, path(QStringLiteral("from-template.xls")));
    m_app->close(book);
    const WorkbookId again = m_app->openWorkbook(path(QStringLiteral("from-template.xls")));
    m_app->writeBlock(again, 1, 1, 1, {{QVariant()}});
    m_app->runMacro(again, QStringLiteral("FillA1"));
    QCOMPARE(m_app->cellValue(again, 1, 1, 1), QVariant(QStringLiteral("filled")));
    m_app->close(again);
}

void TestSpreadsheetOffice::refusalsCarryTheirNumbers() {
    const int before = int(m_app->workbooks().size());
    QCOMPARE(errorOf([&] { m_app->createWorkbook(path(QStringLiteral("missing.xls"))); }), err::OfficeError);
    QFile junk(path(QStringLiteral("junk.xls")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, '\x07'));
    junk.close();
    QCOMPARE(errorOf([&] { m_app->createWorkbook(junk.fileName()); }), err::OfficeError);
    QCOMPARE(int(m_app->workbooks().size()), before); // nothing half-opened is left behind

    const WorkbookId book = m_app->createWorkbook(QString());
    QCOMPARE(errorOf([&] { m_app->sheetIndex(book, QStringLiteral("Nope")); }), err::SubscriptOutOfRange);
    QCOMPARE(errorOf([&] { m_app->sheetName(book, 7); }), err::SubscriptOutOfRange);
    QCOMPARE(errorOf([&] { m_app->insertSheet(book, 1, QStringLiteral("SHEET1")); }), err::OfficeError);
    QCOMPARE(errorOf([&] { m_app->saveAs(book, path(QStringLiteral("no/such/folder/out.xls"))); }),
             err::OfficeError);
    QVERIFY(!QFile::exists(path(QStringLiteral("no/such/folder"))));
    QCOMPARE(errorOf([&] { m_app->writeBlock(book, 1, 1048576, 1, {{1}, {2}}); }), err::OfficeError);
    m_app->close(book);
    QCOMPARE(errorOf([&] { m_app->sheetCount(book); }), err::OfficeError);
}

void TestSpreadsheetOffice::sheetsAndCellFormatting() {
    const WorkbookId book = m_app->createWorkbook(QString());
    m_app->insertSheet(book, 1, QStringLiteral("Information"));
    QCOMPARE(m_app->sheetName(book, 1), QStringLiteral("Information"));
    QCOMPARE(m_app->sheetCount(book), 2);
    m_app->activateSheet(book, 1);
    QCOMPARE(m_app->activeSheet(book), 1);
    m_app->setCellText(book, 1, 11, 3, QStringLiteral("- 2009"));
    m_app->setCellDate(book, 1, 3, 3, QDateTime(QDate(2024, 7, 27), QTime(9, 5)));
    m_app->setCellFontColor(book, 1, 2, 2, 0xFF0000);
    m_app->setZoom(book, 85);
    m_app->protectSheet(book, 1);
    QVERIFY(m_app->isSheetProtected(book, 1));
    QVERIFY(!m_app->isSheetProtected(book, 2));
    m_app->applyAutoFilter(book, 2, QStringLiteral("A1:B3"), 1, QStringLiteral(">1"));
    m_app->saveAs(book, path(QStringLiteral("formatted.xlsx")));
    m_app->close(book);

    const WorkbookId back = m_app->openWorkbook(path(QStringLiteral("formatted.xlsx")));
    QCOMPARE(m_app->sheetName(back, 1), QStringLiteral("Information"));
    QVERIFY(m_app->isSheetProtected(back, 1));
    QCOMPARE(m_app->cellValue(back, 1, 11, 3), QVariant(QStringLiteral("- 2009")));
    QCOMPARE(m_app->cellText(back, 1, 3, 3), QStringLiteral("27-07-2024 09:05"));
    QCOMPARE(m_app->cellFontColor(back, 1, 2, 2), 0xFF0000u);
    m_app->close(back);
}

void TestSpreadsheetOffice::autoFitMeasuresContents() {
    const WorkbookId book = m_app->createWorkbook(QString());
    m_app->writeBlock(book, 1, 1, 2, {{QStringLiteral("a rather long piece of text for one column")}, {1}});
    const int plain = m_app->columnWidth(book, 1, 2);
    m_app->autoFitColumns(book, 1, 2, 2);
    QVERIFY2(m_app->columnWidth(book, 1, 2) > plain, "the long text widens its column");

    // One cell sets the width, whatever else stands in the column.
    m_app->setCellText(book, 1, 3, 3, QStringLiteral("short"));
    m_app->setCellText(book, 1, 4, 3, QStringLiteral("a much, much longer text below the short one"));
    m_app->autoFitColumnToCell(book, 1, 3, 3);
    const int toCell = m_app->columnWidth(book, 1, 3);
    m_app->autoFitColumns(book, 1, 3, 3);
    QVERIFY2(toCell < m_app->columnWidth(book, 1, 3), "fitting to one cell ignores the longer one");
    QVERIFY(!m_app->cellValue(book, 1, 3, 1024).isValid() ||
            m_app->cellValue(book, 1, 3, 1024).toString().isEmpty());
    m_app->close(book);
}

void TestSpreadsheetOffice::rowHeightsAsTheOfficeFitsThem() {
    // A template holding one empty sheet: a workbook made from it is filled as any template's.
    const QString templ = path(QStringLiteral("empty-template.xls"));
    if (!QFile::exists(templ)) {
        const WorkbookId made = m_app->createWorkbook(QString());
        m_app->saveAs(made, templ);
        m_app->close(made);
    }
    const Block block{
        {QStringLiteral("one line"), 1},
        {QStringLiteral("two\nlines"), 2},
        {QStringLiteral("three\nshort\nlines"), QVariant()},
        {QString::fromUtf8("\xd7\xa2\xd7\x91\xd7\xa8\xd7\x99\xd7\xaa"), 4}, // Hebrew
        {QDateTime(QDate(2024, 7, 27), QTime(9, 5)), 6.5},
    };
    for (const QString& source : {QString(), templ}) {
        const WorkbookId book = m_app->createWorkbook(source);
        m_app->writeBlock(book, 1, 2, 1, block);
        QList<int> height;
        for (int r = 1; r <= int(block.size()) + 2; ++r)
            height << m_app->rowHeight(book, 1, r);
        m_app->close(book);
        const QByteArray heights = QDebug::toString(height).toLatin1();
        QVERIFY2(height[2] > height[1], heights.constData()); // a text of two lines makes its row taller
        QVERIFY2(height[3] > height[2], heights.constData()); // three lines, taller still
        QCOMPARE(height[6], height[0]);                       // no row below grows
        if (source.isEmpty()) {
            // The office fits a blank workbook's rows of one line to the standard height.
            QCOMPARE(height[1], height[0]);
            QCOMPARE(height[4], height[0]);
            QCOMPARE(height[5], height[0]);
        }
    }
}

void TestSpreadsheetOffice::longBlockArrivesWhole() {
    // Long enough to go in as several parts, with a row of two lines in a later part.
    Block block;
    for (int r = 0; r < 30000; ++r)
        block.push_back({r, QStringLiteral("row %1").arg(r), r % 7 == 0 ? QVariant() : QVariant(r * 0.5)});
    block[25000][1] = QStringLiteral("first line\nsecond line");
    block[29999][2] = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    const WorkbookId book = m_app->createWorkbook(QString());
    m_app->writeBlock(book, 1, 3, 2, block);
    for (int r : {0, 8191, 8192, 14999, 15000, 22499, 22500, 25000, 29998}) {
        QCOMPARE(m_app->cellValue(book, 1, 3 + r, 2), QVariant(double(r)));
        QCOMPARE(m_app->cellValue(book, 1, 3 + r, 3), block[size_t(r)][1]);
        QCOMPARE(m_app->cellValue(book, 1, 3 + r, 4), r % 7 == 0 ? QVariant() : QVariant(r * 0.5));
    }
    QVERIFY(!m_app->cellValue(book, 1, 3 + 30000, 2).isValid());
    QCOMPARE(m_app->cellText(book, 1, 3 + 29999, 4), QStringLiteral("03-02-2001 04:05:06"));
    QVERIFY(m_app->rowHeight(book, 1, 3 + 25000) > m_app->rowHeight(book, 1, 3 + 24999));
    m_app->close(book);
}

void TestSpreadsheetOffice::clearingEmptiesValuesAndKeepsFormats() {
    const WorkbookId book = m_app->createWorkbook(QString());
    m_app->clearContents(book, 1, 1, 1, 65536, 20); // nothing there yet
    m_app->writeBlock(book, 1, 40000, 3,
                      {{QDateTime(QDate(2024, 7, 27), QTime(9, 5)), QStringLiteral("old")}});
    m_app->setCellText(book, 1, 2, 4, QStringLiteral("=1+1"));
    m_app->clearContents(book, 1, 2, 1, 65536, 20);
    QVERIFY(!m_app->cellValue(book, 1, 40000, 3).isValid());
    QVERIFY(!m_app->cellValue(book, 1, 40000, 4).isValid());
    QVERIFY(!m_app->cellValue(book, 1, 2, 4).isValid());
    m_app->writeBlock(book, 1, 40000, 3, {{45500}});
    QCOMPARE(m_app->cellText(book, 1, 40000, 3), QStringLiteral("27-07-2024 00:00")); // the format stayed
    m_app->close(book);
}

void TestSpreadsheetOffice::workbookClosedByUserIsNotAnOfficeLost() {
    const WorkbookId book = m_app->createWorkbook(QString());
    QVERIFY(m_app->workbooks().contains(book));
    // Another client of the same office (as the user's window would) closes the document.
    OfficeOptions options;
    options.profileDir = m_app->launcher().profileDir();
    options.pipeName = m_app->launcher().pipeName();
    options.mode = OfficeOptions::Mode::Visible; // what a start would choose; the office found is headless
    UnoSpreadsheetApp other(options);
    other.start();
    QCOMPARE(other.lastStartMs(), 0); // attached, nothing started
    QVERIFY(!other.isVisibleMode());
    for (WorkbookId id : other.workbooks())
        other.close(id);

    QCOMPARE(errorOf([&] { m_app->sheetCount(book); }), err::OfficeError);
    QVERIFY(m_app->isRunning());
    QVERIFY(!m_app->workbooks().contains(book));
}

void TestSpreadsheetOffice::closedOfficeIsNoticedAndStartedAgain() {
    const WorkbookId book = m_app->createWorkbook(QString());
    m_app->launcher().kill(); // as if the user had quit the office
    QVERIFY(!m_app->isRunning());
    QCOMPARE(errorOf([&] { m_app->sheetCount(book); }), err::OfficeUnavailable);
    QElapsedTimer clock;
    clock.start();
    m_app->start();
    QVERIFY(m_app->isRunning());
    QVERIFY(m_app->lastStartMs() > 0);
    QVERIFY(m_app->workbooks().isEmpty());
    qInfo("office started again in %lld ms", clock.elapsed());
}

QTEST_GUILESS_MAIN(TestSpreadsheetOffice)
#include "tst_spreadsheet_office.moc"
