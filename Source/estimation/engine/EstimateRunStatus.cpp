#include "EstimateRunStatus.h"

#include "AppError.h"
#include "RunLockWait.h"
#include "WriteRunner.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "dao/marks/MarkFile.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace EstimateRunStatus {

namespace {

using dao::mark::Access;
using dao::mark::FileLocks;
using dao::mark::LockFile;
using dao::mark::SurveyFile;

// The estimate's byte in the lock file beside the survey file (where earlier versions look too).
off_t byteOf(qint32 estimateId) {
    return static_cast<off_t>(static_cast<quint32>(estimateId));
}
// And in the survey file itself.
off_t byteInFileOf(qint32 estimateId) {
    return dao::mark::kRunBytes + byteOf(estimateId);
}

QString heldElsewhereText(const QString& where) {
    return QStringLiteral("another user or program holds the mark in %1").arg(where);
}

QString surveyFileNamed(const SurveyFile& survey) {
    return QStringLiteral("the survey file '%1'").arg(survey.file);
}

// The estimate's lock taken in the lock file beside the survey file, or why not.
struct Taken {
    int fd = -1;
    bool elsewhere = false; // another run (or removal) of the estimate holds it
    bool unusable = false;  // the lock file cannot be used (why, advice)
    QString why;
    QString advice;
};

Taken take(const QString& lockFile, const SurveyFile& survey, qint32 estimateId) {
    Taken t;
    if (!survey.known) {
        t.why = survey.why;
        return t;
    }
    const LockFile f = dao::mark::open(lockFile, survey, Access::Mark);
    if (f.fd < 0) {
        t.unusable = true;
        t.why = f.why;
        t.advice = f.advice;
        return t;
    }
    if (dao::mark::lockRange(f.fd, byteOf(estimateId), 1, F_WRLCK)) {
        t.fd = f.fd;
        return t;
    }
    const int error = errno;
    dao::mark::close(f.fd);
    t.elsewhere = error == EAGAIN || error == EACCES;
    t.why = t.elsewhere ? heldElsewhereText(QStringLiteral("the lock file '%1'").arg(lockFile))
                        : dao::mark::failureText(lockFile, error, "locked");
    return t;
}

// The estimate's lock taken in the survey file itself, or why not. Where the system allows the
// program no descriptor of it apart from SQLite's (passedOver), the lock file beside decides alone.
struct TakenInFile {
    FileLocks locks;
    bool elsewhere = false;
    bool passedOver = false;
    QString why;
};

TakenInFile takeInFile(const SurveyFile& survey, qint32 estimateId) {
    TakenInFile t;
    FileLocks f = FileLocks::open(survey, Access::Mark);
    if (!f.isOpen()) {
        t.passedOver = f.unavailable();
        t.why = f.why();
        return t;
    }
    if (f.lock(byteInFileOf(estimateId), 1, F_WRLCK)) {
        t.locks = std::move(f);
        return t;
    }
    const int error = errno;
    t.elsewhere = error == EAGAIN || error == EACCES;
    t.why = t.elsewhere ? heldElsewhereText(surveyFileNamed(survey))
                        : QStringLiteral("%1 cannot be locked: %2")
                              .arg(surveyFileNamed(survey), QString::fromLocal8Bit(std::strerror(error)));
    return t;
}

// Lets go of the estimate's lock, and of the lock file.
void letGo(int fd, qint32 estimateId) {
    if (fd < 0) return;
    dao::mark::lockRange(fd, byteOf(estimateId), 1, F_UNLCK);
    dao::mark::close(fd);
}

// `fileDecides`: the marks in the survey file can be tested, and a lock file that this user may only
// read (another's) is then not looked at: whatever is held there decides nothing.
MarkTest testBeside(const QString& lockFile, const SurveyFile& survey, qint32 estimateId, bool fileDecides) {
    MarkTest test;
    // Testing needs only to read the lock file, which every user of the survey file should be able to.
    const LockFile f = dao::mark::open(lockFile, survey, Access::Test);
    if (f.fd < 0) {
        if (f.error == ENOENT) {
            test.noLockFile = true;
            return test;
        }
        test.mark = MarkTest::Mark::Untestable;
        test.why = f.why;
        test.advice = f.advice;
        return test;
    }
    bool held = false;
    if (fileDecides && !f.writable) {
        // Free, as far as this file tells.
    } else if (!dao::mark::testRange(f.fd, byteOf(estimateId), 1, F_WRLCK, held)) {
        test.mark = MarkTest::Mark::Untestable;
        test.why = dao::mark::failureText(lockFile, errno, "tested");
    } else if (held) {
        test.mark = MarkTest::Mark::Held;
    }
    dao::mark::close(f.fd);
    return test;
}

MarkTest testInFile(const SurveyFile& survey, qint32 estimateId) {
    MarkTest test;
    const FileLocks f = FileLocks::open(survey, Access::Test);
    if (!f.isOpen()) {
        if (f.unavailable()) {
            test.noLockFile = true;
            return test;
        }
        test.mark = MarkTest::Mark::Untestable;
        test.why = f.why();
        return test;
    }
    bool held = false;
    if (!f.test(byteInFileOf(estimateId), 1, F_WRLCK, held)) {
        test.mark = MarkTest::Mark::Untestable;
        test.why = QStringLiteral("%1 cannot be tested: %2")
                       .arg(surveyFileNamed(survey), QString::fromLocal8Bit(std::strerror(errno)));
    } else if (held) {
        test.mark = MarkTest::Mark::Held;
    }
    return test;
}

} // namespace

