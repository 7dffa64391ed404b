#include "OpenMark.h"

#include "AppError.h"
#include "DaoErrors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace dao::detail {

namespace {

// Guards the marks of the process and every mark's identifier. A mark is never let go while it is
// held: its destructor takes it.
std::mutex g_mutex;

// The identifier kept inside the file; empty for a file of a layout that has none, or when it cannot
// be read now (another program holds the file past the wait).
QByteArray readIdentifier(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    QByteArray identifier;
    if (sqlite3_prepare_v2(db, "SELECT Identifier FROM tblSurveyFile", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_BLOB)
        identifier = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                                sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    return identifier;
}

} // namespace

// Looks at the lock files of every mark of the process a few times a second, for as long as the
// process runs.
class Watcher {
public:
    static void start() { static Watcher watcher; }
    ~Watcher() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

private:
    Watcher() : m_thread([this] { run(); }) {}
    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_stop; });
            if (m_stop) break;
            lock.unlock();
            OpenMark::lookAgain();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread; // last: it runs on the members above
};

std::map<OpenMark::Key, std::weak_ptr<OpenMark>>& OpenMark::registry() {
    // Never destroyed: a connection kept in a global object ends after every static of this file.
    static auto* marks = new std::map<Key, std::weak_ptr<OpenMark>>;
    return *marks;
}

std::shared_ptr<OpenMark> OpenMark::of(const QString& path, sqlite3* db, int waitMs) {
    const mark::SurveyFile survey = mark::surveyFileOf(path);
    if (!survey.known) return nullptr;
    const Key key{survey.devMajor, survey.devMinor, survey.inode};
    const QByteArray identifier = readIdentifier(db);
    std::shared_ptr<OpenMark> mark;
    {
        std::lock_guard lock(g_mutex);
        auto& marks = registry();
        mark = marks[key].lock();
        if (!mark) {
            mark.reset(new OpenMark(key));
            marks[key] = mark;
        }
        // A connection of a file of an older layout opened read-only finds none; a later one that
        // brought the file up to date does.
        if (mark->m_identifier.isEmpty()) mark->m_identifier = identifier;
    }
    mark->hold(path, survey, waitMs);
    Watcher::start();
    return mark;
}

void OpenMark::lookAgain() {
    std::vector<std::shared_ptr<OpenMark>> live; // let go of after the lock: a mark's end takes it
    {
        std::lock_guard lock(g_mutex);
        for (const auto& entry : registry())
            if (std::shared_ptr<OpenMark> mark = entry.second.lock()) live.push_back(std::move(mark));
    }
    for (const std::shared_ptr<OpenMark>& mark : live)
        mark->renew();
}

void OpenMark::renew() {
    std::lock_guard lock(m_mutex);
    for (Held& h : m_files) {
        if (mark::stillAt(h.fd, h.path)) continue;
        // Marked in the file at the name now (made anew when missing); what cannot be marked now is
        // tried again next time.
        mark::LockFile f =
            mark::open(h.path, h.shared, m_survey, m_mayMake ? mark::Access::Mark : mark::Access::Test);
        if (f.fd < 0) continue;
        if (!mark::lockRange(f.fd, mark::kOpenByte, 1, F_RDLCK)) {
            ::close(f.fd);
            continue;
        }
        ::close(h.fd); // of a file no longer at the name
        h.fd = f.fd;
    }
}

QByteArray OpenMark::identifierOf(const mark::SurveyFile& survey) {
    if (!survey.known) return QByteArray();
    std::shared_ptr<OpenMark> mark; // let go of (maybe the last) after the lock
    QByteArray identifier;
    std::lock_guard lock(g_mutex);
    auto& marks = registry();
    const auto it = marks.find(Key{survey.devMajor, survey.devMinor, survey.inode});
    if (it == marks.end()) return identifier;
    mark = it->second.lock();
    if (mark) identifier = mark->m_identifier;
    return identifier;
}

QByteArray OpenMark::identifier() const {
    std::lock_guard lock(g_mutex);
    return m_identifier;
}

