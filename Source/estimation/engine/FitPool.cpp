#include "FitPool.h"

namespace vostra::engine {

bool FitJob::tryRun() {
    int expected = kQueued;
    if (!m_state.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) return false;
    m_result = fitMRatiosPoints(m_points, kFitStartAsymptote, kFitStartRate);
    m_state.store(kDone, std::memory_order_release);
    return true;
}

FitPool::FitPool(int workers) {
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { work(); });
}

FitPool::~FitPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

std::shared_ptr<FitJob> FitPool::submit(MRatiosFitPoints points) {
    auto job = std::make_shared<FitJob>(std::move(points));
    if (m_threads.empty()) return job; // made by wait(), on the run's thread
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(job);
    }
    m_queued.notify_one();
    return job;
}

const FitAttempt& FitPool::wait(FitJob& job) {
    if (job.isDone() || job.tryRun()) return job.result();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return job.isDone(); });
    return job.result();
}

void FitPool::work() {
    for (;;) {
        std::shared_ptr<FitJob> job;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (job->tryRun()) {
            // Taking the lock orders the notification after a waiter's check of isDone().
            std::lock_guard lock(m_mutex);
            m_done.notify_all();
        }
    }
}

} // namespace vostra::engine