std::optional<Status> read(const dao::Database& db, qint32 estimateId) {
    const dao::Recordset rs = db.OpenRecordset(
        QStringLiteral("SELECT ReplicatesPlanned, ReplicatesStored, RunFinished, Removal FROM "
                       "tblEstimateRunStatus WHERE EstimateID = ?"),
        {estimateId});
    if (rs.RecordCount() == 0) return std::nullopt;
    const auto& row = rs.rows().front();
    Status status{row[0].toInt(), row[1].toInt(), row[2].toInt() != 0};
    const int removal = row[3].toInt();
    if (removal == int(Status::Removal::Delete) || removal == int(Status::Removal::Clear))
        status.removal = Status::Removal(removal);
    return status;
}

QString lockFilePath(const QString& databasePath) {
    return dao::mark::besidePath(databasePath);
}

MarkTest testMark(const QString& databasePath, qint32 estimateId) {
    const dao::mark::Places places = dao::mark::placesOf(databasePath);
    if (!places.survey.known) return MarkTest{MarkTest::Mark::Untestable, false, places.survey.why, {}};
    const MarkTest inFile = testInFile(places.survey, estimateId);
    if (inFile.mark == MarkTest::Mark::Held) return inFile;
    const bool fileDecides = inFile.mark == MarkTest::Mark::Free && !inFile.noLockFile;
    const MarkTest beside = testBeside(places.beside, places.survey, estimateId, fileDecides);
    if (beside.mark == MarkTest::Mark::Held) return beside;
    if (inFile.mark == MarkTest::Mark::Untestable) return inFile;
    // A lock file that cannot be read leaves the marks in the survey file to decide, where there are
    // any (noLockFile: the system allows none).
    if (beside.mark == MarkTest::Mark::Untestable && inFile.noLockFile) return beside;
    // No lock file beside the survey file, and no mark in it to be sure by: a run's lock file that
    // another removed is made again within moments.
    MarkTest free;
    free.noLockFile = beside.noLockFile && inFile.noLockFile;
    return free;
}

bool anyRunInProgress(const QString& databasePath) {
    // Earlier versions mark their runs in the lock file beside the survey file only.
    const dao::mark::Places places = dao::mark::placesOf(databasePath);
    if (!places.survey.known) return false;
    bool held = false;
    const FileLocks inFile = FileLocks::open(places.survey, Access::Test);
    if (inFile.isOpen() && inFile.test(dao::mark::kRunBytes, off_t(1) << 32, F_WRLCK, held) && held)
        return true;
    // Another's lock file, which this user may only read, decides nothing where the survey file's
    // marks can be tested.
    const LockFile beside = dao::mark::open(places.beside, places.survey, Access::Test);
    if (beside.fd < 0) return false;
    const bool tested = (beside.writable || !inFile.isOpen()) &&
                        dao::mark::testRange(beside.fd, 0, off_t(1) << 32, F_WRLCK, held);
    dao::mark::close(beside.fd);
    return tested && held;
}

