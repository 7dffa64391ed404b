// The report exporter against the in-memory office: creating the output workbook, writing a
// query's rows, the row limit, macros, the Information sheet and what a failed run leaves.

#include "AppError.h"
#include "CExcelExporter.h"
#include "FakeSpreadsheetApp.h"
#include "SpreadsheetErrors.h"
#include "TestSupport.h"
#include "WorkbookFiles.h"
#include "forms/MessageService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using sheet::FakeSpreadsheetApp;

using testsupport::errorOf;

namespace {

// Builds a four-column recordset of INTEGER, TEXT, DATETIME and REAL fields with count rows. Row i
// holds week i+1, a Null unit when i is 1 and a text unit otherwise, a timestamp whose day is 5 +
// i % 20, and a catch of 2.5 * i. The second row (i = 1), for example, gives week 2, Null, day 6
// and 2.5.
dao::Recordset catchRows(long count = 3) {
    std::vector<std::vector<QVariant>> rows;
    for (long i = 0; i < count; ++i)
        rows.push_back(
            {QVariant(qlonglong(i + 1)), i == 1 ? QVariant() : QVariant(QStringLiteral("Lower River")),
             QVariant(QDateTime(QDate(2009, 3, 5 + int(i % 20)), QTime(14, 30))), QVariant(2.5 * double(i))});
    // The first list gives the field names, which the exporter writes as the header row unless a
    // caption replaces them. The second list gives the field types.
    return dao::Recordset(
        {QStringLiteral("Week"), QStringLiteral("Unit"), QStringLiteral("Seen"), QStringLiteral("Catch")},
        {QStringLiteral("INTEGER"), QStringLiteral("TEXT"), QStringLiteral("DATETIME"),
         QStringLiteral("REAL")},
        std::move(rows));
}

} // namespace

// The per-test state is rebuilt in init and released in cleanup. The exporter itself keeps static
// shared state, such as the office, the open workbook and the output path. For that reason every
// test constructs throwaway CExcelExporter objects and reads results through the static accessors.
class TestExcelExporter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createAsksBeforeReplacing_data();
    void createAsksBeforeReplacing();
    void emptyFileNameIsRefused();
    void everyTemplateIsUsed_data();
    void everyTemplateIsUsed();
    void aFileOpenElsewhereIsRefused_data();
    void aFileOpenElsewhereIsRefused();
    void theFileIsReplacedOnlyByACompleteWorkbook();
    void replacingKeepsTheUsersFile_data();
    void replacingKeepsTheUsersFile();
    void staleWorkingFilesAreRemovedByTheNextRun();
    void aKilledRunsWorkingFileGoesWithTheNextRun();
    void aLockFileNoProgramHoldsIsOfferedForRemoval();
    void aFailureNamesTheUsersFile();
    void nameWithoutExtensionIsSavedAsXls();
    void creationFailures_data();
    void creationFailures();
    void closedOfficeIsReplaced();

    void exportWritesHeaderAndRemainingRows();
    void exportToFirstSheetWhenNoneNamed();
    void exportFailuresBeforeTheRows_data();
    void exportFailuresBeforeTheRows();
    void failureWhileCopyingRowsIsReported();
    void rowLimitCountsTheTargetRow_data();
    void rowLimitCountsTheTargetRow();
    void columnLimitCountsTheTargetColumn_data();
    void columnLimitCountsTheTargetColumn();
    void autoFitFollowsTheOption();

    void informationSheetLayout();
    void informationSheetThatExistsFails();
    void macrosRunByName();
    void terminateClosesOnlyTheRunsWorkbook();
    void terminateEndsAnOfficeWithNothingElseOpen();
    void visibleAndAutoFilterAndInstance();

private:
    // Passes the exporter's own NewExcelInstance flag, so whether a running office is reused is
    // decided by the state left by earlier calls in the same test.
    bool create(const QString& name = QStringLiteral("out.xls"),
                const QString& templ = QStringLiteral("/t/catch.xls")) {
        return CExcelExporter().CreateExcelFile(m_box->path(name), templ, CExcelExporter::NewExcelInstance());
    }
    FakeSpreadsheetApp& fake() { return *m_fake; }
    // Every file in the sandbox, hidden ones too.
    QStringList files() const {
        return QDir(m_box->path(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The exporter's current workbook. The tests expect 0 once the workbook has been saved and
    // handed over, or when creation failed.
    sheet::WorkbookId book() const { return CExcelExporter::ExcelWorkbook(); }

    // A fresh directory for each test; each file path a test uses is resolved inside it.
    std::unique_ptr<testsupport::Sandbox> m_box;
    // Handed out by the factory on every call, so a restarted office is the same fake object and
    // its counters and log run across restarts.
    std::shared_ptr<FakeSpreadsheetApp> m_fake;
    // Counts how often the exporter asked for an office, which tells the tests whether a new
    // office was started.
    int m_factoryCalls = 0;
    // Read through the autoFit option callback on each export, so a test can change it between two
    // exports.
    bool m_autoFit = true;
};

void TestExcelExporter::init() {
    m_box = std::make_unique<testsupport::Sandbox>();
    m_fake = std::make_shared<FakeSpreadsheetApp>();
    m_fake->addTemplate(QStringLiteral("/t/catch.xls"), {QStringLiteral("Notes"), QStringLiteral("Data")},
                        {{QStringLiteral("MarkDone"), [](FakeSpreadsheetApp& app, sheet::WorkbookId b) {
                              app.setCellText(b, 2, 1, 8, QStringLiteral("macro ran"));
                          }}});
    m_factoryCalls = 0;
    m_autoFit = true;
    // Clears the static state a previous test may have left, before the factory and option are
    // installed for this one.
    CExcelExporter::releaseSharedState();
    // Each call the exporter makes to start an office increments the counter and returns the same
    // fake.
    CExcelExporter::setApplicationFactory([this] {
        ++m_factoryCalls;
        return m_fake;
    });
    CExcelExporter::setAutoFitOption([this] { return m_autoFit; });
}

void TestExcelExporter::cleanup() {
    // Releases the exporter's hold on the fake before the sandbox directory is deleted.
    CExcelExporter::releaseSharedState();
    m_box.reset();
}

void TestExcelExporter::createAsksBeforeReplacing_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("created");
    // In the "new file" row no file exists, so no answer is queued and the answer column goes
    // unused.
    QTest::newRow("new file") << false << 0 << true;
    QTest::newRow("replace: yes") << true << int(vb::Yes) << true;
    QTest::newRow("replace: no") << true << int(vb::No) << false;
}

void TestExcelExporter::createAsksBeforeReplacing() {
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, created);
    const QString file = m_box->path(QStringLiteral("out.xls"));
    if (exists) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        // The queued answer is consumed by the replace question, which is the first prompt shown.
        MessageService::queueAnswer(answer);
    }
    QCOMPARE(create(), created);
    const auto shown = MessageService::shown();
    if (!exists) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown.first().prompt,
                 QStringLiteral("A file named '") + file +
                     QStringLiteral("' already exists for the given path. Do you want to replace it?"));
        QCOMPARE(shown.first().style, int(vb::YesNo | vb::Exclamation));
    }
    if (created) {
        // After a successful create, the exporter has recorded the output file and marked that no
        // new office is needed on the next run.
        QCOMPARE(CExcelExporter::OutputFile(), file);
        QVERIFY(!CExcelExporter::NewExcelInstance());
        // The chosen file is as it was until the workbook is complete.
        QCOMPARE(QFile::exists(file), exists);
        // The office has written only a working file so far; the user's file is not yet a saved
        // workbook.
        if (exists) QVERIFY(!fake().savedFile(file));
        CExcelExporter().SaveWorkbook();
        QVERIFY(fake().savedFile(file));
        // Saving moves the working file into place, so the chosen name is the only file left in
        // the folder.
        QCOMPARE(files(), QStringList({"out.xls"}));
    } else {
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last().prompt,
                 QStringLiteral("Output request cancelled.  Try again using a different name."));
        QCOMPARE(shown.last().style, int(vb::Information));
        // A "No" answer stops the run before any office call, and the earlier content survives
        // untouched.
        QVERIFY(fake().log().isEmpty()); // no office started, nothing made
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
    }
}

