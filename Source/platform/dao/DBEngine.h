#pragma once

#include "dao/Workspace.h"

#include <QString>
#include <functional>

namespace dao {

// Entry point of the database layer.
class DBEngine {
public:
    // The default workspace, the same one at every call.
    static Workspace Workspaces0();
    // A workspace of its own: separate connections and transactions, as another user would have.
    static Workspace CreateWorkspace();

    // Writes a compacted, consistent copy of the database at source into target (for Save As).
    // The target is made by this call alone, before anything else: a file at the name, whoever put
    // it there and when, is refused (3204, also when it came there while the copy was made) and
    // left as it is. The copy is checked before this returns; when it fails, what this call made
    // goes, and nothing else.
    static void CompactDatabase(const QString& source, const QString& target);

    // Compacts the survey database at path in place, with SQLite's own VACUUM: it holds the file
    // exclusively from the first page read to the last page written and puts the compacted
    // contents in place through the rollback journal, so every commit of another user is either
    // in it or waits until it is done, and an interrupted compaction leaves the file as it was
    // (the next open rolls the journal back). Nothing is left beside the file. Since nobody else can
    // use the file meanwhile, it is refused (err::FileInUse) while another Vostra or Tabulo has the
    // file open, idle or not (the mark of every open, OpenMark), and changes nothing; another program
    // that holds the file past the lock timeout (one that is not ours, inside a transaction) makes it
    // fail with a lock error. Whether another has the file open is asked before anything that takes
    // long, so that such a refusal comes at once. A file this program has open and has found sound
    // meanwhile is not checked for damage again; one whose check still runs is waited for, told as
    // the compaction's wait. The program is told that it is at work meanwhile (setUpdateNotice), so
    // that its windows go on painting.
    static void CompactDatabase(const QString& path);

    // Every survey database carries this number in its file header; others are refused at open.
    static quint32 surveyApplicationId() { return 0x56535452u; }
    // The newest layout of the survey database this program knows (the header's user version).
    // Files of an older layout open; a file made by a newer version of the program is refused.
    static int surveySchemaVersion();

    // Begins the check of a survey file for damage that every open needs, in the background, so
    // that an open of the file soon after (at start-up, after the splash) finds it made or well
    // on its way. Does nothing for a file that is not there.
    static void CheckInAdvance(const QString& path);

    static int defaultLockTimeout();
    static void setDefaultLockTimeout(int milliseconds);

    // Work the database layer does on its own when it opens a survey file read-write, which can take
    // a while on a big file: bringing a file of an older layout up to date, and working out the
    // summaries of finished estimates whose run stored none; the wait of a first save for the
    // check of a big file for damage, which runs in the background after the open; and a compaction.
    // The program is told how far it has got (0 to 100 percent; a compaction cannot tell, and says 0;
    // the last notice has `done` set), on the thread that does the work (for a compaction, the one
    // that asked for it, while SQLite works on another), so that its windows can say so and go on
    // painting. Nothing is told unless a program sets a notice.
    struct UpdateProgress {
        // Check: a first save waits for the check; CheckBeforeUpdate: bringing the file up to date
        // waits for it; CheckBeforeCompact: a compaction waits for it; CheckBeforeRun: an estimate's
        // run waits for it before its first write (each with the check's progress); CheckBeforeSave: a
        // save waits for the later check of a table the check left out.
        enum class Work {
            Update,
            Check,
            CheckBeforeUpdate,
            CheckBeforeCompact,
            CheckBeforeRun,
            Compact,
            CheckBeforeSave
        };
        QString path;
        int percent = 0;
        bool done = false;
        Work work = Work::Update;
    };
    static void setUpdateNotice(std::function<void(const UpdateProgress&)> notice);
    static void tellUpdate(const UpdateProgress& progress);

    // Whether an estimate run (of any estimate, by any version of the program) holds its mark on the
    // survey file at `path`. The layout of a file is not brought up to date while one does: a run of
    // an earlier version would finish into the new layout without what it keeps. The marks belong to
    // the estimation layer, which the program registers here; without it no run is known of.
    static void setRunMarkTest(std::function<bool(const QString& path)> test);
    static bool runMarkHeld(const QString& path);
};

} // namespace dao
