#pragma once

#include "AppError.h"
#include "dao/marks/FileLocks.h"
#include "dao/marks/MarkFile.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace dao::detail {

// The mark that this process has a survey file open: one, shared by every connection of the process
// to the file (by device and inode, so every name of it). It is the open byte of the survey file
// itself and of the lock file beside the file under each name the process opened it by (MarkFile.h),
// held for reading for as long as any connection of the process is open. A compaction, which holds
// the whole file to itself for its whole length, takes it for writing (Alone) and so is refused while
// another Vostra or Tabulo has the file open, even an idle one. An open that meets a compaction waits
// for it as for a lock, as long as the connection waits for one. A lock file removed or replaced
// meanwhile (someone tidying the folder) is marked anew within moments. Programs that are not ours do
// not mark; SQLite's own locks still keep a compaction from going through while they are inside a
// transaction.
//
// Where the marks in the survey file can be held, they decide: a lock file that this user may only
// read (another's, as anyone may make one first in a folder where everybody makes files) is marked in
// where it lets itself be, for earlier versions to see, but whatever others hold on it neither keeps
// the file from being opened nor a compaction from being made.
class OpenMark {
public:
    // The mark of the file at `path`, which a connection has just opened. Raises the error of a file
    // being compacted (err::BeingCompacted) when another program compacts the file for longer than
    // `waitMs`.
    static std::shared_ptr<OpenMark> of(const QString& path, int waitMs);

    // Whether another program compacts the survey file at `path` now, told as the open tells it ("the
    // lock file '...' is held"); nothing when none does, or whether one does cannot be told.
    static QString compactedBy(const QString& path);
    // The error an open of `path` raises when it met a compaction: `met` (a lock that the open met)
    // as the error of a file being compacted when another program compacts the file, or as it is.
    static AppError openFailure(const QString& path, const AppError& met);

    ~OpenMark();
    OpenMark(const OpenMark&) = delete;
    // Ends the watch over the lock files of the process's marks and waits until it has stopped; it does
    // not start again. The program's end calls it (BackgroundWork).
    static void endWatch();
    OpenMark& operator=(const OpenMark&) = delete;

    // The file to this program alone for the object's life, where no other program has it open: the open
    // byte of the survey file and of every lock file this program holds taken for writing, and given
    // back for reading afterwards. taken() is false, with why(), when another program has it open
    // (othersHaveItOpen()), or no mark could be held at all, so that whether another has it open
    // cannot be told.
    class Alone {
    public:
        explicit Alone(const std::shared_ptr<OpenMark>& mark);
        ~Alone();
        Alone(const Alone&) = delete;
        Alone& operator=(const Alone&) = delete;
        bool taken() const { return m_taken; }
        bool othersHaveItOpen() const { return m_othersHaveItOpen; }
        const QString& why() const { return m_why; }

    private:
        std::shared_ptr<OpenMark> m_mark;
        bool m_taken = false;
        bool m_othersHaveItOpen = false;
        QString m_why;
    };

private:
    struct Key {
        quint32 devMajor, devMinor;
        quint64 inode;
        auto operator<=>(const Key&) const = default;
    };
    // A lock file whose open byte the process holds.
    struct Held {
        QString path;
        int fd = -1;
        bool writable = false; // else another's, which decides nothing where the survey file is marked in
    };
    // A place where the process holds the open byte: the survey file or a lock file.
    struct Place {
        std::function<bool(short type)> lock;
        std::function<bool(short type, bool& held)> test;
        std::function<QString(int error)> failure;
    };
    explicit OpenMark(const Key& key) : m_key(key) {}
    std::vector<Place> places() const; // with m_mutex held
    static std::map<Key, std::weak_ptr<OpenMark>>& registry();
    // Marks anew, in every mark of the process, the lock files that were removed or replaced.
    static void lookAgain();
    void renew();
    friend class Watcher;
    // Holds the open byte in the lock file beside the file at `path`, and in the survey file; raises the
    // lock error when a compaction keeps it past `waitMs`.
    void hold(const QString& path, const mark::SurveyFile& survey, int waitMs);
    void holdFile(const QString& lockFile, const mark::SurveyFile& survey, bool mayMake, int waitMs);
    void holdInFile(const mark::SurveyFile& survey, bool mayMake, int waitMs);

    Key m_key;
    mutable std::mutex m_mutex; // the files below, and taking them alone
    std::vector<Held> m_files;
    mark::FileLocks m_inFile;  // the survey file itself
    mark::SurveyFile m_survey; // as it was when the files were first held
    bool m_mayMake = false;
    QString m_why; // why a lock file could not be held
};

} // namespace dao::detail