void TestExcelExporter::emptyFileNameIsRefused() {
    try {
        // The check on the name comes before any office is started, even with a new instance
        // requested.
        CExcelExporter().CreateExcelFile(QString(), QStringLiteral("/t/catch.xls"), true);
        QFAIL("no error");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), -2147220991L);
        QCOMPARE(e.source(), QStringLiteral("CExcelExporter::CreateExcelFile"));
        QCOMPARE(e.description(), QStringLiteral("Zero lengthed file name passed."));
    }
}

void TestExcelExporter::everyTemplateIsUsed_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<int>("sheets");
    QTest::newRow("xls") << "/t/catch.xls" << 2;
    QTest::newRow("XLS") << "/t/catch.XLS" << 2;
    QTest::newRow("xlsx") << "/t/catch.xlsx" << 2;
    QTest::newRow("xlsm") << "/t/catch.xlsm" << 2;
    QTest::newRow("ods") << "/t/catch.ods" << 2;
    // An empty template path gives a plain workbook with a single sheet. Every other row opens a
    // registered two-sheet template.
    QTest::newRow("none") << "" << 1;
}

void TestExcelExporter::everyTemplateIsUsed() {
    QFETCH(QString, templ);
    QFETCH(int, sheets);
    // Registers each case and extension variant as its own template in the fake, so each row
    // proves the exporter passes the path through as given.
    for (const char* other : {"/t/catch.XLS", "/t/catch.xlsx", "/t/catch.xlsm", "/t/catch.ods"})
        fake().addTemplate(QLatin1String(other), {QStringLiteral("A"), QStringLiteral("B")});
    QVERIFY(create(QStringLiteral("out.xls"), templ));
    QCOMPARE(fake().sheetCount(book()), sheets);
    QCOMPARE(fake().book(book()).templatePath, templ);
    // A template the office cannot read is refused, not passed over.
    CExcelExporter::releaseSharedState();
    try {
        // This path is not registered in the fake, so the office refuses it, and the create must
        // raise instead of falling back to a blank workbook.
        create(QStringLiteral("other.xls"), QStringLiteral("/t/not-a-workbook.txt"));
        QFAIL("no error");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), CExcelExporter::ErrCannotCreate);
        QVERIFY(!e.description().isEmpty()); // the office's reason
    }
}

void TestExcelExporter::aFileOpenElsewhereIsRefused_data() {
    QTest::addColumn<bool>("inOurOffice");
    QTest::newRow("another program's lock file") << false;
    QTest::newRow("open in our office") << true;
}

