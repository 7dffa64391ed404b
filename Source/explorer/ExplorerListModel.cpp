#include "ExplorerListModel.h"

#include "RecordVerdicts.h"
#include "RowidSpans.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/PieceSort.h"
#include "dao/reads/SharedPauses.h"
#include "dao/reads/TableRowKey.h"
#include "system/ProgramDateFormat.h"
#include "system/WallClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

namespace {

std::vector<qint64> readKeys(const dao::Database& db, const ListingQuery& query, const QString& sortTerm,
                             const ExplorerListModel::Progress& progress, long expected = 0) {
    std::vector<qint64> keys;
    // Rows named by their places are read with their primary keys, by which their cells are found.
    if (query.keysNeedSorting(sortTerm) && !query.isFiltered() && !query.rowPlaces) {
        // A whole table in the order of its keys: when no key is missing between the lowest and the
        // highest, the keys are known without reading them (one statement, so the three agree).
        qint64 n = 0, lowest = 0, highest = -1;
        db.ForEachRow(QStringLiteral("SELECT COUNT(*), min(%1), max(%1) ").arg(query.rowKey) + query.from, {},
                      [&](const dao::RowReader& r) {
                          n = r.integer(0);
                          lowest = r.integer(1);
                          highest = r.integer(2);
                          return false;
                      });
        if (n > 0 && highest - lowest + 1 == n) {
            keys.resize(size_t(n));
            for (qint64 i = 0; i < n; ++i) {
                keys[size_t(i)] = lowest + i;
                if (progress) progress(long(i + 1));
            }
            return keys;
        }
    }
    keys.reserve(size_t(std::max(0L, expected)));
    const ListingQuery::Statement st = query.keys(sortTerm);
    db.ForEachRow(st.sql, st.params, [&](const dao::RowReader& r) {
        keys.push_back(r.integer(0));
        if (query.rowPlaces) query.rowPlaces->note(keys.back(), r, 1);
        if (progress) progress(long(keys.size()));
        return true;
    });
    if (query.keysNeedSorting(sortTerm)) std::sort(keys.begin(), keys.end());
    return keys;
}

// The value of the order's first term in the row a key reader stands on, as it is bound again.
QVariant firstTermValue(const dao::PreparedStatement& reader) {
    switch (reader.columnType(1)) {
    case 1:
        return QVariant(qint64(reader.columnInt(1)));
    case 2:
        return QVariant(reader.columnDouble(1));
    case 5:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(reader.columnText(1)));
    }
}

// One statement of a read of keys in pieces, from where `cursor` says: `statement` makes it for the
// value to resume at (none at first). Each row the search hands over goes to `row` with whether it
// is listed, but for those of the resumed value read before; `row` answers false to end the
// statement there. True when the statement ran to its end: no rows are left.
bool readPiece(const dao::Database& db,
               const std::function<ListingQuery::Statement(const QVariant& resumeAt)>& statement,
               ExplorerListModel::KeyCursor& cursor,
               const std::function<bool(qint64 key, bool listed)>& row) {
    const QVariant resumeAt = cursor.resumable ? cursor.tieValue : QVariant();
    std::vector<qint64> readBefore;
    if (cursor.resumable) {
        readBefore = cursor.tieKeys;
        std::sort(readBefore.begin(), readBefore.end());
    }
    const ListingQuery::Statement st = statement(resumeAt);
    // One piece among the program's other reads of the file.
    const auto conn = db.connection();
    const dao::detail::SharedPauses pauses(conn ? conn->handle() : nullptr);
    const dao::detail::SharedPauses::Piece piece(pauses);
    dao::PreparedStatement reader(db, st.sql);
    for (int i = 0; i < st.params.size(); ++i)
        reader.bind(i + 1, st.params[i]);
    while (reader.step()) {
        const qint64 key = reader.columnInt(0);
        const QVariant value = firstTermValue(reader);
        if (cursor.resumable && value == resumeAt &&
            std::binary_search(readBefore.begin(), readBefore.end(), key))
            continue;
        if (!cursor.resumable || value != cursor.tieValue) {
            cursor.tieValue = value;
            cursor.tieKeys.clear();
            cursor.resumable = true;
        }
        cursor.tieKeys.push_back(key);
        if (!row(key, reader.columnInt(2) != 0)) {
            // The statement ends here, and with it this connection's read of the file.
            reader.reset();
            return false;
        }
    }
    return true;
}

// What a sort by a column orders by: the value of each row, and the collating sequence its text
// is compared by (a column's own, when the value is the column itself; a function's value has
// none of its own).
struct SortValue {
    QString expr;
    dao::PieceSort::Collation collation = dao::PieceSort::Collation::Binary;
};

// The collating sequence of an expression that is a column ("table.column", either name
// quoted or not), else Binary.
dao::PieceSort::Collation collationOf(const dao::Database& db, const QString& expr) {
    static const QRegularExpression column(
        QStringLiteral(R"re(^("(?:[^"]|"")+"|\w+)\.("(?:[^"]|"")+"|\w+)$)re"));
    const QRegularExpressionMatch m = column.match(expr.trimmed());
    if (!m.hasMatch()) return dao::PieceSort::Collation::Binary;
    auto unquoted = [](QString name) {
        if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return name;
    };
    return dao::PieceSort::columnCollation(db, unquoted(m.captured(1)), unquoted(m.captured(2)));
}

