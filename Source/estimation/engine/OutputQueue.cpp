#include "OutputQueue.h"

#include "EstimateRunStatus.h"
#include "dao/DaoErrors.h"

namespace vostra::engine {

OutputQueue::OutputQueue(OutputWriters& writers, bool threaded, std::chrono::milliseconds giveWay,
                         std::function<void()> inlineGiveWay)
    : m_writers(writers), m_giveWay(giveWay), m_inlineGiveWay(std::move(inlineGiveWay)) {
    m_sinceCommit.start();
    m_batch.reserve(kBatch);
    if (threaded) m_thread = std::thread([this] { work(); });
}

OutputQueue::~OutputQueue() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_stop.store(true);
    m_wake.notify_all();
    m_thread.join();
}

void OutputQueue::push(OutputCall&& call) {
    if (!threaded()) {
        m_inline.push_back(std::move(call));
        if (!m_paused) make(m_inline, m_next);
        return;
    }
    const bool now = call.kind == OutputCall::Kind::Boundary;
    m_batch.push_back(std::move(call));
    // A boundary goes at once: the writer decides there whether to commit.
    if (now || m_batch.size() >= kBatch) flush();
}

template <class Ready> void OutputQueue::awaitReady(std::unique_lock<std::mutex>& lock, Ready ready) {
    if (!m_whileWaiting) {
        m_ready.wait(lock, ready);
        return;
    }
    while (!m_ready.wait_for(lock, kWaitStep, ready)) {
        lock.unlock();
        m_whileWaiting();
        lock.lock();
    }
}

void OutputQueue::flush() {
    if (m_batch.empty()) return;
    bool wake = false;
    {
        std::unique_lock lock(m_mutex);
        awaitReady(lock, [&] { return m_queue.size() < kMostBatches || m_paused || m_stopping; });
        wake = m_queue.empty() && !m_busy;
        m_queue.push_back(std::move(m_batch));
        m_batch.clear();
        if (!m_spare.empty()) {
            m_batch.swap(m_spare.back());
            m_spare.pop_back();
        }
    }
    m_batch.reserve(kBatch);
    if (wake) m_wake.notify_one();
}

std::optional<OutputQueue::Failure> OutputQueue::settle() {
    if (!threaded()) return m_paused ? m_failure : std::nullopt;
    flush();
    std::unique_lock lock(m_mutex);
    awaitReady(lock, [&] { return !m_busy && (m_paused || m_queue.empty()); });
    return m_paused ? m_failure : std::nullopt;
}

void OutputQueue::resume() {
    if (!threaded()) {
        if (m_failure) m_dropAfter = m_failure->pass;
        m_failure.reset();
        m_failed.store(false, std::memory_order_release);
        m_paused = false;
        make(m_inline, m_next);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_failure) m_dropAfter = m_failure->pass;
        m_failure.reset();
        m_failed.store(false, std::memory_order_release);
        m_paused = false;
        m_busy = true; // the rest of the batch the writer holds is its work again
    }
    m_wake.notify_one();
}

void OutputQueue::committedNow() {
    m_sinceCommit.restart();
}

void OutputQueue::work() {
    // The batch in hand, made from `next` on; after a failure its rest waits here for resume().
    std::vector<OutputCall> calls;
    std::size_t next = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (next == calls.size() && calls.capacity() > 0) {
                calls.clear();
                m_spare.push_back(std::move(calls));
                calls = {};
                next = 0;
            }
            m_busy = false;
            m_ready.notify_all();
            m_wake.wait(
                lock, [&] { return m_stopping || (!m_paused && (next < calls.size() || !m_queue.empty())); });
            if (m_stopping) return;
            if (next == calls.size()) {
                calls = std::move(m_queue.front());
                m_queue.pop_front();
                next = 0;
            }
            m_busy = true;
        }
        m_ready.notify_all(); // room for the run's next batch
        make(calls, next);
    }
}

void OutputQueue::make(std::vector<OutputCall>& calls, std::size_t& next) {
    while (next < calls.size()) {
        const OutputCall& call = calls[next++];
        if (call.pass > m_dropAfter) continue;
        std::optional<Failure> failure = makeOne(call);
        if (failure) {
            if (threaded()) {
                std::lock_guard lock(m_mutex);
                m_failure = std::move(failure);
                m_paused = true;
            } else {
                m_failure = std::move(failure);
                m_paused = true;
            }
            m_failed.store(true, std::memory_order_release);
            return;
        }
        if (call.kind == OutputCall::Kind::PassEnd)
            m_passesWritten.store(call.pass + 1, std::memory_order_release);
        if (m_stop.load(std::memory_order_relaxed)) return;
    }
    if (!threaded()) {
        calls.clear();
        next = 0;
    }
}

std::optional<OutputQueue::Failure> OutputQueue::makeOne(const OutputCall& call) {
    try {
        switch (call.kind) {
        case OutputCall::Kind::Rows:
            m_writers.call(call.rowCount, [&] {
                for (int i = 0; i < call.rowCount; ++i)
                    m_writers.write(call.rowAt(i));
            });
            break;
        case OutputCall::Kind::Status:
            m_writers.runStatus(call.estimateId, call.planned, call.stored, call.finished);
            break;
        case OutputCall::Kind::Boundary:
            // Whole replicates per transaction, a new one once it has been open a while: every commit
            // waits for the disk, so an estimate of many replicates of few strata must not commit each
            // of them; nor may the file stay locked long while other users wait.
            if (m_sinceCommit.elapsed() >= kCommitAfter.count()) {
                const bool held = m_writers.hasPending();
                m_writers.commitPending();
                m_sinceCommit.restart();
                if (held) {
                    if (!threaded()) {
                        m_inlineGiveWay();
                    } else {
                        std::unique_lock lock(m_mutex);
                        m_wake.wait_for(lock, m_giveWay, [&] { return m_stopping; });
                        // The writer holds no lock while it gives way: its next transaction is
                        // counted from now, or it would be open for only a third of the time.
                        m_sinceCommit.restart();
                    }
                }
            }
            break;
        case OutputCall::Kind::PassEnd:
            break;
        }
        return std::nullopt;
    } catch (const AppError& e) {
        const bool ofCall = call.kind == OutputCall::Kind::Rows;
        if (ofCall && e.number() == dao::err::DuplicateKey) {
            if (call.duplicatesPassOver) return std::nullopt;
            // A run offers each of these rows once: the row in its way is another run's of the same
            // estimate, which began meanwhile.
            return Failure{false, call.texts, call.pass,
                           AppError(EstimateRunStatus::kRunElsewhereError, e.source(), e.description())};
        }
        // Another user's lock that outlasted the run's long wait, a full disk, the survey file moved, or
        // the run's output or definition removed by another is no fault of the scenario: it ends the run
        // with its own message.
        const long n = e.number();
        const bool endsTheRun = dao::err::isLock(n) || n == dao::err::DiskFull || n == dao::err::FileMoved ||
                                n == EstimateRunStatus::kOutputRemovedError ||
                                n == EstimateRunStatus::kDefinitionRemovedError;
        return Failure{ofCall && !endsTheRun, call.texts, call.pass, e};
    }
}

} // namespace vostra::engine
