// Times the estimation run.
//
//   bench_estimate
//       Builds a season (6 management units x 4 species x 3 gear types x 26 weeks, 30 interviews of 4
//       species rows per unit, gear type and week, 40% of the contact methods on Mean of Ratios, 8
//       flights per unit and week, 3 access sites per unit surveyed 3 days a week, openings for every
//       stratum; a weighted weekly estimate with 200 replicates) and runs it: three times on four
//       cores (the run's thread and three fit threads; the run thread's own CPU time is the run's
//       serial part; the medians are the figures), on all cores, on one core, and once more on all
//       cores handing every curve fit to a check that makes it again with the engine's fitter and
//       with the fit written the plain way (every operation checked on its own), timing both and
//       comparing their bits. All these runs must write identical output tables. Then, for its first
//       replicates, with a transaction for every writer call (extrapolated to the whole run). Then
//       the season's two hierarchical, always-pooled estimates over the whole period with 1000
//       replicates: the one that prefers the Ratio of Means twice (identical output again), the one
//       that prefers the Mean of Ratios once. Prints wall times, stratum passes per second, output
//       rows, digests, peak memory, and each timed figure against its target. Last, the weighted
//       weekly estimate three times while another program writes to the file (LockProbe.h), each
//       after a run without it: how many of its saves got in, the longest wait, and the median run's
//       time and digest beside the median run alone.
//   bench_estimate --season FILE
//       Only builds the season above into FILE (which must not exist), for timing it another way.
//   bench_estimate FILE ESTIMATE_ID [OUTFILE]
//       Runs an estimate of a survey file of your own without windows: FILE is copied to OUTFILE (by
//       default a temporary file whose name is printed) and the output tables are written there as
//       the program would write them; FILE is not changed. Boxes are printed and take their default
//       answer (OK; No to the compaction question).

#include "EstimationRun.h"
#include "LockProbe.h"
#include "MRatiosSum.h"
#include "ReferenceFitter.h"
#include "SeasonBuilder.h"
#include "SurveySchema.h"
#include "dao/DBEngine.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>

using namespace vostra::engine;

namespace {

QTextStream out(stdout);

// The console's host: boxes and log entries are printed, the status at most once a second.
class ConsoleHost : public EstimationHost {
public:
    explicit ConsoleHost(bool quiet) : m_quiet(quiet) { m_sinceStatus.start(); }

    void logError(const QString& message) override { print(QStringLiteral("log: ") + message); }
    int showMessage(const QString& prompt, const QString& title, int buttonSet, int /*style*/) override {
        print(QStringLiteral("[%1] %2").arg(title, prompt));
        return buttonSet == 4 ? 7 : 1; // No to the compaction question, OK otherwise
    }
    QString programTitle() const override { return QStringLiteral("Vostra"); }
    void setStatusText(const QString& text) override {
        if (m_sinceStatus.elapsed() < 1000) return;
        m_sinceStatus.restart();
        print(text);
    }
    void showProgress(int) override {}
    void setProgressValue(int) override {}
    void hideProgress() override {}
    void setHourglass(bool) override {}

private:
    void print(const QString& text) {
        if (m_quiet) return;
        out << "  " << text << Qt::endl;
    }
    bool m_quiet;
    QElapsedTimer m_sinceStatus;
};

long peakMemoryKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Timed {
    RunOutcome outcome = RunOutcome::NotStarted;
    double seconds = 0.0;
    double processCpu = 0.0; // every thread's CPU time during the run
    double threadCpu = 0.0;  // the run's own thread (the one that calls ESTIMATE): its serial part
    std::int64_t passes = 0;
};

Timed runOnce(const QString& path, std::int32_t estimateId, RunOptions options, bool quiet) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    ConsoleHost host(quiet);
    EstimationRun run(ws, db, host, options);
    QElapsedTimer clock;
    clock.start();
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    Timed t;
    t.outcome = run.ESTIMATE(estimateId);
    t.seconds = clock.nsecsElapsed() / 1e9;
    t.threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    t.processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    t.passes = run.passesDone();
    return t;
}