QString collationName(dao::PieceSort::Collation collation) {
    switch (collation) {
    case dao::PieceSort::Collation::NoCase:
        return QStringLiteral("NOCASE");
    case dao::PieceSort::Collation::RTrim:
        return QStringLiteral("RTRIM");
    case dao::PieceSort::Collation::Binary:
        break;
    }
    return QStringLiteral("BINARY");
}

// The listing's whole order, kept apart from the survey file in a temporary table of the listing's
// own connection (SQLite keeps it in memory, and what does not fit in a temporary file): the rows
// listed are read in pieces along the rows' table, each as long as its own rows and ending its
// statement, so that other programs' saves get in between two; SQLite then puts them in order as
// it would the listing's own statement (each value compared by its term's collating sequence),
// without the file. The table goes with the object.
class KeptOrder {
public:
    KeptOrder(const dao::Database& db, const ListingQuery& query) : m_db(db) {
        static quint64 made = 0;
        m_table = QStringLiteral("temp.explorer_order_%1").arg(++made);
        QStringList columns = {QStringLiteral("c0 INTEGER")};
        const QStringList exprs = query.orderExpressions();
        for (qsizetype i = 0; i < exprs.size(); ++i)
            columns
                << QStringLiteral("c%1 COLLATE %2").arg(i + 1).arg(collationName(collationOf(db, exprs[i])));
        // A table of the connection's own: it neither writes the file nor waits for its check.
        m_db.Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(m_table, columns.join(QStringLiteral(", "))));
        try {
            forEachRowidSpan(db, query.rowKey.left(query.rowKey.lastIndexOf(QLatin1Char('.'))),
                             [&](qint64 lowest, qint64 highest, double) {
                                 const ListingQuery::Statement st = query.orderValues(lowest, highest);
                                 m_db.Execute(QStringLiteral("INSERT INTO %1 ").arg(m_table) + st.sql,
                                              st.params);
                                 return true;
                             });
        } catch (...) {
            drop();
            throw;
        }
    }
    ~KeptOrder() { drop(); }
    KeptOrder(const KeptOrder&) = delete;
    KeptOrder& operator=(const KeptOrder&) = delete;

    const QString& table() const { return m_table; }

private:
    void drop() noexcept {
        try {
            m_db.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_table));
        } catch (const AppError&) {
            // A table that could not be dropped goes with the connection.
        }
    }

    dao::Database m_db;
    QString m_table;
};

SortValue sortValue(const dao::Database& db, const ListingColumn& column, SortKind kind) {
    const QString expr = column.sortExpr.isEmpty() ? column.expr : column.sortExpr;
    switch (kind) {
    case SortKind::Number:
        return {QStringLiteral("ifnull(CAST(%1 AS REAL), 0)").arg(expr)};
    case SortKind::TimeBlock:
        if (!column.sortExpr.isEmpty()) return {expr, collationOf(db, expr)};
        [[fallthrough]];
    case SortKind::Date:
        return {QStringLiteral("ifnull(%1, '')").arg(expr)};
    case SortKind::Text:
        break;
    }
    return {QStringLiteral("CAST(%1 AS TEXT)").arg(expr), dao::PieceSort::Collation::NoCase};
}

} // namespace

ExplorerListModel::ExplorerListModel(QObject* parent)
    : QAbstractTableModel(parent), m_pages([this](const AppError& e) { tellOnce(e); }) {
    // Cells that another program's lock held back are read again a little later, and shown.
    m_pages.setLockHandler([this] { repaintLater(); });
}

long ExplorerListModel::countRows(const dao::Database& db, const ListingQuery& query) {
    // Every row is read: the records are judged first, straight through, rather than each at its
    // rows (all over the file).
    if (query.verdicts) query.verdicts->judgeAll(db);
    long n = 0;
    const ListingQuery::Statement st = query.count();
    db.ForEachRow(st.sql, st.params, [&n](const dao::RowReader& r) {
        n = long(r.integer(0));
        return false;
    });
    return n;
}

long ExplorerListModel::countRows(const dao::Database& db, const ListingQuery& query, long limit) {
    // Counted in pieces along the rows' table, each as long as its own rows: a filter that keeps
    // few of many rows walks them all, and the file stays free for others in between.
    long n = 0;
    forEachRowidSpan(db, query.rowKey.left(query.rowKey.lastIndexOf(QLatin1Char('.'))),
                     [&](qint64 lowest, qint64 highest, double) {
                         const ListingQuery::Statement st = query.count(lowest, highest);
                         db.ForEachRow(st.sql, st.params, [&n](const dao::RowReader& r) {
                             n += long(r.integer(0));
                             return false;
                         });
                         return n < limit;
                     });
    return std::min(n, limit);
}