LastRun lastRun(const dao::Database& db, qint32 estimateId) {
    LastRun run;
    const std::optional<Status> s = read(db, estimateId);
    if (!s) return run;
    run.status = *s;
    if (s->finished) {
        run.kind = LastRun::Kind::Finished;
        return run;
    }
    MarkTest test = testMark(db.Name(), estimateId);
    if (test.noLockFile) {
        // A run marks its lock file anew within moments when another removed it.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * RunMark::kLookEveryMs));
        test = testMark(db.Name(), estimateId);
    }
    switch (test.mark) {
    case MarkTest::Mark::Free:
        run.kind = LastRun::Kind::Abandoned;
        break;
    case MarkTest::Mark::Held:
        run.kind = LastRun::Kind::InProgress;
        break;
    case MarkTest::Mark::Untestable:
        run.kind = LastRun::Kind::Untold;
        run.why = test.why;
        run.advice = test.advice;
        break;
    }
    return run;
}

QString partlyDeletedText() {
    // What a stopped delete left is never run again nor offered to be cleared: it only waits to be
    // deleted, and the text says no more than that.
    return QStringLiteral(
        "The delete stopped before it was done: part of the estimate's results has been removed, and the "
        "rest is still in the database.  The estimate can no longer be run; delete the estimate "
        "configuration again to remove the rest.");
}

QString unfinishedText(const Status& status) {
    switch (status.removal) {
    case Status::Removal::Delete:
        return partlyDeletedText();
    case Status::Removal::Clear:
        return QStringLiteral(
            "The output of this estimate's unfinished run was only partly removed: the rest "
            "is still in the database, and the estimate still counts as one whose last run "
            "did not finish.");
    case Status::Removal::None:
        break;
    }
    return QStringLiteral("The last run of this estimate did not finish: %1 of %2 replicates were stored.")
        .arg(status.stored)
        .arg(status.planned);
}

QString untoldText(const LastRun& run) {
    // Whether the work is still going on is not known, so nothing is said to have stopped.
    QString what;
    switch (run.status.removal) {
    case Status::Removal::Delete:
        what = QStringLiteral("The delete of this estimate has not finished: part of its results has been "
                              "removed, and the rest is still in the database.  Whether it is still being "
                              "deleted");
        break;
    case Status::Removal::Clear:
        what = QStringLiteral("The removal of the output of this estimate's unfinished run has not finished: "
                              "the rest of that output is still in the database.  Whether it is still being "
                              "removed");
        break;
    case Status::Removal::None:
        what = QStringLiteral("The last run of this estimate has not finished: %1 of %2 replicates are "
                              "stored.  Whether it is still being run")
                   .arg(run.status.stored)
                   .arg(run.status.planned);
        break;
    }
    QString text = what + QStringLiteral(" by another user cannot be told: %1.").arg(run.why);
    if (!run.advice.isEmpty()) text += QStringLiteral("  ") + run.advice;
    return text;
}

QString unfinishedChosenText(const Status& status) {
    // What a stopped delete left says what to do already.
    if (status.removal == Status::Removal::Delete) return unfinishedText(status);
    return unfinishedText(status) +
           QStringLiteral("  Its output must be removed before the estimate can be changed or run again: "
                          "Perform Catch Calculations offers to remove it and run the estimate again, and "
                          "deleting the estimate configuration removes it with the configuration.");
}

QString deleteRefusal(const RunMark& mark, const dao::Database& db, qint32 estimateId) {
    if (mark.held()) return QString();
    if (mark.heldElsewhere()) {
        // Whether that is a run or another user's delete, as far as the estimate's status row tells.
        std::optional<Status> status;
        try {
            status = read(db, estimateId);
        } catch (const AppError&) {
        }
        return runningElsewhereText(status ? &*status : nullptr);
    }
    // The mark cannot be taken (the survey file cannot be marked, nor the lock file used): where the
    // marks can still be tested they decide, and where they cannot, an estimate whose last run did not
    // finish may be being run.
    const LastRun last = lastRun(db, estimateId);
    if (last.kind == LastRun::Kind::InProgress) return runningElsewhereText(&last.status);
    if (last.kind == LastRun::Kind::Untold) return untoldText(last);
    return QString();
}

