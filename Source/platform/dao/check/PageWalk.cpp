/*
 * Checks a SQLite database file by reading its pages straight through the VFS file handle, testing
 * each b-tree page against the file format and recording in m_claims which tree, free list or
 * reserved role uses each page. start() reads the header and resets the per-tree state. walk()
 * then goes depth-first through the trees, keeping a path of Frames so it can stop whenever goOn
 * answers false and carry on later. walkFreeList() claims the free-list pages, and count() counts
 * a tree's entries level by level. When m_epoch moves on between calls, the layout is read again
 * and the path is rebuilt. A page claimed in an older epoch is reported as used twice only if its
 * old reference still holds. Every finding goes to m_finding, with Step::Damaged for content and
 * Step::Failed for reads.
 */
#include "dao/check/PageWalk.h"

#include "dao/PageBytes.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace dao::detail {

namespace {

// Bytes of a record body taken by one serial type. Types 0 to 9 are fixed, and types 8 and 9 store
// nothing. Types from 12 up are blobs and text of (type - 12) / 2 bytes, which integer division
// also gives for odd text types: type 19 gives 3. recordFits rejects types 10 and 11 before
// asking.
qint64 serialSize(quint64 type) {
    static const qint64 sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10) return sizes[type];
    return qint64((type - 12) / 2);
}

// One cell of a b-tree page, as the page's kind lays it out.
struct Cell {
    int size = 0;         // bytes the cell takes in the page
    quint32 child = 0;    // interior pages: the left child
    qint64 key = 0;       // tables: the rowid (leaf) or the divider (interior)
    qint64 payload = 0;   // bytes of the record
    int local = 0;        // bytes of the record in the page
    int header = 0;       // offset of the record in the cell
    quint32 overflow = 0; // first overflow page, 0 when none
};

// Reads the cell at offset pc of a page of the given kind; false when it does not fit the page.
bool readCell(const unsigned char* data, int kind, int pc, quint32 usable, Cell& cell) {
    // The cell's varints may run to the end of the usable area and no further. Every return of
    // false leaves cell partly filled.
    const unsigned char* p = data + pc;
    const unsigned char* end = data + usable;
    cell = Cell();
    int at = 0;
    // Interior pages (kinds 2 and 5) begin each cell with a 4-byte left child.
    if (kind == 2 || kind == 5) {
        if (pc + 4 > int(usable)) return false;
        cell.child = get4(p);
        at = 4;
    }
    // A table's interior cell holds only the child and a divider rowid, so it has no payload and
    // no overflow.
    if (kind == 5) {
        quint64 key = 0;
        const int n = varint(p + at, end, key);
        if (n == 0) return false;
        cell.key = qint64(key);
        cell.size = at + n;
        return true;
    }
    quint64 payload = 0;
    int n = varint(p + at, end, payload);
    // The payload is capped at 0x7FFFFFFF so that the int arithmetic on local sizes below cannot
    // overflow.
    if (n == 0 || payload > quint64(0x7FFFFFFF)) return false;
    at += n;
    // Only table leaves carry the rowid, right after the payload size.
    if (kind == 13) {
        quint64 key = 0;
        n = varint(p + at, end, key);
        if (n == 0) return false;
        cell.key = qint64(key);
        at += n;
    }
    cell.payload = qint64(payload);
    cell.header = at;
    // How much of a record a page keeps, and where its overflow pointer goes, as the file's layout
    // lays down.
    const qint64 u = usable;
    // With usable 4096, a table leaf keeps up to 4061 bytes in the page and an index page up to
    // 1002. minLocal is 489 for both.
    const qint64 maxLocal = kind == 13 ? u - 35 : (u - 12) * 64 / 255 - 23;
    const qint64 minLocal = (u - 12) * 32 / 255 - 23;
    if (cell.payload <= maxLocal) {
        cell.local = int(cell.payload);
        // A cell takes at least 4 bytes of the page, which is what the cell-area accounting in
        // checkPage expects.
        cell.size = std::max(4, at + cell.local);
    } else {
        // Example with usable 4096 and a table leaf payload of 5000: k = 489 + (5000 - 489) % 4092
        // = 908, which is at most maxLocal, so 908 bytes stay in the page and a 4-byte overflow
        // pointer follows them.
        const qint64 k = minLocal + (cell.payload - minLocal) % (u - 4);
        cell.local = int(k <= maxLocal ? k : minLocal);
        if (pc + at + cell.local + 4 > int(usable)) return false;
        cell.overflow = get4(p + at + cell.local);
        cell.size = at + cell.local + 4;
    }
    return pc + cell.size <= int(usable);
}

