#pragma once

#include "MRatiosSum.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vostra::engine {

// The first curve fit of a Mean of Ratios sample, made on another core. A fit depends on nothing but
// its points, so the result is the same whichever thread makes it.
class FitJob {
public:
    explicit FitJob(MRatiosFitPoints points) : m_points(std::move(points)) {}

    // Runs the fit unless another thread has begun it; true when this call ran it.
    bool tryRun();
    bool isDone() const { return m_state.load() == kDone; }
    const FitAhead& result() const { return m_result; }
    // The points handed over, back to the caller once the job is done.
    MRatiosFitPoints takePoints() { return std::move(m_points); }

private:
    friend class FitPool;
    static constexpr int kQueued = 0, kRunning = 1, kDone = 2;
    MRatiosFitPoints m_points;
    FitAhead m_result;
    std::atomic<int> m_state{kQueued};
    std::uint64_t m_seq = 0; // submitted as the m_seq-th job to the workers
};

// Worker threads that make the first fits of the strata while the run's own thread goes on with the
// draws and the writing. The run takes each result in stratum order (wait()); a job no worker has
// begun yet is then made on the run's thread instead of waiting for it.
//
// The run's thread is the part of the run that more cores cannot share, so the pool keeps its
// hand-overs cheap: jobs reach the workers in batches (one lock and at most one wake-up per batch, not
// per fit, since waking a sleeping thread costs the waker a system call), and a finished job wakes
// the run's thread only when it can go on: a run that has to wait for a fit waits until the workers
// have begun a few more, so that it does not fall asleep at every pass while they are behind.
class FitPool {
public:
    explicit FitPool(int workers);
    ~FitPool();
    FitPool(const FitPool&) = delete;
    FitPool& operator=(const FitPool&) = delete;

    std::shared_ptr<FitJob> submit(MRatiosFitPoints points);
    // Returns when the job is done (made here when no worker has begun it).
    const FitAhead& wait(FitJob& job);

    int workers() const { return static_cast<int>(m_threads.size()); }

    // Jobs handed to the workers together.
    static constexpr std::size_t kBatch = 32;
    // Fits after the awaited one that the workers must have begun before a waiting run goes on.
    static constexpr std::uint64_t kCatchUp = 24;

private:
    void work();
    // Hands the jobs submitted since the last hand-over to the workers.
    void flush();
    // Under m_mutex: the awaited job is done and the workers have caught up (or have nothing left).
    bool caughtUp(const FitJob& job) const;

    std::vector<std::shared_ptr<FitJob>> m_batch; // the run's thread only
    std::uint64_t m_submitted = 0;                // the run's thread only
    std::uint64_t m_taken = 0;                    // under m_mutex: the last job a worker took
    std::uint64_t m_waitTarget = 0;               // under m_mutex: the job the waiting run wants begun
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<FitJob>> m_queue;
    int m_sleeping = 0;                               // workers waiting for jobs
    std::atomic<const FitJob*> m_runWaiting{nullptr}; // the job the run's thread waits for
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace vostra::engine