std::vector<qint64> ExplorerListModel::rowKeysUpTo(const dao::Database& db, const ListingQuery& query,
                                                   long limit) {
    std::vector<qint64> keys;
    RowidSpans spans(db, query.rowKey.left(query.rowKey.lastIndexOf(QLatin1Char('.'))));
    spans.walk([&](qint64 lowest, qint64 highest, double) {
        // In the order of the row ids: a piece cut short goes on after the last key read.
        const ListingQuery::Statement st = query.keysBetween(lowest, highest);
        db.ForEachRow(st.sql, st.params, [&](const dao::RowReader& r) {
            keys.push_back(r.integer(0));
            spans.reached(keys.back());
            return true;
        });
        return long(keys.size()) < limit;
    });
    return keys;
}

std::vector<qint64> ExplorerListModel::readRowKeys(const dao::Database& db, const ListingQuery& query,
                                                   const Progress& progress) {
    return readKeys(db, query, QString(), progress);
}

void ExplorerListModel::setListing(const dao::Database& db, const ListingQuery& query,
                                   std::vector<qint64> keys, const QIcon& rowIcon, KeyMaker keyMaker) {
    beginResetModel();
    stopReading();
    m_stopped = false;
    m_failureTold = false;
    ++m_listing;
    if (db.connection() != m_db.connection()) {
        m_reader = dao::Database();
        m_readerWait = -1;
    }
    m_db = db;
    m_query = query;
    m_keys = std::move(keys);
    m_read = long(m_keys.size());
    m_lastFrom = -1;
    m_lastRead.clear();
    m_numbers.clear();
    m_rowIcon = rowIcon;
    m_keyMaker = std::move(keyMaker);
    m_marked.clear();
    dao::RowPages::KeyValues keyValues;
    if (m_query.rowPlaces)
        keyValues = [places = m_query.rowPlaces](qint64 key, QVariantList& params) {
            places->bind(key, params);
        };
    m_pages.setSource(
        reader(true), [q = m_query](int keyCount) { return q.cellsSql(keyCount); },
        int(m_query.columns.size()), std::move(keyValues));
    // Every key is read: the view knows every row (a listing still to be read is begun empty).
    m_exposed = long(m_keys.size());
    m_endWanted = false;
    m_fetchWanted = 0;
    endResetModel();
}

void ExplorerListModel::repaintLater() const {
    if (m_repaintDue) return;
    m_repaintDue = true;
    auto* self = const_cast<ExplorerListModel*>(this);
    QTimer::singleShot(kLockRetryMs, self, [self, listing = m_listing] {
        self->m_repaintDue = false;
        if (listing != self->m_listing || self->m_exposed == 0) return;
        self->m_pages.dropLocked();
        emit self->dataChanged(self->index(0, 0),
                               self->index(int(self->m_exposed - 1), self->columnCount() - 1));
    });
}

const dao::Database& ExplorerListModel::reader(bool briefly) const {
    if (!m_reader.isOpen() && m_db.isOpen()) {
        try {
            m_reader = m_db.OpenReader();
            RecordVerdicts::enableOn(m_reader);
            m_readerWait = m_reader.connection()->lockTimeout();
        } catch (const AppError&) {
            // Without a connection of its own the listing reads on the one it was given.
            return m_db;
        }
    }
    if (!m_reader.isOpen()) return m_db;
    m_reader.connection()->setLockTimeout(briefly ? kBriefLockWaitMs : m_readerWait);
    return m_reader;
}

void ExplorerListModel::beginListing(const dao::Database& db, const ListingQuery& query, const QIcon& rowIcon,
                                     KeyMaker keyMaker) {
    setListing(db, query, {}, rowIcon, std::move(keyMaker));
    // The listing's order begins with a date that has an index: walking it gives the first rows at
    // once, and the others a few at a time while the program is idle.
    m_reading = true;
    // The first block is read before anything is shown, so that a failure there is the caller's.
    try {
        readKeysUpTo(kFirstBlock, Reading::First);
    } catch (const AppError&) {
        if (m_reading) endReading(true);
        throw;
    }
    const long first = std::min(long(m_keys.size()), kFirstBlock);
    if (first > 0) {
        beginInsertRows(QModelIndex(), 0, int(first - 1));
        m_exposed = first;
        endInsertRows();
    }
    if (m_reading) QTimer::singleShot(0, this, [this, listing = m_listing] { readInIdleTime(listing); });
}

