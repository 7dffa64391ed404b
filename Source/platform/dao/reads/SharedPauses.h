#pragma once

#include <QtGlobal>
#include <memory>

struct sqlite3;
struct sqlite3_file;

namespace dao::detail {

// Whether a connection (of any program) holds the file to write, as SQLite's own handle of it tells
// (its reserved-lock test); false when the handle cannot tell.
bool writerHolds(sqlite3_file* file);

// The pauses that the program's readers of one survey file leave other programs, kept together.
//
// Each of the program's readers that read a file in pieces (the damage check, a column sort, a
// filter's judges, an estimate's start, the windows' cells) ends its pieces so that another
// program's save, which can commit only once no reader is left, gets in. But SQLite's file layer
// counts read locks per process: while one connection of the program holds the file's read lock,
// another of the program gets it without asking the file, even while another program waits to
// commit. Two readers of the program whose pieces overlap could so take turns holding the lock and
// leave the writer no pause at all, however short each piece.
//
// So every piece passes through here. It begins at once while no writer is seen (the reserved-lock
// test through SQLite's own handle of the file), and when no other piece of the program is under
// way. Once a writer is seen, it waits until every piece under way has ended: the program then
// holds no read lock, so the next piece's must come from the file, which lets a writer that waits
// to commit go first. The pieces that waited then begin together, and a piece that comes after
// them waits for the next such moment while the writer is still seen. A writer so waits for the
// pieces that were under way when it came, each as short as its reader makes it, never for a chain
// of them; and no reader waits for another longer than its pieces last.
//
// One per file in the process (found by device and inode, whatever name it was opened by). A thread
// with a piece under way begins another within it at once (the windows paint while a read's piece is
// under way, and read their cells).
class SharedPauses {
public:
    // No file: pieces begin at once.
    SharedPauses() = default;
    // The pauses of the file that the connection reads, seen through the connection's handle of it.
    explicit SharedPauses(sqlite3* db);

    // Lets a piece begin; false when it could not within `waitMs` (-1: as long as it takes), and the
    // piece is not begun.
    bool enter(qint64 waitMs = -1) const;
    // Ends the piece that enter() began, on the thread that began it.
    void leave() const;
    // Whether a piece waits to begin, for a writer seen: a piece under way that can end early lets it
    // begin sooner (the writer is let in first either way). Cheap enough to ask between rows.
    bool othersWait() const;

    // A piece for the life of the object, when it could begin within `waitMs`.
    class Piece {
    public:
        explicit Piece(const SharedPauses& pauses, qint64 waitMs = -1)
            : m_pauses(pauses), m_entered(pauses.enter(waitMs)) {}
        ~Piece() {
            if (m_entered) m_pauses.leave();
        }
        Piece(const Piece&) = delete;
        Piece& operator=(const Piece&) = delete;
        bool entered() const { return m_entered; }

    private:
        const SharedPauses& m_pauses;
        bool m_entered;
    };

    // What the pieces of the program have cost other programs, since the file was first read so.
    struct Figures {
        int writersSeen = 0; // times a piece waited because another connection wanted to write
        // The longest from a piece first seeing a writer until no piece of the program was under way:
        // what the program's pieces together kept that writer waiting at most, once it was seen.
        qint64 longestHoldMs = 0;
    };
    Figures figures() const;

    struct File; // the pieces of one file under way

private:
    std::shared_ptr<File> m_file;
    sqlite3_file* m_handle = nullptr;
};

} // namespace dao::detail
