#pragma once

#include "dao/marks/MarkFile.h"

#include <QString>
#include <sys/types.h>

namespace dao::mark {

// A descriptor of the survey file itself, on which the programs lock the bytes of their marks (far
// past SQLite's own, which SQLite alone takes). The file is the one place that every name of it finds
// (a hard link in another folder, a bind mount) and that nobody who may not read the survey file can
// open, list or make first: no account can plant anything in the way of these marks, and a mark
// cannot outlive the process that holds it, so nothing a killed program left decides for a file made
// later.
//
// On Linux, closing any descriptor of a file drops every POSIX lock the process holds on it, SQLite's
// included. These descriptors therefore live in a descriptor table of their own, kept by one thread
// that unshared it from the rest of the process: opening and closing them there never touches
// SQLite's locks, and the locks themselves are open file description locks, which a close elsewhere
// leaves alone. Where the system does not allow such a table, there are no such descriptors
// (unavailable()), and the lock file beside the survey file decides alone.
class FileLocks {
public:
    FileLocks() = default;
    // The survey file opened for `access`: Mark for reading and writing (a run's mark and a compaction
    // take bytes for writing), Test for reading (testing, and the mark of an open of a user who may only
    // read the file). The descriptor is of the file the survey's device and inode name, or none.
    static FileLocks open(const SurveyFile& survey, Access access);
    ~FileLocks();
    FileLocks(FileLocks&& other) noexcept;
    FileLocks& operator=(FileLocks&& other) noexcept;
    FileLocks(const FileLocks&) = delete;
    FileLocks& operator=(const FileLocks&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Not open because the system allows no descriptor table apart from SQLite's.
    bool unavailable() const { return m_unavailable; }
    int error() const { return m_error; }
    const QString& why() const { return m_why; }

    // As lockRange and testRange, on the survey file; errno tells why not.
    bool lock(off_t start, off_t length, short type) const;
    bool test(off_t start, off_t length, short type, bool& held) const;

private:
    void close();

    int m_fd = -1; // in the table of the thread that keeps these descriptors
    int m_error = 0;
    bool m_unavailable = false;
    QString m_why;
};

} // namespace dao::mark
