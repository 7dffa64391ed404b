#include "ExplorerListModel.h"

#include "system/ProgramDateFormat.h"
#include "system/WallClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

std::vector<qint64> readKeys(const dao::Database& db, const ListingQuery& query, const QString& sortTerm,
                             const ExplorerListModel::Progress& progress) {
    std::vector<qint64> keys;
    if (query.keysNeedSorting(sortTerm) && query.where.isEmpty()) {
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
    db.ForEachRow(query.keySql(sortTerm), query.params, [&](const dao::RowReader& r) {
        keys.push_back(r.integer(0));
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

QString sortTerm(const ListingColumn& column, SortKind kind) {
    const QString expr = column.sortExpr.isEmpty() ? column.expr : column.sortExpr;
    switch (kind) {
    case SortKind::Number:
        return QStringLiteral("ifnull(CAST(%1 AS REAL), 0)").arg(expr);
    case SortKind::TimeBlock:
        if (!column.sortExpr.isEmpty()) return expr;
        [[fallthrough]];
    case SortKind::Date:
        return QStringLiteral("ifnull(%1, '')").arg(expr);
    case SortKind::Text:
        break;
    }
    return QStringLiteral("CAST(%1 AS TEXT) COLLATE NOCASE").arg(expr);
}

} // namespace

ExplorerListModel::ExplorerListModel(QObject* parent)
    : QAbstractTableModel(parent), m_pages([this](const AppError& e) {
          QMetaObject::invokeMethod(
              this, [this, e] { emit readFailed(e); }, Qt::QueuedConnection);
      }) {}

long ExplorerListModel::countRows(const dao::Database& db, const ListingQuery& query) {
    long n = 0;
    db.ForEachRow(query.countSql(), query.params, [&n](const dao::RowReader& r) {
        n = long(r.integer(0));
        return false;
    });
    return n;
}

long ExplorerListModel::countRows(const dao::Database& db, const ListingQuery& query, long limit) {
    long n = 0;
    db.ForEachRow(query.countSql(limit), query.params, [&n](const dao::RowReader& r) {
        n = long(r.integer(0));
        return false;
    });
    return n;
}

std::vector<qint64> ExplorerListModel::readRowKeys(const dao::Database& db, const ListingQuery& query,
                                                   const Progress& progress) {
    return readKeys(db, query, QString(), progress);
}

void ExplorerListModel::setListing(const dao::Database& db, const ListingQuery& query,
                                   std::vector<qint64> keys, const QIcon& rowIcon, KeyMaker keyMaker) {
    beginResetModel();
    stopReading();
    ++m_listing;
    m_db = db;
    m_query = query;
    m_baseKeys = std::move(keys);
    m_keys = m_baseKeys;
    m_read = long(m_keys.size());
    m_lastFrom = -1;
    m_lastRead.clear();
    m_numbers.clear();
    m_numberOfKey.clear();
    m_rowIcon = rowIcon;
    m_keyMaker = std::move(keyMaker);
    m_marked.clear();
    m_pages.setSource(
        m_db, [q = m_query](int keyCount) { return q.cellsSql(keyCount); }, int(m_query.columns.size()));
    m_exposed = std::min(long(m_keys.size()), kFirstBlock);
    endResetModel();
}

void ExplorerListModel::beginListing(const dao::Database& db, const ListingQuery& query, const QIcon& rowIcon,
                                     KeyMaker keyMaker) {
    setListing(db, query, {}, rowIcon, std::move(keyMaker));
    // The listing's order begins with a date that has an index: walking it gives the first rows at
    // once, and the others a few at a time while the program is idle.
    m_reading = true;
    // The first block is read before anything is shown, so that a failure there is the caller's.
    readKeysUpTo(kFirstBlock);
    const long first = std::min(long(m_keys.size()), kFirstBlock);
    if (first > 0) {
        beginInsertRows(QModelIndex(), 0, int(first - 1));
        m_exposed = first;
        endInsertRows();
    }
    if (!isComplete()) QTimer::singleShot(0, this, [this, listing = m_listing] { readInIdleTime(listing); });
}

void ExplorerListModel::readKeysUpTo(long count, qint64 budgetMs) const {
    if (!m_reading || m_read >= count) return;
    // Wanted now, and many: one sort of every row costs less than walking the index for them.
    // Either way the order is the same, so the rows not read yet follow on.
    const bool everyRow = budgetMs < 0 && count - m_read > kWalkAtMost;
    const bool resumed = m_resumable;
    // The keys of the resumed value read before, which this piece passes over.
    std::vector<qint64> readBefore;
    const QVariant resumedValue = m_tieValue;
    dao::PreparedStatement reader;
    try {
        reader = dao::PreparedStatement(m_db, m_query.orderedKeysSql(everyRow, resumed));
        for (int i = 0; i < m_query.params.size(); ++i)
            reader.bind(i + 1, m_query.params[i]);
        if (resumed) {
            reader.bind(int(m_query.params.size()) + 1, resumedValue);
            readBefore = m_tieKeys;
            std::sort(readBefore.begin(), readBefore.end());
        }
    } catch (...) {
        endReading();
        throw;
    }
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    try {
        while (m_read < count) {
            if (!reader.step()) {
                done = true;
                break;
            }
            const qint64 key = reader.columnInt(0);
            const QVariant value = firstTermValue(reader);
            if (resumed && value == resumedValue &&
                std::binary_search(readBefore.begin(), readBefore.end(), key))
                continue;
            if (!m_resumable || value != m_tieValue) {
                m_tieValue = value;
                m_tieKeys.clear();
                m_resumable = true;
            }
            m_tieKeys.push_back(key);
            if (m_lastFrom < 0)
                m_keys.push_back(key);
            else if (m_read < m_lastFrom)
                m_keys[size_t(m_read)] = key;
            else
                m_lastRead.push_back(key);
            ++m_read;
            if (budgetMs >= 0 && (m_read & 255) == 0 && clock.elapsed() >= budgetMs) break;
        }
        // The statement ends here, and with it this connection's read of the file: others may
        // write until the next piece.
        reader.reset();
    } catch (...) {
        // The rows read so far stay listed; the listing ends there.
        endReading();
        throw;
    }
    if (!done) return;
    endReading();
    auto* self = const_cast<ExplorerListModel*>(this);
    QMetaObject::invokeMethod(
        self,
        [self, listing = m_listing] {
            if (listing == self->m_listing) emit self->listingComplete();
        },
        Qt::QueuedConnection);
}

void ExplorerListModel::stopReading() const {
    m_reading = false;
    m_resumable = false;
    m_tieValue = QVariant();
    m_tieKeys.clear();
}

void ExplorerListModel::endReading() const {
    stopReading();
    if (m_lastFrom >= 0) {
        // The end read ahead stands when the reader found the same keys there and no more. It
        // differs only when the listing changed in between (a write on this connection, or one
        // let in while the reader changed its statement): the keys read in order then hold.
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
    m_baseKeys = m_keys;
}

void ExplorerListModel::readLastKeys() {
    if (isComplete() || m_lastFrom >= 0) return;
    long rows = 0;
    std::vector<qint64> last;
    long from = 0;
    try {
        // The last keys are read while the count's statement is still open, so that both see
        // one state of the file. The keys read before may come from another (no statement stays
        // open between pieces): the reader checks the end read ahead when it gets there.
        m_db.ForEachRow(m_query.countSql(), m_query.params, [&](const dao::RowReader& counted) {
            rows = long(counted.integer(0));
            // The end begins on a page of cells of its own, so that no page mixes keys not yet read.
            const long page = dao::RowPages::kPageRows;
            from = std::max(m_read, std::max(0L, rows - kFirstBlock) / page * page);
            if (rows > from) {
                last.reserve(size_t(rows - from));
                m_db.ForEachRow(m_query.lastKeysSql(rows - from), m_query.params,
                                [&last](const dao::RowReader& r) {
                                    last.push_back(r.integer(0));
                                    return true;
                                });
            }
            return false;
        });
    } catch (...) {
        endReading();
        throw;
    }
    if (rows <= m_read) {
        // Nothing left to read ahead: the reader only has to find its end.
        readKeysUpTo(rows + 1);
        return;
    }
    if (long(last.size()) != rows - from) {
        // The rows changed under the count: they are read in order to the end.
        readKeysUpTo(std::numeric_limits<long>::max());
        return;
    }
    m_keys.resize(size_t(rows), 0);
    std::copy(last.rbegin(), last.rend(), m_keys.begin() + from);
    m_lastFrom = from;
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
    if (listing != m_listing || isComplete()) return;
    try {
        // A slice short enough that the window answers the user in between.
        readKeysUpTo(std::numeric_limits<long>::max(), 40);
    } catch (const AppError& e) {
        emit readFailed(e);
        emit listingComplete();
        return;
    }
    if (!isComplete()) QTimer::singleShot(0, this, [this, listing = m_listing] { readInIdleTime(listing); });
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
    ++m_listing;
    m_db = dao::Database();
    m_query = ListingQuery();
    m_keys.clear();
    m_read = 0;
    m_lastFrom = -1;
    m_lastRead.clear();
    m_baseKeys.clear();
    m_numbers.clear();
    m_numberOfKey.clear();
    m_keyMaker = nullptr;
    m_marked.clear();
    m_pages.clear();
    m_exposed = 0;
    endResetModel();
}

QString ExplorerListModel::caption(int column) const {
    if (column == 0) return QStringLiteral("Record Num");
    return column > 0 && column <= m_query.columns.size() ? m_query.columns[column - 1].caption : QString();
}

void ExplorerListModel::sortByColumn(int column, SortKind kind, bool descending) {
    if (column < 0 || column > m_query.columns.size())
        throw AppError(35600, QStringLiteral("ExplorerListModel"), QStringLiteral("Index out of bounds"));
    totalRows(); // a sort orders every row
    std::vector<qint64> keys;
    std::vector<int> numbers;
    if (column == 0) {
        // The record numbers are the listing's own order.
        keys = m_baseKeys;
        if (descending) {
            std::reverse(keys.begin(), keys.end());
            numbers.resize(keys.size());
            for (size_t i = 0; i < numbers.size(); ++i)
                numbers[i] = int(keys.size() - i);
        }
    } else {
        const QString term =
            sortTerm(m_query.columns[column - 1], kind) + (descending ? QStringLiteral(" DESC") : QString());
        const std::vector<qint64> sorted = readKeys(m_db, m_query, term, {});
        // Each row keeps its record number. Rows that came or went since the listing was read are
        // left to the next listing: a sort only reorders what is listed.
        if (m_numberOfKey.empty()) {
            m_numberOfKey.reserve(m_baseKeys.size());
            for (size_t i = 0; i < m_baseKeys.size(); ++i)
                m_numberOfKey.emplace_back(m_baseKeys[i], int(i + 1));
            if (!std::is_sorted(m_baseKeys.begin(), m_baseKeys.end()))
                std::sort(m_numberOfKey.begin(), m_numberOfKey.end());
        }
        keys.reserve(sorted.size());
        numbers.reserve(sorted.size());
        for (qint64 key : sorted) {
            const auto it =
                std::lower_bound(m_numberOfKey.begin(), m_numberOfKey.end(), std::make_pair(key, 0));
            if (it == m_numberOfKey.end() || it->first != key) continue;
            keys.push_back(key);
            numbers.push_back(it->second);
        }
    }
    beginResetModel();
    m_keys = std::move(keys);
    m_read = long(m_keys.size());
    m_numbers = std::move(numbers);
    m_pages.dropPages();
    m_exposed = std::min(totalRows(), std::max(m_exposed, kFirstBlock));
    endResetModel();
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

void ExplorerListModel::exposeAll() {
    try {
        readLastKeys();
        exposeUpTo(long(m_keys.size()) - 1);
    } catch (const AppError& e) {
        emit readFailed(e);
        emit listingComplete();
    }
}

// ---------------------------------------------------------------------------------------------
// Cells

const QVector<QVariant>& ExplorerListModel::row(long position) const {
    if (!isComplete() && (m_lastFrom < 0 || position < m_lastFrom)) {
        // Cells are read a page of rows at a time, by their keys: all the page's keys first.
        long upTo = (position / dao::RowPages::kPageRows + 1) * dao::RowPages::kPageRows;
        if (m_lastFrom >= 0) upTo = std::min(upTo, m_lastFrom);
        readKeysUpTo(upTo);
    }
    if (!keyKnown(position))
        throw AppError(35600, QStringLiteral("ExplorerListModel"), QStringLiteral("Index out of bounds"));
    return *m_pages.row(m_keys, position);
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
            return text(position, index.column());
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
        // Reading the keys failed while the view painted: the reading has ended (see readFailed).
        auto* self = const_cast<ExplorerListModel*>(this);
        QMetaObject::invokeMethod(
            self,
            [self, e, listing = m_listing] {
                if (listing != self->m_listing) return;
                emit self->readFailed(e);
                emit self->listingComplete();
            },
            Qt::QueuedConnection);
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
    return !parent.isValid() && (m_exposed < long(m_keys.size()) || (!isComplete() && m_lastFrom < 0));
}

void ExplorerListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // Blocks grow with what is shown, so that the end of a long list is a few steps away. Far
    // beyond the keys read, the end is nearer than the middle: all rows are shown, the end read.
    try {
        const long wanted = m_exposed + std::max(kFirstBlock, m_exposed);
        if (!isComplete() && (m_lastFrom >= 0 || wanted - m_read > kWalkAtMost)) {
            exposeAll();
            return;
        }
        exposeUpTo(wanted - 1);
    } catch (const AppError& e) {
        emit readFailed(e);
        emit listingComplete();
    }
}
