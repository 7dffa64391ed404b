#include "dao/marks/MarkFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace dao::mark {

namespace {

// Not errno values: a lock file with a second name, one that is the survey file itself, and one whose
// name went to other files while it was being opened.
constexpr int kHasAnotherName = -2;
constexpr int kIsTheSurveyFile = -3;
constexpr int kNameKeptChanging = -4;

// Open file description locks: owned by the open file, not by the process, so closing another
// descriptor of the same file (as SQLite does with its own) never drops them; released on the last
// close and when the process dies.
struct flock rangeAt(off_t start, off_t length, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;
    return fl;
}

// The user name of an account, or its number where it has none.
QString accountName(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QStringLiteral("the user '%1'").arg(QString::fromLocal8Bit(found->pw_name));
    return QStringLiteral("the user number %1").arg(uid);
}

QString reasonOf(int error) {
    if (error == ELOOP) return QStringLiteral("it is a symbolic link, which is never followed");
    if (error == kHasAnotherName)
        return QStringLiteral("it has another name (a hard link), and may be the survey file itself");
    if (error == kIsTheSurveyFile) return QStringLiteral("it is the survey file itself, or its journal");
    if (error == kNameKeptChanging)
        return QStringLiteral("other files were put at its name again and again while it was opened");
    if (error == EISDIR) return QStringLiteral("it is not a plain file");
    return QString::fromLocal8Bit(std::strerror(error));
}

// Where a lock file cannot be opened through the descriptor that named it (the system shows no
// process its own descriptors as files), it is opened by its name, and another file may have been put
// there since it was looked at: one that may be the survey file, whose descriptor stays open until
// the process ends, since closing it would drop SQLite's locks on the file. So few are ever kept: once
// these are, lock files are no longer opened by name. Never destroyed: the marks' watch may keep one
// until the program's end stops it.
constexpr std::size_t kKeptAtMost = 16;

struct Kept {
    std::mutex mutex;
    std::vector<int> descriptors;
};

Kept& kept() {
    static auto* kept = new Kept;
    return *kept;
}

bool roomToKeep() {
    std::lock_guard lock(kept().mutex);
    return kept().descriptors.size() < kKeptAtMost;
}

void keepOpen(int fd) {
    std::lock_guard lock(kept().mutex);
    kept().descriptors.push_back(fd);
}

LockFile failure(const QString& lockFile, int error, const char* what = "opened") {
    LockFile f;
    f.error = error;
    f.why = failureText(lockFile, error, what);
    f.advice = adviceFor(lockFile, error);
    return f;
}

// Whether a file is the survey file, or its journal or log, whatever path it was reached by (a bind
// mount, the survey file moved to the lock file's name): same device and inode.
bool isOfTheSurveyFile(const struct stat& st, const SurveyFile& survey) {
    if (!survey.known) return false;
    if (major(st.st_dev) == survey.devMajor && minor(st.st_dev) == survey.devMinor &&
        st.st_ino == survey.inode)
        return true;
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        struct stat other {};
        if (::stat(QFile::encodeName(survey.file + QLatin1String(companion)).constData(), &other) == 0 &&
            other.st_dev == st.st_dev && other.st_ino == st.st_ino)
            return true;
    }
    return false;
}

// The reason a file at a lock file's name is not one: a link, not a plain file, a second name of a
// file, or the survey file (or its journal) reached by another path; 0 when it may be one.
int whyNotALockFile(const struct stat& st, const SurveyFile& survey) {
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (!S_ISREG(st.st_mode)) return EISDIR;
    if (st.st_nlink > 1) return kHasAnotherName;
    return isOfTheSurveyFile(st, survey) ? kIsTheSurveyFile : 0;
}

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

