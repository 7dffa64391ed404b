/*
 * Shows one table of the survey database as a Qt table model that is filled only as needed.
 * setTable reads the field names, and readKeys reads every row's key in the table's order. resetTo
 * then exposes the first block of rows and restarts the page reader, which reads the cells of
 * shown rows by their keys and reports a failure through a queued readFailed. sortBy reads one
 * value per key in pieces and rebuilds the key order from the places the sorter returns. The first
 * sort keeps the table's order in m_tableOrder, and every later sort starts from it again.
 * fetchMore tells the view about further keys one block at a time.
 */
#include "TableContentsModel.h"

#include "dao/reads/PieceSort.h"
#include "system/ProgramDateFormat.h"
#include "system/WallClock.h"

#include <QDateTime>
#include <QMetaObject>
#include <algorithm>

TableContentsModel::TableContentsModel(QObject* parent)
    : QAbstractTableModel(parent), m_pages([this](const AppError& e) {
          QMetaObject::invokeMethod(
              this, [this, e] { emit readFailed(e); }, Qt::QueuedConnection);
      }) {}

QString TableContentsModel::quotedTable() const {
    return dao::quotedIdentifier(m_table);
}

QString TableContentsModel::quotedField(int column) const {
    return quotedTable() + QLatin1Char('.') + dao::quotedIdentifier(m_fields.at(column));
}

std::vector<qint64> TableContentsModel::readKeys(const QString& orderBy) const {
    std::vector<qint64> keys;
    // Rows named by their places come with their primary keys, by which their cells are found.
    dao::RowPlaces* places = m_rows.places.get();
    // The statement is SELECT key [, place key columns] FROM source ORDER BY orderBy. The key is
    // column 0, and when rows are named by places, the columns from 1 on are noted against the key
    // just pushed.
    m_db.ForEachRow(QStringLiteral("SELECT ") + m_rows.key +
                        (places ? QStringLiteral(", ") + places->keyColumns() : QString()) +
                        QStringLiteral(" FROM ") + m_rows.from + QStringLiteral(" ORDER BY ") + orderBy,
                    {}, [&keys, places](const dao::RowReader& r) {
                        keys.push_back(r.integer(0));
                        if (places) places->note(keys.back(), r, 1);
                        return true;
                    });
    return keys;
}

void TableContentsModel::resetTo(std::vector<qint64> keys) {
    beginResetModel();
    m_keys = std::move(keys);
    // The view first learns of at most kBlock rows. For 2500 keys that is 1000 now, and fetchMore
    // later adds 1000 and then 500.
    m_exposed = std::min<long>(kBlock, long(m_keys.size()));
    // The page reader is restarted inside the reset, so it works from the new key list before the
    // view asks for any cell.
    m_pages.restart();
    endResetModel();
}

void TableContentsModel::setTable(const dao::Database& db, const QString& table) {
    // Clearing first means a failure below leaves the model with no columns and no rows, as the
    // header promises.
    clear();
    const dao::TableDef def = db.TableDefs(table);
    QStringList fields;
    for (const dao::FieldDef& f : def.fields)
        fields << f.name;
    m_db = db;
    m_table = table;
    std::vector<qint64> keys;
    try {
        m_rows = dao::tableRowKey(db, def);
        keys = readKeys(m_rows.key);
    } catch (...) {
        // Undoes the three members set above before the error is raised, so the model stays
        // cleared.
        m_db = dao::Database();
        m_table.clear();
        m_rows = {};
        throw;
    }
    // The columns are set, in a reset of their own, before the cell statement is built, because
    // quotedField reads m_fields.
    beginResetModel();
    m_fields = fields;
    endResetModel();
    QStringList cells;
    for (int c = 0; c < m_fields.size(); ++c)
        cells << quotedField(c);
    // For n keys, the source builds the statement that selects every quoted field of n rows, and
    // each key is bound in the way the row naming requires. The lambdas hold copies of m_rows, not
    // the member itself.
    m_pages.setSource(
        m_db, [rows = m_rows, cells](int keyCount) { return rows.cellsSql(cells, keyCount); },
        int(m_fields.size()),
        [rows = m_rows](qint64 key, QVariantList& params) { rows.bindKey(key, params); });
    resetTo(std::move(keys));
}

void TableContentsModel::clear() {
    beginResetModel();
    m_db = dao::Database();
    m_table.clear();
    m_rows = {};
    m_fields.clear();
    m_keys.clear();
    m_tableOrder.clear();
    m_exposed = 0;
    m_pages.clear();
    endResetModel();
}

