// The write runner: a save is stored whole or not at all, the refusal is sorted into its outcome,
// the transaction is rolled back before anything is shown, the reports that travelled with the
// error are shown once, in order, and a lock's Retry runs the whole write again. Locks come from a
// real second process.

#include "AppGlobals.h"
#include "TestSupport.h"
#include "WriteRunner.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <QProcess>
#include <QtTest>
#include <sqlite3.h>

#include <iostream>
#include <string>

namespace {

const char* kScript = R"(
CREATE TABLE tblUnit (UnitID INTEGER PRIMARY KEY, Name TEXT NOT NULL COLLATE NOCASE UNIQUE);
CREATE TABLE tblCount (UnitID INTEGER NOT NULL REFERENCES tblUnit(UnitID), N INTEGER CHECK (N >= 0),
                       PRIMARY KEY (UnitID, N));
INSERT INTO tblUnit VALUES (1, 'Lower River');
)";

// Child mode of this test program: holds the file as another user would, until told to let go.
//   write: BEGIN IMMEDIATE and an insert, so our first write meets the lock;
//   read:  a read transaction, so our writes go through and our commit meets the lock.
// On "go" it ends its own transaction, then writes once more as a new transaction and prints
// whether that succeeded: it can only when we hold nothing of the file.
int holdFile(const std::string& mode, const char* path) {
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    sqlite3_busy_timeout(db, 1000);
    if (mode == "write")
        sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO tblUnit VALUES (50, 'Held');", nullptr, nullptr,
                     nullptr);
    else
        sqlite3_exec(db, "BEGIN; SELECT COUNT(*) FROM tblUnit;", nullptr, nullptr, nullptr);
    std::cout << "holding" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    const int ended = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const int wrote = sqlite3_exec(db, "INSERT INTO tblUnit VALUES (60, 'After')", nullptr, nullptr, nullptr);
    std::cout << "ended " << ended << " wrote " << wrote << std::endl;
    sqlite3_close(db);
    return 0;
}

struct Shown {
    QString text;
    int level; // the workspace's transaction level when the report was shown
};

} // namespace