bool refusedWriting(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Opens the file at the lock file's name by that name, once it was looked at (`seen`): only when it is
// still the file that was looked at is it used.
LockFile openByName(const QString& lockFile, const struct stat& seen, int access) {
    if (!roomToKeep()) return failure(lockFile, kNameKeptChanging);
    const QByteArray name = QFile::encodeName(lockFile);
    LockFile f;
    f.fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | kOpenFlags);
    f.writable = f.fd >= 0;
    if (f.fd < 0 && access == O_RDONLY && refusedWriting(errno))
        f.fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | kOpenFlags);
    if (f.fd < 0) return failure(lockFile, errno);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
        keepOpen(f.fd);
        return failure(lockFile, kNameKeptChanging);
    }
    return f;
}

// Opens the lock file (`access`: O_RDWR, or O_RDONLY for testing, which opens it for writing too where
// the user may write it), when it is a plain file of one name that is not the survey file.
//
// A lock file is never the survey file: closing a descriptor of the survey file (or of its journal)
// would drop every lock SQLite holds on it in this process. So the file at the name is first looked at
// through a descriptor that only names it (O_PATH: no link is followed, no pipe blocks, and closing it
// drops no lock), and then opened through that descriptor, which leads to the file looked at whatever
// others do to the name meanwhile. What is opened has one name and is not the survey file, so that its
// descriptor can always be closed again.
LockFile openPlain(const QString& lockFile, int access, const SurveyFile& survey) {
    const int named = ::open(QFile::encodeName(lockFile).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0) return failure(lockFile, errno);
    struct stat seen {};
    int reason = ::fstat(named, &seen) == 0 ? whyNotALockFile(seen, survey) : errno;
    LockFile f;
    if (reason == 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(named);
        f.fd = ::open(self.constData(), O_RDWR | kOpenFlags);
        f.writable = f.fd >= 0;
        if (f.fd < 0 && access == O_RDONLY && refusedWriting(errno))
            f.fd = ::open(self.constData(), O_RDONLY | kOpenFlags);
        reason = f.fd < 0 ? errno : 0;
    }
    ::close(named);
    if (reason == ENOENT && S_ISREG(seen.st_mode)) return openByName(lockFile, seen, access);
    if (reason != 0) return failure(lockFile, reason);
    return f;
}

// A lock file just made by this process takes the survey file's permissions and group. Only the
// survey file's group can be given; without membership of it the file keeps ours. The administrator's
// file becomes the survey file owner's, or that user could no longer mark.
void giveTheSurveyFilesMode(int fd, const SurveyFile& survey) {
    const mode_t mode = survey.mode & 0666;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    if ((st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) return;
    const uid_t owner = ::geteuid() == 0 ? survey.uid : uid_t(-1);
    if ((st.st_gid != survey.gid || owner != uid_t(-1)) && ::fchown(fd, owner, survey.gid) != 0) return;
}

// Opens the lock file for marking, making it when there is none. Only a file this call made takes
// the survey file's group and read and write permissions (the user's umask would narrow them), so
// that the other users of the survey file can mark too. A file that was already there, whoever made
// it, is used as it is: it may be the user's own, and its mode and group stay the user's choice. One
// that this user cannot open for writing is told as such by the caller.
LockFile openForMarking(const QString& lockFile, const SurveyFile& survey) {
    const mode_t mode = survey.mode & 0666;
    LockFile f = openPlain(lockFile, O_RDWR, survey);
    for (int attempt = 0; f.fd < 0 && f.error == ENOENT && attempt < 3; ++attempt) {
        const int fd = ::open(QFile::encodeName(lockFile).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd >= 0) {
            f = LockFile{};
            f.fd = fd;
            f.writable = true;
            giveTheSurveyFilesMode(fd, survey);
            break;
        }
        if (errno != EEXIST) return failure(lockFile, errno, "made");
        f = openPlain(lockFile, O_RDWR, survey); // made by another meanwhile
    }
    return f;
}

} // namespace