// Whether a record's header agrees with its length; a header that goes on into the overflow
// pages is taken as it is.
bool recordFits(const unsigned char* record, int local, qint64 payload) {
    // The record header starts with its own size as a varint, and that size counts the varint too.
    const unsigned char* end = record + local;
    quint64 headerSize = 0;
    const int n = varint(record, end, headerSize);
    // A header-size varint that runs past the local bytes cannot be judged here, so the record
    // passes.
    if (n == 0) return true;
    if (headerSize < quint64(n) || qint64(headerSize) > payload) return false;
    // Part of the header lies in overflow pages, so the types cannot all be read from this page
    // and the record passes.
    if (qint64(headerSize) > local) return true;
    qint64 body = 0;
    int at = n;
    // The body sizes of all serial types are summed. For a header of 3, 1, 15 the body takes 1 + 1
    // bytes, so the payload must be exactly 5.
    while (at < int(headerSize)) {
        quint64 type = 0;
        const int m = varint(record + at, record + headerSize, type);
        if (m == 0 || type == 10 || type == 11) return false;
        body += serialSize(type);
        at += m;
    }
    return qint64(headerSize) + body == payload;
}

} // namespace

PageWalk::PageWalk(sqlite3_file* file) : m_file(file) {}

// Checks a file's 100-byte header on its own. An empty string means either no fault or nothing to
// judge: no file, no size, an empty file, or a read error other than a short read.
QString PageWalk::headerFault(sqlite3_file* file) {
    if (!file || !file->pMethods) return {};
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size == 0) return {};
    unsigned char h[100];
    const int rc = file->pMethods->xRead(file, h, 100, 0);
    if (rc == SQLITE_IOERR_SHORT_READ) return QStringLiteral("the file is shorter than its header");
    if (rc != SQLITE_OK) return {};
    if (std::memcmp(h, "SQLite format 3", 16) != 0)
        return QStringLiteral("the header of the file does not name the database's format");
    // The page size is stored in 2 bytes, with the value 1 standing for 65536.
    const quint32 pageSize = get2(h + 16) == 1 ? 65536u : get2(h + 16);
    // The page size must be a power of two of at least 512. The reserved bytes at the end of each
    // page (byte 20) must leave at least 480 usable bytes.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || h[20] > pageSize - 480)
        return QStringLiteral("the header of the file gives no valid page size");
    // The read and write versions (bytes 18 and 19) must each be 1 or 2.
    if (h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2)
        return QStringLiteral("the header of the file gives no valid journal mode");
    // The payload fractions are fixed by the format, and maxLocal and minLocal in readCell rely on
    // exactly these values.
    if (h[21] != 64 || h[22] != 32 || h[23] != 32)
        return QStringLiteral("the header of the file gives no valid share of a page for a record");
    const quint32 format = get4(h + 44);
    if (format < 1 || format > 4)
        return QStringLiteral("the header of the file gives no valid layout format");
    const quint32 encoding = get4(h + 56);
    if (encoding > 3) return QStringLiteral("the header of the file gives no valid text encoding");
    // The file must hold at least one whole page.
    if (sqlite3_int64(pageSize) > size) return QStringLiteral("the file is shorter than its first page");
    return {};
}

bool PageWalk::readBytes(quint32 page, int offset, int length, unsigned char* into) {
    // Pages are numbered from 1, so page 1 starts at offset 0.
    const sqlite3_int64 at = sqlite3_int64(page - 1) * m_pageSize + offset;
    // Each read counts at least one page, and a read of several pages counts as that many.
    m_pagesRead += std::max<qint64>(1, length / qint64(m_pageSize));
    const int rc = m_file->pMethods->xRead(m_file, into, length, at);
    if (rc == SQLITE_OK) return true;
    // A short read means the page lies past the end of the file, which is damage. Any other error
    // is a failed read. Either way m_step and m_finding are set, so callers return m_step.
    if (rc == SQLITE_IOERR_SHORT_READ)
        damaged(QStringLiteral("page %1 lies beyond the end of the file").arg(page));
    else
        failed(QStringLiteral("page %1 could not be read (error %2)").arg(page).arg(rc));
    return false;
}

bool PageWalk::readPage(quint32 page, std::vector<unsigned char>& into) {
    into.resize(m_pageSize);
    return readBytes(page, 0, int(m_pageSize), into.data());
}

// Damaged says the file's content breaks the format. Failed says the check itself could not go on.
PageWalk::Step PageWalk::damaged(const QString& text) {
    m_finding = text;
    return m_step = Step::Damaged;
}

PageWalk::Step PageWalk::failed(const QString& text) {
    m_finding = text;
    return m_step = Step::Failed;
}

// Owners are tree indexes plus one. Owner 0, as used by reserved pages, and numbers past the trees
// are named as the file.
QString PageWalk::ownerName(quint32 owner) const {
    if (owner == kFree) return QStringLiteral("the free list");
    if (owner == 0 || owner > m_trees.size()) return QStringLiteral("the file");
    return m_trees[owner - 1].name;
}

QString PageWalk::pageName(quint32 page, quint32 owner) const {
    return QStringLiteral("page %1 of %2").arg(page).arg(ownerName(owner));
}

