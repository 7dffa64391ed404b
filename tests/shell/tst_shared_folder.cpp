// A survey file in a folder that others use too: a colleague who puts a file at the name a Save As
// writes to, another user's compaction met by an open, and a lock file that a stranger made first
// and holds, each done by a real second process, as another user account where it matters.

#include "AppGlobals.h"
#include "MInterface.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <cstddef>
#include <fcntl.h>
#include <iostream>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace MInterface;

namespace {

using Child = testsupport::ChildOfThisProgram;

constexpr const char* kMakeTargetArgument = "--make-target-as";
constexpr const char* kCompactArgument = "--compact-holding";
constexpr const char* kOpenTwiceArgument = "--open-twice-as";
constexpr const char* kSaveAsArgument = "--save-as";

using testsupport::kColleague;
using testsupport::kCrew;
using testsupport::kCrewMember;
using testsupport::kStranger;

const char* kScript =
    "CREATE TABLE tblSpecies (SpeciesID INTEGER PRIMARY KEY, Name TEXT NOT NULL COLLATE NOCASE UNIQUE);"
    "INSERT INTO tblSpecies VALUES (1, 'Chinook'), (2, 'Sockeye');";

const QByteArray kColleaguesNotes = "the colleague's notes\n";

std::string nextLine() {
    std::string line;
    std::getline(std::cin, line);
    return line;
}

// The colleague, as its own account: says "ready", and once told "make", puts a file at `name` as
// `how` says: "a file with notes" or "an empty file for everyone" made anew (as `>` or `touch` make
// one), or "its own file renamed there" (as an editor saves: written beside, then renamed over the
// name). Says "made <inode>", or "not made <why>".
int makeTargetChild(const QString& name, const QString& how, uid_t uid, gid_t gid) {
    if (!testsupport::becomeAccount(uid, gid)) return 2;
    ::umask(how.contains(QLatin1String("everyone")) ? 0 : 022);
    std::cout << "ready" << std::endl;
    if (nextLine() != "make") return 0;
    const QByteArray at = QFile::encodeName(name);
    const bool renamed = how.contains(QLatin1String("renamed"));
    const QByteArray written = renamed ? at + ".colleague" : at;
    const int fd = ::open(written.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    bool made = fd >= 0;
    const int error = errno;
    if (made && !how.contains(QLatin1String("empty")))
        made = ::write(fd, kColleaguesNotes.constData(), size_t(kColleaguesNotes.size())) ==
               kColleaguesNotes.size();
    if (fd >= 0) ::close(fd);
    if (made && renamed) made = ::rename(written.constData(), at.constData()) == 0;
    struct stat st {};
    if (made && ::lstat(at.constData(), &st) == 0)
        std::cout << "made " << st.st_ino << std::endl;
    else
        std::cout << "not made " << std::strerror(made ? errno : error) << std::endl;
    nextLine();
    return 0;
}

// The user's program: saves the survey database as `target` (File > Save As), its check made as a
// big file's, which takes a while; says "checking" once Save As waits for it, and goes on when told
// "go"; at the end says "saved", or "refused <error number> <description>". `secondNames`: "one name
// only" where the file system is to give files no second names.
int saveAsChild(int argc, char** argv, const QString& source, const QString& target,
                const QString& secondNames) {
    if (secondNames == QLatin1String("one name only") &&
        !testsupport::refuseSystemCalls({SYS_linkat, SYS_link})) {
        std::cout << "no filter" << std::endl;
        return 0;
    }
    QCoreApplication app(argc, argv);
    testsupport::CheckAsOnABigFile bigFile;
    testsupport::SlowReads slow(0, 200000);
    bool told = false;
    dao::DBEngine::setUpdateNotice([&](const dao::DBEngine::UpdateProgress&) {
        if (told) return;
        told = true;
        std::cout << "checking" << std::endl;
        nextLine();
    });
    try {
        dao::DBEngine::CompactDatabase(source, target);
        std::cout << "saved" << std::endl;
    } catch (const AppError& e) {
        std::cout << "refused " << e.number() << ' ' << e.description().toStdString() << std::endl;
    }
    return 0;
}

// SQLite's own file layer with one change: the first exclusive lock (the one of a write) that a
// connection of this process takes on the file named `g_name`, once armed, is held until the process
// is told to go on, having said "holding".
namespace alone {
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs{};
sqlite3_io_methods g_methods{};
const sqlite3_io_methods* g_realMethods = nullptr;
QByteArray g_name;
std::atomic<bool> g_armed{false};

int lock(sqlite3_file* f, int level) {
    const int rc = g_realMethods->xLock(f, level);
    if (rc == SQLITE_OK && level == SQLITE_LOCK_EXCLUSIVE && g_armed.exchange(false)) {
        std::cout << "holding" << std::endl;
        nextLine();
    }
    return rc;
}

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    const int rc = g_real->xOpen(g_real, name, f, flags, outFlags);
    if (rc != SQLITE_OK || !(flags & SQLITE_OPEN_MAIN_DB) || !name || !f->pMethods ||
        !QByteArray(name).endsWith(g_name))
        return rc;
    if (!g_realMethods) {
        g_realMethods = f->pMethods;
        g_methods = *f->pMethods;
        g_methods.xLock = &lock;
    }
    if (f->pMethods == g_realMethods) f->pMethods = &g_methods;
    return rc;
}

void install(const QByteArray& name) {
    g_name = name;
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = "held when alone";
    g_vfs.pNext = nullptr;
    g_vfs.xOpen = &open;
    sqlite3_vfs_register(&g_vfs, 1);
}
} // namespace alone

// Another user's compaction of the file, which holds it at the moment `when` says until told "go":
// "inside SQLite's lock" (its VACUUM has the file to itself), or "by its mark only" (it has made sure
// that nobody has the file open, and not yet begun). Says "holding" then, and at its end "compacted",
// or "refused <error number> <description>".
int compactChild(int argc, char** argv, const QString& path, const QString& when) {
    QCoreApplication app(argc, argv);
    const bool markOnly = when.contains(QLatin1String("mark"));
    alone::install(QFile::encodeName(QFileInfo(path).fileName()));
    bool begun = false;
    dao::DBEngine::setUpdateNotice([&](const dao::DBEngine::UpdateProgress& p) {
        if (p.work != dao::DBEngine::UpdateProgress::Work::Compact || p.done || begun) return;
        begun = true;
        if (!markOnly) {
            alone::g_armed = true;
            return;
        }
        std::cout << "holding" << std::endl;
        nextLine();
    });
    try {
        dao::DBEngine::CompactDatabase(path);
        std::cout << "compacted" << std::endl;
    } catch (const AppError& e) {
        std::cout << "refused " << e.number() << ' ' << e.description().toStdString() << std::endl;
    }
    return 0;
}

// A crew member's Vostra, as its own account: opens the file twice, as File > Open does, and says
// after each open "opened" or "refused <what the box said>", then each box it was shown meanwhile,
// "box: <text>".
int openTwiceChild(int argc, char** argv, const QString& path, uid_t uid, gid_t gid) {
    if (!testsupport::becomeAccount(uid, gid)) return 2;
    QCoreApplication app(argc, argv);
    testsupport::Sandbox box;
    for (int i = 0; i < 2; ++i) {
        MessageService::clear();
        AppError failure;
        if (OpenAccessDatabase(path, &failure)) {
            std::cout << "opened" << std::endl;
        } else {
            std::cout << "refused " << OpenFailureText(path, failure).toStdString() << std::endl;
        }
        for (const MessageService::Shown& shown : MessageService::shown())
            std::cout << "box: " << shown.prompt.toStdString() << std::endl;
    }
    g_oDatabase.Close();
    return 0;
}

} // namespace