void TestExcelExporter::aFileOpenElsewhereIsRefused() {
    QFETCH(bool, inOurOffice);
    const QString file = m_box->path(QStringLiteral("out.xls"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    if (inOurOffice) {
        // Puts the exporter in possession of the office, so the user's workbook is opened in the
        // same office the exporter will check.
        QVERIFY(create(QStringLiteral("first.xls"))); // the exporter holds the office
        fake().openUserWorkbook(file);
    } else {
        // This lock file is empty and names no user or host. The test expects it to count as the
        // file being open elsewhere.
        QFile lock(m_box->path(QStringLiteral(".~lock.out.xls#")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
    }
    MessageService::clear();
    fake().clearLog();
    // Refused in both rows with a single message; no replace question is asked, even though the
    // earlier file exists.
    QVERIFY(!create());
    QCOMPARE(MessageService::shown().size(), 1); // refused before the replace question
    QCOMPARE(MessageService::lastShown().prompt,
             QStringLiteral("The file '") + file +
                 QStringLiteral("' is open in LibreOffice or another program.  Close it there, then run "
                                "the report again."));
    QCOMPARE(MessageService::lastShown().style, int(vb::Exclamation));
    // A refusal because the file is open is not recorded as a creation failure.
    QVERIFY(!CExcelExporter::LastCreateFailure());
    // Nothing logged by the office after the refusal, so the check happens without driving the
    // office.
    QVERIFY(fake().log().isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
}

void TestExcelExporter::theFileIsReplacedOnlyByACompleteWorkbook() {
    const QString file = m_box->path(QStringLiteral("out.xls"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // A run that fails after writing: the earlier file is as it was, and nothing else is left.
    MessageService::queueAnswer(vb::Yes);
    QVERIFY(create());
    dao::Recordset rs = catchRows(2);
    // Export goes to column 1, row 1 of the sheet named Data. This consumes the recordset up to
    // EOF.
    CExcelExporter().DoExport(rs, 1, 1, QStringLiteral("Data"));
    // The second file is the working file the office writes into until SaveWorkbook.
    QCOMPARE(files().size(), 2); // the working file beside it
    // Terminating without a save closes the workbook and deletes the working file, leaving the
    // user's earlier bytes in place.
    CExcelExporter().TerminateExcelProcess();
    QCOMPARE(files(), QStringList({"out.xls"}));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
    f.close();
    // The office refuses the last save (a full disk): the same, and the office's reason is told.
    MessageService::queueAnswer(vb::Yes);
    QVERIFY(create());
    // The next save raises the fake's injected error. Its text reaches the caller as the AppError
    // description.
    fake().failNext(QStringLiteral("save"));
    try {
        CExcelExporter().SaveWorkbook();
        QFAIL("no error");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), CExcelExporter::ErrCannotCreate);
        QCOMPARE(e.description(), QStringLiteral("Injected failure of save."));
    }
    CExcelExporter().TerminateExcelProcess();
    QCOMPARE(files(), QStringList({"out.xls"}));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
    f.close();
    // Complete: replaced.
    MessageService::queueAnswer(vb::Yes);
    QVERIFY(create());
    // Rewinds the recordset, since the first export left it at EOF.
    rs.MoveFirst();
    CExcelExporter().DoExport(rs, 1, 1, QStringLiteral("Data"));
    CExcelExporter().SaveWorkbook();
    QCOMPARE(files(), QStringList({"out.xls"}));
    // Index 1 is the template's second sheet, Data. Cell row 2, column 1 holds the first row's
    // week, stored by the office as the double 1.0.
    QCOMPARE(fake().savedFile(file)->sheets[1].cells.at({2, 1}).value, QVariant(1.0));
    QCOMPARE(book(), 0); // closed, to be shown under its own name
}

void TestExcelExporter::replacingKeepsTheUsersFile_data() {
    QTest::addColumn<QString>("chosen");    // the name the user chooses
    // Pairs of entries; each link name is created relative to the sandbox and points at the entry
    // after it.
    QTest::addColumn<QStringList>("links"); // links to make first: name, then what it points to
    QTest::addColumn<QString>("written");   // the file the workbook must end up in
    // Compared against the low twelve mode bits, so permission, setuid, setgid and sticky bits all
    // must survive.
    QTest::addColumn<int>("mode");          // of the earlier file; -1: there is none
    QTest::addColumn<bool>("otherOwner");
    QTest::newRow("0600") << "out.xls" << QStringList() << "out.xls" << 0600 << false;
    QTest::newRow("another owner's 0660") << "out.xls" << QStringList() << "out.xls" << 0660 << true;
    QTest::newRow("a link") << "link.xls" << QStringList{"link.xls", "data/real.xls"} << "data/real.xls"
                            << 0640 << false;
    QTest::newRow("a link to a link")
        << "link.xls" << QStringList{"hop.xls", "data/real.xls", "link.xls", "hop.xls"} << "data/real.xls"
        << 0604 << false;
    QTest::newRow("a link to a file not made yet")
        << "link.xls" << QStringList{"link.xls", "data/new.xls"} << "data/new.xls" << -1 << false;
    // 251 characters plus ".xls" makes 255 bytes, the largest single name common file systems
    // allow.
    const QString longest = QString(251, QLatin1Char('n')) + QStringLiteral(".xls");
    QTest::newRow("a name of 255 bytes") << longest << QStringList() << longest << 0644 << false;
    // 241 characters plus ".xls" makes 245 bytes, for a file that did not exist before.
    const QString shorter = QString(241, QLatin1Char('n')) + QStringLiteral(".xls");
    QTest::newRow("a name of 245 bytes, new") << shorter << QStringList() << shorter << -1 << false;
}

// The new workbook takes the place of the file the chosen name stands for, and is the user's as
// that file was: a link stays a link, the mode stays, and the owner and group as far as the user
// may keep them.
void TestExcelExporter::replacingKeepsTheUsersFile() {
    QFETCH(QString, chosen);
    QFETCH(QStringList, links);
    QFETCH(QString, written);
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    QVERIFY(QDir(m_box->path(QString())).mkpath(QStringLiteral("data")));
    const QString real = m_box->path(written);
    if (mode >= 0) {
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        // Fixes the earlier file's mode exactly, so any umask applied at creation does not affect
        // the comparison.
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), mode_t(mode)), 0);
        // Handing the file to uid and gid 4321 succeeds only for a process allowed to change
        // ownership. The QCOMPARE makes that a requirement of this row.
        if (otherOwner) QCOMPARE(::chown(QFile::encodeName(real).constData(), 4321, 4321), 0);
        // One replace question is asked only when an earlier file exists. Rows with mode -1 queue
        // no answer and expect no prompt.
        MessageService::queueAnswer(vb::Yes);
    }
    // Walks the list two entries at a time. QFile::link takes the target first and the link name
    // second.
    for (int i = 0; i + 1 < links.size(); i += 2)
        QVERIFY(QFile::link(links[i + 1], m_box->path(links[i])));

    QVERIFY(create(chosen));
    CExcelExporter().SaveWorkbook();
    // Exactly one prompt, the replace question, when an earlier file existed, and none otherwise.
    QVERIFY(MessageService::shown().size() == (mode >= 0 ? 1 : 0));
    QVERIFY(fake().savedFile(real));
    for (int i = 0; i + 1 < links.size(); i += 2) {
        const QFileInfo link(m_box->path(links[i]));
        QVERIFY(link.isSymLink());
        // The link must still point at the same target as before, so the save followed it instead
        // of replacing the link with a regular file.
        QCOMPARE(link.symLinkTarget(), m_box->path(links[i + 1]));
    }
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
    if (mode >= 0) QCOMPARE(int(st.st_mode & 07777), mode);
    if (otherOwner) {
        QCOMPARE(int(st.st_uid), 4321);
        QCOMPARE(int(st.st_gid), 4321);
    }
    // Both the sandbox and data must be free of names beginning with ".~", the prefix the
    // exporter's working files and the office's lock files share.
    for (const QString& dir : {QString(), QStringLiteral("data")})
        for (const QString& name :
             QDir(m_box->path(dir)).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QVERIFY2(!name.startsWith(QLatin1String(".~")), qPrintable(name));
}

namespace {
// A lock file as the office writes it, on this machine for this user unless told otherwise.
void writeLockFile(const QString& path, QString user = QString(), QString host = QString()) {
    // Defaults to the effective user's login name and this machine's host name. With those values
    // the lock file looks like one written by this user's own office.
    if (user.isEmpty()) user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    if (host.isEmpty()) host = QSysInfo::machineHostName();
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The fields are comma-separated: an empty first field, the user, the host, a timestamp and
    // the office profile URL, ending in a semicolon.
    f.write(QStringLiteral(",%1,%2,13.12.2026 12:19,file:///home/%1/.config/libreoffice/4;")
                .arg(user, host)
                .toUtf8());
}

// Another program that has the file open, as an office has every document it shows.
class OpenElsewhere {
public:
    explicit OpenElsewhere(const QString& path) {
        // The path is passed as $0. The redirect keeps it open as descriptor 3, and exec replaces
        // the shell with sleep, so the same pid keeps the file open.
        m_process.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; echo open; exec sleep 60"), path});
        // Open once it says so, however long a busy machine takes to start it.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(-1)) {
        }
    }
    ~OpenElsewhere() {
        // Kills the holder and waits for it, so the file is closed and the process reaped before
        // the next test step.
        m_process.kill();
        m_process.waitForFinished(-1);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// Writes content, then sets the modification time secondsAgo into the past, so the file looks
// older than one just made.
void makeFile(const QString& path, int secondsAgo, const QByteArray& content = "x") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Flushing first means no buffered write happens at close, which would otherwise reset the
    // modification time just set.
    QVERIFY(f.flush());
    QVERIFY(
        f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
}
} // namespace

// A run killed during the export leaves its working file, and the office's lock file for it; the
// next run into that folder removes them, and nothing else.
void TestExcelExporter::staleWorkingFilesAreRemovedByTheNextRun() {
    // Starting and reaping /bin/true yields a pid that no longer belongs to a running process.
    // That pid then serves as the owner of stale working files.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    QVERIFY(ended.waitForStarted(-1));
    const qint64 gone = ended.processId();
    QVERIFY(ended.waitForFinished(-1));
    // Another run that still runs, with its working file.
    makeFile(m_box->path(QStringLiteral(".~report-1234abcd.xls")), 60);
    OpenElsewhere holder(m_box->path(QStringLiteral(".~report-1234abcd.xls")));
    QVERIFY(holder.pid() > 0);
    // Builds a working-file name in the pattern ".~tabulo-<pid>-<rest>", which carries the owning
    // process id.
    const auto p = [&](qint64 owner, const char* rest) {
        return m_box->path(QStringLiteral(".~tabulo-%1-").arg(owner) + QLatin1String(rest));
    };
    // Builds the office's lock name for that working file: ".~lock." plus the name plus "#".
    const auto lock = [&](qint64 owner, const char* rest) {
        return m_box->path(QStringLiteral(".~lock..~tabulo-%1-").arg(owner) + QLatin1String(rest) +
                           QLatin1Char('#'));
    };
    makeFile(p(gone, "0badf00d.xls"), 60);
    writeLockFile(lock(gone, "0badf00d.xls"));
    // A lock file with no working file beside it. It belongs to the dead run, so it is to be
    // removed too.
    writeLockFile(lock(gone, "deadbeef.xlsx")); // its working file already gone
    makeFile(p(gone, "12345678.xls"), 60);      // open in a program
    OpenElsewhere office(p(gone, "12345678.xls"));
    makeFile(p(gone, "cafe0001.ods"), 60); // another user's office has it
    // This lock names another user, so the dead run's file it guards is to be kept.
    writeLockFile(lock(gone, "cafe0001.ods"), QStringLiteral("someone"));
    // Owned by the holder, a process still alive, so this file stays.
    makeFile(p(holder.pid(), "9abcdef0.xls"), 60);
    // Does not match the "<pid>-" pattern, so it has no owner and stays.
    makeFile(m_box->path(QStringLiteral(".~tabulo-notours.xls")), 60);

    QVERIFY(create());
    CExcelExporter().SaveWorkbook();
    // Survivors are the other user's lock and file, the foreign .~report file, the file held open,
    // the live owner's file, the unmatched name and the new output. Removed are the dead run's
    // 0badf00d file with its lock, and the orphan deadbeef lock.
    QStringList expected{QFileInfo(lock(gone, "cafe0001.ods")).fileName(),
                         ".~report-1234abcd.xls",
                         QFileInfo(p(gone, "12345678.xls")).fileName(),
                         QFileInfo(p(holder.pid(), "9abcdef0.xls")).fileName(),
                         QFileInfo(p(gone, "cafe0001.ods")).fileName(),
                         ".~tabulo-notours.xls",
                         "out.xls"};
    // Sorted to match the name order files() returns.
    expected.sort();
    QCOMPARE(files(), expected);
}

// The same with a real run, in another process, killed while it writes: while it runs its working
// file stays; once it is killed, the next run into the folder removes it.
void TestExcelExporter::aKilledRunsWorkingFileGoesWithTheNextRun() {
    QVERIFY(QDir(m_box->path(QString())).mkpath(QStringLiteral("shared")));
    const QString dir = m_box->path(QStringLiteral("shared"));
    QProcess run;
    // Runs this same test binary in the child mode handled in main. That mode creates a workbook
    // for weekly.xls and then waits forever.
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--run-until-killed"), dir + QStringLiteral("/weekly.xls")});
    // However long a busy machine takes: the run says when it writes, or ends.
    QVERIFY(run.waitForStarted(-1));
    // The child prints "working" once its working file exists. A child that ends without printing
    // makes waitForReadyRead fail the test.
    while (!run.canReadLine())
        QVERIFY(run.waitForReadyRead(-1));
    const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), 1);
    // The only file in the folder is the child's working file, and the pid in its name is the
    // child's.
    QCOMPARE(WorkbookFiles::ownerOf(left[0]), run.processId());

    const auto runInto = [&](const QString& name) {
        QVERIFY(CExcelExporter().CreateExcelFile(dir + QLatin1Char('/') + name, QString(),
                                                 CExcelExporter::NewExcelInstance()));
        CExcelExporter().SaveWorkbook();
    };
    runInto(QStringLiteral("first.xls"));
    // While the child lives, its working file survives a run into the same folder. The ".~" name
    // sorts before first.xls.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({left[0], "first.xls"}));
    // Kills the child only if it is still running; an already finished child needs no kill.
    if (run.state() != QProcess::NotRunning) {
        run.kill(); // SIGKILL
        QVERIFY(run.waitForFinished(-1));
    }
    runInto(QStringLiteral("second.xls"));
    // Once its owner is dead, the child's working file is removed by the next run, leaving only
    // the two outputs.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"first.xls", "second.xls"}));
}

// A lock file left by an office that was killed: nobody can close the file it names, so the
// user is told which lock file blocks and may have it removed.
void TestExcelExporter::aLockFileNoProgramHoldsIsOfferedForRemoval() {
    const QString file = m_box->path(QStringLiteral("out.xls"));
    const QString lock = m_box->path(QStringLiteral(".~lock.out.xls#"));
    makeFile(file, 60, "old");
    writeLockFile(lock);
    {
        // While a process really holds the file, even a lock file naming this user and host gives
        // the plain "open" refusal. Leaving the block kills the holder.
        OpenElsewhere office(file);
        QVERIFY(!create());
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("The file '") + file +
                     QStringLiteral("' is open in LibreOffice or another program.  Close it there, then run "
                                    "the report again."));
    }
    const QString question =
        QStringLiteral("The file '") + file + QStringLiteral("' is marked as open by the lock file '") +
        lock +
        QStringLiteral("', but no program has it open: LibreOffice leaves that file behind when it is ended "
                       "before it can remove it.  Remove the lock file and go on?");
    MessageService::clear();
    MessageService::queueAnswer(vb::No);
    // "No" leaves the lock file in place and ends the run after this single question.
    QVERIFY(!create());
    QCOMPARE(MessageService::shown().size(), 1);
    QCOMPARE(MessageService::lastShown().prompt, question);
    QCOMPARE(MessageService::lastShown().style, int(vb::YesNo | vb::Exclamation));
    QVERIFY(QFile::exists(lock));

    MessageService::clear();
    // Two answers are queued because two questions now follow in order: removal of the lock file,
    // then replacement of the existing out.xls.
    MessageService::queueAnswer(vb::Yes); // remove the lock file
    MessageService::queueAnswer(vb::Yes); // replace the earlier file
    QVERIFY(create());
    QCOMPARE(MessageService::shown().first().prompt, question);
    QVERIFY(!QFile::exists(lock));
    CExcelExporter().SaveWorkbook();
    QVERIFY(fake().savedFile(file));
}

// The user knows the file by the name they chose, not by the working name.
void TestExcelExporter::aFailureNamesTheUsersFile() {
    // The folder "gone" is never created, so the create must fail on a missing folder.
    const QString file = m_box->path(QStringLiteral("gone/out.xls"));
    try {
        CExcelExporter().CreateExcelFile(file, QString(), CExcelExporter::NewExcelInstance());
        QFAIL("no error");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), CExcelExporter::ErrCannotCreate);
        // The message names the path the user chose, not the working file's name.
        QCOMPARE(e.description(), QStringLiteral("The folder of '%1' does not exist.").arg(file));
    }
}

