#include "FitPool.h"

namespace vostra::engine {

bool FitJob::tryRun() {
    int expected = kQueued;
    if (!m_state.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) return false;
    m_result = fitAhead(m_points);
    m_state.store(kDone); // sequentially consistent: ordered before the worker's look at m_runWaiting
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
    job->m_seq = ++m_submitted;
    m_batch.push_back(job);
    if (m_batch.size() >= kBatch) flush();
    return job;
}

void FitPool::flush() {
    if (m_batch.empty()) return;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto& job : m_batch)
            m_queue.push_back(std::move(job));
        wake = m_sleeping > 0;
    }
    m_batch.clear();
    // One sleeper per batch: a worker keeps taking jobs until the queue is empty, and the next batch
    // wakes another while this one is still busy.
    if (wake) m_queued.notify_one();
}

const FitAhead& FitPool::wait(FitJob& job) {
    if (job.isDone()) return job.result();
    flush(); // the job may still be in the batch
    if (job.tryRun()) return job.result();
    // A worker is making it: the workers are behind the run. Sleep until they have also begun the
    // next few fits, so that the passes after this one find theirs made instead of each putting the
    // run to sleep again (every sleep costs the run's thread system time).
    std::unique_lock lock(m_mutex);
    m_waitTarget = job.m_seq + kCatchUp;
    m_runWaiting.store(&job);
    m_done.wait(lock, [&] { return caughtUp(job); });
    m_runWaiting.store(nullptr);
    return job.result();
}

bool FitPool::caughtUp(const FitJob& job) const {
    return job.isDone() && (m_taken >= m_waitTarget || m_queue.empty());
}

void FitPool::work() {
    for (;;) {
        std::shared_ptr<FitJob> job;
        {
            std::unique_lock lock(m_mutex);
            if (!m_stopping && m_queue.empty()) {
                ++m_sleeping;
                m_queued.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
                --m_sleeping;
            }
            if (m_stopping) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_taken = job->m_seq;
        }
        // The run's thread sets m_runWaiting before it looks at the job's state, and the job is
        // marked done before this look: one of the two sees the other, so no wake-up is lost. Only
        // the job it waits for wakes it: a wake-up costs the sleeper more than a fit's worth of
        // system time on a virtual machine.
        if (job->tryRun() && m_runWaiting.load() != nullptr) {
            // Taking the lock orders the notification after the waiter's check.
            std::lock_guard lock(m_mutex);
            const FitJob* waited = m_runWaiting.load();
            if (waited && caughtUp(*waited)) m_done.notify_all();
        }
    }
}

} // namespace vostra::engine