QString failureText(const QString& lockFile, int error, const char* what) {
    struct stat st {};
    QString owner;
    if (::lstat(QFile::encodeName(lockFile).constData(), &st) == 0) owner = accountName(st.st_uid);
    QString text = QStringLiteral("the lock file '%1' cannot be %2: %3")
                       .arg(lockFile, QLatin1String(what), reasonOf(error));
    // Whose file is in the way, where it is not ours.
    if (!owner.isEmpty() && st.st_uid != ::geteuid())
        text += QStringLiteral(" (it belongs to %1)").arg(owner);
    return text;
}

QString adviceFor(const QString& lockFile, int error) {
    struct stat st {};
    if (::lstat(QFile::encodeName(lockFile).constData(), &st) != 0) return QString();
    const bool others = st.st_uid != ::geteuid();
    if (error == EACCES || error == EPERM)
        return others
                   ? QStringLiteral("Ask that user or the administrator to let the survey file's users write "
                                    "the lock file, or to remove it.")
                   : QStringLiteral("Let the survey file's users write the lock file, or remove it.");
    // A link, a folder, a second name of a file: nothing of it is the lock file's, and the program
    // makes a lock file of its own once the name is free.
    if (error == ELOOP || error == EISDIR || error == kHasAnotherName)
        return others ? QStringLiteral("Ask that user or the administrator to remove the lock file.")
                      : QStringLiteral("Remove the lock file.");
    return QString();
}

Trouble troubleBeside(const QString& databasePath) {
    Trouble t;
    if (!mayWrite(databasePath)) return t;
    const Places places = placesOf(databasePath);
    if (!places.survey.known) return t;
    const LockFile f = openPlain(places.beside, O_RDWR, places.survey);
    if (f.fd >= 0) {
        ::close(f.fd);
        return t;
    }
    t.why = f.why;
    t.advice = f.advice;
    return t;
}

SurveyFile surveyFileOf(const QString& databasePath) {
    SurveyFile s;
    struct statx sx {};
    if (::statx(AT_FDCWD, QFile::encodeName(databasePath).constData(), 0, STATX_BASIC_STATS, &sx) != 0) {
        s.why = QStringLiteral("the survey file '%1' cannot be found: %2")
                    .arg(databasePath, QString::fromLocal8Bit(std::strerror(errno)));
        return s;
    }
    s.known = true;
    const QFileInfo info(databasePath);
    s.file = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    s.mode = sx.stx_mode;
    s.uid = sx.stx_uid;
    s.gid = sx.stx_gid;
    s.devMajor = sx.stx_dev_major;
    s.devMinor = sx.stx_dev_minor;
    s.inode = sx.stx_ino;
    return s;
}

bool mayWrite(const QString& databasePath) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(databasePath).constData(), W_OK, AT_EACCESS) == 0;
}

QString besidePath(const QString& databasePath) {
    const QFileInfo info(databasePath);
    const QString file = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return file + QStringLiteral("-runlock");
}

Places placesOf(const QString& databasePath) {
    Places p;
    p.survey = surveyFileOf(databasePath);
    p.beside = besidePath(databasePath);
    return p;
}

bool lockRange(int fd, off_t start, off_t length, short type) {
    struct flock fl = rangeAt(start, length, type);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool testRange(int fd, off_t start, off_t length, short type, bool& held) {
    struct flock fl = rangeAt(start, length, type);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    held = fl.l_type != F_UNLCK;
    return true;
}

bool stillAt(int fd, const QString& lockFile) {
    struct stat mine {
    }, there{};
    return ::fstat(fd, &mine) == 0 && ::lstat(QFile::encodeName(lockFile).constData(), &there) == 0 &&
           mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

LockFile open(const QString& lockFile, const SurveyFile& survey, Access access) {
    return access == Access::Mark ? openForMarking(lockFile, survey) : openPlain(lockFile, O_RDONLY, survey);
}

void close(int fd) {
    if (fd >= 0) ::close(fd);
}

} // namespace dao::mark