// m_claims keeps one Claim per page number, with slot 0 unused. Setting m_pageSize to 0 lets
// readLayout take whatever page size the header gives.
PageWalk::Step PageWalk::start(std::vector<Tree> trees) {
    m_trees = std::move(trees);
    m_finding.clear();
    m_pageSize = 0;
    m_pageCount = 0;
    m_claims.assign(1, Claim());
    const Step step = readLayout();
    if (step != Step::Done) return step;
    // The per-tree tallies are sized only after the layout has read, because a failed start leaves
    // them as they were.
    m_pages.assign(m_trees.size(), 0);
    m_entries.assign(m_trees.size(), 0);
    m_countedIn.assign(m_trees.size(), 0);
    m_counted.assign(m_trees.size(), Counted());
    m_tree = 0;
    m_treeStarted = false;
    m_path.clear();
    m_pathEpoch = m_epoch;
    return Step::Done;
}

PageWalk::Step PageWalk::readLayout() {
    // The epoch is recorded before any read, so a failure below is not retried within the same
    // epoch.
    m_layoutRead = m_epoch;
    unsigned char header[100];
    if (m_file->pMethods->xRead(m_file, header, 100, 0) != SQLITE_OK)
        return failed(QStringLiteral("the header of the file could not be read"));
    const quint32 pageSize = get2(header + 16) == 1 ? 65536u : get2(header + 16);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || header[20] > pageSize - 480)
        return damaged(QStringLiteral("the header of the file gives no valid page size"));
    // Only a compaction changes the page size, and it changes the layout's version too: the caller
    // starts over then.
    if (m_pageSize != 0 && (pageSize != m_pageSize || m_usable != pageSize - header[20]))
        return failed(QStringLiteral("the file was rebuilt during its check"));
    m_pageSize = pageSize;
    m_usable = m_pageSize - header[20];
    sqlite3_int64 size = 0;
    if (m_file->pMethods->xFileSize(m_file, &size) != SQLITE_OK)
        return failed(QStringLiteral("the size of the file could not be read"));
    // Only whole pages of the file count.
    const quint32 inFile = quint32(size / m_pageSize);
    // The page count of the header holds only when the last writer that changed the file set it.
    const bool headerCount = get4(header + 28) > 0 && get4(header + 92) == get4(header + 24);
    const quint32 pages = headerCount ? get4(header + 28) : inFile;
    if (pages > inFile)
        return damaged(
            QStringLiteral("the file holds %1 pages but its header counts %2").arg(inFile).arg(pages));
    // Pages added since are new to the walk; pages that no tree may use are marked as such: the
    // one that holds the lock bytes of a file over 1 GB, and the pointer maps of a file that
    // vacuums itself.
    const quint32 before = m_pageCount;
    m_pageCount = pages;
    // m_claims only grows, so claims on pages past a smaller count stay in place.
    if (m_claims.size() < std::size_t(m_pageCount) + 1)
        m_claims.resize(std::size_t(m_pageCount) + 1, Claim());
    // Only pages beyond the previous count are marked. A page reserved in an earlier read keeps
    // its claim.
    const auto reserve = [&](quint32 page) {
        if (page > before && page <= m_pageCount) m_claims[page] = {0, m_epoch, 0, 0, Ref::Reserved};
    };
    // The lock page holds byte offset 1 GB. With 4096-byte pages it is page 262145, and files
    // smaller than that never reach it.
    const quint32 lockPage = quint32(0x40000000u / m_pageSize) + 1;
    reserve(lockPage);
    // A nonzero value at byte 52 means the file keeps pointer maps.
    if (get4(header + 52) != 0) {
        // One pointer map describes usable / 5 pages, one 5-byte entry each. With usable 4096 the
        // maps sit at pages 2, 822, 1642 and so on.
        const quint32 every = m_usable / 5 + 1;
        for (quint32 map = 2; map <= m_pageCount; map += every)
            reserve(map == lockPage ? map + 1 : map);
    }
    return Step::Done;
}

// Claims page for owner, reached from page from through the reference ref at slot. Fresh means
// newly taken and Again means the same reference was seen before, in which case the walk skips
// what lies beneath it. Damaged and Failed leave m_step and m_finding set.
PageWalk::Claimed PageWalk::claim(quint32 page, quint32 owner, quint32 from, quint16 slot, Ref ref) {
    Claim& held = m_claims[page];
    const Claim wanted{from, m_epoch, owner, slot, ref};
    if (held.ref == Ref::None) {
        held = wanted;
        return Claimed::Fresh;
    }
    if (held.ref == Ref::Reserved) {
        damaged(QStringLiteral("%1 uses page %2, which no tree may use").arg(ownerName(owner)).arg(page));
        return Claimed::Damaged;
    }
    // The same reference already claimed the page, so its epoch is refreshed and the caller does
    // not walk it again.
    if (held.from == from && held.slot == slot && held.ref == ref && held.owner == owner) {
        held.epoch = m_epoch;
        return Claimed::Again;
    }
    // A claim from an older state of the file may be stale. The page moved if its old referrer no
    // longer points at it, and then the new claim replaces it.
    if (held.epoch != m_epoch) {
        // m_step is reset so that a failed read inside stillReferenced shows up as a changed step.
        m_step = Step::Done;
        const bool holds = stillReferenced(page);
        if (m_step != Step::Done) return Claimed::Failed;
        if (!holds) {
            m_claims[page] = wanted;
            return Claimed::Fresh;
        }
    }
    damaged(QStringLiteral("page %1 is used twice, by %2 and by %3")
                .arg(page)
                .arg(ownerName(m_claims[page].owner), ownerName(owner)));
    return Claimed::Damaged;
}