void OpenMark::hold(const QString& path, const mark::SurveyFile& survey, int waitMs) {
    const bool mayMake = mark::mayWrite(path);
    const QString shared = mark::sharedPath(identifier(), survey);
    std::lock_guard lock(m_mutex);
    if (m_files.empty()) m_survey = survey;
    m_mayMake = m_mayMake || mayMake;
    const auto held = [this](const QString& lockFile) {
        return std::any_of(m_files.begin(), m_files.end(), [&](const Held& h) { return h.path == lockFile; });
    };
    // Each name's own lock file beside it: the programs that reach the file by that name look there.
    if (const QString beside = mark::besidePath(path); !held(beside))
        holdFile(beside, false, survey, mayMake, waitMs);
    if (!shared.isEmpty() && !held(shared)) holdFile(shared, true, survey, mayMake, waitMs);
}

void OpenMark::holdFile(const QString& lockFile, bool shared, const mark::SurveyFile& survey, bool mayMake,
                        int waitMs) {
    // A user who may only read the survey file makes no lock file (in the shared folder, what such a
    // user made would not count), and marks where one is.
    mark::LockFile f =
        mark::open(lockFile, shared, survey, mayMake ? mark::Access::Mark : mark::Access::Test);
    if (f.fd < 0 && mayMake && (f.error == EACCES || f.error == EPERM || f.error == EROFS))
        f = mark::open(lockFile, shared, survey, mark::Access::Test);
    if (f.fd < 0) {
        // Nothing is held there: the other lock file tells, or nothing does.
        m_why = f.why;
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(waitMs);
    while (!mark::lockRange(f.fd, mark::kOpenByte, 1, F_RDLCK)) {
        const int error = errno;
        if (error != EAGAIN && error != EACCES) {
            m_why = mark::failureText(lockFile, error, "locked");
            mark::close(f.fd, lockFile, shared);
            return;
        }
        // A compaction holds the file to itself; the open waits for it as for any other lock.
        if (Clock::now() >= until) {
            mark::close(f.fd, lockFile, shared);
            throw AppError(err::ReadLock, QStringLiteral("DBEngine.OpenDatabase"),
                           QStringLiteral("The survey database is being compacted by another user or program "
                                          "(the lock file '%1' is held)")
                               .arg(lockFile));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_files.push_back(Held{lockFile, shared, f.fd});
}

OpenMark::~OpenMark() {
    for (const Held& h : m_files)
        mark::close(h.fd, h.path, h.shared);
    std::lock_guard lock(g_mutex);
    auto& marks = registry();
    const auto it = marks.find(m_key);
    if (it != marks.end() && it->second.expired()) marks.erase(it);
}

OpenMark::Alone::Alone(const std::shared_ptr<OpenMark>& mark) : m_mark(mark) {
    if (!mark) {
        m_why = QStringLiteral("the survey file cannot be found");
        return;
    }
    std::lock_guard lock(mark->m_mutex);
    if (mark->m_files.empty()) {
        m_why = QStringLiteral("whether another program has it open cannot be told: %1").arg(mark->m_why);
        return;
    }
    for (std::size_t i = 0; i < mark->m_files.size(); ++i) {
        const Held& h = mark->m_files[i];
        if (mark::lockRange(h.fd, mark::kOpenByte, 1, F_WRLCK)) continue;
        int error = errno;
        // A lock file this user may only read (another's, as an earlier version left it) is looked at,
        // not taken: the others that mark there are seen all the same.
        bool held = false;
        if (error == EBADF) {
            if (mark::testRange(h.fd, mark::kOpenByte, 1, F_WRLCK, held) && !held) continue;
            error = held ? EAGAIN : errno;
        }
        for (std::size_t j = 0; j < i; ++j)
            mark::lockRange(mark->m_files[j].fd, mark::kOpenByte, 1, F_RDLCK);
        if (error == EAGAIN || error == EACCES) {
            m_othersHaveItOpen = true;
            m_why = QStringLiteral("another user or program has it open");
        } else {
            m_why = mark::failureText(h.path, error, "locked");
        }
        return;
    }
    m_taken = true;
}

OpenMark::Alone::~Alone() {
    if (!m_taken) return;
    std::lock_guard lock(m_mark->m_mutex);
    for (const Held& h : m_mark->m_files)
        mark::lockRange(h.fd, mark::kOpenByte, 1, F_RDLCK);
}

} // namespace dao::detail
