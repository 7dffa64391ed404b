#include "OfficeLauncher.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sheet {

namespace {

const char* const kSeedItems[] = {
    // Without this the office takes every start for a first start and runs its graphics tests.
    R"(<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>7.4</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>)",
    // Document recovery would offer our half-written workbooks back after a crash.
    R"(<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>)",
};

const char* const kSeedKeys[] = {"ooSetupLastVersion", "\"FirstRun\"", "ShowTipOfTheDay", "RecoveryInfo"};

QByteArray commandLine(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<qint64> processesWithArgument(const QByteArray& needle) {
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok) continue;
        if (commandLine(pid).contains(needle)) pids << pid;
    }
    return pids;
}

} // namespace

OfficeLauncher::OfficeLauncher(OfficeOptions options) {
    m_programDir = options.programDir.isEmpty() ? defaultProgramDir() : options.programDir;
    m_profileDir = options.profileDir;
    if (m_profileDir.isEmpty())
        m_profileDir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                       QStringLiteral("/vostra/office-profile");
    m_profileDir = QFileInfo(m_profileDir).absoluteFilePath();
    m_pipeName = options.pipeName;
    if (m_pipeName.isEmpty())
        m_pipeName =
            QStringLiteral("vostra_office_") +
            QString::fromLatin1(
                QCryptographicHash::hash(m_profileDir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    switch (options.mode) {
    case OfficeOptions::Mode::Headless:
        m_visible = false;
        break;
    case OfficeOptions::Mode::Visible:
        m_visible = true;
        break;
    case OfficeOptions::Mode::Automatic:
        m_visible = guiAvailable(m_programDir, qgetenv("DISPLAY"));
        break;
    }
    m_startTimeoutMs = options.startTimeoutMs;
}

QString OfficeLauncher::defaultProgramDir() {
    return QStringLiteral("/usr/lib/libreoffice/program");
}

QString OfficeLauncher::connectString() const {
    return QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(m_pipeName);
}

bool OfficeLauncher::guiAvailable(const QString& programDir, const QByteArray& display) {
    if (display.trimmed().isEmpty()) return false;
    return !QDir(programDir).entryList({QStringLiteral("libvclplug_*.so")}, QDir::Files).isEmpty();
}

void OfficeLauncher::seedProfile() const {
    QDir().mkpath(m_profileDir + QStringLiteral("/user"));
    QFile file(m_profileDir + QStringLiteral("/user/registrymodifications.xcu"));
    QByteArray text;
    if (file.open(QIODevice::ReadOnly)) text = file.readAll();
    file.close();
    if (!text.contains("</oor:items>"))
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n</oor:items>\n";
    QByteArray missing;
    for (size_t i = 0; i < std::size(kSeedItems); ++i)
        if (!text.contains(kSeedKeys[i])) missing += QByteArray(kSeedItems[i]) + '\n';
    if (missing.isEmpty()) return;
    text.insert(text.lastIndexOf("</oor:items>"), missing);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
}

qint64 OfficeLauncher::launch() const {
    seedProfile();
    QStringList args{QStringLiteral("-env:UserInstallation=") +
                         QString::fromLatin1(QUrl::fromLocalFile(m_profileDir).toEncoded()),
                     QStringLiteral("--invisible"),
                     QStringLiteral("--nologo"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--nodefault"),
                     QStringLiteral("--nolockcheck"),
                     QStringLiteral("--accept=pipe,name=%1;urp;").arg(m_pipeName)};
    if (!m_visible) args.prepend(QStringLiteral("--headless"));
    // The office program itself rather than its wrapper script, which spends some 50 ms of every
    // start looking for Java and starting a launcher. What the two did for us is done here: file
    // locking on (the lock files beside open documents), and a new start when the office asks
    // for one by ending with code 81 (it does so once on a new profile). Detached, because the
    // user keeps working in it after we are gone; its chatter is not ours to show.
    //
    // Started through a shell spawned without copying this process: forking a program that
    // holds a large report in memory took a tenth of a second, and every page of that report
    // then took a fault at its next write while the copy was shared. The shell starts the
    // office in the background, tells the process id of what waits for it and ends, which leaves
    // the office to the system as a detached start does; it tells nothing when there is no
    // office to start.
    //
    // The office's memory comes from the C library's allocator, which by default grows its heap
    // in small steps of ordinary pages: writing and saving a long report then spends about a
    // third of its time taking page faults and growing the heap. Grown in steps of 64 MB backed
    // by huge pages, the same export and save took a third less time. A setting the user made
    // for the allocator comes after ours and so wins.
    static const char* const script = R"sh([ -x "$0" ] || exit 1
export SAL_ENABLE_FILE_LOCKING=1
export GLIBC_TUNABLES="glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}"
{ for try in 1 2 3; do "$0" "$@"; [ $? = 81 ] || break; done; } </dev/null >/dev/null 2>&1 &
echo $!)sh";
    QByteArrayList argv{"/bin/sh", "-c", script,
                        QFile::encodeName(m_programDir + QStringLiteral("/soffice.bin"))};
    for (const QString& arg : args)
        argv << arg.toLocal8Bit();
    std::vector<char*> raw;
    for (QByteArray& arg : argv)
        raw.push_back(arg.data());
    raw.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t shell = 0;
    const int spawned = ::posix_spawn(&shell, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray told;
    if (spawned == 0) {
        char buffer[64];
        ssize_t n = 0;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) told.append(buffer, int(n));
        int status = 0;
        while (::waitpid(shell, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(out[0]);
    bool ok = false;
    const qint64 pid = told.trimmed().toLongLong(&ok);
    return spawned == 0 && ok ? pid : 0;
}

QList<qint64> OfficeLauncher::officeProcesses() const {
    return processesWithArgument(QStringLiteral("pipe,name=%1;").arg(m_pipeName).toUtf8());
}

qint64 OfficeLauncher::processorTimeMs(const QList<qint64>& processes) {
    static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    qint64 ticks = 0;
    for (qint64 pid : processes) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // The program's name, in brackets, may hold spaces: the fields are counted after it.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime, stime, cutime and cstime (the 14th to 17th fields of the whole line).
        for (int i = 11; i <= 14 && i < fields.size(); ++i)
            ticks += fields[i].toLongLong();
    }
    return ticksPerSecond > 0 ? ticks * 1000 / ticksPerSecond : ticks;
}

bool OfficeLauncher::runningHeadless() const {
    for (qint64 pid : officeProcesses())
        if (commandLine(pid).split('\0').contains("--headless")) return true;
    return false;
}

bool OfficeLauncher::waitUntilGone(int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (!officeProcesses().isEmpty()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}

void OfficeLauncher::kill() const {
    for (qint64 pid : officeProcesses())
        ::kill(pid_t(pid), SIGKILL);
    waitUntilGone(5000);
}

bool OfficeLauncher::killWhenProcessEnds(qint64 pid) const {
    // The pipe name reaches the watcher through its environment, so that its own command line
    // never matches what it looks for.
    static const char* const script = R"sh(
while kill -0 "$WATCHED_PID" 2>/dev/null; do sleep 0.5; done
for p in /proc/[0-9]*; do
  case "$(tr '\0' ' ' < "$p/cmdline" 2>/dev/null)" in
    *"pipe,name=$OFFICE_PIPE;"*) kill -9 "${p#/proc/}" 2>/dev/null ;;
  esac
done
)sh";
    QProcess watcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WATCHED_PID"), QString::number(pid));
    env.insert(QStringLiteral("OFFICE_PIPE"), m_pipeName);
    watcher.setProcessEnvironment(env);
    watcher.setProgram(QStringLiteral("/bin/sh"));
    watcher.setArguments({QStringLiteral("-c"), QString::fromLatin1(script)});
    watcher.setStandardOutputFile(QProcess::nullDevice());
    watcher.setStandardErrorFile(QProcess::nullDevice());
    return watcher.startDetached();
}

} // namespace sheet