bool TableContentsModel::sortBy(int column, SortKind kind, bool descending, const SortProgress& progress) {
    // A column out of range sorts nothing and answers false, which is the same as a stopped sort.
    if (column < 0 || column >= m_fields.size()) return false;
    const QString field = quotedField(column);
    // As an ORDER BY of the field, its own collating sequence included, then of the row's place in
    // the table, would order the rows.
    dao::PieceSort::Order how;
    how.descending = descending;
    QString value = field;
    switch (kind) {
    case SortKind::Number:
        // Cells that are no number take no part in the comparison: they follow the numbers.
        how.numbersFirst = true;
        how.collation = dao::PieceSort::columnCollation(m_db, m_table, m_fields.at(column));
        break;
    case SortKind::Date:
        // Dates are stored as ISO text, which sorts as the dates do.
        how.collation = dao::PieceSort::columnCollation(m_db, m_table, m_fields.at(column));
        break;
    case SortKind::Text:
        // Text compares each value as its text, case aside, so a number 10 sorts before 9.
        value = QStringLiteral("CAST(%1 AS TEXT)").arg(field);
        how.collation = dao::PieceSort::Collation::NoCase;
        break;
    }
    // The values are read by the rows' keys in pieces, as the cells are (see dao::PieceSort); ties
    // keep the table's order.
    dao::PieceSort sorter(
        m_db, [rows = m_rows, value](int keyCount) { return rows.cellsSql({value}, keyCount); },
        [rows = m_rows](qint64 key, QVariantList& params) { rows.bindKey(key, params); });
    if (!m_rows.places) {
        // With plain integer keys, values can also be read by ranges of keys instead of by lists
        // of them.
        sorter.setSpanSql(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 BETWEEN ? AND ?")
                              .arg(m_rows.key, value, m_rows.from));
        // Rows numbered by their place, without a key to find them by, are numbered anew by every
        // statement that reads them: one statement for all costs least.
        if (m_rows.from.startsWith(QLatin1Char('('))) sorter.setOnePiece(true);
    }
    // Sorting always starts from the table's order, so ties fall back to that order even after
    // earlier sorts. The sorter answers with places in this vector.
    const std::vector<qint64>& inTableOrder = m_tableOrder.empty() ? m_keys : m_tableOrder;
    std::vector<quint32> order;
    if (!sorter.sort(inTableOrder, how, order, progress)) return false;
    std::vector<qint64> keys;
    keys.reserve(order.size());
    for (const quint32 place : order)
        keys.push_back(inTableOrder[place]);
    // Only the first sort saves the table's order. A stopped sort returned above, before m_keys
    // was touched.
    if (m_tableOrder.empty()) m_tableOrder = std::move(m_keys);
    resetTo(std::move(keys));
    return true;
}

QVariant TableContentsModel::value(long position, int column) const {
    // A row whose cells are not available, or a column outside it, gives an invalid value, which
    // is shown as empty text.
    const QList<QVariant>* cells = m_pages.row(m_keys, position);
    if (!cells || column < 0 || column >= int(cells->size())) return QVariant();
    return (*cells)[column];
}

QString TableContentsModel::text(long position, int column) const {
    return displayText(value(position, column));
}

QString TableContentsModel::displayText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = WallClock::fromVariant(value);
        // A date-time at exactly midnight is shown as its date alone.
        return dt.time() == QTime(0, 0) ? ProgramDateFormat::formatDate(dt.date())
                                        : ProgramDateFormat::formatGeneral(dt);
    }
    case QMetaType::QDate:
        return ProgramDateFormat::formatDate(value.toDate());
    case QMetaType::Double:
        // Uses up to 15 significant digits. 0.1 shows as "0.1", and 1234567890123456 shows as
        // "1.23456789012346e+15".
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

int TableContentsModel::rowCount(const QModelIndex& parent) const {
    // The count is the exposed rows only, not every key.
    return parent.isValid() ? 0 : int(m_exposed);
}

int TableContentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TableContentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return QVariant();
    return text(index.row(), index.column());
}

QVariant TableContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TableContentsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TableContentsModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_exposed < long(m_keys.size());
}

void TableContentsModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // With 2500 keys and 1000 exposed, more is min(1000, 1500) = 1000, and rows 1000 to 1999 are
    // inserted.
    const long more = std::min<long>(kBlock, long(m_keys.size()) - m_exposed);
    beginInsertRows(QModelIndex(), int(m_exposed), int(m_exposed + more - 1));
    m_exposed += more;
    endInsertRows();
}