QString runningElsewhereText(const Status* status) {
    if (status && status->removal == Status::Removal::Delete)
        return QStringLiteral("This estimate is being deleted by another user or program.  Wait until that "
                              "delete has finished.");
    if (status && status->removal == Status::Removal::Clear)
        return QStringLiteral("The output of this estimate's unfinished run is being removed by another user "
                              "or program.  Wait until that has finished.");
    return QStringLiteral("This estimate is being run by another user or program.  Wait until that run has "
                          "finished.");
}

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A statement of the removal takes about this long, whatever a row costs here (tables differ, and so
// does one table as the cache fills), so that the caller's windows paint several times a second.
constexpr double kPartMs = 50;
// A wait for another user's lock is cut into slices of this length, between which the windows paint.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

const QString kSource = QStringLiteral("EstimateRunStatus.OutputRemoval");

// The tables of the replicates: their key begins with the estimate and the replicate. tblOUTPUT_Cpue
// comes last: its rows are what makes an estimate "performed" (no change of its definition, its scope
// or its scenarios), so its first replicate goes only with the last transaction.
constexpr const char* kReplicateTables[] = {"tblOUTPUT_CATCH", "tblOUTPUT_Pbar", "tblOUTPUT_Ibar",
                                            "tblOUTPUT_Cpue"};
// The others hold a row per stratum or cell at most.
constexpr const char* kStratumTables[] = {"tblOUTPUTCpueSE",        "tblOUTPUTIbarSE",
                                          "tblOUTPUTPbarSE",        "tblOUTPUT_SpecialCasesToReview",
                                          "tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary",
                                          "tblOUTPUT_CatchTotals"};

void deleteAllOf(dao::Database& db, const char* table, qint32 estimateId) {
    db.Execute(QStringLiteral("DELETE FROM %1 WHERE EstimateID = ?").arg(QLatin1String(table)), {estimateId});
}

// The removal's connection while the removal runs, as it was afterwards:
// - its busy handler takes short steps (another program that saves in a loop leaves only short gaps),
//   and refuses after kWaitSlice, so that the windows paint before the transaction is tried again;
// - freed pages are not overwritten with zeros (this SQLite does so by default): that writes and journals
//   the removed results once more, and the removal's writes take half as long again.
class RemovalConnection {
public:
    RemovalConnection(const dao::Workspace& workspace, const dao::Database& db)
        : m_conn(db.connection()), m_restoreMs(workspace.lockTimeout()) {
        if (!m_conn) return;
        sqlite3* handle = m_conn->handle();
        sqlite3_busy_handler(handle, &RemovalConnection::onBusy, this);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, "PRAGMA secure_delete", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            m_secureDelete = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        if (m_secureDelete > 0) sqlite3_exec(handle, "PRAGMA secure_delete = 0", nullptr, nullptr, nullptr);
        statement = nullptr;
        if (sqlite3_prepare_v2(handle, "PRAGMA foreign_keys", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            m_foreignKeys = sqlite3_column_int(statement, 0) != 0;
        sqlite3_finalize(statement);
    }
    ~RemovalConnection() {
        if (!m_conn) return;
        sqlite3* handle = m_conn->handle();
        sqlite3_busy_timeout(handle, m_restoreMs);
        checkReferences(true);
        if (m_secureDelete > 0)
            sqlite3_exec(handle,
                         m_secureDelete == 1 ? "PRAGMA secure_delete = 1" : "PRAGMA secure_delete = FAST",
                         nullptr, nullptr, nullptr);
    }
    RemovalConnection(const RemovalConnection&) = delete;
    RemovalConnection& operator=(const RemovalConnection&) = delete;

    // Whether the connection checks foreign keys, as it did before, between transactions (SQLite
    // ignores the setting inside one). The rows of the output tables go with it off: no table refers
    // to them, so that their removal can break no reference, and SQLite's bookkeeping of the
    // references of each row removed costs more than the removal itself.
    void checkReferences(bool on) {
        if (m_conn && m_foreignKeys)
            sqlite3_exec(m_conn->handle(), on ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF",
                         nullptr, nullptr, nullptr);
    }

private:
    static int onBusy(void* self, int attempt) {
        auto* connection = static_cast<RemovalConnection*>(self);
        const Clock::time_point now = Clock::now();
        if (attempt == 0) connection->m_since = now;
        if (now - connection->m_since >= kWaitSlice) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }

    std::shared_ptr<dao::detail::SqliteConnection> m_conn;
    int m_restoreMs;
    int m_secureDelete = 0;
    bool m_foreignKeys = false;
    Clock::time_point m_since;
};

} // namespace

OutputRemoval::OutputRemoval(dao::Workspace workspace, dao::Database database, qint32 estimateId)
    : m_workspace(std::move(workspace)), m_db(std::move(database)), m_estimateId(estimateId),
      m_lockWait(vostra::engine::kRunLockWait) {}

void OutputRemoval::clearUnfinishedRun(const RunMark& mark) {
    if (!mark.held() || !mark.kept() || mark.estimateId() != m_estimateId)
        throw AppError(
            30000, kSource,
            QStringLiteral("The estimate's output can only be removed while no run of it can start."));
    run(&mark, true, {});
}

void OutputRemoval::removeWithEstimate(const RunMark* mark, const std::function<void()>& removeDefinition) {
    run(mark, false, removeDefinition);
}

void OutputRemoval::step() {
    if (m_step) m_step(m_shown);
}

void OutputRemoval::giveWay() {
    const Clock::time_point until = Clock::now() + vostra::engine::kGiveWay;
    for (Clock::time_point now = Clock::now(); now < until; now = Clock::now()) {
        step();
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(10)));
    }
}

