#include "dao/reads/SharedPauses.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace dao::detail {

struct SharedPauses::File {
    std::mutex mutex;
    std::condition_variable ended; // told when no piece is under way any more
    // The threads with a piece under way, each with how many it has begun within the first.
    std::map<std::thread::id, int> holders;
    // How often no piece was under way: a piece that waited for it begins once it has come.
    quint64 pauses = 0;
    std::atomic<int> waiting{0}; // pieces that wait to begin
    QElapsedTimer writerSeen;    // since a piece first waited for the writer it saw (invalid: none)
    Figures figures;
};

namespace {

using Key = std::pair<dev_t, ino_t>;

std::mutex g_mutex;

// Never destroyed: the damage check's thread begins its pieces here until the program's end stops it,
// and a static object that goes earlier must not take this one with it.
std::map<Key, std::weak_ptr<SharedPauses::File>>& registry() {
    static auto* files = new std::map<Key, std::weak_ptr<SharedPauses::File>>;
    return *files;
}

} // namespace

bool writerHolds(sqlite3_file* file) {
    int held = 0;
    if (!file || !file->pMethods || file->pMethods->xCheckReservedLock(file, &held) != SQLITE_OK)
        return false;
    return held != 0;
}

SharedPauses::SharedPauses(sqlite3* db) {
    if (!db) return;
    const char* name = sqlite3_db_filename(db, "main");
    // The name is read, the file never opened: closing a descriptor of it would drop the locks
    // SQLite holds on it.
    struct stat st {};
    if (!name || !*name || ::stat(name, &st) != 0) return;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &m_handle) != SQLITE_OK || !m_handle) {
        m_handle = nullptr;
        return;
    }
    std::lock_guard lock(g_mutex);
    auto& files = registry();
    for (auto it = files.begin(); it != files.end();)
        it = it->second.expired() ? files.erase(it) : std::next(it);
    std::weak_ptr<File>& known = files[Key(st.st_dev, st.st_ino)];
    m_file = known.lock();
    if (!m_file) {
        m_file = std::make_shared<File>();
        known = m_file;
    }
}

bool SharedPauses::enter(qint64 waitMs) const {
    if (!m_file) return true;
    File& f = *m_file;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(f.mutex);
    if (const auto it = f.holders.find(self); it != f.holders.end()) {
        ++it->second;
        return true;
    }
    const quint64 pausesBefore = f.pauses;
    QElapsedTimer waited;
    waited.start();
    // Pieces under way while a writer is seen: wait for the moment none is, and look again every
    // millisecond for a writer that has committed meanwhile.
    bool waiting = false;
    while (!f.holders.empty() && f.pauses == pausesBefore && writerHolds(m_handle)) {
        if (!f.writerSeen.isValid()) {
            f.writerSeen.start();
            ++f.figures.writersSeen;
        }
        if (!waiting) {
            waiting = true;
            ++f.waiting;
        }
        if (waitMs >= 0 && waited.elapsed() >= waitMs) {
            --f.waiting;
            return false;
        }
        f.ended.wait_for(lock, std::chrono::milliseconds(1));
    }
    if (waiting) --f.waiting;
    f.holders.emplace(self, 1);
    return true;
}

void SharedPauses::leave() const {
    if (!m_file) return;
    File& f = *m_file;
    std::lock_guard lock(f.mutex);
    const auto it = f.holders.find(std::this_thread::get_id());
    if (it == f.holders.end() || --it->second > 0) return;
    f.holders.erase(it);
    if (!f.holders.empty()) return;
    ++f.pauses;
    if (f.writerSeen.isValid()) {
        f.figures.longestHoldMs = std::max(f.figures.longestHoldMs, f.writerSeen.elapsed());
        f.writerSeen.invalidate();
    }
    f.ended.notify_all();
}

bool SharedPauses::othersWait() const {
    return m_file && m_file->waiting.load(std::memory_order_relaxed) > 0;
}

SharedPauses::Figures SharedPauses::figures() const {
    if (!m_file) return {};
    std::lock_guard lock(m_file->mutex);
    return m_file->figures;
}

} // namespace dao::detail
