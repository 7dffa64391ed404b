// The start of an estimation run: the survey rows it reads, the file shared with another program while
// it reads them, and the output of every member of the gathering family, as the run gave it before it
// read only what its periods can reach.

#include "RunTestKit.h"
#include "SeasonBuilder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <random>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

using namespace vostra::engine;
using runtest::Estimate;
using runtest::RecordingHost;
using runtest::tableRows;

namespace {

qint64 monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The rows the statements of each survey table hand to the run, counted on the run's connection, and
// when the first and the last of them came.
struct SurveyReads {
    std::mutex mutex;
    std::map<QString, qint64> rows;
    qint64 first = 0, last = 0;
    // Each catch row costs the start this long: the reading of a big file on a busy machine.
    qint64 catchRowNs = 0;

    static int onRow(unsigned type, void* self, void* statement, void*) {
        if (type != SQLITE_TRACE_ROW) return 0;
        const QByteArray sql(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        for (const char* table :
             {"tblCatchSurveys", "tblGearCount", "tblEffortProfiles", "tblAreaOpenings"}) {
            if (!sql.contains(QByteArray("FROM ") + table + ' ')) continue;
            auto* reads = static_cast<SurveyReads*>(self);
            std::lock_guard lock(reads->mutex);
            ++reads->rows[QLatin1String(table)];
            reads->last = monotonicNs();
            if (reads->first == 0) reads->first = reads->last;
            if (reads->catchRowNs > 0 && std::strcmp(table, "tblCatchSurveys") == 0)
                while (monotonicNs() - reads->last < reads->catchRowNs) {
                }
        }
        return 0;
    }
};

// A run of the estimate whose connection is traced (`mask`: the SQLITE_TRACE_ events) by `trace`.
RunOutcome runTraced(const QString& path, int estimateId, RecordingHost& host, unsigned mask,
                     int (*trace)(unsigned, void*, void*, void*), void* context, RunOptions options = {}) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    sqlite3* handle = db.connection()->handle();
    sqlite3_trace_v2(handle, mask, trace, context);
    EstimationRun run(ws, db, host, options);
    const RunOutcome outcome = run.ESTIMATE(estimateId);
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    return outcome;
}

// A run of the estimate that counts what it reads of the survey tables.
RunOutcome runCounting(const QString& path, int estimateId, RecordingHost& host, SurveyReads& reads,
                       RunOptions options = {}) {
    return runTraced(path, estimateId, host, SQLITE_TRACE_ROW, &SurveyReads::onRow, &reads, options);
}

// Week 28 of 2008 (Monday 7 to Sunday 13 July), unit 1, set net: interviews of both species and both
// contact methods, flights, 24-hour surveys and an opening; and rows of week 29 beside them.
const char* kWeek28 = R"(
INSERT INTO ci VALUES
  (1, 1, 1, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 6, 2, 28),
  (1, 1, 1, '2008-07-08 09:00:00', '2008-07-08 13:00:00', 1, 4, 1, 28),
  (1, 1, 1, '2008-07-09 10:00:00', '2008-07-09 13:00:00', 2, 3, 1, 28),
  (1, 1, 1, '2008-07-09 11:00:00', '2008-07-09 12:00:00', 2, 2, 2, 28),
  (2, 1, 1, '2008-07-09 08:00:00', '2008-07-09 09:00:00', 1, 5, 1, 28),
  (1, 1, 1, '2008-07-14 08:00:00', '2008-07-14 12:00:00', 1, 50, 1, 29),
  (1, 1, 2, '2008-07-08 08:00:00', '2008-07-08 10:00:00', 1, 1, 2, 28);
INSERT INTO gc VALUES
  (1, '2008-07-08 10:30:00', 1, 3, 3, 28), (1, '2008-07-09 10:31:00', 1, 3, 5, 28),
  (1, '2008-07-10 14:00:00', 1, 3, 10, 28), (1, '2008-07-15 14:00:00', 1, 3, 8, 29);
INSERT INTO ep VALUES
  (1, '2008-07-08 06:00:00', 1, 10, 4, 28), (1, '2008-07-08 06:00:00', 1, 11, 2, 28),
  (1, '2008-07-08 06:00:00', 1, 14, 6, 28), (1, '2008-07-09 06:00:00', 1, 10, 2, 28),
  (1, '2008-07-09 06:00:00', 1, 14, 0, 28), (1, '2008-07-15 06:00:00', 1, 14, 5, 29);
INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, Week,
    NumberDaysOpen) VALUES ('2008-07-08 08:00:00', '2008-07-10 20:00:00', 1, 1, 1, 2008, 28, 3),
  ('2008-07-15 08:00:00', '2008-07-17 20:00:00', 1, 1, 1, 2008, 29, 2);
)";

// Three other years of the same unit, gear and species, all stored in week 28 as well: interviews every
// seven hours, flights, 24-hour surveys and openings. No period of 2008 can reach them.
const char* kOtherYears = R"(
INSERT INTO ci WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999)
  SELECT 1, 1, 1 + i % 2, datetime(d, '+' || (i * 7) || ' hours'), datetime(d, '+' || (i * 7 + 2) || ' hours'),
    1 + i % 2, i % 9, 1, 28
  FROM n, (SELECT '2005-01-03 06:00:00' AS d) WHERE datetime(d, '+' || (i * 7) || ' hours') < '2007-12-30';
