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
    bool isDone() const { return m_state.load(std::memory_order_acquire) == kDone; }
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

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<FitJob>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace vostra::engine