void TestExcelExporter::nameWithoutExtensionIsSavedAsXls() {
    QFile f(m_box->path(QStringLiteral("Weekly.xls")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // Answers the replace question for Weekly.xls, which exists only under the extended name.
    MessageService::queueAnswer(vb::Yes);
    // ".xls" is appended before the existence check, so the existing Weekly.xls triggers the
    // question.
    QVERIFY(create(QStringLiteral("Weekly")));
    // The question names the file that is really replaced.
    QVERIFY(MessageService::lastShown().prompt.contains(m_box->path(QStringLiteral("Weekly.xls"))));
    QCOMPARE(CExcelExporter::OutputFile(), m_box->path(QStringLiteral("Weekly.xls")));
    QVERIFY(!QFile::exists(m_box->path(QStringLiteral("Weekly"))));
}

void TestExcelExporter::creationFailures_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<long>("number");
    // The error number the create is expected to raise; 0 means the create returns false without
    // raising.
    QTest::addColumn<long>("raised"); // 0: returns false
    QTest::newRow("template refused") << "createWorkbook" << 1004L << -2147220990L;
    QTest::newRow("target refused") << "saveAs" << 1004L << -2147220990L;
    QTest::newRow("office cannot start") << "start" << 462L << 0L;
    QTest::newRow("office gone") << "createWorkbook" << 462L << 0L;
}

void TestExcelExporter::creationFailures() {
    QFETCH(QString, operation);
    QFETCH(long, number);
    QFETCH(long, raised);
    // Makes the named office operation fail once with the given error number.
    fake().failNext(operation, number);
    bool result = true;
    QCOMPARE(errorOf([&] { result = create(); }), raised);
    if (raised == 0) QVERIFY(!result);
    // After a failure, a still-running office must hold no workbook from this run.
    if (fake().isRunning()) QVERIFY(fake().workbooks().isEmpty()); // the half-made workbook is closed
    QCOMPARE(CExcelExporter::ExcelWorkbook(), 0);
    // No working file or output is left in the sandbox after any of these failures.
    QVERIFY(files().isEmpty());
}

void TestExcelExporter::closedOfficeIsReplaced() {
    QVERIFY(create(QStringLiteral("a.xls")));
    QVERIFY(create(QStringLiteral("b.xls")));
    // The second create reuses the office started by the first.
    QCOMPARE(fake().startCount(), 1); // a running office is used again
    fake().closeByUser();
    // The exporter has not yet noticed the user's close, so it still does not ask for a new
    // office. The next create must detect the dead office itself.
    QVERIFY(!CExcelExporter::NewExcelInstance());
    QVERIFY(create(QStringLiteral("c.xls")));
    // The dead office was replaced by a second start, and the new workbook lives in it.
    QCOMPARE(fake().startCount(), 2);
    QVERIFY(fake().hasBook(book()));
}

void TestExcelExporter::exportWritesHeaderAndRemainingRows() {
    QVERIFY(create());
    dao::Recordset rs = catchRows(3);
    // The copy starts at the current record, so after MoveNext the first data row written is the
    // second record.
    rs.MoveNext(); // a bulk copy starts at the current row
    // Column 2, row 4: the header goes to B4 and data follows from row 5. An empty caption keeps
    // the field's own name; a non-empty one replaces it.
    CExcelExporter().DoExport(rs, 2, 4, QStringLiteral("Data"),
                              {QString(), QStringLiteral("Management unit")});
    // The export consumes the recordset up to EOF.
    QVERIFY(rs.isEOF());
    auto cell = [&](int r, int c) { return fake().cellValue(book(), 2, r, c); };
    QCOMPARE(cell(4, 2), QVariant(QStringLiteral("Week")));
    QCOMPARE(cell(4, 3), QVariant(QStringLiteral("Management unit"))); // the caption stands for the name
    QCOMPARE(cell(4, 4), QVariant(QStringLiteral("Seen")));
    QCOMPARE(cell(4, 5), QVariant(QStringLiteral("Catch")));
    // The second record's week 2 and, later, catch 5.0 (2.5 * 2) arrive as doubles in the office.
    QCOMPARE(cell(5, 2), QVariant(2.0));
    QVERIFY(!cell(5, 3).isValid()); // Null
    // The second record's timestamp falls one day after the first record's.
    QCOMPARE(cell(5, 4), QVariant(QDateTime(QDate(2009, 3, 6), QTime(14, 30))));
    QCOMPARE(cell(6, 3), QVariant(QStringLiteral("Lower River")));
    QCOMPARE(cell(6, 5), QVariant(5.0));
    // Row 7 would be a fourth data row; only two records remained after MoveNext.
    QVERIFY(!cell(7, 2).isValid());
    QVERIFY(!cell(3, 2).isValid());
    // After the export, the exporter leaves the target sheet active.
    QCOMPARE(fake().activeSheet(book()), 2);
}

void TestExcelExporter::exportToFirstSheetWhenNoneNamed() {
    QVERIFY(create());
    dao::Recordset rs = catchRows(1);
    // With an empty sheet name, the export goes to sheet 1, here the template's Notes.
    CExcelExporter().DoExport(rs, 1, 1, QString());
    QCOMPARE(fake().cellValue(book(), 1, 1, 1), QVariant(QStringLiteral("Week")));
    QCOMPARE(fake().cellValue(book(), 1, 2, 1), QVariant(1.0));
}

void TestExcelExporter::exportFailuresBeforeTheRows_data() {
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<long>("number");
    QTest::addColumn<long>("raised");
    QTest::newRow("missing sheet") << "Summary"
                                   << "" << 0L << -2147220988L;
    QTest::newRow("header refused") << "Data"
                                    << "setCellText" << 1004L << -2147220990L;
    // Here the office vanishes: no error is raised, but the export must still stop before the
    // rows.
    QTest::newRow("office gone") << "Data"
                                 << "activateSheet" << 462L << 0L;
}

void TestExcelExporter::exportFailuresBeforeTheRows() {
    QFETCH(QString, sheetName);
    QFETCH(QString, operation);
    QFETCH(long, number);
    QFETCH(long, raised);
    QVERIFY(create());
    if (!operation.isEmpty()) fake().failNext(operation, number);
    fake().clearLog();
    dao::Recordset rs = catchRows(3);
    QCOMPARE(errorOf([&] { CExcelExporter().DoExport(rs, 1, 1, sheetName); }), raised);
    // "writeBlock" is the fake's log entry for the bulk row copy. Its absence proves that every
    // row in the table stops before any data is copied.
    QVERIFY(!fake().log().contains(QStringLiteral("writeBlock")));
}

void TestExcelExporter::failureWhileCopyingRowsIsReported() {
    QVERIFY(create());
    // The bulk copy itself fails, after the header has been written.
    fake().failNext(QStringLiteral("writeBlock"), 1004);
    dao::Recordset rs = catchRows(3);
    try {
        CExcelExporter().DoExport(rs, 1, 1, QStringLiteral("Data"));
        QFAIL("the failed copy passed as a success");
    } catch (const AppError& e) {
        // The office's error is passed on with DoExport as its source instead of being swallowed.
        QCOMPARE(e.number(), long(sheet::err::OfficeError));
        QCOMPARE(e.source(), QStringLiteral("CExcelExporter::DoExport"));
    }
}

void TestExcelExporter::rowLimitCountsTheTargetRow_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("targetRow");
    QTest::addColumn<long>("records");
    QTest::addColumn<bool>("fits");
    // The header takes the target row, so an .xls sheet of 65,536 rows holds 65,536 - targetRow
    // records. From row 1 that is 65,535, and from row 10 it is 65,526.
    QTest::newRow("65,535 below row 1") << "out.xls" << 1 << 65535L << true;
    QTest::newRow("65,536 below row 1") << "out.xls" << 1 << 65536L << false;
    QTest::newRow("65,526 below row 10") << "out.xls" << 10 << 65526L << true;
    QTest::newRow("65,527 below row 10") << "out.xls" << 10 << 65527L << false;
    // Past the .xls limit, yet within what an .xlsx sheet holds.
    QTest::newRow("xlsx holds more") << "out.xlsx" << 1 << 65536L << true;
}

