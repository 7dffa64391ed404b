#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// The lock files in which the programs mark their use of a survey file: a program that has the file
// open, and a run of an estimate (or a removal of its output) in progress. Each mark is an advisory
// lock on a byte, held on an open file description (released however the process ends), in two lock
// files:
// - beside the survey file (`<file>-runlock`, beside the file its name leads to): every program that
//   reaches the file through the same folder finds it, an earlier version of the program and another
//   machine on a shared folder too;
// - in the machine's shared folder, named after a digest of the random identifier kept inside the
//   survey file with the file's device and inode: every name of the file on this machine finds it (a
//   hard link in another folder, a bind mount), and nobody who cannot read the survey file can know
//   the name, so nobody else can make it first. A copy of the file (same identifier, another inode)
//   and a later file that is given the inode of a removed one (another identifier) have names of their
//   own.
// The shared folder is open to every account of the machine, so a file found at the shared name
// counts only when it is a plain file of its own, made by someone who may write the survey file;
// anything else there (another account's file, a link, a pipe, a folder, a file that cannot be
// opened) is passed over, and the lock file beside the survey file decides alone. Only SQLite opens
// the survey file: a lock file is never followed through a link, and one with a second name (a hard
// link, which may be the survey file itself) or that is the survey file or its journal under another
// path (a bind mount, the survey file moved to the shared name) is never opened.
namespace dao::mark {

// The survey file as its name leads to it (links followed), read without opening it.
struct SurveyFile {
    bool known = false;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    quint32 devMajor = 0;
    quint32 devMinor = 0;
    quint64 inode = 0;
    QString file; // the file the name leads to (its journal and log are beside it)
    QString why;  // not known: why
};
SurveyFile surveyFileOf(const QString& databasePath);

// Whether this process may write the survey file (its lock files are then its to make).
bool mayWrite(const QString& databasePath);

// The lock file beside a survey file: beside the file the path leads to (links resolved), so that
// every path to one survey file through its folder finds the same lock file.
QString besidePath(const QString& databasePath);
// The lock file in the shared folder of a survey file with this identifier.
QString sharedPath(const QByteArray& identifier, const SurveyFile& survey);

// Where the marks of the survey file at a path are. The shared one is known while this process has
// the file open through the database layer (which reads its identifier), and the file has one;
// otherwise it is empty and the lock file beside the survey file decides alone.
struct Places {
    SurveyFile survey;
    QString beside;
    QString shared;
};
Places placesOf(const QString& databasePath);

// Past every estimate's byte (estimate identifiers are 32 bits). Every process that has the shared
// lock file open holds the guard byte for reading; the process that removes the file holds it for
// writing, so that nobody marks or tests a file that is on its way out.
inline constexpr off_t kGuardByte = off_t(1) << 33;
// The byte every program that has the survey file open holds for reading; a compaction, which must
// have the file to itself, for writing.
inline constexpr off_t kOpenByte = kGuardByte + 1;

// Takes (F_RDLCK, F_WRLCK) or lets go (F_UNLCK) of the byte range without waiting; false when another
// holds it (errno EAGAIN) or it cannot be taken.
bool lockRange(int fd, off_t start, off_t length, short type);
// Whether another open file description holds any of the byte range in a way that conflicts with
// `type` (`held`); false when the test cannot be made (errno).
bool testRange(int fd, off_t start, off_t length, short type, bool& held);

// A descriptor of a lock file, or why there is none.
struct LockFile {
    int fd = -1;
    int error = 0;        // errno of the failure; ENOENT: there is no lock file
    bool foreign = false; // something at the shared name that is passed over (see above)
    QString why;          // names the lock file, why, and whose file is in the way
};

// How a lock file is opened:
//   Test: for reading only; never made.
//   Mark: for reading and writing; made when missing, with the survey file's group and permissions.
enum class Access { Test, Mark };

// Opens one of the survey file's lock files. The shared one is opened only when it counts, with its
// guard held, as the file that is at its name then (one that was being removed is left for the one
// made after it).
LockFile open(const QString& lockFile, bool shared, const SurveyFile& survey, Access access);
// Closes a descriptor of a lock file. The shared lock file goes with the last process that has it
// open, so that files of survey files long gone do not gather in the shared folder; the one beside
// stays, as earlier versions expect.
void close(int fd, const QString& lockFile, bool shared);
// Whether the descriptor is still of the file at the lock file's name (it was not removed or
// replaced meanwhile).
bool stillAt(int fd, const QString& lockFile);

// "the lock file '<file>' cannot be <what>: <why>", the file's owner named when it is not ours.
QString failureText(const QString& lockFile, int error, const char* what);

} // namespace dao::mark
