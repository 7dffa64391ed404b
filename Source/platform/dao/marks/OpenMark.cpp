#include "dao/marks/OpenMark.h"

#include "AppError.h"
#include "dao/BackgroundWork.h"
#include "dao/DaoErrors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

namespace dao::detail {

namespace {

// Guards the marks of the process. A mark is never let go while it is held: its destructor takes it.
std::mutex g_mutex;

// Takes the open byte for reading through `take`, waiting while a compaction holds it, for up to
// `waitMs`: 0 once taken, ETIMEDOUT when the wait ran out, or the errno of the failure.
int takeOpenByte(const std::function<bool()>& take, int waitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(waitMs);
    while (!take()) {
        const int error = errno;
        if (error != EAGAIN && error != EACCES) return error;
        if (Clock::now() >= until) return ETIMEDOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// A compaction holds the file to itself; the open waited for it as for any other lock.
AppError beingCompacted(const QString& held) {
    return AppError(
        err::BeingCompacted, QStringLiteral("DBEngine.OpenDatabase"),
        QStringLiteral("The survey database is being compacted by another user or program (%1)").arg(held));
}

QString lockFileHeld(const QString& lockFile) {
    return QStringLiteral("the lock file '%1' is held").arg(lockFile);
}

QString inFileFailure(const mark::SurveyFile& survey, int error) {
    return QStringLiteral("the survey file '%1' cannot be locked: %2")
        .arg(survey.file, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

// Looks at the lock files of every mark of the process a few times a second, from the first mark
// until the program's end (BackgroundWork), which stops its thread before anything it uses goes.
class Watcher {
public:
    // Never destroyed: the program's end joins its thread first.
    static Watcher& instance() {
        static auto* watcher = new Watcher;
        return *watcher;
    }
    void start() {
        std::lock_guard lock(m_mutex);
        if (m_started || m_stop || !BackgroundWork::starting()) return;
        m_started = true;
        m_thread = std::thread([this] { run(); });
    }
    void end() {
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
    Watcher() = default;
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
    bool m_started = false;
    bool m_stop = false;
    std::thread m_thread; // last: it runs on the members above
};

void OpenMark::endWatch() {
    Watcher::instance().end();
}

std::map<OpenMark::Key, std::weak_ptr<OpenMark>>& OpenMark::registry() {
    // Never destroyed: a connection kept in a global object ends after every static of this file.
    static auto* marks = new std::map<Key, std::weak_ptr<OpenMark>>;
    return *marks;
}

std::shared_ptr<OpenMark> OpenMark::of(const QString& path, int waitMs) {
    const mark::SurveyFile survey = mark::surveyFileOf(path);
    if (!survey.known) return nullptr;
    const Key key{survey.devMajor, survey.devMinor, survey.inode};
    std::shared_ptr<OpenMark> mark;
    {
        std::lock_guard lock(g_mutex);
        auto& marks = registry();
        mark = marks[key].lock();
        if (!mark) {
            mark.reset(new OpenMark(key));
            marks[key] = mark;
        }
    }
    mark->hold(path, survey, waitMs);
    Watcher::instance().start();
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

QString OpenMark::compactedBy(const QString& path) {
    const mark::Places places = mark::placesOf(path);
    if (!places.survey.known) return QString();
    // A compaction holds the open byte for writing, where every open holds it for reading.
    bool held = false;
    const mark::FileLocks inFile = mark::FileLocks::open(places.survey, mark::Access::Test);
    if (inFile.isOpen() && inFile.test(mark::kOpenByte, 1, F_RDLCK, held) && held)
        return QStringLiteral("it holds the survey file '%1'").arg(places.survey.file);
    const mark::LockFile f = mark::open(places.beside, places.survey, mark::Access::Test);
    if (f.fd < 0) return QString();
    held = false;
    const bool tested =
        (f.writable || !inFile.isOpen()) && mark::testRange(f.fd, mark::kOpenByte, 1, F_RDLCK, held);
    mark::close(f.fd);
    return tested && held ? lockFileHeld(places.beside) : QString();
}

AppError OpenMark::openFailure(const QString& path, const AppError& met) {
    if (!err::isLock(met.number()) || met.number() == err::BeingCompacted) return met;
    const QString by = compactedBy(path);
    return by.isEmpty() ? met : beingCompacted(by);
}

void OpenMark::renew() {
    std::lock_guard lock(m_mutex);
    for (Held& h : m_files) {
        if (mark::stillAt(h.fd, h.path)) continue;
        // Marked in the file at the name now (made anew when missing); what cannot be marked now is
        // tried again next time.
        mark::LockFile f = mark::open(h.path, m_survey, m_mayMake ? mark::Access::Mark : mark::Access::Test);
        if (f.fd < 0 && m_mayMake && (f.error == EACCES || f.error == EPERM || f.error == EROFS))
            f = mark::open(h.path, m_survey, mark::Access::Test);
        if (f.fd < 0) continue;
        if (!mark::lockRange(f.fd, mark::kOpenByte, 1, F_RDLCK)) {
            ::close(f.fd);
            continue;
        }
        ::close(h.fd); // of a file no longer at the name
        h.fd = f.fd;
        h.writable = f.writable;
    }
}

void OpenMark::hold(const QString& path, const mark::SurveyFile& survey, int waitMs) {
    const bool mayMake = mark::mayWrite(path);
    std::lock_guard lock(m_mutex);
    if (m_files.empty() && !m_inFile.isOpen()) m_survey = survey;
    m_mayMake = m_mayMake || mayMake;
    if (!m_inFile.isOpen()) holdInFile(survey, mayMake, waitMs);
    // Each name's own lock file beside it: the programs that reach the file by that name look there.
    const QString beside = mark::besidePath(path);
    if (std::none_of(m_files.begin(), m_files.end(), [&](const Held& h) { return h.path == beside; }))
        holdFile(beside, survey, mayMake, waitMs);
}

void OpenMark::holdInFile(const mark::SurveyFile& survey, bool mayMake, int waitMs) {
    // A user who may only read the survey file marks through a descriptor for reading.
    mark::FileLocks f = mark::FileLocks::open(survey, mayMake ? mark::Access::Mark : mark::Access::Test);
    if (!f.isOpen() && mayMake && (f.error() == EACCES || f.error() == EPERM || f.error() == EROFS))
        f = mark::FileLocks::open(survey, mark::Access::Test);
    if (!f.isOpen()) {
        m_why = f.why();
        return;
    }
    const int error = takeOpenByte([&] { return f.lock(mark::kOpenByte, 1, F_RDLCK); }, waitMs);
    if (error == ETIMEDOUT)
        throw beingCompacted(QStringLiteral("it holds the survey file '%1'").arg(survey.file));
    if (error != 0) {
        m_why = inFileFailure(survey, error);
        return;
    }
    m_inFile = std::move(f);
}

void OpenMark::holdFile(const QString& lockFile, const mark::SurveyFile& survey, bool mayMake, int waitMs) {
    // A user who may only read the survey file makes no lock file, and marks where one is.
    mark::LockFile f = mark::open(lockFile, survey, mayMake ? mark::Access::Mark : mark::Access::Test);
    if (f.fd < 0 && mayMake && (f.error == EACCES || f.error == EPERM || f.error == EROFS))
        f = mark::open(lockFile, survey, mark::Access::Test);
    if (f.fd < 0) {
        // Nothing is held there: the survey file tells, or nothing does.
        m_why = f.why;
        return;
    }
    // A lock file this user may only read is another's: where the survey file is marked in, it is
    // marked in where it lets itself be, and whatever its owner (or anyone) holds there is no wait.
    const bool decides = f.writable || !m_inFile.isOpen();
    const int error = takeOpenByte([&] { return mark::lockRange(f.fd, mark::kOpenByte, 1, F_RDLCK); },
                                   decides ? waitMs : 0);
    if (error != 0) mark::close(f.fd);
    if (error == ETIMEDOUT && decides) throw beingCompacted(lockFileHeld(lockFile));
    if (error == ETIMEDOUT) {
        m_why = QStringLiteral("the lock file '%1', which is another's, is held").arg(lockFile);
        return;
    }
    if (error != 0) {
        m_why = mark::failureText(lockFile, error, "locked");
        return;
    }
    m_files.push_back(Held{lockFile, f.fd, f.writable});
}

std::vector<OpenMark::Place> OpenMark::places() const {
    std::vector<Place> out;
    if (m_inFile.isOpen())
        out.push_back(
            {[this](short type) { return m_inFile.lock(mark::kOpenByte, 1, type); },
             [this](short type, bool& held) { return m_inFile.test(mark::kOpenByte, 1, type, held); },
             [this](int error) { return inFileFailure(m_survey, error); }});
    for (const Held& h : m_files) {
        // Another's lock file, which the survey file's marks leave out of every decision.
        if (!h.writable && m_inFile.isOpen()) continue;
        out.push_back({[fd = h.fd](short type) { return mark::lockRange(fd, mark::kOpenByte, 1, type); },
                       [fd = h.fd](short type, bool& held) {
                           return mark::testRange(fd, mark::kOpenByte, 1, type, held);
                       },
                       [path = h.path](int error) { return mark::failureText(path, error, "locked"); }});
    }
    return out;
}

OpenMark::~OpenMark() {
    for (const Held& h : m_files)
        mark::close(h.fd);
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
    const std::vector<Place> places = mark->places();
    if (places.empty()) {
        m_why = QStringLiteral("whether another program has it open cannot be told: %1").arg(mark->m_why);
        return;
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].lock(F_WRLCK)) continue;
        int error = errno;
        // A descriptor for reading only (a lock file of another user's, as an earlier version left it)
        // is looked at, not taken: the others that mark there are seen all the same.
        bool held = false;
        if (error == EBADF) {
            if (places[i].test(F_WRLCK, held) && !held) continue;
            error = held ? EAGAIN : errno;
        }
        for (std::size_t j = 0; j < i; ++j)
            places[j].lock(F_RDLCK);
        if (error == EAGAIN || error == EACCES) {
            m_othersHaveItOpen = true;
            m_why = QStringLiteral("another user or program has it open");
        } else {
            m_why = places[i].failure(error);
        }
        return;
    }
    m_taken = true;
}

OpenMark::Alone::~Alone() {
    if (!m_taken) return;
    std::lock_guard lock(m_mark->m_mutex);
    for (const Place& place : m_mark->places())
        place.lock(F_RDLCK);
}

} // namespace dao::detail