bool PageWalk::stillReferenced(quint32 page) {
    // Up the references that led to the page, until one read in this state of the file; only a
    // chain that holds all the way counts as read now.
    std::vector<quint32> chain;
    // The chain is bounded by the page count, so a cycle of stale references cannot loop forever.
    for (quint32 p = page; chain.size() <= m_pageCount;) {
        const Claim& c = m_claims[p];
        // A claim read in this epoch, a root or a reserved page anchors the chain, and every link
        // on the way up is then marked current.
        if (c.epoch == m_epoch || c.ref == Ref::Root || c.ref == Ref::Reserved) {
            for (quint32 held : chain)
                m_claims[held].epoch = m_epoch;
            return true;
        }
        // Free-list claims are not followed upward, and the page counts as no longer held.
        if (c.ref == Ref::FreeTrunk || c.ref == Ref::FreeLeaf) return false;
        // The referrer must lie in the file and still point at p through the same slot and kind.
        if (c.from == 0 || c.from > m_pageCount || !references(c.from, c.slot, c.ref, p)) return false;
        chain.push_back(p);
        p = c.from;
    }
    return false;
}

// Rereads page from and reports whether its reference ref at slot still leads to page. It reads
// into m_other so that the page the walk holds in m_page stays intact.
bool PageWalk::references(quint32 from, quint16 slot, Ref ref, quint32 page) {
    // An overflow page's next pointer is its first 4 bytes.
    if (ref == Ref::NextOverflow) {
        unsigned char next[4];
        if (!readBytes(from, 0, 4, next)) return false;
        return get4(next) == page;
    }
    if (!readPage(from, m_other)) return false;
    const unsigned char* data = m_other.data();
    const int hdr = headerOffset(from);
    const int kind = data[hdr];
    if (kind != 2 && kind != 5 && kind != 10 && kind != 13) return false;
    const bool interior = kind == 2 || kind == 5;
    const quint32 cells = get2(data + hdr + 3);
    if (ref == Ref::Child) {
        if (!interior || slot > cells) return false;
        // A child slot equal to the cell count names the right-most child in the page header.
        if (slot == cells) return get4(data + hdr + 8) == page;
    } else if (slot >= cells) {
        return false;
    }
    const int pointer = hdr + (interior ? 12 : 8) + 2 * slot;
    if (pointer + 2 > int(m_usable)) return false;
    const int pc = int(get2(data + pointer));
    Cell cell;
    if (pc >= int(m_usable) || !readCell(data, kind, pc, m_usable, cell)) return false;
    // Child references compare the cell's left child, and overflow references compare its first
    // overflow page.
    return ref == Ref::Child ? cell.child == page : cell.overflow == page;
}

// On a table interior page, child i takes the keys in the range (keys[i - 1], keys[i]], and the
// first and last children inherit the parent's outer bounds. For parent keys 10 and 20 the middle
// child must keep every key above 10 and at most 20.
void PageWalk::bounds(const Frame* parent, std::size_t childIndex, Frame& frame) const {
    // Only a table's interior pages carry keys, one fewer than their children.
    if (!parent || parent->keys.size() + 1 != parent->children.size()) return;
    frame.hasLow = childIndex > 0 ? true : parent->hasLow;
    frame.low = childIndex > 0 ? parent->keys[childIndex - 1] : parent->low;
    frame.hasHigh = childIndex < parent->keys.size() ? true : parent->hasHigh;
    frame.high = childIndex < parent->keys.size() ? parent->keys[childIndex] : parent->high;
}