void ExplorerListModel::readKeysUpTo(long count, Reading reading) const {
    if (!m_reading || m_read >= count) return;
    const bool idle = reading == Reading::Idle;
    // Wanted now, and many: one sort of every row costs less than walking the index for them.
    // Either way the order is the same, so the rows not read yet follow on.
    const bool everyRow = reading == Reading::Now && count - m_read > kWalkAtMost;
    if (everyRow || reading == Reading::Idle) {
        // Rows read in pieces over time, or many at once: their records are judged first,
        // straight through, rather than each at its rows. In idle time that is the piece.
        if (judgeRecords(reading)) return;
    }
    std::unique_ptr<KeptOrder> kept;
    long walked = 0;
    bool done = false;
    try {
        const dao::Database& db = this->reader(reading != Reading::Now && reading != Reading::First);
        // Many rows: their order is read whole, in pieces, and SQLite orders it apart from the
        // file; the listing's own statement would sort them while holding the file.
        if (everyRow) kept = std::make_unique<KeptOrder>(db, m_query);
        // Piece after piece, each statement ended after about kPieceMs (after any row read, listed
        // or not), and with it this connection's read of the file: others may write until the next.
        // In idle time one piece is read at a time.
        for (;;) {
            QElapsedTimer clock;
            clock.start();
            bool firstScreen = false;
            done = readPiece(
                db,
                [&](const QVariant& resumeAt) {
                    return kept ? m_query.orderedKeysOf(kept->table(), resumeAt)
                                : m_query.orderedKeys(resumeAt);
                },
                m_cursor,
                [&](qint64 key, bool listed) {
                    if (listed) {
                        if (m_lastFrom < 0)
                            m_keys.push_back(key);
                        else if (m_read < m_lastFrom)
                            m_keys[size_t(m_read)] = key;
                        else
                            m_lastRead.push_back(key);
                        ++m_read;
                    }
                    ++walked;
                    if (m_read >= count) return false;
                    // The first block ends early once a screenful is listed among many rows walked.
                    firstScreen = reading == Reading::First && walked >= kFirstWalk && m_read >= kFirstScreen;
                    if (firstScreen) return false;
                    return (walked & 63) != 0 || clock.elapsed() < kPieceMs;
                });
            if (done || m_read >= count || firstScreen || idle) break;
        }
    } catch (const AppError& e) {
        readingFailed(e);
        throw;
    }
    if (!done) return;
    endReading();
    finishLater(&ExplorerListModel::listingComplete);
}

bool ExplorerListModel::judgeRecords(Reading reading, const std::function<void()>& waiting) const {
    if (!m_query.verdicts || m_query.verdicts->complete()) return false;
    try {
        if (reading == Reading::Idle)
            m_query.verdicts->judgeFor(reader(true), kPieceMs);
        else
            m_query.verdicts->judgeAll(reader(false), waiting);
    } catch (const AppError& e) {
        readingFailed(e);
        throw;
    }
    return reading == Reading::Idle;
}

void ExplorerListModel::finishLater(void (ExplorerListModel::*signal)()) const {
    auto* self = const_cast<ExplorerListModel*>(this);
    QMetaObject::invokeMethod(
        self,
        [self, signal, listing = m_listing] {
            if (listing != self->m_listing) return;
            // The window tells the number of rows read once told of the end: the view knows
            // them all by then. (The end may have been read within a paint, where the view must
            // not be told of new rows.)
            self->exposeKnown();
            self->m_fetchWanted = 0;
            if (self->m_endWanted) {
                self->m_endWanted = false;
                emit self->endShown();
            }
            emit(self->*signal)();
        },
        Qt::QueuedConnection);
}

void ExplorerListModel::exposeKnown() {
    // Every key read, or every row once the end has been read ahead: m_keys holds that many.
    const long known = long(m_keys.size());
    if (known <= m_exposed) return;
    beginInsertRows(QModelIndex(), int(m_exposed), int(known - 1));
    m_exposed = known;
    endInsertRows();
}

void ExplorerListModel::catchUp() {
    if (m_endWanted) {
        if (showEnd()) {
            m_endWanted = false;
            emit endShown();
        }
        return;
    }
    if (m_fetchWanted <= m_exposed) return;
    // The rows read by now, up to those asked for: no more is read for them here.
    const long upTo = std::min(m_fetchWanted, long(m_keys.size()));
    if (upTo > m_exposed) {
        beginInsertRows(QModelIndex(), int(m_exposed), int(upTo - 1));
        m_exposed = upTo;
        endInsertRows();
    }
    if (m_exposed >= m_fetchWanted) m_fetchWanted = 0;
}

void ExplorerListModel::readingFailed(const AppError& e) const {
    // Another program holds the file: the rows read so far stand, and the reading goes on from
    // there a little later. Any other failure ends it; the rows read stay listed. Who wanted the
    // keys tells the failure.
    if (dao::err::isLock(e.number())) return;
    endReading(true);
    finishLater(&ExplorerListModel::listingStopped);
}

void ExplorerListModel::tellOnce(const AppError& e) const {
    if (m_failureTold) return;
    m_failureTold = true;
    auto* self = const_cast<ExplorerListModel*>(this);
    QMetaObject::invokeMethod(
        self,
        [self, e, listing = m_listing] {
            if (listing == self->m_listing) emit self->readFailed(e);
        },
        Qt::QueuedConnection);
}

void ExplorerListModel::stopReading() const {
    m_reading = false;
    m_cursor = KeyCursor();
}

