/*
 * Handles workbook files on a POSIX system. It names hidden working files beside a target with the
 * process ID and a random part, and recognises them again by that pattern. It compares files by
 * device and inode, and finds out through /proc whether any process has a file open. It reads the
 * office's lock files and copies owner and mode to a new file. removeStaleWorkingFiles ties these
 * together: a working file, or a lock file left without one, is removed only when its owner
 * process is gone, no process has the file open and no lock file is held for it.
 */
#include "WorkbookFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WorkbookFiles {

namespace {

const QString kWorkingPrefix = QStringLiteral(".~tabulo-");

QString userName() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

bool lexists(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Whether the process still runs: there, and not a zombie nobody has reaped yet.
bool running(qint64 pid) {
    if (pid <= 0) return false;
    // Signal 0 only checks that the process exists. ESRCH means there is none, while EPERM means
    // it exists under another user and goes on to the zombie check.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // If /proc cannot be read, the process is taken to be running, so its files are kept.
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may itself hold ')', so the last one is searched for. The
    // state letter follows it after a space, and "Z" means a zombie.
    const int close = text.lastIndexOf(')');
    return !(close > 0 && text.mid(close + 2, 1) == "Z");
}

} // namespace

bool sameFile(const QString& a, const QString& b) {
    struct stat one {};
    struct stat other {};
    return ::stat(QFile::encodeName(a).constData(), &one) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

QString companionEnding(const QString& name, const QString& file) {
    static const char* const endings[] = {"-journal", "-wal", "-shm", "-runlock"};
    // Both the absolute name and the name with its links followed are tried. For "/d/s.db3-wal",
    // "-wal" is chopped off and "/d/s.db3" is compared with the file by inode.
    for (const QString& candidate : {QFileInfo(name).absoluteFilePath(), resolveLinks(name)})
        for (const char* ending : endings)
            if (candidate.endsWith(QLatin1String(ending)) &&
                sameFile(candidate.chopped(int(qstrlen(ending))), file))
                return QString::fromLatin1(ending);
    return QString();
}

QString resolveLinks(const QString& path) {
    const QString start = QFileInfo(path).absoluteFilePath();
    QString current = start;
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink()) return current;
        const QString next = info.symLinkTarget();
        // An unreadable target ends the walk. It, and more than 40 links, give back the absolute
        // starting path.
        if (next.isEmpty()) break;
        current = next;
    }
    return start;
}

QString workingNameBeside(const QString& target) {
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    for (;;) {
        // Builds a name such as ".~tabulo-4242-00a1b2c3.xlsx": the pid, then 8 zero-padded hex
        // digits, then the target's suffix. lstat is used, so a dangling link already at that name
        // also counts as taken, and another random part is tried.
        const QString candidate =
            info.absolutePath() + QLatin1Char('/') + kWorkingPrefix + QString::number(::getpid()) +
            QLatin1Char('-') +
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) +
            (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        if (!lexists(candidate)) return candidate;
    }
}

bool isWorkingName(const QString& fileName) {
    return ownerOf(fileName) > 0;
}

qint64 ownerOf(const QString& fileName) {
    // Matches only names built as above. Any other name, or a pid of 0, gives 0, which
    // isWorkingName reads as no.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\.~tabulo-(\d{1,10})-[0-9a-f]{8}(\.[^/]*)?$)"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

bool isStaleWorkingName(const QString& fileName) {
    const qint64 owner = ownerOf(fileName);
    // Files of this process are never stale.
    return owner > 0 && owner != ::getpid() && !running(owner);
}

bool openByAnyProcess(const QString& path) {
    struct stat wanted;
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0) return false;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : processes) {
        if (pid.isEmpty() || !pid.at(0).isDigit()) continue;
        const QString fds = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
        // stat follows each descriptor link to the opened file, which is then compared by device
        // and inode.
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat open;
            if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &open) == 0 &&
                open.st_dev == wanted.st_dev && open.st_ino == wanted.st_ino)
                return true;
        }
    }
    return false;
}

QString lockFileOf(const QString& path) {
    const QFileInfo info(path);
    // For "/d/book.xlsx" this gives "/d/.~lock.book.xlsx#".
    return info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
}

bool lockFileHeld(const QString& document) {
    const QString lock = lockFileOf(document);
    if (!lexists(lock)) return false;
    // "office user name,system user name,host,time,profile;" as the office writes it.
    QFile file(lock);
    // A lock file that cannot be read or has too few fields counts as held, and so does one
    // written by another user or host. One of our own counts only while some process has the
    // document open.
    if (!file.open(QIODevice::ReadOnly)) return true;
    const QStringList fields = QString::fromUtf8(file.read(4096)).split(QLatin1Char(','));
    file.close();
    if (fields.size() < 3) return true;
    if (fields.at(1) != userName() || fields.at(2) != QSysInfo::machineHostName()) return true;
    return openByAnyProcess(document);
}

void removeStaleWorkingFiles(const QString& folder) {
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        {kWorkingPrefix + QLatin1Char('*'), QStringLiteral(".~lock.") + kWorkingPrefix + QLatin1Char('*')},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        QString working = entry.absoluteFilePath();
        if (entry.fileName().startsWith(QLatin1String(".~lock."))) {
            if (!entry.fileName().endsWith(QLatin1Char('#'))) continue;
            // The working name lies between ".~lock." (7 characters) and the final "#".
            working = dir.absoluteFilePath(entry.fileName().mid(7).chopped(1));
            // A lock file beside its working file goes with it below.
            if (lexists(working)) continue;
        }
        if (!isStaleWorkingName(QFileInfo(working).fileName())) continue;
        if (lexists(working)) {
            const QFileInfo info(working);
            // A link, a file that is not a regular file or a file some process has open is left
            // alone.
            if (info.isSymLink() || !info.isFile() || openByAnyProcess(working)) continue;
        }
        if (lockFileHeld(working)) continue;
        // The lock file goes before the working file it names.
        QFile::remove(lockFileOf(working));
        QFile::remove(working);
    }
}

bool copyModeAndOwner(const QString& from, const QString& to) {
    struct stat st;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::stat(source.constData(), &st) != 0) return false;
    // Owner and group first: changing them may clear the set-id bits, which the mode then sets
    // again. A user who may not keep the owner may still keep the group.
    if (::chown(target.constData(), st.st_uid, st.st_gid) != 0 &&
        ::chown(target.constData(), uid_t(-1), st.st_gid) != 0) {
        // Neither: the new file keeps the user's own group.
    }
    // The mask keeps the permission, set-id and sticky bits and drops the file type bits.
    return ::chmod(target.constData(), st.st_mode & 07777) == 0;
}

} // namespace WorkbookFiles