// Checks the page already read into m_page. It fills frame with the children (and, for tables, the
// divider keys) and sets interior. Entries are counted into m_entries as each page is checked.
PageWalk::Step PageWalk::checkPage(std::size_t t, quint32 page, int depth, const Frame* parent,
                                   std::size_t childIndex, Frame& frame, bool& interior) {
    const Tree& tree = m_trees[t];
    const quint32 owner = quint32(t) + 1;
    const unsigned char* data = m_page.data();
    const int hdr = headerOffset(page);
    const int kind = data[hdr];
    const bool kindFits = tree.table ? (kind == 5 || kind == 13) : (kind == 2 || kind == 10);
    if (!kindFits)
        return damaged(
            QStringLiteral("%1 is not a page of its tree (kind %2)").arg(pageName(page, owner)).arg(kind));
    interior = kind == 2 || kind == 5;
    // Every kind except a table interior page holds entries, since an index's interior cells are
    // entries too.
    if (kind != 5) m_entries[t] += get2(data + hdr + 3);
    if (!interior) {
        // The first leaf fixes the depth that every later leaf must share. An interior page at or
        // below that depth is damage as well.
        if (m_leafDepth < 0) m_leafDepth = depth;
        if (depth != m_leafDepth)
            return damaged(QStringLiteral("the leaves of %1 lie at different depths").arg(tree.name));
    } else if (m_leafDepth >= 0 && depth >= m_leafDepth) {
        return damaged(QStringLiteral("the leaves of %1 lie at different depths").arg(tree.name));
    }
    const int headerSize = interior ? 12 : 8;
    const quint32 cells = get2(data + hdr + 3);
    // A content-area start of 0 means 65536.
    const quint32 content = get2(data + hdr + 5) == 0 ? 65536u : get2(data + hdr + 5);
    const quint32 pointersEnd = quint32(hdr + headerSize) + 2 * cells;
    if (pointersEnd > content || content > m_usable)
        return damaged(QStringLiteral("%1 claims more cells than it can hold").arg(pageName(page, owner)));

    bounds(parent, childIndex, frame);
    std::vector<std::pair<quint32, quint32>> used;
    used.reserve(cells + 8);
    qint64 previousKey = 0;
    bool hasPreviousKey = false;
    for (quint32 i = 0; i < cells; ++i) {
        const quint32 pc = get2(data + hdr + headerSize + 2 * i);
        Cell cell;
        // A cell must start inside the content area, leaving room for the minimal 4 bytes.
        if (pc < content || pc > m_usable - 4 || !readCell(data, kind, int(pc), m_usable, cell))
            return damaged(
                QStringLiteral("cell %1 of %2 lies outside its page").arg(i).arg(pageName(page, owner)));
        used.emplace_back(pc, pc + quint32(cell.size));
        if (tree.table) {
            // Keys rise through a table's pages, each within what its parent leaves to it.
            const bool order =
                !hasPreviousKey || (interior ? cell.key >= previousKey : cell.key > previousKey);
            if (!order || (frame.hasLow && cell.key <= frame.low) || (frame.hasHigh && cell.key > frame.high))
                return damaged(QStringLiteral("rowid %1 of %2 is out of order")
                                   .arg(cell.key)
                                   .arg(pageName(page, owner)));
            previousKey = cell.key;
            hasPreviousKey = true;
        }
        if (interior) {
            // Page 1 can never be a child, so children must lie between 2 and the page count.
            if (cell.child < 2 || cell.child > m_pageCount)
                return damaged(QStringLiteral("%1 refers to page %2, which the file does not hold")
                                   .arg(pageName(page, owner))
                                   .arg(cell.child));
            frame.children.push_back(cell.child);
            if (tree.table) frame.keys.push_back(cell.key);
        }
        if (kind != 5) {
            if (!recordFits(data + pc + cell.header, cell.local, cell.payload))
                return damaged(QStringLiteral("the record of cell %1 of %2 is damaged")
                                   .arg(i)
                                   .arg(pageName(page, owner)));
            if (cell.payload > cell.local || cell.overflow != 0) {
                // A record larger than its local part has its overflow chain walked and claimed
                // under this cell's slot.
                const Step step = walkOverflow(t, page, quint16(i), cell.overflow, cell.payload - cell.local);
                if (step != Step::Done) return step;
                // The page data is fetched again from m_page after the overflow walk, which does
                // reads and claims of its own.
                data = m_page.data();
            }
        }
    }
    if (interior) {
        const quint32 right = get4(data + hdr + 8);
        if (right < 2 || right > m_pageCount)
            return damaged(QStringLiteral("%1 refers to page %2, which the file does not hold")
                               .arg(pageName(page, owner))
                               .arg(right));
        frame.children.push_back(right);
    }
    // Free blocks: a chain in rising order inside the cell area.
    quint32 previous = 0;
    // guard stops a free-block chain that loops. Usable / 4 is more blocks than a page can hold.
    for (quint32 block = get2(data + hdr + 1), guard = 0; block != 0; block = get2(data + block), ++guard) {
        if (block < content || block > m_usable - 4 || (previous != 0 && block <= previous) ||
            guard > m_usable / 4)
            return damaged(
                QStringLiteral("the free blocks of %1 are out of order").arg(pageName(page, owner)));
        const quint32 size = get2(data + block + 2);
        if (size < 4 || block + size > m_usable)
            return damaged(QStringLiteral("a free block of %1 runs past its end").arg(pageName(page, owner)));
        used.emplace_back(block, block + size);
        previous = block;
    }
    // Every byte of the cell area is a cell's, a free block's, or one of the fragments the page
    // counts.
    std::sort(used.begin(), used.end());
    quint32 gaps = 0;
    quint32 at = content;
    for (const auto& [start, end] : used) {
        if (start < at)
            return damaged(QStringLiteral("two cells of %1 share bytes").arg(pageName(page, owner)));
        gaps += start - at;
        at = end;
    }
    gaps += m_usable - at;
    if (gaps != data[hdr + 7])
        return damaged(QStringLiteral("%1 counts %2 fragmented bytes but has %3")
                           .arg(pageName(page, owner))
                           .arg(data[hdr + 7])
                           .arg(gaps));
    // A table leaf's upper bound becomes the last key walked. refreshPath resumes after it,
    // because every key up to that bound has now been seen.
    if (!interior && tree.table && frame.hasHigh) {
        m_lastKey = frame.high;
        m_hasLastKey = true;
    }
    return Step::Done;
}