void TestExcelExporter::rowLimitCountsTheTargetRow() {
    QFETCH(QString, file);
    QFETCH(int, targetRow);
    QFETCH(long, records);
    QFETCH(bool, fits);
    QVERIFY(create(file));
    // MaxRecords must agree with the table's verdict for the chosen file type.
    QCOMPARE(records <= CExcelExporter::MaxRecords(targetRow, CExcelExporter::OutputFile()), fits);
    // A single INTEGER column of records rows, each holding 1.
    std::vector<std::vector<QVariant>> rows(size_t(records), std::vector<QVariant>{QVariant(1)});
    dao::Recordset rs({QStringLiteral("N")}, {QStringLiteral("INTEGER")}, std::move(rows));
    fake().clearLog();
    try {
        CExcelExporter().DoExport(rs, 1, targetRow, QStringLiteral("Data"));
        QVERIFY(fits);
        // The last record lands at targetRow + records. From row 10 with 65,526 records, for
        // example, that is row 65,536.
        QCOMPARE(fake().cellValue(book(), 2, targetRow + int(records), 1), QVariant(1.0));
    } catch (const AppError& e) {
        QVERIFY(!fits);
        QCOMPARE(e.number(), CExcelExporter::ErrTooManyRows);
        QCOMPARE(e.description(),
                 CExcelExporter::RowLimitMessage(records, targetRow, CExcelExporter::OutputFile()));
        // The limit is checked before the office is touched, and the message comes from
        // RowLimitMessage with the same inputs.
        QVERIFY(fake().log().isEmpty()); // refused before anything was written
    }
}