INSERT INTO ci WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
  SELECT 1, 1, 1 + i % 2, datetime('2009-01-05 06:00:00', '+' || (i * 7) || ' hours'),
    datetime('2009-01-05 06:00:00', '+' || (i * 7 + 2) || ' hours'), 1 + i % 2, i % 9, 1, 28 FROM n;
INSERT INTO gc WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)
  SELECT 1, datetime('2006-01-02 09:00:00', '+' || (i * 17) || ' hours'), 1, 3, i % 20, 28 FROM n;
INSERT INTO ep WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
  SELECT 1, datetime('2006-01-03 06:00:00', '+' || (i / 24) || ' days'), 1, i % 24, i % 7, 28 FROM n;
INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, Week,
    NumberDaysOpen) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
  SELECT printf('%04d-07-08 08:00:00', y), printf('%04d-07-10 20:00:00', y), 1, 1, 1 + i % 2, y, 28, 2
  FROM (SELECT i, 2005 + i / 2 + (i >= 6) AS y FROM n);
)";

// Another user's program that saves a catch interview of another year every `everyMs` (0: each time
// save() asks it to), waiting 2 s for locks as a window does, in a second process (this test program
// started again), until stop(). Saving on its own, it is there once its first save is in.
class TimedSaver {
public:
    // `save`: what each save does (empty: an interview of 2031, which no estimate here reaches).
    TimedSaver(const QString& path, int everyMs, const QString& save = QString()) {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--timed-saver"), path, QString::number(everyMs), save});
        if (!m_process.waitForStarted(30000)) qFatal("the saving program did not start");
        const auto line = [this] {
            while (!m_process.canReadLine())
                if (!m_process.waitForReadyRead(60000)) qFatal("the saving program did not answer");
            return m_process.readLine();
        };
        line(); // ready
        if (everyMs > 0 && !line().startsWith("first")) qFatal("the saving program did not save");
    }
    ~TimedSaver() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Has the program save once now (everyMs 0); `wait`: until its save has ended. True when it got in
    // (false, when not waited for).
    bool save(bool wait = true) {
        m_process.write("save\n");
        m_process.waitForBytesWritten(10000);
        if (!wait) return false;
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000)) return false;
        const QByteArray line = m_process.readLine();
        m_answered += line;
        return line.startsWith("in ");
    }
    // Ends the saving: when each save that got in had committed, and how many were refused.
    struct Saves {
        std::vector<qint64> committed;
        std::vector<std::pair<qint64, qint64>> refused; // when each refused save began and ended
        bool answered = false;

        // The refused saves on the clock of a read from `first` to `last`, for a failure message
        // ("" when none was refused).
        QString refusal(qint64 first, qint64 last) const {
            if (refused.empty()) return QString();
            QStringList when;
            for (const auto& [began, ended] : refused)
                when << QStringLiteral("%1 to %2 ms")
                            .arg((began - first) / 1000000)
                            .arg((ended - first) / 1000000);
            return QStringLiteral("the start read for %1 ms; refused: %2")
                .arg((last - first) / 1000000)
                .arg(when.join(QStringLiteral(", ")));
        }
        // How many saves got in between the two.
        long committedBetween(qint64 first, qint64 last) const {
            return long(std::count_if(committed.begin(), committed.end(),
                                      [&](qint64 at) { return at > first && at < last; }));
        }
    };
    Saves stop() {
        m_process.write("stop\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
        Saves saves;
        for (const QByteArray& line : (m_answered + m_process.readAllStandardOutput()).split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts[0] == "done") saves.answered = true;
            if (parts[0] == "in" && parts.size() == 2) saves.committed.push_back(parts[1].toLongLong());
            if (parts[0] == "refused" && parts.size() == 3)
                saves.refused.emplace_back(parts[1].toLongLong(), parts[2].toLongLong());
        }
        return saves;
    }

private:
    QProcess m_process;
    QByteArray m_answered; // what the program said of the saves save() waited for
};

