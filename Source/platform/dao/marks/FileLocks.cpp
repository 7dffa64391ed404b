#include "dao/marks/FileLocks.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace dao::mark {

namespace {

// The thread whose descriptor table holds the descriptors of survey files (FileLocks.h). Every call
// on them runs there, one at a time; each is a system call or two that does not wait for anybody.
class Keeper {
public:
    // The keeper of the process. Never destroyed: a connection kept in a global object may let go of
    // its marks after every static of the program has gone.
    static Keeper& instance() {
        static Keeper* keeper = new Keeper;
        return *keeper;
    }

    // Why the keeper has no table of its own (what the system said), or nothing.
    const QString& unavailable() const { return m_unavailable; }

    // Runs `work` on the keeper's thread and waits for it; answers the errno it left there.
    int run(const std::function<void()>& work) {
        std::lock_guard call(m_callMutex);
        std::unique_lock lock(m_mutex);
        m_work = &work;
        m_wake.notify_one();
        m_done.wait(lock, [this] { return m_work == nullptr; });
        return m_error;
    }

    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

private:
    Keeper() {
        std::thread thread([this] { serve(); });
        thread.detach();
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_ready; });
    }

    void serve() {
        const QString why = ownTable();
        std::unique_lock lock(m_mutex);
        m_unavailable = why;
        m_ready = true;
        m_done.notify_all();
        if (!why.isEmpty()) return;
        for (;;) {
            m_wake.wait(lock, [this] { return m_work != nullptr; });
            errno = 0;
            (*m_work)();
            m_error = errno;
            m_work = nullptr;
            m_done.notify_all();
        }
    }

    // Gives this thread a descriptor table of its own. It starts as a copy of the process's; the
    // copies go (a pipe's end kept here would keep the program at its other end from ever seeing it
    // closed), all but the standard three, so that a diagnostic written here still goes where the
    // program's go and never into a survey file opened here.
    static QString ownTable() {
        if (::unshare(CLONE_FILES) != 0)
            return QStringLiteral("the system keeps the program from having a descriptor table of its own "
                                  "(%1)")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        bool closed = false;
#ifdef SYS_close_range
        closed = ::syscall(SYS_close_range, 3U, ~0U, 0U) == 0;
#endif
        if (!closed) {
            struct rlimit limit {};
            const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                   ? std::min<rlim_t>(limit.rlim_cur, rlim_t(1) << 20)
                                   : 1024;
            for (rlim_t fd = 3; fd < top; ++fd)
                ::close(int(fd));
        }
        for (int fd = 0; fd < 3; ++fd)
            if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != fd)
                return QStringLiteral("the descriptor %1 cannot be kept from survey files").arg(fd);
        return QString();
    }

    std::mutex m_callMutex; // one call at a time
    std::mutex m_mutex;     // the members below
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void()>* m_work = nullptr;
    int m_error = 0;
    bool m_ready = false;
    QString m_unavailable;
};

QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

FileLocks FileLocks::open(const SurveyFile& survey, Access access) {
    FileLocks f;
    if (!survey.known) {
        f.m_error = ENOENT;
        f.m_why = survey.why;
        return f;
    }
    Keeper& keeper = Keeper::instance();
    if (!keeper.unavailable().isEmpty()) {
        f.m_unavailable = true;
        f.m_error = ENOSYS;
        f.m_why = QStringLiteral("the survey file '%1' cannot be marked in: %2")
                      .arg(survey.file, keeper.unavailable());
        return f;
    }
    // The file SQLite has open, by its device and inode: a file put at the name since is not it. A
    // pipe put there would block the open; O_NONBLOCK keeps it from doing so.
    const QByteArray name = QFile::encodeName(survey.file);
    const int flags = (access == Access::Mark ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    bool replaced = false;
    const int error = keeper.run([&] {
        fd = ::open(name.constData(), flags);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int failed = errno;
            ::close(fd);
            fd = -1;
            errno = failed;
            return;
        }
        replaced = !S_ISREG(st.st_mode) || major(st.st_dev) != survey.devMajor ||
                   minor(st.st_dev) != survey.devMinor || st.st_ino != survey.inode;
        if (replaced) {
            ::close(fd);
            fd = -1;
        }
    });
    if (fd >= 0) {
        f.m_fd = fd;
    } else if (replaced) {
        f.m_error = ESTALE;
        f.m_why = QStringLiteral("the survey file '%1' was replaced by another file").arg(survey.file);
    } else {
        f.m_error = error;
        f.m_why = QStringLiteral("the survey file '%1' cannot be opened to mark it: %2")
                      .arg(survey.file, reasonOf(error));
    }
    return f;
}

FileLocks::~FileLocks() {
    close();
}

FileLocks::FileLocks(FileLocks&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_unavailable(other.m_unavailable),
      m_why(std::move(other.m_why)) {}

FileLocks& FileLocks::operator=(FileLocks&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_unavailable = other.m_unavailable;
        m_why = std::move(other.m_why);
    }
    return *this;
}

void FileLocks::close() {
    if (m_fd < 0) return;
    const int fd = std::exchange(m_fd, -1);
    Keeper::instance().run([fd] { ::close(fd); });
}

bool FileLocks::lock(off_t start, off_t length, short type) const {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    bool done = false;
    const int fd = m_fd;
    const int error = Keeper::instance().run([&] { done = lockRange(fd, start, length, type); });
    if (!done) errno = error;
    return done;
}

bool FileLocks::test(off_t start, off_t length, short type, bool& held) const {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    bool done = false;
    const int fd = m_fd;
    const int error = Keeper::instance().run([&] { done = testRange(fd, start, length, type, held); });
    if (!done) errno = error;
    return done;
}

} // namespace dao::mark