void TestExcelExporter::columnLimitCountsTheTargetColumn_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("targetColumn");
    QTest::addColumn<bool>("fits");
    // Four fields: the last lands three columns to the right of the target.
    QTest::newRow("ends in column 256") << "out.xls" << 253 << true;
    QTest::newRow("would end in column 257") << "out.xls" << 254 << false;
    // Likewise 16,381 + 3 = 16,384, the last .xlsx column.
    QTest::newRow("xlsx ends in column 16,384") << "out.xlsx" << 16381 << true;
    QTest::newRow("xlsx would pass it") << "out.xlsx" << 16382 << false;
    // Column 0 lies before the first column and is refused on any file type.
    QTest::newRow("column 0") << "out.xlsx" << 0 << false;
}

void TestExcelExporter::columnLimitCountsTheTargetColumn() {
    QFETCH(QString, file);
    QFETCH(int, targetColumn);
    QFETCH(bool, fits);
    QVERIFY(create(file));
    dao::Recordset rs = catchRows(2);
    fake().clearLog();
    const long number =
        errorOf([&] { CExcelExporter().DoExport(rs, targetColumn, 1, QStringLiteral("Data")); });
    // errorOf yields 0 when nothing is raised, so a fitting export must succeed outright.
    QCOMPARE(number, fits ? 0L : CExcelExporter::ErrOutsideSheet);
    if (fits)
        QCOMPARE(fake().cellValue(book(), 2, 1, targetColumn + 3), QVariant(QStringLiteral("Catch")));
    else
        QVERIFY(fake().log().isEmpty()); // refused before anything was written
}

