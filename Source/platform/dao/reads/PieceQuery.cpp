#include "dao/reads/PieceQuery.h"

#include "dao/DaoErrors.h"
#include "dao/reads/SharedPauses.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace dao::detail {

Recordset readAllRows(sqlite3_stmt* st, const SqliteConnection& conn, const QString& source, long keep);

namespace {

constexpr const char* kLayer = "vostra-query-pages";
constexpr const char* kNamePrefix = "/vostra-query-pages/";
constexpr qint64 kNsPerMs = 1000000;
// A piece that meets another program's lock tries again after this long, until the connection's
// own wait is over.
constexpr int kTryMs = 10;

thread_local PieceQuery::Figures t_figures;
std::function<void(int)> g_beforePiece;
qint64 g_keptBytes = -1;

// What every save changes in the file's header, and what the query reads nothing by: the change
// counter, the size in pages, the free pages, and the version the header was last written by.
bool inChangingHeader(std::size_t at) {
    return (at >= 24 && at < 40) || (at >= 92 && at < 100);
}

// Whether two versions of a page hold the same for a query.
bool samePage(quint32 pgno, const unsigned char* a, const unsigned char* b, std::size_t size) {
    if (pgno != 1) return std::memcmp(a, b, size) == 0;
    for (std::size_t i = 0; i < size; ++i)
        if (a[i] != b[i] && !inChangingHeader(i)) return false;
    return true;
}

// A digest of a page's bytes, kept beside a page spilt to tell at once whether the file still has it
// so, without reading it back.
quint64 digestOf(const unsigned char* page, std::size_t size) {
    quint64 a = 0x9E3779B97F4A7C15ull, b = 0xC2B2AE3D27D4EB4Full;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, page + i, 8);
        a = (a ^ word) * 0x100000001B3ull;
        b = ((b ^ word) * 0xFF51AFD7ED558CCDull) ^ (b >> 29);
    }
    return a ^ (b * 0x9E3779B97F4A7C15ull);
}

// The pages of one read: those the query has asked for, as they are in one state of the file.
class Pages {
public:
    Pages(std::shared_ptr<SqliteConnection> reader, int lockWaitMs, QString source);
    ~Pages();
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;

    enum class Opened { Yes, NotHere, Failed };
    // The first piece: the file's page size, its journal and its first page.
    Opened open();
    const QByteArray& name() const { return m_name; }

    // What the file layer asks.
    int read(void* out, int amount, sqlite3_int64 offset);
    sqlite3_int64 fileSize() const { return m_fileSize; }
    // Called while the query works: ends the piece under way when it is due.
    void look();

    // A run of the query begins; `holding`: its read holds the file throughout, from now. False when
    // the piece could not begin (failure()).
    bool newRun(int run, bool holding);
    // The run has ended: whether every page it used is as the file has it now (the pages kept are
    // brought up to date either way). False with failure() when the file could not be read.
    bool runHolds();
    // Ends the piece under way, if any.
    void end();
    const std::optional<AppError>& failure() const { return m_failure; }
    PieceQuery::Figures& figures() { return m_figures; }
    qint64 kept() const { return qint64(m_kept.size()); }

private:
    struct Kept {
        std::unique_ptr<unsigned char[]> bytes; // in memory, up to kKeptBytes
        qint64 spilt = -1;                      // past them, where it is in the file of pages spilt
        quint64 digest = 0;                     // of a page spilt
        int run = 0;                            // the last run that used it
    };

    const unsigned char* page(quint32 pgno);
    bool beginPiece();
    void endPiece();
    // Compares every page kept with the file as it is now, in the piece under way, and keeps it as it
    // now is; notes whether one the run used changed. False when the file could not be read.
    bool check();
    bool readPage(quint32 pgno, unsigned char* into);
    // A page kept, as it was read (into m_scratch when spilt); nullptr when it cannot be read back.
    const unsigned char* keptBytes(const Kept& kept);
    // Keeps the bytes of a page read: in memory, or spilt once kKeptBytes are.
    bool keep(Kept& kept, const unsigned char* bytes);
    bool spillFailed(const QString& why);
    // Pages that follow one another in the file, read in one go.
    bool readPages(quint32 first, std::size_t count, unsigned char* into);
    void waitForWriter();
    qint64 pragma(const char* sql, int& rc);