// "<figure> s, target <= <target> s: ratio <r>, met|NOT MET"
QString againstTarget(double figure, double target, const char* unit = "s") {
    return QStringLiteral("%1 %2, target <= %3 %2: ratio %4, %5")
        .arg(figure, 0, 'f', figure < 0.1 ? 6 : 2)
        .arg(QString::fromLatin1(unit))
        .arg(target)
        .arg(figure / target, 0, 'f', 2)
        .arg(QString::fromLatin1(figure <= target ? "met" : "NOT MET"));
}

// Makes every fit of a run again, on the thread that made it, with the engine's fitter and with the
// reference fitter, and compares outcome, parameters and iterations bit for bit.
class FitCheck : public FitRecorder {
public:
    void fitMade(const MRatiosFitPoints& points, double guessC, double guessLambda,
                 const FitAttempt& attempt) override {
        const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        CNLLSqr engine;
        const CNLLSqr::Outcome outcome =
            engine.NonLinearLeastSquares(points.x, points.y, kFitTolerance, guessC, guessLambda);
        const double t1 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const reference::FitResult plain =
            reference::fit(points.x, points.y, kFitTolerance, guessC, guessLambda);
        const double t2 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto same = [](double a, double b) {
            return std::memcmp(&a, &b, sizeof a) == 0; // bit for bit: 0 and -0 differ, NaN equals itself
        };
        const bool readable = outcome == CNLLSqr::Outcome::Converged;
        const bool identical =
            outcome == plain.outcome && engine.iterations() == plain.iterations &&
            same(readable ? engine.c_naught() : 0.0, plain.c) &&
            same(readable ? engine.lamda() : 0.0, plain.lambda) && outcome == attempt.outcome &&
            (!readable || (same(attempt.c, plain.c) && same(attempt.lambda, plain.lambda)));
        std::lock_guard lock(m_mutex);
        ++m_fits;
        if (identical) ++m_identical;
        m_iterations += plain.iterations;
        m_points += points.points();
        m_engineCpu += t1 - t0;
        m_referenceCpu += t2 - t1;
    }

    std::int64_t fits() const { return m_fits; }
    std::int64_t identical() const { return m_identical; }
    double iterationsPerFit() const { return m_fits ? double(m_iterations) / double(m_fits) : 0.0; }
    double pointsPerFit() const { return m_fits ? double(m_points) / double(m_fits) : 0.0; }
    double engineCpuPerFit() const { return m_fits ? m_engineCpu / double(m_fits) : 0.0; }
    double referenceCpuPerFit() const { return m_fits ? m_referenceCpu / double(m_fits) : 0.0; }

private:
    std::mutex m_mutex;
    std::int64_t m_fits = 0;
    std::int64_t m_identical = 0;
    std::int64_t m_iterations = 0;
    std::int64_t m_points = 0;
    double m_engineCpu = 0.0;
    double m_referenceCpu = 0.0;
};

const char* outcomeName(RunOutcome o) {
    switch (o) {
    case RunOutcome::NotStarted:
        return "not started";
    case RunOutcome::Completed:
        return "completed";
    case RunOutcome::Halted:
        return "halted";
    case RunOutcome::Failed:
        return "failed";
    case RunOutcome::Cancelled:
        return "cancelled";
    }
    return "?";
}

const QStringList kOutputTables{
    "tblOUTPUT_Cpue", "tblOUTPUTCpueSE", "tblOUTPUT_Ibar",  "tblOUTPUTIbarSE",
    "tblOUTPUT_Pbar", "tblOUTPUTPbarSE", "tblOUTPUT_CATCH", "tblOUTPUT_SpecialCasesToReview"};

// Row count and a digest of every output table's rows in key order.
struct Fingerprint {
    std::int64_t rows = 0;
    QByteArray digest;
};

Fingerprint fingerprint(const QString& path, std::int32_t estimateId) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    Fingerprint f;
    for (const QString& table : kOutputTables) {
        hash.addData(table.toUtf8());
        // Row by row: a season's output is millions of rows, too many to hold while hashing.
        db.ForEachRow(QStringLiteral("SELECT * FROM %1 WHERE EstimateID = ? ORDER BY rowid").arg(table),
                      {estimateId}, [&](const dao::RowReader& row) {
                          ++f.rows;
                          for (int i = 0, n = row.columnCount(); i < n; ++i) {
                              const QVariant v = row.value(i);
                              hash.addData(v.isValid() ? (v.typeId() == QMetaType::Double
                                                              ? QByteArray::number(v.toDouble(), 'g', 17)
                                                              : v.toString().toUtf8())
                                                       : QByteArray("NULL"));
                              hash.addData("|");
                          }
                          return true;
                      });
    }
    f.digest = hash.result().toHex().left(16);
    return f;
}