class TestWriteRunner : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    QString file;
    dao::Workspace ws;
    dao::Database db;
    QList<Shown> shown;

    long count(const char* sql) { return db.OpenRecordset(QLatin1String(sql)).Fields(0).toLongLong(); }

    // Reports made on the way up: by the innermost procedure, then by the one that called it.
    void writeThenFail(const std::function<void()>& failure) {
        db.Execute(QStringLiteral("INSERT INTO tblUnit VALUES (2, 'Upper River')"));
        db.Execute(QStringLiteral("INSERT INTO tblCount VALUES (2, 7)"));
        try {
            try {
                failure();
            } catch (AppError& e) {
                e.addReport({QStringLiteral("inner"), EventLog::Error, vb::Critical});
                throw;
            }
        } catch (AppError& e) {
            e.addReport({QStringLiteral("outer"), EventLog::Error, vb::Critical});
            throw;
        }
    }

    void startHolder(QProcess& child, const char* mode) {
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--hold"), QLatin1String(mode), file});
        QVERIFY(child.waitForReadyRead(5000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("holding"));
    }
    // Lets the holder go; true when it could then write to the file itself.
    bool releaseHolder(QProcess& child) {
        child.write("go\n");
        child.waitForFinished(5000);
        const QByteArray said = child.readAll().trimmed();
        return said == "ended 0 wrote 0";
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        file = box->path(QStringLiteral("runner.db3"));
        testsupport::createBareDatabase(file, QString::fromUtf8(kScript));
        ws = dao::DBEngine::CreateWorkspace();
        ws.setLockTimeout(100);
        db = ws.OpenDatabase(file);
        shown.clear();
        WriteRunner::setReportPresenter([this](const ErrorReport& r, const AppError&) {
            shown.append({r.text, ws.transactionLevel()});
        });
    }
    void cleanup() {
        WriteRunner::setReportPresenter({});
        QCOMPARE(ws.transactionLevel(), 0);
        db.Close();
        box.reset();
    }

    void commitStoresTheWholeWrite() {
        WriteRequest request;
        request.write = [&] {
            db.Execute(QStringLiteral("INSERT INTO tblUnit VALUES (2, 'Upper River')"));
            db.Execute(QStringLiteral("INSERT INTO tblCount VALUES (2, 7)"));
        };
        const WriteResult result = WriteRunner(ws).run(request);
        QVERIFY(result.committed());
        QCOMPARE(result.error.number(), 0L);
        QCOMPARE(result.attempts, 1);
        QCOMPARE(count("SELECT COUNT(*) FROM tblCount WHERE UnitID = 2"), 1L);
        QVERIFY(shown.isEmpty());
    }

    // Whatever ends the write after some rows are written, none of them is stored; the reports
    // come after the rollback, in the order they were made, each once.
    void refusalAfterPartialWritesStoresNothing_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<long>("number");
        QTest::newRow("duplicate key")
            << "duplicate" << int(WriteOutcome::Duplicate) << dao::err::DuplicateKey;
        QTest::newRow("check constraint") << "check" << int(WriteOutcome::Failed) << dao::err::ValidationRule;
        QTest::newRow("refused by the program") << "program" << int(WriteOutcome::Failed) << 30000L;
        QTest::newRow("not the program's error")
            << "foreign" << int(WriteOutcome::Failed) << dao::err::Engine;
    }
    void refusalAfterPartialWritesStoresNothing() {
        QFETCH(QString, failure);
        QFETCH(int, outcome);
        QFETCH(long, number);
        WriteRequest request;
        request.source = QStringLiteral("tst::write");
        request.write = [&] {
            if (failure == "foreign") {
                db.Execute(QStringLiteral("INSERT INTO tblUnit VALUES (2, 'Upper River')"));
                throw std::runtime_error("bad_alloc, say");
            }
            writeThenFail([&] {
                if (failure == "duplicate") db.Execute(QStringLiteral("INSERT INTO tblCount VALUES (2, 7)"));
                if (failure == "check") db.Execute(QStringLiteral("INSERT INTO tblCount VALUES (2, -1)"));
                if (failure == "program")
                    throw AppError(30000, QStringLiteral("mine"), QStringLiteral("No."));
            });
        };
        request.onFailure = [&](AppError& e) {
            e.addReport(
                {QStringLiteral("command, level %1").arg(ws.transactionLevel()), EventLog::Error, 16});
        };
        const WriteResult result = WriteRunner(ws).run(request);

        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.error.number(), number);
        QVERIFY(result.error.reports().isEmpty()); // shown already: the caller cannot show them twice
        if (failure == "foreign") QCOMPARE(result.error.source(), QStringLiteral("tst::write"));
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit"), 1L);
        QCOMPARE(count("SELECT COUNT(*) FROM tblCount"), 0L);

        QStringList texts;
        for (const Shown& s : shown) {
            texts << s.text;
            QCOMPARE(s.level, 0);
        }
        if (failure == "foreign")
            QCOMPARE(texts, QStringList({"command, level 0"}));
        else
            QCOMPARE(texts, QStringList({"inner", "outer", "command, level 0"}));
    }

    // Without a presenter of their own the reports go through the error service: an error entry
    // in the event log and the standard error box.
    void reportsGoThroughTheErrorService() {
        WriteRunner::setReportPresenter({});
        WriteRequest request;
        request.write = [&] {
            writeThenFail([&] { db.Execute(QStringLiteral("INSERT INTO tblCount VALUES (9, 1)")); });
        };
        const WriteResult result = WriteRunner(ws).run(request);
        QCOMPARE(int(result.outcome), int(WriteOutcome::Failed));
        QCOMPARE(result.error.number(), dao::err::RelatedRecordRequired);
        const auto boxes = MessageService::shown();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].prompt, CError::displayText(QStringLiteral("inner"), result.error));
        QCOMPARE(boxes[1].prompt, CError::displayText(QStringLiteral("outer"), result.error));
        QCOMPARE(boxes[1].style, int(vb::Critical));
        QCOMPARE(boxes[1].title, g_oApp.Title());
        const auto entries = EventLog::readAll();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].type, int(EventLog::Error));
        QVERIFY(entries[0].text.contains(QStringLiteral("\tinner\r\n")));
        QVERIFY(entries[1].text.contains(QStringLiteral("\touter\r\n")));
    }

    // Another process holds the file. A writer makes our first insert fail; a reader lets every row
    // be written and makes our commit fail. Either way, by the time the window is asked, our
    // transaction is gone (the other process can end its own and write again) and the reports
    // are shown. Retry stores the write once, whole; Cancel, or no Retry offered, stores nothing.
    void lockHeldByAnotherProcess_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("answer");
        for (const char* holder : {"write", "read"})
            for (const char* answer : {"Retry", "Cancel", "none offered"})
                QTest::addRow("%s lock, %s", holder, answer) << holder << answer;
    }
    void lockHeldByAnotherProcess() {
        QFETCH(QString, holder);
        QFETCH(QString, answer);
        QProcess child;
        startHolder(child, qPrintable(holder));

        int asked = 0;
        bool holderCouldWrite = false;
        WriteRequest request;
        request.write = [&] {
            db.Execute(QStringLiteral("INSERT INTO tblUnit VALUES (2, 'Upper River')"));
            db.Execute(QStringLiteral("INSERT INTO tblCount VALUES (2, 7)"));
        };
        request.onFailure = [&](AppError& e) { e.addReport({QStringLiteral("step report"), 1, 16}); };
        if (answer != "none offered")
            request.retryOnLock = [&](const AppError& e) {
                ++asked;
                [&] {
                    QVERIFY(dao::err::isLock(e.number()));
                    QCOMPARE(ws.transactionLevel(), 0);
                    QCOMPARE(shown.size(), 1); // the reports come before the question
                }();
                holderCouldWrite = releaseHolder(child);
                return answer == "Retry";
            };
        const WriteResult result = WriteRunner(ws).run(request);
        if (answer == "none offered") holderCouldWrite = releaseHolder(child);

        QVERIFY(holderCouldWrite);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].level, 0);
        QCOMPARE(asked, answer == "none offered" ? 0 : 1);
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit WHERE UnitID IN (50, 60)"), holder == "write" ? 2L : 1L);
        if (answer == "Retry") {
            QVERIFY(result.committed());
            QCOMPARE(result.attempts, 2);
            QCOMPARE(count("SELECT COUNT(*) FROM tblUnit WHERE UnitID = 2"), 1L);
            QCOMPARE(count("SELECT COUNT(*) FROM tblCount"), 1L);
        } else {
            QCOMPARE(int(result.outcome), int(WriteOutcome::Lock));
            QCOMPARE(result.error.number(), holder == "write" ? dao::err::WriteLock : dao::err::ReservedLock);
            QCOMPARE(result.attempts, 1);
            QCOMPARE(count("SELECT COUNT(*) FROM tblUnit WHERE UnitID = 2"), 0L);
            QCOMPARE(count("SELECT COUNT(*) FROM tblCount"), 0L);
        }
    }

    // A write whose transaction was ended under it meets 3034 at the commit: the Update and
    // Delete commands go on past it, everyone else fails. A caller's own transaction is never
    // touched by the runner's rollback.
    void noTransactionAndOuterTransactions() {
        for (bool passOver : {true, false}) {
            WriteRequest request;
            request.passOverNoTransaction = passOver;
            request.write = [&] { ws.Rollback(); };
            const WriteResult result = WriteRunner(ws).run(request);
            QCOMPARE(result.committed(), passOver);
            QCOMPARE(result.error.number(), dao::err::NoTransaction);
        }

        ws.BeginTrans();
        db.Execute(QStringLiteral("INSERT INTO tblUnit VALUES (3, 'Mine')"));
        WriteRequest request;
        request.write = [&] { db.Execute(QStringLiteral("INSERT INTO tblUnit VALUES (3, 'Again')")); };
        QCOMPARE(int(WriteRunner(ws).run(request).outcome), int(WriteOutcome::Duplicate));
        QCOMPARE(ws.transactionLevel(), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM tblUnit WHERE UnitID = 3"), 1L);
        ws.CommitTrans();
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--hold") return holdFile(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TestWriteRunner t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_write_runner.moc"
