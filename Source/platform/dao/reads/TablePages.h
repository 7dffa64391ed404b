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
// beside reading its rows: the leaves below an interior page are read a run of neighbouring pages at a
// time (a table's leaves mostly lie side by side), one system call for each run rather than each page.
//
// The pages are read with plain reads through SQLite's handle, never through a memory map: another
// program that cuts the file or writes it over (a backup or sync tool, which heeds no lock) makes a
// read of a page past the cut come back short, which the read then takes for a changed or damaged
// file, where a mapped page past it would end the program. Nor do the file's pages count as the
// program's memory so.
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
    TablePages(const TablePages&) = delete;
    TablePages& operator=(const TablePages&) = delete;
    TablePages(TablePages&& o) noexcept = default;
    TablePages& operator=(TablePages&& o) noexcept = default;

    // A new read transaction: the file's layout is read again and the pages kept from the last one
    // are dropped. False when the file cannot be read so.
    bool begin();
    // The read transactions are over: the pages kept are let go of.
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
    // The page's bytes: an interior page kept, a page read ahead, or the page read into the buffer of
    // leaves or of overflow pages. Valid until the next page of the same kind is read, the pages read
    // ahead are let go of, or the transaction ends.
    const unsigned char* read(quint32 page, bool overflow);
    // Reads the pages `wanted` (the children of an interior page) ahead, neighbours together, until
    // dropAhead() with the mark it answers.
    struct AheadMark {
        std::size_t runs = 0, pages = 0;
    };
    AheadMark readAhead(std::vector<quint32> wanted);
    void dropAhead(const AheadMark& mark);
    // The most pages read at one go.
    static constexpr std::size_t kLongestRun = 256;

    sqlite3_file* m_file = nullptr;
    quint32 m_pageSize = 0;
    quint32 m_usable = 0;
    qint64 m_pagesRead = 0;
    // The interior pages of this read transaction: every digest walks down from the root.
    std::unordered_map<quint32, std::vector<unsigned char>> m_interior;
    std::vector<unsigned char> m_page;
    std::vector<unsigned char> m_overflow;
    // The pages read ahead, in the runs they were read in.
    std::unordered_map<quint32, const unsigned char*> m_ahead;
    std::vector<quint32> m_aheadPages;
    std::vector<std::vector<unsigned char>> m_aheadRuns;
};

} // namespace dao::detail
