#pragma once

#include "AppError.h"
#include "EngineErrorReport.h"
#include "OutputWriters.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vostra::engine {

// One thing the run hands to its writing, in the order a run on one thread does it.
struct OutputCall {
    enum class Kind : std::uint8_t {
        Rows,     // a writer call of a step: its rows are kept or discarded together
        Status,   // the run's status row (planned and stored replicates, finished)
        Boundary, // a replicate boundary: commit there once the transaction has been open a while
        PassEnd,  // every call of the stratum pass is done
    };
    Kind kind = Kind::Rows;
    std::int64_t pass = 0;
    // Rows: the step whose texts report a failure, and whether a row already in the table is passed
    // over silently.
    const StepErrorTexts* texts = nullptr;
    bool duplicatesPassOver = false;
    std::uint8_t rowCount = 0;
    OutputRow row;
    // The second row of a two-row call (the point estimate's): rare, so it does not make every call
    // that waits in the queue twice as large.
    std::shared_ptr<const OutputRow> second;
    const OutputRow& rowAt(int i) const { return i == 0 ? row : *second; }
    // Status.
    std::int32_t estimateId = 0, planned = 0, stored = 0;
    bool finished = false;
};

// The writing of a run's output, on a thread of its own (threaded) or on the run's thread.
//
// The run's thread is the part of the run that more cores cannot share, and inserting the output rows
// was the larger half of it. So the run hands its writer calls over in order, and one writer thread
// makes them while the run goes on with the next passes. Nothing the run says depends on it: the run
// takes a pass as done (its progress) only when the writer has made its calls, and before any message
// box or log entry it waits for the writer (settle()), so that a failed writer call is reported in the
// place where it happened and the box finds the file committed and unlocked. The writer stops at a
// failure and leaves the file alone until the run has dealt with it: a failed writer call (reported,
// after which only the rest of its pass is written and the run halts), or a failure that ends the run
// (a lock held too long, a failed commit or status row), which the run raises again on its own thread.
//
// The writer commits at a replicate boundary once its transaction has been open kCommitAfter, and then
// takes no lock for a while (giveWay), so that another program's save gets in.
class OutputQueue {
public:
    struct Failure {
        bool ofCall = false; // a writer call of a step (reported, the run halts); else the run ends
        const StepErrorTexts* texts = nullptr;
        std::int64_t pass = 0;
        AppError error;
    };

    static constexpr std::chrono::milliseconds kCommitAfter{250};

    // giveWay is what the writer does after a periodic commit that stored something: on the run's
    // thread (threaded false) the run's own pause; on the writer thread it only waits.
    OutputQueue(OutputWriters& writers, bool threaded, std::chrono::milliseconds giveWay,
                std::function<void()> inlineGiveWay);
    ~OutputQueue();
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;

    bool threaded() const { return m_thread.joinable(); }

    void push(OutputCall&& call);
    // Returns when the writer has made everything handed over or has stopped at a failure (which it
    // returns); the file is then the caller's until the next push() or resume().
    std::optional<Failure> settle();
    // True once the writer has stopped at a failure not yet dealt with (a cheap look).
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    // After a failed writer call: the writer goes on with the rest of that call's pass and passes over
    // the calls of later passes.
    void resume();
    // The run's thread committed (before a box): the next periodic commit counts from now.
    void committedNow();
    // What the run's thread does while it waits for the writer (for room in the queue, or in
    // settle()), every few milliseconds: the writer may take seconds to catch up on a busy machine,
    // and the run's windows must go on painting and showing the passes written meanwhile.
    void setWhileWaiting(std::function<void()> whileWaiting) { m_whileWaiting = std::move(whileWaiting); }
    // Passes whose calls are all made.
    std::int64_t passesWritten() const { return m_passesWritten.load(std::memory_order_acquire); }

    // Calls handed to the writer together.
    static constexpr std::size_t kBatch = 256;
    // Batches waiting at most, some 30,000 passes: the run goes on while the writer gives way after
    // a commit (kGiveWay), instead of waiting for it.
    static constexpr std::size_t kMostBatches = 320;

private:
    static constexpr std::chrono::milliseconds kWaitStep{10};
    // Waits on m_ready until `ready`, doing m_whileWaiting (without the lock) between steps.
    template <class Ready> void awaitReady(std::unique_lock<std::mutex>& lock, Ready ready);
    void flush();
    void work();
    // Makes the calls from `next` on; stops at a failure, `next` at the first call not made.
    void make(std::vector<OutputCall>& calls, std::size_t& next);
    // Makes one call; a failure is returned.
    std::optional<Failure> makeOne(const OutputCall& call);

    OutputWriters& m_writers;
    std::chrono::milliseconds m_giveWay;
    std::function<void()> m_inlineGiveWay;
    std::function<void()> m_whileWaiting;
    QElapsedTimer m_sinceCommit; // the writing's own (the run's thread touches it only when settled)

    std::vector<OutputCall> m_batch; // the run's thread only
    // Not threaded: the calls not made yet, from m_next on (after a failure, until resume()).
    std::vector<OutputCall> m_inline;
    std::size_t m_next = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // to the writer: calls, resume, stop
    std::condition_variable m_ready; // to the run: idle, room
    std::deque<std::vector<OutputCall>> m_queue;
    std::vector<std::vector<OutputCall>> m_spare; // emptied batches, for the next ones
    bool m_busy = false;
    bool m_paused = false;
    bool m_stopping = false;
    std::int64_t m_dropAfter = INT64_MAX;
    std::optional<Failure> m_failure;
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_stop{false}; // m_stopping, for a look between two calls
    std::atomic<std::int64_t> m_passesWritten{0};
    std::thread m_thread;
};

} // namespace vostra::engine