    std::shared_ptr<SqliteConnection> m_reader;
    sqlite3_file* m_file = nullptr;
    SharedPauses m_pauses;
    int m_lockWaitMs;
    QString m_source;
    QByteArray m_name;
    quint32 m_pageSize = 0;
    sqlite3_int64 m_fileSize = 0;  // as the kept first page has it
    sqlite3_int64 m_pieceSize = 0; // as the file was when the piece began
    std::unordered_map<quint32, Kept> m_kept;
    qint64 m_keptBytes = 0;
    // The pages kept past kKeptBytes: a file of the program's own in the temporary folder, which the
    // system keeps in memory as long as it can.
    QTemporaryFile m_spill;
    qint64 m_spilt = 0;
    std::vector<unsigned char> m_scratch;
    std::vector<unsigned char> m_stretch; // neighbouring pages, compared with those kept
    qint64 m_keptVersion = -1;            // the file's data version that the pages kept are those of
    qint64 m_pieceVersion = -1;           // the file's data version in the piece under way
    bool m_inPiece = false;
    bool m_inPauses = false;
    bool m_besideWriter = false; // a writer held the write lock longer than a piece waits for one
    bool m_holding = false;
    int m_run = 0;
    bool m_changed = false; // a page the run used changed under it
    bool m_mixed = false;   // the run read pages in another state of the file than those kept
    QElapsedTimer m_pieceClock;
    qint64 m_lastLookNs = 0;
    qint64 m_lastPageNs = 0;
    std::optional<AppError> m_failure;
    PieceQuery::Figures m_figures;
};

std::mutex g_pagesMutex;
std::map<std::string, Pages*>& namedPages() {
    static auto* pages = new std::map<std::string, Pages*>;
    return *pages;
}

Pages* pagesNamed(const char* name) {
    std::lock_guard lock(g_pagesMutex);
    const auto it = namedPages().find(name);
    return it == namedPages().end() ? nullptr : it->second;
}

bool isOurs(const char* name) {
    return name && std::strncmp(name, kNamePrefix, std::strlen(kNamePrefix)) == 0;
}

// --- the file layer: the pages of a read as the file of its connection; every other file (the
// query's temporary files) is the system's ---

struct PagesFile {
    sqlite3_file base;
    Pages* pages;
};

Pages& pagesOf(sqlite3_file* file) {
    return *reinterpret_cast<PagesFile*>(file)->pages;
}

int fileClose(sqlite3_file*) {
    return SQLITE_OK;
}
int fileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    return pagesOf(file).read(out, amount, offset);
}
int fileWrite(sqlite3_file*, const void*, int, sqlite3_int64) {
    return SQLITE_READONLY;
}
int fileTruncate(sqlite3_file*, sqlite3_int64) {
    return SQLITE_READONLY;
}
int fileSync(sqlite3_file*, int) {
    return SQLITE_OK;
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    *size = pagesOf(file).fileSize();
    return SQLITE_OK;
}
int fileLock(sqlite3_file*, int) {
    return SQLITE_OK;
}
int fileCheckReserved(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}
int fileControl(sqlite3_file*, int, void*) {
    return SQLITE_NOTFOUND;
}
int fileSectorSize(sqlite3_file*) {
    return 4096;
}
int fileCharacteristics(sqlite3_file*) {
    return 0;
}

