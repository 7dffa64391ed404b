// The export run end to end against a real, headless LibreOffice: the demo database's report, a
// report written into a template with a macro, and the runs that end early. Every workbook is
// read back from the file the run saved. One office serves the whole program.

#include "CExcelExporter.h"
#include "ExportRunFixture.h"
#include "FlexGrid.h"
#include "NoResultsNotice.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "UnoSpreadsheetApp.h"
#include "basExportAssistant.h"
#include "basExporter.h"
#include "forms/MessageService.h"
#include "forms/ModalDriver.h"
#include "forms/ScreenPointer.h"
#include "frmEditReportQueries.h"
#include "frmEditUserQueryList.h"
#include "frmExportAssistant.h"
#include "frmOutputReport.h"
#include "frmQueryDestination.h"
#include "frmQueryParameters.h"
#include "ui_frmEditReportQueries.h"
#include "ui_frmOutputReport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>

using basExporter::RunEnd;
using exportfixture::Query;
using sheet::UnoSpreadsheetApp;
using sheet::WorkbookId;

namespace {
const QVariant Null;
QVariant v(const char* text) {
    return QVariant(QString::fromUtf8(text));
}

const char* kMacro =
    "Sub MarkDone()\n"
    "    Worksheets(\"Data\").Range(\"H1\").Value = \"macro ran\"\n"
    "    Worksheets(\"Data\").Range(\"H2\").Value = Worksheets(\"Data\").Cells(5, 2).Value + 100\n"
    "End Sub\n";
} // namespace

class TestExportRunOffice : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::shared_ptr<UnoSpreadsheetApp> office; // builds the template and reads back
    sheet::OfficeOptions officeOptions;        // the office every run but one attaches to
    QString templatePath;
    int readBacks = 0;

    QString path(const QString& name) const { return box->path(name); }
    void openDatabase(const QString& name, bool demo) {
        const QString file = path(name);
        if (demo)
            SurveySchema::createDemoDatabase(file);
        else
            SurveySchema::createSurveyDatabase(file, QString::fromLatin1(exportfixture::kSql));
        exportfixture::openAsTabulo(file);
    }
    RunEnd run(const QString& reportName, const QString& output) {
        MessageService::clear();
        MessageService::queueText(output);
        return basExporter::RunExport(reportName, 1);
    }
    // Opens a copy of what the run saved, so that the file on disk is what is checked.
    WorkbookId readBack(const QString& file) {
        const QString copy = path(QStringLiteral("read-back-%1.xls").arg(++readBacks));
        if (!QFile::copy(file, copy)) return 0;
        return office->openWorkbook(copy);
    }
    QStringList sheetNames(WorkbookId book) {
        QStringList out;
        for (int s = 1; s <= office->sheetCount(book); ++s)
            out << office->sheetName(book, s);
        return out;
    }

    // After a complete run, in the test's office (without windows, running before the run): the
    // file prompt, then where the workbook is, as the office cannot show it; the office runs on.
    bool toldWhereItIs(const QString& output) {
        const QList<MessageService::Shown> shown = MessageService::shown();
        return shown.size() == 2 &&
               shown.last().prompt ==
                   basExporter::NotShownText(output,
                                             QStringLiteral("it runs without windows on this computer")) &&
               office->isRunning();
    }