void TestExcelExporter::autoFitFollowsTheOption() {
    QVERIFY(create());
    dao::Recordset rs = catchRows(3);
    m_autoFit = false;
    CExcelExporter().DoExport(rs, 1, 1, QStringLiteral("Data"));
    // With the option off, the Unit column keeps the fake's default width.
    QCOMPARE(fake().columnWidth(book(), 2, 2), FakeSpreadsheetApp::kDefaultWidth);
    m_autoFit = true;
    // Rewinds the recordset before the second export, since the first one consumed it.
    rs.MoveFirst();
    CExcelExporter().DoExport(rs, 1, 1, QStringLiteral("Data"));
    // With the option on, the export refits both the Week and Unit columns.
    QVERIFY(fake().columnWidth(book(), 2, 2) > FakeSpreadsheetApp::kDefaultWidth);
    QVERIFY(fake().columnWidth(book(), 2, 1) != FakeSpreadsheetApp::kDefaultWidth);
}

void TestExcelExporter::informationSheetLayout() {
    QVERIFY(create());
    const QDateTime when(QDate(2024, 7, 27), QTime(9, 5));
    // Takes the user, the output time, the source database, the report name and description, the
    // query names, and per query a parameter list and a value list. The parameter and value lists
    // hold one entry per query.
    CExcelExporter().PasteReportInformation(
        QStringLiteral("jdoe"), when, QStringLiteral("/data/surveys/creel 2024.db"), QStringLiteral("Weekly"),
        QStringLiteral("Catch by week"), {QStringLiteral("qryCatch"), QStringLiteral("qryEffort")},
        {QStringLiteral("Unit/Week"), QString()}, {QStringLiteral("3/12"), QString()});
    // The Information sheet is inserted in front, so the template's Notes moves to position 2.
    QCOMPARE(fake().sheetName(book(), 1), QStringLiteral("Information"));
    QCOMPARE(fake().sheetName(book(), 2), QStringLiteral("Notes"));
    QVERIFY(fake().isSheetProtected(book(), 1));
    QCOMPARE(fake().activeSheet(book()), 1);
    // Zoom is read from sheets[0], the inserted Information sheet.
    QCOMPARE(fake().book(book()).sheets[0].zoom, 85);
    const QList<std::tuple<int, int, QVariant>> expected{
        {2, 2, QStringLiteral("User:")},
        {2, 3, QStringLiteral("jdoe")},
        {3, 2, QStringLiteral("Output Date:")},
        {3, 3, when},
        {4, 2, QStringLiteral("Source Database:")},
        {4, 3, QStringLiteral("/data/surveys/creel 2024.db")},
        {6, 2, QStringLiteral("Report Name:")},
        {6, 3, QStringLiteral("Weekly")},
        {7, 2, QStringLiteral("Description:")},
        {7, 3, QStringLiteral("Catch by week")},
        {9, 2, QStringLiteral("Queries:")},
        {10, 3, QStringLiteral("Names:")},
        {10, 7, QStringLiteral("Parameters:")},
        {11, 3, QStringLiteral("- qryCatch")},
        {11, 7, QStringLiteral("- Unit/Week")},
        {12, 7, QStringLiteral("- 3/12")},
        {13, 3, QStringLiteral("- qryEffort")},
        {13, 7, QStringLiteral("- ")},
        {14, 7, QStringLiteral("- ")},
        {16, 2, QStringLiteral("*Use Excel Export Assistant to review further details")},
    };
    for (const auto& [row, column, value] : expected)
        QVERIFY2(fake().cellValue(book(), 1, row, column) == value,
                 qPrintable(QStringLiteral("cell %1,%2").arg(row).arg(column)));
    // Row 15 stays blank between the last query block and the note.
    QVERIFY(!fake().cellValue(book(), 1, 15, 3).isValid());
    // The note is written in the font colour the test fixes.
    QCOMPARE(fake().cellFontColor(book(), 1, 16, 2), 0xFF0000u);
    // Column C is as wide as the date, not as the database path below it.
    const int fitted = fake().columnWidth(book(), 1, 3);
    // Refitting column C over every cell widens it, so the exporter fitted that column over fewer
    // rows than the whole sheet.
    fake().autoFitColumns(book(), 1, 3, 3);
    QVERIFY(fitted < fake().columnWidth(book(), 1, 3));
}

void TestExcelExporter::informationSheetThatExistsFails() {
    // The template's only sheet is "information", differing from Information only in case.
    fake().addTemplate(QStringLiteral("/t/info.xls"), {QStringLiteral("information")});
    QVERIFY(create(QStringLiteral("out.xls"), QStringLiteral("/t/info.xls")));
    try {
        CExcelExporter().PasteReportInformation({}, QDateTime::currentDateTime(), {}, {}, {}, {}, {}, {});
        QFAIL("no error");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), long(sheet::err::OfficeError));
        // The office's own reason is kept, and the exporter's explanation is appended after a
        // blank line.
        QVERIFY(e.description().endsWith(
            QStringLiteral("\n\nUnable to paste information about the output report.  A worksheet named "
                           "''Information'' or ''Sheet1'' may already exist in your template.")));
    }
}

void TestExcelExporter::macrosRunByName() {
    QVERIFY(create());
    // The MarkDone macro registered in init writes into row 1, column 8 of sheet 2.
    CExcelExporter().RunExcelMacro(QStringLiteral("MarkDone"));
    QCOMPARE(fake().cellValue(book(), 2, 1, 8), QVariant(QStringLiteral("macro ran")));
    // An unknown macro name raises.
    QCOMPARE(errorOf([] { CExcelExporter().RunExcelMacro(QStringLiteral("Nope")); }), -2147220989L);
    CExcelExporter::releaseSharedState();
    // With no workbook held after the release, even a known macro raises the same error.
    QCOMPARE(errorOf([] { CExcelExporter().RunExcelMacro(QStringLiteral("MarkDone")); }), -2147220989L);
}