// Claims and counts the overflow pages of one cell. The first page is referred to by the cell
// itself and each later one by its predecessor's next pointer.
PageWalk::Step PageWalk::walkOverflow(std::size_t t, quint32 cellPage, quint16 cell, quint32 first,
                                      qint64 bytes) {
    const quint32 owner = quint32(t) + 1;
    // Each overflow page holds usable - 4 bytes after its next pointer, so the chain needs a
    // rounded-up quotient of pages. For 5000 bytes with usable 4096 that is (5000 + 4091) / 4092 =
    // 2.
    const qint64 expected = (bytes + m_usable - 5) / (m_usable - 4);
    qint64 length = 0;
    quint32 from = cellPage;
    quint16 slot = cell;
    Ref ref = Ref::FirstOverflow;
    for (quint32 page = first; page != 0;) {
        // One page more than the record needs is damage, and this check also stops a chain that
        // loops.
        if (length == expected)
            return damaged(QStringLiteral("an overflow chain of %1 is longer than its record")
                               .arg(pageName(cellPage, owner)));
        if (page < 2 || page > m_pageCount)
            return damaged(
                QStringLiteral("an overflow chain of %1 refers to page %2, which the file does not hold")
                    .arg(pageName(cellPage, owner))
                    .arg(page));
        const Claimed claimed = claim(page, owner, from, slot, ref);
        if (claimed == Claimed::Damaged || claimed == Claimed::Failed) return m_step;
        // This chain was already claimed through the same reference in this epoch, so the rest of
        // it was walked before.
        if (claimed == Claimed::Again) return Step::Done;
        unsigned char next[4];
        if (!readBytes(page, 0, 4, next)) return m_step;
        // Overflow pages are counted into the tree's pages as well.
        ++m_pages[t];
        ++length;
        from = page;
        slot = 0;
        ref = Ref::NextOverflow;
        page = get4(next);
    }
    if (length != expected)
        return damaged(QStringLiteral("an overflow chain of %1 has %2 pages but its record needs %3")
                           .arg(pageName(cellPage, owner))
                           .arg(length)
                           .arg(expected));
    return Step::Done;
}

PageWalk::Step PageWalk::refreshPath(std::size_t t) {
    // The pages the walk stands on were read before others committed: read them again, and go
    // on from the same place (for a table, from the same key) in the tree as it is now.
    const std::vector<Frame> old = std::move(m_path);
    m_path.clear();
    // The new path belongs to the current epoch, and leaf depth is learned again from the tree as
    // it now stands.
    m_pathEpoch = m_epoch;
    m_leafDepth = -1;
    const Tree& tree = m_trees[t];
    quint32 page = tree.root;
    for (std::size_t level = 0; level < old.size(); ++level) {
        if (!readPage(page, m_page)) return m_step;
        const unsigned char* data = m_page.data();
        const int hdr = headerOffset(page);
        const int kind = data[hdr];
        // Any page that is no longer an interior page of the tree's kind ends the rebuilt path
        // there, and the walk goes on from that point.
        if (kind != (tree.table ? 5 : 2)) return Step::Done; // the tree shrank below the walk
        Frame frame;
        frame.page = page;
        // next was advanced past the child this page was reached through, so next - 1 is its
        // index.
        bounds(m_path.empty() ? nullptr : &m_path.back(), m_path.empty() ? 0 : m_path.back().next - 1, frame);
        const quint32 cells = get2(data + hdr + 3);
        for (quint32 i = 0; i < cells; ++i) {
            Cell cell;
            const int pointer = hdr + 12 + 2 * int(i);
            if (pointer + 2 > int(m_usable)) return Step::Done;
            const int pc = int(get2(data + pointer));
            if (pc >= int(m_usable) || !readCell(data, kind, pc, m_usable, cell)) return Step::Done;
            frame.children.push_back(cell.child);
            if (tree.table) frame.keys.push_back(cell.key);
        }
        frame.children.push_back(get4(data + hdr + 8));
        const bool inside = level + 1 < old.size();
        std::size_t at = std::min(old[level].next, frame.children.size());
        // For a table, the walk resumes at the first child whose divider exceeds the last key
        // walked. With keys 10, 20, 30 and a last key of 20 that is child 2, covering (20, 30].
        // With no greater key it is the right-most child.
        if (tree.table && m_hasLastKey) {
            at = frame.keys.size();
            for (std::size_t i = 0; i < frame.keys.size(); ++i)
                if (frame.keys[i] > m_lastKey) {
                    at = i;
                    break;
                }
        } else if (inside) {
            const auto found = std::find(frame.children.begin(), frame.children.end(), old[level + 1].page);
            at = found != frame.children.end() ? std::size_t(found - frame.children.begin())
                                               : (at > 0 ? at - 1 : 0);
        }
        // The walk descends while the chosen child is still the page the old path stood on.
        // Otherwise it stops, with next pointing at the chosen child so that walk() visits it.
        if (inside && at < frame.children.size() && frame.children[at] == old[level + 1].page) {
            frame.next = at + 1;
            page = frame.children[at];
            m_path.push_back(std::move(frame));
            continue;
        }
        frame.next = at;
        m_path.push_back(std::move(frame));
        break;
    }
    return Step::Done;
}

