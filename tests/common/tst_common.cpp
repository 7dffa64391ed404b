// The classes both programs share: error service and its log texts, application object, user
// name, registry settings with the recent-databases list, and the current-file helper.

#include "AppError.h"
#include "AppGlobals.h"
#include "CRegistry.h"
#include "CWindows.h"
#include "TestSupport.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <string>
#include <sys/types.h>

namespace {
// The entry that a killed program leaves cut short: long enough that its one write takes a while.
constexpr int kLongEntryMegabytes = 64;
// Pattern that takes the place of each "DT" in the expected texts: three dash-separated digit
// groups (two, two and four digits), a space, then three colon-separated two-digit groups. It is
// substituted only after the rest of the text has been escaped, so it stays live regex.
const QString kDateTime = QStringLiteral(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)");

// Reads the recent list back through a fresh CRegistry, so each check sees what was stored and not
// what one instance holds in memory. Only slots 0 to 3 are returned, and a slot stored as a single
// blank comes back as "".
QStringList mru() {
    CRegistry r;
    r.ReadMRU();
    return {r.GetMRUItem(0), r.GetMRUItem(1), r.GetMRUItem(2), r.GetMRUItem(3)};
}

// Seeds the four stored slots directly, bypassing CRegistry's own rules. Any slot past the end of
// entries is written as a single space; for example, {} writes " " to each of MRU0 to MRU3, which
// is how an empty slot is stored.
void setMru(const QStringList& entries) {
    for (int i = 0; i < 4; ++i)
        SettingsStore::writeValue(CRegistry::mainKey() + "MRU", QStringLiteral("MRU%1").arg(i),
                                  entries.value(i, " "));
}
} // namespace