int timedSaver(const char* path, int everyMs, const char* given) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
    sqlite3_busy_timeout(db, 2000);
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<qint64> committed;
    std::vector<std::pair<qint64, qint64>> refused;
    char line[16];
    for (int n = 0;; ++n) {
        // Every `everyMs` until a line comes; or, on call, at each "save" line.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (everyMs > 0 && ::poll(&input, 1, everyMs) > 0) break;
        if (everyMs == 0 && (!std::fgets(line, sizeof line, stdin) || std::strcmp(line, "save\n") != 0))
            break;
        const QByteArray save =
            *given
                ? QByteArray("BEGIN IMMEDIATE; ") + given + "; COMMIT"
                : "BEGIN IMMEDIATE; INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, "
                  "InterviewDate, "
                  "FishingStartTime, FishingEndTime, PrimaryObserverID, SpeciesID, Week, ObservationModeID, "
                  "Catch, FishReleased, UnitsOfGear, NumberWithClips) SELECT 1, 1, d, d, d, 1, 1, 28, 1, 5, "
                  "0, "
                  "1, 0 FROM (SELECT datetime('2031-01-01', '+" +
                      QByteArray::number(n) + " minutes') AS d); COMMIT";
        const qint64 began = monotonicNs();
        const bool in = sqlite3_exec(db, save.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        if (in) {
            committed.push_back(monotonicNs());
            if (everyMs > 0 && committed.size() == 1) {
                std::printf("first\n");
                std::fflush(stdout);
            }
        } else {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            refused.emplace_back(began, monotonicNs());
        }
        if (everyMs > 0) continue;
        // On call, each save is told as it ends.
        if (in)
            std::printf("in %lld\n", static_cast<long long>(committed.back()));
        else
            std::printf("refused %lld %lld\n", static_cast<long long>(began),
                        static_cast<long long>(refused.back().second));
        std::fflush(stdout);
        committed.clear();
        refused.clear();
    }
    sqlite3_close(db);
    for (qint64 at : committed)
        std::printf("in %lld\n", static_cast<long long>(at));
    for (const auto& [began, ended] : refused)
        std::printf("refused %lld %lld\n", static_cast<long long>(began), static_cast<long long>(ended));
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

// Has another program save once during a run: when the run's connection begins its first statement
// that writes (the start has read the survey data by then) or, `whileTheStartReads`, when the start is
// handed its first catch row (then without waiting for the save, which the start steps aside for).
struct SaveDuringRun {
    TimedSaver& saver;
    bool whileTheStartReads = false;
    SurveyReads reads;
    bool asked = false;

    static int onTrace(unsigned type, void* self, void* statement, void* x) {
        auto* at = static_cast<SaveDuringRun*>(self);
        if (type == SQLITE_TRACE_ROW) SurveyReads::onRow(type, &at->reads, statement, x);
        if (at->asked) return 0;
        const bool now =
            at->whileTheStartReads
                ? type == SQLITE_TRACE_ROW && at->reads.rows.count(QStringLiteral("tblCatchSurveys"))
                : type == SQLITE_TRACE_STMT && !sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(statement));
        if (now) {
            at->asked = true;
            at->saver.save(!at->whileTheStartReads);
        }
        return 0;
    }
};

// A digest of every output row of an estimate, the rows in the order of their texts.
QByteArray outputDigest(const QString& path, int estimateId) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& table : runtest::outputTables()) {
        hash.addData(table.toUtf8());
        const dao::Recordset rs = db.OpenRecordset(
            QStringLiteral("SELECT * FROM \"%1\" WHERE EstimateID = ?").arg(table), {estimateId});
        QList<QByteArray> rows;
        for (const auto& row : rs.rows()) {
            QByteArray text;
            for (const QVariant& v : row)
                text += (!v.isValid()                      ? QByteArray("NULL")
                         : v.typeId() == QMetaType::Double ? QByteArray::number(v.toDouble(), 'g', 17)
                                                           : v.toString().toUtf8()) +
                        '|';
            rows << text;
        }
        std::sort(rows.begin(), rows.end());
        for (const QByteArray& row : rows)
            hash.addData(row + '\n');
    }
    return hash.result().toHex().left(16);
}

} // namespace

class TestEstimateStart : public QObject {
    Q_OBJECT

private slots:
    // The start reads of each survey table only the rows its periods can reach: beside three other
    // years of interviews, flights, surveys and openings (stored in the same week), it reads what it
    // reads without them, and the run's output is the same.
    void theStartReadsOnlyWhatItsPeriodsCanReach_data() {
        QTest::addColumn<bool>("weekly");
        QTest::newRow("weekly") << true;
        QTest::newRow("whole period") << false;
    }
    void theStartReadsOnlyWhatItsPeriodsCanReach() {
        QFETCH(bool, weekly);
        Estimate e;
        e.weekly = weekly;
        e.end = QStringLiteral("2008-07-20 00:00:00");
        e.species = {1, 2};
        e.units = {1, 2};
        e.numBoot = 3;
        testsupport::Sandbox box;
        const QString alone = runtest::makeSurvey(box, QString::fromLatin1(kWeek28) + e.sql());
        const QString beside = runtest::makeSurvey(box, QString::fromLatin1(kWeek28) +
                                                            QString::fromLatin1(kOtherYears) + e.sql());
        SurveyReads aloneReads, besideReads;
        RecordingHost aloneHost, besideHost;
        QCOMPARE(runCounting(alone, 1, aloneHost, aloneReads), RunOutcome::Completed);
        QCOMPARE(runCounting(beside, 1, besideHost, besideReads), RunOutcome::Completed);
        QVERIFY(tableRows(beside, "tblCatchSurveys").size() > 5000);
        QVERIFY(aloneReads.rows[QStringLiteral("tblCatchSurveys")] > 0);
        QCOMPARE(besideReads.rows, aloneReads.rows);
        for (const QString& table : runtest::outputTables())
            QCOMPARE(tableRows(beside, table), tableRows(alone, table));
        QVERIFY(!tableRows(beside, "tblOUTPUT_CATCH").isEmpty());
    }

