#pragma once

#include <QtGlobal>
#include <unordered_map>
#include <vector>

struct sqlite3_file;

namespace dao::detail {

// The pages of a table that hold a stretch of its rowids, read through SQLite's own handle of the
// file while the caller holds a read transaction, and a digest of them: two digests of the same
// stretch taken in two states of the file are equal only when its rows are the same in both (the
// same leaves, byte for byte, with their overflow pages), so a read of those rows made in the first
// state holds in the second too. A page that does not read as the table's leaves the digest unusable:
// it then equals no other, and the rows are read again.
//
// Checking every page of a big table again after each of another program's saves must cost little
// beside reading its rows: the pages are read where SQLite's handle of the file maps it into memory
// (no system call and no copy per page), which the caller's read transaction keeps from being
// written; a page the map does not reach is read into a buffer. SQLite itself goes on reading the
// file as before (its own queries use no map), and the map is given back when the reads end.
class TablePages {
public:
    struct Digest {
        quint64 a = 0, b = 0;
        qint64 pages = 0; // pages read for it
        bool usable = false;
        bool operator==(const Digest& o) const {
            return usable && o.usable && a == o.a && b == o.b && pages == o.pages;
        }
        bool operator!=(const Digest& o) const { return !(*this == o); }
    };

    explicit TablePages(sqlite3_file* file) : m_file(file) {}
    ~TablePages();
    TablePages(const TablePages&) = delete;
    TablePages& operator=(const TablePages&) = delete;
    TablePages(TablePages&& o) noexcept;
    TablePages& operator=(TablePages&& o) noexcept;

    // A new read transaction: the file's layout is read again and the pages kept from the last one
    // are dropped. False when the file cannot be read so.
    bool begin();
    // The read transactions are over: SQLite's handle of the file maps none of it any more.
    void end();
    // The digest of the leaves of the table whose tree begins at `root` that may hold rowids from
    // `first` to `last`, as the tree's dividers lead to them.
    Digest digest(quint32 root, qint64 first, qint64 last);
    // Pages read since the object was made.
    qint64 pagesRead() const { return m_pagesRead; }

private:
    struct Hash {
        quint64 a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull;
        void add(const unsigned char* data, std::size_t bytes);
        void add(quint64 word);
    };
    bool leaves(quint32 page, bool hasLow, qint64 low, bool hasHigh, qint64 high, qint64 first, qint64 last,
                int depth, Hash& hash, qint64& pages);
    bool leaf(quint32 page, const unsigned char* data, Hash& hash, qint64& pages);
    // The page's bytes: an interior page kept, the page where SQLite's handle maps the file, or the
    // page read into the buffer of leaves or of overflow pages. Valid until the next page of the same
    // kind is read, or the transaction ends.
    const unsigned char* read(quint32 page, bool overflow);

    sqlite3_file* m_file = nullptr;
    quint32 m_pageSize = 0;
    quint32 m_usable = 0;
    qint64 m_pagesRead = 0;
    // The file's size when SQLite's handle last mapped it (-1: not mapped by us).
    qint64 m_mappedSize = -1;
    // The interior pages of this read transaction: every digest walks down from the root.
    std::unordered_map<quint32, std::vector<unsigned char>> m_interior;
    std::vector<unsigned char> m_page;
    std::vector<unsigned char> m_overflow;
};

} // namespace dao::detail