void OutputRemoval::write(const RunMark* mark, const std::function<void()>& statements) {
    std::optional<Clock::time_point> refusedSince;
    WriteRequest request;
    request.source = kSource;
    request.write = [&] {
        if (mark && !mark->kept())
            throw AppError(kMarkLostError, kSource,
                           QStringLiteral("The removal could no longer mark the estimate as in progress (%1)")
                               .arg(mark->why()));
        statements();
    };
    // Rolled back already: another user's lock is waited for, painting, as long as a run would wait.
    request.retryOnLock = [&](const AppError&) {
        if (!refusedSince) refusedSince = Clock::now();
        if (Clock::now() - *refusedSince >= m_lockWait) return false;
        step();
        return true;
    };
    const WriteResult result = WriteRunner(m_workspace).run(request);
    if (!result.committed()) throw result.error;
}

void OutputRemoval::run(const RunMark* mark, bool unfinishedRunOnly, const std::function<void()>& lastWrite) {
    RemovalConnection connection(m_workspace, m_db);
    m_begun = false;
    m_shown = 0;
    dao::Database& db = m_db;
    const qint32 id = m_estimateId;

    // The replicates of one table that are left to remove, and what a replicate holds there (reckoned
    // from one bootstrap replicate: replicate 0 may hold more or fewer). Nothing here reads a table
    // through.
    struct Span {
        const char* table;
        qint64 first, last, rowsPerReplicate;
    };
    std::vector<Span> spans;
    bool anything = false;

    // First, in a transaction of its own: from here on nobody takes the output for a finished estimate's.
    write(mark, [&] {
        spans.clear();
        const std::optional<Status> s = read(db, id);
        if (unfinishedRunOnly && (!s || s->finished || s->removal == Status::Removal::Delete))
            throw AppError(
                30000, kSource,
                QStringLiteral(
                    "The last run of the estimate has been cleared, finished or deleted by another "
                    "user meanwhile."));
        for (const char* table : kReplicateTables) {
            const QString t = QLatin1String(table);
            const dao::Recordset ends = db.OpenRecordset(
                QStringLiteral("SELECT (SELECT min(Replicate) FROM %1 WHERE EstimateID = ?), (SELECT "
                               "max(Replicate) FROM %1 WHERE EstimateID = ?)")
                    .arg(t),
                {id, id});
            if (!ends.Fields(0).isValid()) continue;
            Span span{table, ends.Fields(0).toLongLong(), ends.Fields(1).toLongLong(), 1};
            const dao::Recordset one = db.OpenRecordset(
                QStringLiteral("SELECT count(*) FROM %1 WHERE EstimateID = ? AND Replicate = ?").arg(t),
                {id, std::min(span.first + 1, span.last)});
            span.rowsPerReplicate = std::max<qint64>(1, one.Fields(0).toLongLong());
            spans.push_back(span);
        }
        const int removal = int(unfinishedRunOnly ? Status::Removal::Clear : Status::Removal::Delete);
        if (s) {
            db.Execute(
                QStringLiteral("UPDATE tblEstimateRunStatus SET ReplicatesStored = 0, RunFinished = 0, "
                               "Removal = ? WHERE EstimateID = ?"),
                {removal, id});
        } else if (!spans.empty()) {
            // Output without a status row (as no version of the program leaves it) is an unfinished run's.
            qint64 last = 0;
            for (const Span& span : spans)
                last = std::max(last, span.last);
            db.Execute(QStringLiteral("INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                                      "ReplicatesStored, RunFinished, Removal) VALUES (?, ?, 0, 0, ?)"),
                       {id, last + 1, removal});
        }
        for (const char* table : kStratumTables)
            deleteAllOf(db, table, id);
        anything = s || !spans.empty();
    });
    m_begun = anything;
    step();

    // The estimate's first CPUE replicate stays until the last transaction.
    double rowsToGo = 0;
    for (Span& span : spans) {
        if (std::strcmp(span.table, "tblOUTPUT_Cpue") == 0) ++span.first;
        rowsToGo += double(span.rowsPerReplicate) * double(std::max<qint64>(0, span.last - span.first + 1));
    }
    // Where the removal stands: the span and its first replicate left. A transaction that is rolled back
    // and tried again starts from what was committed.
    struct Place {
        std::size_t span = 0;
        qint64 from = 0;
        double rowsGone = 0;
    };
    const auto settle = [&](Place& p) {
        while (p.span < spans.size() && p.from > spans[p.span].last)
            if (++p.span < spans.size()) p.from = spans[p.span].first;
    };
    Place done;
    if (!spans.empty()) done.from = spans.front().first;
    settle(done);
    // A statement removes the rows of kPartMs at the slowest pace (rows a millisecond) of the last few
    // statements: on a busy machine the same rows take from one to ten times as long from one statement
    // to the next, and one sized after a statement that happened to run undisturbed would keep the
    // windows from painting for half a second. And it removes at most twice the rows of the one before,
    // so that the first few, measured on little, do not overshoot. Small statements cost little more:
    // what costs is the transactions, which the rows done bound.
    std::array<double, 8> paces{};
    std::size_t statements = 0;
    double rowsPerMs = 0, lastRows = 0;
    connection.checkReferences(false);
    while (done.span < spans.size()) {
        Place at;
        write(mark, [&] {
            at = done;
            const Clock::time_point began = Clock::now();
            double rowsDone = 0;
            do {
                Span& span = spans[at.span];
                const double rows = rowsPerMs > 0 ? std::min(rowsPerMs * kPartMs, 2 * lastRows) : 5000.0;
                const qint64 replicates = std::clamp<qint64>(qint64(rows / double(span.rowsPerReplicate)), 1,
                                                             span.last - at.from + 1);
                const Clock::time_point start = Clock::now();
                db.Execute(
                    QStringLiteral("DELETE FROM %1 WHERE EstimateID = ? AND Replicate >= ? AND Replicate < ?")
                        .arg(QLatin1String(span.table)),
                    {id, at.from, at.from + replicates});
                const double gone = double(db.RecordsAffected());
                const double ms = std::max(msSince(start), 0.1);
                rowsDone += gone;
                at.from += replicates;
                at.rowsGone += double(span.rowsPerReplicate) * double(replicates);
                settle(at);
                if (gone > 0) {
                    lastRows = gone;
                    paces[statements++ % paces.size()] = gone / ms;
                    rowsPerMs =
                        *std::min_element(paces.begin(), paces.begin() + std::min(statements, paces.size()));
                }
                const int percent = rowsToGo > 0 ? int(std::min(99.0, 100.0 * at.rowsGone / rowsToGo)) : 99;
                m_shown = std::max(m_shown, percent);
                step();
            } while (at.span < spans.size() && rowsDone < kRowsPerTransaction &&
                     msSince(began) < kHoldAtMostMs);
        });
        done = at;
        giveWay();
    }

    connection.checkReferences(true);

    // Last: what is left of the output, the status row, and (for a delete) the definition, together.
    write(mark, [&] {
        for (const char* table : kReplicateTables)
            deleteAllOf(db, table, id);
        for (const char* table : kStratumTables)
            deleteAllOf(db, table, id);
        db.Execute(QStringLiteral("DELETE FROM tblEstimateRunStatus WHERE EstimateID = ?"), {id});
        if (lastWrite) lastWrite();
    });
    m_begun = false;
    m_shown = 100;
    step();
}