void ExplorerListModel::endReading(bool stopped) const {
    stopReading();
    m_stopped = stopped;
    if (m_lastFrom >= 0) {
        // The end read ahead stands when the reader found the same keys there and no more. It
        // differs only when the listing changed in between (a write let in between two pieces) or
        // the reading stopped before it: the keys read in order then hold.
        const bool same = m_read == long(m_keys.size()) &&
                          std::equal(m_lastRead.begin(), m_lastRead.end(), m_keys.begin() + m_lastFrom);
        if (!same) {
            m_keys.resize(size_t(std::min(m_read, m_lastFrom)));
            m_keys.insert(m_keys.end(), m_lastRead.begin(), m_lastRead.end());
            auto* self = const_cast<ExplorerListModel*>(this);
            self->m_pages.dropPages();
            QMetaObject::invokeMethod(
                self,
                [self, listing = m_listing] {
                    if (listing != self->m_listing) return;
                    self->beginResetModel();
                    self->m_exposed = std::min(self->m_exposed, long(self->m_keys.size()));
                    self->endResetModel();
                },
                Qt::QueuedConnection);
        }
        m_lastFrom = -1;
        m_lastRead = std::vector<qint64>();
    }
    m_read = long(m_keys.size());
}

bool ExplorerListModel::readLastKeys(const LetPaint& letPaint) {
    if (!m_reading || m_lastFrom >= 0) return true;
    const quint64 listing = m_listing;
    m_readingTheEnd = true;
    const auto over = qScopeGuard([this] { m_readingTheEnd = false; });
    // With the window painting between the pieces, a piece waits only briefly for another
    // program's lock, and is tried again after a paint for as long as a read would wait.
    const bool painting = bool(letPaint);
    const dao::Database& own = reader(false);
    const int patience = own.connection() ? own.connection()->lockTimeout() : 0;
    QElapsedTimer sincePaint;
    sincePaint.start();
    bool stopped = false;
    auto paint = [&] {
        if (!painting || stopped || sincePaint.elapsed() < kPaintEveryMs) return;
        stopped = !letPaint();
        sincePaint.restart();
    };
    // The reading goes on while nobody stopped it and the listing is still being read (a paint
    // may read the few keys that end it).
    auto goOn = [&] {
        paint();
        return !stopped && listing == m_listing && m_reading;
    };
    auto ended = [&] { return !stopped && listing == m_listing; };

    // The count reads every row: the records are judged first, straight through.
    judgeRecords(Reading::Now, paint);
    if (!goOn()) return ended();
    // The rows are counted in pieces, and the last keys read after them, also in pieces: another
    // program may save in between, as between the pieces of the keys read before. The reader
    // checks the end read ahead when it gets there.
    long rows = 0;
    try {
        RowidSpans spans(own, m_query.rowKey.left(m_query.rowKey.lastIndexOf(QLatin1Char('.'))));
        spans.setBetween(goOn);
        if (painting) spans.setLockPatience(patience);
        const bool counted = spans.walk([&](qint64 lowest, qint64 highest, double) {
            const ListingQuery::Statement st = m_query.count(lowest, highest);
            reader(painting).ForEachRow(st.sql, st.params, [&rows](const dao::RowReader& r) {
                rows += long(r.integer(0));
                return false;
            });
            return true;
        });
        if (!counted) return ended();
    } catch (const AppError& e) {
        readingFailed(e);
        throw;
    }
    if (rows <= m_read) {
        // Nothing left to read ahead: the reader only has to find its end.
        readKeysUpTo(rows + 1);
        return true;
    }
    // The end begins on a page of cells of its own, so that no page mixes keys not yet read.
    const long page = dao::RowPages::kPageRows;
    const long from = std::max(m_read, std::max(0L, rows - kFirstBlock) / page * page);
    const long wanted = rows - from;
    std::vector<qint64> last; // last first
    last.reserve(size_t(wanted));
    KeyCursor cursor;
    QElapsedTimer locked;
    for (bool done = false; long(last.size()) < wanted && !done;) {
        try {
            QElapsedTimer clock;
            clock.start();
            long walked = 0;
            done = readPiece(
                reader(painting),
                [this](const QVariant& resumeAt) { return m_query.orderedKeys(resumeAt, true); }, cursor,
                [&](qint64 key, bool listed) {
                    if (listed) last.push_back(key);
                    return long(last.size()) < wanted && ((++walked & 63) != 0 || clock.elapsed() < kPieceMs);
                });
            locked.invalidate();
        } catch (const AppError& e) {
            if (!painting || !dao::err::isLock(e.number())) {
                readingFailed(e);
                throw;
            }
            if (!locked.isValid()) locked.start();
            if (locked.elapsed() >= patience) {
                readingFailed(e);
                throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!goOn()) return ended();
    }
    if (long(last.size()) != wanted) {
        // The rows changed under the count: they are read in order to the end.
        readKeysUpTo(std::numeric_limits<long>::max());
        return true;
    }
    // Keys a paint read meanwhile stand; the end read ahead begins after them.
    const long at = std::max(from, m_read);
    if (rows <= at) {
        readKeysUpTo(rows + 1);
        return true;
    }
    m_keys.resize(size_t(rows), 0);
    std::copy(last.rbegin() + (at - from), last.rend(), m_keys.begin() + at);
    m_lastFrom = at;
    return true;
}

bool ExplorerListModel::keyKnown(long position) const {
    return position >= 0 && position < long(m_keys.size()) &&
           (position < m_read || (m_lastFrom >= 0 && position >= m_lastFrom));
}

qint64 ExplorerListModel::rowKeyAt(long position) const {
    if (!keyKnown(position)) readKeysUpTo(position + 1);
    if (!keyKnown(position))
        throw AppError(35600, QStringLiteral("ExplorerListModel"), QStringLiteral("Index out of bounds"));
    return m_keys[size_t(position)];
}

void ExplorerListModel::readInIdleTime(quint64 listing) {
    if (listing != m_listing || !m_reading) return;
    if (m_readingTheEnd) {
        // The end is being read (the window paints meanwhile): the middle waits for it.
        QTimer::singleShot(kLockRetryMs, this, [this, listing] { readInIdleTime(listing); });
        return;
    }
    int next = 0;
    try {
        // A slice short enough that the window answers the user in between.
        readKeysUpTo(std::numeric_limits<long>::max(), Reading::Idle);
    } catch (const AppError& e) {
        // Another program holds the file: the reading tries again a little later. Any other
        // failure has ended it, and is told.
        if (!dao::err::isLock(e.number())) {
            tellOnce(e);
            return;
        }
        next = kLockRetryMs;
    }
    // The piece got through: what a lock held back before is done now.
    if (next == 0) catchUp();
    if (m_reading) QTimer::singleShot(next, this, [this, listing = m_listing] { readInIdleTime(listing); });
}

long ExplorerListModel::totalRows() const {
    readKeysUpTo(std::numeric_limits<long>::max());
    return long(m_keys.size());
}

bool ExplorerListModel::hasRow(long position) const {
    if (position >= 0 && !keyKnown(position)) readKeysUpTo(position + 1);
    return keyKnown(position);
}

void ExplorerListModel::clear() {
    beginResetModel();
    stopReading();
    m_stopped = false;
    ++m_listing;
    m_query = ListingQuery();
    std::vector<qint64>().swap(m_keys);
    m_read = 0;
    m_lastFrom = -1;
    m_lastRead.clear();
    std::vector<int>().swap(m_numbers);
    m_keyMaker = nullptr;
    m_marked.clear();
    m_pages.clear();
    m_exposed = 0;
    m_endWanted = false;
    m_fetchWanted = 0;
    endResetModel();
}

QString ExplorerListModel::caption(int column) const {
    if (column == 0) return QStringLiteral("Record Num");
    return column > 0 && column <= m_query.columns.size() ? m_query.columns[column - 1].caption : QString();
}

std::vector<std::pair<int, qint64>> ExplorerListModel::numberedKeys() const {
    std::vector<std::pair<int, qint64>> numbered(m_keys.size());
    for (size_t i = 0; i < m_keys.size(); ++i)
        numbered[i] = {int(recordNumber(long(i))), m_keys[i]};
    if (!m_numbers.empty()) std::sort(numbered.begin(), numbered.end());
    return numbered;
}

bool ExplorerListModel::readRestForSort(const std::function<bool()>& goOn) {
    // In the pieces idle time reads, the windows painting in between: a sort waits for the rows not
    // read yet, but the file and the window need not wait for them.
    const int patienceMs = reader(false).connection()->lockTimeout();
    QElapsedTimer lockMet;
    bool waiting = false;
    while (m_reading) {
        try {
            readKeysUpTo(std::numeric_limits<long>::max(), Reading::Idle);
            waiting = false;
        } catch (const AppError& e) {
            // Another program holds the file: the reading goes on when it is free, as long as any
            // read would wait for it.
            if (!dao::err::isLock(e.number())) throw;
            if (!waiting) {
                waiting = true;
                lockMet.start();
            }
            if (lockMet.elapsed() >= patienceMs) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!goOn()) return false;
    }
    return true;
}

bool ExplorerListModel::sortByColumn(int column, SortKind kind, bool descending,
                                     const SortProgress& progress) {
    if (column < 0 || column > m_query.columns.size())
        throw AppError(35600, QStringLiteral("ExplorerListModel"), QStringLiteral("Index out of bounds"));
    const quint64 listing = m_listing;
    // What the window does meanwhile may list something else: the sort then has nothing to order.
    auto goOn = [&] { return (!progress || progress()) && listing == m_listing; };
    if (!readRestForSort(goOn)) return false; // a sort orders every row
    std::vector<qint64> keys;
    std::vector<int> numbers;
    if (column == 0) {
        // The record numbers are the listing's own order.
        const std::vector<std::pair<int, qint64>> numbered = numberedKeys();
        keys.reserve(numbered.size());
        numbers.reserve(numbered.size());
        for (const auto& [number, key] : numbered) {
            keys.push_back(key);
            numbers.push_back(number);
        }
        if (descending) {
            std::reverse(keys.begin(), keys.end());
            std::reverse(numbers.begin(), numbers.end());
        }
    } else {
        // The rows' values are read by their keys as their cells are, in pieces, and put in order
        // in memory, ties in the listing's own order (that of the record numbers). Rows that came
        // since the listing was read are left to the next listing, and rows gone meanwhile are
        // left out: a sort only reorders what is listed.
        const dao::Database& db = reader(false);
        const SortValue value = sortValue(db, m_query.columns[column - 1], kind);
        ListingQuery values = m_query;
        values.columns = {ListingColumn{QString(), value.expr, ColumnKind::Text, QString()}};
        // The joins that only add cells are left out unless the value is one of their cells: each
        // costs a read of its record's row (its table's row, not the index by which it is found).
        bool lookupsNeeded = false;
        for (const QString& table : m_query.lookupTables)
            if (value.expr.contains(table + QLatin1Char('.'))) lookupsNeeded = true;
        if (!lookupsNeeded) values.lookups.clear();
        dao::RowPages::KeyValues keyValues;
        if (m_query.rowPlaces)
            keyValues = [places = m_query.rowPlaces](qint64 key, QVariantList& params) {
                places->bind(key, params);
            };
        dao::PieceSort sorter(
            db, [values](int keyCount) { return values.cellsSql(keyCount); }, std::move(keyValues));
        if (!m_query.rowPlaces) {
            sorter.setSpanSql(
                QStringLiteral("SELECT %1, %2 %3%4 WHERE %1 BETWEEN ? AND ?")
                    .arg(m_query.rowKey, value.expr, values.from,
                         values.lookups.isEmpty() ? QString() : QLatin1Char(' ') + values.lookups));
            // Rows numbered by their place, without a key to find them by, are numbered anew by
            // every statement that reads them: one statement for all costs least.
            if (m_query.from.startsWith(QStringLiteral("FROM ("))) sorter.setOnePiece(true);
        }
        // The keys in the listing's own order.
        std::vector<qint64> ownKeys;
        std::vector<int> ownNumbers;
        if (!m_numbers.empty()) {
            const int most = *std::max_element(m_numbers.begin(), m_numbers.end());
            std::vector<qint64> placeOf(size_t(most) + 1, -1);
            for (size_t i = 0; i < m_numbers.size(); ++i)
                placeOf[size_t(m_numbers[i])] = qint64(i);
            ownKeys.reserve(m_keys.size());
            ownNumbers.reserve(m_keys.size());
            for (int number = 1; number <= most; ++number) {
                if (placeOf[size_t(number)] < 0) continue;
                ownKeys.push_back(m_keys[size_t(placeOf[size_t(number)])]);
                ownNumbers.push_back(number);
            }
        }
        const std::vector<qint64>& own = m_numbers.empty() ? m_keys : ownKeys;
        std::vector<quint32> order;
        if (!sorter.sort(own, {value.collation, descending, false}, order, goOn)) return false;
        m_lastSort = sorter.figures();
        keys.reserve(order.size());
        numbers.reserve(order.size());
        for (const quint32 place : order) {
            keys.push_back(own[place]);
            numbers.push_back(ownNumbers.empty() ? int(place) + 1 : ownNumbers[place]);
        }
    }
    // In the listing's own order again, no numbers are needed.
    bool ownOrder = true;
    for (size_t i = 0; ownOrder && i < numbers.size(); ++i)
        ownOrder = numbers[i] == int(i + 1);
    if (ownOrder) std::vector<int>().swap(numbers);
    beginResetModel();
    m_keys = std::move(keys);
    m_read = long(m_keys.size());
    m_numbers = std::move(numbers);
    m_pages.dropPages();
    m_exposed = long(m_keys.size()); // every key is read
    endResetModel();
    return true;
}

long ExplorerListModel::recordNumber(long position) const {
    return m_numbers.empty() ? position + 1 : m_numbers[size_t(position)];
}

long ExplorerListModel::positionOfRowKey(qint64 key) const {
    totalRows();
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    return it == m_keys.end() ? -1 : long(it - m_keys.begin());
}

void ExplorerListModel::markRow(long position) {
    if (!keyKnown(position)) return;
    m_marked.insert(m_keys[size_t(position)]);
    if (position < m_exposed)
        emit dataChanged(index(int(position), 0), index(int(position), 0), {Qt::DecorationRole});
}

bool ExplorerListModel::isMarked(long position) const {
    return keyKnown(position) && m_marked.contains(m_keys[size_t(position)]);
}

void ExplorerListModel::exposeUpTo(long position) {
    if (position >= long(m_keys.size())) readKeysUpTo(position + 1);
    const long wanted = std::min(long(m_keys.size()), position + 1);
    if (wanted <= m_exposed) return;
    beginInsertRows(QModelIndex(), int(m_exposed), int(wanted - 1));
    m_exposed = wanted;
    endInsertRows();
}

bool ExplorerListModel::exposeAll(const LetPaint& letPaint) {
    // Asked again while the end is read (the view, as the window paints): the read under way shows it.
    if (m_readingTheEnd) return false;
    // Held back, the end is shown when the reading next gets through, or when it ends; stopped, it
    // is no longer wanted.
    bool stopped = false;
    const bool shown = showEnd(letPaint, &stopped);
    m_endWanted = !shown && !stopped;
    return shown;
}

bool ExplorerListModel::showEnd(const LetPaint& letPaint, bool* stopped) {
    try {
        if (!readLastKeys(letPaint)) {
            if (stopped) *stopped = true;
            return false;
        }
        exposeUpTo(long(m_keys.size()) - 1);
        return true;
    } catch (const AppError& e) {
        // Another program holds the file: the reading goes on when it is free, and the end is
        // read then. Any other failure has ended the reading, and is told.
        if (!dao::err::isLock(e.number())) tellOnce(e);
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Cells

const QVector<QVariant>& ExplorerListModel::row(long position, Reading reading) const {
    if (m_reading && (m_lastFrom < 0 || position < m_lastFrom)) {
        // Cells are read a page of rows at a time, by their keys: all the page's keys first.
        long upTo = (position / dao::RowPages::kPageRows + 1) * dao::RowPages::kPageRows;
        if (m_lastFrom >= 0) upTo = std::min(upTo, m_lastFrom);
        readKeysUpTo(upTo, reading);
    }
    if (!keyKnown(position))
        throw AppError(35600, QStringLiteral("ExplorerListModel"), QStringLiteral("Index out of bounds"));
    // A paint does not wait long for another's lock; anything else takes its time.
    reader(reading != Reading::Now);
    const QList<QVariant>* cells = m_pages.row(m_keys, position);
    if (reading == Reading::Now && !m_pages.isRead(position)) {
        // Held back by a lock: what is wanted now is read again, with the usual wait.
        m_pages.dropLocked();
        cells = m_pages.row(m_keys, position);
        if (!m_pages.isRead(position))
            throw AppError(dao::err::ReadLock, QStringLiteral("ExplorerListModel"),
                           QStringLiteral("Could not read the row: another user or program holds the survey "
                                          "database."));
    }
    return *cells;
}

QVariant ExplorerListModel::value(long position, int column) const {
    const QVector<QVariant>& cells = row(position);
    return column >= 1 && column <= cells.size() ? cells[column - 1] : QVariant();
}

QString ExplorerListModel::text(long position, int column) const {
    if (column == 0) return QString::number(recordNumber(position));
    if (column < 1 || column > m_query.columns.size()) return QString();
    return displayText(value(position, column), m_query.columns[column - 1].kind);
}

QVector<QVariant> ExplorerListModel::values(long position) const {
    return row(position);
}

QString ExplorerListModel::itemKey(long position) const {
    return m_keyMaker ? m_keyMaker(row(position)) : QString();
}

QString ExplorerListModel::displayText(const QVariant& value, ColumnKind kind) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (kind) {
    case ColumnKind::YesNo:
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double)
            return value.toDouble() != 0 ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case ColumnKind::Date: {
        const QDateTime dt = WallClock::fromVariant(value);
        if (dt.isValid()) return ProgramDateFormat::formatGeneral(dt);
        break;
    }
    case ColumnKind::Text:
    case ColumnKind::Number:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return ProgramDateFormat::formatGeneral(value.toDateTime());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

// ---------------------------------------------------------------------------------------------
// Qt's model interface

int ExplorerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_exposed);
}

int ExplorerListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !hasColumns()) return 0;
    return int(m_query.columns.size()) + 1;
}