void TestExcelExporter::terminateClosesOnlyTheRunsWorkbook() {
    QVERIFY(create());
    const sheet::WorkbookId ours = book();
    const sheet::WorkbookId theirs = fake().openUserWorkbook(QStringLiteral("/home/u/budget.xls"));
    // The user's workbook is active when terminate runs, so the exporter must close its own book
    // by id, not by whichever is active.
    fake().activateSheet(theirs, 1); // the user's workbook is the active one
    dao::Recordset rs = catchRows(2);
    CExcelExporter().DoExport(rs, 1, 1, QStringLiteral("Data"));
    fake().clearLog();
    CExcelExporter().TerminateExcelProcess();
    QVERIFY(!fake().hasBook(ours));
    QVERIFY(fake().hasBook(theirs));
    QCOMPARE(fake().book(theirs).saves, 0);
    // Another workbook is open in the office, so it is left running.
    QCOMPARE(fake().quitCount(), 0);
    QVERIFY(fake().isRunning());
    // The only logged action is the close; nothing was saved.
    QCOMPARE(fake().log(), QStringList({"close"})); // nothing saved
    // The working file is removed along with the closed workbook.
    QVERIFY(files().isEmpty());
    // Terminate resets the shared state, so the next create asks for a new office.
    QVERIFY(CExcelExporter::NewExcelInstance());
    QCOMPARE(CExcelExporter::ExcelApplication(), nullptr);
}

void TestExcelExporter::terminateEndsAnOfficeWithNothingElseOpen() {
    QVERIFY(create(QStringLiteral("a.xls")));
    CExcelExporter().TerminateExcelProcess();
    // With nothing else open, the office the exporter started is ended.
    QCOMPARE(fake().quitCount(), 1);
    QVERIFY(!fake().isRunning());
    // A single factory call so far; the second create must call it again.
    QCOMPARE(m_factoryCalls, 1);
    QVERIFY(create(QStringLiteral("b.xls")));
    QCOMPARE(m_factoryCalls, 2); // the next run starts a new office
    QCOMPARE(fake().startCount(), 2);
    // Nothing held: terminating again is harmless.
    CExcelExporter::releaseSharedState();
    // Neither an office nor a workbook is held at this point, and the call must not raise.
    CExcelExporter().TerminateExcelProcess();
    // An office that was running before the run is not the run's to end.
    fake().quit();
    // The office is now running before the exporter asks for it, so it does not count as the run's
    // own.
    fake().startByUser();
    QVERIFY(create(QStringLiteral("c.xls")));
    CExcelExporter().TerminateExcelProcess();
    QVERIFY(fake().isRunning());
    // The count of 2 includes the test's own fake().quit(); terminate added no quit.
    QCOMPARE(fake().quitCount(), 2);
}

void TestExcelExporter::visibleAndAutoFilterAndInstance() {
    // No workbook has been saved yet, so there is nothing to show.
    QVERIFY(!CExcelExporter().ExcelVisible(1)); // nothing complete: nothing happens
    QVERIFY(create());
    // A workbook still being written is not shown, and stays hidden.
    QVERIFY(!CExcelExporter().ExcelVisible(1));
    QVERIFY(!fake().book(book()).visible);
    // Sheet 2 is made active before the save, so the later check proves that showing activates
    // sheet 1.
    fake().activateSheet(book(), 2);
    CExcelExporter().SaveWorkbook();
    // Saving closes the exporter's workbook in the office.
    QVERIFY(fake().workbooks().isEmpty());
    // Showing reopens the saved file visibly, as the only workbook.
    QVERIFY(CExcelExporter().ExcelVisible(1));
    // Shown under the chosen name, and no longer the exporter's.
    QCOMPARE(fake().workbooks().size(), 1);
    const sheet::WorkbookId shown = fake().workbooks().first();
    QVERIFY(fake().book(shown).visible);
    QCOMPARE(fake().workbookPath(shown), m_box->path(QStringLiteral("out.xls")));
    QCOMPARE(fake().activeSheet(shown), 1);
    QCOMPARE(book(), 0);
    // Without windows there is nobody to hand the workbook to: it stays in its file.
    fake().setVisibleMode(false);
    QVERIFY(create(QStringLiteral("headless.xls")));
    CExcelExporter().SaveWorkbook();
    // Showing fails and records its reason. The saved file stays, and only the workbook shown
    // earlier is open.
    QVERIFY(!CExcelExporter().ExcelVisible(1));
    QCOMPARE(CExcelExporter::LastShowFailure(), QStringLiteral("it runs without windows on this computer"));
    QCOMPARE(fake().workbooks(), QList<sheet::WorkbookId>({shown}));
    QVERIFY(fake().savedFile(m_box->path(QStringLiteral("headless.xls"))));
    // The failure to show leaves the office held, so the following create goes on using it.
    QVERIFY(CExcelExporter::ExcelApplication());
    QVERIFY(create(QStringLiteral("again.xls")));

    QVERIFY(CExcelExporter().ApplyAutoFilter(QStringLiteral("Data"), QStringLiteral("A1:C9"), 2,
                                             QStringLiteral(">5")));
    // The fake records an autofilter as "range|field|criteria" on the Data sheet, index 1.
    QCOMPARE(fake().book(book()).sheets[1].autoFilter, QStringLiteral("A1:C9|2|>5"));
    // Naming a sheet the workbook lacks gives false instead of raising.
    QVERIFY(!CExcelExporter().ApplyAutoFilter(QStringLiteral("Nope"), QStringLiteral("A1:C9"), 2,
                                              QStringLiteral(">5")));

    // Opens the template as an unsaved workbook, which becomes the exporter's current book.
    QVERIFY(CExcelExporter().CreateExcelInstance(QStringLiteral("/t/catch.xls")));
    QCOMPARE(fake().sheetName(book(), 2), QStringLiteral("Data"));
    QVERIFY(fake().workbookPath(book()).isEmpty()); // not saved
    // A template missing from the fake raises from CreateExcelInstance.
    QCOMPARE(errorOf([] { CExcelExporter().CreateExcelInstance(QStringLiteral("/t/gone.xls")); }),
             -2147220990L);
}

// Sets up QCoreApplication first, since QProcess and the test framework both need it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A run in a process of its own: it makes its workbook's working file, says so, and waits to
    // be killed.
    if (argc == 3 && QByteArray(argv[1]) == "--run-until-killed") {
        auto fake = std::make_shared<FakeSpreadsheetApp>();
        // The child gets a fake of its own, since it shares no memory with the parent test.
        CExcelExporter::setApplicationFactory([fake] { return fake; });
        // Requests a new instance; returning 1 on failure ends the child, and the parent then sees
        // no "working" line.
        if (!CExcelExporter().CreateExcelFile(QString::fromLocal8Bit(argv[2]), QString(), true)) return 1;
        std::printf("working\n");
        // Flushing makes the line reach the parent's pipe at once, since stdout to a pipe is
        // block-buffered.
        std::fflush(stdout);
        // Waits in pause until a signal ends the process; the parent sends SIGKILL, so the working
        // file is never removed here.
        for (;;)
            ::pause();
    }
    TestExcelExporter t;
    // Without the child flag, the test slots run as usual.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_excel_exporter.moc"