int runGivenFile(const QStringList& args) {
    const QString file = args[1];
    bool ok = false;
    const std::int32_t estimateId = args[2].toInt(&ok);
    if (!ok) {
        out << "ESTIMATE_ID must be a number" << Qt::endl;
        return 2;
    }
    QTemporaryDir tmp;
    tmp.setAutoRemove(false);
    const QString target =
        args.size() > 3 ? args[3] : tmp.filePath(QFileInfo(file).completeBaseName() + "-estimate.db3");
    if (args.size() <= 3)
        out << "output file: " << target << Qt::endl;
    else
        tmp.remove();
    try {
        dao::DBEngine::CompactDatabase(file, target); // a consistent copy; FILE is only read
        const Timed t = runOnce(target, estimateId, RunOptions{}, false);
        const long peak = peakMemoryKb(); // the run's, before the output is read back
        const Fingerprint f = fingerprint(target, estimateId);
        out << QStringLiteral("estimate %1: %2 in %3 s, %4 stratum passes (%5 per second), %6 output rows "
                              "(digest %8), peak memory %7 MB")
                   .arg(estimateId)
                   .arg(QString::fromLatin1(outcomeName(t.outcome)))
                   .arg(t.seconds, 0, 'f', 2)
                   .arg(t.passes)
                   .arg(t.seconds > 0 ? t.passes / t.seconds : 0.0, 0, 'f', 0)
                   .arg(f.rows)
                   .arg(peak / 1024.0, 0, 'f', 0)
                   .arg(QString::fromLatin1(f.digest))
            << Qt::endl;
        return t.outcome == RunOutcome::Completed ? 0 : 1;
    } catch (const AppError& e) {
        out << "error " << e.number() << ": " << e.description() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        out << "error: " << e.what() << Qt::endl;
        return 1;
    }
}

// The median of a few figures.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The weighted weekly estimate while another program saves every 200 ms (2 s lock wait), three times,
// each after a run of its own without the other program (the first of those is `alone`), so that both
// medians come from the same stretch of time. Goals: 95 % of the saves get in, none waits over 2 s, the
// median run takes at most 10 % longer than the median run alone, and every run writes the same output.
bool runWithAnotherWriter(const std::function<QString(const QString&)>& copy, const Timed& alone,
                          const Fingerprint& aloneDigest) {
    constexpr int kRuns = 3;
    std::vector<double> aloneSeconds = {alone.seconds}, sharedSeconds;
    lockprobe::Figures all;
    double longestWaitMs = 0.0;
    bool same = true, completed = true;
    for (int i = 0; i < kRuns; ++i) {
        if (i > 0) {
            const Timed a = runOnce(copy(QStringLiteral("alone%1.db3").arg(i)), seasonbuild::kEstimateId,
                                    RunOptions{}, true);
            aloneSeconds.push_back(a.seconds);
            completed = completed && a.outcome == RunOutcome::Completed;
        }
        const QString path = copy(QStringLiteral("shared%1.db3").arg(i));
        lockprobe::Prober prober(path);
        const Timed t = runOnce(path, seasonbuild::kEstimateId, RunOptions{}, true);
        const lockprobe::Figures p = prober.stop();
        const Fingerprint f = fingerprint(path, seasonbuild::kEstimateId);
        same = same && f.rows == aloneDigest.rows && f.digest == aloneDigest.digest;
        completed = completed && t.outcome == RunOutcome::Completed;
        all.attempts += p.attempts;
        all.succeeded += p.succeeded;
        longestWaitMs = std::max(longestWaitMs, p.longestWaitMs);
        sharedSeconds.push_back(t.seconds);
        out << QStringLiteral(
                   "another program saving every 200 ms during the run, run %1: %2 of %3 saves got "
                   "in, longest wait %4 s; run %5 in %6 s (alone: %7 s), digest %8")
                   .arg(i + 1)
                   .arg(p.succeeded)
                   .arg(p.attempts)
                   .arg(p.longestWaitMs / 1000.0, 0, 'f', 2)
                   .arg(QString::fromLatin1(outcomeName(t.outcome)))
                   .arg(t.seconds, 0, 'f', 2)
                   .arg(aloneSeconds.back(), 0, 'f', 2)
                   .arg(QString::fromLatin1(f.digest))
            << Qt::endl;
    }
    all.longestWaitMs = longestWaitMs;
    const double aloneMedian = median(aloneSeconds), sharedMedian = median(sharedSeconds);
    const double slower = aloneMedian > 0 ? 100.0 * (sharedMedian - aloneMedian) / aloneMedian : 0.0;
    const bool met = all.share() >= 95.0 && longestWaitMs <= 2000.0 && slower <= 10.0 && same && completed;
    out << QStringLiteral(
               "another program saving every 200 ms: %1 of %2 saves got in (%3 %), longest wait %4 s; "
               "median run %5 s against %6 s alone (%7 %), output %8")
               .arg(all.succeeded)
               .arg(all.attempts)
               .arg(all.share(), 0, 'f', 1)
               .arg(longestWaitMs / 1000.0, 0, 'f', 2)
               .arg(sharedMedian, 0, 'f', 2)
               .arg(aloneMedian, 0, 'f', 2)
               .arg(slower, 0, 'f', 1)
               .arg(QString::fromLatin1(same ? "unchanged" : "CHANGED"))
        << Qt::endl;
    out << QStringLiteral("target: 95 % of the saves, longest wait 2 s, at most 10 % slower, same output: %1")
               .arg(QString::fromLatin1(met ? "met" : "NOT MET"))
        << Qt::endl;
    return completed && same;
}

