#pragma once

#include <QString>
#include <sys/types.h>

// Where the programs mark their use of a survey file: a program that has the file open, and a run of
// an estimate (or a removal of its output) in progress. Each mark is an advisory lock on a byte, held
// on an open file description (released however the process ends), in two places:
// - the lock file beside the survey file (`<file>-runlock`, beside the file its name leads to): every
//   program that reaches the file through the same folder finds it, an earlier version of the program
//   and another machine on a shared folder too;
// - the survey file itself (FileLocks.h), at bytes far past SQLite's own: every name of the file on
//   this machine finds it (a hard link in another folder, a bind mount), nobody who may not read the
//   survey file can open it, and no mark outlives its process, so nothing a killed program left
//   decides for a file made later.
// Only SQLite opens the survey file in the process's own descriptor table: a lock file is never
// followed through a link, and one with a second name (a hard link, which may be the survey file
// itself) or that is the survey file or its journal under another path (a bind mount) is never opened.
// A lock file is looked at before it is opened, through a descriptor that only names the file (which
// a close never takes SQLite's locks from), and opened through that descriptor, so that what is opened
// is what was looked at, whatever others do to the name meanwhile: every descriptor of a lock file can
// be closed, and none is kept past its use.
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

// Whether this process may write the survey file (its lock file is then its to make).
bool mayWrite(const QString& databasePath);

// The lock file beside a survey file: beside the file the path leads to (links resolved), so that
// every path to one survey file through its folder finds the same lock file.
QString besidePath(const QString& databasePath);

// Where the marks of the survey file at a path are.
struct Places {
    SurveyFile survey;
    QString beside;
};
Places placesOf(const QString& databasePath);

// The byte every program that has the survey file open holds for reading; a compaction, which must
// have the file to itself, for writing. The same in the lock file and in the survey file.
inline constexpr off_t kOpenByte = (off_t(1) << 33) + 1;
// In the survey file, the byte of a run of the estimate with identifier n is kRunBytes + n (as an
// unsigned 32-bit number): far from the bytes SQLite locks (at 1 GiB), as the lock file's byte n is
// in the lock file.
inline constexpr off_t kRunBytes = off_t(1) << 34;

// Takes (F_RDLCK, F_WRLCK) or lets go (F_UNLCK) of the byte range without waiting; false when another
// holds it (errno EAGAIN) or it cannot be taken.
bool lockRange(int fd, off_t start, off_t length, short type);
// Whether another open file description holds any of the byte range in a way that conflicts with
// `type` (`held`); false when the test cannot be made (errno).
bool testRange(int fd, off_t start, off_t length, short type, bool& held);

// A descriptor of a lock file, or why there is none.
struct LockFile {
    int fd = -1;
    // The descriptor may write the file. A lock file that the user may only read is another's to
    // decide about: where the marks in the survey file can be used, its locks decide nothing.
    bool writable = false;
    int error = 0;  // errno of the failure; ENOENT: there is no lock file
    QString why;    // names the lock file, why, and whose file is in the way
    QString advice; // what the user can do about it (adviceFor), or nothing
};

// How a lock file (or the survey file, for its marks) is opened:
//   Test: for reading (a lock file for writing too where the user may write it: writable); never made.
//   Mark: for reading and writing; a lock file is made when missing, with the survey file's group and
//         permissions.
enum class Access { Test, Mark };

// Opens the lock file beside the survey file.
LockFile open(const QString& lockFile, const SurveyFile& survey, Access access);
// Closes a descriptor of a lock file. The lock file stays, as earlier versions expect.
void close(int fd);
// Whether the descriptor is still of the file at the lock file's name (it was not removed or
// replaced meanwhile).
bool stillAt(int fd, const QString& lockFile);

// "the lock file '<file>' cannot be <what>: <why>", the file's owner named when it is not ours.
QString failureText(const QString& lockFile, int error, const char* what);
// What is in the way at the lock file beside the survey file at `databasePath` for a user who may
// write the survey file: why the lock file cannot be used for marking, and what to do about it
// (adviceFor); nothing when it can be used, is not there, or nothing the user could do would help.
struct Trouble {
    QString why;
    QString advice;
    bool any() const { return !advice.isEmpty(); }
};
Trouble troubleBeside(const QString& databasePath);

// What the user can do about a file at the lock file's name that cannot be used, in a sentence: have
// its owner (named by failureText) or the administrator let the survey file's users write it, or
// remove it. Nothing when nothing is at the name, or nothing the user could do would help.
QString adviceFor(const QString& lockFile, int error);

} // namespace dao::mark