// Advances the walk until all trees are done, goOn answers false (Paused, with the path kept for
// the next call) or a page is damaged or cannot be read. Each pass through the loop handles one
// page or one step of the path.
PageWalk::Step PageWalk::walk(const std::function<bool()>& goOn) {
    if (m_layoutRead != m_epoch) {
        const Step step = readLayout();
        if (step != Step::Done) return step;
    }
    while (m_tree < m_trees.size()) {
        if (!goOn()) return Step::Paused;
        const std::size_t t = m_tree;
        const quint32 owner = quint32(t) + 1;
        quint32 page = 0;
        int depth = 0;
        const Frame* parent = nullptr;
        std::size_t childIndex = 0;
        if (m_path.empty()) {
            if (m_treeStarted) {
                // Walked to its end: its count holds when nobody committed meanwhile.
                if (m_countedIn[t] != m_epoch) m_countedIn[t] = 0;
                if (m_countedIn[t] != 0) m_counted[t] = {m_epoch, m_entries[t]};
                ++m_tree;
                m_treeStarted = false;
                continue;
            }
            m_treeStarted = true;
            m_countedIn[t] = m_epoch;
            m_leafDepth = -1;
            m_hasLastKey = false;
            m_pathEpoch = m_epoch;
            // Roots may be page 1 and come from m_trees rather than from a page, so they are
            // claimed with no referrer.
            page = m_trees[t].root;
            if (page < 1 || page > m_pageCount)
                return damaged(QStringLiteral("the first page of %1 lies beyond the end of the file")
                                   .arg(m_trees[t].name));
            const Claimed claimed = claim(page, owner, 0, 0, Ref::Root);
            if (claimed == Claimed::Damaged || claimed == Claimed::Failed) return m_step;
        } else {
            // A path read in an older epoch is rebuilt first, and the loop then picks up from the
            // rebuilt path.
            if (m_pathEpoch != m_epoch) {
                const Step step = refreshPath(t);
                if (step != Step::Done) return step;
                continue;
            }
            Frame& top = m_path.back();
            if (top.next >= top.children.size()) {
                m_path.pop_back();
                continue;
            }
            // next is advanced before the child is checked, so a pause or a refresh resumes after
            // it.
            childIndex = top.next++;
            page = top.children[childIndex];
            parent = &top;
            // The root has depth 0, so a child's depth is the number of frames above it.
            depth = int(m_path.size());
            if (page < 2 || page > m_pageCount)
                return damaged(QStringLiteral("%1 refers to page %2, which the file does not hold")
                                   .arg(pageName(top.page, owner))
                                   .arg(page));
            const Claimed claimed = claim(page, owner, top.page, quint16(childIndex), Ref::Child);
            if (claimed == Claimed::Damaged || claimed == Claimed::Failed) return m_step;
            // The subtree under this child was already walked through the same reference in this
            // epoch.
            if (claimed == Claimed::Again) continue;
        }
        if (!readPage(page, m_page)) return m_step;
        ++m_pages[t];
        Frame frame;
        bool interior = false;
        const Step step = checkPage(t, page, depth, parent, childIndex, frame, interior);
        if (step != Step::Done) return step;
        // Only interior pages go on the path, while leaves end their branch.
        if (interior) {
            frame.page = page;
            m_path.push_back(std::move(frame));
        }
    }
    return Step::Done;
}

PageWalk::Step PageWalk::walkFreeList() {
    if (m_layoutRead != m_epoch) {
        const Step step = readLayout();
        if (step != Step::Done) return step;
    }
    unsigned char header[8];
    // The first free-list trunk page and the free-page count lie at offsets 32 and 36 of page 1.
    if (!readBytes(1, 32, 8, header)) return m_step;
    const quint32 declared = get4(header + 4);
    quint32 counted = 0;
    std::vector<unsigned char> trunk;
    quint32 from = 0;
    for (quint32 page = get4(header); page != 0;) {
        // counted is bounded by the page count, which stops a chain that keeps adding pages.
        if (page < 2 || page > m_pageCount || counted > m_pageCount)
            return damaged(
                QStringLiteral("the free list refers to page %1, which the file does not hold").arg(page));
        const Claimed claimed = claim(page, kFree, from, 0, Ref::FreeTrunk);
        if (claimed == Claimed::Damaged || claimed == Claimed::Failed) return m_step;
        // Under the trunk's own claim, a trunk already claimed in this epoch means the chain came
        // back to it.
        if (claimed != Claimed::Fresh) return damaged(QStringLiteral("the free list goes round in a circle"));
        if (!readPage(page, trunk)) return m_step;
        const quint32 leaves = get4(trunk.data() + 4);
        // A trunk holds a next pointer, a count and 4-byte leaf numbers, so at most usable / 4 - 2
        // leaves fit: 1022 for usable 4096.
        if (leaves > m_usable / 4 - 2)
            return damaged(
                QStringLiteral("page %1 of the free list lists more pages than it holds").arg(page));
        for (quint32 i = 0; i < leaves; ++i) {
            const quint32 leaf = get4(trunk.data() + 8 + 4 * i);
            if (leaf < 2 || leaf > m_pageCount)
                return damaged(QStringLiteral("the free list refers to page %1, which the file does not hold")
                                   .arg(leaf));
            const Claimed leafClaim = claim(leaf, kFree, page, quint16(i), Ref::FreeLeaf);
            if (leafClaim == Claimed::Damaged || leafClaim == Claimed::Failed) return m_step;
        }
        // The total counts each trunk together with its leaves.
        counted += 1 + leaves;
        from = page;
        page = get4(trunk.data());
    }
    if (counted != declared)
        return damaged(QStringLiteral("the free list holds %1 pages, but the file counts %2")
                           .arg(counted)
                           .arg(declared));
    return Step::Done;
}