QVariant ExplorerListModel::data(const QModelIndex& index, int role) const {
    // Rows that a failed or changed reading dropped stay shown empty until the view is told.
    if (!index.isValid() || index.row() >= m_exposed || index.row() >= long(m_keys.size())) return {};
    const long position = index.row();
    try {
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0) return QString::number(recordNumber(position));
            if (index.column() > m_query.columns.size()) return {};
            return displayText(row(position, Reading::Painting).value(index.column() - 1),
                               m_query.columns[index.column() - 1].kind);
        case Qt::DecorationRole:
            if (index.column() == 0) return isMarked(position) ? m_markIcon : m_rowIcon;
            return {};
        case ItemKeyRole:
            return itemKey(position);
        case ValueRole:
            return index.column() == 0 ? QVariant(qlonglong(recordNumber(position)))
                                       : value(position, index.column());
        default:
            return {};
        }
    } catch (const AppError& e) {
        // The rows stay empty: a lock held them back, and they are painted again a little later;
        // any other failure has ended the reading, and is told once.
        if (dao::err::isLock(e.number()))
            repaintLater();
        else
            tellOnce(e);
        return {};
    }
}

QVariant ExplorerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return caption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ExplorerListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool ExplorerListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && (m_exposed < long(m_keys.size()) || (m_reading && m_lastFrom < 0));
}

void ExplorerListModel::fetchMore(const QModelIndex& parent) {
    // While the end is read the view may ask as it paints: it learns of every row once it is read.
    if (!canFetchMore(parent) || m_readingTheEnd) return;
    // Blocks grow with what is shown, so that the end of a long list is a few steps away. Of keys
    // not read yet one block is read at once; beyond that the end is nearer than the middle: all
    // rows are shown, the end read (the middle follows in idle time, or when it is shown).
    const long wanted = m_exposed + std::max(kFirstBlock, m_exposed);
    try {
        if (m_reading && (m_lastFrom >= 0 || wanted > m_read + kFirstBlock)) {
            exposeAll();
            return;
        }
        exposeUpTo(wanted - 1);
    } catch (const AppError& e) {
        // Another program holds the file: the rows are shown as soon as the reading gets through
        // (the view would not ask again while it stands at its last row). Any other failure is
        // told.
        if (dao::err::isLock(e.number()))
            m_fetchWanted = std::max(m_fetchWanted, wanted);
        else
            tellOnce(e);
    }
}