private slots:
    void initTestCase() {
        box = std::make_unique<testsupport::Sandbox>();
        officeOptions.profileDir = path(QStringLiteral("profile"));
        officeOptions.pipeName =
            QStringLiteral("vostra_test_export_run_%1").arg(QCoreApplication::applicationPid());
        officeOptions.mode = sheet::OfficeOptions::Mode::Headless;
        CExcelExporter::setApplicationFactory(
            [options = officeOptions] { return std::make_shared<UnoSpreadsheetApp>(options); });
        office = std::make_shared<UnoSpreadsheetApp>(officeOptions);
        QVERIFY(office->launcher().killWhenProcessEnds(QCoreApplication::applicationPid()));
        // However long the office takes to start on a busy machine: start() waits as long as it
        // works at its start.
        QVERIFY_THROWS_NO_EXCEPTION(office->start());

        templatePath = path(QStringLiteral("numbers-template.xls"));
        const WorkbookId book = office->createWorkbook(QString());
        office->renameSheet(book, 1, QStringLiteral("Notes"));
        office->insertSheet(book, 2, QStringLiteral("Data"));
        office->setCellText(book, 2, 1, 1, QStringLiteral("Numbers by week"));
        office->addMacroModule(book, QStringLiteral("Module1"), QString::fromLatin1(kMacro));
        office->saveAs(book, templatePath);
        office->close(book);
    }
    void cleanupTestCase() {
        CExcelExporter::releaseSharedState();
        if (office) {
            office->quit();
            QVERIFY(office->launcher().officeProcesses().isEmpty());
        }
        box.reset();
    }
    void init() {
        // A test that failed may have left the office down: the next one starts from a running
        // office instead of meeting an error nobody catches.
        if (office && !office->isRunning()) QVERIFY_THROWS_NO_EXCEPTION(office->start());
    }
    void cleanup() {
        g_oDatabase.Close();
        g_oFile = CFile();
        QVERIFY(!ScreenPointer::isHourglass());
    }

    void theDemoReportMakesAWorkbook() {
        openDatabase(QStringLiteral("demo.db3"), true);
        const QString output = path(QStringLiteral("Weekly summary.xls"));
        QCOMPARE(run(QStringLiteral("Weekly summary"), output), RunEnd::Complete);
        QVERIFY(toldWhereItIs(output));
        QCOMPARE(CExcelExporter::ExcelWorkbook(), 0); // headless: saved and closed

        const WorkbookId back = readBack(output);
        QVERIFY(back != 0);
        QCOMPARE(office->sheetCount(back), 2);
        QCOMPARE(office->sheetName(back, 1), QStringLiteral("Information"));
        QVERIFY(office->isSheetProtected(back, 1));
        // The catch from A1, the gear counts from G1 of the same sheet.
        QCOMPARE(office->cellValue(back, 2, 1, 1), v("Week"));
        QCOMPARE(office->cellValue(back, 2, 1, 2), v("Species"));
        QCOMPARE(office->cellValue(back, 2, 1, 7), v("ManagementUnit"));
        QVERIFY(office->cellValue(back, 2, 2, 1).toDouble() >= 27);
        QVERIFY(office->cellValue(back, 2, 2, 7).isValid());
        QCOMPARE(office->cellValue(back, 1, 6, 3), v("Weekly summary"));
        QCOMPARE(office->cellValue(back, 1, 11, 3), v("- qryCatchBySpeciesAndWeek"));
        QCOMPARE(office->cellValue(back, 1, 12, 7), v("- 2008"));
        QCOMPARE(office->cellValue(back, 1, 13, 7), v("- FirstWeek/LastWeek"));
        QCOMPARE(office->cellValue(back, 1, 14, 7), v("- 27/29"));
        office->close(back);
    }

    void aReportIntoATemplate() {
        openDatabase(QStringLiteral("numbers.db3"), false);
        const QVariant tmpl(templatePath);
        exportfixture::addQuery(
            {12, "qryNothing", Null, Null, 1, 9, Null, Null}); // empty, later: header only
        exportfixture::addQuery({3, "qryUpTo", tmpl, v("Data"), 4, 2, v("MarkDone"), v("3")});
        exportfixture::addQuery({8, "qryBetween", v("/nowhere/other.xls"), v("Notes"), 3, 1, Null, v("2/4")});
        const QString output = path(QStringLiteral("numbers.xls"));
        QCOMPARE(run(QStringLiteral("Weekly"), output), RunEnd::Complete);
        QVERIFY(toldWhereItIs(output));

        const WorkbookId back = readBack(output);
        QCOMPARE(sheetNames(back), QStringList({"Information", "Notes", "Data"}));
        auto data = [&](int r, int c) { return office->cellValue(back, 3, r, c); };
        auto notes = [&](int r, int c) { return office->cellValue(back, 2, r, c); };
        QCOMPARE(data(1, 1), v("Numbers by week")); // the template's own cell
        QCOMPARE(data(4, 2), v("N"));
        QCOMPARE(data(4, 3), v("Label"));
        QCOMPARE(data(5, 2), QVariant(1.0));
        QCOMPARE(data(7, 3), v("row 3"));
        QVERIFY(!data(8, 2).isValid());
        QCOMPARE(data(1, 8), v("macro ran"));
        QCOMPARE(data(2, 8), QVariant(101.0));
        QCOMPARE(notes(3, 1), v("Label"));
        QCOMPARE(notes(4, 1), v("row 2"));
        QCOMPARE(office->cellText(back, 2, 4, 2), QStringLiteral("03-03-2009"));
        QCOMPARE(notes(6, 1), v("row 4"));
        QCOMPARE(notes(1, 9), v("N")); // the empty query, on the sheet carried over
        QVERIFY(!notes(2, 9).isValid());
        auto info = [&](int r, int c) { return office->cellValue(back, 1, r, c); };
        QCOMPARE(info(2, 3), v("jdoe"));
        QCOMPARE(info(11, 3), v("- qryUpTo"));
        QCOMPARE(info(13, 3), v("- qryBetween"));
        QCOMPARE(info(14, 7), v("- 2/4"));
        QCOMPARE(info(15, 3), v("- qryNothing"));
        QCOMPARE(info(18, 2), v("*Use Excel Export Assistant to review further details"));
        office->close(back);
    }

    // A report made from nothing in the editors, as a user makes one in the Export Assistant:
    // New (name, description), Add/Delete... with Edit User Query List... (two saved queries
    // registered) and then the two chosen, Destination... (a template
    // with a macro) and Parameters..., then the toolbar's run; the workbook is read back.
    void aReportMadeInTheEditors() {
        openDatabase(QStringLiteral("editors.db3"), false);
        frmExportAssistant::registerWithTabulo();
        const QString output = path(QStringLiteral("made in the editors.xls"));
        qint32 outputID = 0;

        ModalDriver<frmExportAssistant>::set([&](frmExportAssistant& w) {
            ModalDriver<frmOutputReport>::set([&](frmOutputReport& f) {
                Ui::frmOutputReport* ui = f.ui();
                ui->txtNewReportName->selectAll();
                QTest::keyClicks(ui->txtNewReportName, QStringLiteral("Numbers for the crew"));
                ui->txtDescription->selectAll();
                QTest::keyClicks(ui->txtDescription, QStringLiteral("Rows up to three, and two to four"));
                f.cmdOK_Click();
                outputID = ui->lblOutputID->text().toInt();
                // No query is registered yet: Edit User Query List... registers two saved queries.
                ModalDriver<frmEditReportQueries>::set([&](frmEditReportQueries& e) {
                    QCOMPARE(e.ui()->lstAvailableUserQueries->count(), 0);
                    e.cmdAdd_Click();
                });
                ModalDriver<frmEditUserQueryList>::set([&](frmEditUserQueryList& u) {
                    for (const QString& name : {QStringLiteral("qryUpTo"), QStringLiteral("qryBetween")}) {
                        u.lstQueryDefs()->setCurrentItem(
                            u.lstQueryDefs()->findItems(name, Qt::MatchExactly).value(0));
                        u.cmdSelect_Click();
                    }
                    u.cmdOK_Click();
                });
                f.cmdAddQueries_Click();
                ModalDriver<frmEditUserQueryList>::reset();
                ModalDriver<frmEditReportQueries>::set([&](frmEditReportQueries& e) {
                    for (const QString& name : {QStringLiteral("qryBetween"), QStringLiteral("qryUpTo")}) {
                        QListWidget* available = e.ui()->lstAvailableUserQueries;
                        available->setCurrentItem(available->findItems(name, Qt::MatchExactly).value(0));
                        e.cmdSelect_Click();
                    }
                    e.cmdOK_Click();
                });
                f.cmdAddQueries_Click();
                ModalDriver<frmEditReportQueries>::reset();
                QCOMPARE(ui->lstReportQueries->count(), 2);
                // Destination... and Parameters... on the report's first query; each dialog lists
                // every registered query, so the second one is set there too.
                ui->lstReportQueries->setCurrentRow(0);
                QCOMPARE(ui->lstReportQueries->currentItem()->text(), QStringLiteral("qryUpTo"));
                const auto choose = [](QComboBox* list, const QString& name) {
                    list->setCurrentIndex(list->findText(name));
                    emit list->activated(list->currentIndex());
                };
                ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& d) {
                    QCOMPARE(d.cboQueryName()->currentText(), QStringLiteral("qryUpTo"));
                    const QStringList upToBoxes{templatePath, QStringLiteral("Data"), QStringLiteral("4"),
                                                QStringLiteral("2")};
                    for (int i = 0; i < 4; ++i)
                        d.txtDestination(i)->setText(upToBoxes.at(i));
                    d.msflxExcelMacros()->setTextMatrix(1, 1, QStringLiteral("MarkDone"));
                    d.txtDestination_Validate();
                    choose(d.cboQueryName(), QStringLiteral("qryBetween"));
                    const QStringList betweenBoxes{templatePath, QStringLiteral("Notes"), QStringLiteral("3"),
                                                   QStringLiteral("1")};
                    for (int i = 0; i < 4; ++i)
                        d.txtDestination(i)->setText(betweenBoxes.at(i));
                    d.txtDestination_Validate();
                    d.cmdOK_Click();
                    QCOMPARE(d.result(), int(QDialog::Accepted));
                });
                f.cmdDestination_Click();
                ModalDriver<frmQueryParameters>::set([&](frmQueryParameters& p) {
                    QCOMPARE(p.cboQueryName()->currentText(), QStringLiteral("qryUpTo"));
                    p.msflxQueryParameters()->setTextMatrix(1, 1, QStringLiteral("3"));
                    p.msflxQueryParameters_Leave();
                    choose(p.cboQueryName(), QStringLiteral("qryBetween"));
                    p.msflxQueryParameters()->setTextMatrix(1, 1, QStringLiteral("2"));
                    p.msflxQueryParameters()->setTextMatrix(2, 1, QStringLiteral("4"));
                    p.msflxQueryParameters_Leave();
                    p.cmdOK_Click();
                    QCOMPARE(p.result(), int(QDialog::Accepted));
                });
                f.cmdParameters_Click();
                ModalDriver<frmQueryDestination>::reset();
                ModalDriver<frmQueryParameters>::reset();
                dao::Recordset saved = g_oDatabase.OpenRecordset(QStringLiteral(
                    "SELECT ExcelSheetName, ExcelMacros, DefaultQueryParameters FROM tblUserQueries "
                    "ORDER BY QueryID"));
                QCOMPARE(saved.Fields(0).toString(), QStringLiteral("Data"));
                QCOMPARE(saved.Fields(1).toString(), QStringLiteral("MarkDone"));
                QCOMPARE(saved.Fields(2).toString(), QStringLiteral("3"));
                saved.MoveNext();
                QCOMPARE(saved.Fields(0).toString(), QStringLiteral("Notes"));
                QCOMPARE(saved.Fields(2).toString(), QStringLiteral("2/4"));
                f.cmdCancel_Click();
            });
            w.mnuFileNew_Click();
            ModalDriver<frmOutputReport>::reset();
            // The toolbar runs the report chosen in the tree.
            QTreeWidgetItem* reports =
                w.tvReports()
                    ->findItems(QStringLiteral("Output Report"), Qt::MatchExactly | Qt::MatchRecursive)
                    .value(0);
            QVERIFY(reports);
            reports->setExpanded(true);
            for (int i = 0; i < reports->childCount(); ++i)
                if (CExportAssistant::idOf(reports->child(i)) == outputID)
                    w.tvReports()->setCurrentItem(reports->child(i));
            QCOMPARE(w.tvReports()->currentItem()->text(0), QStringLiteral("Numbers for the crew"));
            MessageService::clear();
            MessageService::queueText(output);
            w.tbToolBar_ButtonClick(QStringLiteral("xl"));
        });
        basExportAssistant::ShowExportAssistant();
        ModalDriver<frmExportAssistant>::reset();
        frmExportAssistant::unload();
        basExportAssistant::setModel(nullptr);
        QVERIFY(outputID > 0);
        QVERIFY(toldWhereItIs(output));

        const WorkbookId back = readBack(output);
        QCOMPARE(sheetNames(back), QStringList({"Information", "Notes", "Data"}));
        auto data = [&](int r, int c) { return office->cellValue(back, 3, r, c); };
        auto notes = [&](int r, int c) { return office->cellValue(back, 2, r, c); };
        auto info = [&](int r, int c) { return office->cellValue(back, 1, r, c); };
        QCOMPARE(data(1, 1), v("Numbers by week")); // the template's own cell
        QCOMPARE(data(4, 2), v("N"));
        QCOMPARE(data(7, 3), v("row 3"));
        QVERIFY(!data(8, 2).isValid());
        QCOMPARE(data(1, 8), v("macro ran"));
        QCOMPARE(notes(3, 1), v("Label"));
        QCOMPARE(notes(4, 1), v("row 2"));
        QCOMPARE(notes(6, 1), v("row 4"));
        QCOMPARE(info(6, 3), v("Numbers for the crew"));
        QCOMPARE(info(11, 3), v("- qryUpTo"));
        QCOMPARE(info(13, 3), v("- qryBetween"));
        office->close(back);
    }

    // With only the windowless office installed, a complete run cannot show its workbook: the user is
    // told where it was saved, and the office the run started for it ends with the run (the one that
    // was running before a run, the test's own, runs on: see toldWhereItIs).
    void theOfficeARunStartedEndsWhenItCannotShowTheWorkbook() {
        openDatabase(QStringLiteral("unseen.db3"), false);
        exportfixture::addQuery({1, "qryUpTo", QVariant(templatePath), v("Data"), 4, 2, Null, v("3")});
        sheet::OfficeOptions own = officeOptions;
        own.profileDir = path(QStringLiteral("own-profile"));
        own.pipeName = officeOptions.pipeName + QStringLiteral("_own");
        const sheet::OfficeLauncher launcher(own);
        QVERIFY(launcher.officeProcesses().isEmpty());
        // However the test ends, the office must not outlive it.
        QVERIFY(launcher.killWhenProcessEnds(QCoreApplication::applicationPid()));
        CExcelExporter::releaseSharedState();
        CExcelExporter::setApplicationFactory([own] { return std::make_shared<UnoSpreadsheetApp>(own); });
        const auto shared = qScopeGuard([this] {
            CExcelExporter::releaseSharedState();
            CExcelExporter::setApplicationFactory(
                [options = officeOptions] { return std::make_shared<UnoSpreadsheetApp>(options); });
        });

        const QString output = path(QStringLiteral("unseen.xls"));
        QCOMPARE(run(QStringLiteral("Weekly"), output), RunEnd::Complete);
        QCOMPARE(MessageService::shown().size(), 2);
        QCOMPARE(
            MessageService::lastShown().prompt,
            basExporter::NotShownText(output, QStringLiteral("it runs without windows on this computer")));
        QCOMPARE(MessageService::lastShown().style, int(vb::Information));
        const QList<qint64> left = launcher.officeProcesses();
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("%1 office processes left").arg(left.size())));
        const WorkbookId back = readBack(output);
        QVERIFY(back != 0);
        QCOMPARE(office->cellValue(back, 3, 5, 2), QVariant(1.0));
        office->close(back);
    }

    // A report query does only what the judge allows, also while it is read: a pragma function that
    // does more than report (pragma_optimize runs ANALYZE, which writes statistics into the file),
    // in whatever place of the query, and a function that changes the connection are refused and
    // change nothing; what only reads makes its workbook, also with a comment after its last ";".
    // The survey file keeps its bytes either way.
    void aReportQueryNeverChangesTheSurveyFile_data() {
        QTest::addColumn<QStringList>("setup"); // statements run on the file before the report
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows"); // -1: refused
        const QStringList none;
        QTest::newRow("pragma_optimize") << none << "SELECT * FROM pragma_optimize" << -1;
        QTest::newRow("pragma_optimize with a mask")
            << none << "SELECT count(*) FROM pragma_optimize(0x10002)" << -1;
        QTest::newRow("pragma_optimize in a union")
            << none << "SELECT N FROM tblNumbers UNION ALL SELECT * FROM pragma_optimize" << -1;
        QTest::newRow("pragma_optimize in a subquery")
            << none << "SELECT N, (SELECT count(*) FROM main.PRAGMA_OPTIMIZE) FROM tblNumbers" << -1;
        QTest::newRow("pragma_optimize in a view")
            << QStringList{"CREATE VIEW vOptimize AS SELECT * FROM pragma_optimize"}
            << "SELECT * FROM vOptimize" << -1;
        QTest::newRow("a setting through a pragma function")
            << none << "SELECT * FROM pragma_foreign_keys" << -1;
        QTest::newRow("a tokenizer registered")
            << none << "SELECT fts3_tokenizer('mine', fts3_tokenizer('simple'))" << -1;
        QTest::newRow("an extension loaded") << none << "SELECT load_extension('libnothing')" << -1;
        QTest::newRow("ANALYZE after a query") << none << "SELECT N FROM tblNumbers; ANALYZE" << -1;
        QTest::newRow("a table's columns") << none << "SELECT name FROM pragma_table_info('tblNumbers')" << 3;
        QTest::newRow("json") << none << "SELECT value FROM json_each('[1, 2]')" << 2;
        QTest::newRow("a comment after the last ;")
            << none << "SELECT N FROM tblNumbers WHERE N < 5; -- all rows" << 4;
        QTest::newRow("comments after it")
            << none << "SELECT N FROM tblNumbers WHERE N < 5; /* c */ ; -- end" << 4;
        QTest::newRow("a table named like a pragma function")
            << QStringList{"CREATE TABLE pragma_optimize (N INTEGER PRIMARY KEY)",
                           "INSERT INTO pragma_optimize VALUES (1), (2)"}
            << "SELECT * FROM pragma_optimize" << 2;
        QTest::newRow("a full-text search")
            << QStringList{"CREATE VIRTUAL TABLE tblNotes USING fts5(Body)",
                           "INSERT INTO tblNotes VALUES ('net checked twice'), ('high water')"}
            << "SELECT Body FROM tblNotes WHERE tblNotes MATCH 'net'" << 1;
    }
    void aReportQueryNeverChangesTheSurveyFile() {
        QFETCH(QStringList, setup);
        QFETCH(QString, sql);
        QFETCH(int, rows);
        const QString name = QStringLiteral("judged-%1.db3").arg(QTest::currentDataTag()).replace(' ', '-');
        openDatabase(name, false);
        // An index the report's connection has used: PRAGMA optimize analyses such tables.
        setup << QStringLiteral("CREATE INDEX ixNumbersLabel ON tblNumbers (Label)");
        for (const QString& statement : setup)
            g_oDatabase.Execute(statement);
        g_oDatabase.Execute(QStringLiteral("INSERT INTO MSysQueries (Name, SQL) VALUES ('qryJudged', ?)"),
                            {sql});
        exportfixture::addQuery({1, "qryJudged", QVariant(templatePath), v("Data"), 1, 1, Null, Null});
        // The file is read with no connection open, so that no lock of the program is dropped.
        const auto bytes = [this, &name] {
            g_oDatabase.Close();
            QFile file(path(name));
            const QByteArray all = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            file.close();
            exportfixture::openAsTabulo(path(name));
            return all;
        };
        const QByteArray before = bytes();
        QCOMPARE(g_oDatabase.OpenRecordset(QStringLiteral("SELECT N FROM tblNumbers WHERE Label = 'row 3'"))
                     .Fields(0)
                     .toInt(),
                 3);

        const QString output = path(QStringLiteral("judged.xls"));
        QFile::remove(output);
        const RunEnd end = run(QStringLiteral("Weekly"), output);
        // The file first: whatever the run said, nothing of it may have changed.
        QCOMPARE(g_oDatabase
                     .OpenRecordset(QStringLiteral(
                         "SELECT group_concat(name) FROM sqlite_schema WHERE name LIKE 'sqlite_stat%'"))
                     .Fields(0)
                     .toString(),
                 QString());
        bool registered = true;
        try {
            g_oDatabase.OpenRecordset(QStringLiteral("SELECT fts3_tokenizer('mine')"));
        } catch (const AppError&) {
            registered = false;
        }
        QVERIFY(!registered);
        QVERIFY(bytes() == before);
        if (rows < 0) {
            QCOMPARE(end, RunEnd::Failed);
            QCOMPARE(MessageService::lastShown().prompt,
                     basExporter::ChangesDataText(QStringLiteral("qryJudged")));
            QVERIFY(!QFile::exists(output));
            return;
        }
        QCOMPARE(end, RunEnd::Complete);
        QVERIFY(toldWhereItIs(output));
        const WorkbookId back = readBack(output);
        QVERIFY(office->cellValue(back, 3, rows + 1, 1).isValid());
        QVERIFY(!office->cellValue(back, 3, rows + 2, 1).isValid());
        office->close(back);
    }

    void runsThatEndEarly_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariant>("parameters");
        QTest::addColumn<QVariant>("sheet");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing parameters") << "qryUpTo" << Null << v("Data")
                                            << basExporter::MissingParametersText(QStringLiteral("qryUpTo"));
        QTest::newRow("wrong number of parameters")
            << "qryBetween" << v("1") << v("Data")
            << basExporter::WrongParameterCountText(QStringLiteral("qryBetween"));
        QTest::newRow("no results") << "qryNothing" << Null << v("Data") << basExporter::NoResultsText();
        QTest::newRow("65,536 rows") << "qryCount" << v("65536") << v("Data")
                                     << CExcelExporter::RowLimitMessage(65536, 1, QStringLiteral("x.xls"));
        QTest::newRow("a sheet missing")
            << "qryAll" << Null << v("Summary")
            << basExporter::MessageFor(
                   AppError(
                       CExcelExporter::ErrNoSuchSheet, {},
                       QStringLiteral("There is no worksheet named 'Summary' in the template '%1', whose "
                                      "sheets are 'Notes', 'Data'.")
                           .arg(templatePath)))
                   .text;
    }
    // A run that ends early leaves no file, leaves the user's document in the office open and
    // unsaved, and leaves the office (running before the run) running.
    void runsThatEndEarly() {
        QFETCH(QString, query);
        QFETCH(QVariant, parameters);
        QFETCH(QVariant, sheet);
        QFETCH(QString, message);
        openDatabase(QStringLiteral("early-%1.db3")
                         .arg(QTest::currentDataTag())
                         .replace(QLatin1Char(' '), QLatin1Char('-')),
                     false);
        exportfixture::addQuery({1, query, QVariant(templatePath), sheet, 1, 1, Null, parameters});
        QVERIFY(QDir().mkpath(path(QStringLiteral("early"))));
        const QString output = path(QStringLiteral("early/early.xls"));
        QFile::remove(output);
        // The user works in a document of their own in the same office.
        const QString own = path(QStringLiteral("early/budget.xls"));
        QFile::remove(own);
        QVERIFY(QFile::copy(templatePath, own));
        QFile ownFile(own);
        QVERIFY(ownFile.open(QIODevice::ReadOnly));
        const QByteArray ownBytes = ownFile.readAll();
        ownFile.close();
        const WorkbookId ownBook = office->openWorkbook(own);
        office->setCellText(ownBook, 1, 5, 5, QStringLiteral("typed, not saved"));

        QCOMPARE(run(QStringLiteral("Weekly"), output), RunEnd::Failed);
        QCOMPARE(MessageService::lastShown().prompt, message);
        QVERIFY(office->isRunning());
        QVERIFY(office->workbooks().contains(ownBook));
        QCOMPARE(office->cellValue(ownBook, 1, 5, 5), v("typed, not saved"));
        QVERIFY(ownFile.open(QIODevice::ReadOnly));
        QCOMPARE(ownFile.readAll(), ownBytes);
        ownFile.close();
        office->close(ownBook);
        QCOMPARE(QDir(path(QStringLiteral("early"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"budget.xls"}));

        // With nothing else open, the office that was running before the run still runs.
        QCOMPARE(run(QStringLiteral("Weekly"), output), RunEnd::Failed);
        QVERIFY(office->isRunning());
        QVERIFY(office->workbooks().isEmpty());
        QVERIFY(!QFile::exists(output));
    }

    // After "Do you want to replace it?" Yes, the earlier workbook stays as it was until a run
    // completes; a workbook open in the office is not replaced at all.
    void replacingAWorkbook() {
        openDatabase(QStringLiteral("replace.db3"), false);
        exportfixture::addQuery({1, "qryUpTo", QVariant(templatePath), v("Data"), 4, 2, Null, v("3")});
        QVERIFY(QDir().mkpath(path(QStringLiteral("replace"))));
        const QString output = path(QStringLiteral("replace/report.xls"));
        QCOMPARE(run(QStringLiteral("Weekly"), output), RunEnd::Complete);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray earlier = file.readAll();
        file.close();

        g_oDatabase.Execute(QStringLiteral("UPDATE tblUserQueries SET ExcelSheetName = 'Summary'"));
        MessageService::clear();
        MessageService::queueText(output);
        MessageService::queueAnswer(vb::Yes);
        QCOMPARE(basExporter::RunExport(QStringLiteral("Weekly"), 1), RunEnd::Failed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        file.close();
        QCOMPARE(QDir(path(QStringLiteral("replace"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"report.xls"}));

        // Open in the office: refused up front, naming the file.
        g_oDatabase.Execute(QStringLiteral("UPDATE tblUserQueries SET ExcelSheetName = 'Data', "
                                           "DefaultQueryParameters = '5'"));
        const WorkbookId open = office->openWorkbook(output);
        MessageService::clear();
        QCOMPARE(run(QStringLiteral("Weekly"), output), RunEnd::Cancelled);
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("The file '") + output +
                     QStringLiteral("' is open in LibreOffice or another program.  Close it there, then "
                                    "run the report again."));
        office->close(open);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        file.close();

        MessageService::clear();
        MessageService::queueText(output);
        MessageService::queueAnswer(vb::Yes);
        QCOMPARE(basExporter::RunExport(QStringLiteral("Weekly"), 1), RunEnd::Complete);
        const WorkbookId back = readBack(output);
        QCOMPARE(office->cellValue(back, 3, 9, 2), QVariant(5.0));
        office->close(back);
        QCOMPARE(QDir(path(QStringLiteral("replace"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"report.xls"}));
    }

    // A finished estimate whose run stored no summaries (one of an earlier version of the program,
    // finished while Tabulo had the file open): the report has them worked out before it reads them.
    // When another program keeps the file from it meanwhile, the report says that they are missing,
    // why, and how to get them, and makes no workbook; once the file is free the report goes through.
    void anEstimateRunByAnEarlierVersionGetsItsSummaries_data() {
        QTest::addColumn<bool>("fileHeld");
        QTest::newRow("worked out for the report") << false;
        QTest::newRow("another program is saving") << true;
    }
    void anEstimateRunByAnEarlierVersionGetsItsSummaries() {
        QFETCH(bool, fileHeld);
        openDatabase(QStringLiteral("earlier run %1.db3").arg(int(fileHeld)), true);
        const QString file = g_oDatabase.Name();
        testsupport::runScriptOn(
            file,
            QStringLiteral(
                "INSERT INTO tblOUTPUT_CATCH VALUES (1, 0, 2008, 27, 1, 1, 1, 120), (1, 1, 2008, 27, 1, 1, "
                "1, "
                "110), (1, 2, 2008, 27, 1, 1, 1, 130), (1, 3, 2008, 27, 1, 1, 1, 125), (1, 4, 2008, 27, 1, "
                "1, "
                "1, 115);"
                "INSERT INTO tblOUTPUT_Cpue VALUES (1, 0, 2008, 27, 1, 1, 1, 0.5), (1, 1, 2008, 27, 1, 1, 1, "
                "0.25), (1, 2, 2008, 27, 1, 1, 1, 0.75);"
                "INSERT INTO tblOUTPUT_SpecialCasesToReview (EstimateID, Year, Week, ManagementUnitID, "
                "GearTypeID, SpeciesID) VALUES (1, 2008, 28, 1, 1, 1), (1, 2008, 27, 1, 1, 2);"
                "INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, ReplicatesStored, "
                "RunFinished) VALUES (1, 5, 5, 1);"));
        const QString output = path(QStringLiteral("catch estimate %1.xls").arg(int(fileHeld)));
        if (fileHeld) {
            testsupport::OtherProcessLock saving(file, testsupport::OtherProcessLock::Kind::Write,
                                                 QStringLiteral("UPDATE tblSpecies SET Name = Name"));
            MessageService::clear();
            MessageService::queueText(output);
            QCOMPARE(basExporter::RunExport(QStringLiteral("Catch estimate"), 2), RunEnd::Failed);
            QCOMPARE(MessageService::shown().size(), 1);
            QCOMPARE(MessageService::shown().first().prompt,
                     NoResultsNotice::missingSummariesText(
                         QStringLiteral("Weeks 27-29 of 2008, weekly"),
                         QStringLiteral("The survey database is locked by another user or program.")));
            QVERIFY(!QFile::exists(output));
            QVERIFY(g_oDatabase.EstimatesWithoutSummaries().contains(1));
        }
        MessageService::clear();
        MessageService::queueText(output);
        QCOMPARE(basExporter::RunExport(QStringLiteral("Catch estimate"), 2), RunEnd::Complete);

        // Species by name: Chinook (every stratum sent to review), then Sockeye.
        const WorkbookId back = readBack(output);
        QCOMPARE(office->cellValue(back, 2, 2, 2), v("Chinook salmon"));
        QCOMPARE(office->cellValue(back, 2, 2, 3), QVariant());
        QCOMPARE(office->cellValue(back, 2, 2, 10), QVariant(1.0));
        QCOMPARE(office->cellValue(back, 2, 3, 2), v("Sockeye salmon"));
        // Catch 120 over 110, 130, 125, 115: standard error sqrt(250 / 3), 110 and 130, 4 replicates,
        // 1 stratum summed and 1 without an estimate.
        QCOMPARE(office->cellValue(back, 2, 3, 3), QVariant(120.0));
        QVERIFY(std::abs(office->cellValue(back, 2, 3, 4).toDouble() - std::sqrt(250.0 / 3.0)) < 1e-9);
        QCOMPARE(office->cellValue(back, 2, 3, 5), QVariant(110.0));
        QCOMPARE(office->cellValue(back, 2, 3, 6), QVariant(130.0));
        QCOMPARE(office->cellValue(back, 2, 3, 7), QVariant(4.0));
        QCOMPARE(office->cellValue(back, 2, 3, 9), QVariant(1.0));
        QCOMPARE(office->cellValue(back, 2, 3, 10), QVariant(1.0));
        // The stratum's catch (from L) and CPUE (from X), each with its spread.
        QCOMPARE(office->cellValue(back, 2, 2, 18), QVariant(120.0));
        QVERIFY(std::abs(office->cellValue(back, 2, 2, 19).toDouble() - std::sqrt(250.0 / 3.0)) < 1e-9);
        QCOMPARE(office->cellValue(back, 2, 2, 22), QVariant(4.0));
        QCOMPARE(office->cellValue(back, 2, 2, 30), QVariant(0.5));
        QVERIFY(std::abs(office->cellValue(back, 2, 2, 31).toDouble() - std::sqrt(0.125)) < 1e-9);
        QCOMPARE(office->cellValue(back, 2, 2, 32), QVariant(0.25));
        QCOMPARE(office->cellValue(back, 2, 2, 33), QVariant(0.75));
        QCOMPARE(office->cellValue(back, 2, 2, 34), QVariant(2.0));
        office->close(back);
        QVERIFY(g_oDatabase.EstimatesWithoutSummaries().isEmpty());
    }
};

int main(int argc, char** argv) {
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QApplication app(argc, argv);
    TestExportRunOffice t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_export_run_office.moc"