// Answers only when both trees were counted to completion in one and the same epoch, so their
// counts describe one state of the file.
bool PageWalk::countedTogether(std::size_t a, std::size_t b, qint64& entriesOfA, qint64& entriesOfB) const {
    if (a >= m_counted.size() || b >= m_counted.size() || m_counted[a].epoch == 0 ||
        m_counted[a].epoch != m_counted[b].epoch)
        return false;
    entriesOfA = m_counted[a].entries;
    entriesOfB = m_counted[b].entries;
    return true;
}

qint64 PageWalk::count(std::size_t tree, const std::function<bool()>& goOn) {
    // The step is reset so that after -1 the caller can tell whether goOn stopped the count (Done)
    // or a page was damaged or unreadable.
    m_step = Step::Done;
    if (tree >= m_trees.size()) return -1;
    // Counted in this state of the file already: a table with several indexes is counted once.
    if (m_counted[tree].epoch == m_epoch) return m_counted[tree].entries;
    if (m_layoutRead != m_epoch && readLayout() != Step::Done) return -1;
    const bool table = m_trees[tree].table;
    const quint32 owner = quint32(tree) + 1;
    // Level by level from the root: interior pages are read whole for their children; of the
    // leaves only the header counts, and leaves that lie side by side in the file are read
    // together.
    qint64 entries = 0;
    std::vector<quint32> level{m_trees[tree].root};
    std::vector<unsigned char> block;
    quint64 visited = 0;
    while (!level.empty()) {
        // Sorting the level lets pages that lie side by side be read in one call.
        std::sort(level.begin(), level.end());
        std::vector<quint32> next;
        for (std::size_t i = 0; i < level.size();) {
            if (!goOn()) return -1;
            std::size_t run = 1;
            // Runs take up to 64 pages, so the level 7, 8, 9, 12 is read as 7 to 9 and then 12.
            while (i + run < level.size() && run < 64 && level[i + run] == level[i] + run)
                ++run;
            const quint32 first = level[i];
            // visited bounds the pages read in total by the page count, which stops a tree whose
            // children loop.
            if (first < 1 || first + run - 1 > m_pageCount || (visited += run) > m_pageCount) {
                damaged(QStringLiteral("%1 refers to pages the file does not hold").arg(m_trees[tree].name));
                return -1;
            }
            block.resize(std::size_t(run) * m_pageSize);
            if (!readBytes(first, 0, int(block.size()), block.data())) return -1;
            for (std::size_t k = 0; k < run; ++k) {
                const quint32 page = first + quint32(k);
                const unsigned char* data = block.data() + k * m_pageSize;
                const int hdr = headerOffset(page);
                const int kind = data[hdr];
                const quint32 cells = get2(data + hdr + 3);
                const bool fits = table ? (kind == 5 || kind == 13) : (kind == 2 || kind == 10);
                // The check uses the interior header size for every kind, so the cell pointers are
                // sure to fit before they are read.
                if (!fits || quint32(hdr + 12) + 2 * cells > m_usable) {
                    damaged(QStringLiteral("%1 is not a page of its tree (kind %2)")
                                .arg(pageName(page, owner))
                                .arg(kind));
                    return -1;
                }
                if (kind == 10 || kind == 13) {
                    entries += cells;
                    continue;
                }
                // Index interior cells are entries, while table interior cells are only dividers.
                if (!table) entries += cells;
                for (quint32 c = 0; c < cells; ++c) {
                    const int pc = int(get2(data + hdr + 12 + 2 * int(c)));
                    if (pc + 4 > int(m_usable)) {
                        damaged(QStringLiteral("cell %1 of %2 lies outside its page")
                                    .arg(c)
                                    .arg(pageName(page, owner)));
                        return -1;
                    }
                    // Each interior cell starts with its left child, and the right-most child
                    // follows from the page header.
                    next.push_back(get4(data + pc));
                }
                next.push_back(get4(data + hdr + 8));
            }
            i += run;
        }
        level = std::move(next);
    }
    // The count is kept for this epoch, and countedTogether compares only counts of one epoch.
    m_counted[tree] = {m_epoch, entries};
    return entries;
}

} // namespace dao::detail
