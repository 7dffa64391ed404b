#pragma once

#include "AppError.h"
#include "ListingQuery.h"
#include "dao/Database.h"
#include "dao/RowPages.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QSet>
#include <functional>
#include <vector>

// The right pane of the explorer: the rows of a table or of a survey topic, listed without being
// copied into the view. A listing first reads the key of every row in the listing's order (one
// integer a row), so its length, numbering and order are known at once; a row's cells are read
// from the database, a page at a time, only when the view shows that row, and only a few pages
// are kept. The view learns of the rows in growing blocks through canFetchMore/fetchMore.
// Sorting runs in SQL and only reorders the keys. No statement stays open between calls, so
// the list never holds a lock on the survey file while the user looks at it.
//
// Column 0 is "Record Num", the row's place in the listing's own order; it stays with its row
// when the list is sorted by another column.
class ExplorerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ItemKeyRole = Qt::UserRole + 1, // the row's item key ("" in table listings)
        ValueRole,                      // the cell's stored value (invalid for Null)
    };
    // Makes a row's item key from its cells' stored values (index 0 is column 1).
    using KeyMaker = std::function<QString(const QVector<QVariant>& values)>;
    // Called while the keys are read, with the number of rows read so far.
    using Progress = std::function<void(long rowsRead)>;

    explicit ExplorerListModel(QObject* parent = nullptr);

    // The steps of a listing, with the explorer's question and progress texts between them.
    static long countRows(const dao::Database& db, const ListingQuery& query);
    static std::vector<qint64> readRowKeys(const dao::Database& db, const ListingQuery& query,
                                           const Progress& progress = {});
    void setListing(const dao::Database& db, const ListingQuery& query, std::vector<qint64> keys,
                    const QIcon& rowIcon, KeyMaker keyMaker = {});
    void clear(); // no columns and no rows

    bool hasColumns() const { return !m_query.columns.isEmpty(); }
    long totalRows() const { return long(m_keys.size()); }
    QString caption(int column) const;

    // Sorts by a column (0 is "Record Num"), ties keeping the listing's order.
    void sortByColumn(int column, SortKind kind, bool descending);

    // One row, by its place in the list (from 0); cells from column 1.
    QVariant value(long position, int column) const;
    QString text(long position, int column) const;
    QString itemKey(long position) const;
    QVector<QVariant> values(long position) const;
    qint64 rowKeyAt(long position) const { return m_keys.at(size_t(position)); }
    long positionOfRowKey(qint64 key) const; // -1 when the row is not listed
    long recordNumber(long position) const;

    // The small icon of a row that was just edited.
    void setMarkIcon(const QIcon& icon) { m_markIcon = icon; }
    void markRow(long position);
    bool isMarked(long position) const;

    // Lets the view know of the rows up to this place (to show one far down the list).
    void exposeUpTo(long position);

    static QString displayText(const QVariant& value, ColumnKind kind);

    // Qt's model interface.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr long kFirstBlock = 1000; // rows the view knows of when a listing is shown

signals:
    // Reading the cells of shown rows failed; they stay empty. Sent once per listing, queued.
    void readFailed(const AppError& error);

private:
    const QVector<QVariant>& row(long position) const;

    dao::Database m_db;
    ListingQuery m_query;
    std::vector<qint64> m_keys;     // row keys in the order shown
    std::vector<qint64> m_baseKeys; // row keys in the listing's own order
    std::vector<int> m_numbers;     // record numbers in the order shown; empty while in the own order
    std::vector<std::pair<qint64, int>> m_numberOfKey; // base keys sorted, with their record numbers
    long m_exposed = 0;
    QIcon m_rowIcon;
    QIcon m_markIcon;
    KeyMaker m_keyMaker;
    QSet<qint64> m_marked;
    dao::RowPages m_pages;
};
