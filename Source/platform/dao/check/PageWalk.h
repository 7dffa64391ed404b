#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

struct sqlite3_file;

namespace dao::detail {

// The pages of a survey file as its trees and free list use them, read through SQLite's own
// handle of the file while the caller holds a read transaction, a few pages at a time: each call
// goes on where the last one stopped, so that no read transaction lasts long. What it checks of
// each page is what the file's layout demands of it: the kind of page its tree expects, its cells
// and free blocks inside the page and clear of one another, the free bytes it declares, the order
// of the keys of a table, records whose header matches their length, overflow chains of the length
// their record needs, every leaf of a tree at one depth, and every page used once only, by one
// tree or by the free list. A write may reuse a free page, so a page both free and in use is
// damage that grows.
//
// Between two calls other programs may commit. The walk then goes on from where it was in the
// tree as it is now: pages another program changed meanwhile are read as they are, some may be
// read twice and some not at all, and a page that two references seem to claim is damage only
// when both references hold in one state of the file (they are read again before it is said).
class PageWalk {
public:
    struct Tree {
        QString name; // of the table or index, for messages
        quint32 root = 0;
        bool table = false; // a table's tree (keyed by rowid), else an index's
    };
    enum class Step { Done, Paused, Damaged, Failed };

    explicit PageWalk(sqlite3_file* file);

    // What is wrong with the header of the file, as the file's layout lays it down; empty when it
    // holds (or the file is empty). For a file SQLite would not read: its own error says less.
    static QString headerFault(sqlite3_file* file);

    // Starts over on the file as it is in the caller's read transaction.
    Step start(std::vector<Tree> trees);
    // Tells the walk that others committed since the last call: what it keeps of pages it read
    // earlier is read again before it is relied on.
    void fileChanged() { ++m_epoch; }
    // Walks on until every tree is done or `goOn` answers false (asked between pages).
    Step walk(const std::function<bool()>& goOn);
    // Walks the free list and settles what it shares with the trees; one call, in one read
    // transaction.
    Step walkFreeList();
    // The entries of one tree counted in one state of the file: rows of a table, entries of an
    // index. Reads only what counting needs, and nothing when the tree was counted (or walked
    // whole) since others last committed. -1 when `goOn` said stop, or (step() tells) the tree is
    // damaged or could not be read.
    qint64 count(std::size_t tree, const std::function<bool()>& goOn);
    // The entries of two trees as counted in one and the same state of the file; false when they
    // were not.
    bool countedTogether(std::size_t a, std::size_t b, qint64& entriesOfA, qint64& entriesOfB) const;
    Step step() const { return m_step; }

    // Pages of each tree as walked (overflow pages included).
    qint64 pagesOf(std::size_t tree) const { return tree < m_pages.size() ? m_pages[tree] : 0; }
    // Pages of every tree walked so far.
    qint64 pagesWalked() const {
        qint64 pages = 0;
        for (const qint64 p : m_pages)
            pages += p;
        return pages;
    }
    // The entries of a tree as the walk counted them (in more than one state of the file when
    // others committed meanwhile).
    qint64 entriesOf(std::size_t tree) const { return tree < m_entries.size() ? m_entries[tree] : -1; }
    quint32 epoch() const { return m_epoch; }
    // Pages read so far (of the trees, the free list and the counts), each time it was read.
    qint64 pagesRead() const { return m_pagesRead; }
    // What was found when a step answered Damaged, or why it failed.
    const QString& finding() const { return m_finding; }

private:
    enum class Ref : quint8 { None, Root, Child, FirstOverflow, NextOverflow, FreeTrunk, FreeLeaf, Reserved };
    struct Claim {
        quint32 from = 0;  // the page whose reference was followed (0 for a root)
        quint32 epoch = 0; // when the reference was read
        quint32 owner = 0; // tree index + 1; kFree for the free list
        quint16 slot = 0;  // which reference of `from`
        Ref ref = Ref::None;
    };
    struct Frame {
        quint32 page = 0;
        std::size_t next = 0; // the next child to walk
        std::vector<quint32> children;
        std::vector<qint64> keys; // a table's interior keys
        qint64 low = 0, high = 0; // a table's keys in this subtree lie in (low, high]
        bool hasLow = false, hasHigh = false;
    };
    enum class Claimed { Fresh, Again, Damaged, Failed };
    static constexpr quint32 kFree = 0xFFFFFFFFu;

    Step readLayout();
    bool readPage(quint32 page, std::vector<unsigned char>& into);
    bool readBytes(quint32 page, int offset, int length, unsigned char* into);
    int headerOffset(quint32 page) const { return page == 1 ? 100 : 0; }
    QString pageName(quint32 page, quint32 owner) const;
    QString ownerName(quint32 owner) const;
    Step damaged(const QString& text);
    Step failed(const QString& text);

    Claimed claim(quint32 page, quint32 owner, quint32 from, quint16 slot, Ref ref);
    bool stillReferenced(quint32 page);
    bool references(quint32 from, quint16 slot, Ref ref, quint32 page);

    // Checks one b-tree page of tree t read into m_page; fills `frame` for an interior page.
    Step checkPage(std::size_t t, quint32 page, int depth, const Frame* parent, std::size_t childIndex,
                   Frame& frame, bool& interior);
    Step walkOverflow(std::size_t t, quint32 cellPage, quint16 cell, quint32 first, qint64 bytes);
    Step refreshPath(std::size_t t);
    void bounds(const Frame* parent, std::size_t childIndex, Frame& frame) const;

    sqlite3_file* m_file = nullptr;
    quint32 m_pageSize = 0;
    quint32 m_usable = 0;
    quint32 m_pageCount = 0;
    quint32 m_epoch = 1;
    quint32 m_layoutRead = 0; // the epoch the page count was read in
    std::vector<Tree> m_trees;
    std::vector<qint64> m_pages;
    std::vector<qint64> m_entries;
    std::vector<quint32> m_countedIn; // the state a tree's walk began in; 0 when others committed since
    struct Counted {
        quint32 epoch = 0; // the state of the file the count holds for; 0: none
        qint64 entries = 0;
    };
    std::vector<Counted> m_counted;
    std::vector<Claim> m_claims;
    std::size_t m_tree = 0;
    std::vector<Frame> m_path;
    quint32 m_pathEpoch = 0;
    bool m_treeStarted = false;
    int m_leafDepth = -1;
    qint64 m_lastKey = 0; // of the current table tree: every key up to here was walked
    bool m_hasLastKey = false;
    std::vector<unsigned char> m_page;
    std::vector<unsigned char> m_other;
    QString m_finding;
    Step m_step = Step::Done; // what the last damage or failure made of the step
    qint64 m_pagesRead = 0;
};

} // namespace dao::detail