RunMark::RunMark(const QString& databasePath, qint32 estimateId)
    : m_databasePath(databasePath), m_estimateId(estimateId) {
    const dao::mark::Places places = dao::mark::placesOf(databasePath);
    if (!places.survey.known) {
        m_why = places.survey.why;
        return;
    }
    // First the survey file, whose marks every user of the file shares and decides by.
    TakenInFile inFile = takeInFile(places.survey, estimateId);
    if (!inFile.locks.isOpen() && !inFile.passedOver) {
        m_heldElsewhere = inFile.elsewhere;
        m_why = inFile.why;
        return;
    }
    // Then the lock file beside it, where earlier versions mark and look.
    const Taken beside = take(places.beside, places.survey, estimateId);
    if (beside.fd < 0) {
        // A lock file this user cannot write is another's: whatever is held in it decides nothing
        // where the survey file is marked in, which every user of the file shares.
        const bool decidedByFile = inFile.locks.isOpen() && beside.unusable;
        if (!decidedByFile) {
            m_heldElsewhere = beside.elsewhere;
            m_why = beside.why;
            if (!m_heldElsewhere) m_advice = beside.advice;
            return;
        }
        m_inFileOnly = true;
        m_besideWhy = beside.why;
        m_advice = beside.advice;
        m_besideSeen = seenAt(places.beside);
    }
    m_beside = File{places.beside, beside.fd};
    m_inFile = std::move(inFile.locks);
    m_held = true;
    m_watcher = std::thread([this] { watch(); });
}

