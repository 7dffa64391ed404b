#pragma once

#include "MRatiosSum.h"

#include <atomic>
#include <condition_variable>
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
    const FitAttempt& result() const { return m_result; }

private:
    friend class FitPool;
    static constexpr int kQueued = 0, kRunning = 1, kDone = 2;
    MRatiosFitPoints m_points;
    FitAttempt m_result;
    std::atomic<int> m_state{kQueued};
};

// Worker threads that make the first fits of the strata while the run's own thread goes on with the
// draws and the writing. The run takes each result in stratum order (wait()); a job no worker has
// begun yet is then made on the run's thread instead of waiting for it.
//
// The run's thread is the part of the run that more cores cannot share, so the pool keeps its
// hand-overs cheap: jobs reach the workers in batches (one lock and at most one wake-up per batch, not
// per fit, since waking a sleeping thread costs the waker a system call), and a finished job wakes
// the run's thread only when it is waiting for one.
class FitPool {
public:
    explicit FitPool(int workers);
    ~FitPool();
    FitPool(const FitPool&) = delete;
    FitPool& operator=(const FitPool&) = delete;

    std::shared_ptr<FitJob> submit(MRatiosFitPoints points);
    // Returns when the job is done (made here when no worker has begun it).
    const FitAttempt& wait(FitJob& job);

    int workers() const { return static_cast<int>(m_threads.size()); }

    // Jobs handed to the workers together.
    static constexpr std::size_t kBatch = 32;

private:
    void work();
    // Hands the jobs submitted since the last hand-over to the workers.
    void flush();

    std::vector<std::shared_ptr<FitJob>> m_batch; // the run's thread only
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
