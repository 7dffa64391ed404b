#pragma once

#include "dao/Database.h"

#include <chrono>

struct sqlite3_file;

namespace vostra::engine {

// How long the estimation run waits for another user's lock on the survey file, and how it waits.
//
// A window waits a couple of seconds and then asks the user; the run is a batch job that nobody
// watches lock by lock, so each of its statements (a write, a commit, a read) waits up to
// kRunLockWait for a lock held by someone else, and tries again every few milliseconds: a program
// that saves in a loop leaves only short gaps, and SQLite's own waiting (sleeps of up to 100 ms)
// would miss them. Only a lock held for longer than that stops the run.
//
// The wait is for the lock, not for a statement: SQLite asks again from the start at every statement,
// and a write that finds the cache full tries to take the file for itself at each row, passing over a
// refusal; behind another program's long read the run would so wait a minute per row and never stop.
// Once a wait has run out, the statements that ask straight after it are refused at once, until the
// run's commit meets the lock and stops the run.
//
// The other way round, the run gives way after each of its periodic commits (kGiveWay): it takes no
// lock for longer than SQLite's longest busy-handler sleep, so that a program waiting for the file
// wakes up inside the gap and gets in. And while another connection holds the file to write, a
// statement that would begin writing does not try again until it has let go: each try takes the read
// lock for a moment, and beside the program's other reads (which share SQLite's read lock) such
// moments could join theirs and keep that connection's commit out.
inline constexpr std::chrono::milliseconds kRunLockWait{60000};
inline constexpr std::chrono::milliseconds kGiveWay{150};

// Installs the run's way of waiting on the database's connection for the object's life; the
// connection's own lock timeout comes back afterwards.
class RunLockWait {
public:
    RunLockWait(const dao::Database& database, int restoreTimeoutMs,
                std::chrono::milliseconds wait = kRunLockWait);
    ~RunLockWait();
    RunLockWait(const RunLockWait&) = delete;
    RunLockWait& operator=(const RunLockWait&) = delete;

    // Puts the run's way of waiting back after another wait was installed for a while.
    void install() const;
    // How long the lock that outlasted the wait had been waited for when a statement last met it (0:
    // no wait has run out).
    std::chrono::milliseconds heldFor() const;

private:
    dao::Database m_database;
    int m_restoreTimeoutMs;
    std::chrono::milliseconds m_wait;
    std::chrono::steady_clock::time_point m_since;
    // Whether the last wait ran out, and when a statement last asked: one that asks within kSameWait
    // of the last still meets the same lock.
    bool m_hasRunOut = false;
    std::chrono::steady_clock::time_point m_lastAsked;
    // SQLite's own handle of the file: whether another connection holds it to write.
    sqlite3_file* m_file = nullptr;
    static constexpr std::chrono::milliseconds kSameWait{500};
    static int onBusy(void* self, int attempt);
};

} // namespace vostra::engine
