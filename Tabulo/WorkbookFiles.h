#pragma once

#include <QString>
#include <optional>

// What the exporter needs to know of the files in the folder it writes a workbook into: the file
// a chosen name really stands for, its own working files, and the office's lock files. A
// workbook is saved under a working name beside the file it replaces and renamed over it only
// when complete, so that nothing of the user's is lost on the way.
namespace WorkbookFiles {

// The file a name stands for: a symbolic link is followed (also through further links, and to a
// file that does not exist yet), so that the link itself stays as it is. A name that is not a
// link, or links that go round in a circle, stand for themselves.
QString resolveLinks(const QString& path);
// Whether two names stand for one existing file (links followed): the same device and inode.
bool sameFile(const QString& a, const QString& b);
// The ending ("-journal", "-wal", "-shm", "-runlock") when a name is one of the files that SQLite
// and the estimate runs keep beside `file` under its name, or "": the name (or the file its links
// stand for) is that of `file`, known by its device and inode, with one of those endings.
QString companionEnding(const QString& name, const QString& file);

// A working name beside `target` that no file has yet: short, whatever the length of the
// target's name (a name the system accepts must be writable), hidden, with the target's
// extension, which chooses the format, and naming this process, whose run owns the file.
QString workingNameBeside(const QString& target);
// Whether a file name (without folder) is one of our working names, and the process that owns it
// (0 for another name).
bool isWorkingName(const QString& fileName);
qint64 ownerOf(const QString& fileName);
// A working name whose run has ended without putting its file in place: the process that owns it
// no longer runs (it was killed, or ended some other way).
bool isStaleWorkingName(const QString& fileName);

// Whether any process of this machine that we may look at has the file open. The office keeps
// every document it has open open as a file.
bool openByAnyProcess(const QString& path);

// The office's lock file beside a document: "<folder>/.~lock.<name>#". Other programs of its
// family write the same one. It stays behind when the office is killed.
QString lockFileOf(const QString& path);

// Whether the document's lock file (when there is one) is held: a program has the document open,
// or the lock file was written on another machine or by another user, where we cannot look.
// False when there is no lock file.
bool lockFileHeld(const QString& document);

// Removes what runs that were killed left in this folder: working files of ours whose run has
// ended and that no program has open, and the office's lock files of such files.
void removeStaleWorkingFiles(const QString& folder);

// Gives `to` the mode of `from`, and its owner and group as far as the user may (a user may give
// a file any group of their own). False when `from` cannot be read or the mode cannot be set.
bool copyModeAndOwner(const QString& from, const QString& to);

} // namespace WorkbookFiles