RunMark::~RunMark() {
    if (m_watcher.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_watcher.join();
    }
    letGo(m_beside.fd, m_estimateId);
}

QString RunMark::why() const {
    std::lock_guard lock(m_mutex);
    return m_why;
}

RunMark::Seen RunMark::seenAt(const QString& lockFile) {
    struct stat st {};
    if (::lstat(QFile::encodeName(lockFile).constData(), &st) != 0) return Seen{};
    return Seen{true, quint64(st.st_dev), quint64(st.st_ino)};
}

void RunMark::watch() {
    // The mark in the survey file cannot be taken away; the lock file beside it can.
    std::unique_lock lock(m_mutex);
    while (!m_stop && !m_lost.load()) {
        m_wake.wait_for(lock, std::chrono::milliseconds(kLookEveryMs), [this] { return m_stop; });
        if (m_stop) continue;
        if (m_beside.fd < 0) {
            // Marked in the survey file only: a lock file that can be used put at the name since (the
            // one in the way removed) is marked too, for earlier versions to see; one that cannot is
            // left as the first was.
            const Seen now = seenAt(m_beside.path);
            if (now == m_besideSeen) continue;
            m_besideSeen = now;
            const Taken t = take(m_beside.path, dao::mark::surveyFileOf(m_databasePath), m_estimateId);
            if (t.fd >= 0) m_beside.fd = t.fd;
            continue;
        }
        if (dao::mark::stillAt(m_beside.fd, m_beside.path)) continue;
        // Removed or replaced by another: whoever tests the file at the name must find this run's mark
        // there. What another holds there already is no longer this run's to take.
        const Taken t = take(m_beside.path, dao::mark::surveyFileOf(m_databasePath), m_estimateId);
        if (t.fd >= 0 || (t.unusable && m_inFile.isOpen())) {
            // One that cannot be used leaves the mark to the survey file, as when the run began.
            dao::mark::close(m_beside.fd);
            m_beside.fd = t.fd;
            if (t.fd < 0) m_besideSeen = seenAt(m_beside.path);
            continue;
        }
        m_why =
            QStringLiteral("the lock file was removed or replaced while the run went on, and %1").arg(t.why);
        m_lost.store(true, std::memory_order_release);
    }
}

} // namespace EstimateRunStatus