const sqlite3_io_methods kFileMethods = {
    1,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileLock,
    fileCheckReserved,
    fileControl,
    fileSectorSize,
    fileCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

sqlite3_vfs* systemLayer(sqlite3_vfs* layer) {
    return static_cast<sqlite3_vfs*>(layer->pAppData);
}

int layerOpen(sqlite3_vfs* layer, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    if (isOurs(name)) {
        file->pMethods = nullptr;
        Pages* pages = (flags & SQLITE_OPEN_MAIN_DB) ? pagesNamed(name) : nullptr;
        if (!pages) return SQLITE_CANTOPEN;
        auto* f = reinterpret_cast<PagesFile*>(file);
        f->pages = pages;
        f->base.pMethods = &kFileMethods;
        if (outFlags) *outFlags = SQLITE_OPEN_READONLY;
        return SQLITE_OK;
    }
    sqlite3_vfs* system = systemLayer(layer);
    return system->xOpen(system, name, file, flags, outFlags);
}
int layerDelete(sqlite3_vfs* layer, const char* name, int syncDir) {
    if (isOurs(name)) return SQLITE_OK;
    sqlite3_vfs* system = systemLayer(layer);
    return system->xDelete(system, name, syncDir);
}
int layerAccess(sqlite3_vfs* layer, const char* name, int flags, int* result) {
    // No journal, log or shared memory beside the pages.
    if (isOurs(name)) {
        *result = 0;
        return SQLITE_OK;
    }
    sqlite3_vfs* system = systemLayer(layer);
    return system->xAccess(system, name, flags, result);
}
int layerFullPathname(sqlite3_vfs* layer, const char* name, int size, char* out) {
    if (isOurs(name)) {
        if (int(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
        std::strcpy(out, name);
        return SQLITE_OK;
    }
    sqlite3_vfs* system = systemLayer(layer);
    return system->xFullPathname(system, name, size, out);
}
void* layerDlOpen(sqlite3_vfs* layer, const char* name) {
    return systemLayer(layer)->xDlOpen(systemLayer(layer), name);
}
void layerDlError(sqlite3_vfs* layer, int size, char* out) {
    systemLayer(layer)->xDlError(systemLayer(layer), size, out);
}
void (*layerDlSym(sqlite3_vfs* layer, void* handle, const char* symbol))(void) {
    return systemLayer(layer)->xDlSym(systemLayer(layer), handle, symbol);
}
void layerDlClose(sqlite3_vfs* layer, void* handle) {
    systemLayer(layer)->xDlClose(systemLayer(layer), handle);
}
int layerRandomness(sqlite3_vfs* layer, int size, char* out) {
    return systemLayer(layer)->xRandomness(systemLayer(layer), size, out);
}
int layerSleep(sqlite3_vfs* layer, int microseconds) {
    return systemLayer(layer)->xSleep(systemLayer(layer), microseconds);
}
int layerCurrentTime(sqlite3_vfs* layer, double* now) {
    return systemLayer(layer)->xCurrentTime(systemLayer(layer), now);
}
int layerGetLastError(sqlite3_vfs* layer, int size, char* out) {
    return systemLayer(layer)->xGetLastError(systemLayer(layer), size, out);
}
int layerCurrentTimeInt64(sqlite3_vfs* layer, sqlite3_int64* now) {
    sqlite3_vfs* system = systemLayer(layer);
    if (system->iVersion >= 2 && system->xCurrentTimeInt64) return system->xCurrentTimeInt64(system, now);
    double days = 0;
    const int rc = system->xCurrentTime(system, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}

// Registered once, never as the default: only the connections opened on it by name use it.
const char* pagesLayer() {
    static std::once_flag once;
    static sqlite3_vfs layer{};
    std::call_once(once, [] {
        sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
        layer.iVersion = 2;
        layer.szOsFile = std::max(int(sizeof(PagesFile)), system->szOsFile);
        layer.mxPathname = system->mxPathname;
        layer.zName = kLayer;
        layer.pAppData = system;
        layer.xOpen = layerOpen;
        layer.xDelete = layerDelete;
        layer.xAccess = layerAccess;
        layer.xFullPathname = layerFullPathname;
        layer.xDlOpen = layerDlOpen;
        layer.xDlError = layerDlError;
        layer.xDlSym = layerDlSym;
        layer.xDlClose = layerDlClose;
        layer.xRandomness = layerRandomness;
        layer.xSleep = layerSleep;
        layer.xCurrentTime = layerCurrentTime;
        layer.xGetLastError = layerGetLastError;
        layer.xCurrentTimeInt64 = layerCurrentTimeInt64;
        sqlite3_vfs_register(&layer, 0);
    });
    return kLayer;
}

// A piece waits for another program's lock in steps of a millisecond, a short while at a time:
// SQLite's own wait looks again only every 100 ms, and may find no free moment beside a colleague
// who saves every few milliseconds.
int onBusy(void*, int count) {
    if (count >= kTryMs) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

Pages::Pages(std::shared_ptr<SqliteConnection> reader, int lockWaitMs, QString source)
    : m_reader(std::move(reader)), m_lockWaitMs(lockWaitMs), m_source(std::move(source)) {
    static std::atomic<quint64> made{0};
    m_name = QByteArray(kNamePrefix) + QByteArray::number(++made);
    std::lock_guard lock(g_pagesMutex);
    namedPages()[m_name.toStdString()] = this;
}

Pages::~Pages() {
    end();
    std::lock_guard lock(g_pagesMutex);
    namedPages().erase(m_name.toStdString());
}

Pages::Opened Pages::open() {
    sqlite3* db = m_reader->handle();
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file ||
        !m_file->pMethods)
        return Opened::NotHere;
    m_pauses = SharedPauses(db);
    sqlite3_busy_handler(db, &onBusy, nullptr);
    if (!beginPiece())
        return m_failure && err::isLock(m_failure->number()) ? Opened::Failed : Opened::NotHere;
    unsigned char header[100] = {};
    if (m_file->pMethods->xRead(m_file, header, sizeof header, 0) != SQLITE_OK) return Opened::NotHere;
    const quint32 size = (quint32(header[16]) << 8) | header[17];
    m_pageSize = size == 1 ? 65536 : size;
    // A write-ahead log keeps saves outside the file, where these reads do not see them.
    if (header[18] != 1 || header[19] != 1 || m_pageSize < 512 || m_pageSize > 65536 ||
        (m_pageSize & (m_pageSize - 1)) != 0)
        return Opened::NotHere;
    m_scratch.assign(m_pageSize, 0);
    m_keptVersion = m_pieceVersion;
    if (!page(1)) return m_failure && err::isLock(m_failure->number()) ? Opened::Failed : Opened::NotHere;
    return Opened::Yes;
}

int Pages::read(void* out, int amount, sqlite3_int64 offset) {
    auto* to = static_cast<unsigned char*>(out);
    while (amount > 0) {
        const quint32 pgno = quint32(offset / m_pageSize) + 1;
        const int within = int(offset % m_pageSize);
        const int part = std::min(amount, int(m_pageSize) - within);
        const unsigned char* bytes = page(pgno);
        if (!bytes) {
            std::memset(to, 0, size_t(amount));
            return SQLITE_IOERR_READ;
        }
        std::memcpy(to, bytes + within, size_t(part));
        to += part;
        offset += part;
        amount -= part;
    }
    return SQLITE_OK;
}

const unsigned char* Pages::page(quint32 pgno) {
    if (const auto it = m_kept.find(pgno); it != m_kept.end()) {
        it->second.run = m_run;
        return keptBytes(it->second);
    }
    if (!m_inPiece && !beginPiece()) return nullptr;
    // Read in the state the file is in now: whether the run's pages hold together is told once the
    // run has ended (runHolds).
    if (m_pieceVersion != m_keptVersion) m_mixed = true;
    if (!readPage(pgno, m_scratch.data())) return nullptr;
    Kept& kept = m_kept[pgno];
    if (!keep(kept, m_scratch.data())) {
        m_kept.erase(pgno);
        return nullptr;
    }
    kept.run = m_run;
    if (pgno == 1) m_fileSize = m_pieceSize;
    ++m_figures.pagesRead;
    m_lastPageNs = m_pieceClock.nsecsElapsed();
    look();
    return kept.bytes ? kept.bytes.get() : m_scratch.data();
}

const unsigned char* Pages::keptBytes(const Kept& kept) {
    if (kept.bytes) return kept.bytes.get();
    if (::pread(m_spill.handle(), m_scratch.data(), m_pageSize, kept.spilt) == ssize_t(m_pageSize))
        return m_scratch.data();
    spillFailed(QString::fromLocal8Bit(std::strerror(errno)));
    return nullptr;
}

bool Pages::keep(Kept& kept, const unsigned char* bytes) {
    if (kept.bytes) {
        std::memcpy(kept.bytes.get(), bytes, m_pageSize);
        return true;
    }
    if (kept.spilt < 0 &&
        m_keptBytes + m_pageSize <= (g_keptBytes >= 0 ? g_keptBytes : PieceQuery::kKeptBytes)) {
        kept.bytes.reset(new unsigned char[m_pageSize]);
        m_keptBytes += m_pageSize;
        std::memcpy(kept.bytes.get(), bytes, m_pageSize);
        return true;
    }
    if (!m_spill.isOpen() && !m_spill.open()) return spillFailed(m_spill.errorString());
    const qint64 at = kept.spilt >= 0 ? kept.spilt : m_spilt;
    if (::pwrite(m_spill.handle(), bytes, m_pageSize, at) != ssize_t(m_pageSize))
        return spillFailed(QString::fromLocal8Bit(std::strerror(errno)));
    if (kept.spilt < 0) {
        kept.spilt = at;
        m_spilt += m_pageSize;
    }
    kept.digest = digestOf(bytes, m_pageSize);
    return true;
}

bool Pages::spillFailed(const QString& why) {
    m_failure = AppError(err::IoError, m_source,
                         QStringLiteral("The pages the query reads could not be kept in the temporary file "
                                        "'%1' (%2).")
                             .arg(m_spill.fileName(), why));
    endPiece();
    return false;
}

bool Pages::readPage(quint32 pgno, unsigned char* into) {
    return readPages(pgno, 1, into);
}

bool Pages::readPages(quint32 first, std::size_t count, unsigned char* into) {
    const int rc =
        m_file->pMethods->xRead(m_file, into, int(count * m_pageSize), sqlite3_int64(first - 1) * m_pageSize);
    // Past the file's end the page reads as zeros, as SQLite reads it.
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) return true;
    m_failure = m_reader->error(rc, Activity::Read, m_source);
    endPiece();
    return false;
}

bool Pages::check() {
    // In the file's order, a stretch of neighbouring pages at a time. A writer that comes meanwhile
    // waits for the rest (the pages of a million rows are compared in a tenth of a second): stepping
    // aside, the comparison would have to begin again, and beside saves closer together than it takes
    // it could never end.
    std::vector<quint32> order;
    order.reserve(m_kept.size());
    for (const auto& entry : m_kept)
        order.push_back(entry.first);
    std::sort(order.begin(), order.end());
    constexpr std::size_t kStretch = 64;
    m_stretch.resize(kStretch * m_pageSize);
    for (std::size_t done = 0; done < order.size();) {
        // The pages from order[done] on that follow one another in the file.
        std::size_t count = 1;
        while (done + count < order.size() && count < kStretch && order[done + count] == order[done] + count)
            ++count;
        if (!readPages(order[done], count, m_stretch.data())) return false;
        for (std::size_t k = 0; k < count; ++k) {
            const quint32 pgno = order[done + k];
            Kept& kept = m_kept[pgno];
            const unsigned char* now = m_stretch.data() + k * m_pageSize;
            // A page spilt is read back only when it changed.
            if (!kept.bytes && digestOf(now, m_pageSize) == kept.digest) continue;
            const unsigned char* was = keptBytes(kept);
            if (!was) return false;
            if (std::memcmp(was, now, m_pageSize) == 0) continue;
            if (kept.run == m_run && !samePage(pgno, was, now, m_pageSize)) m_changed = true;
            if (!keep(kept, now)) return false;
            if (pgno == 1) m_fileSize = m_pieceSize;
        }
        m_figures.pagesChecked += qint64(count);
        done += count;
    }
    m_keptVersion = m_pieceVersion;
    return true;
}

void Pages::waitForWriter() {
    if (!writerHolds(m_file)) {
        m_besideWriter = false;
        return;
    }
    // A writer usually commits within milliseconds; one that holds the write lock longer is at work
    // on something big, and the pieces go on beside it (reading does not stop it), each short.
    if (m_besideWriter) return;
    QElapsedTimer waited;
    waited.start();
    while (writerHolds(m_file)) {
        if (waited.elapsed() >= PieceQuery::kWaitForWriterMs) {
            m_besideWriter = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

qint64 Pages::pragma(const char* sql, int& rc) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v2(m_reader->handle(), sql, -1, &raw, nullptr);
    const Statement st(raw);
    if (rc != SQLITE_OK) return -1;
    rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) return -1;
    rc = SQLITE_OK;
    return sqlite3_column_int64(raw, 0);
}

bool Pages::beginPiece() {
    sqlite3* db = m_reader->handle();
    QElapsedTimer locked;
    locked.start();
    for (;;) {
        if (g_beforePiece) g_beforePiece(m_figures.pieces);
        waitForWriter();
        // Beside the program's other reads of the file, a writer one of them saw is let in first.
        m_pauses.enter();
        m_inPauses = true;
        int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // The first read of the piece takes the file's read lock (and waits for a commit under way).
        if (rc == SQLITE_OK) pragma("PRAGMA schema_version", rc);
        qint64 version = -1;
        if (rc == SQLITE_OK) version = pragma("PRAGMA data_version", rc);
        if (rc == SQLITE_OK) {
            m_pieceVersion = version;
            if (m_file->pMethods->xFileSize(m_file, &m_pieceSize) != SQLITE_OK) m_pieceSize = 0;
            m_inPiece = true;
            m_pieceClock.start();
            m_lastLookNs = m_lastPageNs = 0;
            ++m_figures.pieces;
            return true;
        }
        const AppError error = m_reader->error(rc, Activity::Read, m_source);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_pauses.leave();
        m_inPauses = false;
        // Only a lock held longer than the connection waits, without a moment free, fails the read.
        if (!err::isLock(error.number()) || locked.elapsed() >= m_lockWaitMs) {
            m_failure = error;
            return false;
        }
    }
}

void Pages::endPiece() {
    if (m_inPiece) {
        m_figures.longestPieceMs = std::max(m_figures.longestPieceMs, m_pieceClock.elapsed());
        if (sqlite3_exec(m_reader->handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(m_reader->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        m_inPiece = false;
    }
    if (m_inPauses) {
        m_pauses.leave();
        m_inPauses = false;
    }
}

void Pages::end() {
    endPiece();
}

void Pages::look() {
    if (!m_inPiece || m_holding) return;
    const qint64 now = m_pieceClock.nsecsElapsed();
    if (now - m_lastLookNs < PieceQuery::kLookMs * kNsPerMs) return;
    m_lastLookNs = now;
    // The query works over pages it has: the file is not held for its work.
    if (now - m_lastPageNs >= PieceQuery::kIdleMs * kNsPerMs || m_pauses.othersWait()) return endPiece();
    if (m_besideWriter) {
        if (now >= PieceQuery::kBesideWriterPieceMs * kNsPerMs) endPiece();
        return;
    }
    if (writerHolds(m_file)) {
        ++m_figures.steppedAside;
        endPiece();
    }
}

bool Pages::newRun(int run, bool holding) {
    m_run = run;
    m_changed = m_mixed = false;
    m_holding = false;
    if (!holding) return true;
    // The last run holds the file from its start, with every page kept as it is now: nothing can change
    // under it.
    endPiece();
    m_holding = true;
    if (!beginPiece()) return false;
    return m_pieceVersion == m_keptVersion || check();
}

bool Pages::runHolds() {
    // Every page the run read came in the state of the file the pages kept are of: they hold together.
    if (!m_mixed) return true;
    if (!m_inPiece && !beginPiece()) return false;
    if (m_pieceVersion != m_keptVersion && !check()) return false;
    endPiece();
    return !m_changed;
}

int onProgress(void* pages) {
    static_cast<Pages*>(pages)->look();
    return 0;
}

} // namespace

PieceQuery::Outcome PieceQuery::read(const SqliteConnection& conn, const Prepare& prepare, long keep,
                                     const QString& source, Recordset& rows) {
    const char* file = sqlite3_db_filename(conn.handle(), "main");
    if (conn.inTransaction() || !file || !*file) return Outcome::NotHere;
    QElapsedTimer whole;
    whole.start();
    std::shared_ptr<SqliteConnection> reader;
    try {
        reader = SqliteConnection::reader(conn);
    } catch (const AppError&) {
        return Outcome::NotHere;
    }
    Pages pages(reader, conn.lockTimeout(), source);
    switch (pages.open()) {
    case Pages::Opened::Yes:
        break;
    case Pages::Opened::NotHere:
        return Outcome::NotHere;
    case Pages::Opened::Failed:
        throw *pages.failure();
    }
    const char* layer = pagesLayer();
    const auto figures = [&] {
        pages.end();
        t_figures = pages.figures();
        t_figures.pagesKept = pages.kept();
        t_figures.milliseconds = whole.elapsed();
    };
    for (int run = 1;; ++run) {
        const bool last = run >= kMostRuns;
        pages.figures().runs = run;
        if (!pages.newRun(run, last)) throw *pages.failure();
        // Its sorts go to temporary files, as SQLite sorts by default: one kept in memory is sorted
        // whole in one step (seconds for a million rows), during which a piece under way could not end.
        const auto over = SqliteConnection::overPages(conn.path(), pages.name(), layer);
        sqlite3_progress_handler(over->handle(), 64, &onProgress, &pages);
        // What a run did counts only when every page it used still holds: one that met pages of
        // several states of the file may have failed, been refused or given rows for what it met,
        // and is run again, over the pages kept, now brought up to date.
        const auto again = [&] {
            if (pages.runHolds()) return false;
            if (pages.failure()) throw *pages.failure();
            return true;
        };
        Statement st;
        try {
            st = prepare(*over);
        } catch (const AppError&) {
            if (pages.failure()) throw *pages.failure();
            if (again()) continue;
            throw;
        }
        if (!st) {
            if (again()) continue;
            figures();
            return Outcome::Refused;
        }
        std::optional<Recordset> read;
        bool refused = false;
        try {
            const JudgedReading judge(*over);
            try {
                read = readAllRows(st.get(), *over, source, keep);
            } catch (const AppError&) {
                refused = judge.refused();
                if (!refused) throw;
            }
            st.reset();
        } catch (const AppError&) {
            st.reset();
            if (pages.failure()) throw *pages.failure();
            if (again()) continue;
            throw;
        }
        if (again()) continue;
        figures();
        if (refused) return Outcome::Refused;
        rows = std::move(*read);
        return Outcome::Read;
    }
}

PieceQuery::Figures PieceQuery::lastFigures() {
    return t_figures;
}

void PieceQuery::setBeforePiece(std::function<void(int pieces)> call) {
    g_beforePiece = std::move(call);
}

void PieceQuery::setKeptBytes(qint64 bytes) {
    g_keptBytes = bytes;
}

} // namespace dao::detail
