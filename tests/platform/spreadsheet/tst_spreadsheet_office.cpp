// The spreadsheet layer against a real, headless LibreOffice: values in and out of each file
// format, macros of a VBA template, the errors the exporter branches on, column fitting, and
// an office that goes away under us. One office serves the whole program.

#include "AppError.h"
#include "SpreadsheetErrors.h"
#include "TestSupport.h"
#include "UnoSpreadsheetApp.h"

#include <QDir>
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
    void init();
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
    void anOfficeStillStartingIsWaitedForNotStartedAgain();
    void aStartIsWaitedForAsLongAsTheOfficeWorksAtIt_data();
    void aStartIsWaitedForAsLongAsTheOfficeWorksAtIt();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString makeMacroTemplate();
    OfficeOptions options() const;

    QTemporaryDir m_dir;
    std::unique_ptr<UnoSpreadsheetApp> m_app;
};

OfficeOptions TestSpreadsheetOffice::options() const {
    OfficeOptions options;
    options.profileDir = path(QStringLiteral("profile"));
    options.pipeName = QStringLiteral("vostra_test_layer_%1").arg(QCoreApplication::applicationPid());
    options.mode = OfficeOptions::Mode::Headless;
    return options;
}

void TestSpreadsheetOffice::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_app = std::make_unique<UnoSpreadsheetApp>(options());
    QVERIFY(m_app->launcher().killWhenProcessEnds(QCoreApplication::applicationPid()));
    QVERIFY(!m_app->isRunning());
    // However long the office takes to start on a busy machine: start() waits as long as it works
    // at its start.
    QVERIFY_THROWS_NO_EXCEPTION(m_app->start());
    QVERIFY(m_app->isRunning());
    QVERIFY(!m_app->isVisibleMode());
    qInfo("office started in %lld ms", m_app->lastStartMs());
}

void TestSpreadsheetOffice::init() {
    // A test that failed may have left the office down: the next one starts from a running office
    // instead of meeting an error nobody catches.
    if (m_app && !m_app->isRunning()) QVERIFY_THROWS_NO_EXCEPTION(m_app->start());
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

// The other program has just started the office, which does not answer yet: a start waits for it
// and attaches to it. Another office started meanwhile would hand the request to this one and end,
// and the office would be taken for the start's own (a run quits the office it started).
void TestSpreadsheetOffice::anOfficeStillStartingIsWaitedForNotStartedAgain() {
    m_app->quit();
    QVERIFY(m_app->launcher().officeProcesses().isEmpty());
    QVERIFY(m_app->launcher().launch() != 0);
    UnoSpreadsheetApp other(options());
    QVERIFY_THROWS_NO_EXCEPTION(other.start());
    QVERIFY(other.isRunning());
    QVERIFY(!other.launchedOffice());
    QCOMPARE(other.lastStartMs(), 0); // attached, nothing started
    QVERIFY_THROWS_NO_EXCEPTION(m_app->start());
    QVERIFY(!m_app->launchedOffice());
    // One office serves the pipe.
    int offices = 0;
    for (qint64 pid : m_app->launcher().officeProcesses()) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command.open(QIODevice::ReadOnly) &&
            command.readAll().startsWith(QFile::encodeName(m_app->launcher().programDir() + "/soffice.bin")))
            ++offices;
    }
    QCOMPARE(offices, 1);
}

// An office's start on a busy machine takes many times as long as on an idle one: it is waited for as
// long as the office works at it, past the time an office that does nothing is given. An office that
// does nothing at all is given up after that time, and ended. Both are stand-ins for the office: a
// script that works in bursts with pauses between them (as a start gets the processor on a busy
// machine) before it starts the real office, and one that only waits.
void TestSpreadsheetOffice::aStartIsWaitedForAsLongAsTheOfficeWorksAtIt_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("starts");
    QTest::newRow("working slowly") << QByteArray("n=0\n"
                                                  "while [ $n -lt 15 ]; do\n"
                                                  "  i=0; while [ $i -lt 20000 ]; do i=$((i+1)); done\n"
                                                  "  sleep 0.1; n=$((n+1))\n"
                                                  "done\n"
                                                  "exec " +
                                                  QFile::encodeName(OfficeLauncher::defaultProgramDir()) +
                                                  "/soffice.bin \"$@\"\n")
                                    << true;
    QTest::newRow("doing nothing") << QByteArray("while :; do sleep 5; done\n") << false;
}

void TestSpreadsheetOffice::aStartIsWaitedForAsLongAsTheOfficeWorksAtIt() {
    QFETCH(QByteArray, script);
    QFETCH(bool, starts);
    const QString tag =
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString programDir = path(QStringLiteral("office-") + tag);
    QVERIFY(QDir().mkpath(programDir));
    QFile program(programDir + QStringLiteral("/soffice.bin"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n" + script);
    program.close();
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    OfficeOptions options;
    options.profileDir = path(QStringLiteral("profile-") + tag);
    options.pipeName =
        QStringLiteral("vostra_test_layer_%1_%2").arg(QCoreApplication::applicationPid()).arg(tag);
    options.programDir = programDir;
    options.mode = OfficeOptions::Mode::Headless;
    options.startTimeoutMs = 1000;
    UnoSpreadsheetApp office(options);
    QVERIFY(office.launcher().killWhenProcessEnds(QCoreApplication::applicationPid()));
    QElapsedTimer clock;
    clock.start();
    long failure = 0;
    QString why;
    try {
        office.start();
    } catch (const AppError& e) {
        failure = e.number();
        why = e.description();
    }
    qInfo("the start ended after %lld ms", clock.elapsed());
    if (starts) {
        QVERIFY2(failure == 0, qPrintable(why));
        QVERIFY(office.isRunning());
        QVERIFY(office.launchedOffice());
        QVERIFY2(office.lastStartMs() > options.startTimeoutMs,
                 qPrintable(QString::number(office.lastStartMs())));
        office.quit();
    } else {
        QCOMPARE(failure, long(err::OfficeUnavailable));
        QVERIFY2(why.contains(QStringLiteral("has done nothing for 1 seconds")), qPrintable(why));
        QVERIFY(!office.launchedOffice());
    }
    QVERIFY(office.launcher().officeProcesses().isEmpty());
}

QTEST_GUILESS_MAIN(TestSpreadsheetOffice)
#include "tst_spreadsheet_office.moc"