int runSeason() {
    QTemporaryDir tmp;
    const seasonbuild::SeasonShape shape;
    const QString base = tmp.filePath(QStringLiteral("season.db3"));
    QElapsedTimer clock;
    clock.start();
    seasonbuild::buildSeason(base, shape);
    const std::int64_t strata = std::int64_t(shape.units) * shape.species * shape.gears * shape.weeks;
    const std::int64_t passes = strata * shape.replicates;
    out << QStringLiteral(
               "season: %1 units x %2 species x %3 gear types x %4 weeks = %5 strata, %6 replicates "
               "(%7 stratum passes); built in %8 s")
               .arg(shape.units)
               .arg(shape.species)
               .arg(shape.gears)
               .arg(shape.weeks)
               .arg(strata)
               .arg(shape.replicates)
               .arg(passes)
               .arg(clock.nsecsElapsed() / 1e9, 0, 'f', 1)
        << Qt::endl;
    const auto copy = [&](const QString& name) {
        const QString path = tmp.filePath(name);
        QFile::copy(base, path);
        return path;
    };
    const auto report = [&](const char* label, const Timed& t, const Fingerprint& f) {
        out << QStringLiteral(
                   "%1: %2 in %3 s (CPU %7 s, of it %8 s on the run's thread), %4 stratum passes per "
                   "second, %5 output rows, digest %6")
                   .arg(QString::fromLatin1(label), QString::fromLatin1(outcomeName(t.outcome)))
                   .arg(t.seconds, 0, 'f', 2)
                   .arg(t.seconds > 0 ? t.passes / t.seconds : 0.0, 0, 'f', 0)
                   .arg(f.rows)
                   .arg(QString::fromLatin1(f.digest))
                   .arg(t.processCpu, 0, 'f', 2)
                   .arg(t.threadCpu, 0, 'f', 2)
            << Qt::endl;
    };
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const QString four = copy(QStringLiteral("four.db3")), all = copy(QStringLiteral("all.db3")),
                  single = copy(QStringLiteral("single.db3")), checked = copy(QStringLiteral("checked.db3")),
                  perCall = copy(QStringLiteral("percall.db3"));

    // Four cores three times: their median wall time and median serial part are the figures.
    RunOptions fourCores;
    fourCores.fitThreads = 3;
    const Timed t1 = runOnce(four, seasonbuild::kEstimateId, fourCores, true);
    const long peak = peakMemoryKb();
    const Fingerprint f1 = fingerprint(four, seasonbuild::kEstimateId);
    report("four cores, run 1", t1, f1);
    std::vector<double> fourSeconds = {t1.seconds}, fourSerial = {t1.threadCpu}, fourCpu = {t1.processCpu};
    bool fourIdentical = true;
    for (int i = 2; i <= 3; ++i) {
        const QString again = copy(QStringLiteral("four%1.db3").arg(i));
        const Timed t = runOnce(again, seasonbuild::kEstimateId, fourCores, true);
        const Fingerprint f = fingerprint(again, seasonbuild::kEstimateId);
        report(qPrintable(QStringLiteral("four cores, run %1").arg(i)), t, f);
        fourIdentical =
            fourIdentical && f.rows == f1.rows && f.digest == f1.digest && t.outcome == RunOutcome::Completed;
        fourSeconds.push_back(t.seconds);
        fourSerial.push_back(t.threadCpu);
        fourCpu.push_back(t.processCpu);
    }
    const Timed t2 = runOnce(all, seasonbuild::kEstimateId, RunOptions{}, true);
    const Fingerprint f2 = fingerprint(all, seasonbuild::kEstimateId);
    report(qPrintable(QStringLiteral("all %1 cores").arg(cores)), t2, f2);
    RunOptions oneCore;
    oneCore.fitThreads = 0;
    const Timed t3 = runOnce(single, seasonbuild::kEstimateId, oneCore, true);
    const Fingerprint f3 = fingerprint(single, seasonbuild::kEstimateId);
    report("one core", t3, f3);
    FitCheck check;
    setFitRecorder(&check);
    const Timed t5 = runOnce(checked, seasonbuild::kEstimateId, RunOptions{}, true);
    setFitRecorder(nullptr);
    const Fingerprint f5 = fingerprint(checked, seasonbuild::kEstimateId);
    report("all cores, every fit checked", t5, f5);
    out << QStringLiteral("peak memory of the four-core run: %1 MB; of the process after four runs and their "
                          "digests: %2 MB")
               .arg(peak / 1024.0, 0, 'f', 0)
               .arg(peakMemoryKb() / 1024.0, 0, 'f', 0)
        << Qt::endl;
    const bool identical = fourIdentical && f1.rows == f2.rows && f1.digest == f2.digest &&
                           f1.digest == f3.digest && f1.digest == f5.digest;
    out << "output tables of the runs identical: " << (identical ? "yes" : "NO") << Qt::endl;
    const bool fitsIdentical = check.fits() > 0 && check.identical() == check.fits();
    out << QStringLiteral("curve fits: %1 (%2 points, %3 iterations each on average); identical to the plain "
                          "fit in outcome, c, lambda and iterations: %4 of %1 (%5)")
               .arg(check.fits())
               .arg(check.pointsPerFit(), 0, 'f', 1)
               .arg(check.iterationsPerFit(), 0, 'f', 0)
               .arg(check.identical())
               .arg(QString::fromLatin1(fitsIdentical ? "yes" : "NO"))
        << Qt::endl;
    out << QStringLiteral("CPU per fit: %1 ms (the plain fit %2 ms, %3 times as much)")
               .arg(check.engineCpuPerFit() * 1e3, 0, 'f', 4)
               .arg(check.referenceCpuPerFit() * 1e3, 0, 'f', 4)
               .arg(check.engineCpuPerFit() > 0 ? check.referenceCpuPerFit() / check.engineCpuPerFit() : 0.0,
                    0, 'f', 2)
        << Qt::endl;
    out << "target, one core: " << againstTarget(t3.seconds, 20.0)
        << QStringLiteral(" (CPU %1 s)").arg(t3.processCpu, 0, 'f', 2) << Qt::endl;
    out << "target, four cores (median of 3 runs): " << againstTarget(median(fourSeconds), 5.0)
        << QStringLiteral(" (CPU %1 s)").arg(median(fourCpu), 0, 'f', 2) << Qt::endl;
    out << "target, serial part (the run thread's own CPU on four cores, median of 3 runs): "
        << againstTarget(median(fourSerial), 2.0) << Qt::endl;

    // The hierarchical, always-pooled estimates over the whole season: every stratum's sample is the
    // pooling group's whole season. Ratio of Means preferred (twice, the runs must be identical), then
    // Mean of Ratios preferred, where every replicate fits a season-long sample.
    const std::int64_t wholeStrata = std::int64_t(shape.units) * shape.species * shape.gears;
    out << QStringLiteral("whole period, hierarchical, always pooled: %1 strata, %2 replicates (%3 stratum "
                          "passes)")
               .arg(wholeStrata)
               .arg(shape.wholePeriodReplicates)
               .arg(wholeStrata * shape.wholePeriodReplicates)
        << Qt::endl;
    const QString wholeFirst = copy(QStringLiteral("whole1.db3")),
                  wholeSecond = copy(QStringLiteral("whole2.db3")),
                  wholeMoR = copy(QStringLiteral("wholemor.db3"));
    const Timed w1 = runOnce(wholeFirst, seasonbuild::kWholePeriodRatioOfMeansId, RunOptions{}, true);
    const Fingerprint g1 = fingerprint(wholeFirst, seasonbuild::kWholePeriodRatioOfMeansId);
    report("Ratio of Means preferred, run 1", w1, g1);
    const Timed w2 = runOnce(wholeSecond, seasonbuild::kWholePeriodRatioOfMeansId, RunOptions{}, true);
    const Fingerprint g2 = fingerprint(wholeSecond, seasonbuild::kWholePeriodRatioOfMeansId);
    report("Ratio of Means preferred, run 2", w2, g2);
    const bool wholeIdentical = g1.rows == g2.rows && g1.digest == g2.digest;
    out << "output tables of the two runs identical: " << (wholeIdentical ? "yes" : "NO") << Qt::endl;
    out << QStringLiteral("target: under 5 s with the Ratio of Means preferred: %1")
               .arg(QString::fromLatin1(w1.seconds < 5.0 && w2.seconds < 5.0 ? "met" : "NOT MET"))
        << Qt::endl;
    const Timed w3 = runOnce(wholeMoR, seasonbuild::kWholePeriodMeanOfRatiosId, RunOptions{}, true);
    const Fingerprint g3 = fingerprint(wholeMoR, seasonbuild::kWholePeriodMeanOfRatiosId);
    report("Mean of Ratios preferred", w3, g3);
    const bool wholeCompleted = w1.outcome == RunOutcome::Completed && w2.outcome == RunOutcome::Completed &&
                                w3.outcome == RunOutcome::Completed;

    // One transaction per writer call, as each call once committed on its own: the first replicates.
    RunOptions slow;
    slow.commitMode = CommitMode::PerCall;
    slow.replicateLimit = 2;
    const Timed t4 = runOnce(perCall, seasonbuild::kEstimateId, slow, true);
    const double extrapolated = t4.seconds / slow.replicateLimit * shape.replicates;
    out << QStringLiteral(
               "a transaction per writer call: %1 s for %2 replicates, about %3 s (%4 min) for the run, "
               "%5 times the run above")
               .arg(t4.seconds, 0, 'f', 1)
               .arg(slow.replicateLimit)
               .arg(extrapolated, 0, 'f', 0)
               .arg(extrapolated / 60.0, 0, 'f', 1)
               .arg(extrapolated / t2.seconds, 0, 'f', 0)
        << Qt::endl;
    const bool sharedOk = runWithAnotherWriter(copy, t2, f2);
    return identical && fitsIdentical && wholeIdentical && wholeCompleted && sharedOk &&
                   t1.outcome == RunOutcome::Completed
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String(lockprobe::kArgument))
        return lockprobe::runChild(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("--season")) {
        try {
            seasonbuild::buildSeason(args[2], seasonbuild::SeasonShape{});
            out << "season written to " << args[2] << Qt::endl;
            return 0;
        } catch (const AppError& e) {
            out << "error " << e.number() << ": " << e.description() << Qt::endl;
        } catch (const std::exception& e) {
            out << "error: " << e.what() << Qt::endl;
        }
        return 1;
    }
    if (args.size() == 3 || args.size() == 4) return runGivenFile(args);
    if (args.size() != 1) {
        out << "usage: bench_estimate [FILE ESTIMATE_ID [OUTFILE]] | --season FILE" << Qt::endl;
        return 2;
    }
    try {
        return runSeason();
    } catch (const AppError& e) {
        out << "error " << e.number() << ": " << e.description() << Qt::endl;
    } catch (const std::exception& e) {
        out << "error: " << e.what() << Qt::endl;
    }
    return 1;
}