// Each slot runs inside its own sandbox, with the global application object rebuilt first, so
// event-log entries, settings, files and message history never carry from one test to the next.
class TestCommon : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    // The application object is replaced too, because a user name set by an earlier test would
    // change every log text that follows.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        g_oApp = CApplication(QStringLiteral("Vostra"));
    }
    void cleanup() { box.reset(); }

    void errorLogWritesTheStandardEntry_data() {
        QTest::addColumn<long>("type");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("appUser");
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("expected"); // a pattern, date-time written as DT

        // The empty user falls back to the application's user "ab".
        QTest::newRow("information, application user")
            << 4L << ""
            << "ab" << 0L << "Information:\r\n\r\nDT     User: ab\r\n\tx";
        // A one-character user is not used, so the application's "ab" is written instead.
        QTest::newRow("one-character user takes the application's")
            << 2L << "z"
            << "ab" << 0L << "Warning:\r\n\r\nDT     User: ab\r\n\tx";
        // Neither candidate is usable: the empty user and the one-character "a". The text "not
        // available" is written instead.
        QTest::newRow("no usable user at all")
            << 4L << ""
            << "a" << 0L << "Information:\r\n\r\nDT     User: not available\r\n\tx";
        // A positive number adds a second line with the label "VB", the number in brackets, the
        // description and the source.
        QTest::newRow("error with engine number") << 1L << "kim"
                                                  << "ab" << 3022L
                                                  << "Error:\r\n\r\nDT     User: kim\r\n\tx\r\n\tVB  Error: "
                                                     "[3022]: dup  Error in: Database.Execute";
        // This number is expected to be reported as [1] under the label "Internal".
        QTest::newRow("object-defined error") << 1L << "kim"
                                              << "ab" << -2147220991L
                                              << "Error:\r\n\r\nDT     User: kim\r\n\tx\r\n\tInternal  "
                                                 "Error: [1]: dup  Error in: Database.Execute";
        // Types 0 and 3 give no prefix word, so the text starts straight with the blank line.
        QTest::newRow("type 0 has no prefix") << 0L << "kim"
                                              << "" << 0L << "\r\n\r\nDT     User: kim\r\n\tx";
        QTest::newRow("type 3 has no prefix") << 3L << "kim"
                                              << "" << 0L << "\r\n\r\nDT     User: kim\r\n\tx";
    }
    // Every row must produce exactly one entry carrying the given type, the application's name as
    // source and event id 1. Its whole text must match the row's pattern.
    void errorLogWritesTheStandardEntry() {
        QFETCH(long, type);
        QFETCH(QString, user);
        QFETCH(QString, appUser);
        QFETCH(long, number);
        QFETCH(QString, expected);
        g_oApp.setUserName(appUser);
        g_oError.ErrorLog("x", type, user, AppError(number, "Database.Execute", "dup"));
        const auto entries = EventLog::readAll();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].type, int(type));
        QCOMPARE(entries[0].source, QStringLiteral("Vostra"));
        QCOMPARE(entries[0].eventId, 1);
        // Escaping first makes the brackets, colons and dots in the expected text literal. "DT"
        // survives escaping unchanged, so it can then be swapped for the date-time pattern. The
        // anchors force a match of the entire text.
        const QString pattern = "^" + QRegularExpression::escape(expected).replace("DT", kDateTime) + "$";
        QVERIFY2(QRegularExpression(pattern).match(entries[0].text).hasMatch(), qPrintable(entries[0].text));
    }

    // Style 16 passes through unchanged. The title falls back to the application's name when the
    // given one is shorter than two characters: "A" is replaced, "AB" is kept.
    void errorDisplayShowsTheStandardBox() {
        const AppError e(3218, "Database.Execute", "locked");
        g_oError.ErrorDisplay("Unexpected error in frmX::Load", 16, "", e);
        auto shown = MessageService::lastShown();
        QCOMPARE(shown.title, QStringLiteral("Vostra"));
        QCOMPARE(shown.style, 16);
        QCOMPARE(
            shown.prompt,
            QStringLiteral("Unexpected error in frmX::Load  Please try again.\r\n\r\nSystem Description: "
                           "locked\r\n\r\nSystem Error: 3218\r\n\r\nContact your system administrator if "
                           "you are unable to resolve this problem."));
        g_oError.ErrorDisplay("x", 48, "A", e);
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Vostra"));
        g_oError.ErrorDisplay("x", 48, "AB", e);
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("AB"));
    }

    // Text made only of blanks counts as none, so the default summary is shown; supplied text is
    // shown as it is. Both use style 48.
    void validationSummary() {
        g_oError.DataValidationError("   ");
        QCOMPARE(MessageService::lastShown().prompt, CError::defaultValidationText());
        QVERIFY(
            CError::defaultValidationText().startsWith("Some of the data is not valid and therefore the "
                                                       "survey information was not saved.\r\nThese items"));
        QCOMPARE(MessageService::lastShown().style, 48);
        g_oError.DataValidationError("Own text");
        QCOMPARE(MessageService::lastShown().prompt, QStringLiteral("Own text"));
    }

    // The first Startup runs before any user is set, so its entry reads "not available"; the
    // second picks up "dana". Shutdown's entry has type 4, the same type the log rows label
    // "Information".
    void applicationStartLogsItsUser() {
        g_oApp.Startup();
        g_oApp.setUserName("dana");
        g_oApp.Startup();
        g_oApp.Shutdown();
        const auto entries = EventLog::readAll();
        QCOMPARE(entries.size(), 3);
        QVERIFY(entries[0].text.contains("User: not available\r\n\tVostra Application Started successfully"));
        QVERIFY(entries[1].text.endsWith("User: dana\r\n\tVostra Application Started successfully"));
        QVERIFY(entries[2].text.endsWith("\tVostra Application Terminated"));
        QCOMPARE(entries[2].type, 4);
    }

    // A program killed while it wrote a long entry leaves it cut short: the reader skips that entry
    // alone, and reads those before it and the one written after it (which begins on a line of its
    // own). The writer is a second process, killed while its write is under way.
    void aCutEntryCostsTheReaderNoOtherEntry() {
        const QString path = EventLog::filePath();
        // For example, 64 * 1024 * 1024 = 67108864 bytes. A file that ends short of before + whole
        // proves the writer died mid-write.
        const qint64 whole = qint64(kLongEntryMegabytes) * 1024 * 1024;
        bool cut = false;
        // Killing races the write, so up to 20 attempts are made. Each attempt starts from a file
        // that holds only the one "before" entry.
        for (int attempt = 0; attempt < 20 && !cut; ++attempt) {
            QFile::remove(path);
            QVERIFY(EventLog::report(EventLog::Information, "Vostra", 1, "before"));
            const qint64 before = QFileInfo(path).size();
            QProcess writer;
            // The writer is this same test binary, started in the mode that main handles before
            // any test runs.
            writer.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--write-long-entry"), path});
            QVERIFY(writer.waitForStarted(60000));
            // Killed once its entry has begun to reach the file, before the whole of it has.
            while (writer.state() == QProcess::Running && QFileInfo(path).size() <= before + 1024 * 1024)
                QThread::usleep(100);
            ::kill(pid_t(writer.processId()), SIGKILL);
            // Waiting here makes sure the kill has taken effect before the file size is judged.
            QVERIFY(writer.waitForFinished(60000));
            cut = QFileInfo(path).size() < before + whole;
        }
        // Never catching the write part-way is treated as untestable on this machine, not as a
        // failure.
        if (!cut) QSKIP("the long entry was always written whole before the writer could be killed");
        // The later entry carries a line break and tab inside its text; it must still be read back
        // as one entry, starting after the cut one.
        QVERIFY(EventLog::report(EventLog::Error, "Vostra", 2, "after\r\n\tline"));
        const auto entries = EventLog::readAll();
        // Only the cut entry is lost: two remain, in order.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].text, QStringLiteral("before"));
        QCOMPARE(entries[1].text, QStringLiteral("after\r\n\tline"));
        QCOMPARE(entries[1].type, int(EventLog::Error));
    }

    // Names of up to 24 characters are kept as given; one of 25 yields an empty string.
    void userNameFitsTheOldBuffer() {
        QCOMPARE(CWindows::fitName(QString(20, 'u')), QString(20, 'u'));
        QCOMPARE(CWindows::fitName(QString(24, 'u')), QString(24, 'u'));
        QCOMPARE(CWindows::fitName(QString(25, 'u')), QString());
    }

    // Any read before the main key is set must throw number 25000 from source "KDL_Registry" with
    // the text below.
    void registryNeedsItsMainKey() {
        CRegistry r;
        try {
            r.ReadRegistry("StartUp", "DatabasePath");
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), 25000L);
            QCOMPARE(e.source(), QStringLiteral("KDL_Registry"));
            QCOMPARE(e.description(),
                     QStringLiteral("The main registry key must be set before accessing the registry"));
        }
        // A key without a trailing backslash gets one added. mainKey() comes back unchanged, so it
        // already ends in one.
        r.setRegMainKey("Software\\Halvard Technologies\\Vostra3");
        QCOMPARE(r.RegMainKey(), QStringLiteral("Software\\Halvard Technologies\\Vostra3\\"));
        r.setRegMainKey(CRegistry::mainKey());
        QCOMPARE(r.RegMainKey(), CRegistry::mainKey());

        // A missing value yields the supplied default, or an empty string when none is given.
        QCOMPARE(r.ReadRegistry("StartUp", "Missing", "fallback"), QStringLiteral("fallback"));
        QCOMPARE(r.ReadRegistry("StartUp", "Missing"), QString());
        // Spaces and commas in a value must survive the round trip.
        r.WriteRegistry("StartUp", "DatabasePath", "/data/a b,c.db3");
        QCOMPARE(r.ReadRegistry("StartUp", "DatabasePath"), QStringLiteral("/data/a b,c.db3"));
        // A 2048-character value is expected to read back as the default, not as what was written.
        r.WriteRegistry("Settings", "Long", QString(2048, 'x'));
        QCOMPARE(r.ReadRegistry("Settings", "Long", "d"), QStringLiteral("d"));
        // The companion reads the same value from its own instance.
        CRegistry other;
        other.setRegMainKey(CRegistry::mainKey());
        QCOMPARE(other.ReadRegistry("StartUp", "DatabasePath"), QStringLiteral("/data/a b,c.db3"));
    }

    void recentListRules_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
        // Matching ignores case: "C" finds "c", moves to the front with the new spelling, and the
        // rest shift down to fill its place.
        QTest::newRow("found lower down moves up")
            << QStringList{"a", "b", "c", "d"} << "C" << QStringList{"C", "a", "b", "d"};
        QTest::newRow("new entry drops the oldest")
            << QStringList{"a", "b", "c", "d"} << "e" << QStringList{"e", "a", "b", "c"};
        // Surrounding blanks are trimmed before matching, so "  A " finds "a" already first and
        // the list stays as it was.
        QTest::newRow("already first, blanks around")
            << QStringList{"a", "b", "c", "d"} << "  A " << QStringList{"a", "b", "c", "d"};
        QTest::newRow("into an empty list")
            << QStringList{} << "/x/s.db3" << QStringList{"/x/s.db3", "", "", ""};
    }
    // Each row seeds the list, adds one item through a fresh instance, then reads the four slots
    // back.
    void recentListRules() {
        QFETCH(QStringList, before);
        QFETCH(QString, added);
        QFETCH(QStringList, after);
        setMru(before);
        CRegistry().AddItemToMRU(added);
        QCOMPARE(mru(), after);
    }

    // After "b" and then "a", the slots are a, b and two empties; the empties are stored as " "
    // but read as "". Indexes outside 0 to 3 return an empty string.
    void recentListStoresEmptyEntriesAsOneBlank() {
        setMru({});
        CRegistry r;
        r.AddItemToMRU("b");
        r.AddItemToMRU("a");
        QCOMPARE(SettingsStore::readValue(CRegistry::mainKey() + "MRU", "MRU1").value(), QStringLiteral("b"));
        QCOMPARE(SettingsStore::readValue(CRegistry::mainKey() + "MRU", "MRU2").value(), QStringLiteral(" "));
        QCOMPARE(mru(), QStringList({"a", "b", "", ""}));
        QCOMPARE(r.GetMRUItem(4), QString());
        QCOMPARE(r.GetMRUItem(-1), QString());
    }

    // FilePath keeps everything up to and including the last backslash or slash; a bare name gives
    // "". setCurrentFile trims blanks before deriving the folder.
    void currentFileAndFolder() {
        QCOMPARE(CFile::FilePath("C:\\a\\b.mdb"), QStringLiteral("C:\\a\\"));
        QCOMPARE(CFile::FilePath("/data/surveys/b.db3"), QStringLiteral("/data/surveys/"));
        QCOMPARE(CFile::FilePath("b.db3"), QString());
        CFile f;
        f.setCurrentFile("  /data/surveys/b.db3  ");
        QCOMPARE(f.CurrentFile(), QStringLiteral("/data/surveys/b.db3"));
        QCOMPARE(f.CurrentPath(), QStringLiteral("/data/surveys/"));
    }

    // Queued replies are used in order: the empty text cancels the dialog, No reopens it, and the
    // third reply chooses the file. That makes three recorded prompts: dialog, question, dialog.
    void openDialogWithCancelQuestion() {
        CFile f;
        // Cancel, answer No (show the dialog again), then choose a file.
        MessageService::queueText("");
        MessageService::queueAnswer(vb::No);
        MessageService::queueText("/tmp/chosen.db3");
        QCOMPARE(f.FileOpen("Open", "Survey Database (*.db3)|*.db3", "", "Really stop?", ""),
                 QStringLiteral("/tmp/chosen.db3"));
        const auto shown = MessageService::shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[1].prompt, QStringLiteral("Really stop?"));
        QCOMPARE(shown[1].style, 4 + 32 + 256);
        // Cancel and Yes leaves; without a question, cancel leaves at once.
        MessageService::clear();
        MessageService::queueText("");
        MessageService::queueAnswer(vb::Yes);
        QCOMPARE(f.FileOpen("Open", "", "", "Really stop?", ""), QString());
        QCOMPARE(f.FileOpen("Open", "", "", "", ""), QString());
    }

    // The first name chosen already exists, so a "Duplication error" box appears and the dialog
    // opens again; the second, new name is returned. The dialog opens in the current file's
    // folder.
    void saveAsRefusesAnExistingName() {
        const QString existing = box->path("exists.db3");
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        MessageService::queueText(existing);
        MessageService::queueText(box->path("new.db3"));
        CFile f;
        QCOMPARE(f.FileSaveAs(box->path("current.db3"), "Save As", "Survey Database (*.db3)|*.db3"),
                 box->path("new.db3"));
        const auto shown = MessageService::shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].initialDir, box->dir().path());
        QCOMPARE(shown[1].title, QStringLiteral("Duplication error"));
        QCOMPARE(shown[1].prompt,
                 QStringLiteral("The filename you have selected already exists. Please enter a new "
                                "filename for the Database."));
        QCOMPARE(shown[1].style, 64);
    }
};

// Writer mode is checked before any Qt application object exists. It logs to the path given on the
// command line and exits 0 if the report succeeded, 1 otherwise.
int main(int argc, char** argv) {
    // The second process of aCutEntryCostsTheReaderNoOtherEntry: one long entry, in one write.
    if (argc == 3 && std::string(argv[1]) == "--write-long-entry") {
        EventLog::setFilePath(QString::fromLocal8Bit(argv[2]));
        return EventLog::report(EventLog::Information, "Vostra", 3,
                                QString(qsizetype(kLongEntryMegabytes) * 1024 * 1024, QLatin1Char('x')))
                   ? 0
                   : 1;
    }
    // Any other arguments run the test slots as usual.
    QCoreApplication app(argc, argv);
    TestCommon t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_common.moc"