class TestSharedFolder : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

    // A folder of the survey crew in the test's own: the crew's group, and `mode`.
    QString crewFolder(mode_t mode) {
        const QByteArray top = QFile::encodeName(box->dir().path());
        ::chmod(top.constData(), 0755);
        const QString folder = box->path(QStringLiteral("crew"));
        QDir().mkpath(folder);
        const QByteArray at = QFile::encodeName(folder);
        if (::chown(at.constData(), 0, kCrew) != 0 || ::chmod(at.constData(), mode) != 0)
            qFatal("the crew's folder cannot be made");
        return folder;
    }

private slots:
    void init() { box = std::make_unique<testsupport::Sandbox>(); }
    void cleanup() {
        g_oDatabase.Close();
        dao::DBEngine::setUpdateNotice(nullptr);
        box.reset();
    }

    // Save As into the crew's folder (2775: every member may make files there, and replace those of
    // others), in the user's program (a second process): a colleague puts a file at the chosen name
    // while Save As opens and checks the survey database, as long as it takes with a big file. The
    // copy is made at the name by Save As alone, before anything else: a colleague who makes a file
    // anew there finds the name taken, and the copy is the user's own; a file that the colleague puts
    // there in its place is left as it is, told as such without blaming the survey database, and never
    // removed nor written into. The same holds on a file system that gives files no second names.
    void saveAsLeavesAColleaguesFileAlone_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("secondNames");
        for (const char* how :
             {"a file with notes", "an empty file for everyone", "its own file renamed there"})
            QTest::newRow(how) << QString::fromLatin1(how) << true;
        QTest::newRow("its own file renamed there, on a file system without second names")
            << "its own file renamed there" << false;
        QTest::newRow("nothing, on a file system without second names") << "nothing" << false;
    }
    void saveAsLeavesAColleaguesFileAlone() {
        QFETCH(QString, how);
        QFETCH(bool, secondNames);
        if (::geteuid() != 0) QSKIP("needs root to act as a second user account");
        const QString folder = crewFolder(02775);
        const QString source = box->path(QStringLiteral("survey.db3"));
        testsupport::createBareDatabase(source, QString::fromLatin1(kScript));
        const QString target = folder + QStringLiteral("/copy.db3");

        std::optional<Child> colleague;
        if (how != QLatin1String("nothing")) {
            colleague.emplace(QStringList{QString::fromLatin1(kMakeTargetArgument), target, how,
                                          QString::number(kColleague), QString::number(kCrew)});
            QCOMPARE(colleague->line(), QByteArray("ready"));
        }
        Child user({QString::fromLatin1(kSaveAsArgument), source, target,
                    secondNames ? QStringLiteral("second names") : QStringLiteral("one name only")});
        const QByteArray checking = user.line();
        if (checking == "no filter") QSKIP("a system call filter cannot be set up here");
        QCOMPARE(checking, QByteArray("checking"));
        QByteArray said = "not made";
        if (colleague) {
            colleague->send("make");
            said = colleague->line();
        }
        user.send("go");
        const QByteArray saved = user.line();

        // Nothing else of the copy's is left in the folder.
        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{QStringLiteral("copy.db3")});
        struct stat at {};
        QVERIFY(::lstat(QFile::encodeName(target).constData(), &at) == 0);
        if (said.startsWith("made ")) {
            // The colleague's file, as the colleague left it.
            QCOMPARE(quint64(at.st_ino), said.mid(5).toULongLong());
            QCOMPARE(at.st_uid, kColleague);
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), how.contains(QLatin1String("empty")) ? QByteArray() : kColleaguesNotes);
            const QString refusal = QString::fromLocal8Bit(saved);
            QVERIFY2(refusal.startsWith(QStringLiteral("refused %1 ").arg(dao::err::CompactTargetExists)) &&
                         refusal.contains(target) && !refusal.contains(source) &&
                         !refusal.contains(QLatin1String("not a survey database")),
                     qPrintable(refusal));
        } else {
            QVERIFY2(said.startsWith("not made"), said.constData());
            QCOMPARE(saved, QByteArray("saved"));
            QCOMPARE(at.st_uid, ::geteuid());
            QCOMPARE(at.st_mode & 0002, mode_t(0));
            dao::Database copy = dao::DBEngine::CreateWorkspace().OpenDatabase(target);
            QCOMPARE(copy.OpenRecordset(QStringLiteral("SELECT count(*) FROM tblSpecies")).Fields(0).toInt(),
                     2);
        }
    }

    // Another user compacts the survey file (a second process, which holds it whole until told to go
    // on, inside SQLite's own lock or by the compaction's mark only), and Vostra opens it meanwhile:
    // the open is refused, saying that the file is being compacted by another user, not that it is
    // locked; once the compaction has ended, the file opens.
    void anOpenThatMeetsACompactionSaysSo_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("inside SQLite's lock") << "inside SQLite's lock";
        QTest::newRow("by its mark only") << "by its mark only";
    }
    void anOpenThatMeetsACompactionSaysSo() {
        QFETCH(QString, when);
        const QString path = box->path(QStringLiteral("compacted.db3"));
        testsupport::createBareDatabase(path, QString::fromLatin1(kScript));
        Child compactor({QString::fromLatin1(kCompactArgument), path, when});
        QCOMPARE(compactor.line(), QByteArray("holding"));

        AppError failure;
        QVERIFY(!OpenAccessDatabase(path, &failure));
        QCOMPARE(failure.number(), dao::err::BeingCompacted);
        QVERIFY(dao::err::isLock(failure.number()));
        MessageService::clear();
        ReportOpenFailure(path, failure);
        const QString shown = MessageService::lastShown().prompt;
        QVERIFY2(shown.contains(QLatin1String("The file is being compacted by another user or program.")) &&
                     shown.contains(path),
                 qPrintable(shown));

        compactor.send("go");
        QCOMPARE(compactor.line(), QByteArray("compacted"));
        QVERIFY(OpenAccessDatabase(path));
    }

    // A stranger, who may not even read the survey file, makes its lock file first in the crew's drop
    // folder (1777) and holds all of it locked. A crew member's Vostra opens the file all the same, at
    // once, and is told once a session that the lock file is in the way, whose it is and what to ask
    // for.
    void aStrangersLockFileKeepsNobodyOutAndIsToldOnce() {
        if (::geteuid() != 0) QSKIP("needs root to act as other user accounts");
        const QString folder = crewFolder(01777);
        const QString path = folder + QStringLiteral("/s.db3");
        testsupport::createBareDatabase(path, QString::fromLatin1(kScript));
        const QByteArray survey = QFile::encodeName(path);
        QVERIFY(::chown(survey.constData(), 0, kCrew) == 0 && ::chmod(survey.constData(), 0660) == 0);
        const QString lockFile = path + QStringLiteral("-runlock");
        testsupport::StrangersLockFile stranger(lockFile, kStranger, kStranger);
        QVERIFY(stranger.holding());

        Child member({QString::fromLatin1(kOpenTwiceArgument), path, QString::number(kCrewMember),
                      QString::number(kCrew)});
        QCOMPARE(member.line(), QByteArray("opened"));
        QCOMPARE(
            QString::fromLocal8Bit(member.line()),
            QStringLiteral("box: The database is open, but the lock file '%1' cannot be opened: Permission "
                           "denied (it belongs to the user number 54321).  Ask that user or the "
                           "administrator to let the survey file's users write the lock file, or to remove "
                           "it.  Until then this program marks its use of the database in the survey file "
                           "only: earlier versions of Vostra, which look only at the lock file, do not see "
                           "it, nor does this program see theirs.")
                .arg(lockFile));
        QCOMPARE(member.line(), QByteArray("opened"));
        QCOMPARE(member.line(), QByteArray("no answer"));
    }
};

int main(int argc, char** argv) {
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    if (argc == 6 && std::string(argv[1]) == kMakeTargetArgument)
        return makeTargetChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               uid_t(std::atoi(argv[4])), gid_t(std::atoi(argv[5])));
    if (argc == 5 && std::string(argv[1]) == kSaveAsArgument)
        return saveAsChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
    if (argc == 4 && std::string(argv[1]) == kCompactArgument)
        return compactChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 5 && std::string(argv[1]) == kOpenTwiceArgument)
        return openTwiceChild(argc, argv, QString::fromLocal8Bit(argv[2]), uid_t(std::atoi(argv[3])),
                              gid_t(std::atoi(argv[4])));
    QTEST_QAPP_SETUP(QCoreApplication)
    TestSharedFolder t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_shared_folder.moc"