    // Another user saves every 10 ms, with the 2 s wait of a window, while the start reads a week of
    // 40,000 interviews: every save gets in, some while the start reads (it steps aside for them), the
    // window paints meanwhile, and the run's output is that of a run without the saves.
    void anotherProgramsSavesGetInWhileTheStartReads() {
        Estimate e;
        e.species = {1, 2};
        e.numBoot = 2;
        const QString rows = QString::fromLatin1(kWeek28) + QStringLiteral(R"(
INSERT INTO ci WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39999)
  SELECT 1, 1, 1, datetime('2008-07-10 00:00:00', '+' || i || ' seconds'),
    datetime('2008-07-10 02:00:00', '+' || i || ' seconds'), 1, i % 7, 1 + i % 3, 28 FROM n;
)") + e.sql();
        testsupport::Sandbox box;
        const QString alone = runtest::makeSurvey(box, rows), shared = runtest::makeSurvey(box, rows);
        RecordingHost aloneHost;
        QCOMPARE(runtest::runEstimate(alone, 1, aloneHost), RunOutcome::Completed);

        TimedSaver saver(shared, 10);
        SurveyReads reads;
        // A read longer than the grace a writer gives it, also on a quiet machine.
        reads.catchRowNs = 25000;
        RecordingHost host;
        // Painting takes its time: never while a save waits for the file.
        std::vector<qint64> yields;
        host.onYield = [&yields] {
            yields.push_back(monotonicNs());
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        };
        host.onWaitingYield = host.onYield;
        QCOMPARE(runCounting(shared, 1, host, reads), RunOutcome::Completed);
        const TimedSaver::Saves saves = saver.stop();
        QVERIFY(saves.answered);
        // Where a refused save fell, on the start's clock: the start read from 0 to its end.
        const QString refused = saves.refusal(reads.first, reads.last);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        const long during = saves.committedBetween(reads.first, reads.last);
        QVERIFY2(during > 0, qPrintable(QStringLiteral("%1 saves, none while the start read for %2 ms")
                                            .arg(saves.committed.size())
                                            .arg((reads.last - reads.first) / 1000000)));
        // The window was given the event loop while the start read.
        QVERIFY(std::count_if(yields.begin(), yields.end(),
                              [&](qint64 at) { return at > reads.first && at < reads.last; }) > 0);
        QVERIFY(host.logs.isEmpty());
        for (const QString& table : runtest::outputTables())
            QCOMPARE(tableRows(shared, table), tableRows(alone, table));
    }

    // A start whose read takes longer than a colleague's save waits (every catch row costs it 50 us, as
    // on a big file on a busy machine), beside a colleague who saves every 10 ms with the 2 s wait of a
    // window: none of the saves is refused, many get in while the start reads, and the run's output is
    // that of a run without the saves (their interviews are of a year no period reaches).
    void aColleagueWhoKeepsSavingIsNeverLockedOutByTheStart() {
        Estimate e;
        e.species = {1, 2};
        e.numBoot = 2;
        const QString rows = QString::fromLatin1(kWeek28) + QStringLiteral(R"(
INSERT INTO ci WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49999)
  SELECT 1, 1, 1 + i % 2, datetime('2008-07-10 00:00:00', '+' || i || ' seconds'),
    datetime('2008-07-10 02:00:00', '+' || i || ' seconds'), 1, i % 7, 1 + i % 3, 28 FROM n;
)") + e.sql();
        testsupport::Sandbox box;
        const QString alone = runtest::makeSurvey(box, rows), shared = runtest::makeSurvey(box, rows);
        RecordingHost aloneHost;
        QCOMPARE(runtest::runEstimate(alone, 1, aloneHost), RunOutcome::Completed);

        TimedSaver saver(shared, 10);
        SurveyReads reads;
        reads.catchRowNs = 50000;
        RecordingHost host;
        QCOMPARE(runCounting(shared, 1, host, reads), RunOutcome::Completed);
        const TimedSaver::Saves saves = saver.stop();
        QVERIFY(saves.answered);
        const QString refused = saves.refusal(reads.first, reads.last);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        const long during = saves.committedBetween(reads.first, reads.last);
        QVERIFY2(during > 10, qPrintable(QString::number(during)));
        QVERIFY(host.logs.isEmpty());
        for (const QString& table : runtest::outputTables())
            QCOMPARE(tableRows(shared, table), tableRows(alone, table));
    }

    // Another program cuts the survey file short while the start reads it, heeding no lock (a copy over
    // it begins by emptying it; a tool cuts it in half): the run stops with a box that says why, stores
    // nothing, and the program lives on.
    void aFileCutWhileTheStartReadsStopsTheRun_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("emptied") << int(testsupport::OtherProcessCutter::Kind::Emptied);
        QTest::newRow("halved") << int(testsupport::OtherProcessCutter::Kind::Halved);
    }
    void aFileCutWhileTheStartReadsStopsTheRun() {
        QFETCH(int, kind);
        Estimate e;
        e.species = {1, 2};
        e.numBoot = 2;
        const QString rows = QString::fromLatin1(kWeek28) + QStringLiteral(R"(
INSERT INTO ci WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39999)
  SELECT 1, 1, 1, datetime('2008-07-10 00:00:00', '+' || i || ' seconds'),
    datetime('2008-07-10 02:00:00', '+' || i || ' seconds'), 1, i % 7, 1 + i % 3, 28 FROM n;
)") + e.sql();
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, rows);
        testsupport::OtherProcessCutter cutter(path, testsupport::OtherProcessCutter::Kind(kind));
        SurveyReads reads;
        // A read long enough to be cut halfway, also on a quiet machine.
        reads.catchRowNs = 20000;
        RecordingHost host;
        bool cut = false;
        bool answered = false;
        host.onWaitingYield = [&] {
            {
                std::lock_guard lock(reads.mutex);
                if (cut || reads.rows[QStringLiteral("tblCatchSurveys")] < 5000) return;
            }
            cut = true;
            answered = cutter.cut();
        };
        const RunOutcome outcome = runCounting(path, 1, host, reads);
        QVERIFY(cut && answered);
        QVERIFY2(outcome == RunOutcome::Failed || outcome == RunOutcome::NotStarted,
                 qPrintable(QString::number(int(outcome))));
        QVERIFY(!host.boxes.isEmpty());
        QVERIFY2(host.boxes.constLast().prompt.contains(QLatin1String("damaged")) ||
                     host.boxes.constLast().prompt.contains(QLatin1String("changed")),
                 qPrintable(host.boxes.constLast().prompt));
    }

    // A colleague whose saves change every interview the start reads, faster than the start can read
    // them again (each catch row costs it 150 us: 3 s for the week, longer than a busy machine keeps
    // the colleague from saving), leaves it no pause: the start says it waits for one,
    // asks after a while whether to wait on, and never keeps the colleague waiting (no save is
    // refused). Cancel ends the run with nothing stored; Retry, once the colleague has stopped, gives
    // the output of a run on the file as the colleague left it.
    void aStartThatSavesLeaveNoPauseSaysSoAndAsks_data() {
        QTest::addColumn<bool>("waitOn");
        QTest::newRow("cancelled") << false;
        QTest::newRow("waits on") << true;
    }
    void aStartThatSavesLeaveNoPauseSaysSoAndAsks() {
        QFETCH(bool, waitOn);
        Estimate e;
        e.numBoot = 2;
        const QString rows = QString::fromLatin1(kWeek28) + QStringLiteral(R"(
INSERT INTO ci WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999)
  SELECT 1, 1, 1, datetime('2008-07-10 00:00:00', '+' || i || ' seconds'),
    datetime('2008-07-10 02:00:00', '+' || i || ' seconds'), 1, 1 + i % 7, 1 + i % 3, 28 FROM n;
)") + e.sql();
        // Each save changes every catch row of the week, and two saves give it back.
        const QString flip =
            QStringLiteral("UPDATE tblCatchSurveys SET Catch = 7 - Catch WHERE Catch BETWEEN 0 AND 7");
        testsupport::Sandbox box;
        const QString path = runtest::makeSurvey(box, rows);
        std::optional<TimedSaver> saver(std::in_place, path, 10, flip);
        std::optional<TimedSaver::Saves> saves;
        SurveyReads reads;
        reads.catchRowNs = 150000;
        RecordingHost host;
        host.answer = [&](const RecordingHost::Box& b) {
            if (b.buttonSet != 5) return 1;
            saves = saver->stop();
            return waitOn ? 4 : 2;
        };
        RunOptions options;
        options.startWait = std::chrono::seconds(1);
        const RunOutcome outcome = runCounting(path, 1, host, reads, options);
        if (!saves) saves = saver->stop();
        QVERIFY(saves->answered);
        QCOMPARE(saves->refused.size(), std::size_t(0));
        QVERIFY(host.statusTexts.contains(QString::fromLatin1(texts::kStartWaitStatus)));
        const auto asked = std::find_if(host.boxes.begin(), host.boxes.end(),
                                        [](const RecordingHost::Box& b) { return b.buttonSet == 5; });
        QVERIFY(asked != host.boxes.end());
        QVERIFY2(asked->prompt.startsWith(QStringLiteral("Other users or programs have been saving to the "
                                                         "survey file for ")),
                 qPrintable(asked->prompt));
        QCOMPARE(asked->title, QStringLiteral("Survey File in Use"));
        QVERIFY(host.logs.isEmpty());
        QVERIFY(!host.blocked);
        if (!waitOn) {
            QCOMPARE(outcome, RunOutcome::Cancelled);
            QCOMPARE(host.statusTexts.last(), QString::fromLatin1(texts::kStartCancelledStatus));
            QCOMPARE(host.boxes.size(), 1);
            for (const QString& table : runtest::outputTables())
                QVERIFY2(tableRows(path, table).isEmpty(), qPrintable(table));
            dao::Workspace ws = dao::DBEngine::CreateWorkspace();
            QCOMPARE(ws.OpenDatabase(path)
                         .OpenRecordset(QStringLiteral("SELECT count(*) FROM tblEstimateRunStatus"))
                         .Fields(0)
                         .toInt(),
                     0);
            return;
        }
        QCOMPARE(outcome, RunOutcome::Completed);
        // The file as the colleague left it.
        const QString left = runtest::makeSurvey(box, rows);
        if (saves->committed.size() % 2 == 1) testsupport::runScriptOn(left, flip);
        RecordingHost leftHost;
        QCOMPARE(runtest::runEstimate(left, 1, leftHost), RunOutcome::Completed);
        for (const QString& table : runtest::outputTables())
            QCOMPARE(tableRows(path, table), tableRows(left, table));
    }

    // A value that another tool stored where the run reads a number, a date or an identifier, and
    // that does not read as one, leaves its row out of the estimate, and the completion message names
    // the table, the row and the value: the output is that of the file without the row.
    void aValueThatDoesNotReadLeavesItsRowOutWithAWord_data() {
        QTest::addColumn<bool>("weekly");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("told");
        const auto row = [](const char* name, bool weekly, const char* table, const char* column,
                            const char* value, const char* told) {
            QTest::newRow(name) << weekly << QString::fromLatin1(table) << QString::fromLatin1(column)
                                << QString::fromLatin1(value) << QString::fromLatin1(told);
        };
        row("interview week", true, "tblCatchSurveys", "Week", "'25x'", "'25x'");
        row("interview week, whole period", false, "tblCatchSurveys", "Week", "'25x'", "'25x'");
        row("interview week as a blob", true, "tblCatchSurveys", "Week", "X'1C'", "X'1C'");
        row("interview catch", true, "tblCatchSurveys", "Catch", "'many'", "'many'");
        row("interview unit", false, "tblCatchSurveys", "ManagementUnitID", "'1x'", "'1x'");
        row("interview unit not whole", true, "tblCatchSurveys", "ManagementUnitID", "1.5", "1.5");
        row("interview gear type", true, "tblCatchSurveys", "GearTypeID", "'1x'", "'1x'");
        row("interview fishing start", true, "tblCatchSurveys", "FishingStartTime", "'early'", "'early'");
        row("interview fishing end", false, "tblCatchSurveys", "FishingEndTime", "'late'", "'late'");
        row("flight count", true, "tblGearCount", "GearCount", "'ten'", "'ten'");
        row("flight time", false, "tblGearCount", "TimeMUEntered", "'noon'", "'noon'");
        row("flight activity", true, "tblGearCount", "GearActivityID", "'1x'", "'1x'");
        row("survey start", true, "tblEffortProfiles", "SurveyStartDate", "'dawn'", "'dawn'");
        row("survey hour block", false, "tblEffortProfiles", "TimeBlockID", "'10x'", "'10x'");
        row("survey count", true, "tblEffortProfiles", "ObserverGearCount", "'four'", "'four'");
        row("opening days", true, "tblAreaOpenings", "NumberDaysOpen", "'three'", "'three'");
        row("opening year", false, "tblAreaOpenings", "Year", "'2008x'", "'2008x'");
    }
    void aValueThatDoesNotReadLeavesItsRowOutWithAWord() {
        QFETCH(bool, weekly);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, told);
        Estimate e;
        e.weekly = weekly;
        e.end = QStringLiteral("2008-07-20 00:00:00");
        e.species = {1, 2};
        e.units = {1, 2};
        e.numBoot = 3;
        const QString rows = QString::fromLatin1(kWeek28) + e.sql();
        testsupport::Sandbox box;
        const QString stored = runtest::makeSurvey(box, rows), without = runtest::makeSurvey(box, rows);
        // The first row of the table, which every estimate here reaches; stored as another tool would.
        testsupport::runScriptOn(
            stored, QStringLiteral("UPDATE %1 SET %2 = %3 WHERE rowid = 1").arg(table, column, value));
        testsupport::runScriptOn(without, QStringLiteral("DELETE FROM %1 WHERE rowid = 1").arg(table));
        RecordingHost host, withoutHost;
        QCOMPARE(runtest::runEstimate(stored, 1, host), RunOutcome::Completed);
        QCOMPARE(runtest::runEstimate(without, 1, withoutHost), RunOutcome::Completed);
        const QString done = host.prompts().filter(QStringLiteral("Estimates complete!")).value(0);
        QVERIFY2(done.contains(QStringLiteral("  1 survey row was left out of the estimate")),
                 qPrintable(done));
        QVERIFY2(done.contains(QStringLiteral("%1, the row of ").arg(table)), qPrintable(done));
        QVERIFY2(done.endsWith(QStringLiteral(": %1 holds %2.").arg(column, told)), qPrintable(done));
        QVERIFY(!tableRows(stored, "tblOUTPUT_CATCH").isEmpty());
        for (const QString& output : runtest::outputTables())
            QCOMPARE(tableRows(stored, output), tableRows(without, output));
    }

    // What the run's numbers depend on besides the survey rows (the estimator of each contact method,
    // the pooling groups, the Ibar and Pbar scenario lists, the lists of the definition) is read in the
    // state of the file the survey rows are read in. Another program changes one of them and every
    // catch value in one save: once the start has read (at the run's first write), or while it reads.
    // The output is that of the file before the save or that of the file after it, never that of the
    // survey rows of one with the scenarios of the other (which differs from both).
    void theRunReadsItsScenariosWithItsSurveyRows_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("overrideNum");
        QTest::addColumn<bool>("whileTheStartReads");
        QTest::newRow("contact-method scenario")
            << QStringLiteral("UPDATE tblContactMethodEstimatorScenarioDefinitions SET CpueEstimatorID = 3 - "
                              "CpueEstimatorID")
            << QStringLiteral("2") << false;
        QTest::newRow("pooling group")
            << QStringLiteral("UPDATE tblCpueAggregationScenarioDefinitions SET "
                              "UseInterviewsFromMU = 3 WHERE UseInterviewsFromMU = 2")
            << QStringLiteral("NULL") << false;
        QTest::newRow("Ibar scenario")
            << QStringLiteral("UPDATE tblIbarScenarioDefinitions SET ObservationModeID = 4")
            << QStringLiteral("2") << false;
        QTest::newRow("Pbar scenario")
            << QStringLiteral(
                   "UPDATE tblPbarScenarioDefinitions SET AccessSiteID = 2 WHERE ManagementUnitID = 1")
            << QStringLiteral("2") << false;
        QTest::newRow("species of the definition")
            << QStringLiteral("INSERT INTO tblSpeciesInterestDefinitions VALUES (1, 2)")
            << QStringLiteral("2") << true;
    }
    void theRunReadsItsScenariosWithItsSurveyRows() {
        QFETCH(QString, change);
        QFETCH(QString, overrideNum);
        QFETCH(bool, whileTheStartReads);
        Estimate e;
        e.override = overrideNum;
        e.numBoot = 2;
        // A save while the start reads needs interviews enough that a start slowed as on a big file
        // reads longer than a save may wait; one at the run's first write, a few.
        const QString rows = QString::fromLatin1(kWeek28) +
                             QStringLiteral(R"(
INSERT INTO ci WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
  SELECT 1 + i % 2, 1, 1 + i % 2, datetime('2008-07-10 00:00:00', '+' || i || ' seconds'),
    datetime('2008-07-10 00:40:00', '+' || (i * 7) || ' seconds'), 1 + i % 2, i % 7, 1 + i % 3, 28 FROM n;
)")
                                 .arg(whileTheStartReads ? 19999 : 1999) +
                             e.sql();
        const QString values = QStringLiteral("UPDATE tblCatchSurveys SET Catch = Catch + 5");
        testsupport::Sandbox box;
        const QString before = runtest::makeSurvey(box, rows), after = runtest::makeSurvey(box, rows),
                      mixed = runtest::makeSurvey(box, rows), shared = runtest::makeSurvey(box, rows);
        testsupport::runScriptOn(after, change + QStringLiteral("; ") + values);
        testsupport::runScriptOn(mixed, change);
        const auto output = [](const QString& path) {
            RecordingHost host;
            [&] { QCOMPARE(runtest::runEstimate(path, 1, host), RunOutcome::Completed); }();
            QStringList rows;
            for (const QString& table : runtest::outputTables())
                rows << table << tableRows(path, table);
            return rows;
        };
        const QStringList beforeRows = output(before), afterRows = output(after), mixedRows = output(mixed);
        // The survey rows of one file with the scenarios of the other would be told apart.
        QVERIFY(mixedRows != beforeRows && mixedRows != afterRows);

        TimedSaver saver(shared, 0, change + QStringLiteral("; ") + values);
        SaveDuringRun at{saver, whileTheStartReads, {}, false};
        // A start that takes longer than the grace it gives a writer: it steps aside for the save.
        if (whileTheStartReads) at.reads.catchRowNs = 40000;
        RecordingHost host;
        QCOMPARE(
            runTraced(shared, 1, host, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &SaveDuringRun::onTrace, &at),
            RunOutcome::Completed);
        const TimedSaver::Saves saves = saver.stop();
        QVERIFY(saves.answered);
        QVERIFY(at.asked);
        const QString refused = saves.refusal(at.reads.first, at.reads.last);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(saves.committed.size(), std::size_t(1));
        QVERIFY(host.logs.isEmpty());
        QStringList published;
        for (const QString& table : runtest::outputTables())
            published << table << tableRows(shared, table);
        QVERIFY2(published == beforeRows || published == afterRows,
                 published == mixedRows ? "the output is that of the survey rows before the save with the "
                                          "scenarios after it"
                                        : "the output is that of no state of the file");
    }

    // Every member of the gathering family writes the output it wrote before the start read only what
    // its periods can reach (the digests were taken from that run): a season of six weeks, an estimate
    // over its first five, and rows stored in other forms than the program's (a day number, a 'T', a
    // time zone, a stored week that disagrees with the date, a week stored as a real or a text).
    void everyMemberWritesWhatItWroteBefore_data() {
        QTest::addColumn<int>("approach");
        QTest::addColumn<bool>("overrideNull");
        QTest::addColumn<bool>("weekly");
        QTest::addColumn<bool>("preferRatioOfMeans");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("subHMPreferRatioMWeekly")
            << 1 << false << true << true << QByteArray("b2fc4ea60ca9ce17");
        QTest::newRow("subHMPreferMRatiosWeekly")
            << 1 << false << true << false << QByteArray("3a9ae70e08f29d70");
        QTest::newRow("subHMPreferRatioMAggregate")
            << 1 << false << false << true << QByteArray("0a22b8ea675fedbb");
        QTest::newRow("subHMPreferMRatiosAggregate")
            << 1 << false << false << false << QByteArray("19099cbec646cb97");
        QTest::newRow("subHMPreferRatioMWeeklyPoolOnly")
            << 1 << true << true << true << QByteArray("c7efb1e1c191d696");
        QTest::newRow("subHMPreferMRatiosWeeklyPoolOnly")
            << 1 << true << true << false << QByteArray("212711d8cc3992b2");
        QTest::newRow("subHMPreferRatioMAggregatePooled")
            << 1 << true << false << true << QByteArray("45622b1be1811e8d");
        QTest::newRow("subHMPreferMRatiosAggregatePooled")
            << 1 << true << false << false << QByteArray("7f2455439484cff9");
        QTest::newRow("subWMWeekly") << 2 << false << true << true << QByteArray("3a5d032716682b07");
        QTest::newRow("subWMAggregate") << 2 << false << false << true << QByteArray("5a202ed7700270b4");
        QTest::newRow("subWMWeeklyPoolOnly") << 2 << true << true << true << QByteArray("cfbc99c9f86d70f5");
        QTest::newRow("subWMAggregatePooled") << 2 << true << false << true << QByteArray("3839a1e8a5c930be");
    }
    void everyMemberWritesWhatItWroteBefore() {
        QFETCH(int, approach);
        QFETCH(bool, overrideNull);
        QFETCH(bool, weekly);
        QFETCH(bool, preferRatioOfMeans);
        QFETCH(QByteArray, digest);
        testsupport::Sandbox box;
        const QString path = box.path(QStringLiteral("season.db3"));
        seasonbuild::SeasonShape shape;
        shape.units = 3;
        shape.species = 2;
        shape.gears = 2;
        shape.weeks = 6;
        shape.interviews = 8;
        shape.flights = 4;
        shape.sites = 1;
        shape.surveyDays = 2;
        seasonbuild::buildSeason(path, shape);
        // Weeks 20 to 24 of 2008: Sunday 18 May to Sunday 15 June. The rows in other forms are stored
        // outside the database layer (no episode, flight or survey day behind them).
        testsupport::runScriptOn(path, QStringLiteral(R"(
INSERT INTO tblESTIMATE_DEFINITION (EstimateID, Name, UserID, DateStart, DateEnd, WeeklyEstimates, EstimateTypeID,
    InstEff_ObservationModeScenarioID, "24hr_AggregationScenarioID", Cpue_AggregationScenarioID,
    Cpue_ContactMethodEstimatorScenarioID, Cpue_PoolingOverrideNum, MultiCpueEstimatorApproachID, PreferRatioofMeans)
  VALUES (9, 'Member', 1, '2008-05-18 00:00:00', '2008-06-15 00:00:00', %1, 2, 1, 1, 1, 1, %2, %3, %4);
INSERT INTO tblAreasInterestDefinitions VALUES (9, 1), (9, 2), (9, 3);
INSERT INTO tblSpeciesInterestDefinitions VALUES (9, 1), (9, 2);
INSERT INTO tblGearInterestDefinitions VALUES (9, 1), (9, 2);
INSERT INTO tblConfidenceIntervalOptions VALUES (9, 4);
INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
    PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips) VALUES
  (1, 1, '2008-05-27 20:00:00', 2454613.75, '2008-05-27 20:00:00', 1, 1, 22, 1, 40, 0, 2, 0),
  (1, 1, '2008-05-28 20:00:00', '2008-05-28T06:00:00', '2008-05-28 20:00:00', 1, 1, 22, 1, 33, 0, 1, 0),
  (2, 1, '2008-06-03 20:00:00', '2008-06-03 06:00:00+02:00', '2008-06-03 20:00:00', 1, 2, 23, 1, 21, 0, 1, 0),
  (2, 2, '2008-06-04 20:00:00', '2007-06-04 06:00:00', '2007-06-04 20:00:00', 1, 1, 23, 1, 77, 0, 1, 0),
  (1, 2, '2008-06-05 20:00:00', '2008-06-05 06:00:00', '2008-06-05 20:00:00', 1, 2, 23.0, 1, 12, 0, 3, 0),
  (3, 1, '2008-06-06 20:00:00', '2008-06-06 06:00:00', '2008-06-06 20:00:00', 1, 1, 'x', 1, 90, 0, 1, 0),
  (3, 1, '2008-06-10 20:00:00', '2008-06-10 06:00:00', '2008-06-10 20:00:00', 1, 2, 21, 1, 14, 0, 2, 0);
INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, GearActivityID,
    GearCount, ObservationModeID, Week) VALUES
  (1, 2454614.0, 1, 1, 1, 17, 7, 22), (2, '2008-06-03T11:15:00', 1, 1, 1, 13, 7, 23),
  (3, '2008-06-11 10:00:00-06:00', 1, 2, 1, 9, 7, 24);
INSERT INTO tblEffortProfiles (AccessSiteID, SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID,
    TimeBlockID, ObserverGearCount, Week, ObservationModeID) VALUES
  (1, 2454614.25, 1, 1, 1, 10, 6, 22, 6), (2, '2008-06-04T06:00:00', 1, 1, 1, 9, 4, 23, 6);
)")
                                           .arg(weekly ? 1 : 0)
                                           .arg(overrideNull ? QStringLiteral("NULL") : QStringLiteral("3"))
                                           .arg(approach)
                                           .arg(preferRatioOfMeans ? 1 : 0));
        RecordingHost host;
        QCOMPARE(runtest::runEstimate(path, 9, host), RunOutcome::Completed);
        QVERIFY(!tableRows(path, "tblOUTPUT_CATCH").isEmpty());
        QCOMPARE(outputDigest(path, 9), digest);
    }
};

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--timed-saver")
        return timedSaver(argv[2], std::atoi(argv[3]), argv[4]);
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_QAPP_SETUP(QCoreApplication)
    TestEstimateStart t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_EstimateStart.moc"
